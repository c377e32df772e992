/*
 * Gives view controllers a lazily made view, a title, container and presenter links, modal
 * presentation and dismissal, appearance callbacks, timed transitions and a process-wide observer
 * of newly shown screens. Presenting and dismissing find the appearance root (the topmost
 * container), finish pending transitions, start the will-calls, and change the window's views at
 * once. They then hand the did-calls and the observer call to runTransition, which makes them at
 * once or when a kTransitionDuration timer fires. Appearance moves between Disappeared, Appearing,
 * Appeared and Disappearing, and each begin or end is passed on to the children snapshotted at
 * begin. The parent_ and presenting_ links are raw back pointers turned into owners through
 * selfPtr, while modal_ owns the presented controller.
 */
#include "UIKit/UIViewController.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSTimer.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

namespace {

// The weak pointer must come from a UIViewController; the result is null once that controller is
// gone.
std::shared_ptr<UIViewController> lockController(const std::weak_ptr<NSObject>& weak) {
  return std::static_pointer_cast<UIViewController>(weak.lock());
}

}  // namespace

UIViewController::UIViewController() = default;

UIViewController::~UIViewController() {
  // The view's back pointer is cleared only when it still names this controller. The pending
  // transition timer is invalidated so it cannot fire, and transitionEnd_ is not run.
  if (view_ && view_->controller_ == this) view_->controller_ = nullptr;
  if (transitionTimer_) transitionTimer_->invalidate();
  if (modal_) modal_->presenting_ = nullptr;
  if (observingMemoryWarnings_)
    NSNotificationCenter::defaultCenter()->removeObserver(weak_from_this());
}

std::shared_ptr<UIViewController> UIViewController::selfPtr() const {
  // weak_from_this in a const method yields a const pointer, hence the const cast.
  return std::static_pointer_cast<UIViewController>(
      std::const_pointer_cast<NSObject>(weak_from_this().lock()));
}

// ---- the view

std::shared_ptr<UIView> UIViewController::view() {
  if (!view_) {
    loadView();
    // If an overriding loadView leaves no view, the default view is made. viewDidLoad and
    // memory-warning observation follow only here, not after a direct setView.
    if (!view_) UIViewController::loadView();
    viewDidLoad();
    observeMemoryWarnings();
  }
  return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
  // The back pointer is cleared only when it still names this controller, since the view may have
  // been given to another.
  if (view_ && view_->controller_ == this) view_->controller_ = nullptr;
  view_ = std::move(view);
  if (view_) view_->controller_ = this;
}

std::shared_ptr<UIResponder> UIViewController::nextResponder() const {
  return view_ ? view_->superview() : nullptr;
}

void UIViewController::loadView() {
  setView(std::make_shared<UIView>(UIScreen::mainScreen()->applicationFrame()));
}

void UIViewController::observeMemoryWarnings() {
  std::weak_ptr<NSObject> weak = weak_from_this();
  // Registers at most once, and only while a shared_ptr owns the controller, because the callback
  // holds a weak reference.
  if (observingMemoryWarnings_ || weak.expired()) return;
  observingMemoryWarnings_ = true;
  NSNotificationCenter::defaultCenter()->addObserver(
      weak,
      [weak](const NSNotificationPtr&) {
        if (auto self = lockController(weak)) self->didReceiveMemoryWarning();
      },
      UIApplicationDidReceiveMemoryWarningNotification);
}

// ---- title

namespace {
// A restart of the process's state takes an installed hook away with the app that set it.
UIViewController::TitleHook& titleHook() {
  static ProcessState::Slot<UIViewController::TitleHook> hook;
  return *hook;
}
}  // namespace

void UIViewController::setTitleHook(TitleHook hook) {
  titleHook() = std::move(hook);
}

void UIViewController::setTitle(std::string title) {
  // With a hook installed, title_ and the navigation item are left unchanged.
  if (const TitleHook& hook = titleHook()) {
    hook(*this, title);
    return;
  }
  title_ = std::move(title);
  navigationItem()->setTitle(title_);
}

std::shared_ptr<UINavigationItem> UIViewController::navigationItem() {
  if (!navigationItem_) navigationItem_ = std::make_shared<UINavigationItem>();
  return navigationItem_;
}

// ---- relations

