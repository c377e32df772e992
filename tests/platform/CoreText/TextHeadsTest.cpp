// The heads of a text counted from its one layout: every head's lines as a layout of the head
// alone counts them, in both backends, for every width, mode and font of the table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreText/FixedMetricsTextMeasurer.h"
#include "CoreText/PangoTextMeasurer.h"
#include "CoreText/TextMeasurer.h"
#include "CoreText/TextScan.h"
#include "TextTestSupport.h"

namespace {

// Texts of the kinds the app shows: news in Chinese, English, both mixed with numbers and
// emoji, words longer than a line, paragraphs of every line break, spaces at breaks.
const std::vector<std::string>& headTexts() {
  static const std::vector<std::string> texts = {
      "禾苗乳业内蒙古新工厂今天正式投产！从牧场到工厂全程可追溯，为中国宝宝做一罐好奶粉。",
      "Infant formula makers face a tougher registration regime from next year, with fewer "
      "brands per factory and stricter checks on imported base powder.",
      "上半年母婴零售额同比增长12.6%，其中线上渠道占比达到38.5%；Q2 revenue ¥3.50亿 "
      "(up 21% YoY) 😀👍🏽 详见 http://example.invalid/report?id=12345",
      "Antidisestablishmentarianism-and-supercalifragilisticexpialidocious-words-run-long "
      "短句。",
      "第一段\n第二段 with words\r\nthird paragraph\rfourth\xE2\x80\xA8"
      "fifth\n\nafter an "
      "empty one\n",
      "spaces   at   the   breaks      of      lines      hang      past      the      edge  ",
      "👨‍👩‍👧‍👦家庭🇨🇳旗帜e\xCC\x81t\xC3\xA9 café naïve ﬁnance «quotes» "
      "“curly” "
      "「括号」（注）",
      repeated("母婴行业上半年增速放缓，细分品类分化明显。", 6),
  };
  return texts;
}

// The character boundaries of a text, its end included.
std::vector<size_t> boundaries(std::string_view text) {
  std::vector<size_t> out;
  for (size_t i = 0; i < text.size(); i += textscan::decode(text, i).length) out.push_back(i);
  out.push_back(text.size());
  return out;
}

// Returns how many heads were cut inside a cluster.
size_t expectHeadsAsLaidOutAlone(TextMeasurer& measurer) {
  size_t insideClusters = 0;
  const TextFont fonts[] = {{"Helvetica", 15, false, false}, {"Helvetica", 17, true, false}};
  for (const std::string& text : headTexts())
    for (const TextFont& font : fonts)
      for (CGFloat width : {40.0, 137.0, 225.0, 290.0})
        for (CTLineBreakMode mode : {kCTLineBreakByWordWrapping, kCTLineBreakByCharWrapping}) {
          auto heads = measurer.heads(text, font, width, mode);
          EXPECT_TRUE(heads);
          if (!heads) continue;
          for (size_t bytes : boundaries(text)) {
            const std::string_view head = std::string_view(text).substr(0, bytes);
            SCOPED_TRACE(testing::Message()
                         << "width " << width << " mode " << int(mode) << " size " << font.pointSize
                         << " head \"" << head << "\"");
            const size_t alone = measurer.layout(head, font, {width, 0}, mode)->lines.size();
            // A head cut inside a cluster is left to its own layout.
            const auto counted = heads->lines(bytes, 1000);
            if (!counted) {
              ++insideClusters;
              continue;
            }
            EXPECT_EQ(*counted, alone);
            // Counting stops past the number asked for.
            EXPECT_EQ(heads->lines(bytes, 1), std::min<size_t>(alone, 2));
          }
        }
  return insideClusters;
}

}  // namespace

TEST(TextHeadsTest, EveryHeadHasTheLinesOfItsOwnLayoutWithPango) {
  auto measurer = std::make_shared<PangoTextMeasurer>();
  EXPECT_GT(expectHeadsAsLaidOutAlone(*measurer), 0u);  // the emoji sequences, "e" + accent
}

TEST(TextHeadsTest, EveryHeadHasTheLinesOfItsOwnLayoutWithFixedMetrics) {
  auto measurer = std::make_shared<FixedMetricsTextMeasurer>();
  expectHeadsAsLaidOutAlone(*measurer);
}

TEST(TextHeadsTest, TextsThatCannotBeCountedFromOneLayoutHaveNoHeads) {
  auto measurer = std::make_shared<FixedMetricsTextMeasurer>();
  const TextFont font{"Helvetica", 15, false, false};
  EXPECT_FALSE(measurer->heads("bad \xFF byte", font, 100, kCTLineBreakByWordWrapping));
  EXPECT_FALSE(measurer->heads(std::string(5000, 'a'), font, 100, kCTLineBreakByWordWrapping));
  auto empty = measurer->heads("", font, 100, kCTLineBreakByWordWrapping);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->lines(0, 10), 0u);
}
