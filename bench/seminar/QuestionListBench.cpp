// A seminar question list's page as the list makes it: the reply text of 20 posts (10 to 140
// characters, a quarter quoting another status) parsed, each post's follow mark looked up in a
// watch list of 500 entries, and each row's height rule and builder, with the text measurer's
// cache emptied before each page.
// The two sides are timed side by side (support/SideBySide.h: interleaved, alternating which goes
// first, each checked to have made something of all 20 posts).  Target:
//   wall_ratio = a page from reply to rows / Pango's own layout of each text of the page at its
//                width (own text at 290 points, quoted text at 250; one reused PangoLayout asked
//                for its size)  <= 3
#include <benchmark/benchmark.h>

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
#include "support/SideBySide.h"

namespace {

constexpr size_t kPosts = 20;
constexpr size_t kWatched = 500;
// The width of a post's own text; a quoted text is laid out at 250.
constexpr double kOwnWidth = 290;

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
    p.texts.emplace_back(own, kOwnWidth);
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
  // Each side answers how many posts it made something of: a row with a height, or its texts
  // laid out to a height; after the timing ours must have made one of every post.
  size_t lastMade = 0;
  zeptbench::sideBySide(
      state,
      [&] {
        size_t made = 0;
        list->listCallBack(Value(p.reply));
        long rows = list->tableViewNumberOfRowsInSection(table, 0);
        for (long row = 0; row < rows; ++row) {
          NSIndexPath path{0, row};
          CGFloat height = list->tableViewHeightForRowAtIndexPath(table, path);
          auto cell = list->tableViewCellForRowAtIndexPath(table, path);
          made += height > 0 && cell;
        }
        return lastMade = made;
      },
      [&] {
        size_t own = 0;
        bool all = true;
        for (const auto& [s, width] : p.texts) {
          bool laid = plain.height(s, width) > 0;
          all = all && laid;
          own += laid && width == kOwnWidth;
        }
        return all ? own : 0;
      },
      [&](bool oursNext) {
        if (oursNext) measurer->clearCache();
      });
  if (lastMade != kPosts) state.SkipWithError("not every post made a row");
  UIApplicationDriver::reset();
}
BENCHMARK(BM_QuestionListPage)
    ->Iterations(zeptbench::iterations(30))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
