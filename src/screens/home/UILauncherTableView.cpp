/*
 * A table that is its own delegate and data source, showing one 70-point row for each launcher
 * item in dataArrays_. A long press on a cell starts editing and adds a tap recogniser to the
 * table, and a later tap ends editing and removes it. Moves made while editing reorder dataArrays_
 * and set needSave_. Ending an edit saves the channel carriers in the new order, but only when
 * needSave_ is set. channelAt maps a row to its channel, for selection and for the new-items
 * marks.
 */
#include "screens/home/UILauncherTableView.h"

#include <vector>

#include "Foundation/NSClass.h"
#include "UIKit/UIColor.h"
#include "UIKit/UILongPressGestureRecognizer.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "screens/home/UILaunchTableViewCell.h"
#include "uilib/views/CustomerLauncherItem.h"

NS_CLASS_IMPLEMENTATION(UILauncherTableView) {
  // Its own data source: every row moves.
  c.answers("tableView:moveRowAtIndexPath:toIndexPath:",
            &UILauncherTableView::tableViewMoveRowAtIndexPathToIndexPath);
  // Registered by name so these actions can be invoked through the class runtime as well as
  // directly.
  c.method("recreateButtons", &UILauncherTableView::recreateButtons);
  c.method("longPress:", &UILauncherTableView::longPress);
  c.method("tapAction:", &UILauncherTableView::tapAction);
  // The lambda calls the zero-argument endEditing directly, because the using declaration also
  // brings UIView::endEditing into scope.
  c.method("endEditing", [](UILauncherTableView& list) { list.endEditing(); });
  c.method("scrollCellToIndex:", &UILauncherTableView::scrollCellToIndex);
}

// The delegate and data source are set here rather than in the constructor, because inside the
// constructor the object is not yet owned by a shared_ptr.
std::shared_ptr<UILauncherTableView> UILauncherTableView::initWithFrame(CGRect frame) {
  auto list = std::make_shared<UILauncherTableView>(frame);
  list->setDelegate(list);
  list->setDataSource(list);
  return list;
}

UILauncherTableView::UILauncherTableView(CGRect frame) : UITableView(frame) {
  setBackgroundColor(UIColor::clearColor());
  setSeparatorStyle(UITableViewCellSeparatorStyle::None);
  setShowsVerticalScrollIndicator(false);
  // The same 70 points is also returned by tableViewHeightForRowAtIndexPath.
  setRowHeight(kRowHeight);
}

void UILauncherTableView::setDataArrays(ValueArray array) {
  // Assigning an equal array skips the reload.
  if (array == dataArrays_) return;
  dataArrays_ = std::move(array);
  reloadData();
}

void UILauncherTableView::recreateButtons() {
  reloadData();
}

ChannelItemPtr UILauncherTableView::channelAt(size_t row) const {
  // An out-of-range row, a missing array, or an item that is not a CustomerLauncherItem all give
  // nullptr.
  if (!dataArrays_ || row >= dataArrays_->count()) return nullptr;
  auto item = dataArrays_->objectAtIndex(row).object<CustomerLauncherItem>();
  return item ? item->channelItem() : nullptr;
}

// Only the first row whose channel has the template is considered; the list reloads only if its
// flag actually changes.
void UILauncherTableView::refreshCellNewsByActionType(ListKind templateId, bool isNews) {
  for (size_t row = 0; dataArrays_ && row < dataArrays_->count(); ++row) {
    ChannelItemPtr channel = channelAt(row);
    if (!channel || channel->templateId != templateId) continue;
    if (channel->isShowNews != isNews) {
      channel->isShowNews = isNews;
      reloadData();
    }
    return;
  }
}

// Every matching row is updated, and the list reloads once at the end, only if something changed.
void UILauncherTableView::refreshCellNewsByChannelType(int type, bool isNews) {
  bool changed = false;
  for (size_t row = 0; dataArrays_ && row < dataArrays_->count(); ++row) {
    ChannelItemPtr channel = channelAt(row);
    if (!channel || channel->type != type || channel->isShowNews == isNews) continue;
    channel->isShowNews = isNews;
    changed = true;
  }
  if (changed) reloadData();
}

void UILauncherTableView::scrollCellToIndex(long row) {
  // A negative row, a missing array, or a row past the end is ignored; the list has a single
  // section, 0.
  if (row < 0 || !dataArrays_ || size_t(row) >= dataArrays_->count()) return;
  scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0), UITableViewScrollPosition::Bottom,
                         true);
}

// ---- editing

