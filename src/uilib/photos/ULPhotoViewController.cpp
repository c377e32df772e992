/*
 * Drives a full-screen paging photo browser over a ULPhotoSource. The controller is its
 * ULScrollView's data source and delegate. centerPhotoIndex_ and centerPhoto_ track the page in
 * view, and each move sets delayLoad_ so the centre page's full image loads at once or after a
 * short timer, while other visible pages get previews. Photo-source model callbacks redraw or
 * clamp the visible pages. Taps and drags toggle the status bar, navigation bar, toolbar and
 * captions together. A thumbnail grid can be opened, and it reports the chosen photo back through
 * the thumbs delegate methods. Both timers capture a weak reference to the controller, so they
 * never keep it alive.
 */
#include "uilib/photos/ULPhotoViewController.h"

#include <climits>

#include "Foundation/NSString.h"
#include "Foundation/NSTimer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIColor.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIScreen.h"
#include "ui/framework/UIYBToolBar.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/navigator/ULNavigationController.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/network/ULURLCache.h"
#include "uilib/screen/ULOrientation.h"
#include "uilib/style/ULDefaultStyleSheet.h"
#include "uilib/views/ULActivityLabel.h"

namespace {

// Seconds between slideshow steps; the timer repeats.
constexpr double kSlideshowInterval = 2.0;
// Delay before the centre page's full image loads after a move made with a delay (a swipe).
constexpr double kLoadDelay = 0.5;
// Delay before the full image loads once scrolling has come to rest.
constexpr double kLoadDelayAfterGlide = 0.25;
// Lets showActivity find and remove its label by tag.
constexpr long kActivityTag = 96;
constexpr long kPlayTag = 1;
// Seconds of the bars' fade.
constexpr double kBarsAnimation = 0.3;

}  // namespace

ULPhotoViewController::ULPhotoViewController() {
  // A screen pushed over the browser leads back to "Photo".
  navigationItem()->setBackBarButtonItem(std::make_shared<UIBarButtonItem>(
      ULLibraryLocalizedString("Photo"), UIBarButtonItemStyle::Plain, Selector()));
  setStatusBarStyle(1);
  setNavigationBarStyle(2);
  setNavigationBarTintColor(nullptr);
  // Lays the view out under the status bar, which showBars hides and shows with the other bars.
  setWantsFullScreenLayout(true);
  // Shown by every page and the status view until a photo's image arrives.
  defaultImage_ =
      ULURLCache::sharedCache()->imageForURL("bundle://ULKit.bundle/images/photoDefault.png");
}

ULPhotoViewController::~ULPhotoViewController() {
  // Clears the grid's delegate so it no longer refers to this controller.
  if (thumbsController_) thumbsController_->setDelegate({});
  // Invalidated so neither timer fires after the controller is gone.
  if (slideshowTimer_) slideshowTimer_->invalidate();
  if (loadTimer_) loadTimer_->invalidate();
}

std::weak_ptr<ULPhotoViewController> ULPhotoViewController::weakSelf() {
  return std::static_pointer_cast<ULPhotoViewController>(shared_from_this());
}

// ---- selection

long ULPhotoViewController::photoCount() const {
  if (!photoSource_) return 0;
  // Example: a negative count with a highest loaded index of 9 gives 10.
  long n = photoSource_->numOfPhotos();
  // A source that cannot tell its total pages through what it has loaded.
  return n < 0 ? photoSource_->maxPhotoIndex() + 1 : n;
}

void ULPhotoViewController::setPhotoSource(const std::shared_ptr<ULPhotoSource>& source) {
  // Setting the same source again changes nothing; a new one restarts at the first photo.
  if (source == photoSource_) return;
  photoSource_ = source;
  moveToPhotoAtIndex(0, false);
  setModel(source);
}

void ULPhotoViewController::setCenterPhoto(const std::shared_ptr<ULPhoto>& photo) {
  if (!photo || photo == centerPhoto_) return;
  // Within the same source only the position moves; a photo of another source switches the source
  // and makes it the model.
  if (photo->photoSource() == photoSource_) {
    moveToPhotoAtIndex(photo->index(), false);
    refresh();
  } else {
    photoSource_ = photo->photoSource();
    moveToPhotoAtIndex(photo->index(), false);
    setModel(photoSource_);
  }
}

