/*
 * A search bar: a rounded text field and a cancel button, hidden at first, laid out in one row
 * over a background that takes the tint colour. The field's delegate calls and the targets on the
 * field and the button all go through FieldDelegate, which passes them on to the bar's own
 * delegate. The targets capture FieldDelegate weakly, so once the bar and its FieldDelegate are
 * gone they do nothing. Layout runs in the constructor, on each layoutSubviews, and whenever the
 * cancel button is shown or hidden.
 */
#include "UIKit/UISearchBar.h"

#include "Foundation/NSClass.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UITableView.h"

namespace {

// The strip kept at the right for the cancel button; the button fills 54 points of it and leaves a
// 6-point margin.
constexpr CGFloat kCancelWidth = 60;
// The column of a table's section index, which a search bar heading the table keeps clear.
constexpr CGFloat kIndexColumn = 30;

}  // namespace

// The field's delegate and targets, owned by the bar: it dies with the bar, so the field and the
// cancel button, which only point to it weakly, never reach a dead bar.
class UISearchBar::FieldDelegate : public UITextFieldDelegate {
 public:
  explicit FieldDelegate(UISearchBar& bar) : bar_(bar) {}

  bool textFieldShouldBeginEditing(const std::shared_ptr<UITextField>&) override {
    auto d = bar_.delegate_.lock();
    // With no delegate, or one already released, editing is allowed.
    return !d || d->searchBarShouldBeginEditing(bar_.self());
  }
  void textFieldDidBeginEditing(const std::shared_ptr<UITextField>&) override {
    if (auto d = bar_.delegate_.lock()) d->searchBarTextDidBeginEditing(bar_.self());
  }
  bool textFieldShouldEndEditing(const std::shared_ptr<UITextField>&) override {
    auto d = bar_.delegate_.lock();
    return !d || d->searchBarShouldEndEditing(bar_.self());
  }
  void textFieldDidEndEditing(const std::shared_ptr<UITextField>&) override {
    if (auto d = bar_.delegate_.lock()) d->searchBarTextDidEndEditing(bar_.self());
  }
  bool textFieldShouldReturn(const std::shared_ptr<UITextField>&) override {
    if (auto d = bar_.delegate_.lock()) d->searchBarSearchButtonClicked(bar_.self());
    // Return only reports a search to the delegate, and the result is false whatever the delegate
    // does.
    return false;
  }

  UISearchBar& bar_;
};

UISearchBar::UISearchBar(CGRect frame) : UIView(frame) {
  tintColor_ = UIColor::colorWithRed(0.6, 0.65, 0.7, 1);
  setBackgroundColor(tintColor_);
  fieldDelegate_ = std::make_shared<FieldDelegate>(*this);
  // The targets capture this weak pointer, so neither the field nor the button keeps FieldDelegate
  // alive.
  std::weak_ptr<FieldDelegate> owner = fieldDelegate_;

  cancelButton_ = std::make_shared<UIButton>(CGRectZero);
  cancelButton_->setTitle(std::string("取消"), UIControlStateNormal);
  // The button is a light bezel of its own, so that its title reads on any tint the bar takes.
  cancelButton_->setBackgroundColor(UIColor::colorWithWhite(0.96, 1));
  cancelButton_->layer()->setCornerRadius(5);
  cancelButton_->layer()->setBorderWidth(1);
  cancelButton_->layer()->setBorderColor(UIColor::colorWithWhite(0.55, 1)->CGColor());
  cancelButton_->setTitleColor(UIColor::colorWithWhite(0.2, 1), UIControlStateNormal);
  cancelButton_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  cancelButton_->setHidden(true);
  cancelButton_->addTarget(freeSelector("cancel:",
                                        [owner](const Value& sender) {
                                          if (auto o = owner.lock()) o->bar_.cancelTapped(sender);
                                        }),
                           UIControlEventTouchUpInside);
  addSubview(cancelButton_);

  field_ = std::make_shared<UITextField>(CGRectZero);
  field_->setBorderStyle(UITextBorderStyle::RoundedRect);
  field_->setBackgroundColor(UIColor::whiteColor());
  field_->setFont(UIFont::systemFontOfSize(14));
  field_->setReturnKeyType(UIReturnKeyType::Search);
  field_->setDelegate(fieldDelegate_);
  field_->addTarget(freeSelector("changed:",
                                 [owner](const Value& sender) {
                                   if (auto o = owner.lock()) o->bar_.fieldChanged(sender);
                                 }),
                    UIControlEventEditingChanged);
  addSubview(field_);
  layoutSubviews();
}

UISearchBar::~UISearchBar() {
  // Detaches the field before fieldDelegate_ is released, since the field may still be held
  // elsewhere.
  field_->setDelegate({});
}

std::shared_ptr<UISearchBar> UISearchBar::self() {
  return std::static_pointer_cast<UISearchBar>(shared_from_this());
}

void UISearchBar::setTintColor(std::shared_ptr<UIColor> color) {
  tintColor_ = std::move(color);
  setBackgroundColor(tintColor_);
}

void UISearchBar::setShowsCancelButton(bool shows, bool) {
  // The animated flag is ignored; when nothing changes there is no relayout.
  if (shows == showsCancelButton()) return;
  cancelButton_->setHidden(!shows);
  setNeedsLayout();
  layoutSubviews();
}

void UISearchBar::layoutSubviews() {
  CGSize size = bounds().size;
  // Heading a table with a section index, the field ends where the index's column begins.
  CGFloat right = 8;
  // Example: width 320 with a cancel button gives a field 320-8-30-60 = 222 wide under an indexed
  // table, and 320-8-8-60 = 244 otherwise.
  if (auto table = std::dynamic_pointer_cast<UITableView>(superview()))
    if (auto source = table->dataSource().lock();
        source && table->tableHeaderView().get() == this &&
        !source->sectionIndexTitlesForTableView(table).empty())
      right = kIndexColumn;
  CGFloat fieldWidth = size.width - 8 - right - (showsCancelButton() ? kCancelWidth : 0);
  // A bar narrower than its margins gets a zero-width field, not a negative one.
  field_->setFrame(CGRectMake(8, 8, std::max<CGFloat>(0, fieldWidth), size.height - 16));
  // The frame is set even while the button is hidden, so showing it needs no other layout.
  cancelButton_->setFrame(CGRectMake(size.width - kCancelWidth, 7, kCancelWidth - 6, 30));
}

void UISearchBar::cancelTapped(const Value&) {
  // A strong reference keeps the bar alive if the delegate lets go of it during the call.
  auto keep = self();
  if (auto d = delegate_.lock()) d->searchBarCancelButtonClicked(keep);
}

void UISearchBar::fieldChanged(const Value&) {
  auto keep = self();
  if (auto d = delegate_.lock()) d->searchBarTextDidChange(keep, field_->text());
}

NS_CLASS_IMPLEMENTATION(UISearchBar) {}
