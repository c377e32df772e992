// Lines of an attributed text laid out in a rectangle, over the text measurer (TextMeasurer.h):
// the measurer breaks the text into lines in one font (the caller's base font: runs in other
// fonts are laid out in it too); each line knows its range in the text (UTF-16 units), its
// origin, its ascent, descent and width, and where each of its characters starts.
//
// Coordinates are those of the rectangle with y upwards: line k's origin is at (its alignment
// offset, rect height − ascender − k × line height).  A string index maps to the x of the caret
// before it; a position to the string index of the nearest caret.
//
// A paragraph style changes that: each line is the line height times the style's multiple
// high (its glyphs at the bottom of that height), the spacing stands between lines, and the
// first line of each paragraph (after a line break) is narrower by the first-line indent and
// starts that far in.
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

// What kCTParagraphStyleAttributeName holds, of what the stand-in lays out by.
struct CTParagraphStyle {
  CGFloat lineSpacing = 0;          // between one line's bottom and the next one's top
  CGFloat lineHeightMultiple = 0;   // of the font's line height; 0 or less: 1
  CGFloat firstLineHeadIndent = 0;  // of the first line of each paragraph
  bool operator==(const CTParagraphStyle&) const = default;
};

struct CTLine {
  NSRange stringRange;     // in the attributed text
  std::string text;        // what the line shows ("…" where a truncation cut it)
  CGFloat headIndent = 0;  // where the line's room begins (the first-line indent, or 0)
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
                CTLineBreakMode mode = kCTLineBreakByWordWrapping, CTParagraphStyle paragraph = {});
  const NSAttributedString& attributedString() const { return text_; }
  const TextFont& font() const { return font_; }
  const CTParagraphStyle& paragraphStyle() const { return paragraph_; }
  TextFontMetrics metrics() const;
  // How high n lines stand (n at least 1): each line's height, the spacing between them.
  CGFloat heightOfLines(size_t n) const;

  // The lines of the text that fit the rectangle (all of them when it has no height limit).
  CTFrame createFrame(CGRect rect) const;
  // CTFramesetterSuggestFrameSizeWithConstraints over the whole text: whole points (as wide as
  // its widest line with its indent, as high as its lines; the lines a height limit keeps).
  CGSize suggestFrameSize(CGSize constraints) const;
  // One line of `text` cut to `width` with "…" by the mode (head, middle or tail); empty when
  // nothing fits.
  CTLine truncatedLine(const std::string& text, CGFloat width, CTLineBreakMode mode) const;
  // The stroke width of an underline in the font.
  static CGFloat underlineThickness(const TextFont& font) { return font.pointSize / 20; }

 private:
  // A line of the text as wrapped, with the indent it starts at.
  struct Wrapped {
    TextLine line;
    CGFloat indent = 0;
  };
  std::vector<Wrapped> wrap(CGFloat width) const;
  // The first-line indent's own way: paragraph by paragraph.
  std::vector<Wrapped> wrapIndented(CGFloat width) const;
  CTLine makeLine(const Wrapped& wrapped, size_t k, CGRect rect) const;
  CGFloat lineHeight() const;

  NSAttributedString text_;
  TextFont font_;
  CTTextAlignment alignment_;
  CTLineBreakMode mode_;
  CTParagraphStyle paragraph_;
};
