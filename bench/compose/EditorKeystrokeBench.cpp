// A keystroke into a long body in the growing text editor (the composers' body), drawing
// excluded: the text view takes the character, tells the editor, keeps the insertion point in
// view, and the editor measures the text again to fit its height.  Beside it, one measurement of
// the same text at the editor's text width.  The pair is timed side by side in every iteration,
// alternating which goes first, with the measurer's layouts emptied before each, as for a new
// text.  The lines the measurer shaped stay: the measurement shapes nothing, it breaks the
// shaped text into lines.  The single steps are out of line so that an instruction count can
// take either by its name:
//
//   valgrind --tool=callgrind --toggle-collect='*typeOnce*'
//   build/default/bench/compose/editor_keystroke_bench --benchmark_filter=english_middle
//   valgrind --tool=callgrind --toggle-collect='*measureOnce*'
//   build/default/bench/compose/editor_keystroke_bench --benchmark_filter=english_middle
//
// The bodies, each some 27 KB of one paragraph: English prose; the mixed body (ideographs with
// English words and punctuation, 10,000 characters); the mixed body with 5 KB of English pasted
// into its middle; Chinese with its punctuation.  The places: at the end of the body, and in its
// middle (for the pasted body: right after the pasted English, and in its middle).
//
// A keystroke measures the text twice, once each: the editor at its width less 31 points, its
// text view at its own width less 16, a point narrower.  The new text is shaped from the text
// before the keystroke (only the stretch around the new character anew), and made ready for
// breaking into lines once for both widths; the text view's scroll to the insertion point
// reads the layout the text view just made.
//
//   wall_ratio = one keystroke / one measurement of the body   (target <= 3 for every body and
//   place; a full run that misses it fails: support/Aims.h)
//
// The same by instructions, each side's median:
//   ZEPT_BENCH_SHORT=1 scripts/bench-callgrind build/default/bench/compose/editor_keystroke_bench
//   Keystroke
// a keystroke against one measurement, and before an edited text was cut after spaces and the
// scroll read the layout just made:
//   English, end       18.1 M /  9.99 M  1.81   (66.9 M, 6.70)
//   English, middle    18.8 M /  9.99 M  1.88   (97.6 M, 9.77)
//   mixed, end         16.0 M /  8.45 M  1.90   (16.6 M, 1.97)
//   mixed, middle      15.6 M /  8.44 M  1.84   (21.3 M, 2.52)
//   pasted, end        19.0 M / 10.30 M  1.84   (71.8 M, 6.96)
//   pasted, middle     19.2 M / 10.30 M  1.86   (65.8 M, 6.39)
//   Chinese, end       16.7 M /  9.30 M  1.79   (17.5 M, 1.88)
//   Chinese, middle    16.6 M /  9.30 M  1.79   (22.3 M, 2.39)
// Two measurements of the new text (the editor's and its text view's widths) are most of it;
// the shaping of the few words around the keystroke and the scroll are about a fifth.
//
// After the timing the editor is held to what the keystrokes should have made of it: its text
// and its text view's the body with one "a" at the place for every keystroke timed, byte for
// byte, and its height the rule's for that text (as many lines as Pango's own layout of the text
// gives at the editor's text width, each the font's ulLineHeight high, + 18), not overflowed.
// And the measurer that took the keystrokes is held to one that shapes the final text whole,
// never having seen the texts before it: the lines at both widths (where each starts and ends
// and how wide it is), the pen position before every character, and the pixels of the whole
// text drawn at the text view's width.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreText/PangoTextMeasurer.h"
#include "Foundation/NSString.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/BundledPango.h"
#include "support/MadeUpText.h"
#include "support/MainLoop.h"
#include "support/SamePixels.h"
#include "support/SideBySide.h"
#include "support/WrongResult.h"
#include "uilib/style/UIFont+ULCategory.h"
#include "uilib/views/ULTextEditor.h"

namespace {

constexpr int kCharacters = 10000;
constexpr size_t kBodyBytes = 27000;
constexpr size_t kPastedBytes = 5000;
// The editor measures its text this much narrower than itself.
constexpr CGFloat kTextWidthInset = 31;

// The mixed body: ideographs with English words and punctuation, 10,000 characters.
std::string mixedBody() {
  static const char* words[] = {"行业", "周报", "已经", "发布", "news ", "欢迎", "阅读", "，"};
  std::string text;
  size_t characters = 0;
  for (int i = 0; characters < size_t(kCharacters); ++i) {
    std::string word = words[(i * 7) % 8];
    text += word;
    characters += word.front() & 0x80 ? word.size() / 3 : word.size();
  }
  return text;
}

// English news prose, `bytes` long at least, ending with a sentence: kerned pairs ("AV", "To",
// "Wa"), letters a ligature would join ("fi", "ffl"), digits, quotes and apostrophes.
std::string englishProse(size_t bytes) {
  static const char* sentences[] = {
      "The AVATAR fund's first quarter closed 12.6% higher than a year before. ",
      "Today, officials in Warsaw said the offline traffic of stores was back to 2019 levels. ",
      "\"We're taking stock of every shuffle in the supply chain,\" a spokesman told reporters. ",
      "Analysts at the firm expect fifty new shops to open before the autumn fair. ",
      "To many readers, the waffle makers' affluent buyers still look like an outlier. ",
      "Yet the figures, published on Tuesday, show a steady climb in visits: 8,412 a week. ",
      "Voters in the valley will choose a new council on 4 May; turnout was low last time. ",
      "LATAM sales rose while AWAY brands held, and the office flagged no change to its outlook. ",
  };
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) text += sentences[(i * 5) % 8];
  text.pop_back();  // the last sentence's space
  return text;
}

