// Row items through a keyed archive: what each class writes, what comes back, and what a key
// of the wrong kind reads as.
#include <gtest/gtest.h>

#include "Foundation/NSClass.h"
#include "Foundation/NSKeyedArchiver.h"
#include "TableTestSupport.h"
#include "uilib/table/ULTableItem.h"

namespace {

// Archives the item as the root object, then reads the data back and asks for it as T. It returns
// nullptr when archiving gives no data, so the callers' ASSERT_TRUE fails whether the write or the
// read went wrong.
template <class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& item) {
  auto data =
      NSKeyedArchiver::archivedDataWithRootObject(Value(std::static_pointer_cast<NSObject>(item)));
  if (!data) return nullptr;
  return NSKeyedUnarchiver::unarchiveObjectWithData(*data).template object<T>();
}

// Writes other kinds under the text item's keys.
class OddTextItem : public ULTableTextItem {
  NS_CLASS(OddTextItem, ULTableTextItem)

 public:
  // Replaces the whole encoding and never calls the base class, so these three keys are the only
  // ones written. The integer and the date sit under keys whose fields are strings, while
  // accessoryURL gets a string and serves as the control case.
  void encodeWithCoder(NSKeyedArchiver& coder) const override {
    coder.encodeObject(Value(42), "URL");
    coder.encodeObject(Value::date(5), "text");
    coder.encodeObject(Value("kept"), "accessoryURL");
  }
};

}  // namespace

NS_CLASS_IMPLEMENTATION(OddTextItem) {}

namespace {

TEST(TableItemArchive, EachClassKeepsItsKeyedFieldsAndItsClass) {
  // Every item here is built as a subclass, and roundTrip is typed by that subclass, so a non-null
  // result depends on the unarchived object converting back to the class it was written as.
  auto text = ULTableTextItem::itemWithText<ULTableLink>("Text", "zept-demo://a", "zept-demo://b");
  auto back = roundTrip(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text(), "Text");
  EXPECT_EQ(back->URL(), "zept-demo://a");
  EXPECT_EQ(back->accessoryURL(), "zept-demo://b");

  auto caption = ULTableCaptionItem::itemWithTextCaption<ULTableSubtextItem>("T", "C");
  auto captionBack = roundTrip(caption);
  ASSERT_TRUE(captionBack);
  EXPECT_EQ(captionBack->caption(), "C");
  EXPECT_EQ(captionBack->text(), "T");

  auto subtitle = ULTableSubtitleItem::itemWithTextSubtitle<ULTableMoreButton>(
      "More", "sub", "http://127.0.0.1/a.png", blankImage(CGSizeMake(2, 2)));
  // Loading is set before archiving and read back as false below, which shows the flag is not part
  // of the archive.
  subtitle->setIsLoading(true);
  auto subtitleBack = roundTrip(subtitle);
  ASSERT_TRUE(subtitleBack);
  EXPECT_EQ(subtitleBack->subtitle(), "sub");
  EXPECT_EQ(subtitleBack->imageURL(), "http://127.0.0.1/a.png");
  EXPECT_FALSE(subtitleBack->defaultImage());  // not archived
  EXPECT_FALSE(subtitleBack->isLoading());

  auto message = ULTableMessageItem::itemWithTitle("Title", "Caption", "Body", NSDateValue{1000},
                                                   "http://127.0.0.1/m.png", "zept-demo://m");
  auto messageBack = roundTrip(message);
  ASSERT_TRUE(messageBack);
  EXPECT_EQ(messageBack->title(), "Title");
  EXPECT_EQ(messageBack->caption(), "Caption");
  EXPECT_EQ(messageBack->text(), "Body");
  ASSERT_TRUE(messageBack->timestamp());
  EXPECT_EQ(messageBack->timestamp()->secondsSince1970, 1000);
  EXPECT_EQ(messageBack->imageURL(), "http://127.0.0.1/m.png");

  auto image = ULTableImageItem::itemWithTextImageURL<ULTableRightImageItem>("I", "http://x/i.png");
  auto imageBack = roundTrip(image);
  ASSERT_TRUE(imageBack);
  EXPECT_EQ(imageBack->imageURL(), "http://x/i.png");

  // The text goes in as "Loading" but comes back empty.
  auto activity = roundTrip(ULTableActivityItem::itemWithText("Loading"));
  ASSERT_TRUE(activity);
  EXPECT_EQ(activity->text(), "");  // the activity item keeps no key

  // A default-constructed item checks the empty case: no caption and no control are written, and
  // both read back as empty.
  auto empty = roundTrip(std::make_shared<ULTableControlItem>());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->caption(), "");
  EXPECT_FALSE(empty->control());
}

// Each key is checked against the kind its field expects. The integer under URL and the date under
// text both read as empty strings, while the matching string under accessoryURL survives.
TEST(TableItemArchive, AKeyHoldingAnotherKindThanItsFieldReadsAsAbsent) {
  auto odd = std::make_shared<OddTextItem>();
  auto back = roundTrip(odd);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->URL(), "");
  EXPECT_EQ(back->text(), "");
  EXPECT_EQ(back->accessoryURL(), "kept");
}

TEST(TableItemArchive, StyledTextItemsStartWithTheirMarginAndPadding) {
  // Built with a null text: the defaults are a zero margin and padding of 6 on every side, and
  // after the round trip the text is still null while the URL is kept.
  auto item = ULTableStyledTextItem::itemWithText(nullptr, "zept-demo://s");
  EXPECT_EQ(item->margin(), UIEdgeInsetsMake(0, 0, 0, 0));
  EXPECT_EQ(item->padding(), UIEdgeInsetsMake(6, 6, 6, 6));
  auto back = roundTrip(item);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->URL(), "zept-demo://s");
  EXPECT_FALSE(back->text());
}

}  // namespace
