// The cells of library tables in a plain table 320 wide, with fixed text metrics (the table font
// is bold 17: 8.5 points a Latin character, 21 a line) and the default style sheet.
#include <string>

#include "TableTestSupport.h"
#include "UIKit/UISwitch.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIViewController.h"
#include "uilib/styledtext/ULStyledText.h"
#include "uilib/table/ULTableItemCell.h"
#include "uilib/views/ULTextEditor.h"

namespace {

// The table is plain and 320 wide. Every row width and text wrap below is measured from that 320.
class TableItemCellTest : public TableTest {
 protected:
  UITableView table{CGRectMake(0, 0, 320, 480)};

  // Builds a cell 320 wide at the given height, hands it the object, then forces layout so the
  // frames checked afterwards are final.
  template <class Cell>
  std::shared_ptr<Cell> cellFor(const std::shared_ptr<NSObject>& object, CGFloat height = 44) {
    auto cell = std::make_shared<Cell>();
    cell->setFrame(CGRectMake(0, 0, 320, height));
    cell->setObject(Value(object));
    cell->layoutIfNeeded();
    return cell;
  }
};

TEST_F(TableItemCellTest, TextRowsAreTheirWrappedTextPlusPaddingCappedAt2000) {
  auto height = [&](const std::shared_ptr<ULTableTextItem>& item) {
    return ULTableTextItemCell::rowHeightForObject(table,
                                                   Value(std::static_pointer_cast<NSObject>(item)));
  };
  // Padding alone makes 20, 10 above and 10 below, so empty text still gives a 20-point row and
  // each line of text adds 21.
  EXPECT_EQ(height(ULTableTextItem::itemWithText("")), 20);
  EXPECT_EQ(height(ULTableTextItem::itemWithText("short")), 21 + 20);
  // 300 points wide: 35 characters a line.
  EXPECT_EQ(height(ULTableTextItem::itemWithText(std::string(36, 'x'))), 2 * 21 + 20);
  std::string longText;
  // 2000 repeats of a five-character word make 10000 characters, far past the cap, so the row is
  // 2000 of text plus the 20 of padding.
  for (int i = 0; i < 2000; ++i) longText += "word ";
  EXPECT_EQ(height(ULTableTextItem::itemWithText(longText)), 2020);

  // The same 36-character rule would not wrap 33 characters in a plain table; here 280 ÷ 8.5 ≈
  // 32.9 makes 33 characters two lines.
  UITableView grouped(CGRectMake(0, 0, 320, 480), UITableViewStyle::Grouped);
  // Grouped: 10 of margin on each side leaves 280, 32 characters a line.
  EXPECT_EQ(ULTableTextItemCell::rowHeightForObject(
                grouped, Value(std::static_pointer_cast<NSObject>(
                             ULTableTextItem::itemWithText(std::string(33, 'x'))))),
            2 * 21 + 20);
}

class PushedScreen : public UIViewController {
  NS_CLASS(PushedScreen, UIViewController)
};

}  // namespace

NS_CLASS_IMPLEMENTATION(PushedScreen) {}

namespace {

TEST_F(TableItemCellTest, TheAccessoryFollowsTheURLAndItsWayOfOpening) {
  // All three URLs open the same screen and differ only in how they open: pushed, shared or modal.
  auto& map = ULNavigator::navigator()->URLMap();
  map.fromToViewController("zept-demo://pushed", &PushedScreen::classObject());
  map.fromToSharedViewController("zept-demo://shared", &PushedScreen::classObject());
  map.fromToModalViewController("zept-demo://modal", &PushedScreen::classObject());

  struct Case {
    const char* URL;
    const char* accessoryURL;
    UITableViewCellAccessoryType accessory;
    bool selectable;
  };
  // Pushed and shared URLs get a disclosure indicator, a modal one gets none, and a modal one with
  // an accessory URL gets a detail button. Any non-empty URL, even an unmapped one, keeps the row
  // selectable; only the empty URL turns selection off.
  const Case cases[] = {
      {"zept-demo://pushed", "", UITableViewCellAccessoryType::DisclosureIndicator, true},
      {"zept-demo://shared", "", UITableViewCellAccessoryType::DisclosureIndicator, true},
      {"zept-demo://modal", "", UITableViewCellAccessoryType::None, true},
      {"zept-demo://modal", "zept-demo://more",
       UITableViewCellAccessoryType::DetailDisclosureButton, true},
      {"zept-demo://unmapped", "", UITableViewCellAccessoryType::None, true},
      {"", "", UITableViewCellAccessoryType::None, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.URL) + " " + c.accessoryURL);
    auto cell =
        cellFor<ULTableTextItemCell>(ULTableTextItem::itemWithText("Row", c.URL, c.accessoryURL));
    EXPECT_EQ(cell->accessoryType(), c.accessory);
    EXPECT_EQ(cell->selectionStyle() != UITableViewCellSelectionStyle::None, c.selectable);
  }

