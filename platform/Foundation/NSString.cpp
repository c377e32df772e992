/*
 * Implements string operations over UTF-8 text held in std::string or std::string_view, with
 * Foundation-style names and results. A small decoder, decodeAt, turns bytes into code points and
 * treats each bad byte as one U+FFFD; the UTF-16 index functions build on it by walking characters
 * and counting one or two units each, so every index-taking call is linear in the text. Encoding
 * conversion handles UTF-8, ASCII and Latin-1 by hand and passes GB18030, GBK and GB2312 to ICU
 * converters. Comparison, case mapping and character classes also use ICU. Out-of-range indices
 * raise NSRangeException through raiseRange.
 */
#include "Foundation/NSString.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_set>

#include "Foundation/NSException.h"

namespace {

// One decoded character of a UTF-8 text.  Invalid bytes decode one at a time as U+FFFD.
struct Utf8Char {
  // The decoded code point, or 0xFFFD for an invalid byte.
  char32_t cp;
  // Bytes consumed, 1 to 4; always 1 when invalid, so callers resume on the very next byte.
  size_t len;
  // Separates a bad byte from a genuine U+FFFD that is correctly encoded in the text.
  bool valid;
};

// Decodes the character starting at byte i, which must be below s.size(). The lead byte picks the
// number of continuation bytes and the payload bits, and each continuation adds 6 bits. Example E2
// 82 AC: cp starts at 0x2, becomes 0x82, then 0x20AC, with len 3.
Utf8Char decodeAt(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return {c, 1, true};
  size_t need;
  char32_t cp;
  char32_t min;
  // C0 and C1 are left out because they could only start overlong two-byte forms; F5 to FF and
  // stray continuation bytes fall to the else branch.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
    cp = c & 0x1F;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    cp = c & 0x0F;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    cp = c & 0x07;
    min = 0x10000;
  } else {
    return {0xFFFD, 1, false};
  }
  // The last continuation byte sits at i + need and must lie inside the text; a truncated sequence
  // yields one U+FFFD for its lead byte only.
  if (i + need >= s.size()) return {0xFFFD, 1, false};
  for (size_t k = 1; k <= need; ++k) {
    unsigned char cc = b(i + k);
    if ((cc & 0xC0) != 0x80) return {0xFFFD, 1, false};
    cp = (cp << 6) | (cc & 0x3F);
  }
  // min rejects overlong forms, e.g. E0 80 80 decodes to 0, below 0x800; values above U+10FFFF and
  // UTF-16 surrogate code points are rejected too.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, 1, false};
  return {cp, need + 1, true};
}

// Code points beyond the BMP take a surrogate pair.
size_t unitsOf(char32_t cp) {
  return cp >= 0x10000 ? 2 : 1;
}

// Each invalid byte becomes one U+FFFD unit. Example U+1F600: v = 0xF600, giving 0xD800 + 0x3D =
// 0xD83D, then 0xDC00 + 0x200 = 0xDE00.
std::u16string toUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    Utf8Char c = decodeAt(s, i);
    if (c.cp >= 0x10000) {
      char32_t v = c.cp - 0x10000;
      out += char16_t(0xD800 + (v >> 10));
      out += char16_t(0xDC00 + (v & 0x3FF));
    } else {
      out += char16_t(c.cp);
    }
    i += c.len;
  }
  return out;
}

icu::UnicodeString toIcu(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
}

