// The attributed label: links found at their last character and not past it, the first of
// overlapping links winning, a tap reported to the delegate by the link's kind, the pressed
// link's highlight, middle truncation, a cut last line in its colours, strike-out, a text set
// twice rebuilding nothing, line spacing, the first-line indent and the text rectangle under a
// line limit, and a text shrunk to fit the label.
#include <gtest/gtest.h>

#include "CoreGraphics/CGContext.h"
#include "CoreText/FixedMetricsTextMeasurer.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "support/MainLoop.h"
#include "ui/feed/ATAttributedLabel.h"

namespace {

struct Taps : ATAttributedLabelDelegate {
  bool attributedLabelDidSelectLinkWithURL(ATAttributedLabel&, const std::string& url) override {
    heard.push_back("url " + url);
    return true;
  }
  void attributedLabelDidSelectLinkWithTextCheckingResult(
      ATAttributedLabel&, const NSTextCheckingResult& result) override {
    heard.push_back("result " + std::to_string(result.resultType));
  }
  std::vector<std::string> heard;
};

class AttributedLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>());
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    label = std::make_shared<ATAttributedLabel>(CGRectMake(0, 100, 200, 60));
    label->setFont(UIFont::systemFontOfSize(20));
    label->setVerticalAlignment(1);
    label->setDelegate(taps);
    window->addSubview(label);
  }
  // What drawing the label's text leaves in a recording context.
  std::vector<CGDrawingRecord> drawn() {
    auto ctx = CGContext::createRecording(CGSizeMake(320, 200));
    UIGraphicsPushContext(ctx);
    label->drawTextInRect(label->bounds());
    UIGraphicsPopContext();
    return ctx->records();
  }
  std::shared_ptr<Taps> taps = std::make_shared<Taps>();
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<ATAttributedLabel> label;
};

TEST_F(AttributedLabelTest, ALinkOverTheLastCharactersIsFoundAtTheLastAndNotPastIt) {
  label->setText("abcdefghi");
  label->addLinkToURL("http://x", NSMakeRange(5, 4));
  ASSERT_NE(label->linkAtCharacterIndex(8), nullptr);
  EXPECT_EQ(label->linkAtCharacterIndex(9), nullptr);
  EXPECT_EQ(label->linkAtCharacterIndex(4), nullptr);
  // By point: 10 points a character, one line 24 high at the top.
  EXPECT_EQ(label->characterIndexAtPoint(CGPointMake(84, 10)), 8u);
  EXPECT_NE(label->linkAtPoint(CGPointMake(84, 10)), nullptr);
  EXPECT_EQ(label->characterIndexAtPoint(CGPointMake(95, 10)), NSNotFound) << "past the line";
  EXPECT_EQ(label->characterIndexAtPoint(CGPointMake(10, 30)), NSNotFound) << "below the text";
  // A range reaching past the text is cut to it.
  label->addLinkToURL("http://y", NSMakeRange(7, 50));
  EXPECT_EQ(label->attributedText().length(), 9u);
  EXPECT_EQ(label->links().back().range, NSMakeRange(7, 2));
  EXPECT_EQ(label->linkAtCharacterIndex(9), nullptr);
}

TEST_F(AttributedLabelTest, OfOverlappingLinksTheFirstAddedWins) {
  label->setText("abcdefghi");
  label->addLinkToURL("http://first", NSMakeRange(0, 6));
  label->addLinkToURL("http://second", NSMakeRange(3, 6));
  EXPECT_EQ(label->linkAtCharacterIndex(4)->URL, "http://first");
  EXPECT_EQ(label->linkAtCharacterIndex(7)->URL, "http://second");
}

