// The content server's status lists with 50,000 statuses: a page of the whole feed, of an area's
// timeline, of the hot list, of the status wall and of a search, on a server whose journal holds
// 50,000 readers' posts (on the wall, in three areas, every tenth naming the keyword searched
// for) against the same page on a server of 200 such posts beside the demo data.  The short mode
// (ZEPT_BENCH_SHORT) builds the larger world with 2,000 posts.
//
// BM_ListPage/<posts>/<list>/<page>: posts 0 (200) or 1 (50,000); list 0 the whole feed, 1 the
// area timeline of area 2, 2 the hot list (the demo's alone), 3 the status wall, 4 the search;
// page 1 the first (max_id 0), 2 a later one (since_id in the middle of the list).  Each request
// is timed, and its CPU time in the whole process (the server's threads and the client's:
// process_cpu_ms), which the aims judge (the median of three runs), as the machine's other load
// sways it less.  Aims: each list's page but the search's with 50,000 posts within 1.5 times the
// same page with 200 (a page is picked from what the server keeps per list, not from a copy of
// every status).  A search reads every text it may find the keyword in: its figures are for
// the record.
//
// Every page is checked against a plain computation from every status the server holds (the
// demo data's statuses one by one, filtered, sorted newest first and cut to the page): its ids,
// its total and its next cursor, and each status's text, time (formatted here), author and likes
// against the server's record of it; a page that differs fails the benchmark, in the short mode
// too.
//
//   build/default/bench/server/content_lists_bench
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "PlatformTime.h"
#include "TimedGets.h"
#include "server/ContentServer.h"
#include "server/DemoData.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/TemporaryFolder.h"
#include "support/WrongResult.h"

