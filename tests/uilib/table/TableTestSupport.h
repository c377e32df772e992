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
#include "uilib/navigator/ULNavigator.h"
#include "uilib/network/ULURLCache.h"
#include "uilib/style/ULStyleSheet.h"

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    UIApplicationDriver::reset();
    TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>());
    ULStyleSheet::setGlobalStyleSheet(nullptr);
    ULBaseNavigator::setGlobalNavigator(nullptr);
    ULURLCache::sharedCache()->removeAll(false);
  }
  void TearDown() override {
    ULBaseNavigator::setGlobalNavigator(nullptr);
    ULStyleSheet::setGlobalStyleSheet(nullptr);
    TextMeasurer::setCurrent(nullptr);
    UIApplicationDriver::reset();
  }
};

// A blank picture of that many points (scale 1).
inline std::shared_ptr<UIImage> blankImage(CGSize size) {
  auto ctx = CGBitmapContext::create(nullptr, size_t(size.width), size_t(size.height), 8, 0,
                                     CGColorSpace::createDeviceRGB(),
                                     kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big);
  return UIImage::imageWithCGImage(ctx->createImage());
}
