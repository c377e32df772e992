#include "support/SourceTree.h"
// README.md stays a guide a newcomer reads in five minutes: its word count, its layer list (the
// output of scripts/check-layers --bands, so it follows cmake/layers.txt), the help forms of
// the commands it names and of every script, and the paths it and the other documents point to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/CommandRun.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The command's output and status, run in the folder (the tree by default).
testsupport::CommandRun run(const std::string& command,
                            const fs::path& folder = testsupport::sourceTree()) {
  return testsupport::runCommand("cd '" + folder.string() + "' && " + command + " 2>&1");
}

const std::string& readme() {
  static const std::string text = readFile(testsupport::sourceTree() / "README.md");
  return text;
}

TEST(Readme, ReadsInFiveMinutes) {
  ASSERT_FALSE(readme().empty());
  std::istringstream words(readme());
  size_t count = std::distance(std::istream_iterator<std::string>(words),
                               std::istream_iterator<std::string>());
  EXPECT_LE(count, 1200u);
}

TEST(Readme, ItsLayerListIsTheLayerTable) {
  const std::string open = "<!-- layers: scripts/check-layers --bands -->\n";
  const std::string close = "<!-- end layers -->";
  size_t from = readme().find(open), to = readme().find(close);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::string shown = readme().substr(from + open.size(), to - from - open.size());
  testsupport::CommandRun bands = run("scripts/check-layers --bands");
  ASSERT_EQ(bands.status, 0) << bands.output;
  EXPECT_EQ(shown, bands.output) << "re-make the list with scripts/check-layers --bands";
}

TEST(Readme, ItsCommandsAnswerHelp) {
  for (const char* command : {"scripts/test --help", "scripts/check-layers --help",
                              "scripts/compile-times --help", "scripts/run --help"}) {
    SCOPED_TRACE(command);
    testsupport::CommandRun r = run(command);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("usage"), std::string::npos) << r.output;
  }
  // The run's help comes at once: it builds and configures nothing first.
  testsupport::CommandRun help = run("scripts/run --help");
  EXPECT_EQ(help.output.find("ninja"), std::string::npos) << help.output;
  EXPECT_EQ(help.output.find("-- Configuring"), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("--platform-port N"), std::string::npos) << help.output;
  testsupport::CommandRun bad = run("scripts/run --port 70000");
  EXPECT_EQ(bad.status, 2) << bad.output;
  EXPECT_NE(bad.output.find("--port needs a port number"), std::string::npos) << bad.output;
}

// The scripts of the tree, by name.  Read when the tests are listed: each is a test of its own
// below.
std::vector<std::string> scriptNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(testsupport::sourceTree() / "scripts", ec))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Readme, ThereAreScriptsToAskForHelp) {
  EXPECT_GT(scriptNames().size(), 20u);
}

// Every script answers --help with its usage and status 0, having done nothing else: each runs
// from a copy of the folder, so that one that took the option for work would write beside the
// copy, not into the tree.  The servers' start, a file to source, answers when run by bash.
// Each script is a test of its own, and so has a test's time limit of its own: a start of one
// that runs an interpreter can take seconds on a busy machine, and thirty of them one after
// another could overrun one limit together.
class EveryScriptAnswersHelp : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryScriptAnswersHelp, WithItsUsageHavingDoneNothingElse) {
  const char* home = std::getenv("ZEPT_HOME");
  ASSERT_TRUE(home);
  fs::path copy = fs::path(home) / "tree";
  fs::create_directories(copy);
  fs::copy(testsupport::sourceTree() / "scripts", copy / "scripts", fs::copy_options::recursive);
  const fs::path script = copy / "scripts" / GetParam();
  ASSERT_TRUE(fs::is_regular_file(script));
  bool executable = (fs::status(script).permissions() & fs::perms::owner_exec) != fs::perms::none;
  std::string command = (executable ? "" : "bash ") + ("'" + script.string() + "' --help");
  testsupport::CommandRun r = run(command, copy);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("usage"), std::string::npos) << r.output;
  // Nothing was made beside the copy.
  EXPECT_FALSE(fs::exists(copy / "resources"));
  EXPECT_FALSE(fs::exists(copy / "build"));
}

INSTANTIATE_TEST_SUITE_P(Readme, EveryScriptAnswersHelp, ::testing::ValuesIn(scriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Every path in backquotes that names a file or folder of the tree (docs/..., src/...,
// scripts/...) exists.
TEST(Readme, ThePathsItNamesExist) {
  for (const char* doc : {"README.md", "docs/testing.md", "docs/running.md", "docs/status.md",
                          "docs/screens.md", "resources/README.md"}) {
    SCOPED_TRACE(doc);
    std::string text = readFile(testsupport::sourceTree() / doc);
    ASSERT_FALSE(text.empty());
    std::regex path(
        "`((?:docs|src|tests|scripts|platform|server|cmake)/[A-Za-z0-9_./+-]*[A-Za-z0-9_/])`");
    for (std::sregex_iterator it(text.begin(), text.end(), path), end; it != end; ++it) {
      std::string p = (*it)[1];
      if (p.find("<") != std::string::npos) continue;
      EXPECT_TRUE(fs::exists(testsupport::sourceTree() / p)) << p;
    }
  }
}

// resources/README.md names every script that draws pictures (scripts/make-*-images), so that
// whoever changes a picture finds the script that draws it.
TEST(Readme, ThePicturesReadmeNamesEveryPictureScript) {
  const std::string text = readFile(testsupport::sourceTree() / "resources/README.md");
  ASSERT_FALSE(text.empty());
  size_t scripts = 0;
  for (const auto& entry : fs::directory_iterator(testsupport::sourceTree() / "scripts")) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("make-") || !name.ends_with("-images")) continue;
    ++scripts;
    EXPECT_TRUE(text.find("`scripts/" + name + "`") != std::string::npos)
        << "resources/README.md does not name scripts/" << name;
  }
  EXPECT_GT(scripts, 20u);
}

}  // namespace
