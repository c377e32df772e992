// The delegate of both controls of the growing editor (ULTextEditor): it turns their callbacks
// into the editor's own and its delegate's.  While the editor swaps one control for the other
// it mutes the begin and end of editing, so that the editor's delegate sees one uninterrupted
// editing period.  A delegate that does not answer a question is taken to say YES (the
// defaults of ULTextEditorDelegate).  Main thread only.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"

class ULTextEditor;
class ULTextEditorDelegate;

class ULTextEditorInternal : public UITextViewDelegate, public UITextFieldDelegate {
 public:
  // The editor owns it for its whole life, so the back pointer never dangles.
  explicit ULTextEditorInternal(ULTextEditor& textEditor) : textEditor_(textEditor) {}

  bool ignoreBeginAndEnd() const { return ignoreBeginAndEnd_; }
  void setIgnoreBeginAndEnd(bool ignore) { ignoreBeginAndEnd_ = ignore; }
  std::weak_ptr<ULTextEditorDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<ULTextEditorDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // ---- the text view's
  bool textViewShouldBeginEditing(const std::shared_ptr<UITextView>&) override;
  void textViewDidBeginEditing(const std::shared_ptr<UITextView>&) override;
  bool textViewShouldEndEditing(const std::shared_ptr<UITextView>&) override;
  void textViewDidEndEditing(const std::shared_ptr<UITextView>&) override;
  bool textViewShouldChangeTextInRangeReplacementText(const std::shared_ptr<UITextView>&,
                                                      NSRange range,
                                                      const std::string& text) override;
  void textViewDidChange(const std::shared_ptr<UITextView>&) override;
  void textViewDidChangeSelection(const std::shared_ptr<UITextView>&) override {}

  // ---- the text field's
  bool textFieldShouldBeginEditing(const std::shared_ptr<UITextField>&) override;
  void textFieldDidBeginEditing(const std::shared_ptr<UITextField>&) override;
  bool textFieldShouldEndEditing(const std::shared_ptr<UITextField>&) override;
  void textFieldDidEndEditing(const std::shared_ptr<UITextField>&) override;
  bool textFieldShouldChangeCharactersInRangeReplacementString(const std::shared_ptr<UITextField>&,
                                                               NSRange range,
                                                               const std::string& string) override;
  bool textFieldShouldReturn(const std::shared_ptr<UITextField>&) override;

 private:
  bool shouldBegin();
  bool shouldEnd();
  void didBegin();
  void didEnd();

  std::shared_ptr<ULTextEditor> editor() const;

  ULTextEditor& textEditor_;
  bool ignoreBeginAndEnd_ = false;
  std::weak_ptr<ULTextEditorDelegate> delegate_;
};
