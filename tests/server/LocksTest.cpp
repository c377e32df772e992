// The servers' locks (server/locks/Locks.h) as a thread meets them: a lock let go for a scope is
// taken by another thread meanwhile and held again after it, and a condition variable hands its
// lock to the wait and back.
#include <gtest/gtest.h>

#include <thread>

#include "server/locks/Locks.h"

namespace zept::server {
namespace {

struct Counted {
  locks::Mutex mutex;
  locks::ConditionVariable changed;
  int value GUARDED_BY(mutex) = 0;
};

TEST(LocksTest, ALockLetGoForAScopeIsTakenByAnotherThreadAndHeldAgainAfterIt) {
  Counted counted;
  locks::MutexLock lock(counted.mutex);
  std::thread other([&] {
    locks::MutexLock theirs(counted.mutex);
    counted.value = 1;
  });
  {
    locks::Unlocked<locks::Mutex> lettingGo(counted.mutex);
    // The other thread can only end once it has had the lock.
    other.join();
  }
  EXPECT_EQ(counted.value, 1);
  EXPECT_TRUE(lock.holds(counted.mutex));
  lock.unlock();
  EXPECT_FALSE(lock.holds(counted.mutex));
  // Let go for good: another thread takes it again.
  std::thread again([&] {
    locks::MutexLock theirs(counted.mutex);
    counted.value = 2;
  });
  again.join();
  lock.lock();
  EXPECT_EQ(counted.value, 2);
}

TEST(LocksTest, AWaiterFindsItsConditionUnderTheLockOnceNotified) {
  Counted counted;
  std::thread waiter([&] {
    locks::MutexLock lock(counted.mutex);
    while (counted.value == 0) counted.changed.wait(lock);
    counted.value = 2;
  });
  {
    locks::MutexLock lock(counted.mutex);
    counted.value = 1;
  }
  counted.changed.notify_all();
  waiter.join();
  locks::MutexLock lock(counted.mutex);
  EXPECT_EQ(counted.value, 2);
}

TEST(LocksTest, AWaitPastItsDeadlineSaysSoAndHoldsTheLockAgain) {
  Counted counted;
  locks::MutexLock lock(counted.mutex);
  EXPECT_FALSE(counted.changed.waitUntil(lock, locks::ConditionVariable::Clock::now()));
  counted.value = 1;
  lock.unlock();
  // Let go once, as the guard says: another thread takes it.
  std::thread other([&] {
    locks::MutexLock theirs(counted.mutex);
    ++counted.value;
  });
  other.join();
  lock.lock();
  EXPECT_EQ(counted.value, 2);
}

}  // namespace
}  // namespace zept::server
