// The growing text input: its height between its line limits as text comes and goes, scrolling
// only at its greatest height, Backspace on nothing, and Return.  Fixed metrics: Helvetica 13
// has a 16-point line, and the text view adds 8 points above and below.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CoreText/FixedMetricsTextMeasurer.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "support/MainLoop.h"
#include "support/ui/ScreenDriver.h"
#include "ui/feed/GTGrowingTextView.h"

namespace {

using Strings = std::vector<std::string>;

// Records each delegate call as a string, heights cut to whole points, so a test can compare the
// order of notifications.
class Heard : public GTGrowingTextViewDelegate {
 public:
  Strings heard;
  // Answer to the should-return question; false keeps Return as a line break.
  bool returns = false;
  void growingTextViewWillChangeHeight(const std::shared_ptr<GTGrowingTextView>&,
                                       float h) override {
    heard.push_back("will " + std::to_string(int(h)));
  }
  void growingTextViewDidChangeHeight(const std::shared_ptr<GTGrowingTextView>&, float h) override {
    heard.push_back("did " + std::to_string(int(h)));
  }
  void growingTextViewDidChange(const std::shared_ptr<GTGrowingTextView>&) override {
    heard.push_back("change");
  }
  bool growingTextViewShouldReturn(const std::shared_ptr<GTGrowingTextView>&) override {
    heard.push_back("return?");
    return returns;
  }
};

class GrowingTextViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    // The fixed measurer is set before the view is made, so its line limits come from the fixed
    // metrics.
    TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>());
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    // The frame is asked for 40 points high, but the view sizes itself to one line of content.
    view = std::make_shared<GTGrowingTextView>(CGRectMake(10, 100, 300, 40));
    view->setDelegate(heard);
    window->addSubview(view);
  }
  CGFloat height() const { return view->frame().size.height; }

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<GTGrowingTextView> view;
  // Made when the fixture is built, before SetUp hands it to the view as delegate.
  std::shared_ptr<Heard> heard = std::make_shared<Heard>();
};

TEST_F(GrowingTextViewTest, ItIsOneToThreeLinesOfContentHigh) {
  // 32 is one 16-point line plus 8 above and 8 below; 64 is three lines plus the same 16.
  EXPECT_EQ(view->minHeight(), 32);
  EXPECT_EQ(view->maxHeight(), 64);
  EXPECT_EQ(height(), 32) << "an empty input is one line high";
  EXPECT_EQ(view->internalTextView()->frame().size.height, 32);
}

TEST_F(GrowingTextViewTest, ItGrowsLineByLineStopsAtTheTopAndScrollsOnlyThere) {
  ASSERT_TRUE(view->becomeFirstResponder());
  // Two lines make 2 × 16 + 16 = 48; the 0.2 seconds let the height change finish.
  ScreenDriver::typeText("a\nb");
  MainLoop::advance(0.2);
  EXPECT_EQ(height(), 48);
  EXPECT_FALSE(view->internalTextView()->isScrollEnabled());
  // Six lines would need 112, so the height stops at 64 and the text scrolls inside it.
  ScreenDriver::typeText("\nc\nd\ne");
  MainLoop::advance(0.2);
  EXPECT_EQ(height(), 64);
  EXPECT_TRUE(view->internalTextView()->isScrollEnabled());
  // Back to three lines it stays at the top; two lines shrink it.
  ScreenDriver::deleteBackward(4);
  MainLoop::advance(0.2);
  EXPECT_EQ(height(), 64);
  ScreenDriver::deleteBackward(2);
  MainLoop::advance(0.2);
  EXPECT_EQ(height(), 48);
  EXPECT_FALSE(view->internalTextView()->isScrollEnabled());
  // The delegate heard each change of height before and after it.
  Strings heights;
  // Only the height notifications are kept, without the change and return entries between them.
  for (auto& h : heard->heard)
    if (h != "change" && h != "return?") heights.push_back(h);
  EXPECT_EQ(heights, (Strings{"will 48", "did 48", "will 64", "did 64", "will 48", "did 48"}));
}

TEST_F(GrowingTextViewTest, ALongTextGrowsItToTheTopAtOnceAndClearingShrinksItBack) {
  // Without animation setText resizes at once, so the heights can be checked without running the
  // loop.
  view->setAnimateHeightChange(false);
  view->setText("1\n2\n3\n4\n5\n6");
  EXPECT_EQ(height(), 64);
  view->setText("");
  EXPECT_EQ(height(), 32);
  EXPECT_EQ(heard->heard, (Strings{"will 64", "did 64", "change", "will 32", "did 32", "change"}));
}

TEST_F(GrowingTextViewTest, BackspaceOnNothingIsRefusedSilently) {
  ASSERT_TRUE(view->becomeFirstResponder());
  heard->heard.clear();
  // Replacing the empty range at 0 with nothing is what Backspace on an empty text asks; the view
  // refuses it.
  EXPECT_FALSE(view->textViewShouldChangeTextInRangeReplacementText(NSRange{0, 0}, ""));
  ScreenDriver::deleteBackward();
  MainLoop::pump();
  EXPECT_TRUE(heard->heard.empty());
  EXPECT_EQ(view->text(), "");
}

TEST_F(GrowingTextViewTest, ReturnAnsweredYesEndsEditingWithoutALineBreak) {
  ASSERT_TRUE(view->becomeFirstResponder());
  // With returns false the delegate is asked and the line break is typed as text.
  ScreenDriver::typeText("hi\n");
  EXPECT_EQ(view->text(), "hi\n") << "NO keeps the line break";
  heard->returns = true;
  // Answered true, Return ends editing and adds no second line break; the count of 2 shows the
  // delegate was asked on both presses.
  ScreenDriver::pressReturn();
  EXPECT_FALSE(view->isFirstResponder());
  EXPECT_EQ(view->text(), "hi\n");
  EXPECT_EQ(std::count(heard->heard.begin(), heard->heard.end(), "return?"), 2);
}

}  // namespace
