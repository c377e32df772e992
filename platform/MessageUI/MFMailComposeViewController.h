// The system's mail composer: a navigation controller whose screen shows the recipients, the
// subject and the body it was given, with "取消" and "发送" on its bar.  The device decides
// whether mail can be sent (canSendMail; tests switch it).  The user (or a test, through
// finishWithResult) ends it with a result; a sent mail is written to the device's outbox,
// <home>/Mail/Outbox/NNN.eml, numbered from 001.  The delegate is told the result; dismissing
// the composer is the delegate's job.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "UIKit/UINavigationController.h"

class MFMailComposeViewController;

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

  static bool canSendMail();
  // The device's answer (YES unless switched off).
  static void setCanSendMail(bool can);
  static std::string outboxDirectory();

  // Not retained.
  void setMailComposeDelegate(std::weak_ptr<MFMailComposeViewControllerDelegate> delegate) {
    mailComposeDelegate_ = std::move(delegate);
  }
  void setSubject(std::string subject);
  void setToRecipients(std::vector<std::string> recipients);
  void setMessageBody(std::string body, bool isHTML);

  const std::string& subject() const { return subject_; }
  const std::vector<std::string>& toRecipients() const { return toRecipients_; }
  const std::string& messageBody() const { return messageBody_; }
  bool isHTML() const { return isHTML_; }

  // The user ends the composer: a sent mail goes to the outbox, then the delegate is told.
  void finishWithResult(int result);

  // Gives the bar's title its width back before the bar lays it out on screen.
  void viewWillAppear(bool animated) override;

 private:
  void refresh();
  std::weak_ptr<MFMailComposeViewControllerDelegate> mailComposeDelegate_;
  std::string subject_;
  std::vector<std::string> toRecipients_;
  std::string messageBody_;
  bool isHTML_ = false;
};

// The view the composer's bar shows its title in.
class UINavigationItemView : public UIView {
  NS_CLASS(UINavigationItemView, UIView)
 public:
  explicit UINavigationItemView(CGRect frame) : UIView(frame) {}
};
