/*
 * Implements a multi-line editable text view on a scroll view. A private content subview draws the
 * text and the caret. layoutSubviews sizes that subview from a word-wrapped layout of the text at
 * the view's width less the insets, and it sets the scroll content size from the same layout. It
 * also keeps that layout and the width it was made for, so scrollRangeToVisible can reuse them.
 * Edits go through replace. It asks the delegate, updates the text and selection, redraws, tells
 * the delegate and posts the did-change notification. Finally it scrolls the caret's line into
 * view.
 */
#include "UIKit/UITextView.h"

#include <algorithm>

#include "CoreText/TextMeasurer.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSNotificationCenter.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UITextCaret.h"
#include "UIKit/UITouch.h"

// The text, drawn on a view as tall as the text, that scrolls with the content.
class UITextViewContent : public UIView {
 public:
  // Stores no text of its own: it reads the text, font, colour, alignment, editing state and
  // selection from the owner at each draw.
  explicit UITextViewContent(UITextView& owner) : UIView(CGRectZero), owner_(owner) {
    setBackgroundColor(UIColor::clearColor());
  }
  NS_CLASS(UITextViewContent, UIView)
 public:
  void drawRect(CGRect) override {
    auto ctx = UIGraphicsGetCurrentContext();
    const auto& color = owner_.textColor_;
    ctx->setFillColorWithColor(color ? color->CGColor() : UIColor::blackColor()->CGColor());
    CGRect b = bounds();
    // The text rect is inset by kInset on each side and never goes below zero size.
    CGRect text = CGRectMake(UITextView::kInset, UITextView::kInset,
                             std::max<CGFloat>(0, b.size.width - 2 * UITextView::kInset),
                             std::max<CGFloat>(0, b.size.height - 2 * UITextView::kInset));
    drawInRect(owner_.text_, text, owner_.font_, UILineBreakModeWordWrap, owner_.alignment_);
    // The caret uses the same rect, break mode and alignment as drawInRect, so it stands on the
    // wrapped line the text is drawn on.
    if (owner_.editing_)
      UITextCaretDraw(UITextCaretRect(owner_.text_, owner_.selection_.location, text, owner_.font_,
                                      UILineBreakModeWordWrap, owner_.alignment_));
  }

 private:
  UITextView& owner_;
};

UITextView::UITextView(CGRect frame)
    : UIScrollView(frame), font_(UIFont::systemFontOfSize(12)), textColor_(UIColor::blackColor()) {
  // The content view is added once here and kept for the view's life; the horizontal indicator is
  // off because the content is always exactly the view's width.
  setBackgroundColor(UIColor::whiteColor());
  content_ = std::make_shared<UITextViewContent>(*this);
  addSubview(content_);
  setShowsHorizontalScrollIndicator(false);
}

std::shared_ptr<UITextView> UITextView::selfPtr() {
  return std::static_pointer_cast<UITextView>(weak_from_this().lock());
}

void UITextView::setDelegate(std::weak_ptr<UITextViewDelegate> delegate) {
  // Stored twice: the text-view callbacks go through textDelegate_, and the scroll callbacks
  // through the scroll view's own delegate.
  textDelegate_ = delegate;
  UIScrollView::setDelegate(std::move(delegate));
}

CGFloat UITextView::textWidth() const {
  return std::max<CGFloat>(0, bounds().size.width - 2 * kInset);
}

// Content height is the wrapped text's height, at least one line so an empty text has room for the
// caret, plus the insets. The content view is at least as tall as the view, so a short text still
// fills it.
void UITextView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  // Remembered so scrollRangeToVisible can tell whether layout_ still matches the current width.
  layoutWidth_ = textWidth();
  layout_ = TextMeasurer::current()->layout(text_, font_->textFont(), CGSizeMake(layoutWidth_, 0),
                                            kCTLineBreakByWordWrapping);
  const CGSize text = layout_->size;
  CGFloat height = std::max(text.height, font_->lineHeight()) + 2 * kInset;
  CGSize size{bounds().size.width, height};
  if (contentSize() != size) setContentSize(size);
  CGRect frame = CGRectMake(0, 0, size.width, std::max(height, bounds().size.height));
  // The frame is set and redrawn only when it changes, so a layout pass with nothing new draws
  // nothing.
  if (content_->frame() != frame) {
    content_->setFrame(frame);
    content_->setNeedsDisplay();
  }
}

void UITextView::textChanged() {
  // Layout is redone because the content size follows the text.
  content_->setNeedsDisplay();
  setNeedsLayout();
}

void UITextView::setText(std::string text) {
  text_ = std::move(text);
  selection_ = {utf16Length(text_), 0};
  textChanged();
}

void UITextView::setFont(std::shared_ptr<UIFont> font) {
  if (font) font_ = std::move(font);
  textChanged();
}

void UITextView::setTextColor(std::shared_ptr<UIColor> color) {
  textColor_ = std::move(color);
  // Colour and alignment change only the drawing, not the wrapping, so no relayout is needed.
  content_->setNeedsDisplay();
}

void UITextView::setTextAlignment(UITextAlignment alignment) {
  alignment_ = alignment;
  content_->setNeedsDisplay();
}

void UITextView::setEditable(bool editable) {
  editable_ = editable;
  // Turning editing off ends an edit already in progress.
  if (!editable && isFirstResponder()) forceResignFirstResponder();
}

