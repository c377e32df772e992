#include "ui/framework/UILeastScreen.h"

#include "Foundation/NSClass.h"

UILeastScreen::UILeastScreen(std::string title, std::string screenName)
    : nibName_(std::move(screenName)) {
  // Stored only: the bar's title label is made with the view, from it.
  UIViewController::setTitle(std::move(title));
}

NS_CLASS_IMPLEMENTATION(UILeastScreen) {}
