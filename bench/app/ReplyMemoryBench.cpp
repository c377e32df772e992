// The memory a large list reply costs the running app, and what it keeps of it.  The app runs
// headless in this process (the app tests' harness) against the local content server on
// loopback, whose replies are made up:
//   list         the seminar list of 20,000 seminars, about 40 MB of JSON
//   description  the seminar list of one seminar whose description is 3,000,000 characters
//                (about 9 MB)
//   channel      a page of 要闻 whose statuses fill 60 MB: far more than a page of 20 can be
// The tile is tapped, the list shown, then the reader goes back home and the app gets a memory
// warning.  Printed for each case, in MB (VmRSS and VmHWM of /proc/self/status): resident
// before the tap, peak and resident with the list shown, resident after leaving it and after the
// warning, and what Library/Caches holds then.  The reply's size is printed beside them, and the
// aim for the peak over the resident memory before the tap, as a multiple of it: 2x for the
// list, which is held once as text while its first page is made of it; 3.5x for the
// description, a reply that is one long text, held three times at the peak, each copy needed
// until the next is made: the reply's text as the request delivers it, the text of the seminar
// parsed from it, and the seminar record's own copy (about 3.2x with what the screen itself
// takes); for the channel's page, refused as it arrives, nothing of it (at most 0.1x).  After
// leaving and the warning the app keeps at most a quarter of the reply (or 4 MB) beyond what it
// held before the tap; the channel's page leaves at most 1 MB in Library/Caches.
// After the timing a case fails when the list did not show its first page (20 rows, the one
// seminar, each the seminar sent in its place with its title and whole description, or for the
// channel the list's failure and no row), the screen outlived the leaving
// or the refused page left more than 1 MB in Library/Caches, and, in the full run (not with
// ZEPT_BENCH_SHORT), when it missed an aim of its memory: at a tenth of the sizes the process's
// own swing of a few MB is as large as what they bound.
//
// Each case runs in a process of its own (this program again), so that one's peak does not
// hide another's, with the content server in a child process of its own.  The allocator is set
// as the app program sets it.
//   reply_memory_bench                 (every case; ZEPT_BENCH_SHORT=1: a tenth of the sizes)
//   reply_memory_bench list|description|channel
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/ProcessHeap.h"
#include "MadeUpReplies.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITableView.h"
#include "core/NSGlobe.h"
#include "core/StoredKeys.h"
#include "model/NSSeminar.h"
#include "screens/reading/ChannelViewController.h"
#include "support/TemporaryFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Resident memory and its peak so far, in MB.
double statusMB(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::string(key).size()) / 1024;
  }
  return -1;
}
double residentMB() {
  return statusMB("VmRSS:");
}
double peakMB() {
  return statusMB("VmHWM:");
}

// Forgets the peak so far (writing 5 to clear_refs resets VmHWM to the resident size).
void resetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
}

