/*
 * Builds a search bar from a transparent styled box view behind a search field, plus an optional
 * Cancel button and magnifier icon. The field's editing events reach the bar through a holder the
 * destructor empties: starting to edit scrolls the bar to its scroll view's top and hides the
 * enclosing table's section index, and ending brings it back. Layout widens or narrows the box and
 * field by the index's width and the Cancel button's width.
 */
#include "uilib/search/ULSearchBar.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSClass.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIScrollView.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/network/ULURLCache.h"
#include "uilib/style/UIFont+ULCategory.h"
#include "uilib/style/ULDefaultStyleSheet.h"
#include "uilib/views/UIView+ULCategory.h"

namespace {

constexpr const char* kSearchIcon = "bundle://ULKit.bundle/images/searchIcon.png";

}  // namespace

ULSearchBar::ULSearchBar(CGRect frame) : ULView(frame) {
  boxView_ = std::make_shared<ULView>(CGRectZero);
  boxView_->setBackgroundColor(UIColor::clearColor());
  addSubview(boxView_);

  searchField_ = std::make_shared<ULSearchTextField>(CGRectZero);
  searchField_->setPlaceholder(ULLibraryLocalizedString("Search"));
  searchField_->traits().autocapitalizationType = UITextAutocapitalizationType::None;
  // The field lives no longer than the bar: its targets find the bar through a plain pointer
  // kept in a holder that the bar's destruction empties.
  auto holder = std::make_shared<ULSearchBar*>(this);
  holder_ = holder;
  std::weak_ptr<ULSearchBar*> weak = holder;
  searchField_->addTarget(freeSelector("textFieldDidBeginEditing",
                                       [weak](const Value&) {
                                         if (auto h = weak.lock(); h && *h)
                                           (*h)->textFieldDidBeginEditing();
                                       }),
                          UIControlEventEditingDidBegin);
  searchField_->addTarget(freeSelector("textFieldDidEndEditing",
                                       [weak](const Value&) {
                                         if (auto h = weak.lock(); h && *h)
                                           (*h)->textFieldDidEndEditing();
                                       }),
                          UIControlEventEditingDidEnd);
  addSubview(searchField_);

  auto sheet = globalDefaultStyleSheet();
  tintColor_ = sheet->searchBarTintColor();
  setStyle(sheet->styleWithSelector("searchBar"));
  setTextFieldStyle(sheet->styleWithSelector("searchTextField"));
  setFont(sheet->font());
  setShowsSearchIcon(true);
}

ULSearchBar::~ULSearchBar() {
  // Empties the holder so any later field event finds null and calls nothing on the destroyed bar.
  if (holder_) *holder_ = nullptr;
}

void ULSearchBar::setTextFieldStyle(ULStylePtr style) {
  if (style == textFieldStyle_) return;
  textFieldStyle_ = std::move(style);
  boxView_->setStyle(textFieldStyle_);
}

void ULSearchBar::setShowsCancelButton(bool shows) {
  if (shows == showsCancelButton_) return;
  showsCancelButton_ = shows;
  if (shows) {
    cancelButton_ =
        ULButton::buttonWithStyle("blackToolbarButton:", ULLibraryLocalizedString("Cancel"));
    // Captured weakly so the button does not keep the field alive.
    std::weak_ptr<ULSearchTextField> field = searchField_;
    cancelButton_->addTarget(freeSelector("resignFirstResponder",
                                          [field](const Value&) {
                                            if (auto f = field.lock()) f->resignFirstResponder();
                                          }),
                             UIControlEventTouchUpInside);
    addSubview(cancelButton_);
  } else if (cancelButton_) {
    cancelButton_->removeFromSuperview();
    cancelButton_.reset();
  }
  setNeedsLayout();
}

void ULSearchBar::setShowsSearchIcon(bool shows) {
  if (shows == showsSearchIcon_) return;
  // showsSearchIcon_ starts false, so the constructor's setShowsSearchIcon(true) passes this check
  // and installs the icon.
  showsSearchIcon_ = shows;
  if (shows) {
    auto icon = std::make_shared<UIImageView>(ULURLCache::sharedCache()->imageForURL(kSearchIcon));
    icon->sizeToFit();
    icon->setContentMode(UIViewContentMode::Left);
    // Widens the icon frame by 2 points on each side; the left content mode keeps the image at the
    // frame's left.
    icon->setFrame(CGRectInset(icon->frame(), -2, 0));
    searchField_->setLeftView(icon);
    searchField_->setLeftViewMode(UITextFieldViewMode::Always);
  } else {
    searchField_->setLeftView(nullptr);
    searchField_->setLeftViewMode(UITextFieldViewMode::Never);
  }
  setNeedsLayout();
}

