// A growing text input: a one-line text field that turns itself into a many-line text view as
// soon as its text needs a second line (or Return is typed), and back into the field when the
// text fits one line again.  As the text changes it measures the height it needs, between
// minNumberOfLines and maxNumberOfLines lines (0: no limit), and resizes itself, after asking
// its delegate (a delegate answering NO resizes it itself).  Past maxNumberOfLines it is
// overflowed: the text view scrolls and keeps its last line in sight.
//
// Exactly one control shows: the text view once it exists and is not hidden, else the field.
// Text input traits, font, colour and placeholder are the field's (the text view copies them
// when it is made; the placeholder therefore shows in one-line mode only).  Lines are counted
// at the editor's width less 31 points and are ulLineHeight high each.
//
// Main thread only; the swaps of control finish on the main loop's next pass.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIScrollView.h"
#include "UIKit/UITextField.h"
#include "uilib/views/ULTextView.h"
#include "uilib/views/ULView.h"

class ULTextEditor;
class ULTextEditorInternal;

class ULTextEditorDelegate {
 public:
  virtual ~ULTextEditorDelegate() = default;
  virtual bool textEditorShouldBeginEditing(const std::shared_ptr<ULTextEditor>&) { return true; }
  virtual bool textEditorShouldEndEditing(const std::shared_ptr<ULTextEditor>&) { return true; }
  virtual void textEditorDidBeginEditing(const std::shared_ptr<ULTextEditor>&) {}
  virtual void textEditorDidEndEditing(const std::shared_ptr<ULTextEditor>&) {}
  virtual bool textEditorShouldChangeTextInRangeReplacementText(
      const std::shared_ptr<ULTextEditor>&, NSRange /*range*/, const std::string& /*text*/) {
    return true;
  }
  virtual void textEditorDidChange(const std::shared_ptr<ULTextEditor>&) {}
  // Whether the editor may change its own height by `height`.
  virtual bool textEditorShouldResizeBy(const std::shared_ptr<ULTextEditor>&, CGFloat /*height*/) {
    return true;
  }
  virtual bool textEditorShouldReturn(const std::shared_ptr<ULTextEditor>&) { return true; }
};

class ULTextEditor : public ULView {
  NS_CLASS(ULTextEditor, ULView)

 public:
  ULTextEditor() : ULTextEditor(CGRectZero) {}
  // initWithFrame:
  explicit ULTextEditor(CGRect frame);

  // ---- text input traits (the field's)
  UITextAutocapitalizationType autocapitalizationType() const;
  void setAutocapitalizationType(UITextAutocapitalizationType type);
  UITextAutocorrectionType autocorrectionType() const;
  void setAutocorrectionType(UITextAutocorrectionType type);
  bool enablesReturnKeyAutomatically() const;
  void setEnablesReturnKeyAutomatically(bool enables);
  UIKeyboardAppearance keyboardAppearance() const;
  void setKeyboardAppearance(UIKeyboardAppearance appearance);
  UIKeyboardType keyboardType() const;
  void setKeyboardType(UIKeyboardType type);
  UIReturnKeyType returnKeyType() const;
  void setReturnKeyType(UIReturnKeyType type);
  bool isSecureTextEntry() const;
  void setSecureTextEntry(bool secure);

  std::shared_ptr<UIFont> font() const;
  void setFont(std::shared_ptr<UIFont> font);
  std::shared_ptr<UIColor> textColor() const;
  void setTextColor(std::shared_ptr<UIColor> color);
  std::string placeholder() const;
  void setPlaceholder(std::string placeholder);

  // The visible control's text.
  std::string text() const;
  // Both controls get it; then the editor fits itself to it when it grows with its text.
  void setText(const std::string& text);

  std::weak_ptr<ULTextEditorDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<ULTextEditorDelegate> delegate);
  bool autoresizesToText() const { return autoresizesToText_; }
  void setAutoresizesToText(bool autoresizes);
  int minNumberOfLines() const { return minNumberOfLines_; }
  void setMinNumberOfLines(int lines) { minNumberOfLines_ = lines; }
  int maxNumberOfLines() const { return maxNumberOfLines_; }
  void setMaxNumberOfLines(int lines) { maxNumberOfLines_ = lines; }
  bool showsExtraLine() const { return showsExtraLine_; }
  void setShowsExtraLine(bool shows) { showsExtraLine_ = shows; }
  bool isEditing() const { return editing_; }
  bool overflowed() const { return overflowed_; }

  // The controls, for those that lay the editor out or type into it.
  const std::shared_ptr<UITextField>& textField() const { return textField_; }
  // nullptr until the many-line mode was first needed.
  const std::shared_ptr<ULTextView>& textView() const { return textView_; }

  // ---- first responder (the visible control's)
  bool isFirstResponder() const;
  bool canBecomeFirstResponder() const override;
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // The offered width; the height the text needs.
  CGSize sizeThatFits(CGSize size) const override;
  // heightThatFits:numberOfLines: with the overflow and the whole line count when asked.
  CGFloat heightThatFits(bool* overflowed = nullptr, int* numberOfLines = nullptr) const;
  // Scrolls a container of the editor so that the end of the text shows, when the insertion
  // point is at the end; a container that is not taller than itself goes to its top.
  void scrollContainerToCursor(const std::shared_ptr<UIScrollView>& scrollView);
  void layoutSubviews() override;

  // ---- from the controls' delegate
  void didBeginEditing() { editing_ = true; }
  void didEndEditing() { editing_ = false; }
  // `insertsNewline`: Return was typed in the one-line field.
  void didChangeText(bool insertsNewline);
  void stopIgnoringBeginAndEnd();

 private:
  friend class ULTextEditorInternal;
  std::shared_ptr<ULTextEditor> self();
  UIResponder& activeControl() const;
  void createTextView();
  // Shows the text view (or the field) with the text, moving the first responder to it while
  // begin and end are muted until the next pass.
  void showTextView(const std::string& text);
  void showTextField();
  void muteUntilNextPass();
  void constrainToText();

  std::shared_ptr<ULTextEditorInternal> internal_;
  std::shared_ptr<UITextField> textField_;
  std::shared_ptr<ULTextView> textView_;
  int minNumberOfLines_ = 0;
  int maxNumberOfLines_ = 0;
  bool editing_ = false;
  bool overflowed_ = false;
  bool autoresizesToText_ = true;
  bool showsExtraLine_ = false;
  std::weak_ptr<ULTextEditorDelegate> delegate_;
};
