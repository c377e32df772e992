// The fixture of the library's tests that show its views: a fresh application, style sheet and
// URL cache on a virtual clock, with fixed text metrics, and a shown key window on request.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "CoreText/FixedMetricsTextMeasurer.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "support/MainLoop.h"
#include "uilib/network/ULURLCache.h"
#include "uilib/style/ULStyleSheet.h"

class LibraryViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>());
  }

  // A shown key window filling the screen.
  std::shared_ptr<UIWindow> showWindow() {
    auto w = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    w->makeKeyAndVisible();
    return w;
  }
};
