/*
 * Runs the server executable as a child process and reads what it prints. The child's stdout and
 * stderr share one non-blocking pipe. spawnServer returns the pid and the pipe's read end.
 * readLine, readAll, startedRun and startOutcome all read from that end, so a line one of them
 * takes is gone for the others. startedRun and startOutcome collect lines that begin with known
 * names until the "platform account" line appears, and startOutcome also stops when the child
 * exits.
 */
#include "ServerProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

// Passed to posix_spawn so the child gets the test's environment.
extern char** environ;

namespace zept::server::testing {

std::string readLine(int fd, std::chrono::seconds timeout) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Reads one byte at a time so nothing past the newline is taken from the pipe. A failed read on
  // the non-blocking pipe sleeps 10 ms and tries again until the deadline. End of file or the
  // deadline returns the partial line, which is empty when nothing came.
  while (std::chrono::steady_clock::now() < deadline) {
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n == 1) {
      if (c == '\n') return line;
      line += c;
    } else if (n == 0) {
      return line;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return line;
}

std::string readAll(int fd) {
  std::string out;
  pollfd ready{fd, POLLIN, 0};
  for (char chunk[4096];;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      out.append(chunk, size_t(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      return out;
    } else {
      poll(&ready, 1, 1000);
    }
  }
}

Process spawnServer(std::vector<std::string> args) {
  int fds[2];
  EXPECT_EQ(0, pipe(fds));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both output streams of the child go to the write end, and the child drops its copy of the read
  // end.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  args.insert(args.begin(), ZEPT_SERVER_EXE);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Process p;
  EXPECT_EQ(0, posix_spawn(&p.pid, ZEPT_SERVER_EXE, &actions, nullptr, argv.data(), environ));
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its write end, or reads would never see end of file after the child
  // exits.
  close(fds[1]);
  // Non-blocking, so readLine can time out and readAll can tell EAGAIN from end of file.
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  p.out = fds[0];
  return p;
}

int waitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// Needs the name and a space at the very start, so "platform port 8443" sets said["platform port"]
// = "8443" and is not taken as "port".
void noteNamed(const std::string& line, std::map<std::string, std::string>& said) {
  for (const char* what :
       {"port", "platform port", "platform site port", "platform authority", "platform account"})
    if (line.rfind(std::string(what) + " ", 0) == 0) said[what] = line.substr(strlen(what) + 1);
}

}  // namespace

std::map<std::string, std::string> startedRun(const Process& p) {
  std::map<std::string, std::string> said;
  while (!said.count("platform account")) {
    std::string line = readLine(p.out, std::chrono::seconds(30));
    // An empty line, from end of file or a 30 s wait, ends the wait early.
    if (line.empty()) break;
    noteNamed(line, said);
  }
  return said;
}

StartOutcome startOutcome(const Process& p) {
  StartOutcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string line = readLine(p.out, std::chrono::seconds(1));
    if (!line.empty()) outcome.said += line + "\n";
    noteNamed(line, outcome.named);
    if (outcome.named.count("platform account")) {
      outcome.started = true;
      return outcome;
    }
    int status = 0;
    // WNOHANG checks without blocking. Once the child has exited, the rest of the pipe is drained
    // into said.
    if (waitpid(p.pid, &status, WNOHANG) == p.pid) {
      outcome.said += readAll(p.out);
      outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return outcome;
    }
  }
  // The minute passed with neither: started stays false and exitStatus stays -1.
  return outcome;
}

ResidentMemory residentMemory(pid_t pid) {
  ResidentMemory m;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // substr(6) drops the label. stol skips the spaces and stops at the " kB" unit.
    if (line.rfind("VmRSS:", 0) == 0) m.now = std::stol(line.substr(6));
    if (line.rfind("VmHWM:", 0) == 0) m.peak = std::stol(line.substr(6));
  }
  return m;
}

}  // namespace zept::server::testing
