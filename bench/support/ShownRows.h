// The rows a table shows after a benchmark's timing, held against the rows that should show at
// its offset: every row reaching into the table's height from there, its cell at the top the
// rows' heights add up to and with its own texts.  Main thread.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"
#include "support/WrongResult.h"

namespace zeptbench {

// A row on screen: its index, its cell's frame (in the table's content) and its cell's texts.
struct ShownRow {
  long row = -1;
  CGRect frame;
  std::string text, detail;
  bool operator==(const ShownRow& o) const {
    return row == o.row && CGRectEqualToRect(frame, o.frame) && text == o.text &&
           detail == o.detail;
  }
};

inline std::string shownRow(const ShownRow& r) {
  return "row " + std::to_string(r.row) + " at " + shownNumber(r.frame.origin.y) + " (" +
         shownNumber(r.frame.size.width) + " x " + shownNumber(r.frame.size.height) +
         ") showing \"" + r.text + "\"" + (r.detail.empty() ? "" : " / \"" + r.detail + "\"");
}

// The rows the table shows now, in their order.
inline std::vector<ShownRow> shownRows(UITableView& table) {
  std::vector<ShownRow> rows;
  for (const auto& cell : table.visibleCells()) {
    auto path = table.indexPathForCell(cell);
    auto text = cell->textLabel(), detail = cell->detailTextLabel();
    rows.push_back({path ? path->row : -1, cell->frame(), text ? text->text() : "",
                    detail ? detail->text() : ""});
  }
  std::sort(rows.begin(), rows.end(),
            [](const ShownRow& a, const ShownRow& b) { return a.row < b.row; });
  return rows;
}

// The rows of these heights a table `width` wide and `height` high should show at the offset,
// each with its texts (textsOf(row) gives {text, detail}).
template <class TextsOf>
std::vector<ShownRow> rowsReaching(const std::vector<CGFloat>& heights, CGFloat offset,
                                   CGFloat width, CGFloat height, TextsOf textsOf) {
  std::vector<ShownRow> rows;
  CGFloat top = 0;
  for (size_t row = 0; row < heights.size() && top < offset + height; ++row) {
    if (top + heights[row] > offset) {
      auto [text, detail] = textsOf(long(row));
      rows.push_back({long(row), CGRectMake(0, top, width, heights[row]), text, detail});
    }
    top += heights[row];
  }
  return rows;
}

// What is wrong with the rows the table shows at its offset.
template <class TextsOf>
std::string wrongRows(const std::string& what, UITableView& table,
                      const std::vector<CGFloat>& heights, TextsOf textsOf) {
  const CGRect bounds = table.bounds();
  return differingItems(
      what, rowsReaching(heights, bounds.origin.y, bounds.size.width, bounds.size.height, textsOf),
      shownRows(table), shownRow);
}

}  // namespace zeptbench
