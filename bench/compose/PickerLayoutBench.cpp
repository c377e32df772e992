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
//   wall_ratio = layoutCells of 200 cells / measuring their 200 labels     (target <= 1.2)
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreText/PangoTextMeasurer.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIFont.h"
#include "support/BenchMode.h"
#include "support/SideBySide.h"
#include "uilib/compose/ULPickerTextField.h"
#include "uilib/table/ULTableItem.h"

namespace {

constexpr int kCells = 200;

std::string nameOf(int i) {
  static const char* parts[] = {"陈言", "Zhou", "林舟", "Anna", "市场部", "Lee", "周晓", "Bo"};
  std::string name = parts[i % 8];
  for (int k = 0; k < i % 3; ++k) name += std::string(" ") + parts[(i * 5 + k) % 8];
  return name + " " + std::to_string(i);
}

// Each answers how many labels it gave a width: the cells placed, or the labels measured.
[[gnu::noinline]] size_t layoutCellsOnce(ULPickerTextField& field) {
  if (field.layoutCells() <= 0) return 0;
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
  zeptbench::sideBySide(
      state, [&] { return layoutCellsOnce(*field); },
      [&] { return measureLabelsOnce(labels, font); }, [&](bool) { measurer->clearCache(); });
  UIApplicationDriver::reset();
  TextMeasurer::setCurrent(nullptr);
}
BENCHMARK(BM_PickerLayoutCells)
    ->Iterations(zeptbench::iterations(200))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
