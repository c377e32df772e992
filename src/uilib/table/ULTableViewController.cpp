/*
 * Shows a model through a table, builds the table on first use with the style sheet's colours and
 * separators, and attaches a delegate and data source only while the model is showing. Loading,
 * error and empty views go into an overlay laid over the table, and an optional banner sits at its
 * bottom with a matching content inset. One cell at a time can slide aside to show a menu. Model
 * notifications pass through modelChanged, which asks the data source for the changed path and
 * animates that row or section, or reloads. The saved state holds the vertical scroll offset, and
 * keyboard events shrink and regrow the table's frame.
 */
#include "uilib/table/ULTableViewController.h"

#include <algorithm>

#include "Foundation/NSClass.h"
#include "UIKit/UIColor.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/screen/ULOrientation.h"
#include "uilib/style/ULStyleSheet.h"
#include "uilib/styledtext/ULTableView.h"
#include "uilib/table/ULTableViewDelegate.h"
#include "uilib/views/UIView+ULCategory.h"
#include "uilib/views/UIWindow+ULCategory.h"
#include "uilib/views/ULActivityLabel.h"
#include "uilib/views/ULErrorView.h"

namespace {

// Key of the vertical scroll offset in the saved state, written by persistView and read back by
// restoreView.
constexpr const char* kScrollOffsetYKey = "scrollOffsetY";
constexpr double kFadeOutDuration = 0.3;
constexpr double kBannerSlideDuration = 0.3;
constexpr double kMenuSlideDuration = 0.2;
// The activity label's look over a table: white, the table's own.
constexpr long kTableActivityStyle = 6;

// Reads a named style value by selector from the global sheet; with no sheet, callers get an empty
// Value.
Value sheetValue(const char* name) {
  auto sheet = ULStyleSheet::globalStyleSheet();
  return sheet ? sheet->performSelector(name) : Value();
}

// One source for the banner's height, so the table's bottom inset and the banner's frame in
// setTableBannerView always agree.
CGFloat bannerHeight() {
  return CGFloat(sheetValue("tableBannerViewHeight").doubleValue());
}

// Moves every subview of the content view but the menu sideways.
void slideContent(const std::shared_ptr<UIView>& content, const std::shared_ptr<UIView>& menu,
                  CGFloat dx) {
  auto subviews = content->subviews();
  for (auto& view : subviews) {
    // The menu sits at index 0, under the other subviews, and stays still while they move, so
    // sliding them uncovers it.
    if (view == menu) continue;
    CGRect frame = view->frame();
    frame.origin.x += dx;
    view->setFrame(frame);
  }
}

}  // namespace

// The orientation is taken at construction, so viewWillAppear reloads only after a later turn.
ULTableViewController::ULTableViewController(UITableViewStyle style)
    : tableViewStyle_(style), lastInterfaceOrientation_(ULCurrentOrientation()) {}

// Detached so the table makes no call through its delegate or data source once this controller is
// gone.
ULTableViewController::~ULTableViewController() {
  if (tableView_) {
    tableView_->setDelegate({});
    tableView_->setDataSource({});
  }
}

// ---- the table

std::shared_ptr<UITableView> ULTableViewController::tableView() {
  if (tableView_) return tableView_;
  auto container = view();
  // Loading the view makes the table.
  if (tableView_) return tableView_;
  // Fills the container's bounds and stretches with it; each style key is picked by the grouped or
  // plain style.
  auto table = std::make_shared<ULTableView>(container->bounds(), tableViewStyle_);
  table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  bool grouped = tableViewStyle_ == UITableViewStyle::Grouped;
  if (auto color =
          sheetValue(grouped ? "tableGroupedCellSeparatorColor" : "tablePlainCellSeparatorColor")
              .object<UIColor>())
    table->setSeparatorColor(color);
  table->setSeparatorStyle(UITableViewCellSeparatorStyle(
      sheetValue(grouped ? "tableGroupedCellSeparatorStyle" : "tablePlainCellSeparatorStyle")
          .intValue()));
  // The container takes the same background as the table.
  if (auto color = sheetValue(grouped ? "tableGroupedBackgroundColor" : "tablePlainBackgroundColor")
                       .object<UIColor>()) {
    table->setBackgroundColor(color);
    container->setBackgroundColor(color);
  }
  tableView_ = table;
  container->addSubview(table);
  return tableView_;
}

