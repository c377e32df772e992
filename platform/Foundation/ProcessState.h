// What the platform and the app keep for the life of the process: shared objects made on first
// use and the caches beside them (the main bundle, the configuration, the device's identifier,
// made formatters...).  ProcessState::restart() lets all of it go, so that what comes next finds
// the process as it was at its start.  A host that runs several lives of the app in one process
// (a test program run whole) restarts between them.
//
// One way to say "this lives for the process and is let go on restart": a function-local static
// Slot<T> (a value put back to T() on restart) or, where letting go takes more than that (a
// lock, a view to put away), a function-local static Forgetter.  Either records how to let go
// once per start of the process's state, on its first use in that start, however often it is
// used: a restart re-arms it, and its next use records it again.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

namespace ProcessState {

// Lets go of everything recorded, newest first, then forgets the records: state used again
// afterwards records itself again.  What one step makes again of what another let go (or
// queues behind a queue another emptied) is let go in another round of the same restart; a
// forgetter touching only its own state as it lets go is recorded for the next start.  Main
// thread, with no transfer or timer using the state.
void restart();

// How to let go of one piece of process state.  arm() when the state is made or used (any
// thread); `forget` runs at the next restart, once, and the Forgetter re-arms on its next use.
class Forgetter {
 public:
  explicit Forgetter(std::function<void()> forget) : forget_(std::move(forget)) {}
  Forgetter(const Forgetter&) = delete;
  Forgetter& operator=(const Forgetter&) = delete;

  void arm() {
    if (!armed_.load(std::memory_order_acquire)) record();
  }

 private:
  void record();

  std::function<void()> forget_;
  std::atomic<bool> armed_{false};
};

// A value that lives for one start of the process's state: reaching it arms the slot, a restart
// puts it back to T().  Whoever shares it across threads guards it as before.
template <class T>
class Slot {
 public:
  Slot() = default;
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

  T& operator*() {
    forgetter_.arm();
    return value_;
  }
  T* operator->() { return &**this; }

 private:
  T value_{};
  Forgetter forgetter_{[this] {
    [[maybe_unused]] T old = std::move(value_);  // destroyed after the slot is empty again
    value_ = T();
  }};
};

}  // namespace ProcessState
