// Punycode (RFC 3492): a text of any characters written in the letters, digits and hyphen a
// domain's labels may hold, as a domain name carries a label of other characters in ASCII
// ("例子" is "fsqu00a", and the label "xn--fsqu00a").
//
// Thread rule: pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zept::server {

// The Punycode form of a text (without the "xn--" of a domain label): its ASCII characters
// first, as they are, then the rest encoded.  None when the text is too long to encode (more
// than a label or an address could hold: kLongestPunycodeInput characters) or holds a code point
// past U+10FFFF.
std::optional<std::string> punycodeOf(std::u32string_view text);
// The text a Punycode form stands for; none when it is no Punycode (a character outside ASCII,
// a digit out of place, a number past what Unicode holds, a code point that is no character's:
// a surrogate or past U+10FFFF) or longer than kLongestPunycodeInput.
std::optional<std::u32string> textOfPunycode(std::string_view encoded);

inline constexpr size_t kLongestPunycodeInput = 1024;

}  // namespace zept::server