namespace {

using Json = nlohmann::json;
using zept::server::DemoStatus;

constexpr int64_t kPoster = 2010000007;  // an author of the demo
constexpr const char* kKeyword = "zeptprobe";
constexpr int kWall = 2;  // the status wall channel, where readers' posts go
constexpr int64_t kArea = 2;

struct World {
  explicit World(int posts) {
    zept::server::ContentServer::Options options;
    options.homeDir = zeptbench::temporaryFolder("zept-lists-bench");
    {  // the journal written whole before the server replays it
      std::ofstream journal(options.homeDir / "writes.jsonl");
      for (int i = 0; i < posts; ++i) {
        Json query = Json::array({Json::array({"keys", "ZBENCH"}), Json::array({"std", "2.0"}),
                                  Json::array({"u_id", std::to_string(kPoster)}),
                                  Json::array({"group_id", std::to_string(1 + i % 3)})});
        std::string text = "墙上第" + std::to_string(i) + "条";
        if (i % 10 == 0) text += std::string(" ") + kKeyword;
        journal << Json{{"time", 1600000000 + i},
                        {"path", "/Operates/StatusesUpdate.aspx"},
                        {"query", std::move(query)},
                        {"bound", std::to_string(kPoster)},
                        {"form", Json::array({Json::array({"content", text})})},
                        {"files", Json::array()}}
                       .dump()
                << "\n";
      }
    }
    server = std::make_unique<zept::server::ContentServer>(options);
    server->start();
  }
  std::unique_ptr<zept::server::ContentServer> server;
};

World& world(int withPosts) {
  static World alone(200);
  static World posted(zeptbench::shortMode() ? 2000 : 50000);
  return withPosts ? posted : alone;
}

// Whether a status is on the list, by the list's rule, looked at plainly.
bool onList(const zept::server::DemoData& data, const DemoStatus& s, int list) {
  const bool listed = !s.product && !s.channels.empty();
  switch (list) {
    case 0:
      return listed;
    case 1:
      return listed && s.area == kArea;
    case 2:
      return listed && s.hot;
    case 3:
      return std::find(s.channels.begin(), s.channels.end(), std::to_string(kWall)) !=
             s.channels.end();
    default: {
      const zept::server::Json* user = data.user(s.userId);
      return listed &&
             (s.text.find(kKeyword) != std::string::npos ||
              (user && user->value("screen_name", "").find(kKeyword) != std::string::npos));
    }
  }
}

// Every status of the list, newest first, from the statuses the server holds one by one.
std::vector<int64_t> wholeList(const zept::server::DemoData& data, int list) {
  std::vector<int64_t> eids;
  for (const DemoStatus* s : data.everyStatus())
    if (onList(data, *s, list)) eids.push_back(s->eid);
  std::sort(eids.begin(), eids.end(), std::greater<>());
  return eids;
}

std::string pathOf(int list) {
  switch (list) {
    case 0:
      return "/Channels/FeedV2.aspx?channel_id=0";
    case 1:
      return "/Channels/UserTimeLine.aspx?group_id=" + std::to_string(kArea);
    case 2:
      return "/Channels/HotItems.aspx?is2x=1";
    case 3:
      return "/Channels/Channel.aspx?channel_id=" + std::to_string(kWall);
    default:
      return std::string("/Search/Search.aspx?keyword=") + kKeyword;
  }
}

// What is wrong with a status of a page as a reader sees it: its text, time, author and likes
// against the record the server holds.
std::string wrongStatus(const zept::server::DemoData& data, const Json& shown) {
  const DemoStatus* s = data.statusByEid(shown.value("eid", int64_t{0}));
  if (!s) return "no record";
  const zept::server::Json* author = data.user(s->userId);
  const Json user = shown.value("user", Json());
  const std::pair<std::string, Json> fields[] = {
      {"id", s->id},
      {"text", s->text},
      {"created_at", zeptbench::platformTime(s->time)},
      {"likes_count", s->likes},
      {"user id", s->userId},
      {"user screen_name", author ? author->value("screen_name", "") : ""}};
  for (const auto& [field, wanted] : fields) {
    const Json made = field == "user id"            ? user.value("id", Json())
                      : field == "user screen_name" ? user.value("screen_name", Json())
                                                    : shown.value(field, Json());
    if (made != wanted)
      return field + " " + zeptbench::shownBytes(made.dump()) + " where " +
             zeptbench::shownBytes(wanted.dump()) + " was expected";
  }
  return {};
}

// What is wrong with a page: its ids, total and next cursor against those the whole list gives
// from its cursor on (the newest for "max_id" 0, those not newer than "since_id"), and each
// status shown (wrongStatus).
std::string wrongPage(const zept::server::DemoData& data, const std::string& body,
                      const std::vector<int64_t>& whole, int64_t since) {
  const Json page = Json::parse(body, nullptr, false);
  if (!page.is_object() || !page.contains("statuses") || !page["statuses"].is_array())
    return "no statuses in the reply: " + body.substr(0, 200);
  std::vector<int64_t> from;
  for (int64_t eid : whole)
    if (since == 0 || eid <= since) from.push_back(eid);
  std::vector<int64_t> wanted(from.begin(), from.begin() + long(std::min<size_t>(20, from.size())));
  std::vector<int64_t> made;
  for (const Json& s : page["statuses"]) made.push_back(s.value("eid", int64_t{0}));
  if (auto wrong = zeptbench::differingItems("the page's statuses", wanted, made,
                                             [](int64_t eid) { return std::to_string(eid); });
      !wrong.empty())
    return wrong;
  if (page.value("total_number", int64_t{-1}) != int64_t(from.size()))
    return "total_number " + page["total_number"].dump() + " where the list holds " +
           std::to_string(from.size());
  const Json next = from.size() > 20 ? Json(wanted.back() - 1) : Json(nullptr);
  if (page["next_cursor"] != next)
    return "next_cursor " + page["next_cursor"].dump() + " where " + next.dump() + " was due";
  for (const Json& s : page["statuses"])
    if (std::string wrong = wrongStatus(data, s); !wrong.empty())
      return "status " + std::to_string(s.value("eid", int64_t{0})) + ": " + wrong;
  return {};
}

void BM_ListPage(benchmark::State& state) {
  World& w = world(int(state.range(0)));
  const int list = int(state.range(1));
  const std::vector<int64_t> whole = wholeList(w.server->data(), list);
  // A later page: from the middle of the list.
  const int64_t since = state.range(2) == 2 && !whole.empty() ? whole[whole.size() / 2] : 0;
  const std::string target = pathOf(list) + "&std=2.0&keys=K37QWP2M9XD4HB8N5&" +
                             (since ? "since_id=" + std::to_string(since) : "max_id=0");
  httplib::Client client("127.0.0.1", w.server->port());
  client.set_keep_alive(true);
  client.set_read_timeout(300);
  auto body = zeptbench::timedGets(state, client, target);
  if (!body) return;
  state.counters["listed"] = double(whole.size());
  zeptbench::failOnWrongResult(state, pathOf(list),
                               wrongPage(w.server->data(), *body, whole, since));
}
BENCHMARK(BM_ListPage)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}, {1}})
    ->Args({0, 0, 2})
    ->Args({1, 0, 2})
    ->Iterations(zeptbench::iterations(200))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr const char* kCpu = zeptbench::kProcessCpuMs;
const zeptbench::Aims kListAims{
    {"BM_ListPage/1/0/1", kCpu, zeptbench::atMost(1.5), "BM_ListPage/0/0/1"},
    {"BM_ListPage/1/0/2", kCpu, zeptbench::atMost(1.5), "BM_ListPage/0/0/2"},
    {"BM_ListPage/1/1/1", kCpu, zeptbench::atMost(1.5), "BM_ListPage/0/1/1"},
    {"BM_ListPage/1/2/1", kCpu, zeptbench::atMost(1.5), "BM_ListPage/0/2/1"},
    {"BM_ListPage/1/3/1", kCpu, zeptbench::atMost(1.5), "BM_ListPage/0/3/1"},
};

}  // namespace
