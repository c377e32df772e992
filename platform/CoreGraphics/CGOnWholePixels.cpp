#include "CoreGraphics/CGOnWholePixels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "CoreGraphics/CGPixelClip.h"
#include "CoreGraphics/CGRowRoutines.h"

namespace {

// The boxes of the pixels that a fill of `box` covers wholly within the clip, where that is all
// it paints: the clip is boxes on whole pixels and the box covers every pixel of it that the box
// touches.  nullopt otherwise.  Leaves the identity matrix set: the clip is read in device
// space, and a fill that goes on to Cairo sets its matrix again.
std::optional<CGPixelRegion> wholePixelsFilled(cairo_t* cr, const CGFilledBox& box) {
  cairo_identity_matrix(cr);
  std::optional<CGPixelRegion> region = CGClipOnWholePixels(cr, box.outer);
  if (!region || region->isEmpty()) return region;
  const cairo_rectangle_int_t reach = region->extents();
  const cairo_rectangle_int_t& inner = box.inner;
  if (reach.x < inner.x || reach.y < inner.y || reach.x + reach.width > inner.x + inner.width ||
      reach.y + reach.height > inner.y + inner.height)
    return std::nullopt;
  return region;
}

// A pattern's tile and where it stands against the device: across as it is, down either way,
// by whole pixels.
struct TileOnDevice {
  cairo_surface_t* tile = nullptr;
  cairo_format_t format = CAIRO_FORMAT_ARGB32;
  int width = 0, height = 0;
  long long x0 = 0, y0 = 0;  // the device pixel at the tile's pixel (0, 0), as a repeat
  int down = 1;              // 1: the tile's rows go down the device; -1: up
};

std::optional<TileOnDevice> tileOnDevice(cairo_t* cr) {
  cairo_pattern_t* source = cairo_get_source(cr);
  cairo_surface_t* tile = nullptr;
  if (cairo_pattern_get_type(source) != CAIRO_PATTERN_TYPE_SURFACE ||
      cairo_pattern_get_extend(source) != CAIRO_EXTEND_REPEAT ||
      cairo_pattern_get_filter(source) != CAIRO_FILTER_NEAREST ||
      cairo_pattern_get_surface(source, &tile) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(tile) != CAIRO_SURFACE_TYPE_IMAGE ||
      tile == cairo_get_target(cr))  // Cairo reads such a tile from a copy
    return std::nullopt;
  TileOnDevice on{tile, cairo_image_surface_get_format(tile), cairo_image_surface_get_width(tile),
                  cairo_image_surface_get_height(tile)};
  if ((on.format != CAIRO_FORMAT_ARGB32 && on.format != CAIRO_FORMAT_RGB24) || on.width <= 0 ||
      on.height <= 0)
    return std::nullopt;
  // Device pixels to the tile's.
  cairo_matrix_t toTile, user;
  cairo_pattern_get_matrix(source, &toTile);
  cairo_get_matrix(cr, &user);
  if (cairo_matrix_invert(&user) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  cairo_matrix_multiply(&toTile, &user, &toTile);
  auto near = [](double v, double to) { return std::fabs(v - to) < 1e-6; };
  const double x0 = std::round(toTile.x0), y0 = std::round(toTile.y0);
  if (!near(toTile.xx, 1) || !near(toTile.xy, 0) || !near(toTile.yx, 0) ||
      !(near(toTile.yy, 1) || near(toTile.yy, -1)) || !near(toTile.x0, x0) ||
      !near(toTile.y0, y0) || std::fabs(x0) > 1e9 || std::fabs(y0) > 1e9)
    return std::nullopt;
  on.x0 = (long long)(x0);
  on.y0 = (long long)(y0);
  on.down = toTile.yy > 0 ? 1 : -1;
  return on;
}

int wrap(long long v, int n) {
  return int(((v % n) + n) % n);
}

// Lays the tile on the box `r` whose top left pixel is `at`: every row takes the same columns of
// its tile row; the rows go down (or up) the tile until it starts again.  The sample at each
// pixel's centre: no filter moves it off the tile's pixel.  An opaque tile's pixels are copied,
// with `set` (its unused byte reads as opaque on pixels with alpha).
void layTiles(const TileOnDevice& t, const uint8_t* pixels, size_t tileStride,
              const cairo_rectangle_int_t& r, uint8_t* at, size_t stride, uint32_t set) {
  const CGRowRoutines& rows = CGRows();
  const bool opaque = t.format == CAIRO_FORMAT_RGB24;
  const int down = t.down;
  const int firstRow = wrap(down > 0 ? r.y + t.y0 : t.y0 - r.y - 1, t.height);
  const int restart = down > 0 ? 0 : t.height - 1;  // the tile row each later run starts at
  for (int x = r.x, tx = wrap(r.x + t.x0, t.width); x < r.x + r.width; tx = 0) {
    const int n = std::min(t.width - tx, r.x + r.width - x);
    for (int y = r.y, ty = firstRow; y < r.y + r.height; ty = restart) {
      const int run = std::min(down > 0 ? t.height - ty : ty + 1, r.y + r.height - y);
      uint8_t* to = at + size_t(y - r.y) * stride + size_t(x - r.x) * 4;
      const uint8_t* tileAt = pixels + size_t(ty) * tileStride + size_t(tx) * 4;
      if (opaque) {
        rows.opaque(to, stride, tileAt, down * ptrdiff_t(tileStride), set, n, run);
      } else if (down > 0) {
        rows.over(to, stride, tileAt, tileStride, n, run);
      } else {
        for (int k = 0; k < run; ++k)
          rows.over(to + size_t(k) * stride, stride, tileAt - size_t(k) * tileStride, tileStride, n,
                    1);
      }
      y += run;
    }
    x += n;
  }
}

}  // namespace

std::optional<CGFilledBox> CGFilledBoxOf(const CGPath& path) {
  const auto& e = path.elements();
  if (e.size() != 5 || e[0].type != CGPathElementType::MoveToPoint ||
      e[1].type != CGPathElementType::AddLineToPoint ||
      e[2].type != CGPathElementType::AddLineToPoint ||
      e[3].type != CGPathElementType::AddLineToPoint ||
      e[4].type != CGPathElementType::CloseSubpath)
    return std::nullopt;
  const CGPoint p[4] = {e[0].points[0], e[1].points[0], e[2].points[0], e[3].points[0]};
  const bool square =
      (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x) ||
      (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y);
  if (!square) return std::nullopt;
  const double x0 = std::min(p[0].x, p[2].x), x1 = std::max(p[0].x, p[2].x);
  const double y0 = std::min(p[0].y, p[2].y), y1 = std::max(p[0].y, p[2].y);
  // Cairo's own coordinates reach no further; NaN fails here too.
  constexpr double kFar = 1 << 22;
  if (!(x0 > -kFar && x1 < kFar && y0 > -kFar && y1 < kFar)) return std::nullopt;
  auto box = [](double left, double top, double right, double bottom) {
    return cairo_rectangle_int_t{int(left), int(top), std::max(0, int(right) - int(left)),
                                 std::max(0, int(bottom) - int(top))};
  };
  return CGFilledBox{box(std::floor(x0), std::floor(y0), std::ceil(x1), std::ceil(y1)),
                     box(std::ceil(x0), std::ceil(y0), std::floor(x1), std::floor(y1))};
}

bool CGColorOnWholePixels(cairo_t* cr, const CGFilledBox& box, uint32_t pixel) {
  const bool opaque = pixel >> 24 == 255;
  const cairo_operator_t op = cairo_get_operator(cr);
  if (op != CAIRO_OPERATOR_OVER && !(op == CAIRO_OPERATOR_SOURCE && opaque)) return false;
  const std::optional<CGDirectPixels> target = CGDirectPixelsOf(cr);
  if (!target) return false;
  const std::optional<CGPixelRegion> region = wholePixelsFilled(cr, box);
  if (!region) return false;
  const CGRowRoutines& rows = CGRows();
  return CGLayOnBoxes(*target, *region,
                      [&](const cairo_rectangle_int_t& r, uint8_t* at, size_t stride) {
                        if (opaque)
                          rows.opaque(at, stride, nullptr, 0, pixel, r.width, r.height);
                        else if (pixel != 0)
                          rows.overColor(at, stride, pixel, r.width, r.height);
                      });
}

bool CGTilesOnWholePixels(cairo_t* cr, const CGFilledBox& box) {
  if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
  const std::optional<TileOnDevice> tile = tileOnDevice(cr);
  if (!tile) return false;
  const std::optional<CGDirectPixels> target = CGDirectPixelsOf(cr);
  if (!target) return false;
  const std::optional<CGPixelRegion> region = wholePixelsFilled(cr, box);
  if (!region) return false;
  cairo_surface_flush(tile->tile);
  const uint8_t* pixels = cairo_image_surface_get_data(tile->tile);
  if (!pixels) return false;
  const size_t tileStride = size_t(cairo_image_surface_get_stride(tile->tile));
  const uint32_t set = target->format == CAIRO_FORMAT_ARGB32 ? 0xff000000u : 0;
  return CGLayOnBoxes(*target, *region,
                      [&](const cairo_rectangle_int_t& r, uint8_t* at, size_t stride) {
                        layTiles(*tile, pixels, tileStride, r, at, stride, set);
                      });
}

bool CGPictureOnWholePixels(cairo_t* cr, cairo_surface_t* image, double atX, double atY) {
  if (atX != std::floor(atX) || atY != std::floor(atY) || std::fabs(atX) > 1e9 ||
      std::fabs(atY) > 1e9 || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER ||
      cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32)
    return false;
  const std::optional<CGDirectPixels> target = CGDirectPixelsOf(cr);
  if (!target) return false;
  // The boxes that are drawn: within the clip, the picture and the pixels, none twice.
  const int x = int(atX), y = int(atY);
  const std::optional<CGPixelRegion> region = CGClipOnWholePixels(
      cr, {x, y, cairo_image_surface_get_width(image), cairo_image_surface_get_height(image)});
  if (!region) return false;
  cairo_surface_flush(image);
  const uint8_t* from = cairo_image_surface_get_data(image);
  if (!from) return false;
  const size_t fromStride = size_t(cairo_image_surface_get_stride(image));
  const CGRowRoutines& rows = CGRows();
  return CGLayOnBoxes(
      *target, *region, [&](const cairo_rectangle_int_t& r, uint8_t* at, size_t stride) {
        rows.over(at, stride, from + size_t(r.y - y) * fromStride + size_t(r.x - x) * 4, fromStride,
                  r.width, r.height);
      });
}
