// Time from the start of the program to its first page drawn, for a first start (a new home:
// the app registers, logs in and makes its files and database) and a second start (the same
// home started once before: it logs in with the stored key), each against `zept --help`, which
// loads the program and its shared libraries and ends: the part of a start that no change in
// the app can save.  Every round starts a new home twice, the first start and then the second,
// so that each second start is the second of its home, never a later one.  The app runs
// headless, so that each start draws its screens and writes them (the splash, then the home
// screen with its tiles); a start is timed to the moment it says the home screen is written
// (and, apart, to the program's end, which adds what the app does when it is ended).  And a
// start whose login reply carries a start-up advert with its picture cached (a server of its
// own sends the advert; in every round a new home is started on it until the picture is in its
// cache, then started once more and timed) against the second start without one: the advert
// may cost at most a tenth of a start.
//
// Peer: the same program, in the same run, on the same loopback server; the five kinds of
// start are interleaved round by round (help, first, first among the device-id slots, second,
// advert), so that a burst of load on
// this shared machine falls on all of them alike, and the medians are compared as ratios.  Given
// another build of the program (an earlier commit's), its starts run in every round too,
// each beside this build's, and the ratios of the two builds are printed as well.  Every round
// also runs a program that links the same shared libraries as this build and prints one line
// (startup_linked_peer): `zept --help` against it is what the program's own size, relocations
// and start-up code cost (the aim is at most 1.5).
// The wall and CPU times of the two second starts sway by a tenth from one run to the next on
// a busy machine; with ZEPT_STARTUP_CALLGRIND=<n> the two also run n times each under callgrind
// (valgrind on the PATH), on homes made as the timed rounds make them, and their main threads'
// instruction counts are compared, which load does not sway.
// After each round's timing the servers tell what its starts asked of them: the new home
// registered once (its second start logged in with the stored key) and the advert start did not
// download its cached picture.  And each start's home screen, as it wrote it (its view tree and
// its picture), is held to what it should show: the bundle's channels that the reader shows,
// in their order, each a tile with its background, icon and name (read from the bundle's
// channel list here); the home guide over it on the first start only; the advert with its
// cached picture on the advert start only; a picture of the screen's pixel size.  Every home is
// removed after its round, whatever the outcome.
// And a first start among the device-id slots another program of the device left (every round,
// beside the clean home's first start): 100 slots of 40 KB, none a record but a list of 40,000
// references to one string, the even ones as the item of the slot's pasteboard (as an app writes
// through the pasteboard), the odd ones as the pasteboard's file itself (as any program can).
// The app reads every slot before it knows its identifier, and its registration names it: the
// aim is at most 1.2 times the clean home's first start.  Each of the two starts is held to its
// registration naming an identifier that the home's first slot then holds (among the slots,
// the first was free to take), the other slots left as they were.  ZEPT_STARTUP_SLOTS=<n> puts
// fewer slots there, for a build that takes seconds over each.
// In a full run (not ZEPT_BENCH_SHORT=1, whose single round means nothing) the program fails
// when an aim is missed: the advert start's CPU time over the second start's, help over the
// linked program, the first start among the slots over the clean home's (to the home screen
// drawn, and its CPU time), and under callgrind the advert start's instructions over the second
// start's and the slots' first start's over the clean one's.
//   startup_bench [rounds] [other zept program]        (default 15 rounds)
//   ZEPT_STARTUP_CALLGRIND=3 startup_bench 5
//   ZEPT_STARTUP_SLOTS=3 startup_bench 3 <a build of main's zept>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "server/ContentServer.h"
#include "support/PropertyListBytes.h"
#include "support/TemporaryFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// How long a run took, in milliseconds: to the line of its output that says the home screen
// was drawn and written (when one was asked for), and to its end; and its CPU time (user and
// system) to its end, which the load of this shared machine sways less than the wall time.
struct Run {
  double drawn = -1, end = -1, cpu = -1;
};

