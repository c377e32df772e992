// The window on a real display (DISPLAY; Xvfb will do):
//
//   WindowEvent/ClickToTouch   a button press sent to the window by another X client, until the
//                              view under it has its touch: the display's descriptor wakes the
//                              main loop's waiter (manual time; the aim is under one frame, 16 ms).
//                              Afterwards every press must have begun one touch, and every
//                              release ended it, at the point it was sent to
//   WindowIdle/CPUPerSecond    the process's CPU time while the main loop waits with the window
//                              open and nothing happening (counter cpu_share; the aim is under
//                              1 %).  Afterwards the window must still show the screen's frame
//   ChannelListScrolling       the news channel's list in the running app (bench/app/RunningApp.h,
//                              its first page from the local content server) scrolled by the
//                              wheel at 60 notches a second, a second down and a second back, in
//                              a window of 1 and of 2 pixels a point: the process's CPU seconds a
//                              second of scrolling (counter cpu_per_second; the aim is under
//                              0.10) and the main thread's CPU time in each sixtieth of a second,
//                              its event to its frame, at the 90th percentile (counter
//                              frame_ms_p90; the aim is under 8 ms).  Thread CPU time rather than
//                              wall time, so that other processes' load on the machine does not
//                              count as the window's work.  The app's clock is virtual: each
//                              sixtieth moves it on by a sixtieth after the frame.  After each
//                              frame (every 20th in a full run; untimed, its CPU and the
//                              lateness it caused taken off) and at the end the window must show
//                              exactly what the screen composed from scratch at the window's
//                              density shows, and the list the rows its records and its row
//                              heights call for at its offset, each with its record's text
//                              and author (bench/app/ChannelRows.h; else the run is an error)
//
// The aims are held in a full run (support/Aims.h).
//
//   xvfb-run -s '-screen 0 1024x1100x24' build/default/bench/window/window_bench
//
// Its instructions, apart from the machine's load (the dump named "scrolling", of every
// thread, over 120 frames an iteration: 240 in the short mode's two; its `summary:` / 240):
//   ZEPT_BENCH_SHORT=1 TZ=Asia/Shanghai LC_ALL=C xvfb-run -a -s '-screen 0 1024x1100x24'
//     valgrind --tool=callgrind --callgrind-out-file=cg.%p build/default/bench/window/window_bench
//     --benchmark_filter=ChannelListScrolling/window_scale:1
// 0.96 M a frame at scale 1 and 1.41 M at scale 2 (aim 1.5 M; December 2026).  The main
// thread's alone (--separate-threads=yes, the file ending in .2-01) is within half a percent of
// it: the other threads do next to nothing while the list scrolls.
//
// The X headers come last: their macros clash with the platform's names.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/NSRunLoop.h"
#include "SDLWindow/SDLWindow.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIScreenCompositor.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITouch.h"
#include "UIKit/UIWindow.h"
#include "app/ChannelRows.h"
#include "app/RunningApp.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/SideBySide.h"
#include "support/WrongResult.h"

// clang-format off
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
// clang-format on

namespace {

using Clock = std::chrono::steady_clock;

// Where each touch began and ended, in the pad's points.
class Pad : public UIView {
 public:
  using UIView::UIView;
  void touchesBegan(const UITouchSet& touches, UIEvent*) override {
    touched = Clock::now();
    for (const auto& touch : touches) began.push_back(touch->locationInView(this));
  }
  void touchesEnded(const UITouchSet& touches, UIEvent*) override {
    for (const auto& touch : touches) ended.push_back(touch->locationInView(this));
  }
  Clock::time_point touched{};
  std::vector<CGPoint> began, ended;
};

struct Shown {
  std::shared_ptr<UIWindow> screen;
  std::shared_ptr<Pad> pad;
  std::unique_ptr<SDLWindow> window;
  std::string error;

  explicit Shown(int scale = 1) {
    screen = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    pad = std::make_shared<Pad>(screen->bounds());
    screen->addSubview(pad);
    screen->makeKeyAndVisible();
    SDLWindow::Options options;
    options.scale = scale;
    options.onClose = [] {};
    window = SDLWindow::open(std::move(options), &error);
  }
  ~Shown() { screen->setHidden(true); }

