// The property the uploaded pictures' fuzz target checks on every input, shared with the test
// that replays the saved corpus in the ordinary build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Any bytes uploaded as a picture get a verdict: one the server takes is served with the type
// it was taken as, and every picture the app's own decoders show (its first picture comes out
// whole) is taken, so that the check refuses no picture a reader could see.  Returns an empty
// string when the input passes, else what went wrong.  Crashes and sanitizer reports are the
// other failures.
std::string uploadedPictureFuzzCheck(const uint8_t* data, size_t size);
