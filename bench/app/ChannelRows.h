// The rows a channel list shows, held against the rows it should show at its offset: every row
// reaching into the list's height from there has its cell, at the top the screen's row heights
// add up to, showing its own record (a status's text and its author's name; the end row its
// words).  What it should show comes from the screen's records and its height rule, not from the
// table's own layout, so a table that lays out the wrong rows, or none once scrolled, fails.
// Main thread.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"
#include "model/Status.h"
#include "screens/reading/ChannelViewController.h"
#include "support/ShownRows.h"
#include "ui/feed/UIDrawLabel.h"
#include "ui/feed/UIHomeViewCell.h"

namespace zeptbench {

// The item view of a channel row's cell; nullptr for a row without one (the end row, an
// advert).
inline std::shared_ptr<UIHomeViewCell> itemViewOf(const std::shared_ptr<UITableViewCell>& cell) {
  for (const auto& sub : cell->contentView()->subviews())
    if (auto item = std::dynamic_pointer_cast<UIHomeViewCell>(sub)) return item;
  return nullptr;
}

// What a channel row's cell shows: its item's text and author's name, else its own label's text.
inline std::pair<std::string, std::string> channelRowTexts(
    const std::shared_ptr<UITableViewCell>& cell) {
  if (auto item = itemViewOf(cell)) {
    auto text = std::dynamic_pointer_cast<UIDrawLabel>(item->viewWithTag(UIHomeViewCell::kTextTag));
    auto name = std::dynamic_pointer_cast<UILabel>(item->viewWithTag(UIHomeViewCell::kNameTag));
    return {text ? text->text() : "(no text)", name ? name->text() : "(no name)"};
  }
  return {cell->textLabel() ? cell->textLabel()->text() : "", ""};
}

// What is wrong with the rows the news channel's list shows; empty when nothing.
inline std::string wrongChannelRows(ChannelViewController& screen) {
  auto table = screen.dataTableView();
  if (!table) return "no list";
  const long rows = table->numberOfRowsInSection(0);
  const long advert = screen.advertRowShown() ? 1 : 0;
  const long records = long(screen.statusCount());
  std::vector<CGFloat> heights;
  for (long row = 0; row < rows; ++row)
    heights.push_back(screen.tableViewHeightForRowAtIndexPath(table, {0, row}));
  auto texts = [&](long row) -> std::pair<std::string, std::string> {
    const long index = row - advert;
    if (index < 0) return {"", ""};
    if (index >= records) return {"已经是最后一页", ""};
    const auto status = screen.statuses()->objectAtIndex(size_t(index)).object<Status>();
    if (!status) return {"(no status)", ""};
    return {std::string(status->text),
            status->user ? std::string(status->user->screenName) : std::string()};
  };
  const CGRect bounds = table->bounds();
  const auto due =
      rowsReaching(heights, bounds.origin.y, bounds.size.width, bounds.size.height, texts);
  std::vector<ShownRow> shown;
  for (const auto& cell : table->visibleCells()) {
    const auto path = table->indexPathForCell(cell);
    auto [text, detail] = channelRowTexts(cell);
    shown.push_back({path ? path->row : -1, cell->frame(), text, detail});
  }
  std::sort(shown.begin(), shown.end(),
            [](const ShownRow& a, const ShownRow& b) { return a.row < b.row; });
  return differingItems("the rows shown at " + shownNumber(bounds.origin.y) + " points", due, shown,
                        shownRow);
}

}  // namespace zeptbench
