/*
 * Implements a one-line editable text control. Each setter stores its property and marks the field
 * for redisplay, relayout or both. The rect methods derive the text, clear-button and side-view
 * rectangles from the bounds. layoutSubviews adds or removes the side views and a lazily made
 * clear button according to their view modes. drawRect paints the border, the text or placeholder
 * and, while editing, the insertion point. Editing starts through the responder calls, which set
 * editing_ and move the selection to the end. Typing and backspace go through replace, which asks
 * the delegate first; the clear button asks shouldClear instead. Both end in textChanged, and the
 * selection is kept in UTF-16 units, clamped to the text.
 */
#include "UIKit/UITextField.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSClass.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIDrawingHelpers.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UITextCaret.h"
#include "UIKit/UITouch.h"

namespace {

// Side of the square clear button; clearButtonRectForBounds places it from this, and
// textRectForBounds stops the text 2 points before it.
constexpr CGFloat kClearButtonSize = 19;

// The grey disc with a white cross that empties the field.
class UITextFieldClearButton : public UIControl {
 public:
  UITextFieldClearButton() : UIControl(CGRectMake(0, 0, kClearButtonSize, kClearButtonSize)) {
    setBackgroundColor(UIColor::clearColor());
  }
  NS_CLASS(UITextFieldClearButton, UIControl)
 public:
  // The disc is darker while highlighted. c serves as both the x and the y of the centre, which
  // holds because the button is square; on the 19-point button the cross runs from 5.5 to 13.5
  // each way.
  void drawRect(CGRect) override {
    auto ctx = UIGraphicsGetCurrentContext();
    CGRect b = bounds();
    ctx->setGrayFillColor(isHighlighted() ? 0.5 : 0.7, 1);
    ctx->fillEllipseInRect(b);
    ctx->setGrayStrokeColor(1, 1);
    ctx->setLineWidth(2);
    CGFloat c = b.size.width / 2, d = 4;
    ctx->strokeLineSegments({{c - d, c - d}, {c + d, c + d}, {c - d, c + d}, {c + d, c - d}});
  }
};

// Builds the secure-entry mask, one bullet per count; shownText passes the text's UTF-16 length,
// so a character of two UTF-16 units shows two bullets.
std::string bullets(size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += "\u25CF";
  return out;
}

}  // namespace

// The clear background leaves the border style or background image as the field's only fill, and
// the centre alignment makes lineRectIn centre the line vertically by default.
UITextField::UITextField(CGRect frame)
    : UIControl(frame), font_(UIFont::systemFontOfSize(12)), textColor_(UIColor::blackColor()) {
  setBackgroundColor(UIColor::clearColor());
  setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
}

// Locks a strong pointer to this field from its weak self for delegate calls and notifications; it
// is empty when no shared_ptr owns the field.
std::shared_ptr<UITextField> UITextField::selfPtr() {
  return std::static_pointer_cast<UITextField>(weak_from_this().lock());
}

// Text set by the program moves the insertion point past the last UTF-16 unit and tells neither
// the delegate nor the targets; layout is redone because the clear button shows only for non-empty
// text.
void UITextField::setText(std::string text) {
  text_ = std::move(text);
  selection_ = {utf16Length(text_), 0};
  setNeedsDisplay();
  setNeedsLayout();
}

void UITextField::setPlaceholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  setNeedsDisplay();
}

// A null font is ignored, so font_ stays set for lineHeight and sizeWithFont in drawing.
void UITextField::setFont(std::shared_ptr<UIFont> font) {
  if (font) font_ = std::move(font);
  setNeedsDisplay();
}

// A null colour is allowed; drawRect falls back to black for the text and the placeholder.
void UITextField::setTextColor(std::shared_ptr<UIColor> color) {
  textColor_ = std::move(color);
  setNeedsDisplay();
}