void ULPhotoViewController::moveToPhotoAtIndex(long index, bool withDelay) {
  // An index of INT_MAX is taken as the first photo.
  if (index == INT_MAX) index = 0;
  centerPhotoIndex_ = index;
  // A negative index, or no source, leaves no centre photo.
  centerPhoto_ = photoSource_ && index >= 0 ? photoSource_->photoAtIndex(index) : nullptr;
  // Read by the next loadImages to decide whether the full image waits for the timer.
  delayLoad_ = withDelay;
}

void ULPhotoViewController::moveToNextValidPhoto() {
  long count = photoCount();
  // Keeps the index when still in range, else moves to the last photo. Example: index 7 with 5
  // photos gives 4, and 0 photos gives 0.
  moveToPhotoAtIndex(centerPhotoIndex_ < count ? centerPhotoIndex_ : std::max(0L, count - 1),
                     false);
}

std::shared_ptr<ULPhotoView> ULPhotoViewController::centerPhotoView() const {
  return scrollView_ ? std::dynamic_pointer_cast<ULPhotoView>(scrollView_->centerPage()) : nullptr;
}

// ---- the view

void ULPhotoViewController::loadView() {
  CGRect screen = UIScreen::mainScreen()->bounds();
  auto root = std::make_shared<UIView>(screen);
  setView(root);
  // The inner view holds the scroll view, toolbar, status view and activity label, so they share
  // one resizable container.
  innerView_ = std::make_shared<UIView>(CGRect{{0, 0}, screen.size});
  innerView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                  UIViewAutoresizingFlexibleHeight);
  root->addSubview(innerView_);

  scrollView_ = std::make_shared<ULScrollView>(screen);
  scrollView_->setDelegate(std::static_pointer_cast<ULScrollViewDelegate>(
      std::static_pointer_cast<ULPhotoViewController>(shared_from_this())));
  scrollView_->setRotateEnabled(false);
  scrollView_->setBackgroundColor(UIColor::blackColor());
  scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                   UIViewAutoresizingFlexibleHeight);
  scrollView_->setAccessibilityIdentifier("photos");
  innerView_->addSubview(scrollView_);
  // Set after the delegate and after the scroll view is in the hierarchy.
  scrollView_->setDataSource(std::static_pointer_cast<ULScrollViewDataSource>(
      std::static_pointer_cast<ULPhotoViewController>(shared_from_this())));

  auto weak = weakSelf();
  auto cache = ULURLCache::sharedCache();
  previousButton_ = std::make_shared<UIBarButtonItem>(
      cache->imageForURL("bundle://ULKit.bundle/images/previousIcon.png"),
      UIBarButtonItemStyle::Plain,
      selector(weak, &ULPhotoViewController::previousAction, "previousAction"));
  nextButton_ = std::make_shared<UIBarButtonItem>(
      cache->imageForURL("bundle://ULKit.bundle/images/nextIcon.png"), UIBarButtonItemStyle::Plain,
      selector(weak, &ULPhotoViewController::nextAction, "nextAction"));
  // Built for the slideshow but, as ever, not among the toolbar's items.
  playButton_ = std::make_shared<UIBarButtonItem>(
      UIBarButtonSystemItemPlay, selector(weak, &ULPhotoViewController::playAction, "playAction"));
  // Tagged 1 on the play button.
  playButton_->setTag(kPlayTag);
  auto space = [] {
    return std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace, Selector());
  };
  toolbar_ =
      std::make_shared<UIYBToolBar>(CGRect{{0, screen.size.height - 44}, {screen.size.width, 44}});
  // In the navigation bar's style: the sheet's toolbar tint only for the default style.
  auto sheet = std::dynamic_pointer_cast<ULDefaultStyleSheet>(ULStyleSheet::globalStyleSheet());
  if (navigationBarStyle() == 0 && sheet) toolbar_->setTintColor(sheet->toolbarTintColor());
  toolbar_->setBarStyle(navigationBarStyle());
  toolbar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                UIViewAutoresizingFlexibleTopMargin);
  toolbar_->setItems({space(), previousButton_, space(), nextButton_, space()});
  innerView_->addSubview(toolbar_);
}

