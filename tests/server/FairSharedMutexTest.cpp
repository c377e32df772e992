// The lock the content server's reads share and its writes take alone: readers and writers take
// turns, so that neither side, going on back to back, keeps the other waiting.  Each case holds
// the lock, has other threads come to it in a known order, and lets go once they all wait.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/FairSharedMutex.h"

namespace zept::server::testing {
namespace {

// Threads that come to the lock and write down, in order, the name of each that got it.
class Turns {
 public:
  explicit Turns(FairSharedMutex& lock) : lock_(lock) {}
  ~Turns() {
    for (auto& t : threads_) t.join();
  }
  // A thread that takes the lock (shared or alone), notes that it got it and lets it go; back
  // once the thread waits for the lock or has had it.
  void comes(std::string name, bool shared) {
    std::atomic<pid_t> thread{0};
    threads_.emplace_back([this, &thread, name, shared] {
      thread = pid_t(::syscall(SYS_gettid));
      if (shared) {
        std::shared_lock<FairSharedMutex> reading(lock_);
        note(name);
      } else {
        std::unique_lock<FairSharedMutex> writing(lock_);
        note(name);
      }
    });
    while (thread == 0) std::this_thread::yield();
    waitsOrHadIt(thread, name);
  }
  std::vector<std::string> order() {
    for (auto& t : threads_) t.join();
    threads_.clear();
    std::lock_guard<std::mutex> guard(mutex_);
    return order_;
  }

 private:
  void note(const std::string& name) {
    std::lock_guard<std::mutex> guard(mutex_);
    order_.push_back(name);
  }
  bool had(const std::string& name) {
    std::lock_guard<std::mutex> guard(mutex_);
    return std::find(order_.begin(), order_.end(), name) != order_.end();
  }
  // The thread does nothing but come to the lock: once it sleeps, it waits for it.
  void waitsOrHadIt(pid_t thread, const std::string& name) {
    const std::string stat = "/proc/self/task/" + std::to_string(thread) + "/stat";
    for (;;) {
      if (had(name)) return;
      std::ifstream in(stat);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The state follows the name, which is in parentheses.
      size_t end = text.rfind(')');
      if (end == std::string::npos || end + 2 >= text.size()) return;  // it ended
      if (text[end + 2] == 'S') return;
      std::this_thread::yield();
    }
  }

  FairSharedMutex& lock_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::vector<std::string> order_;
};

TEST(FairSharedMutexTest, ReadersWaitingWhenAWriterLetsGoGoBeforeTheNextWriter) {
  FairSharedMutex lock;
  lock.lock();
  Turns turns(lock);
  turns.comes("second writer", false);
  turns.comes("reader", true);
  turns.comes("third writer", false);
  turns.comes("another reader", true);
  lock.unlock();
  std::vector<std::string> order = turns.order();
  ASSERT_EQ(4u, order.size());
  // Both readers first, in whichever order; then the writers.
  EXPECT_NE(order[0].find("reader"), std::string::npos) << order[0];
  EXPECT_NE(order[1].find("reader"), std::string::npos) << order[1];
}

TEST(FairSharedMutexTest, AWriterWaitingGoesBeforeTheReadersThatComeAfterIt) {
  FairSharedMutex lock;
  lock.lock_shared();
  Turns turns(lock);
  turns.comes("writer", false);
  turns.comes("later reader", true);
  lock.unlock_shared();
  EXPECT_EQ((std::vector<std::string>{"writer", "later reader"}), turns.order());
}

TEST(FairSharedMutexTest, ReadersShareItWhileNoWriterWaits) {
  FairSharedMutex lock;
  lock.lock_shared();
  Turns turns(lock);
  turns.comes("reader", true);
  // In while the first reader still holds it.
  EXPECT_EQ(std::vector<std::string>{"reader"}, turns.order());
  lock.unlock_shared();
}

}  // namespace
}  // namespace zept::server::testing
