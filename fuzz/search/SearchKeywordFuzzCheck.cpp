#include "search/SearchKeywordFuzzCheck.h"

#include <string_view>

#include "Foundation/NSString.h"
#include "screens/social/UISearchWeiboViewCtrl.h"

std::string searchKeywordFuzzCheck(const uint8_t* data, size_t size) {
  const std::string_view typed(reinterpret_cast<const char*>(data), size);
  const std::string word = UISearchWeiboViewCtrl::searchKeyword(typed);
  if (utf16Length(word) > UISearchWeiboViewCtrl::kMostKeywordUnits)
    return "the keyword is " + std::to_string(utf16Length(word)) + " units long";
  if (typed.find(word) == std::string_view::npos) return "the keyword is not a part of the text";
  if (word.empty()) return {};
  // Every character of the keyword is one of the text's (a split one would read otherwise).
  size_t at = typed.find(word);
  size_t length = 0;
  for (size_t i = 0; i < word.size(); i += length) {
    size_t inText = 0;
    char32_t c = codePointAtByteOffset(word, i, &length);
    char32_t original = codePointAtByteOffset(typed, at + i, &inText);
    if (c != original || length != inText)
      return "a character is split at byte " + std::to_string(i);
  }
  const auto blank = NSCharacterSet::whitespaceAndNewlineCharacterSet();
  const auto marks =
      NSCharacterSet::characterSetWithCharactersInString(UISearchWeiboViewCtrl::kTrimmed);
  size_t firstLength = 0;
  char32_t first = codePointAtByteOffset(word, 0, &firstLength);
  if (marks.characterIsMember(first)) return "the keyword begins with a trimmed mark";
  // A blank uncovered by the marks' trim stays: a blank first is right where the keyword also
  // stands in the text behind a trimmed mark (it may stand at the text's start as well).
  if (blank.characterIsMember(first)) {
    bool uncovered = false;
    for (size_t p = typed.find(word, 1); p != std::string_view::npos && !uncovered;
         p = typed.find(word, p + 1)) {
      size_t start = p - 1;
      while (start > 0 && (uint8_t(typed[start]) & 0xC0) == 0x80) --start;
      size_t markLength = 0;
      char32_t before = codePointAtByteOffset(typed, start, &markLength);
      uncovered = start + markLength == p && marks.characterIsMember(before);
    }
    if (!uncovered) return "the keyword begins with a blank";
  }
  return {};
}
