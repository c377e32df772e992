// Line breaking as Chinese typesetting does it, the same in both measurers: no closing
// punctuation at a line's start, no opening punctuation at its end, no number split.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CoreText/FixedMetricsTextMeasurer.h"
#include "CoreText/PangoTextMeasurer.h"
#include "CoreText/TextScan.h"
#include "Foundation/NSString.h"
#include "TextTestSupport.h"

namespace {

// 10 pt: an ideograph or a fullwidth sign is 10 points wide in both measurers; Latin letters and
// digits are about half that.
const TextFont kFont{"Helvetica", 10, false, false};
const auto W = kCTLineBreakByWordWrapping, C = kCTLineBreakByCharWrapping;

struct Measurer {
  const char* name;
  std::shared_ptr<TextMeasurer> measurer;
};

std::vector<Measurer> measurers() {
  return {{"fixed", std::make_shared<FixedMetricsTextMeasurer>()},
          {"pango", std::make_shared<PangoTextMeasurer>()}};
}

std::vector<std::string> lines(TextMeasurer& m, const std::string& text, CGFloat width,
                               CTLineBreakMode mode, const TextFont& font = kFont) {
  std::vector<std::string> out;
  for (const TextLine& line : m.layout(text, font, {width, 10000}, mode)->lines)
    out.push_back(line.text);
  return out;
}

std::string joinedLines(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "|") + p;
  return out;
}

std::string utf8(char32_t cp) {
  std::string s;
  appendUTF8(s, cp);
  return s;
}

TEST(LineBreaking, KeepsPunctuationAndNumbersWithTheirTextInBothModes) {
  struct Case {
    std::string text;
    CGFloat width;
    std::string expected;  // the same in both modes and both measurers
  } cases[] = {
      // What a feed row showed: the stop alone on the last line.
      {"动态更新。", 40, "动态更|新。"},
      {"动态更新，好", 40, "动态更|新，好"},
      {"动态更新？", 40, "动态更|新？"},
      // A number and its sign, decimal point and percent stay whole...
      {"增长12.6%", 40, "增长|12.6%"},
      {"上涨+3.5%", 40, "上涨|+3.5%"},
      {"价格¥12.50元", 55, "价格|¥12.50元"},
      {"共1,234,567人", 60, "共|1,234,567人"},
      // ... and the measure word after it.
      {"(6月13日)", 35, "(6月|13日)"},
      {"获评86家企业", 35, "获评|86家企|业"},
      // Opening brackets go down with what they open.
      {"中文（中）", 30, "中文|（中）"},
      {"中文《书》", 30, "中文|《书》"},
  };
  for (const Measurer& m : measurers()) {
    for (auto mode : {W, C}) {
      for (const Case& c : cases) {
        EXPECT_EQ(joinedLines(lines(*m.measurer, c.text, c.width, mode)), c.expected)
            << m.name << (mode == W ? " word" : " char") << " wrap of " << c.text << " in "
            << c.width;
      }
    }
  }
}

TEST(LineBreaking, NoClosingMarkBeginsALineAndNoOpeningMarkEndsOne) {
  // "中文中" fills the 30-point line; what follows must not begin the next line, so the last
  // ideograph goes down with it.
  const char32_t closing[] = {U'。', U'，', U'、', U'；', U'：', U'？', U'！', U'）',
                              U'」', U'』', U'】', U'》', U'〉', U'…',  U')',  U']',
                              U'}',  U',',  U'.',  U';',  U':',  U'?',  U'!',  U'%'};
  // "中文" and the opening mark fit; the ideograph after it does not, and takes the mark along.
  const char32_t opening[] = {U'（', U'「', U'『', U'【', U'《', U'〈', U'(', U'[', U'{'};
  for (const Measurer& m : measurers()) {
    for (auto mode : {W, C}) {
      SCOPED_TRACE(std::string(m.name) + (mode == W ? " word wrap" : " char wrap"));
      for (char32_t p : closing) {
        EXPECT_TRUE(textscan::isClosingPunctuation(p)) << utf8(p);
        EXPECT_EQ(joinedLines(lines(*m.measurer, "中文中" + utf8(p) + "文", 30, mode)),
                  "中文|中" + utf8(p) + "文");
      }
      for (char32_t p : opening) {
        EXPECT_TRUE(textscan::isOpeningPunctuation(p)) << utf8(p);
        EXPECT_EQ(joinedLines(lines(*m.measurer, "中文" + utf8(p) + "中文", 30, mode)),
                  "中文|" + utf8(p) + "中文");
      }
    }
  }
}

