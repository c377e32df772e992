/*
 * Builds the sample request form in code: an introduction, seven text fields tagged 11 to 17 on a
 * scroll view tagged kFormTag, a save box and three action buttons, all found again later by tag
 * through form() and field(). A tap on the first or second button leads through showChoice to an
 * action sheet. Its dismissal builds the request line, stores the fields if the box is ticked, and
 * opens the mail screen, the SMS composer or, failing both, the pasteboard and the messaging app.
 * isSave_ is shared by the save box, saveSample and cancel. The text field delegates scroll the
 * form to the field being edited and step the keyboard from field to field.
 */
#include "screens/seminar/NSSampleRequestViewCtrl.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSURL.h"
#include "MessageUI/MFMessageComposeViewController.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIPasteboard.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/ScreenOpeners.h"

NS_CLASS_IMPLEMENTATION(NSSampleRequestViewCtrl) {}

namespace {

// The introduction label is sized from this exact text, and every control below hangs from its
// height (y0), so changing the text moves the whole form.
constexpr std::string_view kIntroduction =
    "    填写以下信息即可向厂商申请产品样品。申请将以短信或邮件的形式发送给厂商的销售部门，"
    "厂商会在三个工作日内与您联系。";

// Indexed by tag − kFirstField, so the order must follow tags 11 to 17; an empty field's prompt is
// its own placeholder.
const char* const kPlaceholders[] = {"输入公司名称",  "输入联系人",   "输入产品型号",
                                     "输入公司地址",  "输入您的职位", "输入联系邮箱",
                                     "输入联系人电话"};

// Each field is stored under its own tag, e.g. tag 16 under "sameples_16"; readSample and
// saveSample both use this key, so changing its spelling strands the details already stored.
std::string storedKey(long tag) {
  return "sameples_" + std::to_string(tag);
}

}  // namespace

std::shared_ptr<NSSampleRequestViewCtrl> NSSampleRequestViewCtrl::initWithNibName(std::string) {
  return std::make_shared<NSSampleRequestViewCtrl>();
}

// Counts UTF-16 units first, then requires every byte to be a digit, so a 10-digit string and an
// 11-character string holding a "+" both fail, and any multi-byte character fails the digit test.
bool NSSampleRequestViewCtrl::isMobilePhone(std::optional<std::string_view> text) {
  if (!text || utf16Length(*text) != 11) return false;
  return std::all_of(text->begin(), text->end(), [](char c) {
    return std::string_view("1234567890").find(c) != std::string_view::npos;
  });
}

bool NSSampleRequestViewCtrl::isEmailAddress(std::optional<std::string_view> text) {
  return NSGlobe::isEmailAddress(text);
}

std::string NSSampleRequestViewCtrl::requestText(std::string_view company, std::string_view model,
                                                 std::string_view phone, std::string_view email) {
  // Nothing is escaped: commas typed into the fields go into the line as they are.
  return std::string(company) + ",申请" + std::string(model) + "样品,联系电话为" +
         std::string(phone) + ",联系邮箱为" + std::string(email);
}

std::shared_ptr<UIScrollView> NSSampleRequestViewCtrl::form() {
  // form() and field() look views up by tag on each call instead of keeping pointers; before
  // viewDidLoad, or when the tag finds another kind of view, they give null, which every caller
  // checks.
  return std::dynamic_pointer_cast<UIScrollView>(view()->viewWithTag(kFormTag));
}

std::shared_ptr<UITextField> NSSampleRequestViewCtrl::field(long tag) {
  auto scroll = form();
  return scroll ? std::dynamic_pointer_cast<UITextField>(scroll->viewWithTag(tag)) : nullptr;
}

