// The inline-picture label: how it cuts a text into runs, breaks and picture tags, and where it
// draws each piece (fixed text metrics, a recording context), with one real render to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CoreGraphics/CGContext.h"
#include "CoreText/FixedMetricsTextMeasurer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIScreenCapture.h"
#include "UIKit/UIWindow.h"
#include "support/SourceTree.h"
#include "support/ui/GoldenImage.h"
#include "ui/widgets/UIImageLabel.h"
#include "ui/widgets/WidgetTestSupport.h"

namespace {

// A parsed item flattened for comparison. In the cases below, type 0 is a run followed by no
// break; 1, 2 and 3 are runs ended by "\r", "\n" and "\r\n"; 4 is a picture tag.
struct Token {
  std::string text;
  int type;
  int subType = 0;
  std::string src = "", alt = "";
  bool operator==(const Token&) const = default;
};

// Prints every field so that a failed comparison shows which one differs.
std::ostream& operator<<(std::ostream& os, const Token& t) {
  return os << "(\"" << t.text << "\", " << t.type << ", " << t.subType << ", \"" << t.src
            << "\", \"" << t.alt << "\")";
}

// Parses through a fresh label and checks that each item's index equals its place in the list.
// subType is kept only for type 4, so other items compare as 0 whatever they hold.
std::vector<Token> tokens(const std::string& text) {
  auto label = UIImageLabel::initWithFrame(CGRectMake(0, 0, 100, 100));
  label->setText(text);
  label->parseText();
  std::vector<Token> out;
  int index = 0;
  for (auto& item : label->mutiTextArr()) {
    EXPECT_EQ(item->index(), index++);
    out.push_back({item->text(), item->type(), item->type() == 4 ? item->subType() : 0, item->src(),
                   item->alt()});
  }
  return out;
}

const std::string kMark = "<img alt=\"img\" src=\"topicImg\">";

// A text that opens with a tag gets an empty type-0 run before it, and one that ends in a tag or a
// lone "\r" gets no empty run after it, while "\n\n" yields an empty run for the second break.
// subType is 5 for "topicImg" and "face>", and 6 for an http source or none.
TEST(ImageLabelTokens, TextsCutIntoRunsBreaksAndPictureTags) {
  const std::string tag = "<img src=\"topicImg\">";
  const std::string remote = "<img alt=\"a\" src=\"http://h.example/p.png\">";
  struct Case {
    std::string text;
    std::vector<Token> expected;
  } cases[] = {
      {"", {}},
      {"plain", {{"plain", 0}}},
      {"a\r\nb", {{"a", 3}, {"b", 0}}},
      {"a\rb\nc", {{"a", 1}, {"b", 2}, {"c", 0}}},
      {"a\n\n", {{"a", 2}, {"", 2}}},
      {"a\r", {{"a", 1}}},
      {"\r\r\n", {{"", 1}, {"", 3}}},
      {"x " + tag + " y", {{"x ", 0}, {tag, 4, 5, "topicImg", ""}, {" y", 0}}},
      {kMark + "话题" + kMark,
       {{"", 0}, {kMark, 4, 5, "topicImg", "img"}, {"话题", 0}, {kMark, 4, 5, "topicImg", "img"}}},
      {remote, {{"", 0}, {remote, 4, 6, "http://h.example/p.png", "a"}}},
      // No src attribute: a remote picture with no source.
      {"<img alt=\"x\">", {{"", 0}, {"<img alt=\"x\">", 4, 6, "", "x"}}},
      // A value with no closing quote runs to the end of the tag.
      {"<img src=\"face>", {{"", 0}, {"<img src=\"face>", 4, 5, "face>", ""}}},
      // "<img" without a later ">" is plain text to the end.
      {"a<imgb", {{"a<imgb", 0}}},
      {"a\n<img", {{"a", 2}, {"<img", 0}}},
      {"中\r\n文" + tag, {{"中", 3}, {"文", 0}, {tag, 4, 5, "topicImg", ""}}},
  };
  for (auto& c : cases) EXPECT_EQ(tokens(c.text), c.expected) << c.text;
}

TEST(ImageLabelTokens, MarkersAreFoundInCharactersOfTheText) {
  auto label = UIImageLabel::initWithFrame(CGRectMake(0, 0, 100, 100));
  // In UTF-16 units: 中 0, \r 1, \n 2, 文 3, the tag 4 to 8, the emoji 9 and 10, \r 11, so the
  // length is 12.
  label->setText("中\r\n文<img>😀\r");
  label->parseText();
  EXPECT_EQ(label->length(), 12);  // the emoji is two units
  // Each search finds the first marker at or after the given unit. From 0, the \r at 1 is taken
  // with its \n as kind 3; from 2, the \n alone is kind 2; from 5, inside the tag, the next marker
  // is the \r at 11.
  auto first = label->searchStrByIndex(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->position, 1u);
  EXPECT_EQ(first->kind, 3);
  auto second = label->searchStrByIndex(2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->position, 2u);
  EXPECT_EQ(second->kind, 2);
  EXPECT_EQ(label->searchStrByIndex(3)->kind, 4);
  EXPECT_EQ(label->searchStrByIndex(3)->position, 4u);
  EXPECT_EQ(label->searchStrByIndex(5)->position, 11u);
  EXPECT_EQ(label->searchStrByIndex(5)->kind, 1);
  EXPECT_FALSE(label->searchStrByIndex(12));
  // An empty needle, an absent one, or a start past the only match all give nothing.
  EXPECT_EQ(label->searchStr(">", 0), std::optional<size_t>(8));
  EXPECT_FALSE(label->searchStr("", 0));
  EXPECT_FALSE(label->searchStr("<a", 0));
  EXPECT_FALSE(label->searchStr(">", 9));
}

// Fixed metrics: the 15-point font has lines of 18, Latin characters 7.5 wide, CJK 15.
class ImageLabelDrawing : public ::testing::Test {
 protected:
  void SetUp() override { TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>()); }

