#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "CoreText/PangoTextMeasurer.h"
#include "Foundation/NSString.h"
#include "TextTestSupport.h"

namespace {

TextFont pangoFont(CGFloat size, bool bold = false, bool italic = false) {
  return TextFont{"Helvetica", size, bold, italic};
}

std::shared_ptr<TextMeasurer> pango() {
  return TextMeasurer::current();
}

TEST(PangoTextMeasurer, MeasuresWithTheBundledFaceInWholeLines) {
  auto m = pango();
  for (CGFloat size : {10, 12, 13, 14, 15, 16, 17, 18, 20}) {
    TextFontMetrics metrics = m->metrics(pangoFont(size));
    EXPECT_EQ(metrics.familyName, "WenQuanYi Micro Hei");
    EXPECT_EQ(metrics.lineHeight, std::ceil(metrics.ascender - metrics.descender)) << size;
    EXPECT_GT(metrics.capHeight, metrics.xHeight);
    EXPECT_GT(metrics.ascender, metrics.capHeight);
    // Ideographs advance one em: the sizes come out exact.
    EXPECT_EQ(m->measure("中文中文", pangoFont(size), {0, 0}, kCTLineBreakByWordWrapping),
              CGSizeMake(4 * size, metrics.lineHeight));
  }
  EXPECT_EQ(m->metrics(pangoFont(14)).lineHeight, 17);
  EXPECT_EQ(m->metrics(pangoFont(15)).lineHeight, 18);
  EXPECT_EQ(m->metrics(pangoFont(15, true)).familyName, "WenQuanYi Micro Hei");
  EXPECT_EQ(m->measure("", pangoFont(15), {100, 100}, kCTLineBreakByWordWrapping), CGSizeZero);
}

TEST(PangoTextMeasurer, BreaksAndCutsLinesByTheMode) {
  auto m = pango();
  const TextFont f = pangoFont(15);
  auto lines = [&](const std::string& text, CGSize constraint, CTLineBreakMode mode) {
    std::string out;
    for (const TextLine& l : m->layout(text, f, constraint, mode)->lines)
      out += (out.empty() ? "" : "|") + l.text;
    return out;
  };
  EXPECT_EQ(lines("中文中文中文", {50, 10000}, kCTLineBreakByWordWrapping), "中文中|文中文");
  EXPECT_EQ(lines("hello world", {60, 10000}, kCTLineBreakByWordWrapping), "hello |world");
  EXPECT_EQ(lines("中文中文中文", {50, 18}, kCTLineBreakByTruncatingTail), "中文…");
  EXPECT_EQ(lines("中文中文中文", {50, 18}, kCTLineBreakByTruncatingHead), "…中文");
  EXPECT_EQ(lines("中文中文中文", {50, 18}, kCTLineBreakByTruncatingMiddle), "中…文");
  EXPECT_EQ(lines("中文中文中文", {50, 18}, kCTLineBreakByClipping), "中文中文中文");
  EXPECT_EQ(m->measure("中文中文中文", f, {50, 18}, kCTLineBreakByClipping), CGSizeMake(50, 18));

  // The space at a soft break does not widen the line.
  auto hello = m->layout("hello world", f, {60, 10000}, kCTLineBreakByWordWrapping);
  EXPECT_EQ(hello->lines[0].width,
            m->layout("hello", f, {0, 0}, kCTLineBreakByWordWrapping)->lines[0].width);
}

TEST(PangoTextMeasurer, NeverSplitsASurrogatePair) {
  auto m = pango();
  for (auto mode : {kCTLineBreakByCharWrapping, kCTLineBreakByWordWrapping}) {
    auto layout = m->layout("👍👍👍👍👍", pangoFont(15), {20, 10000}, mode);
    ASSERT_GT(layout->lines.size(), 1u);
    for (const TextLine& l : layout->lines) {
      EXPECT_EQ(l.utf16Length % 2, 0u);
      EXPECT_TRUE(isValidUTF8(l.text));
    }
  }
  auto cut = m->layout("👍👍👍👍👍", pangoFont(15), {40, 18}, kCTLineBreakByTruncatingTail);
  EXPECT_TRUE(isValidUTF8(cut->lines[0].text));
  EXPECT_EQ(cut->lines[0].text.substr(cut->lines[0].text.size() - 3), "…");
}

// The drawn ink stays inside the measured size, at the scales the screens draw at.
TEST(PangoTextMeasurer, DrawsWithinTheSizeItMeasures) {
  auto m = pango();
  const std::string status =
      "【行业信用评价结果公布】孕婴童行业首批企业信用评价结果公布，86家企业获评AAA级，"
      "评价结果将向社会公开并动态更新。http://zept.example/a";
  struct Case {
    std::string text;
    TextFont font;
    CGSize constraint;
    CTLineBreakMode mode;
    CTTextAlignment alignment;
  } cases[] = {
      {status, pangoFont(15), {290, 10000}, kCTLineBreakByWordWrapping, kCTLeftTextAlignment},
      {status, pangoFont(14), {225, 57.5}, kCTLineBreakByCharWrapping, kCTLeftTextAlignment},
      {status,
       pangoFont(17, true),
       {200, 40},
       kCTLineBreakByTruncatingTail,
       kCTCenterTextAlignment},
      {status, pangoFont(13), {150, 16}, kCTLineBreakByTruncatingMiddle, kCTRightTextAlignment},
      {"Zept 阅读 0123456789",
       pangoFont(18, false, true),
       {0, 0},
       kCTLineBreakByWordWrapping,
       kCTLeftTextAlignment},
      {"返回", pangoFont(12, true), {0, 0}, kCTLineBreakByWordWrapping, kCTLeftTextAlignment},
  };
  for (double scale : {1.0, 2.0}) {
    for (const auto& c : cases) {
      CGSize size = m->measure(c.text, c.font, c.constraint, c.mode);
      const CGFloat x = 7, y = 9;
      cairo_surface_t* s =
          cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int((x + size.width + 60) * scale),
                                     int((y + size.height + 60) * scale));
      cairo_t* cr = cairo_create(s);
      cairo_scale(cr, scale, scale);
      cairo_set_source_rgb(cr, 0, 0, 0);
      CGRect rect{{x, y}, c.constraint};
      if (rect.size.width <= 0) rect.size.width = size.width;
      CGSize drawn = m->drawInRect(cr, c.text, c.font, rect, c.mode, c.alignment);
      EXPECT_EQ(drawn, size);
      auto ink = inkBounds(s);
      ASSERT_TRUE(ink) << c.text;
      // The measured box, right-aligned or centred lines included, within the rectangle's width.
      CGFloat boxLeft = x, boxRight = x + std::max(size.width, rect.size.width);
      EXPECT_GE(ink->left, std::floor(boxLeft * scale)) << c.text << " at " << scale;
      EXPECT_LE(ink->right, std::ceil(boxRight * scale)) << c.text << " at " << scale;
      EXPECT_GE(ink->top, std::floor(y * scale)) << c.text << " at " << scale;
      EXPECT_LE(ink->bottom, std::ceil((y + size.height) * scale)) << c.text << " at " << scale;
      // Every measured line has ink: the last one reaches into the last line height.
      CGFloat lineHeight = m->metrics(c.font).lineHeight;
      EXPECT_GT(ink->bottom, (y + size.height - lineHeight) * scale) << c.text;
      // Left-aligned text is as wide as measured, to the point.
      if (c.alignment == kCTLeftTextAlignment) {
        EXPECT_GE(ink->right, std::floor((x + size.width - 2) * scale)) << c.text;
      }
      cairo_destroy(cr);
      cairo_surface_destroy(s);
    }
  }
}

