// Replays the saved inputs of the friend picker's placing fuzz target through its own check.
#include <gtest/gtest.h>

#include "friends/FriendPlacementFuzzCheck.h"
#include "support/FuzzCorpus.h"
#include "support/MainLoop.h"

namespace {

TEST(FriendPlacementCorpusTest, EverySavedInputPassesTheFuzzCheck) {
  MainLoop::install();
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/friend_placement", friendPlacementFuzzCheck);
}

}  // namespace
