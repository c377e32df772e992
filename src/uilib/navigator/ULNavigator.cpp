/*
 * Turns URL strings into screens and shows them. openURLAction normalises the URL and asks the
 * delegate, then gets a controller from the URL map or dispatches a fragment to an existing
 * screen. presentController then finds or opens a parent and attaches the controller as the root,
 * a subcontroller, a modal, a popover or a popup. A global navigator, or the navigator of the
 * nearest root container, saves the chain of open screens to user defaults when the app terminates
 * or enters the background, and can reopen it from there. While a delay is open, new controllers
 * are queued and told when the last delay ends.
 */
#include "uilib/navigator/ULNavigator.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UISearchDisplayController.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "uilib/navigator/UIViewController+ULNavigator.h"
#include "uilib/navigator/ULModelViewController.h"
#include "uilib/navigator/ULNavigationController.h"
#include "uilib/navigator/ULPopupViewController.h"
#include "uilib/screen/ULOrientation.h"

// ---- ULURLAction

std::shared_ptr<ULURLAction> ULURLAction::me() {
  return self<ULURLAction>();
}
// Each setter returns the action itself, so options chain, as in
// actionWithURLPath(url)->applyAnimated(true).
std::shared_ptr<ULURLAction> ULURLAction::applyParentURLPath(std::string path) {
  parentURLPath_ = std::move(path);
  return me();
}
std::shared_ptr<ULURLAction> ULURLAction::applyQuery(const ValueDictionary& query) {
  // A null dictionary stays null; otherwise the action keeps what copy() returns, not the caller's
  // dictionary.
  query_ = query ? query->copy() : nullptr;
  return me();
}
std::shared_ptr<ULURLAction> ULURLAction::applyState(const ValueDictionary& state) {
  state_ = state ? state->copy() : nullptr;
  return me();
}
std::shared_ptr<ULURLAction> ULURLAction::applyAnimated(bool animated) {
  animated_ = animated;
  return me();
}
std::shared_ptr<ULURLAction> ULURLAction::applyWithDelay(bool withDelay) {
  withDelay_ = withDelay;
  return me();
}
std::shared_ptr<ULURLAction> ULURLAction::applySourceRect(CGRect rect) {
  sourceRect_ = rect;
  return me();
}
std::shared_ptr<ULURLAction> ULURLAction::applySourceView(std::shared_ptr<UIView> view) {
  sourceView_ = std::move(view);
  return me();
}
std::shared_ptr<ULURLAction> ULURLAction::applySourceButton(
    std::shared_ptr<UIBarButtonItem> button) {
  sourceButton_ = std::move(button);
  return me();
}
std::shared_ptr<ULURLAction> ULURLAction::applyTransition(int transition) {
  transition_ = transition;
  return me();
}

// ---- ULBaseNavigator: class side

namespace {

std::shared_ptr<ULBaseNavigator>& theGlobalNavigator() {
  static std::shared_ptr<ULBaseNavigator> navigator;
  return navigator;
}

std::shared_ptr<UIViewController> controllerOf(const Value& value) {
  return value.object<UIViewController>();
}

}  // namespace

std::shared_ptr<ULBaseNavigator> ULBaseNavigator::globalNavigator() {
  return theGlobalNavigator();
}

void ULBaseNavigator::setGlobalNavigator(const std::shared_ptr<ULBaseNavigator>& navigator) {
  // The forgetter's job is setGlobalNavigator(nullptr); it is armed only once a real navigator is
  // installed.
  static ProcessState::Forgetter uninstall([] { setGlobalNavigator(nullptr); });
  if (navigator) uninstall.arm();
  theGlobalNavigator() = navigator;
  // The registers' URL map pointer follows the navigator and points into its map, and the
  // destructor clears it only while it still points there.
  ULControllerRegisters::globalURLMap() = navigator ? &navigator->URLMap() : nullptr;
}

