// The first frame of the news channel's first page: the running app (bench/app/RunningApp.h:
// headless, against the local content server, started again with its client key stored) from
// a tap on the home screen's news tile until the window has composed the frame that shows the
// page's 20 rows.
//   FirstFrame/second_start    each iteration a second start of the app in a process of its
//                              own (forked before this program made any app), in an app home
//                              where a first start (its screens drawn), once its first update
//                              poll had brought the channels' update stamps, opened the channel
//                              once and stayed until its pictures had come: the process's first
//                              opening, its page from that start's cache (the stamp is
//                              unchanged), nothing of it in any of the process's caches yet; the
//                              home screen shown (its frame composed) before the tap, as a reader
//                              sees it. What a reader waits for.  (A first start that ends before
//                              its first poll leaves no stamps, and a channel without one asks
//                              the server for its first page.)
//   FirstFrame/from_server:1   in this process, opened again and again (and back): the page
//                              from the server (its cached copy removed)
//   FirstFrame/from_server:0   the same with the page the last opening cached
// Manual time, tap to composed frame; counters: frame_budgets = that time / 16.7 ms (the aim on
// a second start is at most 3), main_thread_ms = the main thread's CPU time in it, resident_mb =
// the process's resident memory at the composed frame (of the last opening: flat over many),
// and for the second start page_requests = the page requests the server had (0: from the
// cache), main_thread_system_ms = the part of main_thread_ms spent in the kernel and page_faults
// = the main thread's page faults (a new process touches its memory for the first time).  The
// main loop's clock is virtual, so the push animation costs its work only; real time passes for
// the server's replies.  A second start whose frame_budgets misses the aim fails in a full run
// (support/Aims.h).
// After the timing of every opening (in the child, for a second start) what it made is held to
// what it should have made: the list's 20 records the server's first page of the channel, in
// its order, each status with its text, its author's id and name, its time, counts and whether
// it has a picture, read from the server's own data; the list showing the rows its records and row
// heights call for, each its record's text and author (bench/app/ChannelRows.h); every row's text
// drawn (its box in the frame holds ink: a drawing that draws nothing shows) and drawn as the text
// measurer draws it alone, beside and below its picture (a text cut short shows); and the composed
// frame, byte for byte, the frame the window's compositor composes from scratch of the same screen.
// The main thread's instructions in a second start's opening (the dump named "opening" in the
// file of the child's first thread, ending in .1-01):
//   ZEPT_BENCH_SHORT=1 valgrind --tool=callgrind --separate-threads=yes
//     --callgrind-out-file=cg.%p build/default/bench/app/first_frame_bench
//     --benchmark_filter=second_start
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CoreText/TextMeasurer.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSString.h"
#include "Foundation/ProcessHeap.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScreenCompositor.h"
#include "app/ChannelRows.h"
#include "app/RunningApp.h"
#include "server/DemoData.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/SamePixels.h"
#include "support/SideBySide.h"
#include "support/WrongResult.h"
#include "ui/feed/UIDrawLabel.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/UIButtonView.h"