// Runs the program to its end with its output read and thrown away; negative times when it
// failed, or never said `drawnLine` when one is given.
Run run(const std::vector<std::string>& args, const std::string& home,
        std::string_view drawnLine = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    if (!entry.starts_with("ZEPT_HOME=") && !entry.starts_with("ZEPT_RESOURCES=") &&
        !entry.starts_with("ZEPT_PASTEBOARDS="))
      env.emplace_back(entry);
  }
  env.push_back("ZEPT_HOME=" + home);
  env.push_back(std::string("ZEPT_RESOURCES=") + ZEPT_RESOURCES_DIR);
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return {};
  }
  auto since = [&start] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  Run result;
  std::string pending;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    pending.append(buffer, size_t(n));
    for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
      if (result.drawn < 0 && !drawnLine.empty() &&
          std::string_view(pending).substr(0, eol).find(drawnLine) != std::string_view::npos)
        result.drawn = since();
    }
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double end = since();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) * 1e-3; };
  result.cpu = ms(usage.ru_utime) + ms(usage.ru_stime);
  result.end = end;
  return result;
}

// The instructions the program's main thread runs to its end under callgrind (the screens'
// pictures are encoded on a thread of their own, a cost a window run does not have); negative
// when it failed.
double runInstructions(const std::vector<std::string>& args, const std::string& home,
                       const fs::path& dumps) {
  fs::remove_all(dumps);
  fs::create_directories(dumps);
  std::vector<std::string> wrapped = {"/usr/bin/env", "valgrind", "--tool=callgrind",
                                      "--separate-threads=yes",
                                      "--callgrind-out-file=" + (dumps / "cg").string()};
  wrapped.insert(wrapped.end(), args.begin(), args.end());
  if (run(wrapped, home).end < 0) return -1;
  // The main thread's dump is the one numbered 01.
  for (const auto& entry : fs::directory_iterator(dumps)) {
    if (!entry.path().string().ends_with("-01")) continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("summary: ") || line.starts_with("totals: "))
        return std::atof(line.c_str() + line.find(' ') + 1);
    }
  }
  return -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty()      ? 0
         : v.size() % 2 ? v[v.size() / 2]
                        : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::vector<double> mega(std::vector<double> v) {
  for (double& x : v) x /= 1e6;
  return v;
}

// "median (lowest-highest)": the spread shows a burst of load that the median hides.
std::string spread(const std::vector<double>& v, const char* unit = " ms") {
  if (v.empty()) return "none";
  auto [low, high] = std::minmax_element(v.begin(), v.end());
  char text[96];
  std::snprintf(text, sizeof text, "%.1f%s (%.1f-%.1f)", median(v), unit, *low, *high);
  return text;
}

// The line a headless run prints once the home screen is drawn and written.
constexpr std::string_view kHomeDrawn = "-home.png";
// Where the advert server's start-up picture is downloaded from.
constexpr std::string_view kAdvertPicture = "/img/startup/bench.jpg";
constexpr std::string_view kRegistration = "/accounts/register.aspx";
// Starts that an advert home may take to have the picture in its cache.
constexpr int kAdvertPreparingStarts = 3;

std::vector<std::string> appRun(const std::string& program, const std::string& port,
                                const fs::path& screens) {
  return {program,      "--server-port", port,
          "--network",  "wifi",          "--exit-after-first-page",
          "--headless", "--screens",     screens.string()};
}

// A channel tile of the home screen: its background, its icon and its name.
struct Tile {
  std::string background, icon, name;
  bool operator==(const Tile&) const = default;
};

// The tiles the bundle's channel list gives the home screen: every enabled channel the reader
// shows, group by group, in order.
const std::vector<Tile>& bundledTiles() {
  static const std::vector<Tile> tiles = [] {
    std::vector<Tile> list;
    std::ifstream in(fs::path(ZEPT_RESOURCES_DIR) / "ChannelItems.txt");
    const nlohmann::json groups = nlohmann::json::parse(in, nullptr, false);
    if (!groups.is_array()) return list;
    for (const auto& group : groups)
      for (const auto& c : group)
        if (c.value("isShowByUser", false) && c.value("Enabled", false))
          list.push_back({c.value("background", ""), c.value("icon", ""), c.value("name", "")});
    return list;
  }();
  return tiles;
}

// The value of ` key="..."` on a dump line (quotes and backslashes as the dump escapes them);
// empty when the line has none.
std::string attribute(std::string_view line, std::string_view key) {
  const std::string mark = " " + std::string(key) + "=\"";
  const size_t at = line.find(mark);
  if (at == std::string_view::npos) return {};
  std::string value;
  for (size_t i = at + mark.size(); i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value += line[i];
  }
  return value;
}