std::shared_ptr<ULBaseNavigator> ULBaseNavigator::navigatorForView(
    const std::shared_ptr<UIView>& view) {
  // Walks the responder chain from the view to its first controller, then climbs the super
  // controllers. The first ULNavigatorRootContainer met decides, using the child it was reached
  // from; that child is null when the view's own controller is the container. When the container
  // gives no navigator, the search stops and the global navigator is returned.
  std::shared_ptr<UIViewController> controller;
  for (std::shared_ptr<UIResponder> r = view; r && !controller; r = r->nextResponder())
    controller = std::dynamic_pointer_cast<UIViewController>(r);
  std::shared_ptr<UIViewController> child;
  for (auto c = controller; c; child = c, c = ULSuperController(*c)) {
    if (auto* container = dynamic_cast<ULNavigatorRootContainer*>(c.get())) {
      if (auto navigator = container->getNavigatorForController(child)) return navigator;
      break;
    }
  }
  return globalNavigator();
}

std::shared_ptr<UIViewController> ULBaseNavigator::frontViewControllerForController(
    const std::shared_ptr<UIViewController>& controller) {
  // A tab controller yields its selected tab, or its first tab when none is selected, and a
  // navigation controller yields its top. The result then follows modal presentations down to the
  // last one.
  std::shared_ptr<UIViewController> front = controller;
  if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(controller)) {
    front = tabs->selectedViewController();
    if (!front && !tabs->viewControllers().empty()) front = tabs->viewControllers().front();
  } else if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller))
    front = navigation->topViewController();
  if (front && front->modalViewController())
    return frontViewControllerForController(front->modalViewController());
  return front;
}

// ---- ULBaseNavigator: life

ULBaseNavigator::ULBaseNavigator() {
  // Both termination and entering the background save the history. The handlers capture this, so
  // the destructor removes the same observations.
  auto center = NSNotificationCenter::defaultCenter();
  for (auto name :
       {UIApplicationWillTerminateNotification, UIApplicationDidEnterBackgroundNotification})
    observations_.push_back(center->addObserverForName(
        name, Value(), [this](const NSNotificationPtr&) { applicationWillLeaveForeground(); }));
}

ULBaseNavigator::~ULBaseNavigator() {
  auto center = NSNotificationCenter::defaultCenter();
  for (const auto& token : observations_) center->removeObserver(token);
  // Another navigator's map, installed later, is left in place.
  if (ULControllerRegisters::globalURLMap() == &URLMap_)
    ULControllerRegisters::globalURLMap() = nullptr;
}

void ULBaseNavigator::applicationWillLeaveForeground() {
  if (persistenceMode_ != PersistenceModeNone) persistViewControllers();
}

std::shared_ptr<UIWindow> ULBaseNavigator::window() {
  // The window is made once. The application's key window is adopted when there is one; otherwise
  // makeWindow, which subclasses override, builds one of the oriented screen bounds and it is made
  // key and visible.
  if (window_) return window_;
  if (auto application = UIApplication::sharedApplication())
    if (auto key = application->keyWindow()) return window_ = key;
  window_ = makeWindow(ULOrientedScreenBounds());
  window_->makeKeyAndVisible();
  return window_;
}

void ULBaseNavigator::setRootViewController(const std::shared_ptr<UIViewController>& controller) {
  // Setting the same root again does nothing. A root container, when present, installs the root
  // instead of the window.
  if (controller == root_) return;
  root_ = controller;
  if (auto container = rootContainer()) {
    container->navigatorSetRootViewController(*this, controller);
    return;
  }
  window()->setRootViewController(controller);
}

std::shared_ptr<UIWindow> ULBaseNavigator::makeWindow(CGRect frame) {
  return std::make_shared<UIWindow>(frame);
}

std::shared_ptr<UINavigationController> ULBaseNavigator::makeNavigationController() {
  return std::make_shared<ULBaseNavigationController>();
}

std::shared_ptr<UIViewController> ULBaseNavigator::getVisibleChildController(
    const std::shared_ptr<UIViewController>& controller) {
  return controller ? ULTopSubcontroller(*controller) : nullptr;
}

// ---- where things are

std::shared_ptr<UIViewController> ULBaseNavigator::frontNavigationController() const {
  // Only a navigation root, or a tab root's selected tab (else its first), counts. For any other
  // root the result is null, and frontViewController starts from root_ instead.
  if (std::dynamic_pointer_cast<UINavigationController>(root_)) return root_;
  if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(root_)) {
    if (auto selected = tabs->selectedViewController()) return selected;
    return tabs->viewControllers().empty() ? nullptr : tabs->viewControllers().front();
  }
  return nullptr;
}

