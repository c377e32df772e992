#include "Foundation/ProcessState.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

std::mutex& processStateLock() {
  static std::mutex m;
  return m;
}

std::vector<std::function<void()>>& forgetters() {
  static std::vector<std::function<void()>> list;
  return list;
}

}  // namespace

void ProcessState::forgetOnRestart(std::function<void()> forget) {
  std::lock_guard<std::mutex> guard(processStateLock());
  forgetters().push_back(std::move(forget));
}

void ProcessState::restart() {
  std::vector<std::function<void()>> list;
  {
    std::lock_guard<std::mutex> guard(processStateLock());
    list.swap(forgetters());
  }
  // Outside the lock: letting go of one object may make or forget another.
  for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)();
}