// One seminar as the server sends it, with its hosts, subscriptions and tips.
std::string seminarJson(int id, const std::string& description) {
  std::string s = "{\"Id\":" + std::to_string(id) + ",\"c_eventName\":\"母婴门店会员运营实战第" +
                  std::to_string(id) + "期\",\"c_eventDescription\":\"" + description +
                  "\",\"c_eventStart_dt\":\"2013-06-20 14:00:00\",\"c_eventEnd_dt\":"
                  "\"2013-06-20 16:00:00\",\"c_status\":1,\"c_type\":1,"
                  "\"c_eventImg_small\":\"http://img.example/pic/thumbnail/seminar_members.jpg\","
                  "\"c_eventImg_large\":\"http://img.example/pic/large/seminar_members.jpg\","
                  "\"c_event_orderPin\":1,\"c_text\":\"我正在关注在线研讨【母婴门店会员运营实战】，"
                  "一起来提问吧！\",\"host\":[";
  for (int h = 0; h < 3; ++h) {
    if (h) s += ",";
    s += "{\"Id\":" + std::to_string(h + 1) +
         ",\"c_ziza_Id\":2010000009,\"c_ziza_name\":\"暖阳母婴连锁\",\"c_event_id\":" +
         std::to_string(id) +
         ",\"c_type\":1,\"c_user_contactinfo\":\"\",\"c_ziza_usercontent\":{\"id\":2010000009,"
         "\"screen_name\":\"暖阳母婴连锁\",\"name\":\"暖阳母婴连锁\",\"location\":\"上海\","
         "\"description\":\"连锁母婴门店，分享门店运营经验。\",\"profile_image_url\":"
         "\"http://img.example/head/2010000009.jpg\",\"followers_count\":1200,"
         "\"friends_count\":300,\"statuses_count\":800,\"verified\":true}}";
  }
  s += "],\"dialogsub\":[],\"tip\":[{\"Id\":1,\"c_event_id\":" + std::to_string(id) +
       ",\"c_tip\":\"提问请尽量具体，嘉宾会优先回答关注多的问题。\",\"c_index\":1},{\"Id\":2,"
       "\"c_event_id\":" +
       std::to_string(id) + ",\"c_tip\":\"研讨结束后可下载嘉宾分享的资料。\",\"c_index\":2}]}";
  return s;
}

constexpr const char* kShortDescription =
    "邀请连锁品牌运营负责人，分享会员分层、社群运营与复购提升的实战经验，欢迎门店经营者提问交流。";

// The description of the list's newest seminar: `chars` characters, or the short one.
std::string firstDescription(size_t chars) {
  if (chars == 0) return kShortDescription;
  std::string description;
  for (size_t i = 0; i < chars; ++i) description += i % 50 == 49 ? "。" : "会";
  return description;
}

// `count` seminars, newest (the highest id) first.
std::string seminarList(int count, size_t descriptionChars) {
  std::string reply = "[";
  for (int i = 0; i < count; ++i) {
    if (i) reply += ",";
    reply += seminarJson(
        count - i, i == 0 ? firstDescription(descriptionChars) : std::string(kShortDescription));
  }
  return reply + "]";
}

// What is wrong with the seminars the list holds, its first page of the `count` written: each
// the one written in its place, with its title and description.
std::string wrongSeminars(ChannelViewController& list, int count, size_t descriptionChars) {
  ValueArray& shown = list.statuses();
  for (size_t i = 0; shown && i < shown->count(); ++i) {
    const auto seminar = shown->objectAtIndex(i).object<NSSeminar>();
    const int64_t id = count - int64_t(i);
    const std::string where = "row " + std::to_string(i) + ": ";
    if (!seminar) return where + "no seminar";
    if (seminar->seminarId != id)
      return where + "seminar " + std::to_string(seminar->seminarId) + " where " +
             std::to_string(id) + " was sent";
    const std::string title = "母婴门店会员运营实战第" + std::to_string(id) + "期";
    const std::string description =
        i == 0 ? firstDescription(descriptionChars) : std::string(kShortDescription);
    if (seminar->theme != title)
      return where + "the title \"" + seminar->theme + "\" where \"" + title + "\" was sent";
    if (seminar->info != description)
      return where + "a description of " + std::to_string(seminar->info.size()) +
             " bytes, not the " + std::to_string(description.size()) + " sent";
  }
  return {};
}

// The content server of the case in a process of its own, so that its copies of the reply are
// not counted as the app's: forked before the app starts any thread, it serves until this
// process ends.  The port it serves on; 0 when it did not start.
constexpr const char* kClientKey = "reply-memory-bench-client";

