// The drawing's row routines (CoreGraphics/CGRowRoutines.h) as tests choose them: a drawing run
// on each set this machine has, its failures naming the set, and a set that notes which
// routines a drawing calls, on which pixels, and forwards to the plain one.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CoreGraphics/CGRowRoutines.h"

// Makes a set the one in use while it lives.
class UsingRowRoutines {
 public:
  explicit UsingRowRoutines(const CGRowRoutines& routines) : before_(CGUseRowRoutines(routines)) {}
  ~UsingRowRoutines() { CGUseRowRoutines(before_); }
  UsingRowRoutines(const UsingRowRoutines&) = delete;
  UsingRowRoutines& operator=(const UsingRowRoutines&) = delete;

 private:
  const CGRowRoutines& before_;
};

// Runs `draw` on the wide set (where the processor runs it), then on the plain one.
inline void onEachRowRoutines(const std::function<void()>& draw) {
  if (const CGRowRoutines* wide = CGWideRowRoutines()) {
    SCOPED_TRACE("on the wide row routines");
    UsingRowRoutines using_(*wide);
    draw();
  }
  SCOPED_TRACE("on the plain row routines");
  UsingRowRoutines using_(CGPlainRowRoutines());
  draw();
}

// A routine's call as the watching set saw it: which, the first pixel it wrote and how many
// pixels a row, how many rows.
struct RowRoutineCall {
  std::string routine;
  const uint8_t* to = nullptr;
  int n = 0, rows = 0;
};

// Which pixels of an image (`data`, `width` × `height`, rows `stride` bytes apart) the calls
// wrote, row by row; what they wrote elsewhere is left out.
inline std::vector<bool> pixelsWritten(const std::vector<RowRoutineCall>& calls, const void* data,
                                       size_t stride, size_t width, size_t height) {
  std::vector<bool> written(width * height);
  const auto* first = static_cast<const uint8_t*>(data);
  for (const RowRoutineCall& call : calls) {
    if (call.to < first || call.to >= first + stride * height) continue;
    const size_t offset = size_t(call.to - first), x = offset % stride / 4, y = offset / stride;
    for (size_t row = y; row < y + size_t(call.rows) && row < height; ++row)
      for (size_t column = x; column < x + size_t(call.n) && column < width; ++column)
        written[row * width + column] = true;
  }
  return written;
}

// The set that notes every call in `calls()` before the plain set lays the pixels.
class WatchingRowRoutines {
 public:
  static std::vector<RowRoutineCall>& calls() {
    static std::vector<RowRoutineCall> noted;
    return noted;
  }
  static const CGRowRoutines& routines() {
    static const CGRowRoutines watching{over, overColor, opaque, covered, meanOfTwo};
    return watching;
  }

 private:
  static const CGRowRoutines& plain() { return CGPlainRowRoutines(); }
  static void over(uint8_t* to, size_t toStride, const uint8_t* from, size_t fromStride, int n,
                   int rows) {
    calls().push_back({"over", to, n, rows});
    plain().over(to, toStride, from, fromStride, n, rows);
  }
  static void overColor(uint8_t* to, size_t stride, uint32_t pixel, int n, int rows) {
    calls().push_back({"overColor", to, n, rows});
    plain().overColor(to, stride, pixel, n, rows);
  }
  static void opaque(uint8_t* to, size_t stride, const uint8_t* from, ptrdiff_t fromStride,
                     uint32_t pixel, int n, int rows) {
    calls().push_back({"opaque", to, n, rows});
    plain().opaque(to, stride, from, fromStride, pixel, n, rows);
  }
  static void covered(uint8_t* to, size_t toStride, const uint8_t* mask, size_t maskStride,
                      uint32_t pixel, int n, int rows) {
    calls().push_back({"covered", to, n, rows});
    plain().covered(to, toStride, mask, maskStride, pixel, n, rows);
  }
  static void meanOfTwo(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t set) {
    calls().push_back({"meanOfTwo", reinterpret_cast<const uint8_t*>(out), n, 1});
    plain().meanOfTwo(out, a, b, n, set);
  }
};
