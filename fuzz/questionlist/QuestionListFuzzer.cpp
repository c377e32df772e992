// libFuzzer entry point for the seminar question list.
#include "FuzzEntry.h"
#include "questionlist/QuestionListFuzzCheck.h"

ZEPT_FUZZ_TARGET("question_list_fuzzer", questionListFuzzCheck)
