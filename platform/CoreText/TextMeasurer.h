// Text measuring and drawing for the whole app: one interface, two backends (Pango with the
// bundled font for the app and screenshots, fixed metrics for tests that compute frames by
// hand), one process-wide current backend.
//
// What callers rely on:
// - Whole points, as the platform rounds them: a laid-out text is as wide as its widest line
//   rounded up (never wider than the width it was given) and as high as its number of lines
//   times the font's line height (`lineHeight`, a whole number of points).  One line of any text
//   measures exactly one line height high.  An empty text measures (0, 0).
// - Constraints: a width or height of 0 or less, or of 1e7 and more, is no limit.  A height
//   limit keeps the whole lines that fit in it, and at least one line.
// - Line breaking, the same in every backend: word wrap breaks where Unicode line breaking
//   allows (after spaces, between ideographs), character wrap between any two characters; both
//   as Chinese typesetting does, so no line begins with closing punctuation ("。", "，", ")",
//   "%"...), none ends with opening punctuation and no number is split ("12.6%", "13日",
//   "¥3.50") (textscan::lineStarts).  A line that cannot fit up to any such break (a long word
//   or number) breaks before the character that runs past the edge.  Spaces at a soft break
//   hang past the line: they do not count in its width.  Line breaks in the text ("\n", "\r\n",
//   "\r", U+2028, U+2029) always break; a line break at the very end of the text adds no empty
//   line.
// - Lines that do not fit the height: the wrap modes drop them.  The truncating modes show the
//   rest of the text from the last line that fits on that line, line breaks turned into spaces,
//   cut at its head, middle or tail with "…" where characters were left out.  Clip shows the
//   rest of that paragraph on the last line, running past the edge (drawing clips it).
// - Characters are never split: cuts fall between whole characters (a surrogate pair, in the
//   platform's UTF-16 terms, stays whole); lines carry their UTF-16 ranges beside their bytes.
// - A repeated layout of the same text, font, constraint and mode comes from a cache (texts up to
//   64 KB; the last 2,048 layouts, fewer where they come to more than 16 MB).  A wrapping layout
//   within a height lays out no more of the text than the lines that fit need, so a label of a
//   few lines costs the same for a text of any length.  A paragraph wrapped at one width and
//   then at another (a text view and the editor around it) is made ready for breaking once.
// - Invalid UTF-8 is laid out with U+FFFD for each bad byte; byte ranges then refer to that text.
// - Safe to use from any thread (the backends serialise their own work).
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CoreGraphics/CGGeometry.h"

// Line break modes, with the platform's values (the UIKit modes have the same numbers).
enum CTLineBreakMode : uint8_t {
  kCTLineBreakByWordWrapping = 0,
  kCTLineBreakByCharWrapping = 1,
  kCTLineBreakByClipping = 2,
  kCTLineBreakByTruncatingHead = 3,
  kCTLineBreakByTruncatingTail = 4,
  kCTLineBreakByTruncatingMiddle = 5,
};

// Horizontal alignment, with the platform's values (these differ from UIKit's).  Justified and
// natural lay out as left.
enum CTTextAlignment : uint8_t {
  kCTLeftTextAlignment = 0,
  kCTRightTextAlignment = 1,
  kCTCenterTextAlignment = 2,
  kCTJustifiedTextAlignment = 3,
  kCTNaturalTextAlignment = 4,
};

// A font as the app names it.  Every name maps onto the one bundled face (bold and italic are
// synthesised), so only the size and the two flags change what is measured.
struct TextFont {
  std::string name;
  CGFloat pointSize = 0;
  bool bold = false;
  bool italic = false;
  bool operator==(const TextFont&) const = default;
};

struct TextFontMetrics {
  CGFloat lineHeight = 0;  // the leading: a whole number of points, at least 1
  CGFloat ascender = 0;    // baseline to the top of the line's tallest glyphs
  CGFloat descender = 0;   // negative: baseline to the bottom
  CGFloat capHeight = 0;
  CGFloat xHeight = 0;
  std::string familyName;  // the face actually used
};

struct TextLine {
  size_t start = 0;  // bytes of the laid-out text covered by the line (no line break)
  size_t length = 0;
  size_t utf16Start = 0;  // the same range in UTF-16 units
  size_t utf16Length = 0;
  std::string text;   // what the line shows: its range, or the cut text with "…"
  CGFloat width = 0;  // advance width, unrounded; spaces at a soft break not counted
};

struct TextLayout {
  std::vector<TextLine> lines;
  CGFloat lineHeight = 0;
  CGFloat ascender = 0;
  CGSize size;             // whole points, as above
  bool truncated = false;  // lines or characters were left out
};

