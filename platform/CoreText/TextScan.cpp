#include "CoreText/TextScan.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <cstdint>
#include <memory>

#include "Foundation/NSString.h"

namespace textscan {

Decoded decode(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  if (b0 < 0x80) return {b0, 1};
  size_t n;
  char32_t cp, min;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {kReplacement, 1};
  }
  if (i + n > s.size()) return {kReplacement, 1};
  for (size_t k = 1; k < n; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return {kReplacement, 1};
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kReplacement, 1};
  return {cp, n};
}

std::string repaired(std::string_view s) {
  if (isValidUTF8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  for (size_t i = 0; i < s.size();) {
    Decoded d = decode(s, i);
    if (d.cp == kReplacement && d.length == 1)  // a valid U+FFFD is 3 bytes long
      appendUTF8(out, kReplacement);
    else
      out.append(s.substr(i, d.length));
    i += d.length;
  }
  return out;
}

size_t lineBreakLength(std::string_view s, size_t i) {
  char c = s[i];
  if (c == '\n') return 1;
  if (c == '\r') return i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
  // U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR: E2 80 A8 / E2 80 A9.
  if (c == '\xE2' && i + 2 < s.size() && s[i + 1] == '\x80' &&
      (s[i + 2] == '\xA8' || s[i + 2] == '\xA9'))
    return 3;
  return 0;
}

bool isHangingSpace(char32_t cp) {
  switch (cp) {
    case ' ':
    case '\t':
    case 0x1680:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // En quad to hair space, without the figure space (no-break).
      return cp >= 0x2000 && cp <= 0x200A && cp != 0x2007;
  }
}

namespace {

// Where Unicode line breaking allows a line to start, as byte offsets inside the paragraph.
std::vector<size_t> breakOpportunities(std::string_view paragraph) {
  thread_local std::unique_ptr<icu::BreakIterator> iterator;
  UErrorCode status = U_ZERO_ERROR;
  if (!iterator) {
    iterator.reset(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) iterator.reset();
  }
  std::vector<size_t> out;
  if (!iterator) return out;
  status = U_ZERO_ERROR;
  UText* text = utext_openUTF8(nullptr, paragraph.data(), int64_t(paragraph.size()), &status);
  if (U_FAILURE(status)) return out;
  iterator->setText(text, status);
  if (U_SUCCESS(status)) {
    for (int32_t b = iterator->next(); b != icu::BreakIterator::DONE; b = iterator->next())
      if (size_t(b) < paragraph.size()) out.push_back(size_t(b));
  }
  // The iterator works on a shallow clone of the UText: the text must outlive the loop only.
  utext_close(text);
  return out;
}

bool isDigit(char32_t cp) {
  return u_charType(UChar32(cp)) == U_DECIMAL_DIGIT_NUMBER;
}

// Between digits they group thousands or start the fraction.
bool isNumberSeparator(char32_t cp) {
  return cp == '.' || cp == ',';
}

bool isCurrency(char32_t cp) {
  return u_charType(UChar32(cp)) == U_CURRENCY_SYMBOL;
}

bool isSign(char32_t cp) {
  return cp == '+' || cp == '-' || cp == 0x00B1 || cp == 0x2212 || cp == 0xFF0B || cp == 0xFF0D;
}

// What a number carries after it: percent and per-mille, degrees, primes, the squared unit
// signs, a currency, and a measure word or unit in ideographs ("13日", "86家", "3元").
bool isUnitAfterNumber(char32_t cp) {
  switch (cp) {
    case '%':
    case 0xFF05:  // ％
    case 0x2030:  // ‰
    case 0x2031:  // ‱
    case 0x00B0:  // °
    case 0x2103:  // ℃
    case 0x2109:  // ℉
    case 0x2032:  // ′
    case 0x2033:  // ″
      return true;
    default:
      return (cp >= 0x3371 && cp <= 0x33DF) || isCurrency(cp) ||
             u_hasBinaryProperty(UChar32(cp), UCHAR_IDEOGRAPHIC);
  }
}

}  // namespace

bool isClosingPunctuation(char32_t cp) {
  switch (cp) {
    case ')':
    case ']':
    case '}':
    case ',':
    case '.':
    case ';':
    case ':':
    case '?':
    case '!':
    case '%':
    case 0x3002:  // 。
    case 0xFF0C:  // ，
    case 0x3001:  // 、
    case 0xFF1B:  // ；
    case 0xFF1A:  // ：
    case 0xFF1F:  // ？
    case 0xFF01:  // ！
    case 0xFF09:  // ）
    case 0xFF3D:  // ］
    case 0xFF5D:  // ｝
    case 0x300D:  // 」
    case 0x300F:  // 』
    case 0x3011:  // 】
    case 0x300B:  // 》
    case 0x3009:  // 〉
    case 0x3015:  // 〕
    case 0x3017:  // 〗
    case 0x3019:  // 〙
    case 0x301B:  // 〛
    case 0x2019:  // ’
    case 0x201D:  // ”
    case 0x2026:  // …
    case 0x2025:  // ‥
    case 0xFF0E:  // ．
    case 0xFF61:  // ｡
    case 0xFF64:  // ､
    case 0xFF05:  // ％
    case 0x2030:  // ‰
      return true;
    default:
      return false;
  }
}

bool isOpeningPunctuation(char32_t cp) {
  switch (cp) {
    case '(':
    case '[':
    case '{':
    case 0xFF08:  // （
    case 0xFF3B:  // ［
    case 0xFF5B:  // ｛
    case 0x300C:  // 「
    case 0x300E:  // 『
    case 0x3010:  // 【
    case 0x300A:  // 《
    case 0x3008:  // 〈
    case 0x3014:  // 〔
    case 0x3016:  // 〖
    case 0x3018:  // 〘
    case 0x301A:  // 〚
    case 0x2018:  // ‘
    case 0x201C:  // “
      return true;
    default:
      return false;
  }
}

namespace {

std::vector<bool> findLineStarts(std::string_view paragraph, bool byCharacter) {
  std::vector<char32_t> cps;
  std::vector<size_t> bytes;
  cps.reserve(paragraph.size());
  bytes.reserve(paragraph.size());
  for (size_t i = 0; i < paragraph.size();) {
    Decoded d = decode(paragraph, i);
    cps.push_back(d.cp);
    bytes.push_back(i);
    i += d.length;
  }
  const size_t n = cps.size();
  std::vector<bool> may(n, byCharacter);
  if (n == 0) return may;
  may[0] = false;
  if (!byCharacter) {
    std::vector<size_t> opportunities = breakOpportunities(paragraph);
    size_t k = 0;
    for (size_t at : opportunities) {
      while (k < n && bytes[k] < at) ++k;
      if (k < n && bytes[k] == at) may[k] = true;
    }
  }
  auto digitAt = [&](size_t k) { return k < n && isDigit(cps[k]); };
  for (size_t k = 1; k < n; ++k) {
    if (!may[k]) continue;
    const char32_t before = cps[k - 1], here = cps[k];
    bool keep = isClosingPunctuation(here) || isOpeningPunctuation(before);
    if (!keep && digitAt(k - 1))
      keep =
          isDigit(here) || isUnitAfterNumber(here) || (isNumberSeparator(here) && digitAt(k + 1));
    if (!keep && isDigit(here))
      keep = isSign(before) || isCurrency(before) ||
             (isNumberSeparator(before) && k >= 2 && digitAt(k - 2));
    if (keep) may[k] = false;
  }
  return may;
}

// CJK unified ideographs (with extension A): each a line breaking class of its own (ID) that no
// rule looks across, and never a digit, sign, separator or punctuation mark.
bool isIdeograph(char32_t cp) {
  return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF);
}

// Whether the text may be cut before byte b without changing where lines may start on either
// side: at either end, or between two ideographs.  Both Unicode line breaking and the rules
// above decide a place from the characters around it, looking further only across spaces,
// marks, digits and punctuation, never across an ideograph.
bool cutBetweenIdeographs(std::string_view text, size_t b) {
  if (b == 0 || b == text.size()) return true;
  if ((uint8_t(text[b]) & 0xC0) == 0x80) return false;
  size_t before = b - 1;
  while (before > 0 && (uint8_t(text[before]) & 0xC0) == 0x80) --before;
  const Decoded previous = decode(text, before);
  return before + previous.length == b && isIdeograph(previous.cp) &&
         isIdeograph(decode(text, b).cp);
}

size_t characterCount(std::string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++n) i += decode(text, i).length;
  return n;
}

