/*
 * Puts two navigators on a split view, one per pane: a root a navigator sets replaces its own
 * pane. The delegate callbacks keep the button UIKit gives when the master pane hides.
 * updateSplitViewButton moves that button onto the right pane's top controller, titled after the
 * left pane's top controller. create wires the delegate and both navigators, so instances should
 * come from it.
 */
#include "uilib/navigator/ULSplitViewController.h"

#include "Foundation/NSClass.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"

namespace {

// A navigation controller's top controller; another controller is its own top.
std::shared_ptr<UIViewController> topOf(const std::shared_ptr<UIViewController>& controller) {
  // For a navigation controller this is its top controller; any other controller is returned as it
  // is.
  if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller))
    return navigation->topViewController();
  return controller;
}

}  // namespace

std::shared_ptr<ULSplitViewController> ULSplitViewController::create() {
  auto split = std::make_shared<ULSplitViewController>();
  // The split view is its own weak delegate; the destructor clears it.
  split->setDelegate(split->weakSelf<ULSplitViewController>());
  // Two empty navigation controllers fill the panes until the navigators set roots.
  split->setViewControllers(
      {std::make_shared<UINavigationController>(), std::make_shared<UINavigationController>()});
  split->leftNavigator_ = std::make_shared<ULNavigator>();
  split->leftNavigator_->setRootContainer(split->weakSelf<ULSplitViewController>());
  split->leftNavigator_->setPersistenceKey("splitNavPersistenceLeft");
  split->rightNavigator_ = std::make_shared<ULNavigator>();
  split->rightNavigator_->setRootContainer(split->weakSelf<ULSplitViewController>());
  split->rightNavigator_->setPersistenceKey("splitNavPersistenceRight");
  return split;
}

ULSplitViewController::~ULSplitViewController() {
  setDelegate({});
}

std::shared_ptr<ULBaseNavigator> ULSplitViewController::getNavigatorForController(
    const std::shared_ptr<UIViewController>& controller) {
  const auto& panes = viewControllers();
  // Matches by identity against the panes themselves. Null, or a controller that is not a pane,
  // gets nullptr.
  if (controller && !panes.empty() && panes[0] == controller) return leftNavigator_;
  if (controller && panes.size() > 1 && panes[1] == controller) return rightNavigator_;
  return nullptr;
}

void ULSplitViewController::navigatorSetRootViewController(
    ULBaseNavigator& navigator, const std::shared_ptr<UIViewController>& root) {
  auto panes = viewControllers();
  // Pads with null panes when fewer than two exist. An unknown navigator changes nothing.
  panes.resize(2);
  if (&navigator == rightNavigator_.get())
    panes[1] = root;
  else if (&navigator == leftNavigator_.get())
    panes[0] = root;
  else
    return;
  setViewControllers(panes);
  // The new root may be the right pane's, so the button is placed again.
  updateSplitViewButton();
}

void ULSplitViewController::updateSplitViewButton() {
  auto rightRoot = rightNavigator_ ? rightNavigator_->rootViewController() : nullptr;
  if (!rightRoot) return;
  if (splitViewButton_) {
    auto leftTop = leftNavigator_ ? topOf(leftNavigator_->rootViewController()) : nullptr;
    // A titled left top controller renames the button. Otherwise the old title stays, and "Default
    // Title" is used only when none is set. Example: "Inbox", then an untitled top, leaves
    // "Inbox".
    if (leftTop && !leftTop->title().empty()) splitViewButton_->setTitle(leftTop->title());
    if (splitViewButton_->title().empty()) splitViewButton_->setTitle(kDefaultTitle);
  }
  // While the master pane shows, splitViewButton_ is null, so this clears the right top
  // controller's left item.
  if (auto rightTop = topOf(rightRoot))
    rightTop->navigationItem()->setLeftBarButtonItem(splitViewButton_);
}

void ULSplitViewController::viewDidAppear(bool animated) {
  UISplitViewController::viewDidAppear(animated);
  updateSplitViewButton();
}

void ULSplitViewController::splitViewControllerWillHideViewController(
    UISplitViewController&, const std::shared_ptr<UIViewController>&,
    const std::shared_ptr<UIBarButtonItem>& button, const std::shared_ptr<UIPopoverController>&) {
  // UIKit hands over the button that brings back the hidden master pane.
  splitViewButton_ = button;
  updateSplitViewButton();
}

void ULSplitViewController::splitViewControllerWillShowViewController(
    UISplitViewController&, const std::shared_ptr<UIViewController>&,
    const std::shared_ptr<UIBarButtonItem>&) {
  splitViewButton_.reset();
  updateSplitViewButton();
}

void ULSplitViewController::splitViewControllerPopoverControllerWillPresentViewController(
    UISplitViewController&, const std::shared_ptr<UIPopoverController>& popover,
    const std::shared_ptr<UIViewController>& controller) {
  popoverSplitController_ = popover;
  // The popover is kept, and the presented controller becomes its content.
  if (popover) popover->setContentViewController(controller);
}

NS_CLASS_IMPLEMENTATION(ULSplitViewController) {}
