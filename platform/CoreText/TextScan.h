// Walking UTF-8 text by characters, for the layout code of both measuring backends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace textscan {

inline constexpr char32_t kReplacement = 0xFFFD;

// The character at byte i and its length in bytes; an invalid, overlong or truncated sequence
// (or an encoded surrogate) reads as U+FFFD one byte long.
struct Decoded {
  char32_t cp;
  size_t length;
};
Decoded decode(std::string_view s, size_t i);

// The text with every invalid byte replaced by U+FFFD; the text itself when it is valid.
std::string repaired(std::string_view s);

// The length of the line break at byte i ("\r\n" is one, 2 bytes long), 0 when there is none.
size_t lineBreakLength(std::string_view s, size_t i);

// Spaces that hang past the end of a line at a soft break: tab and the breaking spaces
// (no-break spaces stay part of their word).
bool isHangingSpace(char32_t cp);

// Where a line may begin inside one paragraph (text without line breaks): one flag for each
// character (as `decode` walks them), whether a line may start with it.  The paragraph's first
// character starts no new line (false).
// - Word wrap starts lines where Unicode line breaking allows (after spaces, between
//   ideographs); character wrap before any character.
// - Both then keep to Chinese typesetting: no line begins with closing punctuation (stops,
//   commas, closing brackets and quotes, "…", "%"), none ends with opening punctuation, and a
//   number stays whole: its digits with their decimal point and thousands separators, the sign
//   or currency before it and the percent, unit sign or measure word (an ideograph) after it.
// Where a line cannot fit up to any of these, the layout breaks it elsewhere all the same.
// The last few paragraphs are remembered on each thread: the same paragraph again, or a part
// of one cut between two ideographs, is not looked at again.
std::vector<bool> lineStarts(std::string_view paragraph, bool byCharacter);

// Characters that never begin a line, and those that never end one.
bool isClosingPunctuation(char32_t cp);
bool isOpeningPunctuation(char32_t cp);

}  // namespace textscan
