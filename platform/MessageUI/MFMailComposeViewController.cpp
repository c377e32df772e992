/*
 * Implements a mail composer as a navigation controller whose root screen holds a recipients
 * field, a subject field, a text view for the words and a hidden web view for an HTML body. The
 * view's layout callback places the body views on every layout pass, depending on whether the body
 * is HTML. Editing the recipients enables or disables the send button, and editing the subject
 * updates the title label. Sending writes the message as a numbered .eml file in the outbox
 * folder; sending and cancelling both end by telling the delegate.
 */
#include "MessageUI/MFMailComposeViewController.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Foundation/NSClass.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSString+HTML.h"
#include "Foundation/ProcessState.h"
#include "MessageUI/MFMailMessage.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIWebView.h"

namespace {

// The composer's screen: its rows keep their heights, the body takes what is left.
class MFMailComposeView : public UIView {
  NS_CLASS(MFMailComposeView, UIView)
 public:
  // The closure runs after the base layout with the view's bounds; the 320×416 frame only serves
  // until the view is first resized.
  explicit MFMailComposeView(std::function<void(CGRect)> layout)
      : UIView(CGRectMake(0, 0, 320, 416)), layout_(std::move(layout)) {}
  void layoutSubviews() override {
    UIView::layoutSubviews();
    if (layout_) layout_(bounds());
  }

 private:
  std::function<void(CGRect)> layout_;
};

}  // namespace

NS_CLASS_IMPLEMENTATION(MFMailComposeView) {}
NS_CLASS_IMPLEMENTATION(MFMailComposeViewController) {}
NS_CLASS_IMPLEMENTATION(UINavigationItemView) {}

namespace {

struct MailAccount {
  bool set = true;
};

// The device has its mail account again when the process's state restarts.
bool& deviceSendsMail() {
  // canSendMail and setCanSendMail read and write this one flag, which starts out true.
  static ProcessState::Slot<MailAccount> account;
  return account->set;
}

// The tag by which refresh finds the title label inside the title view.
constexpr long kTitleTag = 4;
constexpr CGFloat kRowHeight = 44;
constexpr CGFloat kWordsHeight = 64;

// Example: {"a@x", "b@y"} gives "a@x, b@y"; an empty list gives "".
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

std::shared_ptr<UILabel> caption(const std::string& text, CGFloat y) {
  auto label = std::make_shared<UILabel>(CGRectMake(8, y, 56, kRowHeight));
  label->setText(text);
  label->setFont(UIFont::systemFontOfSize(15));
  label->setTextColor(UIColor::colorWithWhite(0.4, 1));
  return label;
}

std::shared_ptr<UITextField> field(const std::string& label, CGFloat y) {
  // Starting at x 64, just after the 56-wide caption at x 8; y + 7 centres the 30-high field in a
  // 44 row.
  auto f = std::make_shared<UITextField>(CGRectMake(64, y + 7, 248, 30));
  f->setFont(UIFont::systemFontOfSize(15));
  f->setAccessibilityLabel(label);
  f->setClearButtonMode(UITextFieldViewMode::WhileEditing);
  return f;
}

std::shared_ptr<UIView> rule(CGFloat y) {
  auto line = std::make_shared<UIView>(CGRectMake(0, y, 320, 1));
  line->setBackgroundColor(UIColor::colorWithWhite(0.8, 1));
  return line;
}

// Used by composedBody to put words typed above an HTML body into the page as text.
std::string escapedWords(std::string_view text) {
  return stringByEscapingHTML(text, {.lineBreaks = true});
}

}  // namespace

// Return in the recipients goes on to the subject, in the subject to the body.
class MFMailComposeViewController::Fields : public UITextFieldDelegate {
 public:
  explicit Fields(MFMailComposeViewController* owner) : owner_(owner) {}
  // Moves the focus from recipients to subject and from subject to the words; other fields are
  // left as they are.
  bool textFieldShouldReturn(const std::shared_ptr<UITextField>& f) override {
    if (f == owner_->to_) {
      owner_->subjectField_->becomeFirstResponder();
    } else if (f == owner_->subjectField_) {
      owner_->words_->becomeFirstResponder();
    }
    return false;
  }

