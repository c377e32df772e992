#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PangoTestSupport.h"

namespace {

// The text with `inserted` put before the first `at` found from `from` on, and `removed`
// bytes taken out there.
std::string editedAt(const std::string& text, const std::string& at, const std::string& inserted,
                     size_t removed = 0, size_t from = 0) {
  const size_t place = text.find(at, from);
  EXPECT_NE(place, std::string::npos) << at;
  if (place == std::string::npos) return text;
  return text.substr(0, place) + inserted + text.substr(place + removed);
}

// Ideographs with English words, brackets, digits and punctuation.
std::string mixedText() {
  std::string body;
  const char* parts[] = {"【行业信用评价结果公布】", "孕婴童行业首批企业信用评价结果公布，",
                         "86家企业获评AAA级。",      "Industry news: AVATAR To ",
                         "母婴门店客流回升「ＡＢ」", "欢迎阅读 "};
  for (int i = 0; body.size() < 1300; ++i) body += parts[(i * 5) % 6];
  return body;
}

// English with kerned pairs, letters a ligature would join, a decomposed accent, Greek,
// Cyrillic, Hangul and kana words, and an emoji sequence.
std::string latinText() {
  std::string body;
  const char* parts[] = {
      "The AVATAR fund's first quarter closed 12.6% higher. ",
      "Today, To Wa Yo officials in Warsaw said the affluent waf fle buyers were back. ",
      "Cafe\u0301 owners in Αθήνα and Москва, \U0001F469\u200D\U0001F4BB coders too, flagged it. ",
      "Voters in 서울 시 and かな カナ chose fifty shuffles of ice. ",
  };
  for (int i = 0; body.size() < 1400; ++i) body += parts[i % 4];
  body.pop_back();
  return body;
}

// A long text edited in one place (a character typed into a composer's body, one taken out, a
// word pasted) after the text it was edited from was shaped: its pen positions and cuts are
// Pango's own layout's, its lines at any width and its pixels those of a measurer that never
// saw the text before, whether the text before was measured or only drawn.  The edits fall
// where cutting the text could go wrong: between kerned pairs, across letters a ligature would
// join, before combining marks, inside emoji sequences, in right-to-left and joining scripts,
// at brackets that pair across scripts.
TEST(PangoTextMeasurer, AnEditedLongTextMeasuresAndDrawsAsIfShapedWhole) {
  const std::string body = mixedText();
  const size_t middle = body.find("孕婴童", body.size() / 2);
  const size_t latin = body.find("AVATAR", body.size() / 2);
  ASSERT_NE(middle, std::string::npos);
  ASSERT_NE(latin, std::string::npos);
  const std::string en = latinText();
  const size_t half = en.size() / 2;
  struct Case {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"a letter typed after the last ideograph", body, body + "a"},
      {"a letter typed after a letter", body + "news", body + "newsa"},
      {"an ideograph typed after a letter", body + "a", body + "a中"},
      {"a space typed", body + "a", body + "a "},
      {"an ideograph typed inside", body, body.substr(0, middle) + "中" + body.substr(middle)},
      {"a letter typed inside a kerned pair", body,
       body.substr(0, latin + 1) + "x" + body.substr(latin + 1)},
      {"the last character taken out", body + "中文", body + "中"},
      {"a letter taken out of a word", body + "news", body + "new"},
      {"an ideograph taken out inside", body, body.substr(0, middle) + body.substr(middle + 3)},
      {"a word pasted over some", body,
       body.substr(0, middle) + "Pasted 文字 AV" + body.substr(middle + 9)},
      {"an emoji typed", body, body + "👍"},
      {"typed after an emoji", "👍" + body, "👍" + body + "文"},
      {"a combining mark typed", body + "e", body + "e\u0301"},
      {"a tab typed", body, body + "\t"},
      {"right to left typed", body, body + "שלום"},
      {"an opening bracket typed before a word among ideographs", body,
       editedAt(body, "news", "(", 0, latin - 20)},
      {"a closing bracket typed after a word among ideographs", body,
       editedAt(body, " To", ")", 0, latin)},
      {"a bracket taken out among ideographs", body, editedAt(body, "「", "", 3, middle)},
      {"English pasted among ideographs", body,
       body.substr(0, middle) + en.substr(0, 600) + body.substr(middle)},
      {"a letter typed after the last word", en, en + "a"},
      {"a letter typed before a kerned pair that begins a word", en,
       editedAt(en, "AVATAR", "x", 0, half)},
      {"a space typed inside a kerned pair", en, editedAt(en, "VATAR", " ", 0, half)},
      {"a space taken out between two words", en, editedAt(en, " officials", "", 1, half)},
      {"a space taken out between letters a ligature would join", en,
       editedAt(en, " fle", "", 1, half)},
      {"a letter typed where a ligature would join it", en, editedAt(en, "fluent", "f", 0, half)},
      {"a letter typed before a decomposed accent", en, editedAt(en, "e\u0301", "x", 0, half)},
      {"a combining mark typed on the first letter of a word", en,
       editedAt(en, "wners", "\u0301", 0, half)},
      {"a combining mark typed after a space", en, editedAt(en, "owners", "\u0301", 0, half)},
      {"a Greek letter typed inside a Greek word", en, editedAt(en, "ήνα", "α", 0, half)},
      {"a Cyrillic word typed after a space", en, editedAt(en, "Москва", "Новая ", 0, half)},
      {"an emoji joined to a sequence", en, editedAt(en, " coders", "\u200D\U0001F680", 0, half)},
      {"the joiner taken out of a sequence", en, editedAt(en, "\u200D", "", 3, half)},
      {"a Hangul syllable typed after a Hangul word", en, editedAt(en, " 시", "울", 0, half)},
      {"kana typed inside a kana word", en, editedAt(en, "な カ", "か", 0, half)},
      {"an opening bracket typed before a word", en, editedAt(en, "fifty", "(", 0, half)},
      {"right to left typed among words", en, editedAt(en, "Voters", "שלום ", 0, half)},
      {"a joining script typed among words", en, editedAt(en, "Voters", "مرحبا ", 0, half)},
      {"a space typed in a text with a joining script", en + " مرحبا", en + " مرح با"},
      {"words pasted over words", en, editedAt(en, "first quarter", "last year", 13, half)},
  };
  LayoutOfOneLine pango;
  for (const TextFont& font : {pangoFont(15), pangoFont(16, true)}) {
    for (const Case& c : cases) {
      for (bool measuredBefore : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + (font.bold ? ", bold" : "") +
                     (measuredBefore ? ", after measuring" : ", after drawing"));
        MeasurerWithCarets edited, fresh;
        if (measuredBefore) {
          edited.caretsOf(c.before, font);
        } else {
          // Drawn as a line of a layout made elsewhere: shaped, never measured.
          TextLayout line;
          line.lines.push_back({0, c.before.size(), 0, 0, c.before, 0});
          line.lineHeight = edited.metrics(font).lineHeight;
          line.ascender = edited.metrics(font).ascender;
          pixelsOf({320, 40}, 2, [&](cairo_t* cr) {
            edited.drawLayout(cr, line, font, {0, 0}, 0, kCTLeftTextAlignment);
          });
        }
        EXPECT_EQ(edited.caretsOf(c.after, font), pango.carets(c.after, font));
        for (CGFloat width : {289.0, 288.0, 121.5}) {
          auto a = fresh.layout(c.after, font, {width, 0}, kCTLineBreakByWordWrapping);
          auto b = edited.layout(c.after, font, {width, 0}, kCTLineBreakByWordWrapping);
          EXPECT_EQ(b->size, a->size) << width;
          ASSERT_EQ(b->lines.size(), a->lines.size()) << width;
          for (size_t i = 0; i < a->lines.size(); ++i) {
            EXPECT_EQ(b->lines[i].text, a->lines[i].text) << width << " line " << i;
            EXPECT_EQ(b->lines[i].width, a->lines[i].width) << width << " line " << i;
          }
        }
        const CGSize size = fresh.measure(c.after, font, {289, 0}, kCTLineBreakByWordWrapping);
        auto drawn = [&](TextMeasurer& m) {
          return pixelsOf({300, size.height + 4}, 2, [&](cairo_t* cr) {
            m.drawInRect(cr, c.after, font, {{3.25, 2}, {289, size.height}},
                         kCTLineBreakByWordWrapping, kCTLeftTextAlignment);
          });
        };
        if (measuredBefore) EXPECT_TRUE(drawn(edited) == drawn(fresh));
      }
    }
  }
}

