// The SMS share: the system's text composer that a screen fills (body, recipients) and presents
// modally.  Whatever the result, it dismisses itself and tells its delegate dissViewCtrl.  A
// caller asks iscanSendText first and shows its own alert when texts cannot be sent.
// Main thread only.
#pragma once

#include <memory>

#include "MessageUI/MFMessageComposeViewController.h"

// Told when the SMS composer has closed.
class UIMessageViewCtrlDelegate {
 public:
  virtual ~UIMessageViewCtrlDelegate() = default;
  virtual void dissViewCtrl() {}
};

class UIMessageViewCtrl : public MFMessageComposeViewController,
                          public MFMessageComposeViewControllerDelegate {
  NS_CLASS(UIMessageViewCtrl, MFMessageComposeViewController)
 public:
  static bool iscanSendText();

  // Not retained.
  void setMesDelegate(std::weak_ptr<UIMessageViewCtrlDelegate> delegate) {
    mesDelegate_ = std::move(delegate);
  }

  void viewDidLoad() override;
  void messageComposeViewControllerDidFinishWithResult(
      const std::shared_ptr<MFMessageComposeViewController>& controller, int result) override;

 private:
  std::weak_ptr<UIMessageViewCtrlDelegate> mesDelegate_;
};
