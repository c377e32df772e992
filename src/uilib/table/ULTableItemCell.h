// The cells of library tables, one class per kind of row item (ULTableItem.h).  A cell class
// sizes a row from the object alone (rowHeightForObject, so that heights are known before any
// cell exists) and lays out and fills its cell from the object (setObject).  Fonts and colours
// are the global style sheet's; the table's cell margin is tableCellMargin's (0 plain, 10
// grouped).  Main thread only.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "uilib/styledtext/ULStyledTextLabel.h"
#include "uilib/table/ULTableItem.h"
#include "uilib/views/ULActivityLabel.h"
#include "uilib/views/ULImageView.h"

// The base of all: 44 high, carrying no object.
class ULTableViewCell : public UITableViewCell {
  NS_CLASS(ULTableViewCell, UITableViewCell)

 public:
  explicit ULTableViewCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                           std::string reuseIdentifier = {})
      : UITableViewCell(style, std::move(reuseIdentifier)) {}

  static CGFloat rowHeightForObject(const UITableView& table, const Value& object);
  virtual Value object() const { return Value(); }
  virtual void setObject(const Value& object) {}
  // Drops the object and the texts.
  void prepareForReuse() override;
};

// Shows a linked item: its URL (or delegate and selector) decides the accessory and whether a
// tap highlights the row.
class ULTableLinkedItemCell : public ULTableViewCell {
  NS_CLASS(ULTableLinkedItemCell, ULTableViewCell)

 public:
  using ULTableViewCell::ULTableViewCell;
  Value object() const override;
  // The same item again changes nothing.
  void setObject(const Value& object) override;

 protected:
  // Fills the cell from a new item; subclasses add their own after this one.
  virtual void setItem(const std::shared_ptr<ULTableLinkedItem>& item);
  std::shared_ptr<ULTableLinkedItem> item_;
};

class ULTableTextItemCell : public ULTableLinkedItemCell {
  NS_CLASS(ULTableTextItemCell, ULTableLinkedItemCell)

 public:
  explicit ULTableTextItemCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                               std::string reuseIdentifier = {});
  static std::shared_ptr<UIFont> textFontForItem(const ULTableTextItem& item);
  // The text wrapped in the row's width, at most 2000, with 10 above and below; 20 without text.
  static CGFloat rowHeightForObject(const UITableView& table, const Value& object);
  void layoutSubviews() override;

 protected:
  void setItem(const std::shared_ptr<ULTableLinkedItem>& item) override;
};

class ULTableSubtitleItemCell : public ULTableLinkedItemCell {
  NS_CLASS(ULTableSubtitleItemCell, ULTableLinkedItemCell)

 public:
  // Always the value-2 style.
  explicit ULTableSubtitleItemCell(UITableViewCellStyle style = UITableViewCellStyle::Value2,
                                   std::string reuseIdentifier = {});
  static CGFloat rowHeightForObject(const UITableView& table, const Value& object);
  const std::shared_ptr<UILabel>& subtitleLabel() const { return detailTextLabel(); }
  // Made on first use.
  const std::shared_ptr<ULImageView>& imageView2();
  void layoutSubviews() override;

 protected:
  void setItem(const std::shared_ptr<ULTableLinkedItem>& item) override;
  std::shared_ptr<ULImageView> imageView2_;
};

class ULTableMoreButtonCell : public ULTableSubtitleItemCell {
  NS_CLASS(ULTableMoreButtonCell, ULTableSubtitleItemCell)

 public:
  explicit ULTableMoreButtonCell(UITableViewCellStyle style = UITableViewCellStyle::Value2,
                                 std::string reuseIdentifier = {});
  // The subtitle cell's, at least 66.
  static CGFloat rowHeightForObject(const UITableView& table, const Value& object);
  bool animating() const { return animating_; }
  void setAnimating(bool animating);
  const std::shared_ptr<UIActivityIndicatorView>& activityIndicatorView();
  void layoutSubviews() override;

 protected:
  void setItem(const std::shared_ptr<ULTableLinkedItem>& item) override;

 private:
  std::shared_ptr<UIActivityIndicatorView> activityIndicatorView_;
  bool animating_ = false;
};

class ULTableMessageItemCell : public ULTableLinkedItemCell {
  NS_CLASS(ULTableMessageItemCell, ULTableLinkedItemCell)

 public:
  explicit ULTableMessageItemCell(UITableViewCellStyle style = UITableViewCellStyle::Value2,
                                  std::string reuseIdentifier = {});
  // 90.
  static CGFloat rowHeightForObject(const UITableView& table, const Value& object);
  const std::shared_ptr<UILabel>& captionLabel() const { return textLabel(); }
  const std::shared_ptr<UILabel>& titleLabel();
  const std::shared_ptr<UILabel>& timestampLabel();
  const std::shared_ptr<ULImageView>& imageView2();
  void layoutSubviews() override;
  void prepareForReuse() override;

 protected:
  void setItem(const std::shared_ptr<ULTableLinkedItem>& item) override;

 private:
  std::shared_ptr<UILabel> titleLabel_, timestampLabel_;
  std::shared_ptr<ULImageView> imageView2_;
};

class ULTableImageItemCell : public ULTableTextItemCell {
  NS_CLASS(ULTableImageItemCell, ULTableTextItemCell)