// The tiles of a home screen's view tree: each launcher button's background picture, icon and
// name, from the three lines under it.
std::vector<Tile> tilesOf(const std::string& tree) {
  std::vector<std::string> lines;
  std::istringstream in(tree);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<Tile> tiles;
  for (size_t i = 0; i + 3 < lines.size(); ++i)
    if (lines[i].find("ULLauncherButton ") != std::string::npos)
      tiles.push_back({attribute(lines[i + 1], "image"), attribute(lines[i + 2], "image"),
                       attribute(lines[i + 3], "text")});
  return tiles;
}

// The width and height a PNG file's header gives; 0 by 0 for anything else.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!in || std::memcmp(head, signature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
    return {0, 0};
  auto word = [&](int at) {
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 |
           uint32_t(head[at + 3]);
  };
  return {word(16), word(20)};
}

// The device-id slots another program left in a home's pasteboard folder (see the top).
int slotCount() {
  const char* n = std::getenv("ZEPT_STARTUP_SLOTS");
  return n && *n ? std::clamp(std::atoi(n), 1, 100) : 100;
}

const std::vector<std::string>& hostileSlots() {
  static const std::vector<std::string> slots = [] {
    using namespace testsupport;
    const std::string list =
        binaryPropertyList({bplistLongArray(std::vector<uint64_t>(40000, 1)), bplistASCII("x")});
    const std::string item = binaryPropertyList(
        {bplistDictionary({1}, {2}), bplistText("org.SharedUDID"), bplistData(list)});
    std::vector<std::string> files;
    for (int n = 0; n < slotCount(); ++n) files.push_back(n % 2 ? list : item);
    return files;
  }();
  return slots;
}

fs::path slotFile(const fs::path& home, size_t n) {
  return home / "SystemPasteboards" / ("org.SharedUDID.slot." + std::to_string(n) + ".pasteboard");
}

bool writeHostileSlots(const fs::path& home) {
  std::error_code ec;
  fs::create_directories(home / "SystemPasteboards", ec);
  for (size_t n = 0; n < hostileSlots().size(); ++n) {
    std::ofstream out(slotFile(home, n), std::ios::binary);
    out << hostileSlots()[n];
    if (!out) return false;
  }
  return true;
}

std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Empty when a first start's registration named a device identifier (40 lower-case hexadecimal
// characters) that the home's first slot holds in a record of a record's size, and the slots
// after it that were written before the start (`written`) are as they were; else what is not.
std::string slotsDifference(const fs::path& home, const std::string& identifier, size_t written) {
  if (identifier.size() != 40 ||
      identifier.find_first_not_of("0123456789abcdef") != std::string::npos)
    return "its registration named no device identifier but \"" + identifier + "\"";
  const std::string first = fileText(slotFile(home, 0));
  if (first.find(identifier) == std::string::npos || first.size() > 4096)
    return "its first device-id slot does not hold its identifier in a record (" +
           std::to_string(first.size()) + " bytes)";
  for (size_t n = 1; n < written; ++n)
    if (fileText(slotFile(home, n)) != hostileSlots()[n])
      return "the device-id slot " + std::to_string(n) + " was changed";
  return {};
}

enum class StartKind { First, Second, Advert };

