/*
 * Builds the view a bar button item shows and keeps it in step with the item. The constructors
 * store a custom view, a title, an image or a system item's word, along with the style and action.
 * view() makes the item's button the first time it is asked: it is titled, styled, sized and wired
 * so that a touch-up calls tapped(), which sends the action with the item. setTitle and setEnabled
 * store their value and pass it on to the button once it exists.
 */
#include "UIKit/UIBarButtonItem.h"

#include "Foundation/NSClass.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"

namespace {

// The words the system's items show (their pictures, in a word).
std::string systemTitle(UIBarButtonSystemItem item) {
  // Indexed by the system item's code. The two space codes have empty titles.
  static const char* const titles[] = {
      "Done",  "Cancel", "Edit",     "Save",      "+",      "",     "",     "Compose",
      "Reply", "Action", "Organize", "Bookmarks", "Search", "↻",    "×",    "Camera",
      "Trash", "▶",      "❚❚",       "◀◀",        "▶▶",     "Undo", "Redo", "Curl"};
  // The negative check covers -1, the code of items made with a title or a custom view; codes past
  // the table get an empty title.
  if (item < 0 || size_t(item) >= std::size(titles)) return {};
  return titles[item];
}

}  // namespace

UIBarButtonItem::UIBarButtonItem(std::shared_ptr<UIView> customView)
    : customView_(std::move(customView)) {}

UIBarButtonItem::UIBarButtonItem(UIBarButtonSystemItem systemItem, Selector action)
    : systemItem_(systemItem), title_(systemTitle(systemItem)), action_(std::move(action)) {}

UIBarButtonItem::UIBarButtonItem(std::string title, UIBarButtonItemStyle style, Selector action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}

UIBarButtonItem::UIBarButtonItem(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style,
                                 Selector action)
    : image_(std::move(image)), style_(style), action_(std::move(action)) {}

void UIBarButtonItem::setCustomView(std::shared_ptr<UIView> view) {
  customView_ = std::move(view);
}

void UIBarButtonItem::setTitle(std::string title) {
  title_ = std::move(title);
  // Before the button is made, the title is only stored; view() picks it up later.
  if (!button_) return;
  button_->setTitle(title_, UIControlStateNormal);
  fitButton();
  if (auto bar = button_->superview()) bar->setNeedsLayout();
}

void UIBarButtonItem::fitButton() {
  // Width comes from sizeToFit with the 8-point side insets. For example, a fitted width of 22
  // becomes 30, and the height is always 30.
  button_->sizeToFit();
  CGRect f = button_->frame();
  f.size.height = 30;
  if (f.size.width < 30) f.size.width = 30;
  button_->setFrame(f);
}

void UIBarButtonItem::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (button_) button_->setEnabled(enabled);
}

std::shared_ptr<UIView> UIBarButtonItem::view() {
  // A custom view wins over any button already made, so setting one later hides the button without
  // destroying it.
  if (customView_) return customView_;
  if (isSpace()) return nullptr;
  if (!button_) {
    button_ = std::make_shared<UIButton>(CGRectZero);
    button_->setTitle(title_, UIControlStateNormal);
    if (image_) button_->setImage(image_, UIControlStateNormal);
    button_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    // A disabled item is dimmed, as the platform's bars show an action that cannot be taken.
    button_->setTitleColor(UIColor::colorWithWhite(1, 0.4), UIControlStateDisabled);
    button_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(12));
    button_->setContentEdgeInsets(UIEdgeInsetsMake(0, 8, 0, 8));
    // A border is drawn for any non-plain style and for any system code, including a caller's own
    // code past the list.
    if (style_ != UIBarButtonItemStyle::Plain || systemItem_ >= 0) {
      button_->layer()->setCornerRadius(5);
      button_->layer()->setBorderWidth(1);
      button_->layer()->setBorderColor(UIColor::colorWithWhite(1, 0.5)->CGColor());
    }
    fitButton();
    button_->setEnabled(enabled_);
    // The button belongs to the item, so its target holds the item only weakly; a strong capture
    // would keep both alive. After the item is gone, a tap does nothing.
    std::weak_ptr<UIBarButtonItem> weak = weakSelf<UIBarButtonItem>();
    button_->addTarget(UIControlAction{"tapped", weak,
                                       [weak](UIControl&, UIEvent*) {
                                         if (auto self = weak.lock()) self->tapped();
                                       }},
                       UIControlEventTouchUpInside);
  }
  return button_;
}

void UIBarButtonItem::tapped() {
  action_(Value(shared_from_this()));
}

NS_CLASS_IMPLEMENTATION(UIBarButtonItem) {}
