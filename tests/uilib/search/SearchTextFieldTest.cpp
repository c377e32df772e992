// The search field: what it searches as the user types, deletes and returns, when its results
// show below it, what a chosen row tells the delegate, and that a field without data source
// leaves the screen alone.
#include <memory>
#include <string>
#include <vector>

#include "SearchTestSupport.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITableViewCell.h"
#include "support/ui/ScreenDriver.h"
#include "uilib/search/ULSearchTextField.h"

namespace {

using Strings = std::vector<std::string>;

// Records each chosen row's text, or the value's description when the object is not a text item,
// so a test can compare choices as plain strings; `returns` is the answer to every
// textFieldShouldReturn call.
class ChoosingDelegate : public ULSearchTextFieldDelegate {
 public:
  bool returns = true;
  std::vector<std::string> chosen;
  void textFieldDidSelectObject(const std::shared_ptr<ULSearchTextField>&,
                                const Value& object) override {
    auto item = object.object<ULTableTextItem>();
    chosen.push_back(item ? item->text() : object.description());
  }
  bool textFieldShouldReturn(const std::shared_ptr<UITextField>&) override { return returns; }
};

class SearchTextFieldTest : public SearchTest {
 protected:
  // A field at the top of a tall container in a shown window, editing.
  std::shared_ptr<ULSearchTextField> editingField(bool withSource = true) {
    window = showWindow();
    container = std::make_shared<UIView>(CGRectMake(0, 20, 320, 460));
    window->addSubview(container);
    auto field = std::make_shared<ULSearchTextField>(CGRectMake(0, 0, 320, 40));
    if (withSource) field->setDataSource(source);
    field->setDelegate(delegate);
    container->addSubview(field);
    // Pumping once after focus lets the start of editing settle, so the first keystroke a test
    // types is not mixed with it.
    EXPECT_TRUE(field->becomeFirstResponder());
    MainLoop::pump();
    return field;
  }

  // Fixture members rather than locals, so a test can still read what the source was asked and
  // what the delegate was told after editingField hands over the field.
  std::shared_ptr<NamesDataSource> source = std::make_shared<NamesDataSource>();
  std::shared_ptr<ChoosingDelegate> delegate = std::make_shared<ChoosingDelegate>();
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIView> container;
};

TEST_F(SearchTextFieldTest, EachKeystrokeThatReachesTheNextPassSearchesTheTrimmedTextOnce) {
  auto field = editingField();
  ScreenDriver::typeText(" An");
  // The field defers its search to the next main-loop pass, so right after typing the source has
  // still been asked nothing.
  EXPECT_TRUE(source->searches.empty()) << "the search waits for the next pass";
  MainLoop::pump();
  // The leading space is trimmed, and only one search is made for the three keystrokes typed
  // before the pump.
  EXPECT_EQ(source->searches, (Strings{"An"}));
  EXPECT_TRUE(field->isShowingSearchResults());
  // Two rows because "Anna" and "Andrew" start with "An" and "Bo" does not.
  EXPECT_EQ(field->tableView()->numberOfRowsInSection(0), 2);

  ScreenDriver::deleteBackward();
  MainLoop::pump();
  ScreenDriver::deleteBackward();
  MainLoop::pump();
  ScreenDriver::deleteBackward();
  MainLoop::pump();
  // " A", then " " (no letters left: the empty search), then nothing at all: no search.
  EXPECT_EQ(source->searches, (Strings{"An", "A", ""}));
  // The empty search leaves the source with no rows, so the results table is taken down.
  EXPECT_FALSE(field->isShowingSearchResults());
}

TEST_F(SearchTextFieldTest, SpacesAreTextButSearchForTheEmptyText) {
  // A field that is not in a window and not editing, with automatic search off, so setText never
  // searches by itself and only the explicit search() call reaches the source.
  auto field = std::make_shared<ULSearchTextField>(CGRectMake(0, 0, 320, 40));
  field->setSearchesAutomatically(false);
  field->setDataSource(source);
  field->setText("   ");
  // hasText counts spaces as text; searchText is the trimmed text, so all-space text searches for
  // "".
  EXPECT_TRUE(field->hasText());
  EXPECT_EQ(field->searchText(), "");
  field->setText(" \tAnna  ");
  EXPECT_EQ(field->searchText(), "Anna");
  field->setText("   ");
  field->search();
  EXPECT_EQ(source->searches, (Strings{""}));
}

TEST_F(SearchTextFieldTest, WithoutAutomaticSearchOnlyReturnSearchesAndTheLoadShowsTheTable) {
  auto field = editingField();
  field->setSearchesAutomatically(false);
  EXPECT_EQ(field->returnKeyType(), UIReturnKeyType::Search);
  // With holdBack set, the source reports no change after searching, so only the later
  // didStartLoad can make the table appear.
  source->holdBack = true;
  ScreenDriver::typeText("An");
  MainLoop::pump();
  EXPECT_TRUE(source->searches.empty());
  ScreenDriver::pressReturn();
  EXPECT_EQ(source->searches, (Strings{"An"}));
  EXPECT_TRUE(field->isEditing()) << "Return searches; it does not end editing";
  EXPECT_FALSE(field->isShowingSearchResults());
  // The load starts: the table shows at once (the data source's loading state).
  source->didStartLoad();
  EXPECT_TRUE(field->isShowingSearchResults());
}

TEST_F(SearchTextFieldTest, ReturnWhileSearchingAutomaticallyEndsEditingAndClearsTheText) {
  auto field = editingField();
  ScreenDriver::typeText("An");
  MainLoop::pump();
  // The delegate answers NO, so the Return below must leave editing and the text as they are.
  delegate->returns = false;
  ScreenDriver::pressReturn();
  EXPECT_TRUE(field->isEditing()) << "the application's NO keeps it";
  EXPECT_EQ(field->text(), "An");

  delegate->returns = true;
  ScreenDriver::pressReturn();
  EXPECT_FALSE(field->isEditing());
  // With automatic search on, an accepted Return both ends editing and empties the field, which
  // also hides the results.
  EXPECT_EQ(field->text(), "");
  EXPECT_FALSE(field->isShowingSearchResults());
}

TEST_F(SearchTextFieldTest, AChosenRowReachesTheDelegateUnlessItsCellCannotBeSelected) {
  auto field = editingField();
  ScreenDriver::typeText("An");
  MainLoop::pump();
  window->layoutIfNeeded();
  auto table = field->tableView();
  ASSERT_TRUE(field->isShowingSearchResults());
  // The results start just under the field, as wide as its container.
  EXPECT_EQ(table->frame().origin.y, 39);
  EXPECT_EQ(table->frame().size.width, 320);

  // Tapping a row's text selects it, and the field passes that row's item on to the delegate.
  ASSERT_TRUE(ScreenDriver::tapText("Andrew"));
  EXPECT_EQ(delegate->chosen, (Strings{"Andrew"}));

  // Row 0 is "Anna", the first name matching "An", so with its selection style set to None the tap
  // below must leave the delegate's list unchanged.
  table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0))
      ->setSelectionStyle(UITableViewCellSelectionStyle::None);
  ASSERT_TRUE(ScreenDriver::tapText("Anna"));
  EXPECT_EQ(delegate->chosen, (Strings{"Andrew"}));
}

