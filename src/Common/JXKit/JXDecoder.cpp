#include "Common/JXKit/JXDecoder.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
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
#include "Common/JXKit/JXScan.h"
#include "Common/JXKit/JXUTF8.h"
#include "Foundation/NSException.h"
#include "Foundation/NSString.h"

namespace {

using Scan = jxscan::Native;

enum class Tok : uint8_t {
  None,  // no token: an error was recorded
  Number,
  String,
  LBrace,
  RBrace,
  LBracket,
  RBracket,
  Colon,
  Comma,
  True,
  False,
  Null,
};

bool isValueToken(Tok t) {
  return t == Tok::Number || t == Tok::String || t == Tok::LBrace || t == Tok::LBracket ||
         t == Tok::True || t == Tok::False || t == Tok::Null;
}

constexpr std::string_view kUnexpectedToken =
    "Unexpected token, wanted '{', '}', '[', ']', ',', ':', 'true', 'false', 'null', "
    "'\"STRING\"', 'NUMBER'.";
constexpr std::string_view kInvalidString = "Invalid string.";
constexpr std::string_view kInvalidNumber = "Invalid number.";
constexpr std::string_view kIllegalEscape = "Illegal \\u Unicode escape sequence.";
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// Kind code of a string in the cache's probe step.
constexpr unsigned kStringKindCode = 5;
constexpr unsigned kCacheEntries = 1024;
// Bytes of plain ASCII an escaped string's decoding copies in one go, at most.
constexpr ptrdiff_t kPlainStep = 64;
// Room of the reader's stacks kept from one parse to the next, at most.
constexpr size_t kKeptStackSlots = 1 << 16;

inline int hexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The decoded text of a string with escapes, kept from one string to the next; a byte or a run
// is written without the bookkeeping a std::string does for each.
class DecodedText {
 public:
  void clear() { end_ = bytes_.get(); }
  void append(const char* bytes, size_t n) {
    if (size_t(limit_ - end_) < n) grow(n);
    if (n) std::memcpy(end_, bytes, n);
    end_ += n;
  }
  void append(std::string_view text) { append(text.data(), text.size()); }
  DecodedText& operator+=(char c) {
    if (end_ == limit_) grow(1);
    *end_++ = c;
    return *this;
  }
  // Room for n more bytes at the end; those written there are taken with advance().
  char* room(size_t n) {
    if (size_t(limit_ - end_) < n) grow(n);
    return end_;
  }
  void advance(size_t n) { end_ += n; }
  void appendCodePoint(uint32_t cp) {
    if (limit_ - end_ < 4) grow(4);
    end_ += encodeUTF8(cp, end_);
  }
  const char* data() const { return bytes_.get(); }
  size_t size() const { return size_t(end_ - bytes_.get()); }
  size_t capacity() const { return size_t(limit_ - bytes_.get()); }
  void release() {
    bytes_.reset();
    end_ = limit_ = nullptr;
  }

 private:
  void grow(size_t more) {
    const size_t used = size();
    const size_t capacity = std::max({2 * this->capacity(), used + more, size_t(256)});
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (used) std::memcpy(grown.get(), bytes_.get(), used);
    bytes_ = std::move(grown);
    end_ = bytes_.get() + used;
    limit_ = bytes_.get() + capacity;
  }

  std::unique_ptr<char[]> bytes_;
  char* end_ = nullptr;
  char* limit_ = nullptr;
};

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

locale_t cLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return loc;
}

// JXDecoder::cacheProbeIndex, inlined where the reader probes.
inline unsigned probeIndex(uint32_t hash, size_t length, unsigned k) {
  return unsigned(hash + k * uint32_t(length + kStringKindCode + 3)) & (kCacheEntries - 1);
}

const JXKeyRef& emptyKey() {
  static const JXKeyRef* key = new JXKeyRef(JXKeyRef::make(std::string_view(), JXHashSeed));
  return *key;
}

