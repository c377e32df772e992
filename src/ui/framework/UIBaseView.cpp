/*
 * Wires a table's pull-down refresh header and pull-up load-more footer to the view's refresh and
 * loadMoreData hooks. initView attaches both strips to the current table, and the scroll callbacks
 * forward each scroll event to both strips, which call back the trigger methods. The reloading_
 * and moreing_ flags keep the two loads apart: a pull-down is ignored while more is loading, and
 * the reverse. A refresh ends itself after kRefreshShowSeconds, while a load-more ends only when
 * one of the done...More methods is called. resetMoveView keeps the footer placed under the
 * content as the table changes.
 */
#include "ui/framework/UIBaseView.h"

#include <cstdlib>

#include "Foundation/NSClass.h"
#include "Foundation/NSThread.h"
#include "UIKit/UIColor.h"
#include "core/NSGlobe.h"

namespace {

constexpr CGFloat kStripWidth = 320;
constexpr CGFloat kStripHeight = 65;
// The gap in points between content height and scroll offset below which a finished scroll
// re-places the footer.
constexpr long kNearEnd = 1000;

}  // namespace

UIBaseView::~UIBaseView() = default;

void UIBaseView::initView() {
  auto table = getCurTableView();
  if (!table) return;
  // The footer starts at the table's current content height, 65 points tall; the steps below
  // dereference both strips, so they must be set by this call.
  PRRefreshTableHeaderView::attachToTable(*table, weakSelf<UIBaseView>(), refreshHeaderView_,
                                          downRefresh_, table->contentSize().height, kStripHeight);
  // Any theme other than 1 turns both spinners white.
  if (NSGlobe::getEngine()->getCurThemeSelect() != 1) {
    refreshHeaderView_->setCurActivityColor(UIColor::whiteColor());
    downRefresh_->setCurActivityColor(UIColor::whiteColor());
  }
  refreshHeaderView_->refreshLastUpdatedDate();
}

void UIBaseView::resetMoveView() {
  auto table = getCurTableView();
  if (!table || !downRefresh_) return;
  CGFloat content = table->contentSize().height;
  CGFloat height = table->frame().size.height;
  downRefresh_->setFrame(CGRectMake(0, content, kStripWidth, kStripHeight));
  // When the content is shorter than the table, for example 200 of 416 points, the footer sits at
  // the table's bottom edge (416) instead of right under the content.
  if (content < height) downRefresh_->setFrame(CGRectMake(0, height, kStripWidth, kStripHeight));
  downRefresh_->followTable(*table);
}

void UIBaseView::reloadTableViewDataSource() {
  reloading_ = true;
  refresh();
  // The header is put back after a fixed delay rather than when the refreshed data arrives.
  performSelectorAfterDelay(
      selector(weakView(), &UIBaseView::doneLoadingTableViewData, "doneLoadingTableViewData"),
      Value(), kRefreshShowSeconds);
}

void UIBaseView::doneLoadingTableViewData() {
  reloading_ = false;
  auto table = getCurTableView();
  if (refreshHeaderView_ && table)
    refreshHeaderView_->prRefreshScrollViewDataSourceDidFinishedLoading(*table);
}

void UIBaseView::reloadMoreTableViewDataSource() {
  moreing_ = true;
  loadMoreData();
}

void UIBaseView::doneMoreLoadingTableViewData() {
  moreing_ = false;
  auto table = getCurTableView();
  if (downRefresh_ && table) downRefresh_->prRefreshScrollViewDataSourceDidFinishedLoading(*table);
}

void UIBaseView::doneMoreLoadingTableViewDataNoAnimations() {
  // The footer closes without animation, and only then is moreing_ cleared.
  if (downRefresh_) downRefresh_->prRefreshScrollViewDataSourceDidFinishedLoadingNoAnimations();
  moreing_ = false;
}

void UIBaseView::doneMoreLocalTableView() {
  // Local data needs no fetch, so the footer closes after the short kLocalMoreSeconds delay.
  performSelectorAfterDelay(selector(weakView(), &UIBaseView::doneMoreLoadingTableViewData,
                                     "doneMoreLoadingTableViewData"),
                            Value(), kLocalMoreSeconds);
}

void UIBaseView::doneLoadingAllTableViewData() {
  // This acts only while a load-more is running; the main-thread hop lets a loading thread call
  // it, and true waits for the hop to finish.
  if (!moreing_) return;
  performSelectorOnMainThread(
      selector(weakView(), &UIBaseView::doneMoreLoadingTableViewDataNoAnimations,
               "doneMoreLoadingTableViewDataNoAnimations"),
      Value(), true);
}

void UIBaseView::scrollViewDidScroll(const std::shared_ptr<UIScrollView>& scrollView) {
  if (refreshHeaderView_) refreshHeaderView_->prRefreshScrollViewDidScroll(*scrollView);
  if (downRefresh_) downRefresh_->prRefreshScrollViewDidScroll(*scrollView);
}

void UIBaseView::scrollViewDidEndDraggingWillDecelerate(
    const std::shared_ptr<UIScrollView>& scrollView, bool) {
  if (refreshHeaderView_) refreshHeaderView_->prRefreshScrollViewDidEndDragging(*scrollView);
  if (downRefresh_) downRefresh_->prRefreshScrollViewDidEndDragging(*scrollView);
}

void UIBaseView::scrollViewDidEndDecelerating(const std::shared_ptr<UIScrollView>& scrollView) {
  // For example, content 1500 with offset 800 gives d = 700, which is below 1000, so the footer is
  // re-placed; labs also covers offsets past the content end.
  long d = long(scrollView->contentSize().height - scrollView->contentOffset().y);
  if (std::labs(d) < kNearEnd) resetMoveView();
}

void UIBaseView::prRefreshTableHeaderDidTriggerRefresh(PRRefreshTableHeaderView&) {
  if (!moreing_) reloadTableViewDataSource();
}

void UIBaseView::prMoreRefreshTableHeaderDidTriggerRefresh(PRRefreshTableHeaderView&) {
  if (!reloading_) reloadMoreTableViewDataSource();
}

std::optional<NSDateValue> UIBaseView::prRefreshTableHeaderDataSourceLastUpdated(
    PRRefreshTableHeaderView&) {
  // The last-updated date shown is always the current time.
  return NSDate::date();
}

NS_CLASS_IMPLEMENTATION(UIBaseView) {
  c.method("initView", &UIBaseView::initView);
  c.method("resetMoveView", &UIBaseView::resetMoveView);
}