// Typing into a long text and taking characters out again, each new text measured at the
// editor's width and then its text view's, as the growing editor does: every text comes out as
// a measurer that never saw the ones before would make it, at the end of the text and in its
// middle alike.
TEST(PangoTextMeasurer, TypingIntoALongTextKeepsEveryTextAsShapedWhole) {
  std::string mixed;
  while (mixed.size() < 3000)
    mixed += "邀请连锁品牌运营负责人，分享会员分层 (members, 12.6%) 与复购。";
  const std::string english = latinText() + " " + latinText();
  const std::vector<std::string> mixedKeys = {"a", "V",  " ", "中", "，", "1", "A",
                                              "W", "文", "a", "。", "T",  "o"};
  const std::vector<std::string> englishKeys = {"f", "i", " ", "A", "V",      "(", "T",
                                                "o", ")", " ", "e", "\u0301", "W", "a"};
  struct Case {
    const char* name;
    const std::string& text;
    size_t at;  // where typing goes
    const std::vector<std::string>& keys;
  } cases[] = {
      {"mixed, at the end", mixed, mixed.size(), mixedKeys},
      {"mixed, in the middle", mixed, mixed.find("members", mixed.size() / 2), mixedKeys},
      {"English, at the end", english, english.size(), englishKeys},
      {"English, in the middle", english, english.find("officials", english.size() / 2),
       englishKeys},
  };
  const TextFont font = pangoFont(15);
  LayoutOfOneLine pango;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    size_t at = c.at;
    MeasurerWithCarets typed;
    typed.caretsOf(text, font);
    auto check = [&] {
      typed.layout(text, font, {289, 0}, kCTLineBreakByWordWrapping);
      typed.layout(text, font, {288, 0}, kCTLineBreakByWordWrapping);
      EXPECT_EQ(typed.caretsOf(text, font), pango.carets(text, font)) << at;
    };
    for (int round = 0; round < 3; ++round)
      for (const std::string& key : c.keys) {
        text.insert(at, key);
        at += key.size();
        check();
      }
    for (int round = 0; round < 12; ++round) {
      size_t last = at - 1;
      while ((uint8_t(text[last]) & 0xC0) == 0x80) --last;
      text.erase(last, at - last);
      at = last;
      check();
    }
    MeasurerWithCarets fresh;
    for (CGFloat width : {289.0, 288.0}) {
      auto a = fresh.layout(text, font, {width, 0}, kCTLineBreakByWordWrapping);
      auto b = typed.layout(text, font, {width, 0}, kCTLineBreakByWordWrapping);
      ASSERT_EQ(b->lines.size(), a->lines.size());
      for (size_t i = 0; i < a->lines.size(); ++i) EXPECT_EQ(b->lines[i].text, a->lines[i].text);
    }
  }
}

}  // namespace
