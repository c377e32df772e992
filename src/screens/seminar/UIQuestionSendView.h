// The question input the follow list lays over itself when the reader follows nothing: a
// prompt, an input that always starts with "@<official account> " (a caret or an edit inside
// that prefix puts it back, keeping what was typed after it), a counter of 140 units and a clear
// button.  Sending posts the whole text as a new status (bus request 12) and resets the input;
// a text over 140 units ("StatusTooLong") or with nothing after the prefix ("NoWordError") is
// refused with a prompt.  Units: the weighted length every composer counts
// (NSGlobe::convertToInt).
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIAlertView.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITextView.h"

class UILabel;
class UIZMTextView;

class UIQuestionSendView : public UIScrollView,
                           public UITextViewDelegate,
                           public UIAlertViewDelegate {
  NS_CLASS(UIQuestionSendView, UIScrollView)
 public:
  static constexpr long kInputTag = 11;
  static constexpr long kCounterTag = 101;
  static constexpr int kLimit = 140;

  explicit UIQuestionSendView(CGRect frame) : UIScrollView(frame) {}
  static std::shared_ptr<UIQuestionSendView> initWithFrame(CGRect frame);

  void sendWatch();
  void popKeyBoard();
  void checkText();

  bool textViewShouldBeginEditing(const std::shared_ptr<UITextView>& textView) override;
  void textViewDidChange(const std::shared_ptr<UITextView>& textView) override;
  void textViewDidChangeSelection(const std::shared_ptr<UITextView>& textView) override;
  void alertViewDidDismissWithButtonIndex(const std::shared_ptr<UIAlertView>& alertView,
                                          long buttonIndex) override;
  void btnClear(const Value& sender);
  void tapAction(const Value& sender);

  const std::string& defaultString() const { return defaultString_; }
  void setDefaultString(std::string s) { defaultString_ = std::move(s); }
  const std::shared_ptr<UIZMTextView>& input() const { return input_; }
  const std::shared_ptr<UILabel>& counter() const { return counter_; }

 private:
  void build();
  void reset();

  std::string defaultString_;
  std::string inputString_;
  std::shared_ptr<UIZMTextView> input_;
  std::shared_ptr<UILabel> counter_;
  bool restoring_ = false;
};
