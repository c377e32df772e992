#include "Foundation/ProcessState.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// One record: how to let go, and whether the forgetter recorded itself again while it let go
// (its own state touched on the way, which belongs to the next start).
struct Record {
  std::function<void()> forget;
  bool byItself = false;
};

std::mutex& processStateLock() {
  static std::mutex m;
  return m;
}

std::vector<Record>& records() {
  static std::vector<Record> list;
  return list;
}

// The forgetter letting go on this thread now, if any.
thread_local const ProcessState::Forgetter* tForgetting = nullptr;

}  // namespace

void ProcessState::Forgetter::record() {
  std::lock_guard<std::mutex> guard(processStateLock());
  // Under the lock: two threads arming at once record one forgetter between them.
  if (armed_.exchange(true)) return;
  records().push_back({[this] {
                         // Disarmed first: state the forgetter makes again belongs to the next
                         // start.
                         armed_.store(false, std::memory_order_release);
                         const Forgetter* outer = tForgetting;
                         tForgetting = this;
                         forget_();
                         tForgetting = outer;
                       },
                       tForgetting == this});
}

void ProcessState::restart() {
  // A step may make again state that another step let go before it, or queue work behind a
  // queue already emptied: while a round records anything but a forgetter's own state, the
  // records go round again, so that the next start finds nothing of this one.
  constexpr int kMostRounds = 8;
  for (int round = 0; round < kMostRounds; ++round) {
    std::vector<Record> list;
    {
      std::lock_guard<std::mutex> guard(processStateLock());
      bool madeAgain = std::any_of(records().begin(), records().end(),
                                   [](const Record& r) { return !r.byItself; });
      if (round > 0 && !madeAgain) return;
      list.swap(records());
    }
    // Outside the lock: letting go of one object may make or forget another.
    for (auto it = list.rbegin(); it != list.rend(); ++it) it->forget();
  }
  std::fprintf(stderr, "ProcessState: a restart still made state again after %d rounds\n",
               kMostRounds);
}
