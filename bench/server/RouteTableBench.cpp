// Every route of both servers' route tables, asked with the largest input its bounds allow (as
// tests/server/RouteTableTest.cpp asks them), in a world of 5,000 readers' posts and in one of
// 50,000 (support/PostedWorld.h: the posts on the status wall, a comment on every tenth and
// twice as many on the first post).  The short mode (ZEPT_BENCH_SHORT) builds worlds of 500 and
// 5,000.
//
// BM_Route:<server>_<method>_<path>[_(cursors|page)]: the route asked in the small world and then
// in the large one, by turns, each request's CPU time in the whole process (the servers' threads
// and the client's) taken apart: the median of each world's (small_cpu_ms, large_cpu_ms), the
// large world's beyond twice the small one's (beyond_ms) and the bytes of the large world's
// answer.  Aims: beyond_ms at most 1 for every route but the search, which reads each text its
// cursor leaves by design (its table entry says so): its figures are for the record (with 50,000
// posts it reads 45,000 more texts than with 5,000: beyond_ms 6 to 7).  A route that passes over
// its page's statuses in a larger world costs a little more for their places in memory alone (a
// subscribed feed's page 51, beyond_ms 0.3), and one read beside the machine's other load up to
// half a millisecond more now and then: the aim leaves room for both.  Writes come last, as
// they change the worlds.
//
// The answers that the bounds shape are checked in the large world against a plain computation
// from every status the server holds (DemoData::everyStatus, one by one), in the short mode too:
// the counts of 256 channel ids, the status wall's first (the newest 200, newest first), the first
// page of a subscribed feed of the same channels (its 20 statuses, its total counted to 1,000), the
// platform's counts of the newest 200 posts (each once, its comments as the world wrote them),
// and a video page (the title of the first status linking it).  A route whose answer is wrong fails
// the benchmark.
//
//   build/default/bench/server/route_table_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "TimedGets.h"
#include "server/ContentService.h"
#include "server/DemoData.h"
#include "server/ServiceReplies.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/RouteAsking.h"
#include "support/WrongResult.h"

