// A small disk that a test fills and frees, to see what the servers (or the app, its whole home
// there) do with their homes on a disk that runs full: a tmpfs of 2 MB (or the size asked) of
// the test's own (folder()), filled but for the few bytes a test leaves free (leaveFree) and
// freed again (freeAll).
//
//   SmallDisk disk;
//   if (disk.ranElsewhere()) return;  // the test ran again in a namespace, with this outcome
//
// Only a process in a user and mount namespace of its own may mount a tmpfs, and a process of
// several threads cannot move into one: made in a test's body, a SmallDisk runs the test again
// as a process of its own under `unshare -rm` (this program, filtered to the test), where a
// SmallDisk mounts the tmpfs, and passes its outcome on; the body then ends in the first
// process.  Where this machine lets no test make such a namespace or mount in it, the test runs
// on a folder of its home, with a file-size limit for the disk's end (support/FileSizeLimit.h:
// a write past it fails, as on a full disk).
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/FileSizeLimit.h"

extern char** environ;

namespace testsupport {

class SmallDisk {
 public:
  static constexpr size_t kBytes = 2 * 1024 * 1024;

  explicit SmallDisk(size_t bytes = kBytes)
      : folder_(std::filesystem::path(std::getenv("ZEPT_HOME")) / "small-disk") {
    std::filesystem::create_directories(folder_);
    if (std::getenv(kInside)) {
      const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
      mounted_ = ::mount("zept-small-disk", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                         options.c_str()) == 0;
      if (!mounted_) std::printf("no tmpfs in the namespace: %s\n", std::strerror(errno));
    } else if (int status = runInANamespace(); status != kNoNamespace) {
      ranElsewhere_ = true;
      EXPECT_EQ(status, 0) << "the test failed in its namespace (its output is above)";
      return;
    }
    if (!mounted_) std::printf("the disk's end is a file-size limit\n");
  }
  ~SmallDisk() {
    limit_.reset();
    // A mount point cannot be removed with the test's home.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool ranElsewhere() const { return ranElsewhere_; }
  bool isTmpfs() const { return mounted_; }
  const std::filesystem::path& folder() const { return folder_; }

  // Fills the disk but for about `bytes`.
  void leaveFree(size_t bytes) {
    if (!mounted_) {
      // Any file may grow to `bytes` past the largest there is.
      uintmax_t largest = 0;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_))
        if (entry.is_regular_file()) largest = std::max(largest, entry.file_size());
      limit_ = std::make_unique<FileSizeLimit>(size_t(largest) + bytes);
      EXPECT_TRUE(limit_->applied());
      return;
    }
    struct statvfs disk {};
    ASSERT_EQ(0, ::statvfs(folder_.c_str(), &disk));
    const size_t free = size_t(disk.f_bavail) * disk.f_frsize;
    ASSERT_GT(free, bytes);
    std::ofstream filler(folder_ / "filler", std::ios::binary);
    const std::string block(64 * 1024, 'f');
    for (size_t left = free - bytes; left > 0;) {
      const size_t n = std::min(left, block.size());
      filler.write(block.data(), std::streamsize(n));
      left -= n;
    }
    ASSERT_TRUE(filler.flush()) << "the filler did not fit";
  }
  // Makes room on the disk again.
  void freeAll() {
    limit_.reset();
    std::filesystem::remove(folder_ / "filler");
  }

 private:
  static constexpr const char* kInside = "ZEPT_SMALL_DISK_NAMESPACE";
  static constexpr int kNoNamespace = -2;

  // Runs the program; its exit status, -1 when a signal ended it, kNoNamespace when it could
  // not be started.
  static int run(std::vector<std::string> args, const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::fflush(stdout);
    pid_t pid;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
      return kNoNamespace;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // This test again, in a namespace of its own; its exit status, or kNoNamespace.
  static int runInANamespace() {
    if (run({"unshare", "-rm", "true"}, {}) != 0) return kNoNamespace;
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return kNoNamespace;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return run({"unshare", "-rm", std::string(self, size_t(length)),
                std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
               {std::string(kInside) + "=1"});
  }

  std::filesystem::path folder_;
  bool mounted_ = false;
  bool ranElsewhere_ = false;
  std::unique_ptr<FileSizeLimit> limit_;
};

}  // namespace testsupport
