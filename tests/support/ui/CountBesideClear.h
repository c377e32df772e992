// How much room a composer's character count leaves before its clear button's cross, as they
// stand on the screen: the count, right-aligned, ends at its label's right edge; the cross is the
// button's picture, where the button lays it.  In points; negative where they overlap.  Main
// thread.
#pragma once

#include <memory>

#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

inline CGFloat roomBeforeCross(const std::shared_ptr<UILabel>& count,
                               const std::shared_ptr<UIButton>& clear) {
  clear->layoutIfNeeded();
  const CGRect text = count->convertRectToView(count->bounds(), nullptr);
  auto cross = clear->imageView();
  const CGRect picture = cross->convertRectToView(cross->bounds(), nullptr);
  return CGRectGetMinX(picture) - CGRectGetMaxX(text);
}
