// The seminar rows' fuzz check, shared by the libFuzzer target and the corpus replay test: the
// first byte picks the reply (its value mod 3: a seminar list, a seminar's posts, the banners)
// and whether heads are shown (bit 2); the rest is the reply text.  Every record read becomes
// its rows (list row, page header, host rows; or the seminar status item) with the fixed-metrics
// measurer, and the check returns a description of the first fault found (a height or frame
// that is not finite or is negative, more records than the reply has dictionaries), or the
// empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string seminarItemsFuzzCheck(const uint8_t* data, size_t size);
