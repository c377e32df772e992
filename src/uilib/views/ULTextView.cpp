/*
 * Every scroll request, plain or animated, goes through pinned. It stays as asked without
 * autoresizing, moves to the bottom when overflowed and otherwise goes to the top-left corner.
 */
#include "uilib/views/ULTextView.h"

#include "Foundation/NSClass.h"

CGPoint ULTextView::pinned(CGPoint offset) const {
  if (!autoresizesToText_) return offset;
  // For example, content 200 high in bounds 120 high gives y 80.
  if (overflowed_) return CGPointMake(offset.x, contentSize().height - bounds().size.height);
  return CGPointZero;
}

void ULTextView::setContentOffset(CGPoint offset) {
  UITextView::setContentOffset(pinned(offset));
}

void ULTextView::setContentOffset(CGPoint offset, bool animated) {
  UITextView::setContentOffset(pinned(offset), animated);
}

NS_CLASS_IMPLEMENTATION(ULTextView) {}