void ULPhotoViewController::viewWillAppear(bool animated) {
  ULModelViewController::viewWillAppear(animated);
  updateToolbar();
}

void ULPhotoViewController::updateToolbar() {
  if (!toolbar_) return;
  CGFloat h = ULCurrentToolbarHeight();
  CGRect f = toolbar_->frame();
  toolbar_->setFrame({{f.origin.x, view()->bounds().size.height - h}, {f.size.width, h}});
}

void ULPhotoViewController::viewWillDisappear(bool animated) {
  ULModelViewController::viewWillDisappear(animated);
  if (scrollView_) scrollView_->cancelTouches();
  pauseAction();
  auto nav = navigationController();
  // When another screen has been pushed on top of this one, the bars are restored at once so the
  // next screen does not inherit them hidden.
  if (nav && !nav->viewControllers().empty() && nav->viewControllers().back().get() != this)
    showBars(true, false);
}

// ---- the model

bool ULPhotoViewController::canShowModel() {
  // With no source or no photos the model view shows its empty or error state instead.
  return photoSource_ && photoCount() > 0;
}

void ULPhotoViewController::didRefreshModel() {
  updatePhotoView();
}

void ULPhotoViewController::didLoadModel(bool firstTime) {
  if (firstTime) updatePhotoView();
}

void ULPhotoViewController::showLoading(bool show) {
  // 0 shows the progress indicator and -1 hides it.
  showProgress(show ? 0 : -1);
}

void ULPhotoViewController::showEmpty(bool show) {
  if (show) {
    // Pages are reloaded first, so with no pages the status view is free to show the message.
    if (scrollView_) scrollView_->reloadData();
    showStatus(ULLibraryLocalizedString("This photo set contains no photos."));
  } else {
    showStatus({});
  }
}

void ULPhotoViewController::showError(bool show) {
  // An empty text hides the status view.
  showStatus(show ? ULErrorUserText(modelError()) : std::string());
}

void ULPhotoViewController::modelDidFinishLoad(const std::shared_ptr<ULModel>& model) {
  ULModelViewController::modelDidFinishLoad(model);
  if (model != photoSource_ || !scrollView_) return;
  // The source shrank past the current photo: clamp, rebuild the pages and clear their progress.
  // Otherwise the pages present are refreshed in place.
  if (centerPhotoIndex_ >= photoCount()) {
    moveToNextValidPhoto();
    scrollView_->reloadData();
    resetVisiblePhotoViews();
  } else {
    updateVisiblePhotoViews();
  }
}

void ULPhotoViewController::modelDidFailLoadWithError(const std::shared_ptr<ULModel>& model,
                                                      const NSErrorPtr& error) {
  ULModelViewController::modelDidFailLoadWithError(model, error);
  // Pages still loading their own images keep their progress; the rest are cleared.
  if (model == photoSource_) resetVisiblePhotoViews();
}

void ULPhotoViewController::modelDidCancelLoad(const std::shared_ptr<ULModel>& model) {
  ULModelViewController::modelDidCancelLoad(model);
  if (model == photoSource_) resetVisiblePhotoViews();
}

void ULPhotoViewController::modelDidDeleteObject(const std::shared_ptr<ULModel>& model,
                                                 const Value& object, const NSIndexPath&) {
  // Only the deletion of the photo currently in the centre is acted on.
  if (model != photoSource_ || !centerPhoto_ || object.object() != centerPhoto_) return;
  // An empty text removes any activity label and re-enables scrolling.
  showActivity({});
  moveToNextValidPhoto();
  if (scrollView_) scrollView_->reloadData();
  refresh();
}

// ---- loading

void ULPhotoViewController::updatePhotoView() {
  if (!scrollView_) return;
  // Positions the pages before loading, so the visible set matches the new centre.
  scrollView_->setCenterPageIndex(centerPhotoIndex_);
  loadImages();
  updateChrome();
}