TEST(PangoTextMeasurer, ALineKeptFromBeforeDrawsAndMeasuresAsAFreshOne) {
  PangoTextMeasurer m;
  const std::string line = "行业新闻 Industry news 0123";
  auto draw = [&] {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 60);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, 2, 2);
    m.drawAtPoint(cr, line, pangoFont(15), {3.25, 4}, 0, kCTLineBreakByWordWrapping);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    std::string pixels(reinterpret_cast<const char*>(data),
                       size_t(cairo_image_surface_get_stride(s)) * 60);
    cairo_surface_destroy(s);
    return pixels;
  };
  const std::string fresh = draw();
  const CGFloat width = m.measure(line, pangoFont(15), {0, 0}, kCTLineBreakByWordWrapping).width;
  EXPECT_EQ(draw(), fresh);  // kept
  // Enough other lines, in other fonts too, to push it out of what is kept.
  for (int i = 0; i < 1500; ++i) {
    m.clearCache();
    m.measure("第" + std::to_string(i) + "行", pangoFont(10 + i % 7, i % 2), {0, 0},
              kCTLineBreakByWordWrapping);
  }
  m.clearCache();
  EXPECT_EQ(m.measure(line, pangoFont(15), {0, 0}, kCTLineBreakByWordWrapping).width, width);
  EXPECT_EQ(draw(), fresh);
}