std::shared_ptr<UIViewController> UIViewController::parentViewController() const {
  // A container takes precedence over a presenter.
  if (parent_) return parent_->selfPtr();
  return presentingViewController();
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
  // The walk starts at the parent, so a navigation controller is not its own navigationController.
  // It follows containers only, not presenters.
  for (UIViewController* c = parent_; c; c = c->parent_) {
    if (dynamic_cast<UINavigationController*>(c))
      return std::static_pointer_cast<UINavigationController>(c->selfPtr());
  }
  return nullptr;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const {
  return presenting_ ? presenting_->selfPtr() : nullptr;
}

UIViewController* UIViewController::appearanceRoot() {
  UIViewController* c = this;
  while (c->parent_) c = c->parent_;
  return c;
}

// ---- modal presentation

void UIViewController::presentModalViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated) {
  // Refused when the controller is null, when this one already presents another, when the
  // controller has a container or presenter, or when it presents something itself.
  if (!controller || modal_ || isContained(*controller) || controller->modal_) return;
  // Presenting a controller that (indirectly) holds this one would make a cycle.
  for (UIViewController* c = this; c; c = c->parent_ ? c->parent_ : c->presenting_)
    if (c == controller.get()) return;

  UIViewController* root = appearanceRoot();
  // Pending transitions end first so their did-calls come before the new will-calls.
  finishTransition();
  root->finishTransition();
  // The root's view is checked only if it is already loaded, so no view is loaded here; otherwise
  // the key window is used.
  auto window = root->isViewLoaded() ? root->view()->window() : nullptr;
  if (!window) window = UIApplication::sharedApplication()->keyWindow();

  // The links are set before controller->view(), so viewDidLoad already sees its presenter.
  modal_ = controller;
  controller->presenting_ = this;
  auto view = controller->view();
  // The covered screen leaves the reader's sight: a text of it being edited stops, and its
  // keyboard goes, as when a view leaves its window.
  if (root->isViewLoaded())
    if (auto first = std::dynamic_pointer_cast<UIView>(UIResponder::firstResponder());
        first && first->isDescendantOfView(root->view()))
      first->forceResignFirstResponder();
  // The root always begins to disappear. The presented controller begins to appear only when there
  // is a window, and without one the observer is not told.
  root->beginAppearanceTransition(false, animated);
  if (window) {
    view->setFrame(window->contentFrame());
    controller->beginAppearanceTransition(true, animated);
    window->addSubview(view);
  }
  std::weak_ptr<NSObject> weakRoot = root->weak_from_this(),
                          weakShown = controller->weak_from_this();
  bool shown = bool(window);
  // The transition runs on this controller, so its timer and end live here.
  runTransition(animated, [weakRoot, weakShown, shown] {
    if (auto r = lockController(weakRoot)) r->endAppearanceTransition();
    auto s = lockController(weakShown);
    if (s) s->endAppearanceTransition();
    if (s && shown) screenShown(s, UIScreenChange::Present);
  });
}

void UIViewController::dismissModalViewControllerAnimated(bool animated) {
  // With nothing presented, the call is passed to the presenter, which dismisses this controller.
  // With neither link set, nothing happens.
  if (!modal_) {
    if (presenting_) presenting_->dismissModalViewControllerAnimated(animated);
    return;
  }
  UIViewController* root = appearanceRoot();
  finishTransition();
  root->finishTransition();

  // Everything presented from here up goes; only the top one was showing.
  std::vector<std::shared_ptr<UIViewController>> chain;
  // For example, if A presents B and B presents C, dismissing from A gives chain [B, C]. Only C,
  // which was showing, gets disappear calls.
  for (auto c = modal_; c; c = c->modal_) chain.push_back(c);
  auto top = chain.back();
  top->finishTransition();
  top->beginAppearanceTransition(false, animated);
  root->beginAppearanceTransition(true, animated);
  // Clearing each modal_ breaks the owning links; the chain vector keeps the controllers alive
  // from here on.
  for (auto& c : chain) {
    if (c->isViewLoaded()) c->view()->removeFromSuperview();
    c->presenting_ = nullptr;
    c->modal_.reset();
  }
  modal_.reset();
  std::weak_ptr<NSObject> weakRoot = root->weak_from_this();
  // The dismissed controllers live until their did-calls have been made.
  runTransition(animated, [weakRoot, chain] {
    chain.back()->endAppearanceTransition();
    auto r = lockController(weakRoot);
    // If the root is gone, no end call and no observer call are made.
    if (!r) return;
    r->endAppearanceTransition();
    // The observer hears only if the root's view is still in a window.
    if (r->isViewLoaded() && r->view()->window()) screenShown(r, UIScreenChange::Dismiss);
  });
}

