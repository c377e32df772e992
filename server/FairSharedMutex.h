// A lock held shared by readers and alone by a writer, where readers and writers take turns:
// a writer that waits goes before the readers that come after it, and the readers waiting when
// a writer lets go go before the next writer.  So readers back to back never keep a writer
// waiting, nor writers back to back a reader: a reader waits at most for the writer under way
// (or waiting) when it asked.  The standard shared mutex lets new readers in while a writer
// waits, so readers back to back keep writes waiting; a lock that only puts writers first lets
// writers back to back keep every read waiting.
//
// Writers among themselves keep no order: of the writers waiting together, the one the wake-up
// reaches first goes, or one that comes just as the lock is let go, so a writer may be passed
// by writers that came after it, and for as long as they go on.  Where writers come one at a
// time, a writer waits at most for the reads under way when it asked and those that were
// waiting for the writer before it.  The content server's do: every writer holds
// ContentService::changeMutex_ before it takes content_ alone (the test hook whileLocked aside),
// so at most one writer waits here; that is what makes its bound hold, not this lock.
//
// What callers rely on: lock/unlock take it alone, lock_shared/unlock_shared shared
// (UniqueLock and SharedLock of server/locks/Locks.h take it, and the analysis knows it as a
// lock), a thread never takes it twice, shared or not (a reader taking it again while a writer
// waits would wait for ever), and writers that need their turn in order come to it one at a
// time (above).
// Thread rule: any thread.
#pragma once

#include <cstdint>

#include "server/locks/Locks.h"

namespace zept::server {

class CAPABILITY("shared mutex") FairSharedMutex {
 public:
  FairSharedMutex() = default;
  FairSharedMutex(const FairSharedMutex&) = delete;
  FairSharedMutex& operator=(const FairSharedMutex&) = delete;

  void lock() ACQUIRE() {
    locks::MutexLock state(state_);
    ++writersWaiting_;
    while (writing_ || reading_ > 0) writerMayGo_.wait(state);
    --writersWaiting_;
    writing_ = true;
  }
  void unlock() RELEASE() {
    locks::MutexLock state(state_);
    writing_ = false;
    if (readersWaiting_ > 0) {
      // The readers that waited for this writer go in together, before any other writer.
      reading_ += readersWaiting_;
      readersWaiting_ = 0;
      ++readersLetIn_;
      state.unlock();
      readersMayGo_.notify_all();
    } else if (writersWaiting_ > 0) {
      state.unlock();
      writerMayGo_.notify_one();
    }
  }
  void lock_shared() ACQUIRE_SHARED() {
    locks::MutexLock state(state_);
    if (!writing_ && writersWaiting_ == 0) {
      ++reading_;
      return;
    }
    // In at the end of the writer under way, or of the one waiting: that writer counts this
    // reader in as it lets go.
    ++readersWaiting_;
    const uint64_t turn = readersLetIn_;
    while (readersLetIn_ == turn) readersMayGo_.wait(state);
  }
  void unlock_shared() RELEASE_SHARED() {
    locks::MutexLock state(state_);
    if (--reading_ == 0 && writersWaiting_ > 0) {
      state.unlock();
      writerMayGo_.notify_one();
    }
  }

 private:
  locks::Mutex state_;
  locks::ConditionVariable writerMayGo_, readersMayGo_;
  bool writing_ GUARDED_BY(state_) = false;
  // Readers holding it, those let in by a writer's leaving included.
  int reading_ GUARDED_BY(state_) = 0;
  int readersWaiting_ GUARDED_BY(state_) = 0;
  int writersWaiting_ GUARDED_BY(state_) = 0;
  // How many times waiting readers were let in together.
  uint64_t readersLetIn_ GUARDED_BY(state_) = 0;
};

}  // namespace zept::server
