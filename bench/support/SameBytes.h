// Where bytes a benchmark's timed steps made first differ from the bytes expected, in words a
// failure message can carry: the place, the two bytes there, and the lengths.  An empty answer
// means the two are the same, byte for byte.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace zeptbench {

// One byte as a message shows it: its hex value, and the character when it is printable ASCII.
inline std::string shownByte(unsigned char c) {
  char text[16];
  if (c >= 0x20 && c < 0x7f)
    std::snprintf(text, sizeof text, "0x%02x '%c'", c, c);
  else
    std::snprintf(text, sizeof text, "0x%02x", c);
  return text;
}

// Empty when `made` is `expected`; else where they first differ, e.g. "byte 17 of 200 is 0x72
// 'r' where 0x73 's' was expected", or "200 bytes where 201 were expected (the same up to
// there)".
inline std::string bytesDifference(std::string_view made, std::string_view expected) {
  if (made == expected) return {};
  const size_t common = std::min(made.size(), expected.size());
  const size_t at =
      size_t(std::mismatch(made.begin(), made.begin() + long(common), expected.begin()).first -
             made.begin());
  if (at < common)
    return "byte " + std::to_string(at) + " of " + std::to_string(made.size()) + " is " +
           shownByte(static_cast<unsigned char>(made[at])) + " where " +
           shownByte(static_cast<unsigned char>(expected[at])) + " was expected";
  return std::to_string(made.size()) + " bytes where " + std::to_string(expected.size()) +
         " were expected (the same up to there)";
}

// The same for a text, with both texts when they are short enough to read in a message.
inline std::string textDifference(std::string_view made, std::string_view expected) {
  std::string difference = bytesDifference(made, expected);
  if (difference.empty() || made.size() + expected.size() > 160) return difference;
  return "\"" + std::string(made) + "\" where \"" + std::string(expected) + "\" was expected (" +
         difference + ")";
}

}  // namespace zeptbench