void ULPhotoViewController::loadImages() {
  for (auto& [index, page] : scrollView_->visiblePages())
    if (auto photoView = std::dynamic_pointer_cast<ULPhotoView>(page))
      photoView->loadPreview(index != centerPhotoIndex_);
  if (delayLoad_) {
    delayLoad_ = false;
    // delayLoad_ is consumed here, so only the first load after a delayed move waits.
    startImageLoadTimer(kLoadDelay);
  } else if (auto centre = centerPhotoView()) {
    centre->loadImage();
  }
}

void ULPhotoViewController::startImageLoadTimer(double delay) {
  // Only one pending load exists; a new one replaces any earlier one.
  if (loadTimer_) loadTimer_->invalidate();
  auto weak = weakSelf();
  loadTimer_ = NSTimer::scheduledTimerWithTimeInterval(delay, false,
                                                       [weak](const std::shared_ptr<NSTimer>&) {
                                                         if (auto self = weak.lock())
                                                           self->loadImageDelayed();
                                                       });
}

void ULPhotoViewController::loadImageDelayed() {
  // Cleared first, since the timer has fired and does not repeat.
  loadTimer_ = nullptr;
  if (auto centre = centerPhotoView()) centre->loadImage();
}

void ULPhotoViewController::updateVisiblePhotoViews() {
  if (!scrollView_ || !photoSource_) return;
  // Re-applies the centre with the current delay flag, so the centre photo object is looked up
  // again from the source.
  moveToPhotoAtIndex(centerPhotoIndex_, delayLoad_);
  for (auto& [index, page] : scrollView_->visiblePages()) {
    auto photoView = std::dynamic_pointer_cast<ULPhotoView>(page);
    if (!photoView) continue;
    // Clears each page's progress before giving it its photo again.
    photoView->showProgress(-1);
    showPhoto(photoSource_->photoAtIndex(index), photoView);
  }
}

void ULPhotoViewController::resetVisiblePhotoViews() {
  if (!scrollView_) return;
  for (auto& [index, page] : scrollView_->visiblePages())
    if (auto photoView = std::dynamic_pointer_cast<ULPhotoView>(page))
      if (!photoView->isLoading()) photoView->showProgress(-1);
}

void ULPhotoViewController::updateChrome() {
  long count = photoCount();
  if (count > 1) {
    // Example: the third of five photos gives "3 of 5"; with one photo or none the title is the
    // source's.
    setTitle(stringWithFormat(ULLibraryLocalizedString("%d of %d"), int(centerPhotoIndex_ + 1),
                              int(count)));
  } else {
    setTitle(photoSource_ ? photoSource_->title() : std::string());
  }
  bool belowIsThumbs = false;
  if (auto nav = navigationController()) {
    const auto& stack = nav->viewControllers();
    // Checks only the controller directly beneath this one in the navigation stack.
    for (size_t i = 1; i < stack.size(); ++i)
      if (stack[i].get() == this)
        belowIsThumbs = std::dynamic_pointer_cast<ULThumbsViewController>(stack[i - 1]) != nullptr;
  }
  // No "See All" when the grid is already beneath this screen or there is at most one photo.
  if (belowIsThumbs || count < 2) {
    navigationItem()->setRightBarButtonItem(nullptr);
  } else {
    navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
        ULLibraryLocalizedString("See All"), UIBarButtonItemStyle::Bordered,
        selector(weakSelf(), &ULPhotoViewController::showThumbnails, "showThumbnails")));
  }
  if (playButton_) playButton_->setEnabled(count > 1);
  if (previousButton_) previousButton_->setEnabled(centerPhotoIndex_ > 0);
  // Next is enabled only for indices 0 through count - 2. Example: with 5 photos, index 4 disables
  // it.
  if (nextButton_) nextButton_->setEnabled(centerPhotoIndex_ >= 0 && centerPhotoIndex_ < count - 1);
}

