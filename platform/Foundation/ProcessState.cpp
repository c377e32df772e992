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

void ProcessState::Forgetter::record() {
  std::lock_guard<std::mutex> guard(processStateLock());
  // Under the lock: two threads arming at once record one forgetter between them.
  if (armed_.exchange(true)) return;
  forgetters().push_back([this] {
    // Disarmed first: state the forgetter makes again belongs to the next start.
    armed_.store(false, std::memory_order_release);
    forget_();
  });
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
