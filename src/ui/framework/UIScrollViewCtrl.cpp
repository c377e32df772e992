/*
 * Drives a one-section list table with two PRRefreshTableHeaderView strips: a pull-down strip that
 * refreshes and a pull-up strip that loads more. Scroll and drag events go to one strip or the
 * other, depending on which way the content last moved. Items live in lastdataArray_, and rowCount
 * appends a spinner row after a full page. A pull-down clears the list and keeps its strip loading
 * until a minimum showing time has passed and every reply counted by holdRefreshUntilReply is in,
 * with a numbered timeout as a backstop. The reloading_ and moreing_ flags keep a refresh and a
 * load-more from running together.
 */
#include "ui/framework/UIScrollViewCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSThread.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "core/NSObject+UIViewBusy.h"
#include "model/Status.h"
#include "net/http/Reachability.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/UIZMBarButtonItem.h"
#include "ui/framework/UIZMButtonLabel.h"

namespace {

// Subtracted from the view's height so the table leaves room for the bar.
constexpr CGFloat kBarHeight = 44;
constexpr CGFloat kMoreStripWidth = 320;
constexpr CGFloat kMoreStripHeight = 65;
// How close to the end of the content a settled list must be for the pull-up strip to move.
constexpr long kMoreNearEnd = 1000;

// Gives null for any item that is not a Status; callers then skip the item or use zeros.
std::shared_ptr<Status> asStatus(const std::shared_ptr<NSObject>& item) {
  return std::dynamic_pointer_cast<Status>(item);
}

}  // namespace

UIScrollViewCtrl::UIScrollViewCtrl() = default;

UIScrollViewCtrl::~UIScrollViewCtrl() = default;

// ---- building

void UIScrollViewCtrl::viewDidLoad() {
  UIViewCtrl::viewDidLoad();
  initViews();
}

void UIScrollViewCtrl::viewWillAppear(bool animated) {
  UIViewCtrl::viewWillAppear(animated);
  refreshMoreView();
}

void UIScrollViewCtrl::viewDidAppear(bool animated) {
  UIViewCtrl::viewDidAppear(animated);
  refreshMoreView();
}

void UIScrollViewCtrl::didReceiveMemoryWarning() {
  UIViewCtrl::didReceiveMemoryWarning();
  // After a memory warning the table and strips are made anew, while lastdataArray_ keeps the
  // items.
  initViews();
}

void UIScrollViewCtrl::viewDidUnload() {
  // The table is kept, but both strip references are dropped; every strip call below checks for
  // null.
  refreshHeaderView_.reset();
  downRefresh_.reset();
}

void UIScrollViewCtrl::initViews() {
  auto root = view();
  auto subviews = root->subviews();
  // The loop walks a copy of the subview list, so removing views does not disturb it.
  for (auto& sub : subviews) sub->removeFromSuperview();
  releaseTableView();
  // Unlike initTableView's mask, this one also lets the top margin stretch.
  buildTable(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleHeight |
             UIViewAutoresizingFlexibleBottomMargin);
  buildHeaders();
}

void UIScrollViewCtrl::initTableView() {
  if (dataTableView_) {
    // Scrolls back to the first row before reloading, so the reloaded list starts at its top.
    dataTableView_->scrollRectToVisible(CGRectMake(0, 0, 1, 1), false);
    dataTableView_->setContentOffset(CGPointMake(0, 0));
    dataTableView_->reloadData();
  } else {
    buildTable(UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleBottomMargin);
  }
  // Runs on both paths; it does nothing while setEgo is off.
  buildHeaders();
}

void UIScrollViewCtrl::releaseTableView() {
  if (dataTableView_) dataTableView_->removeFromSuperview();
  if (refreshHeaderView_) refreshHeaderView_->removeFromSuperview();
  if (downRefresh_) downRefresh_->removeFromSuperview();
  refreshHeaderView_.reset();
  downRefresh_.reset();
  // Each view is taken out of the tree before its reference is dropped.
  dataTableView_.reset();
}

