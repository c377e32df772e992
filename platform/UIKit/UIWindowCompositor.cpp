// The compositor: windows' layer trees drawn into one frame of the screen.
#include "UIKit/UIScreen.h"
#include "UIKit/UIScreenCompositor.h"
#include "UIKit/UIWindow.h"

CGImageRef UIWindow::compositeFrame() {
  auto self = std::static_pointer_cast<UIWindow>(weak_from_this().lock());
  auto screen = UIScreen::mainScreen();
  auto ctx = CGContext::createImageContext(screen->bounds().size, screen->scale(), true,
                                           std::move(lastFrame_));
  if (!ctx || ctx->pixelWidth() == 0) return nullptr;
  UIComposeWindows(self, ctx);
  lastFrame_ = ctx->makeImage();
  return lastFrame_;
}
