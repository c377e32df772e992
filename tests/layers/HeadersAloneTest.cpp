// The check that every header compiles on its own (scripts/check-headers): on small trees written
// for each case, with a build of one library (its folder, its compile command) as CMake and the
// layer table write them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/CommandRun.h"
#include "support/ScratchTree.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;

namespace {

// The library src/lib, compiled with the include root src/ as this tree's libraries are.
void writeLibraryBuild(testsupport::ScratchTree& tree) {
  const fs::path root = tree.root();
  const std::string unity =
      (root / "build/lib/CMakeFiles/zept_lib.dir/Unity/unity_0_cxx.cxx").string();
  tree.write("build/layers/links.txt", "target src/lib zept_lib\n");
  tree.write("build/compile_commands.json",
             "[\n{\"directory\": \"" + (root / "build").string() + "\", \"command\": \"" +
                 ZEPT_CXX_COMPILER + " -std=c++20 -I" + (root / "src").string() +
                 " -o lib/CMakeFiles/zept_lib.dir/Unity/unity_0_cxx.cxx.o -c " + unity +
                 "\", \"file\": \"" + unity + "\"}\n]\n");
}

testsupport::CommandRun runHeaderCheck(const testsupport::ScratchTree& tree) {
  return testsupport::runCommand("'" + testsupport::inSourceTree("scripts/check-headers").string() +
                                 "' -j 2 --source '" + tree.root().string() + "' '" +
                                 (tree.root() / "build").string() + "' 2>&1");
}

bool says(const testsupport::CommandRun& run, const std::string& text) {
  return run.output.find(text) != std::string::npos;
}

// A tree with the library's build, and its headers as each case writes them.
class HeadersAlone : public ::testing::Test {
 protected:
  HeadersAlone() { writeLibraryBuild(tree); }
  testsupport::CommandRun check() { return runHeaderCheck(tree); }
  testsupport::ScratchTree tree;
};

TEST_F(HeadersAlone, AHeaderThatLeansOnAnIncludeItDoesNotMakeFailsWithItsErrorAndTheOthersPass) {
  tree.write("src/lib/Named.h", "#pragma once\n#include <string>\nstd::string nameOf(int id);\n");
  // Compiles after a file that included <string>, as in a batch, and alone not.
  tree.write("src/lib/Leaning.h", "#pragma once\nstd::string titleOf(int id);\n");
  const testsupport::CommandRun run = check();
  EXPECT_FALSE(run.passed()) << run.output;
  EXPECT_TRUE(says(run, "src/lib/Leaning.h does not compile alone (as zept_lib compiles it)"))
      << run.output;
  EXPECT_TRUE(says(run, "error:")) << run.output;
  EXPECT_FALSE(says(run, "Named.h does not")) << run.output;
  EXPECT_TRUE(says(run, "1 of 2 headers do not compile on their own")) << run.output;

  tree.write("src/lib/Leaning.h",
             "#pragma once\n#include <string>\nstd::string titleOf(int id);\n");
  const testsupport::CommandRun again = check();
  EXPECT_TRUE(again.passed()) << again.output;
  EXPECT_TRUE(says(again, "each of 2 headers compiles on its own")) << again.output;
}

// A header that passed is not compiled again until a file it reads changes, and then is.
TEST_F(HeadersAlone, AHeaderThatCompiledIsCheckedAgainOnceAFileItReadsChanges) {
  tree.write("src/lib/Kinds.h", "#pragma once\nenum class Kind { Status, Comment };\n");
  tree.write("src/lib/Row.h",
             "#pragma once\n#include \"lib/Kinds.h\"\nstruct Row {\n  Kind kind;\n};\n");
  const testsupport::CommandRun first = check();
  ASSERT_TRUE(first.passed()) << first.output;
  EXPECT_TRUE(says(first, "compiling 2 of 2 headers")) << first.output;

  const testsupport::CommandRun unchanged = check();
  EXPECT_TRUE(unchanged.passed()) << unchanged.output;
  EXPECT_TRUE(says(unchanged, "compiling 0 of 2 headers")) << unchanged.output;

  // Kinds.h still compiles alone; Row.h, which reads it, no longer does.
  tree.write("src/lib/Kinds.h", "#pragma once\nenum class Sort { ByTime, ByCount, ByName };\n");
  const testsupport::CommandRun changed = check();
  EXPECT_FALSE(changed.passed()) << changed.output;
  EXPECT_TRUE(says(changed, "src/lib/Row.h does not compile alone")) << changed.output;
  EXPECT_FALSE(says(changed, "Kinds.h does not")) << changed.output;
}

TEST_F(HeadersAlone, AHeaderInNoLibrarysFolderIsNamed) {
  tree.write("src/lib/Named.h", "#pragma once\n");
  tree.write("src/stray/Lost.h", "#pragma once\n");
  const testsupport::CommandRun run = check();
  EXPECT_FALSE(run.passed()) << run.output;
  EXPECT_TRUE(says(run, "src/stray/Lost.h: in no library's folder")) << run.output;
}

}  // namespace
