// Test entry point: every test process runs with TZ=Asia/Shanghai, the C locale, and every
// test with an app home of its own that is removed afterwards and the device on Wi-Fi.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "Foundation/NSUserDefaults.h"
#include "Foundation/ProcessState.h"
#include "support/DeviceNetwork.h"
#include "support/LeakSuppressions.h"

namespace {

std::string makeHome() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zept-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return {};
  setenv("ZEPT_HOME", tmpl.c_str(), 1);
  return tmpl;
}

void removeHome(std::string& home) {
  if (!home.empty() && !std::getenv("ZEPT_KEEP_HOME")) {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
  home.clear();
}

// The process's home, for what runs before and after the tests.
class FreshHome : public ::testing::Environment {
 public:
  void SetUp() override { home_ = makeHome(); }
  void TearDown() override { removeHome(home_); }

 private:
  std::string home_;
};

// And one of its own for every test, also when a whole program runs in one process: no test
// finds the files an earlier one left.  What the process keeps from its start restarts with
// the new home (ProcessState: the shared user defaults, shared objects, caches, hooks and
// recorders, device conditions, the virtual clock, the bundle a test pointed elsewhere): each
// test finds the process as CTest's own process for it would be.  It restarts again as a test
// ends, before its home is removed.  In a process of its own the first test finds nothing to let
// go.  The device starts on Wi-Fi whatever network this machine has
// (support/DeviceNetwork.h): no test passes or fails by the machine's routes.
class FreshHomeEachTest : public ::testing::EmptyTestEventListener {
 public:
  FreshHomeEachTest() {
    if (const char* resources = std::getenv("ZEPT_RESOURCES")) resources_ = resources;
  }
  void OnTestStart(const ::testing::TestInfo&) override {
    outer_ = std::getenv("ZEPT_HOME") ? std::getenv("ZEPT_HOME") : "";
    if (resources_.empty())
      unsetenv("ZEPT_RESOURCES");
    else
      setenv("ZEPT_RESOURCES", resources_.c_str(), 1);
    home_ = makeHome();
    ProcessState::restart();
    testsupport::forceOnline();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    // What the test left working for the process (pictures still to decode and keep) stops
    // before its home goes: a file written into the home as it is removed would keep it.
    ProcessState::restart();
    NSUserDefaults::resetStandardUserDefaults();
    removeHome(home_);
    if (!outer_.empty()) setenv("ZEPT_HOME", outer_.c_str(), 1);
  }

 private:
  std::string resources_, outer_, home_;
};

// CTest runs a suite's tests in one process, so its timeout covers them all: each test gets
// ZEPT_TEST_TIMEOUT seconds of its own, and one that overruns them ends the process naming it
// (the alarm's handler may only write and exit).
class TimeoutEachTest : public ::testing::EmptyTestEventListener {
 public:
  explicit TimeoutEachTest(unsigned seconds) : seconds_(seconds) {
    struct sigaction action = {};
    action.sa_handler = &TimeoutEachTest::overran;
    sigaction(SIGALRM, &action, nullptr);
  }
  void OnTestStart(const ::testing::TestInfo& test) override {
    std::string text = "\n" + std::string(test.test_suite_name()) + "." + test.name() +
                       " did not end within its " + std::to_string(seconds_) + " s\n";
    std::strncpy(message_, text.c_str(), sizeof message_ - 1);
    alarm(seconds_);
  }
  void OnTestEnd(const ::testing::TestInfo&) override { alarm(0); }

 private:
  static void overran(int) {
    ssize_t ignored = write(STDOUT_FILENO, message_, std::strlen(message_));
    (void)ignored;
    _exit(124);
  }

  unsigned seconds_;
  static inline char message_[512] = {};
};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
ZEPT_LEAK_SUPPRESSIONS
#endif

int main(int argc, char** argv) {
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  setenv("LC_ALL", "C", 1);
  std::setlocale(LC_ALL, "C");
  // The machine's proxy settings would route the tests' loopback requests elsewhere.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                           "ALL_PROXY", "no_proxy", "NO_PROXY", "auto_proxy", "AUTO_PROXY"})
    unsetenv(name);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new FreshHome);
  auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
  listeners.Append(new FreshHomeEachTest);
  if (const char* timeout = std::getenv("ZEPT_TEST_TIMEOUT"); timeout && std::atoi(timeout) > 0)
    listeners.Append(new TimeoutEachTest(unsigned(std::atoi(timeout))));
  int status = RUN_ALL_TESTS();
  // A run in which a test skipped itself (one that needs what this machine lacks) says so to
  // CTest (SKIP_RETURN_CODE) rather than passing, also where the other tests of its entry
  // passed: small suites share an entry, whose pass would hide the test that did not run.
  const auto* unit = ::testing::UnitTest::GetInstance();
  if (status == 0 && unit->skipped_test_count() > 0) {
    if (unit->skipped_test_count() < unit->test_to_run_count())
      std::printf("%d of %d tests skipped (listed above), the others passed\n",
                  unit->skipped_test_count(), unit->test_to_run_count());
    return 77;
  }
  return status;
}
