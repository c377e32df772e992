#include "MessageUI/MFMailComposeViewController.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Foundation/NSClass.h"
#include "Foundation/NSPathUtilities.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITextView.h"

NS_CLASS_IMPLEMENTATION(MFMailComposeViewController) {}
NS_CLASS_IMPLEMENTATION(UINavigationItemView) {}

namespace {

bool& canSend() {
  static bool can = true;
  return can;
}

constexpr long kRecipientsTag = 1;
constexpr long kSubjectTag = 2;
constexpr long kBodyTag = 3;
constexpr long kTitleTag = 4;

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

std::shared_ptr<UILabel> line(CGFloat y, long tag) {
  auto label = std::make_shared<UILabel>(CGRectMake(10, y, 300, 24));
  label->setFont(UIFont::systemFontOfSize(15));
  label->setTag(tag);
  return label;
}

}  // namespace

MFMailComposeViewController::MFMailComposeViewController()
    : UINavigationController(std::make_shared<UIViewController>()) {
  auto root = viewControllers().front();
  auto view = root->view();
  view->setBackgroundColor(UIColor::whiteColor());
  view->addSubview(line(8, kRecipientsTag));
  view->addSubview(line(40, kSubjectTag));
  auto body = std::make_shared<UITextView>(CGRectMake(5, 72, 310, 320));
  body->setEditable(false);
  body->setFont(UIFont::systemFontOfSize(14));
  body->setTag(kBodyTag);
  view->addSubview(body);

  auto title = std::make_shared<UINavigationItemView>(CGRectMake(0, 0, 180, 44));
  auto titleLabel = std::make_shared<UILabel>(CGRectMake(0, 0, 180, 44));
  titleLabel->setTag(kTitleTag);
  titleLabel->setBackgroundColor(UIColor::clearColor());
  titleLabel->setTextColor(UIColor::whiteColor());
  titleLabel->setFont(UIFont::boldSystemFontOfSize(18));
  titleLabel->setTextAlignment(UITextAlignmentCenter);
  title->addSubview(titleLabel);
  auto item = root->navigationItem();
  item->setTitleView(title);
  // The bar's items belong to this composer's own root screen, so they never outlive it.
  auto finish = [this](int result) {
    return [this, result](const Value&) { finishWithResult(result); };
  };
  item->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(
      "取消", UIBarButtonItemStyle::Bordered, freeSelector("cancel:", finish(0))));
  item->setRightBarButtonItem(std::make_shared<UIBarButtonItem>("发送", UIBarButtonItemStyle::Done,
                                                                freeSelector("send:", finish(2))));
  refresh();
}

void MFMailComposeViewController::viewWillAppear(bool animated) {
  UINavigationController::viewWillAppear(animated);
  if (auto title = viewControllers().front()->navigationItem()->titleView()) {
    title->setFrame(CGRectMake(0, 0, 180, 44));
    if (auto bar = navigationBar()) bar->setNeedsLayout();
  }
}

bool MFMailComposeViewController::canSendMail() {
  return canSend();
}

void MFMailComposeViewController::setCanSendMail(bool can) {
  canSend() = can;
}

std::string MFMailComposeViewController::outboxDirectory() {
  return NSHomeDirectory() + "/Mail/Outbox";
}

void MFMailComposeViewController::setSubject(std::string subject) {
  subject_ = std::move(subject);
  refresh();
}

void MFMailComposeViewController::setToRecipients(std::vector<std::string> recipients) {
  toRecipients_ = std::move(recipients);
  refresh();
}

void MFMailComposeViewController::setMessageBody(std::string body, bool isHTML) {
  messageBody_ = std::move(body);
  isHTML_ = isHTML;
  refresh();
}

void MFMailComposeViewController::refresh() {
  auto view = viewControllers().front()->view();
  if (auto to = std::dynamic_pointer_cast<UILabel>(view->viewWithTag(kRecipientsTag)))
    to->setText("收件人：" + joined(toRecipients_));
  if (auto subject = std::dynamic_pointer_cast<UILabel>(view->viewWithTag(kSubjectTag)))
    subject->setText("主题：" + subject_);
  if (auto body = std::dynamic_pointer_cast<UITextView>(view->viewWithTag(kBodyTag)))
    body->setText(messageBody_);
  if (auto title = viewControllers().front()->navigationItem()->titleView())
    if (auto label = std::dynamic_pointer_cast<UILabel>(title->viewWithTag(kTitleTag)))
      label->setText(subject_.empty() ? "新邮件" : subject_);
}

void MFMailComposeViewController::finishWithResult(int result) {
  if (result == MFMailComposeResultSent) {
    std::error_code ec;
    std::filesystem::create_directories(outboxDirectory(), ec);
    int n = 1;
    char name[16];
    std::string path;
    do {
      std::snprintf(name, sizeof name, "/%03d.eml", n++);
      path = outboxDirectory() + name;
    } while (std::filesystem::exists(path));
    std::ofstream out(path, std::ios::binary);
    out << "To: " << joined(toRecipients_) << "\r\nSubject: " << subject_
        << "\r\nContent-Type: " << (isHTML_ ? "text/html" : "text/plain")
        << "; charset=utf-8\r\n\r\n"
        << messageBody_;
  }
  auto self = std::dynamic_pointer_cast<MFMailComposeViewController>(shared_from_this());
  if (auto delegate = mailComposeDelegate_.lock())
    delegate->mailComposeControllerDidFinishWithResult(self, result, nullptr);
}
