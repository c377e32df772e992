// The compositor's arithmetic on premultiplied 32-bit pixels, and the processor check of the row
// routines, for the drawing paths that lay pixels on themselves (pictures at their size, fills,
// shifted copies, runs of text) and must give the pixels the general compositor gives.  Internal
// to the drawing stand-in and the text drawer.  Any thread.
#pragma once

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

#if defined(__x86_64__)
// The processor runs AVX2: the row routines' wide versions may be called.
inline bool CGHasAVX2() {
  static const bool wide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return wide;
}
#endif
