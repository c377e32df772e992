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
// The C library's block header, and its smallest block.
constexpr size_t kChunkHeader = 2 * sizeof(size_t);
constexpr size_t kSmallestChunk = 4 * sizeof(size_t);
// The C library's own bound for its larger requests (malloc.h's DEFAULT_MMAP_MAX).
constexpr int kMmapMax = 65536;

uintptr_t alignUp(uintptr_t at) {
  return (at + kHeapHugePage - 1) & ~(kHeapHugePage - 1);
}
uintptr_t alignDown(uintptr_t at) {
  return at & ~(kHeapHugePage - 1);
}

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
#if defined(__SANITIZE_ADDRESS__)
  return;  // the sanitizer's allocator has no break to move
#endif
  if (!HugePagesForTheAsking()) return;
  // Why: each first touch of a small page of fresh heap is a fault of several microseconds on a
  // virtual machine, and a channel's first frame grows the heap by some 300 of them.  In huge
  // pages the same growth takes one or two.  The heap grows by moving its break, which the
  // kernel maps in small pages unless advised: the break is moved once here, past the next
  // huge-page boundary and the reserve, the reserve advised, and the memory given back to the
  // allocator, which must then keep it rather than trim the break back (a trim would end the
  // advice where it cuts).
  const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
  const uintptr_t boundary = alignUp(before);
  // Where the free space at the heap's end begins: the allocator cuts its next blocks from there.
  const uintptr_t freeFrom = before - mallinfo2().keepcost;
  mallopt(M_MMAP_MAX, 0);
  // The space below the boundary is held for good and never touched (address space only): in
  // small pages, the heap's first growth there would cost the faults the reserve saves.  It ends
  // where the reserve's header lies just below the boundary, so that nothing touches the reserve
  // before it is advised (a small page in would keep its huge page out).
  static void* belowBoundary = nullptr;
  if (boundary - freeFrom >= kChunkHeader + kSmallestChunk)
    belowBoundary = malloc(boundary - freeFrom - kChunkHeader - sizeof(size_t));
  void* block = malloc(kHeapReserve);
  mallopt(M_MMAP_MAX, kMmapMax);
  if (!block) return;
  // The blocks are made for their effect on the break: the compiler must not leave them out.
  asm volatile("" : : "r"(block), "r"(belowBoundary) : "memory");
  const auto after = reinterpret_cast<uintptr_t>(sbrk(0));
  const auto reserve = reinterpret_cast<uintptr_t>(block);
  const uintptr_t first = alignUp(reserve), last = alignDown(reserve + kHeapReserve);
  // Without the advice (or when the break could not move) the memory is still good, in small
  // pages.
  if (after > before && last > first)
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  // What may lie free at the heap's end before a trim: the reserve and a little more.  Untouched,
  // it is not resident; touched and freed, it stays for the next use, as memory the heap keeps.
  mallopt(M_TRIM_THRESHOLD, int(after - first + (size_t(256) << 10)));
  free(block);
}
