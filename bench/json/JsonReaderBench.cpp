// Reading a reply into a tree and freeing it again: the app's reader next to RapidJSON's,
// nlohmann/json's and simdjson's DOM parsers on the same bytes, on two replies: the generated
// feed reply of 500 statuses (about 0.85 MB, mostly Chinese text) and an 8 MB status list built
// from the local server's own statuses.  The aim is 1.4 times RapidJSON's rate and 0.4 of
// simdjson's on both: in the side-by-side benchmarks (support/SideBySide.h), whose counters are
// ours over the peer's time, a wall_ratio of at most 0.71 against RapidJSON and at most 2.5
// against simdjson; a full run that misses either fails (support/FullRunAim.h).  Run repeated,
// so that a burst of load shows as spread:
//   json_bench --benchmark_filter=Over --benchmark_repetitions=5
//              --benchmark_report_aggregates_only=true
// The one-shot functions below are out of line, so that an instruction count takes each by name:
//   valgrind --tool=callgrind --toggle-collect='*readWithJXKit*' json_bench
//            --benchmark_filter='JXKitOverRapidJSON/0' --benchmark_min_time=0.01
//
// Peers: RapidJSON's Document::Parse with default flags (copies every string into its pool,
// checks no UTF-8, which ours does) and nlohmann/json's parse; each builds and frees a whole
// tree per iteration from the same bytes, as ours does, so the rates compare parse plus free.
// A side frees its last tree at the start of its next reading, inside the timing, so that
// between the two steps of an iteration the two trees are compared whole (the same kinds,
// values and members: json/SameTree.h), outside it; a side that read less or otherwise fails
// the benchmark, naming the first place where the trees differ.  The single libraries'
// benchmarks check their last tree the same way, the app's against RapidJSON's, the peers'
// against the app's.
// RapidJSON is called its fastest way for bytes it may not change: Parse of the NUL-ended text
// (its string stream, which RAPIDJSON_SSE2 scans sixteen bytes a step; Parse(data, size) reads
// through a memory stream byte by byte).  Its in-situ parse is faster still but writes its
// strings into the text and leaves the tree pointing into it: no tree of its own.
// simdjson's DOM parser checks UTF-8 as ours does, but builds a flat tape rather than
// containers a caller can keep and share; its parser keeps its memory from one parse to the
// next (ours keeps its working memory too), and the padded copy of the text it needs is made
// once, outside the timing.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <simdjson.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "json/FeedReplyGenerator.h"
#include "json/SameTree.h"
#include "server/DemoData.h"
#include "support/BenchMode.h"
#include "support/FullRunAim.h"
#include "support/SideBySide.h"

