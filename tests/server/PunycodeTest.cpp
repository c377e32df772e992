// Punycode as RFC 3492 writes it: its own samples both ways, and forms that are no Punycode
// (hostile ones among them) refused rather than read as something.
#include "server/Punycode.h"

#include <gtest/gtest.h>

#include <string>

namespace zept::server {
namespace {

// One row of the round-trip table: a name for the failure trace, the text as code points, and the
// exact ASCII form both directions must agree on.
struct Sample {
  const char* what;
  // UTF-32, so each element is one code point, as punycodeOf takes and textOfPunycode gives back.
  std::u32string text;
  // Bare Punycode with no ACE prefix. Basic characters come first, then a hyphen, then the digits,
  // as in (D). An all-ASCII text still ends in a hyphen, as (S) shows.
  std::string encoded;
};

// RFC 3492, 7.1, with the two labels of a domain the servers are asked about.
const Sample kSamples[] = {
    {"(A) Arabic (Egyptian)",
     U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628"
     U"\u064A\u061F",
     "egbpdaj6bu4bxfgehfvwxn"},
    {"(B) Chinese (simplified)", U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587",
     "ihqwcrb4cv8a8dqg056pqjye"},
    {"(C) Chinese (traditional)", U"\u4ED6\u5011\u7232\u4EC0\u9EBD\u4E0D\u8AAA\u4E2D\u6587",
     "ihqwctvzc91f659drss3x8bo0yb"},
    {"(D) Czech", U"Pro\u010Dprost\u011Bnemluv\u00ED\u010Desky", "Proprostnemluvesky-uyb24dma41a"},
    {"(E) Hebrew",
     U"\u05DC\u05DE\u05D4\u05D4\u05DD\u05E4\u05E9\u05D5\u05D8\u05DC\u05D0\u05DE\u05D3\u05D1\u05E8"
     U"\u05D9\u05DD\u05E2\u05D1\u05E8\u05D9\u05EA",
     "4dbcagdahymbxekheh6e0a7fei0b"},
    {"(F) Hindi (Devanagari)",
     U"\u092F\u0939\u0932\u094B\u0917\u0939\u093F\u0928\u094D\u0926\u0940\u0915\u094D\u092F\u094B"
     U"\u0902\u0928\u0939\u0940\u0902\u092C\u094B\u0932\u0938\u0915\u0924\u0947\u0939\u0948\u0902",
     "i1baa7eci9glrd9b2ae1bj0hfcgg6iyaf8o0a1dig0cd"},
    {"(G) Japanese (kanji and hiragana)",
     U"\u306A\u305C\u307F\u3093\u306A\u65E5\u672C\u8A9E\u3092\u8A71\u3057\u3066\u304F\u308C\u306A"
     U"\u3044\u306E\u304B",
     "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa"},
    {"(L) 3<nen>B<gumi><kinpachi><sensei>", U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F",
     "3B-ww4c5e180e575a65lsy2b"},
    {"(M) <amuro><namie>-with-SUPER-MONKEYS", U"\u5B89\u5BA4\u5948\u7F8E\u6075-with-SUPER-MONKEYS",
     "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
    {"(N) Hello-Another-Way-<sorezore><no><basho>",
     U"Hello-Another-Way-\u305D\u308C\u305E\u308C\u306E\u5834\u6240",
     "Hello-Another-Way--fc4qua05auwb3674vfr0b"},
    {"(P) Maji<de>Koi<suru>5<byou><mae>", U"Maji\u3067Koi\u3059\u308B5\u79D2\u524D",
     "MajiKoi5-783gue6qz075azm5e"},
    {"(R) <sono><supiido><de>", U"\u305D\u306E\u30B9\u30D4\u30FC\u30C9\u3067", "d9juau41awczczp"},
    {"(S) -> $1.00 <-", U"-> $1.00 <-", "-> $1.00 <--"},
    {"a domain's first label", U"\u4F8B\u5B50", "fsqu00a"},
    {"a domain's second label", U"\u6D4B\u8BD5", "0zwm56d"},
    {"nothing", U"", ""},
};

// Each sample is checked both ways against the RFC's strings. An encoder and a decoder that agreed
// on a wrong form would still fail here.
TEST(PunycodeTest, TheRFCsSamplesEncodeAndDecodeAsItWritesThem) {
  for (const Sample& s : kSamples) {
    // Names the sample in any failure, since every failure in the loop otherwise points at the
    // same line.
    SCOPED_TRACE(s.what);
    // The optional result equals the plain string only when it holds a value, so a refusal fails
    // here too.
    EXPECT_EQ(punycodeOf(s.text), s.encoded);
    EXPECT_EQ(textOfPunycode(s.encoded), s.text);
  }
  // Upper-case digits read as their lower case.
  EXPECT_EQ(textOfPunycode("FSQU00A"), U"\u4F8B\u5B50");
}

// Each input breaks one rule, named by its label, and must yield no text at all rather than a
// partial decoding.
TEST(PunycodeTest, FormsThatAreNoPunycodeAreRefused) {
  const struct {
    const char* what;
    std::string encoded;
  } refused[] = {
      {"a character outside ASCII before the hyphen", "caf\xC3\xA9-xyz"},
      {"a character that is no digit", "abc!"},
      {"a number cut short", "egbpdaj6bu4bxfgehfvwx9"},
      {"a number past what 32 bits hold", "zzzzzzzzzzzzzzzzzzzzzzz"},
      {"a code point past U+10FFFF", "99999999a"},
      {"a surrogate (U+D800)", "ib9b"},
      {"a digit alone that goes on", "a-7"},
      {"longer than any label", std::string(kLongestPunycodeInput + 1, 'a')},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    // nullopt rather than an empty string: the "nothing" sample decodes to empty text, so empty
    // cannot mean refusal.
    EXPECT_EQ(textOfPunycode(c.encoded), std::nullopt);
  }
  // The encoder refuses too, both a code point one past U+10FFFF and text one character over
  // kLongestPunycodeInput.
  EXPECT_EQ(punycodeOf(std::u32string(1, char32_t(0x110000))), std::nullopt);
  EXPECT_EQ(punycodeOf(std::u32string(kLongestPunycodeInput + 1, U'\u4F8B')), std::nullopt);
}

}  // namespace
}  // namespace zept::server
