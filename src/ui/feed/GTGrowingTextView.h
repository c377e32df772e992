// A many-line text input that grows and shrinks with its text between minNumberOfLines and
// maxNumberOfLines lines, animating the change of height and telling its delegate before and
// after, and that scrolls its text only once it has reached its greatest height.
//
// What callers rely on:
// - minHeight and maxHeight are the heights of the text view's content for that many lines
//   (measured in the font when the limit or the font is set).
// - Backspace on an empty text is refused without a word to the delegate.  Return asks
//   growingTextViewShouldReturn: YES ends editing and types no line break.
// - A delegate's growingTextView:shouldChangeTextInRange:replacementText: answer (when it gives
//   one) decides every other edit.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "UIKit/UIGeometry.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIView.h"

class GTGrowingTextView;

class GTGrowingTextViewDelegate {
 public:
  virtual ~GTGrowingTextViewDelegate() = default;
  virtual bool growingTextViewShouldBeginEditing(const std::shared_ptr<GTGrowingTextView>&) {
    return true;
  }
  virtual bool growingTextViewShouldEndEditing(const std::shared_ptr<GTGrowingTextView>&) {
    return true;
  }
  virtual void growingTextViewDidBeginEditing(const std::shared_ptr<GTGrowingTextView>&) {}
  virtual void growingTextViewDidEndEditing(const std::shared_ptr<GTGrowingTextView>&) {}
  // nullopt: no answer (the widget's own rules decide).
  virtual std::optional<bool> growingTextViewShouldChangeTextInRangeReplacementText(
      const std::shared_ptr<GTGrowingTextView>&, NSRange, const std::string&) {
    return std::nullopt;
  }
  // YES: Return ends editing.
  virtual bool growingTextViewShouldReturn(const std::shared_ptr<GTGrowingTextView>&) {
    return false;
  }
  virtual void growingTextViewWillChangeHeight(const std::shared_ptr<GTGrowingTextView>&, float) {}
  virtual void growingTextViewDidChangeHeight(const std::shared_ptr<GTGrowingTextView>&, float) {}
  virtual void growingTextViewDidChange(const std::shared_ptr<GTGrowingTextView>&) {}
  virtual void growingTextViewDidChangeSelection(const std::shared_ptr<GTGrowingTextView>&) {}
};

// The text view inside: it keeps the content insets that the height changes would disturb.
class GTTextViewInternal : public UITextView {
  NS_CLASS(GTTextViewInternal, UITextView)

 public:
  GTTextViewInternal() : GTTextViewInternal(CGRectZero) {}
  explicit GTTextViewInternal(CGRect frame) : UITextView(frame) {}

  // Scrolling is on for the assignment.
  void setText(std::string text);
  // The top inset is always 0, a bottom inset above 8 becomes 0.
  void setContentInset(UIEdgeInsets insets);
  using UITextView::setContentOffset;
  void setContentOffset(CGPoint offset) override;
  void setContentSize(CGSize size) override;
  // The content's height once laid out.
  CGFloat measuredContentHeight();
};

class GTGrowingTextView : public UIView {
  NS_CLASS(GTGrowingTextView, UIView)

 public:
  static constexpr double kAnimationDuration = 0.1;

  GTGrowingTextView() : GTGrowingTextView(CGRectZero) {}
  // initWithFrame:
  explicit GTGrowingTextView(CGRect frame);
  ~GTGrowingTextView() override;

  const std::shared_ptr<GTTextViewInternal>& internalTextView() const { return internal_; }

  std::string text() const { return internal_->text(); }
  void setText(const std::string& text);
  std::shared_ptr<UIFont> font() const { return internal_->font(); }
  void setFont(std::shared_ptr<UIFont> font);
  std::shared_ptr<UIColor> textColor() const { return internal_->textColor(); }
  void setTextColor(std::shared_ptr<UIColor> color) { internal_->setTextColor(std::move(color)); }
  UITextAlignment textAlignment() const { return internal_->textAlignment(); }
  void setTextAlignment(UITextAlignment a) { internal_->setTextAlignment(a); }
  NSRange selectedRange() const { return internal_->selectedRange(); }
  void setSelectedRange(NSRange range) { internal_->setSelectedRange(range); }
  bool isEditable() const { return internal_->isEditable(); }
  void setEditable(bool editable) { internal_->setEditable(editable); }
  UIReturnKeyType returnKeyType() const { return internal_->traits().returnKeyType; }
  void setReturnKeyType(UIReturnKeyType type) { internal_->setReturnKeyType(type); }
  void setDataDetectorTypes(UIDataDetectorTypes types) { internal_->setDataDetectorTypes(types); }
  bool hasText() const { return internal_->hasText(); }
  void scrollRangeToVisible(NSRange range) { internal_->scrollRangeToVisible(range); }

  int minHeight() const { return minHeight_; }
  int maxHeight() const { return maxHeight_; }
  int maxNumberOfLines() const { return maxNumberOfLines_; }
  void setMaxNumberOfLines(int lines);
  int minNumberOfLines() const { return minNumberOfLines_; }
  void setMinNumberOfLines(int lines);
  UIEdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(UIEdgeInsets inset);
  bool animateHeightChange() const { return animateHeightChange_; }
  void setAnimateHeightChange(bool animate) { animateHeightChange_ = animate; }
  std::weak_ptr<GTGrowingTextViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<GTGrowingTextViewDelegate> d) { delegate_ = std::move(d); }

  void setFrame(CGRect frame) override;
  // The height becomes minHeight when there is no text.
  void sizeToFit();
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool isFirstResponder() const { return internal_->isFirstResponder(); }
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

  // ---- as the text view's delegate
  bool textViewShouldBeginEditing();
  bool textViewShouldEndEditing();
  void textViewDidBeginEditing();
  void textViewDidEndEditing();
  bool textViewShouldChangeTextInRangeReplacementText(NSRange range, const std::string& text);
  void textViewDidChange();
  void textViewDidChangeSelection();

 private:
  class TextViewDelegate;
  std::shared_ptr<GTGrowingTextView> self() {
    return std::static_pointer_cast<GTGrowingTextView>(shared_from_this());
  }
  // The text view's content height for that many lines.
  int measureLines(int lines);
  void resizeTo(CGFloat height);

  std::shared_ptr<GTTextViewInternal> internal_;
  std::shared_ptr<TextViewDelegate> textViewDelegate_;
  int minHeight_ = 0;
  int maxHeight_ = 0;
  int maxNumberOfLines_ = 3;
  int minNumberOfLines_ = 1;
  bool animateHeightChange_ = true;
  std::weak_ptr<GTGrowingTextViewDelegate> delegate_;
  UIEdgeInsets contentInset_ = UIEdgeInsetsZero;
};
