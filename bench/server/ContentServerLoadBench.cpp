// The local content server under load: 100,000 requests from 16 clients at once, half of them
// on kept connections and half on a new connection each, after a first thousand.  Target: every
// request answered, and the server's memory and threads flat once it is warm.  Aims (support/
// Aims.h): its memory grows by at most 1 MB over the second half of the requests
// (rss_second_half_MB: 20 bytes a request would pass it), and its threads at the end are at most
// its 64 connection threads and its 2 own (server_threads_end).  Every reply answered must have
// the body the demo data calls for, byte for byte (wrongBodies).
//
// The server runs with the request log it runs with by default (10,000 requests) in a full run;
// in the short mode with a log of 200, which the first thousand already fill, and 12,000
// requests, so that the short run too passes the log's limit well before its second half: there
// its memory must not grow by more than 1.5 MB (a log that keeps every request takes some 3.5 MB
// over those 6,000), and in both runs the log must hold its limit's worth of requests and no
// more (wrongLog).
//
//   build/default/bench/server/server_bench
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/ContentServer.h"
#include "server/DemoDataFolder.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/WrongResult.h"

namespace {

// Resident memory of this process in MB.
double residentMB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

size_t threadCount() {
  auto tasks = std::filesystem::directory_iterator("/proc/self/task");
  return size_t(std::distance(begin(tasks), end(tasks)));
}

constexpr const char* kLookup = "/lookup?id=586471234";
constexpr const char* kBanner = "/VEZI/GetBanner.aspx";

// The different bodies the replies of each path had.
using Bodies = std::map<std::string, std::set<std::string>>;

// Sends `count` requests from `clients` threads; the number answered with 200.  Every body of
// a reply answered is added to `bodies` (each thread keeps its own while it sends: a reply is
// compared with the one body its path has had so far).
size_t sendRequests(int port, size_t count, int clients, Bodies& bodies) {
  std::atomic<size_t> next{0}, answered{0};
  std::vector<Bodies> seen(static_cast<size_t>(clients));
  std::vector<std::thread> threads;
  for (int t = 0; t < clients; ++t) {
    threads.emplace_back([&, t] {
      bool keep = t % 2 == 0;
      httplib::Client kept("127.0.0.1", port);
      kept.set_keep_alive(true);
      Bodies& mine = seen[size_t(t)];
      for (size_t i; (i = next++) < count;) {
        const char* path = (i % 3 == 0) ? kLookup : kBanner;
        httplib::Result r = keep ? kept.Get(path) : httplib::Client("127.0.0.1", port).Get(path);
        if (!r || r->status != 200) continue;
        ++answered;
        auto& distinct = mine[path];
        if (distinct.empty() || *distinct.begin() != r->body) distinct.insert(r->body);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (const Bodies& mine : seen)
    for (const auto& [path, distinct] : mine) bodies[path].insert(distinct.begin(), distinct.end());
  return answered;
}

// The replies the demo data calls for: the app store's lookup of the app's own id from the
// data's "appStore", and a keyed request without its key ("std") refused in the envelope.
std::map<std::string, std::string> expectedBodies() {
  std::ifstream in(zept::server::demoDataFolder() / "misc.json");
  const nlohmann::json store =
      nlohmann::json::parse(in, nullptr, false).value("appStore", nlohmann::json());
  const nlohmann::json lookup = {{"resultCount", 1},
                                 {"results",
                                  {{{"trackId", std::stoll(store.value("trackId", "0"))},
                                    {"trackName", store.value("trackName", "")},
                                    {"version", "V" + store.value("version", "")}}}}};
  const nlohmann::json refused = {
      {"ResultBoolean", false}, {"ResultCode", 1}, {"ResultMsg", "缺少参数: std"}};
  return {{kLookup, lookup.dump()}, {kBanner, refused.dump()}};
}

// What is wrong with the request log after `sent` requests: it keeps `limit` of them, no more.
std::string wrongLog(const zept::server::ContentServer& server, size_t limit, size_t sent) {
  const std::vector<zept::server::RecordedRequest> log = server.requests();
  const size_t kept = std::min(limit, sent);
  if (log.size() != kept)
    return "the request log keeps " + std::to_string(log.size()) + " requests after " +
           std::to_string(sent) + " where its limit is " + std::to_string(limit);
  return {};
}

// What is wrong with the bodies the replies had: each path's must all be its expected one.
std::string wrongBodies(const Bodies& bodies) {
  for (const auto& [path, expected] : expectedBodies()) {
    auto it = bodies.find(path);
    if (it == bodies.end()) return std::string("no reply to ") + path;
    for (const std::string& body : it->second)
      if (auto wrong = zeptbench::differingBytes(std::string("a reply to ") + path, expected, body);
          !wrong.empty())
        return wrong + " (the replies had " + std::to_string(it->second.size()) +
               " different bodies)";
  }
  return {};
}

// The request log's limit: the server's own in a full run, one the warm-up passes in the short
// mode.
size_t logLimit() {
  return zeptbench::shortMode() ? 200 : zept::server::ContentServer::Options{}.requestLogLimit;
}

// Its memory's growth over the second half, in MB, beyond which the short mode's run is wrong:
// above the stacks of connection threads begun then (up to some 0.8 MB), far below what a log
// that keeps every request takes.
constexpr double kShortSecondHalfMB = 1.5;

void BM_ServeRequests(benchmark::State& state) {
  const size_t total = size_t(state.range(0));
  size_t answered = 0;
  Bodies bodies;
  std::string wrong;
  for (auto _ : state) {
    zept::server::ContentServer::Options options;
    options.requestLogLimit = logLimit();
    zept::server::ContentServer server(options);
    const double threadsBefore = double(threadCount());
    int port = server.start();
    sendRequests(port, 1000, 16, bodies);
    double warmMB = residentMB();
    size_t warmThreads = threadCount();
    // The requests in two halves, the server's memory taken between them too: once warm it keeps
    // what it has.
    answered = sendRequests(port, total / 2, 16, bodies);
    const double halfMB = residentMB();
    answered += sendRequests(port, total - total / 2, 16, bodies);
    state.counters["answered"] = double(answered);
    state.counters["rss_after_1k_MB"] = warmMB;
    state.counters["rss_half_MB"] = halfMB;
    state.counters["rss_end_MB"] = residentMB();
    state.counters["rss_second_half_MB"] = residentMB() - halfMB;
    state.counters["threads_after_1k"] = double(warmThreads);
    state.counters["threads_end"] = double(threadCount());
    state.counters["server_threads_end"] = double(threadCount()) - threadsBefore;
    state.counters["requests_per_s"] =
        benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    wrong = wrongLog(server, options.requestLogLimit, 1000 + total);
    // The full run holds this as its aim, over many more requests.
    if (wrong.empty() && zeptbench::shortMode() &&
        state.counters["rss_second_half_MB"] > kShortSecondHalfMB)
      wrong = "the server's memory grew by " +
              zeptbench::shownNumber(state.counters["rss_second_half_MB"], 3) +
              " MB over the second half of the requests, past its log's limit";
    server.stop();
  }
  if (answered != total) state.SkipWithError("not every request was answered with 200");
  if (!zeptbench::failOnWrongResult(state, wrong))
    zeptbench::failOnWrongResult(state, wrongBodies(bodies));
}
const zeptbench::Aims kServerAims{
    {"BM_ServeRequests", "rss_second_half_MB", zeptbench::atMost(1)},
    {"BM_ServeRequests", "server_threads_end", zeptbench::atMost(64 + 2)},
};

BENCHMARK(BM_ServeRequests)
    ->Arg(zeptbench::shortMode() ? 12000 : 100000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
