#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/NSDate.h"
#include "Foundation/NSPropertyList.h"
#include "Foundation/NSPropertyListRead.h"
#include "Foundation/NSString.h"

namespace {

// Reads `bytes` (1 to 8) big-endian bytes.
uint64_t bigEndianAt(const unsigned char* p, size_t bytes) {
  uint64_t v = 0;
  for (size_t i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

class BinaryPropertyListReader {
 public:
  explicit BinaryPropertyListReader(std::string_view data)
      : d_(reinterpret_cast<const unsigned char*>(data.data())), size_(data.size()) {}

  Value read() {
    if (!readTrailer()) return {};
    objects_.assign(size_t(count_), Entry{});
    valueLimit_ = kPropertyListValuesPerByte * uint64_t(size_) + 1024;
    keyByteLimit_ = kPropertyListKeyBytesPerByte * uint64_t(size_) + 65536;
    if (!walk()) return {};
    return build(top_);
  }

 private:
  enum class State : uint8_t { New, Open, Done };
  enum class Kind : uint8_t { Scalar, UID, Array, Dictionary };

  // What the walk learnt of an object reached from the top.
  struct Entry {
    State state = State::New;
    Kind kind = Kind::Scalar;
    uint16_t height = 0;    // containers nested in it, itself included
    uint64_t values = 0;    // the values it reads as, each reference to another counted anew
    uint64_t keyBytes = 0;  // the bytes of the dictionary keys those copies hold
    Value scalar;           // a scalar's value; a UID's index
  };

  // An object's marker, and where its content starts.
  struct Object {
    unsigned type = 0, info = 0;
    size_t at = 0;        // the content's first byte
    uint64_t length = 0;  // entries or bytes or units, as the kind counts them
  };

  bool readTrailer() {
    if (size_ < 8 + 32 || std::memcmp(d_, "bplist00", 8) != 0) return false;
    const unsigned char* t = d_ + size_ - 32;
    offsetSize_ = t[6];
    refSize_ = t[7];
    count_ = bigEndianAt(t + 8, 8);
    top_ = bigEndianAt(t + 16, 8);
    table_ = bigEndianAt(t + 24, 8);
    const size_t end = size_ - 32;
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
    if (count_ < 1 || top_ >= count_ || table_ < 8 || table_ >= end) return false;
    return count_ <= (end - table_) / offsetSize_;
  }

  // The length of an object whose marker's low bits are `info`; one that does not fit there
  // follows as an integer object of up to 8 bytes.
  bool length(unsigned info, size_t* at, uint64_t* out) const {
    if (info != 0xF) {
      *out = info;
      return true;
    }
    if (*at >= table_ || (d_[*at] >> 4) != 0x1) return false;
    const size_t bytes = size_t(1) << (d_[*at] & 0xF);
    if (bytes > 8 || table_ - *at - 1 < bytes) return false;
    *out = bigEndianAt(d_ + *at + 1, bytes);
    *at += 1 + bytes;
    return true;
  }

  // The object at the index, its content inside the objects' part of the data (which ends
  // where the offset table starts); false for anything else.
  bool object(uint64_t index, Object* o) const {
    const uint64_t offset = bigEndianAt(d_ + table_ + index * offsetSize_, offsetSize_);
    if (offset < 8 || offset >= table_) return false;
    size_t at = size_t(offset);
    o->type = d_[at] >> 4;
    o->info = d_[at] & 0xF;
    ++at;
    uint64_t bytes = 0;
    switch (o->type) {
      case 0x0:  // false, true; null and fill have no value here
        if (o->info != 0x8 && o->info != 0x9) return false;
        break;
      case 0x1:  // integer
      case 0x2:  // real
        bytes = uint64_t(1) << o->info;
        break;
      case 0x3:  // date: a real of 8 bytes
        if (o->info != 0x3) return false;
        bytes = 8;
        break;
      case 0x4:  // data
      case 0x5:  // ASCII text
        if (!length(o->info, &at, &o->length)) return false;
        bytes = o->length;
        break;
      case 0x6:  // UTF-16 text, big-endian
        if (!length(o->info, &at, &o->length) || o->length > (table_ - at) / 2) return false;
        bytes = 2 * o->length;
        break;
      case 0x8:  // UID
        bytes = o->info + 1;
        break;
      case 0xA:  // array
      case 0xC:  // set, read as an array
        if (!length(o->info, &at, &o->length) || o->length > (table_ - at) / refSize_) return false;
        bytes = o->length * refSize_;
        break;
      case 0xD:  // dictionary: its keys' references, then its values'
        if (!length(o->info, &at, &o->length) || o->length > (table_ - at) / refSize_ / 2)
          return false;
        bytes = 2 * o->length * refSize_;
        break;
      default:
        return false;
    }
    if (bytes > table_ - at) return false;
    o->at = at;
    return true;
  }

  // The index the i-th reference of a container names.
  uint64_t reference(const Object& o, uint64_t i) const {
    return bigEndianAt(d_ + o.at + i * refSize_, refSize_);
  }

  // A scalar's value; nil when it has none here.
  Value scalar(const Object& o) const {
    const unsigned char* p = d_ + o.at;
    switch (o.type) {
      case 0x0:
        return Value(o.info == 0x9);
      case 0x1: {
        // The writer's integers are signed; one of 16 bytes keeps its low 8.
        const size_t bytes = size_t(1) << o.info;
        if (bytes > 16 || bytes == 0) return {};
        if (bytes == 16) return Value((long long)int64_t(bigEndianAt(p + 8, 8)));
        return Value((long long)int64_t(bigEndianAt(p, bytes)));
      }
      case 0x2:
        if (o.info == 2) {
          uint32_t bits = uint32_t(bigEndianAt(p, 4));
          float f;
          std::memcpy(&f, &bits, sizeof f);
          return Value(double(f));
        }
        if (o.info == 3) return Value(realAt(p));
        return {};
      case 0x3:
        return propertyListDate(realAt(p));
      case 0x4:
        return Value::data(std::string_view(reinterpret_cast<const char*>(p), size_t(o.length)));
      case 0x5: {
        std::string_view text(reinterpret_cast<const char*>(p), size_t(o.length));
        if (text.find('\0') != std::string_view::npos || !isValidUTF8(text)) return {};
        return Value(text);
      }
      case 0x6: {
        std::u16string units(size_t(o.length), u'\0');
        for (size_t i = 0; i < units.size(); ++i) {
          units[i] = char16_t(p[2 * i] << 8 | p[2 * i + 1]);
          if (units[i] == 0) return {};
        }
        return Value(stringWithCharacters(units));
      }
      case 0x8: {
        const size_t bytes = o.info + 1;
        const uint64_t index = bytes > 8 ? bigEndianAt(p + bytes - 8, 8) : bigEndianAt(p, bytes);
        if (index > std::numeric_limits<uint32_t>::max()) return {};
        return Value((long long)index);
      }
      default:
        return {};
    }
  }

  static double realAt(const unsigned char* p) {
    uint64_t bits = bigEndianAt(p, 8);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }

  // Visits every object reached from the top once, depth first without recursion: decodes the
  // scalars, checks the containers' references, and adds up what each object reads as.
  bool walk() {
    struct Frame {
      uint64_t index;
      Object object;
      uint64_t refs;  // a dictionary's keys come first
      uint64_t next = 0;
    };
    std::vector<Frame> stack;
    // Reaches the object a reference names: a scalar is decoded on the spot; a container not
    // seen before is opened (pushed) and added to its parent when it is done.
    auto reach = [&](uint64_t index, bool key) -> bool {
      Entry& e = objects_[size_t(index)];
      if (e.state == State::Open) return false;  // a container holding itself
      if (e.state == State::New) {
        Object o;
        if (!object(index, &o)) return false;
        if (o.type >= 0xA) {
          if (key || stack.size() >= kPropertyListMaxDepth) return false;
          e.state = State::Open;
          e.kind = o.type == 0xD ? Kind::Dictionary : Kind::Array;
          stack.push_back({index, o, o.type == 0xD ? 2 * o.length : o.length});
          return true;
        }
        e.scalar = scalar(o);
        if (e.scalar.isNil()) return false;
        e.state = State::Done;
        e.values = 1;
        if (o.type == 0x8) {
          // {"CF$UID": n}: a dictionary of one entry.
          e.kind = Kind::UID;
          e.values = 2;
          e.keyBytes = kPropertyListUIDKey.size();
        }
      }
      if (key && !e.scalar.isString()) return false;
      if (stack.empty()) return true;
      Frame& parent = stack.back();
      Entry& p = objects_[size_t(parent.index)];
      if (stack.size() + e.height > kPropertyListMaxDepth) return false;
      p.height = std::max(p.height, e.height);
      p.values += e.values;
      p.keyBytes += e.keyBytes + (key ? e.scalar.string().size() : 0);
      return p.values <= valueLimit_ && p.keyBytes <= keyByteLimit_;
    };

    if (!reach(top_, false)) return false;
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next < f.refs) {
        const uint64_t i = f.next++;
        const uint64_t child = reference(f.object, i);
        if (child >= count_) return false;
        const bool key = f.object.type == 0xD && i < f.object.length;
        if (!reach(child, key)) return false;
        continue;
      }
      const uint64_t done = f.index;
      stack.pop_back();
      Entry& e = objects_[size_t(done)];
      e.state = State::Done;
      e.height = uint16_t(e.height + 1);
      e.values += 1;
      if (e.values > valueLimit_) return false;
      if (!stack.empty() && !reach(done, false)) return false;
    }
    return true;
  }

  // The value of an object the walk accepted: containers made anew for every reference, so
  // that each is a container of its own; scalars shared.  Nesting is bounded by the walk.
  Value build(uint64_t index) const {
    const Entry& e = objects_[size_t(index)];
    switch (e.kind) {
      case Kind::Scalar:
        return e.scalar;
      case Kind::UID:
        return Value::dictionaryOf({{std::string(kPropertyListUIDKey), e.scalar}});
      case Kind::Array: {
        Object o;
        object(index, &o);
        std::vector<Value> items;
        items.reserve(size_t(o.length));
        for (uint64_t i = 0; i < o.length; ++i) items.push_back(build(reference(o, i)));
        return Value(std::make_shared<NSMutableArray>(std::move(items)));
      }
      case Kind::Dictionary: {
        Object o;
        object(index, &o);
        auto d = std::make_shared<NSMutableDictionary>();
        d->reserve(size_t(o.length));
        for (uint64_t i = 0; i < o.length; ++i) {
          const Entry& key = objects_[size_t(reference(o, i))];
          d->setObject(build(reference(o, o.length + i)), key.scalar.string());
        }
        return Value(d);
      }
    }
    return {};
  }

  const unsigned char* d_;
  size_t size_;
  size_t offsetSize_ = 0, refSize_ = 0;
  uint64_t count_ = 0, top_ = 0, table_ = 0;
  uint64_t valueLimit_ = 0, keyByteLimit_ = 0;
  std::vector<Entry> objects_;
};

// Writes the binary format in two passes: the walk numbers the objects (each text, key and
// scalar once, by value), the second writes them with the references and offsets sized to fit.
class BinaryPropertyListWriter {
 public:
  std::optional<std::string> write(const Value& plist, std::string& why) {
    if (!add(plist, 0, why)) return std::nullopt;
    return bytes();
  }

