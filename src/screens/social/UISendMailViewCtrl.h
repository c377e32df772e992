// The mail share: builds the subject and HTML body for a status, an article (or its read-later
// copy) or a free message and presents the mail composer (UIMailViewCtrl) on its mail delegate's
// screen.  When the device cannot send mail it opens a "mailto:" address instead and shows
// nothing.  When the composer ends, a result other than cancelled is prompted ("已提交邮件发送"
// for a sent mail), the composer is dismissed and the delegate is told sendEmailOver: with the
// result.
//
// What callers rely on:
// - The caller keeps this object while the composer is up (the screen openers' mail share
//   returns it); the delegate must be a view controller, the composer is presented on it.
// - Made with create(), it listens for the end of text editing
//   ("UITextViewTextDidEndEditingNotification") and then takes the keyboard from whichever view
//   of the composer last presented is still first responder (closeKeyboard).
// - Texts and names of statuses are escaped in the body, and picture or link addresses other
//   than http and https are left out, so a post cannot put markup of its own into the mail.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "MessageUI/MFMailComposeViewController.h"
#include "ui/framework/SendMailDelegate.h"
#include "ui/framework/UIBaseViewCtrl.h"

struct OriginalArticle;
struct Status;

// The composer with the application's title on its bar.
class UIMailViewCtrl : public MFMailComposeViewController {
  NS_CLASS(UIMailViewCtrl, MFMailComposeViewController)
 public:
  static constexpr long kTitleTag = 1000;
  // Puts a label with the text of "SourceSubject" (tag 1000) in place of the bar's title view.
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
};

class UISendMailViewCtrl : public UIBaseViewCtrl, public MFMailComposeViewControllerDelegate {
  NS_CLASS(UISendMailViewCtrl, UIBaseViewCtrl)
 public:
  UISendMailViewCtrl();
  ~UISendMailViewCtrl() override;
  // new: a share that closes the keyboard when text editing ends.
  static std::shared_ptr<UISendMailViewCtrl> create();

  // Not retained.
  void setMailDelegate(std::weak_ptr<SendMailDelegate> delegate) {
    mailDelegate_ = std::move(delegate);
  }
  const std::weak_ptr<SendMailDelegate>& mailDelegate() const { return mailDelegate_; }

  void shardOdoZu(const std::shared_ptr<Status>& status);
  void shardOdoZu(const std::shared_ptr<Status>& status, const std::string& subject);
  // fromLater: the read-later copy of the page.
  void shareArticle(const std::shared_ptr<OriginalArticle>& article, bool fromLater);
  // A free message, the composer presented on `presenting`; the subject defaults to the text
  // of "SourceSubject".
  void sendMail(const std::shared_ptr<UIViewController>& presenting, const std::string& message,
                const std::string& subject);
  void sendMail(const std::shared_ptr<UIViewController>& presenting, const std::string& message);

  // The HTML body of a mailed status.
  static std::string statusMailBody(const Status& status);
  // "mailto:" with an empty cc, the subject and the body, percent-escaped UTF-8.
  static std::string mailtoURL(const std::string& subject, const std::string& body);

  void mailComposeControllerDidFinishWithResult(
      const std::shared_ptr<MFMailComposeViewController>& controller, int result,
      const NSErrorPtr& error) override;
  // The composer last presented (nullptr before).
  std::shared_ptr<MFMailComposeViewController> composer() const { return composer_.lock(); }

  // The first responder found depth first under the view (each subview in order, itself
  // first, then its subviews); nullptr when none is there.
  static std::shared_ptr<UIView> findFirstResponderBeneathView(const std::shared_ptr<UIView>& view);
  // Resigns the first responder beneath the composer's view (keyView).
  void closeKeyboard(const Value& notification);

 private:
  std::shared_ptr<UIMailViewCtrl> makeComposer();
  void present(const std::shared_ptr<UIMailViewCtrl>& composer,
               std::shared_ptr<UIViewController> on);
  void launchMailAppOnDevice(const std::string& subject, const std::string& body);

  std::weak_ptr<MFMailComposeViewController> composer_;
  // The view of the composer last presented; not retained.
  std::weak_ptr<UIView> keyView_;
  std::weak_ptr<SendMailDelegate> mailDelegate_;
};