 public:
  explicit ULTableImageItemCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                std::string reuseIdentifier = {});
  static std::shared_ptr<UIFont> fontForImageItem(const ULTableImageItem& item);
  // The image: the cached picture of its URL, else the default one.
  static std::shared_ptr<UIImage> imageForItem(const ULTableImageItem& item);
  // The image style's size when it has one, else the image's, else 50 × 50 for a picture still
  // to come, else nothing.
  static CGSize imageSizeForItem(const ULTableImageItem& item);
  static CGFloat rowHeightForObject(const UITableView& table, const Value& object);
  const std::shared_ptr<ULImageView>& imageView2() const { return imageView2_; }
  void layoutSubviews() override;

 protected:
  void setItem(const std::shared_ptr<ULTableLinkedItem>& item) override;

 private:
  std::shared_ptr<ULImageView> imageView2_;
};

class ULTableActivityItemCell : public ULTableViewCell {
  NS_CLASS(ULTableActivityItemCell, ULTableViewCell)

 public:
  explicit ULTableActivityItemCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                   std::string reuseIdentifier = {});
  Value object() const override;
  void setObject(const Value& object) override;
  const std::shared_ptr<ULActivityLabel>& activityLabel() const { return activityLabel_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ULTableActivityItem> item_;
  std::shared_ptr<ULActivityLabel> activityLabel_;
};

// A caption and a control (or a bare control) in one row.
class ULTableControlCell : public ULTableViewCell {
  NS_CLASS(ULTableControlCell, ULTableViewCell)

 public:
  explicit ULTableControlCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                              std::string reuseIdentifier = {});
  static bool shouldConsiderControlIntrinsicSize(const UIView& control);
  static bool shouldSizeControlToFit(const UIView& control);
  static bool shouldRespectControlPadding(const UIView& control);
  static CGFloat rowHeightForObject(const UITableView& table, const Value& object);
  // The item, or the bare control.
  Value object() const override;
  // A view (used as the control) or a control item.
  void setObject(const Value& object) override;
  const std::shared_ptr<UIView>& control() const { return control_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ULTableControlItem> item_;
  std::shared_ptr<UIView> control_;
};

// A view filling the row.
class ULTableFlushViewCell : public ULTableViewCell {
  NS_CLASS(ULTableFlushViewCell, ULTableViewCell)

 public:
  explicit ULTableFlushViewCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                std::string reuseIdentifier = {});
  Value object() const override;
  void setObject(const Value& object) override;
  const std::shared_ptr<UIView>& view() const { return view_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ULTableViewItem> item_;
  std::shared_ptr<UIView> view_;
};

// A caption in a narrow right-aligned column, the text beside it.
class ULTableCaptionItemCell : public ULTableLinkedItemCell {
  NS_CLASS(ULTableCaptionItemCell, ULTableLinkedItemCell)

 public:
  explicit ULTableCaptionItemCell(UITableViewCellStyle style = UITableViewCellStyle::Value2,
                                  std::string reuseIdentifier = {});
  static CGFloat rowHeightForObject(const UITableView& table, const Value& object);
  const std::shared_ptr<UILabel>& captionLabel() const { return textLabel(); }
  void layoutSubviews() override;

 protected:
  void setItem(const std::shared_ptr<ULTableLinkedItem>& item) override;
};

// The caption and text in the platform's value-2 layout.
class ULTableRightCaptionItemCell : public ULTableLinkedItemCell {
  NS_CLASS(ULTableRightCaptionItemCell, ULTableLinkedItemCell)

 public:
  explicit ULTableRightCaptionItemCell(UITableViewCellStyle style = UITableViewCellStyle::Value2,
                                       std::string reuseIdentifier = {});
  const std::shared_ptr<UILabel>& captionLabel() const { return textLabel(); }

 protected:
  void setItem(const std::shared_ptr<ULTableLinkedItem>& item) override;
};

// The text, and the caption in small grey type under it.
class ULTableSubtextItemCell : public ULTableLinkedItemCell {
  NS_CLASS(ULTableSubtextItemCell, ULTableLinkedItemCell)

 public:
  explicit ULTableSubtextItemCell(UITableViewCellStyle style = UITableViewCellStyle::Value2,
                                  std::string reuseIdentifier = {});
  static CGFloat rowHeightForObject(const UITableView& table, const Value& object);
  const std::shared_ptr<UILabel>& captionLabel() const { return textLabel(); }
  void layoutSubviews() override;

 protected:
  void setItem(const std::shared_ptr<ULTableLinkedItem>& item) override;
};

// A styled-text item: the label fills the row less the item's margin, inset by its padding.
class ULStyledTextTableItemCell : public ULTableLinkedItemCell {
  NS_CLASS(ULStyledTextTableItemCell, ULTableLinkedItemCell)

 public:
  explicit ULStyledTextTableItemCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                     std::string reuseIdentifier = {});
  static CGFloat rowHeightForObject(const UITableView& table, const Value& object);
  const std::shared_ptr<ULStyledTextLabel>& label() const { return label_; }
  void layoutSubviews() override;

 protected:
  void setItem(const std::shared_ptr<ULTableLinkedItem>& item) override;

 private:
  std::shared_ptr<ULStyledTextLabel> label_;
};

// A bare styled text filling the row.
class ULStyledTextTableCell : public ULTableViewCell {
  NS_CLASS(ULStyledTextTableCell, ULTableViewCell)

 public:
  explicit ULStyledTextTableCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                 std::string reuseIdentifier = {});
  static CGFloat rowHeightForObject(const UITableView& table, const Value& object);
  Value object() const override;
  void setObject(const Value& object) override;
  const std::shared_ptr<ULStyledTextLabel>& label() const { return label_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ULStyledTextLabel> label_;
};