void UIScrollViewCtrl::buildTable(UIViewAutoresizing mask) {
  auto root = view();
  dataTableView_ = std::make_shared<UITableView>(CGRectZero);
  root->addSubview(dataTableView_);
  dataTableView_->setDelegate(weakSelf<UIScrollViewCtrl>());
  dataTableView_->setDataSource(weakSelf<UIScrollViewCtrl>());
  CGRect frame = root->frame();
  // The table sits at y 0 and is 44 points shorter than the view: a 480-point view gives a
  // 436-point table.
  dataTableView_->setFrame(
      CGRectMake(frame.origin.x, 0, frame.size.width, frame.size.height - kBarHeight));
  dataTableView_->setAutoresizingMask(mask);
}

void UIScrollViewCtrl::buildHeaders() {
  // Without a table, or with setEgo off, no strips are made; the methods below then skip their
  // strip calls.
  if (!dataTableView_ || !setEgo_) return;
  PRRefreshTableHeaderView::attachToTable(
      *dataTableView_, weakSelf<UIScrollViewCtrl>(), refreshHeaderView_, downRefresh_,
      dataTableView_->bounds().size.height, dataTableView_->contentSize().height);
  refreshHeaderView_->refreshLastUpdatedDate();
  // Re-applies the stored bottom inset to the new table and strips.
  setTableBottomInset(tableBottomInset_);
}

void UIScrollViewCtrl::setTableBottomInset(CGFloat inset) {
  tableBottomInset_ = inset;
  if (dataTableView_) {
    UIEdgeInsets insets = dataTableView_->contentInset();
    insets.bottom = inset;
    dataTableView_->setContentInset(insets);
  }
  // Both strips learn the inset, so their pull distances count past the floating bar.
  for (auto* strip : {&refreshHeaderView_, &downRefresh_})
    if (*strip) (*strip)->setRestingBottomInset(inset);
  // Moves the pull-up strip to match the table's new inset.
  if (downRefresh_ && dataTableView_) downRefresh_->followTable(*dataTableView_);
}

// ---- the table

long UIScrollViewCtrl::rowCount() const {
  // With the default page of 20: 0 items give 0 rows, 20 give 21, 35 give 35 and 40 give 41. A
  // page size below 1 counts as 1, so 3 items then give 4 rows.
  long n = long(lastdataArray_.size());
  long p = std::max(1L, prePageNum_);
  if (n < p || n % p != 0) return n;
  return n + 1;
}

long UIScrollViewCtrl::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) {
  return rowCount();
}

std::shared_ptr<UITableViewCell> UIScrollViewCtrl::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  // A reused cell gets its text emptied, so text left over from a former more row does not show on
  // an item row.
  auto cell = tableView->dequeueReusableCellWithIdentifier("Cell");
  if (cell)
    cell->textLabel()->setText({});
  else
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "Cell");
  cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
  long n = long(lastdataArray_.size());
  // The more row is the one just past the last item, and it exists only when rowCount added it.
  if (rowCount() == n + 1 && indexPath.row == n) {
    // One spinner is made lazily at (200, 10) and shared; addSubview moves it into whichever cell
    // is the current more row.
    if (!activityIndicator_) {
      activityIndicator_ =
          std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
      CGRect frame = activityIndicator_->frame();
      frame.origin = CGPointMake(200, 10);
      activityIndicator_->setFrame(frame);
    }
    cell->contentView()->addSubview(activityIndicator_);
    cell->textLabel()->setText(NSLocalizedString("TableMore"));
    cell->textLabel()->setTextAlignment(UITextAlignmentCenter);
  }
  return cell;
}

// ---- refresh and load-more

void UIScrollViewCtrl::refresh(const Value&) {
  // The base version only empties the list and reloads the table; subclasses override it to start
  // their request.
  lastdataArray_.clear();
  if (dataTableView_) dataTableView_->reloadData();
}

