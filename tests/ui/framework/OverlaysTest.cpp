// The busy overlay and the one-second prompts on a shown window, on the virtual clock.
#include <gtest/gtest.h>

#include "Foundation/NSBundle.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "core/ApplicationWindow.h"
#include "support/MainLoop.h"
#include "support/ShownFeedback.h"
#include "ui/framework/NSObject+UIViewBusy.h"
#include "ui/framework/NSObject+dimension.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/UIMessageView.h"

namespace {

// Each test gets a fresh virtual clock, a feedback recorder and one set of busy views, which the
// tests read back through UIViewBusy::views().
class OverlaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    // The fixture keeps the recorder alive so it keeps tracking what is shown until the test ends.
    feedback = ShownFeedback::install();
    createBusyViews();
  }
  const UIViewBusy::Views& busy() { return UIViewBusy::views(); }
  bool networkIndicator() {
    return UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible();
  }
  std::shared_ptr<ShownFeedback> feedback;
};

TEST_F(OverlaysTest, TheBusyBoxShowsItsTextAtTheStandardPlaceWithTheNetworkIndicator) {
  startBusyAnimation();
  // The box is 130 by 35, centred in the 320 by 480 screen less the 20-point status bar: x = (320
  // − 130) / 2 = 95 and y = (480 − 20 − 35) / 2 = 212.5.
  EXPECT_EQ(busy().box->frame(), CGRectMake(95, 212.5, 130, 35));
  EXPECT_EQ(ShownFeedback::shownBusyBox(), "正在加载...");
  EXPECT_TRUE(busy().boxSpinner->isAnimating());
  EXPECT_TRUE(networkIndicator());
  // The box is drawn at alpha 0.8, with the spinner at x 10 and the 90-wide label from x 40.
  EXPECT_EQ(busy().box->dump(),
            "UIView frame=(95 212.5; 130 35) alpha=0.8\n"
            "  UIActivityIndicatorView frame=(10 5; 25 25) animating\n"
            "  UILabel frame=(40 5; 90 25) text=\"正在加载...\"\n");

  // One box, never a stack: two shows and one hide leave nothing.
  startBusyAnimation();
  stopActivityIndicatorViewAnimation();
  EXPECT_EQ(busy().box->superview(), nullptr);
  EXPECT_FALSE(busy().boxSpinner->isAnimating());
  EXPECT_FALSE(networkIndicator());
  // Hiding again does nothing visible.
  stopActivityIndicatorViewAnimation();
  EXPECT_EQ(ShownFeedback::shownBusyBox(), "");
}

TEST_F(OverlaysTest, TheBoxVariantsPlaceTheirBoxesAndTexts) {
  // With no text the box shows the default request text, and the second argument sets only the
  // box's y, leaving x at 95. The next call reuses the same box, replacing its text and returning
  // it to the standard frame.
  startBusyAnimationWithString(std::nullopt, 100.0);
  EXPECT_EQ(ShownFeedback::shownBusyBox(), "正在请求数据...");
  EXPECT_EQ(busy().box->frame(), CGRectMake(95, 100, 130, 35));
  startActivityIndicatorAnimation();
  EXPECT_EQ(ShownFeedback::shownBusyBox(), "正在下载中,请您耐心等待!");
  EXPECT_EQ(busy().box->frame(), UIViewBusy::standardFrame());

  create_UIActivityIndView(CGPointMake(0, 0));
  ASSERT_NE(busy().largeSpinner, nullptr);
  // Sized to the grey style and placed at (15, 980); a second call moves it to the point.
  CGSize grey = busy().largeSpinner->frame().size;
  EXPECT_LT(grey.width, 200);
  EXPECT_EQ(busy().largeSpinner->frame().origin, CGPointMake(15, 980));
  create_UIActivityIndView(CGPointMake(40, 60));
  EXPECT_EQ(busy().largeSpinner->frame(), CGRectMake(40, 60, grey.width, grey.height));
  stopActivityIndicatorViewAnimation();
  // The large spinner is nobody's to hide.
  EXPECT_TRUE(busy().largeSpinner->isAnimating());
  EXPECT_NE(busy().largeSpinner->superview(), nullptr);
}

