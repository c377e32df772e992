// A list page of status rows as a list screen makes it: for each of 200 statuses (10 to 140
// characters, half with a thumbnail that is not cached, a quarter reposts) the height rule
// and then the builder of its row, with the text measurer's cache emptied before each page, so
// that every text is laid out afresh once and the builder finds what the height rule measured.
// The two sides are timed side by side (support/SideBySide.h: interleaved, alternating which goes
// first, each checked to have made something of all 200 statuses).  Target:
//   wall_ratio = a page of height rules and builders / Pango's own layout of each text of the
//                page at its width (own text at 290 points, reposted text at 250)  <= 3
// Pango's layout is the least the page's texts can cost: one reused PangoLayout over the same
// font configuration, asked for its size (pango_layout_get_pixel_size, no cache in front).  A
// full run that misses the aim fails (support/FullRunAim.h).
// After the timing every row of the last page is held to the row its status should make,
// worked out from the status and the rows' layout rules (support/FeedRowRules.h): its view's
// dump, line by line, and its height.  Only the last page timed keeps its rows for that
// (support/LastTimedStep.h): every other page lets each row go as it did.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CoreText/TextMeasurer.h"
#include "Foundation/NSString.h"
#include "UIKit/UIApplicationDriver.h"
#include "core/NSGlobe.h"
#include "support/BenchMode.h"
#include "support/BundledPango.h"
#include "support/FeedRowRules.h"
#include "support/FullRunAim.h"
#include "support/LastTimedStep.h"
#include "support/MadeUpText.h"
#include "support/SideBySide.h"
#include "ui/feed/UIHomeViewCell.h"

namespace {

constexpr size_t kStatuses = 200;

std::string text(uint32_t& seed, int length) {
  return benchtext::madeUpText(seed, length, {.latinCapitals = true});
}

std::vector<StatusPtr> statuses() {
  std::vector<StatusPtr> out;
  uint32_t seed = 20261211;
  for (size_t i = 0; i < kStatuses; ++i) {
    auto s = std::make_shared<Status>();
    s->statusId = int64_t(i + 1);
    s->user = std::make_shared<User>();
    s->user->screenName = "作者" + std::to_string(i);
    s->text = text(seed, 10 + int(seed % 131));
    if (i % 2 == 0) s->thumbnailPic = "http://img.example/uncached/" + std::to_string(i) + ".jpg";
    if (i % 4 == 1) {
      s->retweetedStatus = std::make_shared<Status>();
      s->retweetedStatus->user = std::make_shared<User>();
      s->retweetedStatus->user->screenName = "原作者";
      s->retweetedStatus->text = text(seed, 10 + int(seed % 131));
      s->retweetedStatus->commentsCount = int(i % 3);
    }
    s->commentsCount = int(i % 5);
    s->retweetsCount = int(i % 7);
    out.push_back(std::move(s));
  }
  return out;
}

void BM_StatusRowsPage(benchmark::State& state) {
  static const std::vector<StatusPtr> page = statuses();
  auto globe = NSGlobe::getEngine();
  globe->setShowStatusPicture(true);
  globe->setThemeNum(1);
  PlainPango plain(globe->textFont()->pointSize());
  auto measurer = TextMeasurer::current();
  std::weak_ptr<UIHomeViewCellDelegate> none;
  // Each side answers how many statuses it made something of: a row with a height, or every
  // text laid out to a height; after the timing ours must have made one of every status.
  size_t lastMade = 0;
  std::vector<std::shared_ptr<UIHomeViewCell>> rows(kStatuses);
  std::vector<CGFloat> heights(kStatuses);
  zeptbench::LastTimedStep pages(state);
  zeptbench::sideBySide(
      state,
      [&] {
        const bool kept = pages.next();
        size_t made = 0;
        long row = 0;
        for (const auto& s : page) {
          NSIndexPath path{0, row++};
          CGFloat height = UIHomeViewCell::getHeightForCellRowAtIndexPath(
              path, s, int(kStatuses), ListKind::EditorSuggestion, none, true, false);
          auto cell = UIHomeViewCell::initWithItem(s, none, ListKind::EditorSuggestion, path, false,
                                                   true, false);
          made += height > 0 && cell;
          if (kept) {
            heights[size_t(path.row)] = height;
            rows[size_t(path.row)] = std::move(cell);
          }
        }
        return lastMade = made;
      },
      [&] {
        size_t made = 0;
        for (const auto& s : page) {
          bool laid = plain.height(s->text, 290) > 0;
          if (s->retweetedStatus) laid = plain.height(s->retweetedStatus->text, 250) > 0 && laid;
          made += laid;
        }
        return made;
      },
      [&](bool oursNext) {
        if (oursNext) measurer->clearCache();
      });
  if (lastMade != kStatuses) state.SkipWithError("not every status made a row");
  if (!state.error_occurred()) {
    const zeptbench::RowMeasures measures;
    for (size_t r = 0; r < kStatuses; ++r) {
      const auto expected =
          zeptbench::expectedStatusRow(*page[r], long(r), int(kStatuses), measures);
      if (std::string d = zeptbench::rowDifference(long(r), rows[r]->dump(), heights[r], expected);
          !d.empty()) {
        state.SkipWithError(("a row is not its status's: " + d).c_str());
        break;
      }
    }
    zeptbench::holdToAim(state, "wall_ratio", 3.0);
  }
  rows.clear();
  UIApplicationDriver::reset();
}
BENCHMARK(BM_StatusRowsPage)
    ->Iterations(zeptbench::iterations(30))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
