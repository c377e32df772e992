// The SMS share as the screens open it: the composer presented with the body and recipients it
// was given, dismissed whatever its result with the screen told; nothing when texts cannot be
// sent.
#include <gtest/gtest.h>

#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "screens/social/SocialScreenOpeners.h"
#include "screens/social/UIMessageViewCtrl.h"
#include "support/MainLoop.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/UINaviCtrl.h"

namespace {

// Stands in for the screen that opens the SMS share, counting each dismissal the composer reports
// to it as its delegate.
class Texter : public UIViewController, public UIMessageViewCtrlDelegate {
 public:
  int closed = 0;
  void dissViewCtrl() override { ++closed; }
};

class SmsShareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main loop is installed before any view exists, and the openers are registered before any
    // test calls openScreen.
    MainLoop::install();
    registerSocialScreenOpeners();
    root = std::make_shared<Texter>();
    nav = std::make_shared<UINaviCtrl>(root);
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    // One virtual second lets the window's showing finish before a test presents anything over it.
    MainLoop::advance(1);
  }
  std::shared_ptr<Texter> root;
  std::shared_ptr<UINaviCtrl> nav;
  std::shared_ptr<UIWindow> window;
};

}  // namespace

TEST_F(SmsShareTest, TheComposerShowsWhatItWasGivenAndClosesWhateverTheResult) {
  // The same root serves all three passes, so its close count adds up: result 0 leaves 1, result 1
  // leaves 2, result 2 leaves 3.
  for (int result : {0, 1, 2}) {
    SCOPED_TRACE(result);
    auto composer = std::dynamic_pointer_cast<UIMessageViewCtrl>(
        openScreen(root, OpenSmsShare{.body = "申请样品", .recipients = {"10086"}}));
    ASSERT_NE(composer, nullptr);
    MainLoop::advance(1);
    EXPECT_EQ(nav->modalViewController(), composer);
    std::string dump = composer->view()->dump();
    EXPECT_NE(dump.find("申请样品"), std::string::npos) << dump;
    EXPECT_NE(dump.find("10086"), std::string::npos) << dump;
    composer->finishWithResult(result);
    MainLoop::advance(1);
    EXPECT_EQ(nav->modalViewController(), nullptr);
    EXPECT_EQ(root->closed, result + 1);
  }
}

TEST_F(SmsShareTest, WithoutTextsNothingOpens) {
  // With text sending switched off, openScreen returns null and nothing is presented over the
  // navigation controller.
  MFMessageComposeViewController::setCanSendText(false);
  EXPECT_FALSE(UIMessageViewCtrl::iscanSendText());
  EXPECT_EQ(openScreen(root, OpenSmsShare{.body = "x"}), nullptr);
  EXPECT_EQ(nav->modalViewController(), nullptr);
}
