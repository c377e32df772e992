/*
 * Tests the alert view's button numbering, its delegate calls and the overlay window it brings up
 * when shown. AlertLog turns each delegate call into an "event:tag:index" string, so a test can
 * compare the exact order of a whole click-and-dismiss sequence with one list. PlainScreen builds
 * an application window with a button that counts its taps; tests use it to check that touches go
 * to the alert and not to the screen beneath it. Alerts are answered in two ways: by index through
 * UIApplicationDriver, or by tapping drawn titles through ScreenDriver.
 */
#include <gtest/gtest.h>

#include "CoreText/TextMeasurer.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreenCapture.h"
#include "UIKitTestSupport.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"

namespace {

// Adds nothing of its own, so every test runs with UIKitTest's setup.
class UIAlertViewTest : public UIKitTest {};

// Records all three delegate calls in one log, so each test checks both which calls came and their
// order.
class AlertLog : public UIAlertViewDelegate {
 public:
  void alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>& a, long i) override {
    add("clicked", a, i);
  }
  void alertViewWillDismissWithButtonIndex(const std::shared_ptr<UIAlertView>& a, long i) override {
    add("willDismiss", a, i);
  }
  void alertViewDidDismissWithButtonIndex(const std::shared_ptr<UIAlertView>& a, long i) override {
    add("didDismiss", a, i);
    // Requires that the alert already reports itself hidden when didDismiss arrives, so hiding
    // must come before that call.
    EXPECT_FALSE(a->isVisible());
  }
  // Entries are appended in call order, and tests compare the whole log with a Log literal.
  Log log;

 private:
  void add(const char* what, const std::shared_ptr<UIAlertView>& a, long i) {
    // For example, a tag of 22 and index 1 give "clicked:22:1".
    log.push_back(std::string(what) + ":" + std::to_string(a->tag()) + ":" + std::to_string(i));
  }
};

// A non-empty cancel title takes index 0 and the other titles follow it. An empty cancel title
// gives -1, and the others then start at 0.
TEST_F(UIAlertViewTest, ButtonsAreNumberedCancelFirst) {
  struct Case {
    std::string cancel;
    std::vector<std::string> others;
    long cancelIndex, firstOther, count;
  };
  const std::vector<Case> cases = {
      {"取消", {"确定"}, 0, 1, 2},
      {"确定", {}, 0, -1, 1},  // "OK" in the cancel position
      {"", {"一", "二"}, -1, 0, 2},
      {"", {}, -1, -1, 0},
  };
  for (const auto& c : cases) {
    // An empty delegate and an empty message are enough here, because only the numbering is
    // checked.
    UIAlertView alert("提示", "", {}, c.cancel, c.others);
    // Streams the cancel title into the failure message so a failing row can be identified.
    EXPECT_EQ(alert.cancelButtonIndex(), c.cancelIndex) << c.cancel;
    EXPECT_EQ(alert.firstOtherButtonIndex(), c.firstOther) << c.cancel;
    EXPECT_EQ(alert.numberOfButtons(), c.count) << c.cancel;
  }
  UIAlertView alert("删除文字", "确定要删除输入框的文字吗？", {}, "取消", {"确定"});
  EXPECT_EQ(alert.buttonTitleAtIndex(0), "取消");
  EXPECT_EQ(alert.buttonTitleAtIndex(1), "确定");
  // Index 2 is past the two buttons and yields an empty title rather than a failure.
  EXPECT_EQ(alert.buttonTitleAtIndex(2), "");
  // The returned index is the count before adding, here 2.
  EXPECT_EQ(alert.addButtonWithTitle("更多"), 2);
  EXPECT_EQ(alert.buttonTitleAtIndex(2), "更多");
}

