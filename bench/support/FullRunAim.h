// The aims benchmarks state (a ratio against their peer, a bound on a figure), held to in a full
// run: a figure over its aim fails the benchmark with a message that gives both.  The short mode
// (scripts/bench-short) runs too little for its figures to mean anything, so there an aim is
// not held to.  Called after the timing, once the figure is a counter of the benchmark.
// Main thread of the benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "support/BenchMode.h"

namespace zeptbench {

// Fails the benchmark when, in a full run, its counter `name` is over `most` (or missing).
inline void holdToAim(benchmark::State& state, const std::string& name, double most) {
  if (shortMode() || state.error_occurred()) return;
  const auto found = state.counters.find(name);
  char message[160];
  if (found == state.counters.end()) {
    std::snprintf(message, sizeof message, "no %s to hold to its aim of at most %g", name.c_str(),
                  most);
    return state.SkipWithError(message);
  }
  const double value = found->second.value;
  if (value <= most) return;
  std::snprintf(message, sizeof message, "%s %.3f misses its aim of at most %g", name.c_str(),
                value, most);
  state.SkipWithError(message);
}

}  // namespace zeptbench
