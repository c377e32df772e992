/*
 * Finds the window for app-wide overlays: the delegate's window, else the key window.
 */
#include "core/ApplicationWindow.h"

#include "UIKit/UIApplication.h"
#include "UIKit/UIWindow.h"

std::shared_ptr<UIWindow> applicationWindow() {
  auto app = UIApplication::sharedApplication();
  if (auto delegate = app->delegate())
    if (auto window = delegate->window()) return window;
  return app->keyWindow();
}
