// How CTest's entries are made from a test program's listing (cmake/ZeptTestSuites.cmake), run
// on a stand-in program that prints a listing written for each case: every test runs in exactly
// one entry, small suites share one with their neighbours, large and APART ones stand alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/CommandRun.h"
#include "support/SourceTree.h"

namespace {

struct Entry {
  std::string name, filter;
  int timeout = 0;
};

// Tests' names as `--gtest_list_tests` prints them: "Suite." and its tests indented.
std::string listingOf(const std::vector<std::pair<std::string, int>>& suites) {
  std::string text;
  for (const auto& [suite, count] : suites) {
    text += suite + ".\n";
    for (int i = 1; i <= count; ++i) text += "  T" + std::to_string(i) + "\n";
  }
  return text;
}

// A folder holding a stand-in test program (a shell script) and the CTest entries
// cmake/ZeptTestSuites.cmake made for it; removed with the object.  `whole`: made as
// ZEPT_TEST_WHOLE=1 makes them (else as they are made without it, whatever this run has).
class StandIn {
 public:
  // `script` is the program's shell text after its first line.
  StandIn(const std::string& script, const std::string& apart = {}, bool whole = false)
      : whole_(whole) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zept-entries-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    const auto program = dir_ / "program";
    std::ofstream(program) << "#!/bin/sh\n" << script;
    chmod(program.c_str(), 0755);
    std::ofstream(dir_ / "settings.cmake") << "\n";
    std::string command =
        std::string(whole ? "ZEPT_TEST_WHOLE=1 " : "env -u ZEPT_TEST_WHOLE ") +
        "'" ZEPT_CMAKE_COMMAND "' -DPROGRAM='" + program.string() + "' -DTARGET=stand_in" +
        " -DLIST_FILE='" + (dir_ / "list.cmake").string() + "' -DTIMEOUT=120 -DSERIAL=FALSE" +
        " -DAPART='" + apart + "' -DSETTINGS='" + (dir_ / "settings.cmake").string() +
        "' -DPROPERTIES= -P '" + testsupport::inSourceTree("cmake/ZeptTestSuites.cmake").string() +
        "' 2>&1";
    made_ = testsupport::runCommand(command);
  }
  ~StandIn() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // The entries' file; empty, failing the test, when the script failed.
  std::string list() const {
    if (!made_.passed()) {
      ADD_FAILURE() << "the entries were not made (status " << made_.status
                    << "): " << made_.output;
      return {};
    }
    std::stringstream text;
    text << std::ifstream(listFile()).rdbuf();
    return text.str();
  }
  // CTest run on the entries: what it prints and how it ends.
  testsupport::CommandRun runCTest() const {
    std::ofstream(dir_ / "CTestTestfile.cmake") << "include(\"" << listFile().string() << "\")\n";
    return testsupport::runCommand("cd '" + dir_.string() + "' && env -u ZEPT_TEST_WHOLE '" +
                                   ZEPT_CTEST_COMMAND + "' 2>&1");
  }

 private:
  // Where the script wrote the entries: the whole programs' list stands beside the suites'.
  std::filesystem::path listFile() const {
    return dir_ / (whole_ ? "list.cmake.whole" : "list.cmake");
  }
  std::filesystem::path dir_;
  bool whole_ = false;
  testsupport::CommandRun made_;
};

// A program that lists these tests.
std::string listing(const std::string& tests) {
  return "cat <<'LISTING'\n" + tests + "LISTING\n";
}

std::vector<Entry> entriesFor(const std::string& tests, const std::string& apart = {}) {
  const std::string list = StandIn(listing(tests), apart).list();
  static const std::regex added(
      R"re(add_test\(\[==\[(.*)\]==\] \[==\[.*\]==\] \[==\[--gtest_filter=(.*)\]==\]\)\nset_tests_properties\(\[==\[.*\]==\] PROPERTIES TIMEOUT (\d+))re");
  std::vector<Entry> entries;
  for (std::sregex_iterator it(list.begin(), list.end(), added), end; it != end; ++it)
    entries.push_back({(*it)[1], (*it)[2], std::stoi((*it)[3])});
  return entries;
}

// How many entries run the test: a filter is "Suite.*" and "Suite.Test" patterns joined by ':'.
int entriesRunning(const std::vector<Entry>& entries, const std::string& suite,
                   const std::string& test) {
  int count = 0;
  for (const auto& e : entries) {
    std::stringstream patterns(e.filter);
    for (std::string p; std::getline(patterns, p, ':');) {
      if (p == suite + ".*" || p == suite + "." + test) {
        ++count;
        break;
      }
    }
  }
  return count;
}

