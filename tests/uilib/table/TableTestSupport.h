// Shared pieces of the library table tests: fixed text metrics, the default style sheet, a fresh
// global navigator and URL cache on a virtual clock, and small pictures.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "CoreGraphics/CGBitmapContext.h"
#include "CoreText/FixedMetricsTextMeasurer.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIImage.h"
#include "support/MainLoop.h"
#include "uilib/LibraryScreenTest.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/network/ULURLCache.h"
#include "uilib/style/ULStyleSheet.h"

class TableTest : public LibraryScreenTest {};

// A blank picture of that many points (scale 1).
inline std::shared_ptr<UIImage> blankImage(CGSize size) {
  auto ctx = CGBitmapContext::create(nullptr, size_t(size.width), size_t(size.height), 8, 0,
                                     CGColorSpace::createDeviceRGB(),
                                     kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big);
  return UIImage::imageWithCGImage(ctx->createImage());
}