void UIScrollViewCtrl::reloadTableViewDataSource() {
  reloading_ = true;
  // A new number marks this pull, so a hold timeout left over from an earlier pull does nothing.
  ++refreshNumber_;
  refreshRepliesAwaited_ = 0;
  refreshShownLongEnough_ = false;
  refresh(Value());
  // After 0.5 s, refreshShownLongEnough closes the strip, unless replies are still awaited.
  performSelectorAfterDelay(
      selector(weakScreen(), &UIScrollViewCtrl::refreshShownLongEnough, "doneLoadingTableViewData"),
      Value(), kRefreshShowSeconds);
  stopActivityIndicatorViewAnimation();
}

void UIScrollViewCtrl::refreshShownLongEnough() {
  refreshShownLongEnough_ = true;
  // While replies are still awaited, refreshReplyArrived closes the strip when the last one
  // arrives.
  if (refreshRepliesAwaited_ == 0) doneLoadingTableViewData();
}

void UIScrollViewCtrl::holdRefreshUntilReply() {
  // A hold asked for outside a pull-down is ignored.
  if (!reloading_) return;
  // Only the first hold of a pull schedules the timeout; later holds only add to the count (0 to 1
  // schedules it, 1 to 2 does not).
  if (refreshRepliesAwaited_++ > 0) return;
  auto screen = weakScreen();
  const unsigned number = refreshNumber_;
  // The timeout acts only if the screen still exists and the same pull is still loading; otherwise
  // it is stale and does nothing.
  performSelectorAfterDelay(Selector("doneLoadingTableViewData", screen,
                                     [screen, number](const Value&) {
                                       auto s = screen.lock();
                                       if (!s || s->refreshNumber_ != number || !s->reloading_)
                                         return;
                                       s->refreshRepliesAwaited_ = 0;
                                       s->doneLoadingTableViewData();
                                     }),
                            Value(), kRefreshHoldLimitSeconds);
}

void UIScrollViewCtrl::refreshReplyArrived() {
  // A reply that was never held leaves the count at zero instead of taking it negative.
  if (refreshRepliesAwaited_ == 0) return;
  // A reply that comes after 0.2 s brings the count to 0 but leaves the strip open;
  // refreshShownLongEnough closes it at 0.5 s.
  if (--refreshRepliesAwaited_ == 0 && refreshShownLongEnough_ && reloading_)
    doneLoadingTableViewData();
}

void UIScrollViewCtrl::doneLoadingTableViewData() {
  // The count is reset, so replies that come late hit the zero check in refreshReplyArrived.
  reloading_ = false;
  refreshRepliesAwaited_ = 0;
  if (refreshHeaderView_ && dataTableView_)
    refreshHeaderView_->prRefreshScrollViewDataSourceDidFinishedLoading(*dataTableView_);
}

void UIScrollViewCtrl::loadMoreData() {
  if (activityIndicator_) activityIndicator_->startAnimating();
  // The subclass supplies tableViewSelect:add: and receives a null sender and 1; without it only
  // the spinner starts.
  if (NSObject::respondsToSelector("tableViewSelect:add:"))
    performSelector("tableViewSelect:add:", {Value(), Value(1)});
}

void UIScrollViewCtrl::reloadMoreTableViewDataSource() {
  // Set before the request, so a pull-down made meanwhile is refused.
  moreing_ = true;
  loadMoreData();
}

void UIScrollViewCtrl::doneMoreLoadingTableViewData() {
  if (downRefresh_ && dataTableView_)
    downRefresh_->prRefreshScrollViewDataSourceDidFinishedLoading(*dataTableView_);
  // moreing_ stays set for another 0.5 s, until loadMoreAnimationgOver; a pull-down is still
  // refused during that time.
  performSelectorAfterDelay(
      selector(weakScreen(), &UIScrollViewCtrl::loadMoreAnimationgOver, "loadMoreAnimationgOver"),
      Value(), kMoreOverSeconds);
}

void UIScrollViewCtrl::doneMoreLoadingTableViewDataNoAnimations() {
  if (downRefresh_) downRefresh_->prRefreshScrollViewDataSourceDidFinishedLoadingNoAnimations();
  moreing_ = false;
}

