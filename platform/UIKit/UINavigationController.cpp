/*
 * Holds a stack of child controllers and the container view that lays out the bar, the toolbar and
 * the top controller's view. A push or pop changes the stack, adopts or releases children, swaps
 * the top view in just below the bar and gives the bar the stack's items. While the controller is
 * on screen, the swap sits between begin and end appearance calls, and the end calls run after
 * runTransition finishes. screenMoves_ and movingScreens_ together make the container refuse
 * touches during an animated move. The container holds a raw pointer back to its owner, which the
 * destructor clears.
 */
#include "UIKit/UINavigationController.h"

#include <algorithm>

#include "Foundation/NSClass.h"
#include "UIKit/UIScreen.h"

namespace {

// The navigation controller's own view: it lays the bar and the top view out with its bounds.
class UILayoutContainerView : public UIView {
  NS_CLASS(UILayoutContainerView, UIView)
 public:
  UILayoutContainerView(CGRect frame, UINavigationController* owner)
      : UIView(frame), owner_(owner) {}
  // Every layout of the container goes to the owner, so bounds changes reposition the bar, toolbar
  // and top view; after the owner is gone it lays out nothing.
  void layoutSubviews() override {
    if (owner_) owner_->layoutChildren();
  }
  // Returning nullptr keeps every subview, the bar included, from taking the touch while screens
  // move.
  std::shared_ptr<UIView> hitTest(CGPoint point, UIEvent* event) override {
    if (owner_ && owner_->isMovingScreens()) return nullptr;
    return UIView::hitTest(point, event);
  }
  UINavigationController* owner_;
};
NS_CLASS_IMPLEMENTATION(UILayoutContainerView) {}

template <class T>
std::weak_ptr<NSObject> weakOf(const std::shared_ptr<T>& p) {
  return p ? p->weak_from_this() : std::weak_ptr<NSObject>();
}

// Only fed with weakOf of view controllers, so the static cast holds; an expired pointer gives
// nullptr.
std::shared_ptr<UIViewController> controllerOf(const std::weak_ptr<NSObject>& weak) {
  return std::static_pointer_cast<UIViewController>(weak.lock());
}

}  // namespace

UINavigationController::UINavigationController()
    : UINavigationController(nullptr, nullptr, nullptr) {}

UINavigationController::UINavigationController(std::shared_ptr<UIViewController> root)
    : UINavigationController(std::move(root), nullptr, nullptr) {}

UINavigationController::UINavigationController(std::shared_ptr<UIViewController> root,
                                               const NavigationBarFactory& navigationBar,
                                               const ToolbarFactory& toolbar) {
  // A factory that is empty or returns nullptr falls back to the platform's bar; the toolbar below
  // is handled the same way.
  if (navigationBar) navigationBar_ = navigationBar();
  if (!navigationBar_) navigationBar_ = std::make_shared<UINavigationBar>();
  // The bar's back button takes the top screen off (the bar goes with this controller).
  navigationBar_->setPopHandler([this] { popViewControllerAnimated(true); });
  if (toolbar) toolbar_ = toolbar();
  if (!toolbar_) toolbar_ = std::make_shared<UIToolbar>();
  // Matches toolbarHidden_, which starts true.
  toolbar_->setHidden(true);
  // A root already contained elsewhere, or this controller itself, is dropped and the stack starts
  // empty.
  if (root && !isContained(*root) && root.get() != this) {
    adoptChild(*root);
    stack_.push_back(std::move(root));
  }
}

void UINavigationController::updateBarItems() {
  std::vector<std::shared_ptr<UINavigationItem>> items;
  for (auto& c : stack_) items.push_back(c->navigationItem());
  navigationBar_->setItems(std::move(items));
}

// The pop handler captured this, so it is cleared first; the container may outlive the controller,
// hence its owner is nulled.
UINavigationController::~UINavigationController() {
  navigationBar_->setPopHandler(nullptr);
  for (auto& c : stack_) releaseChild(*c);
  if (isViewLoaded())
    if (auto container = dynamic_cast<UILayoutContainerView*>(view().get()))
      container->owner_ = nullptr;
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
  return stack_.empty() ? nullptr : stack_.back();
}

