// Replays the saved inputs of the table items' fuzz target through its own check, and runs the
// check over a fresh archive of every item class.
#include <gtest/gtest.h>

#include "Foundation/NSKeyedArchiver.h"
#include "TableTestSupport.h"
#include "support/FuzzCorpus.h"
#include "tableitems/TableItemArchiveFuzzCheck.h"
#include "uilib/table/ULTableItem.h"

namespace {

// Each input saved under the table_item_archive corpus directory goes through the same check the
// fuzz target runs. ZEPT_FUZZ_CORPUS must be a string literal, because it is joined to the path by
// literal concatenation.
TEST(TableItemCorpus, EverySavedFuzzInputPassesTheCheck) {
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/table_item_archive", tableItemArchiveFuzzCheck);
}

TEST(TableItemCorpus, AnArchiveOfEachItemClassPassesTheCheck) {
  // There is the base item and one item per subclass. The templated factory calls build the named
  // subclass from the parent factory's arguments. The empty strings and nullptr arguments put
  // empty fields into the archives.
  std::vector<std::shared_ptr<ULTableItem>> items = {
      std::make_shared<ULTableItem>(),
      ULTableTextItem::itemWithText("t", "zept-demo://a", "zept-demo://b"),
      ULTableTextItem::itemWithText<ULTableButton>("b"),
      ULTableTextItem::itemWithText<ULTableLink>("l"),
      ULTableTextItem::itemWithText<ULTableSummaryItem>("s"),
      ULTableTextItem::itemWithText<ULTableLongTextItem>("l"),
      ULTableTextItem::itemWithText<ULTableGrayTextItem>("g"),
      ULTableCaptionItem::itemWithTextCaption("t", "c"),
      ULTableCaptionItem::itemWithTextCaption<ULTableRightCaptionItem>("t", "c"),
      ULTableCaptionItem::itemWithTextCaption<ULTableSubtextItem>("t", "c"),
      ULTableSubtitleItem::itemWithTextSubtitle("t", "s", "http://x/i.png"),
      ULTableSubtitleItem::itemWithTextSubtitle<ULTableMoreButton>("m", ""),
      ULTableMessageItem::itemWithTitle("a", "b", "c", NSDateValue{12}, "http://x",
                                        "zept-demo://m"),
      ULTableImageItem::itemWithTextImageURL("i", "http://x/i.png"),
      ULTableImageItem::itemWithTextImageURL<ULTableRightImageItem>("r", ""),
      ULTableStyledTextItem::itemWithText(nullptr, "zept-demo://s"),
      ULTableActivityItem::itemWithText("a"),
      ULTableControlItem::itemWithCaption("c", nullptr),
      ULTableViewItem::itemWithCaption("v", nullptr),
  };
  for (const auto& item : items) {
    // Every failure inside the loop is reported with the item's class name, which shows which
    // archive failed.
    SCOPED_TRACE(item->objectClass().name());
    // The item is upcast to NSObject and wrapped in a Value, the root object the archiver takes.
    auto data = NSKeyedArchiver::archivedDataWithRootObject(
        Value(std::static_pointer_cast<NSObject>(item)));
    // ASSERT ends the whole test on a null archive, not only this iteration.
    ASSERT_TRUE(data);
    // The test requires the check to return empty text. Any other text is shown in the EXPECT_EQ
    // failure.
    EXPECT_EQ(
        tableItemArchiveFuzzCheck(reinterpret_cast<const uint8_t*>(data->data()), data->size()),
        "");
  }
}

}  // namespace
