/*
 * Implements the table delegates. The base turns a tap on a row's object into opening a URL,
 * calling the item's selector or loading a next page, and then reports the tap to the controller.
 * It also pauses the main request queue from the start of a drag or scroll-to-top until scrolling
 * ends. The variable-height delegate asks the library data source for each row's object and cell
 * class, and the grouped one sizes section headers by whether the section has a title. The
 * network-enabled delegate is built by create(), which attaches a refresh header and a scroll
 * footer to the controller's table and registers for the model's load events; scroll callbacks
 * start loads, and the model callbacks then update the header status, content inset and footer
 * spinner.
 */
#include "uilib/table/ULTableViewDelegate.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSNotificationCenter.h"
#include "UIKit/UIColor.h"
#include "core/NotificationNames.h"
#include "uilib/model/ULURLRequestModel.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/network/ULURLRequestQueue.h"
#include "uilib/style/ULStyleSheet.h"
#include "uilib/styledtext/ULStyledTextLabel.h"
#include "uilib/table/ULTableItemCell.h"
#include "uilib/table/ULTableViewController.h"
#include "uilib/table/ULTableViewDataSource.h"
#include "uilib/views/ULTableHeaderView.h"

namespace {

// The request cache policies a load asks for.
constexpr int kDefaultCachePolicy = 7;  // memory, disk, network
constexpr int kNetworkOnly = 4;
constexpr double kInsetOnStartDuration = 0.2;
constexpr double kInsetBackDuration = 0.3;

// Returns an empty Value when there is no global style sheet; otherwise whatever the sheet's
// method of that name returns.
Value styleSheetValue(const char* name) {
  auto sheet = ULStyleSheet::globalStyleSheet();
  return sheet ? sheet->performSelector(name) : Value();
}

// Null when the table's data source is gone or is not a library data source.
std::shared_ptr<ULTableViewDataSource> libraryDataSource(const std::shared_ptr<UITableView>& t) {
  return std::dynamic_pointer_cast<ULTableViewDataSource>(t->dataSource().lock());
}

// Returns an empty Value without a library data source, and objectOfKind maps that to null for
// every kind.
Value objectAt(const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  auto source = libraryDataSource(table);
  return source ? source->tableViewObjectForRowAtIndexPath(table, indexPath) : Value();
}

template <class T>
std::shared_ptr<T> objectOfKind(const Value& value) {
  return value.isObject() ? std::dynamic_pointer_cast<T>(value.object()) : nullptr;
}

// Each suspend below is matched by a resume on one of the scroll-ending callbacks.
void suspendRequests(bool suspended) {
  ULURLRequestQueue::mainQueue()->setSuspended(suspended);
}

}  // namespace

// ---- ULTableViewDelegate

ULTableViewDelegate::ULTableViewDelegate(const std::shared_ptr<ULTableViewController>& controller)
    : controller_(controller) {}

std::shared_ptr<UIView> ULTableViewDelegate::tableViewViewForHeaderInSection(
    const std::shared_ptr<UITableView>& table, long section) {
  // Grouped tables, a missing tint color, a gone data source or an empty title all answer null,
  // leaving the header to the table.
  if (table->style() != UITableViewStyle::Plain) return nullptr;
  if (!styleSheetValue("tableHeaderTintColor").object<UIColor>()) return nullptr;
  auto source = table->dataSource().lock();
  if (!source) return nullptr;
  std::string title = source->tableViewTitleForHeaderInSection(table, section);
  if (title.empty()) return nullptr;
  // Headers are cached per title, so two sections with the same title get the same view object.
  if (auto found = headers_.find(title); found != headers_.end()) {
    // It may have faded out as its section scrolled away.
    found->second->setAlpha(1);
    return found->second;
  }
  auto header = std::make_shared<ULTableHeaderView>(title);
  headers_.emplace(title, header);
  return header;
}

