// A shell command line run to its end: what it printed (standard output, and standard error
// where the line sends it there) and how it ended.  The tests of the scripts, of the checks and
// of whole programs read both.  Any thread.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testsupport {

struct CommandRun {
  std::string output;
  bool exited = false;  // it ended by exiting, not by a signal
  int status = -1;      // its exit status, or the signal that ended it; -1 when it never ran
  bool passed() const { return exited && status == 0; }
};

inline CommandRun runCommand(const std::string& line) {
  CommandRun run;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exited = WIFEXITED(status);
  run.status = run.exited ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  return run;
}

}  // namespace testsupport
