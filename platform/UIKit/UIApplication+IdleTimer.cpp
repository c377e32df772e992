#include <atomic>

#include "UIKit/UIApplication+IdleTimer.h"

namespace {
// There is one application.
std::atomic<bool> gIdleTimerDisabled{false};
}  // namespace

bool isIdleTimerDisabled(const UIApplication&) {
  return gIdleTimerDisabled;
}

void setIdleTimerDisabled(UIApplication&, bool disabled) {
  gIdleTimerDisabled = disabled;
}
