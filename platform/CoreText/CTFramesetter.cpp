/*
 * Lays out an attributed string as lines in a rectangle, with the current TextMeasurer doing the
 * line breaking, metrics and caret positions. createFrame wraps the text at the rectangle's width,
 * through wrap or, when a first-line indent is set, wrapIndented. It then turns each wrapped line
 * into a CTLine with makeLine until the rectangle's height is used up. Line positions come from
 * lineHeight and the paragraph's spacing, and each line's carets map UTF-16 indices to x for
 * hit-testing. suggestFrameSize asks the measurer directly for a default paragraph style and
 * builds a frame otherwise.
 */
#include "CoreText/CTFramesetter.h"

#include <algorithm>
#include <cmath>

#include "CoreText/TextScan.h"

namespace {

// Character wrapping is kept as it is; every other mode, truncating ones included, wraps by word
// here.
CTLineBreakMode wrapModeOf(CTLineBreakMode mode) {
  return mode == kCTLineBreakByCharWrapping ? kCTLineBreakByCharWrapping
                                            : kCTLineBreakByWordWrapping;
}

}  // namespace

// Carets are scanned in stored order and the x of the first one at or past the index is returned,
// so an index inside a cluster lands on the next caret. An index past every caret gives the last
// caret's x, and a line with no carets gives 0.
CGFloat CTLine::offsetForStringIndex(size_t index) const {
  for (const auto& [at, x] : carets) {
    if (at >= index) return x;
  }
  return carets.empty() ? 0 : carets.back().second;
}

// Only horizontal distance counts; y is ignored. The strict comparison keeps the earlier caret on
// a tie, and a line without carets answers its range's start.
size_t CTLine::stringIndexForPosition(CGPoint position) const {
  size_t best = stringRange.location;
  CGFloat bestDistance = INFINITY;
  for (const auto& [at, x] : carets) {
    CGFloat d = std::fabs(x - position.x);
    if (d < bestDistance) {
      bestDistance = d;
      best = at;
    }
  }
  return best;
}

CTFramesetter::CTFramesetter(NSAttributedString text, TextFont font, CTTextAlignment alignment,
                             CTLineBreakMode mode, CTParagraphStyle paragraph)
    : text_(std::move(text)),
      font_(std::move(font)),
      alignment_(alignment),
      mode_(mode),
      paragraph_(paragraph) {}

TextFontMetrics CTFramesetter::metrics() const {
  return TextMeasurer::current()->metrics(font_);
}

// Example: a font line height of 15 with a multiple of 1.5 gives 22.5; a multiple of 0 or less
// leaves 15.
CGFloat CTFramesetter::lineHeight() const {
  CGFloat height = metrics().lineHeight;
  return paragraph_.lineHeightMultiple > 0 ? height * paragraph_.lineHeightMultiple : height;
}

// n of 0 is counted as 1. Example: height 15, spacing 4, n = 3 gives 45 + 8 = 53.
CGFloat CTFramesetter::heightOfLines(size_t n) const {
  n = std::max<size_t>(n, 1);
  return lineHeight() * CGFloat(n) + paragraph_.lineSpacing * CGFloat(n - 1);
}

// Without an indent the measurer wraps the whole text in one call, and every line starts at indent
// 0.
std::vector<CTFramesetter::Wrapped> CTFramesetter::wrap(CGFloat width) const {
  if (paragraph_.firstLineHeadIndent != 0) return wrapIndented(width);
  auto layout = TextMeasurer::current()->layout(text_.string(), font_, CGSizeMake(width, 0),
                                                wrapModeOf(mode_));
  std::vector<Wrapped> out;
  out.reserve(layout->lines.size());
  for (const TextLine& line : layout->lines) out.push_back({line, 0});
  return out;
}

std::vector<CTFramesetter::Wrapped> CTFramesetter::wrapIndented(CGFloat width) const {
  auto measurer = TextMeasurer::current();
  const std::string& s = text_.string();
  const CGFloat indent = paragraph_.firstLineHeadIndent;
  // A width less the indent is still a limit: a point at least.
  const CGFloat firstWidth = width > 0 ? std::max<CGFloat>(1, width - indent) : 0;
  std::vector<Wrapped> out;
  // The measurer's lines are relative to the piece it was given, so their byte and UTF-16 starts
  // are moved by that piece's offset in the whole text.
  auto add = [&](TextLine line, size_t byteBase, CGFloat at) {
    line.start += byteBase;
    line.utf16Start += utf16IndexOfByteOffset(s, byteBase);
    out.push_back({std::move(line), at});
  };
  // Paragraph by paragraph: its first line in the narrower room, the rest in the whole width.
  // A line break at the very end of the text adds no empty line.
  for (size_t at = 0; at < s.size();) {
    // Finds the next line break. brk is its length in bytes, or 0 when the text ends first.
    size_t end = at, brk = 0;
    while (end < s.size() && (brk = textscan::lineBreakLength(s, end)) == 0) ++end;
    std::string_view paragraph(s.data() + at, end - at);
    // Two breaks in a row, or a break at the very start, still give an empty line at the indent.
    if (paragraph.empty()) {
      add(TextLine{}, at, indent);
    } else {
      // Only the first line of this narrower layout is kept.
      auto first = measurer->layout(paragraph, font_, CGSizeMake(firstWidth, 0), wrapModeOf(mode_));
      if (!first->lines.empty()) add(first->lines[0], at, indent);
      if (first->lines.size() > 1) {
        // The rest is laid out again from where the narrow layout's second line began, at the full
        // width, since it may break differently there.
        size_t rest = first->lines[1].start;
        auto others = measurer->layout(paragraph.substr(rest), font_, CGSizeMake(width, 0),
                                       wrapModeOf(mode_));
        for (const TextLine& line : others->lines) add(line, at + rest, 0);
      }
    }
    if (brk == 0) break;
    at = end + brk;
  }
  return out;
}