// A colour for drawing (components 0 to 1).
struct TextColor {
  double red = 0, green = 0, blue = 0, alpha = 1;
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;

  // The backend every measurement of the app goes through: the Pango one unless a test set
  // another.  setCurrent(nullptr) goes back to the Pango one.
  static std::shared_ptr<TextMeasurer> current();
  static void setCurrent(std::shared_ptr<TextMeasurer> measurer);

  virtual TextFontMetrics metrics(const TextFont& font) = 0;

  // Lays out text within the constraint with the mode (cached).
  std::shared_ptr<const TextLayout> layout(std::string_view text, const TextFont& font,
                                           CGSize constraint, CTLineBreakMode mode);
  CGSize measure(std::string_view text, const TextFont& font, CGSize constraint,
                 CTLineBreakMode mode) {
    return layout(text, font, constraint, mode)->size;
  }

  // Drawing into a Cairo context whose user space is the caller's view space: points, y down
  // (a context set up for a retina bitmap has its scale in the matrix).  The text is drawn
  // in `color`, or with the context's current source when no colour is given; the context's
  // state is left as it was.
  //
  // drawInRect lays the text out exactly as measure(text, font, rect.size, mode) does and draws
  // its lines from the rectangle's top, one line height apart, each placed by the alignment
  // within the rectangle's width (clip mode also clips to the rectangle).  The ink stays
  // within the measured size.  Returns the measured size.
  CGSize drawInRect(cairo_t* cr, std::string_view text, const TextFont& font, CGRect rect,
                    CTLineBreakMode mode, CTTextAlignment alignment,
                    const TextColor* color = nullptr);
  // One line whose top-left is at `point`, at most `width` wide (0: no limit), cut or clipped
  // by the mode (wrap modes show the first line).  Returns the size drawn.  To draw with a
  // font reduced to fit (see fittingFontSize) and keep the centres of the two fonts' lines on
  // one level, move the point down by half the difference of their line heights.
  CGSize drawAtPoint(cairo_t* cr, std::string_view text, const TextFont& font, CGPoint point,
                     CGFloat width, CTLineBreakMode mode, const TextColor* color = nullptr);
  // Draws a laid-out text with its top-left at `origin`; lines are placed by the alignment
  // within `width` (0: left).
  void drawLayout(cairo_t* cr, const TextLayout& layout, const TextFont& font, CGPoint origin,
                  CGFloat width, CTTextAlignment alignment, const TextColor* color = nullptr);

  // The largest size from font.pointSize down to minimumSize, in steps of one point (the last
  // step landing on minimumSize), at which the text fits on one line of `width`; minimumSize
  // when none does.  A minimum of 0 or above the point size means the point size.
  CGFloat fittingFontSize(std::string_view text, const TextFont& font, CGFloat minimumSize,
                          CGFloat width);

  // The pen position before each character of one line of valid UTF-8 (a laid-out line's
  // `text`) and at its end: the byte it stands before and its x.
  std::vector<std::pair<size_t, CGFloat>> caretPositions(std::string_view line,
                                                         const TextFont& font);
  // Forgets every cached layout, and the paragraph kept ready for breaking (on memory
  // warnings, and for measuring first layouts).
  void clearCache();

  // The heads of one text wrapped at one width, for searches that try many of them (how much
  // of a text fits beside a picture): a head's lines as layout(head, font, {width, 0}, mode)
  // counts them, taken from the whole text's one shaping and line breaking, so that trying a
  // head lays nothing out.  A head cut inside a cluster gets no count; otherwise the whole
  // text's shaping differs from the head's own only by a kerning pair or ligature its cut
  // splits: a fraction of a point at the head's end.
  class Heads;
  // None for invalid UTF-8 and for texts long enough to be wrapped a part at a time.
  std::optional<Heads> heads(std::string_view text, const TextFont& font, CGFloat width,
                             CTLineBreakMode mode);

