#include "CoreGraphics/CGPixelClip.h"

#include <algorithm>
#include <cmath>

namespace {

bool isIdentity(const cairo_matrix_t& m) {
  return m.xx == 1 && m.yx == 0 && m.xy == 0 && m.yy == 1 && m.x0 == 0 && m.y0 == 0;
}

// a within b, or an empty box.
cairo_rectangle_int_t intersection(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width),
            y1 = std::min(a.y + a.height, b.y + b.height);
  if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

cairo_region_t* CGClipOnWholePixels(cairo_t* cr, const cairo_rectangle_int_t& within) {
  // The boxes in device space: under the identity, which most callers draw under already.
  // Only the matrix changes meanwhile, so only it is put back (a whole Cairo save costs more
  // than the rest of a small picture's laying on).
  cairo_matrix_t user;
  cairo_get_matrix(cr, &user);
  const bool inDeviceSpace = isIdentity(user);
  if (!inDeviceSpace) cairo_identity_matrix(cr);
  cairo_rectangle_list_t* boxes = cairo_copy_clip_rectangle_list(cr);
  if (!inDeviceSpace) cairo_set_matrix(cr, &user);
  bool whole = boxes->status == CAIRO_STATUS_SUCCESS;
  for (int i = 0; whole && i < boxes->num_rectangles; ++i) {
    const cairo_rectangle_t& b = boxes->rectangles[i];
    whole = b.x == std::floor(b.x) && b.y == std::floor(b.y) && b.width == std::floor(b.width) &&
            b.height == std::floor(b.height) && std::fabs(b.x) < 1e9 && std::fabs(b.y) < 1e9 &&
            b.width < 1e9 && b.height < 1e9;
  }
  cairo_region_t* region = nullptr;
  if (whole) {
    cairo_surface_t* target = cairo_get_target(cr);
    const cairo_rectangle_int_t pixels{0, 0, cairo_image_surface_get_width(target),
                                       cairo_image_surface_get_height(target)};
    const cairo_rectangle_int_t reach = intersection(within, pixels);
    auto boxAt = [&](int i) {
      const cairo_rectangle_t& b = boxes->rectangles[i];
      return cairo_rectangle_int_t{int(b.x), int(b.y), int(b.width), int(b.height)};
    };
    // One box (the clip of most drawing) needs no union, a few one made at once.
    constexpr int kFewBoxes = 32;
    if (boxes->num_rectangles == 1) {
      const cairo_rectangle_int_t box = intersection(boxAt(0), reach);
      region = cairo_region_create_rectangle(&box);
    } else if (boxes->num_rectangles <= kFewBoxes) {
      cairo_rectangle_int_t few[kFewBoxes];
      for (int i = 0; i < boxes->num_rectangles; ++i) few[i] = boxAt(i);
      region = cairo_region_create_rectangles(few, boxes->num_rectangles);
    } else {
      region = cairo_region_create();
      for (int i = 0; i < boxes->num_rectangles; ++i) {
        const cairo_rectangle_int_t box = boxAt(i);
        cairo_region_union_rectangle(region, &box);
      }
    }
    if (boxes->num_rectangles != 1) cairo_region_intersect_rectangle(region, &reach);
  }
  cairo_rectangle_list_destroy(boxes);
  return region;
}
