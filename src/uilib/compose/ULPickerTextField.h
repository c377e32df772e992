// A search field that collects chosen objects (message recipients, usually) as small rounded
// cells in front of the typing position, wrapping them over as many lines as they need and
// growing with them.  Typing searches the data source; a chosen result becomes a cell;
// Backspace on an empty line selects the last cell and a second Backspace removes it; a tap on
// a cell selects it.
//
// What callers rely on:
// - While cells exist and nothing is typed the field holds a one-space marker, and while a cell
//   is selected a grave accent, so that Backspace always reaches the field; neither counts as
//   text (hasText NO, searchText empty).
// - Geometry, with L the font's ulLineHeight: marginY floor(L / 1.75); heightWithLines(n) =
//   n L + 12 (n − 1) + 2 marginY (2 marginY for 0); topOfLine(n) = n L + marginY + 12 n − 12
//   (0 for 0).  A cell that would reach the right margin wraps; fewer than 50 points left to
//   type in moves the typing position to a new line.
// - removeCellWithObject removes the cell holding that very object (an equal object in
//   another instance is not it; plain values such as texts match by equality).
// - The delegate (ULPickerTextFieldDelegate) hears cells added and removed and the field
//   resized.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UIKit/UILabel.h"
#include "uilib/search/ULSearchTextField.h"
#include "uilib/views/ULView.h"

class ULPickerTextField;

class ULPickerTextFieldDelegate : public ULSearchTextFieldDelegate {
 public:
  virtual void textFieldDidAddCellAtIndex(const std::shared_ptr<ULPickerTextField>&, long) {}
  virtual void textFieldDidRemoveCellAtIndex(const std::shared_ptr<ULPickerTextField>&, long) {}
  virtual void textFieldDidResize(const std::shared_ptr<ULPickerTextField>&) {}
};

// One chosen object: a styled label ("pickerCell:" of the style sheet, selected or not).
class ULPickerViewCell : public ULView {
  NS_CLASS(ULPickerViewCell, ULView)

 public:
  ULPickerViewCell() : ULPickerViewCell(CGRectZero) {}
  explicit ULPickerViewCell(CGRect frame);

  const Value& object() const { return object_; }
  void setObject(Value object) { object_ = std::move(object); }
  std::string label() const { return labelView_->text(); }
  void setLabel(std::string label);
  std::shared_ptr<UIFont> font() const { return labelView_->font(); }
  void setFont(std::shared_ptr<UIFont> font);
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  const std::shared_ptr<UILabel>& labelView() const { return labelView_; }

  void layoutSubviews() override;
  // The label's width + 16 (at most 250) by its height + 6.
  CGSize sizeThatFits(CGSize size) const override;

 protected:
  bool isAccessibilityElementByDefault() const override { return true; }
  std::string defaultAccessibilityLabel() const override { return label(); }

 private:
  Value object_;
  std::shared_ptr<UILabel> labelView_;
  bool selected_ = false;
};

class ULPickerTextField : public ULSearchTextField {
  NS_CLASS(ULPickerTextField, ULSearchTextField)

 public:
  static constexpr const char* kSpaceMarker = " ";
  static constexpr const char* kAccentMarker = "`";

  ULPickerTextField() : ULPickerTextField(CGRectZero) {}
  // initWithFrame:
  explicit ULPickerTextField(CGRect frame);

  const std::vector<std::shared_ptr<ULPickerViewCell>>& cellViews() const { return cellViews_; }
  // The cells' objects in order; NSNull for a cell without one.
  std::vector<Value> cells() const;
  const std::shared_ptr<ULPickerViewCell>& selectedCell() const { return selectedCell_; }
  void setSelectedCell(const std::shared_ptr<ULPickerViewCell>& cell);
  long lineCount() const { return lineCount_; }
  CGPoint cursorOrigin() const { return cursorOrigin_; }

  void addCellWithObject(const Value& object);
  void removeCellWithObject(const Value& object);
  void removeAllCells();
  void selectLastCell();
  void removeSelectedCell();
  std::string labelForObject(const Value& object);

  // ---- geometry
  CGFloat lineHeight() const;
  CGFloat marginY() const;
  CGFloat heightWithLines(long lines) const;
  CGFloat topOfLine(long line) const;
  CGFloat centerOfLine(long line) const;
  // Places the cells and the typing position; answers the height the field needs.
  CGFloat layoutCells();
  void updateHeight();
  void scrollToVisibleLine(bool animated);
  void scrollToEditingLine(bool animated);

  // ---- the search field's
  void setText(std::string text) override;
  bool hasText() const override;
  bool shouldUpdate(bool deleting) override;
  void showSearchResults(bool show) override;
  CGRect rectForSearchResults(bool withKeyboard) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                        const NSIndexPath& indexPath) override;
  void didEndEditing() override;

  // ---- the platform field's
  void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
  void layoutSubviews() override;
  CGSize sizeThatFits(CGSize size) const override;
  CGRect textRectForBounds(CGRect bounds) const override;
  CGRect editingRectForBounds(CGRect bounds) const override { return textRectForBounds(bounds); }
  CGRect placeholderRectForBounds(CGRect bounds) const override {
    return textRectForBounds(bounds);
  }
  CGRect leftViewRectForBounds(CGRect bounds) const override;
  CGRect rightViewRectForBounds(CGRect bounds) const override;

 private:
  std::shared_ptr<ULPickerTextFieldDelegate> pickerDelegate() const;
  std::shared_ptr<ULPickerTextField> pickerSelf() {
    return std::static_pointer_cast<ULPickerTextField>(shared_from_this());
  }

  std::vector<std::shared_ptr<ULPickerViewCell>> cellViews_;
  std::shared_ptr<ULPickerViewCell> selectedCell_;
  long lineCount_ = 1;
  CGPoint cursorOrigin_{};
};