int serveInChild(const char* path, std::string reply) {
  int ports[2], life[2];
  if (pipe(ports) != 0 || pipe(life) != 0) return 0;
  pid_t pid = fork();
  if (pid < 0) return 0;
  if (pid == 0) {
    close(ports[0]);
    close(life[1]);
    zept::server::ContentServer server;
    int port = server.start();
    server.addClient(kClientKey);
    server.setLoginSwitch("ErrorLogEnable", false);
    server.script(path, zept::server::EndpointScript::replyWith(std::move(reply)));
    (void)!write(ports[1], &port, sizeof port);
    close(ports[1]);
    char byte;
    while (read(life[0], &byte, 1) > 0) {
    }
    _exit(0);
  }
  close(ports[1]);
  close(life[0]);  // life[1] stays open until this process ends
  int port = 0;
  if (read(ports[0], &port, sizeof port) != sizeof port) port = 0;
  close(ports[0]);
  return port;
}

class App : public apptest::AppTest {
 public:
  void TestBody() override {}
  // Started against the server on `port`, as a registered app starts again.
  void start(int port) {
    SetUp();
    apptest::mapServiceHostsTo(port);
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(kClientKey), "registerClientKey");
    defaults->setObject(Value(NSGlobe::getMacAddressOrIdentifier()), "register_key");
    defaults->setBool(true, kShowListHelpKey);
    defaults->synchronize();
    launch();
    waitFor([&] { return startedUp(); });
    advance(3);
  }
  void stop() { TearDown(); }
  using AppTest::advance;
  using AppTest::advanceUntil;
  using AppTest::app;
  using AppTest::tapTile;
};

// What the app may keep after leaving a list and a memory warning beyond what it held before,
// whatever the reply's size: the allocator's and the pictures' own.
constexpr double kMostKeptMB = 4;

// The message in the middle of the list's empty table; "" without one.
std::string emptyMessageOf(ChannelViewController& list) {
  auto table = list.dataTableView();
  auto label = table ? std::dynamic_pointer_cast<UILabel>(
                           table->viewWithTag(ChannelViewController::kEmptyMessageTag))
                     : nullptr;
  return label ? label->text() : "";
}