void UITextField::setTextAlignment(UITextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void UITextField::setBorderStyle(UITextBorderStyle style) {
  borderStyle_ = style;
  setNeedsDisplay();
  setNeedsLayout();
}

void UITextField::setBackground(std::shared_ptr<UIImage> image) {
  background_ = std::move(image);
  setNeedsDisplay();
}

void UITextField::setAdjustsFontSizeToFitWidth(bool adjusts) {
  adjustsFontSize_ = adjusts;
  setNeedsDisplay();
}

void UITextField::setMinimumFontSize(CGFloat size) {
  minimumFontSize_ = size;
  setNeedsDisplay();
}

// Only a redraw is needed: the mask replaces the text in drawing, in caret placement and in
// describeAttributes.
void UITextField::setSecureTextEntry(bool secure) {
  traits_.secureTextEntry = secure;
  setNeedsDisplay();
}

void UITextField::setClearButtonMode(UITextFieldViewMode mode) {
  clearButtonMode_ = mode;
  setNeedsLayout();
}

// The old view leaves the field here; the new one is added only by layoutSubviews, and only when
// its mode shows it.
void UITextField::setLeftView(std::shared_ptr<UIView> view) {
  if (leftView_) leftView_->removeFromSuperview();
  leftView_ = std::move(view);
  setNeedsLayout();
}

void UITextField::setLeftViewMode(UITextFieldViewMode mode) {
  leftViewMode_ = mode;
  setNeedsLayout();
}

void UITextField::setRightView(std::shared_ptr<UIView> view) {
  if (rightView_) rightView_->removeFromSuperview();
  rightView_ = std::move(view);
  setNeedsLayout();
}

void UITextField::setRightViewMode(UITextFieldViewMode mode) {
  rightViewMode_ = mode;
  setNeedsLayout();
}

// Judges a view mode against editing_, so each change of editing_ must be followed by
// setNeedsLayout for the side views and the clear button to follow it, as didBecome and
// didResignFirstResponder do.
bool UITextField::shows(UITextFieldViewMode mode) const {
  switch (mode) {
    case UITextFieldViewMode::Never:
      return false;
    case UITextFieldViewMode::WhileEditing:
      return editing_;
    case UITextFieldViewMode::UnlessEditing:
      return !editing_;
    case UITextFieldViewMode::Always:
      return true;
  }
  return false;
}

// An empty field never shows the clear button, whatever its mode.
bool UITextField::showsClearButton() const {
  return !text_.empty() && shows(clearButtonMode_);
}

// ---- rectangles

CGRect UITextField::borderRectForBounds(CGRect bounds) const {
  return bounds;
}

// Starts from the bounds inset by the border style, then cuts off the left view and stops before a
// shown right view and 2 points before the clear button. Example: bounds 200 wide, rounded style,
// clear button shown, no right view: the inset gives 7..193; the button starts at 200 − 5 − 19 =
// 176, so the text ends at 174 and is 167 wide.
CGRect UITextField::textRectForBounds(CGRect bounds) const {
  CGRect r = bounds;
  switch (borderStyle_) {
    case UITextBorderStyle::RoundedRect:
      r = CGRectInset(r, 7, 0);
      break;
    case UITextBorderStyle::Line:
    case UITextBorderStyle::Bezel:
      r = CGRectInset(r, 3, 2);
      break;
    case UITextBorderStyle::None:
      break;
  }
  if (leftView_ && shows(leftViewMode_)) {
    CGFloat right = CGRectGetMaxX(leftViewRectForBounds(bounds));
    // A left view narrower than the border inset leaves the text where it is.
    if (right > r.origin.x) {
      r.size.width -= right - r.origin.x;
      r.origin.x = right;
    }
  }
  CGFloat end = CGRectGetMaxX(r);
  if (rightView_ && shows(rightViewMode_))
    end = std::min(end, rightViewRectForBounds(bounds).origin.x);
  if (showsClearButton()) end = std::min(end, clearButtonRectForBounds(bounds).origin.x - 2);
  // Kept at 0 or more when the side views and the button cover the whole width.
  r.size.width = std::max<CGFloat>(0, end - r.origin.x);
  return r;
}

// Follows the text rectangle unless a subclass overrides it separately.
CGRect UITextField::placeholderRectForBounds(CGRect bounds) const {
  return textRectForBounds(bounds);
}

// drawRect uses this rectangle instead of textRectForBounds while editing.
CGRect UITextField::editingRectForBounds(CGRect bounds) const {
  return textRectForBounds(bounds);
}

CGRect UITextField::clearButtonRectForBounds(CGRect bounds) const {
  // 5 points in from the right edge, or 2 points left of a shown right view. The vertical offset
  // is floored to a whole point.
  CGFloat right = CGRectGetMaxX(bounds) - 5;
  if (rightView_ && shows(rightViewMode_)) right = rightViewRectForBounds(bounds).origin.x - 2;
  return CGRectMake(right - kClearButtonSize,
                    bounds.origin.y + std::floor((bounds.size.height - kClearButtonSize) / 2),
                    kClearButtonSize, kClearButtonSize);
}

// Keeps the view's own size at the left edge, centred vertically; CGRectZero when there is no left
// view.
CGRect UITextField::leftViewRectForBounds(CGRect bounds) const {
  if (!leftView_) return CGRectZero;
  CGSize s = leftView_->bounds().size;
  return CGRectMake(bounds.origin.x,
                    bounds.origin.y + std::floor((bounds.size.height - s.height) / 2), s.width,
                    s.height);
}

CGRect UITextField::rightViewRectForBounds(CGRect bounds) const {
  if (!rightView_) return CGRectZero;
  CGSize s = rightView_->bounds().size;
  return CGRectMake(CGRectGetMaxX(bounds) - s.width,
                    bounds.origin.y + std::floor((bounds.size.height - s.height) / 2), s.width,
                    s.height);
}

// Side views and the clear button are subviews only while their modes show them, so they appear
// and disappear as editing starts and ends.
void UITextField::layoutSubviews() {
  CGRect b = bounds();
  // Adds the view only when it is not already a subview of this field; hiding removes it only from
  // this field, leaving a view moved elsewhere alone.
  auto place = [&](const std::shared_ptr<UIView>& v, bool show, CGRect r) {
    if (!v) return;
    if (show) {
      if (v->superview().get() != this) addSubview(v);
      v->setFrame(r);
    } else if (v->superview().get() == this) {
      v->removeFromSuperview();
    }
  };
  place(leftView_, shows(leftViewMode_), leftViewRectForBounds(b));
  place(rightView_, shows(rightViewMode_), rightViewRectForBounds(b));
  // The clear button is made once, on first need, and then reused; its touch-up-inside target runs
  // clearTapped.
  if (showsClearButton() && !clearButton_) {
    auto button = std::make_shared<UITextFieldClearButton>();
    button->addTarget(UIControlAction{"clear:", weak_from_this(),
                                      [this](UIControl&, UIEvent*) { clearTapped(); }},
                      UIControlEventTouchUpInside);
    clearButton_ = button;
  }
  place(clearButton_, showsClearButton(), clearButtonRectForBounds(b));
}

// ---- drawing

namespace {

// What the field shows of its text: bullets for a secret.
std::string shownText(const std::string& text, bool secure) {
  // Secure entry draws, measures and describes the mask, never the text itself.
  return secure ? bullets(utf16Length(text)) : text;
}

// Where one line of text stands in the rectangle, placed by the vertical alignment.
CGRect lineRectIn(CGRect r, CGFloat h, UIControlContentVerticalAlignment vertical) {
  // Top and bottom put the line at the rect's edge, and the default puts it half a line above the
  // middle. The floor keeps it on whole points: a rect at y 0, 31 high, with a 14-point line gives
  // 15.5 − 7 = 8.5, drawn at 8.
  CGFloat y = vertical == UIControlContentVerticalAlignment::Top      ? r.origin.y
              : vertical == UIControlContentVerticalAlignment::Bottom ? CGRectGetMaxY(r) - h
                                                                      : CGRectGetMidY(r) - h / 2;
  return CGRectMake(r.origin.x, std::floor(y), r.size.width, h);
}

// One line of text in the rectangle, placed by the vertical alignment.
void drawLine(std::string_view text, CGRect r, const std::shared_ptr<UIFont>& font,
              UITextAlignment alignment, UIControlContentVerticalAlignment vertical) {
  // Tail truncation ends a text too wide for the rect with an ellipsis; drawTextInRect slides the
  // text instead while editing.
  drawInRect(text, lineRectIn(r, font->lineHeight(), vertical), font, UILineBreakModeTailTruncation,
             alignment);
}

// How far a text too long for the field slides left while it is typed into, so that the
// insertion point and its bar stay in sight (at the right edge when they are past it); 0 for a
// text that fits.
CGFloat slideFor(std::string_view shown, size_t insertion, const std::shared_ptr<UIFont>& font,
                 CGFloat width) {
  // The slide puts the end of the caret's bar at the right edge, clamped between 0 and the text's
  // end plus the bar. Example: text 300 wide, field 100, insertion at x 150: the slide is 150 + 2
  // − 100 = 52, so the bar draws at 98..100. At x 20 the slide is 0 and the start of the text
  // shows.
  CGFloat whole = sizeWithFont(shown, font).width;
  if (whole <= width) return 0;
  CGFloat before = UITextCaretOffset(shown, insertion, font);
  return std::clamp<CGFloat>(before + kUITextCaretWidth - width, 0,
                             whole + kUITextCaretWidth - width);
}

// Where the insertion point stands in the field's text rectangle, with the shown text placed
// as drawTextInRect places it.
CGRect caretInField(std::string_view shown, size_t insertion, const std::shared_ptr<UIFont>& font,
                    CGRect rect, UITextAlignment alignment,
                    UIControlContentVerticalAlignment vertical) {
  // A text that fits is placed by UITextCaretRect with the same alignment drawLine uses. A text
  // that does not fit is drawn left-aligned from the slid origin, so its caret is the line's left
  // edge minus the slide plus the pen offset.
  CGRect line = lineRectIn(rect, font->lineHeight(), vertical);
  if (sizeWithFont(shown, font).width <= rect.size.width) {
    CGRect caret =
        UITextCaretRect(shown, insertion, line, font, UILineBreakModeTailTruncation, alignment);
    // One line, even for a text given with line breaks.
    caret.origin.y = line.origin.y;
    return caret;
  }
  CGFloat x = line.origin.x - slideFor(shown, insertion, font, rect.size.width) +
              UITextCaretOffset(shown, insertion, font);
  return CGRectMake(x, line.origin.y, kUITextCaretWidth, line.size.height);
}

}  // namespace

// Only with adjusting on, a positive minimum and some text. sizeWithFont reports through actual
// the point size it settles on for this width. An unchanged size returns the same font object; any
// other size returns a resized copy.
std::shared_ptr<UIFont> UITextField::fittingFont(CGFloat width) const {
  if (!adjustsFontSize_ || minimumFontSize_ <= 0 || text_.empty()) return font_;
  CGFloat actual = font_->pointSize();
  sizeWithFont(text_, font_, minimumFontSize_, &actual, width, UILineBreakModeClip);
  return actual == font_->pointSize() ? font_ : font_->fontWithSize(actual);
}

void UITextField::drawRect(CGRect) {
  auto ctx = UIGraphicsGetCurrentContext();
  // A background image replaces the border style entirely.
  CGRect b = borderRectForBounds(bounds());
  if (background_) {
    background_->drawInRect(b);
  } else {
    switch (borderStyle_) {
      case UITextBorderStyle::RoundedRect: {
        // The half-point inset keeps the 1-point stroke, centred on the path, inside the bounds.
        CGRect r = CGRectInset(b, 0.5, 0.5);
        ctx->beginPath();
        addRoundedRect(ctx, r, 7);
        ctx->setGrayFillColor(1, 1);
        ctx->setGrayStrokeColor(0.55, 1);
        ctx->setLineWidth(1);
        ctx->drawPath(CGPathDrawingMode::FillStroke);
        break;
      }
      case UITextBorderStyle::Line:
        ctx->setGrayStrokeColor(0, 1);
        ctx->strokeRectWithWidth(CGRectInset(b, 0.5, 0.5), 1);
        break;
      case UITextBorderStyle::Bezel:
        ctx->setGrayFillColor(1, 1);
        ctx->fillRect(b);
        ctx->setGrayStrokeColor(0.4, 1);
        // The 2-point stroke is inset by 1 for the same reason.
        ctx->strokeRectWithWidth(CGRectInset(b, 1, 1), 2);
        break;
      case UITextBorderStyle::None:
        break;
    }
  }
  CGRect textRect = editing_ ? editingRectForBounds(bounds()) : textRectForBounds(bounds());
  // An empty text draws the placeholder instead, even while editing.
  if (text_.empty()) {
    if (!placeholder_.empty()) {
      // The text's colour, faded: dark grey on a light field, a paler form of a light text on a
      // dark one (where the app lights its text), readable on either.
      CGFloat r = 0, g = 0, b = 0, a = 1;
      // No colour, or one that gives no RGB components, falls back to opaque black, so the
      // placeholder is then 60% black.
      if (!textColor_ || !textColor_->getRed(&r, &g, &b, &a)) r = g = b = 0, a = 1;
      ctx->setRGBFillColor(r, g, b, a * 0.6);
      drawPlaceholderInRect(placeholderRectForBounds(bounds()));
    }
  } else {
    ctx->setFillColorWithColor(textColor_ ? textColor_->CGColor()
                                          : UIColor::blackColor()->CGColor());
    drawTextInRect(textRect);
  }
  if (editing_) {
    // The caret is placed by the font drawTextInRect draws with at this width, so the bar and the
    // glyphs agree.
    auto font = text_.empty() ? font_ : fittingFont(textRect.size.width);
    CGRect caret = caretInField(shownText(text_, traits_.secureTextEntry), selection_.location,
                                font, textRect, alignment_, contentVerticalAlignment());
    // The bar stays within the field where the text reaches its edge.
    CGFloat right = CGRectGetMaxX(bounds()) - kUITextCaretWidth;
    caret.origin.x = std::clamp(caret.origin.x, bounds().origin.x, right);
    UITextCaretDraw(caret);
  }
}

// Outside editing, or when the whole text fits, the text is drawn as one line, truncated with an
// ellipsis if it is too long.
void UITextField::drawTextInRect(CGRect rect) {
  std::string shown = shownText(text_, traits_.secureTextEntry);
  auto font = fittingFont(rect.size.width);
  CGFloat whole = sizeWithFont(shown, font).width;
  if (!editing_ || whole <= rect.size.width) {
    drawLine(shown, rect, font, alignment_, contentVerticalAlignment());
    return;
  }
  // Being typed into, nothing of a long text is cut with an ellipsis: it slides instead.
  CGFloat slide = slideFor(shown, selection_.location, font, rect.size.width);
  // The line is drawn in a rect as wide as the whole text plus a point, shifted left by the slide
  // and clipped to the text rect. Rounding up and the extra point give the text more room than its
  // measured width, so drawInRect need not truncate it.
  auto ctx = UIGraphicsGetCurrentContext();
  // Saving and restoring the state keeps the clip from reaching the caret and the drawing after
  // it.
  ctx->saveGState();
  ctx->clipToRect(rect);
  drawLine(shown,
           CGRectMake(rect.origin.x - slide, rect.origin.y, std::ceil(whole) + 1, rect.size.height),
           font, UITextAlignmentLeft, contentVerticalAlignment());
  ctx->restoreGState();
}

// The placeholder always uses font_, never the fitted font.
void UITextField::drawPlaceholderInRect(CGRect rect) {
  drawLine(placeholder_, rect, font_, alignment_, contentVerticalAlignment());
}

void UITextField::describeAttributes(std::string& line) const {
  UIControl::describeAttributes(line);
  // A secure text is described by its mask.
  if (!text_.empty()) line += " text=" + quoted(shownText(text_, traits_.secureTextEntry));
  if (!placeholder_.empty()) line += " placeholder=" + quoted(placeholder_);
  if (editing_) line += " editing";
}

bool UITextField::dumpsSubview(const UIView& v) const {
  // The clear button is left out of subview dumps.
  return &v != clearButton_.get();
}

// ---- editing

bool UITextField::canBecomeFirstResponder() const {
  // Only an enabled field can start editing.
  return isEnabled();
}

bool UITextField::becomeFirstResponder() {
  // An existing first responder returns true without asking the delegate again.
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  if (auto d = delegate_.lock(); d && !d->textFieldShouldBeginEditing(selfPtr())) return false;
  return UIResponder::becomeFirstResponder();
}

bool UITextField::canResignFirstResponder() const {
  auto d = delegate_.lock();
  auto self = std::static_pointer_cast<UITextField>(
      std::const_pointer_cast<NSObject>(weak_from_this().lock()));
  return !d || d->textFieldShouldEndEditing(self);
}

void UITextField::didBecomeFirstResponder() {
  // keep holds a strong reference for the duration of the callbacks below.
  auto keep = selfPtr();
  editing_ = true;
  // Clearing on begin happens before the selection is set, so the insertion point goes to 0, and
  // the clearing sends no change events.
  if (clearsOnBeginEditing_) text_.clear();
  selection_ = {utf16Length(text_), 0};
  setNeedsDisplay();
  // Layout is needed because the view modes depend on editing_.
  setNeedsLayout();
  if (auto d = delegate_.lock()) d->textFieldDidBeginEditing(keep);
  sendActions(UIControlEventEditingDidBegin, nullptr);
  NSNotificationCenter::defaultCenter()->postNotificationName(
      UITextFieldTextDidBeginEditingNotification, Value(std::static_pointer_cast<NSObject>(keep)));
}

void UITextField::didResignFirstResponder() {
  auto keep = selfPtr();
  // Resigning leaves the text and the selection as they are; the delegate, the targets and then
  // the notification hear it in that order.
  editing_ = false;
  setNeedsDisplay();
  setNeedsLayout();
  if (auto d = delegate_.lock()) d->textFieldDidEndEditing(keep);
  sendActions(UIControlEventEditingDidEnd, nullptr);
  NSNotificationCenter::defaultCenter()->postNotificationName(
      UITextFieldTextDidEndEditingNotification, Value(std::static_pointer_cast<NSObject>(keep)));
}

void UITextField::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  auto keep = selfPtr();
  auto touch = touches.anyObject();
  // Decides inside before UIControl handles the touch; a touch ending in the bounds starts editing
  // after the control's own touch-up handling.
  bool inside = touch && CGRectContainsPoint(bounds(), touch->locationInView(this));
  UIControl::touchesEnded(touches, event);
  if (inside && !isFirstResponder()) becomeFirstResponder();
}