namespace {

// The requests a channel's page can come by.
size_t pageRequests(const zept::server::ContentServer& server) {
  return server.requests("/Channels/Channel.aspx").size() +
         server.requests("/Channels/ChannelV2.aspx").size();
}

struct Opening {
  double wall = 0;  // seconds
  double cpu = 0;   // the main thread's seconds
  double pageRequests = 0;
  double systemCpu = 0;   // the part of cpu spent in the kernel
  double pageFaults = 0;  // the main thread's (minor and major)
  double residentMB = 0;  // the process's resident memory at the composed frame
  // What the opening made wrong, checked after the timing; empty when nothing.  A fixed
  // array, so that a child hands it back through a pipe with the rest.
  char wrong[400] = {};
};

// Empty when the list holds the server's first page of the news channel; else the first
// difference.
std::string pageDifference(zeptbench::RunningApp& running,
                           const std::shared_ptr<ChannelViewController>& screen) {
  const auto& data = running.server.data();
  std::string channel;
  for (const auto& c : ChannelItem::getChannelList())
    if (c->name == zeptbench::RunningApp::kNewsChannel) channel = std::to_string(c->type);
  const auto served = data.statusesForChannelId(channel);
  if (!served || served->size() < 20) return "the server has no page of the news channel";
  auto list = screen->statuses();
  if (list->count() != 20) return std::to_string(list->count()) + " records where 20 were sent";
  for (size_t i = 0; i < 20; ++i) {
    const std::string where = "record " + std::to_string(i) + ": ";
    const auto made = list->objectAtIndex(i).object<Status>();
    const zept::server::DemoStatus& sent = *(*served)[i];
    if (!made) return where + "no status";
    if (made->statusId != sent.id)
      return where + "status " + std::to_string(made->statusId) + " where " +
             std::to_string(sent.id) + " was sent";
    if (std::string d = zeptbench::differingBytes(where + "its text", sent.text, made->text);
        !d.empty())
      return d;
    if (!made->user || made->user->userId != sent.userId) return where + "not its author's";
    const auto* author = data.user(sent.userId);
    const std::string name = author ? author->value("screen_name", std::string()) : std::string();
    if (std::string d =
            zeptbench::differingBytes(where + "its author's name", name, made->user->screenName);
        !d.empty())
      return d;
    // Its time, counts and whether it has a picture, as the row shows them.
    const std::pair<const char*, std::pair<int64_t, int64_t>> shown[] = {
        {"its time", {sent.time, made->createdAt}},
        {"its comments", {data.commentCount(sent.eid), made->commentsCount}},
        {"its reposts", {data.repostCount(sent.eid), made->retweetsCount}},
        {"its likes", {sent.likes, made->likeCount}},
        {"its picture", {!sent.picture.empty(), !made->thumbnailPic.empty()}}};
    for (const auto& [what, values] : shown)
      if (values.first != values.second)
        return where + what + " " + std::to_string(values.second) + " where " +
               std::to_string(values.first) + " was sent";
  }
  return {};
}

// The dark pixels (each channel below 96, as text is on a light row) in a box of points of a
// frame.
size_t inkIn(const zeptbench::Pixels& frame, CGRect box) {
  const double scale = double(frame.width) / 320;
  const int x0 = std::max(0, int(box.origin.x * scale)),
            y0 = std::max(0, int(box.origin.y * scale));
  const int x1 = std::min(frame.width, int((box.origin.x + box.size.width) * scale));
  const int y1 = std::min(frame.height, int((box.origin.y + box.size.height) * scale));
  size_t ink = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = frame.at(x, y);
      ink += (p >> 16 & 0xff) < 96 && (p >> 8 & 0xff) < 96 && (p & 0xff) < 96;
    }
  return ink;
}

// Empty when a row's text label drew its text as the text measurer draws it alone: the head that
// fits beside the picture (the label's class rule, as the row heights take it) in the room beside
// it, the rest below at the label's whole width; a label without a picture its text in its
// bounds.  Else the first pixel that differs.  What the label drew is its layer's picture, which
// the frame is composed of (and held to a composition from scratch below).
std::string textDrawingDifference(UIDrawLabel& label) {
  const auto layer = label.layer();
  const CGImageRef drawn = layer->contents();
  if (!drawn) return "no text drawn";
  const zeptbench::Pixels made = zeptbench::pixelsOf(drawn->surface());
  const double scale = layer->contentsPixelScale();
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, made.width, made.height);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  const auto measurer = TextMeasurer::current();
  const TextFont& font = label.font()->textFont();
  const CTLineBreakMode mode = CTLineBreakModeFromUILineBreakMode(label.lineBreakMode());
  const auto& c = label.textColor();
  const TextColor color{c->red(), c->green(), c->blue(), c->alpha()};
  const CGSize size = label.bounds().size;
  const std::string& text = label.text();
  if (label.drawType() == UIDrawLabel::kPictureLeft ||
      label.drawType() == UIDrawLabel::kPictureRight) {
    const CGSize picture = label.imgSize();
    const CGSize beside = CGSizeMake(size.width - picture.width - label.offset(),
                                     picture.height + label.offset() / 2);
    const CGFloat left =
        label.drawType() == UIDrawLabel::kPictureLeft ? picture.width + label.offset() : 0;
    const size_t head = UIDrawLabel::getLenByStr(text, beside, label.font(), label.lineBreakMode());
    measurer->drawInRect(cr, substringToIndex(text, head), font, {{left, 0}, beside}, mode,
                         kCTLeftTextAlignment, &color);
    if (const std::string rest = substringFromIndex(text, head); !rest.empty())
      measurer->drawInRect(cr, rest, font,
                           CGRectMake(0, beside.height, size.width, size.height - beside.height),
                           mode, kCTLeftTextAlignment, &color);
  } else {
    measurer->drawInRect(cr, text, font, {{0, 0}, size}, mode, kCTLeftTextAlignment, &color);
  }
  cairo_destroy(cr);
  const std::string wrong = zeptbench::differingPixels(
      "its text beside what the measurer draws of it alone", zeptbench::pixelsOf(surface), made);
  cairo_surface_destroy(surface);
  return wrong;
}

