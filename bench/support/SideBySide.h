// Two steps timed side by side in every iteration of a benchmark, in alternating order, so
// that a change of the machine's load between separate runs cannot sway their ratio.  The
// counters are the ratios of the medians, ours over the peer's: "wall_ratio" and "cpu_ratio"
// (the calling thread's CPU time).  `before(oursNext)` runs untimed before each step (to put
// back what the step used up); it is told which step comes next.  Main thread of the benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace zeptbench {

struct Stamp {
  double wall;
  double cpu;
  static Stamp now() {
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return {
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
        double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9};
  }
};

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

template <class Ours, class Peer, class Before>
void sideBySide(benchmark::State& state, Ours ours, Peer peer, Before before) {
  std::vector<double> ourWall, ourCpu, peerWall, peerCpu;
  bool oursFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool mine = (turn == 0) == oursFirst;
      before(mine);
      const Stamp start = Stamp::now();
      if (mine)
        ours();
      else
        peer();
      const Stamp end = Stamp::now();
      (mine ? ourWall : peerWall).push_back(end.wall - start.wall);
      (mine ? ourCpu : peerCpu).push_back(end.cpu - start.cpu);
    }
    oursFirst = !oursFirst;
  }
  if (ourWall.empty() || peerWall.empty()) return;
  state.counters["wall_ratio"] = median(ourWall) / median(peerWall);
  state.counters["cpu_ratio"] = median(ourCpu) / median(peerCpu);
}

template <class Ours, class Peer>
void sideBySide(benchmark::State& state, Ours ours, Peer peer) {
  sideBySide(state, ours, peer, [](bool) {});
}

}  // namespace zeptbench