TEST_F(UIAlertViewTest, ATapReportsTheClickAndTheDismissal) {
  auto delegate = std::make_shared<AlertLog>();
  auto alert = std::make_shared<UIAlertView>("提示", "确定删除该微博吗？", delegate, "取消",
                                             std::vector<std::string>{"确定"});
  alert->setTag(22);
  // The weak pointer watches the alert without owning it, so the end of the test can show that
  // nothing still holds it.
  std::weak_ptr<UIAlertView> weak = alert;
  alert->show();
  // The second show must not add a second entry to the visible list.
  alert->show();  // once only
  // Drops the test's only strong reference; the alert lives on through the application's list of
  // visible alerts.
  alert.reset();  // the visible list keeps it
  auto visible = UIApplicationDriver::visibleAlerts();
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0]->message(), "确定删除该微博吗？");

  // With only two buttons, index 2 is refused before any delegate call.
  EXPECT_FALSE(UIApplicationDriver::tapAlertButton(visible[0], 2));  // no such button
  EXPECT_TRUE(delegate->log.empty());
  EXPECT_TRUE(UIApplicationDriver::tapAlertButton(visible[0], 1));
  EXPECT_EQ(delegate->log, (Log{"clicked:22:1", "willDismiss:22:1", "didDismiss:22:1"}));
  EXPECT_TRUE(UIApplicationDriver::visibleAlerts().empty());
  // The copied vector was the last strong holder of the alert, so once it is cleared the weak
  // pointer expires. Neither the delegate nor the application still owns the alert.
  visible.clear();
  EXPECT_TRUE(weak.expired());
}

TEST_F(UIAlertViewTest, DismissingInCodeIsNoClick) {
  auto delegate = std::make_shared<AlertLog>();
  auto alert = std::make_shared<UIAlertView>("t", "m", delegate, "取消");
  // A dismissal of an alert that was never shown produces no delegate calls at all.
  alert->dismissWithClickedButtonIndex(0, false);  // not shown: nothing
  EXPECT_TRUE(delegate->log.empty());
  alert->show();
  alert->dismissWithClickedButtonIndex(0, true);
  // No "clicked" entry is logged, because the dismissal came from code. The tag was never set, so
  // it reads 0.
  EXPECT_EQ(delegate->log, (Log{"willDismiss:0:0", "didDismiss:0:0"}));
  // Once dismissed, the alert refuses taps on its buttons.
  EXPECT_FALSE(alert->tapButtonAtIndex(0));  // gone
}

TEST_F(UIAlertViewTest, AGoneDelegateIsNotCalled) {
  auto delegate = std::make_shared<AlertLog>();
  auto alert = std::make_shared<UIAlertView>("t", "m", delegate, "取消");
  alert->show();
  // Drops the only strong reference to the delegate. The alert still takes the tap and hides, and
  // there is no delegate left to log anything.
  delegate.reset();
  EXPECT_TRUE(alert->tapButtonAtIndex(0));
  EXPECT_FALSE(alert->isVisible());
}

TEST_F(UIAlertViewTest, ResettingTheApplicationForgetsVisibleAlerts) {
  auto alert = std::make_shared<UIAlertView>("t", "m");
  alert->show();
  // The reset empties the list of visible alerts, so the alert counts as hidden without being
  // dismissed.
  UIApplicationDriver::reset();
  EXPECT_FALSE(alert->isVisible());
}