 private:
  MFMailComposeViewController* owner_;
};

MFMailComposeViewController::MFMailComposeViewController()
    : UINavigationController(std::make_shared<UIViewController>()) {
  auto root = viewControllers().front();
  fields_ = std::make_shared<Fields>(this);
  to_ = field("收件人", 0);
  to_->setKeyboardType(UIKeyboardType::EmailAddress);
  to_->setReturnKeyType(UIReturnKeyType::Next);
  to_->setDelegate(fields_);
  subjectField_ = field("主题", kRowHeight + 1);
  subjectField_->setReturnKeyType(UIReturnKeyType::Next);
  subjectField_->setDelegate(fields_);
  words_ = std::make_shared<UITextView>(CGRectMake(4, 2 * kRowHeight + 2, 312, kWordsHeight));
  words_->setFont(UIFont::systemFontOfSize(15));
  words_->setAccessibilityLabel("正文");
  page_ = std::make_shared<UIWebView>(CGRectZero);
  page_->setHidden(true);
  auto wordsRule = rule(0);
  wordsRule->setHidden(true);

  // Plain text: the words fill from 90 down to the bottom. HTML: the words keep 64, then the rule,
  // then the page. Example: bounds 416 high give 326 for plain words, or a page at 155 that is 261
  // high.
  auto view = std::make_shared<MFMailComposeView>([this, wordsRule](CGRect bounds) {
    CGFloat top = 2 * kRowHeight + 2;
    CGFloat wordsHeight = isHTML_ ? kWordsHeight : bounds.size.height - top;
    words_->setFrame(CGRectMake(4, top, bounds.size.width - 8, wordsHeight));
    // Under the reader's words, where the page begins.
    wordsRule->setFrame(CGRectMake(8, top + kWordsHeight, bounds.size.width - 16, 1));
    wordsRule->setHidden(!isHTML_);
    // Clamped at 0 so that bounds shorter than 155 give no negative height.
    page_->setFrame(CGRectMake(0, top + kWordsHeight + 1, bounds.size.width,
                               std::max<CGFloat>(0, bounds.size.height - top - kWordsHeight - 1)));
  });
  view->setBackgroundColor(UIColor::whiteColor());
  view->addSubview(caption("收件人:", 0));
  view->addSubview(to_);
  view->addSubview(rule(kRowHeight));
  view->addSubview(caption("主题:", kRowHeight + 1));
  view->addSubview(subjectField_);
  view->addSubview(rule(2 * kRowHeight + 1));
  view->addSubview(words_);
  view->addSubview(page_);
  view->addSubview(wordsRule);
  root->setView(view);

  // The recipients decide whether the mail can go, and the subject is kept as it is typed.
  to_->addTarget(freeSelector("recipientsChanged:", [this](const Value&) { updateSendButton(); }),
                 UIControlEventEditingChanged);
  subjectField_->addTarget(freeSelector("subjectChanged:",
                                        [this](const Value&) {
                                          // The stored subject goes through MFMailSubjectLine on
                                          // every edit, and the title follows it.
                                          subject_ = MFMailSubjectLine(subjectField_->text());
                                          refresh();
                                        }),
                           UIControlEventEditingChanged);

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
  send_ = std::make_shared<UIBarButtonItem>("发送", UIBarButtonItemStyle::Done,
                                            freeSelector("send:", finish(2)));
  item->setRightBarButtonItem(send_);
  // Sets the placeholder title and, with no recipients yet, leaves send disabled.
  refresh();
  updateSendButton();
}

MFMailComposeViewController::~MFMailComposeViewController() = default;

void MFMailComposeViewController::viewWillAppear(bool animated) {
  UINavigationController::viewWillAppear(animated);
  // Resets the title view's frame to 180×44 and asks the bar to lay itself out again.
  if (auto title = viewControllers().front()->navigationItem()->titleView()) {
    title->setFrame(CGRectMake(0, 0, 180, 44));
    if (auto bar = navigationBar()) bar->setNeedsLayout();
  }
}

