// libFuzzer entry point for the GL GIF player's decoder.
#include "FuzzEntry.h"
#include "gifvideo/GifVideoFuzzCheck.h"

ZEPT_FUZZ_TARGET("gif_video_fuzzer", gifVideoFuzzCheck)
