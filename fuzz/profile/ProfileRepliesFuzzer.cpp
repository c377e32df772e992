// libFuzzer entry point for the questionnaire's and the profile wizard's replies.
#include "FuzzEntry.h"
#include "profile/ProfileRepliesFuzzCheck.h"

ZEPT_FUZZ_TARGET("profile_replies_fuzzer", profileRepliesFuzzCheck)