void UIScrollViewCtrl::doneMoreLocalTableView() {
  // Clears the flag at once, then, 0.1 s later, runs the normal end, which sets it false again
  // after a further 0.5 s.
  moreing_ = false;
  performSelectorAfterDelay(selector(weakScreen(), &UIScrollViewCtrl::doneMoreLoadingTableViewData,
                                     "doneMoreLoadingTableViewData"),
                            Value(), kLocalMoreSeconds);
}

void UIScrollViewCtrl::doneLoadingAllTableViewData() {
  // Does nothing unless a load-more is running; the end step is sent to the main thread, so
  // replies on other threads can call this.
  if (!moreing_) return;
  performSelectorOnMainThread(
      selector(weakScreen(), &UIScrollViewCtrl::doneMoreLoadingTableViewDataNoAnimations,
               "doneMoreLoadingTableViewDataNoAnimations"),
      Value(), true);
}

void UIScrollViewCtrl::loadMoreAnimationgOver() {
  moreing_ = false;
}

void UIScrollViewCtrl::prRefreshTableHeaderDidTriggerRefresh(PRRefreshTableHeaderView&) {
  // A pull-down during a load-more is ignored.
  if (!moreing_) reloadTableViewDataSource();
}

void UIScrollViewCtrl::prMoreRefreshTableHeaderDidTriggerRefresh(PRRefreshTableHeaderView&) {
  // A pull-up during a refresh is ignored.
  if (!reloading_) reloadMoreTableViewDataSource();
}

std::optional<NSDateValue> UIScrollViewCtrl::prRefreshTableHeaderDataSourceLastUpdated(
    PRRefreshTableHeaderView&) {
  // The strip's last-updated date is always the moment it asks.
  return NSDate::date();
}

// ---- scrolling

void UIScrollViewCtrl::scrollViewDidScroll(const std::shared_ptr<UIScrollView>& scrollView) {
  // Fractional offsets are truncated to whole points before comparing.
  long y = long(scrollView->contentOffset().y);
  // An offset at least one point past the last one means the content moved up, so the pull-up
  // strip gets the event. From 100 to 101 goes to the pull-up strip; staying at 100, or going
  // lower, goes to the pull-down strip.
  if (y - ingFlag_ >= 1) {
    if (downRefresh_) downRefresh_->prRefreshScrollViewDidScroll(*scrollView);
    boolFlag_ = true;
    refreshMoreView();
  } else {
    boolFlag_ = false;
    if (refreshHeaderView_) refreshHeaderView_->prRefreshScrollViewDidScroll(*scrollView);
  }
  ingFlag_ = y;
}

void UIScrollViewCtrl::scrollViewDidEndDraggingWillDecelerate(
    const std::shared_ptr<UIScrollView>& scrollView, bool) {
  // The end of a drag goes to the strip that got the last scroll.
  auto& header = boolFlag_ ? downRefresh_ : refreshHeaderView_;
  if (header) header->prRefreshScrollViewDidEndDragging(*scrollView);
}

void UIScrollViewCtrl::scrollViewDidEndDecelerating(
    const std::shared_ptr<UIScrollView>& scrollView) {
  // With content 2400 high at offset 1800, d is 600, under 1000, so the pull-up strip is moved.
  long d = long(scrollView->contentSize().height - scrollView->contentOffset().y);
  if (std::labs(d) < kMoreNearEnd) refreshMoreView();
}

void UIScrollViewCtrl::refreshMoreView() {
  // Visibility is set before the early return, so hiding also works with setEgo off.
  if (downRefresh_) downRefresh_->setHidden(moreRemoved_ || listHasEnded());
  if (!setEgo_ || !downRefresh_ || !dataTableView_) return;
  CGFloat content = dataTableView_->contentSize().height;
  CGFloat height = dataTableView_->frame().size.height;
  // The strip goes at the larger of content height and table height: 300 of content in a 436-point
  // table puts it at 436, and 800 puts it at 800.
  downRefresh_->setFrame(
      CGRectMake(0, content > height ? content : height, kMoreStripWidth, kMoreStripHeight));
  downRefresh_->followTable(*dataTableView_);
}