std::shared_ptr<UIViewController> ULBaseNavigator::frontViewController() const {
  auto navigation = frontNavigationController();
  return frontViewControllerForController(navigation ? navigation : root_);
}

// Alternates between following modal presentations to the last one and stepping into the visible
// child, until a controller has neither. Subclasses widen what counts as the visible child through
// getVisibleChildController.
std::shared_ptr<UIViewController> ULBaseNavigator::visibleViewController() {
  auto controller = root_;
  while (controller) {
    while (controller->modalViewController()) controller = controller->modalViewController();
    auto child = getVisibleChildController(controller);
    if (!child) break;
    controller = child;
  }
  return controller;
}

// At each step a popup that may be top wins over a modal, which wins over the top subcontroller.
// Reaching the root again returns the root instead of walking round once more.
std::shared_ptr<UIViewController> ULBaseNavigator::topViewController() const {
  auto controller = root_;
  while (controller) {
    std::shared_ptr<UIViewController> next;
    if (auto popup = ULPopupViewControllerOf(*controller);
        popup && ULCanBeTopViewController(*popup))
      next = popup;
    else if (controller->modalViewController())
      next = controller->modalViewController();
    else
      next = ULTopSubcontroller(*controller);
    if (!next) return controller;
    if (next == root_) return root_;
    controller = next;
  }
  return controller;
}

std::string ULBaseNavigator::URL() const {
  auto top = topViewController();
  // Empty when there is no root.
  return top ? ULNavigatorURL(*top) : std::string();
}

void ULBaseNavigator::setURL(const std::string& url) {
  openURLAction(ULURLAction::actionWithURLPath(url)->applyAnimated(true));
}

// ---- opening

std::shared_ptr<UIViewController> ULBaseNavigator::openURLAction(
    const std::shared_ptr<ULURLAction>& action) {
  // An empty path or an unparsable URL opens nothing. A URL the map marks as an app URL goes to
  // the application and yields no controller.
  if (!action || action->urlPath().empty()) return nullptr;
  std::string path = action->urlPath();
  auto url = NSURL::URLWithString(path);
  if (!url) return nullptr;
  if (URLMap_.isAppURL(url)) {
    UIApplication::sharedApplication()->openURL(url);
    return nullptr;
  }
  if (!url->scheme()) {
    // "#edit" acts on the current screen; "foo/bar" is a web address.
    path = url->fragment() ? URL() + path : "http://" + path;
    url = NSURL::URLWithString(path);
    if (!url) return nullptr;
  }
  // The delegate may veto the open or swap the URL; the swapped URL's absolute string is what the
  // map then sees.
  if (auto delegate = this->delegate()) {
    if (!delegate->navigatorShouldOpenURL(*this, *url)) return nullptr;
    url = delegate->navigatorURLToOpen(*this, url);
    if (!url) return nullptr;
    path = url->absoluteString();
  }

  // The delay begins before the controller is made, so viewControllerForURL queues the new
  // controller for the end of the delay.
  if (action->withDelay()) beginDelay();
  std::shared_ptr<ULURLNavigatorPattern> pattern;
  auto controller = viewControllerForURL(path, action->query(), &pattern);
  if (!controller) {
    // A delay begun for nothing would hold back every later screen.
    if (action->withDelay()) cancelDelay();
    // A URL the map cannot handle goes to the application only when opensExternalURLs_ is set, and
    // it still returns null.
    if (!opensExternalURLs_) return nullptr;
    if (auto delegate = this->delegate()) delegate->navigatorWillOpenURL(*this, *url, nullptr);
    UIApplication::sharedApplication()->openURL(url);
    return nullptr;
  }
  // Saved state reaches the controller before it is presented: its view state and frozen state are
  // set, then didRestoreController runs, which ULNavigator uses to create the model.
  if (action->state()) {
    ULRestoreView(*controller, action->state());
    ULSetFrozenState(*controller, action->state());
    didRestoreController(controller);
  }
  if (auto delegate = this->delegate()) delegate->navigatorWillOpenURL(*this, *url, controller);
  // An explicit transition on the action wins; the pattern's transition fills in only when the
  // action's is 0.
  if (action->transition() == 0 && pattern) action->setTransition(pattern->transition());
  bool presented = presentController(controller, action->parentURLPath(), pattern, action);
  // When nothing was presented, for example because the controller is already top, the delay begun
  // above is cancelled; the controller is still returned.
  if (action->withDelay() && !presented) cancelDelay();
  return controller;
}

