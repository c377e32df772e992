/*
 * Runs a text-message composer: a navigation controller whose root screen has a recipient row
 * (phone keypad), a bordered text view and a "发送" button, with "取消" on the bar. Each edit to
 * either field calls updateSendButton, which enables sending only when the recipient field splits
 * into at least one piece and the text is non-empty. Recipients are split with the mail recipient
 * splitter, so commas, semicolons and blanks separate numbers. finishWithResult writes a sent text
 * to the next free NNN.txt in the outbox and then tells the weakly held delegate. Whether texts
 * can be sent is one flag kept in the process state and switched by setCanSendText.
 */
#include "MessageUI/MFMessageComposeViewController.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Foundation/NSClass.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/ProcessState.h"
#include "MessageUI/MFMailMessage.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"

NS_CLASS_IMPLEMENTATION(MFMessageComposeViewController) {}

namespace {

struct TextService {
  bool on = true;
};

// The device sends texts again when the process's state restarts.
bool& canSendTexts() {
  static ProcessState::Slot<TextService> service;
  return service->on;
}

constexpr CGFloat kTextRowHeight = 44;

std::string joinedNumbers(const std::vector<std::string>& numbers) {
  std::string out;
  // {"123", "456"} gives "123, 456"; an empty list gives "".
  for (const auto& n : numbers) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// Keeps the composer's send button in step with the text typed.
class MFMessageTextWatcher : public UITextViewDelegate {
 public:
  explicit MFMessageTextWatcher(std::function<void()> changed) : changed_(std::move(changed)) {}
  // Runs once for every change the reader makes to the text.
  void textViewDidChange(const std::shared_ptr<UITextView>&) override { changed_(); }

 private:
  std::function<void()> changed_;
};

}  // namespace

MFMessageComposeViewController::MFMessageComposeViewController()
    : UINavigationController(std::make_shared<UIViewController>()) {
  auto root = viewControllers().front();
  root->navigationItem()->setTitle("新信息");
  auto view = root->view();
  view->setBackgroundColor(UIColor::colorWithRed(0.86, 0.88, 0.91, 1));

  auto row = std::make_shared<UIView>(CGRectMake(0, 0, 320, kTextRowHeight));
  row->setBackgroundColor(UIColor::whiteColor());
  view->addSubview(row);
  auto caption = std::make_shared<UILabel>(CGRectMake(8, 0, 60, kTextRowHeight));
  caption->setText("收件人:");
  caption->setFont(UIFont::systemFontOfSize(15));
  caption->setTextColor(UIColor::colorWithWhite(0.4, 1));
  row->addSubview(caption);
  to_ = std::make_shared<UITextField>(CGRectMake(68, 7, 244, 30));
  to_->setFont(UIFont::systemFontOfSize(15));
  to_->setKeyboardType(UIKeyboardType::PhonePad);
  to_->setAccessibilityLabel("收件人");
  row->addSubview(to_);

  text_ = std::make_shared<UITextView>(CGRectMake(8, kTextRowHeight + 10, 238, 128));
  text_->setFont(UIFont::systemFontOfSize(15));
  text_->setAccessibilityLabel("信息");
  text_->layer()->setCornerRadius(8);
  text_->layer()->setBorderWidth(1);
  text_->layer()->setBorderColor(UIColor::colorWithWhite(0.6, 1)->CGColor());
  view->addSubview(text_);

  send_ = UIButton::buttonWithType(UIButtonType::RoundedRect);
  send_->setFrame(CGRectMake(252, kTextRowHeight + 106, 60, 32));
  send_->setTitle("发送", UIControlStateNormal);
  // Tapping goes through finishWithResult, which refuses to send while canSend() is false.
  send_->addTarget(
      freeSelector("send:", [this](const Value&) { finishWithResult(MessageComposeResultSent); }),
      UIControlEventTouchUpInside);
  view->addSubview(send_);

  // The composer keeps the watcher in a member, so it is held for as long as the composer is.
  textWatcher_ = std::make_shared<MFMessageTextWatcher>([this] { updateSendButton(); });
  text_->setDelegate(textWatcher_);
  // Each edit to the recipient field rechecks the button.
  to_->addTarget(freeSelector("recipientsChanged:", [this](const Value&) { updateSendButton(); }),
                 UIControlEventEditingChanged);

  // The bar's item belongs to this composer's own root screen, so it never outlives it.
  root->navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
      "取消", UIBarButtonItemStyle::Bordered, freeSelector("cancel:", [this](const Value&) {
        finishWithResult(MessageComposeResultCancelled);
      })));
  // Both fields start empty, so the button starts disabled.
  updateSendButton();
}

MFMessageComposeViewController::~MFMessageComposeViewController() = default;

bool MFMessageComposeViewController::canSendText() {
  return canSendTexts();
}

void MFMessageComposeViewController::setCanSendText(bool can) {
  canSendTexts() = can;
}

std::string MFMessageComposeViewController::outboxDirectory() {
  return NSHomeDirectory() + "/Messages/Outbox";
}

void MFMessageComposeViewController::setBody(std::string body) {
  text_->setText(std::move(body));
  updateSendButton();
}

void MFMessageComposeViewController::setRecipients(std::vector<std::string> recipients) {
  to_->setText(joinedNumbers(recipients));
  updateSendButton();
}

std::string MFMessageComposeViewController::body() const {
  return text_->text();
}

std::vector<std::string> MFMessageComposeViewController::recipients() const {
  // No number check: "123 456" gives two recipients, and any blank-free word counts.
  return MFMailRecipientsFromText(to_->text());
}

bool MFMessageComposeViewController::canSend() const {
  // Text that is only blanks still counts as non-empty.
  return !recipients().empty() && !text_->text().empty();
}

void MFMessageComposeViewController::updateSendButton() {
  send_->setEnabled(canSend());
}

bool MFMessageComposeViewController::finishWithResult(int result) {
  if (result == MessageComposeResultSent) {
    // A refused send writes nothing and tells the delegate nothing.
    if (!canSend()) return false;
    std::error_code ec;
    // Errors go into ec rather than being thrown; an existing directory is left as it is.
    std::filesystem::create_directories(outboxDirectory(), ec);
    int n = 1;
    char name[16];
    std::string path;
    // Takes the first unused number: with 001.txt and 002.txt present it writes 003.txt.
    do {
      std::snprintf(name, sizeof name, "/%03d.txt", n++);
      path = outboxDirectory() + name;
    } while (std::filesystem::exists(path));
    std::ofstream out(path, std::ios::binary);
    // The file holds "To: " with the numbers joined by ", ", a blank line, then the text, with LF
    // line ends.
    out << "To: " << joinedNumbers(recipients()) << "\n\n" << body();
  }
  // shared_from_this requires the composer to be owned by a shared_ptr at this point.
  auto self = std::dynamic_pointer_cast<MFMessageComposeViewController>(shared_from_this());
  // If the delegate is gone, nobody is told, but the call still returns true.
  if (auto delegate = messageComposeDelegate_.lock())
    delegate->messageComposeViewControllerDidFinishWithResult(self, result);
  return true;
}
