#include "Foundation/ProcessHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace {

constexpr uintptr_t kHeapHugePage = uintptr_t(2) << 20;
// The heap's reserve in huge pages: more than a start and a channel's first frames take.
// Untouched, it costs address space only.
constexpr size_t kHeapReserve = size_t(4) << 20;
// The C library's own bound for its larger requests (malloc.h's DEFAULT_MMAP_MAX).
constexpr int kMmapMax = 65536;

}  // namespace

bool HugePagesForTheAsking() {
  static const bool offered = [] {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    return modes.find("[always]") != std::string::npos ||
           modes.find("[madvise]") != std::string::npos;
  }();
  return offered;
}

void ConfigureProcessHeap() {
  // Otherwise the allocator raises this bound after the first such block is freed and keeps the
  // later ones' memory for the process.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  if (!HugePagesForTheAsking()) return;
  // Why: each first touch of a small page of fresh heap is a fault of several microseconds on a
  // virtual machine, and a channel's first frame grows the heap by some 300 of them.  In huge
  // pages the same growth takes one or two.  The heap grows by moving its break, which the
  // kernel maps in small pages unless advised: the break is moved once here, past the next
  // huge-page boundary and the reserve, the reserve advised, and the memory given back to the
  // allocator, which must then keep it rather than trim the break back (a trim would end the
  // advice where it cuts).
  const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
  const uintptr_t boundary = (before + kHeapHugePage - 1) & ~(kHeapHugePage - 1);
  // The allocator first uses what is free at its heap's end.
  const size_t spare = mallinfo2().keepcost;
  mallopt(M_MMAP_MAX, 0);
  void* block = malloc(boundary + kHeapReserve - before + spare);
  mallopt(M_MMAP_MAX, kMmapMax);
  if (!block) return;
  // The block is made for its effect on the break: the compiler must not leave out the pair.
  asm volatile("" : : "r"(block) : "memory");
  const auto after = reinterpret_cast<uintptr_t>(sbrk(0));
  const uintptr_t end = after & ~(kHeapHugePage - 1);
  // Without the advice (or when the break could not move) the memory is still good, in small
  // pages.
  if (after > before && end > boundary)
    madvise(reinterpret_cast<void*>(boundary), end - boundary, MADV_HUGEPAGE);
  // What may lie free at the heap's end before a trim: all that the block and the end's free
  // space come to (under 7 MB), and a little more.  Untouched, it is not resident; touched and
  // freed, it stays for the next use, as memory the heap keeps.
  mallopt(M_TRIM_THRESHOLD, int(after - before + spare + (size_t(256) << 10)));
  free(block);
}
