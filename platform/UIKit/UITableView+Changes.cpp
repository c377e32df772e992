// Rows changing in a table: the reader's edits (swipe to delete, the delete confirmation, the
// edit controls, moving a row) and the changes its data source announces (rows and sections
// inserted, deleted and reloaded, one by one or in a batch between beginUpdates and endUpdates).
#include <algorithm>
#include <map>
#include <vector>

#include "UIKit/UIButton.h"
#include "UIKit/UISwipeGestureRecognizer.h"
#include "UIKit/UITableView.h"

namespace {

// Linear search: the section lists it scans are unsorted and may hold duplicates.
bool contains(const std::vector<long>& v, long x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace

// ---- editing

bool UITableView::dataSourceMovesRows() const {
  auto ds = dataSource_.lock();
  // Without the move method, moveRow still renumbers the table's cells but does not tell the data
  // source.
  return ds && ds->respondsToSelector("tableView:moveRowAtIndexPath:toIndexPath:");
}

bool UITableView::dataSourceCommitsEditing() const {
  auto ds = dataSource_.lock();
  // Without the commit method, no row can be swiped to delete, and edit-control commits reach no
  // one.
  return ds && ds->respondsToSelector("tableView:commitEditingStyle:forRowAtIndexPath:");
}

void UITableView::setEditing(bool editing, bool) {
  // Switching mode in either direction first closes any delete button.
  hideDeleteConfirmation();
  editing_ = editing;
  // Leaving edit mode forgets the touched row, so a later update lights nothing up.
  if (!editing) touchedRow_.reset();
  // Each visible cell is set up again for the new mode before the layout pass.
  for (auto& [ip, cell] : cells_) configure(*cell, ip);
  setNeedsLayout();
}

bool UITableView::gestureRecognizerShouldBegin(const std::shared_ptr<UIGestureRecognizer>& r) {
  // Only the table's own swipe recognizer is judged here; every other recognizer is left to the
  // scroll view.
  if (r != swipe_) return UIScrollView::gestureRecognizerShouldBegin(r);
  // While a delete button shows, any swipe may begin, because swiped then closes it.
  if (swipedRow_) return true;
  auto ip = indexPathForRowAtPoint(r->locationInView(this));
  auto ds = dataSource_.lock();
  // A swipe starts only outside edit mode, on a row, with a data source that commits edits, for an
  // editable row whose style is Delete. Without a delegate the style counts as Delete.
  if (editing_ || !ip || !ds || !dataSourceCommitsEditing()) return false;
  auto self = selfPtr();
  if (!ds->tableViewCanEditRowAtIndexPath(self, *ip)) return false;
  auto d = tableDelegate_.lock();
  auto style = d ? d->tableViewEditingStyleForRowAtIndexPath(self, *ip)
                 : UITableViewCellEditingStyle::Delete;
  return style == UITableViewCellEditingStyle::Delete;
}

void UITableView::swiped(const Value&) {
  if (swipedRow_) {
    hideDeleteConfirmation();
    return;
  }
  // A swipe outside every row does nothing.
  if (auto ip = indexPathForRowAtPoint(swipe_->locationInView(this))) showDeleteConfirmation(*ip);
}

void UITableView::showDeleteConfirmation(const NSIndexPath& ip) {
  auto self = selfPtr();
  auto d = tableDelegate_.lock();
  // The delegate hears will begin before swipedRow_ changes.
  if (d) d->tableViewWillBeginEditingRowAtIndexPath(self, ip);
  swipedRow_ = ip;
  // The touched row loses its highlight, since the touch now goes to the delete confirmation.
  if (touchedRow_) {
    if (auto it = cells_.find(*touchedRow_); it != cells_.end()) it->second->setHighlighted(false);
    touchedRow_.reset();
  }
  std::string title = d ? d->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(self, ip)
                        : std::string("删除");
  // A row that is scrolled out of view has no cell, so only swipedRow_ records it.
  if (auto it = cells_.find(ip); it != cells_.end()) {
    it->second->setShowingDeleteConfirmation(true, title);
    it->second->layoutIfNeeded();
  }
}

void UITableView::hideDeleteConfirmation() {
  // With no row there are no calls, so did end comes only after a will begin.
  if (!swipedRow_) return;
  auto ip = *swipedRow_;
  // Cleared before the delegate is told, so a did-end callback finds no delete button showing.
  swipedRow_.reset();
  // Every cell is swept, and those in leaving_ too, because the row may have been renumbered or
  // its cell may be animating out.
  for (auto& [row, cell] : cells_)
    if (cell->showingDeleteConfirmation()) cell->setShowingDeleteConfirmation(false, {});
  for (auto& cell : leaving_)
    if (cell->showingDeleteConfirmation()) cell->setShowingDeleteConfirmation(false, {});
  if (auto d = tableDelegate_.lock()) d->tableViewDidEndEditingRowAtIndexPath(selfPtr(), ip);
}

void UITableView::commitDelete(const NSIndexPath& ip) {
  auto keep = selfPtr();
  // committing_ lasts only through the data source's call, so any update that call triggers leaves
  // the confirmation alone; it is hidden once, below, afterwards.
  committing_ = true;
  if (auto ds = dataSource_.lock(); ds && dataSourceCommitsEditing())
    ds->tableViewCommitEditingStyleForRowAtIndexPath(keep, UITableViewCellEditingStyle::Delete, ip);
  committing_ = false;
  hideDeleteConfirmation();
}

void UITableView::editControlTapped(UITableViewCell& cell) {
  auto ip =
      indexPathForCell(std::static_pointer_cast<UITableViewCell>(cell.weak_from_this().lock()));
  if (!ip) return;
  // Insert commits at once; any other style toggles the delete confirmation.
  if (cell.editingStyle() == UITableViewCellEditingStyle::Insert) {
    if (auto ds = dataSource_.lock(); ds && dataSourceCommitsEditing())
      ds->tableViewCommitEditingStyleForRowAtIndexPath(selfPtr(),
                                                       UITableViewCellEditingStyle::Insert, *ip);
    return;
  }
  // The control of the row already confirming closes it; another row's control moves the
  // confirmation to that row.
  if (swipedRow_ && *swipedRow_ == *ip) {
    hideDeleteConfirmation();
  } else {
    hideDeleteConfirmation();
    showDeleteConfirmation(*ip);
  }
}

void UITableView::accessoryTapped(UITableViewCell& cell) {
  auto ip =
      indexPathForCell(std::static_pointer_cast<UITableViewCell>(cell.weak_from_this().lock()));
  if (!ip) return;
  if (auto d = tableDelegate_.lock())
    d->tableViewAccessoryButtonTappedForRowWithIndexPath(selfPtr(), *ip);
}

std::shared_ptr<UIView> UITableView::hitTest(CGPoint point, UIEvent* event) {
  auto hit = UIScrollView::hitTest(point, event);
  if (!hit || !swipedRow_) return hit;
  // While a delete button shows, only it takes touches; elsewhere the table takes them.
  for (auto& [ip, cell] : cells_) {
    auto button = cell->deleteConfirmationButton();
    if (button && hit->isDescendantOfView(button)) return hit;
  }
  // Returning the table itself keeps touches away from every cell and control except the delete
  // button.
  return selfPtr();
}

void UITableView::moveRow(const NSIndexPath& from, const NSIndexPath& proposed) {
  auto self = selfPtr();
  auto d = tableDelegate_.lock();
  // The delegate may redirect the move; without one the proposed path stands.
  NSIndexPath to = d ? d->tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(
                           self, from, proposed)
                     : proposed;
  // A target in a section that does not exist falls back to from, which makes the move a no-op.
  if (to.section < 0 || size_t(to.section) >= sections_.size()) to = from;
  if (to != from) {
    if (auto ds = dataSource_.lock(); ds && dataSourceMovesRows())
      ds->tableViewMoveRowAtIndexPathToIndexPath(self, from, to);
  }
  // The cells stay with their rows: renumber them as the data source now has them.
  std::vector<std::vector<NSIndexPath>> order(sections_.size());
  // order[s] lists old index paths in their new order; at first every row keeps its place.
  for (size_t s = 0; s < sections_.size(); ++s)
    for (long r = 0; r < sections_[s].rows; ++r) order[s].push_back({long(s), r});
  if (to != from) {
    auto& src = order[size_t(from.section)];
    // For example, moving (0,1) to (0,3) in a section of five rows: erasing leaves rows 0,2,3,4,
    // and inserting at 3 gives 0,2,3,1,4, so old row 1 becomes row 3 and old rows 2 and 3 move up.
    src.erase(src.begin() + from.row);
    auto& dst = order[size_t(to.section)];
    // The row is clamped to the destination's length, so a target past the end appends.
    dst.insert(dst.begin() + std::min<long>(to.row, long(dst.size())), from);
  }
  std::map<NSIndexPath, NSIndexPath> renumber;
  for (size_t s = 0; s < order.size(); ++s)
    for (size_t r = 0; r < order[s].size(); ++r) renumber[order[s][r]] = {long(s), long(r)};
  std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> cells;
  // Cells whose path is not in the map keep their path.
  for (auto& [ip, cell] : cells_) cells[renumber.count(ip) ? renumber[ip] : ip] = cell;
  cells_ = std::move(cells);
  // The selection follows its row to the new path.
  if (selected_ && renumber.count(*selected_)) selected_ = renumber[*selected_];
  // The heights move with their rows.
  std::vector<std::vector<CGFloat>> heights(sections_.size());
  for (size_t s = 0; s < sections_.size(); ++s)
    for (size_t r = 0; r < order[s].size(); ++r) {
      const NSIndexPath& old = order[s][r];
      const auto& tops = sections_[size_t(old.section)].rowTops;
      // Each height is read from the old tops; for example, tops 0, 44, 88 give old row 1 a height
      // of 44. The tops are then rebuilt as running sums in the new order.
      heights[s].push_back(tops[size_t(old.row) + 1] - tops[size_t(old.row)]);
    }
  for (size_t s = 0; s < sections_.size(); ++s) {
    Section& sec = sections_[s];
    sec.rows = long(heights[s].size());
    // rowTops always starts at 0 and holds one more entry than there are rows.
    sec.rowTops.assign(1, 0);
    for (CGFloat h : heights[s]) sec.rowTops.push_back(sec.rowTops.back() + h);
  }
  computeGeometry();
  layoutCells();
}

// ---- changes

void UITableView::queue(Update update) {
  // Inside beginUpdates/endUpdates the change waits; otherwise it is applied alone at once.
  if (updateDepth_ > 0) {
    pending_.push_back(std::move(update));
  } else {
    applyUpdates({std::move(update)});
  }
}

void UITableView::beginUpdates() {
  ++updateDepth_;
}

void UITableView::endUpdates() {
  // An unmatched endUpdates is ignored; nested pairs apply everything once, at the outermost end.
  if (updateDepth_ == 0) return;
  if (--updateDepth_ > 0) return;
  applyUpdates(std::move(pending_));
  // Cleared after the move because a moved-from vector's contents are unspecified.
  pending_.clear();
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                         UITableViewRowAnimation animation) {
  queue({Update::Kind::InsertRows, paths, {}, animation});
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                         UITableViewRowAnimation animation) {
  queue({Update::Kind::DeleteRows, paths, {}, animation});
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                         UITableViewRowAnimation animation) {
  queue({Update::Kind::ReloadRows, paths, {}, animation});
}

void UITableView::insertSections(const std::vector<long>& sections,
                                 UITableViewRowAnimation animation) {
  queue({Update::Kind::InsertSections, {}, sections, animation});
}

void UITableView::deleteSections(const std::vector<long>& sections,
                                 UITableViewRowAnimation animation) {
  queue({Update::Kind::DeleteSections, {}, sections, animation});
}

void UITableView::reloadSections(const std::vector<long>& sections,
                                 UITableViewRowAnimation animation) {
  queue({Update::Kind::ReloadSections, {}, sections, animation});
}

void UITableView::animateOut(const std::shared_ptr<UITableViewCell>& cell,
                             UITableViewRowAnimation animation) {
  // With no animation, or no window to show it in, the cell goes straight back for reuse.
  if (animation == UITableViewRowAnimation::None || !cell->window()) {
    enqueue(cell);
    return;
  }
  // leaving_ holds the cell during the animation so hideDeleteConfirmation can still reach it.
  leaving_.push_back(cell);
  CGRect end = cell->frame();
  // Left and Right slide the cell a full width at full opacity; every other style fades it out
  // where it stands.
  CGFloat alpha = 0;
  if (animation == UITableViewRowAnimation::Left) {
    end.origin.x -= end.size.width;
    alpha = 1;
  } else if (animation == UITableViewRowAnimation::Right) {
    end.origin.x += end.size.width;
    alpha = 1;
  }
  // The completion holds the table weakly; if the table is gone, the cell is simply removed.
  std::weak_ptr<NSObject> weakTable = weak_from_this();
  UIView::animateWithDuration(
      kRowAnimationDuration,
      [&] {
        cell->setFrame(end);
        cell->setAlpha(alpha);
      },
      [weakTable, cell](bool) {
        auto table = std::static_pointer_cast<UITableView>(weakTable.lock());
        // Opacity is restored so the cell comes back from reuse visible.
        cell->setAlpha(1);
        if (!table) {
          cell->removeFromSuperview();
          return;
        }
        std::erase(table->leaving_, cell);
        table->enqueue(cell);
      });
}

void UITableView::applyUpdates(std::vector<Update> updates) {
  if (updates.empty()) return;
  // Before the first load there is nothing to move: the table loads and lays out straight from the
  // data.
  if (!loaded_) {
    ensureLoaded();
    setNeedsLayout();
    return;
  }
  using K = Update::Kind;
  std::vector<long> deletedSections, insertedSections, reloadedSections;
  std::map<long, std::vector<long>> deletedRows, insertedRows, reloadedRows;  // by section
  // How each leaving row (old numbering) or section goes.
  std::map<NSIndexPath, UITableViewRowAnimation> rowAnimation;
  std::map<long, UITableViewRowAnimation> sectionAnimation;
  for (const auto& u : updates) {
    // A path or section named by several updates keeps the animation of the last one.
    for (const auto& ip : u.rows) rowAnimation[ip] = u.animation;
    for (long sec : u.sections) sectionAnimation[sec] = u.animation;
    switch (u.kind) {
      case K::DeleteSections:
        deletedSections.insert(deletedSections.end(), u.sections.begin(), u.sections.end());
        break;
      case K::InsertSections:
        insertedSections.insert(insertedSections.end(), u.sections.begin(), u.sections.end());
        break;
      case K::ReloadSections:
        reloadedSections.insert(reloadedSections.end(), u.sections.begin(), u.sections.end());
        break;
      case K::DeleteRows:
        for (const auto& ip : u.rows) deletedRows[ip.section].push_back(ip.row);
        break;
      case K::InsertRows:
        for (const auto& ip : u.rows) insertedRows[ip.section].push_back(ip.row);
        break;
      case K::ReloadRows:
        for (const auto& ip : u.rows) reloadedRows[ip.section].push_back(ip.row);
        break;
    }
  }
  // Sorted and deduplicated, as the binary_search and lower_bound in mapRow require.
  for (auto* m : {&deletedRows, &insertedRows, &reloadedRows})
    for (auto& [s, rows] : *m) {
      std::sort(rows.begin(), rows.end());
      rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
  std::vector<long> oldRows;
  // Old row counts are copied before readData replaces sections_ with the data source's new
  // counts.
  for (const auto& s : sections_) oldRows.push_back(s.rows);
  long oldCount = long(oldRows.size());

  // Deleting the row of the delete button keeps the button's row until the commit is over.
  if (!committing_) hideDeleteConfirmation();
  readData();
  long newCount = long(sections_.size());

  // Old section -> new section (-1: deleted); the survivors fill the places not inserted.
  std::vector<long> sectionMap(size_t(oldCount), -1);
  bool consistent = true;
  {
    // For example, old sections 0, 1 and 2 with 1 deleted and 0 inserted map to 1, -1 and 2, and
    // the data must then have 3 sections.
    long next = 0;
    for (long s = 0; s < oldCount; ++s) {
      if (contains(deletedSections, s)) continue;
      while (contains(insertedSections, next)) ++next;
      sectionMap[size_t(s)] = next++;
    }
    while (contains(insertedSections, next)) ++next;
    consistent = next == newCount;
  }
  for (long s = 0; consistent && s < oldCount; ++s) {
    long t = sectionMap[size_t(s)];
    if (t < 0 || contains(reloadedSections, s)) continue;
    // For example, 5 old rows with 1 deleted and 2 inserted must now be 6; reloaded sections are
    // not counted.
    long expected = oldRows[size_t(s)] - long(deletedRows[s].size()) + long(insertedRows[t].size());
    if (t >= newCount || sections_[size_t(t)].rows != expected) consistent = false;
    for (long r : deletedRows[s])
      if (r < 0 || r >= oldRows[size_t(s)]) consistent = false;
  }
  if (!consistent) {
    // The changes do not match the data: show the data as it is.
    computeGeometry();
    reloadData();
    return;
  }
  auto mapRow = [&](const NSIndexPath& ip) -> std::optional<NSIndexPath> {
    if (ip.section < 0 || ip.section >= oldCount) return std::nullopt;
    long t = sectionMap[size_t(ip.section)];
    if (t < 0 || contains(reloadedSections, ip.section)) return std::nullopt;
    const auto& gone = deletedRows[ip.section];
    if (std::binary_search(gone.begin(), gone.end(), ip.row)) return std::nullopt;
    // k is the row less the deleted rows above it; each inserted row at or before the running
    // position then pushes it down. For example, old row 3 with row 1 deleted gives 2; inserts at
    // 0 and 5 give 3, then stop, so the result is row 3.
    long k = ip.row - long(std::lower_bound(gone.begin(), gone.end(), ip.row) - gone.begin());
    long n = k;
    for (long ins : insertedRows[t]) {
      if (ins <= n) {
        ++n;
      } else {
        break;
      }
    }
    return NSIndexPath{t, n};
  };
  // Cells replaced earlier follow their rows (or forget them when they go).
  std::erase_if(replaced_, [&](auto& entry) {
    // Entries whose old cell no longer exists are dropped.
    auto to = entry.first.expired() ? std::nullopt : mapRow(entry.second);
    if (to) entry.second = *to;
    return !to;
  });
  std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> kept;
  for (auto& [ip, cell] : cells_) {
    auto to = mapRow(ip);
    // A reloaded row keeps its new path but gets a fresh cell, so its old cell leaves.
    bool reloaded = to && contains(reloadedRows[ip.section], ip.row);
    if (!to || reloaded) {
      // The row's own animation comes first, then its section's, then Fade.
      auto how = rowAnimation.count(ip)               ? rowAnimation[ip]
                 : sectionAnimation.count(ip.section) ? sectionAnimation[ip.section]
                                                      : UITableViewRowAnimation::Fade;
      animateOut(cell, how);
      // A finger on the old cell still touches its row.
      if (reloaded) replaced_.push_back({cell, *to});
    } else {
      // Surviving cells are filed under their new paths.
      kept[*to] = cell;
    }
  }
  cells_ = std::move(kept);
  // A reloaded section's header and footer are asked for again, as its rows are; the others
  // move with their sections, and those of deleted sections go.
  for (auto* views : {&headers_, &footers_}) {
    std::map<long, std::shared_ptr<UIView>> moved;
    for (auto& [s, view] : *views) {
      // Sections outside the old range count as deleted.
      long t = s >= 0 && s < oldCount ? sectionMap[size_t(s)] : -1;
      if (t < 0 || contains(reloadedSections, s))
        view->removeFromSuperview();
      else
        moved[t] = view;
    }
    *views = std::move(moved);
  }
  if (selected_) {
    auto to = mapRow(*selected_);
    // A deleted or reloaded selected row leaves nothing selected.
    selected_ = to;
  }
  // The touched row moves with its row; a deleted one takes no tap.
  if (touchedRow_) touchedRow_ = mapRow(*touchedRow_);
  computeGeometry();
  CGPoint hi = maximumContentOffset(), lo = minimumContentOffset();
  // When content shrinks past the offset, the offset is pulled back to the new maximum, never
  // above the minimum, unless the user is dragging or the view is decelerating.
  if (contentOffset().y > hi.y && !isDragging() && !isDecelerating())
    setContentOffset({contentOffset().x, std::max(lo.y, hi.y)});
  // Cells for inserted and reloaded rows are made here from the data source.
  layoutCells();
  // A new cell under the finger lights up as the old one did.
  if (touchedRow_)
    if (auto it = cells_.find(*touchedRow_); it != cells_.end()) it->second->setHighlighted(true);
}