// The box is still shown at 0.9 s and gone by 1.1 s, and the network indicator is off afterwards.
TEST_F(OverlaysTest, TheAutoBoxGoesAfterAboutOneSecond) {
  startAutoAnimationWithString("已复制");
  EXPECT_EQ(ShownFeedback::shownBusyBox(), "已复制");
  MainLoop::advance(0.9);
  EXPECT_EQ(ShownFeedback::shownBusyBox(), "已复制");
  MainLoop::advance(0.2);
  EXPECT_EQ(ShownFeedback::shownBusyBox(), "");
  EXPECT_FALSE(networkIndicator());
}

TEST_F(OverlaysTest, TheCentredSpinnerCoversOnlyTheFirst480Points) {
  startBusyAnimationCenter();
  // The spinner is 30 by 30 at x = (320 − 30) / 2 = 145 and y = (480 − 20 − 30) / 2 = 215. The
  // cover stays 320 by 480.
  EXPECT_EQ(busy().freeSpinner->frame(), CGRectMake(145, 215, 30, 30));
  EXPECT_EQ(busy().cover->frame(), CGRectMake(0, 0, 320, 480));
  EXPECT_NE(busy().cover->superview(), nullptr);
  stopActivityIndicatorViewAnimation();
  EXPECT_EQ(busy().cover->superview(), nullptr);
  EXPECT_EQ(busy().freeSpinner->superview(), nullptr);
}

// This is not a fixture test: the profile height is set to 568 before the loop and busy views are
// made, so they lay out for that height. The box y becomes (568 − 20 − 35) / 2 = 256.5, while the
// cover stays 480 tall and the bar heights are unchanged.
TEST(OverlaysOnATallScreen, TheStandardBoxSitsLowerAndTheBarSizesFollowTheScreen) {
  UIDeviceProfile profile = UIDevice::profile();
  profile.screenHeight = 568;
  UIDevice::setProfile(profile);
  MainLoop::install();
  auto feedback = ShownFeedback::install();
  createBusyViews();
  startBusyAnimation();
  EXPECT_EQ(UIViewBusy::views().box->frame(), CGRectMake(95, 256.5, 130, 35));
  EXPECT_EQ(UIViewBusy::views().cover->frame(), CGRectMake(0, 0, 320, 480));
  EXPECT_EQ(screenHeight(), 568);
  EXPECT_EQ(naviBarHeight(), 44);
  EXPECT_EQ(tabbarHeight(), 49);
  EXPECT_EQ(statusbarHeight(), 20);
}

// The three prompts queue in order. Each is still visible at 1.2 s after it appears and gone by
// 1.35 s, and the next has appeared by 2.05 s on the same clock.
TEST_F(OverlaysTest, PromptsWaitTheirTurnAndEachGoesAfterASecondAndItsFade) {
  PHProgressHUD::showPrompt("一");
  PHProgressHUD::showPrompt("二");
  PHProgressHUD::showPrompt("三");
  // (time, what the prompt box shows)
  const std::vector<std::pair<double, std::string>> seen{
      {0.0, "一"}, {1.2, "一"},  {1.35, ""},   {2.05, "二"}, {3.25, "二"},
      {3.35, ""},  {4.05, "三"}, {5.25, "三"}, {5.35, ""},   {9.0, ""}};
  double now = 0;
  for (const auto& [at, text] : seen) {
    // Only the gap since the previous sample is advanced, so the loop's clock equals each table
    // time.
    MainLoop::advance(at - now);
    now = at;
    EXPECT_EQ(ShownFeedback::shownPrompt(), text) << "at " << at;
  }
}