  // A delegate and a selector make a row that opens something.
  auto target = std::make_shared<NSObject>();
  // No URL here: the weak delegate and the selector alone are enough to give the row a disclosure
  // indicator.
  auto item = ULTableTextItem::itemWithText("Row", std::weak_ptr<NSObject>(target),
                                            Selector("tapped:", target, [](const Value&) {}));
  auto cell = cellFor<ULTableTextItemCell>(item);
  EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryType::DisclosureIndicator);
  EXPECT_EQ(cell->object().object<ULTableTextItem>(), item);
}

TEST_F(TableItemCellTest, TextCellsTakeTheLookOfTheirItemsClassAndFillTheRowLessPadding) {
  auto button = cellFor<ULTableTextItemCell>(ULTableTextItem::itemWithText<ULTableButton>("Go"));
  EXPECT_EQ(button->textLabel()->textAlignment(), UITextAlignmentCenter);
  EXPECT_EQ(button->accessoryType(), UITableViewCellAccessoryType::None);
  EXPECT_NE(button->selectionStyle(), UITableViewCellSelectionStyle::None);
  EXPECT_EQ(button->textLabel()->text(), "Go");
  // The label fills the 44-point row less the padding of 10: 320 − 20 = 300 wide and 44 − 20 = 24
  // high.
  EXPECT_EQ(button->textLabel()->frame(), CGRectMake(10, 10, 300, 24));

  auto gray = cellFor<ULTableTextItemCell>(ULTableTextItem::itemWithText<ULTableGrayTextItem>("g"));
  // The gray item takes its colour and point size from the global style sheet, looked up by name
  // through performSelector.
  auto sheet = ULStyleSheet::globalStyleSheet();
  EXPECT_TRUE(gray->textLabel()->textColor()->isEqual(
      *sheet->performSelector("tableSubTextColor").object<UIColor>()));
  EXPECT_EQ(gray->textLabel()->font()->pointSize(),
            sheet->performSelector("font").object<UIFont>()->pointSize());
}

TEST_F(TableItemCellTest, MessageLabelsStartAt10WithoutAPictureAnd46WithOne) {
  auto plain = cellFor<ULTableMessageItemCell>(
      ULTableMessageItem::itemWithTitle("Title", "Caption", "Body", std::nullopt, "", ""), 90);
  // A nil object still gives 90, so the message row height does not depend on its item.
  EXPECT_EQ(ULTableMessageItemCell::rowHeightForObject(table, Value()), 90);
  EXPECT_EQ(plain->titleLabel()->frame().origin.x, 10);
  EXPECT_EQ(plain->titleLabel()->frame().origin.y, 6);
  EXPECT_EQ(plain->captionLabel()->frame().origin.x, 10);
  EXPECT_EQ(plain->detailTextLabel()->frame().origin.x, 10);
  // The caption starts right under the title, whose top is 6.
  EXPECT_EQ(plain->captionLabel()->frame().origin.y, plain->titleLabel()->frame().size.height + 6);

  auto pictured = cellFor<ULTableMessageItemCell>(
      ULTableMessageItem::itemWithTitle("Title", "Caption", "Body", NSDateValue{1367373600},
                                        "http://127.0.0.1:1/a.png", ""),
      90);
  // The picture is 34 square at 6,6, so the labels move to 6 + 34 + 6 = 46.
  EXPECT_EQ(pictured->imageView2()->frame(), CGRectMake(6, 6, 34, 34));
  EXPECT_EQ(pictured->titleLabel()->frame().origin.x, 46);
  EXPECT_EQ(pictured->captionLabel()->frame().origin.x, 46);
  EXPECT_EQ(pictured->detailTextLabel()->frame().origin.x, 46);
  // The timestamp sits at the right end of the title's line, which gives way to it.
  CGRect stamp = pictured->timestampLabel()->frame();
  EXPECT_FALSE(pictured->timestampLabel()->text().empty());
  EXPECT_EQ(stamp.origin.x + stamp.size.width, 320 - 6);
  EXPECT_EQ(stamp.origin.y, pictured->titleLabel()->frame().origin.y);
  // The title's width is the row less its 46 start, less the timestamp's width and a gap of 12.
  EXPECT_EQ(pictured->titleLabel()->frame().size.width, 320 - 46 - (stamp.size.width + 12));
}

