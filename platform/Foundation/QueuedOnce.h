// The "queued" flag of a long-lived object that hands a run loop one piece of work at a time (a
// layout pass, a redraw, an indicator brought in line): set when the work is queued, clear again
// when it runs, and also when it is dropped unrun.  A restart of the process's state empties the
// main loop's queue (ProcessState), possibly after another step of the same restart queued the
// work: a flag cleared only by the work itself would then stay set for good, and nothing would be
// queued again.
//
// What callers rely on:
// - take(work) answers the work wrapped for queueing when none of this flag's waits, else an
//   empty function: queue what it answers, drop it to give up.
// - The flag clears as the wrapped work begins (a request made while it runs queues another),
//   or when the last copy of the wrapped work is destroyed unrun.
// - The wrapped work may outlive the flag's owner: it never touches the owner's memory.
// Any thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class QueuedOnce {
 public:
  std::function<void()> take(std::function<void()> work) {
    if (queued_->exchange(true)) return {};
    return [ticket = std::make_shared<Ticket>(queued_), work = std::move(work)] {
      ticket->ran = true;
      ticket->flag->store(false);
      work();
    };
  }
  bool isQueued() const { return queued_->load(); }

 private:
  struct Ticket {
    explicit Ticket(std::shared_ptr<std::atomic<bool>> f) : flag(std::move(f)) {}
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket() {
      if (!ran) flag->store(false);
    }
    std::shared_ptr<std::atomic<bool>> flag;
    bool ran = false;
  };

  std::shared_ptr<std::atomic<bool>> queued_ = std::make_shared<std::atomic<bool>>(false);
};
