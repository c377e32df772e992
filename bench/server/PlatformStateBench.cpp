// The local platform keeping its state while readers register and sign in.
//
// BM_PlatformChange/<accounts>: the cost of one kept change (a token issued) on a platform that
// already keeps that many registered accounts and tokens in its home.  Target: the same for
// 1,000 accounts as for 10,000 (a change is a line appended, not the whole state rewritten):
// the aim is the time with 10,000 at most 1.5 times the time with 1,000.  After the timing a
// platform started again on the home must know every token issued as the reader's, and every
// kept account's token.
//
// BM_SignInDuringRegistrationFlood/<accounts>: on a platform that keeps that many registered
// accounts, the demo reader's sign-in (the login form over https, then the code's exchange for
// a token, a new connection each) timed alone (quiet_ms, the median), then while eight threads
// register new accounts on the mobile site as fast as they can (flood_ms; registrations counts
// theirs).  Target: flood_ms within twice quiet_ms (the aim: ratio at most 2).  The
// registrations hash their passwords on every core, so the figure also holds the machine's load.
// After the timing a platform started again on the home must know every sign-in's token as the
// reader's and hold exactly the accounts the site said it registered.
//
//   build/default/bench/server/platform_state_bench
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "PlatformSignIn.h"
#include "server/PlatformServer.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/TestHTTPServer.h"
#include "support/WrongResult.h"