void ULTableViewDelegate::tableViewDidSelectRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  // Holds this delegate alive for the whole call, in case opening a URL or calling the item's
  // selector drops the controller's reference to it.
  auto keep = shared_from_this();
  Value object = objectAt(table, indexPath);
  auto controller = controller_.lock();
  // Button and more-button handling happens only for linked items; any other object goes straight
  // to didSelectObject.
  if (auto item = objectOfKind<ULTableLinkedItem>(object)) {
    // The URL wins when it is set and accepted; the selector runs only when the URL is empty or
    // refused and the item's delegate is still alive.
    if (!item->URL().empty() && controller && controller->shouldOpenURL(item->URL())) {
      ULOpenURLStringFromView(item->URL(), table);
    } else if (item->delegate().lock() && item->selector()) {
      item->selector()(object);
    }
    if (objectOfKind<ULTableButton>(object)) {
      table->deselectRowAtIndexPath(indexPath, true);
    } else if (auto more = objectOfKind<ULTableMoreButton>(object)) {
      // Shows loading on the item and its cell before the load starts; the cell cast fails when
      // the row is not on screen.
      more->setIsLoading(true);
      if (auto cell = std::dynamic_pointer_cast<ULTableMoreButtonCell>(
              table->cellForRowAtIndexPath(indexPath)))
        cell->setAnimating(true);
      table->deselectRowAtIndexPath(indexPath, true);
      // The item's own model comes first and the controller's model is the fallback; with neither,
      // nothing loads.
      auto model = more->model();
      if (!model && controller) model = controller->model();
      if (model) model->load(kDefaultCachePolicy, true);
    }
  }
  // Runs for every tap, even after a URL opened or a load started, and passes an empty object when
  // the data source gives none.
  if (controller) controller->didSelectObject(object, indexPath);
}

void ULTableViewDelegate::tableViewAccessoryButtonTappedForRowWithIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  // Only a linked item with a non-empty accessory URL that the controller accepts does anything.
  auto item = objectOfKind<ULTableLinkedItem>(objectAt(table, indexPath));
  auto controller = controller_.lock();
  if (item && !item->accessoryURL().empty() && controller &&
      controller->shouldOpenURL(item->accessoryURL()))
    ULOpenURLStringFromView(item->accessoryURL(), table);
}

bool ULTableViewDelegate::scrollViewShouldScrollToTop(const std::shared_ptr<UIScrollView>&) {
  suspendRequests(true);
  return true;
}

void ULTableViewDelegate::scrollViewDidScrollToTop(const std::shared_ptr<UIScrollView>&) {
  suspendRequests(false);
}

void ULTableViewDelegate::scrollViewWillBeginDragging(const std::shared_ptr<UIScrollView>& view) {
  suspendRequests(true);
  if (auto controller = controller_.lock()) controller->didBeginDragging();
  if (auto table = std::dynamic_pointer_cast<ULTableView>(view)) {
    // Clears any styled-label link highlight so it does not stay lit while scrolling.
    if (auto label = table->highlightedLabel()) label->setHighlightedNode(nullptr);
    table->setHighlightedLabel(nullptr);
  }
}

void ULTableViewDelegate::scrollViewDidEndDraggingWillDecelerate(
    const std::shared_ptr<UIScrollView>&, bool decelerate) {
  // With deceleration the queue stays suspended until scrollViewDidEndDecelerating.
  if (!decelerate) suspendRequests(false);
  if (auto controller = controller_.lock()) controller->didEndDragging();
}

void ULTableViewDelegate::scrollViewDidEndDecelerating(const std::shared_ptr<UIScrollView>&) {
  suspendRequests(false);
}

void ULTableViewDelegate::scrollViewDidScroll(const std::shared_ptr<UIScrollView>&) {
  auto controller = controller_.lock();
  // Any scroll or touch on the table dismisses an open cell menu, animated.
  if (controller && controller->menuView()) controller->hideMenu(true);
}

void ULTableViewDelegate::tableViewTouchesBegan(UITableView&, const UITouchSet&, UIEvent*) {
  auto controller = controller_.lock();
  if (controller && controller->menuView()) controller->hideMenu(true);
}

// ---- the variable heights

CGFloat ULTableViewVarHeightDelegate::tableViewHeightForRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  auto source = libraryDataSource(table);
  // Without a library data source there is no object or cell class to ask, so the answer is -1.
  if (!source) return -1;
  Value object = source->tableViewObjectForRowAtIndexPath(table, indexPath);
  return ULTableCellRowHeight(source->tableViewCellClassForObject(table, object), *table, object);
}

CGFloat ULTableViewGroupedVarHeightDelegate::tableViewHeightForHeaderInSection(
    const std::shared_ptr<UITableView>& table, long section) {
  auto source = table->dataSource().lock();
  // Any data source works here: a non-empty title gives 35, otherwise 1, so a flat sectioned
  // source's untitled section gets 1.
  bool titled = source && !source->tableViewTitleForHeaderInSection(table, section).empty();
  return titled ? kGroupedTitledHeaderHeight : kGroupedUntitledHeaderHeight;
}

// ---- drag to refresh and infinite scroll

ULTableViewNetworkEnabledDelegate::ULTableViewNetworkEnabledDelegate(
    const std::shared_ptr<ULTableViewController>& controller, bool dragRefresh, bool infiniteScroll)
    : ULTableViewVarHeightDelegate(controller),
      dragRefreshEnabled_(dragRefresh),
      infiniteScrollEnabled_(infiniteScroll) {}

