/*
 * Builds and runs the question input. build lays out a prompt label, a framed text view with a
 * counter below it and a clear button, then fills the input with the prefix. The two text-view
 * delegate methods keep that prefix intact: a selection change moves the caret past it, and an
 * edit that reaches into it rewrites the text as prefix plus what was typed after it, with
 * restoring_ set during the rewrite. checkText refreshes the counter after each edit and each
 * reset. sendWatch checks the length and the content, posts the status and resets, while the clear
 * button resets only after its alert is confirmed.
 */
#include "screens/seminar/UIQuestionSendView.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSString.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "core/FeedbackPresenter.h"
#include "core/NSGlobe.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIBkImageView.h"
#include "ui/widgets/UIZMTextView.h"

NS_CLASS_IMPLEMENTATION(UIQuestionSendView) {}

namespace {

// The prefix is "@", the localized name and a space; build and reset both rebuild it from here.
std::string prefix() {
  return "@" + NSLocalizedString("OfficeSourceSubject") + " ";
}

// Strips whitespace and newlines at both ends, so an empty result means the text held only blanks.
std::string trimmedQuestion(std::string_view text) {
  return stringByTrimmingCharactersInSet(text, NSCharacterSet::whitespaceAndNewlineCharacterSet());
}

}  // namespace

std::shared_ptr<UIQuestionSendView> UIQuestionSendView::initWithFrame(CGRect frame) {
  auto view = std::make_shared<UIQuestionSendView>(frame);
  view->build();
  return view;
}

void UIQuestionSendView::build() {
  auto globe = NSGlobe::getEngine();
  setBackgroundColor(UIBkImageView::getBkColor());
  auto prompt = std::make_shared<UILabel>(CGRectMake(15, 50, 290, 60));
  prompt->setBackgroundColor(UIColor::clearColor());
  prompt->setTextAlignment(UITextAlignmentLeft);
  prompt->setNumberOfLines(0);
  prompt->setFont(globe->textFont());
  if (globe->getCurThemeSelect() != 1) prompt->setTextColor(UIBkImageView::getFontColor());
  prompt->setText("你还未关注任何内容,如果您需要解答,可以直接发信给我们。");
  addSubview(prompt);

  auto frame = std::make_shared<UIImageView>(CGRectMake(40, 110, 235, 147));
  frame->setImage(UIImage::imageNamed("inputFrame"));
  frame->setUserInteractionEnabled(true);
  addSubview(frame);

  input_ = UIZMTextView::initWithFrame(CGRectMake(0, 3, 235, 117));
  input_->setTag(kInputTag);
  input_->setFont(globe->textFont());
  input_->setBackgroundColor(UIColor::clearColor());
  input_->setDelegate(weakSelf<UITextViewDelegate>());
  frame->addSubview(input_);

  counter_ = std::make_shared<UILabel>(CGRectMake(185, 117, 30, 20));
  counter_->setTag(kCounterTag);
  counter_->setBackgroundColor(UIColor::clearColor());
  counter_->setTextAlignment(UITextAlignmentRight);
  counter_->setFont(UIFont::systemFontOfSize(12));
  // The counter keeps this text until checkText first runs, since nothing in build calls it.
  counter_->setText("134");
  frame->addSubview(counter_);

  auto clear = UIButton::buttonWithType(UIButtonType::Custom);
  clear->setFrame(CGRectMake(215, 119, 15, 15));
  clear->setImage(UIImage::imageNamed("repostClose.png"), UIControlStateNormal);
  clear->setAccessibilityLabel("清除");
  clear->addTarget(
      selector(weakSelf<UIQuestionSendView>(), &UIQuestionSendView::btnClear, "btnClear:"),
      UIControlEventTouchUpInside);
  frame->addSubview(clear);

  // defaultString_ must hold the prefix before any edit, because both delegate methods measure it
  // and compare against it.
  defaultString_ = prefix();
  input_->setText(defaultString_);
}

void UIQuestionSendView::checkText() {
  std::string text = input_->text();
  // Units are counted over the whole text, prefix included; with 150 units the counter reads "-10"
  // in red. The "140" branch is taken only when the text, prefix included, is blank.
  int units = NSGlobe::convertToInt(text);
  counter_->setText(trimmedQuestion(text).empty() ? std::string("140")
                                                  : std::to_string(kLimit - units));
  counter_->setTextColor(units <= kLimit ? UIColor::blackColor() : UIColor::redColor());
}

