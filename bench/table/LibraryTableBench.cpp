// The library's table over 10,000 text items of varied lengths, its rows sized by their cell
// class (the variable-height delegate), beside a plain table whose delegate measures the same
// texts in the same font and width.  Each pair is timed side by side in every iteration,
// alternating which goes first, so that the machine's load cannot sway their ratio.  The single
// steps are out of line (and kept apart) so that an instruction count (callgrind --toggle-collect)
// can take either by its name.
//
//   reload_vs_plain  = a reload of the library table / a reload of the plain one    (target <= 1.3)
//                      with the measurer's cache emptied before each, as for new rows
//   warm_vs_plain    = the same with the cache kept (information)
//   far_vs_near      = a 7-point scroll step of the library table at row 9,000 / one at row 50
//                                                                                  (target <= 1.2)
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CoreText/PangoTextMeasurer.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIWindow.h"
#include "support/BenchMode.h"
#include "uilib/style/ULStyleSheet.h"
#include "uilib/styledtext/ULTableView.h"
#include "uilib/table/ULTableItem.h"
#include "uilib/table/ULTableViewDataSource.h"
#include "uilib/table/ULTableViewDelegate.h"

namespace {

constexpr long kRows = 10000;
constexpr CGFloat kPadding = 10;

// Texts of one to six lines, every one different.
std::string textOf(long row) {
  static const char* words[] = {"禾苗", "乳业",   "news", "market",
                                "工厂", "report", "今天", "update"};
  std::string text = "Row " + std::to_string(row) + ":";
  long words_ = 3 + (row * 37) % 60;
  for (long i = 0; i < words_; ++i) text += std::string(" ") + words[(row + i * 5) % 8];
  return text;
}

std::vector<std::string> texts() {
  std::vector<std::string> out;
  for (long i = 0; i < kRows; ++i) out.push_back(textOf(i));
  return out;
}

// The peer: the platform's cells, heights measured by the delegate.
class PlainRows : public UITableViewDataSource, public UITableViewDelegate {
 public:
  explicit PlainRows(const std::vector<std::string>& texts)
      : texts_(texts),
        font_(ULStyleSheet::globalStyleSheet()->performSelector("tableFont").object<UIFont>()) {}
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override {
    return long(texts_.size());
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& table, const NSIndexPath& ip) override {
    auto cell = table->dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "Cell");
    cell->textLabel()->setNumberOfLines(0);
    cell->textLabel()->setText(texts_[size_t(ip.row)]);
    return cell;
  }
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                           const NSIndexPath& ip) override {
    CGFloat width = table->frame().size.width - 2 * kPadding;
    return sizeWithFont(texts_[size_t(ip.row)], font_, CGSizeMake(width, 1e7),
                        UILineBreakModeWordWrap)
               .height +
           2 * kPadding;
  }

 private:
  const std::vector<std::string>& texts_;
  std::shared_ptr<UIFont> font_;
};

struct LibraryTable {
  std::shared_ptr<ULListDataSource> source;
  std::shared_ptr<ULTableViewVarHeightDelegate> delegate;
  std::shared_ptr<UITableView> view;
  LibraryTable(const std::vector<std::string>& texts, const std::shared_ptr<UIWindow>& window) {
    std::vector<Value> items;
    for (const auto& text : texts)
      items.push_back(
          Value(std::static_pointer_cast<NSObject>(ULTableTextItem::itemWithText(text))));
    source = ULListDataSource::dataSourceWithItems(std::move(items));
    delegate = std::make_shared<ULTableViewVarHeightDelegate>(nullptr);
    view = std::make_shared<ULTableView>(CGRectMake(0, 0, 320, 480));
    view->setDataSource(source);
    view->setDelegate(delegate);
    window->addSubview(view);
    view->layoutIfNeeded();
  }
};

struct PlainTable {
  std::shared_ptr<PlainRows> rows;
  std::shared_ptr<UITableView> view;
  PlainTable(const std::vector<std::string>& texts, const std::shared_ptr<UIWindow>& window)
      : rows(std::make_shared<PlainRows>(texts)),
        view(std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480))) {
    view->setDataSource(rows);
    view->setDelegate(rows);
    window->addSubview(view);
    view->layoutIfNeeded();
  }
};

