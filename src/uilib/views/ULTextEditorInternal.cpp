/*
 * Turns the callbacks of the editor's text view and text field into the editor's own updates and
 * its delegate's calls, and both controls share the same begin, end and change paths. While
 * ignoreBeginAndEnd_ is set, begin and end questions answer yes and their notifications are
 * dropped. A missing or expired delegate means yes to every question.
 */
#include "uilib/views/ULTextEditorInternal.h"

#include "Foundation/NSThread.h"
#include "uilib/views/ULTextEditor.h"

// The delegate receives the editor as a shared pointer obtained from its self().
std::shared_ptr<ULTextEditor> ULTextEditorInternal::editor() const {
  return textEditor_.self();
}

bool ULTextEditorInternal::shouldBegin() {
  if (ignoreBeginAndEnd_) return true;
  auto delegate = delegate_.lock();
  return !delegate || delegate->textEditorShouldBeginEditing(editor());
}

bool ULTextEditorInternal::shouldEnd() {
  if (ignoreBeginAndEnd_) return true;
  auto delegate = delegate_.lock();
  return !delegate || delegate->textEditorShouldEndEditing(editor());
}

// The editor updates itself before its delegate hears of the change, and didEnd keeps the same
// order.
void ULTextEditorInternal::didBegin() {
  if (ignoreBeginAndEnd_) return;
  textEditor_.didBeginEditing();
  if (auto delegate = delegate_.lock()) delegate->textEditorDidBeginEditing(editor());
}

void ULTextEditorInternal::didEnd() {
  if (ignoreBeginAndEnd_) return;
  textEditor_.didEndEditing();
  if (auto delegate = delegate_.lock()) delegate->textEditorDidEndEditing(editor());
}

bool ULTextEditorInternal::textViewShouldBeginEditing(const std::shared_ptr<UITextView>&) {
  return shouldBegin();
}

void ULTextEditorInternal::textViewDidBeginEditing(const std::shared_ptr<UITextView>&) {
  didBegin();
}

bool ULTextEditorInternal::textViewShouldEndEditing(const std::shared_ptr<UITextView>&) {
  return shouldEnd();
}

void ULTextEditorInternal::textViewDidEndEditing(const std::shared_ptr<UITextView>&) {
  didEnd();
}

bool ULTextEditorInternal::textViewShouldChangeTextInRangeReplacementText(
    const std::shared_ptr<UITextView>&, NSRange range, const std::string& text) {
  auto delegate = delegate_.lock();
  if (!delegate) return true;
  // Only a lone newline counts as Return, so pasting "a\nb" goes straight to the change question.
  // A refused Return rejects the edit without asking that question.
  if (text == "\n" && !delegate->textEditorShouldReturn(editor())) return false;
  return delegate->textEditorShouldChangeTextInRangeReplacementText(editor(), range, text);
}

void ULTextEditorInternal::textViewDidChange(const std::shared_ptr<UITextView>&) {
  textEditor_.didChangeText(false);
  if (auto delegate = delegate_.lock()) delegate->textEditorDidChange(editor());
}

bool ULTextEditorInternal::textFieldShouldBeginEditing(const std::shared_ptr<UITextField>&) {
  return shouldBegin();
}

void ULTextEditorInternal::textFieldDidBeginEditing(const std::shared_ptr<UITextField>&) {
  didBegin();
}

bool ULTextEditorInternal::textFieldShouldEndEditing(const std::shared_ptr<UITextField>&) {
  return shouldEnd();
}

void ULTextEditorInternal::textFieldDidEndEditing(const std::shared_ptr<UITextField>&) {
  didEnd();
}

bool ULTextEditorInternal::textFieldShouldChangeCharactersInRangeReplacementString(
    const std::shared_ptr<UITextField>&, NSRange range, const std::string& string) {
  // A refusing delegate leaves the field unchanged and schedules nothing.
  if (auto delegate = delegate_.lock();
      delegate &&
      !delegate->textEditorShouldChangeTextInRangeReplacementText(editor(), range, string))
    return false;
  // The field's text changes after this answer: measure it on the next pass.
  std::weak_ptr<ULTextEditor> weak = editor();
  // Deferred with zero delay through a weak pointer, so an editor destroyed meanwhile is skipped.
  performAfterDelay(
      [weak] {
        // Reuses the text view's change path, which ignores its control argument.
        if (auto editor = weak.lock()) editor->internal_->textViewDidChange(nullptr);
      },
      0);
  return true;
}

bool ULTextEditorInternal::textFieldShouldReturn(const std::shared_ptr<UITextField>&) {
  auto delegate = delegate_.lock();
  if (delegate && !delegate->textEditorShouldReturn(editor())) return false;
  // Unlike the text view path, Return in the field reports the change with true.
  textEditor_.didChangeText(true);
  if (delegate) delegate->textEditorDidChange(editor());
  return true;
}
