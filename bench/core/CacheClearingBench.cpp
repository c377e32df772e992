// Clearing the caches from the settings (the clearing step the settings' timer runs: the
// Caches folder and the saved-record file removed, the folder made again, the outcome checked)
// over a Caches folder of 20,000 files in 200 folders, beside the plain std::filesystem
// remove_all of a copy of the same tree.  Each pair is timed side by side in every iteration
// (alternating order); the counters are the ratios of the medians, wall and CPU.  The trees are
// made outside the timing.  Target: the clearing costs at most 1.2 times the plain removal.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/UIFilePath.h"
#include "support/BenchMode.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 100;

struct Stamp {
  double wall;
  double cpu;
  static Stamp now() {
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return {
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
        double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9};
  }
};

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// An app home of the benchmark's own (the program's, when it already has one).
std::string library() {
  static const std::string lib = [] {
    if (std::getenv("ZEPT_HOME")) return UIFilePath::libraryPath();
    static std::string home = (fs::temp_directory_path() / "zept-bench-XXXXXX").string();
    if (mkdtemp(home.data())) setenv("ZEPT_HOME", home.c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(home, ec);
    });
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

[[gnu::noinline]] void clearOnce() {
  UIFilePath::startRemoveFileType(3);
}

[[gnu::noinline]] void removeAllOnce(const fs::path& root) {
  std::error_code ec;
  fs::remove_all(root, ec);
}

void BM_ClearTwentyThousandCachedFiles(benchmark::State& state) {
  const std::string lib = library();
  const fs::path caches = fs::path(lib) / "Caches";
  const fs::path peer = fs::path(lib) / "PeerCaches";
  std::vector<double> ourWall, ourCpu, peerWall, peerCpu;
  bool oursFirst = true;
  for (auto _ : state) {
    state.PauseTiming();
    makeTree(caches);
    std::ofstream(fs::path(lib) / "ziza.json") << "{}";
    makeTree(peer);
    state.ResumeTiming();
    for (int turn = 0; turn < 2; ++turn) {
      const bool mine = (turn == 0) == oursFirst;
      const Stamp start = Stamp::now();
      if (mine)
        clearOnce();
      else
        removeAllOnce(peer);
      const Stamp end = Stamp::now();
      (mine ? ourWall : peerWall).push_back(end.wall - start.wall);
      (mine ? ourCpu : peerCpu).push_back(end.cpu - start.cpu);
    }
    oursFirst = !oursFirst;
    std::error_code ec;
    if (!fs::is_directory(caches, ec) || !fs::is_empty(caches, ec) || fs::exists(peer, ec)) {
      state.SkipWithError("a tree was left behind");
      return;
    }
  }
  state.counters["wall_ratio"] = median(ourWall) / median(peerWall);
  state.counters["cpu_ratio"] = median(ourCpu) / median(peerCpu);
}
BENCHMARK(BM_ClearTwentyThousandCachedFiles)
    ->Iterations(zeptbench::iterations(15))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
