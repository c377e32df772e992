/*
 * Holds a repeating main-run-loop timer while anything waits to be written: a refusal or
 * keepWriting starts it, each tick calls writeNow, and only a writeNow that wrote everything stops
 * it.
 */
#include "core/PendingWrites.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "Foundation/NSThread.h"
#include "Foundation/NSTimer.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/ProcessState.h"
#include "core/NSConfig.h"

namespace {

// The retry timer while something waits; one per start of the process's state.
std::shared_ptr<NSTimer>& retryTimer() {
  // The forgetter's callback invalidates and drops the timer; it is armed again on each call.
  static std::shared_ptr<NSTimer> timer;
  static ProcessState::Forgetter letGo([] {
    if (timer) std::exchange(timer, nullptr)->invalidate();
  });
  letGo.arm();
  return timer;
}

// Counts timer starts: refusals while a valid timer runs leave it unchanged, so they share one run
// number.
unsigned long run = 0;

// The files waiting, by key; one set per start of the process's state.
std::map<std::string, std::function<bool()>>& waitingFiles() {
  static std::map<std::string, std::function<bool()>> files;
  static ProcessState::Forgetter letGo([] { files.clear(); });
  letGo.arm();
  return files;
}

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

void keepWriting(const std::string& key, std::function<bool()> write) {
  waitingFiles()[key] = std::move(write);
  startRetries();
}

bool writeNow() {
  bool written = NSUserDefaults::standardUserDefaults()->synchronize();
  // The config stores are written even when the defaults failed, since their call is the left
  // operand.
  written = NSConfig::synchronize() && written;
  auto& files = waitingFiles();
  for (auto it = files.begin(); it != files.end();) {
    // A writer that fails stays under its key and keeps the result false, so the timer keeps
    // going.
    if (it->second()) {
      it = files.erase(it);
    } else {
      written = false;
      ++it;
    }
  }
  // With the timer dropped, the next refusal starts a new run.
  if (written)
    if (auto timer = std::exchange(retryTimer(), nullptr)) timer->invalidate();
  return written;
}

unsigned long refusalRun() {
  return run;
}

}  // namespace PendingWrites