// States that cannot occur, and memory exhaustion, are reported with the place in the module.
std::string internalError(std::string_view what, int line) {
  return "Internal error: " + std::string(what) + " Common/JXKit/JXKit line #" +
         std::to_string(line);
}

// A byte as "%c" would show it, kept valid UTF-8 (bytes above 0x7F read as Latin-1).
std::string byteAsCharacter(unsigned char c) {
  char buf[4];
  return std::string(buf, encodeUTF8(c, buf));
}

}  // namespace

// One cached key: the object and what it was made from, and the last parse whose arena keeps
// it.
struct JXTokenCacheItem {
  JXKeyRef object;
  uint32_t hash = 0;
  uint32_t length = 0;
  uint64_t keptFor = 0;
  // The key's bytes, in quotes, read back as this very key: no quote, backslash or control byte.
  bool plain = false;
  // The key's text (object's), at hand for comparing.
  const char* bytes = nullptr;
};

// Recently made keys, so that the keys repeated in every record of a list are made once.  It
// also remembers which key came after which, so that the next record's keys, mostly the same
// in the same order, are recognised by comparing bytes, without reading them as a string,
// hashing and probing.
struct JXTokenCache {
  // An entry index that names no entry: a key that found no room, or no key at all.
  static constexpr uint16_t kNone = kCacheEntries;

  std::array<JXTokenCacheItem, kCacheEntries> items;
  std::array<uint8_t, kCacheEntries> age{};
  uint32_t prng = 1;
  // The entry of the key that last followed the key of an entry in the same object, and of
  // the key that last opened an object held under the key of an entry (an element of an array
  // counts as held under the array's key).
  std::array<uint16_t, kCacheEntries + 1> keyAfter;
  std::array<uint16_t, kCacheEntries + 1> firstKeyUnder;

  JXTokenCache() { forgetOrder(); }

  // 32-bit Galois shift register; names the entry whose age is halved.
  unsigned step() {
    prng = (prng >> 1) ^ ((0u - (prng & 1u)) & 0x80200003u);
    return prng & (kCacheEntries - 1);
  }

  // A key found in entry i, kept by the arena of parse number `parse`.
  const JXKey* found(unsigned i, JXArena& arena, uint64_t parse) {
    JXTokenCacheItem& item = items[i];
    age[i] = uint8_t((age[i] << 1) | 1);
    if (item.keptFor != parse) {
      arena.keepKey(item.object);
      item.keptFor = parse;
    }
    return item.object.get();
  }

  // The key for these bytes, kept by the arena of parse number `parse`, and its entry (kNone
  // when it found no room).
  const JXKey* key(const char* bytes, size_t length, uint32_t hash, JXArena& arena, uint64_t parse,
                   uint16_t* entry) {
    JXTokenCacheItem* chosen = nullptr;
    size_t chosenIndex = 0;
    for (unsigned k = 0; k < 4; ++k) {
      const unsigned i = probeIndex(hash, length, k);
      JXTokenCacheItem& item = items[i];
      if (!item.object) {
        chosen = &item;
        chosenIndex = i;
        break;
      }
      if (item.hash == hash && item.length == length &&
          JXSameBytes(item.object->text().data(), bytes, length)) {
        *entry = uint16_t(i);
        return found(i, arena, parse);
      }
      if (!chosen) {
        if (age[i] == 0) {
          chosen = &item;
          chosenIndex = i;
        } else {
          age[i] >>= 1;
          age[step()] >>= 1;
          age[step()] >>= 1;
        }
      }
    }
    JXKeyRef made = JXKeyRef::make(std::string_view(bytes, length), hash);
    arena.keepKey(made);
    const JXKey* key = made.get();
    *entry = kNone;
    if (chosen) {
      chosen->object = std::move(made);
      chosen->hash = hash;
      chosen->length = uint32_t(length);
      chosen->keptFor = parse;
      chosen->bytes = chosen->object->text().data();
      chosen->plain = std::all_of(bytes, bytes + length, [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\';
      });
      age[chosenIndex] = 0;
      *entry = uint16_t(chosenIndex);
    }
    return key;
  }