void UIQuestionSendView::textViewDidChangeSelection(const std::shared_ptr<UITextView>& textView) {
  // While textViewDidChange rewrites the text it sets restoring_, so this handler leaves the caret
  // to that code.
  if (restoring_) return;
  // The length is in UTF-16 units to match selectedRange; a caret starting anywhere inside the
  // prefix is moved to just past it, with an empty selection.
  size_t length = utf16Length(defaultString_);
  NSRange caret = textView->selectedRange();
  if (caret.location < length) textView->setSelectedRange(NSMakeRange(length, 0));
}

void UIQuestionSendView::textViewDidChange(const std::shared_ptr<UITextView>& textView) {
  size_t length = utf16Length(defaultString_);
  std::string text = textView->text();
  // The text counts as damaged when the caret sits inside the prefix or the text no longer begins
  // with the exact prefix bytes.
  bool damaged = textView->selectedRange().location < length ||
                 text.compare(0, defaultString_.size(), defaultString_) != 0;
  if (damaged) {
    // What was typed after the prefix stays; the prefix comes back whole.
    inputString_ = length >= 1 && utf16Length(text) >= length - 1
                       ? substringFromIndex(text, length - 1)
                       : std::string();
    restoring_ = true;
    textView->setText(defaultString_ + inputString_);
    textView->setSelectedRange(NSMakeRange(length, 0));
    restoring_ = false;
  }
  checkText();
}

bool UIQuestionSendView::textViewShouldBeginEditing(const std::shared_ptr<UITextView>&) {
  setContentOffset(CGPointMake(0, 60), true);
  // Each begin of editing scrolls the view up by 60 and adds one more tap recognizer; tapAction
  // undoes both.
  auto tap = std::make_shared<UITapGestureRecognizer>(
      selector(weakSelf<UIQuestionSendView>(), &UIQuestionSendView::tapAction, "tapAction:"));
  addGestureRecognizer(tap);
  return true;
}

void UIQuestionSendView::tapAction(const Value&) {
  if (input_->isEditing()) input_->resignFirstResponder();
  setContentOffset(CGPointMake(0, 0), true);
  // The loop walks a copy of the list, so removing recognizers from the view does not change the
  // sequence being walked; every recognizer on the view is removed, not only the taps added above.
  for (const auto& recognizer :
       std::vector<std::shared_ptr<UIGestureRecognizer>>(gestureRecognizers()))
    removeGestureRecognizer(recognizer);
}

void UIQuestionSendView::popKeyBoard() {
  endEditing(true);
}

void UIQuestionSendView::btnClear(const Value&) {
  // Nothing beyond the prefix means there is nothing to clear, so no alert is shown.
  if (input_->text() == defaultString_) return;
  auto alert = std::make_shared<UIAlertView>("删除文字", "确定要删除输入框的文字吗？",
                                             weakSelf<UIAlertViewDelegate>(), "取消",
                                             std::vector<std::string>{"确定"});
  alert->show();
}

void UIQuestionSendView::alertViewDidDismissWithButtonIndex(const std::shared_ptr<UIAlertView>&,
                                                            long buttonIndex) {
  // Index 0 is the cancel button and index 1 is "确定", the only button that clears.
  if (buttonIndex != 1) return;
  reset();
}

void UIQuestionSendView::reset() {
  defaultString_ = prefix();
  input_->setText(defaultString_);
  checkText();
}

void UIQuestionSendView::sendWatch() {
  endEditing(true);
  std::string text = input_->text();
  // The limit applies to the whole text, prefix included, which is the same count checkText shows.
  if (NSGlobe::convertToInt(text) > kLimit) {
    showPrompt(NSLocalizedString("StatusTooLong"));
    return;
  }
  // The prefix alone asks nothing.
  std::string question = text.compare(0, defaultString_.size(), defaultString_) == 0
                             ? text.substr(defaultString_.size())
                             : text;
  if (trimmedQuestion(question).empty()) {
    showPrompt(NSLocalizedString("NoWordError"));
    return;
  }
  postNotification(kGlobeRequest, Value(makeArray({Value(text)})), RequestType::PostStatus);
  // The input is reset as soon as the request is posted, without waiting for any result.
  reset();
}
