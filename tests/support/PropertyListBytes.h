// Property-list files made byte by byte, for the shapes a writer never produces: strings and keys
// holding NUL, nesting beyond the reader's bound, objects shared or referring to themselves.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A binary property list ("bplist00") of the given encoded objects, object 0 at the top.
// Object references are `refSize` bytes wide.
inline std::string binaryPropertyList(const std::vector<std::string>& objects, int refSize = 1) {
  std::string out = "bplist00";
  std::vector<uint64_t> offsets;
  for (const std::string& o : objects) {
    offsets.push_back(out.size());
    out += o;
  }
  const uint64_t table = out.size();
  const int offsetSize = table < 0x10000 ? 2 : 4;
  auto put = [&](uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
  };
  for (uint64_t o : offsets) put(o, offsetSize);
  out.append(6, '\0');
  out += char(offsetSize);
  out += char(refSize);
  put(objects.size(), 8);
  put(0, 8);  // the top object
  put(table, 8);
  return out;
}

// Encoded binary objects.
inline std::string bplistReference(uint64_t index, int refSize = 1) {
  std::string out;
  for (int i = refSize - 1; i >= 0; --i) out += char((index >> (8 * i)) & 0xFF);
  return out;
}
inline std::string bplistASCII(const std::string& text) {
  return char(0x50 | text.size()) + text;  // up to 14 bytes
}
inline std::string bplistUTF16(const std::u16string& text) {
  std::string out(1, char(0x60 | text.size()));
  for (char16_t c : text) {
    out += char(c >> 8);
    out += char(c & 0xFF);
  }
  return out;
}
inline std::string bplistInteger(uint8_t value) {
  return std::string("\x10", 1) + char(value);
}
// A date: seconds from 2001 as a big-endian double.
inline std::string bplistDate(double secondsSince2001) {
  uint64_t bits = 0;
  std::memcpy(&bits, &secondsSince2001, sizeof bits);
  std::string out(1, char(0x33));
  for (int i = 7; i >= 0; --i) out += char((bits >> (8 * i)) & 0xFF);
  return out;
}
// An array or dictionary of up to 14 entries, given by reference (a dictionary's keys first).
inline std::string bplistArray(const std::vector<uint64_t>& items, int refSize = 1) {
  std::string out(1, char(0xA0 | items.size()));
  for (uint64_t i : items) out += bplistReference(i, refSize);
  return out;
}
inline std::string bplistDictionary(const std::vector<uint64_t>& keys,
                                    const std::vector<uint64_t>& values) {
  std::string out(1, char(0xD0 | keys.size()));
  for (uint64_t k : keys) out += bplistReference(k);
  for (uint64_t v : values) out += bplistReference(v);
  return out;
}

// The marker of an object of the kind (its high four bits) whose length follows it as an 8-byte
// integer, whatever the length.
inline std::string bplistLongMarker(uint8_t kind, uint64_t length) {
  return std::string{char(kind | 0x0F), '\x13'} + bplistReference(length, 8);
}
// An array of any length, its length following its marker as an 8-byte integer.
inline std::string bplistLongArray(const std::vector<uint64_t>& items, int refSize = 1) {
  std::string out = bplistLongMarker(0xA0, items.size());
  for (uint64_t i : items) out += bplistReference(i, refSize);
  return out;
}
// Data of any length, its length following its marker as an 8-byte integer.
inline std::string bplistData(const std::string& bytes) {
  return bplistLongMarker(0x40, bytes.size()) + bytes;
}
// ASCII text of any length, its length following its marker as an 8-byte integer.
inline std::string bplistLongText(const std::string& text) {
  return bplistLongMarker(0x50, text.size()) + text;
}

// ASCII text of any length.
inline std::string bplistText(const std::string& text) {
  if (text.size() < 15) return bplistASCII(text);
  if (text.size() > 255) return bplistLongText(text);
  return std::string("\x5F\x10", 2) + char(uint8_t(text.size())) + text;
}
inline std::string bplistInteger32(uint32_t value) {
  std::string out(1, char(0x12));
  for (int i = 3; i >= 0; --i) out += char((value >> (8 * i)) & 0xFF);
  return out;
}
inline std::string bplistReal(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  std::string out(1, char(0x23));
  for (int i = 7; i >= 0; --i) out += char((bits >> (8 * i)) & 0xFF);
  return out;
}
// A keyed archive's reference: an object kind of its own in the binary format.
inline std::string bplistUID(uint32_t index) {
  std::string out(1, char(0x83));
  for (int i = 3; i >= 0; --i) out += char((index >> (8 * i)) & 0xFF);
  return out;
}

