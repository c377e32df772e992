// Replays the saved inputs of the URL reader's and resolver's fuzz target through its check.
#include <gtest/gtest.h>

#include "support/FuzzCorpus.h"
#include "url/URLFuzzCheck.h"

namespace {

TEST(URLCorpusTest, EverySavedInputPassesTheFuzzCheck) {
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/url", urlFuzzCheck);
}

}  // namespace