  // What the label draws, one record a line: pictures by name, texts with their box.
  std::vector<std::string> draw(CGFloat width, const std::string& text, CGFloat height = 100) {
    auto label = UIImageLabel::initWithFrame(CGRectMake(0, 0, width, height));
    label->setMyFont(UIFont::systemFontOfSize(15));
    // The picture square is as tall as the 15-point font's line, 18.
    EXPECT_EQ(label->imgWH(), 18);
    label->setText(text);
    auto ctx = CGContext::createRecording(CGSizeMake(width, height));
    UIGraphicsPushContext(ctx);
    label->drawRect(label->bounds());
    UIGraphicsPopContext();
    std::vector<std::string> out;
    for (auto& r : ctx->records()) {
      char box[64];
      snprintf(box, sizeof box, "(%g %g; %g %g)", r.rect.origin.x, r.rect.origin.y,
               r.rect.size.width, r.rect.size.height);
      if (r.op == "drawImage")
        out.push_back(std::string("image ") + box);
      else if (r.op == "drawText")
        out.push_back("text " + r.detail.substr(0, r.detail.find('"', 1) + 1) + " " + box);
    }
    return out;
  }
};

// In case one the mark takes 0 to 18. " 话题 " is two spaces at 7.5 and two CJK characters at 15, 45
// in all, so the second mark starts at 63. At width 80 that mark would end at 81, past the edge,
// so it goes down to 18.
TEST_F(ImageLabelDrawing, PicturesAndRunsFollowEachOtherOnTheLine) {
  const std::string tag = "<img src=\"topicImg\">";
  const std::string remote = "<img src=\"http://h.example/t.png\">";
  struct Case {
    const char* what;
    CGFloat width;
    std::string text;
    std::vector<std::string> drawn;
  } cases[] = {
      {"a topic title on one line",
       100,
       kMark + " 话题 " + kMark,
       {"image (0 0; 18 18)", "text \" 话题 \" (18 0; 82 18)", "image (63 0; 18 18)"}},
      {"a picture that would pass the right edge moves down first",
       80,
       kMark + " 话题 " + kMark,
       {"image (0 0; 18 18)", "text \" 话题 \" (18 0; 62 18)", "image (0 18; 18 18)"}},
      {"a remote picture keeps its square empty",
       100,
       "a" + remote + "b",
       {"text \"a\" (0 0; 100 18)", "text \"b\" (26 0; 74 18)"}},
      {"a run that does not fit the rest of the line is split where it stops fitting",
       60,
       "ab" + tag + "cdefghij",
       {"text \"ab\" (0 0; 60 18)", "image (15 0; 18 18)", "text \"cde\" (33 0; 27 18)",
        "text \"fghij\" (0 18; 60 18)"}},
      {"fewer than two characters fit: the run starts on the next line",
       60,
       "abcd" + tag + "efgh",
       {"text \"abcd\" (0 0; 60 18)", "image (30 0; 18 18)", "text \"efgh\" (0 18; 60 18)"}},
      {"a piece ending within half a line of the edge sends the next one down",
       60,
       "abcdefg" + tag,
       {"text \"abcdefg\" (0 0; 60 18)", "image (0 18; 18 18)"}},
      {"a long run fills whole lines",
       60,
       "abcdefghijklmnopqrst",
       {"text \"abcdefgh\" (0 0; 60 18)", "text \"ijklmnop\" (0 18; 60 18)",
        "text \"qrst\" (0 36; 60 18)"}},
      {"line breaks start new lines, an empty line included",
       100,
       "ab\r\ncd\n\nef" + tag,
       {"text \"ab\" (0 0; 100 18)", "text \"cd\" (0 18; 100 18)", "text \"ef\" (0 54; 100 18)",
        "image (15 54; 18 18)"}},
  };
  // In the split case, "ab" (15) and the picture leave 27 points from 33: room for "cde" at 22.5
  // but not a fourth character. With "abcd" (30) the picture ends at 48, and the 12 points left
  // hold one character, so "efgh" moves down. "abcdefg" ends 7.5 from the edge, under half of 18,
  // and a 60-wide line holds 8 characters.
  for (auto& c : cases) EXPECT_EQ(draw(c.width, c.text), c.drawn) << c.what;
}

