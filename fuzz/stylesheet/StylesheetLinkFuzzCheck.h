// The reading page's fuzz check, shared by the libFuzzer target and the corpus replay test: the
// bytes are a page.  A link found must be what follows the `href="` after `rel="stylesheet"`,
// up to and including the first ".css"; rewriting the page to a local path must change nothing
// but the link's occurrences, so that putting the link back gives the page again.  Returns a
// description of the first fault found, or the empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string stylesheetLinkFuzzCheck(const uint8_t* data, size_t size);
