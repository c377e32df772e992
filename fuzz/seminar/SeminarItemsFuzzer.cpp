// libFuzzer entry point for the seminar rows.
#include "FuzzEntry.h"
#include "seminar/SeminarItemsFuzzCheck.h"

ZEPT_FUZZ_TARGET("seminar_items_fuzzer", seminarItemsFuzzCheck)
