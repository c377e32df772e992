/*
 * Sends a screen's page-view usage event once its view has loaded, but only while the login
 * configuration allows it; the free recordPageView functions let other views record under a class
 * name.
 */
#include "ui/framework/UIBaseViewCtrl.h"

#include "Foundation/NSClass.h"
#include "core/NSConfig.h"
#include "core/NSObject+notification.h"
#include "model/NSLoginData.h"

namespace {

constexpr int32_t kPageViewEvent = 37;

}  // namespace

void recordPageView(const NSObject& screen) {
  recordPageView(screen.className());
}

void recordPageView(std::string_view className) {
  auto login = NSConfig::engine()->config();
  // With no configuration, or with the switch off, nothing is sent.
  if (!login || !login->useBehaviorEnable) return;
  recordeUserInfo(Value(NSConfig::getServerUserRecordName(className)), kPageViewEvent);
}

void UIBaseViewCtrl::viewDidLoad() {
  UIViewController::viewDidLoad();
  recodeView();
}

void UIBaseViewCtrl::recodeView() {
  recordPageView(*this);
}

NS_CLASS_IMPLEMENTATION(UIBaseViewCtrl) {
  c.method("recodeView", &UIBaseViewCtrl::recodeView);
}
