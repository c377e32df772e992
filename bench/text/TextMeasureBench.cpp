// Measuring a 140-character CJK status at the feed item's text width (290 points, 15 pt), as
// the list screens do for every row, timed side by side (support/SideBySide.h: interleaved,
// alternating which goes first, the measurer's cache emptied before a first measurement).
// Targets:
//   MeasureStatus       wall_ratio = a first measurement / Pango's own layout of the same text
//                       <= 1.2 (each side's number of lines checked equal)
//   MeasureStatusAgain  wall_ratio = a first measurement / measuring the same text again
//                       >= 10 (no peer: our measurer beside its own cache; sizes checked equal;
//                       a cached measurement takes less than the clock's own reading, so this
//                       ratio is a floor)
// Pango's layout is the least a measurement can cost: one reused PangoLayout over the same
// font configuration, asked for its size, with no cache in front, so a first measurement
// compares like with like.  Each iteration takes the next of 5,000 statuses.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CoreText/PangoTextMeasurer.h"
#include "Foundation/NSString.h"
#include "support/BenchMode.h"
#include "support/BundledPango.h"
#include "support/SideBySide.h"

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

// A first measurement beside Pango's layout of the same text; each side answers its number of
// lines.
void BM_MeasureStatus(benchmark::State& state) {
  Statuses statuses;
  PlainPango plain(kSize);
  auto measurer = std::make_shared<PangoTextMeasurer>();
  const TextFont font{"Helvetica", kSize, false, false};
  zeptbench::sideBySide(
      state,
      [&] {
        return int(
            measurer->layout(*statuses.current, font, {kWidth, 10000}, kCTLineBreakByWordWrapping)
                ->lines.size());
      },
      [&] { return plain.lines(*statuses.current, kWidth); },
      [&](bool oursNext) {
        statuses.step();
        if (oursNext) measurer->clearCache();
      });
}
BENCHMARK(BM_MeasureStatus)
    ->Iterations(zeptbench::iterations(20000))
    ->Unit(benchmark::kMicrosecond);

// A first measurement beside measuring the same text again (from the cache); both answer the
// same size.
void BM_MeasureStatusAgain(benchmark::State& state) {
  Statuses statuses;
  auto measurer = std::make_shared<PangoTextMeasurer>();
  const TextFont font{"Helvetica", kSize, false, false};
  auto measure = [&] {
    return measurer->measure(*statuses.current, font, {kWidth, 10000}, kCTLineBreakByWordWrapping);
  };
  zeptbench::sideBySide(state, measure, measure, [&](bool firstNext) {
    statuses.step();
    measurer->clearCache();
    if (!firstNext) benchmark::DoNotOptimize(measure());
  });
}
BENCHMARK(BM_MeasureStatusAgain)
    ->Iterations(zeptbench::iterations(20000))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
