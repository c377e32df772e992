/*
 * Puts a one-line text field and a lazily created many-line ULTextView behind one editor
 * interface. Traits, font, colour and placeholder live on the field, and the first-responder calls
 * go to whichever control is visible. Both controls report to one shared internal delegate, which
 * calls back into didChangeText and the begin/end hooks. constrainToText measures the text with
 * heightThatFits, switches control when the line count crosses one, updates the overflow state and
 * resizes the frame unless the delegate refuses. A switch moves the first responder while begin
 * and end are muted until the main loop's next pass.
 */
#include "uilib/views/ULTextEditor.h"

#include <cmath>

#include "Foundation/NSClass.h"
#include "Foundation/NSThread.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "uilib/style/UIFont+ULCategory.h"
#include "uilib/views/ULTextEditorInternal.h"

namespace {
// The text is measured this much narrower than the editor: the controls' insets and margins.
constexpr CGFloat kTextWidthInset = 31;
// Above and below the lines: the controls' top offset and their bottom margin.
constexpr CGFloat kVerticalPadding = 18;
}  // namespace

ULTextEditor::ULTextEditor(CGRect frame) : ULView(frame) {
  // The internal delegate is made first because both controls are handed it as their delegate.
  internal_ = std::make_shared<ULTextEditorInternal>(*this);
  textField_ = std::make_shared<UITextField>();
  textField_->setDelegate(internal_);
  addSubview(textField_);
}

std::shared_ptr<ULTextEditor> ULTextEditor::self() {
  // Requires the editor to be owned by a std::shared_ptr; shared_from_this fails otherwise.
  return std::static_pointer_cast<ULTextEditor>(shared_from_this());
}

// ---- traits

UITextAutocapitalizationType ULTextEditor::autocapitalizationType() const {
  return textField_->traits().autocapitalizationType;
}
void ULTextEditor::setAutocapitalizationType(UITextAutocapitalizationType type) {
  textField_->traits().autocapitalizationType = type;
}
UITextAutocorrectionType ULTextEditor::autocorrectionType() const {
  return textField_->traits().autocorrectionType;
}
void ULTextEditor::setAutocorrectionType(UITextAutocorrectionType type) {
  textField_->traits().autocorrectionType = type;
}
bool ULTextEditor::enablesReturnKeyAutomatically() const {
  return textField_->traits().enablesReturnKeyAutomatically;
}
void ULTextEditor::setEnablesReturnKeyAutomatically(bool enables) {
  textField_->traits().enablesReturnKeyAutomatically = enables;
}
UIKeyboardAppearance ULTextEditor::keyboardAppearance() const {
  return textField_->traits().keyboardAppearance;
}
void ULTextEditor::setKeyboardAppearance(UIKeyboardAppearance appearance) {
  textField_->traits().keyboardAppearance = appearance;
}
UIKeyboardType ULTextEditor::keyboardType() const {
  return textField_->keyboardType();
}
void ULTextEditor::setKeyboardType(UIKeyboardType type) {
  textField_->setKeyboardType(type);
}
UIReturnKeyType ULTextEditor::returnKeyType() const {
  return textField_->returnKeyType();
}
void ULTextEditor::setReturnKeyType(UIReturnKeyType type) {
  textField_->setReturnKeyType(type);
}
bool ULTextEditor::isSecureTextEntry() const {
  return textField_->isSecureTextEntry();
}
void ULTextEditor::setSecureTextEntry(bool secure) {
  textField_->setSecureTextEntry(secure);
}

std::shared_ptr<UIFont> ULTextEditor::font() const {
  return textField_->font();
}
void ULTextEditor::setFont(std::shared_ptr<UIFont> font) {
  textField_->setFont(std::move(font));
}
std::shared_ptr<UIColor> ULTextEditor::textColor() const {
  return textField_->textColor();
}
void ULTextEditor::setTextColor(std::shared_ptr<UIColor> color) {
  textField_->setTextColor(std::move(color));
}
std::string ULTextEditor::placeholder() const {
  return textField_->placeholder();
}
void ULTextEditor::setPlaceholder(std::string placeholder) {
  textField_->setPlaceholder(std::move(placeholder));
}

// ---- text

std::string ULTextEditor::text() const {
  // A text view that exists but is hidden is ignored, so the field's text is reported in one-line
  // mode.
  if (textView_ && !textView_->isHidden()) return textView_->text();
  return textField_->text();
}

