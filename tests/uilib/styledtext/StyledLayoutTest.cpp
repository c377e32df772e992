// The layout with fixed metrics (a 20-point font: 10 points a Latin character, runs 21 high on
// lines 24 high, so that on a line of two or more runs each moves down by 3 to the line's
// baseline): alignment, over-wide words, floats, wide images, links across lines, baselines,
// and texts with no font of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreGraphics/CGBitmapContext.h"
#include "StyledTextSupport.h"
#include "UIKit/UIGraphics.h"
#include "uilib/styledtext/ULStyledLayout.h"
#include "uilib/styledtext/ULStyledText.h"
#include "uilib/styledtext/ULStyledTextParser.h"

namespace {

// Every laidOut text and the wide-image layout take this font, so the widths and line heights in
// the expected strings follow the fixed metrics.
std::shared_ptr<UIFont> font20() {
  return UIFont::systemFontOfSize(20);
}

// Sets font, width and alignment before one layoutIfNeeded, so tests read frames that are already
// placed. Alignment 0 is the default; the tests use 1 to centre and 2 to align right. If parsing
// gives no text, it records a nonfatal failure naming the markup and returns null, so a caller
// must check before dereferencing.
std::shared_ptr<ULStyledText> laidOut(const std::string& markup, CGFloat width,
                                      long alignment = 0) {
  auto text = ULStyledText::textFromXHTML(markup);
  EXPECT_NE(text, nullptr) << markup;
  if (!text) return nullptr;
  text->setFont(font20());
  text->setWidth(width);
  text->setTextAlignment(alignment);
  text->layoutIfNeeded();
  return text;
}

// The text frames of the tree, in order, as "text@x,y".
std::vector<std::string> runs(const std::shared_ptr<ULStyledFrame>& first) {
  std::vector<std::string> out;
  for (auto frame = first; frame; frame = frame->nextFrame()) {
    // Text frames add an entry. Box frames are walked recursively, so their children's runs appear
    // where the box sits. A frame of any other kind adds nothing.
    if (auto text = std::dynamic_pointer_cast<ULStyledTextFrame>(frame)) {
      char where[64];
      // %g prints whole coordinates with no decimal point, so an x of 100.0 reads "@100".
      snprintf(where, sizeof where, "@%g,%g", frame->x(), frame->y());
      out.push_back(text->text() + where);
    } else if (auto box = std::dynamic_pointer_cast<ULStyledBoxFrame>(frame)) {
      auto inner = runs(box->firstChildFrame());
      out.insert(out.end(), inner.begin(), inner.end());
    }
  }
  return out;
}

// There is no markup, so the wrapped text stays in one frame. Its 90 width is the nine characters
// of "aaaa bbbb" at 10 each, and its 48 height is two lines of 24.
TEST_F(StyledTextTest, ASinglePlainTextIsOneWrappedFrame) {
  auto text = laidOut("aaaa bbbb cccc", 100);
  auto frame = std::dynamic_pointer_cast<ULStyledTextFrame>(text->rootFrame());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->nextFrame(), nullptr);
  EXPECT_EQ(frame->text(), "aaaa bbbb cccc");
  EXPECT_TRUE(CGRectEqualToRect(frame->bounds(), CGRectMake(0, 0, 90, 48)));
  EXPECT_EQ(text->height(), 48);
}

// Each run is 50 wide, so 100 of the 300 is used and 200 is left. Centring adds half of that,
// giving x 100 and 150. Right alignment adds all of it, giving 200 and 250. Each line holds two
// runs, so each y is 3. The second check reads the frames right after setTextAlignment, with no
// layoutIfNeeded call.
TEST_F(StyledTextTest, CentredLinesMoveRightByHalfWhatIsLeft) {
  auto text = laidOut("<b>aaaaa</b>bbbbb", 300, 1);
  EXPECT_EQ(runs(text->rootFrame()), (std::vector<std::string>{"aaaaa@100,3", "bbbbb@150,3"}));
  text->setTextAlignment(2);
  EXPECT_EQ(runs(text->rootFrame()), (std::vector<std::string>{"aaaaa@200,3", "bbbbb@250,3"}));
}

