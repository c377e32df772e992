// The property the GIF player's fuzz target checks on every input, shared with the test that
// replays the saved corpus in the ordinary build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The first byte chooses how the rest arrives: even, whole; odd, in parts of (byte / 2 + 1)
// bytes, the source streaming until the last part.  The bytes either give no video, or a video
// (not looping) whose frames, up to 200 calls, each hold its palette and whole canvas, and which
// asks to stop once the data ends.  Returns an empty string when the input passes, else what
// went wrong.  Crashes and sanitizer reports are the other failures.
std::string gifVideoFuzzCheck(const uint8_t* data, size_t size);