// Dropping the table also drops the banner and overlay, which only make sense over a table; with
// no table and no banner, setTableBannerView returns before it would build a new table.
void ULTableViewController::setTableView(std::shared_ptr<UITableView> tableView) {
  if (tableView == tableView_) return;
  tableView_ = std::move(tableView);
  if (!tableView_) {
    setTableBannerView(nullptr, false);
    setTableOverlayView(nullptr, false);
  }
}

// Clearing the delegate is enough: updateTableDelegate builds a new one, of the other height kind,
// only when the table has none.
void ULTableViewController::setVariableHeightRows(bool variable) {
  if (variable == variableHeightRows_) return;
  variableHeightRows_ = variable;
  if (tableView_) tableView_->setDelegate({});
}

// The table loses its data source until showModel gives it back; the model follows the data
// source's, or is null.
void ULTableViewController::setDataSource(std::shared_ptr<ULTableViewDataSource> dataSource) {
  if (dataSource == dataSource_) return;
  dataSource_ = std::move(dataSource);
  // No rows until the model display turns on.
  if (tableView_) tableView_->setDataSource({});
  setModel(dataSource_ ? dataSource_->model() : nullptr);
}

std::shared_ptr<UITableViewDelegate> ULTableViewController::createDelegate() {
  auto me = self<ULTableViewController>();
  if (variableHeightRows_) return std::make_shared<ULTableViewVarHeightDelegate>(me);
  return std::make_shared<ULTableViewDelegate>(me);
}

// The table holds its delegate weakly (delegate().lock()), so tableDelegate_ keeps the strong
// reference; a live delegate is left in place.
void ULTableViewController::updateTableDelegate() {
  auto table = tableView();
  if (table->delegate().lock()) return;
  tableDelegate_ = createDelegate();
  // Cleared first, so that the table reads the new delegate's answers afresh.
  table->setDelegate({});
  table->setDelegate(tableDelegate_);
}

std::string ULTableViewController::defaultTitleForLoading() {
  return ULLibraryLocalizedString("Loading...");
}

// Goes straight to the table, making it if the view is not loaded yet.
void ULTableViewController::setEditing(bool editing, bool animated) {
  tableView()->setEditing(editing, animated);
}

// ---- the state views and the overlay

void ULTableViewController::installStateView(std::shared_ptr<UIView>& slot,
                                             std::shared_ptr<UIView> view) {
  // Shared by the loading, error and empty setters: the old view leaves its superview, a new one
  // goes into the overlay (made if needed), and with none the overlay is dropped once nothing is
  // left in it.
  if (view == slot) return;
  if (slot) slot->removeFromSuperview();
  slot = std::move(view);
  if (slot) {
    addToOverlayView(slot);
  } else {
    resetOverlayView();
  }
}

void ULTableViewController::setLoadingView(std::shared_ptr<UIView> view) {
  installStateView(loadingView_, std::move(view));
}

void ULTableViewController::setErrorView(std::shared_ptr<UIView> view) {
  installStateView(errorView_, std::move(view));
}

void ULTableViewController::setEmptyView(std::shared_ptr<UIView> view) {
  installStateView(emptyView_, std::move(view));
}

void ULTableViewController::addToOverlayView(const std::shared_ptr<UIView>& view) {
  // Made on first use at the overlay rect, stretching in width and pinned to the top; each state
  // view then fills its bounds.
  if (!tableOverlayView_) {
    auto overlay = std::make_shared<UIView>(rectForOverlayView());
    overlay->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                 UIViewAutoresizingFlexibleBottomMargin);
    tableOverlayView_ = overlay;
    addSubviewOverTableView(overlay);
  }
  view->setFrame(tableOverlayView_->bounds());
  view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  tableOverlayView_->addSubview(view);
}

void ULTableViewController::resetOverlayView() {
  // An overlay still holding another state view stays.
  if (tableOverlayView_ && tableOverlayView_->subviews().empty()) {
    tableOverlayView_->removeFromSuperview();
    tableOverlayView_.reset();
  }
}

// The view is added after the table in the table's superview, so it draws above it; without a
// table, or a superview holding it, nothing is added.
void ULTableViewController::addSubviewOverTableView(const std::shared_ptr<UIView>& view) {
  if (!tableView_) return;
  if (auto container = tableView_->superview()) {
    const auto& subviews = container->subviews();
    if (std::find(subviews.begin(), subviews.end(), tableView_) != subviews.end())
      container->addSubview(view);
  }
}

