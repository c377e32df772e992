/*
 * Checks the string helpers against fixed expected results: UTF-16 lengths, indices and substrings
 * over UTF-8 text, decoding and encoding between charsets, charset names, percent escaping,
 * trimming, splitting, replacing, comparison, search and printf-style formatting. Most tests build
 * a table of cases and loop over it, streaming the input into the failure message so a failing row
 * is named. kMixed is shared by the index tests, and its layout in UTF-16 units fixes their
 * expected offsets. Substring and character access beyond the end must throw an NSException named
 * NSRangeException.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Foundation/NSException.h"
#include "Foundation/NSString.h"

namespace {

// "a", U+4E2D, U+1F600 (a surrogate pair), "b": UTF-16 units a=0, 中=1, 😀=2..3, b=4.
const std::string kMixed = "a\u4e2d\U0001F600b";

}  // namespace

// Each case pairs text with its length in UTF-16 units, not bytes or code points: a character
// above U+FFFF counts 2, so "a😀b" is 1+2+1 = 4, and the last row, with a joiner between two such
// characters, is 1+2+1+2 = 6.
TEST(StringUTF16, LengthsCountUTF16Units) {
  struct Case {
    std::string text;
    size_t length;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"\u4e2d\u6587", 2},
      {"\U0001F600", 2},
      {"a\U0001F600b", 4},
      {kMixed, 5},
      {"\u00e9\U0001F468\u200d\U0001F469", 6},
  };
  for (const Case& c : cases) EXPECT_EQ(utf16Length(c.text), c.length) << c.text;
}

// Indices count UTF-16 units, but a cut inside a surrogate pair moves to the pair's start, leaving
// the pair out of the prefix and keeping it whole in the suffix. The closing loop checks that
// prefix plus suffix rebuilds kMixed at every index from 0 to 5, including 3 inside the pair.
TEST(StringUTF16, SubstringsNeverSplitASurrogatePair) {
  EXPECT_EQ(substringToIndex(kMixed, 1), "a");
  EXPECT_EQ(substringToIndex(kMixed, 2), "a\u4e2d");
  EXPECT_EQ(substringToIndex(kMixed, 3), "a\u4e2d");  // inside the pair: the pair stays out
  EXPECT_EQ(substringToIndex(kMixed, 4), "a\u4e2d\U0001F600");
  EXPECT_EQ(substringFromIndex(kMixed, 3), "\U0001F600b");
  EXPECT_EQ(substringFromIndex(kMixed, 4), "b");
  EXPECT_EQ(substringFromIndex(kMixed, 5), "");
  // Range (1,3) covers units 1 to 3: 中 and both halves of the pair.
  EXPECT_EQ(substringWithRange(kMixed, NSMakeRange(1, 3)), "\u4e2d\U0001F600");
  EXPECT_EQ(substringWithRange(kMixed, NSMakeRange(2, 2)), "\U0001F600");
  EXPECT_EQ(substringWithRange(kMixed, NSMakeRange(0, 0)), "");
  for (size_t i = 0; i <= utf16Length(kMixed); ++i)
    EXPECT_EQ(substringToIndex(kMixed, i) + substringFromIndex(kMixed, i), kMixed) << i;
}

// characterAtIndex returns raw UTF-16 units, so indices 2 and 3 give the two halves of the pair.
// Byte offsets follow UTF-8 lengths: a takes 1 byte and 中 takes 3, so unit 2 starts at byte 4, and
// the pair's 4 bytes put unit 4 at byte 8. An index past the end gives the byte length instead of
// raising, and a byte offset inside a character maps back to that character's unit, so byte 2
// gives 1.
TEST(StringUTF16, IndicesAndUnits) {
  EXPECT_EQ(characterAtIndex(kMixed, 1), u'\u4e2d');
  EXPECT_EQ(characterAtIndex(kMixed, 2), char16_t(0xD83D));
  EXPECT_EQ(characterAtIndex(kMixed, 3), char16_t(0xDE00));
  EXPECT_EQ(characterAtIndex(kMixed, 4), u'b');
  EXPECT_EQ(byteOffsetOfUTF16Index(kMixed, 2), 4u);
  EXPECT_EQ(byteOffsetOfUTF16Index(kMixed, 4), 8u);
  EXPECT_EQ(byteOffsetOfUTF16Index(kMixed, 99), kMixed.size());
  EXPECT_EQ(utf16IndexOfByteOffset(kMixed, 4), 2u);
  EXPECT_EQ(utf16IndexOfByteOffset(kMixed, 2), 1u);  // inside 中
  EXPECT_EQ(utf16IndexOfByteOffset(kMixed, 8), 4u);
}

// Each lambda must throw an NSException named NSRangeException; returning normally records a
// failure. The length is 5, so 6 is past the end for both substring forms, range (4,2) ends at 6,
// a length of size_t(-1) would wrap if added to the location and must still raise, and index 5 is
// one past the last unit for characterAtIndex.
TEST(StringUTF16, IndicesBeyondTheEndRaise) {
  auto expectRange = [](auto f) {
    try {
      f();
      ADD_FAILURE() << "no exception";
    } catch (const NSException& e) {
      EXPECT_EQ(e.name(), NSRangeException);
    }
  };
  expectRange([] { substringToIndex(kMixed, 6); });
  expectRange([] { substringFromIndex(kMixed, 6); });
  expectRange([] { substringWithRange(kMixed, NSMakeRange(4, 2)); });
  expectRange([] { substringWithRange(kMixed, NSMakeRange(1, size_t(-1))); });
  expectRange([] { characterAtIndex(kMixed, 5); });
}

// stringWithData returns std::nullopt rather than a partial string when the bytes are not valid in
// the chosen encoding: truncated sequences, overlong UTF-8, encoded surrogates, code points above
// U+10FFFF, bytes above 0x7F under ASCII, and an encoding number it does not know.
TEST(StringEncoding, DecodesAndValidates) {
  EXPECT_EQ(stringWithData("\xD6\xD0\xCE\xC4\xA2\xE3", NSGB18030StringEncoding),
            "\u4e2d\u6587\u20ac");
  EXPECT_EQ(stringWithData("\x94\x39\xFC\x36", NSGB18030StringEncoding), "\U0001F600");
  EXPECT_EQ(stringWithData("abc", NSGB18030StringEncoding), "abc");
  EXPECT_EQ(stringWithData("\xD6", NSGB18030StringEncoding), std::nullopt);  // truncated
  // An NSStringEncoding obtained by converting a CF encoding constant is accepted too.
  EXPECT_EQ(stringWithData("\xD6\xD0",
                           CFStringConvertEncodingToNSStringEncoding(kCFStringEncodingGBK_95)),
            "\u4e2d");

  EXPECT_EQ(stringWithData("caf\xC3\xA9", NSUTF8StringEncoding), "caf\u00e9");
  EXPECT_EQ(stringWithData("\xC0\xAF", NSUTF8StringEncoding), std::nullopt);          // overlong
  EXPECT_EQ(stringWithData("\xED\xA0\x80", NSUTF8StringEncoding), std::nullopt);      // surrogate
  EXPECT_EQ(stringWithData("\xE4\xB8", NSUTF8StringEncoding), std::nullopt);          // truncated
  EXPECT_EQ(stringWithData("\xF4\x90\x80\x80", NSUTF8StringEncoding), std::nullopt);  // > U+10FFFF
  // Bytes that decode in another encoding are still rejected as UTF-8.
  EXPECT_EQ(stringWithData("\xD6\xD0", NSUTF8StringEncoding), std::nullopt);

  EXPECT_EQ(stringWithData("caf\xE9", NSISOLatin1StringEncoding), "caf\u00e9");
  EXPECT_EQ(stringWithData("abc", NSASCIIStringEncoding), "abc");
  EXPECT_EQ(stringWithData("ab\x80", NSASCIIStringEncoding), std::nullopt);
  EXPECT_EQ(stringWithData("abc", 999), std::nullopt);
}

// dataUsingEncoding returns nullopt when a character has no form in the target encoding, unless
// the third argument is true, in which case each such character becomes a single "?".
TEST(StringEncoding, Encodes) {
  EXPECT_EQ(dataUsingEncoding("\u4e2d\u6587", NSGB18030StringEncoding), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(dataUsingEncoding("caf\u00e9", NSISOLatin1StringEncoding), "caf\xE9");
  EXPECT_EQ(dataUsingEncoding("\u4e2d", NSISOLatin1StringEncoding), std::nullopt);
  EXPECT_EQ(dataUsingEncoding("a\u4e2db", NSISOLatin1StringEncoding, true), "a?b");
  EXPECT_EQ(dataUsingEncoding("caf\u00e9", NSASCIIStringEncoding, true), "caf?");
  EXPECT_EQ(dataUsingEncoding("\u4e2d", NSUTF8StringEncoding), "\u4e2d");
  // A UTF-8 header value read back as Latin-1 carries the same bytes.
  std::string latin = *stringWithData("\u4e2d", NSISOLatin1StringEncoding);
  // Latin-1 maps each byte to one character, so decoding the three UTF-8 bytes of 中 as Latin-1 and
  // encoding back gives those bytes again.
  EXPECT_EQ(dataUsingEncoding(latin, NSISOLatin1StringEncoding), "\u4e2d");
}

// appendUTF8 appends after the existing "x". The cases sit on both sides of each UTF-8 length
// boundary, 0x7F/0x80 (1 to 2 bytes), 0x7FF/0x800 (2 to 3) and 0xFFFF/0x10000 (3 to 4), plus the
// top code point 0x10FFFF.
TEST(StringEncoding, CodePointsAndUTF16UnitsToUTF8) {
  struct Case {
    char32_t cp;
    std::string utf8;
  };
  const Case cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\u0080"},
      {0x7FF, "\u07FF"},
      {0x800, "\u0800"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\U00010000"},
      {0x10FFFF, "\U0010FFFF"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    appendUTF8(out, c.cp);
    EXPECT_EQ(out, "x" + c.utf8) << std::hex << uint32_t(c.cp);
  }

  // A valid pair in the u"" literal is joined into one 4-byte UTF-8 sequence.
  EXPECT_EQ(stringWithCharacters(u"a\u4e2d\U0001F600b"), "a\u4e2d\U0001F600b");
  EXPECT_EQ(stringWithCharacters(u""), "");
  // Lone surrogates (a high one at the end or before a non-surrogate, a low one alone) cannot
  // be written as UTF-8: each becomes U+FFFD.
  const char16_t lone[] = {0xD83D, u'a', 0xDE00, 0xD83D};
  EXPECT_EQ(stringWithCharacters(std::u16string_view(lone, 4)), "\uFFFDa\uFFFD\uFFFD");
}

// Each IANA name must map to a valid CF encoding that converts to the listed NSStringEncoding,
// converts back to the same CF value, and has some name going the other way. Upper- and lower-case
// spellings both resolve, as do aliases such as utf8 and latin1. Some rows give the
// NSStringEncoding as a raw number.
TEST(StringEncoding, CharsetNamesBothWays) {
  struct Case {
    const char* name;
    NSStringEncoding encoding;
  };
  const Case cases[] = {
      {"utf-8", NSUTF8StringEncoding},
      {"UTF-8", NSUTF8StringEncoding},
      {"utf8", NSUTF8StringEncoding},
      {"iso-8859-1", NSISOLatin1StringEncoding},
      {"ISO-8859-1", NSISOLatin1StringEncoding},
      {"latin1", NSISOLatin1StringEncoding},
      {"us-ascii", NSASCIIStringEncoding},
      {"gb18030", NSGB18030StringEncoding},
      {"GB18030", 0x80000632ul},
      {"gbk", 0x80000631ul},
      {"gb2312", 0x80000930ul},
  };
  for (const Case& c : cases) {
    CFStringEncoding cf = CFStringConvertIANACharSetNameToEncoding(c.name);
    EXPECT_NE(cf, kCFStringEncodingInvalidId) << c.name;
    EXPECT_EQ(CFStringConvertEncodingToNSStringEncoding(cf), c.encoding) << c.name;
    EXPECT_EQ(CFStringConvertNSStringEncodingToEncoding(c.encoding), cf) << c.name;
    EXPECT_TRUE(CFStringConvertEncodingToIANACharSetName(cf).has_value()) << c.name;
  }
  // Unknown and empty names give kCFStringEncodingInvalidId, and an unknown encoding number gives
  // no name.
  EXPECT_EQ(CFStringConvertIANACharSetNameToEncoding("x-unknown"), kCFStringEncodingInvalidId);
  EXPECT_EQ(CFStringConvertIANACharSetNameToEncoding(""), kCFStringEncodingInvalidId);
  EXPECT_EQ(CFStringConvertEncodingToIANACharSetName(kCFStringEncodingUTF8), "utf-8");
  EXPECT_EQ(CFStringConvertEncodingToIANACharSetName(kCFStringEncodingISOLatin1), "iso-8859-1");
  // The reverse mapping gives one spelling per encoding: lower case for UTF-8 and Latin-1, upper
  // case for GB18030.
  EXPECT_EQ(CFStringConvertEncodingToIANACharSetName(
                CFStringConvertNSStringEncodingToEncoding(NSGB18030StringEncoding)),
            "GB18030");
  EXPECT_EQ(CFStringConvertEncodingToIANACharSetName(0x1234), std::nullopt);
}

// The arguments are the text, characters to leave as they are, extra characters to escape, and the
// encoding. With both sets empty, only characters a URL can never hold become %XX of each encoded
// byte, while reserved and unreserved punctuation passes through. A character the encoding cannot
// represent makes the result nullopt, and the leave-unescaped set wins over default escaping, as
// the space and 中 show in the second-to-last row.
TEST(StringEscaping, AddingPercentEscapesIsByteExact) {
  const std::string kURLHelperSet = ";/?:@&=$+{}<>,";
  const std::string kSerializeSet = "!*'();:@&=+$,/?%#[]";
  struct Case {
    std::string text;
    std::string leaveUnescaped;
    std::string alsoEscape;
    NSStringEncoding encoding;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      // Only what a URL can never hold.
      {"a b", "", "", NSUTF8StringEncoding, "a%20b"},
      {"\u4e2d", "", "", NSUTF8StringEncoding, "%E4%B8%AD"},
      {"100%", "", "", NSUTF8StringEncoding, "100%25"},
      {"a#b", "", "", NSUTF8StringEncoding, "a%23b"},
      {"\"<>[\\]^`{|}", "", "", NSUTF8StringEncoding, "%22%3C%3E%5B%5C%5D%5E%60%7B%7C%7D"},
      {"\t\n\x7f", "", "", NSUTF8StringEncoding, "%09%0A%7F"},
      {"!$&'()*+,-./:;=?@_~", "", "", NSUTF8StringEncoding, "!$&'()*+,-./:;=?@_~"},
      {"AZaz09", "", "", NSUTF8StringEncoding, "AZaz09"},
      // The query builder's set.
      {"a b/c", "", kURLHelperSet, NSUTF8StringEncoding, "a%20b%2Fc"},
      {"k=v&x?y:z@w;", "", kURLHelperSet, NSUTF8StringEncoding, "k%3Dv%26x%3Fy%3Az%40w%3B"},
      {"$+{}<>,", "", kURLHelperSet, NSUTF8StringEncoding, "%24%2B%7B%7D%3C%3E%2C"},
      {"~*'!()-._", "", kURLHelperSet, NSUTF8StringEncoding, "~*'!()-._"},
      // The sign-on URL serializer's set.
      {"!*'();:@&=+$,/?%#[]", "", kSerializeSet, NSUTF8StringEncoding,
       "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {"~-._ \u00e9", "", kSerializeSet, NSUTF8StringEncoding, "~-._%20%C3%A9"},
      // The form body's rule: everything but letters, digits, "-", "." and "_".
      {"x y&z~*'!()\u00e9", "", "!$&'()*+,/:;=?@~", NSUTF8StringEncoding,
       "x%20y%26z%7E%2A%27%21%28%29%C3%A9"},
      {"a-b.c_d", "", "!$&'()*+,/:;=?@~", NSUTF8StringEncoding, "a-b.c_d"},
      // Other encodings and the leave-unescaped set.
      {"\u4e2d", "", "", NSGB18030StringEncoding, "%D6%D0"},
      {"caf\u00e9", "", "", NSISOLatin1StringEncoding, "caf%E9"},
      {"\u4e2d", "", "", NSISOLatin1StringEncoding, std::nullopt},
      {"a b\u4e2d", " \u4e2d", "", NSUTF8StringEncoding, "a b\u4e2d"},
      {"", "", kURLHelperSet, NSUTF8StringEncoding, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        CFURLCreateStringByAddingPercentEscapes(c.text, c.leaveUnescaped, c.alsoEscape, c.encoding),
        c.expected)
        << c.text;
  }
  // This wrapper escapes "#" as in the "a#b" row, while ":", "/", "?" and "=" stay as they are.
  EXPECT_EQ(
      stringByAddingPercentEscapesUsingEncoding("http://h/a b?q=\u4e2d#f", NSUTF8StringEncoding),
      "http://h/a%20b?q=%E4%B8%AD%23f");
}

// Decoding succeeds only when every "%" starts two hex digits of either case and the decoded bytes
// are valid in the encoding; a trailing "%", a single digit, non-hex digits or a cut-off UTF-8
// sequence give nullopt. "+" is left alone, not turned into a space.
TEST(StringEscaping, ReplacingPercentEscapes) {
  struct Case {
    std::string text;
    NSStringEncoding encoding;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"a%20b", NSUTF8StringEncoding, "a b"},
      {"%E4%B8%AD%e6%96%87", NSUTF8StringEncoding, "\u4e2d\u6587"},
      {"a+b", NSUTF8StringEncoding, "a+b"},
      {"\u4e2d%21", NSUTF8StringEncoding, "\u4e2d!"},
      {"", NSUTF8StringEncoding, ""},
      {"100%", NSUTF8StringEncoding, std::nullopt},
      {"%4", NSUTF8StringEncoding, std::nullopt},
      {"%zz", NSUTF8StringEncoding, std::nullopt},
      {"%E4%B8", NSUTF8StringEncoding, std::nullopt},
      {"%D6%D0", NSGB18030StringEncoding, "\u4e2d"},
      {"caf%E9", NSISOLatin1StringEncoding, "caf\u00e9"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stringByReplacingPercentEscapesUsingEncoding(c.text, c.encoding), c.expected)
        << c.text;
}

// whitespaceCharacterSet omits newlines, so trimming stops at one, while
// whitespaceAndNewlineCharacterSet removes both; both sets take U+3000 and U+00A0. Bytes that form
// no character, a cut-off sequence or 0xFF, are kept as non-space, with spaces around them still
// trimmed.
TEST(StringHelpers, TrimSplitReplace) {
  NSCharacterSet ws = NSCharacterSet::whitespaceCharacterSet();
  NSCharacterSet wsnl = NSCharacterSet::whitespaceAndNewlineCharacterSet();
  EXPECT_EQ(stringByTrimmingCharactersInSet("  \t a b \t ", ws), "a b");
  EXPECT_EQ(stringByTrimmingCharactersInSet(" \n x \n ", ws), "\n x \n");
  EXPECT_EQ(stringByTrimmingCharactersInSet(" \r\n x y\r\n", wsnl), "x y");
  EXPECT_EQ(stringByTrimmingCharactersInSet("\u3000\u00a0\u4e2d\u3000", ws), "\u4e2d");
  EXPECT_EQ(stringByTrimmingCharactersInSet(" \n ", wsnl), "");
  // Wide spaces behind or before ASCII ones, and bytes that are no character, at the ends.
  EXPECT_EQ(stringByTrimmingCharactersInSet(" \u3000 a\u3000 \u3000", ws), "a");
  EXPECT_EQ(stringByTrimmingCharactersInSet(" \u00e9 \u4e2d ", ws), "\u00e9 \u4e2d");
  EXPECT_EQ(stringByTrimmingCharactersInSet(" \xE3\x80 ", ws), "\xE3\x80");
  EXPECT_EQ(stringByTrimmingCharactersInSet("\t\xFF", ws), "\xFF");
  EXPECT_EQ(stringByTrimmingCharactersInSet(
                "xxaxx", NSCharacterSet::characterSetWithCharactersInString("x")),
            "a");

  using V = std::vector<std::string>;
  // Splitting keeps empty pieces before, between and after separators, so n separators give n+1
  // pieces. An empty separator returns the whole string as one piece, and an empty string gives
  // one empty piece.
  EXPECT_EQ(componentsSeparatedByString("a,b,,c", ","), (V{"a", "b", "", "c"}));
  EXPECT_EQ(componentsSeparatedByString("", ","), (V{""}));
  EXPECT_EQ(componentsSeparatedByString(",", ","), (V{"", ""}));
  EXPECT_EQ(componentsSeparatedByString("v|k;w|j", ";"), (V{"v|k", "w|j"}));
  EXPECT_EQ(componentsSeparatedByString("abc", ""), (V{"abc"}));

  // Each of the three "a" becomes "bb" with no rescan of inserted text, giving six "b"; an empty
  // target changes nothing.
  EXPECT_EQ(stringByReplacingOccurrencesOfString("aaa", "a", "bb"), "bbbbbb");
  EXPECT_EQ(stringByReplacingOccurrencesOfString("x.aspx=1", ".aspx", ""), "x=1");
  EXPECT_EQ(stringByReplacingOccurrencesOfString("abc", "", "z"), "abc");
}

// uppercaseString folds é to É, while equalsIgnoringASCIICase and lowercaseASCIIString fold only A
// to Z and keep É and é distinct.
TEST(StringHelpers, CompareAndSearch) {
  EXPECT_EQ(caseInsensitiveCompare("abc", "ABD"), NSOrderedAscending);
  EXPECT_EQ(caseInsensitiveCompare("HELLO", "hello"), NSOrderedSame);
  EXPECT_EQ(caseInsensitiveCompare("b", "A"), NSOrderedDescending);
  EXPECT_TRUE(hasPrefixCaseInsensitive("Charset=UTF-8", "CHARSET="));
  EXPECT_FALSE(hasPrefixCaseInsensitive("char", "charset"));
  EXPECT_EQ(lowercaseString("Text/HTML"), "text/html");
  // The ASCII forms leave every other character to match exactly.
  EXPECT_TRUE(equalsIgnoringASCIICase("Content-Length", "content-LENGTH"));
  EXPECT_FALSE(equalsIgnoringASCIICase("Content-Length", "Content-Lengths"));
  EXPECT_FALSE(equalsIgnoringASCIICase("\u00c9", "\u00e9"));
  EXPECT_TRUE(equalsIgnoringASCIICase("", ""));
  EXPECT_EQ(lowercaseASCIIString("Name\u00c9_ID"), "name\u00c9_id");
  EXPECT_EQ(uppercaseString("abc\u00e9"), "ABC\u00c9");
  // UTF-16 order puts a surrogate pair (D83D...) before U+FF61, unlike UTF-8 byte order.
  EXPECT_EQ(compare("\U0001F600", "\uff61"), NSOrderedAscending);
  EXPECT_EQ(compare("a", "b"), NSOrderedAscending);
  EXPECT_EQ(compare("abc", "abc"), NSOrderedSame);

  // Ranges are in UTF-16 units: in t, a=0, the first pair 1 to 2, b=3, c=4, the second pair 5 to
  // 6, so the backward search finds location 5. An empty needle is reported as not found.
  const std::string t = "a\U0001F600bc\U0001F600";
  EXPECT_EQ(rangeOfString(t, "\U0001F600"), NSMakeRange(1, 2));
  EXPECT_EQ(rangeOfString(t, "\U0001F600", NSBackwardsSearch), NSMakeRange(5, 2));
  EXPECT_EQ(rangeOfString(t, "bc"), NSMakeRange(3, 2));
  EXPECT_EQ(rangeOfString(t, "x").location, NSNotFound);
  EXPECT_EQ(rangeOfString(t, "").location, NSNotFound);
  // The match starts after the 11 units of "text/html; ".
  EXPECT_EQ(rangeOfString("text/html; CHARSET=utf-8", "charset=", NSCaseInsensitiveSearch),
            NSMakeRange(11, 8));
  // NSAnchoredSearch with NSBackwardsSearch anchors at the end, so "abcabc" matches at 3; without
  // backwards it anchors at the start, so "xabc" fails.
  EXPECT_EQ(rangeOfString("abcabc", "abc", NSAnchoredSearch | NSBackwardsSearch),
            NSMakeRange(3, 3));
  EXPECT_EQ(rangeOfString("xabc", "abc", NSAnchoredSearch).location, NSNotFound);
}

// Each row formats when the table is built, so the loop compares finished strings. %d takes 32
// bits, so 3000000000 wraps to 3000000000 − 2^32 = −1294967296. %@ prints a description, "(null)"
// for an empty Value and for a conversion with no argument left. %c of a string takes its first
// character, %d of a string its leading digits, %2$@ picks arguments by position, and a trailing
// lone % is copied.
TEST(StringFormat, PlatformConversions) {
  struct Case {
    std::string got;
    std::string expected;
  };
  const Case cases[] = {
      {stringWithFormat("%d", 5), "5"},
      {stringWithFormat("%i|%d", 3, -5), "3|-5"},
      {stringWithFormat("%5d|%-5d|%05d", 42, 42, 42), "   42|42   |00042"},
      {stringWithFormat("%+d", 7), "+7"},
      {stringWithFormat("%ld %lld", 1LL << 40, -1LL), "1099511627776 -1"},
      {stringWithFormat("%d", 3000000000LL), "-1294967296"},  // %d takes 32 bits
      {stringWithFormat("%u", -1), "4294967295"},
      {stringWithFormat("%llu", Value(18446744073709551615ull)), "18446744073709551615"},
      {stringWithFormat("%lu", size_t(12)), "12"},
      {stringWithFormat("%x %X %#x", 255, 255, 255), "ff FF 0xff"},
      {stringWithFormat("%02x%02x", 7, 171), "07ab"},
      {stringWithFormat("%08x", 0xbeef), "0000beef"},
      {stringWithFormat("%040x", 0), std::string(40, '0')},
      {stringWithFormat("%f", 1.5), "1.500000"},
      {stringWithFormat("%lf", 1.25), "1.250000"},
      {stringWithFormat("%.2f", 3.14159), "3.14"},
      {stringWithFormat("%.f %.f*%.f", 2.0, 320.0, 480.0), "2 320*480"},
      {stringWithFormat("%g %g", 0.0001, 1e20), "0.0001 1e+20"},
      {stringWithFormat("%e", 12345.678), "1.234568e+04"},
      {stringWithFormat("%s|%.3s|%5s", "abc", "abcdef", "ab"), "abc|abc|   ab"},
      {stringWithFormat("%c%c", 'A', Value("\u4e2dx")), "A\u4e2d"},
      {stringWithFormat("%C", 0x4e2d), "\u4e2d"},
      {stringWithFormat("100%%"), "100%"},
      {stringWithFormat("%d%%", 50), "50%"},
      {stringWithFormat("%@", "x"), "x"},
      {stringWithFormat("%@", Value()), "(null)"},
      {stringWithFormat("%@", Value::null()), "<null>"},
      {stringWithFormat("%@ %@ %@", 12, true, 0.5), "12 1 0.5"},
      {stringWithFormat("%@\n%@", "reason", "lines"), "reason\nlines"},
      {stringWithFormat("%2$@ %1$@", "a", "b"), "b a"},
      {stringWithFormat("%@:%d:%@", "x", 3, "y"), "x:3:y"},
      {stringWithFormat("%*d|%-*d|", 4, 7, 3, 1), "   7|1  |"},
      {stringWithFormat("%d", "42abc"), "42"},
      {stringWithFormat("%@ %@", "only"), "only (null)"},
      {stringWithFormat("%s", Value()), "(null)"},
      {stringWithFormat("Signal %d was raised.\n%@", 11, "Device"),
       "Signal 11 was raised.\nDevice"},
      {stringWithFormat("%@_%@", "/Caches/a/Channel", "page=1"), "/Caches/a/Channel_page=1"},
      {stringWithFormat("trailing %"), "trailing %"},
      // However long a number's text, none of it is cut; widths and precisions are taken up to
      // 65,536, so that a format cannot make us set aside gigabytes.
      {stringWithFormat("%600d|%-600x|", 5, 255),
       std::string(599, ' ') + "5|ff" + std::string(598, ' ') + "|"},
      {stringWithFormat("%.520f", 0.5), "0.5" + std::string(519, '0')},
      {stringWithFormat("%99999999999d|%*d|%.*d", 5, INT_MIN, 6, INT_MAX, 7),
       std::string(65535, ' ') + "5|6" + std::string(65535, ' ') + "|" + std::string(65535, '0') +
           "7"},
  };
  // In the last rows, a width of 600 pads to 600 columns, while 99999999999, INT_MIN through * and
  // INT_MAX through .* all stop at 65,536 columns: 65,535 fill characters plus the one digit. The
  // negative * width left-aligns the 6.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}
