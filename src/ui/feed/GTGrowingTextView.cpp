/*
 * Wraps a GTTextViewInternal and routes its delegate calls, through an owned TextViewDelegate,
 * into the widget's own handlers. After each text change, textViewDidChange reads the laid-out
 * content height, clamps it between minHeight_ and maxHeight_, and resizes the widget, animated or
 * not. Scrolling is turned on once the height reaches maxHeight_. The limit heights come from
 * measureLines, which briefly puts a probe text in the hidden, delegate-less text view. The
 * internal view's inset and offset overrides keep the top inset at 0 and the bottom inset at 0 or
 * 8 while heights change.
 */
#include "ui/feed/GTGrowingTextView.h"

#include <cmath>

#include "Foundation/NSClass.h"
#include "UIKit/UIFont.h"

// ---- the text view

void GTTextViewInternal::setText(std::string text) {
  // The previous scroll state is saved so it is restored exactly after the text is set.
  bool scrolling = isScrollEnabled();
  setScrollEnabled(true);
  UITextView::setText(std::move(text));
  setScrollEnabled(scrolling);
}

void GTTextViewInternal::setContentInset(UIEdgeInsets insets) {
  insets.top = 0;
  if (insets.bottom > 8) insets.bottom = 0;
  UIScrollView::setContentInset(insets);
}

void GTTextViewInternal::setContentOffset(CGPoint offset) {
  UIEdgeInsets insets = contentInset();
  // While the user drags or the view decelerates, both insets drop to 0 so no extra margin is
  // added under the finger.
  if (isDragging() || isDecelerating()) {
    insets.top = 0;
    insets.bottom = 0;
    UIScrollView::setContentInset(insets);
  } else if (isScrollEnabled() &&
             offset.y > contentSize().height - bounds().size.height + insets.bottom) {
    insets.top = 0;
    insets.bottom = 8;
    UIScrollView::setContentInset(insets);
  }
  UITextView::setContentOffset(offset);
}

void GTTextViewInternal::setContentSize(CGSize size) {
  // When the content shrinks, both insets reset to 0 before the smaller size is applied.
  if (size.height < contentSize().height) {
    UIEdgeInsets insets = contentInset();
    insets.top = 0;
    insets.bottom = 0;
    UIScrollView::setContentInset(insets);
  }
  UITextView::setContentSize(size);
}

CGFloat GTTextViewInternal::measuredContentHeight() {
  // Layout is forced so contentSize reflects the text just assigned rather than the previous one.
  setNeedsLayout();
  layoutIfNeeded();
  return contentSize().height;
}

NS_CLASS_IMPLEMENTATION(GTTextViewInternal) {}

// ---- the widget

// The text view's delegate, owned by the widget: the text view holds it weakly, so a text view
// kept beyond the widget tells no one.
class GTGrowingTextView::TextViewDelegate : public UITextViewDelegate {
 public:
  explicit TextViewDelegate(GTGrowingTextView& owner) : owner_(owner) {}
  bool textViewShouldBeginEditing(const std::shared_ptr<UITextView>&) override {
    return owner_.textViewShouldBeginEditing();
  }
  bool textViewShouldEndEditing(const std::shared_ptr<UITextView>&) override {
    return owner_.textViewShouldEndEditing();
  }
  void textViewDidBeginEditing(const std::shared_ptr<UITextView>&) override {
    owner_.textViewDidBeginEditing();
  }
  void textViewDidEndEditing(const std::shared_ptr<UITextView>&) override {
    owner_.textViewDidEndEditing();
  }
  bool textViewShouldChangeTextInRangeReplacementText(const std::shared_ptr<UITextView>&,
                                                      NSRange range,
                                                      const std::string& text) override {
    return owner_.textViewShouldChangeTextInRangeReplacementText(range, text);
  }
  void textViewDidChange(const std::shared_ptr<UITextView>&) override {
    owner_.textViewDidChange();
  }
  void textViewDidChangeSelection(const std::shared_ptr<UITextView>&) override {
    owner_.textViewDidChangeSelection();
  }

 private:
  // A plain reference: the destructor detaches this delegate from the text view, so it is never
  // called after the widget is gone.
  GTGrowingTextView& owner_;
};

