#include "screens/social/UIInfoViewCtrl.h"

#include "Foundation/NSClass.h"
#include "model/User.h"
#include "ui/framework/ScreenOpeners.h"

NS_CLASS_IMPLEMENTATION(UIInfoViewCtrl) {}

UIInfoViewCtrl::UIInfoViewCtrl(std::string nibName)
    : UILeastScreen(std::string(OpenUserProfile::kTitle), std::move(nibName)) {}

std::shared_ptr<UIInfoViewCtrl> UIInfoViewCtrl::initWithNibName(std::string nibName) {
  return std::make_shared<UIInfoViewCtrl>(std::move(nibName));
}
