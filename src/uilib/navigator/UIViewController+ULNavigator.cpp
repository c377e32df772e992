/*
 * Adds navigation behaviour to view controllers: links to a super controller and a popup, the URL
 * a controller was opened from, and its neighbours in a navigation stack. Container operations
 * defer to a controller's ULControllerHooks when it has them, and otherwise handle tab and
 * navigation controllers. Links and URLs sit in address-keyed registers whose entries also hold a
 * weak reference to their controller, so a stale entry is dropped on lookup. Controllers that do
 * not clear their own entries on destruction stay in a swept set until nothing else holds them,
 * and then their entries are erased. Registers, sets and the global URL map last for one start of
 * the process's state and are forgotten together.
 */
#include <algorithm>
#include <map>
#include <vector>

#include "Foundation/NSTimer.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UISplitViewController.h"
#include "UIKit/UITabBarController.h"
#include "uilib/navigator/UIViewController+ULNavigator.h"
#include "uilib/navigator/ULBaseViewController.h"
#include "uilib/navigator/ULNavigationController.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/navigator/ULURLMap.h"

namespace {

// A register entry: the controller it belongs to (so that a new controller at the address of
// a dead one never inherits its entry) and what it holds.
template <class T>
struct Entry {
  // Checked against the address on lookup, so a dead or replaced controller no longer matches.
  std::weak_ptr<UIViewController> owner;
  T value;
};

template <class T>
using Register = std::map<const UIViewController*, Entry<T>>;

template <class T>
const T* lookUp(Register<T>& entries, const UIViewController& controller) {
  auto found = entries.find(&controller);
  if (found == entries.end()) return nullptr;
  // The owner is gone, or a different controller now sits at this address, so the entry is erased
  // and cannot be read again.
  if (found->second.owner.lock().get() != &controller) {
    entries.erase(found);
    return nullptr;
  }
  return &found->second.value;
}

void armForgetting();

Register<std::weak_ptr<UIViewController>>& superLinks() {
  static Register<std::weak_ptr<UIViewController>> links;
  // Each register and set accessor re-arms the forgetter, so any use registers the reset for the
  // current start.
  armForgetting();
  return links;
}
Register<std::weak_ptr<UIViewController>>& popupLinks() {
  static Register<std::weak_ptr<UIViewController>> links;
  armForgetting();
  return links;
}
Register<std::string>& openingURLs() {
  static Register<std::string> urls;
  armForgetting();
  return urls;
}

// A set of controllers held until a sweep finds that nothing else holds them.
class ControllerSet {
 public:
  explicit ControllerSet(void (*cleanUp)(UIViewController&)) : cleanUp_(cleanUp) {}

  void add(const std::shared_ptr<UIViewController>& controller) {
    // Duplicates are ignored, so a controller with both a super and a popup link is held once.
    if (std::find(controllers_.begin(), controllers_.end(), controller) == controllers_.end())
      controllers_.push_back(controller);
    // The timer starts with the first controller and repeats every kSweepInterval. sweep stops it
    // once the set is empty.
    if (!timer_)
      timer_ = NSTimer::scheduledTimerWithTimeInterval(
          ULControllerRegisters::kSweepInterval, true,
          [this](const std::shared_ptr<NSTimer>&) { sweep(); });
  }

  void sweep() {
    std::vector<std::shared_ptr<UIViewController>> snapshot;
    // The set is rebuilt from the snapshot: controllers held elsewhere go back in. The rest are
    // cleaned up and released when the snapshot ends.
    snapshot.swap(controllers_);
    for (auto& controller : snapshot) {
      // Held by the snapshot alone: nothing outside refers to it any more.
      if (controller.use_count() == 1)
        cleanUp_(*controller);
      else
        controllers_.push_back(controller);
    }
    // An empty set stops the repeating timer; the next add starts a new one.
    if (controllers_.empty() && timer_) {
      timer_->invalidate();
      timer_.reset();
    }
  }

