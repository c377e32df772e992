/*
 * Archives and restores the table item classes, and holds the factories not defined inline. Each
 * encodeWithCoder calls its base's first and then writes its own fields, and each initWithCoder
 * reads back in the same order, so an item's archive carries every ancestor's keys. Strings are
 * written only when nonempty and read only when the stored value is a string; objects are written
 * only when present and read only when they are objects of the expected class, so a missing or
 * mistyped key leaves that field as the new item starts. The class registrations at the end expose
 * named properties for key-based access.
 */
#include "uilib/table/ULTableItem.h"

#include "Foundation/NSClass.h"

namespace {

// These strings are the archive's keys: renaming one makes existing archives read that field as
// absent.
constexpr const char* kURLKey = "URL";
constexpr const char* kAccessoryURLKey = "accessoryURL";
constexpr const char* kTextKey = "text";
constexpr const char* kCaptionKey = "caption";
constexpr const char* kSubtitleKey = "subtitle";
constexpr const char* kImageURLKey = "imageURL";
constexpr const char* kTitleKey = "title";
constexpr const char* kTimestampKey = "timestamp";
constexpr const char* kControlKey = "control";
constexpr const char* kViewKey = "view";

// Unset fields are not written.
void encodeString(NSKeyedArchiver& coder, const std::string& text, const char* key) {
  // An empty string writes nothing, so on decode its setter is not called and the field keeps the
  // new item's starting value.
  if (!text.empty()) coder.encodeObject(Value(text), key);
}

// A key holding anything but a text reads as absent.
void decodeString(const NSKeyedUnarchiver& coder, const char* key,
                  const std::function<void(std::string)>& set) {
  Value value = coder.decodeObjectForKey(key);
  if (value.isString()) set(std::string(value.string()));
}

template <class T>
void decodeObject(const NSKeyedUnarchiver& coder, const char* key,
                  const std::function<void(std::shared_ptr<T>)>& set) {
  // A key that is absent or holds a non-object leaves the setter uncalled.
  Value value = coder.decodeObjectForKey(key);
  if (!value.isObject()) return;
  // An object for which object<T>() yields null is skipped as well.
  if (auto object = value.object<T>()) set(std::move(object));
}

}  // namespace

void ULTableLinkedItem::encodeWithCoder(NSKeyedArchiver& coder) const {
  // Base first, so the URL keys sit beside every subclass's own keys.
  ULTableItem::encodeWithCoder(coder);
  encodeString(coder, URL_, kURLKey);
  encodeString(coder, accessoryURL_, kAccessoryURLKey);
}

void ULTableLinkedItem::initWithCoder(const NSKeyedUnarchiver& coder) {
  ULTableItem::initWithCoder(coder);
  decodeString(coder, kURLKey, [this](std::string s) { setURL(std::move(s)); });
  decodeString(coder, kAccessoryURLKey, [this](std::string s) { setAccessoryURL(std::move(s)); });
}

void ULTableTextItem::encodeWithCoder(NSKeyedArchiver& coder) const {
  ULTableLinkedItem::encodeWithCoder(coder);
  encodeString(coder, text_, kTextKey);
}

void ULTableTextItem::initWithCoder(const NSKeyedUnarchiver& coder) {
  ULTableLinkedItem::initWithCoder(coder);
  decodeString(coder, kTextKey, [this](std::string s) { setText(std::move(s)); });
}

void ULTableCaptionItem::encodeWithCoder(NSKeyedArchiver& coder) const {
  ULTableTextItem::encodeWithCoder(coder);
  encodeString(coder, caption_, kCaptionKey);
}

void ULTableCaptionItem::initWithCoder(const NSKeyedUnarchiver& coder) {
  ULTableTextItem::initWithCoder(coder);
  decodeString(coder, kCaptionKey, [this](std::string s) { setCaption(std::move(s)); });
}

void ULTableSubtitleItem::encodeWithCoder(NSKeyedArchiver& coder) const {
  ULTableTextItem::encodeWithCoder(coder);
  encodeString(coder, subtitle_, kSubtitleKey);
  encodeString(coder, imageURL_, kImageURLKey);
}

void ULTableSubtitleItem::initWithCoder(const NSKeyedUnarchiver& coder) {
  ULTableTextItem::initWithCoder(coder);
  decodeString(coder, kSubtitleKey, [this](std::string s) { setSubtitle(std::move(s)); });
  decodeString(coder, kImageURLKey, [this](std::string s) { setImageURL(std::move(s)); });
}

