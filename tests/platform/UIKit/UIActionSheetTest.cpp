/*
 * Tests UIActionSheet's button numbering, its delegate calls with their timing, and where it
 * shows. Button indices run destructive first, then the others, then cancel. Showing puts the
 * sheet at the bottom of the screen in an overlay window at alert level, over a dimming view. A
 * tap reports the click, then the will-dismiss and did-dismiss calls after the slide. A program
 * dismissal reports only the dismiss calls. A target view with no window shows nothing.
 */
#include <gtest/gtest.h>

#include "CoreText/TextMeasurer.h"
#include "UIKit/UIActionSheet.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UILabel.h"
#include "UIKitTestSupport.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"

namespace {

using UIActionSheetTest = UIKitTest;

// Delegate that records each callback as "name:tag[:index]@seconds", with the time measured from
// the logger's creation.
class SheetLog : public UIActionSheetDelegate {
 public:
  void actionSheetClickedButtonAtIndex(const std::shared_ptr<UIActionSheet>& s, long i) override {
    add("clicked", s, i);
  }
  void willPresentActionSheet(const std::shared_ptr<UIActionSheet>& s) override {
    add("willPresent", s, -1);
  }
  void didPresentActionSheet(const std::shared_ptr<UIActionSheet>& s) override {
    add("didPresent", s, -1);
  }
  void actionSheetWillDismissWithButtonIndex(const std::shared_ptr<UIActionSheet>& s,
                                             long i) override {
    add("willDismiss", s, i);
  }
  void actionSheetDidDismissWithButtonIndex(const std::shared_ptr<UIActionSheet>& s,
                                            long i) override {
    add("didDismiss", s, i);
    // By didDismiss the sheet must already be out of the view tree, not just hidden.
    EXPECT_EQ(s->superview(), nullptr);
  }
  Log log;