namespace {

using Clock = std::chrono::steady_clock;

// A home of the benchmark's own, removed when it goes.
struct BenchHome {
  BenchHome()
      : path(std::filesystem::temp_directory_path() /
             ("zept-platform-bench-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~BenchHome() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

// A kept state of `accounts` registered accounts, each with a token, as a platform writes it.
void writeState(const std::filesystem::path& home, int accounts) {
  nlohmann::json state = {{"accounts", nlohmann::json::array()},
                          {"tokens", nlohmann::json::array()}};
  const int64_t later = std::time(nullptr) + 86400;
  for (int i = 0; i < accounts; ++i) {
    const int64_t id = 3200000000 + i;
    const std::string name = "bench" + std::to_string(i);
    state["accounts"].push_back({{"id", id},
                                 {"login", name + "@zept.example"},
                                 {"password_salt", "00112233445566778899aabbccddeeff"},
                                 {"password_hash", std::string(64, 'a')},
                                 {"screen_name", name},
                                 {"name", name},
                                 {"gender", "n"},
                                 {"location", ""},
                                 {"description", ""}});
    state["tokens"].push_back({{"token", "2.00tbench" + std::to_string(i)},
                               {"user", id},
                               {"state", "valid"},
                               {"expires", later}});
  }
  std::ofstream(home / "state.json") << state.dump();
}

using zeptbench::kPlatformReader;
using zeptbench::securePlatformOptions;

// What is wrong with what a platform started again on the home knows: each of the tokens
// issued is the reader's, and each of the kept state's `accounts` accounts has its token.
std::string wrongKeptTokens(const std::filesystem::path& home, int accounts,
                            const std::vector<std::string>& issued) {
  auto options = securePlatformOptions();
  options.homeDir = home;
  zept::server::PlatformServer again(options);
  for (size_t i = 0; i < issued.size(); ++i)
    if (!again.tokenBelongsTo(kPlatformReader, issued[i]))
      return "token " + std::to_string(i) + " of " + std::to_string(issued.size()) +
             " is not the reader's after a start again";
  for (int i = 0; i < accounts; ++i)
    if (!again.tokenBelongsTo(3200000000 + i, "2.00tbench" + std::to_string(i)))
      return "account " + std::to_string(i) + " of the kept state lost its token";
  return {};
}

void BM_PlatformChange(benchmark::State& state) {
  BenchHome home;
  writeState(home.path, int(state.range(0)));
  std::vector<std::string> issued;
  issued.reserve(size_t(state.max_iterations));
  {
    auto options = securePlatformOptions();
    options.homeDir = home.path;
    zept::server::PlatformServer server(options);
    for (auto _ : state) issued.push_back(server.issueToken(kPlatformReader));
  }
  state.counters["accounts"] = double(state.range(0));
  zeptbench::failOnWrongResult(state, wrongKeptTokens(home.path, int(state.range(0)), issued));
}
BENCHMARK(BM_PlatformChange)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(zeptbench::iterations(2000))
    ->Unit(benchmark::kMicrosecond);

// The demo reader signs in: the form, then the exchange; the milliseconds it took, or -1.  The
// token it was given goes to `tokens`.
double signInMilliseconds(int port, std::vector<std::string>& tokens) {
  const auto start = Clock::now();
  std::string token = zeptbench::readerSignIn(port);
  if (token.empty()) return -1;
  tokens.push_back(std::move(token));
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double medianSignIn(int port, int count, std::vector<std::string>& tokens) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    double ms = signInMilliseconds(port, tokens);
    if (ms < 0) return -1;
    times.push_back(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// What is wrong with what a platform started again on the home knows after the flood: every
// sign-in's token is the reader's, and the accounts registered on the mobile site are exactly
// those the site said it registered (each named by its address's local part), beside the kept
// state's `accounts` with their tokens.
std::string wrongAfterFlood(const std::filesystem::path& home, int accounts,
                            const std::vector<std::string>& tokens,
                            std::vector<std::string> registered) {
  if (auto wrong = wrongKeptTokens(home, accounts, tokens); !wrong.empty()) return wrong;
  auto options = securePlatformOptions();
  options.homeDir = home;
  zept::server::PlatformServer again(options);
  std::vector<std::string> flooded;
  again.tellAccountsTo([&](const zept::server::PlatformAccount& account) {
    if (account.name.starts_with("flood")) flooded.push_back(account.name);
  });
  std::sort(flooded.begin(), flooded.end());
  std::sort(registered.begin(), registered.end());
  return zeptbench::differingItems("registered accounts named flood*", registered, flooded,
                                   [](const std::string& name) { return name; });
}

void BM_SignInDuringRegistrationFlood(benchmark::State& state) {
  const int signIns = int(zeptbench::iterations(40));
  for (auto _ : state) {
    BenchHome home;
    writeState(home.path, int(state.range(0)));
    auto options = securePlatformOptions();
    options.homeDir = home.path;
    // Let go of before the check below starts another platform on the home, which it holds.
    auto server = std::make_unique<zept::server::PlatformServer>(options);
    const int port = server->start(), site = server->startSite();
    std::vector<std::string> tokens;
    const double quiet = medianSignIn(port, signIns, tokens);
    std::atomic<bool> stop{false};
    std::atomic<int> registered{0};
    std::vector<std::thread> flood;
    // The names of the accounts each thread was told it registered.
    std::vector<std::vector<std::string>> names(8);
    for (int t = 0; t < 8; ++t) {
      flood.emplace_back([&, t] {
        httplib::Client client("127.0.0.1", site);
        client.set_keep_alive(true);
        for (int i = 0; !stop; ++i) {
          const std::string name = "flood" + std::to_string(t) + "-" + std::to_string(i);
          auto res = client.Post(
              "/prog/wapsite/sso/register.php",
              httplib::Params{{"email", name + "@zept.example"}, {"password", "flood-pass"}});
          if (res && res->body.find("注册成功") != std::string::npos) {
            ++registered;
            names[size_t(t)].push_back(name);
          }
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the flood under way
    const double flooded = medianSignIn(port, signIns, tokens);
    stop = true;
    for (auto& t : flood) t.join();
    if (quiet < 0 || flooded < 0) {
      state.SkipWithError("a sign-in failed");
      return;
    }
    server.reset();
    std::vector<std::string> registeredNames;
    for (const auto& mine : names)
      registeredNames.insert(registeredNames.end(), mine.begin(), mine.end());
    if (zeptbench::failOnWrongResult(
            state, wrongAfterFlood(home.path, int(state.range(0)), tokens, registeredNames)))
      return;
    state.counters["quiet_ms"] = quiet;
    state.counters["flood_ms"] = flooded;
    state.counters["ratio"] = flooded / quiet;
    state.counters["registrations"] = registered.load();
    state.counters["accounts"] = double(state.range(0));
  }
}
const zeptbench::Aims kPlatformAims{
    {"BM_PlatformChange/10000", zeptbench::kTimeMs, zeptbench::atMost(1.5),
     "BM_PlatformChange/1000"},
    {"BM_SignInDuringRegistrationFlood", "ratio", zeptbench::atMost(2)},
};

BENCHMARK(BM_SignInDuringRegistrationFlood)
    ->Arg(0)
    ->Arg(5000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
