// The page engine's saved fuzz inputs, replayed through the target's own check.
#include <gtest/gtest.h>

#include "support/FuzzCorpus.h"
#include "webpage/WebPageFuzzCheck.h"

namespace {

TEST(WebPageCorpusTest, EverySavedPageIsLaidOutAndDrawnWithoutAFault) {
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/web_page", webPageFuzzCheck);
  EXPECT_EQ(webPageFuzzCheck(nullptr, 0), "");
}

}  // namespace