// Fades to transparent over 0.3 s and then leaves its superview; both blocks hold the view until
// the animation ends.
void ULTableViewController::fadeOutView(const std::shared_ptr<UIView>& view) {
  UIView::animateWithDuration(
      kFadeOutDuration, [view] { view->setAlpha(0); },
      [view](bool) { view->removeFromSuperview(); });
}

// The old overlay fades or goes at once; the new one is sized to the table less the keyboard.
void ULTableViewController::setTableOverlayView(std::shared_ptr<UIView> view, bool animated) {
  if (view == tableOverlayView_) return;
  if (tableOverlayView_) {
    if (animated) {
      fadeOutView(tableOverlayView_);
    } else {
      tableOverlayView_->removeFromSuperview();
    }
  }
  tableOverlayView_ = std::move(view);
  if (tableOverlayView_) {
    tableOverlayView_->setFrame(rectForOverlayView());
    addSubviewOverTableView(tableOverlayView_);
  }
}

// The table's frame less any keyboard, or a zero rect without a table.
CGRect ULTableViewController::rectForOverlayView() {
  return tableView_ ? frameWithKeyboardSubtracted(*tableView_, 0) : CGRectZero;
}

// A strip of the banner's height at the bottom of the overlay rect: an overlay of 320 × 416 at the
// origin with a 30-high banner gives y 386, height 30.
CGRect ULTableViewController::rectForBannerView() {
  CGRect frame = rectForOverlayView();
  CGFloat height = bannerHeight();
  return CGRectMake(frame.origin.x, frame.origin.y + frame.size.height - height, frame.size.width,
                    height);
}

void ULTableViewController::layoutOverlayView() {
  if (tableOverlayView_) tableOverlayView_->setFrame(rectForOverlayView());
}

void ULTableViewController::layoutBannerView() {
  if (tableBannerView_) tableBannerView_->setFrame(rectForBannerView());
}

void ULTableViewController::setTableBannerView(std::shared_ptr<UIView> view, bool animated) {
  // A pending banner timer is cancelled on every call, even when the same banner is set again.
  if (bannerTimer_) {
    bannerTimer_->invalidate();
    bannerTimer_.reset();
  }
  if (view == tableBannerView_) return;
  if (tableBannerView_) {
    if (animated) {
      fadeOutView(tableBannerView_);
    } else {
      tableBannerView_->removeFromSuperview();
    }
  }
  tableBannerView_ = std::move(view);
  // Without a table and without a banner there is nothing to inset; otherwise the table is made if
  // needed.
  if (!tableView_ && !tableBannerView_) return;
  auto table = tableView();
  if (!tableBannerView_) {
    table->setContentInset(UIEdgeInsetsZero);
    table->setScrollIndicatorInsets(UIEdgeInsetsZero);
    return;
  }
  CGFloat height = bannerHeight();
  // The bottom inset lets the last rows scroll clear of the banner; the scroll indicators stop at
  // the same place.
  table->setContentInset(UIEdgeInsetsMake(0, 0, height, 0));
  table->setScrollIndicatorInsets(table->contentInset());
  tableBannerView_->setFrame(rectForBannerView());
  // Hit testing skips the banner, so touches on it fall through to the rows behind.
  tableBannerView_->setUserInteractionEnabled(false);
  tableBannerView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                        UIViewAutoresizingFlexibleTopMargin);
  addSubviewOverTableView(tableBannerView_);
  // Animated, the banner starts one height lower, below the overlay's bottom, and slides up to its
  // place over 0.3 s.
  if (animated) {
    auto banner = tableBannerView_;
    CGRect frame = banner->frame();
    frame.origin.y += height;
    banner->setFrame(frame);
    UIView::beginAnimations();
    UIView::setAnimationDuration(kBannerSlideDuration);
    UIView::setAnimationCurve(UIViewAnimationCurve::EaseOut);
    frame.origin.y -= height;
    banner->setFrame(frame);
    UIView::commitAnimations();
  }
}

// ---- the cell menu

void ULTableViewController::showMenu(std::shared_ptr<UIView> view,
                                     std::shared_ptr<UITableViewCell> cell, bool animated) {
  // An open menu always closes first, so passing a null view or cell only hides the current menu.
  hideMenu(true);
  if (!view || !cell) return;
  menuView_ = std::move(view);
  menuCell_ = std::move(cell);
  auto content = menuCell_->contentView();
  content->insertSubview(menuView_, 0);
  if (animated) {
    UIView::beginAnimations();
    UIView::setAnimationDuration(kMenuSlideDuration);
    UIView::setAnimationCurve(UIViewAnimationCurve::EaseIn);
  }
  // Every other subview moves left by the content's full width, uncovering the menu.
  slideContent(content, menuView_, -content->frame().size.width);
  if (animated) UIView::commitAnimations();
}