[[gnu::noipa]] void reloadLibraryOnce(UITableView& table) {
  table.reloadData();
  table.layoutIfNeeded();
}

[[gnu::noipa]] void reloadPlainOnce(UITableView& table) {
  table.reloadData();
  table.layoutIfNeeded();
}

[[gnu::noipa]] void scrollStepNearOnce(UITableView& table, CGFloat y) {
  table.setContentOffset(CGPointMake(0, y));
  table.layoutIfNeeded();
}

[[gnu::noipa]] void scrollStepFarOnce(UITableView& table, CGFloat y) {
  table.setContentOffset(CGPointMake(0, y));
  table.layoutIfNeeded();
}

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_LibraryTableReload(benchmark::State& state) {
  auto measurer = std::make_shared<PangoTextMeasurer>();
  TextMeasurer::setCurrent(measurer);
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->makeKeyAndVisible();
  auto all = texts();
  LibraryTable library(all, window);
  PlainTable plain(all, window);
  double libraryUs = 0, plainUs = 0, libraryWarmUs = 0, plainWarmUs = 0;
  size_t rounds = 0;
  for (auto _ : state) {
    bool libraryFirst = rounds % 2 == 0;
    for (int turn = 0; turn < 2; ++turn) {
      bool libraryNow = (turn == 0) == libraryFirst;
      measurer->clearCache();
      auto t = Clock::now();
      if (libraryNow) {
        reloadLibraryOnce(*library.view);
      } else {
        reloadPlainOnce(*plain.view);
      }
      (libraryNow ? libraryUs : plainUs) += since(t);
      t = Clock::now();
      if (libraryNow) {
        reloadLibraryOnce(*library.view);
      } else {
        reloadPlainOnce(*plain.view);
      }
      (libraryNow ? libraryWarmUs : plainWarmUs) += since(t);
    }
    ++rounds;
  }
  state.counters["library_ms"] = libraryUs / 1000 / double(rounds);
  state.counters["plain_ms"] = plainUs / 1000 / double(rounds);
  state.counters["reload_vs_plain"] = libraryUs / plainUs;
  state.counters["warm_vs_plain"] = libraryWarmUs / plainWarmUs;
  UIApplicationDriver::reset();
  TextMeasurer::setCurrent(nullptr);
}
BENCHMARK(BM_LibraryTableReload)
    ->Iterations(zeptbench::iterations(10))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

void BM_LibraryTableScrollStep(benchmark::State& state) {
  auto measurer = std::make_shared<PangoTextMeasurer>();
  TextMeasurer::setCurrent(measurer);
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->makeKeyAndVisible();
  auto all = texts();
  LibraryTable near(all, window), far(all, window);
  const CGFloat nearTop =
      near.view->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(50, 0)).origin.y;
  const CGFloat farTop =
      far.view->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(9000, 0)).origin.y;
  double nearUs = 0, farUs = 0;
  size_t steps = 0;
  CGFloat dy = 0;
  for (auto _ : state) {
    // Both walk the same 2,500 points below their row, 7 points a step.
    dy = dy + 7 > 2500 ? 0 : dy + 7;
    for (int turn = 0; turn < 2; ++turn) {
      bool farNow = (turn == 0) == (steps % 2 == 0);
      auto t = Clock::now();
      if (farNow) {
        scrollStepFarOnce(*far.view, farTop + dy);
      } else {
        scrollStepNearOnce(*near.view, nearTop + dy);
      }
      (farNow ? farUs : nearUs) += since(t);
    }
    ++steps;
  }
  state.counters["near_us"] = nearUs / double(steps);
  state.counters["far_us"] = farUs / double(steps);
  state.counters["far_vs_near"] = farUs / nearUs;
  UIApplicationDriver::reset();
  TextMeasurer::setCurrent(nullptr);
}
BENCHMARK(BM_LibraryTableScrollStep)
    ->Iterations(zeptbench::iterations(20000))
    ->Repetitions(zeptbench::repetitions(5))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