void NSSampleRequestViewCtrl::viewDidLoad() {
  UINavibarBaseViewCtrl::viewDidLoad();
  setTitle("样品申请");
  // Theme value 1 is the day theme; any other value tints the two labels with the night font
  // colour.
  const bool night = NSGlobe::getEngine()->getCurThemeSelect() != 1;
  auto self = weakSelf<NSSampleRequestViewCtrl>();

  auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 44, 320, 416));
  scroll->setTag(kFormTag);
  scroll->setUserInteractionEnabled(true);
  view()->addSubview(scroll);

  auto font = UIFont::systemFontOfSize(UIFont::labelFontSize());
  // The width is held to 300 and the height to 1000; the measured height fixes y0, the top of the
  // first field 26 points below the text, e.g. a 60-high introduction gives y0 = 86.
  CGSize size =
      sizeWithFont(kIntroduction, font, CGSizeMake(300, 1000), UILineBreakModeCharacterWrap);
  auto intro = std::make_shared<UILabel>(CGRectMake(10, 10, size.width, size.height));
  intro->setNumberOfLines(0);
  intro->setLineBreakMode(UILineBreakModeCharacterWrap);
  intro->setBackgroundColor(UIColor::clearColor());
  intro->setFont(font);
  if (night) intro->setTextColor(UIBkImageView::getFontColor());
  intro->setText(std::string(kIntroduction));
  scroll->addSubview(intro);
  const CGFloat y0 = std::trunc(size.height + 26);

  // Field tag t sits at y0 + 69·(t − 11), 49 high, so with y0 = 86 the phone field (17) starts at
  // 500 and ends at 549.
  for (long tag = kFirstField; tag <= kLastField; ++tag) {
    auto input =
        std::make_shared<UITextField>(CGRectMake(42, y0 + 69 * (tag - kFirstField), 235, 49));
    input->setTag(tag);
    input->setPlaceholder(kPlaceholders[tag - kFirstField]);
    input->setReturnKeyType(UIReturnKeyType::Next);
    input->setBackground(UIImage::imageNamed("inputFrame"));
    input->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    input->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    input->setContentMode(UIViewContentMode::Center);
    input->setTextAlignment(UITextAlignmentCenter);
    input->setDelegate(weakSelf<UITextFieldDelegate>());
    scroll->addSubview(input);
  }

  auto box = UIButton::buttonWithType(UIButtonType::Custom);
  // The box lies below the last field, which ends at y0 + 463; its tag starts at 0 with the ticked
  // image, matching isSave_ = true below.
  box->setFrame(CGRectMake(30, y0 + 486, 16, 16));
  box->setImage(UIImage::imageNamed("goodRepostSelected"), UIControlStateNormal);
  box->setAccessibilityLabel("自动保存");
  box->addTarget(selector(self, &NSSampleRequestViewCtrl::saveBtn, "saveBtn:"),
                 UIControlEventTouchUpInside);
  scroll->addSubview(box);
  auto boxLabel = std::make_shared<UILabel>(CGRectMake(50, y0 + 483, 250, 40));
  boxLabel->setText("自动保存用户信息，方便下次直接申请");
  boxLabel->setNumberOfLines(0);
  boxLabel->setBackgroundColor(UIColor::clearColor());
  if (night) boxLabel->setTextColor(UIBkImageView::getFontColor());
  scroll->addSubview(boxLabel);
  // Reset on every load so that the box image and the flag agree; saveBtn then flips both
  // together.
  isSave_ = true;

  struct Action {
    long tag;
    const char* title;
    const char* background;
    CGFloat y;
  };
  // Tags 1 to 3 are what sampleBtn tests; the buttons sit 49 apart from y0 + 532, and the content
  // size below leaves 29 points under the last one, which ends at y0 + 670.
  for (const Action& a : {Action{1, "点击申请新样品", "sampleRed", y0 + 532},
                          Action{2, "已保存用户信息一键申请", "sampleBlue", y0 + 581},
                          Action{3, "查询已申请样品", "sampleGray", y0 + 630}}) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(50, a.y, 220, 40));
    button->setTag(a.tag);
    button->setTitle(std::string(a.title), UIControlStateNormal);
    button->setBackgroundImage(UIImage::imageNamed(a.background), UIControlStateNormal);
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Center);
    button->addTarget(selector(self, &NSSampleRequestViewCtrl::sampleBtn, "sampleBtn:"),
                      UIControlEventTouchUpInside);
    scroll->addSubview(button);
  }
  scroll->setContentSize(CGSizeMake(320, y0 + 699));
}

