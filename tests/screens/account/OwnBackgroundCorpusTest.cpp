// The saved inputs of the own-picture fuzz target, replayed through its check.
#include <gtest/gtest.h>

#include "background/OwnBackgroundFuzzCheck.h"
#include "support/FuzzCorpus.h"

namespace {

TEST(OwnBackgroundCorpusTest, EverySavedInputPassesTheFuzzCheck) {
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/own_background", ownBackgroundFuzzCheck);
}

}  // namespace
