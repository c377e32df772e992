// Every pattern the servers use, rightly: compiles without a finding.
#include <numeric>

#include "Common.h"

namespace zept::server::lockcheck {

int Service::count() const {
  locks::MutexLock lock(mutex_);
  return count_;
}

void Service::bump() {
  ++count_;
  counted_.notify_all();
}

int Service::sum() const {
  return std::accumulate(values_.begin(), values_.end(), 0);
}

void Service::add(int n) {
  locks::MutexLock changing(changeMutex_);
  ++kept_;
  locks::UniqueLock<FairSharedMutex> making(content_);
  values_.push_back(n);
  locks::MutexLock lock(mutex_);
  bump();
  if (!keep(lock)) return;
  // REQUIRES on the lambda lets the analysis accept its read of count_ while mutex_ is held.
  auto counted = [&]() REQUIRES(mutex_) { return count_; };
  count_ = counted() + sum();
}

int Service::total() const {
  locks::SharedLock<FairSharedMutex> reading(content_, std::defer_lock);
  reading.lock();
  const int total = sum();
  reading.unlock();
  return total;
}

bool Service::keep(locks::MutexLock& held) {
  {
    // mutex_ is released only within this block, while changeMutex_, which guards kept_, stays
    // held.
    locks::Unlocked<locks::Mutex> lettingGo(mutex_);
    ++kept_;
  }
  return held.holds(mutex_) && count_ >= 0;
}

void Service::waitForCount(int n) {
  // Waits in a loop because bump wakes every waiter on each increment.
  locks::MutexLock lock(mutex_);
  while (count_ < n) counted_.wait(lock);
}

void Service::misuse() {}

}  // namespace zept::server::lockcheck
