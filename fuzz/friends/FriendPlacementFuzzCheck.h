// The friend picker's placing fuzz check, shared by the libFuzzer target and the corpus replay
// test: the first byte picks the reply (a first friend page, a further one, one category, all
// categories), the rest is its text.  Every user the reply gives must be placed once into the
// 28 sections.  Returns a description of the first fault found, or the empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string friendPlacementFuzzCheck(const uint8_t* data, size_t size);