CTLine CTFramesetter::makeLine(const Wrapped& wrapped, size_t k, CGRect rect) const {
  const TextLine& line = wrapped.line;
  CTLine out;
  out.stringRange = NSMakeRange(line.utf16Start, line.utf16Length);
  out.text = line.text;
  out.width = line.width;
  out.headIndent = wrapped.indent;
  TextFontMetrics m = metrics();
  out.ascent = m.ascender;
  out.descent = -m.descender;
  // Example: rect width 200, indent 20, line width 100 gives room 180. Centred, the offset is 20 +
  // 40 = 60; right-aligned, it is 20 + 80 = 100.
  CGFloat room = rect.size.width - wrapped.indent;
  CGFloat offset = wrapped.indent;
  if (alignment_ == kCTCenterTextAlignment) offset += (room - line.width) / 2;
  if (alignment_ == kCTRightTextAlignment) offset += room - line.width;
  // Lines stand a line height and the spacing apart; a line taller than the font's has its
  // glyphs at its bottom.
  CGFloat height = lineHeight();
  // Example: font line height 15, multiple 1 (height 15), spacing 0, ascender 9.6, rect height
  // 100, k = 1. Then top = 15 and the origin's y = 100 − 15 − 9.6 = 75.4.
  CGFloat top = CGFloat(k) * (height + paragraph_.lineSpacing) + (height - m.lineHeight);
  out.origin = CGPointMake(offset, rect.size.height - top - m.ascender);
  // The measurer's caret byte offsets within the line's text become UTF-16 indices in the whole
  // text.
  for (const auto& [byte, x] : TextMeasurer::current()->caretPositions(line.text, font_)) {
    out.carets.emplace_back(line.utf16Start + utf16IndexOfByteOffset(line.text, byte), x);
  }
  return out;
}

CTFrame CTFramesetter::createFrame(CGRect rect) const {
  CTFrame frame;
  frame.path = rect;
  std::vector<Wrapped> lines = wrap(rect.size.width);
  for (size_t k = 0; k < lines.size(); ++k) {
    if (rect.size.height > 0 && heightOfLines(k + 1) > rect.size.height && k > 0) break;
    frame.lines.push_back(makeLine(lines[k], k, rect));
  }
  return frame;
}

CGSize CTFramesetter::suggestFrameSize(CGSize constraints) const {
  // A default style goes straight to the measurer, wrapping by word whatever mode_ is.
  if (paragraph_ == CTParagraphStyle{}) {
    return TextMeasurer::current()->measure(text_.string(), font_, constraints,
                                            kCTLineBreakByWordWrapping);
  }
  CTFrame frame = createFrame(CGRectMake(0, 0, constraints.width, constraints.height));
  if (frame.lines.empty()) return CGSizeZero;
  CGFloat width = 0;
  for (const CTLine& line : frame.lines) width = std::max(width, line.headIndent + line.width);
  // The epsilon keeps float noise just above a whole number from rounding up a further point.
  width = std::ceil(width - 1e-6);
  // With a width limit, the result never exceeds that limit rounded up.
  if (constraints.width > 0) width = std::min(width, std::ceil(constraints.width));
  return CGSizeMake(width, std::ceil(heightOfLines(frame.lines.size()) - 1e-6));
}

CTLine CTFramesetter::truncatedLine(const std::string& text, CGFloat width,
                                    CTLineBreakMode mode) const {
  auto measurer = TextMeasurer::current();
  // Laid out in a box 1 point high, and only its first line is used; the result has no origin or
  // carets.
  auto layout = measurer->layout(text, font_, CGSizeMake(width, 1), mode);
  CTLine out;
  if (layout->lines.empty()) return out;
  const TextLine& line = layout->lines.front();
  out.text = line.text;
  out.width = line.width;
  out.stringRange = NSMakeRange(line.utf16Start, line.utf16Length);
  TextFontMetrics m = metrics();
  out.ascent = m.ascender;
  out.descent = -m.descender;
  return out;
}
