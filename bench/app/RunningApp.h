// The running app for benchmarks: the app tests' harness borrowed whole (set-up, launch, tile
// tap), headless, in this process, against the local content server on loopback, on the
// harness's virtual clock, in the app home ZEPT_HOME names.  It starts as a registered app
// starts again: its client key stored (so it logs in with it) and the list's help picture
// already seen.  One a process: the app's singletons outlive it (shared() keeps one to the end,
// in an app home of its own removed when the program ends).
//
// Main thread of the benchmark only.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIScreenCapture.h"
#include "core/StoredKeys.h"
#include "model/ChannelItem.h"
#include "screens/reading/ChannelViewController.h"
#include "support/TemporaryFolder.h"

namespace zeptbench {

class RunningApp : public apptest::AppTest {
 public:
  // Where the news channel's first page lives on the home screen.
  static constexpr const char* kNewsChannel = "要闻";

  RunningApp() {
    SetUp();
    storeClientKey();
    // A first start showed it and the reader tapped it away.
    NSUserDefaults::standardUserDefaults()->setBool(true, kShowListHelpKey);
    launch();
    started = waitFor([&] { return startedUp(); });
    advance(3);
  }
  ~RunningApp() override { TearDown(); }

  static RunningApp& shared() {
    static RunningApp* app = [] {
      // In the program's temporary folder, which goes when it ends (support/TemporaryFolder.h).
      const std::string home = temporaryFolder("zept-bench-app");
      if (!home.empty()) setenv("ZEPT_HOME", home.c_str(), 1);
      return new RunningApp;
    }();
    return *app;
  }

  // Taps the news tile and waits until the channel shows its first page; the screen or nullptr.
  std::shared_ptr<ChannelViewController> openNews() {
    if (!tapTile(kNewsChannel)) return nullptr;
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
  // Ends the app as the system ends it: what it keeps is on disk then.
  void terminate() { UIApplicationDriver::terminate(); }
  // Where the news channel's first page is cached.
  std::string cachedNewsPage() const {
    for (const auto& c : ChannelItem::getChannelList())
      if (c->name == kNewsChannel)
        return UIFilePath::getChannelFilePath(0, std::to_string(c->type), 1, 0);
    return {};
  }

  bool started = false;
  using AppTest::advanceUntil;
  using AppTest::app;
  using AppTest::server;
  using AppTest::tapTile;

 private:
  void TestBody() override {}
};

}  // namespace zeptbench
