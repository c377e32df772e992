#include "CoreGraphics/CGPixelClip.h"

#include <cmath>

cairo_region_t* CGClipOnWholePixels(cairo_t* cr, const cairo_rectangle_int_t& within) {
  // The clip read in device pixels; only the matrix changes meanwhile, so only it is put back
  // (a whole Cairo save costs more than the rest of a small picture's laying on).
  cairo_matrix_t user;
  cairo_get_matrix(cr, &user);
  cairo_identity_matrix(cr);
  cairo_rectangle_list_t* boxes = cairo_copy_clip_rectangle_list(cr);
  cairo_set_matrix(cr, &user);
  bool whole = boxes->status == CAIRO_STATUS_SUCCESS;
  cairo_region_t* region = cairo_region_create();
  for (int i = 0; whole && i < boxes->num_rectangles; ++i) {
    const cairo_rectangle_t& b = boxes->rectangles[i];
    whole = b.x == std::floor(b.x) && b.y == std::floor(b.y) && b.width == std::floor(b.width) &&
            b.height == std::floor(b.height) && std::fabs(b.x) < 1e9 && std::fabs(b.y) < 1e9 &&
            b.width < 1e9 && b.height < 1e9;
    if (whole) {
      const cairo_rectangle_int_t box{int(b.x), int(b.y), int(b.width), int(b.height)};
      cairo_region_union_rectangle(region, &box);
    }
  }
  cairo_rectangle_list_destroy(boxes);
  if (!whole) {
    cairo_region_destroy(region);
    return nullptr;
  }
  cairo_surface_t* target = cairo_get_target(cr);
  const cairo_rectangle_int_t pixels{0, 0, cairo_image_surface_get_width(target),
                                     cairo_image_surface_get_height(target)};
  cairo_region_intersect_rectangle(region, &within);
  cairo_region_intersect_rectangle(region, &pixels);
  return region;
}
