// Time from the start of the program to its first page drawn, for a first start (a new home:
// the app registers, logs in and makes its files and database) and a second start (the same
// home: it logs in with the stored key), each against `zept --help`, which loads the program and
// its shared libraries and ends: the part of a start that no change in the app can save.  The
// app runs headless, so that each start draws its screens and writes them (the splash, then the
// home screen with its tiles); a start is timed to the moment it says the home screen is written
// (and, apart, to the program's end, which adds what the app does when it is ended).
//
// Peer: the same program, in the same run, on the same loopback server; the three kinds of
// start are interleaved round by round (help, first, second), so that a burst of load on this
// shared machine falls on all of them alike, and the medians are compared as ratios.  Given
// another build of the program (an earlier commit's), its three starts run in every round too,
// each beside this build's, and the ratios of the two builds are printed as well.  Every round
// also runs a program that links the same shared libraries as this build and prints one line
// (startup_linked_peer): `zept --help` against it is what the program's own size, relocations
// and start-up code cost (the aim is at most 1.5).
//   startup_bench [rounds] [other zept program]        (default 15 rounds)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "server/ContentServer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// How long a run took: to the line of its output that says the home screen was drawn and
// written (when one was asked for), and to its end.
struct Run {
  double drawn = -1, end = -1;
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

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  auto since = [&start] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return {};
  }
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
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  result.end = since();
  return result;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty()      ? 0
         : v.size() % 2 ? v[v.size() / 2]
                        : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The medians of one program's three kinds of start: to the home screen drawn, and to the end.
struct Starts {
  std::string program;
  fs::path homes;
  std::vector<double> help, first, second, firstEnd, secondEnd;
};

// The line a headless run prints once the home screen is drawn and written.
constexpr std::string_view kHomeDrawn = "-home.png";

// One round of a program's starts; false when a run failed.
bool runRound(Starts& starts, const std::vector<std::string>& options, int round) {
  std::vector<std::string> app = {starts.program};
  app.insert(app.end(), options.begin(), options.end());
  app.insert(app.end(), {"--headless", "--screens", (starts.homes / "screens").string()});
  const std::string secondHome = (starts.homes / "second").string();
  starts.help.push_back(run({starts.program, "--help"}, secondHome).end);
  const fs::path firstHome = starts.homes / ("first-" + std::to_string(round));
  Run first = run(app, firstHome.string(), kHomeDrawn);
  fs::remove_all(firstHome);
  Run second = run(app, secondHome, kHomeDrawn);
  starts.first.push_back(first.drawn);
  starts.firstEnd.push_back(first.end);
  starts.second.push_back(second.drawn);
  starts.secondEnd.push_back(second.end);
  return starts.help.back() >= 0 && first.drawn >= 0 && first.end >= 0 && second.drawn >= 0 &&
         second.end >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const fs::path root =
      fs::temp_directory_path() / ("zept-startup-bench-" + std::to_string(getpid()));
  fs::create_directories(root);

  zept::server::ContentServer server;
  const std::string port = std::to_string(server.start(0));
  const std::vector<std::string> options = {"--server-port", port, "--network", "wifi",
                                            "--exit-after-first-page"};
  std::vector<Starts> programs{{ZEPT_APP_PROGRAM, root / "this"}};
  if (argc > 2) programs.push_back({argv[2], root / "other"});
  // A first run of each makes the home the second starts use.
  for (auto& starts : programs) {
    if (!runRound(starts, options, -1)) {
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
      if (!runRound(starts, options, round)) {
        std::fprintf(stderr, "startup_bench: a run of %s failed in round %d\n",
                     starts.program.c_str(), round);
        return 1;
      }
    }
  }
  fs::remove_all(root);

  for (const auto& starts : programs) {
    const double h = median(starts.help), f = median(starts.first), s = median(starts.second);
    std::printf(
        "%s\n  rounds %d, medians: help %.1f ms, first start %.1f ms, second start %.1f ms "
        "(to the home screen drawn; to the program's end %.1f and %.1f ms)\n",
        starts.program.c_str(), rounds, h, f, s, median(starts.firstEnd), median(starts.secondEnd));
    std::printf("  first start / help   %.2f\n", f / h);
    std::printf("  second start / help  %.2f\n", s / h);
    std::printf("  first / second start %.2f\n", f / s);
  }
  std::printf("help / a program linking the same libraries (%.1f ms): %.2f\n", median(linked),
              median(programs[0].help) / median(linked));
  if (programs.size() == 2) {
    const auto &a = programs[0], &b = programs[1];
    std::printf(
        "this build / the other: help %.2f, first start %.2f, second start %.2f "
        "(to the end: %.2f and %.2f)\n",
        median(a.help) / median(b.help), median(a.first) / median(b.first),
        median(a.second) / median(b.second), median(a.firstEnd) / median(b.firstEnd),
        median(a.secondEnd) / median(b.secondEnd));
  }
  return 0;
}
