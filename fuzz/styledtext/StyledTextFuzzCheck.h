// The styled text's fuzz check, shared by the libFuzzer target and the corpus replay test: the
// first byte's two low bits are the parser's switches (line breaks, web addresses), the rest is
// the markup.  The markup is parsed, laid out at widths 0, 1 and 300, drawn into a recording
// context, hit-tested, written back as markup and made accessible through a label; the data
// detector runs over the same bytes.  Returns a description of the first fault found (a height
// that is not a whole, finite, non-negative number; a match outside the text), or the empty
// string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string styledTextFuzzCheck(const uint8_t* data, size_t size);
