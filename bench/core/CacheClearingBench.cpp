// Clearing the caches from the settings (the clearing step the settings' timer runs: the
// Caches folder and the saved-record file removed, the folder made again, the outcome checked)
// over a Caches folder of 20,000 files in 200 folders, beside the plain std::filesystem
// remove_all of a copy of the same tree, timed side by side (support/SideBySide.h: interleaved,
// alternating order; each side checked to have left nothing behind).  The trees are made outside
// the timing.  Target: wall_ratio, the clearing over the plain removal, at most 1.2; a full run
// that misses it fails (support/FullRunAim.h).
// After the timing what the last clearing left is held to what it should leave: the Caches
// folder standing empty, the saved-record file gone, the rest of the library as it was (a file
// beside the folder, byte for byte), and the reader told "删除完成！".
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/FeedbackPresenter.h"
#include "core/UIFilePath.h"
#include "support/BenchMode.h"
#include "support/FullRunAim.h"
#include "support/SameBytes.h"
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

// What the clearing tells the reader: the last prompt, kept.
class PromptKept : public FeedbackPresenter {
 public:
  void showPrompt(std::string_view text) override { last = text; }
  void createBusyViews() override {}
  void startBusyAnimation(std::string_view) override {}
  void stopActivityIndicatorViewAnimation() override {}
  std::shared_ptr<StatusBarMessageWindow> createStatusBar() override { return nullptr; }
  void playAudio(bool) override {}
  void pindaoSound() override {}

  std::string last;
};

// A file of the library beside the cache folder, which the clearing must leave as it is.
constexpr const char* kBeside = "beside-the-caches.txt";
const std::string& besideBytes() {
  static const std::string bytes = "kept\n" + std::string(4000, 'k');
  return bytes;
}

// Empty when the library is as the clearing should leave it; else what is not.
std::string clearingDifference(const fs::path& caches, const fs::path& record,
                               const PromptKept& prompt) {
  std::error_code ec;
  if (!fs::is_directory(caches, ec)) return "the Caches folder was not made again";
  if (!fs::is_empty(caches, ec)) return "the Caches folder was not emptied";
  if (fs::exists(record, ec)) return "the saved-record file was left";
  std::ifstream in(caches.parent_path() / kBeside, std::ios::binary);
  const std::string beside{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (std::string d = zeptbench::bytesDifference(beside, besideBytes()); !d.empty())
    return std::string("the file beside the caches changed: ") + d;
  if (std::string d = zeptbench::textDifference(prompt.last, "删除完成！"); !d.empty())
    return "the reader was told " + d;
  return {};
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
  std::ofstream(fs::path(lib) / kBeside, std::ios::binary) << besideBytes();
  auto prompt = std::make_shared<PromptKept>();
  setFeedbackPresenter(prompt);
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
  setFeedbackPresenter(nullptr);
  if (state.error_occurred()) return;
  // After the last iteration the clearing's folder is as its last step left it.
  if (std::string d = clearingDifference(caches, record, *prompt); !d.empty())
    return state.SkipWithError(("the clearing left the library wrong: " + d).c_str());
  zeptbench::holdToAim(state, "wall_ratio", 1.2);
}
BENCHMARK(BM_ClearTwentyThousandCachedFiles)
    ->Iterations(zeptbench::iterations(15))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
