// The recipient picker field: its geometry, how cells wrap and grow it, Backspace that selects
// and then removes the last cell, taps and typing on a selected cell, removal by identity, and
// the searches its markers make.  Fixed metrics: a 15-point font has the library line height 16
// and a 18-point measured line; a Latin character is 7.5 points wide.
#include <memory>
#include <string>
#include <vector>

#include "ComposeTestSupport.h"
#include "support/ui/ScreenDriver.h"
#include "uilib/compose/ULPickerTextField.h"
#include "uilib/style/UIFont+ULCategory.h"

namespace {

using Strings = std::vector<std::string>;

class Events : public ULPickerTextFieldDelegate {
 public:
  std::vector<std::string> heard;
  void textFieldDidAddCellAtIndex(const std::shared_ptr<ULPickerTextField>&, long i) override {
    heard.push_back("add " + std::to_string(i));
  }
  void textFieldDidRemoveCellAtIndex(const std::shared_ptr<ULPickerTextField>&, long i) override {
    heard.push_back("remove " + std::to_string(i));
  }
  void textFieldDidResize(const std::shared_ptr<ULPickerTextField>& field) override {
    heard.push_back("resize " + std::to_string(int(field->frame().size.height)));
  }
};

class PickerTextFieldTest : public ComposeTest {
 protected:
  std::shared_ptr<ULPickerTextField> makeField(CGFloat width = 320) {
    auto field = std::make_shared<ULPickerTextField>(CGRectMake(0, 0, width, 0));
    field->setFont(UIFont::systemFontOfSize(15));
    field->setDataSource(source);
    field->setDelegate(events);
    field->sizeToFit();
    return field;
  }
  std::shared_ptr<ULPickerTextField> editingField() {
    window = showWindow();
    auto field = makeField();
    setTop(*field, 20);
    window->addSubview(field);
    EXPECT_TRUE(field->becomeFirstResponder());
    MainLoop::pump();
    return field;
  }
  static void setTop(UIView& view, CGFloat y) {
    CGRect f = view.frame();
    f.origin.y = y;
    view.setFrame(f);
  }

  std::shared_ptr<PeopleDataSource> source = std::make_shared<PeopleDataSource>();
  std::shared_ptr<Events> events = std::make_shared<Events>();
  std::shared_ptr<UIWindow> window;
};

TEST_F(PickerTextFieldTest, ItsLinesAreSpacedByTheFontsLineHeight) {
  auto field = makeField();
  ASSERT_EQ(ulLineHeight(*field->font()), 16);
  EXPECT_EQ(field->marginY(), 9);
  EXPECT_EQ(field->heightWithLines(0), 18);
  EXPECT_EQ(field->heightWithLines(1), 34);
  EXPECT_EQ(field->heightWithLines(2), 62);
  EXPECT_EQ(field->topOfLine(0), 0);
  EXPECT_EQ(field->topOfLine(1), 25);
  EXPECT_EQ(field->centerOfLine(1), 25 + 14);
  EXPECT_EQ(field->frame().size.height, 34);
}

TEST_F(PickerTextFieldTest, ACellThatReachesTheRightMarginWraps) {
  // "ab" is 15 wide: a cell of 31 by 24.  The first stands at x 8; the cursor then at 47, so
  // the second reaches the margin exactly in a field 8 + 47 + 31 = 86 wide.
  for (CGFloat width : {86.0, 87.0}) {
    SCOPED_TRACE(width);
    auto field = makeField(width);
    field->addCellWithObject(textItem("ab"));
    field->addCellWithObject(textItem("ab"));
    field->layoutIfNeeded();
    auto& cells = field->cellViews();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0]->frame(), CGRectMake(8, 6, 31, 24));
    bool wrapped = width == 86;
    EXPECT_EQ(cells[1]->frame(), wrapped ? CGRectMake(8, 34, 31, 24) : CGRectMake(47, 6, 31, 24));
  }
}

TEST_F(PickerTextFieldTest, ALongCellTakesALineOfItsOwnAndTheTypingPositionMovesOnWhenShort) {
  auto field = makeField();
  // 40 characters: 300 + 16, at most 250.
  field->addCellWithObject(textItem(std::string(40, 'x')));
  field->layoutIfNeeded();
  EXPECT_EQ(field->cellViews()[0]->frame().size.width, 250);
  // 320 − (8 + 8 + 250 + 8) = 46 points to type in: the typing goes to line 2 and the field
  // grows by one line (16 + 12).
  EXPECT_EQ(field->lineCount(), 2);
  EXPECT_EQ(field->cursorOrigin(), CGPointMake(8, 9 + 28));
  EXPECT_EQ(field->frame().size.height, 34 + 28);
  EXPECT_EQ(events->heard, (Strings{"resize 62", "add 0"}));
}