std::shared_ptr<ULTableMessageItem> ULTableMessageItem::itemWithTitle(
    std::string title, std::string caption, std::string text, std::optional<NSDateValue> timestamp,
    std::string imageURL, std::string URL) {
  // itemWithText sets the text and URL; the other fields follow, and the timestamp may be empty.
  auto item = itemWithText<ULTableMessageItem>(std::move(text), std::move(URL));
  item->setTitle(std::move(title));
  item->setCaption(std::move(caption));
  item->setTimestamp(timestamp);
  item->setImageURL(std::move(imageURL));
  return item;
}

void ULTableMessageItem::encodeWithCoder(NSKeyedArchiver& coder) const {
  ULTableTextItem::encodeWithCoder(coder);
  encodeString(coder, title_, kTitleKey);
  encodeString(coder, caption_, kCaptionKey);
  // The timestamp is stored as a date value only when present.
  if (timestamp_) coder.encodeObject(Value(*timestamp_), kTimestampKey);
  encodeString(coder, imageURL_, kImageURLKey);
}

void ULTableMessageItem::initWithCoder(const NSKeyedUnarchiver& coder) {
  ULTableTextItem::initWithCoder(coder);
  decodeString(coder, kTitleKey, [this](std::string s) { setTitle(std::move(s)); });
  decodeString(coder, kCaptionKey, [this](std::string s) { setCaption(std::move(s)); });
  // Read back only when the stored value is a date, rebuilt from its seconds; otherwise the
  // timestamp is left unset.
  if (Value date = coder.decodeObjectForKey(kTimestampKey); date.isDate())
    setTimestamp(NSDateValue{date.dateSeconds()});
  decodeString(coder, kImageURLKey, [this](std::string s) { setImageURL(std::move(s)); });
}

void ULTableImageItem::encodeWithCoder(NSKeyedArchiver& coder) const {
  ULTableTextItem::encodeWithCoder(coder);
  encodeString(coder, imageURL_, kImageURLKey);
}

void ULTableImageItem::initWithCoder(const NSKeyedUnarchiver& coder) {
  ULTableTextItem::initWithCoder(coder);
  decodeString(coder, kImageURLKey, [this](std::string s) { setImageURL(std::move(s)); });
}

std::shared_ptr<ULTableStyledTextItem> ULTableStyledTextItem::itemWithText(
    std::shared_ptr<ULStyledText> text, std::string URL, std::string accessoryURL) {
  // Sets text, URL and accessory URL through the setters, so empty strings are passed on as they
  // are.
  auto item = std::make_shared<ULTableStyledTextItem>();
  item->setText(std::move(text));
  item->setURL(std::move(URL));
  item->setAccessoryURL(std::move(accessoryURL));
  return item;
}

void ULTableStyledTextItem::encodeWithCoder(NSKeyedArchiver& coder) const {
  ULTableLinkedItem::encodeWithCoder(coder);
  // Stored as an object under the same text key the text items use for a string.
  if (text_) coder.encodeObject(Value(std::static_pointer_cast<NSObject>(text_)), kTextKey);
}

void ULTableStyledTextItem::initWithCoder(const NSKeyedUnarchiver& coder) {
  ULTableLinkedItem::initWithCoder(coder);
  // A string found under text is not an object and is ignored here.
  decodeObject<ULStyledText>(coder, kTextKey,
                             [this](std::shared_ptr<ULStyledText> t) { setText(std::move(t)); });
}

std::shared_ptr<ULTableActivityItem> ULTableActivityItem::itemWithText(std::string text) {
  auto item = std::make_shared<ULTableActivityItem>();
  // Only the text is set.
  item->setText(std::move(text));
  return item;
}

std::shared_ptr<ULTableControlItem> ULTableControlItem::itemWithCaption(
    std::string caption, std::shared_ptr<UIControl> control) {
  auto item = std::make_shared<ULTableControlItem>();
  item->setCaption(std::move(caption));
  item->setControl(std::move(control));
  return item;
}

void ULTableControlItem::encodeWithCoder(NSKeyedArchiver& coder) const {
  // Based directly on ULTableItem, so no URL keys are written.
  ULTableItem::encodeWithCoder(coder);
  encodeString(coder, caption_, kCaptionKey);
  // The control is archived as an object, and restored only when it decodes as a UIControl.
  if (control_)
    coder.encodeObject(Value(std::static_pointer_cast<NSObject>(control_)), kControlKey);
}

