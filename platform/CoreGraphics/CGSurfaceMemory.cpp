#include "CoreGraphics/CGSurfaceMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// Whether the kernel gives huge pages to the memory that asks for them.
bool hugePagesOffered() {
  static const bool offered = [] {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    return modes.find("[always]") != std::string::npos ||
           modes.find("[madvise]") != std::string::npos;
  }();
  return offered;
}

struct Mapping {
  void* start;
  size_t length;
};

void unmap(void* data) {
  auto* mapping = static_cast<Mapping*>(data);
  munmap(mapping->start, mapping->length);
  delete mapping;
}

const cairo_user_data_key_t kMappingKey{};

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

}  // namespace

cairo_surface_t* CGImageSurfaceCreate(cairo_format_t format, int width, int height) {
  const int stride = cairo_format_stride_for_width(format, width);
  const size_t bytes = stride > 0 && height > 0 ? size_t(stride) * size_t(height) : 0;
  if (bytes < kHugePage || !hugePagesOffered())
    return cairo_image_surface_create(format, width, height);
  const size_t length = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* pixels = mapAligned(length);
  if (!pixels) return cairo_image_surface_create(format, width, height);
  // Fresh anonymous memory reads as zeros: the pixels are clear, as Cairo's own would be.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(pixels), format, width, height, stride);
  auto* mapping = new Mapping{pixels, length};
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kMappingKey, mapping, unmap) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    unmap(mapping);
    return cairo_image_surface_create(format, width, height);
  }
  return surface;
}
