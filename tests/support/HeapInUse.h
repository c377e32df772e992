// The bytes the process's allocator has handed out and not had back: what a test of long use
// compares before and after many rounds of the same work.  Under AddressSanitizer its own
// allocator is asked, since the C library's then sees nothing.
#pragma once

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/allocator_interface.h>
#endif

inline size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}
