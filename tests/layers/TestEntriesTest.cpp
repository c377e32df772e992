// How CTest's entries are made from a test program's listing (cmake/ZeptTestSuites.cmake), run
// on a stand-in program that prints a listing written for each case: every test runs in exactly
// one entry, small suites share one with their neighbours, large and APART ones stand alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/SourceTree.h"

namespace {

struct Entry {
  std::string name, filter;
  int timeout = 0;
};

// A listing as `--gtest_list_tests` prints it: "Suite." and its tests indented.
std::string listingOf(const std::vector<std::pair<std::string, int>>& suites) {
  std::string text;
  for (const auto& [suite, count] : suites) {
    text += suite + ".\n";
    for (int i = 1; i <= count; ++i) text += "  T" + std::to_string(i) + "\n";
  }
  return text;
}

std::vector<Entry> entriesFor(const std::string& listing, const std::string& apart = {}) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zept-entries-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(tmpl.data());
  const auto program = dir / "program";
  std::ofstream(program) << "#!/bin/sh\ncat <<'LISTING'\n" << listing << "LISTING\n";
  chmod(program.c_str(), 0755);
  std::ofstream(dir / "settings.cmake") << "\n";
  std::string command = "'" ZEPT_CMAKE_COMMAND "' -DPROGRAM='" + program.string() +
                        "' -DTARGET=stand_in" + " -DLIST_FILE='" + (dir / "list.cmake").string() +
                        "' -DTIMEOUT=120 -DSERIAL=FALSE" + " -DAPART='" + apart + "' -DSETTINGS='" +
                        (dir / "settings.cmake").string() + "' -DPROPERTIES= -P '" +
                        testsupport::inSourceTree("cmake/ZeptTestSuites.cmake").string() + "' 2>&1";
  std::vector<Entry> entries;
  if (std::system(command.c_str()) == 0) {
    std::stringstream text;
    text << std::ifstream(dir / "list.cmake").rdbuf();
    const std::string list = text.str();
    static const std::regex added(
        R"re(add_test\(\[==\[(.*)\]==\] \[==\[.*\]==\] \[==\[--gtest_filter=(.*)\]==\]\)\nset_tests_properties\(\[==\[.*\]==\] PROPERTIES TIMEOUT (\d+))re");
    for (std::sregex_iterator it(list.begin(), list.end(), added), end; it != end; ++it)
      entries.push_back({(*it)[1], (*it)[2], std::stoi((*it)[3])});
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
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

}  // namespace
