// Test entry point: every test process runs with TZ=Asia/Shanghai, the C locale, and every
// test with an app home of its own that is removed afterwards.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "Foundation/NSUserDefaults.h"
#include "Foundation/ProcessState.h"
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
// finds the files an earlier one left.  The shared user defaults, which hold their file's
// path and values, start again from the new home, and so does what the process keeps from
// its start (shared objects, caches, the bundle a test pointed elsewhere): each test finds the
// process as CTest's own process for it would be.  In a process of its own the first test
// finds nothing to let go.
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
    NSUserDefaults::resetStandardUserDefaults();
    ProcessState::restart();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    NSUserDefaults::resetStandardUserDefaults();
    removeHome(home_);
    if (!outer_.empty()) setenv("ZEPT_HOME", outer_.c_str(), 1);
  }

 private:
  std::string resources_, outer_, home_;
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
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHomeEachTest);
  return RUN_ALL_TESTS();
}
