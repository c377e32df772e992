// A seminar question list's page as the list makes it: the reply text of 20 posts (10 to 140
// characters, a quarter quoting another status) parsed, each post's follow mark looked up in a
// watch list of 500 entries (the list is loaded as the seminar screen loads it, so that it
// looks its rows up), and each row's height rule and builder, with the text measurer's cache
// emptied before each page.
// The two sides are timed side by side (support/SideBySide.h: interleaved, alternating which goes
// first, each checked to have made something of all 20 posts).  Target:
//   wall_ratio = a page from reply to rows / Pango's own layout of each text of the page at its
//                width (own text at 290 points, quoted text at 250; one reused PangoLayout asked
//                for its size)  <= 3
// (a full run that misses it fails: support/FullRunAim.h).
// After the timing the last page is held to the page generated: every post's record, field by
// field with its status, author and quoted status, and its follow mark (the even posts are on
// the watch list); every row's cell, by its dump line by line, to the row its post should make
// (support/FeedRowRules.h: the seminar status item with the post's follow button and answer
// mark, in a cell with the list's separators), and its height.  Only the last page timed keeps
// its cells for that (support/LastTimedStep.h).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "Common/JXKit/NSArray+JXKitSerializing.h"
#include "Common/JXKit/NSDictionary+JXKitSerializing.h"
#include "CoreText/TextMeasurer.h"
#include "Foundation/NSString.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UITableView.h"
#include "core/NSGlobe.h"
#include "model/NSDialogPost.h"
#include "model/NSSeminar.h"
#include "screens/seminar/UISQuestionView.h"
#include "support/BenchMode.h"
#include "support/BundledPango.h"
#include "support/FeedRowRules.h"
#include "support/FullRunAim.h"
#include "support/LastTimedStep.h"
#include "support/MadeUpText.h"
#include "support/SameDump.h"
#include "support/SameRecords.h"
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
  // Each post's status as the reply describes it, and whether the watch list holds it.
  std::vector<StatusPtr> statuses;
  std::vector<bool> watched;
};

