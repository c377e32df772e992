// How the screen compositor finds a list that scrolled: a layer that only moved its bounds by
// whole pixels over a backdrop that repeats by that step.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "UIKit/UIScreenCompositor+Composition.h"

namespace uicompositor {

namespace {

// Whether every pixel of the picture is opaque.
bool isOpaqueImage(const CGImage& image) {
  cairo_surface_t* s = image.surface();
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  cairo_format_t format = cairo_image_surface_get_format(s);
  if (format == CAIRO_FORMAT_RGB24) return true;
  if (format != CAIRO_FORMAT_ARGB32) return false;
  cairo_surface_flush(s);
  const uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + long(y) * stride);
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
      if ((row[x] >> 24) != 0xff) return false;
  }
  return true;
}

// The smallest steps, across and down, by which a picture's pixels repeat within it (each a
// divisor of its size; its size when they do not).  Large pictures are not searched.
std::pair<int, int> repeatsEvery(const CGImage& image) {
  cairo_surface_t* s = image.surface();
  const int w = int(image.width()), h = int(image.height());
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE || w <= 0 || h <= 0 ||
      long(w) * h > 128 * 128)
    return {w, h};
  cairo_surface_flush(s);
  const uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  auto pixel = [&](int x, int y) {
    return reinterpret_cast<const uint32_t*>(data + long(y) * stride)[x];
  };
  auto repeats = [&](int dx, int dy) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (pixel(x, y) != pixel((x + dx) % w, (y + dy) % h)) return false;
    return true;
  };
  int across = w, down = h;
  for (int p = 1; p < w; ++p)
    if (w % p == 0 && repeats(p, 0)) {
      across = p;
      break;
    }
  for (int p = 1; p < h; ++p)
    if (h % p == 0 && repeats(0, p)) {
      down = p;
      break;
    }
  return {across, down};
}

// The smallest step in whole device pixels by which a tile repeating every `own` of its
// `size` pixels repeats on the device at `scale` device pixels to one of its own; 0 when none.
int deviceStep(int own, int size, double scale) {
  for (int step = own; step > 0 && step <= size; step += own) {
    const double device = step * scale;
    if (size % step == 0 && isWhole(device) && device >= 1) return int(std::round(device));
  }
  return 0;
}

// The step (in device pixels) by which the backdrop's look repeats across, and down; 0 when
// it is no plain backdrop.
std::pair<int, int> backdropStep(const Record& b, CGRect box, TileSteps& known) {
  const Look& look = b.look;
  const CGColorRef& fill = look.background;
  if (!b.straight || !fill || look.cornerRadius > 0 || look.borderWidth > 0 ||
      !look.contents.expired() || !look.gradient.empty() || !within(box, b.exactBox) ||
      !within(box, b.exactClip))
    return {0, 0};
  if (!fill->isPattern()) return fill->alpha() >= 1 ? std::pair{1, 1} : std::pair{0, 0};
  // A tile repeats at its size on the device, from a corner that stays where the layer is, or
  // at a smaller step its own pixels repeat by (a line every few rows).
  const auto& tile = fill->patternImage();
  if (!tile || fill->alpha() < 1 || fill->patternScale() <= 0) return {0, 0};
  if (known.tile.lock() != tile) {
    known.tile = tile;
    known.opaque = isOpaqueImage(*tile);
    known.own = known.opaque ? repeatsEvery(*tile) : std::pair{0, 0};
  }
  if (!known.opaque) return {0, 0};
  const auto [ownAcross, ownDown] = known.own;
  const int across = deviceStep(ownAcross, int(tile->width()), b.toDevice.a / fill->patternScale());
  const int down = deviceStep(ownDown, int(tile->height()), b.toDevice.d / fill->patternScale());
  return across && down ? std::pair{across, down} : std::pair{0, 0};
}

}  // namespace

std::optional<Scroll> scrolled(const Record& r, const Record& o, const Frame& frame,
                               TileSteps& tiles, size_t barOrder, CGRect barBox, CGRect whole) {
  const Look& look = r.look;
  if (!look.masks || !r.straight || r.parent != o.parent || r.below != o.below ||
      !(r.clip == o.clip) || !(r.exactClip == o.exactClip) ||
      !(look.bounds.size == o.look.bounds.size) || look.bounds.origin == o.look.bounds.origin ||
      look.cornerRadius > 0 || look.borderWidth > 0 || !look.contents.expired() ||
      !look.gradient.empty())
    return std::nullopt;
  Look moved = o.look;
  moved.bounds.origin = look.bounds.origin;
  if (!(moved == look)) return std::nullopt;
  const CGAffineTransform &t = r.toDevice, &u = o.toDevice;
  if (!isAxisAligned(t) || t.a != u.a || t.b != u.b || t.c != u.c || t.d != u.d)
    return std::nullopt;
  // Moved by whole pixels, its sublayers stand where they stood against the pixels (off them
  // as much as before, as a list resting past its end by a fraction does): the pixels kept
  // are what a whole frame draws there.
  const double dx = t.tx - u.tx, dy = t.ty - u.ty;
  CGRect box = CGRectIntersection(r.exactBox, whole);
  if (!isWhole(dx) || !isWhole(dy) || !onWholePixels(box) || CGRectIsEmpty(box) ||
      !within(box, r.exactClip) || std::fabs(dx) >= box.size.width ||
      std::fabs(dy) >= box.size.height)
    return std::nullopt;
  Scroll scroll{&r,
                &o,
                box,
                CGRectIntersection(box, CGRectOffset(box, dx, dy)),
                int(std::round(dx)),
                int(std::round(dy))};
  // Its own colour, when it covers the box, is the backdrop; otherwise the nearest thing drawn
  // below it in its box must be (the status bar is no backdrop).
  const CGColorRef& fill = look.background;
  if (fill && !fill->isPattern() && fill->alpha() >= 1) return scroll;
  if (fill && fill->isPattern()) return std::nullopt;
  for (size_t i = r.order; i-- > 0;) {
    if (i == barOrder && meets(barBox, box)) return std::nullopt;
    const Record* below = frame.atOrder(i);
    if (!below || !meets(below->paints, box)) continue;
    auto [across, down] = backdropStep(*below, box, tiles);
    if (across == 0 || scroll.dx % across != 0 || scroll.dy % down != 0) return std::nullopt;
    return scroll;
  }
  return std::nullopt;
}

CGRect heldBox(const Record& r, CGRect whole) {
  if (!r.look.masks || !r.straight || r.look.cornerRadius > 0 || !isAxisAligned(r.toDevice))
    return CGRectNull;
  CGRect box = CGRectIntersection(r.exactBox, whole);
  if (!onWholePixels(box) || CGRectIsEmpty(box) || !within(box, r.exactClip)) return CGRectNull;
  return box;
}

}  // namespace uicompositor
