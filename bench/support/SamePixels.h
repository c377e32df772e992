// Pictures compared pixel by pixel after a benchmark's timing: a frame, a drawn tile, a decoded
// picture against the one expected, in whichever of the layouts the two sides keep their pixels.
// A pixel is compared as 0xAARRGGBB: Cairo's are premultiplied and its RGB24 ones opaque, GL's
// RGBA bytes are taken as they are, so pictures of different layouts compare where they are
// opaque.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace zeptbench {

struct Pixels {
  enum class Layout {
    CairoARGB32,  // native-endian 32-bit words, premultiplied
    CairoRGB24,   // the same words, the top byte unused (opaque)
    RGBABytes,    // four bytes a pixel: red, green, blue, alpha
  };
  const uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  size_t stride = 0;
  Layout layout = Layout::CairoARGB32;
  // Whether rows go bottom first (GL's read-back).
  bool bottomUp = false;

  uint32_t at(int x, int y) const {
    const uint8_t* row = data + size_t(bottomUp ? height - 1 - y : y) * stride;
    if (layout == Layout::RGBABytes) {
      const uint8_t* p = row + size_t(x) * 4;
      return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    uint32_t word;
    std::memcpy(&word, row + size_t(x) * 4, 4);
    return layout == Layout::CairoRGB24 ? (word | 0xff000000u) : word;
  }
};

// The pixels of a Cairo image surface (flushed first), as long as the surface lives.
inline Pixels pixelsOf(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  return {cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
          cairo_image_surface_get_height(surface), size_t(cairo_image_surface_get_stride(surface)),
          cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24
              ? Pixels::Layout::CairoRGB24
              : Pixels::Layout::CairoARGB32};
}

// Where the pixels made differ from those expected: how many, and the first (in rows from the
// top) with both colours.
inline std::string differingPixels(std::string_view what, const Pixels& expected,
                                   const Pixels& made) {
  auto size = [](const Pixels& p) {
    return std::to_string(p.width) + " x " + std::to_string(p.height);
  };
  if (!made.data || made.width != expected.width || made.height != expected.height)
    return std::string(what) + ": " + (made.data ? size(made) : "no picture") + " where " +
           size(expected) + " was expected";
  size_t differing = 0;
  int firstX = 0, firstY = 0;
  uint32_t wanted = 0, got = 0;
  for (int y = 0; y < made.height; ++y)
    for (int x = 0; x < made.width; ++x) {
      const uint32_t e = expected.at(x, y), m = made.at(x, y);
      if (e == m) continue;
      if (differing++ == 0) {
        firstX = x;
        firstY = y;
        wanted = e;
        got = m;
      }
    }
  if (differing == 0) return {};
  char first[96];
  std::snprintf(first, sizeof first, "the first at (%d, %d): expected #%08x, made #%08x", firstX,
                firstY, wanted, got);
  return std::string(what) + ": " + std::to_string(differing) + " of " +
         std::to_string(size_t(made.width) * size_t(made.height)) + " pixels differ, " + first;
}

}  // namespace zeptbench