TEST_F(OverlaysTest, ThePromptBoxIsATextOnlyBoxInTheMiddleOfTheWindow) {
  PHProgressHUD::showPrompt("删除完成！");
  auto window = UIApplication::sharedApplication()->keyWindow();
  // The prompt box hangs directly on the key window under tag 2345 and is found by that tag.
  auto box = std::dynamic_pointer_cast<PHProgressHUD>(window->viewWithTag(2345));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->mode(), PHProgressHUDMode::CustomView);
  EXPECT_EQ(box->superview(), window);
  // Layout runs before the label is read, so its text and frame are set.
  box->layoutIfNeeded();
  EXPECT_EQ(box->label()->text(), "删除完成！");
  MainLoop::advance(1.4);
  EXPECT_EQ(box->superview(), nullptr);
}

// The box's one line is at most the window less four margins wide: the app's own prompts fit
// it whole, so that the reader reads why, not its first half and an ellipsis.
TEST_F(OverlaysTest, TheAppsOwnPromptsShowWhole) {
  auto window = UIApplication::sharedApplication()->keyWindow();
  for (const char* key :
       {"NetworkError", "RequestError", "WebPageElsewhere", "ListNotSavedStorageFull",
        "ListNotSavedStorageLocked", "DraftNotSavedStorageFull", "DraftNotSavedStorageLocked",
        "SettingNotSavedStorageFull", "SettingNotSavedStorageLocked", "HomePagePrompt",
        "RequestNoData", "StatusTooLong", "NoWordError", "ExchangeFinish"}) {
    SCOPED_TRACE(key);
    // A lookup that returns the key itself means the bundle lacks the text, which would make the
    // width check below meaningless.
    const std::string text = NSLocalizedString(key);
    ASSERT_NE(text, key);
    PHProgressHUD::showPrompt(text);
    auto box = std::dynamic_pointer_cast<PHProgressHUD>(window->viewWithTag(2345));
    ASSERT_NE(box, nullptr);
    box->layoutIfNeeded();
    EXPECT_EQ(box->label()->text(), text);
    // The label must be at least as wide as the text measured in its own font, or the text would
    // be cut.
    EXPECT_GE(box->label()->frame().size.width, sizeWithFont(text, box->label()->font()).width);
    // Each prompt must be gone before the next is shown; otherwise the next would wait in the
    // queue and the tag lookup would find the old box.
    MainLoop::advance(1.4);
    ASSERT_EQ(box->superview(), nullptr);
  }
}

}  // namespace

// The strip sits on the application window at (0, 44, 320, 30). A second text replaces the first
// but keeps the first show's five-second timer, so the strip ends at 5.1 s, not 8 s.
TEST_F(OverlaysTest, TheMessageStripShowsBelowTheBarForFiveSecondsAndASecondTextKeepsTheTimer) {
  auto strip = UIMessageView::sharedMessageView();
  strip->showWithMessage("已复制");
  auto shown = strip->backgroundView();
  EXPECT_EQ(shown->superview(), applicationWindow());
  EXPECT_EQ(shown->frame(), CGRectMake(0, 44, 320, 30));
  EXPECT_NE(shown->dump().find("text=\"已复制\""), std::string::npos) << shown->dump();
  MainLoop::advance(3);
  strip->showWithMessage("再一次");
  EXPECT_NE(shown->dump().find("text=\"再一次\""), std::string::npos);
  // The first timer ends it, 5 s after the first text.
  MainLoop::advance(2.1);
  EXPECT_FALSE(strip->isShow());
  EXPECT_EQ(shown->superview(), nullptr);

  // A given frame replaces the default one. Hiding early removes the strip and cancels its timer,
  // so the next text stays up at 4.9 s and is gone by 5.1 s.
  strip->showWithMessage("早收", CGRectMake(10, 100, 200, 40));
  EXPECT_EQ(shown->frame(), CGRectMake(10, 100, 200, 40));
  strip->hideMessageViewWing();
  EXPECT_EQ(shown->superview(), nullptr);
  // Its timer is gone with it: a new text gets its full five seconds.
  strip->showWithMessage("新");
  MainLoop::advance(4.9);
  EXPECT_TRUE(strip->isShow());
  MainLoop::advance(0.2);
  EXPECT_FALSE(strip->isShow());
}
