// The WWW-Authenticate reader's fuzz check (challenges of a 401 or 407 response, and the
// credentials answered to them), shared by the libFuzzer target and the corpus replay test.
// Bit 0 of the first byte of an input chooses a proxy's 407 over a server's 401; every further
// line is one challenge field as a response carries it.  Returns a description of the first
// fault found, or the empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string authenticateFuzzCheck(const uint8_t* data, size_t size);