void ULPhotoViewController::showPhoto(const std::shared_ptr<ULPhoto>& photo,
                                      const std::shared_ptr<ULPhotoView>& view) {
  view->setPhoto(photo);
  // A page left without a photo shows the current status text, if any.
  if (!view->photo() && !statusText_.empty()) view->showStatus(statusText_);
}

// ---- status

void ULPhotoViewController::showProgress(float progress) {
  // The status view appears only while the view is showing and no centre page exists; otherwise it
  // is hidden.
  bool appearing = isViewAppearing() || hasViewAppeared();
  bool noPage = !scrollView_ || !scrollView_->centerPage();
  if (appearing && progress >= 0 && noPage) {
    // Created once, over the scroll view's frame, with the default image and no photo.
    if (!photoStatusView_ && scrollView_) {
      photoStatusView_ = std::make_shared<ULPhotoView>(scrollView_->frame());
      photoStatusView_->setDefaultImage(defaultImage_);
      photoStatusView_->setPhoto(nullptr);
      innerView_->addSubview(photoStatusView_);
    }
    if (photoStatusView_) {
      photoStatusView_->showProgress(progress);
      photoStatusView_->setHidden(false);
    }
  } else if (photoStatusView_) {
    photoStatusView_->setHidden(true);
  }
}

void ULPhotoViewController::showStatus(const std::string& text) {
  statusText_ = text;
  bool appearing = isViewAppearing() || hasViewAppeared();
  bool noPage = !scrollView_ || !scrollView_->centerPage();
  // Same rules as showProgress, driven by a non-empty text instead of a progress value.
  if (appearing && !text.empty() && noPage) {
    if (!photoStatusView_ && scrollView_) {
      photoStatusView_ = std::make_shared<ULPhotoView>(scrollView_->frame());
      photoStatusView_->setDefaultImage(defaultImage_);
      photoStatusView_->setPhoto(nullptr);
      innerView_->addSubview(photoStatusView_);
    }
    if (photoStatusView_) {
      photoStatusView_->showStatus(text);
      photoStatusView_->setHidden(false);
    }
  } else if (photoStatusView_) {
    photoStatusView_->setHidden(true);
  }
}

void ULPhotoViewController::showActivity(const std::string& text) {
  if (!innerView_ || !scrollView_) return;
  if (!text.empty()) {
    // While the label is shown, paging is disabled.
    auto label = std::make_shared<ULActivityLabel>(scrollView_->frame(), 3, text);
    label->setTag(kActivityTag);
    innerView_->addSubview(label);
    scrollView_->setScrollEnabled(false);
  } else {
    if (auto label = innerView_->viewWithTag(kActivityTag)) label->removeFromSuperview();
    scrollView_->setScrollEnabled(true);
  }
}

// ---- chrome

bool ULPhotoViewController::isShowingChrome() const {
  auto nav = navigationController();
  auto bar = nav ? nav->navigationBar() : nullptr;
  // Without a navigation bar the chrome counts as showing; otherwise it shows unless the bar is
  // fully transparent.
  return !bar || bar->alpha() != 0;
}

void ULPhotoViewController::showCaptions(bool show) {
  if (!scrollView_) return;
  for (auto& [index, page] : scrollView_->visiblePages())
    if (auto photoView = std::dynamic_pointer_cast<ULPhotoView>(page))
      photoView->setHidesCaption(!show);
}

void ULPhotoViewController::showBars(bool show, bool animated) {
  // The status bar is set on every call, before the early return below.
  UIApplication::sharedApplication()->setStatusBarHidden(!show, animated);
  auto nav = navigationController();
  auto bar = nav ? nav->navigationBar() : nullptr;
  CGFloat alpha = show ? 1 : 0;
  // The toolbar's alpha is the record of the current state; a call asking for that state does
  // nothing more.
  if (!toolbar_ || toolbar_->alpha() == alpha) return;
  auto apply = [bar, alpha, toolbar = toolbar_] {
    if (bar) bar->setAlpha(alpha);
    toolbar->setAlpha(alpha);
  };
  auto done = [bar, show] {
    if (bar) bar->setHidden(!show);
  };
  if (animated) {
    // When showing, the bar is unhidden before the fade so it is visible while it fades in. When
    // hiding, it is hidden only after the fade ends.
    if (show && bar) bar->setHidden(false);
    UIView::animateWithDuration(kBarsAnimation, apply, [done](bool) { done(); });
  } else {
    apply();
    done();
  }
  // Captions follow the bars.
  showCaptions(show);
}

