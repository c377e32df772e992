// Rectangles compared field by field in the library's tests, printed on failure.
#pragma once

#include <gtest/gtest.h>

#include "CoreGraphics/CGGeometry.h"

inline ::testing::AssertionResult sameRect(CGRect actual, CGRect expected) {
  if (CGRectEqualToRect(actual, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << actual.origin.x << ", " << actual.origin.y << ", " << actual.size.width << ", "
         << actual.size.height << ") is not (" << expected.origin.x << ", " << expected.origin.y
         << ", " << expected.size.width << ", " << expected.size.height << ")";
}
