/*
 * Shows the "WebPageElsewhere" prompt for a load refused as being elsewhere, deciding either from
 * the loader's error or from an address checked up front.
 */
#include "ui/framework/WebPageElsewhere.h"

#include "CFNetwork/CFNetworkConfiguration.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSURL.h"
#include "net/http/HXWebPageLoader.h"
#include "ui/framework/PHProgressHUD.h"

bool promptWhenPageElsewhere(const NSErrorPtr& error) {
  if (!HXWebPageLoader::isElsewhereError(error)) return false;
  PHProgressHUD::showPrompt(NSLocalizedString("WebPageElsewhere"));
  return true;
}

bool promptWhenPageElsewhere(const std::shared_ptr<NSURL>& url) {
  // Only a non-null address that stays on this machine returns false here. Any other address
  // becomes the loader's elsewhere error and goes through the error overload, so both overloads
  // share one test and one prompt.
  if (url && CFNetworkStaysOnThisMachine(url->absoluteString())) return false;
  return promptWhenPageElsewhere(HXWebPageLoader::elsewhereError(url));
}
