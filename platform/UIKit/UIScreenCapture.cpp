/*
 * Captures what the application's shown windows display: the lowest shown window's composited
 * frame, a text dump of every shown window's view tree, and a frame encoded as PNG and written to
 * a file, with an optional reason on failure.
 */
#include "UIKit/UIScreenCapture.h"

#include "Foundation/NSFileManager.h"
#include "ImageIO/CGImageDestination.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIWindow.h"

namespace {

std::vector<std::shared_ptr<UIWindow>> shownWindows() {
  auto windows = UIApplication::sharedApplication()->windows();
  // Hidden windows are dropped while the application's order is kept, so front() is the lowest
  // shown window.
  std::erase_if(windows, [](const auto& w) { return w->isHidden(); });
  return windows;
}

}  // namespace

CGImageRef UIScreenCaptureFrame() {
  auto windows = shownWindows();
  return windows.empty() ? nullptr : windows.front()->compositeFrame();
}

std::string UIScreenCaptureDump() {
  std::string out;
  for (const auto& w : shownWindows()) out += w->dump();
  return out;
}

bool UIScreenCaptureWritePNG(const std::shared_ptr<UIWindow>& window, std::string_view path,
                             std::string* error) {
  if (!window) {
    if (error) *error = "no window to capture";
    return false;
  }
  return UIScreenCaptureWriteFramePNG(window->compositeFrame(), path, error);
}

bool UIScreenCaptureWriteFramePNG(const CGImageRef& frame, std::string_view path,
                                  std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  // Each failure sets *error only when error is non-null, then answers false; a null frame also
  // covers a window whose composite could not be made.
  if (!frame) return fail("the frame could not be made");
  // Captures are many and short-lived: speed over size.
  auto png = CGImageDestination::encodePNGQuickly(frame);
  if (!png) return fail("the frame could not be encoded");
  // A capture lost to a power cut costs nothing: it is replaced whole but not flushed.
  if (!writeToFile(path, *png, true, nullptr, /*flush=*/false))
    return fail("the file could not be written");
  return true;
}
