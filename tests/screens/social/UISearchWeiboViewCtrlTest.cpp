// The status search presented over a navigation controller: the hot words from the content
// server, a typed keyword trimmed and cut, a tapped hot word, and the search results list it
// opens underneath.
#include "Foundation/NSString.h"
#include "SocialScreenTest.h"
#include "UIKit/UIButton.h"
#include "core/RequestType.h"
#include "core/UIBkImageView.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/ReadingScreenOpeners.h"
#include "screens/social/SocialScreenOpeners.h"
#include "screens/social/UISearchWeiboViewCtrl.h"
#include "support/ui/GoldenImage.h"
#include "ui/framework/ScreenOpeners.h"

namespace {

using socialtest::SocialScreenTest;
using Strings = std::vector<std::string>;
using zept::server::EndpointScript;

// Each typed text passes through searchKeyword: blanks come off the ends first, then the marks and
// symbols at the ends, and the result is cut to 30 UTF-16 units.
TEST(SearchKeyword, BlanksThenTheTrimmedMarksGoFromTheEndsAndLongWordsAreCut) {
  struct Case {
    std::string typed;
    std::string searched;
  };
  // Forty characters of 3 UTF-8 bytes each; the cut keeps the first 30, which is 90 bytes, hence
  // substr(0, 30 * 3).
  const std::string forty =
      "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";
  for (const Case& c : std::vector<Case>{
           {" #奶粉# ", "奶粉"},
           {" #新品发布# ", "新品发布"},
           {"# 新品 #", " 新品 "},
           {"奶#粉", "奶#粉"},
           {"  #  ", ""},
           {"\n（辅食）、", "辅食"},
           {"¥「会员」€•", "会员"},
           {forty, forty.substr(0, 30 * 3)},
           {"", ""},
           {"  # # ", ""},
           {"#\t\u3000#", ""},
           {"奶粉\xe4\xb8", "奶粉"},
           {"奶\xff粉", "奶"},
           {"\xe4\xb8\xad\xe4", "中"},
       }) {
    // The trace names the typed input of the failing case.
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(UISearchWeiboViewCtrl::searchKeyword(c.typed), c.searched);
  }
  // A character outside the basic plane at the limit stays out whole.
  std::string pairs = std::string(29, 'a') + "😀😀";
  // 29 units plus a 2-unit emoji would make 31, over the 30 limit, so the emoji is dropped whole
  // and not split.
  EXPECT_EQ(UISearchWeiboViewCtrl::searchKeyword(pairs), std::string(29, 'a'));
  // Here 28 + 2 = 30 units fills the limit exactly, so only the trailing "b" is cut.
  EXPECT_EQ(utf16Length(UISearchWeiboViewCtrl::searchKeyword(std::string(28, 'a') + "😀b")), 30u);
}

class UISearchWeiboViewCtrlTest : public SocialScreenTest {
 protected:
  void SetUp() override {
    SocialScreenTest::SetUp();
    registerSocialScreenOpeners();
    // The results open as a ChannelViewController, so the reading openers must be registered too.
    registerReadingScreenOpeners();
  }
  std::shared_ptr<UISearchWeiboViewCtrl> open() {
    auto screen =
        std::dynamic_pointer_cast<UISearchWeiboViewCtrl>(openScreen(composer, OpenStatusSearch{}));
    MainLoop::advance(1);
    return screen;
  }
  static Strings words(const std::shared_ptr<UISearchWeiboViewCtrl>& s) {
    // The hot words are buttons inside each cell's content view, so their titles are collected
    // instead of the cells' text labels.
    Strings out;
    auto table = s->searchTableView();
    for (long r = 0; r < s->tableViewNumberOfRowsInSection(table, 0); ++r) {
      auto cell = s->tableViewCellForRowAtIndexPath(table, NSIndexPath{0, r});
      for (const auto& sub : cell->contentView()->subviews())
        if (auto b = std::dynamic_pointer_cast<UIButton>(sub))
          out.push_back(b->titleForState(UIControlStateNormal).value_or(""));
    }
    return out;
  }
  static void type(const std::shared_ptr<UISearchWeiboViewCtrl>& s, const std::string& text) {
    // Setting the bar's text and calling the search button delegate runs the same path as the
    // keyboard's search key.
    s->searchWeiBoBar()->setText(text);
    s->searchBarSearchButtonClicked(s->searchWeiBoBar());
  }
};

TEST_F(UISearchWeiboViewCtrlTest, TheHotWordsComeUnderTheirHeaderAndAKeywordOpensTheResults) {
  auto screen = open();
  ASSERT_TRUE(screen);
  EXPECT_EQ(nav->modalViewController(), screen);
  // Opening asks for the hot words exactly once.
  EXPECT_EQ(requests(toInt(RequestType::HotSearchWords)).size(), 1u);
  ASSERT_TRUE(waitFor([&] { return !screen->dataArray().empty(); }));
  auto shown = words(screen);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], "奶粉");
  EXPECT_EQ(shown[1], "纸尿裤");
  EXPECT_EQ(screen->tableViewTitleForHeaderInSection(screen->searchTableView(), 0), "热门搜索");
  window->layoutIfNeeded();
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "status_search")) << screen->view()->dump();

  // The typed text goes through searchKeyword, so the results get "奶粉" without the blanks and #
  // marks.
  type(screen, " #奶粉# ");
  MainLoop::advance(1);
  auto results = std::dynamic_pointer_cast<ChannelViewController>(nav->topViewController());
  ASSERT_TRUE(results);
  EXPECT_EQ(results->keyWord(), "奶粉");
  EXPECT_EQ(results->actionType(), ListKind::SearchResults);
  // Starting a search dismisses the modal search, leaving the results on the navigation stack.
  EXPECT_FALSE(nav->modalViewController());
  // A typed search cancels nothing.
  EXPECT_TRUE(requests(toInt(RequestType::CancelClientRequest)).empty());
  ASSERT_TRUE(waitFor([&] { return !server.requests("/Search/Search.aspx").empty(); }));
  auto search = requests(toInt(RequestType::Search));
  ASSERT_FALSE(search.empty());
  // The Search request carries the trimmed keyword, then "1" and "0".
  EXPECT_EQ(BusRecorder::texts(search[0].data), (Strings{"奶粉", "1", "0"}));
}