// The members are cleared at once, so a new showMenu can start while the old menu is still sliding
// back; it leaves its superview only after the slide.
void ULTableViewController::hideMenu(bool animated) {
  if (!menuView_) return;
  auto menu = std::move(menuView_);
  auto cell = std::move(menuCell_);
  auto content = cell->contentView();
  CGFloat width = content->frame().size.width;
  if (animated) {
    UIView::animateWithDuration(
        kMenuSlideDuration, [content, menu, width] { slideContent(content, menu, width); },
        [menu](bool) { menu->removeFromSuperview(); });
  } else {
    slideContent(content, menu, width);
    menu->removeFromSuperview();
  }
}

// Dragging the table closes any open menu.
void ULTableViewController::didBeginDragging() {
  hideMenu(true);
}

// Only objects with a non-empty URL from ULURLValue open anything, from this controller's view;
// other values are ignored.
void ULTableViewController::didSelectObject(const Value& object, const NSIndexPath&) {
  if (!object.isObject()) return;
  auto target = object.object();
  if (!target) return;
  std::string url = ULURLValue(*target);
  if (!url.empty()) ULOpenURLStringFromView(url, view());
}

// ---- the view's life

void ULTableViewController::loadView() {
  ULModelViewController::loadView();
  // The table exists as soon as the view is loaded.
  tableView();
}

// Everything built over the table is detached and dropped, so the next loadView builds the table,
// delegate and views again.
void ULTableViewController::viewDidUnload() {
  ULModelViewController::viewDidUnload();
  if (tableView_) {
    tableView_->setDelegate({});
    tableView_->setDataSource({});
  }
  tableDelegate_.reset();
  tableView_.reset();
  for (auto* slot : {&tableBannerView_, &tableOverlayView_, &loadingView_, &errorView_, &emptyView_,
                     &menuView_}) {
    if (*slot) (*slot)->removeFromSuperview();
    slot->reset();
  }
  if (menuCell_) menuCell_->removeFromSuperview();
  menuCell_.reset();
}

void ULTableViewController::viewWillAppear(bool animated) {
  ULModelViewController::viewWillAppear(animated);
  auto orientation = ULCurrentOrientation();
  auto table = tableView();
  // Same orientation: a ULTableView loses its highlighted label and takes the current shadow
  // setting.
  if (orientation == lastInterfaceOrientation_) {
    if (auto own = std::dynamic_pointer_cast<ULTableView>(table)) {
      own->setHighlightedLabel(nullptr);
      own->setShowShadows(showTableShadows_);
    }
  } else {
    // Turned while another screen was on top: the rows are laid out anew for the new width.
    lastInterfaceOrientation_ = orientation;
    table->reloadData();
  }
  // The selected row is deselected with the appearance's animation.
  if (clearsSelectionOnViewWillAppear_) {
    if (auto selected = table->indexPathForSelectedRow())
      table->deselectRowAtIndexPath(*selected, animated);
  }
}

void ULTableViewController::viewDidAppear(bool animated) {
  ULModelViewController::viewDidAppear(animated);
  // The indicators flash only when rows are on screen.
  if (isShowingModel() && tableView_) tableView_->flashScrollIndicators();
}

void ULTableViewController::viewWillDisappear(bool animated) {
  ULModelViewController::viewWillDisappear(animated);
  hideMenu(true);
}

// ---- the model

void ULTableViewController::createInterstitialModel() {
  // setDataSource then takes its model from this data source.
  setDataSource(std::make_shared<ULTableViewInterstitialDataSource>());
}

void ULTableViewController::invalidateModel() {
  ULModelViewController::invalidateModel();
  // The delegate is bound to the old model: a new one comes with the new model.
  if (tableView_) {
    tableView_->setDelegate({});
    updateTableDelegate();
  }
}

// No data source or no sections means nothing to show; a single section needs a row; two or more
// sections count as showable even when every one is empty.
bool ULTableViewController::canShowModel() {
  if (!dataSource_) return false;
  auto table = tableView();
  long sections = dataSource_->numberOfSectionsInTableView(table);
  if (sections == 0) return false;
  if (sections == 1) return dataSource_->tableViewNumberOfRowsInSection(table, 0) > 0;
  return true;
}

// The controller's update bracket and the table's open and close together.
void ULTableViewController::beginUpdates() {
  ULModelViewController::beginUpdates();
  tableView()->beginUpdates();
}