void UIScrollViewCtrl::removeMoreView(bool hide) {
  moreRemoved_ = hide;
  // Applies the same visibility rule as refreshMoreView.
  if (downRefresh_) downRefresh_->setHidden(moreRemoved_ || listHasEnded());
}

void UIScrollViewCtrl::removeRefreshView(bool hide) {
  if (refreshHeaderView_) refreshHeaderView_->setHidden(hide);
}

void UIScrollViewCtrl::setCurActivityColor(const std::shared_ptr<UIColor>& color) {
  if (refreshHeaderView_) refreshHeaderView_->setCurActivityColor(color);
  if (downRefresh_) downRefresh_->setCurActivityColor(color);
}

// ---- for subclasses

void UIScrollViewCtrl::recordBeforeRefresh() {
  // An empty list keeps the values recorded before; a first item that is not a status records
  // zeros, which showCurRefresh treats as nothing recorded.
  if (!lastdataArray_.empty()) {
    auto first = asStatus(lastdataArray_.front());
    lastStateId_ = first ? first->statusId : 0;
    lastCreateAt_ = first ? first->createdAt : 0;
  }
  if (isfirst_) stopActivityIndicatorViewAnimation();
}

void UIScrollViewCtrl::showCurRefresh() {
  // The first call after reSetParam only arms the next call and shows nothing.
  if (!isfirst_) {
    isfirst_ = true;
    return;
  }
  if (lastdataArray_.empty()) return;
  int count = 0;
  // The loop counts items above the old first one that are at least as new as it. With old first
  // id 50 at time 1000 and a new list of 53 at 1030, 52 at 1020, then 50, the count is 2. If id 50
  // is not found, every item at time 1000 or later counts.
  if (lastStateId_ != 0 && lastCreateAt_ != 0) {
    for (const auto& item : lastdataArray_) {
      auto status = asStatus(item);
      if (!status) continue;
      if (status->statusId == lastStateId_) break;
      if (status->createdAt >= lastCreateAt_) ++count;
    }
  }
  std::string text =
      count > 0 ? std::to_string(count) + "条新微博" : NSLocalizedString("没有新微博");
  PHProgressHUD::showBarPrompt(text, view());
}

void UIScrollViewCtrl::reSetParam() {
  isfirst_ = false;
  lastCreateAt_ = 0;
  lastStateId_ = 0;
}

bool UIScrollViewCtrl::hasNetWork() {
  // During a refresh the answer is false and no prompt is shown.
  if (isInRefresh()) return false;
  if (Reachability::isConnectedToNetwork()) return true;
  PHProgressHUD::showPrompt(NSLocalizedString("NetworkError"));
  return false;
}

void UIScrollViewCtrl::notDataError() {
  if (Reachability::isConnectedToNetwork() && lastdataArray_.empty())
    PHProgressHUD::showPrompt(NSLocalizedString("RequestNoData"));
}

std::shared_ptr<NSObject> UIScrollViewCtrl::changePage(bool next) {
  // Wraps at both ends: with 5 items, next from row 4 gives row 0 and previous from row 0 gives
  // row 4. The stored path moves to the returned item.
  if (lastdataArray_.empty() || !curPressPath_) return nullptr;
  long n = long(lastdataArray_.size());
  long row = curPressPath_->row + (next ? 1 : -1);
  if (row >= n) row = 0;
  if (row < 0) row = n - 1;
  curPressPath_ = NSIndexPath::indexPathForRow(row, curPressPath_->section);
  return lastdataArray_[size_t(row)];
}

