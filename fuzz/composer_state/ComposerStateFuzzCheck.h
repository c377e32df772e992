// The composers' saved-state fuzz check, shared by the libFuzzer target and the corpus replay
// test: the bytes are read as a property list and, when that is a dictionary, handed to a fresh
// message composer as its saved view state; the composer is shown in a window and drawn, and
// its state is saved again.  That saved state, restored into another composer and saved once
// more, must come back the same, and the restored body must be the saved one.  Returns a
// description of the first fault found, or the empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string composerStateFuzzCheck(const uint8_t* data, size_t size);