namespace {

constexpr int kStatuses = 500;
constexpr size_t kLargeReplyBytes = 8u << 20;

// The local server's statuses, each with its user and repost, repeated into one list of at
// least 8 MB with the page fields the server sends around it.
std::string serverStatusesReply() {
  using zept::server::DemoData;
  using zept::server::Json;
  DemoData data(DemoData::defaultDataDir());
  const auto all = data.allStatuses();
  std::vector<std::string> records;
  for (const auto* status : all) records.push_back(data.statusJSON(*status).dump());
  std::string list;
  size_t count = 0;
  for (size_t i = 0; list.size() < kLargeReplyBytes; ++i, ++count) {
    if (i) list += ',';
    list += records[i % records.size()];
  }
  return "{\"statuses\":[" + list +
         "],\"previous_cursor\":0,\"next_cursor\":" + std::to_string(count) +
         ",\"total_number\":" + std::to_string(count) + "}";
}

struct Reply {
  std::string text;
  size_t statuses;
};

// 0: the generated feed reply; 1: the 8 MB list of the server's statuses.
const Reply& reply(int64_t which) {
  static const Reply feed{makeFeedReply(kStatuses), size_t(kStatuses)};
  static const Reply large = [] {
    std::string text = serverStatusesReply();
    Value tree = objectFromJSONString(text);
    return Reply{std::move(text), tree["statuses"].count()};
  }();
  return which == 0 ? feed : large;
}

// Each side keeps the tree of its last reading until its next one, which frees it first: the
// freeing is timed as part of reading a reply (as the app frees a reply's tree when it has
// used it), and between the two the trees are compared whole, outside the timing.  The
// one-shot functions free the side's last tree and read a new one.
[[gnu::noinline]] void readWithJXKit(const std::string& text, std::optional<Value>& tree) {
  tree.reset();
  tree.emplace(objectFromJSONString(text));
}
[[gnu::noinline]] void readWithRapidJSON(const std::string& text,
                                         std::optional<rapidjson::Document>& tree) {
  tree.reset();
  tree.emplace().Parse(text.c_str());
}
// The parser keeps its tape (the tree) and its memory from one reading to the next.
[[gnu::noinline]] simdjson::dom::element readWithSimdjson(simdjson::dom::parser& parser,
                                                          const simdjson::padded_string& text) {
  simdjson::dom::element tree;
  if (parser.parse(text).get(tree)) return {};
  return tree;
}
void readWithNlohmann(const std::string& text, std::optional<nlohmann::json>& tree) {
  tree.reset();
  tree.emplace(nlohmann::json::parse(text, nullptr, false));
}

// Whether the app's tree is a whole reading of the reply: an object with all its statuses.
bool readWhole(const std::optional<Value>& tree, const Reply& r) {
  return tree && (*tree)["statuses"].count() == r.statuses;
}

// What a step of a side-by-side read: the app's tree or the peer's, compared whole.
template <class PeerTree>
struct Reading {
  const Value* ours = nullptr;
  const PeerTree* peer = nullptr;
  bool operator==(const Reading& other) const {
    const Value* mine = ours ? ours : other.ours;
    const PeerTree* theirs = peer ? peer : other.peer;
    return mine && theirs && jsonbench::sameTree(*mine, *theirs);
  }
  friend std::string differenceOf(const Reading& a, const Reading& b) {
    const Value* mine = a.ours ? a.ours : b.ours;
    const PeerTree* theirs = a.peer ? a.peer : b.peer;
    if (!mine) return "ours read nothing";
    if (!theirs) return "the peer did not read the reply";
    return jsonbench::treeDifference(*mine, *theirs);
  }
};

// Fails the benchmark with what differs, when the last reading of a side differs from the
// tree it is held to.
void failOnDifference(benchmark::State& state, const std::string& difference) {
  if (!difference.empty())
    state.SkipWithError(("the reply was not read whole: " + difference).c_str());
}

// The app's tree of a reply, read outside the timing: what the last tree of a single library's
// benchmark is checked against.
const Value& referenceTree(int64_t which) {
  static const Value trees[2] = {objectFromJSONString(reply(0).text),
                                 objectFromJSONString(reply(1).text)};
  return trees[which == 0 ? 0 : 1];
}

void BM_JXKitReader(benchmark::State& state) {
  const Reply& r = reply(state.range(0));
  std::optional<Value> tree;
  for (auto _ : state) readWithJXKit(r.text, tree);
  rapidjson::Document peer;
  peer.Parse(r.text.c_str());
  if (!readWhole(tree, r))
    state.SkipWithError("the reply was not read whole");
  else
    failOnDifference(state, jsonbench::treeDifference(*tree, peer));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r.text.size()));
  state.counters["reply_bytes"] = double(r.text.size());
}
BENCHMARK(BM_JXKitReader)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RapidJSON(benchmark::State& state) {
  const Reply& r = reply(state.range(0));
  std::optional<rapidjson::Document> tree;
  for (auto _ : state) readWithRapidJSON(r.text, tree);
  if (!tree || tree->HasParseError())
    state.SkipWithError("the reply did not read");
  else
    failOnDifference(state, jsonbench::treeDifference(referenceTree(state.range(0)), *tree));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r.text.size()));
}
BENCHMARK(BM_RapidJSON)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_NlohmannJSON(benchmark::State& state) {
  const Reply& r = reply(state.range(0));
  std::optional<nlohmann::json> tree;
  for (auto _ : state) readWithNlohmann(r.text, tree);
  if (!tree || tree->is_discarded())
    state.SkipWithError("the reply did not read");
  else
    failOnDifference(state, jsonbench::treeDifference(referenceTree(state.range(0)), *tree));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r.text.size()));
}
BENCHMARK(BM_NlohmannJSON)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Simdjson(benchmark::State& state) {
  const Reply& r = reply(state.range(0));
  const simdjson::padded_string padded(r.text);
  simdjson::dom::parser parser;
  simdjson::dom::element tree;
  for (auto _ : state) tree = readWithSimdjson(parser, padded);
  if (tree.type() != simdjson::dom::element_type::OBJECT)
    state.SkipWithError("the reply did not read");
  else
    failOnDifference(state, jsonbench::treeDifference(referenceTree(state.range(0)), tree));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r.text.size()));
}
BENCHMARK(BM_Simdjson)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Ours and a peer side by side on the same reply; the counters are the ratios of ours over the
// peer's median time (wall and CPU).  Every iteration's two trees are compared whole.
void BM_JXKitOverRapidJSON(benchmark::State& state) {
  const Reply& r = reply(state.range(0));
  std::optional<Value> ours;
  std::optional<rapidjson::Document> peer;
  using Read = Reading<rapidjson::Value>;
  zeptbench::sideBySide(
      state,
      [&] {
        readWithJXKit(r.text, ours);
        return Read{.ours = &*ours};
      },
      [&] {
        readWithRapidJSON(r.text, peer);
        return Read{.peer = peer->HasParseError() ? nullptr : &*peer};
      });
  if (!readWhole(ours, r)) state.SkipWithError("the reply was not read whole");
  zeptbench::holdToAim(state, "wall_ratio", 0.71);
}
BENCHMARK(BM_JXKitOverRapidJSON)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(zeptbench::minTime(2.0));

void BM_JXKitOverSimdjson(benchmark::State& state) {
  const Reply& r = reply(state.range(0));
  const simdjson::padded_string padded(r.text);
  simdjson::dom::parser parser;
  std::optional<Value> ours;
  simdjson::dom::element peer;
  using Read = Reading<simdjson::dom::element>;
  zeptbench::sideBySide(
      state,
      [&] {
        readWithJXKit(r.text, ours);
        return Read{.ours = &*ours};
      },
      [&] {
        peer = readWithSimdjson(parser, padded);
        return Read{.peer = peer.type() == simdjson::dom::element_type::OBJECT ? &peer : nullptr};
      });
  if (!readWhole(ours, r)) state.SkipWithError("the reply was not read whole");
  zeptbench::holdToAim(state, "wall_ratio", 2.5);
}
BENCHMARK(BM_JXKitOverSimdjson)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(zeptbench::minTime(2.0));

}  // namespace
