// Files the platform writes for other programs (a calendar file, a mail in the outbox) are read
// back in tests by readers no one here wrote: Debian's Python and its packages (scripts/setup
// installs them), through a small script of the test's own that prints what it read, or the
// first fault and a failing exit.  Debian's interpreter is named by its path, since another
// python3 first on PATH would not see Debian's packages.  Any thread.
#pragma once

#include <string>
#include <string_view>

#include "support/CommandRun.h"
#include "support/SourceTree.h"

namespace testsupport {

struct StrictReading {
  bool read = false;   // the reader took the file
  std::string output;  // what it printed: its reading, or its fault
};

// Runs the script (under the source tree when relative) on the file.
inline StrictReading readStrictly(std::string_view script, const std::string& file) {
  auto quoted = [](const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  };
  std::string command =
      "/usr/bin/python3 " + quoted(inSourceTree(script).string()) + " " + quoted(file) + " 2>&1";
  const CommandRun run = runCommand(command);
  return {run.passed(), run.output};
}

}  // namespace testsupport