TEST_F(AttributedLabelTest, ATapOnADetectedLinkHighlightsItAndTellsTheDelegate) {
  label->setNumberOfLines(0);
  label->setDataDetectorTypes(ATDataDetectorTypeLink | ATDataDetectorTypePhoneNumber);
  label->setText("go www.a.cn 13912345678");
  ASSERT_EQ(label->links().size(), 2u);
  EXPECT_EQ(label->links()[0].URL, "http://www.a.cn");
  auto blue = UIColor::blueColor();
  EXPECT_TRUE(label->attributedText()
                  .attributeAtIndex(kCTForegroundColorAttributeName, 4)
                  .isEqual(Value(blue)));

  CGPoint onLink = CGPointMake(40, 110);
  ASSERT_TRUE(UIEventDriver::touchDown(onLink));
  ASSERT_NE(label->activeLink(), nullptr);
  EXPECT_TRUE(label->attributedText()
                  .attributeAtIndex(kCTForegroundColorAttributeName, 4)
                  .isEqual(Value(UIColor::redColor())));
  // Off the link and back: the highlight goes and comes back.
  ASSERT_TRUE(UIEventDriver::touchMove(CGPointMake(190, 130)));
  EXPECT_TRUE(label->attributedText()
                  .attributeAtIndex(kCTForegroundColorAttributeName, 4)
                  .isEqual(Value(blue)));
  ASSERT_TRUE(UIEventDriver::touchMove(onLink));
  ASSERT_TRUE(UIEventDriver::touchUp(onLink));
  EXPECT_EQ(taps->heard, std::vector<std::string>{"url http://www.a.cn"});
  // A phone number the delegate has no method for goes to the general one.
  ASSERT_TRUE(UIEventDriver::touchDown(CGPointMake(50, 135)));  // the number wraps to line 2
  ASSERT_TRUE(UIEventDriver::touchUp(CGPointMake(50, 135)));
  EXPECT_EQ(taps->heard.back(), "result " + std::to_string(NSTextCheckingTypePhoneNumber));
  // Released elsewhere: nothing.
  ASSERT_TRUE(UIEventDriver::touchDown(onLink));
  ASSERT_TRUE(UIEventDriver::touchUp(CGPointMake(190, 130)));
  EXPECT_EQ(taps->heard.size(), 2u);
  EXPECT_EQ(label->activeLink(), nullptr);
}

TEST_F(AttributedLabelTest, MiddleTruncationPutsTheEllipsisInsideTheLine) {
  label->setNumberOfLines(1);
  label->setLineBreakMode(UILineBreakModeMiddleTruncation);
  label->setText("abcdefghijklmnopqrstuvwxyz0123456789");
  std::vector<std::string> texts;
  for (const auto& record : drawn()) {
    if (record.op == "drawText") texts.push_back(record.detail);
  }
  ASSERT_EQ(texts.size(), 1u);
  auto ellipsis = texts[0].find("…");
  ASSERT_NE(ellipsis, std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find("abcdefg"), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find("789"), std::string::npos) << texts[0];
}

TEST_F(AttributedLabelTest, StruckRunsAreStruckInTheirColourWithTheLabelFontsThickness) {
  label->setText("abcdef", [](NSAttributedString text) {
    text.addAttribute(ULTStrikeOutAttribute, Value(true), NSMakeRange(2, 2));
    text.addAttribute(kCTForegroundColorAttributeName, Value(UIColor::redColor()),
                      NSMakeRange(2, 2));
    return text;
  });
  std::vector<std::string> strokes;
  for (const auto& record : drawn()) {
    if (record.op == "strokeLineSegments" || record.op == "strokePath") {
      strokes.push_back(record.description());
    }
  }
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_NE(strokes[0].find("(20 "), std::string::npos) << strokes[0];
}

TEST_F(AttributedLabelTest, AnEqualTextSetTwiceRebuildsNothing) {
  label->setText("abc");
  auto setter = label->framesetter();
  label->setAttributedText(NSAttributedString(label->attributedText()));
  EXPECT_EQ(label->framesetter(), setter);
  label->setTextColorWithRange(UIColor::redColor(), NSMakeRange(1, 100));
  EXPECT_NE(label->framesetter(), setter);
  EXPECT_TRUE(label->attributedText()
                  .attributeAtIndex(kCTForegroundColorAttributeName, 2)
                  .isEqual(Value(UIColor::redColor())));
}

