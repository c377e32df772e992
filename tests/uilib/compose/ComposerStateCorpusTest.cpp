// The saved inputs of the composers' state fuzz target, replayed through its check.
#include <gtest/gtest.h>

#include "ComposeTestSupport.h"
#include "composer_state/ComposerStateFuzzCheck.h"
#include "support/FuzzCorpus.h"

namespace {

using ComposerStateCorpusTest = ComposeTest;

TEST_F(ComposerStateCorpusTest, EverySavedStateRestoresAndSavesTheSameAgain) {
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/composer_state", composerStateFuzzCheck);
}

}  // namespace
