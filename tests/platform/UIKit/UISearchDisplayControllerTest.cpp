// The search display controller as a search bar drives it: editing begins the search, each
// change of text asks the delegate and shows or hides the results over the contents below the
// bar, and the cancel button ends the search, all heard by the delegate in order.
#include <gtest/gtest.h>

#include "UIKit/UISearchDisplayController.h"
#include "UIKitTestSupport.h"
#include "support/ui/ScreenDriver.h"

namespace {

// Advances the main loop by one before the base teardown, so whatever the search left running gets
// to finish before the next test starts.
class UISearchDisplayControllerTest : public UIKitTest {
 protected:
  void TearDown() override {
    MainLoop::advance(1);
    UIKitTest::TearDown();
  }
};

// Records each delegate callback as one log line, so the test can compare the whole sequence at
// once. reloads is the answer given to every reload question.
class Heard : public UISearchDisplayDelegate {
 public:
  Log log;
  bool reloads = true;
  void searchDisplayControllerWillBeginSearch(UISearchDisplayController&) override {
    log.push_back("willBegin");
  }
  void searchDisplayControllerDidBeginSearch(UISearchDisplayController&) override {
    log.push_back("didBegin");
  }
  void searchDisplayControllerWillEndSearch(UISearchDisplayController&) override {
    log.push_back("willEnd");
  }
  void searchDisplayControllerDidEndSearch(UISearchDisplayController&) override {
    log.push_back("didEnd");
  }
  void searchDisplayControllerDidLoadSearchResultsTableView(UISearchDisplayController&,
                                                            UITableView&) override {
    log.push_back("load");
  }
  void searchDisplayControllerDidShowSearchResultsTableView(UISearchDisplayController&,
                                                            UITableView&) override {
    log.push_back("show");
  }
  void searchDisplayControllerWillHideSearchResultsTableView(UISearchDisplayController&,
                                                             UITableView&) override {
    log.push_back("hide");
  }
  bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController&,
                                                               const std::string& text) override {
    log.push_back("reload? " + text);
    return reloads;
  }
};

// Trace of the expected log. Becoming first responder begins the search (willBegin, didBegin).
// Typing "a" asks about "a", and that first non-empty text loads the results table, then shows it.
// Typing "b" only asks again. Two backspaces ask about "a" and then "", and the empty text hides
// the table. Typing "c" shows the table again with no second load, so it is loaded once and kept.
// Cancel gives willEnd, hide and didEnd, and clears the text.
TEST_F(UISearchDisplayControllerTest, TheBarBeginsChangesAndEndsTheSearchOverTheContents) {
  auto window = showWindow();
  auto contents = std::make_shared<UIViewController>();
  window->setRootViewController(contents);
  auto bar = std::make_shared<UISearchBar>(CGRectMake(0, 0, 320, 44));
  contents->view()->addSubview(bar);
  auto search = std::make_shared<UISearchDisplayController>(bar, contents);
  auto heard = std::make_shared<Heard>();
  search->setDelegate(heard);

  ASSERT_TRUE(bar->becomeFirstResponder());
  EXPECT_TRUE(search->isActive());
  EXPECT_TRUE(bar->showsCancelButton());
  ScreenDriver::typeText("ab");
  ASSERT_TRUE(search->isShowingResults());
  auto table = search->searchResultsTableView();
  EXPECT_EQ(table->superview(), contents->view());
  // The bar sits at y 0 and is 44 high, so the results table starts exactly where the bar ends.
  EXPECT_EQ(table->frame().origin.y, 44) << "below the bar";
  ScreenDriver::deleteBackward(2);
  EXPECT_FALSE(search->isShowingResults());

  ScreenDriver::typeText("c");
  ASSERT_TRUE(ScreenDriver::tap(bar->cancelButton()));
  EXPECT_FALSE(search->isActive());
  EXPECT_EQ(bar->text(), "");
  EXPECT_FALSE(bar->isEditing());
  EXPECT_EQ(heard->log,
            (Log{"willBegin", "didBegin", "reload? a", "load", "show", "reload? ab", "reload? a",
                 "reload? ", "hide", "reload? c", "show", "willEnd", "hide", "didEnd"}));
}

}  // namespace
