// Locks whose use the compiler checks.  clang's thread-safety analysis (-Wthread-safety, an
// error for the local servers' targets) knows from these attributes which lock guards each
// member and which locks each function expects held or not held, and fails the build on a
// guarded member read or written without its lock, a lock taken twice or not let go, and (with
// -Wthread-safety-beta) two locks taken against the order a class gives them.  The standard
// library's mutexes carry no such attributes, so the servers use these instead: Mutex, the
// FairSharedMutex beside it (server/FairSharedMutex.h), the scoped UniqueLock and SharedLock,
// Unlocked for a stretch with a held lock let go, and ConditionVariable.
//
// The attributes are clang's; another compiler sees none of them (the macros expand to
// nothing).  What the analysis cannot see: a handler called through a member pointer (its
// REQUIRES is not checked at that call; the table that picks it says what it holds), code in a
// constructor or destructor (not analysed), a reference to a guarded member kept past its lock,
// and a change made through a method of a guarded member under a shared lock (a call of a
// member's method counts as a read: the servers' reads are const members for that, so the
// compiler refuses such a change).  How a developer adds a guarded member: server/README.md.
//
// Thread rule: any thread; each lock as the standard one it wraps.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define ZEPT_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define ZEPT_THREAD_ATTRIBUTE(x)
#endif

// A type that is a lock (a capability, in clang's words).
#define CAPABILITY(name) ZEPT_THREAD_ATTRIBUTE(capability(name))
// A type whose objects hold a lock for their scope.
#define SCOPED_CAPABILITY ZEPT_THREAD_ATTRIBUTE(scoped_lockable)
// A member read and written only with the lock held (shared for reading, alone for writing).
#define GUARDED_BY(lock) ZEPT_THREAD_ATTRIBUTE(guarded_by(lock))
// A pointer member whose pointee is read and written only with the lock held.
#define PT_GUARDED_BY(lock) ZEPT_THREAD_ATTRIBUTE(pt_guarded_by(lock))
// A lock taken, where both are held, before or after the ones named (-Wthread-safety-beta).
#define ACQUIRED_BEFORE(...) ZEPT_THREAD_ATTRIBUTE(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) ZEPT_THREAD_ATTRIBUTE(acquired_after(__VA_ARGS__))
// A function called with the locks held, alone or shared; they are held still when it returns.
#define REQUIRES(...) ZEPT_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) ZEPT_THREAD_ATTRIBUTE(requires_shared_capability(__VA_ARGS__))
// A function called without the locks (it takes them, or waits for what waits for them).
#define EXCLUDES(...) ZEPT_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// A function that takes or lets go of the locks (none named: the object itself).
#define ACQUIRE(...) ZEPT_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) ZEPT_THREAD_ATTRIBUTE(acquire_shared_capability(__VA_ARGS__))
#define RELEASE(...) ZEPT_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) ZEPT_THREAD_ATTRIBUTE(release_shared_capability(__VA_ARGS__))
// A function whose body the analysis does not look at: each use says why it cannot follow and
// what holds instead.
#define NO_THREAD_SAFETY_ANALYSIS ZEPT_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace zept::locks {

class ConditionVariable;

// A plain mutex.  A thread never takes it twice.
class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class ConditionVariable;
  std::mutex mutex_;
};

// Holds a lock alone from its making until its end, or from lock() until unlock(); made with
// std::defer_lock it holds nothing until lock().  A lock let go in the middle of its scope is let
// go where a reader of the function sees it.
template <class Lock>
class SCOPED_CAPABILITY UniqueLock {
 public:
  explicit UniqueLock(Lock& lock) ACQUIRE(lock) : lock_(&lock), held_(true) { lock.lock(); }
  UniqueLock(Lock& lock, std::defer_lock_t) EXCLUDES(lock) : lock_(&lock) {}
  ~UniqueLock() RELEASE() {
    if (held_) lock_->unlock();
  }
  UniqueLock(const UniqueLock&) = delete;
  UniqueLock& operator=(const UniqueLock&) = delete;

  void lock() ACQUIRE() {
    lock_->lock();
    held_ = true;
  }
  void unlock() RELEASE() {
    held_ = false;
    lock_->unlock();
  }
  // Whether this is the guard holding that lock now: for a function handed a caller's guard.
  bool holds(const Lock& lock) const { return held_ && lock_ == &lock; }

 private:
  friend class ConditionVariable;
  Lock* lock_;
  bool held_ = false;
};

// Holds a lock shared (lock_shared) from its making until its end, or from lock() until
// unlock(); made with std::defer_lock it holds nothing until lock().
template <class Lock>
class SCOPED_CAPABILITY SharedLock {
 public:
  explicit SharedLock(Lock& lock) ACQUIRE_SHARED(lock) : lock_(&lock), held_(true) {
    lock.lock_shared();
  }
  SharedLock(Lock& lock, std::defer_lock_t) EXCLUDES(lock) : lock_(&lock) {}
  ~SharedLock() RELEASE() {
    if (held_) lock_->unlock_shared();
  }
  SharedLock(const SharedLock&) = delete;
  SharedLock& operator=(const SharedLock&) = delete;

  void lock() ACQUIRE_SHARED() {
    lock_->lock_shared();
    held_ = true;
  }
  void unlock() RELEASE() {
    held_ = false;
    lock_->unlock_shared();
  }

 private:
  Lock* lock_;
  bool held_ = false;
};

using MutexLock = UniqueLock<Mutex>;

// Lets go of a lock held alone for its scope and takes it again at its end: the stretch of a
// function that runs without the lock, whatever guard holds it around.
template <class Lock>
class SCOPED_CAPABILITY Unlocked {
 public:
  explicit Unlocked(Lock& lock) RELEASE(lock) : lock_(lock) { lock.unlock(); }
  ~Unlocked() RELEASE() { lock_.lock(); }
  Unlocked(const Unlocked&) = delete;
  Unlocked& operator=(const Unlocked&) = delete;

 private:
  Lock& lock_;
};

// A condition variable over a MutexLock.  A wait lets go of the lock while it waits and holds it
// again when it returns; it may return without a notification, so a waiter tests its condition
// in a loop, where the analysis sees that it reads it under the lock.
class ConditionVariable {
 public:
  using Clock = std::chrono::steady_clock;

  void wait(MutexLock& held);
  // False when the deadline came first.
  bool waitUntil(MutexLock& held, Clock::time_point deadline);
  void notify_one() { condition_.notify_one(); }
  void notify_all() { condition_.notify_all(); }

 private:
  std::condition_variable condition_;
};

}  // namespace zept::locks
