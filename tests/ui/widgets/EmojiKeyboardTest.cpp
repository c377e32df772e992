// The emoticon keyboard as a person meets it: its two layouts, the pages of faces, a touch on a
// face, the delete key, paging by swiping the strip and by the page dots; and the shared table.
#include <filesystem>
#include <fstream>

#include "UIKit/UIButton.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIPageControl.h"
#include "UIKit/UIScreenCapture.h"
#include "support/SourceTree.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "ui/widgets/UIExpressionView.h"
#include "ui/widgets/WidgetTestSupport.h"

namespace {

// Records every delegate call in order as text. The deletes flag decides whether it claims to
// respond to "delectEmoji", and the keyboard asks this before sending a delete.
class Composer : public EmojiSelectDelegate {
 public:
  std::vector<std::string> calls;
  bool deletes = true;
  void selectText(const std::string& text) override { calls.push_back("select " + text); }
  void delectEmoji() override { calls.push_back("delete"); }
  bool respondsToSelector(std::string_view s) const override {
    return deletes && s == "delectEmoji";
  }
};

// Formats a rectangle like the view dump does. %g drops trailing zeros, so whole numbers read as
// in "(0 289; 320 191)".
std::string rect(CGRect r) {
  char buf[80];
  snprintf(buf, sizeof buf, "(%g %g; %g %g)", r.origin.x, r.origin.y, r.size.width, r.size.height);
  return buf;
}

// Keeps only direct subviews that are buttons, in subview order, which leaves out a page's grid
// lines.
std::vector<std::shared_ptr<UIButton>> buttons(const std::shared_ptr<UIView>& page) {
  std::vector<std::shared_ptr<UIButton>> out;
  for (auto& v : page->subviews())
    if (auto b = std::dynamic_pointer_cast<UIButton>(v)) out.push_back(b);
  return out;
}

class EmojiKeyboardTest : public widgettest::WindowTest {
 protected:
  // Each test gets a fresh composer with no calls and deletes allowed.
  std::shared_ptr<Composer> composer = std::make_shared<Composer>();
};

TEST(EmojiTable, NamesByPositionAndMembershipWithinTheFirstNames) {
  auto table = UIExpressionView::getZizaEmojiArray();
  ASSERT_EQ(table.size(), 94u);
  EXPECT_EQ(table[0], "兔子");
  EXPECT_EQ(table[9], "哈哈");
  // getEmojiString counts from 0, so 93 is the last of the 94 names, and both 94 and -1 give no
  // name.
  EXPECT_EQ(UIExpressionView::getEmojiString(93), std::optional<std::string>("囧"));
  EXPECT_FALSE(UIExpressionView::getEmojiString(94));
  EXPECT_FALSE(UIExpressionView::getEmojiString(-1));
  struct Case {
    const char* name;
    long top;
    bool in;
  } cases[] = {{"兔子", 0, false}, {"兔子", -5, false}, {"兔子", 1, true},    {"熊猫", 1, false},
               {"囧", 93, false},  {"囧", 94, true},    {"囧", 200, true},    {"OK", 200, false},
               {"ok", 200, true},  {"", 200, false},    {"哈哈 ", 200, false}};
  for (auto& c : cases)
    EXPECT_EQ(UIExpressionView::isInBiaoQingList(c.name, c.top), c.in) << c.name << " " << c.top;
}

TEST_F(EmojiKeyboardTest, TheThreeRowKeyboardHasFourPagesOfFaces) {
  auto keyboard = UIExpressionView::initWithPointY(289);
  // The keyboard spans y 289 to 480, 191 high, whatever the screen behind it.
  EXPECT_EQ(rect(keyboard->frame()), "(0 289; 320 191)");
  EXPECT_EQ(rect(keyboard->scroll()->frame()), "(0 0; 320 191)");
  // Four pages of 320 make 1280.
  EXPECT_EQ(keyboard->scroll()->contentSize().width, 1280);
  EXPECT_EQ(keyboard->scroll()->contentSize().height, 191);
  EXPECT_EQ(rect(keyboard->pageCtrl()->frame()), "(0 135; 320 20)");
  EXPECT_EQ(keyboard->pageCtrl()->numberOfPages(), 4);
  auto del = std::dynamic_pointer_cast<UIButton>(keyboard->subviews().back());
  ASSERT_TRUE(del);
  // The delete key is the keyboard's last subview.
  EXPECT_EQ(rect(del->frame()), "(250 145; 42 24)");

  auto pages = keyboard->scroll()->subviews();
  ASSERT_EQ(pages.size(), 4u);
  std::vector<std::pair<long, long>> ranges;
  for (auto& p : pages) {
    auto page = std::dynamic_pointer_cast<UIEmojiView>(p);
    ASSERT_TRUE(page);
    ranges.push_back({page->start(), page->end()});
    EXPECT_EQ(page->frame().size.width, 320);
  }
  // Ranges are 1-based and inclusive, 24 faces a page. The last page runs from 73 to 94, so it
  // holds 22.
  EXPECT_EQ(ranges, (std::vector<std::pair<long, long>>{{1, 24}, {25, 48}, {49, 72}, {73, 94}}));
  EXPECT_EQ(pages[3]->frame().origin.x, 960);
  EXPECT_EQ(keyboard->leftView(), pages[0]);
  // rightView is expected to be the third page, as written.
  EXPECT_EQ(keyboard->rightView(), pages[2]);
  auto first = buttons(pages[0]);
  ASSERT_EQ(first.size(), 24u);
  // Eight columns step 40 points from x 8 to 288, and rows step 45 from y 10. A button's tag is
  // its 1-based place in the table, so the ninth button has tag 9.
  EXPECT_EQ(rect(first[0]->frame()), "(8 10; 24 24)");
  EXPECT_EQ(rect(first[7]->frame()), "(288 10; 24 24)");
  EXPECT_EQ(rect(first[8]->frame()), "(8 55; 24 24)");
  EXPECT_EQ(first[8]->tag(), 9);
  auto last = buttons(pages[3]);
  ASSERT_EQ(last.size(), 22u);
  EXPECT_EQ(last.back()->tag(), 94);
  // 22 faces fill two rows of eight plus six more. The last face sits in column 5 and row 2: x = 8
  // + 5 × 40 = 208 and y = 10 + 2 × 45 = 100.
  EXPECT_EQ(rect(last.back()->frame()), "(208 100; 24 24)");
}

TEST_F(EmojiKeyboardTest, TheFourRowKeyboardHasThreePagesOfFaces) {
  auto keyboard = UIExpressionView::initWithFrame(CGRectMake(30, 244, 10, 10));
  // The given x and size are overridden. The keyboard spans y 244 to 480, 236 high.
  EXPECT_EQ(rect(keyboard->frame()), "(0 244; 320 236)");
  EXPECT_EQ(keyboard->scroll()->contentSize().width, 960);
  EXPECT_EQ(keyboard->scroll()->contentSize().height, 236);
  EXPECT_EQ(rect(keyboard->pageCtrl()->frame()), "(0 190; 320 20)");
  EXPECT_EQ(keyboard->pageCtrl()->numberOfPages(), 3);
  EXPECT_EQ(rect(keyboard->subviews().back()->frame()), "(250 186; 42 24)");
  auto pages = keyboard->scroll()->subviews();
  ASSERT_EQ(pages.size(), 3u);
  // 32 faces make four rows of eight. The last page holds 94 − 64 = 30 faces, the last at column 5
  // and row 3, at x 208 and y 145.
  EXPECT_EQ(buttons(pages[0]).size(), 32u);
  EXPECT_EQ(buttons(pages[1]).front()->tag(), 33);
  auto last = buttons(pages[2]);
  ASSERT_EQ(last.size(), 30u);
  EXPECT_EQ(last.back()->tag(), 94);
  EXPECT_EQ(rect(last.back()->frame()), "(208 145; 24 24)");
  // The grid: four rows of lines, the left edge and eight columns, 180 high.
  long lines = 0;
  for (auto& v : pages[0]->subviews())
    if (!std::dynamic_pointer_cast<UIButton>(v)) ++lines;
  // 13 non-button subviews: four row lines, the left edge and eight column lines.
  EXPECT_EQ(lines, 13);
  EXPECT_EQ(rect(pages[0]->subviews()[4]->frame()), "(0 0; 1 180)");
  EXPECT_EQ(rect(pages[0]->subviews()[5]->frame()), "(40 2; 1 178)");
}

TEST_F(EmojiKeyboardTest, TouchingAFaceSendsItsNameAndTheDeleteKeyAsksToDelete) {
  auto keyboard = UIExpressionView::initWithPointY(289);
  keyboard->setEmojiDelegate(composer);
  window->rootViewController()->view()->addSubview(keyboard);
  MainLoop::advance(0.1);

  // Tag n sends table entry n − 1 wrapped in brackets, so tag 10 sends [哈哈] and tag 1 sends [兔子].
  ASSERT_TRUE(ScreenDriver::tap(keyboard->leftView()->viewWithTag(10)));
  ASSERT_TRUE(ScreenDriver::tap(keyboard->leftView()->viewWithTag(1)));
  ASSERT_TRUE(ScreenDriver::tap(keyboard->subviews().back()));
  EXPECT_EQ(composer->calls,
            (std::vector<std::string>{"select [哈哈]", "select [兔子]", "delete"}));

  // A composer without a delete action is not asked.
  composer->calls.clear();
  // With the composer no longer claiming the delete action, the delete key sends no call at all.
  composer->deletes = false;
  ASSERT_TRUE(ScreenDriver::tap(keyboard->subviews().back()));
  EXPECT_TRUE(composer->calls.empty());
}

TEST_F(EmojiKeyboardTest, ScrollingTurnsThePageDotsAndTheDotsTurnThePages) {
  auto keyboard = UIExpressionView::initWithPointY(289);
  keyboard->setEmojiDelegate(composer);
  window->rootViewController()->view()->addSubview(keyboard);
  MainLoop::advance(0.1);

  keyboard->scroll()->setContentOffset(CGPointMake(700, 0));
  // Offset 700 lies in the third page's span from 640 to 960, so the dots show page index 2.
  EXPECT_EQ(keyboard->pageCtrl()->currentPage(), 2);
  // A swipe to the left from the first page shows the second.
  keyboard->scroll()->setContentOffset(CGPointMake(0, 0));
  // The swipe starts at window y 340, 51 points into the keyboard, and moves left 150 points in
  // 0.15 seconds. The wait lets the strip settle on x 320.
  ASSERT_TRUE(
      ScreenDriver::swipe(CGPointMake(250, 340), UISwipeGestureRecognizerDirectionLeft, 150, 0.15));
  ScreenDriver::wait(2);
  EXPECT_EQ(keyboard->scroll()->contentOffset().x, 320);
  EXPECT_EQ(keyboard->pageCtrl()->currentPage(), 1);
  // The dots turn to the last page, whose last face is the last of the table.
  keyboard->pageCtrl()->setCurrentPage(3);
  // Setting the dots alone does not scroll the strip. valueChange applies the choice, moving to 3
  // × 320 = 960.
  keyboard->valueChange(Value());
  EXPECT_EQ(keyboard->scroll()->contentOffset().x, 960);
  MainLoop::advance(0.1);
  auto lastPage = keyboard->scroll()->subviews()[3];
  // Tag 94 on the last page sends the table's last name, 囧.
  ASSERT_TRUE(ScreenDriver::tap(lastPage->viewWithTag(94)));
  ASSERT_FALSE(composer->calls.empty());
  EXPECT_EQ(composer->calls.back(), "select [囧]");
}

TEST_F(EmojiKeyboardTest, BothKeyboardsAsTheyShow) {
  auto page = window->rootViewController()->view();
  page->setBackgroundColor(UIColor::whiteColor());
  page->addSubview(UIExpressionView::initWithPointY(0));
  page->addSubview(UIExpressionView::initWithFrame(CGRectMake(0, 200, 320, 236)));
  MainLoop::advance(0.1);
  // Writes a PNG and a text dump of both keyboards into the richtext folder of the screens
  // directory, creating it if needed, before comparing with the golden image.
  std::filesystem::path dir = testsupport::inSourceTree(ZEPT_SCREENS_DIR) / "richtext";
  std::filesystem::create_directories(dir);
  std::string error;
  EXPECT_TRUE(UIScreenCaptureWritePNG(window, (dir / "emoji-keyboards.png").string(), &error))
      << error;
  std::ofstream(dir / "emoji-keyboards.txt") << window->dump();
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "emoji-keyboards"));
}

}  // namespace
