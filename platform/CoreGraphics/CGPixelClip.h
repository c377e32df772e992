// Where the drawing paths that lay pixels on themselves (pictures at their size, fills, runs of
// text) may write: the context's own pixels, when Cairo would write them straight, and the clip
// as boxes on whole device pixels; and the loop that lays pixels on each such box.  Elsewhere
// they let Cairo draw.  Internal to the drawing stand-in and the text drawer.  The context's
// thread.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "CoreGraphics/CGPixelRegion.h"

// The target of a Cairo context whose pixels a drawing path may write itself: an image of 32-bit
// pixels (ARGB32, or RGB24 whose unused byte is blended as the compositor blends it) drawn into
// straight (no group) at its own pixels (no device offset or scale).
struct CGDirectPixels {
  cairo_surface_t* surface = nullptr;
  cairo_format_t format = CAIRO_FORMAT_ARGB32;
};
std::optional<CGDirectPixels> CGDirectPixelsOf(cairo_t* cr);

// The part of the clip in force that lies within `within` (device pixels) and within the
// target's pixels; nullopt when the clip is of another shape (a path, boxes off whole pixels,
// beyond any real surface).
std::optional<CGPixelRegion> CGClipOnWholePixels(cairo_t* cr, const cairo_rectangle_int_t& within);
// The boxes of the clip in force as Cairo keeps them, each cut to `within` (device pixels) and the
// target's pixels, those left empty left out, into `boxes`; false when the clip is of another
// shape.  Unlike the region above, boxes that meet are not merged: a drawing clipped to one of
// them is clipped to one box.
bool CGClipBoxesOnWholePixels(cairo_t* cr, const cairo_rectangle_int_t& within,
                              std::vector<cairo_rectangle_int_t>& boxes);
// Whether the clip in force is made of boxes on whole device pixels.
bool CGClipIsOnWholePixels(cairo_t* cr);

// Lays pixels on every box of `region` straight into the target's pixels: `lay(box, at,
// stride)` with `at` the box's top left pixel, the target flushed before and each box marked as
// changed after.  False, having laid nothing, where the target has no pixels.
template <typename Lay>
bool CGLayOnBoxes(const CGDirectPixels& target, const CGPixelRegion& region, Lay&& lay) {
  cairo_surface_flush(target.surface);
  uint8_t* data = cairo_image_surface_get_data(target.surface);
  if (!data) return false;
  const size_t stride = size_t(cairo_image_surface_get_stride(target.surface));
  for (const cairo_rectangle_int_t& box : region) {
    lay(box, data + size_t(box.y) * stride + size_t(box.x) * 4, stride);
    cairo_surface_mark_dirty_rectangle(target.surface, box.x, box.y, box.width, box.height);
  }
  return true;
}