TEST_F(StyledTextTest, WordsWrapWholeAndAWordWiderThanTheLineSplitsBetweenCharacters) {
  auto text = laidOut("aaaa bbbb <b>cccccccccccccccccccccccc</b>", 100);
  EXPECT_EQ(runs(text->rootFrame()), (std::vector<std::string>{"aaaa bbbb @0,0", "cccccccccc@0,24",
                                                               "cccccccccc@0,48", "cccc@0,72"}));
  // The bold bbbbb would end at 130, past 100, so the whole word moves to the second line. There,
  // " x" follows it at 50, and the two runs on that line move down 3, to 27.
  auto moved = laidOut("aaaaaaa <b>bbbbb</b> x", 100);
  EXPECT_EQ(runs(moved->rootFrame()),
            (std::vector<std::string>{"aaaaaaa @0,0", "bbbbb@0,27", " x@50,27"}));
}

// The line tops at 0 and 24 are above the image's bottom at 30, so those lines start at x 50 with
// 100 points free. The line at 48 is past the image and gets the full 150, which exactly fits the
// 15 characters of "eeee ffff gggg ".
TEST_F(StyledTextTest, AFloatingImageShiftsLinesUntilTheTextPassesItsBottom) {
  auto text = laidOut(
      "<img class=\"floatLeft\" width=\"50\" height=\"30\"/>"
      "aaaa bbbb cccc dddd eeee ffff gggg <b>h</b>",
      150);
  auto image = std::dynamic_pointer_cast<ULStyledImageFrame>(text->rootFrame());
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(CGRectEqualToRect(image->bounds(), CGRectMake(0, 0, 50, 30)));
  EXPECT_EQ(runs(text->rootFrame()),
            (std::vector<std::string>{"aaaa bbbb @50,3", "cccc dddd @50,24", "eeee ffff gggg @0,48",
                                      "h@0,72"}));
}

// Builds a ULStyledLayout directly from the parsed root node, without ULStyledText's own layout.
// Both the layout's width and its root frame's width grow from the 300 set to the image's 400.
TEST_F(StyledTextTest, AnImageWiderThanTheTextWidensTheLayoutOnAnEmptyLine) {
  auto text = ULStyledText::textFromXHTML("<img width=\"400\" height=\"10\"/>x");
  ULStyledLayout layout(text->rootNode());
  layout.setFont(font20());
  layout.setWidth(300);
  layout.layout(text->rootNode());
  EXPECT_EQ(layout.width(), 400);
  EXPECT_EQ(layout.rootFrame()->width(), 400);
}

TEST_F(StyledTextTest, ALinkAcrossTwoLinesHasTwoLinkedInlineFrames) {
  // "aaaa " puts the link at x 50. "bbbb " fills the line to 100, and "cccc" starts the next line
  // at 0 with a width of 40.
  auto text = laidOut("aaaa <a href=\"zept-demo://item/7\">bbbb cccc</a> dddd", 100);
  auto link = std::dynamic_pointer_cast<ULStyledLinkNode>(text->rootNode()->nextSibling());
  ASSERT_NE(link, nullptr);
  auto first = std::dynamic_pointer_cast<ULStyledInlineFrame>(text->getFrameForNode(link));
  ASSERT_NE(first, nullptr);
  auto second = first->inlineNextFrame();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->inlinePreviousFrame(), first);
  EXPECT_EQ(second->element(), link);
  EXPECT_EQ(second->inlineNextFrame(), nullptr);
  EXPECT_EQ(first->x(), 50);
  EXPECT_EQ(first->width(), 50);
  EXPECT_EQ(second->x(), 0);
  EXPECT_EQ(second->width(), 40);
  EXPECT_GT(second->y(), first->y());
  // Touching either piece finds that piece; plain text lies in no box.
  EXPECT_EQ(text->hitTest(CGPointMake(60, 10)), first);
  EXPECT_EQ(text->hitTest(CGPointMake(10, second->y() + 5)), second);
  // (10, 10) falls on the plain "aaaa", so hitTest finds no frame there.
  EXPECT_EQ(text->hitTest(CGPointMake(10, 10)), nullptr);
}

TEST_F(StyledTextTest, ALinkThatStartsALineAndEndsTheTextCanStillBeTouched) {
  auto text = laidOut("aaaa <a href=\"zept-demo://item/7\">bbbb cccc</a>", 100);
  auto link = std::dynamic_pointer_cast<ULStyledLinkNode>(text->rootNode()->nextSibling());
  auto first = std::dynamic_pointer_cast<ULStyledInlineFrame>(text->getFrameForNode(link));
  ASSERT_NE(first, nullptr);
  auto second = first->inlineNextFrame();
  ASSERT_NE(second, nullptr);
  // The second piece is as tall as its 24-point line and starts at y 24, so a touch at y 30 lands
  // inside it.
  EXPECT_TRUE(CGRectEqualToRect(second->bounds(), CGRectMake(0, 24, 40, 24)));
  EXPECT_EQ(text->hitTest(CGPointMake(10, 30)), second);
}