void NSSampleRequestViewCtrl::saveBtn(const Value& sender) {
  auto box = sender.object<UIButton>();
  if (!box) return;
  // The flag and the box's tag flip together: the first tap gives tag 1, the cleared image and
  // isSave_ false; the second restores tag 0, the ticked image and true.
  isSave_ = !isSave_;
  const bool wasZero = box->tag() == 0;
  box->setTag(wasZero ? 1 : 0);
  box->setImage(UIImage::imageNamed(wasZero ? "goodRepostUnselect" : "goodRepostSelected"),
                UIControlStateNormal);
}

void NSSampleRequestViewCtrl::readSample() {
  for (long tag = kFirstField; tag <= kLastField; ++tag) {
    // Only string values are written into the fields; a field with nothing stored keeps whatever
    // the reader typed.
    Value stored = NSConfig::readValueWithKey(storedKey(tag));
    if (auto input = field(tag); input && stored.isString()) input->setText(textOf(stored));
  }
}

void NSSampleRequestViewCtrl::saveSample() {
  // Empty fields are skipped, so clearing a field does not erase what was stored for it earlier.
  if (!isSave_) return;
  for (long tag = kFirstField; tag <= kLastField; ++tag) {
    auto input = field(tag);
    if (input && !input->text().empty()) NSConfig::setValue(Value(input->text()), storedKey(tag));
  }
}

void NSSampleRequestViewCtrl::sampleBtn(const Value& sender) {
  auto button = sender.object<UIView>();
  if (!button) return;
  // Tag 2 fills the fields from the store and offers the choice with no checks at all; only tag 1
  // validates, and any other tag does nothing.
  if (button->tag() == 2) {
    readSample();
    showChoice();
    return;
  }
  if (button->tag() != 1) return;
  // Fields are checked in tag order and the first failure stops the rest: an empty field shows its
  // placeholder, and the e-mail and phone formats are tried only when their field is reached, so
  // an empty contact field (12) is reported before a bad e-mail (16).
  for (long tag = kFirstField; tag <= kLastField; ++tag) {
    auto input = field(tag);
    const std::string text = input ? input->text() : std::string();
    if (text.empty()) {
      PHProgressHUD::showPrompt(kPlaceholders[tag - kFirstField]);
      return;
    }
    if (tag == kEmailField && !isEmailAddress(text)) {
      PHProgressHUD::showPrompt("输入的邮箱有误！");
      return;
    }
    if (tag == kPhoneField && !isMobilePhone(text)) {
      PHProgressHUD::showPrompt("输入的电话号码有误！");
      return;
    }
  }
  showChoice();
}

void NSSampleRequestViewCtrl::showChoice() {
  // The reader's choice arrives in actionSheetDidDismissWithButtonIndex, not in a button handler.
  auto sheet = std::make_shared<UIActionSheet>(
      "", weakSelf<UIActionSheetDelegate>(), NSLocalizedString("CancelButtonTitle"), "",
      std::vector<std::string>{"通过短信申请", "通过邮件申请"});
  sheet->setActionSheetStyle(UIActionSheetStyle::Default);
  sheet->showInView(view());
}

