// libFuzzer entry point for the page engine.
#include "FuzzEntry.h"
#include "webpage/WebPageFuzzCheck.h"

ZEPT_FUZZ_TARGET("web_page_fuzzer", webPageFuzzCheck)
