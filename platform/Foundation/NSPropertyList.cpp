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

constexpr const char* kCorruptText =
    "The data couldn\u2019t be read because it isn\u2019t in the correct format.";

struct PlistFree {
  void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

NSErrorPtr plistError(long code, std::string text) {
  return NSError::withDescription(NSCocoaErrorDomain, code, std::move(text));
}

// Builds the libplist tree; on failure returns null and sets why.  `depth` counts the
// containers around the value.
plist_t toPlist(const Value& v, std::string& why, size_t depth = 0) {
  if ((v.isArray() || v.isDictionary()) && depth >= kPropertyListMaxDepth) {
    why = "containers nested deeper than " + std::to_string(kPropertyListMaxDepth);
    return nullptr;
  }
  switch (v.kind()) {
    case Value::Kind::Bool:
      return plist_new_bool(v.boolValue() ? 1 : 0);
    case Value::Kind::Char:
    case Value::Kind::Int:
      return plist_new_uint(uint64_t(v.longLongValue()));
    case Value::Kind::UInt: {
      unsigned long long u = v.unsignedLongLongValue();
      if (u > uint64_t(std::numeric_limits<int64_t>::max())) {
        why = "unsigned integer " + std::to_string(u) + " is beyond the property-list range";
        return nullptr;
      }
      return plist_new_uint(u);
    }
    case Value::Kind::Double:
      return plist_new_real(v.doubleValue());
    case Value::Kind::String:
      if (!propertyListTextWritable(v.string(), why)) return nullptr;
      return plist_new_string(v.string().data());
    case Value::Kind::Data:
      return plist_new_data(v.bytes().data(), v.bytes().size());
    case Value::Kind::Date: {
      std::optional<PropertyListDateParts> date = propertyListDateParts(v, why);
      if (!date) return nullptr;
      return plist_new_date(date->sec, date->usec);
    }
    case Value::Kind::Array: {
      plist_t a = plist_new_array();
      for (const Value& item : *v.array()) {
        plist_t child = toPlist(item, why, depth + 1);
        if (!child) {
          plist_free(a);
          return nullptr;
        }
        plist_array_append_item(a, child);
      }
      return a;
    }
    case Value::Kind::Dictionary: {
      if (std::optional<uint64_t> uid = keyedArchiveUID(v)) return plist_new_uid(*uid);
      plist_t d = plist_new_dict();
      bool ok = true;
      v.dictionary()->enumerate([&](const std::string& key, const Value& item) {
        if (!ok) return;
        if (!propertyListKeyWritable(key, why)) {
          ok = false;
          return;
        }
        plist_t child = toPlist(item, why, depth + 1);
        if (!child) {
          ok = false;
          return;
        }
        plist_dict_set_item(d, key.c_str(), child);
      });
      if (!ok) {
        plist_free(d);
        return nullptr;
      }
      return d;
    }
    case Value::Kind::Nil:
      why = "nil is not a property-list value";
      return nullptr;
    case Value::Kind::Null:
      why = "NSNull is not a property-list value";
      return nullptr;
    case Value::Kind::Object:
      why = "an object is not a property-list value";
      return nullptr;
  }
  return nullptr;
}

}  // namespace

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

bool propertyListKeyWritable(std::string_view key, std::string& why) {
  if (key.find('\0') != std::string_view::npos || !isValidUTF8(key)) {
    why = "a key that is not UTF-8 text without NUL is not supported";
    return false;
  }
  return true;
}

std::optional<PropertyListDateParts> propertyListDateParts(const Value& date, std::string& why) {
  double since2001 = date.dateSeconds() - NSTimeIntervalSince1970;
  double whole = std::floor(since2001);
  if (!std::isfinite(since2001) || whole < double(std::numeric_limits<int32_t>::min()) ||
      whole > double(std::numeric_limits<int32_t>::max())) {
    why = "date " + date.description() + " is beyond the property-list date range";
    return std::nullopt;
  }
  int32_t usec = int32_t(std::lround((since2001 - whole) * 1e6));
  int32_t sec = int32_t(whole);
  if (usec >= 1000000) {
    if (sec == std::numeric_limits<int32_t>::max()) {
      usec = 999999;
    } else {
      ++sec;
      usec -= 1000000;
    }
  }
  return PropertyListDateParts{sec, usec};
}

bool NSPropertyListSerialization::propertyList(const Value& plist) {
  std::string why;
  PlistPtr p(toPlist(plist, why));
  return p != nullptr;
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
  PlistPtr root(toPlist(plist, why));
  if (!root) return invalid();
  char* out = nullptr;
  uint32_t len = 0;
  plist_to_xml(root.get(), &out, &len);
  if (!out) {
    if (error)
      *error = plistError(NSPropertyListWriteInvalidError, "Property list could not be encoded");
    return std::nullopt;
  }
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
  if (data.empty()) return corrupt();
  const bool binary = data.starts_with("bplist00");
  Value v = binary ? readBinaryPropertyList(data) : readXMLPropertyList(data);
  if (v.isNil()) return corrupt();
  if (format) *format = binary ? NSPropertyListFormat::Binary : NSPropertyListFormat::XML;
  return v;
}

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
      same = same && propertyListsIdentical(item, y->objectRefForKey(key));
    });
    return same;
  }
  return a.isEqual(b);
}

Value propertyListWithContentsOfFile(std::string_view path, NSErrorPtr* error) {
  std::optional<std::string> bytes = dataWithContentsOfFile(path, error);
  if (!bytes) return {};
  return NSPropertyListSerialization::propertyListWithData(*bytes, nullptr, error);
}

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
  return writeToFile(path, *bytes, atomically, error);
}
