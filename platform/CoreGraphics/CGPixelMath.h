// The compositor's arithmetic on premultiplied 32-bit pixels, for the drawing paths that lay
// pixels on themselves (pictures at their size, fills, shifted copies, runs of text) and must
// give the pixels the general compositor gives.  Internal to the drawing stand-in and the text
// drawer.  Any thread.
#pragma once

#include <algorithm>
#include <cstdint>

// Each channel of `p` times m / 255, rounded as the compositor rounds it.
inline uint32_t CGChannelsTimes(uint32_t p, uint32_t m) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t t = ((p >> shift) & 0xff) * m + 0x80;
    out |= ((t + (t >> 8)) >> 8) << shift;
  }
  return out;
}

// Each channel of premultiplied `s` over `d`: s + d × (255 − alpha of s) / 255, rounded and
// saturated as the compositor does it.
inline uint32_t CGOverPixel(uint32_t s, uint32_t d) {
  const uint32_t under = CGChannelsTimes(d, 255 - (s >> 24));
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= std::min<uint32_t>(((s >> shift) & 0xff) + ((under >> shift) & 0xff), 255) << shift;
  return out;
}

// The premultiplied pixel the compositor lays a colour on as: each channel kept within 0 ... 1
// (nothing for what is no number), premultiplied, made one of sixteen bits (the nearest) and
// that cut to its top eight.
inline uint32_t CGSolidPixel(double r, double g, double b, double a) {
  auto within = [](double v) { return v > 0 ? std::min(v, 1.0) : 0.0; };
  auto channel = [](double v) { return uint32_t(uint16_t(v * 65535.0 + 0.5)) >> 8; };
  const double alpha = within(a);
  return channel(alpha) << 24 | channel(within(r) * alpha) << 16 | channel(within(g) * alpha) << 8 |
         channel(within(b) * alpha);
}

// The mean of two pixels, each channel rounded down: the bits they share and half of the rest.
inline uint32_t CGMeanOfTwo(uint32_t a, uint32_t b) {
  return (a & b) + (((a ^ b) >> 1) & 0x7f7f7f7fu);
}

// The mean of four pixels, each channel rounded down.
inline uint32_t CGMeanOfFour(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  // Alpha and green, then red and blue, summed side by side in one word each.
  const uint32_t ag =
      ((a >> 8) & 0xff00ff) + ((b >> 8) & 0xff00ff) + ((c >> 8) & 0xff00ff) + ((d >> 8) & 0xff00ff);
  const uint32_t rb = (a & 0xff00ff) + (b & 0xff00ff) + (c & 0xff00ff) + (d & 0xff00ff);
  return (((ag >> 2) & 0xff00ff) << 8) | ((rb >> 2) & 0xff00ff);
}
