// libFuzzer entry point for the mail body builder.
#include "FuzzEntry.h"
#include "lumi/LumiFuzzCheck.h"

ZEPT_FUZZ_TARGET("mail_body_fuzzer", mailBodyFuzzCheck)