TEST(LineBreaking, LatinWordsStillBreakAtSpacesAndCharacterWrapStillBreaksInsideThem) {
  for (const Measurer& m : measurers()) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(joinedLines(lines(*m.measurer, "hello world foo", 40, W)), "hello |world |foo");
    // The space at the break hangs: the line is as wide as its word.
    auto layout = m.measurer->layout("hello world foo", kFont, {40, 10000}, W);
    EXPECT_EQ(layout->lines[0].width, m.measurer->layout("hello", kFont, {}, W)->lines[0].width);
    auto byChar = lines(*m.measurer, "hello world", 35, C);
    ASSERT_EQ(byChar.size(), 2u);
    EXPECT_TRUE(byChar[0].starts_with("hello w")) << byChar[0];
  }
}

TEST(LineBreaking, WhatCannotFitStillBreaksRatherThanRunningPastTheEdge) {
  const std::string longNumber = "12345678901234567890.5%";
  struct Case {
    std::string text;
    CGFloat width;
  } cases[] = {
      {longNumber, 40},         {"增长" + longNumber, 40},    {"（（（（（（（（", 35},
      {"。。。。。。。。", 35}, {"supercalifragilistic", 30},
  };
  for (const Measurer& m : measurers()) {
    for (auto mode : {W, C}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(m.name) + (mode == W ? " word wrap of " : " char wrap of ") +
                     c.text);
        auto layout = m.measurer->layout(c.text, kFont, {c.width, 10000}, mode);
        EXPECT_GT(layout->lines.size(), 1u);
        std::string all;
        for (const TextLine& line : layout->lines) {
          EXPECT_LE(line.width, c.width) << line.text;
          EXPECT_FALSE(line.text.empty());
          all += line.text;
        }
        EXPECT_EQ(all, c.text);
      }
    }
  }
}

// Statuses as the feed shows them, at the widths and sizes of its rows: wherever the lines
// fall, none breaks a rule.
TEST(LineBreaking, FeedStatusesKeepTheRulesAtEveryWidth) {
  const std::string statuses[] = {
      "【行业信用评价结果公布】孕婴童行业首批企业信用评价结果公布，86家企业获评AAA级，"
      "评价结果将向社会公开并动态更新。",
      "【一季度母婴零售数据出炉】行业协会最新统计显示，一季度全国母婴专卖渠道销售额同比增长"
      "12.6%，其中奶粉、纸尿裤两大品类贡献超过六成，三四线城市门店增速明显快于一二线城市。",
      "展会将于(6月13日)在上海开幕，预计参展企业1,200家，观众超过5万人次；详情见《参展指南》"
      "与“报名须知”。",
  };
  auto isDigit = [](const std::string& s, bool last) {
    if (s.empty()) return false;
    char c = last ? s.back() : s.front();
    return c >= '0' && c <= '9';
  };
  for (const Measurer& m : measurers()) {
    for (auto mode : {W, C}) {
      for (const std::string& status : statuses) {
        for (CGFloat size : {13.0, 14.0, 15.0}) {
          for (CGFloat width = 150; width <= 290; width += 3) {
            TextFont font{"Helvetica", size, false, false};
            auto got = lines(*m.measurer, status, width, mode, font);
            for (size_t i = 1; i < got.size(); ++i) {
              SCOPED_TRACE(std::string(m.name) + " " + got[i - 1] + " | " + got[i]);
              auto first = textscan::decode(got[i], 0).cp;
              std::string before = got[i - 1];
              size_t lastAt = before.size() - 1;
              while (lastAt > 0 && (before[lastAt] & 0xC0) == 0x80) --lastAt;
              auto last = textscan::decode(before, lastAt).cp;
              EXPECT_FALSE(textscan::isClosingPunctuation(first));
              EXPECT_FALSE(textscan::isOpeningPunctuation(last));
              const bool ideograph = first >= 0x4E00 && first <= 0x9FFF;
              EXPECT_FALSE(isDigit(before, true) && (isDigit(got[i], false) || ideograph));
            }
          }
        }
      }
    }
  }
}