 protected:
  // The backend's own work, on valid UTF-8.
  //
  // The pen position before each character of a one-line text, plus its end: x is the advance
  // of the characters before it (the end: the line's width, as lineWidth gives it); cuttable
  // says whether a cut or a line break may fall there (between grapheme clusters).
  struct Caret {
    size_t byte;
    CGFloat x;
    bool cuttable;
  };
  virtual std::vector<Caret> carets(std::string_view line, const TextFont& font) = 0;
  // A paragraph made ready for breaking into lines: its carets, where lines may start (only
  // where a cut may fall) and which characters are hanging spaces.
  struct Breakable {
    std::vector<Caret> carets;
    std::vector<bool> mayStart;
    std::vector<bool> hanging;
  };
  // The greedy line breaking of the first n characters of a paragraph at maxWidth: line(from,
  // to) for each line but the last, which is whatever remains from the last `from` returned.
  // line() returns false to stop early.
  template <typename Line>
  static size_t breakLines(const Breakable& b, size_t n, CGFloat maxWidth, Line&& line);
  // The advance width of one line of text.
  virtual CGFloat lineWidth(std::string_view line, const TextFont& font) = 0;
  // Draws one line with its baseline's left end at (x, baseline), with the current source.
  virtual void drawLine(cairo_t* cr, std::string_view line, const TextFont& font, CGFloat x,
                        CGFloat baseline) = 0;

 private:
  TextLayout makeLayout(std::string_view text, const TextFont& font, CGSize constraint,
                        CTLineBreakMode mode);
  // Lines of the text wrapped at maxWidth (0: only at line breaks), by words or by characters,
  // with start, length and width filled in.  An empty text has no lines.  With a limit, the
  // wrapping stops once it has that many lines (the lines after them are not laid out).
  std::vector<TextLine> wrapLines(std::string_view text, const TextFont& font, CGFloat maxWidth,
                                  bool byCharacter, size_t limit);
  void wrapParagraph(std::string_view paragraph, size_t offset, const TextFont& font,
                     CGFloat maxWidth, bool byCharacter, size_t limit,
                     std::vector<TextLine>& lines);
  Breakable breakable(std::string_view paragraph, const TextFont& font, bool byCharacter,
                      std::vector<Caret> carets);
  void wrapWholeParagraph(std::string_view paragraph, size_t offset, const TextFont& font,
                          CGFloat maxWidth, bool byCharacter, std::vector<TextLine>& lines);
  TextLine fitLine(std::string_view rest, const TextFont& font, CGFloat maxWidth,
                   CTLineBreakMode mode);

  // The paragraph last made ready for breaking, when wrapping it again is asked at another width
  // (nullptr when it is not that one); and keeping one.
  std::shared_ptr<const Breakable> keptBreakable(std::string_view paragraph, const TextFont& font,
                                                 bool byCharacter);
  void keepBreakable(std::string_view paragraph, const TextFont& font, bool byCharacter,
                     std::shared_ptr<const Breakable> breakable);

  // Cache entries own their text and font; the index looks them up by views, so that a
  // lookup copies nothing.
  struct Entry {
    std::string text;
    TextFont font;
    CGSize constraint;
    CTLineBreakMode mode;
    std::shared_ptr<const TextLayout> layout;
    size_t bytes = 0;  // what the entry holds, about
  };
  struct KeyView {
    std::string_view text;
    const TextFont* font;
    CGSize constraint;
    CTLineBreakMode mode;
    bool operator==(const KeyView& o) const {
      return mode == o.mode && constraint == o.constraint && text == o.text && *font == *o.font;
    }
  };
  struct KeyHash {
    size_t operator()(const KeyView& k) const;
  };
  static constexpr size_t kCacheCapacity = 2048;
  // Layouts of long texts are large (a composer's body, typed into, is laid out anew at each
  // keystroke): past this many bytes the least recent go, whatever their number.
  static constexpr size_t kCacheBytes = 16 << 20;

  std::mutex cacheMutex_;    // guards what follows; never held while the backend works
  std::list<Entry> recent_;  // most recent first
  std::unordered_map<KeyView, std::list<Entry>::iterator, KeyHash> index_;
  size_t cacheBytes_ = 0;
  struct KeptBreakable {
    std::string paragraph;
    TextFont font;
    bool byCharacter = false;
    std::shared_ptr<const Breakable> breakable;
  } kept_;
};

class TextMeasurer::Heads {
 public:
  // The lines of the text's first `bytes` bytes (a character boundary), counted up to
  // atMost + 1; none for a head cut inside a cluster (an emoji sequence, a letter and its
  // accent), which shapes otherwise alone: lay that one out.
  std::optional<size_t> lines(size_t bytes, size_t atMost) const;

 private:
  friend class TextMeasurer;
  struct Paragraph {
    size_t start = 0, end = 0;  // bytes of the text, line break excluded
    size_t next = 0;            // where the next paragraph starts
    Breakable breakable;        // empty carets: the paragraph fits on one line
    size_t wholeLines = 1;
  };
  std::vector<Paragraph> paragraphs_;
  CGFloat maxWidth_ = 0;
};