 private:
  enum class Kind : uint8_t { Bool, Int, Real, Date, UID, Text, Key, Data, Array, Dictionary };

  struct Object {
    Kind kind;
    uint64_t bits = 0;      // a scalar's value; a real's or date's as its bits
    std::string_view text;  // a text's, key's or data's bytes
    size_t refs = 0;        // a container's first reference in refs_ (a dictionary's keys first)
    size_t count = 0;       // a container's entries
  };

  static uint64_t bitsOf(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
  }

  // The index of the object of this kind and value, numbered anew, or of an equal one met
  // before: found in an open-addressing table of the objects' indexes (doubled when half full),
  // in time that does not grow with their number.
  uint64_t shared(Kind kind, uint64_t bits, std::string_view text = {}) {
    if (slots_.size() < 2 * (used_ + 1)) grow();
    const uint64_t hash =
        std::hash<std::string_view>()(text) ^ (bits + uint64_t(kind)) * 0x9E3779B97F4A7C15ull;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.index == 0) {
        slot = {hash, objects_.size() + 1};
        ++used_;
        objects_.push_back({kind, bits, text});
        textBytes_ += text.size();
        return objects_.size() - 1;
      }
      if (slot.hash == hash) {
        const Object& o = objects_[slot.index - 1];
        if (o.kind == kind && o.bits == bits && o.text == text) return slot.index - 1;
      }
    }
  }
  void grow() {
    std::vector<Slot> old(std::max<size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.index == 0) continue;
      size_t i = slot.hash & mask;
      while (slots_[i].index != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::optional<uint64_t> add(const Value& v, size_t depth, std::string& why) {
    if ((v.isArray() || v.isDictionary()) && depth >= kPropertyListMaxDepth) {
      why = "containers nested deeper than " + std::to_string(kPropertyListMaxDepth);
      return std::nullopt;
    }
    switch (v.kind()) {
      case Value::Kind::Bool:
        return shared(Kind::Bool, v.boolValue() ? 1 : 0);
      case Value::Kind::Char:
      case Value::Kind::Int:
        return shared(Kind::Int, uint64_t(v.longLongValue()));
      case Value::Kind::UInt: {
        unsigned long long u = v.unsignedLongLongValue();
        if (u > uint64_t(std::numeric_limits<int64_t>::max())) {
          why = "unsigned integer " + std::to_string(u) + " is beyond the property-list range";
          return std::nullopt;
        }
        return shared(Kind::Int, u);
      }
      case Value::Kind::Double:
        return shared(Kind::Real, bitsOf(v.doubleValue()));
      case Value::Kind::String:
        if (!propertyListTextWritable(v.string(), why)) return std::nullopt;
        return shared(Kind::Text, 0, v.string());
      case Value::Kind::Data: {
        const uint64_t index = objects_.size();
        objects_.push_back({Kind::Data, 0, v.bytes()});
        textBytes_ += v.bytes().size();
        return index;
      }
      case Value::Kind::Date: {
        std::optional<PropertyListDateParts> date = propertyListDateParts(v, why);
        if (!date) return std::nullopt;
        return shared(Kind::Date, bitsOf(double(date->sec) + double(date->usec) / 1000000));
      }
      case Value::Kind::Array: {
        const uint64_t index = objects_.size();
        objects_.push_back({Kind::Array});
        // The children's references gather on a stack that the containers inside them use
        // above them, and move to refs_ once all are known.
        const size_t first = pending_.size();
        for (const Value& item : *v.array()) {
          std::optional<uint64_t> child = add(item, depth + 1, why);
          if (!child) return std::nullopt;
          pending_.push_back(*child);
        }
        objects_[index].refs = refs_.size();
        objects_[index].count = pending_.size() - first;
        refs_.insert(refs_.end(), pending_.begin() + first, pending_.end());
        pending_.resize(first);
        return index;
      }
      case Value::Kind::Dictionary: {
        if (std::optional<uint64_t> uid = keyedArchiveUID(v)) return shared(Kind::UID, *uid);
        const uint64_t index = objects_.size();
        objects_.push_back({Kind::Dictionary});
        const size_t first = pending_.size();  // key and value, entry by entry
        bool ok = true;
        v.dictionary()->enumerate([&](const std::string& key, const Value& item) {
          if (!ok) return;
          if (!propertyListKeyWritable(key, why)) {
            ok = false;
            return;
          }
          const uint64_t k = shared(Kind::Key, 0, key);
          std::optional<uint64_t> child = add(item, depth + 1, why);
          if (!child) {
            ok = false;
            return;
          }
          pending_.push_back(k);
          pending_.push_back(*child);
        });
        if (!ok) return std::nullopt;
        const size_t entries = (pending_.size() - first) / 2;
        objects_[index].refs = refs_.size();
        objects_[index].count = entries;
        for (size_t i = 0; i < entries; ++i) refs_.push_back(pending_[first + 2 * i]);
        for (size_t i = 0; i < entries; ++i) refs_.push_back(pending_[first + 2 * i + 1]);
        pending_.resize(first);
        return index;
      }
      case Value::Kind::Nil:
        why = "nil is not a property-list value";
        return std::nullopt;
      case Value::Kind::Null:
        why = "NSNull is not a property-list value";
        return std::nullopt;
      case Value::Kind::Object:
        why = "an object is not a property-list value";
        return std::nullopt;
    }
    return std::nullopt;
  }

  // The bytes a number needs: 1, 2, 3, 4 or 8.
  static unsigned neededBytes(uint64_t v) {
    if (v < (uint64_t(1) << 8)) return 1;
    if (v < (uint64_t(1) << 16)) return 2;
    if (v < (uint64_t(1) << 24)) return 3;
    if (v < (uint64_t(1) << 32)) return 4;
    return 8;
  }

  void bigEndian(uint64_t v, unsigned bytes) {
    char b[8];
    for (unsigned i = 0; i < bytes; ++i) b[i] = char(v >> (8 * (bytes - 1 - i)));
    out_.append(b, bytes);
  }

  // An integer object; three bytes are written as four.
  void integer(uint64_t v) {
    unsigned bytes = neededBytes(v);
    if (bytes == 3) bytes = 4;
    out_.push_back(char(0x10 | (bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : 3)));
    bigEndian(v, bytes);
  }

  // A marker with a count in its low bits, or after it as an integer object from 15 on.
  void marker(unsigned type, uint64_t count) {
    out_.push_back(char(type << 4 | (count < 15 ? count : 0xF)));
    if (count >= 15) integer(count);
  }

  void writeText(std::string_view t) {
    const bool ascii =
        std::all_of(t.begin(), t.end(), [](char c) { return (unsigned char)c < 0x80; });
    if (ascii) {
      marker(0x5, t.size());
      out_.append(t);
      return;
    }
    std::u16string units;
    units.reserve(t.size());
    for (size_t i = 0; i < t.size();) {
      const unsigned char c = t[i];
      const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
      for (size_t k = 1; k < n; ++k) cp = cp << 6 | (t[i + k] & 0x3F);
      i += n;
      if (cp >= 0x10000) {
        cp -= 0x10000;
        units.push_back(char16_t(0xD800 + (cp >> 10)));
        units.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
      } else {
        units.push_back(char16_t(cp));
      }
    }
    marker(0x6, units.size());
    for (char16_t u : units) bigEndian(u, 2);
  }

  std::string bytes() {
    const unsigned refSize = neededBytes(objects_.size());
    out_ = "bplist00";
    out_.reserve(textBytes_ + objects_.size() * 24 + refs_.size() * refSize + 64);
    std::vector<uint64_t> offsets;
    offsets.reserve(objects_.size());
    for (const Object& o : objects_) {
      offsets.push_back(out_.size());
      switch (o.kind) {
        case Kind::Bool:
          out_.push_back(o.bits ? '\x09' : '\x08');
          break;
        case Kind::Int:
          integer(o.bits);
          break;
        case Kind::Real: {
          double d;
          std::memcpy(&d, &o.bits, sizeof d);
          const float f = float(d);
          if (double(f) == d) {
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            out_.push_back('\x22');
            bigEndian(bits, 4);
          } else {
            out_.push_back('\x23');
            bigEndian(o.bits, 8);
          }
          break;
        }
        case Kind::Date:
          out_.push_back('\x33');
          bigEndian(o.bits, 8);
          break;
        case Kind::UID: {
          unsigned bytes = neededBytes(o.bits);
          if (bytes == 3) bytes = 4;
          out_.push_back(char(0x80 | (bytes - 1)));
          bigEndian(o.bits, bytes);
          break;
        }
        case Kind::Text:
        case Kind::Key:
          writeText(o.text);
          break;
        case Kind::Data:
          marker(0x4, o.text.size());
          out_.append(o.text);
          break;
        case Kind::Array:
        case Kind::Dictionary: {
          marker(o.kind == Kind::Array ? 0xA : 0xD, o.count);
          const size_t refs = o.kind == Kind::Array ? o.count : 2 * o.count;
          for (size_t i = 0; i < refs; ++i) bigEndian(refs_[o.refs + i], refSize);
          break;
        }
      }
    }
    const uint64_t table = out_.size();
    const unsigned offsetSize = neededBytes(table);
    for (uint64_t offset : offsets) bigEndian(offset, offsetSize);
    out_.append(6, '\0');
    out_.push_back(char(offsetSize));
    out_.push_back(char(refSize));
    bigEndian(objects_.size(), 8);
    bigEndian(0, 8);  // the top is the first object
    bigEndian(table, 8);
    return std::move(out_);
  }

  std::vector<Object> objects_;
  std::vector<uint64_t> refs_, pending_;
  struct Slot {
    uint64_t hash = 0;
    uint64_t index = 0;  // the object's index and 1; 0 for a free slot
  };
  std::vector<Slot> slots_;
  size_t used_ = 0;
  size_t textBytes_ = 0;  // of the texts, keys and data, for the output's first guess
  std::string out_;
};

}  // namespace

Value readBinaryPropertyList(std::string_view data) {
  return BinaryPropertyListReader(data).read();
}

std::optional<std::string> writeBinaryPropertyList(const Value& plist, std::string& why) {
  return BinaryPropertyListWriter().write(plist, why);
}

Value propertyListDate(double since2001) {
  if (std::isnan(since2001)) return {};
  since2001 = std::clamp(since2001, double(std::numeric_limits<int32_t>::min()),
                         double(std::numeric_limits<int32_t>::max()) + 0.999999);
  return Value::date(NSTimeIntervalSince1970 + since2001);
}
