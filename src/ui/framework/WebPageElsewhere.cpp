#include "ui/framework/WebPageElsewhere.h"

#include "Foundation/NSBundle.h"
#include "net/http/HXWebPageLoader.h"
#include "ui/framework/PHProgressHUD.h"

bool promptWhenPageElsewhere(const NSErrorPtr& error) {
  if (!HXWebPageLoader::isElsewhereError(error)) return false;
  PHProgressHUD::showPrompt(NSLocalizedString("WebPageElsewhere"));
  return true;
}
