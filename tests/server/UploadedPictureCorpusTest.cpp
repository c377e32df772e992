// Replays the uploaded pictures' fuzz corpus in the ordinary build: every saved input must pass
// the fuzz target's own check (taken and served as one type, and no picture the app shows
// refused).
#include <gtest/gtest.h>

#include "support/FuzzCorpus.h"
#include "uploads/UploadedPictureFuzzCheck.h"

namespace {

TEST(UploadedPictureCorpusTest, EverySavedInputPassesTheFuzzCheck) {
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/uploaded_picture", uploadedPictureFuzzCheck);
}

}  // namespace
