// The platform's action sheet and alert, each holding the popup controller that shows it for
// as long as it is on the screen, so that a controller showing a sheet or an alert outlives
// neither.
//
// What callers rely on:
// - Taken off the screen, the sheet (alert) lets its controller go on the main run loop's next
//   pass: after the event that dismissed it has been handled, never inside the removal.
// - One that is never shown keeps its controller until it goes itself.  An alert waiting under a
//   newer one is still on the screen.
// - Main thread only.
#pragma once

#include <memory>

#include "UIKit/UIActionSheet.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIViewController.h"

class ULActionSheet : public UIActionSheet {
  NS_CLASS(ULActionSheet, UIActionSheet)
 public:
  ULActionSheet() : UIActionSheet({}, {}) {}
  ULActionSheet(std::string title, std::weak_ptr<UIActionSheetDelegate> delegate)
      : UIActionSheet(std::move(title), std::move(delegate)) {}

  const std::shared_ptr<UIViewController>& popupViewController() const { return popup_; }
  void setPopupViewController(std::shared_ptr<UIViewController> popup) {
    popup_ = std::move(popup);
  }

  void didMoveToSuperview() override;

 private:
  std::shared_ptr<UIViewController> popup_;
};

class ULAlertView : public UIAlertView {
  NS_CLASS(ULAlertView, UIAlertView)
 public:
  ULAlertView() : UIAlertView({}, {}) {}
  ULAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate)
      : UIAlertView(std::move(title), std::move(message), std::move(delegate)) {}

  const std::shared_ptr<UIViewController>& popupViewController() const { return popup_; }
  void setPopupViewController(std::shared_ptr<UIViewController> popup) {
    popup_ = std::move(popup);
  }

  void didMoveToSuperview() override;

 private:
  std::shared_ptr<UIViewController> popup_;
};