void ULTextEditor::setText(const std::string& text) {
  // Both controls get the text, so a later switch of control shows the same content.
  if (textView_) textView_->setText(text);
  textField_->setText(text);
  if (autoresizesToText_) constrainToText();
}

void ULTextEditor::setDelegate(std::weak_ptr<ULTextEditorDelegate> delegate) {
  delegate_ = delegate;
  internal_->setDelegate(std::move(delegate));
}

void ULTextEditor::setAutoresizesToText(bool autoresizes) {
  autoresizesToText_ = autoresizes;
  if (textView_) textView_->setAutoresizesToText(autoresizes);
}

// ---- first responder

UIResponder& ULTextEditor::activeControl() const {
  if (textView_ && !textView_->isHidden()) return *textView_;
  return *textField_;
}

bool ULTextEditor::isFirstResponder() const {
  return activeControl().isFirstResponder();
}
bool ULTextEditor::canBecomeFirstResponder() const {
  return activeControl().canBecomeFirstResponder();
}
bool ULTextEditor::becomeFirstResponder() {
  return activeControl().becomeFirstResponder();
}
bool ULTextEditor::resignFirstResponder() {
  return activeControl().resignFirstResponder();
}

// ---- measuring

CGSize ULTextEditor::sizeThatFits(CGSize size) const {
  return CGSizeMake(size.width, heightThatFits());
}

CGFloat ULTextEditor::heightThatFits(bool* overflowed, int* numberOfLines) const {
  auto font = this->font();
  CGFloat lineHeight = font ? ulLineHeight(*font) : 0;
  CGFloat minHeight = lineHeight * minNumberOfLines_;
  CGFloat maxHeight = lineHeight * maxNumberOfLines_;

  // Measures the visible control's text: the text view's once it exists and the field is hidden.
  const std::string& shown =
      textField_->isHidden() && textView_ ? textView_->text() : textField_->text();
  // An empty editor is as tall as one line of text.
  std::string_view text = shown.empty() ? std::string_view("M") : std::string_view(shown);
  // The measurer lays lines out at its own line height; the editor's lines are ulLineHeight
  // high, so count whole lines and size them here (a count, not a quotient of heights, so that
  // fractional line heights do not lose a line).
  int lineCount = 0;
  // With no font, or a font of zero line height, the measured text adds no lines; only a trailing
  // newline and the extra line count.
  if (font && font->lineHeight() > 0) {
    CGSize measured =
        sizeWithFont(text, font, CGSizeMake(bounds().size.width - kTextWidthInset, 10000000),
                     UILineBreakModeWordWrap);
    // Rounding gives whole lines: a measured height of 43.2 at a font line height of 14.4 counts 3
    // lines.
    lineCount = int(std::lround(measured.height / font->lineHeight()));
  }
  // A trailing newline opens a line with nothing on it yet, and that line is counted here.
  if (text.back() == '\n') ++lineCount;
  if (showsExtraLine_) ++lineCount;
  CGFloat textHeight = lineCount * lineHeight;

  // A maximum of 0 means no limit, so such an editor never overflows.
  if (overflowed) *overflowed = maxHeight != 0 && textHeight > maxHeight;
  if (numberOfLines) *numberOfLines = lineCount;

  if (textHeight < minHeight) textHeight = minHeight;
  if (maxHeight != 0 && textHeight > maxHeight) textHeight = maxHeight;
  return textHeight + kVerticalPadding;
}

// ---- modes

void ULTextEditor::createTextView() {
  // Created once. Later calls only reuse it, keeping its text and any state set on it.
  if (textView_) return;
  textView_ = std::make_shared<ULTextView>();
  textView_->setDelegate(internal_);
  textView_->setEditable(true);
  textView_->setBackgroundColor(UIColor::clearColor());
  textView_->setScrollsToTop(false);
  textView_->setShowsHorizontalScrollIndicator(false);
  textView_->setContentInset(UIEdgeInsetsMake(-6, 0, -6, 0));
  textView_->setFont(textField_->font());
  textView_->setTextColor(textField_->textColor());
  // The traits are copied here, so traits set later through the editor reach only the field.
  textView_->traits() = textField_->traits();
  textView_->setAutoresizesToText(autoresizesToText_);
  addSubview(textView_);
  // A new text view has no frame until the next layout pass sets one.
  setNeedsLayout();
}

