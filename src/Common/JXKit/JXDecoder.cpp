#include "Common/JXKit/JXDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Common/JXKit/JXArena.h"
#include "Common/JXKit/JXArray.h"
#include "Common/JXKit/JXDictionary.h"
#include "Common/JXKit/JXKey.h"
#include "Common/JXKit/JXLexer.h"
#include "Common/JXKit/JXScan.h"
#include "Common/JXKit/JXTokenCache.h"
#include "Common/JXKit/JXUTF8.h"
#include "Foundation/NSException.h"
#include "Foundation/NSString.h"

namespace {

// Room of the reader's stacks kept from one parse to the next, at most.
constexpr size_t kKeptStackSlots = 1 << 16;

// A stack that keeps its room from one parse to the next: a push is a compare and a store, and
// only growing is a call.
template <class T>
class Stack {
  static_assert(std::is_nothrow_move_constructible_v<T>);

 public:
  Stack() = default;
  Stack(const Stack&) = delete;
  Stack& operator=(const Stack&) = delete;
  ~Stack() { release(); }

  // The new top, uninitialised: only for plain data.
  [[gnu::always_inline]] T& push() {
    static_assert(std::is_trivially_copyable_v<T>);
    if (top_ == limit_) grow();
    return *top_++;
  }
  template <class... Args>
  [[gnu::always_inline]] T& emplace_back(Args&&... args) {
    if (top_ == limit_) grow();
    return *::new (top_++) T(std::forward<Args>(args)...);
  }
  T& back() { return top_[-1]; }
  void pop_back() { std::destroy_at(--top_); }
  T& operator[](size_t i) { return base_[i]; }
  T* data() { return base_; }
  size_t size() const { return size_t(top_ - base_); }
  size_t capacity() const { return size_t(limit_ - base_); }
  // Drops the items above the first n.
  void shrink(size_t n) {
    std::destroy(base_ + n, top_);
    top_ = base_ + n;
  }
  void clear() { shrink(0); }
  void release() {
    clear();
    std::allocator<T>().deallocate(base_, capacity());
    base_ = top_ = limit_ = nullptr;
  }

 private:
  [[gnu::noinline]] void grow() {
    const size_t used = size();
    const size_t capacity = std::max(2 * this->capacity(), size_t(256));
    T* grown = std::allocator<T>().allocate(capacity);
    std::uninitialized_move(base_, top_, grown);
    std::destroy(base_, top_);
    std::allocator<T>().deallocate(base_, this->capacity());
    base_ = grown;
    top_ = grown + used;
    limit_ = grown + capacity;
  }

  T* base_ = nullptr;
  T* top_ = nullptr;
  T* limit_ = nullptr;
};

const JXKeyRef& emptyKey() {
  static const JXKeyRef* key = new JXKeyRef(JXKeyRef::make(std::string_view(), JXHashSeed));
  return *key;
}

// States that cannot occur, and memory exhaustion, are reported with the place in the module.
std::string internalError(std::string_view what, int line) {
  return "Internal error: " + std::string(what) + " Common/JXKit/JXKit line #" +
         std::to_string(line);
}

}  // namespace

struct JXParseState : JXLexer {
  // A value read and not yet in its container: plain data, so that the stack moves bytes and
  // the value is built once, in its container's room (valueOf).  A string's text is placed in
  // the arena as soon as it is read.  Each container of a mutable reply waits on a stack of its
  // own; a container takes its members' from the top of that stack, in order.
  struct Pending {
    enum class Kind : uint8_t {
      Null,
      True,
      False,
      Signed,
      Unsigned,
      Double,
      Text,
      Array,
      Dictionary,
      Counted,
    };
    Kind kind;
    union {
      int64_t signedNumber;
      uint64_t unsignedNumber;
      double doubleNumber;
      ValueText::Block* text;
      JXArray* array;
      JXDictionary* dictionary;
    };
  };
  // Where a container's members start on each stack.
  struct Marks {
    size_t values, counted, keys;
  };

  // Where the pairs of the last object under a key went (see parseObject), by the key's entry.
  struct JXShape {
    // Names no entry, nor the top level's JXTokenCache::kNone: a shape not to be taken.
    static constexpr uint16_t kUnknown = 0xFFFF;
    uint16_t under = kUnknown;
    std::vector<const JXKey*> keys;
    std::vector<size_t> slots;
  };
  std::array<JXShape, 16> shapes;

  // Members of the open containers, shared by all levels, and the keys of the open objects.
  Stack<Pending> values;
  Stack<Value> counted;
  Stack<const JXKey*> keys;
  unsigned depth = 0;

