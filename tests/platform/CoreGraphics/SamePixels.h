// Compares 32-bit pixels byte for byte, naming the first that differs (x, y) with both values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// Steps through expected four bytes at a time, so got must hold at least expected.size() bytes.
// stride is the row length in bytes and only turns the first differing offset into x and y.
inline ::testing::AssertionResult samePixels(const uint8_t* got,
                                             const std::vector<uint8_t>& expected, size_t stride) {
  size_t differing = 0, at = 0;
  for (size_t i = 0; i < expected.size(); i += 4) {
    // The post-increment check records the offset of the first mismatch only, yet every mismatch
    // is still counted.
    if (std::memcmp(got + i, expected.data() + i, 4) != 0 && differing++ == 0) at = i;
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  uint32_t have, want;
  std::memcpy(&have, got + at, 4);
  std::memcpy(&want, expected.data() + at, 4);
  char text[96];
  std::snprintf(text, sizeof text, "%zu pixels differ, the first at (%zu, %zu): %08x, not %08x",
                differing, at % stride / 4, at / stride, have, want);
  return ::testing::AssertionFailure() << text;
}
