#include "UIKit/UITextCaret.h"

#include <algorithm>
#include <string>

#include "CoreText/TextMeasurer.h"
#include "CoreText/TextScan.h"
#include "Foundation/NSString.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"

namespace {

// The pen's x before the byte of a laid-out line (the last caret at or before it).
CGFloat penBefore(const std::shared_ptr<TextMeasurer>& measurer, std::string_view line, size_t byte,
                  const TextFont& font) {
  CGFloat x = 0;
  for (const auto& [at, penX] : measurer->caretPositions(line, font)) {
    if (at > byte) break;
    x = penX;
  }
  return x;
}

bool limitsWidth(CGFloat width) {
  return width > 0 && width < 1e7;
}

}  // namespace

CGRect UITextCaretRect(std::string_view text, size_t index, CGRect rect,
                       const std::shared_ptr<UIFont>& font, UILineBreakMode mode,
                       UITextAlignment alignment) {
  if (!font) return CGRectMake(rect.origin.x, rect.origin.y, kUITextCaretWidth, 0);
  auto measurer = TextMeasurer::current();
  const TextFont textFont = font->textFont();
  auto layout =
      measurer->layout(text, textFont, rect.size, CTLineBreakModeFromUILineBreakMode(mode));
  const CGFloat lineHeight = font->lineHeight();
  index = std::min(index, utf16Length(text));

  const size_t row = UITextCaretRow(*layout, index);
  CGFloat x = 0, width = 0;
  if (row < layout->lines.size()) {
    const TextLine& line = layout->lines[row];
    size_t within = std::min(index - line.utf16Start, utf16Length(line.text));
    x = penBefore(measurer, line.text, byteOffsetOfUTF16Index(line.text, within), textFont);
    width = line.width;
  }
  if (limitsWidth(rect.size.width) && width < rect.size.width) {
    if (alignment == UITextAlignmentCenter)
      x += (rect.size.width - width) / 2;
    else if (alignment == UITextAlignmentRight)
      x += rect.size.width - width;
  }
  return CGRectMake(rect.origin.x + x, rect.origin.y + CGFloat(row) * lineHeight, kUITextCaretWidth,
                    lineHeight);
}

size_t UITextCaretRow(const TextLayout& layout, size_t index) {
  const auto& lines = layout.lines;
  if (lines.empty()) return 0;
  // The last line that starts at or before the index: at a soft break that is the next line.
  auto after = std::upper_bound(lines.begin(), lines.end(), index,
                                [](size_t i, const TextLine& line) { return i < line.utf16Start; });
  const size_t k = after == lines.begin() ? 0 : size_t(after - lines.begin()) - 1;
  const TextLine& line = lines[k];
  // After a line break that ends the text: the empty line the typing goes on.
  if (index > line.utf16Start + line.utf16Length && k + 1 == lines.size()) return k + 1;
  return k;
}

CGFloat UITextCaretOffset(std::string_view line, size_t index,
                          const std::shared_ptr<UIFont>& font) {
  if (!font) return 0;
  // Laid out as the measurer lays text out: each invalid byte a replacement character.
  std::string repaired;
  if (!isValidUTF8(line)) {
    repaired = textscan::repaired(line);
    line = repaired;
  }
  index = std::min(index, utf16Length(line));
  return penBefore(TextMeasurer::current(), line, byteOffsetOfUTF16Index(line, index),
                   font->textFont());
}

void UITextCaretDraw(CGRect caret) {
  auto ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  ctx->saveGState();
  ctx->setRGBFillColor(0.26, 0.42, 0.95, 1);
  ctx->fillRect(caret);
  ctx->restoreGState();
}
