// Time from the start of the program to its first page drawn, for a first start (a new home:
// the app registers, logs in and makes its files and database) and a second start (the same
// home: it logs in with the stored key), each against `zept --help`, which loads the program and
// its shared libraries and ends: the part of a start that no change in the app can save.  The
// app runs headless, so that each start draws its screens and writes them (the splash, then the
// home screen with its tiles); a start is timed to the moment it says the home screen is written
// (and, apart, to the program's end, which adds what the app does when it is ended).  And a
// second start whose login reply carries a start-up advert with its picture cached (a server
// of its own sends the advert; an earlier start on its home downloaded the picture) against the
// second start without one: the advert may cost at most a tenth of a start.
//
// Peer: the same program, in the same run, on the same loopback server; the four kinds of
// start are interleaved round by round (help, first, second, advert), so that a burst of load on
// this shared machine falls on all of them alike, and the medians are compared as ratios.  Given
// another build of the program (an earlier commit's), its starts run in every round too,
// each beside this build's, and the ratios of the two builds are printed as well.  Every round
// also runs a program that links the same shared libraries as this build and prints one line
// (startup_linked_peer): `zept --help` against it is what the program's own size, relocations
// and start-up code cost (the aim is at most 1.5).
// The wall and CPU times of the two second starts sway by a tenth from one run to the next on
// a busy machine; with ZEPT_STARTUP_CALLGRIND=<n> the two also run n times each under callgrind
// (valgrind on the PATH) and their main threads' instruction counts are compared, which load
// does not sway.
//   startup_bench [rounds] [other zept program]        (default 15 rounds)
//   ZEPT_STARTUP_CALLGRIND=3 startup_bench 5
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
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "server/ContentServer.h"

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
    if (!entry.starts_with("ZEPT_HOME=") && !entry.starts_with("ZEPT_RESOURCES="))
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

// The medians of one program's four kinds of start: to the home screen drawn, and to the end.
struct Starts {
  std::string program;
  fs::path homes;
  std::vector<double> help, first, second, advert, firstEnd, secondEnd;
  // The CPU time of the two second starts.
  std::vector<double> secondCpu, advertCpu;
};

// The line a headless run prints once the home screen is drawn and written.
constexpr std::string_view kHomeDrawn = "-home.png";

std::vector<std::string> appRun(const std::string& program, const std::string& port,
                                const fs::path& screens) {
  return {program,      "--server-port", port,
          "--network",  "wifi",          "--exit-after-first-page",
          "--headless", "--screens",     screens.string()};
}

// One round of a program's starts, against the plain server and the one that sends a
// start-up advert; false when a run failed.
bool runRound(Starts& starts, const std::string& port, const std::string& advertPort, int round) {
  const fs::path screens = starts.homes / "screens";
  const auto app = appRun(starts.program, port, screens);
  const std::string secondHome = (starts.homes / "second").string();
  starts.help.push_back(run({starts.program, "--help"}, secondHome).end);
  const fs::path firstHome = starts.homes / ("first-" + std::to_string(round));
  const Run first = run(app, firstHome.string(), kHomeDrawn);
  fs::remove_all(firstHome);
  const Run second = run(app, secondHome, kHomeDrawn);
  const Run advert = run(appRun(starts.program, advertPort, screens),
                         (starts.homes / "advert").string(), kHomeDrawn);
  starts.first.push_back(first.drawn);
  starts.firstEnd.push_back(first.end);
  starts.second.push_back(second.drawn);
  starts.secondEnd.push_back(second.end);
  starts.secondCpu.push_back(second.cpu);
  starts.advert.push_back(advert.drawn);
  starts.advertCpu.push_back(advert.cpu);
  return starts.help.back() >= 0 && first.drawn >= 0 && first.end >= 0 && second.drawn >= 0 &&
         second.end >= 0 && advert.drawn >= 0 && advert.end >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const fs::path root =
      fs::temp_directory_path() / ("zept-startup-bench-" + std::to_string(getpid()));
  fs::create_directories(root);

  zept::server::ContentServer server, advertServer;
  const std::string port = std::to_string(server.start(0));
  advertServer.setLoginAdvert(
      R"({"c_id":7,"c_img":"{base}/img/startup/bench.jpg","c_link_url":"{base}/ad/7"})");
  const std::string advertPort = std::to_string(advertServer.start(0));
  std::vector<Starts> programs{{ZEPT_APP_PROGRAM, root / "this"}};
  if (argc > 2) programs.push_back({argv[2], root / "other"});
  // A first round of each makes the homes the second starts use; its advert start registers
  // and a second one downloads the advert's picture, so that later ones find it cached.
  for (auto& starts : programs) {
    if (!runRound(starts, port, advertPort, -1) || !runRound(starts, port, advertPort, -2)) {
      std::fprintf(stderr, "startup_bench: %s did not show a first page\n", starts.program.c_str());
      return 1;
    }
    starts = Starts{starts.program, starts.homes};
  }

  std::vector<double> linked;
  for (int round = 0; round < rounds; ++round) {
    linked.push_back(run({ZEPT_LINKED_PEER_PROGRAM}, (root / "peer").string()).end);
    if (linked.back() < 0) {
      std::fprintf(stderr, "startup_bench: the linked peer failed in round %d\n", round);
      return 1;
    }
    for (auto& starts : programs) {
      if (!runRound(starts, port, advertPort, round)) {
        std::fprintf(stderr, "startup_bench: a run of %s failed in round %d\n",
                     starts.program.c_str(), round);
        return 1;
      }
    }
  }
  // Instruction counts of this build's two second starts, interleaved.
  std::vector<double> secondIr, advertIr;
  const char* callgrind = std::getenv("ZEPT_STARTUP_CALLGRIND");
  const int irRounds = callgrind ? std::max(0, std::atoi(callgrind)) : 0;
  for (int round = 0; round < irRounds; ++round) {
    const Starts& starts = programs[0];
    const fs::path screens = starts.homes / "screens";
    secondIr.push_back(runInstructions(appRun(starts.program, port, screens),
                                       (starts.homes / "second").string(), root / "dumps"));
    advertIr.push_back(runInstructions(appRun(starts.program, advertPort, screens),
                                       (starts.homes / "advert").string(), root / "dumps"));
    if (secondIr.back() < 0 || advertIr.back() < 0) {
      std::fprintf(stderr, "startup_bench: a run under callgrind failed in round %d\n", round);
      return 1;
    }
  }
  fs::remove_all(root);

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
  }
  if (irRounds > 0) {
    std::printf(
        "main-thread instructions (callgrind, %d runs each, medians and spread, millions): "
        "second start %s, with a cached advert %s, ratio %.3f (aim: at most 1.10)\n",
        irRounds, spread(mega(secondIr), " M").c_str(), spread(mega(advertIr), " M").c_str(),
        median(advertIr) / median(secondIr));
  }
  std::printf("help / a program linking the same libraries (%s): %.2f\n", spread(linked).c_str(),
              median(programs[0].help) / median(linked));
  if (programs.size() == 2) {
    const auto &a = programs[0], &b = programs[1];
    std::printf(
        "this build / the other: help %.2f, first start %.2f, second start %.2f, advert %.2f "
        "(to the end: %.2f and %.2f)\n",
        median(a.help) / median(b.help), median(a.first) / median(b.first),
        median(a.second) / median(b.second), median(a.advert) / median(b.advert),
        median(a.firstEnd) / median(b.firstEnd), median(a.secondEnd) / median(b.secondEnd));
  }
  return 0;
}
