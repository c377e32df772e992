// The recommended accounts: the stored recommended channels and "全部帐号", a category opening
// the friend picker on the content server's suggestions and a row of it the account's timeline,
// and the server's category list.
#include "SocialScreenTest.h"
#include "UIKit/UIImageView.h"
#include "core/RequestType.h"
#include "screens/social/SocialScreenOpeners.h"
#include "screens/social/SuggestionUserStatusesController.h"
#include "screens/social/UIFriendListViewCtrl.h"
#include "screens/social/UIReAcoundViewCtrl.h"
#include "support/ui/GoldenImage.h"
#include "ui/framework/ScreenOpeners.h"

namespace {

using socialtest::SocialScreenTest;
using Strings = std::vector<std::string>;

// Fixture that opens the recommended accounts screen from the composer set up by SocialScreenTest.
class UIReAcoundViewCtrlTest : public SocialScreenTest {
 protected:
  void SetUp() override {
    SocialScreenTest::SetUp();
    // Registers the social openers so that openScreen can build a screen for
    // OpenRecommendedAccounts.
    registerSocialScreenOpeners();
  }
  std::shared_ptr<UIReAcoundViewCtrl> open() {
    // The cast gives null if the opener built some other controller, which is why each test
    // asserts on the result.
    auto screen = std::dynamic_pointer_cast<UIReAcoundViewCtrl>(
        openScreen(composer, OpenRecommendedAccounts{}));
    // Advancing the loop lets the push finish, and the layout gives the cells and the window
    // frames for the golden image.
    MainLoop::advance(1);
    window->layoutIfNeeded();
    return screen;
  }
  static Strings names(const std::shared_ptr<UIReAcoundViewCtrl>& s) {
    Strings out;
    // Row names come from channelItemsArray in table order, so the tests compare the order as well
    // as the contents.
    for (const auto& item : s->channelItemsArray()) out.push_back(item->name);
    return out;
  }
};

TEST_F(UIReAcoundViewCtrlTest,
       TheStoredRecommendedChannelsAreRowsThenAllAccountsOpensEveryCategory) {
  auto screen = open();
  ASSERT_TRUE(screen);
  auto rows = names(screen);
  // There must be at least two rows: the first stored channel and the closing "全部帐号" entry.
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows.front(), "要闻");
  EXPECT_EQ(rows.back(), "全部帐号");
  auto table = screen->channelItemsTable();
  EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, NSIndexPath{0, 0}), 70);
  auto first = screen->tableViewCellForRowAtIndexPath(table, NSIndexPath{0, 0});
  EXPECT_EQ(first->textLabel()->text(), "要闻");
  EXPECT_TRUE(first->imageView()->image());
  EXPECT_EQ(first->accessoryType(), UITableViewCellAccessoryType::DisclosureIndicator);
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "recommended_accounts"))
      << screen->view()->dump();

  // The last row sits at index rows.size() - 1; with two rows that is row 1, the "全部帐号" entry.
  screen->tableViewDidSelectRowAtIndexPath(table, NSIndexPath{0, long(rows.size()) - 1});
  MainLoop::advance(1);
  auto picker = std::dynamic_pointer_cast<UIFriendListViewCtrl>(nav->topViewController());
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->listType(), UIReAcoundViewCtrl::kAllAccounts);
  EXPECT_TRUE(ScreenDriver::findText("全部帐号"));
}

TEST_F(UIReAcoundViewCtrlTest, ACategoryOpensItsAccountsAndAnAccountItsTimeline) {
  // Binds the reader before opening, so the category's suggestions request is made for a bound
  // reader.
  bindReader(platformData());
  auto screen = open();
  ASSERT_TRUE(ScreenDriver::tapText("要闻"));
  MainLoop::advance(1);
  auto picker = std::dynamic_pointer_cast<UIFriendListViewCtrl>(nav->topViewController());
  ASSERT_TRUE(picker);
  // A category row opens the picker with list type 1, while the last row used kAllAccounts.
  EXPECT_EQ(picker->listType(), 1);
  EXPECT_TRUE(ScreenDriver::findText("要闻"));
  auto asked = requests(toInt(RequestType::Suggestions));
  ASSERT_EQ(asked.size(), 1u);
  // The Suggestions request carries exactly these three texts, in this order.
  EXPECT_EQ(BusRecorder::texts(asked[0].data), (Strings{"1", "1", "20"}));
  // The suggestions arrive from the content server asynchronously, so the test polls until the
  // account's name is shown.
  ASSERT_TRUE(waitFor([&] { return ScreenDriver::findText("贝乐宝官方") != nullptr; }));
  ASSERT_TRUE(ScreenDriver::tapText("贝乐宝官方"));
  MainLoop::advance(1.5);
  auto timeline =
      std::dynamic_pointer_cast<SuggestionUserStatusesController>(nav->topViewController());
  ASSERT_TRUE(timeline);
  EXPECT_EQ(timeline->user()->userId, 2010000003);
  EXPECT_EQ(timeline->user()->screenName, "贝乐宝官方");
}

TEST_F(UIReAcoundViewCtrlTest, TheServersCategoriesReplaceTheRowsInOrderAndABadReplyKeepsThem) {
  auto screen = open();
  auto local = names(screen);
  // A reply that is not a channel list must leave the stored rows exactly as they were.
  screen->reAccoundCallBack(Value("not a list"));
  EXPECT_EQ(names(screen), local);
  // The rows come out sorted by ascending sortOrder, not in reply order: 甲 (1), 丙 (3), 乙 (5).
  screen->reAccoundCallBack(
      Value(R"({"channels":[{"id":7,"name":"乙","sortOrder":5},{"id":8,"name":"甲","sortOrder":1},)"
            R"({"id":9,"name":"丙","sortOrder":3}]})"));
  EXPECT_EQ(names(screen), (Strings{"甲", "丙", "乙"}));
  screen->refresh();
  // refresh asks the real server again, so the test waits until the injected rows are replaced and
  // then expects the server's two categories.
  ASSERT_TRUE(waitFor([&] { return names(screen) != Strings{"甲", "丙", "乙"}; }));
  EXPECT_EQ(names(screen), (Strings{"品牌官方", "行业达人"}));
}

TEST_F(UIReAcoundViewCtrlTest, TheBackButtonPops) {
  open();
  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  MainLoop::advance(1);
  EXPECT_EQ(nav->topViewController(), composer);
}

}  // namespace