void UIScrollViewCtrl::refreshValue(const std::shared_ptr<NSObject>& record) {
  if (!curPressPath_) return;
  long row = curPressPath_->row;
  // A path outside the list leaves everything as it is, and nothing is reloaded.
  if (row < 0 || row >= long(lastdataArray_.size())) return;
  auto from = asStatus(record);
  auto to = asStatus(lastdataArray_[size_t(row)]);
  // Only the comment count, retweet count and favourite flag are copied; the row is reloaded even
  // when either record is not a status.
  if (from && to) {
    to->commentsCount = from->commentsCount;
    to->retweetsCount = from->retweetsCount;
    to->favorited = from->favorited;
  }
  if (dataTableView_)
    dataTableView_->reloadRowsAtIndexPaths({*curPressPath_}, UITableViewRowAnimation::None);
}

bool UIScrollViewCtrl::DownloadOver(const NSIndexPath& indexPath) {
  // Gives false and reloads nothing for a row outside the list.
  if (indexPath.row < 0 || indexPath.row >= long(lastdataArray_.size())) return false;
  if (dataTableView_)
    dataTableView_->reloadRowsAtIndexPaths({indexPath}, UITableViewRowAnimation::None);
  refreshMoreView();
  return true;
}

void UIScrollViewCtrl::naviTapAction(const Value&) {
  if (dataTableView_) dataTableView_->scrollRectToVisible(CGRectMake(0, 0, 1, 1), true);
}

void UIScrollViewCtrl::startRefreshBtn() {
  setIsInRefresh(true);
  // With isHomeRightItem set, the refresh flag still changes but the right bar item is left alone.
  if (isHomeRightItem_) return;
  auto spinner = std::make_shared<UIZMButtonLabel>(CGRectMake(0, 0, 30, 30));
  navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(spinner));
}

void UIScrollViewCtrl::addRefreshBtn() {
  setIsInRefresh(false);
  if (isHomeRightItem_) return;
  // The refresh button calls refresh: through a weak reference to the screen.
  navigationItem()->setRightBarButtonItem(UIZMBarButtonItem::initWithBarButtonSystemItem(
      UIBarButtonSystemItemRefresh,
      selector(weakScreen(), &UIScrollViewCtrl::refresh, "refresh:")));
}

void UIScrollViewCtrl::homeAction(const Value&) {
  auto nav = navigationController();
  if (!nav) return;
  auto stack = nav->viewControllers();
  // Walks the stack from the top down to index 1, leaving out the root, and asks each screen that
  // answers to it for cleanRequest before popping to the root.
  for (size_t i = stack.size(); i-- > 1;) {
    if (stack[i]->respondsToSelector("cleanRequest")) stack[i]->performSelector("cleanRequest");
  }
  nav->popToRootViewControllerAnimated(true);
}

// Exposes these methods and properties by name.
NS_CLASS_IMPLEMENTATION(UIScrollViewCtrl) {
  c.property("dataTableView", &UIScrollViewCtrl::dataTableView);
  c.method("refresh:", &UIScrollViewCtrl::refresh);
  c.method("loadMoreData", &UIScrollViewCtrl::loadMoreData);
  c.method("initViews", &UIScrollViewCtrl::initViews);
  c.method("initTableView", &UIScrollViewCtrl::initTableView);
  c.method("refreshMoreView", &UIScrollViewCtrl::refreshMoreView);
  c.method("reSetParam", &UIScrollViewCtrl::reSetParam);
  c.method("naviTapAction:", &UIScrollViewCtrl::naviTapAction);
  c.method("homeAction:", &UIScrollViewCtrl::homeAction);
  c.method("startRefreshBtn", &UIScrollViewCtrl::startRefreshBtn);
  c.method("addRefreshBtn", &UIScrollViewCtrl::addRefreshBtn);
  c.property("prePageNum", &UIScrollViewCtrl::prePageNum, &UIScrollViewCtrl::setPrePageNum);
  // Known by name as the number it is.
  c.property(
      "actionType",
      [](UIScrollViewCtrl& screen) { return long(listKindNumber(screen.actionType())); },
      [](UIScrollViewCtrl& screen, long kind) {
        // actionType is exchanged as its number, through listKindNumber and listKindFromNumber.
        screen.setActionType(listKindFromNumber(int(kind)));
      });
}