// Empty when the list shows its rows (bench/app/ChannelRows.h) and every row wholly on the
// screen has its text drawn, in the frame and as the measurer draws it; else the first that
// does not.
std::string rowsDifference(const std::shared_ptr<ChannelViewController>& screen,
                           const zeptbench::Pixels& pixels) {
  if (std::string wrong = zeptbench::wrongChannelRows(*screen); !wrong.empty()) return wrong;
  auto table = screen->dataTableView();
  size_t shown = 0;
  for (const auto& cell : table->visibleCells()) {
    const auto path = table->indexPathForCell(cell);
    auto item = zeptbench::itemViewOf(cell);
    if (!path || !item) continue;
    const std::string where = "row " + std::to_string(path->row) + ": ";
    auto text = std::dynamic_pointer_cast<UIDrawLabel>(item->viewWithTag(UIHomeViewCell::kTextTag));
    if (!text) return where + "no text";
    // A row wholly on the screen, not fading, has its text drawn in the frame, as the text
    // measurer draws it.
    const CGRect box = text->convertRectToView(text->bounds(), nullptr);
    if (cell->alpha() == 1 && !cell->isHidden() && box.origin.y >= 64 &&
        box.origin.y + box.size.height <= 480) {
      if (inkIn(pixels, box) < 50) return where + "its text is not drawn in the frame";
      if (std::string wrong = textDrawingDifference(*text); !wrong.empty()) return where + wrong;
    }
    ++shown;
  }
  return shown ? std::string() : "no row shows";
}

// Empty when the frame is, pixel for pixel, what the window's compositor composes from scratch
// of the screen as it stands; else the first pixel that differs.
std::string frameDifference(const zeptbench::Pixels& made) {
  if (!made.data) return "no frame";
  std::vector<uint32_t> fresh(size_t(made.width) * size_t(made.height));
  UIScreenCompositor compositor;
  compositor.compose(
      {reinterpret_cast<uint8_t*>(fresh.data()), made.width, made.height, made.width * 4});
  // Both opaque: the compositor's words are xRGB.
  const zeptbench::Pixels expected{reinterpret_cast<const uint8_t*>(fresh.data()), made.width,
                                   made.height, size_t(made.width) * 4,
                                   zeptbench::Pixels::Layout::CairoRGB24};
  return zeptbench::differingPixels("the frame beside the compositor's", expected, made);
}

// What the opening made, held to what it should have made (after the timing).
void checkOpening(zeptbench::RunningApp& running,
                  const std::shared_ptr<ChannelViewController>& screen, CGImageRef frame,
                  Opening& out) {
  const zeptbench::Pixels pixels =
      frame ? zeptbench::pixelsOf(frame->surface()) : zeptbench::Pixels{};
  std::string wrong = pageDifference(running, screen);
  if (wrong.empty()) wrong = rowsDifference(screen, pixels);
  if (wrong.empty()) wrong = frameDifference(pixels);
  std::snprintf(out.wrong, sizeof out.wrong, "%s", wrong.c_str());
}

