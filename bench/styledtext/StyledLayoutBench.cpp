// Laying out a 20,000-character styled text (words with bold, italic and link runs) at a width
// of 300 points in the bundled font, beside one Pango layout of its plain text.  Targets, as
// ratios of one run:
//   first_vs_pango  = a first layout (measurer cache cleared) / Pango's layout     <= 5
//   resize_vs_pango = a layout after a change of width / Pango's layout            <= 1.5
// Peer: Pango lays the same plain text out at the same width, reusing one layout object, with
// no cache in front.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "CoreText/PangoTextMeasurer.h"
#include "support/BundledPango.h"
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

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_StyledLayout(benchmark::State& state) {
  auto measurer = std::make_shared<PangoTextMeasurer>();
  TextMeasurer::setCurrent(measurer);
  auto text = ULStyledText::textFromXHTML(markup());
  text->setFont(UIFont::systemFontOfSize(kSize));
  std::string plain = text->description();
  PlainPango pango(kSize);
  double pangoUs = 0, firstUs = 0, resizeUs = 0;
  size_t rounds = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    benchmark::DoNotOptimize(pango.height(plain, kWidth));
    pangoUs += since(t);

    measurer->clearCache();
    text->setWidth(kWidth + 1);
    text->setWidth(kWidth);
    t = Clock::now();
    benchmark::DoNotOptimize(text->height());
    firstUs += since(t);

    text->setWidth(kWidth - 20);
    t = Clock::now();
    benchmark::DoNotOptimize(text->height());
    resizeUs += since(t);
    ++rounds;
  }
  state.counters["pango_us"] = pangoUs / double(rounds);
  state.counters["first_us"] = firstUs / double(rounds);
  state.counters["resize_us"] = resizeUs / double(rounds);
  state.counters["first_vs_pango"] = firstUs / pangoUs;
  state.counters["resize_vs_pango"] = resizeUs / pangoUs;
  TextMeasurer::setCurrent(nullptr);
}
BENCHMARK(BM_StyledLayout)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
