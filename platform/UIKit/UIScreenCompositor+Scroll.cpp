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
  cairo_surface_t* surface = image.surface();
  if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  cairo_format_t format = cairo_image_surface_get_format(surface);
  if (format == CAIRO_FORMAT_RGB24) return true;
  if (format != CAIRO_FORMAT_ARGB32) return false;
  cairo_surface_flush(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int row = 0; row < cairo_image_surface_get_height(surface); ++row) {
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(data + long(row) * stride);
    for (int column = 0; column < cairo_image_surface_get_width(surface); ++column)
      if ((pixels[column] >> 24) != 0xff) return false;
  }
  return true;
}

// The smallest steps, across and down, by which a picture's pixels repeat within it (each a
// divisor of its size; its size when they do not).  Large pictures are not searched.
std::pair<int, int> repeatsEvery(const CGImage& image) {
  cairo_surface_t* surface = image.surface();
  const int width = int(image.width()), height = int(image.height());
  if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE || width <= 0 ||
      height <= 0 || long(width) * height > 128 * 128)
    return {width, height};
  cairo_surface_flush(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  auto pixel = [&](int column, int row) {
    return reinterpret_cast<const uint32_t*>(data + long(row) * stride)[column];
  };
  auto repeats = [&](int stepAcross, int stepDown) {
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column)
        if (pixel(column, row) != pixel((column + stepAcross) % width, (row + stepDown) % height))
          return false;
    return true;
  };
  int across = width, down = height;
  for (int step = 1; step < width; ++step)
    if (width % step == 0 && repeats(step, 0)) {
      across = step;
      break;
    }
  for (int step = 1; step < height; ++step)
    if (height % step == 0 && repeats(0, step)) {
      down = step;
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
std::pair<int, int> backdropStep(const Record& backdrop, CGRect box, TileSteps& known) {
  const Look& look = backdrop.look;
  const CGColorRef& fill = look.background;
  if (!backdrop.straight || !fill || look.cornerRadius > 0 || look.borderWidth > 0 ||
      !look.contents.expired() || !look.gradient.empty() || !within(box, backdrop.exactBox) ||
      !within(box, backdrop.exactClip))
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
  const int across =
      deviceStep(ownAcross, int(tile->width()), backdrop.toDevice.a / fill->patternScale());
  const int down =
      deviceStep(ownDown, int(tile->height()), backdrop.toDevice.d / fill->patternScale());
  return across && down ? std::pair{across, down} : std::pair{0, 0};
}

}  // namespace

std::optional<Scroll> scrolled(const Record& current, const Record& previous, const Frame& frame,
                               TileSteps& tiles, size_t barOrder, CGRect barBox, CGRect whole) {
  const Look& look = current.look;
  if (!look.masks || !current.straight || current.parent != previous.parent ||
      current.below != previous.below || !(current.clip == previous.clip) ||
      !(current.exactClip == previous.exactClip) ||
      !(look.bounds.size == previous.look.bounds.size) ||
      look.bounds.origin == previous.look.bounds.origin || look.cornerRadius > 0 ||
      look.borderWidth > 0 || !look.contents.expired() || !look.gradient.empty())
    return std::nullopt;
  Look moved = previous.look;
  moved.bounds.origin = look.bounds.origin;
  if (!(moved == look)) return std::nullopt;
  const CGAffineTransform &now = current.toDevice, &before = previous.toDevice;
  if (!isAxisAligned(now) || now.a != before.a || now.b != before.b || now.c != before.c ||
      now.d != before.d)
    return std::nullopt;
  // Moved by whole pixels, its sublayers stand where they stood against the pixels (off them
  // as much as before, as a list resting past its end by a fraction does): the pixels kept
  // are what a whole frame draws there.
  const double dx = now.tx - before.tx, dy = now.ty - before.ty;
  CGRect box = CGRectIntersection(current.exactBox, whole);
  if (!isWhole(dx) || !isWhole(dy) || !onWholePixels(box) || CGRectIsEmpty(box) ||
      !within(box, current.exactClip) || std::fabs(dx) >= box.size.width ||
      std::fabs(dy) >= box.size.height)
    return std::nullopt;
  Scroll scroll{&current,
                &previous,
                box,
                CGRectIntersection(box, CGRectOffset(box, dx, dy)),
                int(std::round(dx)),
                int(std::round(dy))};
  // Its own colour, when it covers the box, is the backdrop; otherwise the nearest thing drawn
  // below it in its box must be (the status bar is no backdrop).
  const CGColorRef& fill = look.background;
  if (fill && !fill->isPattern() && fill->alpha() >= 1) return scroll;
  if (fill && fill->isPattern()) return std::nullopt;
  for (size_t order = current.order; order-- > 0;) {
    if (order == barOrder && meets(barBox, box)) return std::nullopt;
    const Record* below = frame.atOrder(order);
    if (!below || !meets(below->paints, box)) continue;
    auto [across, down] = backdropStep(*below, box, tiles);
    if (across == 0 || scroll.dx % across != 0 || scroll.dy % down != 0) return std::nullopt;
    return scroll;
  }
  return std::nullopt;
}

CGRect heldBox(const Record& list, CGRect whole) {
  if (!list.look.masks || !list.straight || list.look.cornerRadius > 0 ||
      !isAxisAligned(list.toDevice))
    return CGRectNull;
  CGRect box = CGRectIntersection(list.exactBox, whole);
  if (!onWholePixels(box) || CGRectIsEmpty(box) || !within(box, list.exactClip)) return CGRectNull;
  return box;
}

}  // namespace uicompositor