// The texts drawn, each with its top-left corner and font size: "<x>,<y> <size> <text>".
std::vector<std::string> drawnTexts(const std::vector<CGDrawingRecord>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) {
    if (r.op != "drawText") continue;
    // "\"<text>\" font=<name> <size> ..."
    size_t font = r.detail.rfind("\" font=");
    std::string text = r.detail.substr(1, font - 1);
    size_t name = font + 7, size = r.detail.find(' ', name) + 1;
    std::string points = r.detail.substr(size, r.detail.find(' ', size) - size);
    // Whole thousandths: a sum's last bit of rounding is no place of its own.
    auto shown = [](CGFloat v) { return std::round(v * 1000) / 1000 + 0.0; };
    char at[32];
    std::snprintf(at, sizeof at, "%g,%g ", shown(r.rect.origin.x), shown(r.rect.origin.y));
    out.push_back(at + points + " " + text);
  }
  return out;
}

TEST_F(AttributedLabelTest, LinesAreSpacedAndEachParagraphsFirstLineIsIndented) {
  label->setFrame(CGRectMake(0, 100, 200, 200));
  label->setNumberOfLines(0);
  label->setLeading(6);
  label->setLineHeightMultiple(1.5);
  label->setFirstLineIndent(30);
  label->setText("aaaa bbbb cccc dddd\nee");
  // Lines 24 × 1.5 = 36 high, 6 apart, the glyphs at the bottom of each (12 below its top);
  // the first line of each paragraph 30 in, and so 170 wide.
  EXPECT_EQ(drawnTexts(drawn()),
            (std::vector<std::string>{"30,12 20 aaaa bbbb cccc ", "0,54 20 dddd", "30,96 20 ee"}));
  EXPECT_EQ(label->sizeThatFits(CGSizeMake(200, 0)), CGSizeMake(170, 3 * 36 + 2 * 6));
  // Touches find the characters where they are drawn, and nothing in the indent.
  EXPECT_EQ(label->characterIndexAtPoint(CGPointMake(34, 20)), 0u);
  EXPECT_EQ(label->characterIndexAtPoint(CGPointMake(4, 20)), NSNotFound);
  EXPECT_EQ(label->characterIndexAtPoint(CGPointMake(4, 62)), 15u);
  // Two lines at most: the text rectangle is still the whole text's, and the two lines stand
  // where they stand in it, centred or not.
  label->setNumberOfLines(2);
  EXPECT_EQ(label->textRectForBounds(label->bounds(), 2).size.height, 3 * 36 + 2 * 6);
  EXPECT_EQ(drawnTexts(drawn()),
            (std::vector<std::string>{"30,12 20 aaaa bbbb cccc ", "0,54 20 dddd…"}));
  label->setVerticalAlignment(0);
  EXPECT_EQ(label->textRectForBounds(label->bounds(), 2).origin.y, (200 - 120) / 2);
  EXPECT_EQ(drawnTexts(drawn()),
            (std::vector<std::string>{"30,52 20 aaaa bbbb cccc ", "0,94 20 dddd…"}));
}

