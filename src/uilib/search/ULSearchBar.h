// The library's search bar: a search field (ULSearchTextField) in a rounded box, with an
// optional magnifier and an optional Cancel button, that moves a table's section index out of
// the way while the user types in it.
//
// What callers rely on:
// - The field's settings (delegate, data source, text, placeholder, font, ...) are the bar's;
//   the bar keeps none of them itself.
// - The Cancel button ends editing; it leaves the text as it is.
// - sizeThatFits keeps the width; the height is the font's line height + 20, at least 44.
// - In a table with a section index the index fades out while the field is edited, and the
//   bar scrolls to the top of its scroll view when editing begins.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "uilib/search/ULSearchTextField.h"
#include "uilib/style/ULStyle.h"
#include "uilib/views/ULButton.h"
#include "uilib/views/ULView.h"

class ULSearchBar : public ULView {
  NS_CLASS(ULSearchBar, ULView)

 public:
  ULSearchBar() : ULSearchBar(CGRectZero) {}
  // initWithFrame:
  explicit ULSearchBar(CGRect frame);
  ~ULSearchBar() override;

  // ---- the field's
  const std::shared_ptr<ULSearchTextField>& searchField() const { return searchField_; }
  std::weak_ptr<UITextFieldDelegate> delegate() const { return searchField_->delegate(); }
  void setDelegate(std::weak_ptr<UITextFieldDelegate> d) {
    searchField_->setDelegate(std::move(d));
  }
  const std::shared_ptr<ULTableViewDataSource>& dataSource() const {
    return searchField_->dataSource();
  }
  void setDataSource(std::shared_ptr<ULTableViewDataSource> dataSource) {
    searchField_->setDataSource(std::move(dataSource));
  }
  std::string text() const { return searchField_->text(); }
  void setText(std::string text) { searchField_->setText(std::move(text)); }
  std::string placeholder() const { return searchField_->placeholder(); }
  void setPlaceholder(std::string text) { searchField_->setPlaceholder(std::move(text)); }
  std::shared_ptr<ULTableView> tableView() { return searchField_->tableView(); }
  std::shared_ptr<UIColor> textColor() const { return searchField_->textColor(); }
  void setTextColor(std::shared_ptr<UIColor> color) {
    searchField_->setTextColor(std::move(color));
  }
  std::shared_ptr<UIFont> font() const { return searchField_->font(); }
  void setFont(std::shared_ptr<UIFont> font) { searchField_->setFont(std::move(font)); }
  CGFloat rowHeight() const { return searchField_->rowHeight(); }
  void setRowHeight(CGFloat height) { searchField_->setRowHeight(height); }
  UIReturnKeyType returnKeyType() const { return searchField_->returnKeyType(); }
  void setReturnKeyType(UIReturnKeyType type) { searchField_->setReturnKeyType(type); }
  bool editing() const { return searchField_->isEditing(); }
  bool searchesAutomatically() const { return searchField_->searchesAutomatically(); }
  void setSearchesAutomatically(bool b) { searchField_->setSearchesAutomatically(b); }
  bool showsDoneButton() const { return searchField_->showsDoneButton(); }
  void setShowsDoneButton(bool b) { searchField_->setShowsDoneButton(b); }
  bool showsDarkScreen() const { return searchField_->showsDarkScreen(); }
  void setShowsDarkScreen(bool b) { searchField_->setShowsDarkScreen(b); }

  // ---- the bar's own
  const std::shared_ptr<ULView>& boxView() const { return boxView_; }
  const std::shared_ptr<UIColor>& tintColor() const { return tintColor_; }
  void setTintColor(std::shared_ptr<UIColor> color) { tintColor_ = std::move(color); }
  const ULStylePtr& textFieldStyle() const { return textFieldStyle_; }
  void setTextFieldStyle(ULStylePtr style);
  bool showsCancelButton() const { return showsCancelButton_; }
  void setShowsCancelButton(bool shows);
  const std::shared_ptr<ULButton>& cancelButton() const { return cancelButton_; }
  bool showsSearchIcon() const { return showsSearchIcon_; }
  void setShowsSearchIcon(bool shows);

  bool becomeFirstResponder() override { return searchField_->becomeFirstResponder(); }
  bool resignFirstResponder() override { return searchField_->resignFirstResponder(); }
  void search() { searchField_->search(); }
  void showSearchResults(bool show) { searchField_->showSearchResults(show); }

  void textFieldDidBeginEditing();
  void textFieldDidEndEditing();

  void layoutSubviews() override;
  CGSize sizeThatFits(CGSize size) const override;

 private:
  std::shared_ptr<UITableView> enclosingTable() const;
  // The section index's width of the table the bar is in; 0 without one.
  CGFloat indexViewWidth() const;
  void showIndexView(bool show);
  void scrollToTop();
  CGFloat lineHeight() const;

  std::shared_ptr<ULSearchBar*> holder_;
  std::shared_ptr<ULSearchTextField> searchField_;
  std::shared_ptr<ULView> boxView_;
  std::shared_ptr<ULButton> cancelButton_;
  std::shared_ptr<UIColor> tintColor_;
  ULStylePtr textFieldStyle_;
  bool showsCancelButton_ = false;
  bool showsSearchIcon_ = false;
};
