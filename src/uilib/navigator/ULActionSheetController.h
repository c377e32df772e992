// The platform's action sheet and alert as popup controllers whose buttons may each carry a
// URL: when the sheet (alert) goes with a button that has one, the URL is opened, animated,
// through the global navigator, unless the delegate's didDismissWithButtonIndex...URL answers
// false.  Every call of the platform's sheet (alert) delegate is passed on to the delegate.
//
// What callers rely on:
// - The controller's view is the sheet (alert); while it is on the screen it holds the
//   controller, so the caller need not.
// - A button without URL opens nothing; the delegate still hears the platform's dismissal.
// - buttonURLAtIndex answers the empty text for a button without URL and for an index that is
//   negative or past the buttons.
// - A sheet or alert is never part of a saved history (persistView answers false).
// - Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Value.h"
#include "UIKit/UIActionSheet.h"
#include "UIKit/UIAlertView.h"
#include "uilib/navigator/ULPopupViewController.h"
#include "uilib/views/ULActionSheet.h"

class ULActionSheetController;
class ULAlertViewController;

class ULActionSheetControllerDelegate : public UIActionSheetDelegate {
 public:
  // False keeps the URL from being opened.
  virtual bool actionSheetControllerDidDismissWithButtonIndex(ULActionSheetController& /*c*/,
                                                              long /*buttonIndex*/,
                                                              const std::string& /*URL*/) {
    return true;
  }
};

class ULAlertViewControllerDelegate : public UIAlertViewDelegate {
 public:
  // False keeps the URL from being opened.
  virtual bool alertViewControllerDidDismissWithButtonIndex(ULAlertViewController& /*c*/,
                                                            long /*buttonIndex*/,
                                                            const std::string& /*URL*/) {
    return true;
  }
};

class ULActionSheetController : public ULPopupViewController, public UIActionSheetDelegate {
  NS_CLASS(ULActionSheetController, ULPopupViewController)
 public:
  ULActionSheetController() = default;
  // initWithTitle:delegate: (an empty title leaves the sheet without one).
  static std::shared_ptr<ULActionSheetController> initWithTitle(
      const std::string& title, std::weak_ptr<ULActionSheetControllerDelegate> delegate = {});

  std::shared_ptr<ULActionSheet> actionSheet();
  std::shared_ptr<ULActionSheetControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ULActionSheetControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  const Value& userInfo() const { return userInfo_; }
  void setUserInfo(Value userInfo) { userInfo_ = std::move(userInfo); }

  // Each answers the new button's index; an empty URL: none.
  long addButtonWithTitle(const std::string& title, const std::string& URL = {});
  long addCancelButtonWithTitle(const std::string& title, const std::string& URL = {});
  long addDestructiveButtonWithTitle(const std::string& title, const std::string& URL = {});
  std::string buttonURLAtIndex(long index) const;

  void loadView() override;
  // Each between viewWillAppear and viewDidAppear.
  void showInView(const std::shared_ptr<UIView>& view, bool animated) override;
  void showFromBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item, bool animated) override;
  void showFromRect(CGRect rect, const std::shared_ptr<UIView>& view, bool animated) override;
  // As if the cancel button was chosen.
  void dismissPopupViewControllerAnimated(bool animated) override;
  bool persistView(const ValueDictionary& /*state*/) override { return false; }

  // ---- the sheet's delegate
  void actionSheetClickedButtonAtIndex(const std::shared_ptr<UIActionSheet>& sheet,
                                       long buttonIndex) override;
  void actionSheetCancel(const std::shared_ptr<UIActionSheet>& sheet) override;
  void willPresentActionSheet(const std::shared_ptr<UIActionSheet>& sheet) override;
  void didPresentActionSheet(const std::shared_ptr<UIActionSheet>& sheet) override;
  void actionSheetWillDismissWithButtonIndex(const std::shared_ptr<UIActionSheet>& sheet,
                                             long buttonIndex) override;
  void actionSheetDidDismissWithButtonIndex(const std::shared_ptr<UIActionSheet>& sheet,
                                            long buttonIndex) override;

 private:
  // The sheet holds the controller while it shows; not when it could not show.
  void holdWhileShown(const std::shared_ptr<ULActionSheet>& sheet);

  std::vector<std::string> URLs_;
  std::weak_ptr<ULActionSheetControllerDelegate> delegate_;
  Value userInfo_;
};

class ULAlertViewController : public ULPopupViewController, public UIAlertViewDelegate {
  NS_CLASS(ULAlertViewController, ULPopupViewController)
 public:
  ULAlertViewController() = default;
  ~ULAlertViewController() override;
  // initWithTitle:message:delegate: (empty texts leave the alert without them).
  static std::shared_ptr<ULAlertViewController> initWithTitle(
      const std::string& title, const std::string& message,
      std::weak_ptr<ULAlertViewControllerDelegate> delegate = {});

  std::shared_ptr<ULAlertView> alertView();
  std::shared_ptr<ULAlertViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ULAlertViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  const Value& userInfo() const { return userInfo_; }
  void setUserInfo(Value userInfo) { userInfo_ = std::move(userInfo); }

  long addButtonWithTitle(const std::string& title, const std::string& URL = {});
  long addCancelButtonWithTitle(const std::string& title, const std::string& URL = {});
  std::string buttonURLAtIndex(long index) const;

  void loadView() override;
  // The view is not used: an alert shows over everything.
  void showInView(const std::shared_ptr<UIView>& view, bool animated) override;
  void dismissPopupViewControllerAnimated(bool animated) override;
  bool persistView(const ValueDictionary& /*state*/) override { return false; }

  // ---- the alert's delegate
  void alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>& alert,
                                     long buttonIndex) override;
  void alertViewWillDismissWithButtonIndex(const std::shared_ptr<UIAlertView>& alert,
                                           long buttonIndex) override;
  void alertViewDidDismissWithButtonIndex(const std::shared_ptr<UIAlertView>& alert,
                                          long buttonIndex) override;

 private:
  std::vector<std::string> URLs_;
  std::weak_ptr<ULAlertViewControllerDelegate> delegate_;
  Value userInfo_;
};