void NSSampleRequestViewCtrl::actionSheetDidDismissWithButtonIndex(
    const std::shared_ptr<UIActionSheet>&, long buttonIndex) {
  // Any index other than 0 or 1 ends here without storing anything; 1 takes the mail path and 0
  // the SMS path.
  if (buttonIndex != 0 && buttonIndex != 1) return;
  auto text = [&](long tag) {
    auto input = field(tag);
    return input ? input->text() : std::string();
  };
  // Tags 11, 13, 17 and 16 give company, model, phone and e-mail; the contact, address and
  // position fields go into no request but are still stored.
  const std::string request = requestText(text(11), text(13), text(17), text(16));
  // The details are stored before either path opens, so a request abandoned in the composer still
  // leaves them stored while the box is ticked.
  saveSample();
  if (buttonIndex == 1) {
    UIPasteboard::generalPasteboard()->setString(request);
    OpenMailShare mail;
    mail.message = request;
    mail.subject = "XXX样品申请";
    mail.delegate = weakSelf<SendMailDelegate>();
    // mailVC_ keeps the mail screen alive until sendEmailOver drops it.
    mailVC_ = openScreen(self<UIViewController>(), std::move(mail));
    return;
  }
  // Without in-app texts, the line goes to the pasteboard and the alert below offers the system's
  // messaging app.
  if (MFMessageComposeViewController::canSendText()) {
    OpenSmsShare sms;
    sms.body = request;
    sms.recipients = {std::string(kSalesSmsRecipient)};
    openScreen(self<UIViewController>(), std::move(sms));
    return;
  }
  UIPasteboard::generalPasteboard()->setString(request);
  auto alert = std::make_shared<UIAlertView>(
      "提示",
      "    通过您手动发短信的方式发送短信，我们将发送的内容拷贝到剪贴版，您在短信内容中粘贴",
      weakSelf<UIAlertViewDelegate>(), "取消", std::vector<std::string>{"确定"});
  alert->show();
}

void NSSampleRequestViewCtrl::alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>&,
                                                            long buttonIndex) {
  // Only the alert's second button opens the messaging app on the sales number; the first just
  // closes the alert.
  if (buttonIndex != 1) return;
  if (auto url = NSURL::URLWithString("sms://" + std::string(kSalesSmsNumber)))
    UIApplication::sharedApplication()->openURL(url);
}

void NSSampleRequestViewCtrl::sendEmailOver(int) {
  mailVC_.reset();
}

void NSSampleRequestViewCtrl::cancel() {
  // Leaving the form stores the fields too (when the box is ticked), not only sending a request.
  saveSample();
  UINavibarBaseViewCtrl::cancel();
}

// ---- the keyboard -----------------------------------------------------------------------------

bool NSSampleRequestViewCtrl::textFieldShouldBeginEditing(
    const std::shared_ptr<UITextField>& input) {
  // A recognizer is added on every edit start; removeGestures takes every recognizer off the view
  // at once, so all those added during one keyboard session go together.
  view()->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(selector(
      weakSelf<NSSampleRequestViewCtrl>(), &NSSampleRequestViewCtrl::tapAction, "tapAction:")));
  if (auto scroll = form()) {
    // The field is scrolled to the top unless that passes the end: with y0 = 86 the content is 785
    // high, the largest offset is 785 − 416 = 369, and the phone field at 500 scrolls only to 369.
    CGFloat most = std::max<CGFloat>(0, scroll->contentSize().height - 416);
    scroll->setContentOffset(CGPointMake(0, std::min(input->frame().origin.y, most)), true);
  }
  return true;
}

bool NSSampleRequestViewCtrl::textFieldShouldReturn(const std::shared_ptr<UITextField>& input) {
  // Return on the last field (17) closes the keyboard; on any other it moves to the field with the
  // next tag.
  if (input->tag() >= kLastField) {
    input->resignFirstResponder();
    removeGestures();
    return true;
  }
  if (auto next = field(input->tag() + 1)) next->becomeFirstResponder();
  return true;
}

void NSSampleRequestViewCtrl::tapAction(const Value&) {
  // A tap anywhere on the view ends editing for the one field holding the keyboard.
  for (long tag = kFirstField; tag <= kLastField; ++tag) {
    auto input = field(tag);
    if (input && input->isFirstResponder()) {
      input->resignFirstResponder();
      break;
    }
  }
  removeGestures();
}

void NSSampleRequestViewCtrl::removeGestures() {
  auto recognizers = view()->gestureRecognizers();
  for (const auto& r : recognizers) view()->removeGestureRecognizer(r);
}
