// The system's SMS composer: a navigation controller whose screen shows the recipients and the
// body.  The device decides whether texts can be sent (canSendText; tests switch it).  The user
// (or a test, through finishWithResult) ends it; the delegate is told the result (0 cancelled,
// 1 sent, 2 failed) and dismisses it.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UIKit/UINavigationController.h"

class MFMessageComposeViewController;

class MFMessageComposeViewControllerDelegate {
 public:
  virtual ~MFMessageComposeViewControllerDelegate() = default;
  virtual void messageComposeViewControllerDidFinishWithResult(
      const std::shared_ptr<MFMessageComposeViewController>& /*controller*/, int /*result*/) {}
};

class MFMessageComposeViewController : public UINavigationController {
  NS_CLASS(MFMessageComposeViewController, UINavigationController)
 public:
  MFMessageComposeViewController();

  static bool canSendText();
  static void setCanSendText(bool can);

  void setMessageComposeDelegate(std::weak_ptr<MFMessageComposeViewControllerDelegate> d) {
    messageComposeDelegate_ = std::move(d);
  }
  void setBody(std::string body);
  void setRecipients(std::vector<std::string> recipients);
  const std::string& body() const { return body_; }
  const std::vector<std::string>& recipients() const { return recipients_; }

  void finishWithResult(int result);

 private:
  void refresh();
  std::weak_ptr<MFMessageComposeViewControllerDelegate> messageComposeDelegate_;
  std::string body_;
  std::vector<std::string> recipients_;
};
