// libFuzzer entry point for the check of uploaded pictures, beside the app's own decoders.
#include "FuzzEntry.h"
#include "uploads/UploadedPictureFuzzCheck.h"

ZEPT_FUZZ_TARGET("uploaded_picture_fuzzer", uploadedPictureFuzzCheck)
