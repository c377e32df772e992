// The system's mail composer: a navigation controller whose screen holds the recipient field
// ("收件人"), the subject field ("主题") and the body, with "取消" and "发送" on its bar.  The
// reader types in all three: a tap gives a field the keyboard, Return in the recipients goes
// on to the subject and Return in the subject to the body.  A plain-text body is itself the
// text area; an HTML body is shown rendered (a web view given the page) below a text area for
// the reader's own words, which go before it in the mail.  The subject is shown on one line.
//
// "发送" is enabled only while the recipient field holds at least one recipient and every one
// of them is a plain address or a name with one ("名字 <addr>", MFMailRecipientFromText): with
// no recipient, or a mistyped one, nothing is sent and the delegate hears nothing.  A sent mail
// is written to the device's outbox, <home>/Mail/Outbox/NNN.eml, numbered from 001, in the form
// of MFMailMessage.h, from the device's mail account.
//
// The device decides whether mail can be sent (canSendMail; tests switch it).  The user ends
// the composer with "取消" (cancelled) or "发送" (sent), a test also through finishWithResult;
// the delegate is told the result, and dismissing the composer is the delegate's job.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "UIKit/UINavigationController.h"

class MFMailComposeViewController;
class UIBarButtonItem;
class UITextField;
class UITextView;
class UIWebView;

enum MFMailComposeResult {
  MFMailComposeResultCancelled = 0,
  MFMailComposeResultSaved = 1,
  MFMailComposeResultSent = 2,
  MFMailComposeResultFailed = 3,
};

class MFMailComposeViewControllerDelegate {
 public:
  virtual ~MFMailComposeViewControllerDelegate() = default;
  virtual void mailComposeControllerDidFinishWithResult(
      const std::shared_ptr<MFMailComposeViewController>& /*controller*/, int /*result*/,
      const NSErrorPtr& /*error*/) {}
};

class MFMailComposeViewController : public UINavigationController {
  NS_CLASS(MFMailComposeViewController, UINavigationController)
 public:
  MFMailComposeViewController();
  ~MFMailComposeViewController() override;

  static bool canSendMail();
  // The device's answer (YES unless switched off).
  static void setCanSendMail(bool can);
  static std::string outboxDirectory();

  // Not retained.
  void setMailComposeDelegate(std::weak_ptr<MFMailComposeViewControllerDelegate> delegate) {
    mailComposeDelegate_ = std::move(delegate);
  }
  // Line breaks and control characters of the subject become blanks.
  void setSubject(std::string subject);
  // Shown in the recipient field, comma-separated.
  void setToRecipients(std::vector<std::string> recipients);
  void setMessageBody(std::string body, bool isHTML);

  const std::string& subject() const { return subject_; }
  // The recipients in the recipient field now, as typed.
  std::vector<std::string> toRecipients() const;
  // The body as given.
  const std::string& messageBody() const { return messageBody_; }
  bool isHTML() const { return isHTML_; }
  // The body that goes out: the reader's words and the body given.
  std::string composedBody() const;
  // "发送" is enabled: at least one recipient, each a plain address or a name with one.
  bool canSend() const;

  // The user ends the composer: a sent mail goes to the outbox, then the delegate is told.
  // Sending while canSend() is false is refused: false, nothing written or told.
  bool finishWithResult(int result);

  // Gives the bar's title its width back before the bar lays it out on screen.
  void viewWillAppear(bool animated) override;

 private:
  class Fields;
  void refresh();
  void updateSendButton();
  std::weak_ptr<MFMailComposeViewControllerDelegate> mailComposeDelegate_;
  std::string subject_;
  std::string messageBody_;
  bool isHTML_ = false;
  std::shared_ptr<Fields> fields_;
  std::shared_ptr<UITextField> to_;
  std::shared_ptr<UITextField> subjectField_;
  std::shared_ptr<UITextView> words_;
  std::shared_ptr<UIWebView> page_;
  std::shared_ptr<UIBarButtonItem> send_;
};

// The view the composer's bar shows its title in.
class UINavigationItemView : public UIView {
  NS_CLASS(UINavigationItemView, UIView)
 public:
  explicit UINavigationItemView(CGRect frame) : UIView(frame) {}
};
