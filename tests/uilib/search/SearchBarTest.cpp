// The search bar: its height for its font, its Cancel button, its layout beside a table's
// section index; the search display controller's searches, pause and end; and the searchlight
// label's sweep.
#include <memory>
#include <string>
#include <vector>

#include "SearchTestSupport.h"
#include "UIKit/UIFont.h"
#include "UIKit/UISearchBar.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "support/ui/ScreenDriver.h"
#include "uilib/navigator/ULBaseViewController.h"
#include "uilib/search/ULSearchBar.h"
#include "uilib/search/ULSearchDisplayController.h"
#include "uilib/search/ULSearchlightLabel.h"
#include "uilib/style/UIFont+ULCategory.h"

namespace {

using Strings = std::vector<std::string>;

using SearchBarTest = SearchTest;

TEST_F(SearchBarTest, ItIsTheFontsLineHeightPlusTwentyHighAndNeverBelowFortyFour) {
  // A zero height; sizeThatFits supplies it.
  ULSearchBar bar(CGRectMake(0, 0, 320, 0));
  // The fixed metrics' library line height is the point size + 1.
  bar.setFont(UIFont::systemFontOfSize(11));
  ASSERT_DOUBLE_EQ(ulLineHeight(*bar.font()), 12);
  // 12 + 20 = 32 is below the floor, so 44.
  EXPECT_EQ(bar.sizeThatFits(CGSizeMake(300, 0)), CGSizeMake(300, 44));
  bar.setFont(UIFont::systemFontOfSize(29));
  ASSERT_DOUBLE_EQ(ulLineHeight(*bar.font()), 30);
  CGSize size = bar.sizeThatFits(CGSizeMake(300, 0));
  EXPECT_EQ(size.width, 300);
  // 30 + 20 = 50 is above the floor and stands.
  EXPECT_DOUBLE_EQ(size.height, 50);
}

TEST_F(SearchBarTest, ItsOneCancelButtonEndsEditingAndKeepsTheText) {
  auto window = showWindow();
  auto bar = std::make_shared<ULSearchBar>(CGRectMake(0, 20, 320, 44));
  window->addSubview(bar);
  bar->setShowsCancelButton(true);
  auto button = bar->cancelButton();
  // Showing it a second time keeps the first button rather than adding another.
  bar->setShowsCancelButton(true);
  EXPECT_EQ(bar->cancelButton(), button);
  // Counts the ULButton subviews; exactly one means no duplicate was added.
  size_t buttons = 0;
  for (auto& view : bar->subviews())
    buttons += std::dynamic_pointer_cast<ULButton>(view) != nullptr;
  EXPECT_EQ(buttons, 1u);

  ASSERT_TRUE(bar->becomeFirstResponder());
  ScreenDriver::typeText("Bo");
  // Lets the typed text reach the bar before the tap.
  MainLoop::pump();
  ASSERT_TRUE(ScreenDriver::tap(button));
  // Cancel ends editing but leaves the text.
  EXPECT_FALSE(bar->editing());
  EXPECT_EQ(bar->text(), "Bo");

  bar->setShowsCancelButton(false);
  EXPECT_EQ(bar->cancelButton(), nullptr);
  // Hiding the button drops it from the bar and takes it out of the view tree.
  EXPECT_EQ(button->superview(), nullptr);
}

TEST_F(SearchBarTest, OutsideATableWithAnIndexTheFieldTakesTheWholeWidth) {
  auto window = showWindow();
  auto bar = std::make_shared<ULSearchBar>(CGRectMake(0, 20, 320, 44));
  window->addSubview(bar);
  bar->layoutIfNeeded();
  // Search icon: no left pad; no index, no Cancel button.
  EXPECT_EQ(bar->searchField()->frame(), CGRectMake(15, 0, 300, 44));
  // The box is 10 points wider than the field.
  EXPECT_EQ(bar->boxView()->frame().size.width, 310);
  ASSERT_TRUE(bar->becomeFirstResponder());
  MainLoop::advance(0.5);
  // Editing with no index leaves the width as it was.
  EXPECT_EQ(bar->searchField()->frame().size.width, 300) << "no index to move away";
}

// Letters A to E, one section each of one row, with a section index.
class IndexedLetters : public UITableViewDataSource {
 public:
  // Five sections of one row each, titled A to E in the index, give the table a section index
  // view.
  long numberOfSectionsInTableView(const std::shared_ptr<UITableView>&) override { return 5; }
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override {
    return 1;
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>&, const NSIndexPath&) override {
    // Cells are made afresh each time; their content is never checked.
    return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "letter");
  }
  std::vector<std::string> sectionIndexTitlesForTableView(
      const std::shared_ptr<UITableView>&) override {
    return {"A", "B", "C", "D", "E"};
  }
};