  void forgetOrder() {
    keyAfter.fill(kNone);
    firstKeyUnder.fill(kNone);
  }

  void clear() {
    for (auto& item : items) item = JXTokenCacheItem();
    age.fill(0);
    forgetOrder();
  }
};

struct JXParseState {
  JXParseOptionFlags options = 0;

  // The input and the read position.
  const unsigned char* begin = nullptr;
  const unsigned char* end = nullptr;
  const unsigned char* p = nullptr;
  size_t lineNumber = 1;

  // The current token: its bytes, and its decoded string or number.
  const unsigned char* tokBegin = nullptr;
  const char* strBytes = nullptr;
  size_t strLength = 0;
  // A number token's value, by the kind it was read as.
  enum class NumberKind : uint8_t { Signed, Unsigned, Double } numberKind = NumberKind::Signed;
  union {
    int64_t signedNumber;
    uint64_t unsignedNumber;
    double doubleNumber = 0;
  };
  DecodedText decoded;

  // A value read and not yet in its container: plain data, so that the stack moves bytes and
  // the value is built once, in its container's room (valueOf).  A string's text, placed in the
  // arena as soon as it is read, waits on a stack of its own, as does each container of a
  // mutable reply; a container takes its members' from the top of those stacks, in order.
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
      JXArray* array;
      JXDictionary* dictionary;
    };
  };
  // Where a container's members start on each stack.
  struct Marks {
    size_t values, texts, counted, keys;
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
  Stack<ValueText> texts;
  Stack<Value> counted;
  Stack<const JXKey*> keys;
  unsigned depth = 0;

  JXTokenCache cache;
  // Where this parse places its containers; the reader holds it while it reads.
  std::shared_ptr<JXArena> keeper;
  JXArena* arena = nullptr;
  // Counts the parses of this state, so that the key cache knows which arena keeps a key.
  uint64_t parseNumber = 0;
  NSErrorPtr error;
  bool mutableCollections = false;

  // ---- errors ----

  // Only the first error of a parse is kept.
  void fail(std::string_view message) {
    if (error) return;
    auto info = makeDictionary({
        {std::string(NSLocalizedDescriptionKey), Value(message)},
        {std::string(JXAtIndexKey), Value((unsigned long)(p - begin))},
        {std::string(JXLineNumberKey), Value((unsigned long)lineNumber)},
    });
    error = NSError::errorWithDomain(JXErrorDomain, -1, Value(info));
  }
  bool failAt(const unsigned char* at, std::string_view message) {
    p = at;
    fail(message);
    return false;
  }
  std::string tokenText() const {
    return std::string(reinterpret_cast<const char*>(tokBegin), size_t(p - tokBegin));
  }
  bool expected(const char* a, const char* b) {
    fail(std::string("Expected ") + a + " or " + b + ", not '" + tokenText() + "'");
    return false;
  }
  bool expected(const char* a) {
    fail(std::string("Expected ") + a + ", not '" + tokenText() + "'");
    return false;
  }

  // ---- whitespace ----

  // Consumes one line break at p, if there is one.
  bool lineBreak() {
    const unsigned char c = *p;
    if (c == '\n') {
      ++p;
    } else if (c == '\r') {
      ++p;
      if (p < end && *p == '\n') ++p;
    } else if ((options & JXReadUnicodeBreaks) && c == 0xE2 && end - p >= 3 && p[1] == 0x80 &&
               (p[2] == 0xA8 || p[2] == 0xA9)) {
      p += 3;
    } else if ((options & JXReadUnicodeBreaks) && c == 0xC2 && end - p >= 2 && p[1] == 0x85) {
      p += 2;
    } else {
      return false;
    }
    ++lineNumber;
    return true;
  }

  // Bytes that may start blanks, a comment or a Unicode line break, for skipWhitespace to tell.
  static bool mayStartBlank(unsigned char c) { return c <= ' ' || c == '/' || c >= 0x80; }

  void skipWhitespace() {
    for (;;) {
      p = Scan::blanks(p, end, lineNumber);
      if (p >= end) return;
      const unsigned char c = *p;
      if (c != '/' && c != 0xE2 && c != 0xC2) return;
      if (lineBreak()) continue;
      if ((options & JXReadWithComments) && c == '/' && end - p >= 2) {
        if (p[1] == '*') {
          p += 2;
          while (p < end) {
            if (*p == '*' && end - p >= 2 && p[1] == '/') {
              p += 2;
              break;
            }
            if (!lineBreak()) ++p;
          }
          continue;
        }
        if (p[1] == '/') {
          p += 2;
          while (p < end && !lineBreak()) ++p;
          continue;
        }
      }
      return;
    }
  }

  // ---- tokens ----

  Tok next() {
    // Replies are mostly compact: most tokens follow one another directly.
    if (p >= end || mayStartBlank(*p)) skipWhitespace();
    tokBegin = p;
    if (p >= end) {
      fail(kUnexpectedToken);
      return Tok::None;
    }
    switch (*p) {
      case '"':
        return scanString() ? Tok::String : Tok::None;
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
        return scanNumber() ? Tok::Number : Tok::None;
      case '{':
        ++p;
        return Tok::LBrace;
      case '}':
        ++p;
        return Tok::RBrace;
      case '[':
        ++p;
        return Tok::LBracket;
      case ']':
        ++p;
        return Tok::RBracket;
      case ':':
        ++p;
        return Tok::Colon;
      case ',':
        ++p;
        return Tok::Comma;
      case 't':
        if (end - p >= 4 && std::memcmp(p, "true", 4) == 0) {
          p += 4;
          return Tok::True;
        }
        break;
      case 'f':
        if (end - p >= 5 && std::memcmp(p, "false", 5) == 0) {
          p += 5;
          return Tok::False;
        }
        break;
      case 'n':
        if (end - p >= 4 && std::memcmp(p, "null", 4) == 0) {
          p += 4;
          return Tok::Null;
        }
        break;
      default:
        break;
    }
    fail(kUnexpectedToken);
    return Tok::None;
  }

  // The token `t`, one byte `c`, when it stands right at p, as it mostly does in a compact reply;
  // anything else is read by next().
  Tok nextIf(unsigned char c, Tok t) {
    if (p < end && *p == c) {
      tokBegin = p++;
      return t;
    }
    return next();
  }

  // ---- strings ----

  bool controlCharacter(const unsigned char* at) {
    char message[64];
    std::snprintf(message, sizeof message, "Invalid character < 0x20 found in string: 0x%2.2x.",
                  *at);
    failAt(at, message);
    fail(kInvalidString);
    return false;
  }

  // Strings without escapes are taken straight from the input.
  [[gnu::always_inline]] bool scanString() {
    const unsigned char* start = ++p;
    const unsigned char* q = start;
    q = Scan::stringContent(q, end);
    if (q >= end) return failAt(q, kInvalidString);
    const unsigned char c = *q;
    if (c == '"') {
      strBytes = reinterpret_cast<const char*>(start);
      strLength = size_t(q - start);
      p = q + 1;
      return true;
    }
    if (c < 0x20) return controlCharacter(q);
    return scanEscapedString(start, q);
  }

  // A string with escapes or refused UTF-8 is decoded into its own buffer.
  bool scanEscapedString(const unsigned char* start, const unsigned char* q) {
    DecodedText& out = decoded;
    out.clear();
    out.append(reinterpret_cast<const char*>(start), size_t(q - start));
    for (;;) {
      // Plain ASCII, as between the escapes of a link, is copied a block at a time; the rest of
      // a run is looked at closer.
      const unsigned char* limit = end - q > kPlainStep ? q + kPlainStep : end;
      const unsigned char* stop = Scan::copyPlainASCII(q, limit, out.room(size_t(limit - q)));
      out.advance(size_t(stop - q));
      q = stop;
      if (q == limit && q < end) continue;
      if (q < end && *q >= 0x80) {
        const unsigned char* run = q;
        q = Scan::stringContent(q, end);
        out.append(reinterpret_cast<const char*>(run), size_t(q - run));
      }
      if (q >= end) return failAt(q, kInvalidString);
      const unsigned char c = *q;
      if (c == '"') {
        strBytes = out.data();
        strLength = out.size();
        p = q + 1;
        return true;
      }
      if (c < 0x20) return controlCharacter(q);
      if (c >= 0x80) {
        const jxutf8::Fault fault = jxutf8::classify(q, end);
        if (fault.truncated)
          return failAt(q, "End of buffer reached while parsing UTF8 in \"\" string.");
        if (!(options & JXReadLenientUnicode))
          return failAt(q, "Illegal UTF8 sequence found in \"\" string.");
        out.append(kReplacementCharacter);
        q += fault.length;
        continue;
      }
      // A backslash.
      if (++q >= end) return failAt(q, kInvalidString);
      switch (*q++) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u':
          if (!unicodeEscape(q, out)) return false;
          break;
        default:
          return failAt(q - 1, "Invalid escape sequence found in \"\" string.");
      }
    }
  }

  bool readHex4(const unsigned char*& q, uint32_t& unit) {
    unit = 0;
    for (int i = 0; i < 4; ++i, ++q) {
      if (q >= end) return failAt(q, kInvalidString);
      const int d = hexDigit(*q);
      if (d < 0)
        return failAt(q, "Unexpected character found in \\u Unicode escape sequence.  Found '" +
                             byteAsCharacter(*q) + "', expected [0-9a-fA-F].");
      unit = unit << 4 | unsigned(d);
    }
    return true;
  }

  // An illegal escape fails, or writes U+FFFD when Unicode is read leniently.
  bool illegalEscape(const unsigned char* at, DecodedText& out) {
    if (options & JXReadLenientUnicode) {
      out.append(kReplacementCharacter);
      return true;
    }
    return failAt(at, kIllegalEscape);
  }

  bool emitEscaped(const unsigned char* at, uint32_t cp, DecodedText& out) {
    if (cp == 0 || jxutf8::isNoncharacter(cp)) return illegalEscape(at, out);
    out.appendCodePoint(cp);
    return true;
  }

  // q stands after "\u".
  bool unicodeEscape(const unsigned char*& q, DecodedText& out) {
    const unsigned char* at = q - 2;
    uint32_t unit;
    if (!readHex4(q, unit)) return false;
    for (;;) {
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (end - q >= 2 && q[0] == '\\' && q[1] == 'u') {
          const unsigned char* second = q;
          q += 2;
          uint32_t low;
          if (!readHex4(q, low)) return false;
          if (low >= 0xDC00 && low <= 0xDFFF)
            return emitEscaped(at, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
          // The high surrogate stands alone; the second escape is a character of its own.
          if (!illegalEscape(second, out)) return false;
          at = second;
          unit = low;
          continue;
        }
        if (options & JXReadLenientUnicode) {
          out.append(kReplacementCharacter);
          return true;
        }
        return failAt(q,
                      "Required a second \\u Unicode escape sequence following a surrogate \\u "
                      "Unicode escape sequence.");
      }
      if (unit >= 0xDC00 && unit <= 0xDFFF) return illegalEscape(at, out);
      return emitEscaped(at, unit, out);
    }
  }

  // ---- numbers ----

  static bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

  bool scanNumber() {
    const unsigned char* s = p;
    const unsigned char* q = p;
    bool negative = false, isDouble = false;
    if (*q == '-') {
      negative = true;
      ++q;
    }
    if (shortInteger(q, negative)) return true;
    if (q >= end || !isDigit(*q)) return failAt(q, kInvalidNumber);
    if (*q == '0') {
      ++q;
    } else {
      while (q < end && isDigit(*q)) ++q;
    }
    if (q < end && *q == '.') {
      isDouble = true;
      if (++q >= end || !isDigit(*q)) return failAt(q, kInvalidNumber);
      while (q < end && isDigit(*q)) ++q;
    }
    if (q < end && (*q == 'e' || *q == 'E')) {
      isDouble = true;
      ++q;
      if (q < end && (*q == '+' || *q == '-')) ++q;
      if (q >= end || !isDigit(*q)) return failAt(q, kInvalidNumber);
      while (q < end && isDigit(*q)) ++q;
    }
    // The top level is always a container, so a number must be followed by something.
    if (q >= end) return failAt(q, kInvalidNumber);
    p = q;
    const char* text = reinterpret_cast<const char*>(s);
    const size_t length = size_t(q - s);
    // "-0" is read as a double so that its sign survives.
    if (isDouble || (negative && length == 2 && text[1] == '0')) return convertDouble(text, length);
    return convertInteger(text, length, negative);
  }

  // An integer of up to 18 digits (which any 64-bit integer holds, with its sign) is read in
  // the pass that finds its end; anything longer or not an integer is left to scanNumber.
  // q stands after the sign.
  bool shortInteger(const unsigned char* q, bool negative) {
    constexpr ptrdiff_t kDigits = 18;
    const unsigned char* digits = q;
    uint64_t magnitude = 0;
    if (q < end && *q == '0') {
      ++q;  // a zero stands alone; "-0" is a double
      if (negative) return false;
    } else {
      const unsigned char* last = end - q > kDigits ? q + kDigits : end;
      for (unsigned d; q < last && (d = unsigned(*q) - '0') < 10; ++q)
        magnitude = magnitude * 10 + d;
    }
    if (q == digits || q >= end || isDigit(*q) || *q == '.' || *q == 'e' || *q == 'E') return false;
    p = q;
    numberKind = NumberKind::Signed;
    signedNumber = negative ? -int64_t(magnitude) : int64_t(magnitude);
    return true;
  }

  bool convertInteger(const char* text, size_t length, bool negative) {
    const char* d = text + (negative ? 1 : 0);
    const char* e = text + length;
    uint64_t magnitude = 0;
    bool overflow = false;
    if (e - d <= 19) {  // cannot overflow 64 bits
      for (; d < e; ++d) magnitude = magnitude * 10 + uint64_t(*d - '0');
    } else {
      for (; d < e; ++d) {
        const uint64_t digit = uint64_t(*d - '0');
        if (magnitude > (UINT64_MAX - digit) / 10) {
          overflow = true;
          break;
        }
        magnitude = magnitude * 10 + digit;
      }
    }
    // The token's text is made only for the error message.
    if (negative) {
      if (overflow || magnitude > uint64_t(INT64_MAX) + 1) {
        fail("The value '" + std::string(text, length) +
             "' exceeded the minimum value that could be represented: " +
             std::to_string(INT64_MIN) + ".");
        fail(kInvalidNumber);
        return false;
      }
      numberKind = NumberKind::Signed;
      signedNumber = int64_t(0 - magnitude);
      return true;
    }
    if (overflow) {
      fail("The value '" + std::string(text, length) +
           "' exceeded the maximum value that could be represented: " + std::to_string(UINT64_MAX) +
           ".");
      fail(kInvalidNumber);
      return false;
    }
    if (magnitude <= uint64_t(INT64_MAX)) {
      numberKind = NumberKind::Signed;
      signedNumber = int64_t(magnitude);
    } else {
      numberKind = NumberKind::Unsigned;
      unsignedNumber = magnitude;
    }
    return true;
  }

  bool convertDouble(const char* text, size_t length) {
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text, text + length, value);
    if (ec == std::errc::result_out_of_range) {
      // Tell underflow from overflow by the conversion the platform would use; a finite
      // non-zero (subnormal) result is a number like any other.
      const std::string token(text, length);
      errno = 0;
      value = strtod_l(token.c_str(), nullptr, cLocale());
      if (value == 0 || std::isinf(value)) {
        fail("The value '" + token + "' could not be represented as a 'double' due to " +
             (value == 0 ? "underflow" : "overflow") + ".");
        fail(kInvalidNumber);
        return false;
      }
    } else if (ec != std::errc() || ptr != text + length) {
      fail("The conversion function did not consume all of the number tokens characters.");
      return false;
    }
    numberKind = NumberKind::Double;
    doubleNumber = value;
    return true;
  }

  // ---- values and containers ----

  // A borrowed key: the arena of this parse keeps it (the empty key lives for good).
  // `entry` is left at the key's cache entry (JXTokenCache::kNone when it has none).
  const JXKey* keyFor(const char* bytes, size_t length, uint16_t* entry) {
    *entry = JXTokenCache::kNone;
    if (length == 0) return emptyKey().get();
    return cache.key(bytes, length, JXStringHash(bytes, length), *arena, parseNumber, entry);
  }

  // The key at p when it is the one of cache entry `expected` (the key that followed the same
  // one last time) or the one after that (as when a record leaves out a member); p then stands
  // after it, and `entry` is its cache entry.  Null otherwise.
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

  // The key of cache entry `entry` when the input at p is that key in quotes.
  const JXKey* keyInQuotesAt(uint16_t entry) {
    const JXTokenCacheItem& item = cache.items[entry];
    const size_t length = item.length;
    if (!item.plain || size_t(end - p) < length + 2 || p[length + 1] != '"' ||
        !JXSameBytes(reinterpret_cast<const char*>(p) + 1, item.bytes, length))
      return nullptr;
    tokBegin = p;
    p += length + 2;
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
      tokBegin = p;
      switch (*p) {
        case '"':
          if (!scanString()) return Read::Failed;
          texts.emplace_back(arena->borrowedText(std::string_view(strBytes, strLength)));
          pushed(Kind::Text);
          return Read::Value;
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

  // The value of a pending item, its text or counted container the next at `text` or `counted`.
  // Built where the caller's prvalue goes: in a container's room, without a move.
  [[gnu::always_inline]] static Value valueOf(const Pending& item, ValueText*& text,
                                              Value*& counted) {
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
        return Value::fromText(std::move(*text++));
      case Kind::Array:
        return Value::borrowedContainer(item.array);
      case Kind::Dictionary:
        return Value::borrowedContainer(item.dictionary);
      case Kind::Counted:
        break;
    }
    return std::move(*counted++);
  }

  Marks marks() const { return {values.size(), texts.size(), counted.size(), keys.size()}; }
  // Drops what an open container had pushed.
  void dropTo(const Marks& m) {
    values.shrink(m.values);
    texts.shrink(m.texts);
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
    ValueText* text = texts.data() + start.texts;
    Value* countedMember = counted.data() + start.counted;
    for (size_t i = 0; i < count; ++i)
      ::new (member + i) Value(valueOf(values[start.values + i], text, countedMember));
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
        if (!key) {
          key = keyFor(strBytes, strLength, &entry);
          *expectedEntry = entry;
        }
        keys.push() = key;
        expectedEntry = &cache.keyAfter[entry];
        const Tok colon = nextIf(':', Tok::Colon);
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
    ValueText* text = texts.data() + start.texts;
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
      ::new (&dictionary->valueAt(slot))
          Value(valueOf(values[start.values + i], text, countedMember));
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
    texts.clear();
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
    texts.clear();
    counted.clear();
    keys.clear();
    // The result holds the arena from here on; a failed parse frees it now.
    keeper.reset();
    arena = nullptr;
    // The stacks keep their room for the next reply, unless this one was unusually deep or wide.
    if (values.capacity() > kKeptStackSlots) values.release();
    if (texts.capacity() > kKeptStackSlots) texts.release();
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
    ValueText* text = texts.data();
    Value* countedRoot = counted.data();
    const Value root = valueOf(values.back(), text, countedRoot);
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
  return probeIndex(hash, length, k);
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
