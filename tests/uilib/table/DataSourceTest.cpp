// The table data sources: rows and sections, the object-to-cell mapping, reuse by class name,
// lookups by object and by user info, removal, the section index and the display texts.
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSURLError.h"
#include "TableTestSupport.h"
#include "UIKit/UISwitch.h"
#include "UIKit/UITextView.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/table/ULTableItemCell.h"
#include "uilib/table/ULTableViewDataSource.h"
#include "uilib/views/ULTextEditor.h"

namespace {

// Wraps an object pointer as a Value, so the case tables and item lists below can mix objects with
// plain strings, numbers and nil.
Value obj(const std::shared_ptr<NSObject>& object) {
  return Value(object);
}

// Each call to a data source takes a table, and every test in this file uses this one, 320 by 480
// points.
class DataSourceTest : public TableTest {
 protected:
  std::shared_ptr<UITableView> table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
};

TEST_F(DataSourceTest, SectionLettersAreTheSearchSymbolTheAlphabetAndTheSummaryMark) {
  // Both flags on give 28 entries: the search symbol at 0, "A" to "Z" at 1 to 26, and "#" last.
  // With both off, only the 26 letters remain.
  auto all = ULTableViewDataSource::lettersForSectionsWithSearch(true, true);
  ASSERT_EQ(all.size(), 28u);
  EXPECT_EQ(all.front(), std::string(UITableViewIndexSearch));
  EXPECT_EQ(all[1], "A");
  EXPECT_EQ(all[26], "Z");
  EXPECT_EQ(all.back(), "#");
  EXPECT_EQ(ULTableViewDataSource::lettersForSectionsWithSearch(false, false).size(), 26u);
}

// Each case pairs an object with the cell class it must map to. Subclasses map to their parent's
// cell class, as the summary item does to the text item cell. A plain string and a nil Value both
// fall back to the base ULTableViewCell.
TEST_F(DataSourceTest, EachObjectGetsItsCellClassAndCellsOfAClassShareItsNameForReuse) {
  auto source = std::make_shared<ULListDataSource>();
  struct Case {
    Value object;
    const NSClass& cell;
  };
  const Case cases[] = {
      {obj(ULTableSubtitleItem::itemWithTextSubtitle<ULTableMoreButton>("More", "")),
       ULTableMoreButtonCell::classObject()},
      {obj(ULTableCaptionItem::itemWithTextCaption<ULTableSubtextItem>("t", "c")),
       ULTableSubtextItemCell::classObject()},
      {obj(ULTableCaptionItem::itemWithTextCaption<ULTableRightCaptionItem>("t", "c")),
       ULTableRightCaptionItemCell::classObject()},
      {obj(ULTableCaptionItem::itemWithTextCaption("t", "c")),
       ULTableCaptionItemCell::classObject()},
      {obj(ULTableSubtitleItem::itemWithTextSubtitle("t", "s")),
       ULTableSubtitleItemCell::classObject()},
      {obj(ULTableMessageItem::itemWithTitle("a", "b", "c", std::nullopt, "", "")),
       ULTableMessageItemCell::classObject()},
      {obj(ULTableImageItem::itemWithTextImageURL<ULTableRightImageItem>("t", "")),
       ULTableImageItemCell::classObject()},
      {obj(ULTableStyledTextItem::itemWithText(nullptr)), ULStyledTextTableItemCell::classObject()},
      {obj(ULTableActivityItem::itemWithText("…")), ULTableActivityItemCell::classObject()},
      {obj(ULTableViewItem::itemWithCaption("", nullptr)), ULTableFlushViewCell::classObject()},
      {obj(ULTableControlItem::itemWithCaption("", nullptr)), ULTableControlCell::classObject()},
      {obj(ULTableTextItem::itemWithText<ULTableSummaryItem>("t")),
       ULTableTextItemCell::classObject()},
      {obj(std::make_shared<ULStyledText>()), ULStyledTextTableCell::classObject()},
      {obj(std::make_shared<UISwitch>()), ULTableControlCell::classObject()},
      {obj(std::make_shared<UITextView>()), ULTableControlCell::classObject()},
      {obj(std::make_shared<ULTextEditor>()), ULTableControlCell::classObject()},
      {obj(std::make_shared<UIView>()), ULTableFlushViewCell::classObject()},
      {Value("a string"), ULTableViewCell::classObject()},
      {Value(), ULTableViewCell::classObject()},
  };
  // Each case is checked twice: once by asking the mapping directly, and once through a real cell
  // built for a one-row list.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell.name());
    EXPECT_EQ(&source->tableViewCellClassForObject(table, c.object), &c.cell);
    // setItems replaces the rows, so row 0 always holds the current case's object and never one
    // left from an earlier case.
    source->setItems({c.object});
    auto cell = source->tableViewCellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(&cell->objectClass(), &c.cell);
    // Reuse goes by class name, so two cells of the same class share one identifier.
    EXPECT_EQ(cell->reuseIdentifier(), c.cell.name());
    // The check compares pointers, so the cell must hold the very object it was built for. It runs
    // only for library cells holding an object, not for strings or nil.
    if (auto own = std::dynamic_pointer_cast<ULTableViewCell>(cell); own && c.object.isObject()) {
      EXPECT_EQ(own->object().object(), c.object.object());
    }
  }
}

