// The GIF player fuzz target's saved inputs, replayed through its check in the ordinary build.
#include <gtest/gtest.h>

#include "gifvideo/GifVideoFuzzCheck.h"
#include "support/FuzzCorpus.h"

TEST(GifVideoCorpus, EverySavedInputDecodesWithinItsFramesAndStops) {
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/gif_video", gifVideoFuzzCheck);
}