// The lines drawn are the lines measured: the stop is drawn on the second line, beside the
// ideograph that went down with it.
TEST(LineBreaking, DrawingBreaksWhereMeasuringDoes) {
  for (const Measurer& m : measurers()) {
    SCOPED_TRACE(m.name);
    const TextFont font{"Helvetica", 20, false, false};
    const CGFloat lineHeight = m.measurer->metrics(font).lineHeight;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
    cairo_t* cr = cairo_create(s);
    TextColor black;
    CGSize size = m.measurer->drawInRect(cr, "动态更新。", font, CGRectMake(0, 0, 80, 100),
                                         kCTLineBreakByCharWrapping, kCTLeftTextAlignment, &black);
    EXPECT_EQ(size, CGSizeMake(60, 2 * lineHeight));
    // Ink of each line on its own: the first holds three ideographs, the second two glyphs,
    // the stop drawn within the second ideograph's width after the first.
    auto row = [&](int line) {
      cairo_surface_t* part =
          cairo_surface_create_for_rectangle(s, 0, line * lineHeight, 100, lineHeight);
      cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, int(lineHeight));
      cairo_t* c = cairo_create(copy);
      cairo_set_source_surface(c, part, 0, 0);
      cairo_paint(c);
      cairo_destroy(c);
      auto ink = inkBounds(copy);
      cairo_surface_destroy(copy);
      cairo_surface_destroy(part);
      return ink;
    };
    auto first = row(0), second = row(1);
    ASSERT_TRUE(first && second);
    EXPECT_GT(first->right, 40);
    EXPECT_LE(first->right, 60);
    EXPECT_GT(second->right, 20);
    EXPECT_LE(second->right, 40);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
  }
}

// A paragraph is measured whole and then in parts (beside a picture and below it); a part cut
// between two ideographs takes the whole's line starts.  Random paragraphs of ideographs,
// punctuation, numbers, Latin words, spaces, marks and emoji: every part has the starts it has
// when it comes first (on a thread of its own, which has seen no paragraph).
TEST(LineBreaking, APartOfAParagraphStartsLinesWhereItWouldAlone) {
  const std::vector<std::string> pieces = {
      "中", "文", "家", "日",     "元",     "〇",     "々",    "国",     "业",     "0",  "1",
      "9",  ".",  ",",  "%",      "¥",      "$",      "+",     "-",      "a",      "Z",  " ",
      "(",  ")",  "【", "】",     "「",     "」",     "，",    "。",     "、",     "：", "“",
      "”",  "…",  "/",  "\u0301", "\u3000", "\u00A0", "👍",     "\u200D", "\u200B", "か", "ー",
      "가", "—",  "！", "％",     "１",     "两",     "\u3005"};
  std::mt19937 random(97);
  auto alone = [](const std::string& part, bool byCharacter) {
    std::vector<bool> starts;
    std::thread([&] { starts = textscan::lineStarts(part, byCharacter); }).join();
    return starts;
  };
  size_t parts = 0;
  for (int round = 0; round < 1000; ++round) {
    std::string whole;
    std::vector<size_t> cuts{0};
    const int length = 4 + int(random() % 40);
    for (int i = 0; i < length; ++i) {
      // Ideographs half the time, so that most cuts fall between two of them.
      whole += random() % 2 ? pieces[random() % 9] : pieces[random() % pieces.size()];
      cuts.push_back(whole.size());
    }
    for (bool byCharacter : {false, true}) {
      textscan::lineStarts(whole, byCharacter);
      for (int k = 0; k < 6; ++k) {
        size_t from = cuts[random() % cuts.size()], to = cuts[random() % cuts.size()];
        if (from > to) std::swap(from, to);
        if (from == to) continue;
        const std::string part = whole.substr(from, to - from);
        SCOPED_TRACE(whole + " [" + part + "]" + (byCharacter ? " by character" : ""));
        EXPECT_EQ(textscan::lineStarts(part, byCharacter), alone(part, byCharacter));
        ++parts;
      }
    }
  }
  EXPECT_GT(parts, 10000u);
}

}  // namespace