void ULTableViewController::endUpdates() {
  ULModelViewController::endUpdates();
  tableView()->endUpdates();
}

void ULTableViewController::didLoadModel(bool firstTime) {
  ULModelViewController::didLoadModel(firstTime);
  // The data source hears of the loaded model after the base class has handled it.
  if (dataSource_) dataSource_->tableViewDidLoadModel(tableView());
}

void ULTableViewController::didShowModel(bool firstTime) {
  ULModelViewController::didShowModel(firstTime);
  // The first showing flashes here only when the view is not appearing; viewDidAppear covers the
  // appearing case.
  if (!isViewAppearing() && firstTime) tableView()->flashScrollIndicators();
}

// With its data source detached, the reload leaves the table without rows, under the error or
// empty view.
void ULTableViewController::clearRows() {
  auto table = tableView();
  table->setDataSource({});
  table->reloadData();
}

void ULTableViewController::showModel(bool show) {
  hideMenu(true);
  auto table = tableView();
  if (show) {
    // The delegate is set before the data source, so the reload that follows reads both.
    updateTableDelegate();
    table->setDataSource(dataSource_);
  } else {
    table->setDataSource({});
  }
  table->reloadData();
}

void ULTableViewController::showLoading(bool show) {
  if (!show) {
    setLoadingView(nullptr);
    return;
  }
  auto m = model();
  // A reload over rows that show keeps them, without a loading view.
  if (m && m->isLoaded() && canShowModel()) return;
  // An empty title means no loading view at all.
  std::string title = dataSource_ ? dataSource_->titleForLoading(false) : defaultTitleForLoading();
  if (title.empty()) return;
  // A zero frame is enough: addToOverlayView gives it the overlay's bounds.
  auto label = std::make_shared<ULActivityLabel>(CGRectZero, kTableActivityStyle, title);
  label->setBackgroundColor(tableView()->backgroundColor());
  setLoadingView(label);
}

std::shared_ptr<UIView> ULTableViewController::errorViewWith(
    const std::string& title, const std::string& subtitle, const std::shared_ptr<UIImage>& image) {
  // With nothing to show, null is returned, and the setter just clears its slot.
  if (title.empty() && subtitle.empty() && !image) return nullptr;
  auto view = std::make_shared<ULErrorView>(title, subtitle, image);
  view->setBackgroundColor(tableView()->backgroundColor());
  return view;
}

void ULTableViewController::showError(bool show) {
  if (!show) {
    setErrorView(nullptr);
    return;
  }
  auto m = model();
  // A failed reload keeps the rows it would have replaced.
  if (m && m->isLoaded() && canShowModel()) return;
  // Without a data source every text and the image stay empty, so no error view is made.
  const auto& error = modelError();
  std::string title, subtitle;
  std::shared_ptr<UIImage> image;
  if (dataSource_) {
    title = dataSource_->titleForError(error);
    subtitle = dataSource_->subtitleForError(error);
    image = dataSource_->imageForError(error);
  }
  setErrorView(errorViewWith(title, subtitle, image));
  clearRows();
}

void ULTableViewController::showEmpty(bool show) {
  if (!show) {
    setEmptyView(nullptr);
    return;
  }
  std::string title, subtitle;
  std::shared_ptr<UIImage> image;
  if (dataSource_) {
    title = dataSource_->titleForEmpty();
    subtitle = dataSource_->subtitleForEmpty();
    image = dataSource_->imageForEmpty();
  }
  // The rows are cleared after the empty view is in place, as for an error.
  setEmptyView(errorViewWith(title, subtitle, image));
  clearRows();
}

