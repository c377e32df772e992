// Replays the saved inputs of the composers' saved-state fuzz target through its own check.
#include <gtest/gtest.h>

#include "PopupTestSupport.h"
#include "composer_state_post/ComposerStatePostFuzzCheck.h"
#include "support/FuzzCorpus.h"

namespace {

TEST(ComposerStatePostCorpus, EverySavedFuzzInputPassesTheCheck) {
  MainLoop::install();
  UIApplicationDriver::reset();
  UIKeyboard::reset();
  ULBaseNavigator::setGlobalNavigator(nullptr);
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/composer_state_post",
                                composerStatePostFuzzCheck);
  ULBaseNavigator::setGlobalNavigator(nullptr);
  UIApplicationDriver::reset();
}

}  // namespace