int runCase(const std::string& name, bool shortMode) {
  int scale = shortMode ? 10 : 1;
  std::string reply;
  const char* path = "/Dialog/GetDialogList.aspx";
  const char* tile = "在线研讨会";
  // The rows of the list's first page; none for a reply the list refuses, which shows its
  // failure instead.
  size_t rowsExpected = 0;
  // The seminars sent and the first one's description's characters (0: the short one).
  int seminars = 0;
  size_t descriptionChars = 0;
  double aim = 0;
  if (name == "list") {
    seminars = 20000 / scale;
    reply = seminarList(seminars, 0);
    rowsExpected = 20;  // the list's first page
    aim = 2.0;
  } else if (name == "description") {
    seminars = 1;
    descriptionChars = 3000000 / size_t(scale);
    reply = seminarList(seminars, descriptionChars);
    rowsExpected = 1;
    aim = 3.5;
  } else if (name == "channel") {
    reply = apptest::channelPageOf((size_t(60) << 20) / size_t(scale));
    path = "/Channels/Channel.aspx";
    tile = "要闻";
    aim = 0.1;
  } else {
    return 2;
  }
  const char* kFailure = "加载失败，请稍后再试";
  const double replyMB = double(reply.size()) / (1024 * 1024);
  const int port = serveInChild(path, std::move(reply));
  reply = {};
  if (!port) {
    std::fprintf(stderr, "%s: the server did not start\n", name.c_str());
    return 1;
  }

  App app;
  app.start(port);
  app.advance(1);
  const std::string caches = NSLibraryDirectory() + "/Caches";
  double before = residentMB();
  double cachedBefore = double(apptest::bytesUnder(caches)) / (1024 * 1024);
  resetPeak();
  if (!app.tapTile(tile)) {
    std::fprintf(stderr, "%s: no %s tile\n", name.c_str(), tile);
    return 1;
  }
  auto list = std::dynamic_pointer_cast<ChannelViewController>(
      app.app->navigationController()->topViewController());
  bool shown = list && app.advanceUntil([&] {
    return list->statusCount() > 0 || (!rowsExpected && emptyMessageOf(*list) == kFailure);
  });
  app.advance(2);
  double shownPeak = peakMB(), shownResident = residentMB();
  size_t rows = list ? list->statusCount() : 0;
  const std::string wrongRows =
      list && seminars ? wrongSeminars(*list, seminars, descriptionChars) : std::string();
  std::weak_ptr<ChannelViewController> screen = list;
  // Back home as the reader goes: the list's back action.
  if (list) list->cancelButtonPushed();
  list.reset();
  app.advance(2);
  double left = residentMB();
  bool freed = screen.expired();
  UIApplicationDriver::receiveMemoryWarning();
  app.advance(2);
  double warned = residentMB();
  double cached = double(apptest::bytesUnder(caches)) / (1024 * 1024) - cachedBefore;
  const double peakRatio = (shownPeak - before) / replyMB;
  const double kept = warned - before;
  const double keptAim = std::max(replyMB / 4, kMostKeptMB);
  std::printf(
      "%-12s reply %6.1f MB%s: before %6.1f, shown peak %6.1f resident %6.1f (%zu rows), "
      "after leaving %6.1f (screen %s), after a memory warning %6.1f, Library/Caches %+.1f; "
      "peak over before %5.2fx the reply (aim: at most %.1fx), kept %+.1f MB (aim: at most "
      "%.1f)\n",
      name.c_str(), replyMB, shown ? "" : " (NOT SHOWN)", before, shownPeak, shownResident, rows,
      left, freed ? "freed" : "kept", warned, cached, peakRatio, aim, kept, keptAim);
  std::fflush(stdout);
  app.stop();
  const char* failure = nullptr;
  if (!shown)
    failure = rowsExpected ? "the list did not show" : "the list did not show its failure";
  else if (rows != rowsExpected)
    failure = rowsExpected ? "the list did not show its first page whole"
                           : "the list showed rows of a reply it should refuse";
  else if (!wrongRows.empty())
    failure = "the list showed its page wrong";
  else if (!freed)
    failure = "the list's screen outlived the leaving";
  else if (!shortMode && peakRatio > aim)
    failure = "the peak missed its aim";
  else if (!shortMode && kept > keptAim)
    failure = "the app kept the reply after leaving the list and a memory warning";
  // A tenth of the refused page is still six times what it may leave: held in the short mode too.
  else if (!rowsExpected && cached > 1)
    failure = "the refused reply was left in Library/Caches";
  if (failure) {
    std::fprintf(stderr, "%s: %s%s%s\n", name.c_str(), failure, wrongRows.empty() ? "" : ": ",
                 wrongRows.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // As the app program sets its allocator (src/zept/main.cpp).
  ConfigureProcessHeap();
  const char* shortEnv = getenv("ZEPT_BENCH_SHORT");
  bool shortMode = shortEnv && *shortEnv && std::string(shortEnv) != "0";
  if (argc > 1) {
    // In the temporary folder of the program that started this one (support/TemporaryFolder.h).
    const std::string home = zeptbench::temporaryFolder("zept-reply-memory");
    if (home.empty()) return 1;
    setenv("ZEPT_HOME", home.c_str(), 1);
    if (!getenv("ZEPT_RESOURCES")) setenv("ZEPT_RESOURCES", ZEPT_RESOURCES_DIR, 1);
    int status = runCase(argv[1], shortMode);
    std::error_code ec;
    fs::remove_all(home, ec);
    std::fflush(stdout);
    // The app's singletons outlive the harness: end here.
    _exit(status);
  }
  if (!zeptbench::keepTemporaryFilesTogether()) return 1;
  int failed = 0;
  for (const char* name : {"list", "description", "channel"}) {
    std::vector<char*> args{argv[0], const_cast<char*>(name), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args.data(), environ) != 0) return 1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s: failed\n", name);
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