void ULTableViewController::modelChanged(const std::shared_ptr<ULModel>& model, const Value& object,
                                         const NSIndexPath& indexPath, Change change) {
  // Only this controller's own model counts, once created; while rows are hidden, refresh runs
  // instead of a row change.
  if (!isModelCreated() || model != this->model()) return;
  if (!isShowingModel()) {
    refresh();
    return;
  }
  if (!dataSource_) return;
  auto table = tableView();
  std::optional<ULTableViewDataSource::ChangedPath> answer;
  switch (change) {
    case Change::Update:
      answer = dataSource_->tableViewWillUpdateObject(table, object, indexPath);
      break;
    case Change::Insert:
      answer = dataSource_->tableViewWillInsertObject(table, object, indexPath);
      break;
    case Change::Delete:
      answer = dataSource_->tableViewWillRemoveObject(table, object, indexPath);
      break;
  }
  // A data source that does not follow model changes leaves the table as it is.
  if (!answer) return;
  const ULTableViewDataSource::ChangedPath& path = *answer;
  // An empty path from the data source means the change cannot be placed, so the whole table
  // reloads.
  if (!path) {
    table->reloadData();
    return;
  }
  // Deleted rows leave to the left; updated and inserted ones come from the top.
  const auto animation =
      change == Change::Delete ? UITableViewRowAnimation::Left : UITableViewRowAnimation::Top;
  if (!path->row) {
    // A whole section.
    const std::vector<long> sections{path->section};
    // For example, an insert with section 2 and no row inserts section 2 as a whole.
    if (change == Change::Update)
      table->reloadSections(sections, animation);
    else if (change == Change::Insert)
      table->insertSections(sections, animation);
    else
      table->deleteSections(sections, animation);
  } else {
    // A path with row 3 in section 1 touches just that one row.
    const std::vector<NSIndexPath> rows{NSIndexPath::indexPathForRow(*path->row, path->section)};
    if (change == Change::Update)
      table->reloadRowsAtIndexPaths(rows, animation);
    else if (change == Change::Insert)
      table->insertRowsAtIndexPaths(rows, animation);
    else
      table->deleteRowsAtIndexPaths(rows, animation);
  }
  // The view is marked stale after each animated change.
  invalidateView();
}

void ULTableViewController::modelDidUpdateObject(const std::shared_ptr<ULModel>& model,
                                                 const Value& object,
                                                 const NSIndexPath& indexPath) {
  modelChanged(model, object, indexPath, Change::Update);
}

void ULTableViewController::modelDidInsertObject(const std::shared_ptr<ULModel>& model,
                                                 const Value& object,
                                                 const NSIndexPath& indexPath) {
  modelChanged(model, object, indexPath, Change::Insert);
}

void ULTableViewController::modelDidDeleteObject(const std::shared_ptr<ULModel>& model,
                                                 const Value& object,
                                                 const NSIndexPath& indexPath) {
  modelChanged(model, object, indexPath, Change::Delete);
}

// ---- saved state

bool ULTableViewController::persistView(const ValueDictionary& state) {
  // Only the vertical offset is kept, and only when there is both a state dictionary and a table.
  if (state && tableView_)
    state->setObject(Value(double(tableView_->contentOffset().y)), kScrollOffsetYKey);
  return ULModelViewController::persistView(state);
}

void ULTableViewController::restoreView(const ValueDictionary& state) {
  if (!state) return;
  CGFloat y = CGFloat(state->objectForKey(kScrollOffsetYKey).doubleValue());
  // A zero or missing offset leaves the table where it is.
  if (y == 0) return;
  auto table = tableView();
  // For example, content 1000 high in a table 400 high caps a saved 800 at 600.
  y = std::min(y, table->contentSize().height - table->bounds().size.height);
  // Content shorter than the table stays at its top.
  y = std::max<CGFloat>(y, 0);
  table->setContentOffset(CGPointMake(0, y));
}

// ---- the keyboard

void ULTableViewController::keyboardDidAppear(bool animated, CGRect bounds) {
  // The table loses the keyboard's height, the first responder scrolls into view, and the overlay
  // and banner follow the shortened frame.
  ULModelViewController::keyboardDidAppear(animated, bounds);
  auto table = tableView();
  CGRect frame = table->frame();
  frame.size.height -= bounds.size.height;
  table->setFrame(frame);
  scrollFirstResponderIntoView(table);
  layoutOverlayView();
  layoutBannerView();
}

void ULTableViewController::keyboardWillDisappear(bool animated, CGRect bounds) {
  ULModelViewController::keyboardWillDisappear(animated, bounds);
  if (!tableView_) return;
  CGRect previous = tableView_->frame();
  CGRect frame = previous;
  frame.size.height += bounds.size.height;
  tableView_->setFrame(frame);
  // The regrown table may not be taller than the controller's view: a table already 460 high in a
  // 460 view, growing by 216, keeps its old frame.
  if (frame.size.height > view()->bounds().size.height) tableView_->setFrame(previous);
}

void ULTableViewController::keyboardDidDisappear(bool animated, CGRect bounds) {
  ULModelViewController::keyboardDidDisappear(animated, bounds);
  // With the keyboard gone, the overlay and banner take the full table frame again.
  layoutOverlayView();
  layoutBannerView();
}

NS_CLASS_IMPLEMENTATION(ULTableViewController) {}