  JXTokenCache cache;
  // Where this parse places its containers; the reader holds it while it reads.
  std::shared_ptr<JXArena> keeper;
  JXArena* arena = nullptr;
  // Counts the parses of this state, so that the key cache knows which arena keeps a key.
  uint64_t parseNumber = 0;
  bool mutableCollections = false;

  // ---- values and containers ----

  // A borrowed key: the arena of this parse keeps it (the empty key lives for good).
  // `entry` is left at the key's cache entry (JXTokenCache::kNone when it has none).
  const JXKey* keyFor(const char* bytes, size_t length, uint16_t* entry) {
    *entry = JXTokenCache::kNone;
    if (length == 0) return emptyKey().get();
    return cache.key(bytes, length, JXStringHash(bytes, length), *arena, parseNumber, entry);
  }

  // The key at p, with the colon right behind it, when it is the one of cache entry `expected`
  // (the key that followed the same one last time) or the one after that (as when a record
  // leaves out a member); p then stands after the colon, and `entry` is the key's cache entry.
  // Null otherwise.
  const JXKey* foreseenKey(uint16_t expected, uint16_t& entry) {
    if (p >= end || *p != '"' || expected == JXTokenCache::kNone) return nullptr;
    if (const JXKey* key = keyInQuotesAt(expected)) {
      entry = expected;
      return key;
    }
    const uint16_t after = cache.keyAfter[expected];
    if (after == JXTokenCache::kNone) return nullptr;
    const JXKey* key = keyInQuotesAt(after);
    if (key) entry = after;
    return key;
  }

  // The key of cache entry `entry` when the input at p is that key in quotes and a colon.
  const JXKey* keyInQuotesAt(uint16_t entry) {
    const JXTokenCacheItem& item = cache.items[entry];
    const size_t length = item.length;
    if (!item.plain || size_t(end - p) < length + 3 || p[length + 1] != '"' ||
        p[length + 2] != ':' ||
        !JXSameBytes(reinterpret_cast<const char*>(p) + 1, item.bytes, length))
      return nullptr;
    p += length + 3;
    return cache.found(entry, *arena, parseNumber);
  }

  [[gnu::always_inline]] Pending& pushed(Pending::Kind kind) {
    Pending& item = values.push();
    item.kind = kind;
    return item;
  }

  // What readValue found at p.
  enum class Read : uint8_t { Value, Failed, NoValue };

  // Reads the value at p (after blanks) and pushes it on the value stack; `under` is the cache
  // entry of the key the value stands under.  Failed when it starts a value but is not one (the
  // error recorded); NoValue when nothing there starts a value, and p has not moved past it, for
  // the caller to read it as a token and tell what is wrong.
  // Inline in the containers' loops; the containers themselves are read out of line.
  [[gnu::always_inline]] Read readValue(uint16_t under) {
    using Kind = Pending::Kind;
    for (;;) {
      if (p >= end) return Read::NoValue;
      // Strings first, the values most replies hold most of.
      if (*p == '"') {
        if (!scanString()) return Read::Failed;
        ValueText::Block* text = arena->placedText(std::string_view(strBytes, strLength));
        pushed(Kind::Text).text = text;
        return Read::Value;
      }
      switch (*p) {
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
          if (!scanNumber()) return Read::Failed;
          switch (numberKind) {
            case NumberKind::Signed:
              pushed(Kind::Signed).signedNumber = signedNumber;
              break;
            case NumberKind::Unsigned:
              pushed(Kind::Unsigned).unsignedNumber = unsignedNumber;
              break;
            case NumberKind::Double:
              pushed(Kind::Double).doubleNumber = doubleNumber;
              break;
          }
          return Read::Value;
        case '{':
          ++p;
          return parseObject(under) ? Read::Value : Read::Failed;
        case '[':
          ++p;
          return parseArray(under) ? Read::Value : Read::Failed;
        case 't':
          return literal("true", Kind::True);
        case 'f':
          return literal("false", Kind::False);
        case 'n':
          return literal("null", Kind::Null);
        default: {
          // Blanks before the value, which a compact reply has none of.
          const unsigned char* before = p;
          if (mayStartBlank(*p)) skipWhitespace();
          if (p == before) return Read::NoValue;
        }
      }
    }
  }

  template <size_t N>
  Read literal(const char (&word)[N], Pending::Kind kind) {
    constexpr size_t length = N - 1;
    if (size_t(end - p) < length || std::memcmp(p, word, length) != 0) return Read::NoValue;
    p += length;
    pushed(kind);
    return Read::Value;
  }

