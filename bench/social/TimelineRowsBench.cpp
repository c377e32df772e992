// A page of a user's timeline as the timeline screen lays it out, beside the same page on the
// channel screen: for each of 20 statuses (10 to 140 characters, a quarter reposts) the screen's
// own row height and then its row, through the screens' table data sources, with the text
// measurer's cache emptied before each page.
// Target, as a ratio of one run:
//   timeline_vs_channel = the timeline's page / the channel screen's page  <= 1.1
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "CoreText/TextMeasurer.h"
#include "Foundation/NSString.h"
#include "UIKit/UIApplicationDriver.h"
#include "core/NSGlobe.h"
#include "model/Channel.h"
#include "model/Status.h"
#include "model/User.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/social/SuggestionUserStatusesController.h"
#include "support/BenchMode.h"
#include "support/MadeUpText.h"
#include "support/MainLoop.h"

namespace {

constexpr size_t kStatuses = 20;

// The 44 commonest characters only.
std::string text(uint32_t& seed, int length) {
  return benchtext::madeUpText(seed, length,
                               {.characters = benchtext::kCommonCharacters.substr(0, 44)});
}

std::vector<StatusPtr> statuses() {
  std::vector<StatusPtr> out;
  uint32_t seed = 20261212;
  for (size_t i = 0; i < kStatuses; ++i) {
    auto s = std::make_shared<Status>();
    s->statusId = int64_t(i + 1);
    s->user = std::make_shared<User>();
    s->user->screenName = "贝乐宝官方";
    s->text = text(seed, 10 + int(seed % 131));
    if (i % 4 == 1) {
      s->retweetedStatus = std::make_shared<Status>();
      s->retweetedStatus->statusId = int64_t(1000 + i);
      s->retweetedStatus->user = std::make_shared<User>();
      s->retweetedStatus->user->screenName = "原作者";
      s->retweetedStatus->text = text(seed, 10 + int(seed % 131));
    }
    out.push_back(std::move(s));
  }
  return out;
}

using Clock = std::chrono::steady_clock;

double page(UITableViewDataSource& source, UITableViewDelegate& delegate,
            const std::shared_ptr<UITableView>& table) {
  TextMeasurer::current()->clearCache();
  auto t = Clock::now();
  for (long row = 0; row < long(kStatuses); ++row) {
    NSIndexPath path{0, row};
    benchmark::DoNotOptimize(delegate.tableViewHeightForRowAtIndexPath(table, path));
    benchmark::DoNotOptimize(source.tableViewCellForRowAtIndexPath(table, path));
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

void BM_TimelinePage(benchmark::State& state) {
  MainLoop::install();
  auto globe = NSGlobe::getEngine();
  globe->setThemeNum(1);
  const auto list = statuses();
  auto channel = ChannelViewController::initWithChannelType(5, ListKind::RoDuda);
  channel->view();
  auto items = makeArray();
  for (const auto& s : list) items->addObject(Value(std::static_pointer_cast<NSObject>(s)));
  channel->currentChannel()->setChannelStatuses(items);
  auto timeline = std::make_shared<SuggestionUserStatusesController>();
  timeline->view();
  for (const auto& s : list) timeline->lastdataArray().push_back(s);
  double timelineUs = 0, channelUs = 0;
  size_t rounds = 0;
  for (auto _ : state) {
    // Alternate who goes first, so neither gains from the other's warm caches.
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == (rounds % 2 == 0))
        channelUs += page(*channel, *channel, channel->dataTableView());
      else
        timelineUs += page(*timeline, *timeline, timeline->dataTableView());
    }
    ++rounds;
  }
  state.counters["timeline_us"] = timelineUs / double(rounds);
  state.counters["channel_us"] = channelUs / double(rounds);
  state.counters["timeline_vs_channel"] = timelineUs / channelUs;
  UIApplicationDriver::reset();
}
BENCHMARK(BM_TimelinePage)
    ->Iterations(zeptbench::iterations(30))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
