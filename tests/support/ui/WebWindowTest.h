// The screen-test fixture (ScreenTest.h) under the names web screen tests have used: the local
// content server as `server`, the navigation controller as `nav`, and a root screen that may
// carry a title.  One second of virtual time passes after the window shows.  New tests use
// ScreenTest itself.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "support/ui/ScreenTest.h"

class WebWindowTest : public ScreenTest {
 protected:
  explicit WebWindowTest(std::string rootTitle = {}) : rootTitle_(std::move(rootTitle)) {}

  std::shared_ptr<UIViewController> makeRoot() override {
    auto screen = std::make_shared<UIViewController>();
    if (!rootTitle_.empty()) screen->setTitle(rootTitle_);
    return screen;
  }
  void SetUp() override {
    ScreenTest::SetUp();
    MainLoop::advance(1);
  }

  zept::server::ContentServer& server = content;
  std::shared_ptr<UINaviCtrl>& nav = navigation;

 private:
  std::string rootTitle_;
};