// Follows the presentation chain to its end: if the top presents A and A presents B, the result is
// B.
std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const {
  auto shown = modalViewController() ? modalViewController() : topViewController();
  while (shown && shown->modalViewController()) shown = shown->modalViewController();
  return shown;
}

std::vector<std::shared_ptr<UIViewController>>
UINavigationController::childViewControllersForAppearance() const {
  if (auto top = topViewController()) return {top};
  return {};
}

// The bar and toolbar are added first and the top view inserted below the bar, so the bar stays
// above the screen's content.
void UINavigationController::loadView() {
  auto container =
      std::make_shared<UILayoutContainerView>(UIScreen::mainScreen()->applicationFrame(), this);
  setView(container);
  container->addSubview(navigationBar_);
  container->addSubview(toolbar_);
  if (auto top = topViewController())
    container->insertSubviewBelowSubview(top->view(), navigationBar_);
  updateBarItems();
  layoutChildren();
}

void UINavigationController::layoutChildren() {
  if (!isViewLoaded()) return;
  CGRect b = view()->bounds();
  navigationBar_->setHidden(navigationBarHidden_);
  navigationBar_->setFrame(
      CGRectMake(b.origin.x, b.origin.y, b.size.width, UINavigationBar::kHeight));
  toolbar_->setHidden(toolbarHidden_);
  toolbar_->setFrame(CGRectMake(b.origin.x, CGRectGetMaxY(b) - UIToolbar::kHeight, b.size.width,
                                UIToolbar::kHeight));
  // Example: bounds 320 by 460, bar shown, toolbar hidden: the top view gets y 44 and height 416.
  CGFloat top = navigationBarHidden_ ? 0 : UINavigationBar::kHeight;
  CGFloat bottom = toolbarHidden_ ? 0 : UIToolbar::kHeight;
  auto t = topViewController();
  if (!t || !t->isViewLoaded()) return;
  bool underBar = navigationBarHidden_ || navigationBar_->isTranslucent();
  // Example: the container at y 20 with a translucent bar and a full-screen top gives the top view
  // y -20 and height 460 + 20 = 480.
  if (t->wantsFullScreenLayout() && underBar) {
    // From the screen's top: the container itself starts below the status bar.
    CGFloat above = view()->frame().origin.y;
    t->view()->setFrame(CGRectMake(b.origin.x, b.origin.y - above, b.size.width,
                                   std::max(0.0, b.size.height + above - bottom)));
  } else {
    t->view()->setFrame(CGRectMake(b.origin.x, b.origin.y + top, b.size.width,
                                   std::max(0.0, b.size.height - top - bottom)));
  }
}

// The animated flag is ignored; the change applies at the next line.
void UINavigationController::setNavigationBarHidden(bool hidden, bool) {
  navigationBarHidden_ = hidden;
  layoutChildren();
}

void UINavigationController::setToolbarHidden(bool hidden, bool) {
  toolbarHidden_ = hidden;
  layoutChildren();
}

void UINavigationController::showTop(const std::shared_ptr<UIViewController>& oldTop) {
  if (!isViewLoaded()) return;
  auto container = view();
  // The old top's view is removed only while it still sits in this container, so a view moved
  // elsewhere stays.
  if (oldTop && oldTop->isViewLoaded() && oldTop->view()->superview() == container)
    oldTop->view()->removeFromSuperview();
  if (auto top = topViewController()) {
    // If the bar was taken out of the container, the top view is simply added on top.
    if (navigationBar_->superview() == container) {
      container->insertSubviewBelowSubview(top->view(), navigationBar_);
    } else {
      container->addSubview(top->view());
    }
  }
  updateBarItems();
  layoutChildren();
}