std::string fromIcu(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

// ICU converter names of the encodings that are not handled by hand.
const char* icuConverterName(NSStringEncoding encoding) {
  switch (CFStringConvertNSStringEncodingToEncoding(encoding)) {
    case kCFStringEncodingGB_18030_2000:
      return "GB18030";
    case kCFStringEncodingGBK_95:
      return "GBK";
    case kCFStringEncodingEUC_CN:
      return "GB2312";
    default:
      return nullptr;
  }
}

// Lets Converter close the ICU converter on every return path, early failures included.
struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Null when ICU cannot open the named converter.
Converter openConverter(const char* name) {
  UErrorCode st = U_ZERO_ERROR;
  Converter c(ucnv_open(name, &st));
  if (U_FAILURE(st)) return nullptr;
  return c;
}

// The STOP callback makes any unmappable or malformed input fail the whole call with nullopt
// rather than substitute characters.
std::optional<std::string> icuDecode(std::string_view bytes, const char* name) {
  Converter conv = openConverter(name);
  if (!conv) return std::nullopt;
  UErrorCode st = U_ZERO_ERROR;
  ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);
  // Room for one UTF-16 unit per input byte plus one.
  std::u16string buf(bytes.size() + 1, u'\0');
  int32_t n = ucnv_toUChars(conv.get(), buf.data(), int32_t(buf.size()), bytes.data(),
                            int32_t(bytes.size()), &st);
  if (U_FAILURE(st)) return std::nullopt;
  return fromIcu(icu::UnicodeString(buf.data(), n));
}

// In lossy mode characters the target cannot represent become '?'; otherwise the STOP callback
// makes the call fail.
std::optional<std::string> icuEncode(std::string_view text, const char* name, bool lossy) {
  Converter conv = openConverter(name);
  if (!conv) return std::nullopt;
  UErrorCode st = U_ZERO_ERROR;
  if (lossy) {
    ucnv_setSubstChars(conv.get(), "?", 1, &st);
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                          &st);
  } else {
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);
  }
  // Also catches a failure while setting the substitution characters or the callback.
  if (U_FAILURE(st)) return std::nullopt;
  std::u16string src = toUtf16(text);
  // Four output bytes per UTF-16 unit, plus slack.
  std::string out(src.size() * 4 + 4, '\0');
  int32_t n = ucnv_fromUChars(conv.get(), out.data(), int32_t(out.size()), src.data(),
                              int32_t(src.size()), &st);
  if (U_FAILURE(st)) return std::nullopt;
  // Trims the buffer to the n bytes written.
  out.resize(size_t(n));
  return out;
}

// Message format, e.g. "*** -[__NSCFString substringToIndex:]: Index 5 out of bounds; string
// length 3".
[[noreturn]] void raiseRange(const char* selector, std::string detail) {
  NSException::raise(NSRangeException,
                     std::string("*** -[__NSCFString ") + selector + "]: " + std::move(detail));
}

[[noreturn]] void raiseIndexBeyond(const char* selector, size_t index, size_t length) {
  raiseRange(selector, "Index " + std::to_string(index) + " out of bounds; string length " +
                           std::to_string(length));
}

}  // namespace

// ---- Encodings ----

NSStringEncoding CFStringConvertEncodingToNSStringEncoding(CFStringEncoding encoding) {
  // UTF-8, Latin-1 and ASCII have their own NSStringEncoding values; any other CF encoding is
  // carried with the high bit set, which the reverse function strips.
  switch (encoding) {
    case kCFStringEncodingUTF8:
      return NSUTF8StringEncoding;
    case kCFStringEncodingISOLatin1:
      return NSISOLatin1StringEncoding;
    case kCFStringEncodingASCII:
      return NSASCIIStringEncoding;
    case kCFStringEncodingInvalidId:
      return 0xffffffffu;
    default:
      return 0x80000000ul | encoding;
  }
}

CFStringEncoding CFStringConvertNSStringEncodingToEncoding(NSStringEncoding encoding) {
  switch (encoding) {
    case NSUTF8StringEncoding:
      return kCFStringEncodingUTF8;
    case NSISOLatin1StringEncoding:
      return kCFStringEncodingISOLatin1;
    case NSASCIIStringEncoding:
      return kCFStringEncodingASCII;
    default:
      // Values without the high bit that are not one of the three named encodings are unknown.
      if (encoding & 0x80000000ul) return CFStringEncoding(encoding & 0x7fffffffu);
      return kCFStringEncodingInvalidId;
  }
}