// A plain screen: a title bar, a few lines of text and a button that counts its taps.
struct PlainScreen {
  // Members are built in declaration order before the constructor body runs, so the window exists
  // before subviews are added to it.
  std::shared_ptr<UIWindow> window = showWindow();
  // Spans y 236 to 280, which lies inside the alert box's 166 to 314.
  // TouchesBelowAnAlertDoNotReachTheScreen depends on this overlap.
  std::shared_ptr<UIButton> button = std::make_shared<UIButton>(CGRectMake(60, 236, 200, 44));
  // Counts touch-up-inside actions; tests expect it to stay 0 while an alert is up.
  int taps = 0;
  PlainScreen() {
    window->setBackgroundColor(UIColor::whiteColor());
    auto bar = std::make_shared<UILabel>(CGRectMake(0, 20, 320, 44));
    bar->setBackgroundColor(UIColor::colorWithRed(0.16, 0.38, 0.66, 1));
    bar->setTextColor(UIColor::whiteColor());
    bar->setTextAlignment(UITextAlignmentCenter);
    bar->setFont(UIFont::boldSystemFontOfSize(18));
    bar->setText("要闻");
    window->addSubview(bar);
    auto text = std::make_shared<UILabel>(CGRectMake(12, 76, 296, 120));
    text->setNumberOfLines(0);
    text->setFont(UIFont::systemFontOfSize(16));
    text->setText("孕婴童行业首批企业信用评价结果公布，86家企业获评AAA级，评价结果将向社会公开。");
    window->addSubview(text);
    button->setTitle("提交", UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->setBackgroundColor(UIColor::colorWithRed(0.85, 0.3, 0.25, 1));
    // The action captures this, so the PlainScreen must stay at the same address while the button
    // can fire. Every test keeps it as a local variable for its whole run.
    button->addTarget(freeSelector("submit:", [this](const Value&) { ++taps; }),
                      UIControlEventTouchUpInside);
    window->addSubview(button);
  }
};

// Builds a two-button alert: cancel at index 0 and bind at index 1. By default the alert has no
// delegate.
std::shared_ptr<UIAlertView> bindAlert(std::weak_ptr<UIAlertViewDelegate> delegate = {}) {
  return std::make_shared<UIAlertView>("温馨提示", "您还没有绑定微博账号，是否现在绑定？",
                                       std::move(delegate), "取消",
                                       std::vector<std::string>{"绑定"});
}

// Where the text's view shows on the screen.
CGRect onScreen(std::string_view text) {
  // findText may find nothing, and the function then returns CGRectNull.
  auto view = ScreenDriver::findText(text);
  // Passing nullptr converts the rect to window coordinates. Every window in these tests starts at
  // 0,0, so this matches screen position.
  return view ? view->convertRectToView(view->bounds(), nullptr) : CGRectNull;
}

TEST_F(UIAlertViewTest, AnAlertIsDrawnInAWindowOfItsOwnOverTheDimmedScreen) {
  PlainScreen screen;
  auto alert = bindAlert();
  alert->show();
  // Its own shown window, above the application's, holding the dimming view and the box.
  auto overlay = alert->window();
  ASSERT_TRUE(overlay);
  EXPECT_NE(overlay, screen.window);
  EXPECT_FALSE(overlay->isHidden());
  // The overlay sits at the alert level, above the application's window.
  EXPECT_EQ(overlay->windowLevel(), UIWindowLevelAlert);
  EXPECT_EQ(UIApplication::sharedApplication()->windows().back(), overlay);
  // The overlay is shown but never made key, so the application's window stays key.
  EXPECT_TRUE(screen.window->isKeyWindow());
  // The box is centred on the screen: (320-284)/2 = 18 and (480-148)/2 = 166. The two buttons sit
  // side by side as 12 + 126 + 8 + 126 + 12 = 284, and their bottom edge 94 + 42 + 12 gives the
  // box height of 148.
  EXPECT_EQ(overlay->dump(),
            "UIWindow frame=(0 0; 320 480)\n"
            "  UIDimmingView frame=(0 0; 320 480)\n"
            "    UIAlertView frame=(18 166; 284 148) title=\"温馨提示\" "
            "message=\"您还没有绑定微博账号，是否现在绑定？\"\n"
            "      UILabel frame=(12 16; 260 20) text=\"温馨提示\"\n"
            "      UILabel frame=(12 42; 260 36) text=\"您还没有绑定微博账号，是否现在绑定？\"\n"
            "      UIButton frame=(12 94; 126 42) title=\"取消\"\n"
            "      UIButton frame=(146 94; 126 42) title=\"绑定\"\n");
  // The screen's dump (every shown window) has it after the application's window.
  std::string dump = UIScreenCaptureDump();
  // The application's title bar appears earlier in the dump than the alert, so the dump lists
  // windows from the bottom up.
  EXPECT_LT(dump.find("UILabel frame=(0 20; 320 44) text=\"要闻\""), dump.find("UIAlertView"));
  // Compares the composited frame with the stored golden image named alert_over_screen.
  EXPECT_TRUE(matchesGolden(screen.window->compositeFrame(), "alert_over_screen"));
}

// Indexes follow the numbering rule: with a cancel title and two others, the second other button
// is index 2. With no cancel title, the first other button is index 0.
TEST_F(UIAlertViewTest, ATapOnADrawnButtonAnswersTheDelegateAndTheWindowGoes) {
  struct Case {
    std::string cancel;
    std::vector<std::string> others;
    std::string tapped;
    long index;
  };
  const std::vector<Case> cases = {
      {"取消", {"绑定"}, "取消", 0},
      {"取消", {"绑定"}, "绑定", 1},
      {"确定", {}, "确定", 0},  // the saved-picture confirmation
      {"取消", {"短信", "邮件"}, "邮件", 2},
      {"", {"一", "二", "三"}, "一", 0},
  };
  PlainScreen screen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tapped);
    auto delegate = std::make_shared<AlertLog>();
    auto alert = std::make_shared<UIAlertView>("提示", "", delegate, c.cancel, c.others);
    alert->setTag(7);
    // Declared before show so it can watch the overlay window after the alert lets go of it.
    std::weak_ptr<UIWindow> overlay;
    alert->show();
    overlay = alert->window();
    ASSERT_TRUE(ScreenDriver::tapText(c.tapped));
    std::string i = std::to_string(c.index);
    EXPECT_EQ(delegate->log, (Log{"clicked:7:" + i, "willDismiss:7:" + i, "didDismiss:7:" + i}));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(alert->window());
    // The overlay window is freed, not merely hidden.
    EXPECT_TRUE(overlay.expired());
    EXPECT_FALSE(ScreenDriver::findText(c.tapped));
    // Only the application's window remains listed.
    EXPECT_EQ(UIApplication::sharedApplication()->windows().size(), 1u);
  }
  // None of the taps reached the background button through the alert.
  EXPECT_EQ(screen.taps, 0);
}

