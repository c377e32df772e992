/*
 * Reads any bytes as a keyed archive and, when the root is a table item, archives it again and
 * reads that archive back. The two items are compared through a text of their class and keyed
 * fields, and message times are compared with a tolerance. fields adds the keys of every item
 * class the item matches. sameTimestamp covers the date, which fields only marks as set or not. A
 * refusal to archive is excused only for an item holding a styled text, a control or a view.
 */
#include "tableitems/TableItemArchiveFuzzCheck.h"

#include <cmath>
#include <string_view>

#include "Foundation/NSClass.h"
#include "Foundation/NSKeyedArchiver.h"
#include "uilib/table/ULTableItem.h"

namespace {

// The keyed fields of an item, as one text to compare.
std::string fields(const ULTableItem& item) {
  // Every matching cast adds its keys in a fixed order, so two items of one class line up key by
  // key even where a key such as caption repeats.
  std::string out = item.objectClass().name();
  auto add = [&out](std::string_view key, std::string_view value) {
    out += "|";
    out += key;
    out += "=";
    out += value;
  };
  if (auto linked = dynamic_cast<const ULTableLinkedItem*>(&item)) {
    add("URL", linked->URL());
    add("accessoryURL", linked->accessoryURL());
  }
  if (auto text = dynamic_cast<const ULTableTextItem*>(&item)) add("text", text->text());
  if (auto caption = dynamic_cast<const ULTableCaptionItem*>(&item))
    add("caption", caption->caption());
  if (auto subtitle = dynamic_cast<const ULTableSubtitleItem*>(&item)) {
    add("subtitle", subtitle->subtitle());
    add("imageURL", subtitle->imageURL());
  }
  if (auto message = dynamic_cast<const ULTableMessageItem*>(&item)) {
    add("title", message->title());
    add("caption", message->caption());
    add("imageURL", message->imageURL());
    // Parts held by pointer only record whether they are set, so presence is compared, not
    // contents.
    add("timestamp", message->timestamp() ? "set" : "");
  }
  if (auto image = dynamic_cast<const ULTableImageItem*>(&item)) add("imageURL", image->imageURL());
  if (auto styled = dynamic_cast<const ULTableStyledTextItem*>(&item))
    add("text", styled->text() ? "set" : "");
  if (auto control = dynamic_cast<const ULTableControlItem*>(&item)) {
    add("caption", control->caption());
    add("control", control->control() ? "set" : "");
  }
  if (auto view = dynamic_cast<const ULTableViewItem*>(&item)) {
    add("caption", view->caption());
    add("view", view->view() ? "set" : "");
  }
  return out;
}

// Archives keep dates as seconds from 2001, so a date may come back a rounding step away.
bool sameTimestamp(const ULTableItem& a, const ULTableItem& b) {
  auto ma = dynamic_cast<const ULTableMessageItem*>(&a);
  auto mb = dynamic_cast<const ULTableMessageItem*>(&b);
  // Unless both are message items with a time, nothing is left to compare here, since fields
  // already compares whether a time is set.
  if (!ma || !mb || !ma->timestamp() || !mb->timestamp()) return true;
  double x = ma->timestamp()->secondsSince1970, y = mb->timestamp()->secondsSince1970;
  if (x == y) return true;
  // Two NaN times count as equal, but a NaN against a number does not.
  if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
  // The tolerance is a millisecond plus a relative part: at x = 1e9 seconds it is 1e-3 + 1e-3, so
  // two milliseconds.
  return std::fabs(x - y) <= 1e-3 + 1e-12 * std::fabs(x);
}

}  // namespace

std::string tableItemArchiveFuzzCheck(const uint8_t* data, size_t size) {
  Value root = NSKeyedUnarchiver::unarchiveObjectWithData(
      std::string_view(reinterpret_cast<const char*>(data), size));
  // Bytes that do not decode, or that decode to anything but a table item, pass: only items are
  // checked.
  if (root.isNil()) return "";
  if (!root.isObject()) return "";  // a plain value at the root: no item, nothing to check
  auto item = root.object<ULTableItem>();
  if (!item) return "";
  // Only a styled text's own parts may refuse to archive; an item's keyed fields never do.
  auto again = NSKeyedArchiver::archivedDataWithRootObject(root);
  if (!again) {
    auto styled = std::dynamic_pointer_cast<ULTableStyledTextItem>(item);
    auto control = std::dynamic_pointer_cast<ULTableControlItem>(item);
    auto view = std::dynamic_pointer_cast<ULTableViewItem>(item);
    if ((styled && styled->text()) || (control && control->control()) || (view && view->view()))
      return "";
    return "an unarchived item that does not archive again";
  }
  Value back = NSKeyedUnarchiver::unarchiveObjectWithData(*again);
  // Unlike the first read, a second archive that comes back as nil or as a non-item is a fault.
  auto second = back.isObject() ? back.object<ULTableItem>() : nullptr;
  if (!second) return "an item's archive that does not read back as an item";
  if (fields(*second) != fields(*item))
    return "an item that changed through a second archive: " + fields(*item) + " became " +
           fields(*second);
  if (!sameTimestamp(*item, *second)) return "a message item whose time moved through an archive";
  return "";
}
