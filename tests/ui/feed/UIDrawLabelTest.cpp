// The thumbnail text label: the block beside the picture on either side, the height with the
// text continued below, the row height without a view, the fitting length in UTF-16 units,
// the link-type string, and what it draws where.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "CoreGraphics/CGContext.h"
#include "CoreText/FixedMetricsTextMeasurer.h"
#include "CoreText/TextScan.h"
#include "Foundation/NSString.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "support/SourceTree.h"
#include "ui/feed/UIDrawLabel.h"

namespace {

std::shared_ptr<UIDrawLabel> label(std::string text, int drawType, CGFloat width = 290) {
  auto l = std::make_shared<UIDrawLabel>(CGRectMake(0, 30, width, 100));
  l->setText(std::move(text));
  l->setFont(UIFont::systemFontOfSize(15));
  l->setDrawType(drawType);
  l->setImgSize(CGSizeMake(50, 50));
  return l;
}

std::string repeated(std::string_view piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

TEST(UIDrawLabelTest, AShortTextBesideAPictureOnTheRightStartsAtZeroAndIsTheWidthLess65) {
  auto l = label("hi", UIDrawLabel::kPictureRight);
  EXPECT_EQ(l->startx(), 0);
  EXPECT_EQ(l->drawW(), 225);
  EXPECT_EQ(l->drawH(), 57.5);
  EXPECT_EQ(l->firstLen(), 2u);
  EXPECT_EQ(l->textLenth(), 2u);
  EXPECT_EQ(l->subDrawSize().height, 0);
  EXPECT_EQ(l->getContentHeight(), 57.5);
  EXPECT_EQ(l->frame(), CGRectMake(0, 30, 290, 57.5));  // origin and width kept
  EXPECT_EQ(l->imgStart().y, l->starty());
}

TEST(UIDrawLabelTest, WithThePictureAtTheLeftTheTextStartsAfterPictureAndGap) {
  auto l = label("hi", UIDrawLabel::kPictureLeft);
  EXPECT_EQ(l->startx(), 65);
  EXPECT_EQ(l->drawW(), 225);
  EXPECT_EQ(l->getContentHeight(), 57.5);

  l->setOffset(10);
  l->setImgSize(CGSizeMake(40, 40));
  EXPECT_EQ(l->startx(), 50);
  EXPECT_EQ(l->drawW(), 240);
  EXPECT_EQ(l->drawH(), 45);
}

TEST(UIDrawLabelTest, APlainLabelHasNoLayout) {
  auto l = label("hi", UIDrawLabel::kPlain);
  EXPECT_EQ(l->drawW(), 0);
  EXPECT_EQ(l->firstLen(), 0u);
  EXPECT_EQ(l->getContentHeight(), 0);
}

TEST(UIDrawLabelTest, ALongTextGoesOnBelowThePictureAtFullWidth) {
  auto font = UIFont::systemFontOfSize(15);
  std::string text = repeated("母婴行业上半年增速放缓，细分品类分化明显。", 8);
  auto l = label(text, UIDrawLabel::kPictureLeft);
  ASSERT_GT(l->firstLen(), 0u);
  ASSERT_LT(l->firstLen(), l->textLenth());
  std::string head = substringToIndex(text, l->firstLen());
  std::string rest = substringFromIndex(text, l->firstLen());
  // The part beside the picture fits its block (with the 5-point slack)...
  EXPECT_LE(sizeWithFont(head, font, CGSizeMake(225, 10000)).height, 57.5 + 5);
  // ...and the rest is measured at the full width.
  CGFloat below = sizeWithFont(rest, font, CGSizeMake(290, 10000)).height;
  EXPECT_EQ(l->subDrawSize().height, below);
  EXPECT_EQ(l->getContentHeight(), 57.5 + below);
  // The class method gives the same height without a view.
  EXPECT_EQ(UIDrawLabel::getContentHeightByText(text, 290, font), 57.5 + below);
}

TEST(UIDrawLabelTest, TheRowHeightOfATextThatFitsBesideThePictureIs57AndAHalf) {
  auto font = UIFont::systemFontOfSize(15);
  EXPECT_EQ(UIDrawLabel::getContentHeightByText("hi", 290, font), 57.5);
  EXPECT_EQ(UIDrawLabel::getContentHeightByText("", 290, font), 57.5);
}

TEST(UIDrawLabelTest, FittingLengthsCountUTF16UnitsAndNeverSplitAPair) {
  auto font = UIFont::systemFontOfSize(15);
  std::string text = repeated("好😀", 80);  // each piece is 3 units
  EXPECT_EQ(UIDrawLabel::getLenByStr("hi", CGSizeMake(225, 57.5), font), 2u);
  size_t n = UIDrawLabel::getLenByStr(text, CGSizeMake(225, 57.5), font);
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, utf16Length(text));
  std::string head = substringToIndex(text, n);
  EXPECT_EQ(utf16Length(head), n);
  EXPECT_EQ(head.find("\xEF\xBF\xBD"), std::string::npos);  // no U+FFFD from a cut pair
  EXPECT_EQ(utf16Length(substringFromIndex(text, n)) + n, utf16Length(text));
}

// A text is fitted once while its row is on the page; what is found holds only for the measurer
// that found it.
TEST(UIDrawLabelTest, AFittingLengthIsFoundAgainWithAnotherMeasurerOrBox) {
  auto font = UIFont::systemFontOfSize(15);
  std::string text = repeated("母婴行业上半年增速放缓，细分品类分化明显。", 4);
  const CGSize box = CGSizeMake(225, 57.5);
  const size_t pango = UIDrawLabel::getLenByStr(text, box, font);
  EXPECT_EQ(UIDrawLabel::getLenByStr(text, box, font), pango);
  // Fixed metrics: 15 points an ideograph, 18-point lines, so 15 characters a line and three
  // lines fit 57.5 + 5 points.
  TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>());
  EXPECT_EQ(UIDrawLabel::getLenByStr(text, box, font), 45u);
  EXPECT_EQ(UIDrawLabel::getLenByStr(text, CGSizeMake(150, 57.5), font),
            27u);  // no line opens with "。"
  TextMeasurer::setCurrent(nullptr);
  EXPECT_EQ(UIDrawLabel::getLenByStr(text, box, font), pango);
}

