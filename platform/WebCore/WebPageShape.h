// What the engine would build of a page, measured before it does (private to WebCore): the page
// is parsed by the engine's own HTML parser (gumbo) into memory of a bounded size, and its tree
// is walked without recursion.  litehtml builds, styles and lays its tree out by recursion and
// keeps every element and word of it, so a page is measured here and refused before any of that
// begins when its tree is too deep, too large or holds tables the layout cannot bear.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string_view>

namespace webcore {

struct PageShape {
  size_t elements = 0;  // every element, those the parser implies included
  // What the engine makes of the text at the most: a node for every blank, every run of other
  // ASCII and every other character.
  size_t textNodes = 0;
  size_t depth = 0;         // how deep elements nest
  size_t tableDepth = 0;    // how deep tables nest in tables
  size_t largestTable = 0;  // the cells of the largest table's grid, spans clamped
};

// The page's tree, measured; nothing when the parser would need more than `memory` bytes or
// `stop` was set meanwhile.
std::optional<PageShape> measurePage(std::string_view html, size_t memory,
                                     const std::atomic<bool>* stop);

// A cell's spans as browsers read them: a number from 1 to 1,000 columns and 65,534 rows; any
// other text is 1.
int clampedColumnSpan(const char* value);
int clampedRowSpan(const char* value);

}  // namespace webcore
