// Clearing the caches from the settings (the clearing step the settings' timer runs: the
// Caches folder and the saved-record file removed, the folder made again, the outcome checked)
// over a Caches folder of 20,000 files in 200 folders, beside the plain std::filesystem
// remove_all of a copy of the same tree, timed side by side (support/SideBySide.h: interleaved,
// alternating order; each side checked to have left nothing behind).  The trees are made outside
// the timing.  Target: wall_ratio, the clearing over the plain removal, at most 1.2.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/UIFilePath.h"
#include "support/BenchMode.h"
#include "support/SideBySide.h"
#include "support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 100;

// The library folder of the program's app home.
std::string library() {
  static const std::string lib = [] {
    zeptbench::temporaryAppHome();
    return UIFilePath::libraryPath();
  }();
  return lib;
}

// A cache tree like the app's: pictures and replies, a few hundred bytes each.
void makeTree(const fs::path& root) {
  const std::string bytes(300, 'x');
  for (int d = 0; d < kFolders; ++d) {
    fs::path folder = root / "img" / ("f" + std::to_string(d));
    fs::create_directories(folder);
    for (int f = 0; f < kFilesPerFolder; ++f)
      std::ofstream(folder / (std::to_string(f) + ".jpg"), std::ios::binary) << bytes;
  }
}

// Each step answers what it left behind: files in the cache folder (which stays, empty) and the
// saved-record file, or anything of the peer's tree.
[[gnu::noinline]] long clearOnce(const fs::path& caches, const fs::path& record) {
  UIFilePath::startRemoveFileType(3);
  std::error_code ec;
  if (!fs::is_directory(caches, ec)) return -1;
  return long(std::distance(fs::directory_iterator(caches, ec), fs::directory_iterator())) +
         long(fs::exists(record, ec));
}

[[gnu::noinline]] long removeAllOnce(const fs::path& root) {
  std::error_code ec;
  fs::remove_all(root, ec);
  return long(fs::exists(root, ec));
}

void BM_ClearTwentyThousandCachedFiles(benchmark::State& state) {
  const std::string lib = library();
  const fs::path caches = fs::path(lib) / "Caches";
  const fs::path record = fs::path(lib) / "ziza.json";
  const fs::path peer = fs::path(lib) / "PeerCaches";
  zeptbench::sideBySide(
      state, [&] { return clearOnce(caches, record); }, [&] { return removeAllOnce(peer); },
      [&](bool oursNext) {
        if (oursNext) {
          makeTree(caches);
          std::ofstream(record) << "{}";
        } else {
          makeTree(peer);
        }
      });
}
BENCHMARK(BM_ClearTwentyThousandCachedFiles)
    ->Iterations(zeptbench::iterations(15))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
