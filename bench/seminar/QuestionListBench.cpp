// A seminar question list's page as the list makes it: the reply text of 20 posts (10 to 140
// characters, a quarter quoting another status) parsed, each post's follow mark looked up in a
// watch list of 500 entries, and each row's height rule and builder, with the text measurer's
// cache emptied before each page.
// Target, as a ratio of one run:
//   list_vs_pango = a page from reply to rows / Pango's own layout of each text of the page at
//                   its width (own text at 290 points, quoted text at 250)  <= 3
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/JXKit/NSArray+JXKitSerializing.h"
#include "Common/JXKit/NSDictionary+JXKitSerializing.h"
#include "CoreText/TextMeasurer.h"
#include "Foundation/NSString.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UITableView.h"
#include "core/NSGlobe.h"
#include "model/NSSeminar.h"
#include "screens/seminar/UISQuestionView.h"
#include "support/BenchMode.h"
#include "support/BundledPango.h"
#include "support/MadeUpText.h"

namespace {

constexpr size_t kPosts = 20;
constexpr size_t kWatched = 500;

std::string text(uint32_t& seed, int length) {
  return benchtext::madeUpText(seed, length, {.latinCapitals = true});
}

struct Page {
  std::string reply;
  std::vector<std::pair<std::string, double>> texts;  // each text and its width
  std::string watchList;
};

Page page() {
  Page p;
  uint32_t seed = 20261212;
  std::vector<Value> posts;
  for (size_t i = 0; i < kPosts; ++i) {
    int64_t blog = 3589120000020000 + int64_t(i);
    std::string own = text(seed, 10 + int(seed % 131));
    p.texts.emplace_back(own, 290);
    auto user = makeDictionary({{"id", Value(int64_t(2010000000 + i))},
                                {"screen_name", Value("嘉宾" + std::to_string(i))}});
    auto status = makeDictionary({{"id", Value(blog)},
                                  {"text", Value(own)},
                                  {"created_at", Value("Thu Jun 20 14:10:00 +0800 2013")},
                                  {"user", Value(user)}});
    if (i % 4 == 1) {
      std::string quoted = text(seed, 10 + int(seed % 131));
      p.texts.emplace_back(quoted, 250);
      status->setObject(
          Value(makeDictionary(
              {{"id", Value(blog + 1000)}, {"text", Value(quoted)}, {"user", Value(user)}})),
          "retweeted_status");
    }
    posts.emplace_back(makeDictionary({{"Id", Value(int64_t(100 - i))},
                                       {"c_event_Id", Value(1)},
                                       {"c_ziza_blog_Id", Value(blog)},
                                       {"c_type", Value(2)},
                                       {"c_ziza_blogcontent", Value(status)}}));
  }
  auto reply = makeDictionary(
      {{"ResultBoolean", Value(true)}, {"statuses", Value(makeArray(std::move(posts)))}});
  p.reply = std::string(JSONString(reply).string());
  // The watch list holds the even posts among many others.
  std::vector<Value> entries;
  for (size_t i = 0; i < kWatched; ++i) {
    int64_t blog = i % 25 == 0 && i / 25 < kPosts && (i / 25) % 2 == 0
                       ? 3589120000020000 + int64_t(i / 25)
                       : 3589120000090000 + int64_t(i);
    entries.emplace_back(makeDictionary({{"Id", Value("0")},
                                         {"c_event_id", Value(1)},
                                         {"c_ziza_Id", Value(int64_t(2010000001))},
                                         {"c_ziza_blog_Id", Value(blog)}}));
  }
  p.watchList = std::string(JSONString(makeArray(std::move(entries))).string());
  return p;
}

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_QuestionListPage(benchmark::State& state) {
  static const Page p = page();
  auto globe = NSGlobe::getEngine();
  globe->setShowStatusPicture(true);
  globe->setThemeNum(1);
  PlainPango plain(globe->textFont()->pointSize());
  auto measurer = TextMeasurer::current();
  auto seminar = std::make_shared<NSSeminar>();
  seminar->seminarId = 1;
  seminar->status = 1;
  auto list = UISeminarBaseView::make<UISQuestionView>(CGRectMake(0, 0, 320, 460));
  list->setSeminar(seminar);
  list->setToolBarType(1);
  list->setIndexType(2);
  list->watchListCallback(Value(p.watchList));
  auto table = list->ctableView();
  list->listCallBack(Value(p.reply));
  if (list->mutiArray()->count() != kPosts || list->watchDialogPostList()->count() != kWatched) {
    state.SkipWithError("the page or the watch list did not read");
    return;
  }
  double listUs = 0, pangoUs = 0;
  size_t rounds = 0;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == (rounds % 2 == 0)) {
        auto t = Clock::now();
        for (const auto& [s, width] : p.texts) benchmark::DoNotOptimize(plain.height(s, width));
        pangoUs += since(t);
      } else {
        measurer->clearCache();
        auto t = Clock::now();
        list->listCallBack(Value(p.reply));
        long rows = list->tableViewNumberOfRowsInSection(table, 0);
        for (long row = 0; row < rows; ++row) {
          NSIndexPath path{0, row};
          benchmark::DoNotOptimize(list->tableViewHeightForRowAtIndexPath(table, path));
          benchmark::DoNotOptimize(list->tableViewCellForRowAtIndexPath(table, path));
        }
        listUs += since(t);
      }
    }
    ++rounds;
  }
  state.counters["list_us"] = listUs / double(rounds);
  state.counters["pango_us"] = pangoUs / double(rounds);
  state.counters["list_vs_pango"] = listUs / pangoUs;
  UIApplicationDriver::reset();
}
BENCHMARK(BM_QuestionListPage)
    ->Iterations(zeptbench::iterations(30))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