// Empty when the home screen a start wrote into `screens` shows what that kind of start should
// show; else what it does not.
std::string homeScreenDifference(const fs::path& screens, StartKind kind) {
  fs::path tree, picture;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(screens, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with("-home.txt")) tree = entry.path();
    if (name.ends_with("-home.png")) picture = entry.path();
  }
  if (tree.empty() || picture.empty()) return "no home screen was written";
  std::ifstream in(tree);
  const std::string dump{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::vector<Tile> tiles = tilesOf(dump), expected = bundledTiles();
  if (expected.empty()) return "the bundle's channel list did not read";
  for (size_t i = 0; i < std::max(tiles.size(), expected.size()); ++i) {
    if (i >= tiles.size())
      return "tile " + std::to_string(i) + " (" + expected[i].name + ") is missing";
    if (i >= expected.size())
      return "tile " + std::to_string(i) + " (" + tiles[i].name + ") is extra";
    if (!(tiles[i] == expected[i]))
      return "tile " + std::to_string(i) + " is " + tiles[i].name + " (" + tiles[i].icon + ", " +
             tiles[i].background + ") where " + expected[i].name + " (" + expected[i].icon + ", " +
             expected[i].background + ") was expected";
  }
  const bool guide = dump.find("image=\"guideHome1\"") != std::string::npos;
  if (guide != (kind == StartKind::First))
    return guide ? "the home guide shows after the first start"
                 : "the first start shows no home guide";
  const bool advert = dump.find("UILoginAdView ") != std::string::npos;
  if (advert != (kind == StartKind::Advert))
    return advert ? "a start without an advert shows one" : "the advert start shows no advert";
  if (advert && dump.find("image=\"" + fs::path(kAdvertPicture).filename().string() + "\"") ==
                    std::string::npos)
    return "the advert does not show its cached picture";
  if (const auto [w, h] = pngSize(picture); w != 640 || h != 960)
    return "the home screen's picture is " + std::to_string(w) + " x " + std::to_string(h) +
           " pixels where 640 x 960 were expected";
  return {};
}

// The two servers the app starts against, and what a round of starts must have asked of them.
struct Servers {
  zept::server::ContentServer plain, advert;
  std::string plainPort, advertPort;

  Servers() {
    plainPort = std::to_string(plain.start(0));
    advert.setLoginAdvert(
        R"({"c_id":7,"c_img":"{base}/img/startup/bench.jpg","c_link_url":"{base}/ad/7"})");
    advertPort = std::to_string(advert.start(0));
  }
  size_t registrations() const { return plain.requests(kRegistration).size(); }
  // The device identifiers the registrations named, in their order.
  std::vector<std::string> registeredIdentifiers() const {
    std::vector<std::string> ids;
    for (const auto& r : plain.requests(kRegistration)) ids.push_back(r.paramOr("vid"));
    return ids;
  }
  size_t advertPictures() const { return advert.requests(kAdvertPicture).size(); }
  void forget() {
    plain.clearRequests();
    advert.clearRequests();
  }
};

// Where the home keeps the advert server's start-up picture in its cache, relative to the home;
// empty when it has none.
fs::path cachedAdvertPicture(const fs::path& home) {
  const fs::path name = fs::path(kAdvertPicture).filename();
  std::error_code ec;
  for (fs::recursive_directory_iterator it(home / "Library" / "Caches", ec), end; !ec && it != end;
       it.increment(ec))
    if (it->path().filename() == name && it->is_regular_file(ec) && it->file_size(ec) > 0)
      return fs::relative(it->path(), home, ec);
  return {};
}

// A home whose second start finds the advert's picture cached.  A first start asks for the
// picture but ends (after its first page) before it is stored: a home started until it is
// stored is made once, and every new home, after its first start, gets the picture where that
// one keeps it, as a first start that stayed longer would have left it.  So the start timed
// with the advert is a second start, as the one without.  False when a start failed or the
// picture never came.
class AdvertHomes {
 public:
  explicit AdvertHomes(fs::path model) : model_(std::move(model)) {}

  bool prepare(const std::vector<std::string>& app, const fs::path& home) {
    if (picture_.empty()) {
      for (int i = 0; i < kAdvertPreparingStarts && picture_.empty(); ++i) {
        if (run(app, model_.string(), kHomeDrawn).drawn < 0) return false;
        picture_ = cachedAdvertPicture(model_);
      }
      if (picture_.empty()) return false;
    }
    if (run(app, home.string(), kHomeDrawn).drawn < 0) return false;
    if (!cachedAdvertPicture(home).empty()) return true;
    std::error_code ec;
    fs::create_directories((home / picture_).parent_path(), ec);
    return fs::copy_file(model_ / picture_, home / picture_, ec);
  }

 private:
  fs::path model_, picture_;
};

// One program's starts, and the medians of its five kinds: to the home screen drawn, and to
// the end.
struct Starts {
  Starts(std::string program, fs::path homes)
      : program(std::move(program)), homes(homes), advertHomes(homes / "advert-model") {}

