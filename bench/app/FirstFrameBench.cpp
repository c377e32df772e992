// The first frame of the news channel's first page: the running app (headless, in this process,
// against the local content server on loopback) from a tap on the home screen's news tile
// until the window has composed the frame that shows the page's 20 rows.  The app starts as a
// registered app starts again (its client key stored, so it logs in with it); each iteration
// opens the channel from the home screen and goes back.
//   FirstFrame/from_server:1   the page comes from the server (its cached copy removed)
//   FirstFrame/from_server:0   the page the last opening cached
// Manual time, tap to composed frame; counter frame_budgets = that time / 16.7 ms (the aim is
// at most 3).  The main loop's clock is virtual, so the push animation costs its work only;
// real time passes for the server's reply.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "Foundation/NSFileManager.h"
#include "UIKit/UIScreenCapture.h"
#include "model/ChannelItem.h"
#include "screens/reading/ChannelViewController.h"
#include "support/BenchMode.h"

namespace {

using Clock = std::chrono::steady_clock;

// The tests' running app, borrowed whole: its set-up, launch and tile tap.
class RunningApp : public apptest::AppTest {
 public:
  RunningApp() {
    SetUp();
    storeClientKey();
    launch();
    started = waitFor([&] { return startedUp(); });
    advance(3);
    // The list's help picture, shown to a first-time reader, is tapped away once.
    if (started && open()) {
      if (auto help = ScreenDriver::findIdentifier("listHelp")) ScreenDriver::tap(help);
      back();
    }
  }
  ~RunningApp() override { TearDown(); }
  void TestBody() override {}

  // Taps the news tile and waits until the channel shows its first page; the screen or nullptr.
  std::shared_ptr<ChannelViewController> open() {
    if (!tapTile("要闻")) return nullptr;
    auto screen = std::dynamic_pointer_cast<ChannelViewController>(
        app->navigationController()->topViewController());
    if (!screen || !advanceUntil([&] { return screen->statusCount() == 20; }, 0.05)) return nullptr;
    return screen;
  }
  // Composes the window as it stands.
  CGImageRef frame() {
    app->window()->layoutIfNeeded();
    return UIScreenCaptureFrame();
  }
  void back() {
    app->navigationController()->popViewControllerAnimated(false);
    advance(1);
  }
  // Where the news channel's first page is cached.
  std::string cachedPage() const {
    for (const auto& c : ChannelItem::getChannelList())
      if (c->name == "要闻")
        return UIFilePath::getChannelFilePath(0, std::to_string(c->type), 1, 0);
    return {};
  }

  bool started = false;
};

// The app's home, removed when the program ends.
std::string& homeFolder() {
  static std::string home;
  return home;
}

// Made once and kept to the end: the app's singletons outlive any one benchmark.
RunningApp& runningApp() {
  static RunningApp* app = [] {
    char home[] = "/tmp/zept-first-frame-XXXXXX";
    if (mkdtemp(home)) {
      setenv("ZEPT_HOME", home, 1);
      homeFolder() = home;
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(homeFolder(), ec);
      });
    }
    return new RunningApp;
  }();
  return *app;
}

void FirstFrame(benchmark::State& state) {
  RunningApp& running = runningApp();
  if (!running.started) return state.SkipWithError("the app did not start");
  const bool fromServer = state.range(0) != 0;
  double total = 0;
  for (auto _ : state) {
    if (fromServer) NSFileManager::defaultManager().removeItemAtPath(running.cachedPage());
    const auto start = Clock::now();
    auto screen = running.open();
    if (!screen) {
      state.SkipWithError("the channel did not show its first page");
      break;
    }
    CGImageRef frame = running.frame();
    benchmark::DoNotOptimize(frame);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    running.back();
  }
  if (state.iterations())
    state.counters["frame_budgets"] = total / double(state.iterations()) / (1.0 / 60);
}
BENCHMARK(FirstFrame)
    ->ArgName("from_server")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zeptbench::iterations(20));

}  // namespace