// A text cut at its last drawn line: at the end, that line's own text with "…" after it, each
// part in its own colour and the "…" in the colour where the line ends; a one-line label cut at
// the start or in the middle shows the text's own end, not the line's.
TEST_F(AttributedLabelTest, ACutLastLineKeepsItsColoursAndATokenInTheColourWhereItEnds) {
  auto red = UIColor::redColor(), blue = UIColor::blueColor();
  label->setNumberOfLines(2);
  label->setLineBreakMode(UILineBreakModeTailTruncation);
  // Lines of 20 characters, 10 points each: the second line "eeee ffff gggg hhhh " with "ffff"
  // red and "hhhh " blue; more text after it.
  label->setText("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj", [&](NSAttributedString t) {
    t.addAttribute(kCTForegroundColorAttributeName, Value(red), NSMakeRange(25, 4));
    t.addAttribute(kCTForegroundColorAttributeName, Value(blue), NSMakeRange(35, 5));
    return t;
  });
  EXPECT_EQ(drawnTexts(drawn()),
            (std::vector<std::string>{"0,0 20 aaaa bbbb cccc dddd ", "0,24 20 eeee ",
                                      "50,24 20 ffff", "90,24 20  gggg ", "150,24 20 hhhh…"}));
  std::vector<std::string> colours;
  for (const auto& r : drawn())
    if (r.op == "drawText") colours.push_back(r.detail.substr(r.detail.rfind(" rgba")));
  const std::string black = " rgba(0 0 0 1)", redText = " rgba(1 0 0 1)",
                    blueText = " rgba(0 0 1 1)";
  EXPECT_EQ(colours, (std::vector<std::string>{black, black, redText, black, blueText}));

  // One line cut at the start: the end of the whole text.
  label->setNumberOfLines(1);
  label->setLineBreakMode(UILineBreakModeHeadTruncation);
  label->setText("abcdefghijklmnopqrstuvwxyz0123456789");
  auto texts = drawnTexts(drawn());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "0,0 20 …rstuvwxyz0123456789");
}

TEST_F(AttributedLabelTest, ALabelTooNarrowShrinksItsTextToFitAsItDraws) {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";  // 360 wide at 20
  struct Case {
    const char* name;
    long lines;
    CGFloat minimum;
    std::string text;
    std::vector<std::string> drawn;
  } cases[] = {
      // 200 / 360 of 20 is 11.1: 11 points, 198 wide.
      {"one line", 1, 8, alphabet, {"0,0 11 " + alphabet}},
      // Never below the minimum: at 14 the text is still too wide and is cut.
      {"the minimum", 1, 14, alphabet, {"0,0 14 abcdefghijklmnopqrstuvwxyz0…"}},
      {"a text that fits", 1, 8, "abcdefghij", {"0,0 20 abcdefghij"}},
      // Two word-wrapped lines: 390 × 1.1557 against 400 gives 17 points.
      {"two lines",
       2,
       8,
       "aaaa bbbb cccc dddd eeee ffff gggg hhhh",
       {"0,0 17 aaaa bbbb cccc dddd ", "0,21 17 eeee ffff gggg hhhh"}},
      // 340 × 1.1557 is below 400: as it is.
      {"two lines that fit",
       2,
       8,
       "aaaa bbbb cccc dddd eeee ffff ggg",
       {"0,0 20 aaaa bbbb cccc dddd ", "0,24 20 eeee ffff ggg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    label->setNumberOfLines(c.lines);
    label->setLineBreakMode(c.lines == 1 ? UILineBreakModeTailTruncation : UILineBreakModeWordWrap);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(c.minimum);
    label->setText(c.text);
    EXPECT_EQ(drawnTexts(drawn()), c.drawn);
    // The label keeps its own text and font.
    EXPECT_EQ(label->attributedText().string(), c.text);
    EXPECT_EQ(label->attributedText().attributeAtIndex(kCTFontAttributeName, 0).object<UIFont>(),
              label->font());
  }
  // Without the switch nothing shrinks.
  label->setNumberOfLines(1);
  label->setLineBreakMode(UILineBreakModeTailTruncation);
  label->setAdjustsFontSizeToFitWidth(false);
  label->setText(alphabet);
  EXPECT_EQ(drawnTexts(drawn()), (std::vector<std::string>{"0,0 20 abcdefghijklmnopqrs…"}));
}

}  // namespace
