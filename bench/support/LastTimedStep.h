// Tells a benchmark's step whether it is the last one timed, so that what that step makes can
// be kept and held, after the timing, to what it should be, while every other step lets go of
// what it made as it always did: a step that kept what it made would time another footprint
// (a page of rows kept alive while the next is made) than the work it stands for.  The last
// step's figure is one of many, so the medians do not see the difference.  Main thread of the
// benchmark.
#pragma once

#include <benchmark/benchmark.h>

namespace zeptbench {

class LastTimedStep {
 public:
  // The steps of a benchmark that runs one step of this kind an iteration.
  explicit LastTimedStep(const benchmark::State& state) : steps_(state.max_iterations) {}

  // Counts a step; true for the last.
  bool next() { return ++taken_ == steps_; }

 private:
  benchmark::IterationCount steps_;
  benchmark::IterationCount taken_ = 0;
};

}  // namespace zeptbench