std::shared_ptr<ULTableViewNetworkEnabledDelegate> ULTableViewNetworkEnabledDelegate::create(
    const std::shared_ptr<ULTableViewController>& controller, bool dragRefresh,
    bool infiniteScroll) {
  // attach() needs the object already owned by a shared_ptr, because it registers a shared
  // reference to itself with the model.
  auto delegate =
      std::make_shared<ULTableViewNetworkEnabledDelegate>(controller, dragRefresh, infiniteScroll);
  delegate->attach();
  return delegate;
}

std::shared_ptr<ULTableViewDragRefreshDelegate> ULTableViewDragRefreshDelegate::create(
    const std::shared_ptr<ULTableViewController>& controller) {
  auto delegate = std::make_shared<ULTableViewDragRefreshDelegate>(controller);
  delegate->attach();
  return delegate;
}

// Without a controller nothing is set up: no table, header, footer or model.
void ULTableViewNetworkEnabledDelegate::attach() {
  auto controller = this->controller();
  if (!controller) return;
  auto table = controller->tableView();
  // Kept weakly so the delegate does not keep its table alive; later callbacks check that it still
  // exists.
  table_ = table;
  CGRect bounds = table->bounds();
  if (dragRefreshEnabled_) {
    // As tall as the table, just above the content's top: pulling down reveals it.
    headerView_ = std::make_shared<ULTableHeaderDragRefreshView>(
        CGRectMake(0, -bounds.size.height, bounds.size.width, bounds.size.height));
    headerView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    headerView_->setBackgroundColor(
        styleSheetValue("tableRefreshHeaderBackgroundColor").object<UIColor>());
    headerView_->setStatus(ULTableHeaderDragRefreshPullToReload);
    table->addSubview(headerView_);
  }
  // The model is captured once; a model the controller gets later is not followed.
  model_ = controller->model();
  if (model_) {
    std::shared_ptr<ULModelDelegate> me = self<ULTableViewNetworkEnabledDelegate>();
    model_->delegates().addObject(me);
  }
  if (dragRefreshEnabled_) {
    // A URL request model that has loaded before shows its last load time from the start.
    if (auto timed = std::dynamic_pointer_cast<ULURLRequestModel>(model_);
        timed && timed->loadedTime())
      headerView_->setUpdateDate(timed->loadedTime());
  }
  if (infiniteScrollEnabled_) {
    footerView_ = std::make_shared<ULTableFooterInfiniteScrollView>(
        CGRectMake(0, 0, bounds.size.width, kFooterHeight));
    footerView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    table->setTableFooterView(footerView_);
  }
}

ULTableViewNetworkEnabledDelegate::~ULTableViewNetworkEnabledDelegate() {
  auto table = table_.lock();
  // Removes the footer only while the table still shows this delegate's own footer, leaving any
  // other footer in place.
  if (table && footerView_ && table->tableFooterView() == footerView_)
    table->setTableFooterView(nullptr);
  // Our own entry has expired by now; removing drops it with any other dead one.
  if (model_) model_->delegates().removeObject(std::shared_ptr<ULModelDelegate>());
  if (headerView_) headerView_->removeFromSuperview();
}

void ULTableViewNetworkEnabledDelegate::scrollViewDidScroll(
    const std::shared_ptr<UIScrollView>& scrollView) {
  ULTableViewVarHeightDelegate::scrollViewDidScroll(scrollView);
  CGFloat y = scrollView->contentOffset().y;
  bool loading = model_ && model_->isLoading();
  if (dragRefreshEnabled_) {
    if (scrollView->isDragging() && !loading) {
      // With the -65 threshold: y = -30 shows pull, y = -70 shows release, and exactly -65 leaves
      // the status unchanged.
      if (y > kDragThreshold && y < 0) {
        headerView_->setStatus(ULTableHeaderDragRefreshPullToReload);
      } else if (y < kDragThreshold) {
        headerView_->setStatus(ULTableHeaderDragRefreshReleaseToReload);
      }
    }
    // While the model loads the header stays in view above the rows.
    if (loading) {
      // Once scrolled into the rows the inset is dropped so rows are not pushed down; above the
      // top it stays 60 to keep the header in view.
      scrollView->setContentInset(y >= 0 ? UIEdgeInsetsZero
                                         : UIEdgeInsetsMake(kRefreshInset, 0, 0, 0));
    }
  }
  if (infiniteScrollEnabled_ && model_ && !loading) {
    // The share of the scrollable range passed: content 1000 high in a 400-high table at y = 300
    // gives 300/600 = 0.5, which is not above one half; y = 301 loads.
    CGFloat ratio = y / (scrollView->contentSize().height - scrollView->bounds().size.height);
    // Content no taller than the table divides by zero or less: all of it counts as seen.
    if (!(ratio < 1)) {
      ratio = 1;
    } else if (ratio < 0) {
      ratio = 0;
    }
    auto controller = this->controller();
    // A controller answer overrides the 0.5 threshold either way; with no controller or no answer
    // the threshold decides.
    auto answer = controller ? controller->shouldLoadAtScrollRatio(ratio) : std::nullopt;
    if (answer ? *answer : ratio > kLoadMoreRatio) {
      // Keeps this delegate alive in case the load's callbacks drop the controller's reference to
      // it.
      auto keep = self<ULTableViewNetworkEnabledDelegate>();
      model_->load(kDefaultCachePolicy, true);
      if (footerView_) footerView_->setLoading(true);
    }
  }
}

