// A lock held shared by readers and alone by a writer, where readers and writers take turns:
// a writer that waits goes before the readers that come after it, and the readers waiting when
// a writer lets go go before the next writer.  So neither side keeps the other waiting for as
// long as it goes on: a writer waits at most for the reads under way when it asked and those
// that were waiting for the writer before it, and a reader at most for the writer under way (or
// waiting) when it asked.  The standard shared mutex lets new readers in while a writer waits,
// so readers back to back keep writes waiting; a lock that only puts writers first lets writers
// back to back keep every read waiting.
//
// What callers rely on: lock/unlock take it alone, lock_shared/unlock_shared shared
// (std::unique_lock and std::shared_lock take it), and a thread never takes it twice, shared or
// not (a reader taking it again while a writer waits would wait for ever).
// Thread rule: any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>  // std::shared_lock, which takes it

namespace zept::server {

class FairSharedMutex {
 public:
  FairSharedMutex() = default;
  FairSharedMutex(const FairSharedMutex&) = delete;
  FairSharedMutex& operator=(const FairSharedMutex&) = delete;

  void lock() {
    std::unique_lock<std::mutex> state(state_);
    ++writersWaiting_;
    writerMayGo_.wait(state, [&] { return !writing_ && reading_ == 0; });
    --writersWaiting_;
    writing_ = true;
  }
  void unlock() {
    std::unique_lock<std::mutex> state(state_);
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
  void lock_shared() {
    std::unique_lock<std::mutex> state(state_);
    if (!writing_ && writersWaiting_ == 0) {
      ++reading_;
      return;
    }
    // In at the end of the writer under way, or of the one waiting: that writer counts this
    // reader in as it lets go.
    ++readersWaiting_;
    const uint64_t turn = readersLetIn_;
    readersMayGo_.wait(state, [&] { return readersLetIn_ != turn; });
  }
  void unlock_shared() {
    std::unique_lock<std::mutex> state(state_);
    if (--reading_ == 0 && writersWaiting_ > 0) {
      state.unlock();
      writerMayGo_.notify_one();
    }
  }

 private:
  std::mutex state_;
  std::condition_variable writerMayGo_, readersMayGo_;
  bool writing_ = false;
  int reading_ = 0;  // readers holding it, those let in by a writer's leaving included
  int readersWaiting_ = 0;
  int writersWaiting_ = 0;
  uint64_t readersLetIn_ = 0;  // how many times waiting readers were let in together
};

}  // namespace zept::server
