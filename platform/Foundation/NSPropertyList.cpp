/*
 * Turns Values into property-list bytes and back. Binary output comes straight from
 * writeBinaryPropertyList; XML output first goes through those binary bytes into libplist's tree,
 * which then writes the XML. Reading picks the binary or the XML reader from the data's first
 * bytes. The other functions check the strings, keys, dates and keyed-archive UIDs that a property
 * list can hold, compare two lists deeply, and load or save lists as files.
 */
#include "Foundation/NSPropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "Foundation/NSDate.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPropertyListRead.h"
#include "Foundation/NSString.h"

namespace {

// The one description given for every failure to read, whatever the cause.
constexpr const char* kCorruptText =
    "The data couldn\u2019t be read because it isn\u2019t in the correct format.";

// Lets PlistPtr free a libplist tree on every return path.
struct PlistFree {
  void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

NSErrorPtr plistError(long code, std::string text) {
  return NSError::withDescription(NSCocoaErrorDomain, code, std::move(text));
}

// The library's tree of a property list, read from the binary form written here: the library
// makes each array it reads at once, where one built item by item grows the array's index a
// step at a time (a copy of the whole index every 128 items, so that an array of n items costs
// n²/128 pointer copies, and a sanitizer's realloc copies every time).  Null, with why, for a
// value no property list holds.
plist_t treeOf(const Value& v, std::string& why) {
  std::optional<std::string> bytes = writeBinaryPropertyList(v, why);
  if (!bytes) return nullptr;
  // plist_from_bin takes a 32-bit length, so anything longer would be cut short when cast.
  if (bytes->size() > std::numeric_limits<uint32_t>::max()) {
    why = "a property list of more than 4 GB is not supported";
    return nullptr;
  }
  plist_t tree = nullptr;
  plist_from_bin(bytes->data(), uint32_t(bytes->size()), &tree);
  // plist_from_bin leaves the tree null when it cannot parse the bytes.
  if (!tree) why = "the property list could not be built";
  return tree;
}

}  // namespace

// A UID is a dictionary of exactly one entry, kPropertyListUIDKey, whose integer fits
// 0…UINT32_MAX: Int −1 and UInt 2³² give nullopt, UInt 5 gives 5.
std::optional<uint64_t> keyedArchiveUID(const Value& v) {
  const ValueDictionary& d = v.dictionary();
  if (!d || d->count() != 1) return std::nullopt;
  const Value& n = d->objectRefForKey(kPropertyListUIDKey);
  if (n.kind() != Value::Kind::Int && n.kind() != Value::Kind::UInt) return std::nullopt;
  if (n.kind() == Value::Kind::Int && n.longLongValue() < 0) return std::nullopt;
  unsigned long long u = n.unsignedLongLongValue();
  if (u > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return uint64_t(u);
}

bool propertyListTextWritable(std::string_view text, std::string& why) {
  // Neither format as written here can carry a NUL inside a string, and the binary one would
  // store text that is not UTF-8 as an empty string.
  if (text.find('\0') != std::string_view::npos) {
    why = "a string holding a NUL character is not supported";
    return false;
  }
  if (!isValidUTF8(text)) {
    why = "a string that is not UTF-8 text is not supported";
    return false;
  }
  return true;
}

// Keys follow the same rules as strings but get one combined message.
bool propertyListKeyWritable(std::string_view key, std::string& why) {
  if (key.find('\0') != std::string_view::npos || !isValidUTF8(key)) {
    why = "a key that is not UTF-8 text without NUL is not supported";
    return false;
  }
  return true;
}

// Splits the date, offset by NSTimeIntervalSince1970, into whole seconds and microseconds that fit
// int32_t.
std::optional<PropertyListDateParts> propertyListDateParts(const Value& date, std::string& why) {
  double since2001 = date.dateSeconds() - NSTimeIntervalSince1970;
  // Floor, not truncation, keeps the microseconds non-negative: −1.25 gives whole −2 and 750000
  // µs.
  double whole = std::floor(since2001);
  // NaN and infinities fail here too, because isfinite is checked before any cast.
  if (!std::isfinite(since2001) || whole < double(std::numeric_limits<int32_t>::min()) ||
      whole > double(std::numeric_limits<int32_t>::max())) {
    why = "date " + date.description() + " is beyond the property-list date range";
    return std::nullopt;
  }
  int32_t usec = int32_t(std::lround((since2001 - whole) * 1e6));
  int32_t sec = int32_t(whole);
  // Rounding can reach a full second: 10.9999996 gives 10 s and 1000000 µs, which carries to 11 s
  // and 0 µs.
  if (usec >= 1000000) {
    // At the largest second there is nothing to carry into, so the microseconds are clamped
    // instead.
    if (sec == std::numeric_limits<int32_t>::max()) {
      usec = 999999;
    } else {
      ++sec;
      usec -= 1000000;
    }
  }
  return PropertyListDateParts{sec, usec};
}

// Validity means the binary writer accepts the value; its bytes are thrown away.
bool NSPropertyListSerialization::propertyList(const Value& plist) {
  std::string why;
  return writeBinaryPropertyList(plist, why).has_value();
}

std::optional<std::string> NSPropertyListSerialization::dataWithPropertyList(
    const Value& plist, NSPropertyListFormat format, NSErrorPtr* error) {
  std::string why;
  auto invalid = [&]() -> std::optional<std::string> {
    if (error)
      *error =
          plistError(NSPropertyListWriteInvalidError, "Property list invalid for format: " + why);
    return std::nullopt;
  };
  if (format == NSPropertyListFormat::Binary) {
    std::optional<std::string> bytes = writeBinaryPropertyList(plist, why);
    if (!bytes) return invalid();
    return bytes;
  }
  // Every format other than Binary is written as XML; why is filled by treeOf when the tree cannot
  // be made.
  PlistPtr root(treeOf(plist, why));
  if (!root) return invalid();
  char* out = nullptr;
  uint32_t len = 0;
  plist_to_xml(root.get(), &out, &len);
  if (!out) {
    if (error)
      *error = plistError(NSPropertyListWriteInvalidError, "Property list could not be encoded");
    return std::nullopt;
  }
  // The XML is copied out before libplist's buffer is freed.
  std::string bytes(out, len);
  plist_to_xml_free(out);
  return bytes;
}

Value NSPropertyListSerialization::propertyListWithData(std::string_view data,
                                                        NSPropertyListFormat* format,
                                                        NSErrorPtr* error) {
  auto corrupt = [&] {
    if (error) *error = plistError(NSPropertyListReadCorruptError, kCorruptText);
    return Value();
  };
  // Empty data, a reader's nil result, and a failure of either reader all give the same corrupt
  // error; *format is set only on success.
  if (data.empty()) return corrupt();
  const bool binary = data.starts_with("bplist00");
  Value v = binary ? readBinaryPropertyList(data) : readXMLPropertyList(data);
  if (v.isNil()) return corrupt();
  if (format) *format = binary ? NSPropertyListFormat::Binary : NSPropertyListFormat::XML;
  return v;
}

// Kinds must match at every level, not only at the top, before isEqual is used on leaves.
bool propertyListsIdentical(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  if (auto x = a.array()) {
    auto y = b.array();
    if (x->count() != y->count()) return false;
    for (size_t i = 0; i < x->count(); ++i)
      if (!propertyListsIdentical(x->objectAtIndex(i), y->objectAtIndex(i))) return false;
    return true;
  }
  if (auto x = a.dictionary()) {
    auto y = b.dictionary();
    if (x->count() != y->count()) return false;
    bool same = true;
    x->enumerate([&](const std::string& key, const Value& item) {
      // enumerate cannot stop early, so `same &&` skips the recursion after the first mismatch.
      same = same && propertyListsIdentical(item, y->objectRefForKey(key));
    });
    return same;
  }
  return a.isEqual(b);
}

Value propertyListWithContentsOfFile(std::string_view path, NSErrorPtr* error) {
  std::optional<std::string> bytes = dataWithContentsOfFile(path, error);
  if (!bytes) return {};
  // Errors from reading the file and from parsing go to the same out-parameter; the format is not
  // reported.
  return NSPropertyListSerialization::propertyListWithData(*bytes, nullptr, error);
}

// No error is reported; the result is whatever dictionary() gives for a failed read or a list of
// another kind.
ValueDictionary dictionaryWithContentsOfFile(std::string_view path) {
  return propertyListWithContentsOfFile(path).dictionary();
}

ValueArray arrayWithContentsOfFile(std::string_view path) {
  return propertyListWithContentsOfFile(path).array();
}

bool writePropertyListToFile(const Value& plist, std::string_view path, bool atomically,
                             NSPropertyListFormat format, NSErrorPtr* error) {
  std::optional<std::string> bytes =
      NSPropertyListSerialization::dataWithPropertyList(plist, format, error);
  if (!bytes) return false;
  // Serialization errors stop the write before the file is touched.
  return writeToFile(path, *bytes, atomically, error);
}
