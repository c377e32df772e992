/*
 * Implements the fixed-metrics measurer. Every operation walks the same per-character list from
 * chars(), whose advances come from each character's general category and East Asian width: carets
 * accumulate them, lineWidth sums them, and drawLine places one box per visible character.
 */
#include "CoreText/FixedMetricsTextMeasurer.h"

#include <unicode/uchar.h>

#include <cmath>

#include "CoreText/TextScan.h"

namespace {

struct Char {
  size_t byte;
  char32_t cp;
  CGFloat advance;
};

// Decodes UTF-8 from each character's first byte and keeps that byte offset with the code point
// and its advance.
std::vector<Char> chars(std::string_view text, CGFloat size) {
  std::vector<Char> out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    auto d = textscan::decode(text, i);
    out.push_back({i, d.cp, FixedMetricsTextMeasurer::advance(d.cp, size)});
    i += d.length;
  }
  return out;
}

}  // namespace

// Example at size 12: 'a' gives 6, '中' gives 12, a combining mark gives 0, and a tab gives 6.
CGFloat FixedMetricsTextMeasurer::advance(char32_t cp, CGFloat pointSize) {
  switch (u_charType(UChar32(cp))) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_FORMAT_CHAR:
    case U_CONTROL_CHAR:
      return cp == '\t' ? pointSize / 2 : 0;
    default:
      break;
  }
  int width = u_getIntPropertyValue(UChar32(cp), UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? pointSize : pointSize / 2;
}

TextFontMetrics FixedMetricsTextMeasurer::metrics(const TextFont& font) {
  CGFloat s = font.pointSize;
  TextFontMetrics m;
  // The small epsilon keeps a product that floating error puts a hair above a whole number from
  // rounding up a point; the result is at least 1.
  m.lineHeight = std::max<CGFloat>(1, std::ceil(s * lineHeightFactor_ - 1e-9));
  m.ascender = 0.8 * s;
  m.descender = -0.2 * s;
  m.capHeight = 0.7 * s;
  m.xHeight = 0.5 * s;
  m.familyName = "Fixed Metrics";
  return m;
}

std::vector<TextMeasurer::Caret> FixedMetricsTextMeasurer::carets(std::string_view line,
                                                                  const TextFont& font) {
  std::vector<Caret> out;
  CGFloat x = 0;
  for (const Char& c : chars(line, font.pointSize)) {
    // Marks and joiners (no advance) stay with the character before them.
    out.push_back({c.byte, x, c.advance > 0 || out.empty()});
    x += c.advance;
  }
  // The end caret sits at the line's byte length, after the last advance.
  out.push_back({line.size(), x, true});
  return out;
}

CGFloat FixedMetricsTextMeasurer::lineWidth(std::string_view line, const TextFont& font) {
  CGFloat x = 0;
  for (const Char& c : chars(line, font.pointSize)) x += c.advance;
  return x;
}

void FixedMetricsTextMeasurer::drawLine(cairo_t* cr, std::string_view line, const TextFont& font,
                                        CGFloat x, CGFloat baseline) {
  const CGFloat s = font.pointSize;
  for (const Char& c : chars(line, s)) {
    // Boxes collect into one path and are filled once after the loop; hanging spaces get none but
    // still advance x.
    if (c.advance > 0 && !textscan::isHangingSpace(c.cp))
      cairo_rectangle(cr, x + 0.1 * c.advance, baseline - 0.8 * s, 0.8 * c.advance, 0.8 * s);
    x += c.advance;
  }
  cairo_fill(cr);
}