// The calling thread's kernel time (seconds) and page faults so far.
std::pair<double, double> threadKernelUse() {
  rusage use{};
  getrusage(RUSAGE_THREAD, &use);
  return {double(use.ru_stime.tv_sec) + double(use.ru_stime.tv_usec) * 1e-6,
          double(use.ru_minflt + use.ru_majflt)};
}

double residentMB() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// Opens the news channel and composes the frame; false when the page never showed.  Under
// callgrind the opening is a dump of its own, named "opening" (with --separate-threads=yes, the
// main thread's is the file ending in -01).
bool timeOpening(zeptbench::RunningApp& running, Opening& out) {
  const size_t before = pageRequests(running.server);
  const bool counting = RUNNING_ON_VALGRIND;
  if (counting) CALLGRIND_ZERO_STATS;
  const auto kernelBefore = threadKernelUse();
  const auto start = zeptbench::Stamp::now();
  auto screen = running.openNews();
  if (!screen) return false;
  CGImageRef frame = running.frame();
  benchmark::DoNotOptimize(frame);
  const auto end = zeptbench::Stamp::now();
  const auto kernelAfter = threadKernelUse();
  if (counting) CALLGRIND_DUMP_STATS_AT("opening");
  out = {end.wall - start.wall,
         end.cpu - start.cpu,
         double(pageRequests(running.server) - before),
         kernelAfter.first - kernelBefore.first,
         kernelAfter.second - kernelBefore.second,
         residentMB()};
  checkOpening(running, screen, frame, out);
  return true;
}

// Picture buttons of the view tree still showing the placeholder of a picture on its way.
size_t picturesComing(const std::shared_ptr<UIView>& view) {
  size_t n = 0;
  if (auto button = std::dynamic_pointer_cast<UIButtonView>(view))
    if (button->image() && button->image()->name() == "loadImg.png") ++n;
  for (const auto& sub : view->subviews()) n += picturesComing(sub);
  return n;
}

