#include "CoreGraphics/CGPixelClip.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

// The boxes of the clip in force, in device space.
class ClipBoxes {
 public:
  explicit ClipBoxes(cairo_t* cr) {
    // Under the identity, which most callers draw under already.  Only the matrix changes
    // meanwhile, so only it is put back (a whole Cairo save costs more than the rest of a small
    // picture's laying on).
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    const bool inDeviceSpace = isIdentity(user);
    if (!inDeviceSpace) cairo_identity_matrix(cr);
    list_ = cairo_copy_clip_rectangle_list(cr);
    if (!inDeviceSpace) cairo_set_matrix(cr, &user);
  }
  ClipBoxes(const ClipBoxes&) = delete;
  ClipBoxes& operator=(const ClipBoxes&) = delete;
  ~ClipBoxes() { cairo_rectangle_list_destroy(list_); }

  // Whether they are boxes (not another shape), each on whole pixels within any real surface.
  bool onWholePixels() const {
    if (list_->status != CAIRO_STATUS_SUCCESS) return false;
    for (int i = 0; i < list_->num_rectangles; ++i) {
      const cairo_rectangle_t& b = list_->rectangles[i];
      if (b.x != std::floor(b.x) || b.y != std::floor(b.y) || b.width != std::floor(b.width) ||
          b.height != std::floor(b.height) || !(std::fabs(b.x) < 1e9) || !(std::fabs(b.y) < 1e9) ||
          !(b.width < 1e9) || !(b.height < 1e9))
        return false;
    }
    return true;
  }
  int count() const { return list_->num_rectangles; }
  // Of boxes on whole pixels.
  cairo_rectangle_int_t box(int i) const {
    const cairo_rectangle_t& b = list_->rectangles[i];
    return {int(b.x), int(b.y), int(b.width), int(b.height)};
  }

 private:
  cairo_rectangle_list_t* list_;
};

}  // namespace

std::optional<CGDirectPixels> CGDirectPixelsOf(cairo_t* cr) {
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_get_group_target(cr) != target ||
      cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
    return std::nullopt;
  const cairo_format_t format = cairo_image_surface_get_format(target);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return std::nullopt;
  double ox = 0, oy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(target, &ox, &oy);
  cairo_surface_get_device_scale(target, &sx, &sy);
  if (ox != 0 || oy != 0 || sx != 1 || sy != 1) return std::nullopt;
  return CGDirectPixels{target, format};
}

bool CGClipBoxesOnWholePixels(cairo_t* cr, const cairo_rectangle_int_t& within,
                              std::vector<cairo_rectangle_int_t>& boxes) {
  boxes.clear();
  const ClipBoxes clip(cr);
  if (!clip.onWholePixels()) return false;
  cairo_surface_t* target = cairo_get_target(cr);
  const cairo_rectangle_int_t pixels{0, 0, cairo_image_surface_get_width(target),
                                     cairo_image_surface_get_height(target)};
  const cairo_rectangle_int_t reach = intersection(within, pixels);
  for (int i = 0; i < clip.count(); ++i) {
    const cairo_rectangle_int_t box = intersection(clip.box(i), reach);
    if (box.width > 0) boxes.push_back(box);
  }
  return true;
}

std::optional<CGPixelRegion> CGClipOnWholePixels(cairo_t* cr, const cairo_rectangle_int_t& within) {
  // Each box cut to the reach first: one region made of them at once.  The list is kept for the
  // thread's next call (this runs for every picture and run of text laid on).
  static thread_local std::vector<cairo_rectangle_int_t> boxes;
  if (!CGClipBoxesOnWholePixels(cr, within, boxes)) return std::nullopt;
  return CGPixelRegion(boxes.data(), int(boxes.size()));
}

bool CGClipIsOnWholePixels(cairo_t* cr) {
  return ClipBoxes(cr).onWholePixels();
}
