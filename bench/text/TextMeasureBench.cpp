// Measuring a 140-character CJK status at the feed item's text width (290 points, 15 pt), as
// the list screens do for every row, timed side by side (support/SideBySide.h: interleaved,
// alternating which goes first, the measurer's cache emptied before a first measurement).
// Aims (support/Aims.h):
//   MeasureStatus       wall_ratio = a first measurement / Pango's own layout of the same text
//                       <= 1.2 (each side's number of lines checked equal, and after each pair
//                       our lines checked to be Pango's: the same bytes, the same widths)
//   MeasureStatusAgain  wall_ratio = a first measurement / measuring the same text again
//                       >= 10 (no peer: our measurer beside its own cache; sizes checked equal,
//                       and each checked to be the size of Pango's lines of the text; a cached
//                       measurement takes less than the clock's own reading, so this ratio is a
//                       floor)
// Pango's layout is the least a measurement can cost: one reused PangoLayout over the same
// font configuration, asked for its size, with no cache in front, so a first measurement
// compares like with like.  Each iteration takes the next of 5,000 statuses.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CoreText/PangoTextMeasurer.h"
#include "Foundation/NSString.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/BundledPango.h"
#include "support/PangoLines.h"
#include "support/SideBySide.h"
#include "support/WrongResult.h"

namespace {

constexpr CGFloat kWidth = 290;
constexpr CGFloat kSize = 15;
constexpr size_t kStatuses = 5000;  // more than the measurer's cache holds

std::vector<std::string> statuses() {
  static const char32_t common[] =
      U"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能"
      U"下过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量"
      U"都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各"
      U"重";
  const size_t n = sizeof(common) / sizeof(common[0]) - 1;
  std::vector<std::string> out;
  uint32_t seed = 20240613;
  for (size_t s = 0; s < kStatuses; ++s) {
    std::string text;
    for (int i = 0; i < 140; ++i) {
      seed = seed * 1664525u + 1013904223u;
      char32_t c = common[(seed >> 8) % n];
      if (i % 23 == 22) c = U'，';
      if (i % 47 == 46) c = U'0' + (seed >> 20) % 10;
      if (i == 139) c = U'。';
      appendUTF8(text, c);
    }
    out.push_back(std::move(text));
  }
  return out;
}

// The statuses in turn, the next one for each iteration of a side-by-side pair.
struct Statuses {
  const std::vector<std::string>& texts = all();
  size_t next = 0, turns = 0;
  const std::string* current = &texts[0];
  // The index of the current status.
  size_t index() const { return size_t(current - texts.data()); }
  // Called before each step: the first of a pair moves on to the next status.
  void step() {
    if (turns++ % 2 == 0) {
      current = &texts[next];
      if (++next == texts.size()) next = 0;
    }
  }
  static const std::vector<std::string>& all() {
    static const std::vector<std::string> texts = statuses();
    return texts;
  }
};

// What the measurer must make of every status: Pango's lines of it (where each starts and ends,
// how wide it is), laid out once before the timing.
const std::vector<std::vector<zeptbench::LaidLine>>& pangoLinesOfStatuses() {
  static const auto all = [] {
    PlainPango plain(kSize);
    std::vector<std::vector<zeptbench::LaidLine>> lines;
    for (const std::string& text : Statuses::all()) {
      plain.lines(text, kWidth);
      lines.push_back(zeptbench::pangoLines(plain.layout));
    }
    return lines;
  }();
  return all;
}

// A first measurement beside Pango's layout of the same text; each side answers its number of
// lines.  Between iterations (untimed) our lines of the last pair are held against Pango's.
void BM_MeasureStatus(benchmark::State& state) {
  Statuses statuses;
  PlainPango plain(kSize);
  auto measurer = std::make_shared<PangoTextMeasurer>();
  const TextFont font{"Helvetica", kSize, false, false};
  const auto& expected = pangoLinesOfStatuses();
  std::shared_ptr<const TextLayout> ours;
  std::string wrong;
  auto compareLines = [&] {
    if (!ours || !wrong.empty()) return;
    std::vector<zeptbench::LaidLine> made;
    for (const TextLine& line : ours->lines) made.push_back({line.start, line.length, line.width});
    wrong = zeptbench::differingItems(
        "lines of status " + std::to_string(statuses.index()) + " beside Pango's",
        expected[statuses.index()], made, zeptbench::shownLine);
  };
  zeptbench::sideBySide(
      state,
      [&] {
        ours =
            measurer->layout(*statuses.current, font, {kWidth, 10000}, kCTLineBreakByWordWrapping);
        return int(ours->lines.size());
      },
      [&] { return plain.lines(*statuses.current, kWidth); },
      [&](bool oursNext) {
        if (statuses.turns % 2 == 0) compareLines();
        statuses.step();
        if (oursNext) measurer->clearCache();
      });
  compareLines();
  zeptbench::failOnWrongResult(state, wrong);
}
BENCHMARK(BM_MeasureStatus)
    ->Iterations(zeptbench::iterations(20000))
    ->Unit(benchmark::kMicrosecond);

// A first measurement beside measuring the same text again (from the cache); both answer the
// same size, which must be the size of Pango's lines of the text: as wide as its widest line
// rounded up, as high as its lines of whole line heights (checked between steps, untimed).
void BM_MeasureStatusAgain(benchmark::State& state) {
  Statuses statuses;
  auto measurer = std::make_shared<PangoTextMeasurer>();
  const TextFont font{"Helvetica", kSize, false, false};
  std::vector<CGSize> expected;
  {
    PlainPango plain(kSize);
    const double lineHeight = zeptbench::wholeLineHeight(plain.layout);
    for (const auto& lines : pangoLinesOfStatuses()) {
      double widest = 0;
      for (const auto& line : lines) widest = std::max(widest, line.width);
      expected.push_back({std::min<CGFloat>(kWidth, std::ceil(widest - 1e-6)),
                          CGFloat(double(lines.size()) * lineHeight)});
    }
  }
  std::string wrong;
  std::optional<CGSize> measured;
  auto compareSize = [&] {
    const CGSize& want = expected[statuses.index()];
    if (measured && wrong.empty() && !CGSizeEqualToSize(*measured, want))
      wrong = "status " + std::to_string(statuses.index()) + " measured " +
              zeptbench::shownNumber(measured->width) + " x " +
              zeptbench::shownNumber(measured->height) + " where Pango's lines make " +
              zeptbench::shownNumber(want.width) + " x " + zeptbench::shownNumber(want.height);
    measured.reset();
  };
  auto measure = [&] {
    return *(measured = measurer->measure(*statuses.current, font, {kWidth, 10000},
                                          kCTLineBreakByWordWrapping));
  };
  zeptbench::sideBySide(state, measure, measure, [&](bool firstNext) {
    compareSize();
    statuses.step();
    measurer->clearCache();
    if (!firstNext) benchmark::DoNotOptimize(measure());
  });
  compareSize();
  zeptbench::failOnWrongResult(state, wrong);
}
BENCHMARK(BM_MeasureStatusAgain)
    ->Iterations(zeptbench::iterations(20000))
    ->Unit(benchmark::kMicrosecond);

const zeptbench::Aims kMeasureAims{
    {"BM_MeasureStatus", "wall_ratio", zeptbench::atMost(1.2)},
    {"BM_MeasureStatusAgain", "wall_ratio", zeptbench::atLeast(10)},
};

}  // namespace
