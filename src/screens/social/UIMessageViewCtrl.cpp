/*
 * Wraps the system SMS composer. Once its view loads it makes itself the composer's own delegate.
 * On any finish result it dismisses itself, then tells its weakly held delegate that it has
 * closed.
 */
#include "screens/social/UIMessageViewCtrl.h"

#include "Foundation/NSClass.h"

NS_CLASS_IMPLEMENTATION(UIMessageViewCtrl) {}

bool UIMessageViewCtrl::iscanSendText() {
  return MFMessageComposeViewController::canSendText();
}

void UIMessageViewCtrl::viewDidLoad() {
  MFMessageComposeViewController::viewDidLoad();
  setMessageComposeDelegate(
      std::dynamic_pointer_cast<MFMessageComposeViewControllerDelegate>(shared_from_this()));
}

void UIMessageViewCtrl::messageComposeViewControllerDidFinishWithResult(
    const std::shared_ptr<MFMessageComposeViewController>&, int) {
  dismissModalViewControllerAnimated(true);
  if (auto delegate = mesDelegate_.lock()) delegate->dissViewCtrl();
}