TEST(PangoTextMeasurer, APartOfALineShapedBeforeMeasuresAsIfShapedAlone) {
  const std::string news =
      "【行业信用评价结果公布】孕婴童行业首批企业信用评价结果公布，86家企业获评AAA级。";
  const std::string latin = "中AV中To。」「ＡＢ";
  // The face kerns "AV", so a cut between them must not take the pair's advance.
  {
    PangoTextMeasurer m;
    ASSERT_NE(m.caretPositions("AV", pangoFont(15))[1].second,
              m.caretPositions("A", pangoFont(15))[1].second);
  }
  struct Case {
    std::string whole, part;
  } cases[] = {
      {news, "【行业信用评价结果公布】孕婴童"},                     // what fits beside a picture
      {news, "行业首批企业信用评价结果公布，86家企业获评AAA级。"},  // the rest
      {news, "信用评价结果公布，"},
      {news, "公布，86"},  // ends before a digit's neighbour
      {news, "86家企业"},  // starts at a digit
      {news, "AA"},        // inside a Latin run
      {latin, "中A"},      // before the kerned V
      {latin, "V中"},
      {latin, "。」"},
      {latin, "」「ＡＢ"},
  };
  for (bool bold : {false, true}) {
    const TextFont font = pangoFont(15, bold);
    for (const auto& c : cases) {
      PangoTextMeasurer alone, after;
      after.caretPositions(c.whole, font);
      after.measure(c.whole, font, {120, 0}, kCTLineBreakByWordWrapping);
      EXPECT_EQ(after.caretPositions(c.part, font), alone.caretPositions(c.part, font))
          << c.part << (bold ? " bold" : "");
      for (CTLineBreakMode mode : {kCTLineBreakByWordWrapping, kCTLineBreakByCharWrapping}) {
        auto a = alone.layout(c.part, font, {37, 0}, mode);
        auto b = after.layout(c.part, font, {37, 0}, mode);
        EXPECT_EQ(b->size, a->size) << c.part;
        ASSERT_EQ(b->lines.size(), a->lines.size()) << c.part;
        for (size_t i = 0; i < a->lines.size(); ++i) {
          EXPECT_EQ(b->lines[i].text, a->lines[i].text) << c.part;
          EXPECT_EQ(b->lines[i].width, a->lines[i].width) << c.part;
        }
      }
    }
  }
}

}  // namespace

// A long text in a few lines' room is laid out only as far as those lines, with the bundled
// face's own advances: the lines are those of the whole text.
TEST(PangoTextMeasurer, ALongTextWithinAHeightKeepsTheLinesOfTheWholeText) {
  auto m = pango();
  std::string text;
  while (text.size() < 40000)
    text += "邀请连锁品牌运营负责人，分享会员分层 (members, 12.6%) 与复购提升的经验。";
  auto whole = m->layout(text, pangoFont(13), {290, 0}, kCTLineBreakByWordWrapping);
  for (CGFloat lines : {3, 40, 400}) {
    SCOPED_TRACE(lines);
    const CGFloat height = lines * whole->lineHeight;
    auto cut = m->layout(text, pangoFont(13), {290, height}, kCTLineBreakByWordWrapping);
    ASSERT_EQ(cut->lines.size(), size_t(lines));
    EXPECT_TRUE(cut->truncated);
    for (size_t i = 0; i < cut->lines.size(); ++i) {
      EXPECT_EQ(cut->lines[i].text, whole->lines[i].text) << i;
      EXPECT_EQ(cut->lines[i].width, whole->lines[i].width) << i;
    }
  }
}
