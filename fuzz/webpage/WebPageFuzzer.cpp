// libFuzzer entry point for the page engine.
#include "FuzzEntry.h"
#include "webpage/WebPageFuzzCheck.h"

// An input makes and frees thousands of the engine's large elements: without a smaller
// quarantine every input touches fresh memory, and filling each new element costs as much as
// making it.  Freed memory is still held back for many inputs' worth of allocations.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16:max_malloc_fill_size=0";
}

ZEPT_FUZZ_TARGET("web_page_fuzzer", webPageFuzzCheck)
