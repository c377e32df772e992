/*
 * Provides the base controllers of the navigator. ULBaseViewController keeps its own navigation
 * bar tint and style and its status bar style, and applies them whenever it appears unless a popup
 * is shown over it. It freezes its state on a memory warning while hidden, passes rotation calls
 * to its popup, and turns keyboard notifications into appear and disappear hooks.
 * ULNavigatorViewController drops its opening URL when it is destroyed. ULViewController adds
 * style-sheet defaults, a search results controller made through a maker installed for each start
 * of the process state, suspension of the main request queue while it appears, and one call that
 * runs both register sweeps.
 */
#include "uilib/navigator/ULBaseViewController.h"

#include "Foundation/NSClass.h"
#include "Foundation/ProcessState.h"
#include "UIKit/NSValue+UIGeometry.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UISearchBar.h"
#include "UIKit/UISearchDisplayController.h"
#include "uilib/network/ULURLRequestQueue.h"
#include "uilib/screen/ULOrientation.h"
#include "uilib/style/ULDefaultStyleSheet.h"

namespace {

constexpr double kKeyboardAnimationDuration = 0.3;

// Answers nullptr both when there is no popup and when the popup is not a ULBaseViewController.
ULBaseViewController* popupOf(const UIViewController& controller) {
  return dynamic_cast<ULBaseViewController*>(ULPopupViewControllerOf(controller).get());
}

}  // namespace

// ---- ULBaseViewController

ULBaseViewController::ULBaseViewController() {
  // Starts from the application's current style, so appearing leaves the status bar unchanged
  // until a style is set.
  if (auto application = UIApplication::sharedApplication())
    statusBarStyle_ = application->statusBarStyle();
}

ULBaseViewController::~ULBaseViewController() {
  ULUnsetCommonProperties(*this);
  // Removes the keyboard observers; the call does nothing when they were never added.
  setAutoresizesForKeyboard(false);
  viewDidUnload();
}

void ULBaseViewController::viewWillAppear(bool animated) {
  UIBaseViewCtrl::viewWillAppear(animated);
  isViewAppearing_ = true;
  // isViewAppearing_ stays true until viewWillDisappear, while hasViewAppeared_ stays true until a
  // memory warning clears it.
  hasViewAppeared_ = true;
  // A popup shown over this screen keeps the bars as it set them.
  if (ULPopupViewControllerOf(*this)) return;
  if (auto navigation = navigationController()) {
    if (auto bar = navigation->navigationBar()) {
      // The tint is applied only when one is set, but the bar style is always applied.
      if (navigationBarTintColor_) bar->setTintColor(navigationBarTintColor_);
      bar->setBarStyle(navigationBarStyle_);
    }
  }
  // On a pad the status bar style is left as it is.
  if (!ULDeviceIsPad())
    if (auto application = UIApplication::sharedApplication())
      application->setStatusBarStyle(statusBarStyle_, true);
}

void ULBaseViewController::viewWillDisappear(bool animated) {
  UIBaseViewCtrl::viewWillDisappear(animated);
  isViewAppearing_ = false;
}

void ULBaseViewController::didReceiveMemoryWarning() {
  // The view was shown and is now covered, so its state is frozen. For example, a screen pushed
  // over by another keeps its state in frozenState_. Resetting hasViewAppeared_ keeps a second
  // warning from overwriting that state with one taken from an unloaded view.
  if (hasViewAppeared_ && !isViewAppearing_) {
    // Hidden behind another screen: keep what it needs to come back as it was.
    auto state = makeDictionary();
    ULPersistView(*this, state);
    frozenState_ = state;
    UIBaseViewCtrl::didReceiveMemoryWarning();
    hasViewAppeared_ = false;
    return;
  }
  UIBaseViewCtrl::didReceiveMemoryWarning();
}

bool ULBaseViewController::shouldAutorotateToInterfaceOrientation(
    UIInterfaceOrientation orientation) {
  // On a pad every orientation is accepted; otherwise an open popup decides in place of this
  // controller.
  if (ULDeviceIsPad()) return true;
  if (auto popup = ULPopupViewControllerOf(*this))
    return popup->shouldAutorotateToInterfaceOrientation(orientation);
  return UIBaseViewCtrl::shouldAutorotateToInterfaceOrientation(orientation);
}

