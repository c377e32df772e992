// The attributed label: links found at their last character and not past it, the first of
// overlapping links winning, a tap reported to the delegate by the link's kind, the pressed
// link's highlight, middle truncation, strike-out, and a text set twice rebuilding nothing.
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
    UIApplicationDriver::reset();
    TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>());
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    label = std::make_shared<ATAttributedLabel>(CGRectMake(0, 100, 200, 60));
    label->setFont(UIFont::systemFontOfSize(20));
    label->setVerticalAlignment(1);
    label->setDelegate(taps);
    window->addSubview(label);
  }
  void TearDown() override {
    TextMeasurer::setCurrent(nullptr);
    UIApplicationDriver::reset();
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

}  // namespace
