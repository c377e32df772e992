// scripts/with-reader-home, which runs the tests and each benchmark as on the machine of a reader
// who has used the app: a command that keeps to a home of its own passes, one that reads or
// changes the default app home fails, saying what it touched.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/CommandRun.h"
#include "support/SourceTree.h"

namespace {

// The command (a shell line) run by the script with this build's reader's state.
testsupport::CommandRun runInReaderHome(const std::string& line) {
  const std::string command = "'" + testsupport::inSourceTree("scripts/with-reader-home").string() +
                              "' '" + testsupport::inSourceTree(ZEPT_BUILD_TREE).string() +
                              "' sh -c '" + line + "' 2>&1";
  return testsupport::runCommand(command);
}

// The default app home, for the shell; no command may hold a single quote.
const std::string kReaderHome = "\"$HOME/.local/share/zept\"";

// The app's own code that writes a reader's state (in ZEPT_HOME, else the default home).
std::string readerHomeMaker() {
  return testsupport::inSourceTree(ZEPT_BUILD_TREE).string() + "/tests/readerhome/zept_reader_home";
}

TEST(ReaderHome, ACommandRunsWithTheReadersStateInTheDefaultHomeAndNoHomeOfItsOwn) {
  const testsupport::CommandRun run = runInReaderHome(
      "test -z \"$ZEPT_HOME\" && test \"$HOME\" != \"" + std::string(std::getenv("HOME")) +
      "\" && test -s " + kReaderHome + "/Library/Preferences/*.plist && echo ready");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("ready"), std::string::npos) << run.output;
}

TEST(ReaderHome, ACommandKeepingToAHomeOfItsOwnPassesAndItsStatusIsPassedOn) {
  EXPECT_EQ(runInReaderHome("exit 3").status, 3);
  // The app's own code, in a home of its own.
  const testsupport::CommandRun app = runInReaderHome("home=$(mktemp -d) && ZEPT_HOME=$home " +
                                                      readerHomeMaker() + " && rm -rf $home");
  EXPECT_EQ(app.status, 0) << app.output;
}

TEST(ReaderHome, ACommandThatReadsOrChangesTheDefaultHomeFailsSayingWhat) {
  struct Case {
    std::string what, line, expected;
  };
  const Case cases[] = {
      {"reads the settings", "cat " + kReaderHome + "/Library/Preferences/*.plist >/dev/null",
       "Library/Preferences/"},
      {"writes a file", "touch " + kReaderHome + "/Library/x", "Library/x file"},
      {"removes the settings", "rm " + kReaderHome + "/Library/Preferences/*.plist",
       "Library/Preferences/"},
      // The app's own code with no home of its own: it takes the default one.
      {"runs the app's code without ZEPT_HOME", readerHomeMaker(), "Library/Preferences/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testsupport::CommandRun run = runInReaderHome(c.line);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("read or changed the default app home"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
  }
}

}  // namespace
