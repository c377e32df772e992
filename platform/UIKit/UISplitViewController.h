// A split view controller: two controllers side by side, the first (the master) in a column of
// kMasterWidth points on the left, the second (the detail) filling the rest.  Both appear and
// disappear with the split view.  The pad's hiding of the master in portrait is not played:
// both panes always show.  Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "UIKit/UIViewController.h"

class UIBarButtonItem;
class UIPopoverController;
class UISplitViewController;

// What a split view tells when it hides the master pane behind a bar button (in a popover) and
// shows it again.  This split view always shows both panes, so it never calls them itself.
class UISplitViewControllerDelegate {
 public:
  virtual ~UISplitViewControllerDelegate() = default;
  virtual void splitViewControllerWillHideViewController(
      UISplitViewController& /*split*/, const std::shared_ptr<UIViewController>& /*master*/,
      const std::shared_ptr<UIBarButtonItem>& /*button*/,
      const std::shared_ptr<UIPopoverController>& /*popover*/) {}
  virtual void splitViewControllerWillShowViewController(
      UISplitViewController& /*split*/, const std::shared_ptr<UIViewController>& /*master*/,
      const std::shared_ptr<UIBarButtonItem>& /*button*/) {}
  virtual void splitViewControllerPopoverControllerWillPresentViewController(
      UISplitViewController& /*split*/, const std::shared_ptr<UIPopoverController>& /*popover*/,
      const std::shared_ptr<UIViewController>& /*controller*/) {}
};

class UISplitViewController : public UIViewController {
  NS_CLASS(UISplitViewController, UIViewController)
 public:
  static constexpr CGFloat kMasterWidth = 320;

  UISplitViewController() = default;
  ~UISplitViewController() override;

  // Master first.  Controllers already in another container (or presented) and nulls are
  // left out; only the first two are kept.
  const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const {
    return children_;
  }
  void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers);

  void loadView() override;

  // Not kept alive by the split view.
  std::shared_ptr<UISplitViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UISplitViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

 protected:
  std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance()
      const override {
    return children_;
  }

 private:
  void layoutPanes();

  std::vector<std::shared_ptr<UIViewController>> children_;
  std::weak_ptr<UISplitViewControllerDelegate> delegate_;
};
