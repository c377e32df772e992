#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "CoreText/PangoTextMeasurer.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSString.h"
#include "PangoTestSupport.h"
#include "TextTestSupport.h"
#include "support/HeapInUse.h"
#include "support/RowRoutines.h"

namespace {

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

TEST(PangoTextMeasurer, APartOfALineShapedBeforeMeasuresAndDrawsAsIfShapedAlone) {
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
  // Right after the whole, and after a page of other lines (a list's rows are all measured
  // before the first is drawn).
  for (auto [bold, buried] :
       {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
    const TextFont font = pangoFont(15, bold);
    for (const auto& c : cases) {
      PangoTextMeasurer alone, after;
      after.caretPositions(c.whole, font);
      after.measure(c.whole, font, {120, 0}, kCTLineBreakByWordWrapping);
      for (int row = 0; buried && row < 20; ++row)
        after.measure("第" + std::to_string(row) + "条：母婴门店客流回升", font, {120, 0},
                      kCTLineBreakByWordWrapping);
      // Drawn first, as a wrapped text's lines are, then measured.
      auto drawn = [&](TextMeasurer& m) {
        return pixelsOf({400, 24}, 2, [&](cairo_t* cr) {
          m.drawAtPoint(cr, c.part, font, {3.25, 2}, 0, kCTLineBreakByClipping);
        });
      };
      EXPECT_EQ(drawn(after), drawn(alone)) << c.part << (bold ? " bold" : "");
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

TEST(PangoTextMeasurer, ShapesMeasuresAndDrawsEveryLineAsPangosOwnLayout) {
  const std::string texts[] = {
      "",
      "中文",
      "【行业信用评价结果公布】孕婴童行业首批企业信用评价结果公布，86家企业获评AAA级。",
      "AV To Wa Yo fi ffl LT",                             // kerned pairs and ligatures
      "Zept 阅读 0123456789 ¥3.50 12.6% 「引号」…",        // mixed scripts and punctuation
      "e\u0301 n\u0303 a\u0308\u0304 \u0915\u094D\u0937",  // combining marks, a conjunct
      "👍 😀 👨\u200D👩\u200D👧 \uE000 \U0010FFFD ☃\uFE0F",     // emoji, unknown glyphs
      "مرحبا بالعالم",                                     // right to left
      "abc مرحبا 123 def",                                 // both directions
      "שלום עולם abc",
      "a\tb\t中",  // tabs
      "one\ntwo",
      "one\u2028two",
      "one\u2029two",  // line breaks inside
      "soft\u00ADhyphen zero\u200Bwidth no\u00A0break",
      "   leading and trailing spaces   ",
      "ＡＢＣ１２３　全角",
      "(2026年)AV Wa，中文abc「123」¥ 123",  // script runs opening with common characters
      "ab\u0180中",                          // a character the face lacks
      // One of each kind of character that is a cluster of its own, and their neighbours that
      // are not.
      "~ \u00A0\u00A9\u00AD\u00FF\u01C4\u02FF \u2010\u2027\u2030\u205E \u3000\u3029\u3030"
      "\u3098\u309B\u30FF\u3400\u4DBF\u4E00\u9FFF\uFF01\uFF9D",
      "a\u0300b",
      "x\u200Dy",
      "\u00A9\u200D\u00A9",
      "中\u302A文",
      "か\u3099き",
      "ｶ\uFF9Eｷ",
      "\U0001F1E8\U0001F1F3",
      "\uAC00\u11A8",
      "a\u205Fb",
  };
  const TextFont fonts[] = {
      pangoFont(15),
      pangoFont(10),
      pangoFont(17.5),
      pangoFont(28),
      pangoFont(15, true),
      pangoFont(13, true),
      pangoFont(15, false, true),
      pangoFont(18, true, true),
  };
  // Each line measured first and then drawn, and drawn first and then measured: both keep it.
  MeasurerWithCarets measuredFirst, drawnFirst;
  LayoutOfOneLine pango;
  for (const TextFont& font : fonts) {
    const TextFontMetrics metrics = measuredFirst.metrics(font);
    EXPECT_EQ(metrics.capHeight, pango.inkTop("H", font)) << font.pointSize;
    EXPECT_EQ(metrics.xHeight, pango.inkTop("x", font)) << font.pointSize;
    for (const std::string& text : texts) {
      SCOPED_TRACE(text + " at " + std::to_string(font.pointSize) + (font.bold ? " bold" : "") +
                   (font.italic ? " italic" : ""));
      const auto expected = pango.carets(text, font);
      for (MeasurerWithCarets* m : {&measuredFirst, &drawnFirst}) {
        const bool measureFirst = m == &measuredFirst;
        auto draw = [&](double scale, CGFloat x, bool own) {
          const CGSize room{x + std::get<1>(expected.back()) + 2 * font.pointSize,
                            3 * metrics.lineHeight};
          return pixelsOf(room, scale, [&](cairo_t* cr) {
            if (own)
              pango.draw(cr, text, font, x, metrics.lineHeight + metrics.ascender);
            else
              m->drawAtPoint(cr, text, font, {x, metrics.lineHeight}, 0, kCTLineBreakByClipping);
          });
        };
        if (measureFirst) {
          EXPECT_EQ(m->caretsOf(text, font), expected);
        }
        // Whole and fractional points, at the scales the screens draw at.
        for (auto [scale, x] : {std::pair{1.0, 5.0}, {1.0, 11.7}, {2.0, 7.3125}, {3.0, 11.7}}) {
          const std::string own = draw(scale, x, true);
          EXPECT_TRUE(draw(scale, x, false) == own) << "at scale " << scale << ", x " << x;
          EXPECT_EQ(own.find_first_not_of('\0') == std::string::npos, text.empty());
        }
        if (!measureFirst) {
          EXPECT_EQ(m->caretsOf(text, font), expected);
        }
      }
    }
  }
}

// A long text's glyphs take much room: however many long lines are shaped (a composer's body,
// anew at each keystroke), the lines kept stay within some megabytes.
TEST(PangoTextMeasurer, KeepsLinesShapedLatelyWithinABoundOfBytes) {
  PangoTextMeasurer m;
  const TextFont font = pangoFont(15);
  const std::string text = repeated("邀请连锁品牌运营负责人，分享 members 12.6% 与复购。", 300);
  m.caretPositions(text, font);
  const size_t before = heapInUse();
  for (int i = 0; i < 150; ++i) m.caretPositions(std::to_string(i) + text, font);
  EXPECT_LT(heapInUse(), before + (24 << 20));
}

// Characters that stand alone and are each a cluster of their own (CJK ideographs, symbols and
// punctuation, kana, full-width forms) take the face's glyphs and advances without shaping:
// lines of them in a random order, every few among Latin letters, digits and signs, shape,
// measure and draw as Pango's own layout does.
TEST(PangoTextMeasurer, ShapesCharactersThatStandAloneAsPangosOwnLayout) {
  std::vector<char32_t> chars;
  auto add = [&](char32_t from, char32_t to, char32_t step) {
    for (char32_t c = from; c <= to; c += step) chars.push_back(c);
  };
  add(0x3000, 0x3029, 1);  // CJK symbols and punctuation
  add(0x3030, 0x3098, 1);  // and kana
  add(0x309B, 0x30FF, 1);
  add(0x3400, 0x4DBF, 17);
  add(0x4E00, 0x9FFF, 9);
  add(0xFF01, 0xFF9D, 1);  // full-width forms
  const std::vector<std::string> others = {"A", "V", "8", "12.6", "%", " ", "fi", "(", "\u2026"};
  std::mt19937 random(97);
  std::shuffle(chars.begin(), chars.end(), random);
  MeasurerWithCarets m;
  LayoutOfOneLine pango;
  for (const TextFont& font : {pangoFont(15), pangoFont(13, true)}) {
    const TextFontMetrics metrics = m.metrics(font);
    for (size_t from = 0, line = 0; from < chars.size(); from += 24, ++line) {
      std::string text;
      for (size_t k = from; k < std::min(chars.size(), from + 24); ++k) {
        if (line % 3 == 0 && random() % 6 == 0) text += others[random() % others.size()];
        appendUTF8(text, chars[k]);
      }
      SCOPED_TRACE(text + " at " + std::to_string(font.pointSize) + (font.bold ? " bold" : ""));
      const auto expected = pango.carets(text, font);
      ASSERT_EQ(m.caretsOf(text, font), expected);
      const CGSize room{10 + std::get<1>(expected.back()) + 2 * font.pointSize,
                        3 * metrics.lineHeight};
      auto draw = [&](bool own) {
        return pixelsOf(room, 2, [&](cairo_t* cr) {
          if (own)
            pango.draw(cr, text, font, 7.3125, metrics.lineHeight + metrics.ascender);
          else
            m.drawAtPoint(cr, text, font, {7.3125, metrics.lineHeight}, 0, kCTLineBreakByClipping);
        });
      };
      ASSERT_TRUE(draw(false) == draw(true));
    }
  }
}

// A state a context can be in when a line is drawn into it: `begin` sets it before, `end`
// undoes it after, on a surface of `format`.
struct ContextState {
  const char* name;
  std::function<void(cairo_t*)> begin;
  std::function<void(cairo_t*)> end = [](cairo_t*) {};
  cairo_format_t format = CAIRO_FORMAT_ARGB32;
};

// Clipped to whole pixels or through them, in a translucent, faint or clear colour or a gradient,
// over pixels of every alpha (on a surface with alpha or without), with another operator, into a
// group, moved by a fraction of a pixel or turned.
const std::vector<ContextState>& contextStates() {
  // From clear to opaque across, in colours that change down the surface.
  const auto picture = [](cairo_t* cr) {
    cairo_pattern_t* across = cairo_pattern_create_linear(0, 0, 120, 8);
    cairo_pattern_add_color_stop_rgba(across, 0, 1, 0.2, 0, 0);
    cairo_pattern_add_color_stop_rgba(across, 0.5, 0.3, 0.9, 0.6, 0.45);
    cairo_pattern_add_color_stop_rgba(across, 1, 0, 0.3, 1, 1);
    cairo_set_source(cr, across);
    cairo_paint(cr);
    cairo_pattern_destroy(across);
  };
  static const std::vector<ContextState> states = {
      {"plain", [](cairo_t*) {}},
      {"clipped to whole pixels",
       [](cairo_t* cr) {
         cairo_rectangle(cr, 6, 3, 60, 14);
         cairo_clip(cr);
       }},
      {"clipped through pixels",
       [](cairo_t* cr) {
         cairo_rectangle(cr, 6.3, 3.1, 60.2, 13.7);
         cairo_clip(cr);
       }},
      {"clipped round",
       [](cairo_t* cr) {
         cairo_arc(cr, 40, 10, 24, 0, 2 * M_PI);
         cairo_clip(cr);
       }},
      {"translucent", [](cairo_t* cr) { cairo_set_source_rgba(cr, 0.8, 0.1, 0.1, 0.5); }},
      {"faint", [](cairo_t* cr) { cairo_set_source_rgba(cr, 0.3, 0.6, 0.9, 0.004); }},
      {"clear", [](cairo_t* cr) { cairo_set_source_rgba(cr, 0.3, 0.6, 0.9, 0); }},
      {"in white over a picture",
       [picture](cairo_t* cr) {
         picture(cr);
         cairo_set_source_rgb(cr, 1, 1, 1);
       }},
      {"translucent over a picture",
       [picture](cairo_t* cr) {
         picture(cr);
         cairo_set_source_rgba(cr, 0.95, 0.7, 0.05, 0.7);
       }},
      {"translucent over a picture without alpha",
       [picture](cairo_t* cr) {
         picture(cr);
         cairo_set_source_rgba(cr, 0.2, 0.1, 0.6, 0.85);
       },
       [](cairo_t*) {}, CAIRO_FORMAT_RGB24},
      {"in a gradient",
       [](cairo_t* cr) {
         cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 200, 0);
         cairo_pattern_add_color_stop_rgb(gradient, 0, 1, 0, 0);
         cairo_pattern_add_color_stop_rgb(gradient, 1, 0, 0, 1);
         cairo_set_source(cr, gradient);
         cairo_pattern_destroy(gradient);
       }},
      {"with another operator",
       [](cairo_t* cr) {
         cairo_paint(cr);
         cairo_set_operator(cr, CAIRO_OPERATOR_XOR);
       }},
      {"into a group",
       [](cairo_t* cr) {
         cairo_rectangle(cr, 3, 2, 120, 20);
         cairo_clip(cr);
         cairo_push_group(cr);
         cairo_set_source_rgb(cr, 0.1, 0.2, 0.3);
       },
       [](cairo_t* cr) {
         cairo_pop_group_to_source(cr);
         cairo_paint_with_alpha(cr, 0.7);
       }},
      {"moved by a fraction", [](cairo_t* cr) { cairo_translate(cr, 0.3, 0.27); }},
      {"turned", [](cairo_t* cr) { cairo_rotate(cr, 0.05); }},
  };
  return states;
}

// Lines come out as Pango and Cairo draw them whatever state the context is in: clipped to
// whole pixels or through them, in a translucent, faint or clear colour or a gradient, over
// pixels of every alpha (on a surface with alpha or without), with another operator, into a
// group, moved by a fraction of a pixel or turned; text whose glyphs touch, bold, small; on each
// set of row routines.
TEST(PangoTextMeasurer, DrawsAsPangoDoesWhateverTheContextsState) {
  onEachRowRoutines([&] {
    const std::string texts[] = {
        "【行业信用评价结果公布】孕婴童行业",
        "Zept 0123456789 AVWa fi ffl rn",
        "  阅读 12.6% 「引号」… one two",
    };
    const TextFont fonts[] = {pangoFont(15), pangoFont(10), pangoFont(15, true)};
    const std::vector<ContextState>& states = contextStates();
    MeasurerWithCarets m;
    LayoutOfOneLine pango;
    for (const TextFont& font : fonts) {
      const TextFontMetrics metrics = m.metrics(font);
      for (const std::string& text : texts) {
        const CGSize room{30 + std::get<1>(pango.carets(text, font).back()),
                          3 * metrics.lineHeight};
        for (const ContextState& state : states) {
          for (double scale : {1.0, 2.0, 3.0}) {
            auto draw = [&](bool own) {
              return pixelsOf(
                  room, scale,
                  [&](cairo_t* cr) {
                    state.begin(cr);
                    if (own)
                      pango.draw(cr, text, font, 4.3125, metrics.lineHeight + metrics.ascender);
                    else
                      m.drawAtPoint(cr, text, font, {4.3125, metrics.lineHeight}, 0,
                                    kCTLineBreakByClipping);
                    state.end(cr);
                  },
                  state.format);
            };
            EXPECT_TRUE(draw(false) == draw(true))
                << text << " at " << font.pointSize << (font.bold ? " bold" : "") << ", "
                << state.name << ", at scale " << scale;
          }
        }
      }
    }
  });
}

// Very large text, up to the size the measurer takes and at the largest scale, draws as Pango
// and Cairo draw it, and a line far longer than a screen too.
TEST(PangoTextMeasurer, DrawsLargeTextAndLongLinesAsPangoDoes) {
  onEachRowRoutines([&] {
    MeasurerWithCarets m;
    LayoutOfOneLine pango;
    std::string longLine;
    for (int k = 0; k < 400; ++k) longLine += "行业AV";
    const std::pair<std::string, TextFont> cases[] = {
        {"中Ag", pangoFont(150)},
        {"中Ag", pangoFont(200)},
        {longLine, pangoFont(15)},
    };
    for (const auto& c : cases) {
      const std::string& text = c.first;
      const TextFont& font = c.second;
      const TextFontMetrics metrics = m.metrics(font);
      // The room a screen has: the long line runs past it.
      const CGSize room{std::min<CGFloat>(30 + std::get<1>(pango.carets(text, font).back()), 600),
                        1.5 * metrics.lineHeight};
      auto draw = [&](bool own) {
        return pixelsOf(room, 3, [&](cairo_t* cr) {
          if (own)
            pango.draw(cr, text, font, 4.3125, metrics.ascender);
          else
            m.drawAtPoint(cr, text, font, {4.3125, 0}, 0, kCTLineBreakByClipping);
        });
      };
      EXPECT_TRUE(draw(false) == draw(true)) << font.pointSize << " " << text.size();
    }
  });
}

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

// A line in one colour, cut by nothing but a clip of boxes on whole pixels, is laid on by the row
// routine of coverage: every pixel it changes is one that routine wrote.  In a gradient, under a
// round clip or turned, Pango and Cairo draw it: no row routine is called.
TEST(PangoTextMeasurer, ALineInOneColourIsLaidOnByTheRowRoutines) {
  const std::pair<const char*, bool> cases[] = {
      {"plain", true},          {"translucent", true},    {"clipped to whole pixels", true},
      {"clipped round", false}, {"in a gradient", false}, {"turned", false},
  };
  MeasurerWithCarets m;
  const TextFont font = pangoFont(15);
  const int width = 240, height = 48;
  for (const auto& [name, laid] : cases) {
    SCOPED_TRACE(name);
    const ContextState& state =
        *std::find_if(contextStates().begin(), contextStates().end(),
                      [name = name](const ContextState& k) { return std::string(k.name) == name; });
    cairo_surface_t* s = cairo_image_surface_create(state.format, width, height);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, 2, 2);
    cairo_set_source_rgb(cr, 0.1, 0.2, 0.3);
    state.begin(cr);
    WatchingRowRoutines::calls().clear();
    {
      UsingRowRoutines watching(WatchingRowRoutines::routines());
      m.drawAtPoint(cr, "行业信用 AVWa 0123", font, {4.3125, 2}, 0, kCTLineBreakByClipping);
    }
    state.end(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    const size_t stride = size_t(cairo_image_surface_get_stride(s));
    const std::vector<bool> written =
        pixelsWritten(WatchingRowRoutines::calls(), data, stride, size_t(width), size_t(height));
    size_t changed = 0, changedUnwritten = 0;
    for (size_t y = 0; y < size_t(height); ++y)
      for (size_t x = 0; x < size_t(width); ++x)
        if (reinterpret_cast<const uint32_t*>(data + y * stride)[x] != 0) {
          ++changed;
          changedUnwritten += !written[y * size_t(width) + x];
        }
    cairo_surface_destroy(s);
    EXPECT_GT(changed, 100u);
    if (laid) {
      EXPECT_EQ(changedUnwritten, 0u);
      for (const RowRoutineCall& call : WatchingRowRoutines::calls())
        EXPECT_EQ(call.routine, "covered");
    } else {
      EXPECT_TRUE(WatchingRowRoutines::calls().empty());
    }
  }
}

}  // namespace