CFStringEncoding CFStringConvertIANACharSetNameToEncoding(std::string_view name) {
  // Lowercased, then spaces and quotes are stripped at both ends, so "\"UTF-8\" " becomes "utf-8"
  // before the exact-match lookup.
  std::string n = lowercaseASCIIString(name);
  // Names arrive from headers: allow surrounding blanks and quotes.
  while (!n.empty() && (n.back() == ' ' || n.back() == '"' || n.back() == '\'')) n.pop_back();
  size_t start = n.find_first_not_of(" \"'");
  n = start == std::string::npos ? std::string() : n.substr(start);
  struct Entry {
    const char* name;
    CFStringEncoding encoding;
  };
  static const Entry table[] = {
      {"utf-8", kCFStringEncodingUTF8},
      {"utf8", kCFStringEncodingUTF8},
      {"unicode-1-1-utf-8", kCFStringEncodingUTF8},
      {"iso-8859-1", kCFStringEncodingISOLatin1},
      {"iso_8859-1", kCFStringEncodingISOLatin1},
      {"iso8859-1", kCFStringEncodingISOLatin1},
      {"latin1", kCFStringEncodingISOLatin1},
      {"l1", kCFStringEncodingISOLatin1},
      {"iso-ir-100", kCFStringEncodingISOLatin1},
      {"cp819", kCFStringEncodingISOLatin1},
      {"ibm819", kCFStringEncodingISOLatin1},
      {"csisolatin1", kCFStringEncodingISOLatin1},
      {"us-ascii", kCFStringEncodingASCII},
      {"ascii", kCFStringEncodingASCII},
      {"us", kCFStringEncodingASCII},
      {"iso646-us", kCFStringEncodingASCII},
      {"ansi_x3.4-1968", kCFStringEncodingASCII},
      {"csascii", kCFStringEncodingASCII},
      {"gb18030", kCFStringEncodingGB_18030_2000},
      {"gbk", kCFStringEncodingGBK_95},
      {"cp936", kCFStringEncodingGBK_95},
      {"ms936", kCFStringEncodingGBK_95},
      {"windows-936", kCFStringEncodingGBK_95},
      {"gb2312", kCFStringEncodingEUC_CN},
      {"euc-cn", kCFStringEncodingEUC_CN},
      {"csgb2312", kCFStringEncodingEUC_CN},
  };
  // Linear search; any name not in the table gives kCFStringEncodingInvalidId.
  for (const Entry& e : table)
    if (n == e.name) return e.encoding;
  return kCFStringEncodingInvalidId;
}

std::optional<std::string> CFStringConvertEncodingToIANACharSetName(CFStringEncoding encoding) {
  // GB names come back in upper case, the others in lower case.
  switch (encoding) {
    case kCFStringEncodingUTF8:
      return "utf-8";
    case kCFStringEncodingISOLatin1:
      return "iso-8859-1";
    case kCFStringEncodingASCII:
      return "us-ascii";
    case kCFStringEncodingGB_18030_2000:
      return "GB18030";
    case kCFStringEncodingGBK_95:
      return "GBK";
    case kCFStringEncodingEUC_CN:
      return "GB2312";
    default:
      return std::nullopt;
  }
}

bool isSupportedStringEncoding(NSStringEncoding encoding) {
  return encoding == NSUTF8StringEncoding || encoding == NSISOLatin1StringEncoding ||
         encoding == NSASCIIStringEncoding || icuConverterName(encoding) != nullptr;
}

bool isValidUTF8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    // ASCII bytes are skipped without decoding; only bytes of 0x80 and above go through decodeAt.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    Utf8Char c = decodeAt(bytes, i);
    if (!c.valid) return false;
    i += c.len;
  }
  return true;
}