void ULBaseViewController::willAnimateRotationToInterfaceOrientation(
    UIInterfaceOrientation orientation, double duration) {
  // Rotation calls go only to a ULBaseViewController popup; without one nothing happens here.
  if (auto* popup = popupOf(*this))
    popup->willAnimateRotationToInterfaceOrientation(orientation, duration);
}

void ULBaseViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation orientation) {
  if (auto* popup = popupOf(*this)) popup->didRotateFromInterfaceOrientation(orientation);
}

std::shared_ptr<UIView> ULBaseViewController::rotatingHeaderView() {
  if (auto* popup = popupOf(*this)) return popup->rotatingHeaderView();
  return nullptr;
}

std::shared_ptr<UIView> ULBaseViewController::rotatingFooterView() {
  if (auto* popup = popupOf(*this)) return popup->rotatingFooterView();
  return nullptr;
}

void ULBaseViewController::setAutoresizesForKeyboard(bool autoresizes) {
  // The early return keeps observers from being added twice for the same notification.
  if (autoresizes == autoresizesForKeyboard_) return;
  autoresizesForKeyboard_ = autoresizes;
  auto center = NSNotificationCenter::defaultCenter();
  // Observers are registered under the weak self, which is the same key used to remove them.
  std::weak_ptr<NSObject> self = weak_from_this();
  if (!autoresizes) {
    for (auto name : {UIKeyboardWillShowNotification, UIKeyboardWillHideNotification,
                      UIKeyboardDidShowNotification, UIKeyboardDidHideNotification})
      center->removeObserver(self, name);
    return;
  }
  center->addObserver(
      self, [this](const NSNotificationPtr& n) { keyboardWillShow(n); },
      UIKeyboardWillShowNotification);
  center->addObserver(
      self, [this](const NSNotificationPtr& n) { keyboardWillHide(n); },
      UIKeyboardWillHideNotification);
  center->addObserver(
      self, [this](const NSNotificationPtr& n) { keyboardDidShow(n); },
      UIKeyboardDidShowNotification);
  center->addObserver(
      self, [this](const NSNotificationPtr& n) { keyboardDidHide(n); },
      UIKeyboardDidHideNotification);
}

namespace {

CGRect keyboardBounds(const NSNotificationPtr& notification) {
  // A missing notification or userInfo gives CGRectZero.
  auto info = notification ? notification->userInfo().dictionary() : nullptr;
  return info ? CGRectValue(info->objectForKey(UIKeyboardBoundsUserInfoKey)) : CGRectZero;
}

}  // namespace

void ULBaseViewController::keyboardWillShow(const NSNotificationPtr& notification) {
  // The view is resized only while it is appearing or on screen, whereas the did-show and
  // will-hide hooks always run.
  if (isViewAppearing_) resizeForKeyboard(notification, true);
}

void ULBaseViewController::keyboardDidHide(const NSNotificationPtr& notification) {
  if (isViewAppearing_) resizeForKeyboard(notification, false);
}

void ULBaseViewController::keyboardDidShow(const NSNotificationPtr& notification) {
  keyboardDidAppear(true, keyboardBounds(notification));
}

void ULBaseViewController::keyboardWillHide(const NSNotificationPtr& notification) {
  keyboardWillDisappear(true, keyboardBounds(notification));
}

void ULBaseViewController::resizeForKeyboard(const NSNotificationPtr& notification,
                                             bool appearing) {
  auto info = notification ? notification->userInfo().dictionary() : nullptr;
  CGRect bounds = keyboardBounds(notification);
  CGPoint begin =
      info ? CGPointValue(info->objectForKey(UIKeyboardCenterBeginUserInfoKey)) : CGPointZero;
  CGPoint end =
      info ? CGPointValue(info->objectForKey(UIKeyboardCenterEndUserInfoKey)) : CGPointZero;
  // The change is animated only when the keyboard's centre moves vertically. For example, a begin
  // y of 480 and an end y of 264 animate over 0.3 s, while missing info leaves both at zero and
  // the change is made at once.
  bool animated = begin.y != end.y;
  if (animated) {
    UIView::beginAnimations();
    UIView::setAnimationDuration(kKeyboardAnimationDuration);
  }
  if (appearing)
    keyboardWillAppear(animated, bounds);
  else
    keyboardDidDisappear(animated, bounds);
  if (animated) UIView::commitAnimations();
}

