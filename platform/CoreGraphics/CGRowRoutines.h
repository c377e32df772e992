// The row routines of the drawing paths that lay pixels on themselves (pictures at their size,
// fills of one colour or of tiles, copies of pictures moved by halves, runs of text): each lays
// rows of premultiplied 32-bit pixels exactly as the general compositor would.
//
// What callers rely on:
// - Two sets give the same bytes: the wide one (AVX2), where the processor runs it, and the
//   plain one, which runs anywhere.  The drawing calls the set in use, the wide one unless the
//   system side chose another.
// - The choice is the system side's, as the application driver's events are: a test runs its
//   drawing on each set, or on a set of its own that watches which routines a drawing calls
//   (forwarding to one of these).  A set chosen is used by reference: it outlives its use.
// - Rows never overlap those they are read from.
//
// Any thread; a set is chosen before drawing starts, not while another thread draws.
#pragma once

#include <cstddef>
#include <cstdint>

struct CGRowRoutines {
  // Rows of n pixels of `from` laid over those at `to` with the operator over.
  void (*over)(uint8_t* to, size_t toStride, const uint8_t* from, size_t fromStride, int n,
               int rows);
  // `pixel` (neither clear nor opaque) laid over rows of n pixels at `to`.
  void (*overColor)(uint8_t* to, size_t stride, uint32_t pixel, int n, int rows);
  // Rows of n pixels at `to`: those of `from` (its rows `fromStride` bytes apart, backwards where
  // that is negative) with the bits of `pixel` set, or `pixel` itself where there is no `from`.
  void (*opaque)(uint8_t* to, size_t stride, const uint8_t* from, ptrdiff_t fromStride,
                 uint32_t pixel, int n, int rows);
  // `pixel` times each byte of a coverage mask (A8 rows of n bytes), laid over rows of n pixels
  // at `to`.
  void (*covered)(uint8_t* to, size_t toStride, const uint8_t* mask, size_t maskStride,
                  uint32_t pixel, int n, int rows);
  // out[i] = the mean of a[i] and b[i] for i < n, each channel rounded down, with the bits of
  // `set` set.
  void (*meanOfTwo)(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t set);
};

// The set that runs on any processor.
const CGRowRoutines& CGPlainRowRoutines();
// The set of AVX2's wide registers; nullptr where the processor has no AVX2.
const CGRowRoutines* CGWideRowRoutines();

// The set the drawing uses.
const CGRowRoutines& CGRows();
// Makes `routines` the set the drawing uses; returns the set used before.
const CGRowRoutines& CGUseRowRoutines(const CGRowRoutines& routines);
