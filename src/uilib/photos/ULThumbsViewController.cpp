/*
 * Runs a thumbnail grid of a photo source as a table controller and acts as the delegate of every
 * thumbnail row. The photo source drives the title and a freshly built data source. The table's
 * top inset follows how far the bars cover it, and is recomputed on load, on appearing and on
 * rotation. Thumbnail loading is resumed when the grid appears and suspended when it disappears. A
 * touched thumbnail goes to the grid's delegate first, then opens by URL through the navigator or
 * by pushing a photo browser.
 */
#include "uilib/photos/ULThumbsViewController.h"

#include <algorithm>

#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIColor.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/photos/ULPhotoViewController.h"
#include "uilib/screen/ULOrientation.h"
#include "uilib/style/ULStyleSheet.h"

namespace {

// 79 is the row cell's default 75-point thumbnail plus its 4-point gap.
constexpr CGFloat kRowHeight = 79;
constexpr CGFloat kGapBelowBar = 4;
constexpr const char* kDelegateKey = "delegate";

}  // namespace

ULThumbsViewController::ULThumbsViewController() {
  setStatusBarStyle(1);
  setNavigationBarStyle(2);
  setNavigationBarTintColor(nullptr);
  setWantsFullScreenLayout(true);
}

ULThumbsViewController::~ULThumbsViewController() = default;

std::shared_ptr<ULThumbsViewControllerDelegate> ULThumbsViewController::delegateInQuery(
    const ValueDictionary& query) {
  // A null query, a non-object value or an object that is not a delegate all give nullptr.
  if (!query) return nullptr;
  Value delegate = query->objectForKey(kDelegateKey);
  return delegate.isObject()
             ? std::dynamic_pointer_cast<ULThumbsViewControllerDelegate>(delegate.object())
             : nullptr;
}

std::shared_ptr<ULThumbsViewController> ULThumbsViewController::initWithQuery(
    const ValueDictionary& query) {
  auto controller = std::make_shared<ULThumbsViewController>();
  if (auto delegate = delegateInQuery(query)) controller->setDelegate(delegate);
  return controller;
}

void ULThumbsViewController::setPhotoSource(const std::shared_ptr<ULPhotoSource>& photoSource) {
  // The same source returns early, so the rows' data source is not rebuilt for nothing.
  if (photoSource == photoSource_) return;
  photoSource_ = photoSource;
  setTitle(photoSource_ ? photoSource_->title() : std::string());
  // Uses shared_from_this, so the controller must already be held by a shared_ptr.
  setDataSource(createDataSource());
}

void ULThumbsViewController::setDelegate(
    const std::weak_ptr<ULThumbsViewControllerDelegate>& delegate) {
  delegate_ = delegate;
  // An expired or empty delegate leaves the bar buttons as they were; it never takes "Done" away.
  if (!delegate.lock()) return;
  // The grid closes with "Done", not by going back.
  navigationItem()->setLeftBarButtonItem(
      std::make_shared<UIBarButtonItem>(std::make_shared<UIView>()));
  // weakSelf keeps the button from holding the controller alive.
  navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
      ULLibraryLocalizedString("Done"), UIBarButtonItemStyle::Bordered,
      selector(weakSelf<ULThumbsViewController>(),
               &ULThumbsViewController::removeFromSupercontroller, "removeFromSupercontroller")));
}

void ULThumbsViewController::removeFromSupercontroller() {
  ULRemoveFromSupercontroller(*this);
}

std::shared_ptr<ULThumbsDataSource> ULThumbsViewController::createDataSource() {
  // The controller itself is the rows' cell delegate; the casts walk down to it and then up to
  // that base.
  return std::make_shared<ULThumbsDataSource>(
      photoSource_, std::static_pointer_cast<ULThumbsTableViewCellDelegate>(
                        std::static_pointer_cast<ULThumbsViewController>(shared_from_this())));
}

std::shared_ptr<ULPhotoViewController> ULThumbsViewController::createPhotoViewController() {
  return std::make_shared<ULPhotoViewController>();
}

std::string ULThumbsViewController::URLForPhoto(const std::shared_ptr<ULPhoto>& photo) {
  // An empty URL sends the selection to the push path instead of the navigator.
  return photo ? ULURLValueWithName(*photo, "ULPhotoViewController") : std::string();
}

// ---- the view

void ULThumbsViewController::loadView() {
  ULTableViewController::loadView();
  auto table = tableView();
  table->setRowHeight(kRowHeight);
  table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  table->setBackgroundColor(
      ULStyleSheet::globalStyleSheet()->performSelector("backgroundColor").object<UIColor>());
  table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
  // The view is not yet on screen here, so the overlap is a full-screen guess corrected in
  // viewDidAppear.
  updateTableLayout();
}

CGFloat ULThumbsViewController::barOverlap() {
  auto table = tableView();
  CGFloat top = 0;
  // Until the grid is on screen it is taken to fill the screen, as its full-screen layout asks.
  if (auto parent = table->superview(); parent && table->window())
    top = parent->convertPointToView(table->frame().origin, nullptr).y;
  // Portrait example: status bar 20 gives a bar bottom of 64; a table at y 0 is covered by 64, a
  // table at y 64 by 0, and one lower still is clamped to 0.
  return std::max<CGFloat>(0, ULNavigationBarBottom() - top);
}