void ULTextEditor::muteUntilNextPass() {
  internal_->setIgnoreBeginAndEnd(true);
  std::weak_ptr<ULTextEditor> weak = self();
  // A zero delay runs on the main loop's next pass. The weak pointer lets an editor destroyed
  // meanwhile skip the callback.
  performAfterDelay(
      [weak] {
        if (auto editor = weak.lock()) editor->stopIgnoringBeginAndEnd();
      },
      0);
}

void ULTextEditor::showTextView(const std::string& text) {
  createTextView();
  textField_->setHidden(true);
  textView_->setHidden(false);
  textView_->setText(text);
  // Muting comes before becomeFirstResponder, so the begin and end caused by the swap are muted.
  muteUntilNextPass();
  textView_->becomeFirstResponder();
}

void ULTextEditor::showTextField() {
  textField_->setHidden(false);
  textView_->setHidden(true);
  textField_->setText(textView_->text());
  muteUntilNextPass();
  textField_->becomeFirstResponder();
}

void ULTextEditor::stopIgnoringBeginAndEnd() {
  internal_->setIgnoreBeginAndEnd(false);
}

void ULTextEditor::didChangeText(bool insertsNewline) {
  // Return typed in the field becomes a newline in the text view, which then gets the first
  // responder.
  if (insertsNewline) showTextView(textField_->text() + "\n");
  if (autoresizesToText_) constrainToText();
}

void ULTextEditor::constrainToText() {
  CGFloat oldHeight = frame().size.height;
  int numberOfLines = 0;
  // The line count includes a trailing newline and the extra line, so either can force many-line
  // mode.
  CGFloat newHeight = heightThatFits(&overflowed_, &numberOfLines);

  // Two or more lines while the field shows switch to the text view. Exactly one line while the
  // field is hidden switches back; zero lines switch nothing.
  if (numberOfLines >= 2 && !textField_->isHidden()) {
    showTextView(textField_->text());
  } else if (numberOfLines == 1 && textField_->isHidden()) {
    showTextField();
  }
  if (textView_) {
    textView_->setOverflowed(overflowed_);
    // Scrolling is turned on only while overflowed, since the height is clamped to
    // maxNumberOfLines.
    textView_->setScrollEnabled(overflowed_);
  }

  CGFloat diff = newHeight - oldHeight;
  // A zero old height means the editor has no frame yet, so no resize is asked for. An equal
  // height needs none.
  if (oldHeight == 0 || diff == 0) return;
  // A delegate that is gone or missing lets the resize go ahead; a delegate answering false leaves
  // the frame alone.
  if (auto delegate = delegate_.lock();
      delegate && !delegate->textEditorShouldResizeBy(self(), diff))
    return;
  CGRect frame = this->frame();
  frame.size.height += diff;
  setFrame(frame);
}

// ---- layout

void ULTextEditor::layoutSubviews() {
  CGFloat width = bounds().size.width - 16;
  CGFloat height = bounds().size.height;
  // Example: bounds 320×50 give the text view (0, 9, 304, 36) and the field (9, 9, 295, 36). The
  // field starts 9 points further in.
  if (textView_) textView_->setFrame(CGRectMake(0, 9, width, height - 14));
  textField_->setFrame(CGRectMake(9, 9, width - 9, height - 14));
}

void ULTextEditor::scrollContainerToCursor(const std::shared_ptr<UIScrollView>& scrollView) {
  // Only a text view with text can have a caret worth following.
  if (!scrollView || !textView_ || !textView_->hasText()) return;
  CGSize contentSize = scrollView->contentSize();
  if (contentSize.height > scrollView->frame().size.height) {
    NSRange selection = textView_->selectedRange();
    // The view moves to its bottom only when the caret is at the end of the text. Otherwise a tall
    // container is left where it is.
    if (selection.location == textView_->textLength())
      scrollView->scrollRectToVisible(CGRectMake(0, contentSize.height - 1, 1, 1), false);
  } else {
    // Content that fits the container is scrolled back to its top.
    scrollView->scrollRectToVisible(CGRectMake(0, 0, 1, 1), false);
  }
}

NS_CLASS_IMPLEMENTATION(ULTextEditor) {
  // Registers "text" so the property system reads and writes through text() and setText().
  c.property("text", &ULTextEditor::text, &ULTextEditor::setText);
}