std::shared_ptr<UIViewController> ULBaseNavigator::openURLs(const std::vector<std::string>& urls) {
  std::shared_ptr<UIViewController> last;
  // Opens each URL in order without animation and returns the last result, which is null when the
  // last URL opened nothing.
  for (const auto& url : urls) last = openURLAction(ULURLAction::actionWithURLPath(url));
  return last;
}

std::shared_ptr<UIViewController> ULBaseNavigator::viewControllerForURL(
    const std::string& url, const ValueDictionary& query,
    std::shared_ptr<ULURLNavigatorPattern>* pattern) {
  // Without a '#', the map makes or finds the controller, which is tagged with its original URL
  // (animated pops read it for transitions) and queued while a delay is open. With a '#', the part
  // before the last '#' picks the target: the visible controller when that part is the current
  // URL, else the map's object for it. The whole URL is then dispatched to that target. Only the
  // first case fills *pattern.
  size_t hash = url.rfind('#');
  if (hash == std::string::npos) {
    std::shared_ptr<ULURLNavigatorPattern> found;
    auto controller = controllerOf(URLMap_.objectForURL(url, query, &found));
    if (!controller) return nullptr;
    if (pattern) *pattern = found;
    ULSetOriginalNavigatorURL(controller, url);
    if (delayCount_ > 0) delayedControllers_.push_back(controller);
    return controller;
  }
  std::string base = url.substr(0, hash);
  std::shared_ptr<NSObject> target;
  if (base == URL())
    target = visibleViewController();
  else
    target = URLMap_.objectForURL(base).object();
  if (!target) return nullptr;
  if (auto result = controllerOf(URLMap_.dispatchURL(url, target, query))) return result;
  // When the dispatch yields no controller, the target itself is the result, or null if it is not
  // a controller.
  return std::dynamic_pointer_cast<UIViewController>(target);
}

// ---- presenting

bool ULBaseNavigator::presentController(const std::shared_ptr<UIViewController>& controller,
                                        const std::string& parentURLPath,
                                        const std::shared_ptr<ULURLNavigatorPattern>& pattern,
                                        const std::shared_ptr<ULURLAction>& action) {
  // Returns false when the controller is already top. An explicit parent path beats the pattern's
  // parent URL. A parent that is not yet top is presented first, unanimated, so the chain is built
  // from the outside in.
  if (!controller || controller == topViewController()) return false;
  std::string parentURL = parentURLPath;
  if (parentURL.empty() && pattern) parentURL = pattern->parentURL();
  auto parent = parentForController(controller, ULCanContainControllers(*controller), parentURL);
  if (parent && parent != topViewController())
    presentController(parent, nullptr, ULNavigationModeNone, ULURLAction::action());
  return presentController(controller, parent,
                           pattern ? pattern->navigationMode() : ULNavigationModeNone, action);
}

std::shared_ptr<UIViewController> ULBaseNavigator::parentForController(
    const std::shared_ptr<UIViewController>& controller, bool isContainer,
    const std::string& parentURLPath) {
  // The root has no parent. With no root yet, a non-container gets a fresh navigation controller
  // as the root to live in. With a parent path, the parent is opened recursively through
  // openURLAction; otherwise the current top is the parent, unless the top is the controller
  // itself.
  if (controller == root_) return nullptr;
  if (!root_ && !isContainer) setRootViewController(makeNavigationController());
  if (!parentURLPath.empty()) return openURLAction(ULURLAction::actionWithURLPath(parentURLPath));
  auto top = topViewController();
  return top == controller ? nullptr : top;
}