TEST(TestEntries, SmallSuitesShareAnEntryUntilItHoldsTwentyTestsAndLargeOnesStandAlone) {
  const std::vector<std::pair<std::string, int>> suites = {{"Big", 10}, {"A", 9}, {"B", 1},
                                                           {"C", 9},    {"D", 1}, {"E", 3}};
  auto entries = entriesFor(listingOf(suites));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "Big");
  EXPECT_EQ(entries[0].filter, "Big.*");
  EXPECT_EQ(entries[0].timeout, 10 * 120);
  // A suite of one test is named as its test is, also within a shared entry.
  EXPECT_EQ(entries[1].name, "A+B.T1+C+D.T1");
  EXPECT_EQ(entries[1].filter, "A.*:B.T1:C.*:D.T1");
  EXPECT_EQ(entries[1].timeout, 20 * 120);
  // What is left at the end has an entry of its own, however small.
  EXPECT_EQ(entries[2].name, "E");
  EXPECT_EQ(entries[2].timeout, 3 * 120);
  for (const auto& [suite, count] : suites)
    for (int i = 1; i <= count; ++i)
      EXPECT_EQ(entriesRunning(entries, suite, "T" + std::to_string(i)), 1) << suite << i;
}

TEST(TestEntries, ApartSuitesRunTestByTestAndDisabledTestsNowhere) {
  auto entries = entriesFor(
      "Apart.\n  T1\n  T2\nSmall.\n  T1\n  DISABLED_T2\nDISABLED_Off.\n  T1\nLast.\n  T1\n  T2\n",
      "Apart");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "Apart.T1");
  EXPECT_EQ(entries[1].name, "Apart.T2");
  EXPECT_EQ(entries[2].name, "Small.T1+Last");
  EXPECT_EQ(entries[2].filter, "Small.T1:Last.*");
  EXPECT_EQ(entries[2].timeout, 3 * 120);
  EXPECT_EQ(entriesRunning(entries, "Off", "T1"), 0);
}

// Asked for whole programs, the program is one entry that runs every test of it in one process:
// no filter, APART or not, and the timeout of all its tests.
TEST(TestEntries, WholeProgramsAreOneEntryEachWithNoFilter) {
  const std::string list =
      StandIn(listing("Apart.\n  T1\n  T2\nSmall.\n  T1\n  DISABLED_T2\nBig.\n  T1\n  T2\n  T3\n"),
              "Apart", true)
          .list();
  static const std::regex added(
      R"re(add_test\(\[==\[(.*)\]==\] \[==\[[^\]]*\]==\]\)\nset_tests_properties\(\[==\[.*\]==\] PROPERTIES TIMEOUT (\d+))re");
  std::smatch entry;
  ASSERT_TRUE(std::regex_search(list, entry, added)) << list;
  EXPECT_EQ(entry[1].str(), "stand_in");
  EXPECT_EQ(std::stoi(entry[2].str()), 6 * 120);
  EXPECT_EQ(list.find("gtest_filter"), std::string::npos) << list;
  EXPECT_EQ(list.find("add_test", 1), std::string::npos) << list;
}

// Stand-ins for the test below, which runs them through a script that sets ZEPT_STAND_IN:
// there one skips and one fails; run in this program's own entry they pass.
TEST(EntryStandInPasses, T) {}
TEST(EntryStandInSkips, T) {
  if (std::getenv("ZEPT_STAND_IN")) GTEST_SKIP() << "asked to";
}
TEST(EntryStandInFails, T) {
  EXPECT_EQ(std::getenv("ZEPT_STAND_IN"), nullptr) << "asked to";
}

// CTest runs the entries of this very program's stand-ins: a test that skipped shows its entry
// as skipped even where the entry's other tests passed (small suites share one), and a failure
// beside it still fails it, and the run with it.
TEST(TestEntries, ATestThatSkipsShowsItsEntryAsSkippedWhateverRanBesideIt) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  struct Case {
    std::vector<const char*> suites;
    const char* shown;
  } cases[] = {
      {{"EntryStandInPasses"}, "Passed"},
      {{"EntryStandInSkips"}, "Skipped"},
      {{"EntryStandInPasses", "EntryStandInSkips"}, "Skipped"},
      {{"EntryStandInSkips", "EntryStandInPasses"}, "Skipped"},
      {{"EntryStandInPasses", "EntryStandInSkips", "EntryStandInFails"}, "Failed"},
  };
  for (const Case& c : cases) {
    std::string tests, name;
    for (const char* suite : c.suites) {
      tests += std::string(suite) + ".\n  T\n";
      name += (name.empty() ? "" : "+") + std::string(suite) + ".T";
    }
    SCOPED_TRACE(name);
    // The listing when asked for it, else the real program.
    StandIn standIn("if [ \"$1\" = --gtest_list_tests ]; then\n" + listing(tests) +
                    "exit\nfi\nZEPT_STAND_IN=1 exec '" + self + "' \"$@\"\n");
    ASSERT_NE(standIn.list().find("[==[" + name + "]==]"), std::string::npos) << standIn.list();
    const testsupport::CommandRun ctest = standIn.runCTest();
    ASSERT_TRUE(ctest.exited) << ctest.output;
    EXPECT_EQ(ctest.status != 0, std::string(c.shown) == "Failed") << ctest.output;
    std::smatch shown;
    static const std::regex result(R"re(Test +#1: (\S+) \.+ *\**(Passed|Skipped|Failed))re");
    ASSERT_TRUE(std::regex_search(ctest.output, shown, result)) << ctest.output;
    EXPECT_EQ(shown[1].str(), name);
    EXPECT_EQ(shown[2].str(), c.shown) << ctest.output;
  }
}

}  // namespace
