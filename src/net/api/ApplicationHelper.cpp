/*
 * Keeps a process-wide atomic count of running network activities and shows the status-bar network
 * indicator while that count is above zero.
 */
#include "net/api/ApplicationHelper.h"

#include <atomic>

#include "Foundation/ProcessState.h"
#include "UIKit/UIApplication.h"

namespace {

std::atomic<int> gCount{0};

}  // namespace

void ApplicationHelper::increaseNetworkActivityIndicator() {
  // The activities of one start of the process's state: the next one counts from none.
  static ProcessState::Forgetter none([] { gCount = 0; });
  none.arm();
  if (gCount < 0) gCount = 0;
  ++gCount;
  auto app = UIApplication::sharedApplication();
  if (!app->isNetworkActivityIndicatorVisible()) app->setNetworkActivityIndicatorVisible(true);
}

void ApplicationHelper::decreaseNetworkActivityIndicator() {
  // Decreases stop at zero, so an unmatched decrease cannot leave a later increase with the
  // indicator off.
  if (gCount > 0) --gCount;
  auto app = UIApplication::sharedApplication();
  if (app->isNetworkActivityIndicatorVisible() && gCount < 1)
    app->setNetworkActivityIndicatorVisible(false);
}

int ApplicationHelper::networkActivityCount() {
  return gCount;
}
