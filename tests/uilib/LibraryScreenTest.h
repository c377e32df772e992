// The fixture of the library's tests that show its screens and tables: a fresh application,
// style sheet, global navigator and URL cache on a virtual clock, with fixed text metrics.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "CoreText/FixedMetricsTextMeasurer.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "support/MainLoop.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/network/ULURLCache.h"
#include "uilib/style/ULStyleSheet.h"

class LibraryScreenTest : public ::testing::Test {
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

  // A shown key window filling the screen.
  std::shared_ptr<UIWindow> showWindow() {
    auto w = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    w->makeKeyAndVisible();
    return w;
  }
};
