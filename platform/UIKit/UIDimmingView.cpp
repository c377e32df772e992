#include "UIKit/UIDimmingView.h"

#include "Foundation/NSClass.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIActionSheet.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

UIDimmingView::UIDimmingView(CGRect frame) : UIView(frame) {
  setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
}

namespace {

// The prompts' windows on the screen.  Never destroyed: the windows and their prompts are
// released by takeAway, not by the end of the process.
std::vector<std::shared_ptr<UIWindow>>& promptWindows() {
  static auto* windows = new std::vector<std::shared_ptr<UIWindow>>;
  return *windows;
}

}  // namespace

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
  // A restart of the process's state takes every prompt away.
  static ProcessState::Forgetter takeAway([] {
    UIAlertView::removeAllVisibleAlerts();
    UIActionSheet::removeAllVisibleActionSheets();
    auto left = std::move(promptWindows());
    promptWindows().clear();
    for (const auto& w : left) w->setHidden(true);
  });
  takeAway.arm();
  promptWindows().push_back(window);
  return window;
}

void UIDimmingView::takeAway(std::weak_ptr<UIWindow>& reference,
                             const std::shared_ptr<UIView>& prompt) {
  auto window = reference.lock();
  reference.reset();
  if (!window) return;
  if (prompt && prompt->window() == window) prompt->removeFromSuperview();
  window->setHidden(true);
  std::erase(promptWindows(), window);
}

NS_CLASS_IMPLEMENTATION(UIDimmingView) {}
