/*
 * Handles the buttons of a full-screen guide by their tag and closes the guide, either at once or
 * with a shrinking animation. btnAction checks the network for the bind and register tags, then
 * starts a platform login, opens the registration page in the window's root navigation controller,
 * or shrinks the guide. dissAnimation runs the shrink and ends in RemoveSelfView, which takes the
 * guide off its superview.
 */
#include "screens/account/UIGuideView.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIWindow.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "net/api/ClientRequest.h"
#include "net/http/Reachability.h"
#include "screens/account/PlatformRegisterPage.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/WebViewCtrl.h"

std::string UIGuideView::registerPageURL() {
  return platformRegisterPageURL();
}

void UIGuideView::btnAction(const Value& sender) {
  auto button = sender.object<UIView>();
  // A sender that is not a view reads as tag 0 and falls to the default case, which only removes
  // the guide.
  long tag = button ? button->tag() : 0;
  if ((tag == kBindTag || tag == kRegisterTag) && !Reachability::isConnectedToNetwork()) {
    PHProgressHUD::showPrompt(NSLocalizedString("NetworkError"));
    return;
  }
  // Whatever the button starts may hold the last reference to the guide.
  auto keep = self<UIGuideView>();
  switch (tag) {
    case kBindTag:
      ClientRequest::engine()->setEventType(kBindEvent);
      postNotification(kGlobeRequest, Value(), RequestType::PlatformLogin);
      RemoveSelfView();
      break;
    case kRegisterTag: {
      // The browser is pushed only when the window's root controller is a navigation controller.
      // Either way the usage event is posted and the guide is removed.
      auto window = this->window();
      auto navigation = std::dynamic_pointer_cast<UINavigationController>(
          window ? window->rootViewController() : nullptr);
      if (navigation) {
        auto browser = std::make_shared<WebViewCtrl>();
        navigation->pushViewController(browser, true);
        browser->setLoadFailedText(kRegisterPageFailedText);
        browser->displayWithURL(registerPageURL());
        browser->setTitle(kRegisterTitle);
      }
      postNotification(kLogAction, Value(), kRegisterPageEvent);
      RemoveSelfView();
      break;
    }
    case kLaterTag:
      dissAnimation();
      break;
    default:
      RemoveSelfView();
      break;
  }
}

void UIGuideView::dissAnimation() {
  // The animation's delegate and its stop selector hold the guide weakly, so a pending animation
  // does not keep a removed guide alive.
  auto weak = weakSelf<UIGuideView>();
  // Resets the guide to full size so the animation always runs from scale 1 down to 0.01, even if
  // the guide was already scaled.
  setTransform(CGAffineTransformMakeScale(1, 1));
  UIView::beginAnimations("rawReadAnimation");
  UIView::setAnimationDuration(kCloseSeconds);
  UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
  UIView::setAnimationDelegate(weak);
  UIView::setAnimationDidStopSelector(
      selector(weak, &UIGuideView::RemoveSelfView, "RemoveSelfView"));
  setTransform(CGAffineTransformMakeScale(0.01, 0.01));
  UIView::commitAnimations();
}

void UIGuideView::RemoveSelfView() {
  removeFromSuperview();
}

NS_CLASS_IMPLEMENTATION(UIGuideView) {}
