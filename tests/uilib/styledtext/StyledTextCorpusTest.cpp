// Replays the saved inputs of the styled text's fuzz target through its own check.
#include <gtest/gtest.h>

#include "StyledTextSupport.h"
#include "styledtext/StyledTextFuzzCheck.h"
#include "support/FuzzCorpus.h"

namespace {

TEST_F(StyledTextTest, EverySavedFuzzInputPassesTheCheck) {
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/styled_text", styledTextFuzzCheck);
}

}  // namespace
