// The system's SMS composer ("新信息"): a navigation controller whose screen holds the recipient
// field ("收件人", numbers separated by commas, semicolons or blanks) and the text ("信息"), with
// "取消" on its bar and "发送" beside the text.  The reader can change both.  "发送" is enabled
// only while there is a recipient and some text; a sent text is written to the device's
// outbox, <home>/Messages/Outbox/NNN.txt (numbered from 001: a "To:" line with the recipients,
// a blank line and the text).
//
// The device decides whether texts can be sent (canSendText; tests switch it).  The user ends
// the composer with "取消" (cancelled) or "发送" (sent), a test also through finishWithResult;
// the delegate is told the result and dismisses it.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UIKit/UINavigationController.h"

class MFMessageComposeViewController;
class UIButton;
class UITextField;
class UITextView;
class UITextViewDelegate;

enum MessageComposeResult {
  MessageComposeResultCancelled = 0,
  MessageComposeResultSent = 1,
  MessageComposeResultFailed = 2,
};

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
  ~MFMessageComposeViewController() override;

  static bool canSendText();
  static void setCanSendText(bool can);
  static std::string outboxDirectory();

  void setMessageComposeDelegate(std::weak_ptr<MFMessageComposeViewControllerDelegate> d) {
    messageComposeDelegate_ = std::move(d);
  }
  void setBody(std::string body);
  void setRecipients(std::vector<std::string> recipients);
  // What the screen holds now.
  std::string body() const;
  std::vector<std::string> recipients() const;
  // "发送" is enabled: a recipient and some text.
  bool canSend() const;

  // The user ends the composer: a sent text goes to the outbox, then the delegate is told.
  // Sending while canSend() is false is refused: false, nothing written or told.
  bool finishWithResult(int result);

 private:
  void updateSendButton();
  std::weak_ptr<MFMessageComposeViewControllerDelegate> messageComposeDelegate_;
  std::shared_ptr<UITextField> to_;
  std::shared_ptr<UITextView> text_;
  std::shared_ptr<UIButton> send_;
  std::shared_ptr<UITextViewDelegate> textWatcher_;
};