  std::string program;
  fs::path homes;
  AdvertHomes advertHomes;
  std::vector<double> help, first, second, advert, firstEnd, secondEnd;
  // The CPU time of the two second starts.
  std::vector<double> secondCpu, advertCpu;
  // The first start among the device-id slots, beside the clean home's.
  std::vector<double> slots, slotsEnd, slotsCpu, firstCpu;

  void forgetTimes() {
    for (auto* times : {&help, &first, &second, &advert, &firstEnd, &secondEnd, &secondCpu,
                        &advertCpu, &slots, &slotsEnd, &slotsCpu, &firstCpu})
      times->clear();
  }
};

// One round of a program's starts: help; a new home's first start; a new home's first start
// among the device-id slots; the first home's second start; the start of a home whose advert
// picture is cached.  Each home is removed after its round.  Empty when every start showed the
// home screen and the servers saw what such starts ask: one registration for each new home (its
// first start; the second logs in with the stored key), naming the identifier its first slot
// then holds, and no download of the cached picture; else what went wrong.
std::string runRound(Starts& starts, Servers& servers, int round) {
  const fs::path screens = starts.homes / "screens";
  const auto app = appRun(starts.program, servers.plainPort, screens);
  const auto advertApp = appRun(starts.program, servers.advertPort, screens);
  const fs::path home = starts.homes / ("home-" + std::to_string(round));
  const fs::path advertHome = starts.homes / ("advert-" + std::to_string(round));
  const fs::path slotsHome = starts.homes / ("slots-" + std::to_string(round));
  struct Remove {
    fs::path a, b, c;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(a, ec);
      fs::remove_all(b, ec);
      fs::remove_all(c, ec);
    }
  } remove{home, advertHome, slotsHome};
  if (!starts.advertHomes.prepare(advertApp, advertHome))
    return "the advert home did not get its picture";
  if (!writeHostileSlots(slotsHome)) return "the device-id slots could not be written";
  servers.forget();

  // Each start's home screen is looked at before the next start writes its own.
  std::string shown;
  auto look = [&](StartKind kind, const char* which) {
    if (std::string d = homeScreenDifference(screens, kind); !d.empty() && shown.empty())
      shown = std::string("the ") + which + " start's home screen: " + d;
  };
  const Run help = run({starts.program, "--help"}, (starts.homes / "help").string());
  const Run first = run(app, home.string(), kHomeDrawn);
  look(StartKind::First, "first");
  const Run slots = run(app, slotsHome.string(), kHomeDrawn);
  look(StartKind::First, "slots' first");
  const Run second = run(app, home.string(), kHomeDrawn);
  look(StartKind::Second, "second");
  const Run advert = run(advertApp, advertHome.string(), kHomeDrawn);
  look(StartKind::Advert, "advert");

  if (help.end < 0 || first.drawn < 0 || first.end < 0 || second.drawn < 0 || second.end < 0 ||
      advert.drawn < 0 || advert.end < 0 || slots.drawn < 0 || slots.end < 0)
    return "a start failed or did not show the home screen";
  if (!shown.empty()) return shown;
  // The new home registered in its first start only (its second logged in with the stored
  // key), and so did the home among the slots.
  const std::vector<std::string> identifiers = servers.registeredIdentifiers();
  if (identifiers.size() != 2)
    return "the two new homes registered " + std::to_string(identifiers.size()) +
           " times in their three starts";
  if (std::string d = slotsDifference(home, identifiers[0], 0); !d.empty())
    return "the first start: " + d;
  if (std::string d = slotsDifference(slotsHome, identifiers[1], hostileSlots().size()); !d.empty())
    return "the first start among the device-id slots: " + d;
  if (servers.advertPictures() != 0) return "the advert start downloaded its cached picture";
  starts.help.push_back(help.end);
  starts.first.push_back(first.drawn);
  starts.firstEnd.push_back(first.end);
  starts.second.push_back(second.drawn);
  starts.secondEnd.push_back(second.end);
  starts.secondCpu.push_back(second.cpu);
  starts.advert.push_back(advert.drawn);
  starts.advertCpu.push_back(advert.cpu);
  starts.firstCpu.push_back(first.cpu);
  starts.slots.push_back(slots.drawn);
  starts.slotsEnd.push_back(slots.end);
  starts.slotsCpu.push_back(slots.cpu);
  return {};
}

