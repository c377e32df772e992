// The background picker's own-picture fuzz check, shared by the libFuzzer target and the corpus
// replay test: any bytes, decoded as a picked photo is, and stored as the reader's own
// background.  Nothing may be stored, and the chosen background must not change, unless the
// bytes decode; what is stored must decode again, at most 640 wide with the picture's
// proportions, and be the chosen background (10).  Returns a description of the first fault
// found, or the empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string ownBackgroundFuzzCheck(const uint8_t* data, size_t size);
