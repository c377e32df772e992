// The benchmarks' support on a program of its own (BenchSupportProbe.cpp): a repetition that
// fails is said by its message and fails the program, also when it is the first of several
// (which the benchmark library cannot sum); and every benchmark program runs in an app home of
// its own that goes with it, never the default one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/CommandRun.h"
#include "support/ScratchTree.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;

namespace {

// The probe with the arguments, HOME pointed at `home` and no ZEPT_HOME.
testsupport::CommandRun runProbe(const std::string& arguments, const fs::path& home) {
  const std::string command = "env -u ZEPT_HOME HOME='" + home.string() + "' '" +
                              testsupport::inSourceTree(ZEPT_BENCH_SUPPORT_PROBE).string() + "' " +
                              arguments + " 2>&1";
  return testsupport::runCommand(command);
}

TEST(BenchSupport, AFirstRepetitionThatFailsOfSeveralIsSaidByItsMessageNotACrash) {
  struct Case {
    std::string filter, message;
  };
  const Case cases[] = {
      {"WrongInItsFirstRepetition", "the first repetition made the wrong thing"},
      {"SidesDifferInTheFirstRepetition", "ours and the peer's results differ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    testsupport::ScratchTree home;
    const testsupport::CommandRun run =
        runProbe("--benchmark_filter=" + c.filter + " --benchmark_repetitions=3", home.root());
    ASSERT_TRUE(run.exited) << "ended by signal " << run.status << ":\n" << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("benchmark failed: " + c.message), std::string::npos) << run.output;
  }
}

TEST(BenchSupport, AFailureInARunOfOneRepetitionFailsTheProgramAfterTheOthersRan) {
  testsupport::ScratchTree home;
  const testsupport::CommandRun run =
      runProbe("--benchmark_filter='WrongInItsFirst|Fine'", home.root());
  ASSERT_TRUE(run.exited) << run.output;
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("benchmark failed: BM_WrongInItsFirstRepetition"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("BM_Fine"), std::string::npos) << run.output;
}

TEST(BenchSupport, EveryProgramRunsInAHomeOfItsOwnThatGoesWithIt) {
  testsupport::ScratchTree home;
  const testsupport::CommandRun run = runProbe("--benchmark_filter=Home", home.root());
  ASSERT_TRUE(run.exited) << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  const auto from = run.output.find("home=");
  ASSERT_NE(from, std::string::npos) << run.output;
  const std::string used = run.output.substr(from + 5, run.output.find('|', from) - from - 5);
  EXPECT_NE(used, "(none)") << run.output;
  EXPECT_EQ(used.find(home.root().string()), std::string::npos) << used;
  EXPECT_FALSE(fs::exists(used)) << used << " is left";
  EXPECT_FALSE(fs::exists(home.root() / ".local")) << "the default app home was made";
}

}  // namespace