  size_t count() const { return controllers_.size(); }
  bool isSweeping() const { return timer_ != nullptr; }

  // A restart of the process's state: its sweeping timer is gone with the main loop's; what
  // nothing else holds is cleaned up as a sweep would, and the rest is let go.
  void letGo() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    std::vector<std::shared_ptr<UIViewController>> held;
    held.swap(controllers_);
    // Controllers still held elsewhere keep their entries only briefly, because the same forgetter
    // clears the registers right after.
    for (auto& controller : held)
      if (controller.use_count() == 1) cleanUp_(*controller);
  }

 private:
  void (*cleanUp_)(UIViewController&);
  std::vector<std::shared_ptr<UIViewController>> controllers_;
  std::shared_ptr<NSTimer> timer_;
};

ControllerSet& commonControllers() {
  // Holds controllers with super or popup links; cleaning one up erases both of its links.
  static ControllerSet set(&ULUnsetCommonProperties);
  armForgetting();
  return set;
}
ControllerSet& navigatorControllers() {
  // Holds controllers with an opening URL; cleaning one up also removes that URL from the global
  // map.
  static ControllerSet set(&ULUnsetNavigatorProperties);
  armForgetting();
  return set;
}

// The registers and the sets are kept for one start of the process's state.  Main thread only.
void armForgetting() {
  static ProcessState::Forgetter forget([] {
    // The sets go first, while the registers still hold the entries their clean-ups erase.
    commonControllers().letGo();
    navigatorControllers().letGo();
    superLinks().clear();
    popupLinks().clear();
    openingURLs().clear();
  });
  forget.arm();
}

void setLink(Register<std::weak_ptr<UIViewController>>& links,
             const std::shared_ptr<UIViewController>& controller,
             const std::shared_ptr<UIViewController>& linked) {
  if (!controller) return;
  if (!linked) {
    links.erase(controller.get());
    return;
  }
  // The entry keeps a weak owner next to a weak link, so it never keeps the linked controller
  // alive.
  links[controller.get()] = {controller, linked};
  // A base view controller clears its links in its own destruction.
  if (!dynamic_cast<ULBaseViewController*>(controller.get())) commonControllers().add(controller);
}

std::shared_ptr<UIViewController> link(Register<std::weak_ptr<UIViewController>>& links,
                                       const UIViewController& controller) {
  const auto* linked = lookUp(links, controller);
  // Null when there is no entry, when the entry is stale, or when the linked controller is gone.
  return linked ? linked->lock() : nullptr;
}

// The controller's index in its navigation stack, or -1.
long stackIndex(UIViewController& controller, std::shared_ptr<UINavigationController>& navigation) {
  // The out parameter hands the navigation controller to the caller, which indexes its stack with
  // the result.
  navigation = controller.navigationController();
  if (!navigation) return -1;
  const auto& stack = navigation->viewControllers();
  for (size_t i = 0; i < stack.size(); ++i)
    if (stack[i].get() == &controller) return long(i);
  return -1;
}

ULControllerHooks* hooks(const UIViewController& controller) {
  return dynamic_cast<ULControllerHooks*>(const_cast<UIViewController*>(&controller));
}

}  // namespace

std::shared_ptr<UIViewController> ULSuperController(const UIViewController& controller) {
  // A split view is the top of its own tree.
  if (dynamic_cast<const UISplitViewController*>(&controller)) return nullptr;
  // Apart from split views, a real parent wins over a registered super link.
  if (auto parent = controller.parentViewController()) return parent;
  return link(superLinks(), controller);
}

void ULSetSuperController(const std::shared_ptr<UIViewController>& controller,
                          const std::shared_ptr<UIViewController>& superController) {
  setLink(superLinks(), controller, superController);
}

std::shared_ptr<UIViewController> ULPopupViewControllerOf(const UIViewController& controller) {
  return link(popupLinks(), controller);
}