CGFloat ULSearchBar::lineHeight() const {
  auto f = searchField_->font();
  return f ? ulLineHeight(*f) : 0;
}

std::shared_ptr<UITableView> ULSearchBar::enclosingTable() const {
  auto self = std::const_pointer_cast<UIView>(std::static_pointer_cast<const UIView>(
      std::static_pointer_cast<const NSObject>(shared_from_this())));
  return std::dynamic_pointer_cast<UITableView>(
      ancestorOrSelfWithClass(self, UITableView::classObject()));
}

CGFloat ULSearchBar::indexViewWidth() const {
  auto table = enclosingTable();
  auto index = table ? table->sectionIndexView() : nullptr;
  return index ? width(*index) : 0;
}

void ULSearchBar::showIndexView(bool show) {
  auto table = enclosingTable();
  auto index = table ? table->sectionIndexView() : nullptr;
  if (!index) return;
  CGFloat indexWidth = width(*index);
  UIView::beginAnimations();
  UIView::setAnimationDuration(0.3);
  if (show) {
    // Slides the index back to 4 points inside the bar's right edge and fades it in over 0.3
    // seconds.
    setLeft(*index, width(*this) - (indexWidth + 4));
    index->setAlpha(1);
  } else {
    // Moves the index right by its width plus 4 and fades it out.
    setLeft(*index, left(*index) + indexWidth + 4);
    index->setAlpha(0);
  }
  CGFloat change = show ? -indexWidth : indexWidth;
  // Hiding the index widens the field and box by its width; showing narrows them back.
  setWidth(*searchField_, width(*searchField_) + change);
  setWidth(*boxView_, width(*boxView_) + change);
  UIView::commitAnimations();
}

void ULSearchBar::scrollToTop() {
  auto self = std::static_pointer_cast<UIView>(shared_from_this());
  auto scroll = std::dynamic_pointer_cast<UIScrollView>(
      ancestorOrSelfWithClass(self, UIScrollView::classObject()));
  if (!scroll) return;
  CGFloat y = offsetFromView(*this, scroll.get()).y;
  // Animated, and only when the offset differs, so an already-aligned scroll view is left alone.
  if (scroll->contentOffset().y != y)
    scroll->setContentOffset(CGPointMake(scroll->contentOffset().x, y), true);
}

void ULSearchBar::textFieldDidBeginEditing() {
  scrollToTop();
  showIndexView(false);
}

void ULSearchBar::textFieldDidEndEditing() {
  showIndexView(true);
}

void ULSearchBar::layoutSubviews() {
  CGSize size = bounds().size;
  // While editing the index is hidden, so it takes no room.
  CGFloat indexWidth = searchField_->isEditing() ? 0 : indexViewWidth();
  CGFloat leftPad = showsSearchIcon_ ? 0 : 4;
  CGFloat buttonWidth = 0;
  if (cancelButton_) {
    cancelButton_->sizeToFit();
    buttonWidth = width(*cancelButton_) + 12;
  }
  CGFloat boxHeight = lineHeight() + 8;
  // Example: bar 320 by 44, no index or Cancel, line height 18: box at x 5, y floor(22 - 13) = 9,
  // width 310, height 26.
  boxView_->setFrame(CGRectMake(5, std::floor(size.height / 2 - boxHeight / 2),
                                size.width - (indexWidth + 10 + buttonWidth), boxHeight));
  // Same example with the icon: field at x 15, width 300; without it, x 19, width 296.
  searchField_->setFrame(CGRectMake(
      leftPad + 15, 0, size.width - (indexWidth + leftPad + 20 + buttonWidth), size.height));
  if (cancelButton_) {
    // The button sits 12 points right of the box, 30 high and centred, which is why the box gave
    // up its width plus 12.
    cancelButton_->setFrame(CGRectMake(right(*boxView_) + 12, std::floor(size.height / 2 - 15),
                                       width(*cancelButton_), 30));
  }
}

CGSize ULSearchBar::sizeThatFits(CGSize size) const {
  return CGSizeMake(size.width, std::max<CGFloat>(lineHeight() + 20, 44));
}

NS_CLASS_IMPLEMENTATION(ULSearchBar) {}
