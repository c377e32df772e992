#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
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

}  // namespace

Value readBinaryPropertyList(std::string_view data) {
  return BinaryPropertyListReader(data).read();
}

Value propertyListDate(double since2001) {
  if (std::isnan(since2001)) return {};
  since2001 = std::clamp(since2001, double(std::numeric_limits<int32_t>::min()),
                         double(std::numeric_limits<int32_t>::max()) + 0.999999);
  return Value::date(NSTimeIntervalSince1970 + since2001);
}
