// libFuzzer entry point for the friend picker's placing.
#include "FuzzEntry.h"
#include "friends/FriendPlacementFuzzCheck.h"

ZEPT_FUZZ_TARGET("friend_placement_fuzzer", friendPlacementFuzzCheck)
