// The page engine's fuzz check, shared by the libFuzzer target and the corpus replay test:
// takes any bytes as a page (the part before the first NUL byte) and as the style sheet it
// links (the rest), makes, lays out and draws the page into a bitmap, and returns a description
// of the first fault found, or the empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string webPageFuzzCheck(const uint8_t* data, size_t size);
