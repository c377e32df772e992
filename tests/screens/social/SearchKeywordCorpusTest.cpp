// Replays the saved inputs of the status search's keyword fuzz target through its own check.
#include <gtest/gtest.h>

#include "search/SearchKeywordFuzzCheck.h"
#include "support/FuzzCorpus.h"

namespace {

TEST(SearchKeywordCorpusTest, EverySavedInputPassesTheFuzzCheck) {
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/search_keyword", searchKeywordFuzzCheck);
}

}  // namespace