void ULThumbsViewController::updateTableLayout() {
  auto table = tableView();
  CGFloat overlap = barOverlap();
  // A grid at rest at its top stays at its top: its first row just below the bar.
  bool atTop = table->contentOffset().y == -table->contentInset().top;
  // With an overlap of 64 the first row starts at 68 while the scroll indicators stop at 64.
  table->setContentInset(UIEdgeInsetsMake(overlap + kGapBelowBar, 0, 0, 0));
  table->setScrollIndicatorInsets(UIEdgeInsetsMake(overlap, 0, 0, 0));
  if (atTop) table->setContentOffset({table->contentOffset().x, -(overlap + kGapBelowBar)});
}

void ULThumbsViewController::viewDidAppear(bool animated) {
  ULTableViewController::viewDidAppear(animated);
  // Now on screen: where the bar really ends over the grid.
  updateTableLayout();
  suspendLoadingThumbnails(false);
}

void ULThumbsViewController::viewDidDisappear(bool animated) {
  // Suspended before the superclass runs, so no picture load continues while off screen.
  suspendLoadingThumbnails(true);
  ULTableViewController::viewDidDisappear(animated);
}

void ULThumbsViewController::suspendLoadingThumbnails(bool suspended) {
  // Checking isViewLoaded first keeps tableView() from loading the view; with no loaded photo
  // there are no thumbnails to pause.
  if (!photoSource_ || photoSource_->maxPhotoIndex() < 0 || !isViewLoaded()) return;
  for (auto& cell : tableView()->visibleCells())
    if (auto thumbs = std::dynamic_pointer_cast<ULThumbsTableViewCell>(cell))
      thumbs->suspendLoading(suspended);
}

void ULThumbsViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation orientation) {
  ULTableViewController::didRotateFromInterfaceOrientation(orientation);
  updateTableLayout();
  // Rebuilding every row lets the cells take the column count for the new orientation.
  tableView()->reloadData();
}

bool ULThumbsViewController::shouldAutorotateToInterfaceOrientation(
    UIInterfaceOrientation orientation) {
  return ULOrientationIsSupported(orientation);
}

CGRect ULThumbsViewController::rectForOverlayView() {
  CGRect rect = ULTableViewController::rectForOverlayView();
  if (!isViewLoaded()) return rect;
  CGFloat overlap = barOverlap();
  rect.origin.y += overlap;
  // The overlay starts below the bars; a height smaller than the overlap clamps to 0.
  rect.size.height = std::max<CGFloat>(0, rect.size.height - overlap);
  return rect;
}

// ---- the model

void ULThumbsViewController::didRefreshModel() {
  ULTableViewController::didRefreshModel();
  // The source's title can change once it has loaded, so it is read again.
  setTitle(photoSource_ ? photoSource_->title() : std::string());
}

// ---- state

bool ULThumbsViewController::persistView(const ValueDictionary& state) {
  // Only a delegate that is a view controller the navigator has a nonempty path for is saved, and
  // only as that path.
  auto delegate = std::dynamic_pointer_cast<UIViewController>(delegate_.lock());
  auto navigator = ULBaseNavigator::globalNavigator();
  if (delegate && navigator) {
    std::string path = navigator->pathForObject(delegate);
    if (!path.empty()) state->setObject(Value(path), kDelegateKey);
  }
  return ULTableViewController::persistView(state);
}

void ULThumbsViewController::restoreView(const ValueDictionary& state) {
  ULTableViewController::restoreView(state);
  Value path = state ? state->objectForKey(kDelegateKey) : Value();
  auto navigator = ULBaseNavigator::globalNavigator();
  if (!path.isString() || !navigator) return;
  auto delegate = std::dynamic_pointer_cast<ULThumbsViewControllerDelegate>(
      navigator->objectForPath(std::string(path.string())));
  // A path the navigator cannot resolve, or that resolves to a non-delegate, leaves the delegate
  // as it was.
  if (delegate) setDelegate(delegate);
}

// ---- thumbnails

void ULThumbsViewController::thumbsTableViewCellDidSelectPhoto(
    ULThumbsTableViewCell&, const std::shared_ptr<ULPhoto>& photo) {
  // Keeps the grid alive while the delegate may take it away during the call.
  auto keep = shared_from_this();
  auto delegate = delegate_.lock();
  if (delegate) {
    delegate->thumbsViewControllerDidSelectPhoto(*this, photo);
    // The delegate hears of the photo even when it then vetoes opening it.
    if (!delegate->thumbsViewControllerShouldNavigateToPhoto(*this, photo)) return;
  }
  std::string url = URLForPhoto(photo);
  if (!url.empty()) {
    ULOpenURLStringFromView(url, view());
    return;
  }
  auto nav = navigationController();
  // Without a URL or a navigation controller the touch does nothing more.
  if (!nav) return;
  auto browser = createPhotoViewController();
  browser->setCenterPhoto(photo);
  nav->pushViewController(browser, true);
}

NS_CLASS_IMPLEMENTATION(ULThumbsViewController) {
  // Lets the navigator build the grid from a query through the "initWithQuery:" selector.
  c.initializer("initWithQuery:", &ULThumbsViewController::initWithQuery);
}