// A dictionary's value in keyedArchiveOfDictionary: a text, or a date (seconds since 2001).
struct KeyedArchiveValue {
  std::string text;
  bool isDate = false;
  double secondsSince2001 = 0;
  KeyedArchiveValue(std::string t) : text(std::move(t)) {}
  KeyedArchiveValue(const char* t) : text(t) {}
  static KeyedArchiveValue date(double seconds) {
    KeyedArchiveValue v("");
    v.isDate = true;
    v.secondsSince2001 = seconds;
    return v;
  }
};

// A dictionary archived as the platform's keyed archiver writes one, made byte by byte and not
// by any writer of ours: "$archiver", "$version", "$top" with "root", "$objects" starting with
// "$null"; references are UIDs; the dictionary is of class NSDictionary with "NS.keys" and
// "NS.objects", its dates are NSDate objects with "NS.time".  Up to five entries.
inline std::string keyedArchiveOfDictionary(
    const std::vector<std::pair<std::string, KeyedArchiveValue>>& entries) {
  const uint32_t n = uint32_t(entries.size());
  const uint32_t dateClass = 2 * n + 2, dictionaryClass = 2 * n + 3;
  std::vector<std::string> objects(1);  // 0: the top, made last
  auto add = [&](std::string o) {
    objects.push_back(std::move(o));
    return uint64_t(objects.size() - 1);
  };
  auto dictionary = [&](const std::vector<std::pair<std::string, uint64_t>>& items) {
    std::vector<uint64_t> keys, values;
    for (auto& [key, value] : items) {
      keys.push_back(add(bplistText(key)));
      values.push_back(value);
    }
    return bplistDictionary(keys, values);
  };
  auto classEntry = [&](const std::string& name) {
    uint64_t chain = add(bplistArray({add(bplistText(name)), add(bplistText("NSObject"))}));
    return add(dictionary({{"$classname", add(bplistText(name))}, {"$classes", chain}}));
  };
  std::vector<uint64_t> at(2 * n + 4);  // the object of each archive entry
  at[0] = add(bplistText("$null"));
  std::vector<uint64_t> keyRefs, valueRefs;
  for (uint32_t i = 0; i < n; ++i) {
    const auto& [key, value] = entries[i];
    at[2 + i] = add(bplistText(key));
    keyRefs.push_back(add(bplistUID(2 + i)));
    at[2 + n + i] = value.isDate
                        ? add(dictionary({{"NS.time", add(bplistReal(value.secondsSince2001))},
                                          {"$class", add(bplistUID(dateClass))}}))
                        : add(bplistText(value.text));
    valueRefs.push_back(add(bplistUID(2 + n + i)));
  }
  at[dateClass] = classEntry("NSDate");
  at[dictionaryClass] = classEntry("NSDictionary");
  at[1] = add(dictionary({{"NS.keys", add(bplistArray(keyRefs))},
                          {"NS.objects", add(bplistArray(valueRefs))},
                          {"$class", add(bplistUID(dictionaryClass))}}));
  uint64_t top = add(dictionary({{"root", add(bplistUID(1))}}));
  std::string archive = dictionary({{"$archiver", add(bplistText("NSKeyedArchiver"))},
                                    {"$version", add(bplistInteger32(100000))},
                                    {"$top", top},
                                    {"$objects", add(bplistArray(at))}});
  objects[0] = std::move(archive);
  return binaryPropertyList(objects);
}

// Arrays nested `depth` deep, one inside the other, around an integer.
inline std::string deepBinaryPropertyList(size_t depth) {
  std::vector<std::string> objects;
  const int refSize = depth < 0xFFFF ? 2 : 4;
  for (size_t i = 0; i < depth; ++i) objects.push_back(bplistArray({i + 1}, refSize));
  objects.push_back(bplistInteger(1));
  return binaryPropertyList(objects, refSize);
}

inline std::string xmlPropertyList(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body +
         "\n</plist>\n";
}

inline std::string deepXMLPropertyList(size_t depth) {
  std::string body;
  for (size_t i = 0; i < depth; ++i) body += "<array>";
  body += "<integer>1</integer>";
  for (size_t i = 0; i < depth; ++i) body += "</array>";
  return xmlPropertyList(body);
}

}  // namespace testsupport
