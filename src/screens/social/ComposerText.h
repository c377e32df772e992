// The text edits both composers share: blank tests, inserting at an insertion point and deleting
// the one character before it.  Insertion points count UTF-16 units; a character outside the
// basic plane is one character of two units.
#pragma once

#include <string>
#include <string_view>

#include "Foundation/NSString.h"

namespace composer {

// Nothing but blanks and line breaks.
inline bool isBlank(std::string_view text) {
  return stringByTrimmingCharactersInSet(text, NSCharacterSet::whitespaceAndNewlineCharacterSet())
      .empty();
}

// The text with `insert` at the unit index (kept within the text); `at` moves past it.
inline std::string insertAt(const std::string& text, const std::string& insert, size_t& at) {
  at = std::min(at, utf16Length(text));
  std::string out = substringToIndex(text, at) + insert + substringFromIndex(text, at);
  at += utf16Length(insert);
  return out;
}

// The text without the whole character before the unit index; `at` moves to where it began.
// Nothing changes at the start.
inline std::string deleteBefore(const std::string& text, size_t& at) {
  at = std::min(at, utf16Length(text));
  if (at == 0) return text;
  size_t start = utf16IndexOfByteOffset(text, byteOffsetOfUTF16Index(text, at - 1));
  std::string out = substringToIndex(text, start) + substringFromIndex(text, at);
  at = start;
  return out;
}

}  // namespace composer
