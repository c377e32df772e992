// Alerts.  `show` puts the alert in a window of its own above the application's, dimming the
// screen below: a centred rounded box with the title, the message (wrapped) and the buttons,
// which are tapped like any others.  Two buttons stand side by side, the cancel one on the left;
// one, or more than two, are stacked, the cancel one last.  While an alert is up nothing below
// it takes touches.  A newer alert shows over an older one, which comes back when the newer one
// goes.
//
// Buttons are numbered with the cancel button first (0) when there is one, then the other
// buttons in order.  A tap on a button tells the delegate clicked, will dismiss and did dismiss;
// the window goes between the last two.  The visible alerts keep themselves alive; tests and
// the application driver also find them in visibleAlerts and answer them by index.  Main thread
// only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIView.h"

class UIAlertView;
class UIButton;
class UILabel;
class UIWindow;

class UIAlertViewDelegate {
 public:
  virtual ~UIAlertViewDelegate() = default;
  // A button was tapped (before the alert goes).
  virtual void alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>& /*alertView*/,
                                             long /*buttonIndex*/) {}
  virtual void alertViewWillDismissWithButtonIndex(const std::shared_ptr<UIAlertView>&, long) {}
  virtual void alertViewDidDismissWithButtonIndex(const std::shared_ptr<UIAlertView>&, long) {}
};

class UIAlertView : public UIView {
  NS_CLASS(UIAlertView, UIView)
 public:
  static constexpr CGFloat kWidth = 284;
  static constexpr CGFloat kButtonHeight = 42;

  // initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:; an empty cancel title
  // means no cancel button.  The delegate is not retained.
  UIAlertView(std::string title, std::string message,
              std::weak_ptr<UIAlertViewDelegate> delegate = {}, std::string cancelButtonTitle = {},
              std::vector<std::string> otherButtonTitles = {});

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::string& message() const { return message_; }
  void setMessage(std::string message);
  std::weak_ptr<UIAlertViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<UIAlertViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Returns the new button's index.
  long addButtonWithTitle(std::string title);
  long numberOfButtons() const { return long(buttons_.size()); }
  // Empty for an index out of range.
  std::string buttonTitleAtIndex(long index) const;
  // -1 when there is no cancel button.
  long cancelButtonIndex() const { return cancelButtonIndex_; }
  // Makes a button added before the cancel one (set apart when stacked); an index out of
  // range leaves the alert without one.
  void setCancelButtonIndex(long index);
  long firstOtherButtonIndex() const;

  // Makes the alert visible (again showing a visible alert does nothing).
  void show();
  bool isVisible() const;
  // Takes the alert away as if that button had been chosen, without a click: will-dismiss and
  // did-dismiss only.  Does nothing for an alert that is not visible.
  void dismissWithClickedButtonIndex(long buttonIndex, bool animated);
  // A tap on the button: clicked, will-dismiss, did-dismiss.  False (and nothing happens) when
  // the alert is not visible or has no such button.
  bool tapButtonAtIndex(long buttonIndex);

  // Visible alerts, oldest first (only the newest is on the screen).
  static std::vector<std::shared_ptr<UIAlertView>> visibleAlerts();
  // Takes every visible alert away without calling delegates (a fresh application).
  static void removeAllVisibleAlerts();

  void layoutSubviews() override;

 protected:
  void describeAttributes(std::string& line) const override;

 private:
  static void showNewest();
  std::shared_ptr<UIAlertView> selfPtr();
  void present();
  void withdraw();
  void rebuildViews();
  // The box's natural height for its width; when placing, lays the parts out in `size`, the
  // message cut to the lines that fit.
  CGFloat layOut(CGSize size, bool place);

  std::string title_;
  std::string message_;
  std::weak_ptr<UIAlertViewDelegate> delegate_;
  std::vector<std::string> buttons_;
  long cancelButtonIndex_ = -1;
  // Its window while it is on the screen.
  std::weak_ptr<UIWindow> overlay_;  // the dimmed window, while shown
  std::shared_ptr<UILabel> titleLabel_, messageLabel_;
  std::vector<std::shared_ptr<UIButton>> buttonViews_;
};
