/*
 * Keeps a stack of navigation items and lays out the top item's left, middle and right views
 * across the bar. When the top item has no left item, a back button named after the item below
 * takes its place. Changing the stack, or the contents of the top or back item (reported through
 * itemChanged), lays the bar out at once. Each layout pass removes views it placed earlier that no
 * longer show and records what it placed in placed_. Drawing goes through a hook shared by all
 * bars when one is set, else the tint gradient.
 */
#include "UIKit/UINavigationBar.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSClass.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIToolbar.h"

namespace {

constexpr CGFloat kEdge = 5;

}  // namespace

// Links the item back to this bar so its setters reach itemChanged; an item on two bars reports
// only to the last one that adopted it, and a null item is skipped.
void UINavigationBar::adopt(const std::shared_ptr<UINavigationItem>& item) {
  if (item) item->bar_ = weak_from_this();
}

void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool) {
  items_ = std::move(items);
  for (auto& item : items_) adopt(item);
  setNeedsLayout();
  layoutIfNeeded();
}

void UINavigationBar::pushNavigationItem(std::shared_ptr<UINavigationItem> item, bool animated) {
  if (!item) return;
  auto items = items_;
  items.push_back(std::move(item));
  setItems(std::move(items), animated);
}

// Returns the former top, or nullptr on an empty stack; the popped item keeps its link to this
// bar, but itemChanged ignores it unless it becomes top or back item again.
std::shared_ptr<UINavigationItem> UINavigationBar::popNavigationItemAnimated(bool animated) {
  if (items_.empty()) return nullptr;
  auto items = items_;
  auto top = items.back();
  items.pop_back();
  setItems(std::move(items), animated);
  return top;
}

std::shared_ptr<UINavigationItem> UINavigationBar::topItem() const {
  return items_.empty() ? nullptr : items_.back();
}