// Chinese with its punctuation, some 27 KB.
std::string chineseBody() {
  uint32_t seed = 20240607;
  return benchtext::madeUpText(seed, int(kBodyBytes / 3));
}

enum class Body { English, Mixed, Pasted, Chinese };
enum class Place { End, Middle };

// The text typed into and the byte before which the keystrokes go.
struct Typing {
  std::string body;
  size_t at = 0;
};

size_t characterStartAtOrBefore(std::string_view text, size_t byte) {
  while (byte > 0 && byte < text.size() && (uint8_t(text[byte]) & 0xC0) == 0x80) --byte;
  return byte;
}

Typing typing(Body body, Place place) {
  Typing t;
  size_t from = 0;  // the stretch whose end or middle is the place
  switch (body) {
    case Body::English:
      t.body = englishProse(kBodyBytes);
      break;
    case Body::Mixed:
      t.body = mixedBody();
      break;
    case Body::Chinese:
      t.body = chineseBody();
      break;
    case Body::Pasted: {
      const std::string mixed = mixedBody();
      from = characterStartAtOrBefore(mixed, mixed.size() / 2);
      const std::string pasted = englishProse(kPastedBytes);
      t.body = mixed.substr(0, from) + pasted + mixed.substr(from);
      t.at = from + pasted.size();
      break;
    }
  }
  if (body != Body::Pasted) t.at = t.body.size();
  if (place == Place::Middle) t.at = characterStartAtOrBefore(t.body, from + (t.at - from) / 2);
  return t;
}

[[gnu::noinline]] void typeOnce(ULTextView& view) {
  view.insertText("a");
}

[[gnu::noinline]] CGFloat measureOnce(const std::string& text, const std::shared_ptr<UIFont>& font,
                                      CGFloat width) {
  return sizeWithFont(text, font, CGSizeMake(width, 10000000), UILineBreakModeWordWrap).height;
}

// Empty when the editor holds the body with `keystrokes` more "a"s at the place and is as high as
// that text needs; else what is not so.
std::string typedDifference(const ULTextEditor& editor, const std::string& expected,
                            const std::shared_ptr<UIFont>& font, CGFloat width) {
  if (std::string d = zeptbench::differingBytes("the editor's text", expected, editor.text());
      !d.empty())
    return d;
  if (std::string d =
          zeptbench::differingBytes("the text view's text", expected, editor.textView()->text());
      !d.empty())
    return d;
  PlainPango pango(font->pointSize());
  const CGFloat height = pango.lines(expected, width) * ulLineHeight(*font) + 18;
  if (editor.frame().size.height != height)
    return "the editor is " + std::to_string(editor.frame().size.height) + " high where " +
           std::to_string(height) + " was expected";
  if (editor.overflowed()) return "the editor says it overflowed";
  return {};
}

struct LineSeen {
  size_t start = 0, length = 0;
  CGFloat width = 0;
  bool operator==(const LineSeen&) const = default;
};

std::vector<LineSeen> linesOf(TextMeasurer& measurer, const std::string& text, const TextFont& font,
                              CGFloat width) {
  std::vector<LineSeen> lines;
  for (const TextLine& line :
       measurer.layout(text, font, {width, 0}, kCTLineBreakByWordWrapping)->lines)
    lines.push_back({line.start, line.length, line.width});
  return lines;
}

cairo_surface_t* drawnText(TextMeasurer& measurer, const std::string& text, const TextFont& font,
                           CGFloat width) {
  const CGSize size = measurer.measure(text, font, {width, 0}, kCTLineBreakByWordWrapping);
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width) + 8, int(size.height) + 4);
  cairo_t* cr = cairo_create(surface);
  measurer.drawInRect(cr, text, font, {{3.25, 2}, {width, size.height}}, kCTLineBreakByWordWrapping,
                      kCTLeftTextAlignment);
  cairo_destroy(cr);
  return surface;
}

