// The app program on a damaged disk: killed with SIGKILL at random moments of its start-up and
// its first tiles, and run on a disk that takes no more bytes.  Neither leaves a configuration,
// preference, cache or database file unreadable, and the next start works.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Common/sqdb/SQDatabase.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPropertyList.h"
#include "ProgramRunner.h"
#include "server/ContentServer.h"
#include "support/FileSizeLimit.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {

// Files being written when the process died: atomic writes' and downloads' own temporaries,
// and database journals, which the next open plays back.
bool isInFlight(const fs::path& path) {
  std::string name = path.filename();
  return name.find(".tmp-") != std::string::npos || name.ends_with(".part") ||
         name.ends_with("-journal") || name.ends_with("-wal") || name.ends_with("-shm");
}

// Every file of the home that the app reads back, with what is wrong with it; empty when all
// read.  Property lists must parse, databases pass their own check, cached replies parse as
// JSON.
std::vector<std::string> unreadableFiles(const std::string& home) {
  std::vector<std::string> problems;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(home, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file() || isInFlight(it->path())) continue;
    std::string path = it->path();
    std::string bytes = dataWithContentsOfFile(path).value_or("");
    if (path.ends_with(".corrupt")) {
      problems.push_back(path + ": a database was found damaged");
    } else if (path.ends_with(".plist")) {
      if (propertyListWithContentsOfFile(path).isNil()) problems.push_back(path + ": not a plist");
    } else if (bytes.rfind(std::string("SQLite format 3\0", 16), 0) == 0) {
      auto db = SQDatabase::databaseWithPath(path);
      if (!db->open() || db->stringForQuery("PRAGMA quick_check").value_or("") != "ok")
        problems.push_back(path + ": database check failed");
      db->close();
    } else if (path.ends_with("/ziza.json") && bytes.empty()) {
      // The download record starts as an empty file: nothing downloaded yet.
    } else if (path.ends_with(".json")) {
      Value reply = objectFromJSONString(bytes);
      if (!reply.isDictionary() && !reply.isArray()) problems.push_back(path + ": not JSON");
    }
  }
  return problems;
}

std::map<std::string, std::string> wholeFiles(const std::string& home) {
  std::map<std::string, std::string> files;
  for (auto& e : fs::recursive_directory_iterator(home))
    if (e.is_regular_file() && !isInFlight(e.path()))
      files[e.path()] = dataWithContentsOfFile(e.path().string()).value_or("");
  return files;
}

class AppDurabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.start();
    home = std::string(std::getenv("ZEPT_HOME")) + "/durable";
    args = {appProgram(), "--server-port", std::to_string(server.port()),
            "--network",  "wifi",          "--exit-after-first-page"};
    env = {"ZEPT_HOME=" + home, "ZEPT_RESOURCES=" + resourcesDir()};
  }

  // A start that runs until the home screen shows its tiles.
  void startsAndShowsAPage() {
    ProgramResult run = runProgram(args, env, 60);
    ASSERT_TRUE(run.ended) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
  }

  zept::server::ContentServer server;
  std::string home;
  std::vector<std::string> args, env;
};

}  // namespace

TEST_F(AppDurabilityTest, KillingTheAppAtRandomMomentsLeavesEveryFileReadable) {
  double started = steadySeconds();
  startsAndShowsAPage();
  const double wholeRun = steadySeconds() - started;
  std::mt19937 random(44);
  // A fixed number of rounds, however long a start takes on this machine: each kills the app
  // at a random moment of a start and waits until it is gone.  Every sixth starts from an empty
  // home (a first run).
  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    if (round % 6 == 5) fs::remove_all(home);
    double after = std::uniform_real_distribution<double>(0, wholeRun * 1.2)(random);
    int out = -1;
    pid_t pid = spawn(args, env, &out);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::duration<double>(after));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_TRUE(reap(pid, steadySeconds() + 60, &status)) << "round " << round;
    close(out);
    EXPECT_EQ(unreadableFiles(home), std::vector<std::string>{})
        << "round " << round << ", killed after " << after << " s";
  }
  startsAndShowsAPage();
  EXPECT_EQ(unreadableFiles(home), std::vector<std::string>{});
}

TEST_F(AppDurabilityTest, AFullDiskLosesNoFileThatWasWhole) {
  startsAndShowsAPage();
  auto before = wholeFiles(home);
  ASSERT_FALSE(before.empty());

  int out = -1;
  pid_t pid;
  {
    // The app's files can grow by no byte: every write that needs room fails.
    testsupport::FileSizeLimit full(0);
    ASSERT_TRUE(full.applied());
    pid = spawn(args, env, &out);
  }
  ASSERT_GT(pid, 0);
  std::string output;
  readUntil(out, output, steadySeconds() + 60, nullptr);
  close(out);
  int status = 0;
  ASSERT_TRUE(reap(pid, steadySeconds() + 10, &status)) << output;
  // Ended by itself, page or not.
  ASSERT_TRUE(WIFEXITED(status)) << output;

  for (auto& [path, contents] : before) {
    EXPECT_TRUE(fs::exists(path)) << path;
    // Unchanged, or (a file the app rewrites in place, such as the database) still whole.
    if (fs::exists(path) && dataWithContentsOfFile(path).value_or("") != contents) {
      EXPECT_FALSE(path.ends_with(".plist") || path.ends_with(".json")) << path << " changed";
    }
  }
  EXPECT_EQ(unreadableFiles(home), std::vector<std::string>{});
  startsAndShowsAPage();
}

// Every write of a preference file costs the disk a sync: a first start writes each once, with
// all it changed (the device identifier's record and the registration's key; the bundle's
// configuration list and the launch count).
TEST_F(AppDurabilityTest, AFirstStartWritesEachPreferenceFileOnce) {
  const std::string preferences = home + "/Library/Preferences";
  const std::string config = home + "/Library/Config";
  fs::create_directories(preferences);
  fs::create_directories(config);
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // A file is written whole in place (closed after writing) or moved in from its temporary.
  const uint32_t written = IN_CLOSE_WRITE | IN_MOVED_TO;
  ASSERT_GE(inotify_add_watch(watch, preferences.c_str(), written), 0);
  ASSERT_GE(inotify_add_watch(watch, config.c_str(), written), 0);

  startsAndShowsAPage();

  std::map<std::string, int> writes;
  alignas(inotify_event) char buffer[16384];
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* p = buffer; p < buffer + n;) {
      auto* event = reinterpret_cast<inotify_event*>(p);
      if (event->len > 0) ++writes[event->name];
      p += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  EXPECT_EQ(writes["com.zept.reader.plist"], 1);
  EXPECT_EQ(writes["config.plist"], 1);
  // The home screen's first-run guide marks itself shown in the cache store when it opens, a
  // moment after the tiles show: a start slow enough (a busy machine) reaches it before it
  // ends, and that mark is a write of its own.
  Value cache = propertyListWithContentsOfFile(config + "/cache_config.plist");
  const bool guideOpened = cache["loadGuideHome"] == Value("1");
  for (auto& [name, count] : writes) {
    if (name.ends_with(".plist")) {
      EXPECT_LE(count, name == "cache_config.plist" && guideOpened ? 2 : 1) << name;
    }
  }
  // And what the writes held is there.
  Value stored = propertyListWithContentsOfFile(preferences + "/com.zept.reader.plist");
  EXPECT_TRUE(stored["registerClientKey"].isString());
  EXPECT_TRUE(stored["SharedUDID"].isDictionary());
}