// A high surrogate followed by a low one combines, e.g. D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = U+1F600.
std::string stringWithCharacters(std::u16string_view characters) {
  std::string out;
  out.reserve(characters.size());
  size_t n = characters.size();
  for (size_t k = 0; k < n; ++k) {
    char16_t u = characters[k];
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n && characters[k + 1] >= 0xDC00 &&
        characters[k + 1] <= 0xDFFF) {
      appendUTF8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (characters[k + 1] - 0xDC00));
      ++k;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendUTF8(out, 0xFFFD);
    } else {
      appendUTF8(out, u);
    }
  }
  return out;
}

std::optional<std::string> stringWithData(std::string_view bytes, NSStringEncoding encoding) {
  switch (encoding) {
    case NSUTF8StringEncoding:
      // UTF-8 input is copied unchanged, but only after validation; a single bad byte fails the
      // call.
      if (!isValidUTF8(bytes)) return std::nullopt;
      return std::string(bytes);
    case NSASCIIStringEncoding:
      for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
      return std::string(bytes);
    case NSISOLatin1StringEncoding: {
      std::string out;
      out.reserve(bytes.size());
      // Each Latin-1 byte is its own code point, so bytes 0x80 to 0xFF expand to two UTF-8 bytes
      // each.
      for (char c : bytes) appendUTF8(out, static_cast<unsigned char>(c));
      return out;
    }
    default:
      if (const char* name = icuConverterName(encoding)) return icuDecode(bytes, name);
      return std::nullopt;
  }
}

std::optional<std::string> dataUsingEncoding(std::string_view text, NSStringEncoding encoding,
                                             bool allowLossyConversion) {
  // UTF-8 output is the text unchanged; ASCII and Latin-1 are narrowed one character at a time.
  switch (encoding) {
    case NSUTF8StringEncoding:
      return std::string(text);
    case NSASCIIStringEncoding:
    case NSISOLatin1StringEncoding: {
      char32_t limit = encoding == NSASCIIStringEncoding ? 0x80 : 0x100;
      std::string out;
      out.reserve(text.size());
      for (size_t i = 0; i < text.size();) {
        Utf8Char c = decodeAt(text, i);
        i += c.len;
        // A character fails when it is at or above the limit or is an invalid byte, even one below
        // the limit; lossy mode writes one '?' per such character, otherwise the whole conversion
        // fails.
        if (c.cp < limit && c.valid) {
          out += char(c.cp);
        } else if (allowLossyConversion) {
          out += '?';
        } else {
          return std::nullopt;
        }
      }
      return out;
    }
    default:
      if (const char* name = icuConverterName(encoding))
        return icuEncode(text, name, allowLossyConversion);
      return std::nullopt;
  }
}

// ---- UTF-16 units ----

namespace {

// A character of a text with its byte offset and UTF-16 index; past the last character, `byte`
// is the text's size, `unit` its UTF-16 length and `c` empty.
struct TextPosition {
  size_t byte;
  size_t unit;
  Utf8Char c;
};

// Walks the characters from the start to the first one that `stop` accepts.
template <class Stop>
TextPosition findPosition(std::string_view text, Stop stop) {
  // units counts the UTF-16 units before the character at byte i, which is what stop receives.
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    Utf8Char c = decodeAt(text, i);
    if (stop(i, units, c)) return {i, units, c};
    units += unitsOf(c.cp);
    i += c.len;
  }
  return {text.size(), units, {0, 0, false}};
}

// The character that holds a UTF-16 index.
TextPosition positionOfUTF16Index(std::string_view text, size_t index) {
  return findPosition(text, [index](size_t, size_t units, const Utf8Char& c) {
    // Stops at the first character whose unit range reaches past index. In "a", U+1F600, "b",
    // index 1 or 2 stops at the emoji with unit 1, index 3 stops at "b", and 4 or more walks to
    // the end.
    return units + unitsOf(c.cp) > index;
  });
}

