/*
 * Answers orientation-dependent sizes from the device idiom, the current interface orientation and
 * the screen and status bar frames. ULCurrentOrientation takes the status bar's orientation,
 * falling back to an installed function and then to portrait; most other functions build on it.
 * Orientations 1 and 2 count as portrait and 3 and 4 as landscape.
 */
#include "uilib/screen/ULOrientation.h"

#include <cmath>

#include "Foundation/ProcessState.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIScreen.h"

namespace {

// Installed for one start of the process's state.
std::function<UIInterfaceOrientation()>& fallback() {
  static ProcessState::Slot<std::function<UIInterfaceOrientation()>> f;
  return *f;
}

int number(UIInterfaceOrientation orientation) {
  return static_cast<int>(orientation);
}

bool isPortrait(UIInterfaceOrientation orientation) {
  return number(orientation) == 1 || number(orientation) == 2;
}

bool isLandscape(UIInterfaceOrientation orientation) {
  return number(orientation) == 3 || number(orientation) == 4;
}

}  // namespace

bool ULDeviceIsPad() {
  return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
}

bool ULOrientationIsSupported(UIInterfaceOrientation orientation) {
  if (ULDeviceIsPad()) return true;
  int o = number(orientation);
  // Bit o of 0x1a: orientations 1, 3 and 4 are accepted, 0 and 2 rejected, and anything outside 0
  // to 4 rejected without shifting. A pad accepts all.
  return o >= 0 && o < 5 && ((0x1a >> o) & 1);
}

CGAffineTransform ULTransformForOrientation(UIInterfaceOrientation orientation) {
  switch (number(orientation)) {
    case 2:
      return CGAffineTransformMakeRotation(-M_PI);
    case 3:
      return CGAffineTransformMakeRotation(M_PI / 2);
    case 4:
      return CGAffineTransformMakeRotation(M_PI * 1.5);
    default:
      return CGAffineTransformIdentity;
  }
}

CGFloat ULToolbarHeightFor(UIInterfaceOrientation orientation) {
  // Only a landscape phone gets the shorter 33.
  if (isPortrait(orientation) || ULDeviceIsPad()) return 44;
  return 33;
}

CGFloat ULKeyboardHeightFor(UIInterfaceOrientation orientation) {
  if (ULDeviceIsPad()) return isPortrait(orientation) ? 264 : 352;
  return isPortrait(orientation) ? 216 : 160;
}

UIInterfaceOrientation ULCurrentOrientation() {
  UIInterfaceOrientation o = UIApplication::sharedApplication()->statusBarOrientation();
  // Orientation 0 from the status bar falls through to the fallback, then portrait.
  if (number(o) != 0) return o;
  if (auto& f = fallback()) return f();
  return UIInterfaceOrientation::Portrait;
}

void ULSetCurrentOrientationFallback(std::function<UIInterfaceOrientation()> f) {
  fallback() = std::move(f);
}

CGRect ULOrientedScreenBounds() {
  CGRect bounds = UIScreen::mainScreen()->bounds();
  if (isLandscape(ULCurrentOrientation()))
    return CGRectMake(bounds.origin.x, bounds.origin.y, bounds.size.height, bounds.size.width);
  return bounds;
}

CGRect ULContentFrameBelowBar() {
  CGRect frame = UIScreen::mainScreen()->applicationFrame();
  // Origin is reset to 0,0; the application frame's offset is dropped.
  return CGRectMake(0, 0, frame.size.width, frame.size.height - ULCurrentToolbarHeight());
}

CGRect ULContentFrameBetweenBars() {
  CGRect frame = UIScreen::mainScreen()->applicationFrame();
  return CGRectMake(0, 0, frame.size.width, frame.size.height - 2 * ULCurrentToolbarHeight());
}

CGRect ULContentFrameAboveKeyboard() {
  CGRect frame = ULContentFrameBelowBar();
  frame.size.height -= ULCurrentKeyboardHeight();
  return frame;
}

CGFloat ULStatusBarHeightFromFrame() {
  CGRect frame = UIScreen::mainScreen()->applicationFrame();
  // The status bar's thickness shows as the application frame's offset on the side it sits on: x
  // for 4, minus x for 3, y otherwise.
  switch (number(ULCurrentOrientation())) {
    case 4:
      return frame.origin.x;
    case 3:
      return -frame.origin.x;
    default:
      return frame.origin.y;
  }
}

CGFloat ULNavigationBarBottom() {
  CGRect bar = UIApplication::sharedApplication()->statusBarFrame();
  UIInterfaceOrientation o = ULCurrentOrientation();
  if (isPortrait(o)) return bar.size.height + 44;
  // In landscape the status bar frame's width is taken as its thickness.
  return bar.size.width + (ULDeviceIsPad() ? 44 : 33);
}

CGFloat ULCurrentToolbarHeight() {
  return ULToolbarHeightFor(ULCurrentOrientation());
}

CGFloat ULCurrentKeyboardHeight() {
  return ULKeyboardHeightFor(ULCurrentOrientation());
}
