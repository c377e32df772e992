// A page of a user's timeline as the timeline screen lays it out, beside the same page on the
// channel screen: for each of 20 statuses (10 to 140 characters, a quarter reposts) the screen's
// own row height and then its row, through the screens' table data sources, with the text
// measurer's cache emptied before each page.
// The two sides are timed side by side (support/SideBySide.h: interleaved, alternating which goes
// first, each checked to have made a row with a height of all 20 statuses).  Aim:
//   wall_ratio = the timeline's page / the channel screen's page  <= 1.1
// After the timing each row of the last page must show its status (wrongRows: the poster, the
// text, the repost's author and text, the time and both counts, each worked out here) and be,
// height and view tree, the channel screen's row of the same status.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/MadeUpText.h"
#include "support/MainLoop.h"
#include "support/SideBySide.h"
#include "support/WrongResult.h"

namespace {

constexpr size_t kStatuses = 20;
// The clock's time while the pages are made: 2013-07-01 12:00 in Beijing.
constexpr int64_t kNow = 1372651200;

// The time of status i, and how a row shows it.
int64_t createdAt(size_t i) {
  const auto n = int64_t(i);
  switch (i % 4) {
    case 0:
      return kNow - (5 + n);
    case 1:
      return kNow - (2 + n) * 60;
    case 2:
      return kNow - (1 + n) * 3600;
    default:
      return kNow - 30 * 86400 + n * 86400;  // noon of 1 June and the days after
  }
}
std::string shownTime(size_t i) {
  switch (i % 4) {
    case 0:
      return std::to_string(5 + i) + "秒前";
    case 1:
      return std::to_string(2 + i) + "分钟前";
    case 2:
      return std::to_string(1 + i) + "小时前";
    default:
      return "6月" + std::to_string(1 + i) + "日";
  }
}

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
    // A few seconds, minutes or hours before the clock's time, or a day of June 2013 at noon in
    // Beijing, and counts of their own (none on some).
    s->createdAt = createdAt(i);
    s->commentsCount = i % 5 == 0 ? 0 : int32_t(3 * i + 1);
    s->retweetsCount = i % 3 == 0 ? 0 : int32_t(1000 + 7 * i);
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

// A row of a page: its height and its cell.
struct PageRow {
  CGFloat height = 0;
  std::shared_ptr<UITableViewCell> cell;
};

// The rows of the page the screen made with a height.  The rows are kept in `rows` for the check
// after the timing (those of the step before go first, as the cells went when the step ended).
size_t page(UITableViewDataSource& source, UITableViewDelegate& delegate,
            const std::shared_ptr<UITableView>& table, std::vector<PageRow>& rows) {
  rows.clear();
  size_t made = 0;
  for (long row = 0; row < long(kStatuses); ++row) {
    NSIndexPath path{0, row};
    CGFloat height = delegate.tableViewHeightForRowAtIndexPath(table, path);
    auto cell = source.tableViewCellForRowAtIndexPath(table, path);
    made += height > 0 && cell;
    rows.push_back({height, std::move(cell)});
  }
  return made;
}

// A row as a reader sees it: its cell laid out at its height, dumped.
std::string shownRow(const PageRow& row) {
  if (!row.cell) return "no cell";
  row.cell->setFrame(CGRectMake(0, 0, 320, row.height));
  row.cell->layoutIfNeeded();
  return "height " + std::to_string(row.height) + "\n" + row.cell->dump();
}

// The text of the view of a tag in a dump; empty when none shows one.
std::string labelText(const std::string& dump, long tag) {
  const std::string mark = " tag=" + std::to_string(tag);
  for (size_t at = dump.find(mark); at != std::string::npos; at = dump.find(mark, at + 1)) {
    const size_t end = dump.find('\n', at);
    const std::string_view line(dump.data() + at + mark.size(),
                                (end == std::string::npos ? dump.size() : end) - at - mark.size());
    if (!line.empty() && line[0] != ' ') continue;
    const size_t text = line.find(" text=\"");
    if (text == std::string_view::npos) return {};
    const size_t close = line.find('"', text + 7);
    return std::string(
        line.substr(text + 7, close == std::string_view::npos ? line.npos : close - text - 7));
  }
  return {};
}

// What is wrong with the timeline's rows: each shows its status (the poster's name, the text,
// and for a repost the original's author and text, its time and counts) and is, height and view
// tree, the channel screen's row of the same status.
std::string wrongRows(const std::vector<StatusPtr>& list, const std::vector<PageRow>& timeline,
                      const std::vector<PageRow>& channel) {
  if (timeline.size() != list.size() || channel.size() != list.size())
    return std::to_string(timeline.size()) + " rows on the timeline, " +
           std::to_string(channel.size()) + " on the channel screen, for " +
           std::to_string(list.size()) + " statuses";
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string ours = shownRow(timeline[i]), peer = shownRow(channel[i]);
    const Status& s = *list[i];
    std::vector<std::string> texts{s.user->screenName, std::string(s.text)};
    if (s.retweetedStatus)
      texts.insert(texts.end(), {"@" + s.retweetedStatus->user->screenName,
                                 std::string(s.retweetedStatus->text)});
    for (const std::string& text : texts)
      if (ours.find("text=\"" + text + "\"") == std::string::npos)
        return "the timeline's row " + std::to_string(i) + " does not show \"" +
               zeptbench::shownBytes(text) + "\"";
    // Its time and its counts, each in its own label.
    const std::pair<long, std::string> labels[] = {
        {43, shownTime(i)},
        {78, s.commentsCount ? std::to_string(s.commentsCount) : ""},
        {46, s.retweetsCount ? std::to_string(s.retweetsCount) : ""}};
    for (const auto& [tag, shown] : labels)
      if (std::string made = labelText(ours, tag); made != shown)
        return "the timeline's row " + std::to_string(i) + " shows \"" +
               zeptbench::shownBytes(made) + "\" in its label " + std::to_string(tag) +
               " where \"" + zeptbench::shownBytes(shown) + "\" was expected";
    if (ours != peer)
      return "the timeline's row " + std::to_string(i) +
             " is not the channel screen's: " + zeptbench::differingBytes("its dump", peer, ours);
  }
  return {};
}

void BM_TimelinePage(benchmark::State& state) {
  MainLoop::install(double(kNow));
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
  // After the timing every status must have made a row on our side, as the channel's.
  size_t lastMade = 0;
  std::vector<PageRow> timelineRows, channelRows;
  zeptbench::sideBySide(
      state,
      [&] {
        return lastMade = page(*timeline, *timeline, timeline->dataTableView(), timelineRows);
      },
      [&] { return page(*channel, *channel, channel->dataTableView(), channelRows); },
      [](bool) { TextMeasurer::current()->clearCache(); });
  if (lastMade != kStatuses) state.SkipWithError("not every status made a row");
  zeptbench::failOnWrongResult(state, wrongRows(list, timelineRows, channelRows));
  timelineRows.clear();
  channelRows.clear();
  UIApplicationDriver::reset();
}
const zeptbench::Aims kTimelineAims{
    {"BM_TimelinePage", "wall_ratio", zeptbench::atMost(1.1)},
};

BENCHMARK(BM_TimelinePage)
    ->Iterations(zeptbench::iterations(30))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
