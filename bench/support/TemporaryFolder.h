// The temporary files of a benchmark program, kept in one folder of its own that goes when the
// program ends, so that a run of every benchmark (scripts/bench-short) leaves nothing behind:
// what the program and its children put in the temporary folder, the app homes it makes and
// the homes of the servers it starts, also those of children that end with _exit.  Only a
// crash of the program itself leaves the folder.  The program's app home is one of them, so
// that a benchmark runs in a home of its own, as a test does.  Main thread.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zeptbench {

// A new folder "<prefix>-XXXXXX" in the temporary folder; empty when none could be made.
inline std::string temporaryFolder(const std::string& prefix) {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / (prefix + "-XXXXXX")).string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// The app home of the whole program, a temporary folder made (and named in ZEPT_HOME) on the
// first call: every benchmark of a program shares it, as the app reads its home once.  Never
// the one the environment names: a benchmark fills its home with made-up data.
inline const std::string& temporaryAppHome() {
  static const std::string home = [] {
    std::string folder = temporaryFolder("zept-bench");
    if (!folder.empty()) setenv("ZEPT_HOME", folder.c_str(), 1);
    return folder;
  }();
  return home;
}

// Points TMPDIR at a new folder under the machine's temporary folder, for this program and the
// processes it starts, and removes that folder when the program ends (its exit or the end of
// main, or a quick_exit); and names the program's app home in it (ZEPT_HOME, temporaryAppHome), so
// that no benchmark, nor a process it starts, reads or writes the default app home, where a
// reader's runs left their settings and lists.  Called first thing in main; what static
// initialisers made before it is not in it.  False when either could not be made: the program must
// not run then.
inline bool keepTemporaryFilesTogether() {
  static std::string folder;
  if (folder.empty()) {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "zept-bench-run-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    folder = pattern;
    setenv("TMPDIR", folder.c_str(), 1);
    // Also when a failed benchmark ends the program at once (WrongResult.h).
    static const auto removeFolder = [] {
      // A thread or child that still writes there can make one pass miss what it added.
      for (int pass = 0; pass < 3 && std::filesystem::exists(folder); ++pass) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
      }
    };
    std::atexit(removeFolder);
    std::at_quick_exit(removeFolder);
  }
  return !temporaryAppHome().empty();
}

}  // namespace zeptbench
