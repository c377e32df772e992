// The library's table over 10,000 text items of varied lengths, its rows sized by their cell
// class (the variable-height delegate), beside a plain table whose delegate measures the same
// texts in the same font and width.  Each pair is timed side by side (support/SideBySide.h:
// interleaved, alternating which goes first, so that the machine's load cannot sway their
// ratio).  The single steps are out of line (and kept apart) so that an instruction count
// (callgrind --toggle-collect) can take either by its name.
//
//   LibraryTableReload      wall_ratio = a reload of the library table / a reload of the plain
//                           one, the measurer's cache emptied before each, as for new rows
//                           (aim <= 1.3; the two tables' heights checked equal)
//   LibraryTableReloadWarm  the same with the cache kept (information)
//   LibraryTableScrollStep  wall_ratio = a 7-point scroll step of the library table at row 9,000
//                           / one at row 50 (aim <= 1.2; no peer: the same table near its
//                           top and far down)
// After the timing every row of the library's table must have the height the plain delegate
// measures for its text, and each table must show the rows its offset reaches, at those heights,
// each with its own text (support/ShownRows.h).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CoreText/PangoTextMeasurer.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIWindow.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/ShownRows.h"
#include "support/SideBySide.h"
#include "support/WrongResult.h"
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

// A reload answers the table's height, a scroll step the rows it shows then.
[[gnu::noinline]] CGFloat reloadLibraryOnce(UITableView& table) {
  table.reloadData();
  table.layoutIfNeeded();
  return table.contentSize().height;
}

[[gnu::noinline]] CGFloat reloadPlainOnce(UITableView& table) {
  table.reloadData();
  table.layoutIfNeeded();
  return table.contentSize().height;
}

[[gnu::noinline]] bool scrollStepNearOnce(UITableView& table, CGFloat y) {
  table.setContentOffset(CGPointMake(0, y));
  table.layoutIfNeeded();
  return table.contentOffset().y == y;
}

[[gnu::noinline]] bool scrollStepFarOnce(UITableView& table, CGFloat y) {
  table.setContentOffset(CGPointMake(0, y));
  table.layoutIfNeeded();
  return table.contentOffset().y == y;
}

struct Tables {
  std::shared_ptr<PangoTextMeasurer> measurer = std::make_shared<PangoTextMeasurer>();
  std::shared_ptr<UIWindow> window;
  std::vector<std::string> all = texts();
  Tables() {
    TextMeasurer::setCurrent(measurer);
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
  }
  ~Tables() {
    UIApplicationDriver::reset();
    TextMeasurer::setCurrent(nullptr);
  }
};

// The heights the plain table's delegate gives the rows: the library's rows must have them.
std::vector<CGFloat> plainHeights(const std::vector<std::string>& texts) {
  PlainRows rows(texts);
  auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
  std::vector<CGFloat> heights;
  for (long row = 0; row < long(texts.size()); ++row)
    heights.push_back(rows.tableViewHeightForRowAtIndexPath(table, NSIndexPath{0, row}));
  return heights;
}

// What is wrong with the rows a table shows: they must be those its offset reaches, at the
// plain delegate's heights, each showing its text.
std::string wrongRows(const std::string& what, UITableView& table, const Tables& tables,
                      const std::vector<CGFloat>& heights) {
  return zeptbench::wrongRows(what, table, heights, [&](long row) {
    return std::pair<std::string, std::string>{tables.all[size_t(row)], ""};
  });
}

// What is wrong after reloads: every row of the library's table where the plain one has it
// (both must have the plain delegate's heights), and each table showing its first rows.
std::string wrongReload(const Tables& tables, LibraryTable& library, PlainTable& plain) {
  const std::vector<CGFloat> heights = plainHeights(tables.all);
  std::vector<CGRect> expected, made;
  CGFloat top = 0;
  for (long row = 0; row < kRows; ++row) {
    expected.push_back(CGRectMake(0, top, 320, heights[size_t(row)]));
    top += heights[size_t(row)];
    made.push_back(library.view->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
  }
  auto shownRect = [](const CGRect& r) {
    using zeptbench::shownNumber;
    return "(" + shownNumber(r.origin.y) + ", " + shownNumber(r.size.height) + ")";
  };
  std::string wrong = zeptbench::differingItems("the library table's rows (top, height)", expected,
                                                made, shownRect);
  if (wrong.empty())
    wrong = wrongRows("the library table's rows on screen", *library.view, tables, heights);
  if (wrong.empty())
    wrong = wrongRows("the plain table's rows on screen", *plain.view, tables, heights);
  return wrong;
}

// Both sides answer the height of their 10,000 rows (the same texts in the same font and width).
void BM_LibraryTableReload(benchmark::State& state) {
  Tables tables;
  LibraryTable library(tables.all, tables.window);
  PlainTable plain(tables.all, tables.window);
  zeptbench::sideBySide(
      state, [&] { return reloadLibraryOnce(*library.view); },
      [&] { return reloadPlainOnce(*plain.view); }, [&](bool) { tables.measurer->clearCache(); });
  zeptbench::failOnWrongResult(state, wrongReload(tables, library, plain));
}
const zeptbench::Aims kLibraryTableAims{
    {"BM_LibraryTableReload", "wall_ratio", zeptbench::atMost(1.3)},
    {"BM_LibraryTableScrollStep", "wall_ratio", zeptbench::atMost(1.2)},
};

BENCHMARK(BM_LibraryTableReload)
    ->Iterations(zeptbench::iterations(10))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

void BM_LibraryTableReloadWarm(benchmark::State& state) {
  Tables tables;
  LibraryTable library(tables.all, tables.window);
  PlainTable plain(tables.all, tables.window);
  zeptbench::sideBySide(
      state, [&] { return reloadLibraryOnce(*library.view); },
      [&] { return reloadPlainOnce(*plain.view); },
      [&](bool libraryNext) {
        // The side's own texts are measured just before, as the cache holds fewer than both.
        tables.measurer->clearCache();
        libraryNext ? reloadLibraryOnce(*library.view) : reloadPlainOnce(*plain.view);
      });
  zeptbench::failOnWrongResult(state, wrongReload(tables, library, plain));
}
BENCHMARK(BM_LibraryTableReloadWarm)
    ->Iterations(zeptbench::iterations(10))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

// Both sides answer whether they came to rest where they were sent.
void BM_LibraryTableScrollStep(benchmark::State& state) {
  Tables tables;
  LibraryTable near(tables.all, tables.window), far(tables.all, tables.window);
  const CGFloat nearTop =
      near.view->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(50, 0)).origin.y;
  const CGFloat farTop =
      far.view->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(9000, 0)).origin.y;
  CGFloat dy = 0;
  int turns = 0;
  zeptbench::sideBySide(
      state, [&] { return scrollStepFarOnce(*far.view, farTop + dy); },
      [&] { return scrollStepNearOnce(*near.view, nearTop + dy); },
      [&](bool) {
        // Both walk the same 2,500 points below their row, 7 points a step.
        if (turns++ % 2 == 0) dy = dy + 7 > 2500 ? 0 : dy + 7;
      });
  // Each table shows the rows of where its last step took it.
  const std::vector<CGFloat> heights = plainHeights(tables.all);
  std::string wrong = wrongRows("the far table's rows on screen", *far.view, tables, heights);
  if (wrong.empty())
    wrong = wrongRows("the near table's rows on screen", *near.view, tables, heights);
  zeptbench::failOnWrongResult(state, wrong);
}
BENCHMARK(BM_LibraryTableScrollStep)
    ->Iterations(zeptbench::iterations(20000))
    ->Repetitions(zeptbench::repetitions(5))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