bool ULBaseNavigator::presentController(const std::shared_ptr<UIViewController>& controller,
                                        const std::shared_ptr<UIViewController>& parent, int mode,
                                        const std::shared_ptr<ULURLAction>& action) {
  // With no root, the controller becomes the root whatever the mode.
  if (!root_) {
    setRootViewController(controller);
    return true;
  }
  if (!controller) return false;
  // A controller that already has a super controller is not added again. Under the same parent it
  // is left alone; elsewhere each container from its super controller upward brings its child to
  // the front, and only the outermost one animates, when the action does. Both cases return false.
  if (auto superController = ULSuperController(*controller)) {
    if (superController == parent) return false;
    // Already shown somewhere: every container on the way up brings it to the front.
    auto child = controller;
    for (auto container = superController; container;) {
      auto above = ULSuperController(*container);
      ULBringControllerToFront(*container, child, action && action->animated() && !above);
      child = container;
      container = above;
    }
    return false;
  }
  if (parent) presentDependantController(controller, parent, mode, action);
  return true;
}

void ULBaseNavigator::presentDependantController(
    const std::shared_ptr<UIViewController>& controller,
    const std::shared_ptr<UIViewController>& parent, int mode,
    const std::shared_ptr<ULURLAction>& action) {
  // Popover mode takes its anchor from the action; modal mode wraps the controller. Every other
  // mode adds it as a subcontroller of the parent, with the action's animation and transition.
  bool animated = action && action->animated();
  int transition = action ? action->transition() : 0;
  if (mode == ULNavigationModePopover) {
    presentPopoverController(controller, action ? action->sourceButton() : nullptr,
                             action ? action->sourceView() : nullptr,
                             action ? action->sourceRect() : CGRectZero, animated);
  } else if (mode == ULNavigationModeModal) {
    presentModalController(controller, parent, animated, transition);
  } else {
    ULAddSubcontroller(*parent, controller, animated, transition);
  }
}

void ULBaseNavigator::presentModalController(const std::shared_ptr<UIViewController>& controller,
                                             const std::shared_ptr<UIViewController>& parent,
                                             bool animated, int transition) {
  // A navigation controller is presented as it is. Any other controller is pushed into a fresh
  // navigation controller, which copies the controller's transition and presentation styles so the
  // modal looks as the controller asked.
  controller->setModalTransitionStyle(transition);
  if (std::dynamic_pointer_cast<UINavigationController>(controller)) {
    parent->presentModalViewController(controller, animated);
    return;
  }
  auto navigation = makeNavigationController();
  navigation->pushViewController(controller, false);
  navigation->setModalTransitionStyle(controller->modalTransitionStyle());
  navigation->setModalPresentationStyle(controller->modalPresentationStyle());
  parent->presentModalViewController(navigation, animated);
}

void ULBaseNavigator::presentPopoverController(const std::shared_ptr<UIViewController>& controller,
                                               const std::shared_ptr<UIBarButtonItem>& sourceButton,
                                               const std::shared_ptr<UIView>& sourceView,
                                               CGRect sourceRect, bool animated) {
  // Nothing is shown without a source button or view. Only one popover is kept, so the previous
  // one is dismissed first; a button anchor wins over the view and rect.
  if (!sourceButton && !sourceView) return;
  if (popover_) {
    popover_->dismissPopoverAnimated(animated);
    popover_.reset();
  }
  popover_ = std::make_shared<UIPopoverController>(controller);
  // The navigator becomes the delegate only when it implements UIPopoverControllerDelegate;
  // otherwise the cast gives null.
  popover_->setDelegate(std::dynamic_pointer_cast<UIPopoverControllerDelegate>(self<NSObject>()));
  if (sourceButton)
    popover_->presentFromBarButtonItem(sourceButton, UIPopoverArrowDirectionAny, animated);
  else
    popover_->presentFromRect(sourceRect, sourceView, UIPopoverArrowDirectionAny, animated);
}

void ULBaseNavigator::popoverControllerDidDismissPopover(
    const std::shared_ptr<UIPopoverController>& popover) {
  // A dismissal of a popover that was already replaced leaves the current one alone.
  if (popover == popover_) popover_.reset();
}

// ---- delay

void ULBaseNavigator::beginDelay() {
  ++delayCount_;
}

void ULBaseNavigator::endDelay() {
  // Delays nest: only the fall of the count from 1 to 0 tells the queued controllers. Ending with
  // no delay open does nothing.
  if (delayCount_ == 0 || --delayCount_ > 0) return;
  // The list is taken before the calls, so hooks that open URLs do not change the list being
  // walked. clear gives the moved-from vector a known empty state.
  auto controllers = std::move(delayedControllers_);
  delayedControllers_.clear();
  for (const auto& controller : controllers) ULDelayDidEnd(*controller);
}

