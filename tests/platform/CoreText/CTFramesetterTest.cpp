// The framesetter over the fixed-metrics measurer: line origins from the top of the
// rectangle, string indices and carets, and cuts with "…".
#include <gtest/gtest.h>

#include "CoreText/CTFramesetter.h"
#include "CoreText/FixedMetricsTextMeasurer.h"

namespace {

class CTFramesetterTest : public ::testing::Test {
 protected:
  // With fixed metrics at 20 pt, a Latin letter is 10 wide, a line is 24 high and the ascender is
  // 16, so each expected value below can be worked by hand.
  void SetUp() override { TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>()); }
  TextFont font{"system", 20, false, false};
};

TEST_F(CTFramesetterTest, LinesStandFromTheTopAndMapIndicesToCarets) {
  CTFramesetter setter(NSAttributedString("aaaa bbbb cc"), font, kCTCenterTextAlignment);
  CTFrame frame = setter.createFrame(CGRectMake(0, 0, 100, 100));
  ASSERT_EQ(frame.lines.size(), 2u);
  const CTLine& first = frame.lines[0];
  // "aaaa bbbb " is 10 characters. The space at the break stays in the first line's range.
  EXPECT_EQ(first.stringRange, NSMakeRange(0, 10));
  EXPECT_EQ(first.origin.y, 100 - 16);  // height − ascender
  EXPECT_EQ(frame.lines[1].origin.y, 100 - 16 - 24);
  // "cc" is 2 × 10 = 20 wide, so centring it in 100 gives (100 - 20) / 2 = 40.
  EXPECT_EQ(frame.lines[1].origin.x, 40);  // "cc" centred in 100
  EXPECT_EQ(first.offsetForStringIndex(5), 50);
  // The letter "b" at index 5 spans 50 to 60. A point at 54 falls in its left half and gives caret
  // 5, while a point at 56 gives caret 6.
  EXPECT_EQ(first.stringIndexForPosition(CGPointMake(54, 0)), 5u);
  EXPECT_EQ(first.stringIndexForPosition(CGPointMake(56, 0)), 6u);
  EXPECT_EQ(frame.lines[1].stringIndexForPosition(CGPointMake(0, 0)), 10u);
  EXPECT_EQ(CTFramesetter::underlineThickness(font), 1);
}

TEST_F(CTFramesetterTest, TruncationPutsTheEllipsisWhereTheModeSays) {
  CTFramesetter setter(NSAttributedString(""), font);
  // The 60 points hold five letters of 10 and the ellipsis. The middle mode keeps three letters
  // from the head and two from the tail.
  EXPECT_EQ(setter.truncatedLine("abcdefghij", 60, kCTLineBreakByTruncatingMiddle).text, "abc…ij");
  EXPECT_EQ(setter.truncatedLine("abcdefghij", 60, kCTLineBreakByTruncatingTail).text, "abcde…");
  EXPECT_EQ(setter.truncatedLine("abcdefghij", 60, kCTLineBreakByTruncatingHead).text, "…fghij");
}

}  // namespace
