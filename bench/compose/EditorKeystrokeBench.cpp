// A keystroke at the end of a 10,000-character body in the growing text editor (the composers'
// body), drawing excluded: the text view takes the character, tells the editor, and the editor
// measures the text again to fit its height.  Beside it, one measurement of the same text at the
// editor's text width.  The pair is timed side by side in every iteration, alternating which goes
// first, with the measurer's layouts emptied before each, as for a new text.  The lines the
// measurer shaped stay: the measurement shapes nothing, it breaks the shaped text into lines.
// The single steps are out of line so that an instruction count can take either by its name:
//
//   valgrind --tool=callgrind --toggle-collect='*typeOnce*'
//   build/default/bench/compose/editor_keystroke_bench
//   valgrind --tool=callgrind --toggle-collect='*measureOnce*'
//   build/default/bench/compose/editor_keystroke_bench
//
// A keystroke measures the text twice, once each: the editor at its width less 31 points, its
// text view at its own width less 16, a point narrower.  The new text is shaped from the text
// before the keystroke (only the stretch around the new character anew), and made ready for
// breaking into lines once for both widths.
//
//   wall_ratio = one keystroke / one measurement of the body   (target <= 3; a full run that
//   misses it fails: support/Aims.h)
//
// The same by instructions, each side's median (ZEPT_BENCH_SHORT=1 scripts/bench-callgrind
// build/default/bench/compose/editor_keystroke_bench Keystroke): 16.6 M a keystroke against
// 8.4 M for the measurement, 1.97; it was 40.3 M, 4.79, while every keystroke shaped the whole
// text and found its line breaks once for each of the two widths.
//
// After the timing the editor is held to what the keystrokes should have made of it: its text
// and its text view's the body with one "a" for every keystroke timed, byte for byte, and its
// height the rule's for that text (as many lines as Pango's own layout of the text gives at the
// editor's text width, each the font's ulLineHeight high, + 18), not overflowed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "CoreText/PangoTextMeasurer.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/BundledPango.h"
#include "support/MainLoop.h"
#include "support/SideBySide.h"
#include "support/WrongResult.h"
#include "uilib/style/UIFont+ULCategory.h"
#include "uilib/views/ULTextEditor.h"

namespace {

constexpr int kCharacters = 10000;
// The editor measures its text this much narrower than itself.
constexpr CGFloat kTextWidthInset = 31;

std::string body() {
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

[[gnu::noinline]] void typeOnce(ULTextView& view) {
  view.insertText("a");
}

[[gnu::noinline]] CGFloat measureOnce(const std::string& text, const std::shared_ptr<UIFont>& font,
                                      CGFloat width) {
  return sizeWithFont(text, font, CGSizeMake(width, 10000000), UILineBreakModeWordWrap).height;
}

// Empty when the editor holds the body and `keystrokes` more "a"s and is as high as that text
// needs; else what is not so.
std::string typedDifference(const ULTextEditor& editor, int64_t keystrokes,
                            const std::shared_ptr<UIFont>& font, CGFloat width) {
  const std::string expected = body() + std::string(size_t(keystrokes), 'a');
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

void BM_KeystrokeAtTheEndOfALongBody(benchmark::State& state) {
  auto measurer = std::make_shared<PangoTextMeasurer>();
  TextMeasurer::setCurrent(measurer);
  auto font = UIFont::systemFontOfSize(15);
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
  window->makeKeyAndVisible();
  auto editor = std::make_shared<ULTextEditor>(CGRectMake(0, 0, 320, 40));
  editor->setFont(font);
  window->addSubview(editor);
  editor->becomeFirstResponder();
  editor->setText(body());
  MainLoop::pump();
  const auto& view = editor->textView();
  if (!view || !view->isFirstResponder()) {
    state.SkipWithError("the editor's text view is not being edited");
    return;
  }
  const CGFloat width = editor->bounds().size.width - kTextWidthInset;
  zeptbench::sideBySide(
      state, [&] { typeOnce(*view); },
      [&] { benchmark::DoNotOptimize(measureOnce(editor->text(), font, width)); },
      [&](bool) { measurer->clearCache(); });
  if (!state.error_occurred())
    zeptbench::failOnWrongResult(state, "the keystrokes did not make the text",
                                 typedDifference(*editor, state.iterations(), font, width));
  editor->resignFirstResponder();
  UIApplicationDriver::reset();
  TextMeasurer::setCurrent(nullptr);
}
const zeptbench::Aims kKeystrokeAims{
    {"BM_KeystrokeAtTheEndOfALongBody", "wall_ratio", zeptbench::atMost(3.0)},
};

BENCHMARK(BM_KeystrokeAtTheEndOfALongBody)
    ->Iterations(zeptbench::iterations(100))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
