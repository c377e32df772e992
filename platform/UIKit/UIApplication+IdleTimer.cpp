/*
 * One process-wide atomic flag backs both functions, whatever application is passed; setting it
 * arms a Forgetter that enables the timer again when the process's state restarts.
 */
#include <atomic>

#include "Foundation/ProcessState.h"
#include "UIKit/UIApplication+IdleTimer.h"

namespace {
// There is one application.
std::atomic<bool> gIdleTimerDisabled{false};
}  // namespace

bool isIdleTimerDisabled(const UIApplication&) {
  return gIdleTimerDisabled;
}

void setIdleTimerDisabled(UIApplication&, bool disabled) {
  static ProcessState::Forgetter enableAgain([] { gIdleTimerDisabled = false; });
  enableAgain.arm();
  gIdleTimerDisabled = disabled;
}
