// The aims of a benchmark program (a ratio against its peer, a time, a share of the CPU), stated
// beside the benchmarks they judge and held against the figures of a full run when it ends:
// BenchMain fails the program for an aim missed, naming the figure and the aim.  A benchmark of
// several repetitions is judged by its median over them; one with arguments by each instance.
// The short mode (ZEPT_BENCH_SHORT) judges none: its numbers mean nothing.  An aim of a
// benchmark that did not run (a filter left it out, or it failed) is not judged.
//
//   const zeptbench::Aims kCompositeAims{
//       {"BM_CompositeWindowCold", "wall_ratio", zeptbench::atMost(1.3)},
//   };
//
// Registered before main (static initialisers); read on the main thread after the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/BenchMode.h"
#include "support/WrongResult.h"

namespace zeptbench {

struct Bound {
  bool atMost = true;
  double value = 0;
};
inline Bound atMost(double value) {
  return {true, value};
}
inline Bound atLeast(double value) {
  return {false, value};
}

// The figure named "time_ms": a run's real time per iteration (its manual time where it sets
// one), in milliseconds whatever unit it prints in; "cpu_ms" the same of its CPU time (the
// benchmark's thread's), which another process's load sways less.
inline constexpr const char* kTimeMs = "time_ms";
inline constexpr const char* kCpuMs = "cpu_ms";

struct Aim {
  // The benchmark's function name (every instance of it), or one instance with its arguments
  // ("BM_PlatformChange/10000").
  std::string benchmark;
  // A counter of the run, kTimeMs or kCpuMs.
  std::string figure;
  Bound bound;
  // When set, the aim is for the ratio of the figure to the same figure of this other instance
  // (its time beside a peer timed as a benchmark of its own).
  std::string over = {};
};

inline std::vector<Aim>& registeredAims() {
  static std::vector<Aim> all;
  return all;
}

// Registers its aims when made (a constant beside the benchmarks).
struct Aims {
  Aims(std::initializer_list<Aim> list) {
    for (const Aim& aim : list) registeredAims().push_back(aim);
  }
};

namespace aimdetail {

using Run = benchmark::BenchmarkReporter::Run;

// An instance's name without what the library adds (iterations, repetitions, time kind).
inline std::string instanceName(const Run& run) {
  return run.run_name.args.empty() ? run.run_name.function_name
                                   : run.run_name.function_name + "/" + run.run_name.args;
}

inline std::optional<double> figureOf(const Run& run, const std::string& figure) {
  if (figure == kTimeMs)
    return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
  if (figure == kCpuMs)
    return run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
  auto it = run.counters.find(figure);
  if (it == run.counters.end()) return std::nullopt;
  return it->second.value;
}

}  // namespace aimdetail

// What the runs miss of the aims: one line for each aim missed; none in the short mode.
inline std::vector<std::string> missedAims(const std::vector<aimdetail::Run>& runs) {
  using aimdetail::Run;
  std::vector<std::string> missed;
  if (shortMode()) return missed;
  // The run that stands for each instance: its median over repetitions, else its one run.
  std::map<std::string, const Run*> judged;
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
    if (median || single) judged[aimdetail::instanceName(run)] = &run;
  }
  for (const Aim& aim : registeredAims()) {
    const Run* other = nullptr;
    if (!aim.over.empty()) {
      auto it = judged.find(aim.over);
      if (it == judged.end()) continue;
      other = it->second;
    }
    for (const auto& [name, run] : judged) {
      if (name != aim.benchmark && run->run_name.function_name != aim.benchmark) continue;
      std::optional<double> figure = aimdetail::figureOf(*run, aim.figure);
      std::string what = aim.figure;
      if (figure && other) {
        std::optional<double> below = aimdetail::figureOf(*other, aim.figure);
        figure = below && *below > 0 ? std::optional<double>(*figure / *below) : std::nullopt;
        what += " over " + aim.over + "'s";
      }
      if (!figure) {
        missed.push_back(name + ": no figure " + what + " to hold against its aim");
        continue;
      }
      const bool met = aim.bound.atMost ? *figure <= aim.bound.value : *figure >= aim.bound.value;
      if (!met)
        missed.push_back(name + ": " + what + " = " + shownNumber(*figure, 4) +
                         " misses its aim of at " + (aim.bound.atMost ? "most " : "least ") +
                         shownNumber(aim.bound.value, 4));
    }
  }
  return missed;
}

}  // namespace zeptbench
