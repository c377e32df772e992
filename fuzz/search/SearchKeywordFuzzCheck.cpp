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
  // A blank uncovered by the marks' trim stays; a blank first only when the text began so.
  if (blank.characterIsMember(first) && at == 0) return "the keyword begins with a blank";
  return {};
}
