// A lock held shared by readers and alone by a writer, where a writer that waits goes first:
// once it asks, readers that come after it wait behind it.  The standard shared mutex lets new
// readers in while a writer waits, so clients that read back to back, a few at a time, can keep
// every write waiting for as long as they go on.
//
// What callers rely on: it is a SharedMutex (std::shared_lock and std::unique_lock take it), a
// writer waits no longer than the reads under way when it asked, and a thread never takes it
// twice, shared or not (a reader taking it again while a writer waits would wait for ever).
// Thread rule: any thread.
#pragma once

#include <pthread.h>

#include <shared_mutex>  // std::shared_lock, which takes it

namespace zept::server {

class WriterFirstMutex {
 public:
  WriterFirstMutex() {
    pthread_rwlockattr_t attributes;
    pthread_rwlockattr_init(&attributes);
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&lock_, &attributes);
    pthread_rwlockattr_destroy(&attributes);
  }
  ~WriterFirstMutex() { pthread_rwlock_destroy(&lock_); }
  WriterFirstMutex(const WriterFirstMutex&) = delete;
  WriterFirstMutex& operator=(const WriterFirstMutex&) = delete;

  void lock() { pthread_rwlock_wrlock(&lock_); }
  bool try_lock() { return pthread_rwlock_trywrlock(&lock_) == 0; }
  void unlock() { pthread_rwlock_unlock(&lock_); }
  void lock_shared() { pthread_rwlock_rdlock(&lock_); }
  bool try_lock_shared() { return pthread_rwlock_tryrdlock(&lock_) == 0; }
  void unlock_shared() { pthread_rwlock_unlock(&lock_); }

 private:
  pthread_rwlock_t lock_;
};

}  // namespace zept::server
