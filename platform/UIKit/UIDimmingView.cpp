#include "UIKit/UIDimmingView.h"

#include "Foundation/NSClass.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

UIDimmingView::UIDimmingView(CGRect frame) : UIView(frame) {
  setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
}

std::shared_ptr<UIWindow> UIDimmingView::showWindowWith(const std::shared_ptr<UIView>& prompt) {
  CGRect screen = UIScreen::mainScreen()->bounds();
  auto window = std::make_shared<UIWindow>(screen);
  window->setWindowLevel(UIWindowLevelAlert);
  auto dimming = std::make_shared<UIDimmingView>(window->bounds());
  dimming->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  window->addSubview(dimming);
  if (prompt) dimming->addSubview(prompt);
  // Shown, not made key: the application's window keeps the keyboard and its first responder.
  window->setHidden(false);
  return window;
}

void UIDimmingView::takeAway(std::shared_ptr<UIWindow>& window,
                             const std::shared_ptr<UIView>& prompt) {
  if (prompt && window && prompt->window() == window) prompt->removeFromSuperview();
  if (window) window->setHidden(true);
  window.reset();
}

NS_CLASS_IMPLEMENTATION(UIDimmingView) {}