void ULBaseNavigator::cancelDelay() {
  // Cancelling the last delay drops the queued controllers without telling them.
  if (delayCount_ == 0 || --delayCount_ > 0) return;
  delayedControllers_.clear();
}

// ---- history

void ULBaseNavigator::persistController(UIViewController& controller, const ValueArray& path) {
  // Appends an entry only for a controller that has a navigator URL and whose ULPersistView
  // accepts the dictionary holding that URL. The controller then adds its subcontrollers' entries.
  // After that the walk follows a modal this controller presented itself, or else a popup it
  // shows, so the path lists screens from the root outward.
  std::string url = ULNavigatorURL(controller);
  if (!url.empty()) {
    auto state = makeDictionary({{kNavigatorURLKey, Value(url)}});
    if (ULPersistView(controller, state)) path->addObject(Value(state));
  }
  ULPersistNavigationPath(controller, path);
  if (auto modal = controller.modalViewController();
      modal && modal->parentViewController().get() == &controller) {
    persistController(*modal, path);
  } else if (auto popup = ULPopupViewControllerOf(controller);
             popup && ULSuperController(*popup).get() == &controller) {
    persistController(*popup, path);
  }
}

void ULBaseNavigator::persistViewControllers() {
  auto path = makeArray();
  if (root_) persistController(*root_, path);
  // An empty path clears any saved history instead of storing an empty list.
  if (path->count() == 0) {
    resetDefaults();
    return;
  }
  // The history counts as important when any entry has a value under kImportantKey; important
  // history outlives the expiration age on restore.
  bool important = false;
  for (const Value& entry : *path)
    if (auto d = entry.dictionary(); d && !d->objectForKey(kImportantKey).isNil()) important = true;
  auto defaults = NSUserDefaults::standardUserDefaults();
  Value time = Value(NSDate::now());
  Value flag = Value(important ? 1 : 0);
  // With a persistence key, the three values go into one dictionary under that key; without one,
  // each goes under its own defaults key. restoreViewControllers and resetDefaults use the same
  // layout.
  if (!persistenceKey_.empty()) {
    defaults->setObject(
        Value(makeDictionary(
            {{kHistoryKey, Value(path)}, {kHistoryTimeKey, time}, {kHistoryImportantKey, flag}})),
        persistenceKey_);
  } else {
    defaults->setObject(Value(path), kHistoryKey);
    defaults->setObject(time, kHistoryTimeKey);
    defaults->setObject(flag, kHistoryImportantKey);
  }
  defaults->synchronize();
}

std::shared_ptr<UIViewController> ULBaseNavigator::restoreViewControllers() {
  auto defaults = NSUserDefaults::standardUserDefaults();
  Value history, time, important;
  if (!persistenceKey_.empty()) {
    auto stored = defaults->dictionaryForKey(persistenceKey_);
    if (stored) {
      history = stored->objectForKey(kHistoryKey);
      time = stored->objectForKey(kHistoryTimeKey);
      important = stored->objectForKey(kHistoryImportantKey);
    }
  } else {
    history = defaults->objectForKey(kHistoryKey);
    time = defaults->objectForKey(kHistoryTimeKey);
    important = defaults->objectForKey(kHistoryImportantKey);
  }
  auto entries = history.array();
  if (!entries || entries->count() == 0) return nullptr;
  // An age of 0 means saved history never expires. A missing time counts as 0 seconds since 1970.
  // For example, with an age of 3600, history saved two hours ago is dropped unless it is
  // important.
  if (persistenceExpirationAge_ != 0) {
    double age = NSDate::now().secondsSince1970 - (time.isDate() ? time.dateSeconds() : 0);
    if (age > persistenceExpirationAge_ && !important.boolValue()) return nullptr;
  }
  std::shared_ptr<UIViewController> last, previous;
  // Each entry is reopened unanimated by its URL, with its state, so each screen builds on the
  // ones before it. Entries without a dictionary, or that open nothing, are skipped. In top mode,
  // restoring stops after the first controller that follows a container: tabs, then a list, then a
  // detail screen stops after the list.
  for (const Value& entry : *entries) {
    auto state = entry.dictionary();
    if (!state) continue;
    std::string url = textOf(state->objectForKey(kNavigatorURLKey));
    auto controller = openURLAction(ULURLAction::actionWithURLPath(url)->applyState(state));
    if (!controller) continue;
    last = controller;
    if (persistenceMode_ == PersistenceModeTop && previous && ULCanContainControllers(*previous))
      break;
    previous = controller;
  }
  // The window is shown even when nothing was reopened.
  window()->makeKeyAndVisible();
  return last;
}

