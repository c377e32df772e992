// The recipient picker field with 200 cells of varied names: one layoutCells (every cell sized
// to its label and placed, lines wrapped) beside measuring the same 200 labels in the same font.
// The pair is timed side by side (support/SideBySide.h: interleaved, alternating which goes
// first), with the measurer's cache emptied before each, as for new names, and each side
// checked to have given all 200 labels a width.  The single steps are out of line so that an
// instruction count can take either by its name:
//
//   valgrind --tool=callgrind --toggle-collect='*layoutCellsOnce*'
//   build/default/bench/compose/picker_layout_bench valgrind --tool=callgrind
//   --toggle-collect='*measureLabelsOnce*' build/default/bench/compose/picker_layout_bench
//
//   wall_ratio = layoutCells of 200 cells / measuring their 200 labels     (target <= 1.2;
//   a full run that misses it fails: support/FullRunAim.h)
//
// After the timing the cells of the last layout are held to the layout the field's rule gives
// with the labels' measured sizes, worked out here the plain way (expectedLayout): each cell
// its label's width + 16 (at most 250) by its height + 6, placed in order from (8, marginY - 3)
// 8 points apart, a cell that would reach the right margin starting a line lineHeight + 12
// lower; the typing place on a new line when less than 50 points are left; the field as high
// as the last line's bottom + marginY.  Every cell's label, frame, the line count and the
// answered height must be the rule's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CoreText/PangoTextMeasurer.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIFont.h"
#include "support/BenchMode.h"
#include "support/FullRunAim.h"
#include "support/SameBytes.h"
#include "support/SideBySide.h"
#include "uilib/compose/ULPickerTextField.h"
#include "uilib/style/UIFont+ULCategory.h"
#include "uilib/table/ULTableItem.h"

namespace {

constexpr int kCells = 200;

std::string nameOf(int i) {
  static const char* parts[] = {"陈言", "Zhou", "林舟", "Anna", "市场部", "Lee", "周晓", "Bo"};
  std::string name = parts[i % 8];
  for (int k = 0; k < i % 3; ++k) name += std::string(" ") + parts[(i * 5 + k) % 8];
  return name + " " + std::to_string(i);
}

// Each answers how many labels it gave a width: the cells placed, or the labels measured; the
// layout also gives the height it answered.
[[gnu::noinline]] size_t layoutCellsOnce(ULPickerTextField& field, CGFloat& answered) {
  answered = field.layoutCells();
  if (answered <= 0) return 0;
  size_t placed = 0;
  for (const auto& cell : field.cellViews()) placed += cell->frame().size.width > 0;
  return placed;
}

[[gnu::noinline]] size_t measureLabelsOnce(const std::vector<std::string>& labels,
                                           const std::shared_ptr<UIFont>& font) {
  size_t measured = 0;
  for (const auto& label : labels) measured += sizeWithFont(label, font).width > 0;
  return measured;
}

struct PickerLayout {
  std::vector<CGRect> cells;
  long lines = 1;
  CGFloat height = 0;
};

// The field's layout of cells with these labels, by the rule, in a field of `width` with no side
// views.
PickerLayout expectedLayout(const std::vector<std::string>& labels,
                            const std::shared_ptr<UIFont>& font, CGFloat width) {
  const CGFloat lineHeight = ulLineHeight(*font);
  const CGFloat marginY = std::floor(lineHeight / 1.75);
  const CGFloat marginLeft = 8, marginRight = 8;
  PickerLayout layout;
  CGFloat x = marginLeft, y = marginY;
  auto wrap = [&] {
    x = marginLeft;
    y += lineHeight + 12;
    ++layout.lines;
  };
  for (const auto& label : labels) {
    const CGSize text = sizeWithFont(label, font);
    const CGSize cell = CGSizeMake(std::min<CGFloat>(text.width + 16, 250), text.height + 6);
    if (marginRight + x + cell.width >= width) wrap();
    layout.cells.push_back(CGRectMake(x, y - 3, cell.width, cell.height));
    x += cell.width + 8;
  }
  if (width - (marginRight + x) < 50) wrap();
  layout.height = y + lineHeight + marginY;
  return layout;
}

std::string shown(CGRect r) {
  char text[96];
  std::snprintf(text, sizeof text, "(%g %g; %g %g)", r.origin.x, r.origin.y, r.size.width,
                r.size.height);
  return text;
}

// Empty when the field's cells are laid out as the rule lays them; else the first difference.
std::string layoutDifference(const ULPickerTextField& field, CGFloat answered,
                             const std::vector<std::string>& labels, const PickerLayout& expected) {
  const auto& cells = field.cellViews();
  if (cells.size() != labels.size())
    return std::to_string(cells.size()) + " cells where " + std::to_string(labels.size()) +
           " were added";
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string cell = "cell " + std::to_string(i) + ": ";
    if (std::string d = zeptbench::textDifference(cells[i]->label(), labels[i]); !d.empty())
      return cell + "its label " + d;
    if (!CGRectEqualToRect(cells[i]->frame(), expected.cells[i]))
      return cell + "frame " + shown(cells[i]->frame()) + " where " + shown(expected.cells[i]) +
             " was expected";
  }
  if (field.lineCount() != expected.lines)
    return std::to_string(field.lineCount()) + " lines where " + std::to_string(expected.lines) +
           " were expected";
  if (answered != expected.height)
    return "the layout answered the height " + std::to_string(answered) + " where " +
           std::to_string(expected.height) + " was expected";
  return {};
}

void BM_PickerLayoutCells(benchmark::State& state) {
  auto measurer = std::make_shared<PangoTextMeasurer>();
  TextMeasurer::setCurrent(measurer);
  auto font = UIFont::systemFontOfSize(15);
  auto field = std::make_shared<ULPickerTextField>(CGRectMake(0, 0, 320, 34));
  field->setFont(font);
  field->setDataSource(std::make_shared<ULListDataSource>());
  std::vector<std::string> labels;
  for (int i = 0; i < kCells; ++i) {
    labels.push_back(nameOf(i));
    field->addCellWithObject(
        Value(std::static_pointer_cast<NSObject>(ULTableTextItem::itemWithText(labels.back()))));
  }
  CGFloat answered = 0;
  zeptbench::sideBySide(
      state, [&] { return layoutCellsOnce(*field, answered); },
      [&] { return measureLabelsOnce(labels, font); }, [&](bool) { measurer->clearCache(); });
  if (!state.error_occurred()) {
    const PickerLayout expected = expectedLayout(labels, font, field->bounds().size.width);
    if (std::string d = layoutDifference(*field, answered, labels, expected); !d.empty())
      state.SkipWithError(("the cells are not laid out by the rule: " + d).c_str());
    else
      zeptbench::holdToAim(state, "wall_ratio", 1.2);
  }
  UIApplicationDriver::reset();
  TextMeasurer::setCurrent(nullptr);
}
BENCHMARK(BM_PickerLayoutCells)
    ->Iterations(zeptbench::iterations(200))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
