#include "CoreText/CTFramesetter.h"

#include <cmath>

CGFloat CTLine::offsetForStringIndex(size_t index) const {
  for (const auto& [at, x] : carets) {
    if (at >= index) return x;
  }
  return carets.empty() ? 0 : carets.back().second;
}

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
                             CTLineBreakMode mode)
    : text_(std::move(text)), font_(std::move(font)), alignment_(alignment), mode_(mode) {}

TextFontMetrics CTFramesetter::metrics() const {
  return TextMeasurer::current()->metrics(font_);
}

CTLine CTFramesetter::makeLine(const TextLine& line, size_t k, CGFloat lineHeight, CGFloat ascender,
                               CGRect rect) const {
  CTLine out;
  out.stringRange = NSMakeRange(line.utf16Start, line.utf16Length);
  out.text = line.text;
  out.width = line.width;
  TextFontMetrics m = metrics();
  out.ascent = m.ascender;
  out.descent = -m.descender;
  CGFloat offset = 0;
  if (alignment_ == kCTCenterTextAlignment) offset = (rect.size.width - line.width) / 2;
  if (alignment_ == kCTRightTextAlignment) offset = rect.size.width - line.width;
  out.origin =
      CGPointMake(offset, rect.size.height - ascender - static_cast<CGFloat>(k) * lineHeight);
  for (const auto& [byte, x] : TextMeasurer::current()->caretPositions(line.text, font_)) {
    out.carets.emplace_back(line.utf16Start + utf16IndexOfByteOffset(line.text, byte), x);
  }
  return out;
}

CTFrame CTFramesetter::createFrame(CGRect rect) const {
  CTFrame frame;
  frame.path = rect;
  auto measurer = TextMeasurer::current();
  CTLineBreakMode wrap =
      mode_ == kCTLineBreakByCharWrapping ? kCTLineBreakByCharWrapping : kCTLineBreakByWordWrapping;
  auto layout = measurer->layout(text_.string(), font_, CGSizeMake(rect.size.width, 0), wrap);
  CGFloat lineHeight = layout->lineHeight;
  for (size_t k = 0; k < layout->lines.size(); ++k) {
    if (rect.size.height > 0 && static_cast<CGFloat>(k + 1) * lineHeight > rect.size.height &&
        k > 0) {
      break;
    }
    frame.lines.push_back(makeLine(layout->lines[k], k, lineHeight, layout->ascender, rect));
  }
  return frame;
}

CGSize CTFramesetter::suggestFrameSize(CGSize constraints) const {
  return TextMeasurer::current()->measure(text_.string(), font_, constraints,
                                          kCTLineBreakByWordWrapping);
}

CTLine CTFramesetter::truncatedLine(const std::string& text, CGFloat width,
                                    CTLineBreakMode mode) const {
  auto measurer = TextMeasurer::current();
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