// At night the hot words lie on the night background in the night font colour, as the other
// lists do, not in a white table under the dark bar (golden looked at).
TEST_F(UISearchWeiboViewCtrlTest, Golden_AtNightTheHotWordsAreADarkList) {
  // Theme 2 gives the night look; it is set back to 1 at the end because the theme outlasts the
  // test.
  UIBkImageView::setThemeBarImage(2);
  auto screen = open();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitFor([&] { return !screen->dataArray().empty(); }));
  window->layoutIfNeeded();
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "status_search_night"))
      << screen->view()->dump();
  UIBkImageView::setThemeBarImage(1);
}

TEST_F(UISearchWeiboViewCtrlTest, ATappedHotWordCancelsThePendingRequestThenSearchesAsItCame) {
  auto screen = open();
  ASSERT_TRUE(waitFor([&] { return !screen->dataArray().empty(); }));
  window->layoutIfNeeded();
  ASSERT_TRUE(ScreenDriver::tapText("辅食"));
  // The cancel is sent at once on the tap, before the loop is advanced to push the results.
  EXPECT_EQ(requests(toInt(RequestType::CancelClientRequest)).size(), 1u);
  MainLoop::advance(1);
  auto results = std::dynamic_pointer_cast<ChannelViewController>(nav->topViewController());
  ASSERT_TRUE(results);
  EXPECT_EQ(results->keyWord(), "辅食");
}

TEST_F(UISearchWeiboViewCtrlTest, AnEmptyKeywordOnlyPromptsAndANonListReplyLeavesTheTableEmpty) {
  // The hot words endpoint replies with a single object instead of a list, so the table should
  // stay empty.
  server.script("/Search/Buzzwords.aspx", EndpointScript::replyWith(R"({"Keyword":"奶粉"})"));
  auto screen = open();
  MainLoop::advance(2);
  ASSERT_TRUE(waitFor([&] { return !server.requests("/Search/Buzzwords.aspx").empty(); }));
  MainLoop::advance(1);
  EXPECT_TRUE(words(screen).empty());
  // Text that is blank after trimming only shows a prompt: the search stays modal and nothing is
  // pushed onto the navigation stack.
  type(screen, "  #  ");
  EXPECT_EQ(feedback->shownPrompt(), "请输入要查找的关键词！");
  EXPECT_EQ(nav->modalViewController(), screen);
  EXPECT_EQ(nav->topViewController(), composer);
}

TEST_F(UISearchWeiboViewCtrlTest, CancelDropsThePendingRequestAndDismisses) {
  auto screen = open();
  // Cancel sends one CancelClientRequest for the pending hot words request, then dismisses the
  // modal.
  screen->searchBarCancelButtonClicked(screen->searchWeiBoBar());
  MainLoop::advance(1);
  EXPECT_EQ(requests(toInt(RequestType::CancelClientRequest)).size(), 1u);
  EXPECT_FALSE(nav->modalViewController());
}

}  // namespace
