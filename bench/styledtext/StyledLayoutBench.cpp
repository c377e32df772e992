// Laying out a 20,000-character styled text (words with bold, italic and link runs) at a width
// of 300 points in the bundled font, beside one Pango layout of its plain text, timed side by
// side (support/SideBySide.h: interleaved, alternating which goes first).  Targets:
//   StyledLayoutFirst        wall_ratio = a first layout (measurer cache cleared) / Pango's
//                            layout  <= 5
//   StyledLayoutAfterResize  wall_ratio = a layout after a change of width / Pango's layout
//                            <= 1.5
// Peer: Pango lays the same plain text out at the same width, reusing one layout object, with
// no cache in front (pango_layout_get_pixel_size).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "CoreText/PangoTextMeasurer.h"
#include "support/BenchMode.h"
#include "support/BundledPango.h"
#include "support/SideBySide.h"
#include "uilib/styledtext/ULStyledText.h"

namespace {

constexpr CGFloat kWidth = 300;
constexpr CGFloat kSize = 14;

std::string markup() {
  static const char* words[] = {"industry", "news",   "market", "report", "share", "price",
                                "quarter",  "growth", "supply", "chain",  "data",  "policy"};
  std::string out;
  uint32_t seed = 20261212;
  size_t plain = 0;
  while (plain < 20000) {
    seed = seed * 1664525u + 1013904223u;
    std::string word = words[(seed >> 8) % 12];
    plain += word.size() + 1;
    switch ((seed >> 20) % 16) {
      case 0:
        out += "<b>" + word + "</b> ";
        break;
      case 1:
        out += "<i>" + word + "</i> ";
        break;
      case 2:
        out += "<a href=\"zept-demo://item/7\">" + word + "</a> ";
        break;
      default:
        out += word + " ";
    }
  }
  return out;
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
}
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
}
BENCHMARK(BM_StyledLayoutAfterResize)
    ->Iterations(zeptbench::iterations(20))
    ->Unit(benchmark::kMillisecond);

}  // namespace
