// The JSON reader's scanner: blanks, comments and line breaks, tokens, strings with their
// escapes, and numbers, each read at the read position with the first error recorded.  The
// reader (JXDecoder.cpp) builds values and containers on top of it.
#pragma once

#include <locale.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "Common/JXKit/JXKit.h"
#include "Common/JXKit/JXScan.h"
#include "Common/JXKit/JXUTF8.h"
#include "Foundation/NSError.h"
#include "Foundation/NSString.h"
#include "Foundation/Value.h"

// What each one-letter escape in a string stands for; 0 where the letter makes none (\u among
// them).
struct JXEscapeTable {
  char byte[256];
  constexpr JXEscapeTable() : byte() {
    set('"', '"');
    set('\\', '\\');
    set('/', '/');
    set('b', '\b');
    set('f', '\f');
    set('n', '\n');
    set('r', '\r');
    set('t', '\t');
  }
  constexpr void set(char letter, char stands) {
    byte[static_cast<unsigned char>(letter)] = stands;
  }
};
inline constexpr JXEscapeTable kJXEscaped;

struct JXLexer {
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

  static bool isValueToken(Tok t) {
    return t == Tok::Number || t == Tok::String || t == Tok::LBrace || t == Tok::LBracket ||
           t == Tok::True || t == Tok::False || t == Tok::Null;
  }

  static constexpr std::string_view kUnexpectedToken =
      "Unexpected token, wanted '{', '}', '[', ']', ',', ':', 'true', 'false', 'null', "
      "'\"STRING\"', 'NUMBER'.";
  static constexpr std::string_view kInvalidString = "Invalid string.";
  static constexpr std::string_view kInvalidNumber = "Invalid number.";
  static constexpr std::string_view kIllegalEscape = "Illegal \\u Unicode escape sequence.";
  static constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

  // Bytes of plain ASCII an escaped string's decoding copies in one go, at most.
  static constexpr ptrdiff_t kPlainStep = 64;

  static int hexDigit(unsigned char c) {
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

  static locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
  }

  // A byte as "%c" would show it, kept valid UTF-8 (bytes above 0x7F read as Latin-1).
  static std::string byteAsCharacter(unsigned char c) {
    char buf[4];
    return std::string(buf, encodeUTF8(c, buf));
  }

  JXParseOptionFlags options = 0;

  // The input and the read position.
  const unsigned char* begin = nullptr;
  const unsigned char* end = nullptr;
  const unsigned char* p = nullptr;
  size_t lineNumber = 1;

  // The current token: where the last token next() read starts (for the messages that quote
  // it), and the decoded string or number of the last one read.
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
  NSErrorPtr error;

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
      ++p;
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
      // q stands where a run stopped: mostly at a backslash.
      if (q < end && *q == '\\') {
        if (++q >= end) return failAt(q, kInvalidString);
        const unsigned char e = *q++;
        if (const char c = kJXEscaped.byte[e]) {
          out += c;
        } else if (e == 'u') {
          if (!unicodeEscape(q, out)) return false;
        } else {
          return failAt(q - 1, "Invalid escape sequence found in \"\" string.");
        }
      } else {
        if (q >= end) return failAt(q, kInvalidString);
        const unsigned char c = *q;
        if (c == '"') {
          strBytes = out.data();
          strLength = out.size();
          p = q + 1;
          return true;
        }
        if (c < 0x20) return controlCharacter(q);
        const jxutf8::Fault fault = jxutf8::classify(q, end);
        if (fault.truncated)
          return failAt(q, "End of buffer reached while parsing UTF8 in \"\" string.");
        if (!(options & JXReadLenientUnicode))
          return failAt(q, "Illegal UTF8 sequence found in \"\" string.");
        out.append(kReplacementCharacter);
        q += fault.length;
      }
      // The next run: plain ASCII, as between the escapes of a link, copied a block at a time,
      // and the rest of the run looked at closer.
      for (;;) {
        const unsigned char* limit = end - q > kPlainStep ? q + kPlainStep : end;
        const unsigned char* stop = Scan::copyPlainASCII(q, limit, out.room(size_t(limit - q)));
        out.advance(size_t(stop - q));
        q = stop;
        if (q < limit || q == end) break;
      }
      if (q < end && *q >= 0x80) {
        const unsigned char* run = q;
        q = Scan::stringContent(q, end);
        out.append(reinterpret_cast<const char*>(run), size_t(q - run));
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

  // A number token m × 10^e whose digits make m ≤ 2^53 and |e| ≤ 22 is one exact number times
  // or over another: the one rounding of that step gives the nearest double, as from_chars
  // would.  False for any other token, left to from_chars.
  static bool exactDouble(const char* text, size_t length, double& value) {
#if FLT_EVAL_METHOD == 0
    static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* c = text;
    const char* e = text + length;
    const bool negative = *c == '-';
    if (negative) ++c;
    uint64_t m = 0;
    int digits = 0, exponent = 0;
    for (; c < e && isDigit(*c); ++c, ++digits) m = m * 10 + unsigned(*c - '0');
    if (c < e && *c == '.') {
      for (++c; c < e && isDigit(*c); ++c, ++digits, --exponent) m = m * 10 + unsigned(*c - '0');
    }
    if (c < e) {  // 'e' or 'E', a sign perhaps, and digits
      const bool down = *++c == '-';
      if (*c == '-' || *c == '+') ++c;
      int written = 0;
      for (; c < e; ++c)
        if (written < 1000) written = written * 10 + (*c - '0');
      exponent += down ? -written : written;
    }
    if (digits > 19 || m > uint64_t(1) << 53 || exponent < -22 || exponent > 22) return false;
    const double exact =
        exponent < 0 ? double(m) / kExact[-exponent] : double(m) * kExact[exponent];
    value = negative ? -exact : exact;
    return true;
#else
    return false;
#endif
  }

  bool convertDouble(const char* text, size_t length) {
    double value = 0;
    if (exactDouble(text, length, value)) {
      numberKind = NumberKind::Double;
      doubleNumber = value;
      return true;
    }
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
};
