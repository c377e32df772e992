// libFuzzer entry point for the WWW-Authenticate reader.
#include "FuzzEntry.h"
#include "authenticate/AuthenticateFuzzCheck.h"

ZEPT_FUZZ_TARGET("www_authenticate_fuzzer", authenticateFuzzCheck)
