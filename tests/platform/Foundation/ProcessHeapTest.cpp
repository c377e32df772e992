#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/ProcessHeap.h"

namespace {

// Set in the program started anew for one test: that test runs its check there.
constexpr const char* kFreshRunVariable = "ZEPT_PROCESS_HEAP_FRESH_RUN";

// What `check` finds wrong (empty: nothing), in a process of its own that starts with a fresh
// heap: the heap's settings are the process's, made once at its start, and a child forked from
// this program would inherit whatever free memory the tests run before it left in the heap (an
// allocation is cut from that before the settings have any say).  The program is started again
// for `test` alone; there, the test runs `check` itself.
std::string inFreshProcess(const char* test, const std::function<std::string()>& check) {
  if (const char* fresh = getenv(kFreshRunVariable); fresh && std::string_view(fresh) == test)
    return check();
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const std::string filter = std::string("--gtest_filter=ProcessHeap.") + test;
  const pid_t child = fork();
  if (child < 0) return "no child";
  if (child == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    setenv(kFreshRunVariable, test, 1);
    unsetenv("GTEST_SHUFFLE");
    execl("/proc/self/exe", "foundation_tests", filter.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
      said.find("[  PASSED  ] 1 test") != said.npos)
    return "";
  return "the fresh run said:\n" + said;
}

bool plainAllocator() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  return true;
#endif
}

// The heap's mappings (named [heap]) advised into huge pages, from /proc/self/smaps: their
// bytes and the kB of them in memory.  A mapping's flags carry "hg" when advised.  Read without
// allocating, since what it allocated would come from the heap it looks at.
struct Advised {
  size_t bytes = 0;
  size_t residentKB = 0;
};
Advised heapAdvised() {
  Advised advised;
  const int fd = open("/proc/self/smaps", O_RDONLY);
  if (fd < 0) return advised;
  static char text[1 << 16];
  size_t held = 0, length = 0, residentKB = 0;
  bool heap = false;
  for (;;) {
    const ssize_t n = read(fd, text + held, sizeof text - held);
    if (n <= 0) break;
    held += size_t(n);
    size_t from = 0;
    for (const char* eol;
         (eol = static_cast<const char*>(memchr(text + from, '\n', held - from)));) {
      const std::string_view line(text + from, size_t(eol - (text + from)));
      from = size_t(eol - text) + 1;
      if (line.find('-') < line.find(' ') && line.find(':') > line.find(' ')) {
        const auto start = std::strtoull(line.data(), nullptr, 16);
        const auto end = std::strtoull(line.data() + line.find('-') + 1, nullptr, 16);
        length = size_t(end - start);
        heap = line.ends_with("[heap]");
      } else if (line.starts_with("Rss:")) {
        residentKB = std::strtoul(line.data() + 4, nullptr, 10);
      } else if (heap && line.starts_with("VmFlags:") && line.find(" hg") != line.npos) {
        advised.bytes += length;
        advised.residentKB += residentKB;
      }
    }
    memmove(text, text + from, held - from);
    held -= from;
  }
  close(fd);
  return advised;
}

TEST(ProcessHeap, TheHeapsNextMegabytesAreAdvisedIntoHugePagesAndStaySoAfterFrees) {
  if (!HugePagesForTheAsking() || !plainAllocator())
    GTEST_SKIP() << "no huge pages for the asking, or not the C library's allocator";
  const std::string found = inFreshProcess(
      "TheHeapsNextMegabytesAreAdvisedIntoHugePagesAndStaySoAfterFrees", []() -> std::string {
        if (heapAdvised().bytes != 0) return "advised before the configuration";
        ConfigureProcessHeap();
        const Advised advised = heapAdvised();
        if (advised.bytes < (size_t(4) << 20)) return "advised " + std::to_string(advised.bytes);
        // A small page in would keep its huge page out.
        if (advised.residentKB != 0) return std::to_string(advised.residentKB) + " kB in at once";
        // A start's worth of small blocks, freed again: the heap keeps the memory, and its advice.
        std::vector<void*> blocks;
        for (int i = 0; i < 10000; ++i) blocks.push_back(malloc(300));
        for (void* block : blocks) free(block);
        if (heapAdvised().bytes != advised.bytes)
          return "advised " + std::to_string(heapAdvised().bytes) + " after the frees";
        return "";
      });
  EXPECT_EQ(found, "");
}

TEST(ProcessHeap, LargeBlocksGoBackToTheSystemEveryTime) {
  if (!plainAllocator()) GTEST_SKIP() << "not the C library's allocator";
  const std::string found =
      inFreshProcess("LargeBlocksGoBackToTheSystemEveryTime", []() -> std::string {
        ConfigureProcessHeap();
        // Larger than the heap's free end holds.  The allocator's own rule would keep the second
        // and third in the heap after the first is freed.
        const size_t size = size_t(8) << 20;
        for (int round = 0; round < 3; ++round) {
          void* block = malloc(size);
          asm volatile("" : : "r"(block) : "memory");  // made for the allocator's sake: kept
          const size_t mapped = mallinfo2().hblkhd;
          free(block);
          if (mapped < size) return "round " + std::to_string(round) + " from the heap";
          if (mallinfo2().hblkhd != 0) return "round " + std::to_string(round) + " kept";
        }
        return "";
      });
  EXPECT_EQ(found, "");
}

}  // namespace