size_t UITextField::textLength() const {
  return utf16Length(text_);
}

void UITextField::setSelectedRange(NSRange range) {
  // Sends nothing to the delegate or the targets.
  selection_ = clampedTextRange(range, utf16Length(text_));
  // A long text shows the part around the insertion point.
  if (editing_) setNeedsDisplay();
}

void UITextField::replace(NSRange range, std::string_view replacement) {
  auto keep = selfPtr();
  // The range is clamped before the delegate sees it. A refusal leaves the text and the selection
  // unchanged and sends nothing. Example: replacing {2,3} of "abcdefg" with "XY" gives "abXYfg"
  // and the selection {4,0}.
  range = clampedTextRange(range, utf16Length(text_));
  if (auto d = delegate_.lock(); d && !d->textFieldShouldChangeCharactersInRangeReplacementString(
                                          keep, range, std::string(replacement)))
    return;
  text_ = textByReplacingRange(text_, range, replacement);
  selection_ = {range.location + utf16Length(replacement), 0};
  textChanged();
}

void UITextField::textChanged() {
  auto keep = selfPtr();
  setNeedsDisplay();
  // Layout is redone because the clear button's visibility depends on the text being empty.
  setNeedsLayout();
  sendActions(UIControlEventEditingChanged, nullptr);
  NSNotificationCenter::defaultCenter()->postNotificationName(
      UITextFieldTextDidChangeNotification, Value(std::static_pointer_cast<NSObject>(keep)));
}

