// The JSON reader: accepted documents, the error for each kind of bad input, numbers and their
// kinds, strings and escapes, the options and the decoder object.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Common/JXKit/JXArray.h"
#include "Common/JXKit/JXDecoder.h"
#include "Common/JXKit/JXDictionary.h"
#include "Common/JXKit/JXKitTestSupport.h"
#include "Common/JXKit/NSData+JXKitDeserializing.h"

namespace {

// Given where no token can start or where a token does not read whole. Below it covers blanks
// alone, broken literals, comments without their option and bytes outside strings.
constexpr const char* kUnexpectedToken =
    "Unexpected token, wanted '{', '}', '[', ']', ',', ':', 'true', 'false', 'null', "
    "'\"STRING\"', 'NUMBER'.";
// Given when a complete top-level value is followed by anything other than blanks, unless trailing
// bytes are allowed.
constexpr const char* kTrailing =
    "A valid JSON object was parsed but there were additional non-white-space characters "
    "remaining.";
constexpr const char* kIllegalEscape = "Illegal \\u Unicode escape sequence.";
constexpr const char* kSecondEscape =
    "Required a second \\u Unicode escape sequence following a surrogate \\u Unicode escape "
    "sequence.";
// The three bytes that lenient reading writes in place of each character that strict reading
// refuses.
constexpr const char* kReplacement = "\xEF\xBF\xBD";

// Nests depth empty arrays: nested(3) is "[[[]]]", three levels deep with the innermost one empty.
std::string nested(unsigned depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Exactly `length` bytes of accepted text: CJK characters and ASCII.
std::string acceptedText(size_t length) {
  std::string text;
  // Alternates "a" and a three-byte character while three more bytes still fit, then pads with
  // 'b'. For length 5 that is "a", then "行" for 4 bytes, then one 'b'. The text ends exactly at
  // the given byte and never splits a character.
  for (size_t i = 0; text.size() + 3 <= length; ++i) text += i % 2 ? "行" : "a";
  return text + std::string(length - text.size(), 'b');
}

std::string repeated(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

TEST(JXDecoderTest, EmptyContainersAndBlanksAroundAValue) {
  JXParsed a = jxParse("[]");
  ASSERT_TRUE(a.value.isArray());
  EXPECT_EQ(a.value.count(), 0u);
  // Read results are immutable unless a mutable entry point is used.
  EXPECT_FALSE(a.value.array()->isMutable());
  EXPECT_EQ(a.value.array()->className(), "JXArray");

  JXParsed d = jxParse("{}");
  ASSERT_TRUE(d.value.isDictionary());
  EXPECT_EQ(d.value.count(), 0u);
  EXPECT_FALSE(d.value.dictionary()->isMutable());
  EXPECT_EQ(d.value.dictionary()->className(), "JXDictionary");

  // Space, tab, CR and LF are taken as blanks before, inside and after the container.
  JXParsed spaced = jxParse(" \t\r\n[ \r\n1\t]\n\r\n ");
  ASSERT_TRUE(spaced.value.isArray()) << spaced.message();
  EXPECT_EQ(spaced.value[0].longLongValue(), 1);
}

TEST(JXDecoderTest, ReadsEveryKindOfValue) {
  JXParsed r = jxParse(
      R"({"s":"text","i":-12,"u":42,"d":2.5,"t":true,"f":false,"n":null,"a":[1,[2]],"o":{"k":"v"},"e":""})");
  ASSERT_TRUE(r.value.isDictionary()) << r.message();
  const Value& v = r.value;
  EXPECT_EQ(v["s"].string(), "text");
  EXPECT_EQ(v["i"].kind(), Value::Kind::Int);
  EXPECT_EQ(v["i"].longLongValue(), -12);
  // A non-negative integer that fits the signed range is still Int, not UInt.
  EXPECT_EQ(v["u"].kind(), Value::Kind::Int);
  EXPECT_EQ(v["d"].kind(), Value::Kind::Double);
  EXPECT_EQ(v["d"].doubleValue(), 2.5);
  EXPECT_EQ(v["t"].kind(), Value::Kind::Bool);
  EXPECT_TRUE(v["t"].boolValue());
  EXPECT_EQ(v["f"].kind(), Value::Kind::Bool);
  EXPECT_FALSE(v["f"].boolValue());
  EXPECT_TRUE(v["n"].isNull());
  // A missing key reads as nil, which is not the JSON null stored under "n".
  EXPECT_TRUE(v["missing"].isNil());
  EXPECT_EQ(v["a"].count(), 2u);
  EXPECT_EQ(v["a"][1][0].longLongValue(), 2);
  EXPECT_EQ(v["o"]["k"].string(), "v");
  EXPECT_TRUE(v["e"].isString());
  EXPECT_EQ(v["e"].string(), "");
  EXPECT_EQ(v.count(), 10u);
}

// Every message of the reader, each from the smallest text that gives it.
struct ErrorCase {
  const char* name;
  std::string json;
  const char* message;
  // Every case below keeps the strict default.
  JXParseOptionFlags options = JXReadStrict;
};

TEST(JXDecoderTest, ErrorMessages) {
  // A bare number that runs to the text's end gives "Invalid number.", since nothing shows where
  // it stops. "-2.5 " ends at its blank and fails only for opening no container. A byte order mark
  // and comments are refused as tokens.
  const std::vector<ErrorCase> cases = {
      {"empty text", "", "Reached the end of the buffer."},
      {"blanks only", " \n\t ", kUnexpectedToken},
      // A first token that reads whole but opens no container.
      {"top-level number and blank", "-2.5 ", "Expected either '[' or '{'."},
      {"top-level zero before a digit", "01", "Expected either '[' or '{'."},
      {"top-level string", R"("a")", "Expected either '[' or '{'."},
      {"top-level true", "true", "Expected either '[' or '{'."},
      {"top-level null", " null", "Expected either '[' or '{'."},
      {"top-level close", "]", "Expected either '[' or '{'."},
      // A first token that does not read reports its own fault.
      {"top-level number at the end", "1", "Invalid number."},
      {"top-level minus alone", "- ", "Invalid number."},
      {"top-level fraction without digits", "1. ", "Invalid number."},
      {"top-level number out of range", "1e400 ",
       "The value '1e400' could not be represented as a 'double' due to overflow."},
      {"top-level unterminated string", R"("abc)", "Invalid string."},
      {"top-level raw tab", "\"a\tb\"", "Invalid character < 0x20 found in string: 0x09."},
      {"top-level bad escape", R"("\x")", "Invalid escape sequence found in \"\" string."},
      {"top-level lone surrogate", R"("\uDE00")", kIllegalEscape},
      {"top-level broken literal", "tru", kUnexpectedToken},
      {"top-level garbage", "x", kUnexpectedToken},
      {"byte order mark", "\xEF\xBB\xBF[]", kUnexpectedToken},
      {"open array only", "[", kUnexpectedToken},
      {"open object only", "{", kUnexpectedToken},
      {"trailing comma", "[1,]", "Unexpected ']'."},
      {"leading comma", "[,1]", "Unexpected ','."},
      {"double comma", "[1,,2]", "Unexpected ','."},
      {"values without comma", "[1 2]", "Unexpected value."},
      {"leading zero", "[01]", "Unexpected value."},
      {"colon in array", "[1:2]", "Expected a comma or a ']', not ':'"},
      {"brace at array start", "[}", "Expected a value or a ']', not '}'"},
      {"brace after comma", "[1,}", "Expected a value, not '}'"},
      {"missing colon", R"({"a" 1})", "Expected ':'."},
      {"pairs without comma", R"({"a":1 "b":2})", "Unexpected string."},
      {"object trailing comma", R"({"a":1,})", "Unexpected '}'."},
      {"object leading comma", "{,}", "Unexpected ','."},
      {"number key", "{1:2}", "Expected a \"STRING\" or a '}', not '1'"},
      {"number key after comma", R"({"a":1,2:3})", "Expected a \"STRING\", not '2'"},
      {"bracket after pair", R"({"a":1])", "Expected a comma or a '}', not ']'"},
      {"no value at start", R"({"a":})", "Expected a value or a '}', not '}'"},
      {"no value after comma", R"({"a":1,"b":])", "Expected a value, not ']'"},
      {"trailing text", "[1] x", kTrailing},
      {"second document", "{}{}", kTrailing},
      {"comment after value", "[1] // note", kTrailing},
      {"comment before value", "/* note */ [1]", kUnexpectedToken},
      {"comment inside", "[1 /* note */]", kUnexpectedToken},
      {"unterminated array", "[1, 2", "Invalid number."},
      {"unterminated string", R"(["abc)", "Invalid string."},
      {"backslash at the end", R"(["abc\)", "Invalid string."},
      {"broken literal", "[tru]", kUnexpectedToken},
      {"capital literal", "[True]", kUnexpectedToken},
      {"single quotes", "['a']", kUnexpectedToken},
      {"fraction without digits", "[1.]", "Invalid number."},
      {"minus alone", "[-]", "Invalid number."},
      {"exponent without digits", "[1e]", "Invalid number."},
      {"signed exponent without digits", "[1E+]", "Invalid number."},
      {"leading dot", "[.5]", kUnexpectedToken},
      {"plus sign", "[+1]", kUnexpectedToken},
      {"hex number", "[0x10]", kUnexpectedToken},
      {"two fractions", "[1.5.2]", kUnexpectedToken},
      {"raw tab", "[\"a\tb\"]", "Invalid character < 0x20 found in string: 0x09."},
      {"raw line feed", "[\"a\nb\"]", "Invalid character < 0x20 found in string: 0x0a."},
      {"raw NUL", std::string("[\"a\0\"]", 6), "Invalid character < 0x20 found in string: 0x00."},
      {"bad escape", R"(["\x"])", "Invalid escape sequence found in \"\" string."},
      {"escaped apostrophe", R"(["\'"])", "Invalid escape sequence found in \"\" string."},
      {"bad hex digit", R"(["\u12G4"])",
       "Unexpected character found in \\u Unicode escape sequence.  Found 'G', expected "
       "[0-9a-fA-F]."},
      {"escaped NUL", R"(["\u0000"])", kIllegalEscape},
      {"lone high surrogate", R"(["\uD83D"])", kSecondEscape},
      {"high surrogate and letter", R"(["\uD83Dx"])", kSecondEscape},
      {"lone low surrogate", R"(["\uDE00"])", kIllegalEscape},
      {"two high surrogates", R"(["\uD83D\uD83D"])", kIllegalEscape},
      {"escaped noncharacter FDD0", R"(["\uFDD0"])", kIllegalEscape},
      {"escaped noncharacter FFFE", R"(["\uFFFE"])", kIllegalEscape},
      {"escaped noncharacter 10FFFF", R"(["\uDBFF\uDFFF"])", kIllegalEscape},
      {"ill-formed UTF-8", "[\"\xC3\x28\"]", "Illegal UTF8 sequence found in \"\" string."},
      {"overlong UTF-8", "[\"\xC0\xAF\"]", "Illegal UTF8 sequence found in \"\" string."},
      {"UTF-8 surrogate", "[\"\xED\xA0\x80\"]", "Illegal UTF8 sequence found in \"\" string."},
      {"raw noncharacter FFFF", "[\"\xEF\xBF\xBF\"]",
       "Illegal UTF8 sequence found in \"\" string."},
      {"raw noncharacter FDD0", "[\"\xEF\xB7\x90\"]",
       "Illegal UTF8 sequence found in \"\" string."},
      {"raw noncharacter 1FFFE", "[\"\xF0\x9F\xBF\xBE\"]",
       "Illegal UTF8 sequence found in \"\" string."},
      {"UTF-8 cut by the end", "[\"\xE4\xB8",
       "End of buffer reached while parsing UTF8 in \"\" string."},
      {"UTF-8 outside a string", "[\xE4\xB8\xAD]", kUnexpectedToken},
      {"above the largest unsigned", "[18446744073709551616]",
       "The value '18446744073709551616' exceeded the maximum value that could be represented: "
       "18446744073709551615."},
      {"far above the largest unsigned", "[123456789012345678901234567890]",
       "The value '123456789012345678901234567890' exceeded the maximum value that could be "
       "represented: 18446744073709551615."},
      {"below the smallest signed", "[-9223372036854775809]",
       "The value '-9223372036854775809' exceeded the minimum value that could be represented: "
       "-9223372036854775808."},
      {"double overflow", "[1e400]",
       "The value '1e400' could not be represented as a 'double' due to overflow."},
      {"negative double overflow", "[-1.5e+9999]",
       "The value '-1.5e+9999' could not be represented as a 'double' due to overflow."},
      {"double underflow", "[1e-400]",
       "The value '1e-400' could not be represented as a 'double' due to underflow."},
      {"too deep", nested(JXMaxNestingDepth + 1), "Maximum nesting depth exceeded."},
      {"too deep in objects", repeated(R"({"a":[)", 300), "Maximum nesting depth exceeded."},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    JXParsed r = jxParse(c.json, c.options);
    // Every failure gives a nil value and an error in the reader's domain with code -1.
    EXPECT_TRUE(r.value.isNil());
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->domain(), "JXErrorDomain");
    EXPECT_EQ(r.error->code(), -1);
    EXPECT_EQ(r.message(), c.message);
    // The index may point at the text's end but never past it. Lines count from 1, even for empty
    // text.
    EXPECT_LE(r.index(), c.json.size());
    EXPECT_GE(r.line(), 1u);
  }
}

TEST(JXDecoderTest, ErrorIndexAndLineNumber) {
  // CR LF counts as one line break, a lone CR or LF as one each.
  JXParsed r = jxParse("[1,\r\n2,\r\n\n3\r4 5]");
  EXPECT_EQ(r.message(), "Unexpected value.");
  EXPECT_EQ(r.line(), 5u);
  EXPECT_EQ(r.index(), 13u);  // just after the offending 4

  JXParsed first = jxParse("[\"a\tb\"]");
  EXPECT_EQ(first.index(), 3u);  // at the tab
  EXPECT_EQ(first.line(), 1u);

  JXParsed empty = jxParse("");
  EXPECT_EQ(empty.index(), 0u);
  EXPECT_EQ(empty.line(), 1u);

  // Unicode line breaks count only with their option.
  const std::string text = "[1,\xE2\x80\xA8\xC2\x85\xE2\x80\xA9x]";
  // Without the option, the break bytes themselves are the unexpected token.
  EXPECT_EQ(jxParse(text).message(), kUnexpectedToken);
  JXParsed broken = jxParse(text, JXReadUnicodeBreaks);
  EXPECT_EQ(broken.message(), kUnexpectedToken);
  EXPECT_EQ(broken.line(), 4u);
}

TEST(JXDecoderTest, OnlyTheFirstErrorIsKept) {
  // The control byte is reported, not the "Invalid string." that follows it.
  EXPECT_EQ(jxParse("[\"\x01\"]").message(), "Invalid character < 0x20 found in string: 0x01.");
  // The range message is kept ahead of "Invalid number.".
  EXPECT_EQ(jxParse("[1e999]").message(),
            "The value '1e999' could not be represented as a 'double' due to overflow.");
}

TEST(JXDecoderTest, IntegersKeepTheirKinds) {
  struct Case {
    const char* json;
    Value::Kind kind;
    long long asSigned;
    unsigned long long asUnsigned;
  };
  // Integers above INT64_MAX, up to UINT64_MAX, become UInt. Everything in the signed range stays
  // Int, down to INT64_MIN.
  const Case cases[] = {
      {"[0]", Value::Kind::Int, 0, 0},
      {"[-5]", Value::Kind::Int, -5, 0},
      {"[-10]", Value::Kind::Int, -10, 0},
      {"[7]", Value::Kind::Int, 7, 7},
      {"[9223372036854775807]", Value::Kind::Int, INT64_MAX, 0},
      {"[-9223372036854775808]", Value::Kind::Int, INT64_MIN, 0},
      {"[9223372036854775808]", Value::Kind::UInt, 0, 9223372036854775808ull},
      {"[18446744073709551615]", Value::Kind::UInt, 0, UINT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    JXParsed r = jxParse(c.json);
    ASSERT_TRUE(r.value.isArray()) << r.message();
    const Value n = r.value[0];
    EXPECT_EQ(n.kind(), c.kind);
    // asUnsigned is checked only for UInt cases, so it is left 0 for negative ones.
    if (c.kind == Value::Kind::Int)
      EXPECT_EQ(n.longLongValue(), c.asSigned);
    else
      EXPECT_EQ(n.unsignedLongLongValue(), c.asUnsigned);
  }
}

// Integers of up to 18 digits are read in one pass; longer ones, and numbers with a fraction or
// an exponent, the long way.  Both give the same kinds and values at the border.
TEST(JXDecoderTest, IntegersAtTheEdgeOfTheShortForm) {
  struct Case {
    const char* json;
    Value::Kind kind;
    long long value;
  };
  // 999999999999999999 is the longest short form at 18 digits; the 19-digit values take the long
  // way and must agree with it. A fraction or an exponent makes a Double even when the value is
  // whole, and "-0" reads as a Double too.
  const Case cases[] = {
      {"[1]", Value::Kind::Int, 1},
      {"[0]", Value::Kind::Int, 0},
      {"[-1]", Value::Kind::Int, -1},
      {"[99999999999999999]", Value::Kind::Int, 99999999999999999},
      {"[999999999999999999]", Value::Kind::Int, 999999999999999999},
      {"[-999999999999999999]", Value::Kind::Int, -999999999999999999},
      {"[1000000000000000000]", Value::Kind::Int, 1000000000000000000},
      {"[-1000000000000000000]", Value::Kind::Int, -1000000000000000000},
      {"[9223372036854775807]", Value::Kind::Int, INT64_MAX},
      {"[123456789012345678.0]", Value::Kind::Double, 0},
      {"[123456789012345678e0]", Value::Kind::Double, 0},
      {"[12E1]", Value::Kind::Double, 0},
      {"[-0]", Value::Kind::Double, 0},
      {"[0.5]", Value::Kind::Double, 0},
  };
  for (const Case& c : cases) {
    // Each followed by every byte that may end a number.
    for (const char* after : {"", " ", ",2", "\n\t"}) {
      std::string json = c.json;
      // The filler goes before the closing bracket, so "[12E1]" with ",2" becomes "[12E1,2]" and
      // the number must stop at the comma.
      json.insert(json.size() - 1, after);
      SCOPED_TRACE(json);
      JXParsed r = jxParse(json);
      ASSERT_TRUE(r.value.isArray()) << r.message();
      EXPECT_EQ(r.value[0].kind(), c.kind);
      if (c.kind == Value::Kind::Int) {
        EXPECT_EQ(r.value[0].longLongValue(), c.value);
      }
    }
    // c.json + 1 drops the '[', so "[12E1]" becomes {"n":12E1]. The number must end at the ']'
    // just as it does in an array, leaving only the object's own error.
    JXParsed inObject = jxParse(std::string("{\"n\":") + (c.json + 1));
    EXPECT_TRUE(inObject.value.isNil()) << c.json;
    EXPECT_EQ(inObject.message(), "Expected a comma or a '}', not ']'") << c.json;
  }
  // An 18-digit mantissa with a fraction goes the long way and matches the compiled literal within
  // EXPECT_DOUBLE_EQ's margin.
  EXPECT_DOUBLE_EQ(jxParse("[123456789012345678.5]").value[0].doubleValue(), 123456789012345678.5);
  // Cut by the text's end, or followed by what cannot follow a number.
  const std::pair<const char*, const char*> faults[] = {
      {"[12", "Invalid number."},    {"[-", "Invalid number."},
      {"[0", "Invalid number."},     {"[999999999999999999", "Invalid number."},
      {"[00]", "Unexpected value."}, {"[-01]", "Unexpected value."},
      {"[12a]", kUnexpectedToken},   {"[12-3]", "Unexpected value."},
  };
  // An 18-digit integer cut by the end fails like a short one. '-' after digits starts a new
  // value, so "[12-3]" gives "Unexpected value.", while 'a' starts no token at all.
  for (const auto& [json, message] : faults) EXPECT_EQ(jxParse(json).message(), message) << json;
}

TEST(JXDecoderTest, DoublesAndNegativeZero) {
  JXParsed r = jxParse(
      "[-0, 0.0, -0.0, 1.5, 1E2, 2e-3, 1e+2, -1.25e-1, 1e-310, 4.9e-324, "
      "1.7976931348623157e308, 0.1]");
  ASSERT_TRUE(r.value.isArray()) << r.message();
  for (size_t i = 0; i < r.value.count(); ++i) EXPECT_EQ(r.value[i].kind(), Value::Kind::Double);
  EXPECT_EQ(r.value[0].doubleValue(), 0.0);
  // Equality cannot tell -0 from 0, so the sign bit is checked: -0 and -0.0 keep it and 0.0 does
  // not.
  EXPECT_TRUE(std::signbit(r.value[0].doubleValue()));
  EXPECT_FALSE(std::signbit(r.value[1].doubleValue()));
  EXPECT_TRUE(std::signbit(r.value[2].doubleValue()));
  EXPECT_EQ(r.value[3].doubleValue(), 1.5);
  EXPECT_EQ(r.value[4].doubleValue(), 100.0);
  EXPECT_EQ(r.value[5].doubleValue(), 0.002);
  EXPECT_EQ(r.value[6].doubleValue(), 100.0);
  EXPECT_EQ(r.value[7].doubleValue(), -0.125);
  // A finite non-zero subnormal is a number like any other.
  EXPECT_EQ(r.value[8].doubleValue(), 1e-310);
  // 4.9e-324 is only checked to be above zero: it must not round down to zero.
  EXPECT_GT(r.value[9].doubleValue(), 0.0);
  // The largest finite double reads without the overflow error.
  EXPECT_EQ(r.value[10].doubleValue(), 1.7976931348623157e308);
  EXPECT_EQ(r.value[11].doubleValue(), 0.1);
}

// Every decimal reads as the nearest double, the one from_chars gives: those the reader
// computes in one exact step (up to 2^53 times or over a power of ten up to 10^22) and those
// just past either limit alike.
TEST(JXDecoderTest, DoublesAreTheNearestDoubleOnBothSidesOfTheExactRange) {
  std::vector<std::string> numbers = {
      "9007199254740992.0",
      "9007199254740993.0",
      "9007199254740993e-22",
      "9007199254740991e22",
      "1e22",
      "1e23",
      "1e-22",
      "1e-23",
      "-4.9e22",
      "8.5e-23",
      "0.30000000000000004",
      "1234567890123456789e-5",
      "12345678901234567890e-5",
      "0.5e0",
      "-0.0e22",
      "7e0",
      "1.5E+22",
      "1.5E-22",
      "2.2250738585072014e-308",
      "123456.789e-3",
      "0.000000000000000000001",
  };
  // Mantissas of up to twenty digits with exponents around the exact range, from a fixed
  // sequence.
  JXFixedSequence sequence;
  // Joins two 32-bit draws into one 64-bit value.
  const auto next = [&] { return uint64_t(sequence.next()) << 32 | sequence.next(); };
  for (int n = 0; n < 2000; ++n) {
    // A leading part of 1 to 17 digits with no leading zero, then 0 to 999 appended, for up to 20
    // digits.
    std::string digits =
        std::to_string(1 + next() % 99999999999999999u) + std::to_string(next() % 1000);
    // Cut to between 1 and all of its digits. The first digit stays non-zero, since "[01]" is
    // refused.
    digits.resize(1 + next() % digits.size());
    const size_t point = next() % (digits.size() + 1);
    // A point is written only strictly inside the digits. With point 0 or point at the end, the
    // digits stay whole, so no text has a bare leading or trailing point.
    std::string text =
        (n % 3 == 0 ? "-" : "") + digits.substr(0, point) +
        (point < digits.size() && point ? "." + digits.substr(point) : digits.substr(point));
    // Odd cases and every text without a point get an exponent from -30 to 29. No text is a plain
    // integer, which would read as Int.
    if (n % 2 || text.find('.') == std::string::npos)
      text += "e" + std::to_string(int(next() % 60) - 30);
    numbers.push_back(text);
  }
  for (const std::string& text : numbers) {
    double expected = 0;
    // from_chars gives the correctly rounded double for the text, which is the reference here.
    std::from_chars(text.data(), text.data() + text.size(), expected);
    const JXParsed r = jxParse("[" + text + "]");
    ASSERT_TRUE(r.value.isArray()) << text << ": " << r.message();
    EXPECT_EQ(r.value[0].kind(), Value::Kind::Double) << text;
    const double read = r.value[0].doubleValue();
    // Bits are compared, so a wrong last bit, or a lost sign of zero as in "-0.0e22", fails.
    EXPECT_EQ(std::bit_cast<uint64_t>(read), std::bit_cast<uint64_t>(expected))
        << text << " read as " << read << ", not " << expected;
  }
}

TEST(JXDecoderTest, NumberEndsAtTheFirstByteThatCannotContinueIt) {
  // "-0" alone is the double; "-01" is -0 followed by the value 1.
  EXPECT_EQ(jxParse("[-01]").message(), "Unexpected value.");
  // No blanks are needed: a comma or a ']' ends each number.
  JXParsed tight = jxParse("[1,-2,3.5e1]");
  ASSERT_TRUE(tight.value.isArray()) << tight.message();
  EXPECT_EQ(tight.value[1].longLongValue(), -2);
  EXPECT_EQ(tight.value[2].doubleValue(), 35.0);
}

TEST(JXDecoderTest, StringEscapes) {
  JXParsed r = jxParse(R"(["\"\\\/\b\f\n\r\t", "\u0041\u00e9\u4E2D", "a\u0001b"])");
  ASSERT_TRUE(r.value.isArray()) << r.message();
  EXPECT_EQ(r.value[0].string(), "\"\\/\b\f\n\r\t");
  EXPECT_EQ(r.value[1].string(), "A\xC3\xA9\xE4\xB8\xAD");
  EXPECT_EQ(r.value[2].string(), std::string("a\x01"
                                             "b"));
}

TEST(JXDecoderTest, SurrogatePairsDecodeToOneCodePoint) {
  // Each high-low pair becomes one four-byte UTF-8 character, in either letter case.
  JXParsed r = jxParse(R"(["\uD83D\uDE00", "x\ud834\udd1ey", "\uDBFF\uDFFD"])");
  ASSERT_TRUE(r.value.isArray()) << r.message();
  EXPECT_EQ(r.value[0].string(), "\xF0\x9F\x98\x80");    // U+1F600
  EXPECT_EQ(r.value[1].string(), "x\xF0\x9D\x84\x9Ey");  // U+1D11E
  EXPECT_EQ(r.value[2].string(), "\xF4\x8F\xBF\xBD");    // U+10FFFD
}

TEST(JXDecoderTest, RawUTF8IsTakenAsItIs) {
  // The break bytes that need an option between tokens are taken inside a string without it. 0x7F
  // is above the 0x20 limit on raw bytes.
  const std::string text = "[\"行业资讯 é \xF0\x9F\x98\x80\", \"\xE2\x80\xA8\", \"\x7F\"]";
  JXParsed r = jxParse(text);
  ASSERT_TRUE(r.value.isArray()) << r.message();
  EXPECT_EQ(r.value[0].string(), "行业资讯 é \xF0\x9F\x98\x80");
  EXPECT_EQ(r.value[1].string(), "\xE2\x80\xA8");
  EXPECT_EQ(r.value[2].string(), "\x7F");
}

// Long runs of CJK text are checked many characters at a time.  A fault at any place in such a
// run is refused at the character where it lies, and well-formed text of any mix of leads and
// lengths is taken whole.
TEST(JXDecoderTest, UTF8InLongRunsOfCJKTextIsCheckedCharacterByCharacter) {
  const std::string run = "行业资讯孕婴童母婴行业观察要闻产品评测微博墙订阅频道新闻热点";
  // Every character of the run is three bytes, so character k starts at byte 3k.
  const size_t characters = run.size() / 3;
  const struct {
    const char* name;
    std::string bytes;
  } faults[] = {
      {"second byte not a continuation", "\xE4\x28\x9A"},
      {"surrogate", "\xED\xA0\x80"},
      {"overlong", "\xE0\x80\x80"},
      {"noncharacter", "\xEF\xBF\xBF"},
      {"stray continuation bytes", "\x80\x80\x80"},
      {"lead of four bytes cut short", "\xF0\x9F\x98"},
  };
  // The cut four-byte lead is followed by the next character's lead or the closing quote, never a
  // continuation byte. It is refused as ill-formed, not as cut by the end.
  for (const auto& fault : faults) {
    for (size_t k = 0; k < characters; ++k) {
      std::string text = run;
      // The three fault bytes replace character k, so the fault can fall at every position of the
      // run.
      text.replace(3 * k, 3, fault.bytes);
      const std::string json = "[\"" + text + "\"]";
      JXParsed r = jxParse(json);
      EXPECT_TRUE(r.value.isNil()) << fault.name << " at character " << k;
      EXPECT_EQ(r.message(), "Illegal UTF8 sequence found in \"\" string.")
          << fault.name << " at character " << k;
      // The fault is reported at its first byte: 2 for "[\"" plus 3k.
      EXPECT_EQ(r.index(), 2 + 3 * k) << fault.name << " at character " << k;
    }
  }

  // A run of every length, after an escape or not, followed by plain text, an escape or the
  // string's end.
  for (size_t k = 0; k <= characters; ++k) {
    // An escape before the run or after it, or none, with k from 0 to every character. The
    // expected text drops the backslash, so "\\/ 行业" reads as "/ 行业".
    for (std::string before : {"", "\\n"}) {
      for (std::string after : {" plain text 行业", "\\/ 行业", ""}) {
        JXParsed r = jxParse("[\"" + before + run.substr(0, 3 * k) + after + "\"]");
        ASSERT_TRUE(r.value.isArray())
            << r.message() << " '" << before << "' and " << k << " characters";
        const std::string expected = (before.empty() ? "" : "\n") + run.substr(0, 3 * k) +
                                     (after.starts_with("\\") ? after.substr(1) : after);
        EXPECT_EQ(r.value[0].string(), expected) << k;
      }
    }
  }

  // Leads of the fast run and of every other kind (E0, ED and EF with their narrower second
  // bytes, two and four bytes), in strings of every length up to 40 characters.
  const std::vector<std::string> mixed = {"行",           "。",           "，", "퀀",
                                          "\xED\x9E\xB0", "\xE0\xA0\x80", "é",  "\xF0\x9F\x98\x80",
                                          "业",           "资",           "讯", "a"};
  for (size_t length = 1; length <= 40; ++length) {
    for (size_t start = 0; start < mixed.size(); ++start) {
      std::string text;
      // Every third character comes from mixed, rotated by start, and the rest come from the run.
      // Each kind of lead meets the run at each position, in strings of 1 to 40 characters.
      for (size_t i = 0; i < length; ++i)
        text += (start + i) % 3 == 0 ? mixed[(start + i) % mixed.size()]
                                     : run.substr(3 * (i % characters), 3);
      JXParsed r = jxParse("[\"" + text + "\"]");
      ASSERT_TRUE(r.value.isArray()) << r.message() << " length " << length << " start " << start;
      EXPECT_EQ(r.value[0].string(), text) << "length " << length << " start " << start;
    }
  }
}

// The reader takes strings sixteen bytes at a time: a string of any length, starting anywhere
// in a block, with an escape or any kind of character anywhere in it, reads the same.
TEST(JXDecoderTest, StringsReadTheSameWhereverTheyLieInABlock) {
  // Characters of one to four bytes, the replacement character written raw (it is well-formed) and
  // ASCII.
  const std::string pieces[] = {"a", "é", "行", "，", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD", "~"};
  const struct {
    const char* json;
    const char* text;
  } escapes[] = {{"\\n", "\n"},
                 {"\\/", "/"},
                 {"\\\"", "\""},
                 {"\\u4e2d", "中"},
                 {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"}};
  // Padding of 0 to 16 bytes shifts the string across every position of a sixteen-byte block.
  for (size_t start = 0; start < 17; ++start) {
    const std::string before = "[\"" + std::string(start, 'x') + "\",";
    for (size_t length = 0; length < 40; ++length) {
      std::string text;
      // Whole pieces are added until the text reaches length bytes, so it may run up to three
      // bytes past length. The piece order shifts with length.
      for (size_t i = 0; text.size() < length; ++i)
        text += pieces[(i + length) % std::size(pieces)];
      JXParsed plain = jxParse(before + "\"" + text + "\"]");
      ASSERT_TRUE(plain.value.isArray()) << plain.message() << " at " << start << ", " << length;
      EXPECT_EQ(plain.value[1].string(), text) << start << ", " << length;
      for (const auto& escape : escapes) {
        // Escapes go between characters.
        size_t at = length;
        while (at > 0 && (text[at] & 0xC0) == 0x80) --at;
        // at backs up from length past continuation bytes, so the escape lands between characters.
        // At the text's end, text[at] is the terminating NUL, not a continuation, so at stays.
        const std::string json = text.substr(0, at) + escape.json + text.substr(at);
        JXParsed escaped = jxParse(before + "\"" + json + "\"]");
        ASSERT_TRUE(escaped.value.isArray()) << escaped.message() << " " << json;
        EXPECT_EQ(escaped.value[1].string(), text.substr(0, at) + escape.text + text.substr(at))
            << json;
      }
    }
  }
}

// A fault anywhere in a string, or the text's end inside it, is reported where it lies.
TEST(JXDecoderTest, FaultsInStringsAreReportedWhereTheyLieInABlock) {
  const std::string illegal = "Illegal UTF8 sequence found in \"\" string.";
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
    size_t offset;  // of the byte reported, within the fault's bytes
  } faults[] = {
      {"control byte", "\x01", "Invalid character < 0x20 found in string: 0x01.", 0},
      {"raw line feed", "\n", "Invalid character < 0x20 found in string: 0x0a.", 0},
      {"stray continuation", "\x80", illegal, 0},
      {"lead without continuation", "\xC3\x28", illegal, 0},
      {"overlong", "\xE0\x80\xAF", illegal, 0},
      {"surrogate", "\xED\xA0\x80", illegal, 0},
      {"noncharacter", "\xEF\xBF\xBE", illegal, 0},
      {"four-byte noncharacter", "\xF0\x9F\xBF\xBF", illegal, 0},
      {"above the last code point", "\xF4\x90\x80\x80", illegal, 0},
      {"bad escape", "\\x", "Invalid escape sequence found in \"\" string.", 1},
      {"bad hex digit", "\\u12z4",
       "Unexpected character found in \\u Unicode escape sequence.  Found 'z', expected "
       "[0-9a-fA-F].",
       4},
  };
  for (const auto& fault : faults) {
    for (size_t at = 0; at < 40; ++at) {
      // acceptedText(at) places the fault's first byte at 2 + at.
      const std::string json = "[\"" + acceptedText(at) + fault.bytes + "tail\"]";
      JXParsed r = jxParse(json);
      EXPECT_TRUE(r.value.isNil()) << fault.name << " at " << at;
      EXPECT_EQ(r.message(), fault.message) << fault.name << " at " << at;
      EXPECT_EQ(r.index(), 2 + at + fault.offset) << fault.name << " at " << at;
    }
  }
  for (size_t at = 0; at < 40; ++at) {
    const std::string open = "[\"" + acceptedText(at);
    JXParsed unterminated = jxParse(open);
    EXPECT_EQ(unterminated.message(), "Invalid string.") << at;
    // An open string is reported at the text's end.
    EXPECT_EQ(unterminated.index(), open.size()) << at;
    for (const std::string cut : {"\xE4", "\xE4\xB8", "\xF0\x9F\x98"}) {
      JXParsed r = jxParse(open + cut);
      EXPECT_EQ(r.message(), "End of buffer reached while parsing UTF8 in \"\" string.") << at;
      // A character cut by the end is reported at its first byte, not at the end.
      EXPECT_EQ(r.index(), open.size()) << at;
    }
  }
}

TEST(JXDecoderTest, LenientUnicodeReplacesWhatStrictRefuses) {
  struct Case {
    const char* json;
    std::string string;
  };
  const std::string r = kReplacement;
  const Case cases[] = {
      {R"(["\uD83D"])", r},
      {R"(["a\uD83Db"])", "a" + r + "b"},
      // The byte after the lone high surrogate starts an escape of its own.
      {R"(["\uD83D\n"])", r + "\n"},
      // A second escape that is no low surrogate is a character of its own.
      {R"(["\uD83D\u0041"])", r + "A"},
      {R"(["\uDE00x"])", r + "x"},
      {R"(["\u0000"])", r},
      {R"(["\uFFFF"])", r},
      {"[\"a\xC3\x28z\"]", "a" + r + "(z"},
      {"[\"\xEF\xBF\xBE\"]", r},
      {"[\"\xFF\"]", r},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Strict reading refuses each case. Lenient reading replaces only the refused bytes: in
    // "a\xC3\x28z" the lead alone is replaced, and 0x28 stays as '('.
    EXPECT_TRUE(jxParse(c.json).value.isNil());
    JXParsed lenient = jxParse(c.json, JXReadLenientUnicode);
    ASSERT_TRUE(lenient.value.isArray()) << lenient.message();
    EXPECT_EQ(lenient.value[0].string(), c.string);
  }
  // Bad escapes and cut sequences still fail.
  EXPECT_EQ(jxParse(R"(["\x"])", JXReadLenientUnicode).message(),
            "Invalid escape sequence found in \"\" string.");
  EXPECT_EQ(jxParse("[\"\xE4\xB8", JXReadLenientUnicode).message(),
            "End of buffer reached while parsing UTF8 in \"\" string.");
}

TEST(JXDecoderTest, CommentsOnlyWithTheirOption) {
  const std::string text =
      "// leading line comment\r\n"
      "/* block\n comment */ [1, /**/ 2 // after two\n"
      ", 3] /* trailing */";
  // Without the option, the first slash is already refused.
  EXPECT_TRUE(jxParse(text).value.isNil());
  JXParsed r = jxParse(text, JXReadWithComments);
  ASSERT_TRUE(r.value.isArray()) << r.message();
  EXPECT_EQ(r.value.count(), 3u);

  // Line breaks inside comments are counted.
  JXParsed late = jxParse("/*\n\n*/[1 x]", JXReadWithComments);
  EXPECT_EQ(late.message(), kUnexpectedToken);
  EXPECT_EQ(late.line(), 3u);
  // A slash that starts no comment is an unexpected token; an open comment runs to the end.
  EXPECT_EQ(jxParse("[1 / 2]", JXReadWithComments).message(), kUnexpectedToken);
  // An open comment after the complete value is accepted with an empty message, while one inside
  // the array is refused.
  EXPECT_EQ(jxParse("[1] /* open", JXReadWithComments).message(), "");
  EXPECT_TRUE(jxParse("[1] /* open", JXReadWithComments).value.isArray());
  EXPECT_EQ(jxParse("[1 /* open", JXReadWithComments).message(), kUnexpectedToken);
}

TEST(JXDecoderTest, UnicodeLineBreaksOnlyWithTheirOption) {
  const std::string text = "\xE2\x80\xA8[1,\xC2\x85 2]\xE2\x80\xA9";
  EXPECT_EQ(jxParse(text).message(), kUnexpectedToken);
  // With the option, the break bytes act as blanks before, inside and after the array.
  JXParsed r = jxParse(text, JXReadUnicodeBreaks);
  ASSERT_TRUE(r.value.isArray()) << r.message();
  EXPECT_EQ(r.value.count(), 2u);
}

TEST(JXDecoderTest, TrailingBytesOnlyWithTheirOption) {
  EXPECT_EQ(jxParse("[1] x").message(), kTrailing);
  JXParsed r = jxParse("[1] x", JXReadTrailingBytes);
  ASSERT_TRUE(r.value.isArray()) << r.message();
  EXPECT_EQ(r.value[0].longLongValue(), 1);
  // Only the first document is read; the second is left as trailing bytes.
  EXPECT_TRUE(jxParse("{\"a\":1}\n{\"b\":2}", JXReadTrailingBytes).value.isDictionary());
}

TEST(JXDecoderTest, OptionsCombine) {
  // Each option covers its own part: the comment, the lone surrogate and the trailing garbage.
  JXParsed r = jxParse("/* c */ [\"\\uD800\"] garbage",
                       JXReadWithComments | JXReadLenientUnicode | JXReadTrailingBytes);
  ASSERT_TRUE(r.value.isArray()) << r.message();
  EXPECT_EQ(r.value[0].string(), kReplacement);
}

TEST(JXDecoderTest, LastDuplicateKeyWins) {
  JXParsed r = jxParse(R"({"a":1,"b":true,"a":2})");
  ASSERT_TRUE(r.value.isDictionary()) << r.message();
  EXPECT_EQ(r.value.count(), 2u);
  EXPECT_EQ(r.value["a"].longLongValue(), 2);
  // Capacity is 3, the number of pairs in the text, while count is 2, the keys kept.
  EXPECT_EQ(std::dynamic_pointer_cast<JXDictionary>(r.value.dictionary())->capacity(), 3u);
  // Duplicates across a wider object.
  JXParsed many = jxParse(R"({"k":0,"x1":1,"x2":2,"x3":3,"x4":4,"k":5,"x2":6,"":7,"":8})");
  ASSERT_TRUE(many.value.isDictionary()) << many.message();
  // Nine pairs with six distinct keys: k, x1 to x4 and the empty key. Each duplicate keeps its
  // last value, the empty key's included.
  EXPECT_EQ(many.value.count(), 6u);
  EXPECT_EQ(many.value["k"].longLongValue(), 5);
  EXPECT_EQ(many.value["x2"].longLongValue(), 6);
  EXPECT_EQ(many.value[""].longLongValue(), 8);
}

// Records of a list mostly repeat the keys of the one before in the same order, and the reader
// places them as it placed those; whatever came before, in the same parse or an earlier one
// of the same decoder, each object reads as a fresh decoder reads it.
TEST(JXDecoderTest, ObjectsReadTheSameWhateverObjectsCameBefore) {
  // Covers reordered keys, duplicates of a foreseen key, nested objects, records with more or
  // fewer keys than the one before, blanks before colons, and keys where one begins with the
  // other. Two identical documents follow each other, so a text is read right after itself.
  const std::string documents[] = {
      R"([{"a":1,"b":2},{"a":3,"b":4},{"a":5,"b":6,"a":7},{"a":8,"b":9},{"b":10,"a":11}])",
      R"({"a":1,"b":2,"a":3})",
      R"({"a":1,"b":2,"a":3})",
      R"({"a":1,"b":2})",
      R"([{"a":{"x":1,"y":2}},{"a":{"x":3,"y":4,"x":5}},{"a":{"x":6,"y":7}},{"a":{"y":8,"x":9}}])",
      R"([{"a":1},{"a":1,"b":2},{"a":1,"b":2,"c":3},{"a":1,"b":2}])",
      R"({"":1,"":2})",
      R"({"":1,"k":2})",
      // Keys foreseen from the record before, with blanks before their colons or without.
      "[{\"a\":1,\"b\":2},{\"a\" :3,\"b\":4},{\"a\":5,\"b\" : 6},{\"a\":7,\"b\"\n:8}]",
      R"([{"id":1,"idx":2},{"id":3,"idx":4},{"idx":5,"id":6},{"id":7,"idx":8}])",
  };
  JXDecoder decoder;
  // Two passes, so the second starts with whatever the first left in the decoder.
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& json : documents) {
      SCOPED_TRACE(json);
      const Value read = decoder.objectWithUTF8String(json.data(), json.size());
      // A new decoder for each document gives the reference reading.
      JXDecoder fresh;
      const Value expected = fresh.objectWithUTF8String(json.data(), json.size());
      ASSERT_FALSE(expected.isNil());
      EXPECT_TRUE(read.isEqual(expected));
      // The printed forms are compared as well as equality.
      EXPECT_EQ(read.description(), expected.description());
    }
  }
  // A fault right after a key the decoder foresees is told as a fresh decoder tells it.
  const std::string faults[] = {
      R"([{"a":1,"b":2},{"a"}])",
      R"([{"a":1,"b":2},{"a":}])",
      R"([{"a":1,"b":2},{"a" 1}])",
      R"([{"a":1,"b":2},{"a":1,"b"])",
  };
  for (const std::string& json : faults) {
    SCOPED_TRACE(json);
    NSErrorPtr warm, cold;
    EXPECT_TRUE(decoder.objectWithUTF8String(json.data(), json.size(), &warm).isNil());
    JXDecoder fresh;
    EXPECT_TRUE(fresh.objectWithUTF8String(json.data(), json.size(), &cold).isNil());
    ASSERT_TRUE(warm && cold);
    EXPECT_EQ(warm->localizedDescription(), cold->localizedDescription());
    // The error index must match too, not only the message.
    EXPECT_EQ(warm->userInfo()[JXAtIndexKey].unsignedLongLongValue(),
              cold->userInfo()[JXAtIndexKey].unsignedLongLongValue());
  }
  const Value list = decoder.objectWithUTF8String(documents[0].data(), documents[0].size());
  // In list[2], "a" is read twice, so the object keeps two keys and the later 7. list[3] follows
  // that record, and list[4] has its keys in the reverse order of the record before.
  EXPECT_EQ(list[2].count(), 2u);
  EXPECT_EQ(list[2]["a"].longLongValue(), 7);
  EXPECT_EQ(list[3]["a"].longLongValue(), 8);
  EXPECT_EQ(list[4]["a"].longLongValue(), 11);
}

TEST(JXDecoderTest, NestingUpToTheLimitIsRead) {
  JXParsed r = jxParse(nested(JXMaxNestingDepth));
  ASSERT_TRUE(r.value.isArray()) << r.message();
  Value v = r.value;
  // The outermost array is level 1, and the walk ends at the innermost, empty one, so depth counts
  // every level.
  unsigned depth = 1;
  while (v.count()) {
    v = v[0];
    ++depth;
  }
  EXPECT_EQ(depth, JXMaxNestingDepth);

  // A reply of 100,000 open brackets is refused, not a crash.
  JXParsed deep = jxParse(std::string(100000, '['));
  EXPECT_EQ(deep.message(), "Maximum nesting depth exceeded.");
}

TEST(JXDecoderTest, MutableResultsAreMutableAtEveryDepth) {
  JXParsed r = jxParseMutable(R"({"list":[{"k":[1]}],"s":"x"})");
  ASSERT_TRUE(r.value.isDictionary()) << r.message();
  auto top = r.value.dictionary();
  // Every container down the tree is mutable, not only the top one.
  EXPECT_TRUE(top->isMutable());
  auto list = r.value["list"].array();
  EXPECT_TRUE(list->isMutable());
  EXPECT_TRUE(list->objectAtIndex(0).dictionary()->isMutable());
  EXPECT_TRUE(r.value["list"][0]["k"].array()->isMutable());

  // Changes made through these pointers show when read back through r.value, so the result holds
  // the same containers.
  top->setObject(Value("new"), "added");
  list->addObject(Value(3));
  EXPECT_EQ(r.value["added"].string(), "new");
  EXPECT_EQ(r.value["list"].count(), 2u);

  EXPECT_TRUE(mutableObjectFromJSONString("[]").array()->isMutable());
  // The immutable entry point gives immutable containers inside too, here the inner array.
  EXPECT_FALSE(objectFromJSONString("[[]]")[0].array()->isMutable());
}

TEST(JXDecoderTest, DataEntryPoints) {
  Value data = Value::data(R"({"a":[1,2]})");
  Value v = objectFromJSONData(data);
  ASSERT_TRUE(v.isDictionary());
  EXPECT_EQ(v["a"].count(), 2u);
  EXPECT_FALSE(v.dictionary()->isMutable());
  EXPECT_TRUE(mutableObjectFromJSONData(data).dictionary()->isMutable());
  // Options reach the data reader: trailing bytes are allowed here.
  EXPECT_TRUE(
      objectFromJSONDataWithParseOptions(Value::data("[1] x"), JXReadTrailingBytes).isArray());

  NSErrorPtr error;
  EXPECT_TRUE(
      objectFromJSONDataWithParseOptions(Value::data("[1,]"), JXReadStrict, &error).isNil());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription(), "Unexpected ']'.");
  // Nothing to read gives nothing.
  EXPECT_TRUE(objectFromJSONData(Value()).isNil());
}

TEST(JXDecoderTest, DecoderMisuseRaises) {
  // Options are checked when the decoder is built: 16 and 99 are refused while 15 is taken.
  NSException options = jxRaised([] { JXDecoder decoder(16); });
  EXPECT_EQ(options.name(), "NSInvalidArgumentException");
  EXPECT_EQ(options.reason(), "Invalid parse options.");
  EXPECT_EQ(jxRaised([] { objectFromJSONStringWithParseOptions("[]", 99); }).reason(),
            "Invalid parse options.");
  EXPECT_NO_THROW(JXDecoder::decoderWithParseOptions(15));

  JXDecoder decoder;
  // A null pointer raises rather than giving nil. So does a text value passed where data is
  // wanted, with a NULL reason of its own.
  NSException nullString = jxRaised([&] { decoder.objectWithUTF8String(nullptr, 0); });
  EXPECT_EQ(nullString.name(), "NSInvalidArgumentException");
  EXPECT_EQ(nullString.reason(), "The string argument is NULL.");
  NSException notData = jxRaised([&] { decoder.objectWithData(Value("[]")); });
  EXPECT_EQ(notData.name(), "NSInvalidArgumentException");
  EXPECT_EQ(notData.reason(), "The jsonData argument is NULL.");
}

TEST(JXDecoderTest, ADecoderParsesManyInputsAndKeepsItsCache) {
  auto decoder = JXDecoder::decoderWithParseOptions(JXReadTrailingBytes);
  EXPECT_EQ(decoder->parseOptions(), JXReadTrailingBytes);
  const std::string page = R"([{"id":1,"name":"a"},{"id":2,"name":"b"}] tail)";
  // One decoder reads the page, fails on another text, then reads the page again with equal
  // results. The options set once keep allowing the " tail".
  Value first = decoder->objectWithUTF8String(page.data(), page.size());
  ASSERT_TRUE(first.isArray());
  NSErrorPtr error;
  EXPECT_TRUE(decoder->objectWithUTF8String("[1,]", 4, &error).isNil());
  EXPECT_EQ(error->localizedDescription(), "Unexpected ']'.");
  // A failed parse leaves nothing behind for the next one.
  Value second = decoder->parseUTF8String(page.data(), page.size());
  EXPECT_TRUE(second.isEqual(first));
  // Clearing the cache changes no result.
  decoder->clearCache();
  Value third = decoder->mutableObjectWithUTF8String(page.data(), page.size());
  EXPECT_TRUE(third.isEqual(first));
  EXPECT_TRUE(third.array()->isMutable());
  // The decoder's data entry points read the same as its string ones.
  Value fromData = decoder->parseJSONData(Value::data(page));
  EXPECT_TRUE(fromData.isEqual(first));
  EXPECT_TRUE(decoder->mutableObjectWithData(Value::data(page)).array()->isMutable());
}

TEST(JXDecoderTest, ManyDistinctKeysThroughTheCache) {
  // More keys than cache entries, each repeated: every lookup must still find its own value.
  std::string text = "[";
  // 3000 objects, each with a key of its own and one of seven shared keys, "key0x" to "key6x":
  // 3007 distinct keys in all.
  for (int i = 0; i < 3000; ++i) {
    if (i) text += ",";
    text += "{\"key" + std::to_string(i) + "\":" + std::to_string(i) + ",\"key" +
            std::to_string(i % 7) + "x\":" + std::to_string(-i) + "}";
  }
  text += "]";
  JXDecoder decoder;
  // The second pass reads through a cache already filled by the first.
  for (int pass = 0; pass < 2; ++pass) {
    Value v = decoder.objectWithUTF8String(text.data(), text.size());
    ASSERT_TRUE(v.isArray());
    ASSERT_EQ(v.count(), 3000u);
    // Every 37th object is checked, both of its keys.
    for (int i = 0; i < 3000; i += 37) {
      EXPECT_EQ(v[i]["key" + std::to_string(i)].longLongValue(), i);
      EXPECT_EQ(v[i]["key" + std::to_string(i % 7) + "x"].longLongValue(), -i);
    }
  }
}

TEST(JXDecoderTest, ValueHashAndCacheProbe) {
  EXPECT_EQ(JXStringHash("abc"), 161766539u);
  // No step runs on the empty text, so its hash is the seed itself.
  EXPECT_EQ(JXStringHash(""), JXHashSeed);
  // The same as one step per byte, at every length and for bytes above 0x7F.
  std::string text;
  // Lengths 0 to 39 are checked against h = h * 33 + c over unsigned bytes. A byte from 0x80 up
  // adds 128 to 255, never a negative value.
  for (int n = 0; n < 40; ++n) {
    uint32_t h = JXHashSeed;
    for (unsigned char c : text) h = h * 33u + c;
    EXPECT_EQ(JXStringHash(text), h) << n;
    text += char(0x41 + n * 37 % 200);
  }
  // The first probe comes from the hash and the length. & 1023u keeps the later probe within 0 to
  // 1023.
  EXPECT_EQ(JXDecoder::cacheProbeIndex(JXStringHash("abc"), 3, 0), 139u);
  // Later probes step by the length plus the string kind code plus 3.
  EXPECT_EQ(JXDecoder::cacheProbeIndex(JXStringHash("abc"), 3, 1), (139u + 11u) & 1023u);
}

TEST(JXDecoderTest, ParsesOnManyThreadsAtOnce) {
  const std::string text = R"({"statuses":[{"id":1,"text":"行业"},{"id":2,"text":"资讯"}]})";
  const Value expected = objectFromJSONString(text);
  std::vector<std::thread> threads;
  std::vector<int> good(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) good[size_t(t)] += objectFromJSONString(text).isEqual(expected);
    });
  for (auto& th : threads) th.join();
  for (int g : good) EXPECT_EQ(g, 200);
}

}  // namespace