// ---- toolbar actions

void ULPhotoViewController::nextAction() {
  // Manual paging always stops the slideshow.
  pauseAction();
  if (scrollView_ && centerPhotoIndex_ < photoCount() - 1)
    scrollView_->setCenterPageIndex(centerPhotoIndex_ + 1);
}

void ULPhotoViewController::previousAction() {
  pauseAction();
  if (scrollView_ && centerPhotoIndex_ > 0) scrollView_->setCenterPageIndex(centerPhotoIndex_ - 1);
}

void ULPhotoViewController::playAction() {
  // A running slideshow is left as is.
  if (slideshowTimer_) return;
  auto weak = weakSelf();
  slideshowTimer_ = NSTimer::scheduledTimerWithTimeInterval(
      kSlideshowInterval, true, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto self = weak.lock()) self->slideshowTimer();
      });
}

void ULPhotoViewController::pauseAction() {
  if (!slideshowTimer_) return;
  slideshowTimer_->invalidate();
  slideshowTimer_ = nullptr;
}

void ULPhotoViewController::slideshowTimer() {
  if (!scrollView_) return;
  long next = centerPhotoIndex_ + 1;
  // Wraps to the first photo after the last. Example: with 4 photos, index 3 steps to 0.
  scrollView_->setCenterPageIndex(next < photoCount() ? next : 0);
}

std::string ULPhotoViewController::URLForThumbnails() {
  // Empty without a source, which makes showThumbnails build the grid directly.
  return photoSource_ ? ULURLValueWithName(*photoSource_, "ULThumbsViewController") : std::string();
}

std::shared_ptr<ULThumbsViewController> ULPhotoViewController::createThumbsViewController() {
  auto thumbs = std::make_shared<ULThumbsViewController>();
  thumbs->setDelegate(std::static_pointer_cast<ULThumbsViewControllerDelegate>(
      std::static_pointer_cast<ULPhotoViewController>(shared_from_this())));
  return thumbs;
}

void ULPhotoViewController::showThumbnails() {
  std::string url = URLForThumbnails();
  auto navigator = ULBaseNavigator::navigatorForView(view());
  // Without a navigator the URL is dropped and the grid is built and pushed directly.
  if (!navigator) url.clear();
  if (!thumbsController_) {
    if (!url.empty()) {
      auto query = std::make_shared<NSMutableDictionary>();
      // The query passes this controller to the grid the navigator builds.
      query->setObject(Value(shared_from_this()), "delegate");
      thumbsController_ = std::dynamic_pointer_cast<ULThumbsViewController>(
          navigator->viewControllerForURL(url, query));
      // The navigator finds this very grid whenever the URL opens again.
      if (thumbsController_) navigator->URLMap().setObject(thumbsController_, url);
    } else {
      thumbsController_ = createThumbsViewController();
      // A grid built directly is given this controller's current source once, at creation; later
      // calls reuse it.
      thumbsController_->setPhotoSource(photoSource_);
    }
  }
  if (!url.empty()) {
    ULOpenURLStringFromView(url, view());
  } else if (thumbsController_) {
    auto nav = navigationController();
    if (auto curling = std::dynamic_pointer_cast<ULNavigationController>(nav)) {
      // A curl-down transition when the navigation controller supports it, else a plain animated
      // push.
      curling->pushViewControllerAnimatedWithTransition(thumbsController_,
                                                        int(UIViewAnimationTransition::CurlDown));
    } else if (nav) {
      nav->pushViewController(thumbsController_, true);
    }
  }
}