void UITextField::insertText(std::string_view text) {
  // Typing is dropped unless the field is editing. Any text other than a lone newline replaces the
  // selection, so a newline within a longer string goes in as text.
  if (!editing_) return;
  if (text != "\n") {
    replace(selection_, text);
    return;
  }
  // The return key.
  auto keep = selfPtr();
  auto d = delegate_.lock();
  bool ok = !d || d->textFieldShouldReturn(keep);
  // Return ends editing only when the delegate agrees and some target listens for
  // editing-did-end-on-exit; otherwise it changes nothing and inserts no newline.
  if (ok && (allControlEvents() & UIControlEventEditingDidEndOnExit)) {
    sendActions(UIControlEventEditingDidEndOnExit, nullptr);
    resignFirstResponder();
  }
}

void UITextField::deleteBackward() {
  if (!editing_) return;
  NSRange r = rangeForBackspace(text_, selection_);
  // An empty range means there is nothing to delete, and then the delegate is not asked.
  if (r.length == 0) return;
  replace(r, "");
}

void UITextField::clearTapped() {
  auto keep = selfPtr();
  // Asks shouldClear rather than shouldChangeCharacters. The field then empties and sends the
  // change events, and starts editing if it was not already editing.
  if (auto d = delegate_.lock(); d && !d->textFieldShouldClear(keep)) return;
  text_.clear();
  selection_ = {0, 0};
  textChanged();
  if (!isFirstResponder()) becomeFirstResponder();
}

NS_CLASS_IMPLEMENTATION(UITextField) {}
NS_CLASS_IMPLEMENTATION(UITextFieldClearButton) {}
