// The data detector's kinds (links with and without a scheme, phone numbers, dates) and the
// attributed string's runs, with ranges past the text cut to it.
#include <gtest/gtest.h>

#include "Foundation/NSAttributedString.h"
#include "Foundation/NSDataDetector.h"

namespace {

TEST(NSDataDetectorTest, FindsLinksPhoneNumbersAndDatesInTextOrder) {
  NSDataDetector detector(NSTextCheckingTypeLink | NSTextCheckingTypePhoneNumber |
                          NSTextCheckingTypeDate | NSTextCheckingTypeAddress);
  auto found = detector.matchesInString(
      "见 www.x.com/a?b 或 HTTPS://y.org, call +86 (10) 1234-5678 on 2026-12-12; not "
      "12345 or abc123456789");
  // The four matches are two links, the phone number and the date; the address kind finds nothing
  // here, and neither "12345" nor "abc123456789" is taken as a number.
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].resultType, NSTextCheckingTypeLink);
  EXPECT_EQ(found[0].URL, "http://www.x.com/a?b");
  EXPECT_EQ(found[0].range, NSMakeRange(2, 13));  // UTF-16 units: "见 " is two
  // A link with a scheme keeps its case as written and, as expected here, its trailing comma.
  EXPECT_EQ(found[1].URL, "HTTPS://y.org,");
  EXPECT_EQ(found[2].resultType, NSTextCheckingTypePhoneNumber);
  EXPECT_EQ(found[2].phoneNumber, "+86 (10) 1234-5678");
  EXPECT_EQ(found[3].resultType, NSTextCheckingTypeDate);
  // Midnight in the tests' time zone (UTC+8).
  EXPECT_EQ(found[3].date, 1797033600.0 - 8 * 3600);
}

TEST(NSDataDetectorTest, OnlyTheAskedKindsAreFound) {
  NSDataDetector links(NSTextCheckingTypeLink);
  EXPECT_EQ(links.matchesInString("1234567 2026-01-01 http://a").size(), 1u);
  EXPECT_TRUE(NSDataDetector(NSTextCheckingTypeAddress).matchesInString("1 Main St").empty());
  // Impossible dates (30 February, month 13) match nothing, while 29 February of a leap year does.
  EXPECT_TRUE(
      NSDataDetector(NSTextCheckingTypeDate).matchesInString("2026-02-30 2025-13-01").empty());
  EXPECT_EQ(NSDataDetector(NSTextCheckingTypeDate).matchesInString("2024-02-29").size(), 1u);
}

TEST(NSAttributedStringTest, AttributesKeepRunsAndRangesPastTheTextAreCut) {
  NSAttributedString text("abcdefghi", {{"k", Value(1)}});
  // The range 5 to 105 is cut to 5 to 9, which splits the text into two runs: [0,5) and [5,9).
  text.addAttribute("u", Value(true), NSMakeRange(5, 100));
  // A range that starts past the end adds nothing, so there are still two runs.
  text.addAttribute("z", Value(true), NSMakeRange(50, 2));
  ASSERT_EQ(text.runs().size(), 2u);
  NSRange run;
  EXPECT_TRUE(text.attributeAtIndex("u", 8, &run).boolValue());
  EXPECT_EQ(run, NSMakeRange(5, 4));
  EXPECT_TRUE(text.attributeAtIndex("u", 9).isNil());
  text.removeAttribute("u", NSMakeRange(0, 9));
  // Removing "u" over the whole text merges the runs back into one, equal to a fresh string.
  EXPECT_EQ(text, NSAttributedString("abcdefghi", {{"k", Value(1)}}));
  // The range from 7 for 9 is cut to the text's end, giving "hi".
  EXPECT_EQ(text.attributedSubstring(NSMakeRange(7, 9)).string(), "hi");
}

}  // namespace
