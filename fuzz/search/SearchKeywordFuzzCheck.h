// The status search's keyword fuzz check, shared by the libFuzzer target and the corpus replay
// test: any text, trimmed and cut as a typed keyword is, must come out as a whole part of it
// (no character split, no byte invented) of at most 30 UTF-16 units, with neither end a blank
// or one of the trimmed marks.  Returns a description of the first fault found, or the empty
// string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string searchKeywordFuzzCheck(const uint8_t* data, size_t size);
