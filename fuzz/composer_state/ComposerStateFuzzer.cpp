// libFuzzer entry point for the composers' saved state.
#include "FuzzEntry.h"
#include "composer_state/ComposerStateFuzzCheck.h"

ZEPT_FUZZ_TARGET("composer_state", composerStateFuzzCheck)
