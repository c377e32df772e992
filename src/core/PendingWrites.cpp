#include "core/PendingWrites.h"

#include <memory>
#include <utility>

#include "Foundation/NSThread.h"
#include "Foundation/NSTimer.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/ProcessState.h"
#include "core/NSConfig.h"

namespace {

// The retry timer while something waits; one per start of the process's state.
std::shared_ptr<NSTimer>& retryTimer() {
  static std::shared_ptr<NSTimer> timer;
  static ProcessState::Forgetter letGo([] {
    if (timer) std::exchange(timer, nullptr)->invalidate();
  });
  letGo.arm();
  return timer;
}

unsigned long run = 0;

void startRetries() {
  auto& timer = retryTimer();
  if (timer && timer->isValid()) return;
  ++run;
  timer = NSTimer::timerWithTimeInterval(
      PendingWrites::kRetryInterval, true,
      [](const std::shared_ptr<NSTimer>&) { PendingWrites::writeNow(); });
  NSRunLoop::mainRunLoop()->addTimer(timer, NSRunLoopCommonModes);
}

}  // namespace

namespace PendingWrites {

bool synchronizeDefaults(NSErrorPtr* error) {
  if (NSUserDefaults::standardUserDefaults()->synchronize(error)) return true;
  writeRefused();
  return false;
}

void writeRefused() {
  if (NSThread::isMainThread())
    startRetries();
  else
    performOnMainThread(startRetries, false);
}

bool writeNow() {
  bool written = NSUserDefaults::standardUserDefaults()->synchronize();
  written = NSConfig::synchronize() && written;
  if (written)
    if (auto timer = std::exchange(retryTimer(), nullptr)) timer->invalidate();
  return written;
}

unsigned long refusalRun() {
  return run;
}

}  // namespace PendingWrites
