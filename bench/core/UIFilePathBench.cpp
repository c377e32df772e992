// Cache paths are computed on every list refresh and for every download; target: a warm call
// (the folder memory warm) costs what building the path costs plus one system call, the read
// of the kernel's folder-removal notices that keeps a removed folder from being trusted.  That
// call is the whole price of the check; where the tests run, any system call (getppid
// included) costs about 2 us.
//
// Peer: the same calls with the folder memory forgotten before each one (cold), so that every
// call asks the file system about its folder as the first call after a cache clearing does;
// both read the same URLs in the same home, so the gap is what the memory saves.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/NSConfig.h"
#include "core/UIFilePath.h"
#include "support/TemporaryFolder.h"

namespace {

// A home of its own, so the folders the rule creates never touch a real one.
void useOwnHome() {
  zeptbench::temporaryAppHome();
  NSConfig::engine();
}

// A path the rule made, in the benchmark's app home, in a folder the rule made.
bool inHome(const std::optional<std::string>& path) {
  const std::string& home = zeptbench::temporaryAppHome();
  return path && path->size() > home.size() && path->compare(0, home.size(), home) == 0 &&
         std::filesystem::is_directory(std::filesystem::path(*path).parent_path());
}

const std::vector<std::string>& urls() {
  static const std::vector<std::string> u = {
      "http://api.zept.example/Channels/Channel.aspx?keys=9F2C4A1B7E3D&std=2.0&page=1&max_id=0"
      "&channel_id=5&temp_id=0",
      "http://api.zept.example/Channels/Channel.aspx?keys=9F2C4A1B7E3D&std=2.0&page=3"
      "&since_id=3870011822451&channel_id=12&temp_id=3870011822001",
      "http://api.zept.example/Dialog/GetDialogPost.aspx?keys=9F2C4A1B7E3D&type=2&event_id=9"
      "&page=1&since_id=7&is2x=1",
      "http://api.zept.example/Channels/Feed.aspx?keys=9F2C4A1B7E3D&std=2.0&page=1&max_id=0"
      "&channel_ids=3%2C5%2C8%2C13&ptype=2&lat=31.2304&lon=121.4737",
      "http://api.zept.example/VEZI/GetBanner.aspx",
      "http://api.zept.example/Channels/TopicTimeline?keys=9F2C4A1B7E3D&std=2.0&max_id=0&page=2"
      "&topicId=%E7%83%AD%E7%82%B9",
  };
  return u;
}

void BM_getFilePath(benchmark::State& state) {
  useOwnHome();
  const auto& list = urls();
  size_t i = 0;
  std::optional<std::string> path;
  for (auto _ : state) {
    path = UIFilePath::getFilePath(list[i]);
    if (++i == list.size()) i = 0;
  }
  if (!inHome(path)) state.SkipWithError("a path outside the app home");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_getFilePath);

void BM_getFilePathColdFolders(benchmark::State& state) {
  useOwnHome();
  const auto& list = urls();
  size_t i = 0;
  std::optional<std::string> path;
  for (auto _ : state) {
    UIFilePath::forgetKnownFolders();
    path = UIFilePath::getFilePath(list[i]);
    if (++i == list.size()) i = 0;
  }
  if (!inHome(path)) state.SkipWithError("a path outside the app home");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_getFilePathColdFolders);

void BM_modifyFilePath(benchmark::State& state) {
  useOwnHome();
  const auto& list = urls();
  size_t i = 0;
  std::string path;
  for (auto _ : state) {
    path = UIFilePath::modifyFilePath(list[i]);
    if (++i == list.size()) i = 0;
  }
  if (path.empty()) state.SkipWithError("no file name made of the URL");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_modifyFilePath);

}  // namespace