  // The value of a pending item, its counted container the next at `counted`.  Built where the
  // caller's prvalue goes: in a container's room, without a move.
  [[gnu::always_inline]] static Value valueOf(const Pending& item, Value*& counted) {
    using Kind = Pending::Kind;
    switch (item.kind) {
      case Kind::Null:
        return Value::null();
      case Kind::True:
        return Value(true);
      case Kind::False:
        return Value(false);
      case Kind::Signed:
        return Value(static_cast<long long>(item.signedNumber));
      case Kind::Unsigned:
        return Value(static_cast<unsigned long long>(item.unsignedNumber));
      case Kind::Double:
        return Value(item.doubleNumber);
      case Kind::Text:
        return Value::fromText(ValueText::borrow(item.text));
      case Kind::Array:
        return Value::borrowedContainer(item.array);
      case Kind::Dictionary:
        return Value::borrowedContainer(item.dictionary);
      case Kind::Counted:
        break;
    }
    return std::move(*counted++);
  }

  Marks marks() const { return {values.size(), counted.size(), keys.size()}; }
  // Drops what an open container had pushed.
  void dropTo(const Marks& m) {
    values.shrink(m.values);
    counted.shrink(m.counted);
    keys.shrink(m.keys);
  }

  bool enter() {
    if (++depth > JXMaxNestingDepth) {
      fail(JXMaxNestingDepthMessage);
      return false;
    }
    return true;
  }

  [[gnu::noinline]] bool parseArray(uint16_t under) {
    const Marks start = marks();
    enum { ValueOrEnd, CommaOrEnd, ValueOnly } state = ValueOrEnd;
    bool ok = enter();
    while (ok) {
      if (state != CommaOrEnd) {
        const Read read = readValue(under);
        if (read != Read::NoValue) {
          ok = read == Read::Value;
          state = CommaOrEnd;
          continue;
        }
      }
      // Anything but a value: read as a token.
      const Tok t = state == CommaOrEnd ? nextIf(',', Tok::Comma) : next();
      if (t == Tok::None) {
        ok = false;
      } else if (isValueToken(t)) {
        // Only after a value: readValue takes every value that may stand here.
        fail("Unexpected value.");
        ok = false;
      } else if (t == Tok::Comma) {
        if (state != CommaOrEnd) {
          fail("Unexpected ','.");
          ok = false;
        }
        state = ValueOnly;
      } else if (t == Tok::RBracket) {
        if (state == ValueOnly) {
          fail("Unexpected ']'.");
          ok = false;
        }
        break;
      } else {
        ok = state == ValueOrEnd   ? expected("a value", "a ']'")
             : state == CommaOrEnd ? expected("a comma", "a ']'")
                                   : expected("a value");
      }
    }
    --depth;
    if (!ok) {
      dropTo(start);
      return false;
    }
    const size_t count = values.size() - start.values;
    std::shared_ptr<JXArray> made;
    JXArray* array;
    if (mutableCollections) {
      made = JXArray::make(JXArray::Token(), arena, count, true);
      array = made.get();
    } else {
      array = JXArray::place(JXArray::Token(), arena, count);
    }
    Value* member = array->unbuiltMembers(JXArray::Token());
    Value* countedMember = counted.data() + start.counted;
    for (size_t i = 0; i < count; ++i)
      ::new (member + i) Value(valueOf(values[start.values + i], countedMember));
    dropTo(start);
    if (made) {
      counted.emplace_back(std::move(made));
      pushed(Pending::Kind::Counted);
    } else {
      pushed(Pending::Kind::Array).array = array;
    }
    return true;
  }

