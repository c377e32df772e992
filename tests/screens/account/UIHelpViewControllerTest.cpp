// The help pages as the settings and the menu bar open them (paging through the three
// pictures, leaving past the last), and the message-check frequency screen shown by itself.
#include <gtest/gtest.h>

#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UITableViewCell.h"
#include "screens/account/AccountScreenOpeners.h"
#include "screens/account/UIFrequencyViewCtrl.h"
#include "screens/account/UIHelpViewController.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenTest.h"

namespace {

class UIHelpViewControllerTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The openers let openScreen build the help screen from OpenHelp.
    registerAccountScreenOpeners();
  }
  std::shared_ptr<UIHelpViewController> open() {
    auto screen = std::dynamic_pointer_cast<UIHelpViewController>(openScreen(root, OpenHelp{}));
    // The half second lets the push finish before the layout is read.
    MainLoop::advance(0.5);
    window->layoutIfNeeded();
    return screen;
  }
};

TEST_F(UIHelpViewControllerTest, ThreePicturesSideBySideUnderTheTitledBar) {
  auto screen = open();
  ASSERT_TRUE(screen);
  EXPECT_EQ(top(), screen);
  ASSERT_TRUE(screen->navigationTitle());
  EXPECT_EQ(screen->navigationTitle()->text(), "帮助");
  auto pages = screen->scrollView();
  EXPECT_EQ(pages->frame(), CGRectMake(0, 44, 320, 416));
  EXPECT_TRUE(pages->isPagingEnabled());
  // Three 320-wide pages side by side: 3 × 320 = 960; the height equals the frame's, so nothing
  // scrolls up or down.
  EXPECT_EQ(pages->contentSize(), CGSizeMake(960, 416));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The pages are taken as the scroll view's first three subviews, in order; at() throws if
    // there are fewer.
    auto page = std::dynamic_pointer_cast<UIImageView>(pages->subviews().at(size_t(i)));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->tag(), i);
    EXPECT_EQ(page->frame(), CGRectMake(320 * i, 0, 320, 416));
    ASSERT_TRUE(page->image());
    EXPECT_EQ(page->image()->name(), "help" + std::to_string(i) + ".jpg");
  }
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "help")) << window->dump();
  // setTitle goes to the bar's label.
  screen->setTitle("使用帮助");
  EXPECT_EQ(screen->navigationTitle()->text(), "使用帮助");
}

TEST_F(UIHelpViewControllerTest, PagingFiftyPointsPastTheLastPageLeaves) {
  auto screen = open();
  ASSERT_TRUE(screen);
  auto pages = screen->scrollView();
  // The reader pages to the last picture: the screen stays.
  for (int i = 0; i < 2; ++i) {
    // With paging, each 200-point swipe moves one page: two swipes end on the last page, at 2 ×
    // 320 = 640.
    ASSERT_TRUE(ScreenDriver::swipe(pages, UISwipeGestureRecognizerDirectionLeft, 200));
    // The wait lets the scrolling settle before the next swipe.
    ScreenDriver::wait(1);
  }
  EXPECT_EQ(pages->contentOffset().x, 640);
  EXPECT_EQ(top(), screen);
  // At 690 it stays; past it the screen leaves.
  pages->setContentOffset(CGPointMake(690, 0));
  MainLoop::advance(0.5);
  EXPECT_EQ(top(), screen);
  pages->setContentOffset(CGPointMake(691, 0));
  MainLoop::advance(0.5);
  EXPECT_EQ(top(), root);
}

TEST_F(UIHelpViewControllerTest, DraggingOnPastTheLastPageLeavesAndReturnLeadsBack) {
  auto screen = open();
  ASSERT_TRUE(screen);
  // The drag starts on the last page and pulls 280 points to the left, past the fifty-point limit.
  screen->scrollView()->setContentOffset(CGPointMake(640, 0));
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(300, 250), CGPointMake(20, 250), 0.5));
  MainLoop::advance(1);
  EXPECT_EQ(top(), root);

  // A fresh screen is opened, since the first one has left.
  screen = open();
  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  MainLoop::advance(0.5);
  EXPECT_EQ(top(), root);
}

// ---- the frequency screen

class UIFrequencyViewCtrlTest : public ScreenTest {
 protected:
  std::shared_ptr<UIFrequencyViewCtrl> screen;
  std::shared_ptr<UITableViewCell> row(long r) {
    return screen->frequencyTableView()->cellForRowAtIndexPath(NSIndexPath{0, r});
  }
  // The four rows are scanned for a checkmark; two ticks fail the test, and -1 means none.
  long ticked() {
    long found = -1;
    for (long r = 0; r < 4; ++r)
      if (row(r)->accessoryType() == UITableViewCellAccessoryType::Checkmark) {
        EXPECT_EQ(found, -1) << "two ticks";
        found = r;
      }
    return found;
  }
};

TEST_F(UIFrequencyViewCtrlTest, FiveMinutesIsTickedUntilAChoiceIsStored) {
  // With the key removed, the default is ticked: 5分钟, row 1.
  NSUserDefaults::standardUserDefaults()->removeObjectForKey("MessageFrequency");
  // The screen is shown by itself, not through the settings.
  screen = show(std::make_shared<UIFrequencyViewCtrl>());
  EXPECT_TRUE(ScreenDriver::findText("检查频率"));
  EXPECT_EQ(screen->frequencyTableView()->frame(), CGRectMake(0, 54, 320, 240));
  const char* texts[] = {"2分钟", "5分钟", "10分钟", "关闭"};
  for (long r = 0; r < 4; ++r) EXPECT_EQ(row(r)->textLabel()->text(), texts[r]);
  EXPECT_EQ(ticked(), 1);

  const std::pair<const char*, long> choices[] = {
      {"关闭", -1}, {"2分钟", 120}, {"10分钟", 600}, {"5分钟", 300}};
  for (long i = 0; i < 4; ++i) {
    SCOPED_TRACE(choices[i].first);
    ASSERT_TRUE(ScreenDriver::tapText(choices[i].first));
    window->layoutIfNeeded();
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->integerForKey("MessageFrequency"),
              choices[i].second);
    // The tick moves to the row just tapped.
    EXPECT_EQ(row(ticked())->textLabel()->text(), choices[i].first);
  }
}

}  // namespace