void UILauncherTableView::longPress(const Value& value) {
  auto recognizer = value.object<UIGestureRecognizer>();
  // Reacting only to the Began state makes one long press start editing once; a press during
  // editing is ignored.
  if (!recognizer || recognizer->state() != UIGestureRecognizerState::Began || isEditing()) return;
  setEditing(true, true);
  if (auto delegate = launcherDelegate_.lock()) delegate->launcherCellEditState(true);
  // The tap recogniser is attached to the whole list; endEditing removes it along with any other
  // tap recogniser.
  addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
      selector(weakSelf<UILauncherTableView>(), &UILauncherTableView::tapAction, "tapAction:")));
  // Cleared at the start of each edit, so only moves made in this edit trigger a save.
  needSave_ = false;
}

void UILauncherTableView::tapAction(const Value&) {
  endEditing();
}

void UILauncherTableView::endEditing() {
  if (!isEditing()) return;
  // The recognisers are collected first because removing them while iterating gestureRecognizers
  // would change the list being walked.
  std::vector<std::shared_ptr<UIGestureRecognizer>> taps;
  for (const auto& r : gestureRecognizers())
    if (std::dynamic_pointer_cast<UITapGestureRecognizer>(r)) taps.push_back(r);
  for (const auto& r : taps) removeGestureRecognizer(r);
  setEditing(false, true);
  if (auto delegate = launcherDelegate_.lock()) delegate->launcherCellEditState(false);
  // An edit with no move, or with no array, saves nothing.
  if (!needSave_ || !dataArrays_) return;
  std::vector<ChannelItemCarrierPtr> items;
  // Entries that are not ChannelItemCarrier objects are left out of the saved list.
  for (const Value& v : *dataArrays_)
    if (auto item = std::dynamic_pointer_cast<ChannelItemCarrier>(v.object()))
      items.push_back(item);
  ChannelItem::saveChannelItemsWithCustom(items);
}

// ---- table answers

long UILauncherTableView::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&,
                                                         long) {
  // All rows are in the one section, whatever section number is asked for.
  return dataArrays_ ? long(dataArrays_->count()) : 0;
}

std::shared_ptr<UITableViewCell> UILauncherTableView::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>&, const NSIndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<UILaunchTableViewCell>(
      dequeueReusableCellWithIdentifier(UILaunchTableViewCell::kReuseIdentifier));
  if (cell) {
    // A reused cell loses its earlier long-press recogniser, so each cell carries exactly one,
    // added below.
    auto recognizers = cell->gestureRecognizers();
    for (const auto& r : recognizers) cell->removeGestureRecognizer(r);
  } else {
    cell = UILaunchTableViewCell::loadFromInterfaceFile(self<NSObject>());
  }
  // Cell data is set only for rows inside the array; any other row keeps whatever it held.
  if (dataArrays_ && size_t(indexPath.row) < dataArrays_->count())
    cell->setCellData(dataArrays_->objectAtIndex(size_t(indexPath.row)).object());
  cell->addGestureRecognizer(std::make_shared<UILongPressGestureRecognizer>(
      selector(weakSelf<UILauncherTableView>(), &UILauncherTableView::longPress, "longPress:")));
  return cell;
}

void UILauncherTableView::tableViewMoveRowAtIndexPathToIndexPath(
    const std::shared_ptr<UITableView>&, const NSIndexPath& from, const NSIndexPath& to) {
  // A move onto the same row, or from outside the array, changes nothing and sets no save flag.
  if (from.row == to.row || !dataArrays_ || size_t(from.row) >= dataArrays_->count()) return;
  Value item = dataArrays_->objectAtIndex(size_t(from.row));
  dataArrays_->removeObjectAtIndex(size_t(from.row));
  // A destination at or past the end appends. For example, with 5 items, moving row 1 to row 4
  // leaves 4 items after the removal, so index 4 is appended.
  if (size_t(to.row) >= dataArrays_->count())
    dataArrays_->addObject(std::move(item));
  else
    dataArrays_->insertObject(std::move(item), size_t(to.row));
  needSave_ = true;
}

bool UILauncherTableView::respondsToSelector(std::string_view selector) const {
  return UITableView::respondsToSelector(selector);
}

CGFloat UILauncherTableView::tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                                              const NSIndexPath&) {
  return kRowHeight;
}

UITableViewCellEditingStyle UILauncherTableView::tableViewEditingStyleForRowAtIndexPath(
    const std::shared_ptr<UITableView>&, const NSIndexPath&) {
  // No delete or insert control is shown, so editing rows show only their reorder controls, and
  // the next method stops them from indenting.
  return UITableViewCellEditingStyle::None;
}

bool UILauncherTableView::tableViewShouldIndentWhileEditingRowAtIndexPath(
    const std::shared_ptr<UITableView>&, const NSIndexPath&) {
  return false;
}

void UILauncherTableView::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                                           const NSIndexPath& indexPath) {
  // Rows outside the array, or rows without a channel, select nothing.
  ChannelItemPtr channel = channelAt(size_t(indexPath.row));
  if (!channel) return;
  if (auto delegate = launcherDelegate_.lock()) delegate->launcherCellDidSelectItem(channel);
}
