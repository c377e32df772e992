// A search bar: a one-line search field with a cancel button, 44 points high.
//
// What callers rely on:
// - Its first subview (subviews()[0]) is the cancel button, a UIButton titled "取消", hidden
//   until setShowsCancelButton(true); its second the search field (a UITextField).
// - A tap on the field (or becomeFirstResponder) starts editing; the delegate hears, in order:
//     start    searchBarShouldBeginEditing (NO: no editing), searchBarTextDidBeginEditing
//     typing   searchBarTextDidChange with the new text (not for text set by the program)
//     return   searchBarSearchButtonClicked (the bar keeps the keyboard: the delegate decides)
//     cancel   searchBarCancelButtonClicked (a tap on the cancel button)
//     end      searchBarShouldEndEditing (NO: it stays), searchBarTextDidEndEditing
// - The keyboard settings (auto-correction, capitalisation, keyboard type) are the field's.
// - The tint colour fills the bar's background; the placeholder shows, grey, while it is empty.
// - The prompt is kept, never drawn.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIButton.h"
#include "UIKit/UITextField.h"

class UISearchBar;

class UISearchBarDelegate {
 public:
  virtual ~UISearchBarDelegate() = default;
  virtual bool searchBarShouldBeginEditing(const std::shared_ptr<UISearchBar>&) { return true; }
  virtual void searchBarTextDidBeginEditing(const std::shared_ptr<UISearchBar>&) {}
  virtual bool searchBarShouldEndEditing(const std::shared_ptr<UISearchBar>&) { return true; }
  virtual void searchBarTextDidEndEditing(const std::shared_ptr<UISearchBar>&) {}
  virtual void searchBarTextDidChange(const std::shared_ptr<UISearchBar>&, const std::string&) {}
  virtual void searchBarSearchButtonClicked(const std::shared_ptr<UISearchBar>&) {}
  virtual void searchBarCancelButtonClicked(const std::shared_ptr<UISearchBar>&) {}
};

class UISearchBar : public UIView {
  NS_CLASS(UISearchBar, UIView)
 public:
  static constexpr CGFloat kHeight = 44;

  UISearchBar() : UISearchBar(CGRectMake(0, 0, 320, kHeight)) {}
  explicit UISearchBar(CGRect frame);
  ~UISearchBar() override;

  std::string text() const { return field_->text(); }
  // Tells no one, as for a field.
  void setText(std::string text) { field_->setText(std::move(text)); }
  std::string placeholder() const { return field_->placeholder(); }
  void setPlaceholder(std::string placeholder) { field_->setPlaceholder(std::move(placeholder)); }
  std::string prompt() const { return prompt_; }
  void setPrompt(std::string prompt) { prompt_ = std::move(prompt); }
  std::shared_ptr<UIColor> tintColor() const { return tintColor_; }
  void setTintColor(std::shared_ptr<UIColor> color);

  bool showsCancelButton() const { return !cancelButton_->isHidden(); }
  void setShowsCancelButton(bool shows, bool animated = false);

  UITextAutocorrectionType autocorrectionType() const {
    return field_->traits().autocorrectionType;
  }
  void setAutocorrectionType(UITextAutocorrectionType type) {
    field_->traits().autocorrectionType = type;
  }
  UITextAutocapitalizationType autocapitalizationType() const {
    return field_->traits().autocapitalizationType;
  }
  void setAutocapitalizationType(UITextAutocapitalizationType type) {
    field_->traits().autocapitalizationType = type;
  }
  UIKeyboardType keyboardType() const { return field_->keyboardType(); }
  void setKeyboardType(UIKeyboardType type) { field_->setKeyboardType(type); }

  std::weak_ptr<UISearchBarDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<UISearchBarDelegate> delegate) { delegate_ = std::move(delegate); }

  const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }
  const std::shared_ptr<UITextField>& searchField() const { return field_; }

  // Editing is the field's.
  bool becomeFirstResponder() override { return field_->becomeFirstResponder(); }
  bool resignFirstResponder() override { return field_->resignFirstResponder(); }
  bool isEditing() const { return field_->isEditing(); }

  void layoutSubviews() override;

 private:
  class FieldDelegate;
  std::shared_ptr<UISearchBar> self();
  void cancelTapped(const Value&);
  void fieldChanged(const Value&);

  std::shared_ptr<UIButton> cancelButton_;
  std::shared_ptr<UITextField> field_;
  std::shared_ptr<FieldDelegate> fieldDelegate_;
  std::shared_ptr<UIColor> tintColor_;
  std::string prompt_;
  std::weak_ptr<UISearchBarDelegate> delegate_;
};