  [[gnu::noinline]] bool parseObject(uint16_t under) {
    const Marks start = marks();
    enum { KeyOrEnd, CommaOrEnd, KeyOnly } state = KeyOrEnd;
    // Where the entry of the key expected next is kept.
    uint16_t* expectedEntry = &cache.firstKeyUnder[under];
    bool ok = enter();
    while (ok) {
      Tok t;
      const JXKey* key = nullptr;
      uint16_t entry = *expectedEntry;
      if (state == CommaOrEnd) {
        t = nextIf(',', Tok::Comma);
      } else {
        if (p < end && *p != '"' && mayStartBlank(*p)) skipWhitespace();
        key = foreseenKey(*expectedEntry, entry);
        t = key ? Tok::String : next();
      }
      if (t == Tok::None) {
        ok = false;
      } else if (t == Tok::String) {
        if (state == CommaOrEnd) {
          fail("Unexpected string.");
          ok = false;
          break;
        }
        // A foreseen key was read with its colon.
        Tok colon = Tok::Colon;
        if (!key) {
          key = keyFor(strBytes, strLength, &entry);
          *expectedEntry = entry;
          colon = nextIf(':', Tok::Colon);
        }
        keys.push() = key;
        expectedEntry = &cache.keyAfter[entry];
        if (colon == Tok::None) {
          ok = false;
        } else if (colon != Tok::Colon) {
          fail("Expected ':'.");
          ok = false;
        } else if (const Read read = readValue(entry); read != Read::NoValue) {
          ok = read == Read::Value;
        } else {
          // Anything but a value: read as a token to say what stands there.
          ok = next() != Tok::None &&
               (state == KeyOrEnd ? expected("a value", "a '}'") : expected("a value"));
        }
        state = CommaOrEnd;
      } else if (t == Tok::Comma) {
        if (state != CommaOrEnd) {
          fail("Unexpected ','.");
          ok = false;
        }
        state = KeyOnly;
      } else if (t == Tok::RBrace) {
        if (state == KeyOnly) {
          fail("Unexpected '}'.");
          ok = false;
        }
        break;
      } else {
        ok = state == KeyOrEnd     ? expected("a \"STRING\"", "a '}'")
             : state == CommaOrEnd ? expected("a comma", "a '}'")
                                   : expected("a \"STRING\"");
      }
    }
    --depth;
    if (!ok) {
      dropTo(start);
      return false;
    }
    const size_t pairs = values.size() - start.values;
    const size_t capacity = JXDictionary::capacityForCount(pairs);
    if (pairs && !capacity) {
      fail("Unable to allocate memory for hash table.");
      dropTo(start);
      return false;
    }
    std::shared_ptr<JXDictionary> made;
    JXDictionary* dictionary;
    if (mutableCollections) {
      made = JXDictionary::make(JXDictionary::Token(), arena, capacity, true);
      dictionary = made.get();
    } else {
      dictionary = JXDictionary::place(JXDictionary::Token(), arena, capacity);
    }
    Value* countedMember = counted.data() + start.counted;
    const JXKey* const* pairKeys = keys.data() + start.keys;
    // The keys go where those of the last object under the same key went when they are the same
    // in the same order (as the next record's of a list are); else each key is hashed into its
    // slot, and where they went is remembered.
    JXShape& shape = shapes[under % shapes.size()];
    const bool sameShape = shape.under == under && shape.keys.size() == pairs &&
                           std::equal(pairKeys, pairKeys + pairs, shape.keys.begin());
    if (!sameShape) {
      shape.under = under;
      shape.keys.assign(pairKeys, pairKeys + pairs);
      shape.slots.resize(pairs);
    }
    for (size_t i = 0; i < pairs; ++i) {
      size_t slot = shape.slots[i];
      if (sameShape)
        dictionary->putBorrowedKey(slot, pairKeys[i]);
      else
        shape.slots[i] = slot = dictionary->slotForBorrowedKey(pairKeys[i]);
      // The slot holds nil, which needs no destruction before the value is built over it.
      ::new (&dictionary->valueAt(slot)) Value(valueOf(values[start.values + i], countedMember));
    }
    // A key given twice moves pairs about: such an object's slots are not for the next one.
    if (dictionary->count() != pairs) shape.under = JXShape::kUnknown;
    dropTo(start);
    if (made) {
      counted.emplace_back(std::move(made));
      pushed(Pending::Kind::Counted);
    } else {
      pushed(Pending::Kind::Dictionary).dictionary = dictionary;
    }
    return true;
  }

  // ---- document ----

  Value parse(const char* bytes, size_t length, bool mutableResults, NSErrorPtr* errorOut) {
    begin = p = reinterpret_cast<const unsigned char*>(bytes);
    end = begin + length;
    lineNumber = 1;
    error = nullptr;
    depth = 0;
    mutableCollections = mutableResults;
    values.clear();
    counted.clear();
    keys.clear();
    // The shapes name keys by address, which only this parse keeps from being reused.
    for (JXShape& shape : shapes) shape.under = JXShape::kUnknown;
    Value result;
    try {
      ++parseNumber;
      keeper = JXArena::create();
      arena = keeper.get();
      result = parseDocument();
    } catch (const std::bad_alloc&) {
      // A document too large for memory fails like any other bad input.
      fail(internalError("Unable to resize temporary buffer.", __LINE__));
      result = Value();
    }
    values.clear();
    counted.clear();
    keys.clear();
    // The result holds the arena from here on; a failed parse frees it now.
    keeper.reset();
    arena = nullptr;
    // The stacks keep their room for the next reply, unless this one was unusually deep or wide.
    if (values.capacity() > kKeptStackSlots) values.release();
    if (counted.capacity() > kKeptStackSlots) counted.release();
    if (keys.capacity() > kKeptStackSlots) keys.release();
    if (decoded.capacity() > kKeptStackSlots) decoded.release();
    begin = end = p = tokBegin = nullptr;
    strBytes = nullptr;
    if (result.isNil() && errorOut) *errorOut = error;
    error = nullptr;
    return result;
  }

