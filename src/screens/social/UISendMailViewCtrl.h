// The mail share: the mail composer filled with an article (or its read-later copy), a status or
// a free message, presented modally; its delegate is told sendEmailOver: when it closes.  Until
// it is built: a titled least screen that keeps what it was asked to mail and its delegate;
// its back button closes it and tells the delegate the mail was cancelled.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "ui/framework/SendMailDelegate.h"
#include "ui/framework/UILeastScreen.h"

struct OriginalArticle;
struct Status;

class UISendMailViewCtrl : public UILeastScreen {
  NS_CLASS(UISendMailViewCtrl, UILeastScreen)
 public:
  UISendMailViewCtrl();

  // Not retained.
  void setMailDelegate(std::weak_ptr<SendMailDelegate> delegate) {
    mailDelegate_ = std::move(delegate);
  }
  const std::weak_ptr<SendMailDelegate>& mailDelegate() const { return mailDelegate_; }
  // fromLater: the read-later copy of the article.
  void shareArticle(const std::shared_ptr<OriginalArticle>& article, bool fromLater);
  void shardOdoZu(const std::shared_ptr<Status>& status);
  // A free message with its subject, the composer presented on `presenting`.
  void sendMail(const std::shared_ptr<UIViewController>& presenting, std::string message,
                std::string subject);
  // The composer is done: the delegate's sendEmailOver, when it lives.
  void sendEmailOver(int result);

  // Closes the screen as a cancelled mail.
  void cancel() override;

  const std::shared_ptr<OriginalArticle>& article() const { return article_; }
  bool fromLater() const { return fromLater_; }
  const std::shared_ptr<Status>& status() const { return status_; }
  const std::string& message() const { return message_; }
  const std::string& subject() const { return subject_; }

 private:
  std::weak_ptr<SendMailDelegate> mailDelegate_;
  std::shared_ptr<OriginalArticle> article_;
  bool fromLater_ = false;
  std::shared_ptr<Status> status_;
  std::string message_;
  std::string subject_;
};
