// The table items' fuzz check, shared by the libFuzzer target and the corpus replay test: the
// bytes are read as a keyed archive.  What comes back must be nothing or an object; a table item
// must archive again, and that archive must read back as an item of the same class with the
// same keyed fields.  Returns a description of the first fault found, or the empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string tableItemArchiveFuzzCheck(const uint8_t* data, size_t size);