// Paragraphs whose line starts were found lately on this thread.  A paragraph is measured at
// several widths, and in parts (what fits beside a picture, the rest below it): a part cut from
// a known paragraph between ideographs takes its share of the paragraph's starts.
struct KnownStarts {
  std::string text;
  bool byCharacter;
  std::vector<bool> starts;
};
constexpr size_t kKnownStartsKept = 8;
constexpr size_t kLongestKnownParagraph = 4096;

}  // namespace

std::vector<bool> lineStarts(std::string_view paragraph, bool byCharacter) {
  thread_local std::vector<KnownStarts> known;  // most recent first
  if (paragraph.empty()) return {};
  for (const KnownStarts& k : known) {
    if (k.byCharacter != byCharacter || k.text.size() < paragraph.size()) continue;
    if (k.text.size() == paragraph.size()) {
      if (k.text == paragraph) return k.starts;
      continue;
    }
    const size_t at = k.text.find(paragraph);
    if (at == std::string::npos || !cutBetweenIdeographs(k.text, at) ||
        !cutBetweenIdeographs(k.text, at + paragraph.size()))
      continue;
    const size_t first = characterCount(std::string_view(k.text).substr(0, at));
    const size_t count = characterCount(paragraph);
    std::vector<bool> part(k.starts.begin() + std::ptrdiff_t(first),
                           k.starts.begin() + std::ptrdiff_t(first + count));
    part[0] = false;
    return part;
  }
  std::vector<bool> starts = findLineStarts(paragraph, byCharacter);
  if (paragraph.size() <= kLongestKnownParagraph) {
    if (known.size() >= kKnownStartsKept) known.pop_back();
    known.insert(known.begin(), {std::string(paragraph), byCharacter, starts});
  }
  return starts;
}

}  // namespace textscan