TEST_F(StyledTextTest, RunsOfTwoSizesShareABaseline) {
  // A 12-point run (13 high) beside an 18-point span on a line 22 high: the small run moves
  // down by 22 − 13 − (−2.4 − −3.6).
  auto text = ULStyledText::textFromXHTML("x<span class=\"bigText\">y</span>");
  text->setFont(UIFont::systemFontOfSize(12));
  text->setWidth(300);
  auto small = text->rootFrame();
  auto span = std::dynamic_pointer_cast<ULStyledInlineFrame>(small->nextFrame());
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(span->font()->pointSize(), 18);
  // 22 − 13 = 9, and the two negative terms differ by 1.2, leaving 7.8. The result comes from
  // floating-point arithmetic, so the check uses EXPECT_NEAR. No layoutIfNeeded call precedes this
  // read.
  EXPECT_NEAR(small->y(), 7.8, 1e-9);
  EXPECT_EQ(span->y(), 0);
  EXPECT_EQ(span->height(), 22);
}

TEST_F(StyledTextTest, ATextWithoutAFontMeasuresItsRunsInTheStyleSheetsFont) {
  // No setFont call is made. The style sheet's font sets no exact numbers, so the test only checks
  // for a font that is not null and sizes above zero.
  auto text = ULStyledText::textFromXHTML("a<b>b</b>c");
  text->setWidth(300);
  auto frame = std::dynamic_pointer_cast<ULStyledTextFrame>(text->rootFrame());
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->font(), nullptr);
  EXPECT_GT(frame->width(), 0);
  EXPECT_GT(text->height(), 0);
}

TEST_F(StyledTextTest, AMegabyteOfMarkupWithAHundredThousandRunsLaysOutDrawsAndFrees) {
  std::string markup;
  // Each repeat is 18 characters and makes one bold run and one plain run. 50,000 repeats give
  // 900,000 characters and 100,000 runs.
  for (int i = 0; i < 50000; ++i) markup += "<b>xx</b>yyyyyyyy ";
  ASSERT_GE(markup.size(), 900000u);
  auto text = ULStyledText::textFromXHTML(markup);
  ASSERT_NE(text, nullptr);
  text->setFont(font20());
  text->setWidth(300);
  EXPECT_GT(text->height(), 0);
  // Only the top 300 × 200 is drawn, in a context that is ended before the hit test.
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(300, 200), false, 1);
  text->drawAtPoint(CGPointMake(0, 0));
  UIGraphicsEndImageContext();
  // The last line is plain text with no box, so hitTest finds nothing there.
  EXPECT_EQ(text->hitTest(CGPointMake(5, text->height() - 5)), nullptr);
  // Frees the whole tree while the test is still running, so a crash while freeing fails this
  // test.
  text.reset();
}

// Markup nested deeper than any text needs (a hundred thousand bold tags, as hostile markup could
// be) lays out without running out of stack: past the parser's depth its tags make no node,
// their text joins the deepest element, and their end tags close nothing the parser opened.
TEST_F(StyledTextTest, MarkupNestedAHundredThousandDeepLaysOutWithItsTextInPlace) {
  const size_t deep = 100000;
  std::string markup;
  for (size_t i = 0; i < deep; ++i) markup += "<b>";
  markup += "deep";
  for (size_t i = 0; i < deep; ++i) markup += "</b>";
  markup += " after";
  auto text = laidOut(markup, 300);
  ASSERT_NE(text, nullptr);
  size_t depth = 0;
  auto node = text->rootNode();
  // Counts elements by following first children from the root. The count stops at kMaxDepth
  // however many tags the markup opened.
  while (auto element = std::dynamic_pointer_cast<ULStyledElement>(node)) {
    ++depth;
    node = element->firstChild();
  }
  EXPECT_EQ(depth, ULStyledTextParser::kMaxDepth);
  // "deep" is 40 wide, so " after" starts at 40. Both runs share one line, which moves them down
  // 3.
  EXPECT_EQ(runs(text->rootFrame()), (std::vector<std::string>{"deep@0,3", " after@40,3"}));
}

}  // namespace