// Byte offset of a UTF-16 index that may be the text's length but not beyond it.
size_t checkedByteOffset(const char* selector, std::string_view text, size_t index) {
  // One walk: it stops at the character holding the index, or reaches the end with the length.
  const TextPosition p = positionOfUTF16Index(text, index);
  // Reaching the end is accepted when index equals the length; only a larger index raises. An
  // index on a low surrogate maps to the start of its pair.
  if (p.byte == text.size() && index > p.unit) raiseIndexBeyond(selector, index, p.unit);
  return p.byte;
}

}  // namespace

// offset must be below text.size(); *length receives the bytes consumed, 1 for an invalid byte.
char32_t codePointAtByteOffset(std::string_view text, size_t offset, size_t* length) {
  Utf8Char c = decodeAt(text, offset);
  *length = c.len;
  return c.cp;
}

size_t utf16Length(std::string_view text) {
  // A stop that never accepts walks the whole text, so unit is the full UTF-16 length.
  return findPosition(text, [](size_t, size_t, const Utf8Char&) { return false; }).unit;
}

size_t byteOffsetOfUTF16Index(std::string_view text, size_t index) {
  return positionOfUTF16Index(text, index).byte;
}

// An offset inside a character maps to that character's index; an offset at or past the end gives
// the length.
size_t utf16IndexOfByteOffset(std::string_view text, size_t byteOffset) {
  auto holdsOffset = [byteOffset](size_t i, size_t, const Utf8Char& c) {
    return i + c.len > byteOffset;
  };
  return findPosition(text, holdsOffset).unit;
}

char16_t characterAtIndex(std::string_view text, size_t index) {
  TextPosition p = positionOfUTF16Index(text, index);
  // Any index at or past the length raises here, unlike the substring calls, which accept the
  // length itself.
  if (p.byte == text.size()) raiseIndexBeyond("characterAtIndex:", index, p.unit);
  if (unitsOf(p.c.cp) == 1) return char16_t(p.c.cp);
  char32_t v = p.c.cp - 0x10000;
  // Outside the BMP, index equal to p.unit gives the high surrogate and the next index the low
  // one: in "a", U+1F600, "b", index 1 gives 0xD83D and index 2 gives 0xDE00.
  return index == p.unit ? char16_t(0xD800 + (v >> 10)) : char16_t(0xDC00 + (v & 0x3FF));
}

std::string substringToIndex(std::string_view text, size_t index) {
  return std::string(text.substr(0, checkedByteOffset("substringToIndex:", text, index)));
}

std::string substringFromIndex(std::string_view text, size_t index) {
  return std::string(text.substr(checkedByteOffset("substringFromIndex:", text, index)));
}

std::string substringWithRange(std::string_view text, NSRange range) {
  size_t len = utf16Length(text);
  // Written as length > len - location so the check cannot overflow when both values are large.
  if (range.location > len || range.length > len - range.location)
    raiseRange("substringWithRange:", "Range {" + std::to_string(range.location) + ", " +
                                          std::to_string(range.length) +
                                          "} out of bounds; string length " + std::to_string(len));
  size_t a = byteOffsetOfUTF16Index(text, range.location);
  size_t b = byteOffsetOfUTF16Index(text, range.location + range.length);
  return std::string(text.substr(a, b - a));
}

// ---- Comparison and search ----

NSComparisonResult compare(std::string_view a, std::string_view b) {
  // Compares UTF-16 code units, so characters beyond the BMP sort before U+E000 to U+FFFF, unlike
  // code point order.
  int r = toUtf16(a).compare(toUtf16(b));
  return r < 0 ? NSOrderedAscending : r > 0 ? NSOrderedDescending : NSOrderedSame;
}

NSComparisonResult caseInsensitiveCompare(std::string_view a, std::string_view b) {
  // Compares after ICU default case folding of both strings.
  int8_t r = toIcu(a).caseCompare(toIcu(b), U_FOLD_CASE_DEFAULT);
  return r < 0 ? NSOrderedAscending : r > 0 ? NSOrderedDescending : NSOrderedSame;
}

