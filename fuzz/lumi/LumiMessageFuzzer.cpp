// libFuzzer entry point for the Lumi message reader.
#include "FuzzEntry.h"
#include "lumi/LumiFuzzCheck.h"

ZEPT_FUZZ_TARGET("lumi_message_fuzzer", lumiMessageFuzzCheck)