TEST_F(SearchTextFieldTest, NoSectionsMeansNoResults) {
  auto field = editingField();
  // Set before typing, so the search below already runs against a source that reports no sections.
  source->sections = 0;
  ScreenDriver::typeText("An");
  MainLoop::pump();
  // The source still holds two rows for section 0; with no sections reported, the field counts
  // them as no results all the same.
  EXPECT_EQ(source->tableViewNumberOfRowsInSection(field->tableView(), 0), 2);
  EXPECT_FALSE(field->hasSearchResults());
  EXPECT_FALSE(field->isShowingSearchResults());
}

TEST_F(SearchTextFieldTest, EditingLocksTheScrollViewAndShowsTheDarkScreenOnlyWithADataSource) {
  // Both cases run in one test; the scroll view is removed at the end of each pass so the second
  // pass starts from a fresh one.
  for (bool withSource : {false, true}) {
    SCOPED_TRACE(withSource ? "with a data source" : "without");
    window = showWindow();
    auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
    window->addSubview(scroll);
    auto field = std::make_shared<ULSearchTextField>(CGRectMake(0, 0, 320, 40));
    if (withSource) field->setDataSource(source);
    field->setShowsDarkScreen(true);
    scroll->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    // The virtual clock runs half a second, so the screen's alpha and the scroll lock are read
    // after time has passed since focus.
    MainLoop::advance(0.5);
    EXPECT_EQ(scroll->isScrollEnabled(), !withSource);
    bool screenShown = field->screenView() && field->screenView()->superview() &&
                       field->screenView()->alpha() == 1;
    EXPECT_EQ(screenShown, withSource);

    field->resignFirstResponder();
    MainLoop::advance(0.5);
    EXPECT_TRUE(scroll->isScrollEnabled());
    // After resigning, the dark screen is out of the view tree in both cases.
    EXPECT_FALSE(field->screenView() && field->screenView()->superview());
    scroll->removeFromSuperview();
  }
}

TEST_F(SearchTextFieldTest, AFieldNearTheBottomGetsEmptyResultsNotNegativeOnes) {
  window = showWindow();
  auto field = std::make_shared<ULSearchTextField>(CGRectMake(0, 440, 320, 40));
  field->setDataSource(source);
  window->addSubview(field);
  // The results start at the same 39-point offset used above: 440 + 39 = 479, and with nothing
  // left below that point the height comes out 0, not negative.
  CGRect rect = field->rectForSearchResults(true);
  EXPECT_EQ(rect.origin.y, 479);
  EXPECT_EQ(rect.size.height, 0);
}

}  // namespace