GTGrowingTextView::GTGrowingTextView(CGRect frame) : UIView(frame) {
  textViewDelegate_ = std::make_shared<TextViewDelegate>(*this);
  internal_ =
      std::make_shared<GTTextViewInternal>(CGRectMake(0, 0, frame.size.width, frame.size.height));
  // The delegate exists before the text view, so the first text assignments can already route
  // through it.
  internal_->setDelegate(textViewDelegate_);
  internal_->setScrollEnabled(false);
  internal_->setFont(UIFont::fontWithName("Helvetica", 13));
  internal_->setContentInset(UIEdgeInsetsZero);
  internal_->setShowsHorizontalScrollIndicator(false);
  internal_->setText("-");
  addSubview(internal_);
  // A one-line "-" probe gives a first minHeight_, truncated to whole points. The probe text stays
  // in place until the line limits are set.
  minHeight_ = int(internal_->measuredContentHeight());
  setMinNumberOfLines(1);
  animateHeightChange_ = true;
  // Cleared before setMaxNumberOfLines so its sizeToFit sees an empty text and sets the frame to
  // minHeight_.
  internal_->setText("");
  setMaxNumberOfLines(3);
}

GTGrowingTextView::~GTGrowingTextView() {
  internal_->setDelegate({});
}

int GTGrowingTextView::measureLines(int lines) {
  std::string saved = internal_->text();
  // Detached and hidden while the probe text is in place, so the probe reaches no handler and is
  // never seen.
  internal_->setDelegate({});
  internal_->setHidden(true);
  std::string probe = "-";
  for (int i = 1; i < lines; ++i) probe += "\n|W|";
  internal_->setText(probe);
  int height = int(std::lround(internal_->measuredContentHeight()));
  internal_->setText(saved);
  internal_->setHidden(false);
  internal_->setDelegate(textViewDelegate_);
  return height;
}

void GTGrowingTextView::setMaxNumberOfLines(int lines) {
  // The height is stored before the count. sizeToFit acts only when the text is empty.
  maxHeight_ = measureLines(lines);
  sizeToFit();
  maxNumberOfLines_ = lines;
}

void GTGrowingTextView::setMinNumberOfLines(int lines) {
  minHeight_ = measureLines(lines);
  sizeToFit();
  minNumberOfLines_ = lines;
}

void GTGrowingTextView::setFont(std::shared_ptr<UIFont> font) {
  internal_->setFont(std::move(font));
  // A new font changes line heights, so both limits are measured again with the counts they
  // already have.
  setMaxNumberOfLines(maxNumberOfLines_);
  setMinNumberOfLines(minNumberOfLines_);
}

void GTGrowingTextView::setText(const std::string& text) {
  internal_->setText(text);
  // Run directly so a text set in code resizes the widget as typing would.
  textViewDidChange();
}

void GTGrowingTextView::sizeToFit() {
  if (internal_->text().empty()) {
    CGRect f = frame();
    f.size.height = minHeight_;
    setFrame(f);
  }
}

void GTGrowingTextView::setFrame(CGRect frame) {
  UIView::setFrame(frame);
  // setFrame can run before the constructor has created internal_. Until then it only moves the
  // widget.
  if (!internal_) return;
  internal_->setFrame(CGRectMake(contentInset_.left, 0,
                                 frame.size.width - contentInset_.left - contentInset_.right,
                                 frame.size.height));
}

void GTGrowingTextView::setContentInset(UIEdgeInsets inset) {
  contentInset_ = inset;
  CGRect f = frame();
  // The inner view is shifted down by top minus bottom and narrowed by left and right. Both limits
  // are then remeasured.
  internal_->setFrame(CGRectMake(inset.left, inset.top - inset.bottom,
                                 f.size.width - inset.left - inset.right, f.size.height));
  setMaxNumberOfLines(maxNumberOfLines_);
  setMinNumberOfLines(minNumberOfLines_);
}

bool GTGrowingTextView::becomeFirstResponder() {
  return internal_->becomeFirstResponder();
}

bool GTGrowingTextView::resignFirstResponder() {
  return internal_->resignFirstResponder();
}