void UINavigationController::moveScreens(bool animated, std::function<void()> end) {
  std::weak_ptr<NSObject> weakSelf = weak_from_this();
  // A push or pop begun inside another (by a screen as it appears) has its end run as this one
  // starts: only the end of the last one begun lets touches through again.
  const unsigned move = ++screenMoves_;
  // A move that is not animated clears the flag at once, so touches are never held back.
  movingScreens_ = animated && !weakSelf.expired();
  // Holding self weakly keeps the transition from keeping the controller alive; the end still runs
  // when it is gone.
  runTransition(animated, [weakSelf, move, end = std::move(end)] {
    auto self = std::static_pointer_cast<UINavigationController>(weakSelf.lock());
    if (self && self->screenMoves_ == move) self->movingScreens_ = false;
    if (end) end();
  });
}

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller,
                                                bool animated) {
  if (!controller || isContained(*controller)) return;
  // Walks from this controller up through its parents.
  for (auto c = selfPtr(); c; c = c->parentViewController())
    if (c == controller) return;  // pushing a container of this one would make a cycle
  finishTransition();
  auto oldTop = topViewController();
  adoptChild(*controller);
  stack_.push_back(controller);
  if (!isViewLoaded()) return;  // the view shows the top when it is made

  bool onScreen = isAppearing();
  controller->view();  // loaded before it appears
  if (onScreen && oldTop) oldTop->beginAppearanceTransition(false, animated);
  if (onScreen) controller->beginAppearanceTransition(true, animated);
  showTop(oldTop);
  if (!onScreen) return;
  // Weak pointers let either controller go away before the end runs; a freed one misses its end
  // call.
  std::weak_ptr<NSObject> weakOld = weakOf(oldTop), weakNew = weakOf(controller);
  moveScreens(animated, [weakOld, weakNew] {
    if (auto c = controllerOf(weakOld)) c->endAppearanceTransition();
    if (auto c = controllerOf(weakNew)) {
      c->endAppearanceTransition();
      screenShown(c, UIScreenChange::Push);
    }
  });
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popTo(size_t keep,
                                                                             bool animated) {
  // keep is a stack index: with three controllers, keep 1 pops one and keep 2 pops none.
  if (keep + 1 >= stack_.size()) return {};
  finishTransition();
  auto oldTop = stack_.back();
  std::vector<std::shared_ptr<UIViewController>> popped(stack_.begin() + long(keep) + 1,
                                                        stack_.end());
  stack_.resize(keep + 1);
  auto newTop = stack_.back();
  bool onScreen = isViewLoaded() && isAppearing();
  if (onScreen) {
    oldTop->beginAppearanceTransition(false, animated);
    newTop->view();
    newTop->beginAppearanceTransition(true, animated);
  }
  // Children are released before showTop and before the end calls, so a popped controller loses
  // its navigation controller before its viewDidDisappear.
  for (auto& c : popped) releaseChild(*c);
  showTop(oldTop);
  if (onScreen) {
    std::weak_ptr<NSObject> weakNew = weakOf(newTop);
    // The old top lives until its viewDidDisappear.
    moveScreens(animated, [oldTop, weakNew] {
      oldTop->endAppearanceTransition();
      if (auto c = controllerOf(weakNew)) {
        c->endAppearanceTransition();
        screenShown(c, UIScreenChange::Pop);
      }
    });
  }
  return popped;
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
  if (stack_.size() < 2) return nullptr;
  // With three controllers this is popTo(1), giving one popped controller.
  auto popped = popTo(stack_.size() - 2, animated);
  return popped.empty() ? nullptr : popped.back();
}

std::vector<std::shared_ptr<UIViewController>>
UINavigationController::popToRootViewControllerAnimated(bool animated) {
  return popTo(0, animated);
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated) {
  auto it = std::find(stack_.begin(), stack_.end(), controller);
  // A controller not on the stack, or null, pops nothing.
  if (!controller || it == stack_.end()) return {};
  return popTo(size_t(it - stack_.begin()), animated);
}

NS_CLASS_IMPLEMENTATION(UINavigationController) {}