 private:
  void add(const char* what, const std::shared_ptr<UIActionSheet>& s, long i) {
    char when[16];
    // Two decimals make the times stable strings, such as "@0.30".
    std::snprintf(when, sizeof when, "@%.2f", MainLoop::now() - t0);
    log.push_back(std::string(what) + ":" + std::to_string(s->tag()) +
                  (i >= 0 ? ":" + std::to_string(i) : "") + when);
  }
  // Initialised on construction, so times in the log count from when the delegate was made, just
  // before the sheet is shown.
  double t0 = MainLoop::now();
};

TEST_F(UIActionSheetTest, ButtonsAreNumberedDestructiveFirstAndCancelLast) {
  struct Case {
    std::string cancel, destructive;
    std::vector<std::string> others;
    long cancelIndex, destructiveIndex, firstOther, count;
  };
  const std::vector<Case> cases = {
      {"取消", "", {"SUREALERT"}, 1, -1, 0, 2},     // the cache clearing
      {"取消", "", {"短信", "邮件"}, 2, -1, 0, 3},  // the sample form: SMS 0, mail 1
      {"取消", "删除", {"复制"}, 2, 0, 1, 3},
      {"", "删除", {}, -1, 0, -1, 1},
      {"", "", {}, -1, -1, -1, 0},
  };
  for (const auto& c : cases) {
    UIActionSheet sheet("", {}, c.cancel, c.destructive, c.others);
    EXPECT_EQ(sheet.cancelButtonIndex(), c.cancelIndex) << c.cancel << c.destructive;
    EXPECT_EQ(sheet.destructiveButtonIndex(), c.destructiveIndex) << c.cancel << c.destructive;
    EXPECT_EQ(sheet.firstOtherButtonIndex(), c.firstOther) << c.cancel << c.destructive;
    EXPECT_EQ(sheet.numberOfButtons(), c.count) << c.cancel << c.destructive;
  }
  UIActionSheet sheet("", {}, "取消", "", {"一"});
  EXPECT_EQ(sheet.addButtonWithTitle("二"), 2);  // after the cancel button
  EXPECT_EQ(sheet.buttonTitleAtIndex(1), "取消");
  // An index past the last button gives an empty title instead of failing.
  EXPECT_EQ(sheet.buttonTitleAtIndex(7), "");
}

TEST_F(UIActionSheetTest, ATappedButtonIsReportedAndTheSheetSlidesAway) {
  auto window = showWindow();
  auto delegate = std::make_shared<SheetLog>();
  auto sheet = std::make_shared<UIActionSheet>("分享到", delegate, "取消", "",
                                               std::vector<std::string>{"微博", "邮件分享"});
  sheet->setTag(200);
  sheet->showInView(window);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(UIActionSheet::visibleActionSheets().size(), 1u);
  // The sheet stands at the bottom of the window over a dimmed screen.
  EXPECT_EQ(CGRectGetMaxY(sheet->frame()), 480);
  EXPECT_EQ(sheet->superview()->className(), "UIDimmingView");
  // Waits until the presentation slide has finished before tapping.
  ScreenDriver::wait(1);
  ScreenDriver::tap(CGPointMake(160, 30));  // on the dimmed screen: nothing
  ASSERT_TRUE(ScreenDriver::tapText("邮件分享"));
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_TRUE(sheet->superview());  // still sliding
  ScreenDriver::wait(UIActionSheet::kAnimationDuration);
  // Presenting and dismissing each take 0.30 on the log clock; the tap on the dimmed area adds no
  // entry, and "clicked" comes before "willDismiss" at the same moment.
  EXPECT_EQ(delegate->log, (Log{"willPresent:200@0.00", "didPresent:200@0.30", "clicked:200:1@1.10",
                                "willDismiss:200:1@1.10", "didDismiss:200:1@1.40"}));
  EXPECT_FALSE(ScreenDriver::findText("微博"));
  EXPECT_TRUE(UIActionSheet::visibleActionSheets().empty());
}

TEST_F(UIActionSheetTest, DismissingByProgramSkipsTheClick) {
  auto window = showWindow();
  auto delegate = std::make_shared<SheetLog>();
  auto sheet = std::make_shared<UIActionSheet>("", delegate, "取消", "删除");
  sheet->showInView(window);
  delegate->log.clear();
  sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
  ASSERT_EQ(delegate->log.size(), 2u);
  // No "clicked" entry: the default tag 0 and cancel index 1 (destructive is 0) appear only in the
  // dismiss calls.
  EXPECT_EQ(delegate->log[0].substr(0, 15), "willDismiss:0:1");
  EXPECT_EQ(delegate->log[1].substr(0, 14), "didDismiss:0:1");
  // A dismissal without animation removes the sheet at once.
  EXPECT_EQ(sheet->superview(), nullptr);
  // A sheet for a view in no window does not show.
  auto lost = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
  sheet->showInView(lost);
  EXPECT_FALSE(sheet->isVisible());
}

TEST_F(UIActionSheetTest, TheSheetShowsItsTitleAndButtonsInItsDump) {
  auto window = showWindow();
  auto sheet =
      std::make_shared<UIActionSheet>("确定清除缓存吗？", std::weak_ptr<UIActionSheetDelegate>(),
                                      "取消", "", std::vector<std::string>{"清除"});
  sheet->showInView(window);
  // The sheet's bottom is 312 + 168 = 480, the screen's bottom; the cancel button sits 16 points
  // below the other buttons (92 to 108).
  EXPECT_EQ(sheet->dump(),
            "UIActionSheet frame=(0 312; 320 168) title=\"确定清除缓存吗？\"\n"
            "  UILabel frame=(20 16; 280 16) text=\"确定清除缓存吗？\"\n"
            "  UIButton frame=(20 48; 280 44) title=\"清除\"\n"
            "  UIButton frame=(20 108; 280 44) title=\"取消\"\n");
}

TEST_F(UIActionSheetTest, TheSheetIsDrawnOverTheDimmedScreenInAWindowOfItsOwn) {
  TextMeasurer::setCurrent(nullptr);  // the bundled font
  auto window = showWindow();
  window->setBackgroundColor(UIColor::whiteColor());
  auto text = std::make_shared<UILabel>(CGRectMake(12, 40, 296, 120));
  text->setNumberOfLines(0);
  text->setFont(UIFont::systemFontOfSize(16));
  text->setText("孕婴童行业首批企业信用评价结果公布，86家企业获评AAA级，评价结果将向社会公开。");
  window->addSubview(text);
  auto sheet =
      std::make_shared<UIActionSheet>("分享到", std::weak_ptr<UIActionSheetDelegate>(), "取消", "",
                                      std::vector<std::string>{"微博", "邮件分享"});
  sheet->showInView(text);
  std::weak_ptr<UIWindow> overlay = sheet->window();
  ASSERT_TRUE(overlay.lock());
  // The sheet gets a window of its own instead of joining the app's window, which stays key and
  // keeps only its label.
  EXPECT_NE(overlay.lock(), window);
  EXPECT_EQ(overlay.lock()->windowLevel(), UIWindowLevelAlert);
  EXPECT_EQ(UIApplication::sharedApplication()->windows().back(), overlay.lock());
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_TRUE(window->subviews().size() == 1 && window->subviews()[0] == text);
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "action_sheet_over_screen"));
  ASSERT_TRUE(ScreenDriver::tapText("取消"));
  ScreenDriver::wait(UIActionSheet::kAnimationDuration);
  EXPECT_FALSE(sheet->window());
  // Once dismissed, the overlay window is released: the weak pointer expires and only the app's
  // window remains.
  EXPECT_TRUE(overlay.expired());
  EXPECT_EQ(UIApplication::sharedApplication()->windows().size(), 1u);
}

TEST_F(UIActionSheetTest, FromABarButtonOrARectangleTheSheetRisesFromTheBottomOfTheScreen) {
  auto window = showWindow();
  auto view = std::make_shared<UIView>(CGRectMake(0, 100, 320, 200));
  window->addSubview(view);
  auto fromItem =
      std::make_shared<UIActionSheet>("", std::weak_ptr<UIActionSheetDelegate>(), "取消");
  // An item that no bar shows: the key window's screen.
  auto item = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemAction, Selector());
  // The item belongs to no bar, so the sheet falls back to the key window's screen.
  fromItem->showFromBarButtonItem(item, true);
  EXPECT_TRUE(fromItem->isVisible());
  CGRect screen = window->bounds();
  EXPECT_EQ(CGRectGetMaxY(fromItem->frame()), CGRectGetMaxY(screen));
  fromItem->dismissWithClickedButtonIndex(0, false);

  auto fromRect =
      std::make_shared<UIActionSheet>("", std::weak_ptr<UIActionSheetDelegate>(), "取消");
  fromRect->showFromRect(CGRectMake(10, 10, 50, 20), view, false);
  EXPECT_TRUE(fromRect->isVisible());
  // The given rectangle does not set the position; the sheet still rests on the screen's bottom
  // edge.
  EXPECT_EQ(CGRectGetMaxY(fromRect->frame()), CGRectGetMaxY(screen));
  fromRect->dismissWithClickedButtonIndex(0, false);

  // A view in no window has no screen to show on.
  auto loose = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
  auto nowhere =
      std::make_shared<UIActionSheet>("", std::weak_ptr<UIActionSheetDelegate>(), "取消");
  nowhere->showFromRect(CGRectZero, loose, false);
  EXPECT_FALSE(nowhere->isVisible());
}

}  // namespace