void ULTableControlItem::initWithCoder(const NSKeyedUnarchiver& coder) {
  ULTableItem::initWithCoder(coder);
  decodeString(coder, kCaptionKey, [this](std::string s) { setCaption(std::move(s)); });
  decodeObject<UIControl>(coder, kControlKey,
                          [this](std::shared_ptr<UIControl> c) { setControl(std::move(c)); });
}

std::shared_ptr<ULTableViewItem> ULTableViewItem::itemWithCaption(std::string caption,
                                                                  std::shared_ptr<UIView> view) {
  auto item = std::make_shared<ULTableViewItem>();
  item->setCaption(std::move(caption));
  item->setView(std::move(view));
  return item;
}

void ULTableViewItem::encodeWithCoder(NSKeyedArchiver& coder) const {
  ULTableItem::encodeWithCoder(coder);
  encodeString(coder, caption_, kCaptionKey);
  // The view is archived as an object, and restored only when it decodes as a UIView.
  if (view_) coder.encodeObject(Value(std::static_pointer_cast<NSObject>(view_)), kViewKey);
}

void ULTableViewItem::initWithCoder(const NSKeyedUnarchiver& coder) {
  ULTableItem::initWithCoder(coder);
  decodeString(coder, kCaptionKey, [this](std::string s) { setCaption(std::move(s)); });
  decodeObject<UIView>(coder, kViewKey,
                       [this](std::shared_ptr<UIView> v) { setView(std::move(v)); });
}

NS_CLASS_IMPLEMENTATION(ULTableItem) {}
// Each registration maps a property name to its getter and setter; an empty block adds no
// properties.
NS_CLASS_IMPLEMENTATION(ULTableLinkedItem) {
  c.property("URL", &ULTableLinkedItem::URL, &ULTableLinkedItem::setURL);
  c.property("accessoryURL", &ULTableLinkedItem::accessoryURL, &ULTableLinkedItem::setAccessoryURL);
}
NS_CLASS_IMPLEMENTATION(ULTableTextItem) {
  c.property("text", &ULTableTextItem::text, &ULTableTextItem::setText);
}
NS_CLASS_IMPLEMENTATION(ULTableButton) {}
NS_CLASS_IMPLEMENTATION(ULTableLink) {}
NS_CLASS_IMPLEMENTATION(ULTableSummaryItem) {}
NS_CLASS_IMPLEMENTATION(ULTableLongTextItem) {}
NS_CLASS_IMPLEMENTATION(ULTableGrayTextItem) {}
NS_CLASS_IMPLEMENTATION(ULTableCaptionItem) {
  c.property("caption", &ULTableCaptionItem::caption, &ULTableCaptionItem::setCaption);
}
NS_CLASS_IMPLEMENTATION(ULTableRightCaptionItem) {}
NS_CLASS_IMPLEMENTATION(ULTableSubtextItem) {}
NS_CLASS_IMPLEMENTATION(ULTableSubtitleItem) {
  c.property("subtitle", &ULTableSubtitleItem::subtitle, &ULTableSubtitleItem::setSubtitle);
  c.property("imageURL", &ULTableSubtitleItem::imageURL, &ULTableSubtitleItem::setImageURL);
}
NS_CLASS_IMPLEMENTATION(ULTableMoreButton) {}
// Timestamp and image URL are archived but not registered here.
NS_CLASS_IMPLEMENTATION(ULTableMessageItem) {
  c.property("title", &ULTableMessageItem::title, &ULTableMessageItem::setTitle);
  c.property("caption", &ULTableMessageItem::caption, &ULTableMessageItem::setCaption);
}
NS_CLASS_IMPLEMENTATION(ULTableImageItem) {
  c.property("imageURL", &ULTableImageItem::imageURL, &ULTableImageItem::setImageURL);
}
NS_CLASS_IMPLEMENTATION(ULTableRightImageItem) {}
// No properties are registered; the styled text is reached through its accessors.
NS_CLASS_IMPLEMENTATION(ULTableStyledTextItem) {}
NS_CLASS_IMPLEMENTATION(ULTableActivityItem) {
  c.property("text", &ULTableActivityItem::text, &ULTableActivityItem::setText);
}
NS_CLASS_IMPLEMENTATION(ULTableControlItem) {
  c.property("caption", &ULTableControlItem::caption, &ULTableControlItem::setCaption);
}
NS_CLASS_IMPLEMENTATION(ULTableViewItem) {
  c.property("caption", &ULTableViewItem::caption, &ULTableViewItem::setCaption);
}