TEST_F(DataSourceTest, AListAnswersItsRowsAndNilBeyondThem) {
  auto first = ULTableTextItem::itemWithText("one");
  auto source = ULListDataSource::dataSourceWithItems({obj(first), Value("two")});
  // A list has a single section and ignores the section number asked: section 5 still answers 2
  // rows.
  EXPECT_EQ(source->tableViewNumberOfRowsInSection(table, 5), 2);
  EXPECT_EQ(
      source->tableViewObjectForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0)).object(),
      first);
  // Row 2 is one past the last row, so the answer is a nil Value rather than an error.
  EXPECT_TRUE(
      source->tableViewObjectForRowAtIndexPath(table, NSIndexPath::indexPathForRow(2, 0)).isNil());
  // The string is found by equal value at row 1. The unknown "three" yields an empty path, which
  // tests false.
  EXPECT_EQ(source->tableViewIndexPathForObject(table, Value("two")),
            NSIndexPath::indexPathForRow(1, 0));
  EXPECT_FALSE(source->tableViewIndexPathForObject(table, Value("three")));
  EXPECT_EQ(source->tableViewLabelForObject(table, obj(first)), "one");
  // With no model set, a list is its own model.
  EXPECT_EQ(source->model(), source);
}

TEST_F(DataSourceTest, UserInfoIsFoundByIdentityNotByEquality) {
  auto key = std::make_shared<ULTableTextItem>();
  auto item = ULTableTextItem::itemWithText("row");
  item->setUserInfo(obj(key));
  auto other = ULTableTextItem::itemWithText("other");
  other->setUserInfo(Value("text"));
  auto source = ULListDataSource::dataSourceWithItems({obj(other), obj(item)});
  EXPECT_EQ(source->indexPathOfItemWithUserInfo(obj(key)), NSIndexPath::indexPathForRow(1, 0));
  // A fresh item built the same way as the key is still a different object, so nothing is found.
  EXPECT_FALSE(source->indexPathOfItemWithUserInfo(obj(std::make_shared<ULTableTextItem>())));
  // Another row's user info is equal to this string, yet the lookup still fails: only the same
  // object matches.
  EXPECT_FALSE(source->indexPathOfItemWithUserInfo(Value("text")));

  auto sectioned =
      ULSectionedDataSource::dataSourceWithItems({{obj(other)}, {obj(item)}}, {"A", "B"});
  // In a sectioned source the lookup spans sections. The item is the first row of section 1.
  EXPECT_EQ(sectioned->indexPathOfItemWithUserInfo(obj(key)), NSIndexPath::indexPathForRow(0, 1));
}

TEST_F(DataSourceTest, SectionsCountTitlesRowsAndRemovals) {
  auto flat = ULSectionedDataSource::dataSourceWithFlatItems({Value("a"), Value("b")});
  EXPECT_EQ(flat->numberOfSectionsInTableView(table), 1);
  EXPECT_EQ(flat->tableViewNumberOfRowsInSection(table, 0), 2);
  EXPECT_EQ(flat->tableViewTitleForHeaderInSection(table, 0), "");
  // Only the section number is wrong here, so the call removes nothing and both rows stay.
  flat->removeItemAtIndexPath(NSIndexPath::indexPathForRow(0, 1));  // not section 0: nothing
  EXPECT_EQ(flat->tableViewNumberOfRowsInSection(table, 0), 2);
  flat->removeItemAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
  // After row 0 is removed, "b" moves up to take its place.
  EXPECT_EQ(flat->tableViewObjectForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0)),
            Value("b"));

  auto none = ULSectionedDataSource::dataSourceWithItems({}, {});
  EXPECT_EQ(none->numberOfSectionsInTableView(table), 0);

  // A text starts a new titled section and other values fill the current one. So "dropped" leaves
  // one section holding 1 and 2.
  auto source =
      ULSectionedDataSource::dataSourceWithObjects({Value("dropped"), Value(1), Value(2)});
  EXPECT_EQ(source->numberOfSectionsInTableView(table), 1);  // a text is a title
  EXPECT_EQ(source->tableViewNumberOfRowsInSection(table, 0), 2);
  // The view comes before any title and is not kept as a row. Section 0 holds just 1 and 2, and 3
  // lands at row 0 of "B".
  source = ULSectionedDataSource::dataSourceWithObjects(
      {obj(std::make_shared<UIView>()), Value("A"), Value(1), Value(2), Value("B"), Value(3)});
  ASSERT_EQ(source->numberOfSectionsInTableView(table), 2);
  EXPECT_EQ(source->tableViewNumberOfRowsInSection(table, 0), 2);
  EXPECT_EQ(source->tableViewTitleForHeaderInSection(table, 1), "B");
  EXPECT_EQ(source->tableViewIndexPathForObject(table, Value(3)),
            NSIndexPath::indexPathForRow(0, 1));

  // Paths outside the rows answer nil and remove nothing.
  EXPECT_TRUE(
      source->tableViewObjectForRowAtIndexPath(table, NSIndexPath::indexPathForRow(5, 0)).isNil());
  EXPECT_TRUE(
      source->tableViewObjectForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 7)).isNil());
  // Both an unknown row and an unknown section answer false and change nothing.
  EXPECT_FALSE(source->removeItemAtIndexPath(NSIndexPath::indexPathForRow(9, 0), true));
  EXPECT_FALSE(source->removeItemAtIndexPath(NSIndexPath::indexPathForRow(0, 9), true));
  EXPECT_EQ(source->tableViewNumberOfRowsInSection(table, 0), 2);

  // The last row of "B": without asking the section stays, empty; asking removes it and its title.
  auto copy = ULSectionedDataSource::dataSourceWithItems({{Value(1)}, {Value(3)}}, {"A", "B"});
  // Without the second argument, "B" loses its only row but keeps its place as an empty section.
  copy->removeItemAtIndexPath(NSIndexPath::indexPathForRow(0, 1));
  EXPECT_EQ(copy->numberOfSectionsInTableView(table), 2);
  EXPECT_EQ(copy->tableViewNumberOfRowsInSection(table, 1), 0);
  // The result tells whether the section went with the row. It is true here, where "B" loses its
  // last row, and false just below, where "A" still keeps a row.
  EXPECT_TRUE(source->removeItemAtIndexPath(NSIndexPath::indexPathForRow(0, 1), true));
  EXPECT_EQ(source->numberOfSectionsInTableView(table), 1);
  EXPECT_EQ(*source->sections(), std::vector<std::string>{"A"});
  EXPECT_FALSE(source->removeItemAtIndexPath(NSIndexPath::indexPathForRow(0, 0), true));
}