// ---- ULNavigatorViewController

ULNavigatorViewController::~ULNavigatorViewController() {
  ULUnsetNavigatorProperties(*this);
}

// ---- ULViewController

ULViewController::ULViewController() {
  // The tint comes from the global style sheet only when that sheet is a ULDefaultStyleSheet.
  if (auto sheet = std::dynamic_pointer_cast<ULDefaultStyleSheet>(ULStyleSheet::globalStyleSheet()))
    setNavigationBarTintColor(sheet->navigationBarTintColor());
}

namespace {

// Installed for one start of the process's state.
ULViewController::SearchDisplayControllerMaker& searchDisplayControllerMaker() {
  // The maker is empty until setSearchDisplayControllerMaker runs in the current process state.
  static ProcessState::Slot<ULViewController::SearchDisplayControllerMaker> maker;
  return *maker;
}

}  // namespace

void ULViewController::setSearchDisplayControllerMaker(SearchDisplayControllerMaker maker) {
  searchDisplayControllerMaker() = std::move(maker);
}

std::shared_ptr<UIViewController> ULViewController::searchViewController() const {
  auto displaying = std::dynamic_pointer_cast<ULSearchDisplaying>(searchController_);
  return displaying ? displaying->searchResultsController() : nullptr;
}

void ULViewController::setSearchViewController(
    const std::shared_ptr<UIViewController>& controller) {
  // Passing nullptr detaches the results controller and drops the search display controller
  // altogether.
  if (!controller) {
    if (auto displaying = std::dynamic_pointer_cast<ULSearchDisplaying>(searchController_))
      displaying->setSearchResultsController(nullptr);
    searchController_.reset();
    return;
  }
  if (!searchController_) {
    auto& maker = searchDisplayControllerMaker();
    // Without an installed maker, no search controller can be made and the call does nothing.
    if (!maker) return;
    auto searchBar = std::make_shared<UISearchBar>();
    searchBar->sizeToFit();
    // The maker receives a search bar already sized to fit and this controller.
    searchController_ = maker(searchBar, std::static_pointer_cast<UIViewController>(selfPtr()));
  }
  auto displaying = std::dynamic_pointer_cast<ULSearchDisplaying>(searchController_);
  if (!displaying) return;
  // Links the results controller to this one, so that ULSuperController finds it as its super
  // controller.
  ULSetSuperController(controller, selfPtr());
  displaying->setSearchResultsController(controller);
}

ULViewController::~ULViewController() {
  std::weak_ptr<const void> self = weak_from_this();
  // Cancels the main queue's requests that have this controller as their delegate.
  ULURLRequestQueue::mainQueue()->cancelRequestsWithDelegate(self);
}

void ULViewController::loadView() {
  // With a nib name set, the base class loads the view.
  if (!nibName_.empty()) {
    UIBaseViewCtrl::loadView();
    return;
  }
  // The frame covers the whole oriented screen for full-screen layout, otherwise the content area
  // below the bar.
  auto view = std::make_shared<UIView>(wantsFullScreenLayout() ? ULOrientedScreenBounds()
                                                               : ULContentFrameBelowBar());
  view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  if (auto sheet = std::dynamic_pointer_cast<ULDefaultStyleSheet>(ULStyleSheet::globalStyleSheet()))
    view->setBackgroundColor(sheet->backgroundColor());
  setView(view);
}

void ULViewController::viewWillAppear(bool animated) {
  ULNavigatorViewController::viewWillAppear(animated);
  // Requests of the main queue wait from viewWillAppear until viewDidAppear resumes them.
  ULURLRequestQueue::mainQueue()->setSuspended(true);
}

void ULViewController::viewDidAppear(bool animated) {
  ULNavigatorViewController::viewDidAppear(animated);
  ULURLRequestQueue::mainQueue()->setSuspended(false);
}

void ULViewController::doGarbageCollection() {
  // The navigator register is swept first, then the common register.
  ULControllerRegisters::doNavigatorGarbageCollection();
  ULControllerRegisters::doCommonGarbageCollection();
}

NS_CLASS_IMPLEMENTATION(ULBaseViewController) {}
NS_CLASS_IMPLEMENTATION(ULNavigatorViewController) {}
NS_CLASS_IMPLEMENTATION(ULViewController) {}