size_t threadCount() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// Runs `body` in a child process forked from this one; what it fills in comes back.  False
// when the child failed, hung or died.
bool inChild(const std::function<bool(Opening&)>& body, Opening& out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    alarm(120);
    // The allocator set as the app program sets it at its start (src/zept/main.cpp): here, so
    // that what this process did before the fork touches none of the child's reserve.
    ConfigureProcessHeap();
    Opening result;
    const bool ok = body(result);
    if (ok && write(fds[1], &result, sizeof result) != ssize_t(sizeof result)) _exit(1);
    // No destructors, no atexit: the app's threads are still running.
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  Opening result;
  const ssize_t n = read(fds[0], &result, sizeof result);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (n != ssize_t(sizeof result) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  out = result;
  return true;
}

void SecondStart(benchmark::State& state) {
  // A fork copies only the forking thread: the children must start from a process that runs
  // nothing else (this benchmark comes first).
  if (threadCount() != 1) return state.SkipWithError("other threads run: no clean process");
  const std::string folder = zeptbench::temporaryFolder("zept-second-start");
  if (folder.empty()) return state.SkipWithError("no app home");
  struct Removed {
    std::string path;
    ~Removed() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
      // Back to the program's own home, never to none (the default one).
      setenv("ZEPT_HOME", zeptbench::temporaryAppHome().c_str(), 1);
    }
  } removed{folder};
  // Every second start begins from the home the first start left (a third start would show
  // the registration guide first).
  const std::string firstHome = removed.path + "/first", home = removed.path + "/home";
  setenv("ZEPT_HOME", firstHome.c_str(), 1);

  Opening ignored;
  const bool firstStart = inChild(
      [](Opening&) {
        zeptbench::RunningApp running;
        if (!running.started) return false;
        // The first update poll comes a while after the start (more than a minute at most).
        const std::string stamps = UIFilePath::updateDatePath();
        if (!running.advanceUntil(
                [&] { return NSFileManager::defaultManager().fileExistsAtPath(stamps); }, 1.0, 100))
          return false;
        // The screens are drawn, as a reader sees them.
        benchmark::DoNotOptimize(running.frame());
        auto screen = running.openNews();
        if (!screen) return false;
        // The reader stays until the page's pictures have come.
        running.advanceUntil([&] { return picturesComing(screen->view()) == 0; }, 0.1, 100);
        benchmark::DoNotOptimize(running.frame());
        running.back();
        running.terminate();
        return true;
      },
      ignored);
  if (!firstStart) return state.SkipWithError("the first start did not open the channel");

  setenv("ZEPT_HOME", home.c_str(), 1);
  double wall = 0, cpu = 0, requests = 0, systemCpu = 0, faults = 0, resident = 0;
  for (auto _ : state) {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    std::filesystem::copy(firstHome, home, std::filesystem::copy_options::recursive, ec);
    if (ec) {
      state.SkipWithError("the first start's home could not be copied");
      break;
    }
    Opening opening;
    const bool ok = inChild(
        [](Opening& out) {
          zeptbench::RunningApp running;
          if (!running.started) return false;
          // The reader taps what the window shows.
          benchmark::DoNotOptimize(running.frame());
          return timeOpening(running, out);
        },
        opening);
    if (!ok) {
      state.SkipWithError("a second start did not show the channel's first page");
      break;
    }
    if (zeptbench::failOnWrongResult(state, "a second start showed the page wrong", opening.wrong))
      break;
    state.SetIterationTime(opening.wall);
    wall += opening.wall;
    cpu += opening.cpu;
    requests += opening.pageRequests;
    systemCpu += opening.systemCpu;
    faults += opening.pageFaults;
    resident += opening.residentMB;
  }
  if (!state.iterations()) return;
  const double n = double(state.iterations());
  state.counters["frame_budgets"] = wall / n / (1.0 / 60);
  state.counters["main_thread_ms"] = cpu / n * 1000;
  state.counters["page_requests"] = requests / n;
  state.counters["main_thread_system_ms"] = systemCpu / n * 1000;
  state.counters["page_faults"] = faults / n;
  state.counters["resident_mb"] = resident / n;
}
const zeptbench::Aims kFirstFrameAims{
    {"FirstFrame/second_start", "frame_budgets", zeptbench::atMost(3)},
};

BENCHMARK(SecondStart)
    ->Name("FirstFrame/second_start")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zeptbench::iterations(10));

void OpenedAgain(benchmark::State& state) {
  // The allocator set as the app program sets it, once, before the shared app makes threads.
  static const bool configured = [] {
    ConfigureProcessHeap();
    return true;
  }();
  benchmark::DoNotOptimize(configured);
  auto& running = zeptbench::RunningApp::shared();
  if (!running.started) return state.SkipWithError("the app did not start");
  const bool fromServer = state.range(0) != 0;
  double wall = 0, cpu = 0, resident = 0;
  for (auto _ : state) {
    if (fromServer) NSFileManager::defaultManager().removeItemAtPath(running.cachedNewsPage());
    Opening opening;
    if (!timeOpening(running, opening)) {
      state.SkipWithError("the channel did not show its first page");
      break;
    }
    if (zeptbench::failOnWrongResult(state, "the channel showed its page wrong", opening.wrong))
      break;
    state.SetIterationTime(opening.wall);
    wall += opening.wall;
    cpu += opening.cpu;
    resident = opening.residentMB;
    running.back();
  }
  if (!state.iterations()) return;
  const double n = double(state.iterations());
  state.counters["frame_budgets"] = wall / n / (1.0 / 60);
  state.counters["main_thread_ms"] = cpu / n * 1000;
  state.counters["resident_mb"] = resident;
}
BENCHMARK(OpenedAgain)
    ->Name("FirstFrame")
    ->ArgName("from_server")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zeptbench::iterations(20));

}  // namespace