TEST_F(DataSourceTest, TheSectionIndexFindsTheFirstSectionOfTheLetterOrClampsTheIndex) {
  auto source =
      ULSectionedDataSource::dataSourceWithItems({{}, {}, {}}, {"Apple", "Banana", "Cherry"});
  table->setDataSource(source);
  // A letter maps to the first section whose title starts with it: "B" to 1 and "C" to 2, whatever
  // index is passed in.
  EXPECT_EQ(source->tableViewSectionForSectionIndexTitleAtIndex(table, "B", 1), 1);
  EXPECT_EQ(source->tableViewSectionForSectionIndexTitleAtIndex(table, "C", 0), 2);
  // No title starts with "Q", so the index itself is used: 1 is within the 3 sections. For "Z" the
  // index 25 is clamped to the last section, 2.
  EXPECT_EQ(source->tableViewSectionForSectionIndexTitleAtIndex(table, "Q", 1), 1);
  EXPECT_EQ(source->tableViewSectionForSectionIndexTitleAtIndex(table, "Z", 25), 2);
  // Once the table has a header view, the search symbol answers -1 rather than a section.
  table->setTableHeaderView(std::make_shared<UIView>(CGRectMake(0, 0, 320, 40)));
  EXPECT_EQ(source->tableViewSectionForSectionIndexTitleAtIndex(
                table, std::string(UITableViewIndexSearch), 0),
            -1);
}

TEST_F(DataSourceTest, DisplayTextsAndTheInterstitialModel) {
  ULTableViewDataSource source;
  // The base source's texts: the flag picks "Updating..." over "Loading...". Empty gives no title
  // and no image, and an error gives the library's user text plus a fixed subtitle.
  EXPECT_EQ(source.titleForLoading(false), ULLibraryLocalizedString("Loading..."));
  EXPECT_EQ(source.titleForLoading(true), ULLibraryLocalizedString("Updating..."));
  EXPECT_EQ(source.titleForEmpty(), "");
  EXPECT_FALSE(source.imageForEmpty());
  auto error = NSError::errorWithDomain(NSURLErrorDomain, -1004);
  EXPECT_EQ(source.titleForError(error), ULErrorUserText(error));
  EXPECT_EQ(source.subtitleForError(error), ULLibraryLocalizedString("Sorry, there was an error."));
  EXPECT_TRUE(source.isLoaded());
  EXPECT_FALSE(source.isLoading());

  // The interstitial source is its own model and reports itself as loading but not loaded, and not
  // loading more.
  auto interstitial = std::make_shared<ULTableViewInterstitialDataSource>();
  EXPECT_EQ(interstitial->model(), interstitial);
  EXPECT_FALSE(interstitial->isLoaded());
  EXPECT_TRUE(interstitial->isLoading());
  EXPECT_FALSE(interstitial->isLoadingMore());

  auto list = std::make_shared<ULListDataSource>();
  // Setting a model replaces the list's default of itself.
  list->setModel(interstitial);
  EXPECT_EQ(list->model(), interstitial);
}

}  // namespace
