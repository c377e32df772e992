// Reading a reply into a tree and freeing it again: the app's reader next to RapidJSON's,
// nlohmann/json's and simdjson's DOM parsers on the same bytes, on two replies: the generated
// feed reply of 500 statuses (about 0.85 MB, mostly Chinese text) and an 8 MB status list built
// from the local server's own statuses.  The aim is 1.4 times RapidJSON's rate and 0.4 of
// simdjson's on both: in the side-by-side benchmarks (support/SideBySide.h), whose counters are
// ours over the peer's time, a wall_ratio of at most 0.71 against RapidJSON and at most 2.5
// against simdjson.  Run repeated, so that a burst of load shows as spread:
//   json_bench --benchmark_filter=Over --benchmark_repetitions=5
//              --benchmark_report_aggregates_only=true
// The one-shot functions below are out of line, so that an instruction count takes each by name:
//   valgrind --tool=callgrind --toggle-collect='*readWithJXKit*' json_bench
//            --benchmark_filter='JXKitOverRapidJSON/0' --benchmark_min_time=0.01
//
// Peers: RapidJSON's Document::Parse with default flags (copies every string into its pool,
// checks no UTF-8, which ours does) and nlohmann/json's parse; each builds and frees a whole
// tree per iteration from the same bytes, as ours does, so the rates compare parse plus free.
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
#include <string>
#include <vector>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "json/FeedReplyGenerator.h"
#include "server/DemoData.h"
#include "support/BenchMode.h"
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

// One reading of the reply into a tree, freed before it returns; each gives the number of
// statuses it found (0 when the reply did not parse).
[[gnu::noinline]] size_t readWithJXKit(const std::string& text) {
  Value tree = objectFromJSONString(text);
  return tree["statuses"].count();
}
[[gnu::noinline]] size_t readWithRapidJSON(const std::string& text) {
  rapidjson::Document tree;
  tree.Parse(text.c_str());
  if (tree.HasParseError() || !tree.IsObject() || !tree.HasMember("statuses")) return 0;
  return tree["statuses"].Size();
}
[[gnu::noinline]] size_t readWithSimdjson(simdjson::dom::parser& parser,
                                          const simdjson::padded_string& text) {
  simdjson::dom::element tree;
  simdjson::dom::array list;
  if (parser.parse(text).get(tree) || tree["statuses"].get_array().get(list)) return 0;
  return list.size();
}

void BM_JXKitReader(benchmark::State& state) {
  const auto& [text, statuses] = reply(state.range(0));
  for (auto _ : state) {
    Value tree = objectFromJSONString(text);
    if (tree["statuses"].count() != statuses) {
      state.SkipWithError("the reply did not parse");
      break;
    }
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["reply_bytes"] = double(text.size());
}
BENCHMARK(BM_JXKitReader)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RapidJSON(benchmark::State& state) {
  const auto& [text, statuses] = reply(state.range(0));
  for (auto _ : state) {
    rapidjson::Document tree;
    tree.Parse(text.c_str());
    if (tree.HasParseError() || tree["statuses"].Size() != statuses) {
      state.SkipWithError("the reply did not parse");
      break;
    }
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_RapidJSON)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_NlohmannJSON(benchmark::State& state) {
  const auto& [text, statuses] = reply(state.range(0));
  for (auto _ : state) {
    nlohmann::json tree = nlohmann::json::parse(text, nullptr, false);
    if (tree.is_discarded() || tree["statuses"].size() != statuses) {
      state.SkipWithError("the reply did not parse");
      break;
    }
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_NlohmannJSON)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Simdjson(benchmark::State& state) {
  const auto& [text, statuses] = reply(state.range(0));
  const simdjson::padded_string padded(text);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element tree;
    simdjson::dom::array list;
    if (parser.parse(padded).get(tree) || tree["statuses"].get_array().get(list) ||
        list.size() != statuses) {
      state.SkipWithError("the reply did not parse");
      break;
    }
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Simdjson)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Ours and a peer side by side on the same reply; the counters are the ratios of ours over the
// peer's median time (wall and CPU).
void BM_JXKitOverRapidJSON(benchmark::State& state) {
  const Reply& r = reply(state.range(0));
  const std::string& text = r.text;
  const size_t statuses = r.statuses;
  bool read = true;
  zeptbench::sideBySide(
      state,
      [&] {
        size_t found = readWithJXKit(text);
        read &= found == statuses;
        return found;
      },
      [&] { return readWithRapidJSON(text); });
  if (!read) state.SkipWithError("the reply did not parse");
}
BENCHMARK(BM_JXKitOverRapidJSON)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(zeptbench::minTime(2.0));

void BM_JXKitOverSimdjson(benchmark::State& state) {
  const Reply& r = reply(state.range(0));
  const std::string& text = r.text;
  const size_t statuses = r.statuses;
  const simdjson::padded_string padded(text);
  simdjson::dom::parser parser;
  bool read = true;
  zeptbench::sideBySide(
      state,
      [&] {
        size_t found = readWithJXKit(text);
        read &= found == statuses;
        return found;
      },
      [&] { return readWithSimdjson(parser, padded); });
  if (!read) state.SkipWithError("the reply did not parse");
}
BENCHMARK(BM_JXKitOverSimdjson)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(zeptbench::minTime(2.0));

}  // namespace