bool hasPrefixCaseInsensitive(std::string_view text, std::string_view prefix) {
  // Both strings are fully case-folded first, so the folded prefix may differ in length from the
  // original.
  icu::UnicodeString t = toIcu(text).foldCase();
  icu::UnicodeString p = toIcu(prefix).foldCase();
  return t.startsWith(p);
}

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Only A to Z are folded; every other byte, non-ASCII included, must match exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string_view trimmedASCII(std::string_view text, std::string_view characters) {
  size_t begin = text.find_first_not_of(characters);
  // When every character is trimmed, the result is an empty view at the text's end.
  if (begin == std::string_view::npos) return text.substr(text.size());
  return text.substr(begin, text.find_last_not_of(characters) - begin + 1);
}

std::string lowercaseASCIIString(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string lowercaseString(std::string_view text) {
  // The root locale applies no language-specific mappings.
  return fromIcu(toIcu(text).toLower(icu::Locale::getRoot()));
}

std::string uppercaseString(std::string_view text) {
  return fromIcu(toIcu(text).toUpper(icu::Locale::getRoot()));
}

NSRange rangeOfString(std::string_view text, std::string_view needle, unsigned options) {
  // An empty needle or text always reports not found.
  if (needle.empty() || text.empty()) return {NSNotFound, 0};
  bool fold = options & NSCaseInsensitiveSearch;
  auto codePoints = [fold](std::string_view s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
      Utf8Char c = decodeAt(s, i);
      // Simple per-code-point folding keeps one folded value per character, so match positions
      // also index the original characters.
      out.push_back(fold ? char32_t(u_foldCase(UChar32(c.cp), U_FOLD_CASE_DEFAULT)) : c.cp);
      i += c.len;
    }
    return out;
  };
  std::vector<char32_t> t = codePoints(text), n = codePoints(needle);
  if (n.size() > t.size()) return {NSNotFound, 0};
  auto matchAt = [&](size_t k) { return std::equal(n.begin(), n.end(), t.begin() + long(k)); };
  // The last start position at which the needle still fits.
  size_t last = t.size() - n.size();
  size_t found = NSNotFound;
  if (options & NSBackwardsSearch) {
    if (options & NSAnchoredSearch) {
      // An anchored backwards search tests only the match that ends at the text's end.
      if (matchAt(last)) found = last;
    } else {
      // Counts down from last to 0 inclusive; k-- > 0 avoids unsigned wrap-around.
      for (size_t k = last + 1; k-- > 0;)
        if (matchAt(k)) {
          found = k;
          break;
        }
    }
  } else if (options & NSAnchoredSearch) {
    if (matchAt(0)) found = 0;
  } else {
    for (size_t k = 0; k <= last; ++k)
      if (matchAt(k)) {
        found = k;
        break;
      }
  }
  if (found == NSNotFound) return {NSNotFound, 0};
  // Code-point positions back to UTF-16 units, counted on the original text.
  std::vector<char32_t> orig = [&] {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
      Utf8Char c = decodeAt(text, i);
      out.push_back(c.cp);
      i += c.len;
    }
    return out;
  }();
  size_t loc = 0, len = 0;
  // Example: in U+1F600 then "ab" with needle "b", found is 2, so loc = 2 + 1 = 3 and len = 1.
  for (size_t k = 0; k < found; ++k) loc += unitsOf(orig[k]);
  for (size_t k = found; k < found + n.size(); ++k) len += unitsOf(orig[k]);
  return {loc, len};
}

// ---- Character sets, trimming, splitting ----

