// Cache paths are computed on every list refresh and for every download; target: a warm call
// (the folder memory warm) costs what building the path costs plus one system call, the read
// of the kernel's folder-removal notices that keeps a removed folder from being trusted.  That
// call is the whole price of the check; where the tests run, any system call (getppid
// included) costs about 2 us.
//
// Peer: the same calls with the folder memory forgotten before each one (cold), so that every
// call asks the file system about its folder as the first call after a cache clearing does;
// both read the same URLs in the same home, so the gap is what the memory saves.
//
// After the timing the last path made of each URL is held to the path the cache rule gives it,
// written out below (the content server's domain suffix and the volatile parameters gone, the
// others in their groups' order, ".aspx" gone and "=" made "_"), under the app home's caches,
// and its folder must stand.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/NSConfig.h"
#include "core/UIFilePath.h"
#include "support/BenchMode.h"
#include "support/SameBytes.h"
#include "support/TemporaryFolder.h"

namespace {

// A home of its own, so the folders the rule creates never touch a real one.
void useOwnHome() {
  zeptbench::temporaryAppHome();
  NSConfig::engine();
}

struct CachedURL {
  std::string url;
  // What the rule makes of it: the normalised path, and the file under the caches' host folder.
  std::string normalised;
  std::string file;
};

// The URLs, of the content server's host (api.zept.example: the suffix ".zept.example" goes).
const std::vector<CachedURL>& cachedURLs() {
  static const std::vector<CachedURL> u = {
      {"http://api.zept.example/Channels/Channel.aspx?keys=9F2C4A1B7E3D&std=2.0&page=1&max_id=0"
       "&channel_id=5&temp_id=0",
       "http://api/Channels/Channel_max_id_0_page_1_channel_id_5",
       "Channels/Channel_max_id_0_page_1_channel_id_5.txt"},
      {"http://api.zept.example/Channels/Channel.aspx?keys=9F2C4A1B7E3D&std=2.0&page=3"
       "&since_id=3870011822451&channel_id=12&temp_id=3870011822001",
       "http://api/Channels/Channel_since_id_3870011822451_page_3_channel_id_12",
       "Channels/Channel_since_id_3870011822451_page_3_channel_id_12.txt"},
      {"http://api.zept.example/Dialog/GetDialogPost.aspx?keys=9F2C4A1B7E3D&type=2&event_id=9"
       "&page=1&since_id=7&is2x=1",
       "http://api/Dialog/GetDialogPost_since_id_7_page_1_event_id_9_type_2",
       "Dialog/GetDialogPost_since_id_7_page_1_event_id_9_type_2.txt"},
      {"http://api.zept.example/Channels/Feed.aspx?keys=9F2C4A1B7E3D&std=2.0&page=1&max_id=0"
       "&channel_ids=3%2C5%2C8%2C13&ptype=2&lat=31.2304&lon=121.4737",
       "http://api/Channels/Feed_max_id_0_page_1_channel_ids_3%2C5%2C8%2C13",
       "Channels/Feed_max_id_0_page_1_channel_ids_3%2C5%2C8%2C13.txt"},
      {"http://api.zept.example/VEZI/GetBanner.aspx", "http://api/VEZI/GetBanner",
       "VEZI/GetBanner.txt"},
      {"http://api.zept.example/Channels/TopicTimeline?keys=9F2C4A1B7E3D&std=2.0&max_id=0&page=2"
       "&topicId=%E7%83%AD%E7%82%B9",
       "http://api/Channels/TopicTimeline_max_id_0_page_2_topicId_%E7%83%AD%E7%82%B9",
       "Channels/TopicTimeline_max_id_0_page_2_topicId_%E7%83%AD%E7%82%B9.txt"},
  };
  return u;
}

// Empty when each URL's last path is the rule's, in a folder that stands; else the first that
// is not.
std::string pathsDifference(const std::vector<std::optional<std::string>>& paths) {
  const std::string caches = zeptbench::temporaryAppHome() + "/Library/Caches/api/";
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string url = "URL " + std::to_string(i) + ": ";
    if (!paths[i]) return url + "no path";
    if (std::string d = zeptbench::textDifference(*paths[i], caches + cachedURLs()[i].file);
        !d.empty())
      return url + d;
    if (!std::filesystem::is_directory(std::filesystem::path(*paths[i]).parent_path()))
      return url + "its folder was not made";
  }
  return {};
}

// The same for the normalised paths.
std::string normalisedDifference(const std::vector<std::string>& paths) {
  for (size_t i = 0; i < paths.size(); ++i)
    if (std::string d = zeptbench::textDifference(paths[i], cachedURLs()[i].normalised); !d.empty())
      return "URL " + std::to_string(i) + ": " + d;
  return {};
}

const std::vector<std::string>& urls() {
  static const std::vector<std::string> u = [] {
    std::vector<std::string> list;
    for (const auto& c : cachedURLs()) list.push_back(c.url);
    return list;
  }();
  return u;
}

// In the short mode every URL is taken once, so that every path is checked.
void everyURLInShortMode(benchmark::internal::Benchmark* b) {
  if (zeptbench::shortMode()) b->Iterations(int64_t(urls().size()));
}

// Fails the benchmark with the first URL whose last path is not the rule's.
void holdToRule(benchmark::State& state, const std::string& difference) {
  if (!difference.empty()) state.SkipWithError(("a path is not the rule's: " + difference).c_str());
}

void BM_getFilePath(benchmark::State& state) {
  useOwnHome();
  const auto& list = urls();
  size_t i = 0;
  std::vector<std::optional<std::string>> paths(list.size());
  for (auto _ : state) {
    paths[i] = UIFilePath::getFilePath(list[i]);
    if (++i == list.size()) i = 0;
  }
  if (state.iterations() >= int64_t(list.size())) holdToRule(state, pathsDifference(paths));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_getFilePath)->Apply(everyURLInShortMode);

void BM_getFilePathColdFolders(benchmark::State& state) {
  useOwnHome();
  const auto& list = urls();
  size_t i = 0;
  std::vector<std::optional<std::string>> paths(list.size());
  for (auto _ : state) {
    UIFilePath::forgetKnownFolders();
    paths[i] = UIFilePath::getFilePath(list[i]);
    if (++i == list.size()) i = 0;
  }
  if (state.iterations() >= int64_t(list.size())) holdToRule(state, pathsDifference(paths));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_getFilePathColdFolders)->Apply(everyURLInShortMode);

void BM_modifyFilePath(benchmark::State& state) {
  useOwnHome();
  const auto& list = urls();
  size_t i = 0;
  std::vector<std::string> paths(list.size());
  for (auto _ : state) {
    paths[i] = UIFilePath::modifyFilePath(list[i]);
    if (++i == list.size()) i = 0;
  }
  if (state.iterations() >= int64_t(list.size())) holdToRule(state, normalisedDifference(paths));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_modifyFilePath)->Apply(everyURLInShortMode);

}  // namespace
