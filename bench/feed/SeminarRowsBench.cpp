// A seminar's post list beside a status list of the same texts: for each of 100 posts (10 to 140
// characters, half with a thumbnail that is not cached, a quarter quoting another status) the
// seminar status item's height rule and builder, against the status item's height rule and
// builder for the same statuses, the text measurer's cache emptied before each list.
// The two sides are timed side by side (support/SideBySide.h: interleaved, alternating which goes
// first, each checked to have made a row with a height of all 100 posts).  Target:
//   wall_ratio = the seminar rows / the status rows  <= 1.2
// (a full run that misses it fails: support/FullRunAim.h).
// After the timing every row of each side's last list is held to the row its post should make,
// worked out from the post and the rows' layout rules (support/FeedRowRules.h): its view's
// dump, line by line, and its height.  Only each side's last list timed keeps its rows for that
// (support/LastTimedStep.h): every other list lets each row go as it did.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CoreText/TextMeasurer.h"
#include "Foundation/NSString.h"
#include "UIKit/UIApplicationDriver.h"
#include "core/NSGlobe.h"
#include "support/BenchMode.h"
#include "support/FeedRowRules.h"
#include "support/FullRunAim.h"
#include "support/LastTimedStep.h"
#include "support/MadeUpText.h"
#include "support/SideBySide.h"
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

void BM_SeminarRowsBesideStatusRows(benchmark::State& state) {
  static const std::vector<StatusPtr> list = posts();
  auto globe = NSGlobe::getEngine();
  globe->setShowStatusPicture(true);
  globe->setShowUserHead(true);
  globe->setThemeNum(1);
  auto measurer = TextMeasurer::current();
  std::weak_ptr<UIHomeViewCellDelegate> none;
  // Each side answers how many rows it made with a height; after the timing ours must have made
  // one of every post.
  size_t lastMade = 0;
  // Each side's rows and heights of its last list.
  struct Rows {
    std::vector<std::shared_ptr<UIHomeViewCell>> views =
        std::vector<std::shared_ptr<UIHomeViewCell>>(kPosts);
    std::vector<CGFloat> heights = std::vector<CGFloat>(kPosts);
  } seminarRows, statusRows;
  zeptbench::LastTimedStep seminarLists(state), statusLists(state);
  zeptbench::sideBySide(
      state,
      [&] {
        const bool kept = seminarLists.next();
        size_t made = 0;
        long row = 0;
        for (const auto& s : list) {
          NSIndexPath path{0, row++};
          CGFloat height = UIHomeViewCell::getSeminarHeightForCellRowAtIndexPath(
              path, s, ListKind::OnlineSeminar, none, true);
          auto cell = UIHomeViewCell::initWithSeminarItem(s, none, ListKind::OnlineSeminar, path,
                                                          true, true, false, -1, 1);
          made += height > 0 && cell;
          if (kept) {
            seminarRows.heights[size_t(path.row)] = height;
            seminarRows.views[size_t(path.row)] = std::move(cell);
          }
        }
        return lastMade = made;
      },
      [&] {
        const bool kept = statusLists.next();
        size_t made = 0;
        long row = 0;
        for (const auto& s : list) {
          NSIndexPath path{0, row++};
          CGFloat height = UIHomeViewCell::getHeightForCellRowAtIndexPath(
              path, s, int(kPosts), ListKind::EditorSuggestion, none, true, false);
          auto cell = UIHomeViewCell::initWithItem(s, none, ListKind::EditorSuggestion, path, false,
                                                   true, false);
          made += height > 0 && cell;
          if (kept) {
            statusRows.heights[size_t(path.row)] = height;
            statusRows.views[size_t(path.row)] = std::move(cell);
          }
        }
        return made;
      },
      [&](bool) { measurer->clearCache(); });
  if (lastMade != kPosts) state.SkipWithError("not every post made a row");
  if (!state.error_occurred()) {
    const zeptbench::RowMeasures measures;
    for (size_t r = 0; r < kPosts && !state.error_occurred(); ++r) {
      const auto seminar = zeptbench::expectedSeminarRow(*list[r], long(r), -1, 1, measures);
      const auto status = zeptbench::expectedStatusRow(*list[r], long(r), int(kPosts), measures);
      if (std::string d = zeptbench::rowDifference(long(r), seminarRows.views[r]->dump(),
                                                   seminarRows.heights[r], seminar);
          !d.empty())
        state.SkipWithError(("a seminar row is not its post's: " + d).c_str());
      else if (std::string e = zeptbench::rowDifference(long(r), statusRows.views[r]->dump(),
                                                        statusRows.heights[r], status);
               !e.empty())
        state.SkipWithError(("a status row is not its post's: " + e).c_str());
    }
    zeptbench::holdToAim(state, "wall_ratio", 1.2);
  }
  seminarRows = {};
  statusRows = {};
  UIApplicationDriver::reset();
}
BENCHMARK(BM_SeminarRowsBesideStatusRows)
    ->Iterations(zeptbench::iterations(30))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
