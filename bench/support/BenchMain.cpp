// The main of every Google Benchmark program: runs the benchmarks and ends with a failure when
// any of them reported an error (a short body, a reply that did not parse, a result that
// differs from the one expected), so that a broken benchmark cannot pass for a slow one, or
// when a full run missed an aim (support/Aims.h).  In the short mode each runs for no minimum time.
// What the benchmarks put in the temporary folder goes when the program ends, and they run in an
// app home of their own there (TemporaryFolder.h).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/TemporaryFolder.h"

namespace zeptbench {

namespace {
bool gRepeated = false;
}  // namespace

bool repeated() {
  return gRepeated;
}

bool shortMode() {
  static const bool on = [] {
    const char* v = std::getenv("ZEPT_BENCH_SHORT");
    return v && *v && std::strcmp(v, "0") != 0;
  }();
  return on;
}

int64_t iterations(int64_t full) {
  return shortMode() ? 2 : full;
}
int repetitions(int full) {
  const int n = shortMode() ? 1 : full;
  if (n > 1) gRepeated = true;
  return n;
}
double minTime(double full) {
  return shortMode() ? 1e-9 : full;
}

}  // namespace zeptbench

namespace {

class FailingConsoleReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.error_occurred) failed.push_back(run.benchmark_name() + ": " + run.error_message);
    all.insert(all.end(), runs.begin(), runs.end());
    ConsoleReporter::ReportRuns(runs);
  }
  std::vector<std::string> failed;
  std::vector<Run> all;
};

}  // namespace

int main(int argc, char** argv) {
  if (!zeptbench::keepTemporaryFilesTogether()) {
    std::fprintf(stderr, "benchmark failed: no temporary folder and app home of its own\n");
    return 1;
  }
  std::vector<char*> args(argv, argv + argc);
  for (const char* arg : args) {
    constexpr std::string_view kRepetitions = "--benchmark_repetitions=";
    if (std::string_view(arg).starts_with(kRepetitions) && std::atoi(arg + kRepetitions.size()) > 1)
      zeptbench::gRepeated = true;
  }
  std::string noMinimum = "--benchmark_min_time=0";
  if (zeptbench::shortMode()) args.insert(args.begin() + 1, noMinimum.data());
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  FailingConsoleReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (auto& missed : zeptbench::missedAims(reporter.all)) reporter.failed.push_back(missed);
  for (const auto& f : reporter.failed) std::fprintf(stderr, "benchmark failed: %s\n", f.c_str());
  return reporter.failed.empty() ? 0 : 1;
}
