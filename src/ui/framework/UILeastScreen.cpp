/*
 * Keeps the bar title and the stood-for screen name, setting the controller's title at
 * construction and the bar's title only once the view exists.
 */
#include "ui/framework/UILeastScreen.h"

#include "Foundation/NSClass.h"

UILeastScreen::UILeastScreen(std::string title, std::string screenName)
    : barTitle_(std::move(title)), nibName_(std::move(screenName)) {
  UIViewController::setTitle(barTitle_);
}

void UILeastScreen::viewDidLoad() {
  UINavibarBaseViewCtrl::viewDidLoad();
  UINavibarBaseViewCtrl::setTitle(barTitle_);
}

void UILeastScreen::recodeView() {
  // An empty name records under the least screen's own class name.
  recordPageView(nibName_.empty() ? className() : std::string_view(nibName_));
}

void UILeastScreen::setTitle(std::string text) {
  barTitle_ = std::move(text);
  UIViewController::setTitle(barTitle_);
  // Before the view loads, the bar title is applied later by viewDidLoad.
  if (isViewLoaded()) UINavibarBaseViewCtrl::setTitle(barTitle_);
}

NS_CLASS_IMPLEMENTATION(UILeastScreen) {}
