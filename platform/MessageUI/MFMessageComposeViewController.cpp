#include "MessageUI/MFMessageComposeViewController.h"

#include "Foundation/NSClass.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITextView.h"

NS_CLASS_IMPLEMENTATION(MFMessageComposeViewController) {}

namespace {

bool& canSendTexts() {
  static bool can = true;
  return can;
}

constexpr long kTextRecipientsTag = 1;
constexpr long kTextBodyTag = 2;

}  // namespace

MFMessageComposeViewController::MFMessageComposeViewController()
    : UINavigationController(std::make_shared<UIViewController>()) {
  auto root = viewControllers().front();
  root->navigationItem()->setTitle("新信息");
  auto view = root->view();
  view->setBackgroundColor(UIColor::whiteColor());
  auto to = std::make_shared<UILabel>(CGRectMake(10, 8, 300, 24));
  to->setTag(kTextRecipientsTag);
  view->addSubview(to);
  auto body = std::make_shared<UITextView>(CGRectMake(5, 40, 310, 200));
  body->setTag(kTextBodyTag);
  body->setFont(UIFont::systemFontOfSize(15));
  view->addSubview(body);
  refresh();
}

bool MFMessageComposeViewController::canSendText() {
  return canSendTexts();
}

void MFMessageComposeViewController::setCanSendText(bool can) {
  canSendTexts() = can;
}

void MFMessageComposeViewController::setBody(std::string body) {
  body_ = std::move(body);
  refresh();
}

void MFMessageComposeViewController::setRecipients(std::vector<std::string> recipients) {
  recipients_ = std::move(recipients);
  refresh();
}

void MFMessageComposeViewController::refresh() {
  auto view = viewControllers().front()->view();
  std::string to;
  for (const auto& r : recipients_) to += (to.empty() ? "" : ", ") + r;
  if (auto label = std::dynamic_pointer_cast<UILabel>(view->viewWithTag(kTextRecipientsTag)))
    label->setText("收件人：" + to);
  if (auto text = std::dynamic_pointer_cast<UITextView>(view->viewWithTag(kTextBodyTag)))
    text->setText(body_);
}

void MFMessageComposeViewController::finishWithResult(int result) {
  auto self = std::dynamic_pointer_cast<MFMessageComposeViewController>(shared_from_this());
  if (auto delegate = messageComposeDelegate_.lock())
    delegate->messageComposeViewControllerDidFinishWithResult(self, result);
}