// The fitting search as written, each head laid out on its own: what the label's search, which
// counts the heads from the text's one layout, must find for every text.
size_t fittingLengthHeadByHead(std::string_view text, CGSize size,
                               const std::shared_ptr<UIFont>& font, UILineBreakMode mode) {
  auto height = [&](std::string_view s) {
    return sizeWithFont(s, font, CGSizeMake(size.width, 10000), mode).height;
  };
  const size_t length = utf16Length(text);
  if (text.empty() || height(text) <= size.height) return length;
  const CGFloat leading = font->leading();
  const size_t lines = size_t(std::floor(size.height / leading));
  const CGFloat oneLine = sizeWithFont(text, font, CGSizeMake(10000, leading), mode).width;
  size_t estimate = length;
  if (oneLine > 0)
    estimate = std::min(length, lines * size_t(std::floor(size.width * CGFloat(length) / oneLine)));
  for (long n = long(estimate); n >= 1; n -= 3) {
    std::string head = substringToIndex(text, size_t(n));
    if (height(head) > size.height + UIDrawLabel::kFitSlack) continue;
    // Moved back off a place where the rest may not start a line, as the label does.
    const size_t cut = utf16Length(head);
    const std::vector<bool> mayStart = textscan::lineStarts(text, true);
    std::vector<size_t> units;  // before each character
    for (size_t i = 0, u = 0; i < text.size(); i += textscan::decode(text, i).length) {
      units.push_back(u);
      u += textscan::decode(text, i).cp >= 0x10000 ? 2 : 1;
    }
    const size_t at = size_t(std::find(units.begin(), units.end(), cut) - units.begin());
    if (at == units.size() || mayStart[at]) return cut;
    for (size_t j = at; j-- > 1;)
      if (mayStart[j]) return units[j];
    return cut;
  }
  return estimate;
}

// The demo pages' texts and texts no one here wrote the app for.
std::vector<std::string> fittingTexts() {
  std::vector<std::string> texts;
  std::ifstream in(testsupport::inSourceTree("server/data/statuses.json"));
  std::stringstream json;
  json << in.rdbuf();
  Value statuses = objectFromJSONString(json.str());
  for (size_t i = 0; i < statuses.count(); ++i) {
    const Value text = statuses[i]["text"];
    texts.emplace_back(text.string());
  }
  for (const char* hostile :
       {"Infant formula makers face a tougher registration regime from next year, with fewer "
        "brands per factory and stricter checks on imported base powder.",
        "上半年母婴零售额同比增长12.6%，其中线上渠道占比达到38.5%；Q2 revenue ¥3.50亿 (up 21% "
        "YoY) 😀👍🏽 详见 http://example.invalid/report?id=12345 的全文。",
        "Antidisestablishmentarianism-and-supercalifragilisticexpialidocious-words-run-long 短句。",
        "第一段\n第二段 with words\r\nthird paragraph\rfourth\n\nafter an empty one\n",
        "👨‍👩‍👧‍👦家庭🇨🇳旗帜 café naïve ﬁnance «quotes» “curly” "
        "「括号」（注）😀😀😀😀😀😀😀😀😀😀😀😀😀😀",
        "bad \xFF\xFE bytes \xC3 in the middle of a text that is long enough to be cut beside "
        "the picture and go on below it at the full width of the row"})
    texts.push_back(hostile);
  return texts;
}

