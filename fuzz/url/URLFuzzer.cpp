// libFuzzer entry point for the URL reader and resolver.
#include "FuzzEntry.h"
#include "url/URLFuzzCheck.h"

ZEPT_FUZZ_TARGET("url_fuzzer", urlFuzzCheck)