void UITextView::scrollRangeToVisible(NSRange range) {
  layoutIfNeeded();
  range = clampedTextRange(range, utf16Length(text_));
  // The layout just made, unless the width changed since without a layout pass.
  std::shared_ptr<const TextLayout> layout = layout_;
  if (!layout || layoutWidth_ != textWidth())
    layout = TextMeasurer::current()->layout(text_, font_->textFont(), CGSizeMake(textWidth(), 0),
                                             kCTLineBreakByWordWrapping);
  const CGFloat lineHeight = font_->lineHeight();
  // Scrolls to the line of range.location only. The rect is one line plus kInset tall, so the
  // inset below that line shows too. Example: row 3 with 15-point lines gives y = kInset + 45;
  // past a trailing newline the row is the empty line below the last.
  const CGFloat y = kInset + CGFloat(UITextCaretRow(*layout, range.location)) * lineHeight;
  scrollRectToVisible(CGRectMake(0, y, 1, lineHeight + kInset), false);
}

// ---- editing

bool UITextView::becomeFirstResponder() {
  // Same order as the text field: already editing returns true, a view that cannot become first
  // responder returns false, and the delegate may still refuse.
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  if (auto d = textDelegate_.lock(); d && !d->textViewShouldBeginEditing(selfPtr())) return false;
  return UIResponder::becomeFirstResponder();
}

bool UITextView::canResignFirstResponder() const {
  auto d = textDelegate_.lock();
  auto self = std::static_pointer_cast<UITextView>(
      std::const_pointer_cast<NSObject>(weak_from_this().lock()));
  return !d || d->textViewShouldEndEditing(self);
}

void UITextView::didBecomeFirstResponder() {
  auto keep = selfPtr();
  // Unlike the text field, the selection is not moved on begin and no control actions are sent.
  editing_ = true;
  content_->setNeedsDisplay();
  if (auto d = textDelegate_.lock()) d->textViewDidBeginEditing(keep);
  NSNotificationCenter::defaultCenter()->postNotificationName(
      UITextViewTextDidBeginEditingNotification, Value(std::static_pointer_cast<NSObject>(keep)));
}

void UITextView::didResignFirstResponder() {
  auto keep = selfPtr();
  editing_ = false;
  content_->setNeedsDisplay();
  if (auto d = textDelegate_.lock()) d->textViewDidEndEditing(keep);
  NSNotificationCenter::defaultCenter()->postNotificationName(
      UITextViewTextDidEndEditingNotification, Value(std::static_pointer_cast<NSObject>(keep)));
}

void UITextView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  auto keep = selfPtr();
  // A tap on an editable view that is not yet editing starts editing and does not reach the scroll
  // view.
  if (editable_ && !isFirstResponder()) {
    becomeFirstResponder();
    return;
  }
  UIScrollView::touchesEnded(touches, event);
}

size_t UITextView::textLength() const {
  return utf16Length(text_);
}

void UITextView::setSelectedRange(NSRange range) {
  range = clampedTextRange(range, utf16Length(text_));
  // The delegate hears only a real change made while editing.
  bool changed = !(range == selection_);
  selection_ = range;
  if (changed && editing_) {
    content_->setNeedsDisplay();
    if (auto d = textDelegate_.lock()) d->textViewDidChangeSelection(selfPtr());
  }
}

void UITextView::replace(NSRange range, std::string_view replacement) {
  auto keep = selfPtr();
  range = clampedTextRange(range, utf16Length(text_));
  auto d = textDelegate_.lock();
  // The delegate sees the clamped range; a refusal changes nothing and sends nothing.
  if (d &&
      !d->textViewShouldChangeTextInRangeReplacementText(keep, range, std::string(replacement)))
    return;
  text_ = textByReplacingRange(text_, range, replacement);
  selection_ = {range.location + utf16Length(replacement), 0};
  textChanged();
  // The delegate hears selection then change, and the notification follows both.
  if (d) d->textViewDidChangeSelection(keep);
  if (d) d->textViewDidChange(keep);
  NSNotificationCenter::defaultCenter()->postNotificationName(
      UITextViewTextDidChangeNotification, Value(std::static_pointer_cast<NSObject>(keep)));
  // Its layoutIfNeeded runs the layout textChanged asked for, so the new content size is known
  // before scrolling.
  scrollRangeToVisible(selection_);
}

void UITextView::insertText(std::string_view text) {
  // Unlike the text field, a newline is inserted as text.
  if (editing_) replace(selection_, text);
}

void UITextView::deleteBackward() {
  if (!editing_) return;
  NSRange r = rangeForBackspace(text_, selection_);
  // An empty range means there is nothing to delete, and then the delegate is not asked.
  if (r.length > 0) replace(r, "");
}

void UITextView::describeAttributes(std::string& line) const {
  UIScrollView::describeAttributes(line);
  if (!text_.empty()) line += " text=" + quoted(text_);
  if (!editable_) line += " readOnly";
  if (editing_) line += " editing";
}

bool UITextView::dumpsSubview(const UIView& v) const {
  // The content view is left out of subview dumps; its text already appears in describeAttributes.
  return &v != content_.get();
}

NS_CLASS_IMPLEMENTATION(UITextView) {}
NS_CLASS_IMPLEMENTATION(UITextViewContent) {}