TEST_F(ImageLabelDrawing, AFontSetWithoutSetMyFontKeepsTheOldLineHeight) {
  auto label = UIImageLabel::initWithFrame(CGRectMake(0, 0, 100, 40));
  EXPECT_EQ(label->imgWH(), 21);  // 17 points
  label->setFont(UIFont::systemFontOfSize(15));
  EXPECT_EQ(label->imgWH(), 21);
  label->setMyFont(UIFont::systemFontOfSize(15));
  EXPECT_EQ(label->imgWH(), 18);
  // Four characters at 7.5 fill exactly 30; "abc" gives its own length, 3.
  EXPECT_EQ(label->getLenByStr("abcdefghij", 30), 4);
  EXPECT_EQ(label->getLenByStr("abc", 30), 3);
}

// The topic title as the topic item and header show it, drawn with the app's font.
TEST(ImageLabelRender, ATopicTitleBetweenTwoMarks) {
  // Draws one title that fits and one narrow enough to wrap, then writes a screenshot and a view
  // dump into the source tree and compares the window with a golden frame.
  MainLoop::install();
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
  window->setBackgroundColor(UIColor::whiteColor());
  window->makeKeyAndVisible();
  auto title = UIImageLabel::initWithFrame(CGRectMake(10, 5, 270, 30));
  title->setMyFont(UIFont::systemFontOfSize(15));
  title->setText(kMark + " 行业新闻一周回顾 " + kMark);
  title->setRealText("行业新闻一周回顾");
  window->addSubview(title);
  auto wrapped = UIImageLabel::initWithFrame(CGRectMake(10, 40, 120, 70));
  wrapped->setMyFont(UIFont::systemFontOfSize(15));
  wrapped->setText(kMark + " 一个很长的话题名字会折到下一行 " + kMark);
  window->addSubview(wrapped);
  MainLoop::advance(0.1);

  // The views lie at the top of the window, where the status bar would cover them.
  UIApplication::sharedApplication()->setStatusBarHidden(true);
  // create_directories also succeeds when the folder exists, so later runs overwrite the same
  // files.
  std::filesystem::path dir = testsupport::inSourceTree(ZEPT_SCREENS_DIR) / "richtext";
  std::filesystem::create_directories(dir);
  std::string error;
  EXPECT_TRUE(UIScreenCaptureWritePNG(window, (dir / "image-label.png").string(), &error)) << error;
  std::string dump = window->dump();
  std::ofstream(dir / "image-label.txt") << dump;
  // The dump gives each view's frame as (x y; w h), so this finds the title where it was placed.
  EXPECT_NE(dump.find("UIImageLabel frame=(10 5; 270 30)"), std::string::npos) << dump;
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "image-label"));
  // Shows the status bar again after it was hidden for the capture.
  UIApplication::sharedApplication()->setStatusBarHidden(false);
}

}  // namespace
