// libFuzzer entry point for the trade fair rows.
#include "FuzzEntry.h"
#include "tradefair/TradeFairItemsFuzzCheck.h"

ZEPT_FUZZ_TARGET("tradefair_items_fuzzer", tradeFairItemsFuzzCheck)
