// The saved state of the post composer and the text bar, fuzzed: the bytes are read as a
// property list and restored into each composer as its saved view state; the composer is
// shown over a screen, its state saved again, restored into a fresh composer and saved once
// more.  Whatever the bytes, nothing may crash, the restored text must be the text shown and
// saved, a title must survive, the state must always be marked important, and the second round
// must save what the first did.  Returns a description of the first fault found, or the empty
// string.  Main thread only; runs the main loop on a virtual clock (installing one when the
// process clock is real).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string composerStatePostFuzzCheck(const uint8_t* data, size_t size);
