/*
 * Draws the footer for a table that loads its next page by itself: a white background with a small
 * grey dot while idle, and a centred activity indicator while loading. The constructor installs a
 * grey indicator through setIndicator, which swaps subviews and asks for layout. setLoading starts
 * or stops that indicator and asks for a redraw, so drawRect can leave the dot out while loading.
 * layoutSubviews and drawRect both centre on the current bounds, rounding to whole points.
 */
#include "uilib/views/ULTableFooterInfiniteScrollView.h"

#include <cmath>

#include "Foundation/NSClass.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"

namespace {
constexpr CGFloat kDotSize = 5;
}

ULTableFooterInfiniteScrollView::ULTableFooterInfiniteScrollView(CGRect frame) : UIView(frame) {
  auto indicator = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
  // Flexible side margins keep the indicator horizontally centred when the width changes between
  // layout passes.
  indicator->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                                 UIViewAutoresizingFlexibleRightMargin);
  setIndicator(std::move(indicator));
}

void ULTableFooterInfiniteScrollView::setIndicator(
    std::shared_ptr<UIActivityIndicatorView> indicator) {
  // Detach the old indicator before replacing it, so a swapped-out indicator is not left inside
  // the footer.
  if (indicator_) indicator_->removeFromSuperview();
  indicator_ = std::move(indicator);
  if (indicator_) addSubview(indicator_);
  setNeedsLayout();
}

void ULTableFooterInfiniteScrollView::setLoading(bool loading) {
  loading_ = loading;
  if (indicator_) {
    if (loading)
      indicator_->startAnimating();
    else
      indicator_->stopAnimating();
  }
  // The dot is drawn rather than a subview, so the loading flag only takes effect through a
  // redraw.
  setNeedsDisplay();
}

void ULTableFooterInfiniteScrollView::layoutSubviews() {
  UIView::layoutSubviews();
  if (!indicator_) return;
  CGSize size = bounds().size, own = indicator_->frame().size;
  // Rounding keeps the indicator on whole points: bounds 320×44 and a 20×20 indicator give the
  // origin (150, 12).
  indicator_->setFrame(CGRectMake(std::round(size.width / 2 - own.width / 2),
                                  std::round(size.height / 2 - own.height / 2), own.width,
                                  own.height));
}

void ULTableFooterInfiniteScrollView::drawRect(CGRect rect) {
  auto context = UIGraphicsGetCurrentContext();
  if (!context) return;
  UIColor::whiteColor()->setFill();
  context->fillRect(rect);
  if (loading_) return;
  UIColor::colorWithWhite(0.75, 1)->setFill();
  CGSize size = bounds().size;
  // Example: bounds 320×44 give round(157.5)=158 and round(19.5)=20, so the dot fills (158, 20, 5,
  // 5).
  context->fillEllipseInRect(CGRectMake(std::round(size.width / 2 - kDotSize / 2),
                                        std::round(size.height / 2 - kDotSize / 2), kDotSize,
                                        kDotSize));
}

NS_CLASS_IMPLEMENTATION(ULTableFooterInfiniteScrollView) {}
