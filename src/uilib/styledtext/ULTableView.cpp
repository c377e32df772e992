/*
 * Makes the platform table let a highlighted styled-text label own a touch, pin its content at a
 * vertical origin, and draw gradient shadows. When touches end while highlightedLabel_ is set, the
 * table's touch is cancelled rather than ended, the highlight is cleared, and the label's
 * highlighted node either opens its URL through ULOpenURLStringFromView or runs its default
 * action; row selection is refused while a label is highlighted. contentOrigin_ is honoured by
 * setContentSize, setContentOffset and reloadData together. layoutSubviews keeps three layers from
 * shadowAsInverse: one at the top of the visible area, one above the first row and one below the
 * last.
 */
#include "uilib/styledtext/ULTableView.h"

#include <algorithm>

#include "Foundation/NSClass.h"
#include "QuartzCore/CATransaction.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITouch.h"
#include "UIKit/UIWindow.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/styledtext/ULStyledTextLabel.h"
#include "uilib/views/UIWindow+ULCategory.h"

NS_CLASS_IMPLEMENTATION(ULTableView) {}

void ULTableView::setHighlightedLabel(std::shared_ptr<ULStyledTextLabel> label) {
  // The same label returns early, so its highlighted node is not cleared.
  if (label == highlightedLabel_) return;
  auto old = std::move(highlightedLabel_);
  highlightedLabel_ = std::move(label);
  // Only the label that lost the highlight has its node cleared; the new label keeps whatever node
  // it has.
  if (old) old->setHighlightedNode(nullptr);
}

void ULTableView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  UITableView::touchesBegan(touches, event);
  auto d = std::dynamic_pointer_cast<ULTableViewTouchDelegate>(delegate().lock());
  if (d) d->tableViewTouchesBegan(*this, touches, event);
  // Checked after the base and delegate calls, so a highlight set during them counts.
  if (highlightedLabel_) {
    if (auto touch = touches.anyObject()) highlightStartPoint_ = touch->locationInView(this);
  }
}

void ULTableView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  // The touch of a highlighted link belongs to the link: the row it lies in is let go
  // without being selected.
  if (highlightedLabel_) {
    UITableView::touchesCancelled(touches, event);
  } else {
    UITableView::touchesEnded(touches, event);
  }
  auto d = std::dynamic_pointer_cast<ULTableViewTouchDelegate>(delegate().lock());
  if (d) d->tableViewTouchesEnded(*this, touches, event);
  if (!highlightedLabel_) return;
  // Holds a shared reference to the table until the method returns, so it outlives the URL opening
  // or default action below.
  auto keep = self<ULTableView>();
  // Read before setHighlightedLabel(nullptr), which clears the label's highlighted node.
  auto node = highlightedLabel_->highlightedNode();
  // Released, the link goes back to its normal look.
  setHighlightedLabel(nullptr);
  if (!node) return;
  std::string url;
  // Link and button nodes both carry a URL; any other node runs performDefaultAction and opens
  // nothing.
  if (auto link = std::dynamic_pointer_cast<ULStyledLinkNode>(node)) {
    url = link->URL();
  } else if (auto button = std::dynamic_pointer_cast<ULStyledButtonNode>(node)) {
    url = button->URL();
  } else {
    node->performDefaultAction();
    return;
  }
  ULOpenURLStringFromView(url, self<UIView>());
}

void ULTableView::selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                                       UITableViewScrollPosition position) {
  // A highlighted label blocks selection, so tapping a link does not also select its row.
  if (highlightedLabel_) return;
  UITableView::selectRowAtIndexPath(indexPath, animated, position);
}

void ULTableView::reloadData() {
  auto w = window();
  // The first responder is looked up only while the table is in a window, and is made first
  // responder again after the base reload.
  std::shared_ptr<UIView> responder = w ? findFirstResponderInView(self<UIView>()) : nullptr;
  CGFloat y = contentOffset().y;
  UITableView::reloadData();
  if (responder) responder->becomeFirstResponder();
  setHighlightedLabel(nullptr);
  // Restores the offset read before the reload, for a pinned table only.
  if (contentOrigin_ != 0) setContentOffset(CGPointMake(0, y));
}

