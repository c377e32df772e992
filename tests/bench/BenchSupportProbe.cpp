// Benchmarks that fail as a broken benchmark does, for the tests of the benchmarks' support
// (BenchSupportTest.cpp): one whose first repetition makes the wrong thing, one whose two sides
// differ in its first repetition only, one that is fine, and one that says which app home it
// runs in (its label).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "support/SideBySide.h"
#include "support/WrongResult.h"

namespace {

void BM_WrongInItsFirstRepetition(benchmark::State& state) {
  static int repetition = 0;
  ++repetition;
  for (auto _ : state) benchmark::DoNotOptimize(repetition);
  zeptbench::failOnWrongResult(state,
                               repetition == 1 ? "the first repetition made the wrong thing" : "");
}
BENCHMARK(BM_WrongInItsFirstRepetition)->Iterations(2);

void BM_SidesDifferInTheFirstRepetition(benchmark::State& state) {
  static int repetition = 0;
  ++repetition;
  zeptbench::sideBySide(
      state, [] { return 1; }, [] { return repetition == 1 ? 2 : 1; });
}
BENCHMARK(BM_SidesDifferInTheFirstRepetition)->Iterations(2);

void BM_Fine(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_Fine)->Iterations(2);

void BM_Home(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
  const char* home = std::getenv("ZEPT_HOME");
  state.SetLabel(std::string("home=") + (home ? home : "(none)") + "|");
}
BENCHMARK(BM_Home)->Iterations(1);

}  // namespace