// ---- screens shown

namespace {

UIScreenShownObserver& screenShownObserver() {
  static ProcessState::Slot<UIScreenShownObserver> observer;
  return *observer;
}

}  // namespace

void UIViewController::setScreenShownObserver(UIScreenShownObserver observer) {
  screenShownObserver() = std::move(observer);
}

void UIViewController::screenShown(const std::shared_ptr<UIViewController>& screen,
                                   UIScreenChange change) {
  auto observer = screenShownObserver();  // it may replace itself
  if (!observer || !screen) return;
  // The observer receives the front controller, which may differ from screen.
  if (auto front = screen->frontViewController()) observer(front, change);
}

std::shared_ptr<UIViewController> UIViewController::frontViewController() {
  auto front = selfPtr();
  for (;;) {
    if (!front) return nullptr;
    // Presented controllers are followed before a navigation top. For example, navigation
    // controller N has top T and T presents M: N has no modal_, so the walk goes to T, then to M,
    // and returns M.
    if (front->modal_) {
      front = front->modal_;
    } else if (auto nav = std::dynamic_pointer_cast<UINavigationController>(front);
               nav && nav->topViewController()) {
      front = nav->topViewController();
    } else {
      return front;
    }
  }
}

// ---- appearance

bool UIViewController::isAppearing() const {
  return appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared;
}

void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
  // The strong reference keeps the controller alive even if an overridden callback drops its last
  // other owner.
  auto keep = selfPtr();
  if (isAppearing) {
    // A repeated begin in the same direction is ignored. A begin in the opposite direction first
    // ends the pending one, so every will-call gets its did-call.
    if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
    if (appearance_ == Appearance::Disappearing) endAppearanceTransition();
    appearance_ = Appearance::Appearing;
    appearanceAnimated_ = animated;
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) return;
    if (appearance_ == Appearance::Appearing) endAppearanceTransition();
    appearance_ = Appearance::Disappearing;
    appearanceAnimated_ = animated;
    viewWillDisappear(animated);
  }
  // End goes to this snapshot, even if the children change in between.
  appearanceChildren_ = childViewControllersForAppearance();
  for (auto& child : appearanceChildren_) child->beginAppearanceTransition(isAppearing, animated);
}

void UIViewController::endAppearanceTransition() {
  auto keep = selfPtr();
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(appearanceAnimated_);
  } else {
    return;
  }
  // The vector is cleared after the move to leave it empty. Children added after the begin get no
  // end call.
  auto children = std::move(appearanceChildren_);
  appearanceChildren_.clear();
  for (auto& child : children) child->endAppearanceTransition();
}

// ---- transitions

void UIViewController::runTransition(bool animated, std::function<void()> end) {
  // A transition still running has its end run before a new one is set up.
  finishTransition();
  std::weak_ptr<NSObject> weak = weak_from_this();
  // Without animation, or while no shared_ptr owns the controller, the end runs at once.
  if (!animated || weak.expired()) {
    if (end) end();
    return;
  }
  transitionEnd_ = std::move(end);
  transitionTimer_ = NSTimer::timerWithTimeInterval(kTransitionDuration, false,
                                                    [weak](const std::shared_ptr<NSTimer>&) {
                                                      // If the controller is gone when the timer fires,
                                                      // the end never runs.
                                                      if (auto self = lockController(weak))
                                                        self->finishTransition();
                                                    });
  NSRunLoop::mainRunLoop()->addTimer(transitionTimer_, NSRunLoopCommonModes);
}

void UIViewController::finishTransition() {
  if (transitionTimer_) {
    // The timer is invalidated first so it cannot fire after the end has already run.
    transitionTimer_->invalidate();
    transitionTimer_.reset();
  }
  // The end is taken out before it is called, so an end that starts another transition does not
  // run it again.
  auto end = std::move(transitionEnd_);
  transitionEnd_ = nullptr;
  if (end) end();
}

NS_CLASS_IMPLEMENTATION(UIViewController) {}
