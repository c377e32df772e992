#include "support/MainLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "Foundation/ProcessState.h"
#include "Foundation/WorkInFlight.h"

namespace {

// Keeps a test that re-queues work forever from hanging the pump.
constexpr int kMaxPumpPasses = 100000;
// And the hold before a move of the clock.
constexpr int kMaxSettlingPasses = 1000;

double steadyNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ClockRunsOn's now living.
std::atomic<int> clockRunsOn{0};

// The requests waited for kHoldSeconds already, until the process's state restarts.
std::vector<WorkInFlight::Piece>& letBe() {
  static ProcessState::Slot<std::vector<WorkInFlight::Piece>> pieces;
  return *pieces;
}

// What is in flight now and still waited for.
std::vector<WorkInFlight::Piece> awaited(bool describe) {
  auto pieces = WorkInFlight::list(describe);
  auto& given = letBe();
  std::erase_if(pieces, [&](const WorkInFlight::Piece& piece) {
    return std::any_of(given.begin(), given.end(), [&](const WorkInFlight::Piece& old) {
      return WorkInFlight::same(old, piece);
    });
  });
  return pieces;
}

// Before the clock moves: the replies on their way arrive, and what they start in turn.
void holdForRequests(std::string_view mode) {
  if (clockRunsOn.load() > 0) return;
  auto loop = NSRunLoop::mainRunLoop();
  double deadline = 0;
  // Passes that found nothing in flight and still handled something (bounded, in case work keeps
  // re-queuing itself).
  int settling = 0;
  for (;;) {
    // A request's callbacks are on the main loop's queue before it counts as finished: what was
    // on its way at the look has been handled once a pump after it handles nothing.
    bool none = awaited(false).empty();
    int handled = MainLoop::pump(mode);
    if (none) {
      if (handled == 0 || ++settling >= kMaxSettlingPasses) return;
      continue;
    }
    settling = 0;
    double now = steadyNow();
    if (deadline == 0) {
      deadline = now + MainLoop::kHoldSeconds;
    } else if (now >= deadline) {
      for (auto& piece : awaited(true)) {
        std::fprintf(stderr,
                     "MainLoop: the virtual clock moves on with a request on its way for %g s: "
                     "%s (a test that means it says so with MainLoop::ClockRunsOn)\n",
                     MainLoop::kHoldSeconds, piece.what.c_str());
        letBe().push_back(std::move(piece));
      }
      continue;
    }
    // Woken by the reply's hand-over to the main thread.
    auto result = loop->runInMode(mode, NSRunLoop::kDistantFuture, true, 0.002);
    if (result == CFRunLoopRunResult::Finished)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace

MainLoop::ClockRunsOn::ClockRunsOn() {
  clockRunsOn.fetch_add(1);
}

MainLoop::ClockRunsOn::~ClockRunsOn() {
  clockRunsOn.fetch_sub(1);
}

std::shared_ptr<VirtualClock> MainLoop::install(double start) {
  auto clock = std::make_shared<VirtualClock>(start);
  // The process's clock until the next restart of its state, which puts real time back.
  setProcessClock(clock);
  NSRunLoop::mainRunLoop()->wakeUp();
  return clock;
}

std::shared_ptr<VirtualClock> MainLoop::clock() {
  if (auto installed = std::dynamic_pointer_cast<VirtualClock>(processClock())) return installed;
  return install();
}

double MainLoop::now() {
  return clock()->now();
}

int MainLoop::pump(std::string_view mode) {
  clock();
  auto loop = NSRunLoop::mainRunLoop();
  int handled = 0;
  while (handled < kMaxPumpPasses &&
         loop->runInMode(mode, 0, true) == CFRunLoopRunResult::HandledSource)
    ++handled;
  return handled;
}

bool MainLoop::runUntil(const std::function<bool()>& predicate, double realSeconds,
                        std::string_view mode) {
  clock();
  auto loop = NSRunLoop::mainRunLoop();
  double deadline = steadyNow() + realSeconds;
  for (;;) {
    pump(mode);
    if (predicate()) return true;
    double left = deadline - steadyNow();
    if (left <= 0) return false;
    // Wait for a wake-up from another thread, but look at the predicate now and then too: it may
    // turn true without anything reaching the loop.
    auto result = loop->runInMode(mode, NSRunLoop::kDistantFuture, true, std::min(left, 0.01));
    if (result == CFRunLoopRunResult::Finished) {
      // Nothing scheduled in the mode: the loop cannot wait, so sleep briefly instead.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

void MainLoop::advance(double seconds, std::string_view mode) {
  auto c = clock();
  auto loop = NSRunLoop::mainRunLoop();
  double end = c->now() + std::max(0.0, seconds);
  pump(mode);
  // A due timer that does not fire (its callback keeps it due) ends the stepping: the clock
  // goes to the end in one move.
  bool stuck = false;
  for (;;) {
    double next = loop->limitDateForMode(mode);
    if (!stuck && next <= c->now()) {
      if (pump(mode) == 0) stuck = true;
      continue;
    }
    double to = stuck ? end : std::min(next, end);
    if (to <= c->now()) break;
    holdForRequests(mode);
    // What the replies did may have changed what is due when.
    if (!stuck && loop->limitDateForMode(mode) != next) continue;
    c->setNow(to);
    pump(mode);
    if (to >= end) break;
  }
  pump(mode);
}

void MainLoop::jump(double seconds, std::string_view mode) {
  auto c = clock();
  if (seconds > 0) holdForRequests(mode);
  c->advance(seconds);
  pump(mode);
}

void MainLoop::settle(std::string_view mode) {
  clock();
  holdForRequests(mode);
}
