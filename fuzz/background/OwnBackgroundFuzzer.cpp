// libFuzzer entry point for the background picker's own picture.
#include "FuzzEntry.h"
#include "background/OwnBackgroundFuzzCheck.h"

ZEPT_FUZZ_TARGET("own_background_fuzzer", ownBackgroundFuzzCheck)
