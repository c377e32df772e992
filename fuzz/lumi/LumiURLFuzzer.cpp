// libFuzzer entry point for the URLs Lumi opens the application with.
#include "FuzzEntry.h"
#include "lumi/LumiFuzzCheck.h"

ZEPT_FUZZ_TARGET("lumi_url_fuzzer", lumiURLFuzzCheck)
