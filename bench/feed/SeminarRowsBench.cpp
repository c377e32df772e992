// A seminar's post list beside a status list of the same texts: for each of 100 posts (10 to 140
// characters, half with a thumbnail that is not cached, a quarter quoting another status) the
// seminar status item's height rule and builder, against the status item's height rule and
// builder for the same statuses, the text measurer's cache emptied before each list.
// Target, as a ratio of one run:
//   seminar_vs_status = the seminar rows / the status rows  <= 1.2
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "CoreText/TextMeasurer.h"
#include "Foundation/NSString.h"
#include "UIKit/UIApplicationDriver.h"
#include "core/NSGlobe.h"
#include "support/BenchMode.h"
#include "support/MadeUpText.h"
#include "ui/feed/UIHomeViewCell.h"

namespace {

constexpr size_t kPosts = 100;

std::string seminarText(uint32_t& seed, int length) {
  return benchtext::madeUpText(seed, length, {.pause = U'？'});
}

std::vector<StatusPtr> posts() {
  std::vector<StatusPtr> out;
  uint32_t seed = 20261212;
  for (size_t i = 0; i < kPosts; ++i) {
    auto s = std::make_shared<Status>();
    s->statusId = int64_t(i + 1);
    s->user = std::make_shared<User>();
    s->user->screenName = "嘉宾" + std::to_string(i);
    s->text = seminarText(seed, 10 + int(seed % 131));
    if (i % 2 == 0) s->thumbnailPic = "http://img.example/uncached/s" + std::to_string(i) + ".jpg";
    if (i % 4 == 1) {
      s->retweetedStatus = std::make_shared<Status>();
      s->retweetedStatus->statusId = int64_t(1000 + i);
      s->retweetedStatus->user = std::make_shared<User>();
      s->retweetedStatus->user->screenName = "提问者";
      s->retweetedStatus->text = seminarText(seed, 10 + int(seed % 131));
    }
    s->commentsCount = int(i % 5);
    s->retweetsCount = int(i % 7);
    out.push_back(std::move(s));
  }
  return out;
}

using Clock = std::chrono::steady_clock;

double seminarMicrosSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_SeminarRowsBesideStatusRows(benchmark::State& state) {
  static const std::vector<StatusPtr> list = posts();
  auto globe = NSGlobe::getEngine();
  globe->setShowStatusPicture(true);
  globe->setShowUserHead(true);
  globe->setThemeNum(1);
  auto measurer = TextMeasurer::current();
  std::weak_ptr<UIHomeViewCellDelegate> none;
  double seminarUs = 0, statusUs = 0;
  size_t rounds = 0;
  for (auto _ : state) {
    // Alternate who goes first, so neither gains from the other's warm caches.
    for (int turn = 0; turn < 2; ++turn) {
      measurer->clearCache();
      auto t = Clock::now();
      long row = 0;
      if ((turn == 0) == (rounds % 2 == 0)) {
        for (const auto& s : list) {
          NSIndexPath path{0, row++};
          benchmark::DoNotOptimize(UIHomeViewCell::getSeminarHeightForCellRowAtIndexPath(
              path, s, ListKind::OnlineSeminar, none, true));
          benchmark::DoNotOptimize(UIHomeViewCell::initWithSeminarItem(
              s, none, ListKind::OnlineSeminar, path, true, true, false, -1, 1));
        }
        seminarUs += seminarMicrosSince(t);
      } else {
        for (const auto& s : list) {
          NSIndexPath path{0, row++};
          benchmark::DoNotOptimize(UIHomeViewCell::getHeightForCellRowAtIndexPath(
              path, s, int(kPosts), ListKind::EditorSuggestion, none, true, false));
          benchmark::DoNotOptimize(UIHomeViewCell::initWithItem(s, none, ListKind::EditorSuggestion,
                                                                path, false, true, false));
        }
        statusUs += seminarMicrosSince(t);
      }
    }
    ++rounds;
  }
  state.counters["seminar_us"] = seminarUs / double(rounds);
  state.counters["status_us"] = statusUs / double(rounds);
  state.counters["seminar_vs_status"] = seminarUs / statusUs;
  UIApplicationDriver::reset();
}
BENCHMARK(BM_SeminarRowsBesideStatusRows)
    ->Iterations(zeptbench::iterations(30))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
