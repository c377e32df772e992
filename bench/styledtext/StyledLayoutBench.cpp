// Laying out a 20,000-character styled text (words with bold, italic and link runs) at a width
// of 300 points in the bundled font, beside one Pango layout of its plain text, timed side by
// side (support/SideBySide.h: interleaved, alternating which goes first).  Aims:
//   StyledLayoutFirst        wall_ratio = a first layout (measurer cache cleared) / Pango's
//                            layout  <= 5
//   StyledLayoutAfterResize  wall_ratio = a layout after a change of width / Pango's layout
//                            <= 1.5
// Peer: Pango lays the same plain text out at the same width, reusing one layout object, with
// no cache in front (pango_layout_get_pixel_size).
// After the timing the text's frames are checked against the words it was made of and plain
// Pango's widths (wrongLayout), and frame for frame against a new text's first layout.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CoreText/PangoTextMeasurer.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/BundledPango.h"
#include "support/SideBySide.h"
#include "support/WrongResult.h"
#include "uilib/styledtext/ULStyledFrame.h"
#include "uilib/styledtext/ULStyledText.h"

namespace {

constexpr CGFloat kWidth = 300;
constexpr CGFloat kSize = 14;

// The words of the text, each with its style: 0 plain, 1 bold, 2 italic, 3 a link (in bold).
struct Word {
  std::string text;
  int style = 0;
};

std::vector<Word> words() {
  static const char* kWords[] = {"industry", "news",   "market", "report", "share", "price",
                                 "quarter",  "growth", "supply", "chain",  "data",  "policy"};
  std::vector<Word> out;
  uint32_t seed = 20261212;
  size_t plain = 0;
  while (plain < 20000) {
    seed = seed * 1664525u + 1013904223u;
    std::string word = kWords[(seed >> 8) % 12];
    plain += word.size() + 1;
    const uint32_t kind = (seed >> 20) % 16;
    out.push_back({word, kind < 3 ? int(kind) + 1 : 0});
  }
  return out;
}

std::string markup() {
  std::string out;
  for (const Word& w : words()) {
    switch (w.style) {
      case 1:
        out += "<b>" + w.text + "</b> ";
        break;
      case 2:
        out += "<i>" + w.text + "</i> ";
        break;
      case 3:
        out += "<a href=\"zept-demo://item/7\">" + w.text + "</a> ";
        break;
      default:
        out += w.text + " ";
    }
  }
  return out;
}

// A text frame of a layout: its text, whether its font is bold and italic, where it lies.
struct TextPiece {
  std::string text;
  bool bold = false, italic = false;
  CGRect frame;
  bool operator==(const TextPiece& o) const {
    return text == o.text && bold == o.bold && italic == o.italic &&
           CGRectEqualToRect(frame, o.frame);
  }
};

std::string shownPiece(const TextPiece& p) {
  using zeptbench::shownNumber;
  return "\"" + p.text + "\"" + (p.bold ? " bold" : "") + (p.italic ? " italic" : "") + " at (" +
         shownNumber(p.frame.origin.x) + ", " + shownNumber(p.frame.origin.y) + ") " +
         shownNumber(p.frame.size.width) + " x " + shownNumber(p.frame.size.height);
}

// The text frames of the layout, in order.
std::vector<TextPiece> pieces(ULStyledText& text) {
  std::vector<TextPiece> out;
  // Depth first: a box's children come before the frames after it.
  std::vector<const ULStyledFrame*> stack{text.rootFrame().get()};
  while (!stack.empty()) {
    const ULStyledFrame* f = stack.back();
    stack.pop_back();
    if (!f) continue;
    stack.push_back(f->nextFrame().get());
    if (auto* piece = dynamic_cast<const ULStyledTextFrame*>(f)) {
      auto font = piece->font();
      out.push_back(
          {piece->text(), font && font->isBold(), font && font->isItalic(), piece->bounds()});
    } else if (auto* box = dynamic_cast<const ULStyledBoxFrame*>(f)) {
      stack.push_back(box->firstChildFrame().get());
    }
  }
  return out;
}

// Plain Pango's widths of texts in the bundled face at the text's size, bold or italic: to the
// end of its advance, or of its ink where a slanted glyph runs past that.
struct PangoWidths {
  explicit PangoWidths(double size) : plain(size) {}
  double operator()(const std::string& text, bool bold, bool italic) {
    PangoFontDescription* font =
        pango_font_description_copy(pango_layout_get_font_description(plain.layout));
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(font, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(plain.layout, font);
    pango_font_description_free(font);
    pango_layout_set_width(plain.layout, -1);
    pango_layout_set_text(plain.layout, text.data(), int(text.size()));
    PangoRectangle ink, logical;
    pango_layout_get_extents(plain.layout, &ink, &logical);
    int right = logical.x + logical.width;
    if (italic && ink.width > 0) right = std::max(right, ink.x + ink.width);
    return double(right) / PANGO_SCALE;
  }
  PlainPango plain;
};

// What is wrong with the layout of the words at the width, held against what the words and
// plain Pango say: the frames' texts are the whole text in order, each in its words' style; each
// frame of one line is as wide as Pango's width of its text rounded up; a line's frames follow
// one another from its left edge and end within the width; a line holds as many words as fit
// (the first word of the next would not: widths of words with their spaces, rounded up); lines
// go down the page.  The last frame holds the rest of the text once it starts a line, on as
// many lines as it needs.
std::string wrongLayout(const std::vector<TextPiece>& made, const std::vector<Word>& words,
                        PangoWidths& pangoWidth) {
  std::string text;
  std::vector<int> styles;
  std::vector<std::pair<std::string, int>> layoutWords;  // broken at spaces within a style
  for (const Word& w : words) {
    text += w.text;
    styles.insert(styles.end(), w.text.size(), w.style);
    text += " ";
    styles.push_back(0);
  }
  std::string madeText;
  for (const TextPiece& p : made) madeText += p.text;
  if (auto wrong = zeptbench::differingBytes("the frames' texts", text, madeText); !wrong.empty())
    return wrong;
  auto wordWidth = [&](const std::string& w, int style) {
    return std::ceil(pangoWidth(w, style == 1 || style == 3, style == 2) - 1e-6);
  };
  size_t at = 0;
  CGFloat lineEnd = 0, lineTop = -1, used = 0;
  for (size_t i = 0; i < made.size(); ++i) {
    const TextPiece& p = made[i];
    const std::string where = "frame " + std::to_string(i) + " " + shownPiece(p);
    const int style = styles[at];
    for (size_t b = at; b < at + p.text.size(); ++b)
      if (styles[b] != style) return where + ": holds text of two styles";
    if (p.bold != (style == 1 || style == 3) || p.italic != (style == 2))
      return where + ": not in the style of its text";
    at += p.text.size();
    const bool last = i + 1 == made.size();
    if (p.frame.origin.x == 0 && i > 0) {
      // A new line: the first word of this frame would not have fitted on the last one.
      const size_t space = p.text.find(' ');
      const std::string first = space == std::string::npos ? p.text : p.text.substr(0, space + 1);
      if (used + wordWidth(first, style) <= kWidth)
        return where + ": starts a line though \"" + first + "\" fitted on the last one";
      if (p.frame.origin.y <= lineTop) return where + ": does not go down the page";
      lineTop = p.frame.origin.y;
      lineEnd = 0;
      used = 0;
    }
    if (p.frame.origin.x != lineEnd) return where + ": does not follow the frame before it";
    if (last && p.frame.origin.x == 0) break;  // the rest of the text, wrapped
    const CGFloat width = wordWidth(p.text, style);
    if (p.frame.size.width != width)
      return where + ": Pango's width of it rounded up is " + zeptbench::shownNumber(width);
    lineEnd += p.frame.size.width;
    if (lineEnd > kWidth) return where + ": ends past the width";
    for (size_t from = 0; from < p.text.size();) {
      const size_t space = p.text.find(' ', from);
      const size_t to = space == std::string::npos ? p.text.size() : space + 1;
      used += wordWidth(p.text.substr(from, to - from), style);
      from = to;
    }
  }
  return {};
}

struct Styled {
  std::shared_ptr<PangoTextMeasurer> measurer = std::make_shared<PangoTextMeasurer>();
  std::shared_ptr<ULStyledText> text;
  std::string plain;
  Styled() {
    TextMeasurer::setCurrent(measurer);
    text = ULStyledText::textFromXHTML(markup());
    text->setFont(UIFont::systemFontOfSize(kSize));
    plain = text->description();
  }
  ~Styled() { TextMeasurer::setCurrent(nullptr); }
};

// What is wrong with the styled text's layout after the timing: it must be the layout the words
// and Pango call for (wrongLayout), and frame for frame the one a new text of the same markup
// makes at the width with a measurer of its own, laid out once.
std::string wrongResult(Styled& styled) {
  const std::vector<TextPiece> made = pieces(*styled.text);
  PangoWidths widths(kSize);
  if (auto wrong = wrongLayout(made, words(), widths); !wrong.empty()) return wrong;
  TextMeasurer::setCurrent(std::make_shared<PangoTextMeasurer>());
  auto fresh = ULStyledText::textFromXHTML(markup());
  fresh->setFont(UIFont::systemFontOfSize(kSize));
  fresh->setWidth(kWidth);
  const std::vector<TextPiece> expected = pieces(*fresh);
  TextMeasurer::setCurrent(styled.measurer);
  return zeptbench::differingItems("the frames beside a new layout's", expected, made, shownPiece);
}

// Each side answers whether it laid the text out to a height.  The heights themselves differ:
// the bold runs are wider than Pango's plain text, so lines break elsewhere.
void BM_StyledLayoutFirst(benchmark::State& state) {
  Styled styled;
  PlainPango pango(kSize);
  zeptbench::sideBySide(
      state, [&] { return styled.text->height() > 0; },
      [&] { return pango.height(styled.plain, kWidth) > 0; },
      [&](bool oursNext) {
        if (!oursNext) return;
        styled.measurer->clearCache();
        styled.text->setWidth(kWidth + 1);
        styled.text->setWidth(kWidth);
      });
  zeptbench::failOnWrongResult(state, wrongResult(styled));
}
const zeptbench::Aims kStyledAims{
    {"BM_StyledLayoutFirst", "wall_ratio", zeptbench::atMost(5)},
    {"BM_StyledLayoutAfterResize", "wall_ratio", zeptbench::atMost(1.5)},
};

BENCHMARK(BM_StyledLayoutFirst)
    ->Iterations(zeptbench::iterations(20))
    ->Unit(benchmark::kMillisecond);

void BM_StyledLayoutAfterResize(benchmark::State& state) {
  Styled styled;
  PlainPango pango(kSize);
  zeptbench::sideBySide(
      state, [&] { return styled.text->height() > 0; },
      [&] { return pango.height(styled.plain, kWidth) > 0; },
      [&](bool oursNext) {
        if (!oursNext) return;
        // Laid out afresh at another width: the width changes to the one timed.
        styled.measurer->clearCache();
        styled.text->setWidth(kWidth + 20);
        benchmark::DoNotOptimize(styled.text->height());
        styled.text->setWidth(kWidth);
      });
  zeptbench::failOnWrongResult(state, wrongResult(styled));
}
BENCHMARK(BM_StyledLayoutAfterResize)
    ->Iterations(zeptbench::iterations(20))
    ->Unit(benchmark::kMillisecond);

}  // namespace