// Empty when the measurer that took the keystrokes lays out, places the pen in and draws the
// text as one that shapes it whole; else the first difference.
std::string shapedDifference(TextMeasurer& typed, const std::string& text, const TextFont& font,
                             const std::vector<CGFloat>& widths) {
  PangoTextMeasurer whole;
  auto shownLine = [](const LineSeen& l) {
    return "a line of bytes " + std::to_string(l.start) + " to " +
           std::to_string(l.start + l.length) + ", " + zeptbench::shownNumber(l.width) +
           " points wide";
  };
  for (CGFloat width : widths)
    if (std::string d = zeptbench::differingItems(
            "the lines at " + zeptbench::shownNumber(width) + " points",
            linesOf(whole, text, font, width), linesOf(typed, text, font, width), shownLine);
        !d.empty())
      return d;
  auto shownCaret = [](const std::pair<size_t, CGFloat>& c) {
    return "the pen at " + zeptbench::shownNumber(c.second) + " before byte " +
           std::to_string(c.first);
  };
  if (std::string d =
          zeptbench::differingItems("the pen positions", whole.caretPositions(text, font),
                                    typed.caretPositions(text, font), shownCaret);
      !d.empty())
    return d;
  cairo_surface_t* expected = drawnText(whole, text, font, widths.back());
  cairo_surface_t* made = drawnText(typed, text, font, widths.back());
  std::string d = zeptbench::differingPixels("the text drawn", zeptbench::pixelsOf(expected),
                                             zeptbench::pixelsOf(made));
  cairo_surface_destroy(expected);
  cairo_surface_destroy(made);
  return d;
}

void BM_Keystroke(benchmark::State& state, Body kind, Place place) {
  const Typing t = typing(kind, place);
  auto measurer = std::make_shared<PangoTextMeasurer>();
  TextMeasurer::setCurrent(measurer);
  auto font = UIFont::systemFontOfSize(15);
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
  window->makeKeyAndVisible();
  auto editor = std::make_shared<ULTextEditor>(CGRectMake(0, 0, 320, 40));
  editor->setFont(font);
  window->addSubview(editor);
  editor->becomeFirstResponder();
  editor->setText(t.body);
  MainLoop::pump();
  const auto& view = editor->textView();
  if (!view || !view->isFirstResponder()) {
    state.SkipWithError("the editor's text view is not being edited");
    return;
  }
  view->setSelectedRange({utf16Length(std::string_view(t.body).substr(0, t.at)), 0});
  const CGFloat width = editor->bounds().size.width - kTextWidthInset;
  zeptbench::sideBySide(
      state, [&] { typeOnce(*view); },
      [&] { benchmark::DoNotOptimize(measureOnce(editor->text(), font, width)); },
      [&](bool) { measurer->clearCache(); });
  if (!state.error_occurred()) {
    const std::string expected =
        t.body.substr(0, t.at) + std::string(size_t(state.iterations()), 'a') + t.body.substr(t.at);
    const CGFloat viewWidth = view->bounds().size.width - 2 * UITextView::kInset;
    if (!zeptbench::failOnWrongResult(state, "the keystrokes did not make the text",
                                      typedDifference(*editor, expected, font, width)))
      zeptbench::failOnWrongResult(
          state, "the keystrokes' shaping is not the whole text's",
          shapedDifference(*measurer, expected, font->textFont(), {width, viewWidth}));
  }
  editor->resignFirstResponder();
  UIApplicationDriver::reset();
  TextMeasurer::setCurrent(nullptr);
}
// Each body and place its own aim (an aim names a function or one instance of it, and each
// instance here is a function of its own name).
const zeptbench::Aims kKeystrokeAims{
    {"BM_Keystroke/english_end", "wall_ratio", zeptbench::atMost(3.0)},
    {"BM_Keystroke/english_middle", "wall_ratio", zeptbench::atMost(3.0)},
    {"BM_Keystroke/mixed_end", "wall_ratio", zeptbench::atMost(3.0)},
    {"BM_Keystroke/mixed_middle", "wall_ratio", zeptbench::atMost(3.0)},
    {"BM_Keystroke/pasted_end", "wall_ratio", zeptbench::atMost(3.0)},
    {"BM_Keystroke/pasted_middle", "wall_ratio", zeptbench::atMost(3.0)},
    {"BM_Keystroke/chinese_end", "wall_ratio", zeptbench::atMost(3.0)},
    {"BM_Keystroke/chinese_middle", "wall_ratio", zeptbench::atMost(3.0)},
};

#define KEYSTROKE(name, body, place)                 \
  BENCHMARK_CAPTURE(BM_Keystroke, name, body, place) \
      ->Iterations(zeptbench::iterations(100))       \
      ->Repetitions(zeptbench::repetitions(3))       \
      ->Unit(benchmark::kMicrosecond)
KEYSTROKE(english_end, Body::English, Place::End);
KEYSTROKE(english_middle, Body::English, Place::Middle);
KEYSTROKE(mixed_end, Body::Mixed, Place::End);
KEYSTROKE(mixed_middle, Body::Mixed, Place::Middle);
KEYSTROKE(pasted_end, Body::Pasted, Place::End);
KEYSTROKE(pasted_middle, Body::Pasted, Place::Middle);
KEYSTROKE(chinese_end, Body::Chinese, Place::End);
KEYSTROKE(chinese_middle, Body::Chinese, Place::Middle);
#undef KEYSTROKE

}  // namespace
