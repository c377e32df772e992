// One scroll step of a table of 10,000 rows beside the same step of a table of 100 rows: the
// offset moves by 7 points and the table lays out its cells (rows going off give their cells to
// rows coming on; the cells' labels lay out).  Rows of both tables have the same variable
// heights (20 to 40 points) and both scroll through the same first 2,500 points, so the two
// differ only in their size.  Ratio of one run:
//   large_vs_small = a step of the 10,000-row table / a step of the 100-row table
//                    (aim: at most 1.2: the cost follows the rows on screen)
// After the timing each table must show exactly the rows its last offset reaches, each cell at
// the top the rows' heights add up to and with its own row's texts (support/ShownRows.h).  The
// short mode's two steps go 1,250 points each, so that every cell it checks went off the screen
// and was handed to another row (7 points twice would reuse none).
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
#include "support/ShownRows.h"
#include "support/WrongResult.h"

namespace {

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
    return CGFloat(20 + (ip.row * 7) % 21);  // as heightsOf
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
};

// The heights of a table's rows, as its delegate gives them.
std::vector<CGFloat> heightsOf(long count) {
  std::vector<CGFloat> heights;
  for (long row = 0; row < count; ++row) heights.push_back(CGFloat(20 + (row * 7) % 21));
  return heights;
}

std::pair<std::string, std::string> textsOf(long row) {
  return {"第 " + std::to_string(row) + " 行", "Row " + std::to_string(row)};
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
  const CGFloat stride = zeptbench::shortMode() ? 1250 : 7;
  for (auto _ : state) {
    y = y + stride > 2500 ? 0 : y + stride;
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
    const std::string wrong =
        zeptbench::wrongRows(std::to_string(table->rows->count()) + "-row table's rows on screen",
                             *table->view, heightsOf(table->rows->count()), textsOf);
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