  Value parseDocument() {
    if (begin == end) {
      fail("Reached the end of the buffer.");
      return Value();
    }
    // The first token is read like any other: one that cannot be read reports its own fault
    // (a number running to the end of the text, a bad string); one that reads whole but opens
    // no container is refused as the top level.
    const Tok t = next();
    if (t == Tok::None) return Value();
    if (t != Tok::LBrace && t != Tok::LBracket) {
      fail("Expected either '[' or '{'.");
      return Value();
    }
    if (!(t == Tok::LBrace ? parseObject(JXTokenCache::kNone) : parseArray(JXTokenCache::kNone))) {
      if (p == end) fail("Reached the end of the buffer.");
      fail("Unable to parse JSON.");
      return Value();
    }
    Value* countedRoot = counted.data();
    const Value root = valueOf(values.back(), countedRoot);
    values.pop_back();
    counted.clear();
    // A copy: the caller gets a counted reference, where the reader holds the root borrowed.
    Value result = root;
    skipWhitespace();
    if (p < end && !(options & JXReadTrailingBytes)) {
      fail(
          "A valid JSON object was parsed but there were additional non-white-space characters "
          "remaining.");
      return Value();
    }
    return result;
  }
};

// ---- JXDecoder ----

unsigned JXDecoder::cacheProbeIndex(uint32_t hash, size_t length, unsigned k) {
  return JXTokenCache::probeIndex(hash, length, k);
}

std::shared_ptr<JXDecoder> JXDecoder::decoder() {
  return std::make_shared<JXDecoder>();
}

std::shared_ptr<JXDecoder> JXDecoder::decoderWithParseOptions(JXParseOptionFlags options) {
  return std::make_shared<JXDecoder>(options);
}

JXDecoder::JXDecoder() : JXDecoder(JXReadStrict) {}

JXDecoder::JXDecoder(JXParseOptionFlags options) {
  if (options > JXReadValidFlags)
    NSException::raise(NSInvalidArgumentException, "Invalid parse options.");
  parseState_ = std::make_unique<JXParseState>();
  parseState_->options = options;
}

JXDecoder::~JXDecoder() = default;

JXParseOptionFlags JXDecoder::parseOptions() const {
  return parseState_->options;
}

void JXDecoder::clearCache() {
  parseState_->cache.clear();
}

Value JXDecoder::parse(const char* string, size_t length, bool mutableCollections,
                       NSErrorPtr* error) {
  if (!string) NSException::raise(NSInvalidArgumentException, "The string argument is NULL.");
  return parseState_->parse(string, length, mutableCollections, error);
}

const char* JXDecoder::dataBytes(const Value& jsonData, size_t* length) const {
  if (!jsonData.isData())
    NSException::raise(NSInvalidArgumentException, "The jsonData argument is NULL.");
  const std::string_view bytes = jsonData.bytes();
  *length = bytes.size();
  return bytes.data();
}

Value JXDecoder::objectWithUTF8String(const char* string, size_t length, NSErrorPtr* error) {
  return parse(string, length, false, error);
}

Value JXDecoder::objectWithData(const Value& jsonData, NSErrorPtr* error) {
  size_t length;
  const char* bytes = dataBytes(jsonData, &length);
  return parse(bytes, length, false, error);
}

Value JXDecoder::mutableObjectWithUTF8String(const char* string, size_t length, NSErrorPtr* error) {
  return parse(string, length, true, error);
}

Value JXDecoder::mutableObjectWithData(const Value& jsonData, NSErrorPtr* error) {
  size_t length;
  const char* bytes = dataBytes(jsonData, &length);
  return parse(bytes, length, true, error);
}

Value JXDecoder::parseUTF8String(const char* string, size_t length, NSErrorPtr* error) {
  return objectWithUTF8String(string, length, error);
}

Value JXDecoder::parseJSONData(const Value& jsonData, NSErrorPtr* error) {
  return objectWithData(jsonData, error);
}