void ULTableViewNetworkEnabledDelegate::scrollViewDidEndDraggingWillDecelerate(
    const std::shared_ptr<UIScrollView>& scrollView, bool decelerate) {
  ULTableViewVarHeightDelegate::scrollViewDidEndDraggingWillDecelerate(scrollView, decelerate);
  if (!dragRefreshEnabled_ || !model_) return;
  // The loading check keeps a release during a load from starting a second one.
  if (scrollView->contentOffset().y <= kDragThreshold && !model_->isLoading()) {
    auto keep = self<ULTableViewNetworkEnabledDelegate>();
    NSNotificationCenter::defaultCenter()->postNotificationName(kDragRefreshTableReload);
    // Observers of the notification run before this load is started.
    model_->load(kNetworkOnly, false);
  }
}

void ULTableViewNetworkEnabledDelegate::insetBack() {
  auto table = table_.lock();
  if (!table) return;
  // Animates back to no inset over 0.3 seconds after a finished, failed or cancelled load.
  UIView::animateWithDuration(kInsetBackDuration,
                              [table] { table->setContentInset(UIEdgeInsetsZero); });
}

void ULTableViewNetworkEnabledDelegate::modelDidStartLoad(const std::shared_ptr<ULModel>&) {
  if (!dragRefreshEnabled_) return;
  headerView_->setStatus(ULTableHeaderDragRefreshLoading);
  auto table = table_.lock();
  if (!table) return;
  UIView::animateWithDuration(kInsetOnStartDuration, [table] {
    // Only a table pulled above its top is inset: an offset of -80 gets the 60 inset, while an
    // offset of 0 or a scrolled position gets none.
    if (table->contentOffset().y < 0)
      table->setContentInset(UIEdgeInsetsMake(kRefreshInset, 0, 0, 0));
  });
}

void ULTableViewNetworkEnabledDelegate::modelDidFinishLoad(const std::shared_ptr<ULModel>&) {
  if (dragRefreshEnabled_) {
    headerView_->setStatus(ULTableHeaderDragRefreshPullToReload);
    insetBack();
    // The update date is the URL model's load time, or the current time for any other model.
    if (auto timed = std::dynamic_pointer_cast<ULURLRequestModel>(model_)) {
      headerView_->setUpdateDate(timed->loadedTime());
    } else {
      headerView_->setCurrentDate();
    }
  }
  if (infiniteScrollEnabled_ && footerView_) footerView_->setLoading(false);
}

void ULTableViewNetworkEnabledDelegate::modelDidFailLoadWithError(const std::shared_ptr<ULModel>&,
                                                                  const NSErrorPtr&) {
  if (!dragRefreshEnabled_) return;
  // Failure and cancel reset the header as a finish does, but leave the date and the footer as
  // they were.
  headerView_->setStatus(ULTableHeaderDragRefreshPullToReload);
  insetBack();
}

void ULTableViewNetworkEnabledDelegate::modelDidCancelLoad(const std::shared_ptr<ULModel>&) {
  if (!dragRefreshEnabled_) return;
  headerView_->setStatus(ULTableHeaderDragRefreshPullToReload);
  insetBack();
}

NS_CLASS_IMPLEMENTATION(ULTableViewDelegate) {}
NS_CLASS_IMPLEMENTATION(ULTableViewPlainDelegate) {}
NS_CLASS_IMPLEMENTATION(ULTableViewVarHeightDelegate) {}
NS_CLASS_IMPLEMENTATION(ULTableViewPlainVarHeightDelegate) {}
NS_CLASS_IMPLEMENTATION(ULTableViewGroupedVarHeightDelegate) {}
NS_CLASS_IMPLEMENTATION(ULTableViewNetworkEnabledDelegate) {}
NS_CLASS_IMPLEMENTATION(ULTableViewDragRefreshDelegate) {}
