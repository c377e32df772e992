// A small service with the servers' locking patterns, for the compile checks beside it
// (check.sh): each misuse file breaks one rule and must not compile; Good.cpp must.
#pragma once

#include <vector>

#include "server/FairSharedMutex.h"
#include "server/locks/Locks.h"

namespace zept::server::lockcheck {

class Service {
 public:
  int count() const EXCLUDES(mutex_);
  void add(int n) EXCLUDES(changeMutex_, content_, mutex_);
  int total() const EXCLUDES(content_);
  // Keeps a change with the caller's hold of mutex_ let go meanwhile.
  bool keep(locks::MutexLock& held) REQUIRES(changeMutex_, mutex_);
  void waitForCount(int n) EXCLUDES(mutex_);
  void misuse();

 private:
  void bump() REQUIRES(mutex_);
  int sum() const REQUIRES_SHARED(content_);

  locks::Mutex changeMutex_;
  mutable FairSharedMutex content_ ACQUIRED_AFTER(changeMutex_);
  mutable locks::Mutex mutex_ ACQUIRED_AFTER(content_);
  locks::ConditionVariable counted_;
  int count_ GUARDED_BY(mutex_) = 0;
  std::vector<int> values_ GUARDED_BY(content_);
  int kept_ GUARDED_BY(changeMutex_) = 0;
};

}  // namespace zept::server::lockcheck
