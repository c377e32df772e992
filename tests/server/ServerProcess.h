// The zept-server program run as a process of its own by a test: started with its output on a
// pipe, read line by line, ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace zept::server::testing {

struct Process {
  pid_t pid = -1;
  int out = -1;  // its stdout and stderr
};

// Reads one line from a pipe, waiting at most `timeout`.
std::string readLine(int fd, std::chrono::seconds timeout);
// What is left on the pipe, read until its writer closes it.
std::string readAll(int fd);
// Starts the program with the arguments.
Process spawnServer(std::vector<std::string> args);
// Waits for the process to end: its exit status, -1 when a signal ended it.
int waitExit(pid_t pid);
// What the two servers of a run said as they started: "port", "platform port", "platform site
// port", "platform authority" ... by what they named.
std::map<std::string, std::string> startedRun(const Process& p);
// What a run said until it had started (its last ready line, the platform's account) or ended
// (within a minute): every line, those naming what the servers started by what they named (as
// startedRun), and whether it started or, when it ended, its exit status.
struct StartOutcome {
  std::string said;
  std::map<std::string, std::string> named;
  bool started = false;
  int exitStatus = -1;
};
StartOutcome startOutcome(const Process& p);
// The process's resident and peak resident memory in kB (VmRSS and VmHWM).
struct ResidentMemory {
  long now = 0, peak = 0;
};
ResidentMemory residentMemory(pid_t pid);

}  // namespace zept::server::testing
