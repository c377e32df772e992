/*
 * Every setter stores its value and calls changed(), which reports to the bar in bar_ while that
 * bar still exists; the bar relays out only when this item is its top or back item.
 */
#include "UIKit/UINavigationItem.h"

#include "Foundation/NSClass.h"
#include "UIKit/UINavigationBar.h"

void UINavigationItem::setTitle(std::string title) {
  title_ = std::move(title);
  changed();
}

void UINavigationItem::setTitleView(std::shared_ptr<UIView> view) {
  titleView_ = std::move(view);
  changed();
}

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool) {
  left_ = std::move(item);
  changed();
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool) {
  right_ = std::move(item);
  changed();
}

void UINavigationItem::setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item) {
  back_ = std::move(item);
  changed();
}

void UINavigationItem::changed() {
  // bar_ is only set by UINavigationBar::adopt, so the cast holds.
  if (auto bar = std::static_pointer_cast<UINavigationBar>(bar_.lock())) bar->itemChanged(*this);
}

NS_CLASS_IMPLEMENTATION(UINavigationItem) {}