NSCharacterSet NSCharacterSet::whitespaceCharacterSet() {
  // Tab plus Unicode space separators (category Zs); line breaks belong to newlineCharacterSet.
  return NSCharacterSet(
      [](char32_t c) { return c == '\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR; });
}

NSCharacterSet NSCharacterSet::newlineCharacterSet() {
  return NSCharacterSet([](char32_t c) {
    // LF, VT, FF, CR, NEL, line separator and paragraph separator.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
  });
}

NSCharacterSet NSCharacterSet::whitespaceAndNewlineCharacterSet() {
  return NSCharacterSet([](char32_t c) {
    return c == '\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029 ||
           u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
  });
}

NSCharacterSet NSCharacterSet::characterSetWithCharactersInString(std::string_view characters) {
  // The lambda holds a shared_ptr, so the table lives as long as any copy of the set.
  auto set = std::make_shared<std::unordered_set<char32_t>>();
  for (size_t i = 0; i < characters.size();) {
    Utf8Char c = decodeAt(characters, i);
    set->insert(c.cp);
    i += c.len;
  }
  return NSCharacterSet([set](char32_t c) { return set->count(c) > 0; });
}

std::string_view stringViewByTrimmingCharactersInSet(std::string_view text,
                                                     const NSCharacterSet& set) {
  // ASCII bytes are characters of their own, so the ends are trimmed byte by byte first; only
  // when a non-ASCII character stands at an end is the rest decoded as a whole.
  auto asciiMember = [&](char c) {
    // Bytes of 0x80 and above are never tested here; they start or continue multi-byte characters,
    // so trimming them needs decoding.
    return static_cast<unsigned char>(c) < 0x80 && set.characterIsMember(char32_t(c));
  };
  while (!text.empty() && asciiMember(text.front())) text.remove_prefix(1);
  while (!text.empty() && asciiMember(text.back())) text.remove_suffix(1);
  // Both ends ASCII after the loops means both are non-members, so the text is already trimmed.
  if (text.empty() || (static_cast<unsigned char>(text.front()) < 0x80 &&
                       static_cast<unsigned char>(text.back()) < 0x80))
    return text;
  // begin stays at text.size() until the first non-member; end follows the end of the last
  // non-member.
  size_t begin = text.size(), end = 0;
  for (size_t i = 0; i < text.size();) {
    Utf8Char c = decodeAt(text, i);
    if (!set.characterIsMember(c.cp)) {
      if (begin == text.size()) begin = i;
      end = i + c.len;
    }
    i += c.len;
  }
  // No non-member was found, so the result is empty.
  if (begin >= end) return text.substr(0, 0);
  return text.substr(begin, end - begin);
}

std::string stringByTrimmingCharactersInSet(std::string_view text, const NSCharacterSet& set) {
  return std::string(stringViewByTrimmingCharactersInSet(text, set));
}

std::vector<std::string> componentsSeparatedByString(std::string_view text,
                                                     std::string_view separator) {
  std::vector<std::string> out;
  // An empty separator yields the whole text as a single component.
  if (separator.empty()) {
    out.emplace_back(text);
    return out;
  }
  size_t start = 0;
  for (;;) {
    // Leading, trailing or adjacent separators produce empty components: ",a," split on "," gives
    // "", "a" and "".
    size_t pos = text.find(separator, start);
    if (pos == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      return out;
    }
    out.emplace_back(text.substr(start, pos - start));
    start = pos + separator.size();
  }
}

void replaceAll(std::string& text, std::string_view target, std::string_view replacement) {
  // Leaves text untouched when nothing matches, avoiding a rebuild.
  if (target.empty() || text.find(target) == std::string::npos) return;
  text = stringByReplacingOccurrencesOfString(text, target, replacement);
}

std::string stringByReplacingOccurrencesOfString(std::string_view text, std::string_view target,
                                                 std::string_view replacement) {
  // An empty target returns a copy of the text.
  if (target.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (;;) {
    size_t pos = text.find(target, start);
    if (pos == std::string_view::npos) break;
    out.append(text.substr(start, pos - start));
    out.append(replacement);
    // The search resumes after each match, so matches never overlap and inserted text is never
    // searched.
    start = pos + target.size();
  }
  out.append(text.substr(start));
  return out;
}

// ---- Percent escaping ----

namespace {

// Characters that may stand in a URL as they are: letters, digits and !$&'()*+,-./:;=?@_~.
bool isLegalURLCharacter(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // c && keeps the NUL byte out, since strchr would match it as the terminator.
  return c && std::strchr("!$&'()*+,-./:;=?@_~", c) != nullptr;
}

void appendEscape(std::string& out, unsigned char byte) {
  // Upper-case hex digits, e.g. 0x2F written as "%2F".
  static const char* hex = "0123456789ABCDEF";
  out += '%';
  out += hex[byte >> 4];
  out += hex[byte & 15];
}

// -1 marks a character that is not a hex digit.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Characters in charactersToLeaveUnescaped are copied raw; ASCII is escaped when not URL-legal or
// when listed in legalURLCharactersToBeEscaped; other characters are converted to the target
// encoding and every byte escaped, so U+00E9 gives "%C3%A9" in UTF-8 and "%E9" in Latin-1.
std::optional<std::string> CFURLCreateStringByAddingPercentEscapes(
    std::string_view text, std::string_view charactersToLeaveUnescaped,
    std::string_view legalURLCharactersToBeEscaped, NSStringEncoding encoding) {
  // An unsupported encoding fails up front.
  if (!isSupportedStringEncoding(encoding)) return std::nullopt;
  NSCharacterSet leave =
      NSCharacterSet::characterSetWithCharactersInString(charactersToLeaveUnescaped);
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (size_t i = 0; i < text.size();) {
    Utf8Char c = decodeAt(text, i);
    std::string_view raw = text.substr(i, c.len);
    i += c.len;
    if (c.valid && leave.characterIsMember(c.cp)) {
      out.append(raw);
      continue;
    }
    if (c.valid && c.cp < 0x80) {
      unsigned char b = static_cast<unsigned char>(c.cp);
      bool escape = !isLegalURLCharacter(b) ||
                    legalURLCharactersToBeEscaped.find(char(b)) != std::string_view::npos;
      if (escape) {
        appendEscape(out, b);
      } else {
        out += char(b);
      }
      continue;
    }
    // An invalid UTF-8 byte fails the whole call.
    if (!c.valid) return std::nullopt;
    std::optional<std::string> bytes = dataUsingEncoding(raw, encoding);
    // A failed conversion of one character fails the whole call.
    if (!bytes) return std::nullopt;
    for (char b : *bytes) appendEscape(out, static_cast<unsigned char>(b));
  }
  return out;
}

std::optional<std::string> stringByAddingPercentEscapesUsingEncoding(std::string_view text,
                                                                     NSStringEncoding encoding) {
  // Nothing is left unescaped and no URL-legal characters are escaped beyond the defaults.
  return CFURLCreateStringByAddingPercentEscapes(text, {}, {}, encoding);
}

std::optional<std::string> stringByReplacingPercentEscapesUsingEncoding(std::string_view text,
                                                                        NSStringEncoding encoding) {
  if (!isSupportedStringEncoding(encoding)) return std::nullopt;
  std::string out;
  std::string pending;
  // Escaped bytes gather in pending and decode as one run, so a character spread over several
  // escapes decodes whole: "%C3%A9x" collects two bytes, and the flush at "x" adds U+00E9.
  auto flush = [&]() -> bool {
    if (pending.empty()) return true;
    std::optional<std::string> decoded = stringWithData(pending, encoding);
    pending.clear();
    if (!decoded) return false;
    out += *decoded;
    return true;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // An escape needs two more characters; a truncated or non-hex escape fails the whole call.
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      pending += char(hi * 16 + lo);
      i += 2;
      continue;
    }
    if (!flush()) return std::nullopt;
    // Unescaped bytes are copied as they are, without decoding.
    out += text[i];
  }
  // Flushes a run of escapes that ends the text.
  if (!flush()) return std::nullopt;
  return out;
}
