// A server handler that holds every request until the test lets it go, counting how many are
// inside at once: a concurrency limit is read from that count, and no test sleeps hoping the
// requests overlapped.
// The handler runs on the server's threads; the rest on the test's.  When the object goes, the
// requests still held (and any that arrive later) are let go.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "EngineTestSupport.h"
#include "support/TestHTTPServer.h"

namespace enginetest {

class HeldHandlers {
 public:
  HeldHandlers() = default;
  HeldHandlers(const HeldHandlers&) = delete;
  HeldHandlers& operator=(const HeldHandlers&) = delete;
  ~HeldHandlers() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->open = true;
    state_->changed.notify_all();
  }

  testsupport::TestHTTPServer::Handler handler() {
    return [state = state_](const testsupport::TestHTTPRequest&) {
      std::unique_lock<std::mutex> lock(state->mutex);
      state->peak = std::max(state->peak, ++state->inside);
      state->changed.wait(lock, [&] { return state->open || state->permits > 0; });
      if (!state->open) --state->permits;
      --state->inside;
      ++state->finished;
      return testsupport::TestHTTPReply::text("done");
    };
  }

  // Lets `total` requests through one at a time: before each, waits (running the main loop)
  // until the ones let go so far have left and as many as `limit` (or all that are left) are
  // inside.  False, with the reason recorded, when that state is never reached.
  bool letThroughOneAtATime(int total, int limit) {
    for (int released = 0; released < total; ++released) {
      int expected = std::min(limit, total - released);
      if (!runMainLoopUntil([&] { return finished() == released && inside() == expected; }, 10)) {
        ADD_FAILURE() << "after " << released << " let go: " << inside() << " inside, "
                      << finished() << " finished; expected " << expected << " inside";
        return false;
      }
      std::lock_guard<std::mutex> lock(state_->mutex);
      ++state_->permits;
      state_->changed.notify_all();
    }
    return true;
  }

  int inside() const { return read(&State::inside); }
  int finished() const { return read(&State::finished); }
  // The most requests ever inside at once.
  int peak() const { return read(&State::peak); }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0, finished = 0, peak = 0, permits = 0;
    bool open = false;
  };
  int read(int State::*field) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return (*state_).*field;
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace enginetest
