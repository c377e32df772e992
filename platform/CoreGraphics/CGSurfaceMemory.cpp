#include "CoreGraphics/CGSurfaceMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Foundation/ProcessHeap.h"

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// `length` bytes (a multiple of the huge page) at an address aligned to the huge page, asked
// to be backed by huge pages; nullptr when the memory cannot be had.
void* mapAligned(size_t length) {
  // One huge page more than needed, so that an aligned start lies within; the ends are cut off.
  const size_t padded = length + kHugePage;
  void* raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t base = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (base + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
  if (aligned > base) munmap(raw, aligned - base);
  const uintptr_t end = base + padded;
  if (end > aligned + length)
    munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
  void* start = reinterpret_cast<void*>(aligned);
  // Without the advice the memory is still good, in small pages.
  madvise(start, length, MADV_HUGEPAGE);
  return start;
}

// Surfaces from a small page up to a huge page (a label's text, a list row's picture, a bar's
// background) share blocks of one huge page each, cut into runs of small pages: a row's picture
// then costs no fault at all where its block is already in, instead of one for each of its
// small pages.  A run given back is cleared when it is handed out again; a block wholly given
// back is unmapped, but for one kept for the next surfaces.
class SharedBlocks {
 public:
  // Runs are whole small pages: a smaller surface would leave most of its page unused.
  static constexpr size_t kSmallest = 4096;

  // Memory for `bytes` (less than a huge page), clear unless `clear` is false, or nullptr when
  // none can be mapped.
  void* take(size_t bytes, bool clear) {
    const size_t pages = (bytes + kSmallPage - 1) / kSmallPage;
    std::lock_guard lock(mutex_);
    for (auto& block : blocks_)
      if (void* run = block->take(pages, clear)) return run;
    void* start = mapAligned(kHugePage);
    if (!start) return nullptr;
    blocks_.push_back(std::make_unique<Block>(static_cast<uint8_t*>(start)));
    return blocks_.back()->take(pages, clear);
  }

  void give(void* run, size_t bytes) {
    const size_t pages = (bytes + kSmallPage - 1) / kSmallPage;
    std::lock_guard lock(mutex_);
    auto at = static_cast<uint8_t*>(run);
    auto it = std::find_if(blocks_.begin(), blocks_.end(), [&](const auto& b) {
      return at >= b->start && at < b->start + kHugePage;
    });
    if (it == blocks_.end()) return;
    (*it)->give(size_t(at - (*it)->start) / kSmallPage, pages);
    if ((*it)->used > 0) return;
    // Another empty block is enough for what comes next.
    const bool anotherEmpty = std::any_of(blocks_.begin(), blocks_.end(),
                                          [&](const auto& b) { return b != *it && b->used == 0; });
    if (anotherEmpty) {
      munmap((*it)->start, kHugePage);
      blocks_.erase(it);
    }
  }

 private:
  static constexpr size_t kSmallPage = 4096;
  static constexpr size_t kPages = kHugePage / kSmallPage;

  struct Block {
    explicit Block(uint8_t* s) : start(s) { free.emplace(0, kPages); }
    uint8_t* start;
    std::map<size_t, size_t> free;  // first page -> pages; neighbours joined
    size_t used = 0;                // pages handed out
    size_t written = 0;             // pages from here on were never handed out: still clear

    void* take(size_t pages, bool clear) {
      for (auto it = free.begin(); it != free.end(); ++it) {
        if (it->second < pages) continue;
        const size_t first = it->first, left = it->second - pages;
        free.erase(it);
        if (left) free.emplace(first + pages, left);
        used += pages;
        uint8_t* run = start + first * kSmallPage;
        if (clear && first < written)
          std::memset(run, 0, (std::min(first + pages, written) - first) * kSmallPage);
        written = std::max(written, first + pages);
        return run;
      }
      return nullptr;
    }

    void give(size_t first, size_t pages) {
      used -= pages;
      auto next = free.lower_bound(first);
      if (next != free.end() && next->first == first + pages) {
        pages += next->second;
        next = free.erase(next);
      }
      if (next != free.begin()) {
        auto before = std::prev(next);
        if (before->first + before->second == first) {
          before->second += pages;
          return;
        }
      }
      free.emplace(first, pages);
    }
  };

  std::mutex mutex_;
  std::vector<std::unique_ptr<Block>> blocks_;
};

SharedBlocks& sharedBlocks() {
  static auto* blocks = new SharedBlocks;  // surfaces may outlive static destruction
  return *blocks;
}

// Pixels of ours under a surface: a run of a shared block, or a mapping of their own.
struct Held {
  void* start;
  size_t bytes;
  bool shared;
};

void release(void* data) {
  auto* held = static_cast<Held*>(data);
  if (held->shared)
    sharedBlocks().give(held->start, held->bytes);
  else
    munmap(held->start, held->bytes);
  delete held;
}

const cairo_user_data_key_t kHeldKey{};

// A surface over the held pixels, which go with it; nullptr (the pixels released) when it
// cannot be made.
cairo_surface_t* surfaceOver(Held* held, cairo_format_t format, int width, int height, int stride) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(held->start), format, width, height, stride);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kHeldKey, held, release) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    release(held);
    return nullptr;
  }
  return surface;
}

cairo_surface_t* createSurface(cairo_format_t format, int width, int height, bool clear) {
  const int stride = cairo_format_stride_for_width(format, width);
  const size_t bytes = stride > 0 && height > 0 ? size_t(stride) * size_t(height) : 0;
  if (bytes < SharedBlocks::kSmallest || !HugePagesForTheAsking())
    return cairo_image_surface_create(format, width, height);
  // Fresh memory, or a shared run cleared when taken (unless the caller will fill it): the
  // pixels are clear, as Cairo's own would be.
  Held* held = nullptr;
  if (bytes < kHugePage) {
    if (void* run = sharedBlocks().take(bytes, clear)) held = new Held{run, bytes, true};
  } else {
    const size_t length = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    if (void* mapped = mapAligned(length)) held = new Held{mapped, length, false};
  }
  if (held)
    if (cairo_surface_t* surface = surfaceOver(held, format, width, height, stride)) return surface;
  return cairo_image_surface_create(format, width, height);
}

}  // namespace

cairo_surface_t* CGImageSurfaceCreate(cairo_format_t format, int width, int height) {
  return createSurface(format, width, height, true);
}

cairo_surface_t* CGImageSurfaceCreateToFill(cairo_format_t format, int width, int height) {
  return createSurface(format, width, height, false);
}
