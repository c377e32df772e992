#include "uilib/navigator/ULPopupViewController.h"

#include "Foundation/NSClass.h"
#include "UIKit/UIApplication.h"

ULPopupViewController::ULPopupViewController() {
  setStatusBarStyle(UIApplication::sharedApplication()->statusBarStyle());
}

// The parent's popup link is weak: it reads none from here on.  Links kept under this
// controller's own address go with the base controller.
ULPopupViewController::~ULPopupViewController() = default;

NS_CLASS_IMPLEMENTATION(ULPopupViewController) {}