void ULSetPopupViewController(const std::shared_ptr<UIViewController>& controller,
                              const std::shared_ptr<UIViewController>& popup) {
  setLink(popupLinks(), controller, popup);
}

std::string ULOriginalNavigatorURL(const UIViewController& controller) {
  const std::string* url = lookUp(openingURLs(), controller);
  return url ? *url : std::string();
}

void ULSetOriginalNavigatorURL(const std::shared_ptr<UIViewController>& controller,
                               const std::string& url) {
  if (!controller) return;
  if (url.empty()) {
    openingURLs().erase(controller.get());
    return;
  }
  openingURLs()[controller.get()] = {controller, url};
  // A navigator view controller forgets its URL in its own destruction.
  if (!dynamic_cast<ULNavigatorViewController*>(controller.get()))
    navigatorControllers().add(controller);
}

std::shared_ptr<UIViewController> ULPreviousViewController(UIViewController& controller) {
  std::shared_ptr<UINavigationController> navigation;
  long index = stackIndex(controller, navigation);
  // Index 0 is the bottom of the stack and -1 means not in one; neither has a previous controller.
  if (index <= 0) return nullptr;
  return navigation->viewControllers()[size_t(index) - 1];
}

std::shared_ptr<UIViewController> ULNextViewController(UIViewController& controller) {
  std::shared_ptr<UINavigationController> navigation;
  long index = stackIndex(controller, navigation);
  // The last controller in the stack has no next one.
  if (index < 0 || size_t(index) + 1 >= navigation->viewControllers().size()) return nullptr;
  return navigation->viewControllers()[size_t(index) + 1];
}

bool ULCanContainControllers(const UIViewController& controller) {
  // Hooks decide outright. Without them, only tab, navigation and split view controllers can
  // contain others.
  if (auto* h = hooks(controller)) return h->canContainControllers();
  return dynamic_cast<const UINavigationController*>(&controller) ||
         dynamic_cast<const UITabBarController*>(&controller) ||
         dynamic_cast<const UISplitViewController*>(&controller);
}

std::shared_ptr<UIViewController> ULTopSubcontroller(const UIViewController& controller) {
  if (auto* h = hooks(controller)) return h->topSubcontroller();
  if (auto* tabs = dynamic_cast<const UITabBarController*>(&controller))
    return tabs->selectedViewController();
  auto* navigation = dynamic_cast<const UINavigationController*>(&controller);
  return navigation ? navigation->topViewController() : nullptr;
}

void ULAddSubcontroller(UIViewController& container,
                        const std::shared_ptr<UIViewController>& controller, bool animated,
                        int transition) {
  // A hook that returns false leaves the default handling below to run.
  if (auto* h = hooks(container); h && h->addSubcontroller(controller, animated, transition))
    return;
  if (auto* tabs = dynamic_cast<UITabBarController*>(&container)) {
    tabs->setSelectedViewController(controller);
    return;
  }
  auto* navigation = dynamic_cast<UINavigationController*>(&container);
  if (!navigation) {
    // A plain controller pushes onto the navigation controller it sits in, if any; otherwise
    // nothing happens.
    if (auto own = container.navigationController())
      ULAddSubcontroller(*own, controller, animated, transition);
    return;
  }
  // A non-zero transition applies only when animated and only on a ULNavigationController. Any
  // other navigation controller gets a plain animated push.
  if (animated && transition != 0) {
    if (auto* ul = dynamic_cast<ULNavigationController*>(navigation))
      ul->pushViewControllerAnimatedWithTransition(controller, transition);
    else
      navigation->pushViewController(controller, true);
    return;
  }
  navigation->pushViewController(controller, animated);
}

void ULRemoveFromSupercontroller(UIViewController& controller, bool animated) {
  auto navigation = controller.navigationController();
  if (!navigation) return;
  // The ULBaseNavigationController version of the pop is used when the controller is one.
  if (auto ul = std::dynamic_pointer_cast<ULBaseNavigationController>(navigation))
    ul->popViewControllerAnimated(animated);
  else
    navigation->popViewControllerAnimated(animated);
}

