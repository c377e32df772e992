// A split view whose two panes each have a navigator of their own: a URL opened through the
// left (right) navigator becomes the root of the first (second) pane.  The button that brings
// back a hidden master pane is kept on the right pane's top controller, titled after the left
// pane's top controller ("Default Title" while that has none).
//
// What callers rely on:
// - Made by create(), which makes the navigators (persistence keys "splitNavPersistenceLeft"
//   and "splitNavPersistenceRight") with the split view as their root container.
// - navigatorForView of a view in a pane answers that pane's navigator.
// - Before the right navigator has a root the button is left alone.
// - Main thread only.
#pragma once

#include <memory>

#include "UIKit/UIPopoverController.h"
#include "UIKit/UISplitViewController.h"
#include "uilib/navigator/ULNavigator.h"

class UIBarButtonItem;

class ULSplitViewController : public UISplitViewController,
                              public UISplitViewControllerDelegate,
                              public ULNavigatorRootContainer {
  NS_CLASS(ULSplitViewController, UISplitViewController)
 public:
  static constexpr const char* kDefaultTitle = "Default Title";

  ULSplitViewController() = default;
  ~ULSplitViewController() override;
  static std::shared_ptr<ULSplitViewController> create();

  const std::shared_ptr<ULNavigator>& leftNavigator() const { return leftNavigator_; }
  const std::shared_ptr<ULNavigator>& rightNavigator() const { return rightNavigator_; }
  const std::shared_ptr<UIBarButtonItem>& splitViewButton() const { return splitViewButton_; }
  const std::shared_ptr<UIPopoverController>& popoverSplitController() const {
    return popoverSplitController_;
  }

  void updateSplitViewButton();
  void viewDidAppear(bool animated) override;

  // ---- ULNavigatorRootContainer
  void navigatorSetRootViewController(ULBaseNavigator& navigator,
                                      const std::shared_ptr<UIViewController>& root) override;
  std::shared_ptr<ULBaseNavigator> getNavigatorForController(
      const std::shared_ptr<UIViewController>& controller) override;

  // ---- UISplitViewControllerDelegate
  void splitViewControllerWillHideViewController(
      UISplitViewController& split, const std::shared_ptr<UIViewController>& master,
      const std::shared_ptr<UIBarButtonItem>& button,
      const std::shared_ptr<UIPopoverController>& popover) override;
  void splitViewControllerWillShowViewController(
      UISplitViewController& split, const std::shared_ptr<UIViewController>& master,
      const std::shared_ptr<UIBarButtonItem>& button) override;
  void splitViewControllerPopoverControllerWillPresentViewController(
      UISplitViewController& split, const std::shared_ptr<UIPopoverController>& popover,
      const std::shared_ptr<UIViewController>& controller) override;

 private:
  std::shared_ptr<ULNavigator> leftNavigator_;
  std::shared_ptr<ULNavigator> rightNavigator_;
  std::shared_ptr<UIBarButtonItem> splitViewButton_;
  std::shared_ptr<UIPopoverController> popoverSplitController_;
};
