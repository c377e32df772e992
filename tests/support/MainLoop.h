// Drives the main run loop from a test running on the main thread, on a virtual clock.
//
//   auto clock = MainLoop::install();        // fresh virtual process clock
//   ... schedule timers, post work from threads ...
//   MainLoop::advance(0.5);                  // 0.5 s of virtual time, timers firing on time
//   EXPECT_TRUE(MainLoop::runUntil([&] { return done; }));   // wait for other threads
//
// The clock stands still while a request to a real server is on its way: before each move,
// advance and jump wait in real time, running the loop, until the HTTP engine has no request in
// flight (Foundation/WorkInFlight.h), so a reply reaches the app at the virtual time its request
// went out, on an idle machine as under load, and the app's timers never overtake it.  A request
// still on its way after kHoldSeconds of real time is let be, named on stderr, and not waited
// for again.  A test of a server that answers late or never (a timeout on the app's clock, what
// shows while a reply is awaited) lets the clock run on over its requests with a ClockRunsOn.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"

class MainLoop {
 public:
  // Makes a new virtual clock the process clock (and so the main loop's clock) and returns it.
  // It lasts until the process's state restarts (before each test: tests/support/TestMain.cpp).
  static std::shared_ptr<VirtualClock> install(double start = VirtualClock::kDefaultStart);
  // The process clock when it is a virtual one (else installs one).
  static std::shared_ptr<VirtualClock> clock();
  static double now();

  // Runs the main loop in the mode, without waiting and without moving the clock, until a pass
  // handles nothing (bounded, in case work keeps re-queuing itself).  Returns the number of
  // passes that handled something.
  static int pump(std::string_view mode = NSDefaultRunLoopMode);

  // Pumps until the predicate holds, waiting for other threads' work in between, up to
  // `realSeconds` of real time.  The virtual clock does not move.
  static bool runUntil(const std::function<bool()>& predicate, double realSeconds = 10,
                       std::string_view mode = NSDefaultRunLoopMode);

  // Lets `seconds` of virtual time pass with the main loop running in the mode: the clock stops
  // at every timer fire date on the way, so timers (also ones scheduled meanwhile, and the
  // periods of repeating ones) fire at their own times and in order.
  static void advance(double seconds, std::string_view mode = NSDefaultRunLoopMode);
  // Moves the clock in one jump and pumps once: what a loop sees after sleeping through it
  // (due timers fire once each, in fire-date order).
  static void jump(double seconds, std::string_view mode = NSDefaultRunLoopMode);

  // Runs the loop, the clock standing, until no request is on its way (as before a move of the
  // clock): what the requests sent so far bring has been handled, and what it sent in turn.
  static void settle(std::string_view mode = NSDefaultRunLoopMode);

  // The longest real wait for one request before the clock moves on without it.
  static constexpr double kHoldSeconds = 20;

  // While one lives, advance and jump move the clock with requests on their way.
  class ClockRunsOn {
   public:
    ClockRunsOn();
    ~ClockRunsOn();
    ClockRunsOn(const ClockRunsOn&) = delete;
    ClockRunsOn& operator=(const ClockRunsOn&) = delete;
  };
};