std::shared_ptr<UINavigationItem> UINavigationBar::backItem() const {
  return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void UINavigationBar::setTintColor(std::shared_ptr<UIColor> color) {
  // Two colours compare with isEqual; when either is null only null against null counts as the
  // same, so clearing a set tint redraws.
  bool same = color && tintColor_ ? color->isEqual(*tintColor_) : color == tintColor_;
  tintColor_ = std::move(color);
  if (!same) setNeedsDisplay();
}

void UINavigationBar::itemChanged(const UINavigationItem& item) {
  // The item below the top one names the back button.
  if (topItem().get() != &item && backItem().get() != &item) return;
  setNeedsLayout();
  layoutIfNeeded();
}

std::shared_ptr<UIView> UINavigationBar::backButtonView() {
  auto below = backItem();
  if (!below) return nullptr;
  // By example: an item below titled "Inbox" with a back item titled "Mail" gives "Mail"; without
  // a back item, "Inbox"; with an empty title, "Back".
  std::string title =
      below->backBarButtonItem() ? below->backBarButtonItem()->title() : below->title();
  if (title.empty()) title = "Back";
  if (!backButton_) {
    backButton_ = std::make_shared<UIBarButtonItem>(title, UIBarButtonItemStyle::Bordered,
                                                    freeSelector("back", [this](const Value&) {
                                                      // One button is made and reused for every item
                                                      // below; a tap goes to the pop handler when set,
                                                      // else pops the bar's own top item.
                                                      if (popHandler_)
                                                        popHandler_();
                                                      else
                                                        popNavigationItemAnimated(true);
                                                    }));
  } else if (backButton_->title() != title) {
    backButton_->setTitle(title);
  }
  return backButton_->view();
}

void UINavigationBar::layoutSubviews() {
  // A bar without its width yet (made, and given items, before its container placed it) places
  // nothing: squeezed to nothing, a title view would keep that width once the bar has its own.
  if (bounds().size.width <= 0) return;
  auto top = topItem();
  std::shared_ptr<UIView> left, right, middle;
  if (top) {
    // The top item's own left item wins over the back button; with neither, the left side stays
    // empty.
    left = top->leftBarButtonItem() ? top->leftBarButtonItem()->view() : backButtonView();
    if (top->rightBarButtonItem()) right = top->rightBarButtonItem()->view();
    middle = top->titleView();
    if (!middle && !top->title().empty()) {
      // The label is styled once and reused; each pass sets its text and sizes it to fit, and that
      // width is what the centring below starts from.
      if (!itemTitleLabel_) {
        itemTitleLabel_ = std::make_shared<UILabel>(CGRectZero);
        itemTitleLabel_->setFont(UIFont::boldSystemFontOfSize(20));
        itemTitleLabel_->setTextColor(UIColor::whiteColor());
        itemTitleLabel_->setBackgroundColor(UIColor::clearColor());
        itemTitleLabel_->setTextAlignment(UITextAlignmentCenter);
      }
      itemTitleLabel_->setText(top->title());
      itemTitleLabel_->sizeToFit();
      middle = itemTitleLabel_;
    }
  }
  // Views placed for an earlier top item go, unless someone else took them meanwhile.
  std::vector<std::shared_ptr<UIView>> shown = {left, right, middle};
  // Weak pointers skip views freed elsewhere; a view now under another superview is left where it
  // is.
  for (auto& weak : placed_) {
    auto view = weak.lock();
    if (view && view->superview().get() == this &&
        std::find(shown.begin(), shown.end(), view) == shown.end())
      view->removeFromSuperview();
  }
  placed_.clear();

  CGRect b = bounds();
  auto centreY = [&](const std::shared_ptr<UIView>& v) {
    return std::floor((b.size.height - v->frame().size.height) / 2);
  };
  CGFloat leftEnd = kEdge, rightStart = b.size.width - kEdge;
  if (left) {
    CGRect f = left->frame();
    left->setFrame(CGRectMake(kEdge, centreY(left), f.size.width, f.size.height));
    leftEnd = kEdge + f.size.width;
  }
  if (right) {
    CGRect f = right->frame();
    rightStart = b.size.width - kEdge - f.size.width;
    right->setFrame(CGRectMake(rightStart, centreY(right), f.size.width, f.size.height));
  }
  if (middle) {
    CGRect f = middle->frame();
    CGFloat width = std::min(f.size.width, std::max(0.0, rightStart - leftEnd));
    // Example on a 320-wide bar: a 60-wide left view gives leftEnd 65 and a 50-wide right view
    // rightStart 265; a 200-wide title keeps width 200, centres at x 60, then is clamped up to 65
    // so it clears the left view.
    CGFloat x = std::floor((b.size.width - width) / 2);
    x = std::clamp(x, leftEnd, std::max(leftEnd, rightStart - width));
    middle->setFrame(CGRectMake(x, centreY(middle), width, f.size.height));
  }
  for (auto& v : shown) {
    if (!v) continue;
    if (v->superview().get() != this) addSubview(v);
    placed_.push_back(v);
  }
}

namespace {

UINavigationBar::DrawHook& drawHook() {
  static ProcessState::Slot<UINavigationBar::DrawHook> hook;
  return *hook;
}

}  // namespace

void UINavigationBar::setDrawHook(DrawHook hook) {
  drawHook() = std::move(hook);
}

void UINavigationBar::setBarStyle(int style) {
  if (style == barStyle_) return;
  bool wasTranslucent = isTranslucent();
  barStyle_ = style;
  setNeedsDisplay();
  // The screen below is laid out under a translucent bar and below an opaque one: at once, so
  // that a screen styling the bar as it appears lays out its own views in its final frame.
  if (wasTranslucent != isTranslucent())
    if (auto container = superview()) {
      container->setNeedsLayout();
      container->layoutIfNeeded();
    }
}

void UINavigationBar::drawRect(CGRect) {
  // An installed hook does all of the drawing; an empty hook falls through to the gradient.
  if (const auto& hook = drawHook()) return hook(*this);
  UIDrawBar(bounds(), tintColor_, barStyle_);
}

NS_CLASS_IMPLEMENTATION(UINavigationBar) {}
