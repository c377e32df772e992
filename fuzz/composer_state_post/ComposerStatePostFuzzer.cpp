// libFuzzer entry point for the saved state of the post composer and the text bar.
#include "FuzzEntry.h"
#include "composer_state_post/ComposerStatePostFuzzCheck.h"

ZEPT_FUZZ_TARGET("composer_state_post", composerStatePostFuzzCheck)