TEST_F(TableItemCellTest, AnImageNotYetCachedReserves50By50) {
  auto item = ULTableImageItem::itemWithTextImageURL("Photo", "http://127.0.0.1:1/p.png");
  Value object(std::static_pointer_cast<NSObject>(item));
  // The URL points at a port with nothing behind it, so no image is cached and 50 × 50 is held for
  // it. That makes the row 50 + 20 = 70 and puts the text at 10 + 50 + 12 = 72.
  EXPECT_EQ(ULTableImageItemCell::imageSizeForItem(*item), CGSizeMake(50, 50));
  EXPECT_EQ(ULTableImageItemCell::rowHeightForObject(table, object), 50 + 20);
  auto cell = cellFor<ULTableImageItemCell>(item, 70);
  EXPECT_EQ(cell->imageView2()->frame(), CGRectMake(10, 10, 50, 50));
  EXPECT_EQ(cell->textLabel()->frame().origin.x, 50 + 10 + 12);

  auto bare = ULTableImageItem::itemWithTextImageURL("No picture", "");
  // With no URL and no default image nothing is reserved, so the text takes the full 300 × 24 and
  // the image view collapses to zero.
  EXPECT_EQ(ULTableImageItemCell::imageSizeForItem(*bare), CGSizeZero);
  auto bareCell = cellFor<ULTableImageItemCell>(bare);
  EXPECT_EQ(bareCell->textLabel()->frame(), CGRectMake(10, 10, 300, 24));
  EXPECT_EQ(bareCell->imageView2()->frame(), CGRectZero);

  // With a default image of 30 × 80, its 80-point height plus padding sets the row.
  auto pictured =
      ULTableImageItem::itemWithTextImageURL("Has one", "", blankImage(CGSizeMake(30, 80)));
  EXPECT_EQ(ULTableImageItemCell::rowHeightForObject(
                table, Value(std::static_pointer_cast<NSObject>(pictured))),
            80 + 20);
}

TEST_F(TableItemCellTest, SubtitleRowsCentreTextAndSubtitleAndTheMoreButtonIsAtLeast66) {
  auto item = ULTableSubtitleItem::itemWithTextSubtitle("Author", "What they said");
  Value object(std::static_pointer_cast<NSObject>(item));
  // ulLineHeight of tableFont (bold 17) 18, + 20; of font (14) 15 more.
  EXPECT_EQ(ULTableSubtitleItemCell::rowHeightForObject(table, object), 18 + 20 + 15);
  // The two lines together are 18 + 15 = 33, centred in 59 at 13, so the subtitle's top is 13 + 18
  // = 31.
  auto cell = cellFor<ULTableSubtitleItemCell>(item, 59);
  // Centred together: (59 − 33) ÷ 2 = 13 down, the subtitle right under the text.
  EXPECT_EQ(cell->textLabel()->frame().origin, CGPointMake(10, 13));
  EXPECT_NEAR(cell->textLabel()->frame().size.height, 18, 1e-9);
  EXPECT_NEAR(cell->subtitleLabel()->frame().origin.y, 31, 1e-9);
  EXPECT_NEAR(cell->subtitleLabel()->frame().size.height, 15, 1e-9);
  // The subtitle is 320 − 65 = 255 wide.
  EXPECT_EQ(cell->subtitleLabel()->frame().size.width, 320 - 65);

  auto more = ULTableSubtitleItem::itemWithTextSubtitle<ULTableMoreButton>("More", "");
  more->setIsLoading(true);
  Value moreObject(std::static_pointer_cast<NSObject>(more));
  // The subtitle is empty, yet the More row still measures 66, the least this cell allows.
  EXPECT_EQ(ULTableMoreButtonCell::rowHeightForObject(table, moreObject), 66);
  auto moreCell = cellFor<ULTableMoreButtonCell>(more, 66);
  // Loading was set on the item before the cell got it, so the cell and its indicator are already
  // animating. The text starts at 40, to the right of the indicator.
  EXPECT_TRUE(moreCell->animating());
  EXPECT_TRUE(moreCell->activityIndicatorView()->isAnimating());
  EXPECT_EQ(moreCell->textLabel()->frame().origin.x, 40);
  EXPECT_EQ(moreCell->accessoryType(), UITableViewCellAccessoryType::None);
}

