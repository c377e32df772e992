#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/ProcessHeap.h"

namespace {

// What `check` finds wrong (empty: nothing), in a child process of its own: the heap's settings
// are the process's, made once at its start.
std::string inFreshProcess(const std::function<std::string()>& check) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child < 0) return "no child";
  if (child == 0) {
    close(fds[0]);
    const std::string found = check();
    const bool written = write(fds[1], found.data(), found.size()) == ssize_t(found.size());
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  std::string found;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) found.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
  return found;
}

bool plainAllocator() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  return true;
#endif
}

// The bytes of the heap (the mappings named [heap]) advised into huge pages, from
// /proc/self/smaps: a mapping's flags carry "hg" when advised.
size_t heapAdvisedBytes() {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  size_t advised = 0, length = 0;
  bool heap = false;
  while (std::getline(smaps, line)) {
    if (line.find('-') < line.find(' ') && line.find(':') > line.find(' ')) {
      uintptr_t start = 0, end = 0;
      char dash = 0;
      std::istringstream(line) >> std::hex >> start >> dash >> end;
      length = end - start;
      heap = line.ends_with("[heap]");
    } else if (heap && line.starts_with("VmFlags:") && line.find(" hg") != std::string::npos) {
      advised += length;
    }
  }
  return advised;
}

TEST(ProcessHeap, TheHeapsNextMegabytesAreAdvisedIntoHugePagesAndStaySoAfterFrees) {
  if (!HugePagesForTheAsking() || !plainAllocator())
    GTEST_SKIP() << "no huge pages for the asking, or not the C library's allocator";
  const std::string found = inFreshProcess([]() -> std::string {
    if (heapAdvisedBytes() != 0) return "advised before the configuration";
    ConfigureProcessHeap();
    const size_t advised = heapAdvisedBytes();
    if (advised < (size_t(4) << 20)) return "advised " + std::to_string(advised) + " bytes";
    // A start's worth of small blocks, freed again: the heap keeps the memory, and its advice.
    std::vector<void*> blocks;
    for (int i = 0; i < 10000; ++i) blocks.push_back(malloc(300));
    for (void* block : blocks) free(block);
    if (heapAdvisedBytes() != advised)
      return "advised " + std::to_string(heapAdvisedBytes()) + " bytes after the frees";
    return "";
  });
  EXPECT_EQ(found, "");
}

TEST(ProcessHeap, LargeBlocksGoBackToTheSystemEveryTime) {
  if (!plainAllocator()) GTEST_SKIP() << "not the C library's allocator";
  const std::string found = inFreshProcess([]() -> std::string {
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