void ULBringControllerToFront(UIViewController& container,
                              const std::shared_ptr<UIViewController>& controller, bool animated) {
  if (auto* h = hooks(container)) {
    h->bringControllerToFront(controller, animated);
    return;
  }
  if (auto* tabs = dynamic_cast<UITabBarController*>(&container)) {
    tabs->setSelectedViewController(controller);
    return;
  }
  auto* navigation = dynamic_cast<UINavigationController*>(&container);
  // A null controller, or one already on top, needs nothing. A controller not in the stack is left
  // alone.
  if (!navigation || !controller || navigation->topViewController() == controller) return;
  const auto& stack = navigation->viewControllers();
  if (std::find(stack.begin(), stack.end(), controller) != stack.end())
    navigation->popToViewController(controller, animated);
}

std::string ULKeyForSubcontroller(const UIViewController& container,
                                  const UIViewController& controller) {
  if (auto* h = hooks(container)) return h->keyForSubcontroller(controller);
  auto* navigation = dynamic_cast<const UINavigationController*>(&container);
  if (!navigation) return std::string();
  const auto& stack = navigation->viewControllers();
  // The key is the decimal stack index, so the third controller gets "2", which
  // ULSubcontrollerForKey reads back.
  for (size_t i = 0; i < stack.size(); ++i)
    if (stack[i].get() == &controller) return std::to_string(i);
  return std::string();
}

std::shared_ptr<UIViewController> ULSubcontrollerForKey(const UIViewController& container,
                                                        const std::string& key) {
  if (auto* h = hooks(container)) return h->subcontrollerForKey(key);
  auto* navigation = dynamic_cast<const UINavigationController*>(&container);
  if (!navigation || key.empty()) return nullptr;
  long index = Value(key).intValue();
  const auto& stack = navigation->viewControllers();
  // An out-of-range index gives null, so a key saved for a deeper stack finds nothing.
  return index >= 0 && size_t(index) < stack.size() ? stack[size_t(index)] : nullptr;
}

// By address, like ULUnsetNavigatorProperties: safe in the controller's destruction.
void ULUnsetCommonProperties(UIViewController& controller) {
  // Erases by address without checking the owner, unlike lookUp.
  superLinks().erase(&controller);
  popupLinks().erase(&controller);
}

void ULUnsetNavigatorProperties(UIViewController& controller) {
  // Read by address: a controller being destroyed calls this when its own reference is
  // already gone, and no other controller's entry can stand at its address then (a controller
  // in the navigator set is held by it; the others clean up in their destruction).
  auto entry = openingURLs().find(&controller);
  if (entry == openingURLs().end()) return;
  // Copied before the erase below destroys the entry, then removed from the global URL map as
  // well.
  std::string url = entry->second.value;
  openingURLs().erase(entry);
  if (ULURLMap* map = ULControllerRegisters::globalURLMap()) map->removeObjectForURL(url);
}

ULURLMap*& ULControllerRegisters::globalURLMap() {
  // Returned by reference so callers can set it; it is kept per start of the process's state, like
  // the other slots here.
  static ProcessState::Slot<ULURLMap*> map;
  return *map;
}

bool ULCanBeTopViewController(const UIViewController& controller) {
  auto* h = hooks(controller);
  // Without hooks, any controller may be on top and persisting reports success.
  return h ? h->canBeTopViewController() : true;
}

bool ULPersistView(UIViewController& controller, const ValueDictionary& state) {
  auto* h = hooks(controller);
  return h ? h->persistView(state) : true;
}

void ULRestoreView(UIViewController& controller, const ValueDictionary& state) {
  if (auto* h = hooks(controller)) h->restoreView(state);
}

