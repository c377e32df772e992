// libFuzzer entry point for the status search's keyword.
#include "FuzzEntry.h"
#include "search/SearchKeywordFuzzCheck.h"

ZEPT_FUZZ_TARGET("search_keyword_fuzzer", searchKeywordFuzzCheck)
