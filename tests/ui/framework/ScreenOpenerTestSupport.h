// The fixture of the screen openers' tests: the app's look (theme 1, its feedback views), no
// opener but those a test installs, and a shown window whose navigation controller's root is a
// `Root`, the screen that opens the others.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "support/MainLoop.h"
#include "ui/framework/FeedbackViews.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/UINaviCtrl.h"

template <class Root = UIViewController>
class ScreenOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    FeedbackViews::install();
    UIBkImageView::defaultSet();
    NSGlobe::getEngine()->setThemeNum(1);
    root = std::make_shared<Root>();
    nav = std::make_shared<UINaviCtrl>(root);
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    MainLoop::advance(1);
  }

  std::shared_ptr<Root> root;
  std::shared_ptr<UINaviCtrl> nav;
  std::shared_ptr<UIWindow> window;
};