TEST_F(UIAlertViewTest, TouchesBelowAnAlertDoNotReachTheScreen) {
  PlainScreen screen;
  auto delegate = std::make_shared<AlertLog>();
  auto alert = bindAlert(delegate);
  alert->show();
  // The button is still found below the alert, but a tap on it ends on the dimmed screen, as
  // does one on the alert's box beside its buttons.
  CGRect box = alert->convertRectToView(alert->bounds(), nullptr);
  // Checks that the background button really lies under the box, so that tapping it tests the
  // blocking.
  ASSERT_TRUE(CGRectIntersectsRect(box, onScreen("提交")));
  ASSERT_TRUE(ScreenDriver::tapText("提交"));
  // Taps the dimmed area below the box, at y 450 on the 480-point screen.
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(160, 450)));
  // Taps 4 points inside the top edge of the box, above its labels and away from its buttons.
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(CGRectGetMidX(box), CGRectGetMinY(box) + 4)));
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 450), CGPointMake(160, 100)));
  EXPECT_EQ(screen.taps, 0);
  EXPECT_TRUE(delegate->log.empty());
  EXPECT_TRUE(alert->isVisible());
  // Once it has gone the screen answers again.
  ASSERT_TRUE(ScreenDriver::tapText("取消"));
  ASSERT_TRUE(ScreenDriver::tapText("提交"));
  EXPECT_EQ(screen.taps, 1);
}