// The seconds since 1970 of "Thu Jun 20 14:10:00 +0800 2013".
int64_t postedAt() {
  std::tm t{};
  t.tm_year = 2013 - 1900;
  t.tm_mon = 5;
  t.tm_mday = 20;
  t.tm_hour = 14 - 8;
  t.tm_min = 10;
  return int64_t(timegm(&t));
}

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
    auto expected = std::make_shared<Status>();
    expected->statusId = blog;
    expected->text = own;
    expected->createdAt = postedAt();
    expected->user = std::make_shared<User>();
    expected->user->userId = 2010000000 + int64_t(i);
    expected->user->screenName = "嘉宾" + std::to_string(i);
    p.statuses.push_back(expected);
    p.watched.push_back(i % 2 == 0);
    auto status = makeDictionary({{"id", Value(blog)},
                                  {"text", Value(own)},
                                  {"created_at", Value("Thu Jun 20 14:10:00 +0800 2013")},
                                  {"user", Value(user)}});
    if (i % 4 == 1) {
      std::string quoted = text(seed, 10 + int(seed % 131));
      p.texts.emplace_back(quoted, 250);
      expected->retweetedStatus = std::make_shared<Status>();
      expected->retweetedStatus->statusId = blog + 1000;
      expected->retweetedStatus->text = quoted;
      expected->retweetedStatus->user = expected->user;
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

// Empty when the list holds the posts of the page, each with its follow mark; else the first
// difference.
std::string postsDifference(const UISQuestionView& list, const Page& p) {
  if (list.mutiArray()->count() != kPosts)
    return std::to_string(list.mutiArray()->count()) + " posts where " + std::to_string(kPosts) +
           " were sent";
  for (size_t i = 0; i < kPosts; ++i) {
    const std::string where = "post " + std::to_string(i) + ": ";
    auto post = list.mutiArray()->objectAtIndex(i).object<NSDialogPost>();
    if (!post) return where + "no post";
    const int64_t blog = 3589120000020000 + int64_t(i);
    if (post->c_id != 100 - int64_t(i) || post->c_event_id != 1 || post->c_ziza_blog_Id != blog ||
        post->c_type != 2)
      return where + "its ids or kind are not the reply's";
    if (!post->c_ziza_blogcontent) return where + "no status";
    if (std::string d = zeptbench::statusDifference(*post->c_ziza_blogcontent, *p.statuses[i]);
        !d.empty())
      return where + d;
    if (post->needAttend != (p.watched[i] ? 2 : -1))
      return where + "follow mark " + std::to_string(post->needAttend) + " where " +
             (p.watched[i] ? "2" : "-1") + " was expected";
  }
  return {};
}

// A post's row by the list's rules: the cell, the seminar status item (follow button, answer
// mark) and the two separators, the lower ones moved in by 8 when the next post quotes a status.
std::pair<std::string, CGFloat> expectedQuestionRow(const Page& p, size_t row,
                                                    const zeptbench::RowMeasures& m) {
  const auto item =
      zeptbench::expectedSeminarRow(*p.statuses[row], long(row), p.watched[row] ? 2 : -1, 2, m);
  if (!item.uncovered.empty()) return {"not worked out here: " + item.uncovered, -1};
  const bool nextQuotes = row + 1 < kPosts && p.statuses[row + 1]->retweetedStatus &&
                          p.statuses[row + 1]->retweetedStatus->statusId != 0;
  const CGFloat inset = nextQuotes ? 8 : 0, h = item.rowHeight;
  using zeptbench::ExpectedDump;
  ExpectedDump cell, lines;
  cell.line(0, "UITableViewCell", CGRectMake(0, 0, 320, 44), 0,
            " reuse=" + zeptbench::dumpQuoted("LeftViewTableCell"));
  cell.line(1, "UITableViewCellContentView", CGRectMake(0, 0, 320, 44));
  lines.line(2, "UIView", CGRectMake(15 + inset, h - 1, 290 - inset, 1));
  lines.line(2, "UIView", CGRectMake(15 + inset, h, 290 - inset, 1));
  return {cell.str() + zeptbench::indented(item.dump, 2) + lines.str(), h};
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
  // As the seminar screen loads the tab: the follow marks are to be looked up.
  list->initLoadData();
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
  std::vector<std::shared_ptr<UITableViewCell>> cells(kPosts);
  std::vector<CGFloat> heights(kPosts);
  zeptbench::LastTimedStep pages(state);
  zeptbench::sideBySide(
      state,
      [&] {
        const bool kept = pages.next();
        size_t made = 0;
        list->listCallBack(Value(p.reply));
        long rows = list->tableViewNumberOfRowsInSection(table, 0);
        for (long row = 0; row < rows; ++row) {
          NSIndexPath path{0, row};
          CGFloat height = list->tableViewHeightForRowAtIndexPath(table, path);
          auto cell = list->tableViewCellForRowAtIndexPath(table, path);
          made += height > 0 && cell;
          if (kept && size_t(row) < kPosts) {
            heights[size_t(row)] = height;
            cells[size_t(row)] = std::move(cell);
          }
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
  if (!state.error_occurred()) {
    if (std::string d = postsDifference(*list, p); !d.empty())
      state.SkipWithError(("the page's posts are not the reply's: " + d).c_str());
    const zeptbench::RowMeasures measures;
    for (size_t r = 0; r < kPosts && !state.error_occurred(); ++r) {
      const auto [dump, height] = expectedQuestionRow(p, r, measures);
      const std::string where = "row " + std::to_string(r) + ": ";
      if (std::string d = zeptbench::dumpDifference(cells[r]->dump(), dump); !d.empty())
        state.SkipWithError(("a row is not its post's: " + where + d).c_str());
      else if (heights[r] != height)
        state.SkipWithError(("a row is not its post's: " + where + "height " +
                             zeptbench::dumpNumber(heights[r]) + " where " +
                             zeptbench::dumpNumber(height) + " was expected")
                                .c_str());
    }
    zeptbench::holdToAim(state, "wall_ratio", 3.0);
  }
  cells.clear();
  UIApplicationDriver::reset();
}
BENCHMARK(BM_QuestionListPage)
    ->Iterations(zeptbench::iterations(30))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
