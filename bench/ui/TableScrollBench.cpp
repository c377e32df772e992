// One scroll step of a table of 10,000 rows beside the same step of a table of 100 rows: the
// offset moves by 7 points and the table lays out its cells (rows going off give their cells to
// rows coming on; the cells' labels lay out).  Rows of both tables have the same variable
// heights (20 to 40 points) and both scroll through the same first 2,500 points, so the two
// differ only in their size.  Ratio of one run:
//   large_vs_small = a step of the 10,000-row table / a step of the 100-row table
//                    (aim: at most 1.2: the cost follows the rows on screen)
// After the timing each table must show exactly the rows its last offset reaches, each cell at
// the top the rows' heights add up to and with its own row's texts (expectedRows).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIWindow.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/WrongResult.h"

namespace {

// A row on screen: its index, its cell's frame (the table's content coordinates) and texts.
struct ShownRow {
  long row = -1;
  CGRect frame;
  std::string text, detail;
  bool operator==(const ShownRow& o) const {
    return row == o.row && CGRectEqualToRect(frame, o.frame) && text == o.text &&
           detail == o.detail;
  }
};

class Rows : public UITableViewDataSource, public UITableViewDelegate {
 public:
  explicit Rows(long count) : count_(count) {}
  long count() const { return count_; }
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override {
    return count_;
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& table, const NSIndexPath& ip) override {
    auto cell = table->dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "Cell");
    cell->textLabel()->setText("第 " + std::to_string(ip.row) + " 行");
    cell->detailTextLabel()->setText("Row " + std::to_string(ip.row));
    return cell;
  }
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                           const NSIndexPath& ip) override {
    return CGFloat(20 + (ip.row * 7) % 21);
  }

 private:
  long count_;
};

struct Table {
  std::shared_ptr<Rows> rows;
  std::shared_ptr<UITableView> view;
  Table(long count, const std::shared_ptr<UIWindow>& window)
      : rows(std::make_shared<Rows>(count)),
        view(std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480))) {
    view->setDataSource(rows);
    view->setDelegate(rows);
    window->addSubview(view);
    view->layoutIfNeeded();
  }
  void step(CGFloat y) {
    view->setContentOffset({0, y});
    view->layoutIfNeeded();
  }
  // The rows on screen as their cells show them.
  std::vector<ShownRow> shown() {
    std::vector<ShownRow> rows;
    for (const auto& cell : view->visibleCells()) {
      auto path = view->indexPathForCell(cell);
      rows.push_back({path ? path->row : -1, cell->frame(), cell->textLabel()->text(),
                      cell->detailTextLabel()->text()});
    }
    std::sort(rows.begin(), rows.end(),
              [](const ShownRow& a, const ShownRow& b) { return a.row < b.row; });
    return rows;
  }
};

// What a table of `count` rows should show at the offset: every row that reaches into its 480
// points from there, at the top its heights add up to, with its own texts.
std::vector<ShownRow> expectedRows(long count, CGFloat offset) {
  std::vector<ShownRow> rows;
  CGFloat top = 0;
  for (long row = 0; row < count && top < offset + 480; ++row) {
    const CGFloat height = CGFloat(20 + (row * 7) % 21);
    if (top + height > offset)
      rows.push_back({row, CGRectMake(0, top, 320, height), "第 " + std::to_string(row) + " 行",
                      "Row " + std::to_string(row)});
    top += height;
  }
  return rows;
}

std::string shownRow(const ShownRow& r) {
  using zeptbench::shownNumber;
  return "row " + std::to_string(r.row) + " at " + shownNumber(r.frame.origin.y) + " (" +
         shownNumber(r.frame.size.width) + " x " + shownNumber(r.frame.size.height) +
         ") showing \"" + r.text + "\" / \"" + r.detail + "\"";
}

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_TableScrollStep(benchmark::State& state) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->makeKeyAndVisible();
  Table large(10000, window), small(100, window);
  double largeUs = 0, smallUs = 0;
  size_t steps = 0;
  CGFloat y = 0;
  for (auto _ : state) {
    y = y + 7 > 2500 ? 0 : y + 7;
    // Alternate who goes first, so neither gains from the other's warm caches.
    for (int turn = 0; turn < 2; ++turn) {
      bool largeNow = (turn == 0) == (steps % 2 == 0);
      auto t = Clock::now();
      (largeNow ? large : small).step(y);
      (largeNow ? largeUs : smallUs) += since(t);
    }
    ++steps;
  }
  // After the timing both tables show the rows of their last offset.
  for (auto* table : {&large, &small}) {
    const std::string wrong = zeptbench::differingItems(
        std::to_string(table->rows->count()) + "-row table's rows on screen",
        expectedRows(table->rows->count(), y), table->shown(), shownRow);
    if (zeptbench::failOnWrongResult(state, wrong)) break;
  }
  state.counters["large_us"] = largeUs / double(steps);
  state.counters["small_us"] = smallUs / double(steps);
  state.counters["large_vs_small"] = largeUs / smallUs;
  UIApplicationDriver::reset();
}
const zeptbench::Aims kTableScrollAims{
    {"BM_TableScrollStep", "large_vs_small", zeptbench::atMost(1.2)},
};

BENCHMARK(BM_TableScrollStep)
    ->Iterations(zeptbench::iterations(20000))
    ->Repetitions(zeptbench::repetitions(5))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
