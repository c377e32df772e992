/*
 * Draws the gradient that bars share and lays out a toolbar's items in one row. Layout runs in two
 * passes: the first measures every item that is not a flexible space and counts the flexible ones,
 * and the second places views left to right. The placed_ list remembers which views an earlier
 * layout added, so the next layout can remove those no longer among the items. setItems lays out
 * at once, while the tint and style setters only ask for a redraw.
 */
#include "UIKit/UIToolbar.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGradient.h"
#include "Foundation/NSClass.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"

namespace {

constexpr CGFloat kToolbarEdge = 6;
constexpr CGFloat kToolbarGap = 10;

}  // namespace

void UIDrawBarGradient(CGRect rect, const std::shared_ptr<UIColor>& tint) {
  // These are the components used when no tint is given; a tint's getRed overwrites them.
  CGFloat r = 0.43, g = 0.52, b = 0.62, a = 1;
  if (tint) tint->getRed(&r, &g, &b, &a);
  auto ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  // The top stop raises each channel by 0.15, capped at 1, and the bottom stop is the colour
  // itself. For example, r = 0.43 gives 0.58 at the top and 0.43 at the bottom.
  std::vector<CGFloat> components = {
      std::min(1.0, r + 0.15), std::min(1.0, g + 0.15), std::min(1.0, b + 0.15), a, r, g, b, a};
  auto gradient =
      CGGradient::createWithColorComponents(CGColorSpace::createDeviceRGB(), components, {0, 1}, 2);
  // The gradient covers the whole context, so it is clipped to rect, and the clip is undone
  // afterwards.
  ctx->saveGState();
  ctx->clipToRect(rect);
  ctx->drawLinearGradient(gradient, CGPointMake(0, CGRectGetMinY(rect)),
                          CGPointMake(0, CGRectGetMaxY(rect)), 0);
  ctx->restoreGState();
}

void UIDrawBar(CGRect rect, const std::shared_ptr<UIColor>& tint, int barStyle) {
  // A tint always wins over the style. Without one, style 1 draws white 0 at alpha 1 and style 2
  // at alpha 0.6.
  if (!tint && barStyle != 0) {
    UIDrawBarGradient(rect, UIColor::colorWithWhite(0, barStyle == 2 ? 0.6 : 1));
    return;
  }
  UIDrawBarGradient(rect, tint);
}

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
  items_ = std::move(items);
  setNeedsLayout();
  // The animated flag is ignored: items move to their places at once.
  layoutIfNeeded();
}

void UIToolbar::setTintColor(std::shared_ptr<UIColor> color) {
  tintColor_ = std::move(color);
  setNeedsDisplay();
}

void UIToolbar::setBarStyle(int style) {
  // An unchanged style causes no redraw.
  if (style == barStyle_) return;
  barStyle_ = style;
  setNeedsDisplay();
}

void UIToolbar::layoutSubviews() {
  std::vector<std::shared_ptr<UIView>> views;
  CGFloat used = 0;
  int flexible = 0;
  // For example, width 320 with a 50-point button, a flexible space and a 60-point button gives
  // used = 110.
  for (auto& item : items_) {
    auto view = item->view();
    views.push_back(view);
    if (item->systemItem() == UIBarButtonSystemItemFlexibleSpace)
      ++flexible;
    else
      used += view ? view->frame().size.width : item->width();
  }
  // Views this toolbar placed earlier that still hang on it but are no longer items are taken off
  // it.
  for (auto& weak : placed_) {
    auto view = weak.lock();
    if (view && view->superview().get() == this &&
        std::find(views.begin(), views.end(), view) == views.end())
      view->removeFromSuperview();
  }
  placed_.clear();

  CGRect b = bounds();
  size_t gaps = items_.empty() ? 0 : items_.size() - 1;
  // Continuing the example: spare = 320 - 12 - 110 - 2·10 = 178. The buttons land at x = 6 and x =
  // 254, ending at 314, which is 6 points from the edge.
  CGFloat spare =
      std::max(0.0, b.size.width - 2 * kToolbarEdge - used - kToolbarGap * CGFloat(gaps));
  CGFloat x = kToolbarEdge;
  for (size_t i = 0; i < items_.size(); ++i) {
    auto& item = items_[i];
    if (item->systemItem() == UIBarButtonSystemItemFlexibleSpace) {
      // flexible is at least 1 in this branch. With several flexible spaces, the pixels lost by
      // flooring stay at the right end.
      x += std::floor(spare / flexible);
    } else if (auto& view = views[i]) {
      CGSize s = view->frame().size;
      view->setFrame(CGRectMake(x, std::floor((b.size.height - s.height) / 2), s.width, s.height));
      if (view->superview().get() != this) addSubview(view);
      placed_.push_back(view);
      x += s.width;
    } else {
      // An item with no view, such as a fixed space, only advances x by its width.
      x += item->width();
    }
    x += kToolbarGap;
  }
}

void UIToolbar::drawRect(CGRect) {
  UIDrawBar(bounds(), tintColor_, barStyle_);
}

NS_CLASS_IMPLEMENTATION(UIToolbar) {}
