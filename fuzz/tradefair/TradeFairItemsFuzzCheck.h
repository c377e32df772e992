// The trade fair rows' fuzz check, shared by the libFuzzer target and the corpus replay test:
// the first byte picks what the rest is (its value mod 3: a company list reply, the text of a
// stored page file, the expo reply).  Company pages become exhibitor rows with their heights;
// the expo reply's entries become entry rows and its categories category rows, all with the
// fixed-metrics measurer.  The check returns a description of the first fault found (a frame
// or height that is not finite or is negative, an exhibitor height under 120, a row that is not
// as wide as its builder makes it, more companies than the reply has dictionaries), or the
// empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string tradeFairItemsFuzzCheck(const uint8_t* data, size_t size);