void ULPersistNavigationPath(UIViewController& controller, const ValueArray& path) {
  if (auto* h = hooks(controller)) {
    h->persistNavigationPath(path);
    return;
  }
  auto navigator = ULBaseNavigator::globalNavigator();
  if (!navigator) return;
  // A tab controller persists only its selected tab. A navigation controller persists each
  // controller in a copy of its stack, bottom first.
  if (auto* tabs = dynamic_cast<UITabBarController*>(&controller)) {
    if (auto selected = tabs->selectedViewController())
      navigator->persistController(*selected, path);
    return;
  }
  if (auto* navigation = dynamic_cast<UINavigationController*>(&controller)) {
    auto stack = navigation->viewControllers();
    for (const auto& child : stack) navigator->persistController(*child, path);
  }
}

void ULDelayDidEnd(UIViewController& controller) {
  if (auto* h = hooks(controller)) h->delayDidEnd();
}

ValueDictionary ULFrozenState(const UIViewController& controller) {
  auto* h = hooks(controller);
  // A controller without hooks has no frozen state.
  return h ? h->frozenState() : nullptr;
}

void ULSetFrozenState(UIViewController& controller, const ValueDictionary& state) {
  if (auto* h = hooks(controller)) h->setFrozenState(state);
}

std::string ULNavigatorURL(const UIViewController& controller) {
  if (auto* h = hooks(controller)) {
    // An empty hook URL falls back to the URL registered when the controller was opened.
    std::string url = h->navigatorURL();
    if (!url.empty()) return url;
  }
  return ULOriginalNavigatorURL(controller);
}

void ULShowBars(UIViewController& controller, bool show, bool animated) {
  // The status bar changes outside the animation block; only the navigation bar's alpha fades,
  // over 0.3 s.
  if (auto application = UIApplication::sharedApplication())
    application->setStatusBarHidden(!show, animated);
  if (animated) {
    UIView::beginAnimations();
    UIView::setAnimationDuration(0.3);
  }
  if (auto navigation = controller.navigationController())
    if (auto bar = navigation->navigationBar()) bar->setAlpha(show ? 1 : 0);
  if (animated) UIView::commitAnimations();
}

void ULDismissModalViewController(UIViewController& controller) {
  // Does nothing when no modal controller is showing.
  if (controller.modalViewController()) controller.dismissModalViewControllerAnimated(true);
}

size_t ULControllerRegisters::commonControllerCount() {
  return commonControllers().count();
}
size_t ULControllerRegisters::navigatorControllerCount() {
  return navigatorControllers().count();
}
bool ULControllerRegisters::isSweepingCommonControllers() {
  return commonControllers().isSweeping();
}
bool ULControllerRegisters::isSweepingNavigatorControllers() {
  return navigatorControllers().isSweeping();
}
// A manual sweep, the same as a timer tick.
void ULControllerRegisters::doCommonGarbageCollection() {
  commonControllers().sweep();
}
void ULControllerRegisters::doNavigatorGarbageCollection() {
  navigatorControllers().sweep();
}

std::shared_ptr<UIViewController> ULRootControllerForController(
    const std::shared_ptr<UIViewController>& controller) {
  // Null and container controllers pass through unchanged. Any other controller is wrapped in a
  // new ULNavigationController.
  if (!controller || ULCanContainControllers(*controller)) return controller;
  return std::make_shared<ULNavigationController>(controller);
}

void ULSetTabURLs(UITabBarController& tabs, const std::vector<std::string>& urls) {
  auto navigator = ULBaseNavigator::globalNavigator();
  std::vector<std::shared_ptr<UIViewController>> controllers;
  // A URL with no controller is skipped, and so is every URL when there is no global navigator, so
  // the tabs may be fewer than the URLs.
  for (const auto& url : urls)
    if (auto controller = navigator ? navigator->viewControllerForURL(url) : nullptr)
      controllers.push_back(ULRootControllerForController(controller));
  // Replaces all of the tab controllers, even with an empty list.
  tabs.setViewControllers(std::move(controllers));
}