// Heading a table with a section index, the field stops short of the index's column; while the
// reader types the index fades and the field takes its room, and gives it back when the typing
// ends.
TEST_F(SearchBarTest, InATableWithAnIndexTheFieldLeavesTheIndexItsColumnUntilTyping) {
  auto window = showWindow();
  auto letters = std::make_shared<IndexedLetters>();
  auto table = std::make_shared<UITableView>(CGRectMake(0, 20, 320, 460));
  table->setDataSource(letters);
  auto bar = std::make_shared<ULSearchBar>(CGRectMake(0, 0, 320, 44));
  table->setTableHeaderView(bar);
  window->addSubview(table);
  table->reloadData();
  table->layoutIfNeeded();
  bar->layoutIfNeeded();
  auto index = table->sectionIndexView();
  ASSERT_TRUE(index);
  // The index's width is read from its frame, not assumed.
  const CGFloat indexWidth = index->frame().size.width;
  ASSERT_GT(indexWidth, 0);
  // Field and box each lose exactly the index's width.
  EXPECT_EQ(bar->searchField()->frame().size.width, 300 - indexWidth);
  EXPECT_EQ(bar->boxView()->frame().size.width, 310 - indexWidth);

  ASSERT_TRUE(bar->becomeFirstResponder());
  // After the 0.5 s animation the field is full width and the index has faded out.
  MainLoop::advance(0.5);
  EXPECT_EQ(bar->searchField()->frame().size.width, 300);
  EXPECT_EQ(index->alpha(), 0);

  ASSERT_TRUE(bar->resignFirstResponder());
  // Ending editing gives the index back its column and full alpha.
  MainLoop::advance(0.5);
  EXPECT_EQ(bar->searchField()->frame().size.width, 300 - indexWidth);
  EXPECT_EQ(index->alpha(), 1);
}

// ---- the search display controller

class ResultsController : public ULTableViewController {
 public:
  // Keeps the fixture's data source, so the tests read its searches, cancels and loading.
  explicit ResultsController(std::shared_ptr<NamesDataSource> source)
      : source_(std::move(source)) {}
  // The data source is set only when the table controller builds its model.
  void createModel() override { setDataSource(source_); }

 private:
  std::shared_ptr<NamesDataSource> source_;
};

class SearchDisplayTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    // Called before any controller is made; the cast below expects contents'
    // searchDisplayController to be a ULSearchDisplayController.
    ULSearchDisplayController::install();
    window = showWindow();
    contents = std::make_shared<ULViewController>();
    window->setRootViewController(contents);
    results = std::make_shared<ResultsController>(source);
    // Giving contents a search view controller is what gives it the search display controller
    // fetched next.
    contents->setSearchViewController(results);
    search =
        std::dynamic_pointer_cast<ULSearchDisplayController>(contents->searchDisplayController());
    ASSERT_NE(search, nullptr);
    // The bar goes into contents' view so tests can make it first responder and tap its Cancel
    // button.
    contents->view()->addSubview(search->searchBar());
    // An Edit button whose action does nothing; tests only check whether it is enabled.
    contents->navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
        "Edit", UIBarButtonItemStyle::Bordered, freeSelector("edit", [](const Value&) {})));
  }

  std::shared_ptr<NamesDataSource> source = std::make_shared<NamesDataSource>();
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<ULViewController> contents;
  std::shared_ptr<ResultsController> results;
  std::shared_ptr<ULSearchDisplayController> search;
};

TEST_F(SearchDisplayTest, TheBaseControllerKeepsTheResultsControllerAndTheNavigatorShowsIt) {
  EXPECT_EQ(contents->searchViewController(), results);
  // The results controller's super controller is contents.
  EXPECT_EQ(ULSuperController(*results), contents);
  auto navigator = ULNavigator::navigator();
  navigator->setRootViewController(contents);
  EXPECT_EQ(navigator->visibleViewController(), contents);
  ASSERT_TRUE(search->searchBar()->becomeFirstResponder());
  EXPECT_TRUE(search->isActive());
  // While the search is active the Edit button is disabled.
  EXPECT_FALSE(contents->navigationItem()->rightBarButtonItem()->isEnabled());
  EXPECT_EQ(navigator->visibleViewController(), results);

  // Removing the search view controller also drops the display controller.
  contents->setSearchViewController(nullptr);
  EXPECT_EQ(contents->searchViewController(), nullptr);
  EXPECT_EQ(contents->searchDisplayController(), nullptr);
}

