#include "uilib/views/ULActionSheet.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSRunLoop.h"

namespace {

// The controller goes when the main loop next runs: whoever dismissed the popup may still be
// inside one of the controller's own methods.
void releaseOnNextPass(std::shared_ptr<UIViewController>& popup) {
  if (!popup) return;
  NSRunLoop::mainRunLoop()->performBlock([held = std::move(popup)] { (void)held; });
  popup.reset();
}

}  // namespace

void ULActionSheet::didMoveToSuperview() {
  if (!superview()) releaseOnNextPass(popup_);
}

void ULAlertView::didMoveToSuperview() {
  // An older alert steps off the screen while a newer one shows, and comes back after it.
  if (!superview() && !isVisible()) releaseOnNextPass(popup_);
}

NS_CLASS_IMPLEMENTATION(ULActionSheet) {}
NS_CLASS_IMPLEMENTATION(ULAlertView) {}