void ULPhotoViewController::thumbsViewControllerDidSelectPhoto(
    ULThumbsViewController&, const std::shared_ptr<ULPhoto>& photo) {
  // Held so the controller stays alive while it is updated and the grid is popped.
  auto keep = shared_from_this();
  setCenterPhoto(photo);
  auto nav = navigationController();
  if (auto curling = std::dynamic_pointer_cast<ULBaseNavigationController>(nav)) {
    curling->popViewControllerAnimatedWithTransition(int(UIViewAnimationTransition::CurlUp));
  } else if (nav) {
    nav->popViewControllerAnimated(true);
  }
}

bool ULPhotoViewController::thumbsViewControllerShouldNavigateToPhoto(
    ULThumbsViewController&, const std::shared_ptr<ULPhoto>&) {
  // Always declines.
  return false;
}

// ---- pages

long ULPhotoViewController::numberOfPagesInScrollView(ULScrollView&) {
  return photoCount();
}

std::shared_ptr<UIView> ULPhotoViewController::scrollViewPageAtIndex(ULScrollView& scrollView,
                                                                     long index) {
  auto view = std::dynamic_pointer_cast<ULPhotoView>(scrollView.dequeueReusablePage());
  if (!view) {
    view = std::make_shared<ULPhotoView>(CGRectZero);
    view->setCaptionStyle(captionStyle_);
    view->setDefaultImage(defaultImage_);
    // A new page starts with its caption hidden when the toolbar is faded out, matching the bars'
    // state.
    view->setHidesCaption(toolbar_ && toolbar_->alpha() == 0);
  }
  showPhoto(photoSource_ ? photoSource_->photoAtIndex(index) : nullptr, view);
  return view;
}

CGSize ULPhotoViewController::scrollViewSizeOfPageAtIndex(ULScrollView&, long index) {
  auto photo = photoSource_ ? photoSource_->photoAtIndex(index) : nullptr;
  // A missing photo gives a zero size.
  return photo ? photo->size() : CGSizeZero;
}

void ULPhotoViewController::scrollViewDidMoveToPageAtIndex(ULScrollView&, long index) {
  // Landing on the current page again changes nothing.
  if (index == centerPhotoIndex_) return;
  // A move made by paging defers the full image by kLoadDelay.
  moveToPhotoAtIndex(index, true);
  refresh();
}

void ULPhotoViewController::scrollViewWillBeginDragging(ULScrollView&) {
  // A drag cancels any pending full-image load; the load is restarted when scrolling comes to
  // rest.
  if (loadTimer_) loadTimer_->invalidate();
  loadTimer_ = nullptr;
  showCaptions(false);
  // Dragging always hides the chrome, with a fade.
  showBars(false, true);
}

void ULPhotoViewController::scrollViewDidEndDecelerating(ULScrollView&) {
  startImageLoadTimer(kLoadDelayAfterGlide);
}

void ULPhotoViewController::scrollViewWillRotate(ULScrollView&, int) {
  // The centre page's extras are hidden while rotating or zooming and shown again afterwards.
  if (auto centre = centerPhotoView()) centre->setHidesExtras(true);
}

void ULPhotoViewController::scrollViewDidRotate(ULScrollView&) {
  if (auto centre = centerPhotoView()) centre->setHidesExtras(false);
}

void ULPhotoViewController::scrollViewDidBeginZooming(ULScrollView&) {
  if (auto centre = centerPhotoView()) centre->setHidesExtras(true);
}

void ULPhotoViewController::scrollViewDidEndZooming(ULScrollView&) {
  if (auto centre = centerPhotoView()) centre->setHidesExtras(false);
}

std::optional<bool> ULPhotoViewController::scrollViewShouldZoom(ULScrollView&) {
  auto centre = centerPhotoView();
  // Zooming is allowed only once the centre page shows something other than the default image.
  return centre && centre->image() != centre->defaultImage();
}

void ULPhotoViewController::scrollViewTapped(ULScrollView&, const std::shared_ptr<UITouch>&) {
  // Tapping hides the chrome with a fade and shows it again at once.
  if (isShowingChrome()) {
    showBars(false, true);
  } else {
    showBars(true, false);
  }
}

NS_CLASS_IMPLEMENTATION(ULPhotoViewController) {}