// The instructions of this build's two second starts under callgrind, on homes made as a timed
// round makes them, and of its two first starts, a clean home's and one among the device-id
// slots; false when a run failed.
bool countInstructions(Starts& starts, Servers& servers, const fs::path& dumps,
                       std::vector<double>& secondIr, std::vector<double>& advertIr,
                       std::vector<double>& firstIr, std::vector<double>& slotsIr) {
  const fs::path screens = starts.homes / "screens";
  const auto app = appRun(starts.program, servers.plainPort, screens);
  const auto advertApp = appRun(starts.program, servers.advertPort, screens);
  const fs::path home = starts.homes / "counted", advertHome = starts.homes / "counted-advert";
  bool made = run(app, home.string(), kHomeDrawn).drawn >= 0 &&
              starts.advertHomes.prepare(advertApp, advertHome);
  if (made) {
    secondIr.push_back(runInstructions(app, home.string(), dumps));
    advertIr.push_back(runInstructions(advertApp, advertHome.string(), dumps));
  }
  const fs::path firstHome = starts.homes / "counted-first",
                 slotsHome = starts.homes / "counted-slots";
  made = made && writeHostileSlots(slotsHome);
  if (made) {
    firstIr.push_back(runInstructions(app, firstHome.string(), dumps));
    slotsIr.push_back(runInstructions(app, slotsHome.string(), dumps));
  }
  std::error_code ec;
  for (const auto& h : {home, advertHome, firstHome, slotsHome}) fs::remove_all(h, ec);
  servers.forget();
  return made && secondIr.back() >= 0 && advertIr.back() >= 0 && firstIr.back() >= 0 &&
         slotsIr.back() >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!zeptbench::keepTemporaryFilesTogether()) return 1;
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  // The homes, in the program's temporary folder (removed when the program ends).
  const fs::path root = fs::temp_directory_path() / "zept-startup-bench";

  Servers servers;
  std::vector<Starts> programs{{ZEPT_APP_PROGRAM, root / "this"}};
  if (argc > 2) programs.emplace_back(argv[2], root / "other");

  // A round untimed first: the program's files and the servers' data in the page cache.
  for (auto& starts : programs) {
    if (std::string wrong = runRound(starts, servers, -1); !wrong.empty()) {
      std::fprintf(stderr, "startup_bench: %s: %s\n", starts.program.c_str(), wrong.c_str());
      return 1;
    }
    starts.forgetTimes();
  }

  std::vector<double> linked;
  for (int round = 0; round < rounds; ++round) {
    linked.push_back(run({ZEPT_LINKED_PEER_PROGRAM}, (root / "peer").string()).end);
    if (linked.back() < 0) {
      std::fprintf(stderr, "startup_bench: the linked peer failed in round %d\n", round);
      return 1;
    }
    for (auto& starts : programs) {
      if (std::string wrong = runRound(starts, servers, round); !wrong.empty()) {
        std::fprintf(stderr, "startup_bench: %s in round %d: %s\n", starts.program.c_str(), round,
                     wrong.c_str());
        return 1;
      }
    }
  }
  // Instruction counts of this build's two second starts, interleaved.
  std::vector<double> secondIr, advertIr, firstIr, slotsIr;
  const char* callgrind = std::getenv("ZEPT_STARTUP_CALLGRIND");
  const int irRounds = callgrind ? std::max(0, std::atoi(callgrind)) : 0;
  for (int round = 0; round < irRounds; ++round) {
    if (!countInstructions(programs[0], servers, root / "dumps", secondIr, advertIr, firstIr,
                           slotsIr)) {
      std::fprintf(stderr, "startup_bench: a run under callgrind failed in round %d\n", round);
      return 1;
    }
  }

  for (const auto& starts : programs) {
    const double h = median(starts.help), f = median(starts.first), s = median(starts.second),
                 a = median(starts.advert);
    std::printf(
        "%s\n  rounds %d, medians (lowest-highest): help %s, first start %s, second start %s, "
        "second start with a cached advert %s (to the home screen drawn; to the program's "
        "end %s and %s); CPU of the second start %s, with the advert %s\n",
        starts.program.c_str(), rounds, spread(starts.help).c_str(), spread(starts.first).c_str(),
        spread(starts.second).c_str(), spread(starts.advert).c_str(),
        spread(starts.firstEnd).c_str(), spread(starts.secondEnd).c_str(),
        spread(starts.secondCpu).c_str(), spread(starts.advertCpu).c_str());
    std::printf("  first start / help   %.2f\n", f / h);
    std::printf("  second start / help  %.2f\n", s / h);
    std::printf("  first / second start %.2f\n", f / s);
    std::printf("  cached advert / second start %.2f, CPU time %.2f (aim: at most 1.10)\n", a / s,
                median(starts.advertCpu) / median(starts.secondCpu));
    std::printf(
        "  first start among %zu device-id slots of 40 KB %s (to the end %s; CPU %s, the clean "
        "home's %s)\n",
        hostileSlots().size(), spread(starts.slots).c_str(), spread(starts.slotsEnd).c_str(),
        spread(starts.slotsCpu).c_str(), spread(starts.firstCpu).c_str());
    std::printf("  among the slots / clean first start %.2f, CPU time %.2f (aim: at most 1.20)\n",
                median(starts.slots) / f, median(starts.slotsCpu) / median(starts.firstCpu));
  }
  if (irRounds > 0) {
    std::printf(
        "main-thread instructions (callgrind, %d runs each, medians and spread, millions): "
        "second start %s, with a cached advert %s, ratio %.3f (aim: at most 1.10)\n",
        irRounds, spread(mega(secondIr), " M").c_str(), spread(mega(advertIr), " M").c_str(),
        median(advertIr) / median(secondIr));
    std::printf(
        "main-thread instructions (callgrind, millions): first start %s, among the device-id "
        "slots %s, ratio %.3f (aim: at most 1.20)\n",
        spread(mega(firstIr), " M").c_str(), spread(mega(slotsIr), " M").c_str(),
        median(slotsIr) / median(firstIr));
  }
  std::printf("help / a program linking the same libraries (%s): %.2f (aim: at most 1.5)\n",
              spread(linked).c_str(), median(programs[0].help) / median(linked));
  if (programs.size() == 2) {
    const auto &a = programs[0], &b = programs[1];
    std::printf(
        "this build / the other: help %.2f, first start %.2f, second start %.2f, advert %.2f, "
        "first start among the slots %.2f (to the end: %.2f and %.2f)\n",
        median(a.help) / median(b.help), median(a.first) / median(b.first),
        median(a.second) / median(b.second), median(a.advert) / median(b.advert),
        median(a.slots) / median(b.slots), median(a.firstEnd) / median(b.firstEnd),
        median(a.secondEnd) / median(b.secondEnd));
  }
  // The aims, in a full run only.
  const char* shortRun = std::getenv("ZEPT_BENCH_SHORT");
  if (shortRun && *shortRun && std::strcmp(shortRun, "0") != 0) return 0;
  std::vector<std::string> missed;
  auto aim = [&missed](const char* what, double value, double most) {
    if (value > most) {
      char text[160];
      std::snprintf(text, sizeof text, "%s %.3f misses its aim of at most %g", what, value, most);
      missed.push_back(text);
    }
  };
  aim("the cached advert's CPU time over the second start's",
      median(programs[0].advertCpu) / median(programs[0].secondCpu), 1.10);
  aim("help over the program linking the same libraries", median(programs[0].help) / median(linked),
      1.5);
  aim("the first start among the device-id slots over the clean home's, to the home screen drawn",
      median(programs[0].slots) / median(programs[0].first), 1.20);
  aim("the first start among the device-id slots over the clean home's, CPU time",
      median(programs[0].slotsCpu) / median(programs[0].firstCpu), 1.20);
  if (irRounds > 0) {
    aim("the cached advert's main-thread instructions over the second start's",
        median(advertIr) / median(secondIr), 1.10);
    aim("the first start's main-thread instructions among the device-id slots over a clean home's",
        median(slotsIr) / median(firstIr), 1.20);
  }
  for (const auto& m : missed) std::fprintf(stderr, "startup_bench: %s\n", m.c_str());
  return missed.empty() ? 0 : 1;
}
