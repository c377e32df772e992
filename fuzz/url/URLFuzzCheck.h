// The URL reader's and resolver's fuzz check, shared by the libFuzzer target and the corpus
// replay test.  The first line of an input is a base URL, the rest a reference resolved against
// it (a "Location" header against the request URL); a base that is not an absolute URL is
// replaced by a fixed one.  Returns a description of the first fault found, or the empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string urlFuzzCheck(const uint8_t* data, size_t size);