void ULBaseNavigator::resetDefaults() {
  auto defaults = NSUserDefaults::standardUserDefaults();
  if (!persistenceKey_.empty()) {
    defaults->removeObjectForKey(persistenceKey_);
  } else {
    defaults->removeObjectForKey(kHistoryKey);
    defaults->removeObjectForKey(kHistoryTimeKey);
    defaults->removeObjectForKey(kHistoryImportantKey);
  }
  defaults->synchronize();
}

std::string ULBaseNavigator::pathForObject(
    const std::shared_ptr<UIViewController>& controller) const {
  // Joins with '/' the keys from the controller up to the outermost container, innermost key
  // first, skipping containers that give no key. For example, a screen under key "b" of a
  // container under key "a" gives "b/a".
  if (!controller) return std::string();
  std::string path;
  auto child = controller;
  for (auto container = ULSuperController(*child); container;
       child = container, container = ULSuperController(*container)) {
    std::string key = ULKeyForSubcontroller(*container, *child);
    if (key.empty()) continue;
    path += (path.empty() ? "" : "/") + key;
  }
  return path;
}

std::shared_ptr<UIViewController> ULBaseNavigator::objectForPath(const std::string& path) const {
  // Empty segments are kept, so an empty path gives one empty key. The walk goes down from the
  // root taking keys from last to first, and a key that finds no subcontroller ends with null.
  std::vector<std::string> keys;
  for (size_t start = 0;;) {
    size_t slash = path.find('/', start);
    keys.push_back(path.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  auto controller = root_;
  for (auto key = keys.rbegin(); key != keys.rend() && controller; ++key)
    controller = ULSubcontrollerForKey(*controller, *key);
  return controller;
}

void ULBaseNavigator::removeAllViewControllers() {
  if (root_) {
    // The loaded check avoids loading the root's view just to remove it. The window's root is
    // cleared only while it is still this root, and then every object the URL map holds is
    // dropped.
    if (root_->isViewLoaded()) root_->view()->removeFromSuperview();
    if (window_ && window_->rootViewController() == root_) window_->setRootViewController(nullptr);
  }
  root_.reset();
  URLMap_.removeAllObjects();
}

// ---- ULNavigator

std::shared_ptr<ULBaseNavigator> ULNavigator::navigator() {
  // A ULNavigator is made and installed the first time no global navigator is set.
  auto navigator = globalNavigator();
  if (!navigator) {
    navigator = std::make_shared<ULNavigator>();
    setGlobalNavigator(navigator);
  }
  return navigator;
}

// ULNavigator's windows handle shake-to-reload, and its navigation controllers suspend loading
// during transitions.
std::shared_ptr<UIWindow> ULNavigator::makeWindow(CGRect frame) {
  return std::make_shared<ULNavigatorWindow>(frame);
}

std::shared_ptr<UINavigationController> ULNavigator::makeNavigationController() {
  return std::make_shared<ULNavigationController>();
}

void ULNavigator::didRestoreController(const std::shared_ptr<UIViewController>& controller) {
  // model() is called only for its side effect of creating the restored screen's model.
  if (auto model = std::dynamic_pointer_cast<ULModelViewController>(controller)) model->model();
}

std::shared_ptr<UIViewController> ULNavigator::getVisibleChildController(
    const std::shared_ptr<UIViewController>& controller) {
  // While a library controller's search display is active, its results controller is the visible
  // child; otherwise the base rule applies.
  if (auto library = std::dynamic_pointer_cast<ULViewController>(controller)) {
    auto search = library->searchDisplayController();
    auto displaying = std::dynamic_pointer_cast<ULSearchDisplaying>(search);
    if (search && search->isActive() && displaying) return displaying->searchResultsController();
  }
  return ULBaseNavigator::getVisibleChildController(controller);
}

void ULNavigator::reload() {
  // Only a model controller on screen reloads; other screens ignore the call.
  if (auto model = std::dynamic_pointer_cast<ULModelViewController>(visibleViewController()))
    model->reload();
}

void ULNavigator::presentDependantController(const std::shared_ptr<UIViewController>& controller,
                                             const std::shared_ptr<UIViewController>& parent,
                                             int mode, const std::shared_ptr<ULURLAction>& action) {
  // Popups ignore the mode. With a bar button item in the action they show anchored to it;
  // otherwise the parent records the popup as its popup and super controller, which
  // topViewController and persistController follow.
  if (auto popup = std::dynamic_pointer_cast<ULPopupViewController>(controller)) {
    presentPopupController(popup, parent, action);
    return;
  }
  ULBaseNavigator::presentDependantController(controller, parent, mode, action);
}

void ULNavigator::presentPopupController(const std::shared_ptr<ULPopupViewController>& popup,
                                         const std::shared_ptr<UIViewController>& parent,
                                         const std::shared_ptr<ULURLAction>& action) {
  bool animated = action && action->animated();
  if (action && action->sourceButton()) {
    popup->showFromBarButtonItem(action->sourceButton(), animated);
    return;
  }
  ULSetPopupViewController(parent, popup);
  ULSetSuperController(popup, parent);
  popup->showInView(parent->view(), animated);
}

void ULNavigatorWindow::motionBegan(UIEventSubtype motion, UIEvent* event) {
  // Only a shake reloads, and only when the global navigator is a ULNavigator with shake-to-reload
  // on. Every event still goes on to UIWindow.
  if (motion == UIEventSubtype::MotionShake) {
    auto navigator = std::dynamic_pointer_cast<ULNavigator>(ULBaseNavigator::globalNavigator());
    if (navigator && navigator->supportsShakeToReload()) navigator->reload();
  }
  UIWindow::motionBegan(motion, event);
}

// ---- functions

std::shared_ptr<UIViewController> ULOpenURLString(const std::string& url) {
  // Makes the global navigator when it is missing, then opens the URL animated.
  return ULNavigator::navigator()->openURLAction(
      ULURLAction::actionWithURLPath(url)->applyAnimated(true));
}

std::shared_ptr<UIViewController> ULOpenURLStringFromView(const std::string& url,
                                                          const std::shared_ptr<UIView>& view) {
  // Opens through the navigator of the nearest root container above the view, falling back to the
  // global navigator.
  return ULBaseNavigator::navigatorForView(view)->openURLAction(
      ULURLAction::actionWithURLPath(url)->applyAnimated(true));
}

std::string ULURLValue(NSObject& object) {
  return ULURLValueWithName(object, std::string());
}

std::string ULURLValueWithName(NSObject& object, const std::string& name) {
  auto navigator = ULBaseNavigator::globalNavigator();
  // Empty when no global navigator is set.
  return navigator ? navigator->URLMap().URLForObject(object, name) : std::string();
}

Value ULObjectValue(const std::string& url) {
  auto navigator = ULBaseNavigator::globalNavigator();
  return navigator ? navigator->URLMap().objectForURL(url) : Value();
}

std::shared_ptr<UIViewController> ULOpenURL(const std::string& url) {
  return ULOpenURLString(url);
}

std::shared_ptr<UIViewController> ULOpenURLFromButton(const std::string& url,
                                                      const std::shared_ptr<UIView>& button) {
  auto navigator = ULBaseNavigator::navigatorForView(button);
  // Falls back to making the global navigator. The button travels in the query under "__target__".
  if (!navigator) navigator = ULNavigator::navigator();
  return navigator->openURLAction(
      ULURLAction::actionWithURLPath(url)->applyAnimated(true)->applyQuery(
          makeDictionary({{"__target__", Value(button)}})));
}

NS_CLASS_IMPLEMENTATION(ULURLAction) {}
NS_CLASS_IMPLEMENTATION(ULBaseNavigator) {}
NS_CLASS_IMPLEMENTATION(ULNavigator) {}
NS_CLASS_IMPLEMENTATION(ULNavigatorWindow) {}
