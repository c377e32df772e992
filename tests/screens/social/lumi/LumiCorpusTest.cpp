// Replays the saved inputs of the Lumi message reader's, the Lumi URLs' and the mail body
// builder's fuzz targets through their own checks.
#include <gtest/gtest.h>

#include "lumi/LumiFuzzCheck.h"
#include "support/FuzzCorpus.h"
#include "support/MainLoop.h"

namespace {

TEST(LumiCorpusTest, EverySavedLumiMessagePassesTheFuzzCheck) {
  MainLoop::install();
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/lumi_message", lumiMessageFuzzCheck);
}

TEST(LumiCorpusTest, EverySavedLumiURLPassesTheFuzzCheck) {
  MainLoop::install();
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/lumi_url", lumiURLFuzzCheck);
}

TEST(MailBodyCorpusTest, EverySavedMailTextPassesTheFuzzCheck) {
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/mail_body", mailBodyFuzzCheck);
}

}  // namespace
