/*
 * Pushes and pops screens with a whole-view animation transition instead of the platform's own
 * slide. The push or pop itself runs unanimated, and then animateTransition wraps the navigation
 * view in an animation block whose stop handler is pushAnimationDidStop. An animated pop looks up
 * the transition the global URL map keeps for the top controller's original URL and plays its
 * pair. ULNavigationController suspends the main request queue in willAnimateTransition and
 * resumes it when the animation stops.
 */
#include "uilib/navigator/ULNavigationController.h"

#include "UIKit/UIView.h"
#include "uilib/navigator/UIViewController+ULNavigator.h"
#include "uilib/navigator/ULURLMap.h"
#include "uilib/network/ULURLRequestQueue.h"

// Swaps each transition with its pair, 1 with 2 and 3 with 4; every other value gives 0.
int ULBaseNavigationController::invertTransition(int transition) {
  switch (transition) {
    case 1:
      return 2;
    case 2:
      return 1;
    case 3:
      return 4;
    case 4:
      return 3;
    default:
      return 0;
  }
}

// willAnimateTransition runs before the block opens; a push passes cache true and a pop passes
// false.
void ULBaseNavigationController::animateTransition(int transition, bool cache) {
  willAnimateTransition();
  UIView::beginAnimations();
  UIView::setAnimationDuration(kTransitionDuration);
  UIView::setAnimationTransition(static_cast<UIViewAnimationTransition>(transition), view(), cache);
  auto self = weakSelf<ULBaseNavigationController>();
  UIView::setAnimationDelegate(self);
  UIView::setAnimationDidStopSelector(
      selector(self, &ULBaseNavigationController::pushAnimationDidStop, "pushAnimationDidStop"));
  UIView::commitAnimations();
}

void ULBaseNavigationController::pushViewControllerAnimatedWithTransition(
    const std::shared_ptr<UIViewController>& controller, int transition) {
  // The push is unanimated so that only the transition below moves the view.
  pushViewController(controller, false);
  animateTransition(transition, true);
}

std::shared_ptr<UIViewController>
ULBaseNavigationController::popViewControllerAnimatedWithTransition(int transition) {
  // Calls the platform's pop directly, because this class's override would look up the URL's
  // transition a second time.
  auto popped = UINavigationController::popViewControllerAnimated(false);
  animateTransition(transition, false);
  return popped;
}

std::shared_ptr<UIViewController> ULBaseNavigationController::popViewControllerAnimated(
    bool animated) {
  auto top = topViewController();
  // Only an animated pop of a controller opened from a URL, with a global URL map set, uses a
  // stored transition. For example, a screen whose URL maps to transition 1 pops with 2.
  if (animated && top && ULControllerRegisters::globalURLMap()) {
    std::string url = ULOriginalNavigatorURL(*top);
    int transition = url.empty() ? 0 : ULControllerRegisters::globalURLMap()->transitionForURL(url);
    if (transition != 0)
      return popViewControllerAnimatedWithTransition(invertTransition(transition));
  }
  return UINavigationController::popViewControllerAnimated(animated);
}

void ULNavigationController::willAnimateTransition() {
  ULURLRequestQueue::mainQueue()->setSuspended(true);
}

void ULNavigationController::pushAnimationDidStop() {
  // Loads resume before the base stop handler runs; without this call the queue would stay
  // suspended after the transition.
  ULURLRequestQueue::mainQueue()->setSuspended(false);
  ULBaseNavigationController::pushAnimationDidStop();
}

NS_CLASS_IMPLEMENTATION(ULBaseNavigationController) {}
NS_CLASS_IMPLEMENTATION(ULNavigationController) {}
