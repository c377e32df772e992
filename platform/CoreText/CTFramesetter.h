// Lines of an attributed text laid out in a rectangle, over the text measurer (TextMeasurer.h):
// the measurer breaks the text into lines in one font (the caller's base font: runs in other
// fonts are laid out in it too); each line knows its range in the text (UTF-16 units), its
// origin, its ascent, descent and width, and where each of its characters starts.
//
// Coordinates are those of the rectangle with y upwards: line k's origin is at (its alignment
// offset, rect height − ascender − k × line height).  A string index maps to the x of the caret
// before it; a position to the string index of the nearest caret.
//
// Thread rule: a framesetter and its frames are values; the measurer serialises its own work.
#pragma once
#include <string>
#include <vector>

#include "CoreText/TextMeasurer.h"
#include "Foundation/NSAttributedString.h"

// The attribute names the stand-in reads.
inline constexpr const char* kCTForegroundColorAttributeName = "CTForegroundColor";
inline constexpr const char* kCTUnderlineStyleAttributeName = "NSUnderline";
inline constexpr const char* kCTSuperscriptAttributeName = "NSSuperScript";
inline constexpr const char* kCTFontAttributeName = "NSFont";
inline constexpr const char* kCTParagraphStyleAttributeName = "NSParagraphStyle";

struct CTLine {
  NSRange stringRange;  // in the attributed text
  std::string text;     // what the line shows ("…" where a truncation cut it)
  CGPoint origin;
  CGFloat ascent = 0, descent = 0, width = 0;
  // (string index, x) of each caret, the line's end last.
  std::vector<std::pair<size_t, CGFloat>> carets;

  // CTLineGetOffsetForStringIndex: the x of the caret before the index (the end past it).
  CGFloat offsetForStringIndex(size_t index) const;
  // CTLineGetStringIndexForPosition: the index of the caret nearest to x.
  size_t stringIndexForPosition(CGPoint position) const;
};

struct CTFrame {
  CGRect path = CGRectZero;
  std::vector<CTLine> lines;
};

class CTFramesetter {
 public:
  CTFramesetter(NSAttributedString text, TextFont font,
                CTTextAlignment alignment = kCTLeftTextAlignment,
                CTLineBreakMode mode = kCTLineBreakByWordWrapping);
  const NSAttributedString& attributedString() const { return text_; }
  const TextFont& font() const { return font_; }
  TextFontMetrics metrics() const;

  // The lines of the text that fit the rectangle (all of them when it has no height limit).
  CTFrame createFrame(CGRect rect) const;
  // CTFramesetterSuggestFrameSizeWithConstraints over the whole text: whole points.
  CGSize suggestFrameSize(CGSize constraints) const;
  // One line of `text` cut to `width` with "…" by the mode (head, middle or tail); empty when
  // nothing fits.
  CTLine truncatedLine(const std::string& text, CGFloat width, CTLineBreakMode mode) const;
  // The stroke width of an underline in the font.
  static CGFloat underlineThickness(const TextFont& font) { return font.pointSize / 20; }

 private:
  CTLine makeLine(const TextLine& line, size_t k, CGFloat lineHeight, CGFloat ascender,
                  CGRect rect) const;

  NSAttributedString text_;
  TextFont font_;
  CTTextAlignment alignment_;
  CTLineBreakMode mode_;
};
