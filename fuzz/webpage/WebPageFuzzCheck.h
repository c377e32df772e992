// The page engine's checks, shared by the libFuzzer target, the test that replays its saved
// inputs and the test of the pages Debian packages ship.
//
// webPageFuzzCheck takes any bytes as a page (the part before the first NUL byte, at most
// kFuzzPageBytes of it) and as the style sheet it links (the rest), makes it in a phone's
// viewport with a budget of about a frame's work, and checks it as checkMadePage does.
//
// checkMadePage lays a made page out at the width, draws `tiles` pieces of it spread from its
// top to its end (the web view's tiles), reads what it holds (text, links and the link under
// each, controls and their forms' submissions, offset parents) and, when asked, lays it out
// again narrower.
// Both return a description of the first fault found, or the empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "WebCore/WebPage.h"

inline constexpr size_t kFuzzPageBytes = 16 * 1024;

std::string webPageFuzzCheck(const uint8_t* data, size_t size);
std::string checkMadePage(WebPage& page, int width, int tiles, bool narrower);