namespace {

using Json = nlohmann::json;
using testsupport::AskedRoute;
using testsupport::RouteWorld;
using zept::server::DemoStatus;

RouteWorld& world(bool large) {
  const int posts = zeptbench::shortMode() ? 500 : 5000;
  static RouteWorld small(posts, "bench-small");
  static RouteWorld larger(posts * 10, "bench-large");
  return large ? larger : small;
}

// The channel numbers and sub-channel ids a status is listed under, by hand: its own and, for a
// sub-channel, its channel's.
std::set<std::string> listedUnder(const zept::server::DemoData& data, const DemoStatus& s) {
  std::set<std::string> ids(s.channels.begin(), s.channels.end());
  for (const auto& channel : data.channels())
    for (const std::string& sub : channel.subIds)
      if (ids.count(sub)) ids.insert(std::to_string(channel.id));
  return ids;
}

// Every status on one of the lists of `channels`, newest first, each once, looked at one by one.
std::vector<int64_t> onLists(const zept::server::DemoData& data,
                             const std::set<std::string>& channels) {
  std::vector<int64_t> eids;
  for (const DemoStatus* s : data.everyStatus()) {
    if (s->product) continue;
    for (const std::string& id : listedUnder(data, *s)) {
      if (!channels.count(id)) continue;
      eids.push_back(s->eid);
      break;
    }
  }
  std::sort(eids.begin(), eids.end(), std::greater<>());
  return eids;
}

std::vector<int64_t> idsOf(const Json& list, const char* key) {
  std::vector<int64_t> ids;
  if (!list.is_array()) return ids;
  for (const Json& entry : list)
    if (entry.is_object() && entry.contains(key)) ids.push_back(entry[key].get<int64_t>());
  return ids;
}

std::string shown(int64_t id) {
  return std::to_string(id);
}

// What is wrong with a route's answer in `w`, for the routes the bounds shape; empty for the rest.
std::string wrongAnswer(RouteWorld& w, const AskedRoute& asked, const std::string& body) {
  const zept::server::DemoData& data = w.content().data();
  const Json answer = Json::parse(body, nullptr, false);
  const std::string& path = asked.entry.path;
  if (!asked.platform && path == "/channels/countinfo.aspx") {
    // The channels the request named (the wall first, then every channel's ids in turn).
    std::set<std::string> named;
    for (const auto& input : asked.entry.inputs)
      if (input.name == "channel_ids")
        for (const std::string& id : zept::server::split(w.valueOf(input), ",")) named.insert(id);
    std::vector<int64_t> all = onLists(data, named);
    all.resize(std::min<size_t>(all.size(), zept::server::ContentService::kCountsAPage));
    return zeptbench::differingItems("the counts' statuses", all, idsOf(answer["CountInfo"], "id"),
                                     shown);
  }
  if (!asked.platform && path == "/channels/feed.aspx" &&
      asked.variant == AskedRoute::Variant::Cursors) {
    std::set<std::string> named;
    for (const auto& input : asked.entry.inputs)
      if (input.name == "channel_ids")
        for (const std::string& id : zept::server::split(w.valueOf(input), ",")) named.insert(id);
    const std::vector<int64_t> all = onLists(data, named);
    const std::vector<int64_t> page(all.begin(), all.begin() + std::min<size_t>(20, all.size()));
    if (auto wrong = zeptbench::differingItems("the feed's page", page,
                                               idsOf(answer["statuses"], "eid"), shown);
        !wrong.empty())
      return wrong;
    const size_t total = std::min(all.size(), zept::server::ContentService::kMostJoinedCounted);
    if (answer.value("total_number", size_t{0}) != total)
      return "total_number " + answer["total_number"].dump() + " where " + std::to_string(total) +
             " was due";
    return {};
  }
  if (asked.platform && path == "/2/statuses/count.json") {
    // The newest 200 posts, each once, with their comments as the world wrote them: one on
    // every tenth post and two for every ten posts on the first.
    const int64_t posts = w.posted.lastPost - w.posted.firstPost + 1;
    std::map<int64_t, int64_t> comments;  // by platform id
    for (int64_t i = 0; i < 200 && i < posts; ++i) {
      const int64_t n = posts - 1 - i;
      const DemoStatus* s = data.statusByEid(w.posted.firstPost + n);
      if (!s) return "no post " + std::to_string(w.posted.firstPost + n);
      comments[s->id] =
          (n % 10 == 0 && n / 10 < posts / 10 ? 1 : 0) + (n == 0 ? 2 * (posts / 10) : 0);
    }
    std::map<int64_t, int64_t> answered;
    if (answer.is_array())
      for (const Json& entry : answer)
        if (entry.is_object() &&
            answered.emplace(entry.value("id", int64_t{0}), entry.value("comments", int64_t{-1}))
                    .second == false)
          return "status " + entry["id"].dump() + " counted twice";
    if (answered != comments)
      return "the counts of " + std::to_string(answered.size()) + " statuses differ from the " +
             std::to_string(comments.size()) + " posts' counted by hand";
    return {};
  }
  if (!asked.platform && path == "/video/{video}.html") {
    const DemoStatus* first = nullptr;
    for (const DemoStatus* s : data.everyStatus()) {
      const size_t at = s->text.find("/video/");
      if (at != std::string::npos) {
        first = s;
        break;
      }
    }
    if (!first) return "no video status in the data";
    const std::string title = first->text.substr(0, first->text.find(" 观看："));
    if (body.find(title) == std::string::npos)
      return "the page does not show the title \"" + title + "\"";
    return {};
  }
  return {};
}

// Each iteration asks the route in the small world and then in the large one, each request's
// process CPU time taken apart, so that both see the machine alike.
void BM_Route(benchmark::State& state, AskedRoute asked) {
  RouteWorld* worlds[2] = {&world(false), &world(true)};
  std::vector<double> times[2];
  testsupport::Answer answers[2];
  for (auto _ : state) {
    for (int w = 0; w < 2; ++w) {
      const double before = zeptbench::processCpuMs();
      answers[w] = worlds[w]->ask(asked);
      times[w].push_back(zeptbench::processCpuMs() - before);
    }
  }
  double median[2];
  for (int w = 0; w < 2; ++w) {
    std::sort(times[w].begin(), times[w].end());
    median[w] = times[w][times[w].size() / 2];
  }
  state.counters["small_cpu_ms"] = median[0];
  state.counters["large_cpu_ms"] = median[1];
  // What the large world costs past twice the small one's (negative when within it).
  state.counters["beyond_ms"] = median[1] - 2 * median[0];
  state.counters["answer_bytes"] = double(answers[1].body.size());
  for (const testsupport::Answer& answer : answers)
    if (answer.status == 0) {
      state.SkipWithError(("no answer to " + asked.what()).c_str());
      return;
    }
  zeptbench::failOnWrongResult(state, asked.what(),
                               wrongAnswer(*worlds[1], asked, answers[1].body));
}

std::string benchmarkName(const AskedRoute& asked) {
  std::string name = "BM_Route:" + asked.what();
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

// The routes of both tables, read from servers of the demo alone (neither started), and each
// one's aim.
const bool kRegistered = [] {
  std::vector<AskedRoute> routes;
  {
    zept::server::ContentServer content;
    zept::server::PlatformServer platform;
    for (bool onPlatform : {false, true})
      for (auto& entry : onPlatform ? platform.routeTable() : content.routeTable())
        routes.push_back({onPlatform, entry, AskedRoute::Variant::All});
  }
  std::vector<AskedRoute> asked;
  for (AskedRoute& route : routes) {
    bool cursors = false, page = false;
    for (const auto& input : route.entry.inputs) {
      using Kind = zept::server::RouteInput::Kind;
      cursors = cursors || input.kind == Kind::Cursor || input.kind == Kind::Below;
      page = page || input.kind == Kind::Page;
    }
    if (cursors && page) {
      asked.push_back({route.platform, route.entry, AskedRoute::Variant::Cursors});
      asked.push_back({route.platform, route.entry, AskedRoute::Variant::Page});
    } else {
      asked.push_back(route);
    }
  }
  // The reads first: a write changes the worlds (the library runs benchmarks in the order they
  // are registered).
  std::stable_partition(asked.begin(), asked.end(),
                        [](const AskedRoute& a) { return a.entry.method != "POST"; });
  for (const AskedRoute& route : asked) {
    benchmark::RegisterBenchmark(benchmarkName(route).c_str(), BM_Route, route)
        ->Iterations(zeptbench::iterations(route.entry.method == "POST" ? 10 : 30))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    if (route.entry.walksTheStore.empty())
      zeptbench::registeredAims().push_back(
          {benchmarkName(route), "beyond_ms", zeptbench::atMost(1)});
  }
  return true;
}();

}  // namespace
