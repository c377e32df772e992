// libFuzzer entry point for the styled text.
#include "FuzzEntry.h"
#include "styledtext/StyledTextFuzzCheck.h"

ZEPT_FUZZ_TARGET("styled_text_fuzzer", styledTextFuzzCheck)
