// Two steps timed side by side in every iteration of a benchmark, in alternating order, so
// that a change of the machine's load between separate runs cannot sway their ratio.  The
// counters are the ratios of the medians, ours over the peer's: "wall_ratio", "cpu_ratio"
// (the calling thread's CPU time) and "process_cpu_ratio" (all threads', for sides that work on
// threads of their own).  `before(oursNext)` runs untimed before each step (to put
// back what the step used up); it is told which step comes next.  Main thread of the benchmark.
//
// Steps that return a value are checked: the two values of every iteration must be equal
// (operator==), or the benchmark fails, as a side that did less work would look faster.  The
// values are compared and dropped outside the timing.  Where a function `differenceOf(ours,
// peer)` is found for the values (beside their type), the failure's message carries what it
// says of them.  What a step makes too much of to keep for the check (frame after frame of a
// film) it hands to the check as it goes, inside `untimed(...)`: that work's time is taken off
// the step's, and callgrind leaves it out.
//
// Under callgrind each step is a dump of its own, named "ours" or "peer", with the instructions
// of every thread of the process while it ran: scripts/bench-callgrind runs each benchmark of a
// program so and prints the medians of the two sides' instruction counts and their ratio.
#pragma once

#include <benchmark/benchmark.h>

// callgrind's client requests (no-ops outside it); without its header, none.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) ((void)(name))
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "support/WrongResult.h"

namespace zeptbench {

struct Stamp {
  double wall;
  double cpu;
  double processCpu;
  static Stamp now() {
    timespec cpu{}, process{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process);
    return {
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
        double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9,
        double(process.tv_sec) + double(process.tv_nsec) * 1e-9};
  }
};

// The time a step spent in untimed() so far, on the step's thread.
struct UntimedSoFar {
  double wall = 0, cpu = 0, processCpu = 0;
};
inline UntimedSoFar& untimedSoFar() {
  thread_local UntimedSoFar sum;
  return sum;
}

// Runs work of a step's check inside the step, outside its timing.
template <class Work>
void untimed(Work&& work) {
  const bool counting = RUNNING_ON_VALGRIND;
  if (counting) CALLGRIND_TOGGLE_COLLECT;
  const Stamp start = Stamp::now();
  work();
  const Stamp end = Stamp::now();
  if (counting) CALLGRIND_TOGGLE_COLLECT;
  UntimedSoFar& sum = untimedSoFar();
  sum.wall += end.wall - start.wall;
  sum.cpu += end.cpu - start.cpu;
  sum.processCpu += end.processCpu - start.processCpu;
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

template <class Ours, class Peer, class Before>
void sideBySide(benchmark::State& state, Ours ours, Peer peer, Before before) {
  using Result = std::invoke_result_t<Ours&>;
  constexpr bool checked = !std::is_void_v<Result>;
  using Kept = std::conditional_t<checked, Result, char>;
  const bool counting = RUNNING_ON_VALGRIND;
  std::vector<double> ourWall, ourCpu, ourProcess, peerWall, peerCpu, peerProcess;
  bool oursFirst = true;
  for (auto _ : state) {
    std::optional<Kept> results[2];
    for (int turn = 0; turn < 2; ++turn) {
      const bool mine = (turn == 0) == oursFirst;
      before(mine);
      if (counting) CALLGRIND_ZERO_STATS;
      untimedSoFar() = {};
      const Stamp start = Stamp::now();
      if constexpr (checked) {
        if (mine)
          results[0].emplace(ours());
        else
          results[1].emplace(peer());
      } else {
        if (mine)
          ours();
        else
          peer();
      }
      const Stamp end = Stamp::now();
      if (counting) CALLGRIND_DUMP_STATS_AT(mine ? "ours" : "peer");
      const UntimedSoFar left = untimedSoFar();
      (mine ? ourWall : peerWall).push_back(end.wall - start.wall - left.wall);
      (mine ? ourCpu : peerCpu).push_back(end.cpu - start.cpu - left.cpu);
      (mine ? ourProcess : peerProcess)
          .push_back(end.processCpu - start.processCpu - left.processCpu);
    }
    oursFirst = !oursFirst;
    if constexpr (checked) {
      if (!(*results[0] == *results[1])) {
        std::string message = "ours and the peer's results differ";
        if constexpr (requires { differenceOf(*results[0], *results[1]); })
          message += ": " + std::string(differenceOf(*results[0], *results[1]));
        failOnWrongResult(state, message);
        break;
      }
    }
  }
  // A failed run's figures are no figures: its error is what it reports.
  if (state.error_occurred() || ourWall.empty() || peerWall.empty()) return;
  state.counters["wall_ratio"] = median(ourWall) / median(peerWall);
  state.counters["cpu_ratio"] = median(ourCpu) / median(peerCpu);
  state.counters["process_cpu_ratio"] = median(ourProcess) / median(peerProcess);
}

template <class Ours, class Peer>
void sideBySide(benchmark::State& state, Ours ours, Peer peer) {
  sideBySide(state, ours, peer, [](bool) {});
}

}  // namespace zeptbench
