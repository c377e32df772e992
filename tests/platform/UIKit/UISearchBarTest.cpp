// The search bar as its users drive it: a tap on the field, typing, the return key and the
// cancel button, heard by the delegate in order; the cancel button is the bar's first subview.
#include <gtest/gtest.h>

#include "UIKit/UISearchBar.h"
#include "UIKitTestSupport.h"
#include "support/ui/ScreenDriver.h"

namespace {

class UISearchBarTest : public UIKitTest {
 protected:
  // The keyboard's own animations end before the next test.
  void TearDown() override {
    MainLoop::advance(1);
    UIKitTest::TearDown();
  }
};

class SearchListener : public UISearchBarDelegate {
 public:
  Log log;
  bool allowBegin = true;
  bool searchBarShouldBeginEditing(const std::shared_ptr<UISearchBar>&) override {
    log.push_back("shouldBegin");
    return allowBegin;
  }
  void searchBarTextDidBeginEditing(const std::shared_ptr<UISearchBar>&) override {
    log.push_back("didBegin");
  }
  void searchBarTextDidEndEditing(const std::shared_ptr<UISearchBar>&) override {
    log.push_back("didEnd");
  }
  void searchBarTextDidChange(const std::shared_ptr<UISearchBar>&, const std::string& t) override {
    log.push_back("change " + t);
  }
  void searchBarSearchButtonClicked(const std::shared_ptr<UISearchBar>& bar) override {
    log.push_back("search " + bar->text());
  }
  void searchBarCancelButtonClicked(const std::shared_ptr<UISearchBar>&) override {
    log.push_back("cancel");
  }
};

struct Shown {
  std::shared_ptr<UIWindow> window = showWindow();
  std::shared_ptr<SearchListener> listener = std::make_shared<SearchListener>();
  std::shared_ptr<UISearchBar> bar = std::make_shared<UISearchBar>(CGRectMake(0, 20, 320, 44));
  Shown() {
    bar->setPlaceholder("搜索帐户");
    bar->setDelegate(listener);
    window->addSubview(bar);
  }
};

TEST_F(UISearchBarTest, TheDelegateHearsBeginTypingSearchAndCancelInOrder) {
  Shown s;
  ASSERT_TRUE(ScreenDriver::tap(s.bar->searchField()));
  EXPECT_TRUE(s.bar->isEditing());
  ASSERT_TRUE(ScreenDriver::typeText("zs"));
  ASSERT_TRUE(ScreenDriver::pressReturn());
  // The return key searches but leaves the keyboard to the delegate.
  EXPECT_TRUE(s.bar->isEditing());
  s.bar->setShowsCancelButton(true);
  ASSERT_TRUE(ScreenDriver::tap(s.bar->subviews()[0]));
  s.bar->resignFirstResponder();
  EXPECT_EQ(takeLog(s.listener->log), (Log{"shouldBegin", "didBegin", "change z", "change zs",
                                           "search zs", "cancel", "didEnd"}));
  EXPECT_EQ(s.bar->text(), "zs");
}

TEST_F(UISearchBarTest, TheCancelButtonIsTheFirstSubviewAndShowsOnlyWhenAsked) {
  Shown s;
  auto cancel = std::dynamic_pointer_cast<UIButton>(s.bar->subviews()[0]);
  ASSERT_TRUE(cancel);
  EXPECT_TRUE(cancel->isHidden());
  EXPECT_EQ(s.bar->searchField()->frame().size.width, 304);
  s.bar->setShowsCancelButton(true);
  EXPECT_FALSE(cancel->isHidden());
  EXPECT_EQ(cancel->titleForState(UIControlStateNormal).value_or(""), "取消");
  // The field makes room for the button.
  EXPECT_LT(CGRectGetMaxX(s.bar->searchField()->frame()), cancel->frame().origin.x + 1);
}

TEST_F(UISearchBarTest, ARefusedBeginKeepsTheFieldFromEditing) {
  Shown s;
  s.listener->allowBegin = false;
  ScreenDriver::tap(s.bar->searchField());
  EXPECT_FALSE(s.bar->isEditing());
  EXPECT_FALSE(s.bar->searchField()->isFirstResponder());
  EXPECT_EQ(takeLog(s.listener->log), (Log{"shouldBegin"}));
}

}  // namespace