TEST_F(UIAlertViewTest, MoreThanTwoButtonsStackWithTheCancelLastAndALongMessageKeepsThemOnScreen) {
  PlainScreen screen;
  std::string message;
  // Sixty repeats make the message much taller than the screen, which forces the clipping.
  for (int i = 0; i < 60; ++i) message += "评价结果将向社会公开。";
  auto alert =
      std::make_shared<UIAlertView>("分享到", message, std::weak_ptr<UIAlertViewDelegate>(), "取消",
                                    std::vector<std::string>{"短信", "邮件"});
  alert->show();
  CGRect sms = onScreen("短信"), mail = onScreen("邮件"), cancel = onScreen("取消");
  // One above the other, full width, the cancel button at the bottom.
  EXPECT_EQ(sms.size, CGSizeMake(260, 42));
  EXPECT_EQ(mail.origin.x, sms.origin.x);
  EXPECT_EQ(cancel.origin.x, sms.origin.x);
  EXPECT_LT(sms.origin.y, mail.origin.y);
  EXPECT_LT(mail.origin.y, cancel.origin.y);
  // The box keeps within the screen, its message cut to whole lines above the buttons.
  CGRect box = alert->frame();
  // The box keeps at least 10 points from both the top and bottom edges of the 480-point screen.
  EXPECT_GE(box.origin.y, 10);
  EXPECT_LE(CGRectGetMaxY(box), 470);
  EXPECT_LE(CGRectGetMaxY(cancel), CGRectGetMaxY(box));
  auto text = ScreenDriver::findText(message);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->clipsToBounds());
  CGRect shown = text->convertRectToView(text->bounds(), nullptr);
  EXPECT_LE(CGRectGetMaxY(shown), sms.origin.y);
  auto line = std::dynamic_pointer_cast<UILabel>(text)->font()->lineHeight();
  // A remainder of zero means the shown height holds only whole lines.
  EXPECT_EQ(std::fmod(shown.size.height, line), 0);
  ASSERT_TRUE(ScreenDriver::tapText("邮件"));
  EXPECT_FALSE(alert->isVisible());
}

TEST_F(UIAlertViewTest, ANewerAlertShowsOverAnOlderOneWhichComesBackWhenItGoes) {
  PlainScreen screen;
  auto older = std::make_shared<UIAlertView>("提示", "图片已保存到相册",
                                             std::weak_ptr<UIAlertViewDelegate>(), "确定");
  auto newer = bindAlert();
  older->show();
  newer->show();
  // One box and one dimming on the screen at a time; both are visible to the driver.
  EXPECT_EQ(UIApplicationDriver::visibleAlerts(),
            (std::vector<std::shared_ptr<UIAlertView>>{older, newer}));
  EXPECT_FALSE(older->window());
  EXPECT_TRUE(newer->window());
  // The older alert's button is not on screen while the newer one covers it.
  EXPECT_FALSE(ScreenDriver::findText("确定"));
  ASSERT_TRUE(ScreenDriver::tapText("绑定"));
  // Dismissing the newer alert brings back the older one's window as the topmost.
  EXPECT_TRUE(older->window());
  EXPECT_EQ(UIApplication::sharedApplication()->windows().back(), older->window());
  ASSERT_TRUE(ScreenDriver::tapText("确定"));
  EXPECT_TRUE(UIApplicationDriver::visibleAlerts().empty());
  // Answered by index, as the application driver does, the window goes the same way.
  auto alert = bindAlert();
  alert->show();
  // Index 1 is the bind button, and it is removed the same way as a drawn tap.
  EXPECT_TRUE(UIApplicationDriver::tapAlertButton(alert, 1));
  EXPECT_FALSE(alert->window());
  EXPECT_EQ(UIApplication::sharedApplication()->windows().size(), 1u);
  alert->show();
  // Removing every visible alert also removes its window. The background button then counts this
  // test's first tap.
  UIAlertView::removeAllVisibleAlerts();
  EXPECT_FALSE(alert->window());
  ASSERT_TRUE(ScreenDriver::tapText("提交"));
  EXPECT_EQ(screen.taps, 1);
}

TEST_F(UIAlertViewTest, AButtonAddedLaterCanBeMadeTheCancelOne) {
  UIAlertView alert("", "");
  EXPECT_EQ(alert.addButtonWithTitle("打开"), 0);
  EXPECT_EQ(alert.addButtonWithTitle("关闭"), 1);
  // Once index 1 is the cancel button, index 0 becomes the first other button.
  alert.setCancelButtonIndex(1);
  EXPECT_EQ(alert.cancelButtonIndex(), 1);
  EXPECT_EQ(alert.firstOtherButtonIndex(), 0);
  // An index out of range clears the cancel button to -1 rather than keeping index 1.
  alert.setCancelButtonIndex(5);  // no such button
  EXPECT_EQ(alert.cancelButtonIndex(), -1);
  EXPECT_EQ(alert.firstOtherButtonIndex(), 0);
}

}  // namespace