TEST_F(TableItemCellTest, ControlsSitBesideTheirCaptionAndASwitchWithoutOneAtTheRightEnd) {
  auto toggle = std::make_shared<UISwitch>();
  auto item = ULTableControlItem::itemWithCaption("", toggle);
  Value object(std::static_pointer_cast<NSObject>(item));
  EXPECT_EQ(ULTableControlCell::rowHeightForObject(table, object), 44);
  auto cell = cellFor<ULTableControlCell>(item);
  // With no caption the switch's right edge is at 320 − 8, and it is centred on the row's middle,
  // 22, rounded down.
  EXPECT_EQ(toggle->frame().origin.x + toggle->frame().size.width, 320 - 8);
  EXPECT_EQ(toggle->frame().origin.y, std::floor(22 - UISwitch::kHeight / 2));
  EXPECT_EQ(cell->object().object<ULTableControlItem>(), item);
  EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyle::None);

  // A bare text field, with its padding respected: 8 in, 8 short of the end.
  auto field = std::make_shared<UITextField>();
  // The text field is handed to the cell directly rather than in an item, and the cell still keeps
  // it as its object.
  auto fieldCell = cellFor<ULTableControlCell>(field);
  EXPECT_EQ(fieldCell->object().object<UITextField>(), field);
  EXPECT_EQ(field->frame().origin.x, 8);
  EXPECT_EQ(field->frame().size.width, 320 - 8);
  EXPECT_EQ(ULTableControlCell::rowHeightForObject(
                table, Value(std::static_pointer_cast<NSObject>(field))),
            44);

  // A growing editor fills the row less 2 and 4.
  auto editor = std::make_shared<ULTextEditor>(CGRectZero);
  editor->setFont(UIFont::systemFontOfSize(20));
  // Each line is 0.8 × 20 + 0.2 × 20 + 1 = 21, and five lines make a row of 105.
  EXPECT_EQ(ULTableControlCell::rowHeightForObject(
                table, Value(std::static_pointer_cast<NSObject>(editor))),
            5 * (0.8 * 20 + 0.2 * 20 + 1));
  auto editorCell = cellFor<ULTableControlCell>(editor, 105);
  // In a 105-point row: x 2, 320 − 4 = 316 wide; y 4, 105 − 8 = 97 high.
  EXPECT_EQ(editor->frame(), CGRectMake(2, 4, 316, 97));

  // Another object takes the previous control out of the row.
  editorCell->setObject(Value(std::static_pointer_cast<NSObject>(toggle)));
  EXPECT_FALSE(editor->superview());
}

TEST_F(TableItemCellTest, AFlushViewFillsTheRowAndTheActivityRowShowsItsText) {
  auto view = std::make_shared<UIView>();
  auto item = ULTableViewItem::itemWithCaption("Caption", view);
  auto cell = cellFor<ULTableFlushViewCell>(item);
  // A flush view takes the whole row, 320 × 44 at the origin, with no padding.
  EXPECT_EQ(view->frame(), CGRectMake(0, 0, 320, 44));
  EXPECT_EQ(cell->object().object<ULTableViewItem>(), item);
  EXPECT_EQ(item->caption(), "Caption");

  auto activity = cellFor<ULTableActivityItemCell>(ULTableActivityItem::itemWithText("Loading..."));
  EXPECT_EQ(activity->activityLabel()->text(), "Loading...");
  // The activity label likewise fills the whole row.
  EXPECT_EQ(activity->activityLabel()->frame(), CGRectMake(0, 0, 320, 44));
}

}  // namespace

