#include "server/locks/Locks.h"

namespace zept::locks {

// The wait runs on the standard mutex the MutexLock holds: it is handed to the standard
// condition variable for the wait and back, still held, to the MutexLock.
void ConditionVariable::wait(MutexLock& held) {
  std::unique_lock<std::mutex> native(held.lock_->mutex_, std::adopt_lock);
  condition_.wait(native);
  native.release();
}

bool ConditionVariable::waitUntil(MutexLock& held, Clock::time_point deadline) {
  std::unique_lock<std::mutex> native(held.lock_->mutex_, std::adopt_lock);
  const bool woken = condition_.wait_until(native, deadline) == std::cv_status::no_timeout;
  native.release();
  return woken;
}

}  // namespace zept::locks
