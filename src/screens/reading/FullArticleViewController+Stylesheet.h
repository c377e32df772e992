// The stylesheet link of the full-article reader's pages: finding it and rewriting a page to
// the local stylesheet.  Plain text work on any bytes, kept apart from the screen so that it
// can be fuzzed on its own.  Any thread.
#pragma once

#include <string>
#include <string_view>

namespace ReadingStylesheet {

// The page's stylesheet link: the text from just after the first `href="` that follows the
// first `rel="stylesheet"`, up to and including the first ".css" after that rel; empty when
// the page has no rel, no href, no ".css", or the ".css" comes before the href.
std::string findStylesheetLink(std::string_view page);
// The page with every occurrence of `link` (left to right, not overlapping) replaced by
// `local`; the page as it is for an empty link.
std::string replaceStylesheetLink(std::string_view page, std::string_view link,
                                  std::string_view local);

}  // namespace ReadingStylesheet