TEST_F(PickerTextFieldTest, BackspaceSelectsTheLastCellThenRemovesIt) {
  auto field = editingField();
  // Backspace on an empty field without cells is allowed: nothing to select.
  ScreenDriver::deleteBackward();
  EXPECT_EQ(field->selectedCell(), nullptr);

  field->addCellWithObject(textItem("Anna"));
  field->addCellWithObject(textItem("Bo"));
  EXPECT_EQ(field->text(), ULPickerTextField::kSpaceMarker);
  EXPECT_FALSE(field->hasText());

  ScreenDriver::deleteBackward();
  EXPECT_EQ(field->selectedCell(), field->cellViews().back());
  EXPECT_TRUE(field->cellViews().back()->selected());
  EXPECT_EQ(field->text(), ULPickerTextField::kAccentMarker);
  EXPECT_FALSE(field->hasText());

  ScreenDriver::deleteBackward();
  ASSERT_EQ(field->cellViews().size(), 1u);
  EXPECT_EQ(field->cellViews()[0]->label(), "Anna");
  EXPECT_EQ(field->selectedCell(), nullptr);
  EXPECT_EQ(field->text(), ULPickerTextField::kSpaceMarker);

  // Typing over a selected cell removes it and keeps the character.
  ScreenDriver::deleteBackward();
  ScreenDriver::typeText("B");
  EXPECT_TRUE(field->cellViews().empty());
  EXPECT_TRUE(field->hasText());
  EXPECT_EQ(field->searchText(), "B");
  EXPECT_EQ(events->heard, (Strings{"add 0", "add 1", "remove 1", "remove 0"}));
}

TEST_F(PickerTextFieldTest, ATapSelectsACellAndATapOnTheFieldOrTheEndOfEditingClearsIt) {
  auto field = editingField();
  field->addCellWithObject(textItem("Anna"));
  field->addCellWithObject(textItem("Bo"));
  window->layoutIfNeeded();
  ASSERT_TRUE(ScreenDriver::tapLabel("Anna"));
  EXPECT_EQ(field->selectedCell(), field->cellViews()[0]);
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(300, 30)));
  EXPECT_EQ(field->selectedCell(), nullptr);
  ASSERT_TRUE(ScreenDriver::tapLabel("Bo"));
  EXPECT_EQ(field->selectedCell(), field->cellViews()[1]);
  field->resignFirstResponder();
  EXPECT_EQ(field->selectedCell(), nullptr);
  EXPECT_FALSE(field->cellViews()[1]->selected());
}

TEST_F(PickerTextFieldTest, OnlyThatVeryObjectIsRemoved) {
  auto field = makeField();
  Value anna = textItem("Anna");
  field->addCellWithObject(anna);
  field->removeCellWithObject(textItem("Anna"));
  EXPECT_EQ(field->cellViews().size(), 1u);
  field->removeCellWithObject(anna);
  EXPECT_TRUE(field->cellViews().empty());
  EXPECT_EQ(events->heard, (Strings{"add 0", "remove 0"}));
}

TEST_F(PickerTextFieldTest, CellsWithoutObjectsAreNulls) {
  auto field = makeField();
  field->addCellWithObject(Value());
  field->addCellWithObject(Value());
  auto cells = field->cells();
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_TRUE(cells[0].isNull());
  EXPECT_TRUE(cells[1].isNull());
  // Without a label from the data source the cell shows the object's description.
  EXPECT_EQ(field->cellViews()[0]->label(), Value().description());
}

TEST_F(PickerTextFieldTest, AddingAndRemovingCellsSearchesTheEmptyTextTheMarkersAreNoText) {
  auto field = makeField();
  source->searches.clear();
  field->addCellWithObject(textItem("Anna"));
  field->removeAllCells();
  field->addCellWithObject(textItem("Bo"));
  field->removeCellWithObject(field->cells()[0]);
  EXPECT_EQ(source->searches, (Strings{"", "", ""}));
}

TEST_F(PickerTextFieldTest, AChosenResultBecomesACell) {
  auto field = editingField();
  ScreenDriver::typeText("An");
  MainLoop::pump();
  window->layoutIfNeeded();
  ASSERT_TRUE(field->isShowingSearchResults());
  ASSERT_TRUE(ScreenDriver::tapText("Andrew"));
  ASSERT_EQ(field->cellViews().size(), 1u);
  EXPECT_EQ(field->cellViews()[0]->label(), "Andrew");
  EXPECT_FALSE(field->hasText());
  MainLoop::pump();
  EXPECT_FALSE(field->isShowingSearchResults()) << "the empty search has no results";
}

}  // namespace
