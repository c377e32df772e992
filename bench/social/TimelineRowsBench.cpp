// A page of a user's timeline as the timeline screen lays it out, beside the same page on the
// channel screen: for each of 20 statuses (10 to 140 characters, a quarter reposts) the screen's
// own row height and then its row, through the screens' table data sources, with the text
// measurer's cache emptied before each page.
// The two sides are timed side by side (support/SideBySide.h: interleaved, alternating which goes
// first, each checked to have made a row with a height of all 20 statuses).  Target:
//   wall_ratio = the timeline's page / the channel screen's page  <= 1.1
#include <benchmark/benchmark.h>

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
#include "support/SideBySide.h"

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

// The rows of the page the screen made with a height.
size_t page(UITableViewDataSource& source, UITableViewDelegate& delegate,
            const std::shared_ptr<UITableView>& table) {
  size_t made = 0;
  for (long row = 0; row < long(kStatuses); ++row) {
    NSIndexPath path{0, row};
    CGFloat height = delegate.tableViewHeightForRowAtIndexPath(table, path);
    auto cell = source.tableViewCellForRowAtIndexPath(table, path);
    made += height > 0 && cell;
  }
  return made;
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
  // After the timing every status must have made a row on our side.
  size_t lastMade = 0;
  zeptbench::sideBySide(
      state, [&] { return lastMade = page(*timeline, *timeline, timeline->dataTableView()); },
      [&] { return page(*channel, *channel, channel->dataTableView()); },
      [](bool) { TextMeasurer::current()->clearCache(); });
  if (lastMade != kStatuses) state.SkipWithError("not every status made a row");
  UIApplicationDriver::reset();
}
BENCHMARK(BM_TimelinePage)
    ->Iterations(zeptbench::iterations(30))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
