// The saved inputs of the profile screens' fuzz target, replayed through its check.
#include <gtest/gtest.h>

#include "profile/ProfileRepliesFuzzCheck.h"
#include "support/FuzzCorpus.h"

namespace {

TEST(ProfileRepliesCorpusTest, EverySavedInputPassesTheFuzzCheck) {
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/profile_replies", profileRepliesFuzzCheck);
}

}  // namespace