namespace {

TEST_F(TableItemCellTest, CaptionRowsPutTheCaptionInANarrowColumnBesideTheWrappedText) {
  // The text (bold 15, 7.5 a character) wraps in 320 − (20 + 87) = 213: 28 characters a line.
  auto item = ULTableCaptionItem::itemWithTextCaption(std::string(29, 'x'), "Name");
  Value object(std::static_pointer_cast<NSObject>(item));
  // Two lines of 18 plus 20 of padding make 56. The caption column is 75 wide from x 10, and the
  // text starts at 97 with 320 − 107 = 213 of width and 36, two lines, of height.
  EXPECT_EQ(ULTableCaptionItemCell::rowHeightForObject(table, object), 2 * 18 + 20);
  auto cell = cellFor<ULTableCaptionItemCell>(item, 56);
  EXPECT_EQ(cell->captionLabel()->text(), "Name");
  EXPECT_EQ(cell->captionLabel()->textAlignment(), UITextAlignmentRight);
  EXPECT_EQ(cell->captionLabel()->frame().origin, CGPointMake(10, 10));
  EXPECT_EQ(cell->captionLabel()->frame().size.width, 75);
  EXPECT_EQ(cell->detailTextLabel()->frame(), CGRectMake(97, 10, 320 - 107, 36));
}

TEST_F(TableItemCellTest, SubtextRowsStackTheTextOverItsCaption) {
  auto item = ULTableCaptionItem::itemWithTextCaption<ULTableSubtextItem>("Text", "under it");
  Value object(std::static_pointer_cast<NSObject>(item));
  // tableFont 17 measures 21, font 14 measures 17.
  EXPECT_EQ(ULTableSubtextItemCell::rowHeightForObject(table, object), 21 + 17 + 20);
  auto cell = cellFor<ULTableSubtextItemCell>(item, 58);
  EXPECT_EQ(cell->detailTextLabel()->frame().origin, CGPointMake(10, 10));
  EXPECT_EQ(cell->captionLabel()->frame().origin.x, 10);
  EXPECT_EQ(cell->captionLabel()->frame().origin.y,
            10 + cell->detailTextLabel()->frame().size.height);
  EXPECT_EQ(cell->captionLabel()->text(), "under it");
}

TEST_F(TableItemCellTest, StyledTextRowsAreTheTextsHeightWithPaddingAndMargin) {
  auto text = ULStyledText::textFromXHTML("plain words");
  auto item = ULTableStyledTextItem::itemWithText(text);
  item->setMargin(UIEdgeInsetsMake(1, 2, 3, 4));
  Value object(std::static_pointer_cast<NSObject>(item));
  // Measuring the row also sets the text's font and width, which is why the assertions below can
  // read them from the text.
  CGFloat height = ULStyledTextTableItemCell::rowHeightForObject(table, object);
  // Without a font of its own it takes the sheet's, laid out at 320 − 12 − 6.
  ASSERT_TRUE(text->font());
  EXPECT_EQ(text->font()->pointSize(), 14);
  // 12 of padding plus the margin's sides, 2 + 4, come off the 320.
  EXPECT_EQ(text->width(), 320 - 12 - 6);
  // The height adds 12 of padding and the margin's top and bottom, 1 + 3.
  EXPECT_EQ(height, text->height() + 12 + 4);
  auto cell = cellFor<ULStyledTextTableItemCell>(item, height);
  EXPECT_EQ(cell->label()->text(), text);
  // The label is inset only by the margin (left 2, top 1, 320 − 6 wide, height − 4); the padding
  // lies inside its frame.
  EXPECT_EQ(cell->label()->frame(), CGRectMake(2, 1, 314, height - 4));

  // A URL leaves room for the disclosure mark.
  auto linked =
      ULTableStyledTextItem::itemWithText(ULStyledText::textFromXHTML("x"), "zept-demo://x");
  ULStyledTextTableItemCell::rowHeightForObject(table,
                                                Value(std::static_pointer_cast<NSObject>(linked)));
  // With no margin set, the 23 taken off beside the 12 of padding leaves room for the disclosure
  // mark.
  EXPECT_EQ(linked->text()->width(), 320 - 12 - 23);

  auto bare = ULStyledText::textFromXHTML("bare");
  // A bare styled text is measured at the full 320 with no padding or margin, so the row is
  // exactly the text's height.
  EXPECT_EQ(ULStyledTextTableCell::rowHeightForObject(
                table, Value(std::static_pointer_cast<NSObject>(bare))),
            bare->height());
  EXPECT_EQ(bare->width(), 320);
}

TEST_F(TableItemCellTest, AReusedCellForgetsItsObjectAndTexts) {
  auto cell = cellFor<ULTableMessageItemCell>(
      ULTableMessageItem::itemWithTitle("Title", "Caption", "Body", NSDateValue{1367373600}, "",
                                        ""),
      90);
  // After reuse the cell holds no object and all four labels are empty, so no text from the
  // earlier message carries over.
  cell->prepareForReuse();
  EXPECT_TRUE(cell->object().isNil());
  EXPECT_EQ(cell->titleLabel()->text(), "");
  EXPECT_EQ(cell->timestampLabel()->text(), "");
  EXPECT_EQ(cell->captionLabel()->text(), "");
  EXPECT_EQ(cell->detailTextLabel()->text(), "");
}

}  // namespace
