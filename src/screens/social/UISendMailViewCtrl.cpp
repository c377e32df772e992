#include "screens/social/UISendMailViewCtrl.h"

#include "Foundation/NSClass.h"
#include "model/OriginalArticle.h"
#include "model/Status.h"
#include "ui/framework/ScreenOpeners.h"

NS_CLASS_IMPLEMENTATION(UISendMailViewCtrl) {}

UISendMailViewCtrl::UISendMailViewCtrl() : UILeastScreen(std::string(OpenMailShare::kTitle), "") {}

void UISendMailViewCtrl::shareArticle(const std::shared_ptr<OriginalArticle>& article,
                                      bool fromLater) {
  article_ = article;
  fromLater_ = fromLater;
}

void UISendMailViewCtrl::shardOdoZu(const std::shared_ptr<Status>& status) {
  status_ = status;
}

void UISendMailViewCtrl::sendMail(const std::shared_ptr<UIViewController>&, std::string message,
                                  std::string subject) {
  message_ = std::move(message);
  subject_ = std::move(subject);
}

void UISendMailViewCtrl::sendEmailOver(int result) {
  if (auto delegate = mailDelegate_.lock()) delegate->sendEmailOver(result);
}

void UISendMailViewCtrl::cancel() {
  UILeastScreen::cancel();
  sendEmailOver(SendMailDelegate::kCancelled);
}