bool MFMailComposeViewController::canSendMail() {
  return deviceSendsMail();
}

void MFMailComposeViewController::setCanSendMail(bool can) {
  deviceSendsMail() = can;
}

std::string MFMailComposeViewController::outboxDirectory() {
  return NSHomeDirectory() + "/Mail/Outbox";
}

// Puts the processed subject into the field as well, and refreshes the title here itself.
void MFMailComposeViewController::setSubject(std::string subject) {
  subject_ = MFMailSubjectLine(subject);
  subjectField_->setText(subject_);
  refresh();
}

void MFMailComposeViewController::setToRecipients(std::vector<std::string> recipients) {
  to_->setText(joined(recipients));
  updateSendButton();
}

std::vector<std::string> MFMailComposeViewController::toRecipients() const {
  return MFMailRecipientsFromText(to_->text());
}

// An HTML body goes to the page and clears the words, so a note can be typed above it; a plain
// body goes into the words and empties the page. Layout is requested because the layout callback
// reads isHTML_.
void MFMailComposeViewController::setMessageBody(std::string body, bool isHTML) {
  messageBody_ = std::move(body);
  isHTML_ = isHTML;
  if (isHTML_) {
    words_->setText("");
    page_->loadHTMLString(messageBody_, nullptr);
  } else {
    words_->setText(messageBody_);
    page_->loadHTMLString("", nullptr);
  }
  page_->setHidden(!isHTML_);
  if (auto view = viewControllers().front()->view()) view->setNeedsLayout();
}

// Example: words "Hi" above an HTML body B give "<div>Hi</div>" followed by B; with no words, B
// alone.
std::string MFMailComposeViewController::composedBody() const {
  if (!isHTML_) return words_->text();
  if (words_->text().empty()) return messageBody_;
  return "<div>" + escapedWords(words_->text()) + "</div>" + messageBody_;
}

// Every recipient must parse; an empty list cannot be sent.
bool MFMailComposeViewController::canSend() const {
  auto recipients = toRecipients();
  if (recipients.empty()) return false;
  for (const auto& r : recipients)
    if (!MFMailRecipientFromText(r)) return false;
  return true;
}

void MFMailComposeViewController::updateSendButton() {
  send_->setEnabled(canSend());
}

void MFMailComposeViewController::refresh() {
  if (auto title = viewControllers().front()->navigationItem()->titleView())
    if (auto label = std::dynamic_pointer_cast<UILabel>(title->viewWithTag(kTitleTag)))
      label->setText(subject_.empty() ? "新邮件" : subject_);
}

bool MFMailComposeViewController::finishWithResult(int result) {
  if (result == MFMailComposeResultSent) {
    // With bad recipients it returns false without writing anything or telling the delegate.
    if (!canSend()) return false;
    std::error_code ec;
    // Errors creating the folder are dropped into ec; the open below then produces no file.
    std::filesystem::create_directories(outboxDirectory(), ec);
    int n = 1;
    char name[16];
    std::string path;
    // Takes the first free name: with 001.eml and 002.eml present, the mail goes to 003.eml.
    do {
      std::snprintf(name, sizeof name, "/%03d.eml", n++);
      path = outboxDirectory() + name;
    } while (std::filesystem::exists(path));
    MFMailMessage message{toRecipients(), subject_, composedBody(), isHTML_, NSDate::date()};
    std::ofstream out(path, std::ios::binary);
    out << MFMailMessageText(message);
  }
  // shared_from_this requires the controller to be owned by a shared_ptr.
  auto self = std::dynamic_pointer_cast<MFMailComposeViewController>(shared_from_this());
  // The delegate is held weakly and is skipped once it is gone.
  if (auto delegate = mailComposeDelegate_.lock())
    delegate->mailComposeControllerDidFinishWithResult(self, result, nullptr);
  return true;
}