  // Runs the main loop for `seconds` of its clock.
  static void run(double seconds) {
    NSRunLoop::mainRunLoop()->runInMode(NSDefaultRunLoopMode, seconds, false);
  }
};

double cpuSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

void ClickToTouch(benchmark::State& state) {
  Shown shown;
  if (!shown.window) return state.SkipWithError(("no window: " + shown.error).c_str());
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  SDL_Window* sdl = SDL_GetWindowFromID(shown.window->windowID());
  if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11)
    return state.SkipWithError("not an X11 window");
  Display* other = XOpenDisplay(nullptr);
  if (!other) return state.SkipWithError("no second connection to the display");
  Window target = info.info.x11.window;
  Shown::run(0.3);  // mapped, exposed, drawn
  // The pointer where the presses are sent: a press sent by a client carries no position of its
  // own for SDL, which takes the pointer's.
  XWarpPointer(other, None, target, 0, 0, 0, 0, 100, 200);
  XFlush(other);
  Shown::run(0.3);
  auto send = [&](int type) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = other;
    e.xbutton.window = target;
    e.xbutton.root = DefaultRootWindow(other);
    e.xbutton.same_screen = True;
    e.xbutton.button = Button1;
    e.xbutton.x = 100;
    e.xbutton.y = 200;
    e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    XSendEvent(other, target, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    XFlush(other);
  };
  for (auto _ : state) {
    shown.pad->touched = {};
    auto sent = Clock::now();
    send(ButtonPress);
    while (shown.pad->touched == Clock::time_point{} &&
           Clock::now() - sent < std::chrono::seconds(2))
      NSRunLoop::mainRunLoop()->runInMode(NSDefaultRunLoopMode, 2.0, true);
    if (shown.pad->touched == Clock::time_point{}) {
      zeptbench::failOnWrongResult(state, "the press never reached the view");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(shown.pad->touched - sent).count());
    send(ButtonRelease);
    Shown::run(0.02);
  }
  XCloseDisplay(other);
  Shown::run(0.1);  // the last release delivered
  // Every press began one touch where it was sent (window pixels are points at scale 1), and
  // every release ended it there.
  const std::vector<CGPoint> presses(size_t(state.iterations()), CGPointMake(100, 200));
  auto shownPoint = [](const CGPoint& p) {
    return "(" + zeptbench::shownNumber(p.x) + ", " + zeptbench::shownNumber(p.y) + ")";
  };
  auto same = [](const std::vector<CGPoint>& a, const std::vector<CGPoint>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), CGPointEqualToPoint);
  };
  if (!state.error_occurred() && !same(presses, shown.pad->began))
    zeptbench::failOnWrongResult(
        state, zeptbench::differingItems("touches begun", presses, shown.pad->began, shownPoint));
  if (!state.error_occurred() && !same(presses, shown.pad->ended))
    zeptbench::failOnWrongResult(
        state, zeptbench::differingItems("touches ended", presses, shown.pad->ended, shownPoint));
}
BENCHMARK(ClickToTouch)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zeptbench::iterations(50));

// Pixels of the window that differ from the screen composed from scratch at the window's
// density, after the loop has drawn; -1 when there is nothing to compare.
int pixelsNotAsTheScreen(const SDLWindow& window) {
  SDL_Surface* shown = SDL_GetWindowSurface(SDL_GetWindowFromID(window.windowID()));
  if (!shown || !shown->pixels) return -1;
  std::vector<uint32_t> fresh(size_t(shown->w) * size_t(shown->h), 0);
  UIScreenCompositor anew;
  if (anew.compose({reinterpret_cast<uint8_t*>(fresh.data()), shown->w, shown->h, shown->w * 4})
          .empty())
    return -1;
  int differing = 0;
  for (int y = 0; y < shown->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(shown->pixels) +
                                                        size_t(y) * size_t(shown->pitch));
    for (int x = 0; x < shown->w; ++x)
      differing +=
          (row[x] & 0xffffff) != (fresh[size_t(y) * size_t(shown->w) + size_t(x)] & 0xffffff);
  }
  return differing;
}

void CPUPerSecond(benchmark::State& state) {
  Shown shown;
  if (!shown.window) return state.SkipWithError(("no window: " + shown.error).c_str());
  Shown::run(0.3);
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    double before = cpuSeconds();
    auto start = Clock::now();
    Shown::run(2.0);
    cpu += cpuSeconds() - before;
    wall += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["cpu_share"] = cpu / wall;
  // Idle, the window still shows the screen.
  const int differing = pixelsNotAsTheScreen(*shown.window);
  if (differing != 0)
    zeptbench::failOnWrongResult(state,
                                 "the idle window does not show the screen's frame: " +
                                     (differing < 0 ? std::string("nothing to compare")
                                                    : std::to_string(differing) + " pixels"));
}
BENCHMARK(CPUPerSecond)->Unit(benchmark::kSecond)->Iterations(zeptbench::iterations(5));

double threadCPUSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void ChannelListScrolling(benchmark::State& state) {
  auto& running = zeptbench::RunningApp::shared();
  if (!running.started) return state.SkipWithError("the app did not start");
  auto screen = running.openNews();
  if (!screen) return state.SkipWithError("the channel did not show its first page");
  auto list = screen->dataTableView();
  SDLWindow::Options options;
  options.scale = int(state.range(0));
  options.onClose = [] {};
  std::string error;
  auto window = SDLWindow::open(std::move(options), &error);
  if (!window) return state.SkipWithError(("no window: " + error).c_str());
  const std::string presenter = window->presenter();
  // Mapped, exposed and drawn, and the list's own scroll to its top (0.4 s after its page came)
  // over before the reader scrolls.
  MainLoop::advance(1.0);

  const CGRect bounds = UIScreen::mainScreen()->bounds();
  const uint32_t id = window->windowID();
  auto notch = [&](float direction) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id;
    e.wheel.y = int(direction);
    e.wheel.preciseY = direction;
    e.wheel.mouseX = int(bounds.size.width / 2 * window->scale());
    e.wheel.mouseY = int(bounds.size.height / 2 * window->scale());
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDLWindow::pushEvent(e);
  };
  constexpr double kFrame = 1.0 / 60;
  std::vector<double> frames;
  double cpu = 0, wall = 0, furthest = 0;
  int sent = 0;
  // Under callgrind the scrolling is a dump of its own, named "scrolling": every thread's
  // instructions while the wheel turned.  It begins with a dump, not with zeroed counters: a
  // dump settles what the other threads ran before (zeroing leaves it to the next dump, which
  // took some 53 M instructions of the start's picture decoding and the local server's
  // connection as the scrolling's, 0.22 M a frame of the short mode's 240).
  const bool counting = RUNNING_ON_VALGRIND;
  if (counting) CALLGRIND_DUMP_STATS_AT("before scrolling");
  std::string wrongFrame;  // the first frame that did not show what the screen shows
  const int checkedEvery = zeptbench::shortMode() ? 1 : 20;
  for (auto _ : state) {
    zeptbench::untimedSoFar() = {};
    const double before = cpuSeconds();
    const auto start = Clock::now();
    // Two seconds: down the list and back, a notch a frame.
    for (int i = 0; i < 120; ++i, ++sent) {
      const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>((i + 1) * kFrame));
      const double thread = threadCPUSeconds();
      notch((sent / 60) % 2 ? 1.0f : -1.0f);
      MainLoop::pump();
      MainLoop::advance(kFrame);
      frames.push_back((threadCPUSeconds() - thread) * 1000);
      furthest = std::max(furthest, double(list->contentOffset().y));
      // The frames the loop drew show what the screen composed from scratch shows: a moved
      // list's pixels included, while they are still on the way.  Every frame in the short
      // mode; in a full run every 20th, as composing a whole screen leaves the next frame's
      // memory colder, which would sway the figures.
      // And the list shows the rows its records and heights call for at its offset: a
      // fresh composition shares a fault of the list's own layout.
      zeptbench::untimed([&] {
        if (!wrongFrame.empty() || sent % checkedEvery != 0) return;
        const std::string notch = " after wheel notch " + std::to_string(sent + 1);
        if (const int differing = pixelsNotAsTheScreen(*window); differing != 0)
          wrongFrame = "the window does not show the screen's frame" + notch + " (the list at " +
                       zeptbench::shownNumber(list->contentOffset().y) +
                       " points): " + std::to_string(differing) + " pixels";
        else if (std::string rows = zeptbench::wrongChannelRows(*screen); !rows.empty())
          wrongFrame = rows + notch;
      });
      std::this_thread::sleep_until(due);
    }
    // The checks' time is not the scrolling's: their CPU, and the wall time they made the
    // frames run late by.
    const zeptbench::UntimedSoFar checks = zeptbench::untimedSoFar();
    cpu += cpuSeconds() - before - checks.processCpu;
    wall += std::max(120 * kFrame,
                     std::chrono::duration<double>(Clock::now() - start).count() - checks.wall);
  }
  if (counting) CALLGRIND_DUMP_STATS_AT("scrolling");
  // What was timed drew what a reader should see: the moved pixels are the fresh frame's.
  MainLoop::pump();
  const int differing = pixelsNotAsTheScreen(*window);
  const std::string rowsAtTheEnd = zeptbench::wrongChannelRows(*screen);
  window.reset();
  running.back();
  if (furthest <= 0)
    return (void)zeptbench::failOnWrongResult(state, "the wheel never moved the list");
  if (!wrongFrame.empty()) return (void)zeptbench::failOnWrongResult(state, wrongFrame);
  if (differing != 0)
    return (void)zeptbench::failOnWrongResult(
        state,
        "the window does not show the screen's frame: " + std::to_string(differing) + " pixels");
  if (zeptbench::failOnWrongResult(state, rowsAtTheEnd)) return;
  std::sort(frames.begin(), frames.end());
  state.counters["cpu_per_second"] = cpu / wall;
  state.counters["frame_ms_p90"] = frames.empty() ? 0 : frames[frames.size() * 9 / 10];
  state.counters["frame_ms_median"] = frames.empty() ? 0 : frames[frames.size() / 2];
  state.counters["furthest_points"] = furthest;
  state.SetLabel(presenter);
}
const zeptbench::Aims kWindowAims{
    {"ClickToTouch", zeptbench::kTimeMs, zeptbench::atMost(16)},
    {"CPUPerSecond", "cpu_share", zeptbench::atMost(0.01)},
    {"ChannelListScrolling", "cpu_per_second", zeptbench::atMost(0.10)},
    {"ChannelListScrolling", "frame_ms_p90", zeptbench::atMost(8)},
};

BENCHMARK(ChannelListScrolling)
    ->ArgName("window_scale")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kSecond)
    ->Iterations(zeptbench::iterations(5));

}  // namespace