void GTGrowingTextView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  UIView::touchesEnded(touches, event);
  internal_->becomeFirstResponder();
}

void GTGrowingTextView::resizeTo(CGFloat height) {
  // The delegate hears the target height before either frame changes.
  if (auto d = delegate_.lock()) d->growingTextViewWillChangeHeight(self(), float(height));
  CGRect f = frame();
  f.size.height = height;
  // UIView::setFrame skips the override, which would reset the inner view's y to 0.
  UIView::setFrame(f);
  CGRect inner = internal_->frame();
  internal_->setFrame(CGRectMake(contentInset_.left, contentInset_.top - contentInset_.bottom,
                                 inner.size.width, height));
}

void GTGrowingTextView::textViewDidChange() {
  // Holds a strong reference so the widget outlives any delegate callback made here.
  auto keep = self();
  CGFloat current = internal_->frame().size.height;
  CGFloat height = internal_->measuredContentHeight();
  if (height < minHeight_ || !internal_->hasText()) height = minHeight_;
  if (height != current) {
    // Example: min 30, max 70, current 70, measured 90. The height clamps to 70, equal to current,
    // so there is no resize, only scrolling. From current 50 it grows to 70.
    if (height > maxHeight_ && current <= maxHeight_) height = maxHeight_;
    // Past the top every keystroke clamps to the height it already has: nothing to resize.
    if (height <= maxHeight_ && height != current) {
      std::weak_ptr<GTGrowingTextView> weak = keep;
      if (animateHeightChange_) {
        UIView::animateWithDuration(
            kAnimationDuration, 0,
            UIViewAnimationOptionAllowUserInteraction | UIViewAnimationOptionBeginFromCurrentState,
            [this, height] { resizeTo(height); },
            [weak, height](bool) {
              auto widget = weak.lock();
              if (!widget) return;
              if (auto d = widget->delegate_.lock())
                d->growingTextViewDidChangeHeight(widget, float(height));
            });
      } else {
        resizeTo(height);
        if (auto d = delegate_.lock()) d->growingTextViewDidChangeHeight(keep, float(height));
      }
    }
    // Scroll indicators flash only on the switch from not scrolling to scrolling, not on every
    // keystroke at the top.
    if (height < maxHeight_) {
      internal_->setScrollEnabled(false);
    } else if (!internal_->isScrollEnabled()) {
      internal_->setScrollEnabled(true);
      internal_->flashScrollIndicators();
    }
  }
  // Sent after every change, whether or not the height moved.
  if (auto d = delegate_.lock()) d->growingTextViewDidChange(keep);
}

bool GTGrowingTextView::textViewShouldBeginEditing() {
  auto d = delegate_.lock();
  // With no delegate, editing may begin.
  return !d || d->growingTextViewShouldBeginEditing(self());
}

bool GTGrowingTextView::textViewShouldEndEditing() {
  auto d = delegate_.lock();
  return !d || d->growingTextViewShouldEndEditing(self());
}

void GTGrowingTextView::textViewDidBeginEditing() {
  if (auto d = delegate_.lock()) d->growingTextViewDidBeginEditing(self());
}

void GTGrowingTextView::textViewDidEndEditing() {
  if (auto d = delegate_.lock()) d->growingTextViewDidEndEditing(self());
}

bool GTGrowingTextView::textViewShouldChangeTextInRangeReplacementText(NSRange range,
                                                                       const std::string& text) {
  if (text.empty() && !internal_->hasText()) return false;
  auto d = delegate_.lock();
  if (d) {
    // A delegate answer decides the edit outright, Return handling included.
    if (auto answer = d->growingTextViewShouldChangeTextInRangeReplacementText(self(), range, text))
      return *answer;
  }
  // Only a replacement that is exactly "\n" counts as Return; a pasted text that contains line
  // breaks goes through as typed.
  if (text == "\n") {
    if (d && d->growingTextViewShouldReturn(self())) {
      internal_->resignFirstResponder();
      return false;
    }
  }
  return true;
}

void GTGrowingTextView::textViewDidChangeSelection() {
  if (auto d = delegate_.lock()) d->growingTextViewDidChangeSelection(self());
}

NS_CLASS_IMPLEMENTATION(GTGrowingTextView) {}
