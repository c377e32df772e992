// A page asked for again and again by the server benchmarks, each request timed, with the CPU
// time it took in the whole process (the servers' threads and the client's), which the machine's
// other load sways less than the time.
#pragma once

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <optional>
#include <string>

#include "support/SideBySide.h"

namespace zeptbench {

// The counter timedGets sets, for the aims.
inline constexpr const char* kProcessCpuMs = "process_cpu_ms";

inline double processCpuMs() {
  return Stamp::now().processCpu * 1e3;
}

// GETs the target once per iteration over one client (a kept connection); the last reply's body,
// or none when a request failed (the benchmark then ends with the error).  The counter
// "process_cpu_ms" is the process's CPU time a request took.
template <class Client>
std::optional<std::string> timedGets(benchmark::State& state, Client& client,
                                     const std::string& target) {
  std::string body;
  const double cpuBefore = processCpuMs();
  for (auto _ : state) {
    auto reply = client.Get(target);
    if (!reply || reply->status != 200) {
      state.SkipWithError(
          ("no answer to " + target + ": " +
           (reply ? std::to_string(reply->status) : httplib::to_string(reply.error())))
              .c_str());
      return std::nullopt;
    }
    body = std::move(reply->body);
  }
  state.counters[kProcessCpuMs] = (processCpuMs() - cpuBefore) / double(state.iterations());
  return body;
}

}  // namespace zeptbench