TEST(UIDrawLabelTest, FittingLengthsAndRowHeightsAreThoseOfTheSearchHeadByHead) {
  const std::vector<std::string> texts = fittingTexts();
  ASSERT_GT(texts.size(), 100u);
  for (const auto& font : {UIFont::systemFontOfSize(15), UIFont::boldSystemFontOfSize(17),
                           UIFont::systemFontOfSize(12)})
    for (CGFloat width : {245.0, 290.0, 200.0})
      for (UILineBreakMode mode :
           {UILineBreakModeWordWrap, UILineBreakModeCharacterWrap, UILineBreakModeTailTruncation}) {
        for (const std::string& text : texts) {
          SCOPED_TRACE(testing::Message() << "width " << width << " mode " << int(mode) << " size "
                                          << font->pointSize() << " text " << text);
          const CGSize beside = CGSizeMake(width - 65, 57.5);
          const size_t expected = fittingLengthHeadByHead(text, beside, font, mode);
          EXPECT_EQ(UIDrawLabel::getLenByStr(text, beside, font, mode), expected);
          if (mode != UILineBreakModeWordWrap) continue;
          const std::string rest = substringFromIndex(text, expected);
          const CGFloat height =
              rest.empty() ? 57.5
                           : 57.5 + sizeWithFont(rest, font, CGSizeMake(width, 10000)).height;
          EXPECT_EQ(UIDrawLabel::getContentHeightByText(text, width, font), height);
        }
      }
}

TEST(UIDrawLabelTest, TheTextBelowThePictureNeverStartsWithAStopOrInsideANumber) {
  auto font = UIFont::systemFontOfSize(15);
  const CGSize beside = CGSizeMake(225, 57.5);
  // Whatever the text before it, the cut beside the picture never leaves the rest starting
  // with what may not start a line.
  for (const std::string end : {"。其余企业将在下一轮评价中公布。", "12.6%，其余稍后公布。"}) {
    for (int n = 20; n <= 50; ++n) {
      std::string text = repeated("评", n) + end;
      size_t cut = UIDrawLabel::getLenByStr(text, beside, font, UILineBreakModeCharacterWrap);
      std::string rest = substringFromIndex(text, cut);
      std::string head = substringToIndex(text, cut);
      SCOPED_TRACE(head + " | " + rest);
      EXPECT_FALSE(rest.starts_with("。") || rest.starts_with("，") || rest.starts_with("%"));
      EXPECT_FALSE(head.ends_with("1") || head.ends_with("12") || head.ends_with("12."));
    }
  }
}

TEST(UIDrawLabelTest, TheLinkTypeStringSetsBothNumbersOnlyWhenWellFormed) {
  struct Case {
    const char* types;
    int link, web;
  } cases[] = {
      {"2-5", 2, 5}, {"3-", 0, 0},    {"-3", 0, 0},  {"", 0, 0},
      {"7", 0, 0},   {"1-2-3", 1, 2}, {"x-4", 0, 4},
  };
  for (const auto& c : cases) {
    UIDrawLabel l(CGRectMake(0, 0, 290, 100));
    l.setHttpLinkTypes(c.types);
    EXPECT_EQ(l.linkShowType(), c.link) << c.types;
    EXPECT_EQ(l.webShowType(), c.web) << c.types;
  }
}

TEST(UIDrawLabelTest, ItDrawsTheFirstPartBesideThePictureAndTheRestBelow) {
  std::string text = repeated("母婴行业上半年增速放缓，细分品类分化明显。", 8);
  auto l = label(text, UIDrawLabel::kPictureRight);
  CGFloat height = l->getContentHeight();
  auto ctx = CGContext::createRecording(CGSizeMake(290, height));
  UIGraphicsPushContext(ctx);
  l->drawRect(l->bounds());
  UIGraphicsPopContext();
  std::vector<CGDrawingRecord> texts;
  for (const auto& r : ctx->records())
    if (r.op == "drawText") texts.push_back(r);
  ASSERT_EQ(texts.size(), 2u) << ctx->recordsText();
  EXPECT_EQ(texts[0].rect.origin.x, 0);
  EXPECT_LE(CGRectGetMaxX(texts[0].rect), 225);
  EXPECT_LE(CGRectGetMaxY(texts[0].rect), 57.5);
  EXPECT_GE(texts[1].rect.origin.y, 57.5);
  EXPECT_NE(texts[0].detail.find(substringToIndex(text, 4)), std::string::npos);
}

}  // namespace