// An array read a member at a time takes the texts the whole reader takes, with the same
// members in the same order, and refuses the texts it refuses.
TEST(JXDecoderTest, AnArrayReadAMemberAtATimeAgreesWithTheWholeReader) {
  const std::vector<std::string> texts = {
      "[]",
      " [ ] ",
      "[1,2.5,-3,true,false,null]",
      R"([{"a":1,"b":[1,{"c":"]}\"["}]},[],{},"x,y]",""])",
      "\t[\r\n{\"k\" : \"v\"} ,\n[ 1 , 2 ]\n]\n",
      R"(["\\",{"s":"\\\"}"},"\u4e2d"])",
      "[\"中文\",{\"名\":\"值\"}]",
      // Refused by the whole reader: each must be refused here too.
      "",
      "[",
      "]",
      "[1,]",
      "[,1]",
      "[1 2]",
      "[01]",
      "[{\"a\":1}",
      "[{\"a\":1]]",
      "[{\"a\":}]",
      "[\"open]",
      "[1]x",
      "[1],[2]",
      "{\"a\":[1]}",
      "[tru]",
      "[{\"a\":1}}]",
      "[\"a\" \"b\"]",
      "[1]\f",
      "[\"\\x\"]",
      "[[1]",
      "[1]]",
  };
  // Nested as deep as the reader allows, and one deeper.
  std::vector<std::string> all = texts;
  // "[1," plus depth - 1 nested arrays makes depth levels in all: depth 3 gives "[1,[[]]]".
  for (size_t depth : {511, 512, 513})
    all.push_back("[1," + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "]");
  for (const std::string& text : all) {
    SCOPED_TRACE(text);
    Value whole = objectFromJSONString(text);
    std::vector<Value> members;
    // The callback collects each member as it is read, and the result tells whether the whole text
    // was taken.
    bool read = forEachJSONArrayMember(text, [&](const Value& m) { members.push_back(m); });
    EXPECT_EQ(read, whole.isArray());
    // Members gathered before a refusal are not compared.
    if (!read || !whole.isArray()) continue;
    ASSERT_EQ(members.size(), whole.count());
    // Members must equal the whole reader's, one for one and in order.
    for (size_t i = 0; i < members.size(); ++i)
      EXPECT_EQ(members[i], whole.arrayPointer()->objectAtIndex(i)) << i;
  }
}