TEST_F(SearchDisplayTest, EachChangeSearchesAtOnceAndTheResultsTableIsLentWhileShown) {
  ASSERT_TRUE(search->searchBar()->becomeFirstResponder());
  ScreenDriver::typeText("An");
  // One search per keystroke with the text so far, "A" then "An".
  EXPECT_EQ(source->searches, (Strings{"A", "An"}));
  ASSERT_TRUE(search->isShowingResults());
  // While results show, the results controller's table is the display controller's results table.
  EXPECT_EQ(results->tableView(), search->searchResultsTableView());
}

TEST_F(SearchDisplayTest, PausingSearchesOnceFourTenthsOfASecondAfterTheLastKeystroke) {
  search->setPausesBeforeSearching(true);
  ASSERT_TRUE(search->searchBar()->becomeFirstResponder());
  double start = MainLoop::now();
  // Keys at 0, 0.3 and 0.6 s; each restarts the wait, and 0.3 s gaps never reach 0.4.
  for (const char* key : {"A", "n", "d"}) {
    ScreenDriver::typeText(key);
    MainLoop::advance(0.3);
  }
  EXPECT_TRUE(source->searches.empty());
  // At 0.99 s, 0.39 s after "d", still nothing.
  MainLoop::advance(0.09);
  EXPECT_TRUE(source->searches.empty());
  // At 1.01 s the single search runs with the whole text.
  MainLoop::advance(0.02);
  EXPECT_EQ(source->searches, (Strings{"And"}));
  // The 0.011 tolerance covers the 0.01 s past the due time.
  EXPECT_NEAR(MainLoop::now() - start, 0.6 + 0.4 + 0.01, 0.011);
}

TEST_F(SearchDisplayTest, EndingASearchCancelsALoadThenSearchesNothingAndTakesTheTableBack) {
  ASSERT_TRUE(search->searchBar()->becomeFirstResponder());
  ScreenDriver::typeText("An");
  ASSERT_TRUE(search->isShowingResults());
  // A load in progress gives ending the search something to cancel; clearing searches leaves only
  // what the end does.
  source->loading = true;
  source->searches.clear();
  ASSERT_TRUE(ScreenDriver::tap(search->searchBar()->cancelButton()));
  EXPECT_FALSE(search->isActive());
  ASSERT_FALSE(source->cancels.empty());
  EXPECT_EQ(source->cancels.front(), 0u) << "cancelled before the empty search";
  ASSERT_FALSE(source->searches.empty());
  EXPECT_EQ(source->searches.front(), "");
  // Once ended, the results table is no longer the results controller's table.
  EXPECT_NE(results->tableView(), search->searchResultsTableView());
  // The Edit button is enabled again.
  EXPECT_TRUE(contents->navigationItem()->rightBarButtonItem()->isEnabled());
}

// ---- the searchlight label

TEST_F(SearchBarTest, TheSpotlightSweepsFromHalfBeforeToOneAndAHalfPausesAndStartsAgain) {
  auto window = showWindow();
  auto label = std::make_shared<ULSearchlightLabel>(CGRectMake(0, 0, 200, 30));
  label->setText("Slide 搜索");
  window->addSubview(label);
  label->startAnimating();
  // The point is at -0.5 as soon as the animation starts.
  EXPECT_EQ(label->spotlightPoint(), -0.5);
  MainLoop::advance(ULSearchlightLabel::kStepInterval * 40 + 0.001);
  // 40 steps later the point has moved 40 times kStep.
  EXPECT_NEAR(label->spotlightPoint(), -0.5 + 40 * ULSearchlightLabel::kStep, 1e-9);
  // 2.5 / 0.040625 = 61.5: the 62nd step passes 2 and starts again.
  MainLoop::advance(ULSearchlightLabel::kStepInterval * 22);
  // After 62 steps in all the point has wrapped back to -0.5.
  EXPECT_NEAR(label->spotlightPoint(), -0.5, 1e-9);
  // It draws while sweeping, also at no size (no mask then).
  window->layoutIfNeeded();
  EXPECT_NE(window->compositeFrame(), nullptr);
  // With a zero frame there is no mask, and compositing still gives a frame.
  label->setFrame(CGRectZero);
  EXPECT_NE(window->compositeFrame(), nullptr);
  label->stopAnimating();
  EXPECT_FALSE(label->isAnimating());
}

TEST_F(SearchBarTest, TheSearchlightLabelMeasuresItsText) {
  ULSearchlightLabel label(CGRectZero);
  // With no text the label measures zero.
  EXPECT_EQ(label.sizeThatFits(CGSizeZero), CGSizeZero);
  label.setFont(UIFont::systemFontOfSize(10));
  label.setText("ab搜");
  // 5 + 5 + 10 points wide, one 12-point line.
  EXPECT_EQ(label.sizeThatFits(CGSizeZero), CGSizeMake(20, 12));
}

}  // namespace