void ULTableView::setContentSize(CGSize size) {
  if (contentOrigin_ == 0) {
    UITableView::setContentSize(size);
    return;
  }
  // Pads the height so the origin can scroll to the top: bounds 400 high, origin 44, content 300
  // gives 444.
  size.height = std::max(size.height, bounds().size.height + contentOrigin_);
  CGFloat y = contentOffset().y;
  UITableView::setContentSize(size);
  // Calls the base directly, skipping this class's guards, to put back the offset the size change
  // may have moved.
  UITableView::setContentOffset(CGPointMake(0, y));
}

void ULTableView::setContentOffset(CGPoint offset) {
  // With scrolling off, every offset change through this override is ignored, including the one
  // from reloadData.
  if (!isScrollEnabled()) return;
  // A pinned table stays at its origin when asked back to the top.
  if (contentOrigin_ != 0 && offset.y == 0 && contentOffset().y == contentOrigin_) return;
  UITableView::setContentOffset(offset);
}

std::shared_ptr<CAGradientLayer> ULTableView::shadowAsInverse(bool inverse) {
  auto layer = CAGradientLayer::layer();
  layer->setFrame(CGRectMake(0, 0, frame().size.width, inverse ? 10 : 20));
  // The clear end uses the table's own colour at alpha 0, or clear when there is none.
  auto background = backgroundColor() ? backgroundColor() : UIColor::clearColor();
  auto dark = UIColor::blackColor()->colorWithAlphaComponent(inverse ? 0.25 : 0.5)->CGColor();
  auto light = background->colorWithAlphaComponent(0)->CGColor();
  if (inverse) {
    layer->setColors({light, dark});
  } else {
    layer->setColors({dark, light});
  }
  return layer;
}

void ULTableView::layoutSubviews() {
  UITableView::layoutSubviews();
  if (!showShadows_ || style() != UITableViewStyle::Plain) return;

  // Created once and kept at sublayer index 0, below the rows; moved back there when another layer
  // has taken the front.
  if (!originShadow_) {
    originShadow_ = shadowAsInverse(false);
    layer()->insertSublayer(originShadow_, 0);
  } else if (layer()->sublayers().empty() || layer()->sublayers().front() != originShadow_) {
    originShadow_->removeFromSuperlayer();
    layer()->insertSublayer(originShadow_, 0);
  }
  // Actions are disabled so the shadow follows scrolling without an implicit animation.
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  CGRect shadowFrame = originShadow_->frame();
  originShadow_->setFrame(CGRectMake(shadowFrame.origin.x, contentOffset().y, frame().size.width,
                                     shadowFrame.size.height));
  CATransaction::commit();

  auto rows = indexPathsForVisibleRows();
  // Without visible rows only the origin shadow is kept.
  if (rows.empty()) {
    if (topShadow_) topShadow_->removeFromSuperlayer();
    if (bottomShadow_) bottomShadow_->removeFromSuperlayer();
    topShadow_.reset();
    bottomShadow_.reset();
    return;
  }
  const NSIndexPath& first = rows.front();
  if (first.section == 0 && first.row == 0) {
    if (auto cell = cellForRowAtIndexPath(first)) {
      if (!topShadow_) topShadow_ = shadowAsInverse(true);
      topShadow_->removeFromSuperlayer();
      cell->layer()->insertSublayer(topShadow_, 0);
      // Placed at y -10 in the first cell's layer, so the 10-high inverse gradient sits just above
      // the row.
      topShadow_->setFrame(CGRectMake(0, -10, cell->frame().size.width, 10));
    }
  } else if (topShadow_) {
    topShadow_->removeFromSuperlayer();
    topShadow_.reset();
  }
  const NSIndexPath& last = rows.back();
  long lastSection = numberOfSections() - 1;
  // With 3 sections and 5 rows in section 2, this matches only when the last visible row is (2,
  // 4).
  if (last.section == lastSection && last.row == numberOfRowsInSection(lastSection) - 1) {
    if (auto cell = cellForRowAtIndexPath(last)) {
      if (!bottomShadow_) bottomShadow_ = shadowAsInverse(false);
      bottomShadow_->removeFromSuperlayer();
      cell->layer()->insertSublayer(bottomShadow_, 0);
      // Starts at the cell's height, so the 20-high shadow hangs just below the last row.
      bottomShadow_->setFrame(
          CGRectMake(0, cell->frame().size.height, cell->frame().size.width, 20));
    }
  } else if (bottomShadow_) {
    bottomShadow_->removeFromSuperlayer();
    bottomShadow_.reset();
  }
}
