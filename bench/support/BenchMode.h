// How long a benchmark runs.  The full run is the default; ZEPT_BENCH_SHORT=1 (as scripts/test
// sets it) asks for the short mode: every benchmark once or a few times, so that one that
// breaks fails the build's checks while its numbers mean nothing.  Read when the benchmarks
// register, before main, so it is the environment's and not a flag's.
#pragma once

#include <cstdint>

namespace zeptbench {

bool shortMode();

// `full` in a full run; a few in the short mode.
int64_t iterations(int64_t full);
int repetitions(int full);
double minTime(double full);

// Whether a benchmark of this program may run several repetitions: the command line asked for
// them (--benchmark_repetitions), or a benchmark's registration did (repetitions() above).
bool repeated();

}  // namespace zeptbench
