// What a list screen shows when it has nothing to list, in the running app against the local
// content server, reached by the home screen's tiles as a reader reaches them: the guide
// picture of an empty favourites or read-later list, a message in the middle of any other
// empty list (nothing came, the load failed, nothing is subscribed), the trade fair's entries,
// and the screen of a server that has gone away, whose prompt is a sentence, not its key.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "AppTestSupport.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "MadeUpReplies.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITableView.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/seminar/UICatlogViewCtrl.h"
#include "support/ShownFeedback.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"

using namespace apptest;

namespace {

class ListStatesTest : public AppTest {
 protected:
  void start() {
    storeClientKey();
    launch();
    ASSERT_TRUE(waitFor([&] { return startedUp(); }));
    advance(3.5);  // the splash is gone
  }

  // Opens the channel of the tile, lets its list load and taps away the first-time help.
  std::shared_ptr<ChannelViewController> open(const std::string& tile) {
    EXPECT_TRUE(tapTile(tile)) << tile;
    auto screen = std::dynamic_pointer_cast<ChannelViewController>(
        app->navigationController()->topViewController());
    EXPECT_TRUE(screen) << tile;
    if (!screen) return nullptr;
    advanceUntil([] { return false; }, 0.25, 8);
    if (auto help = app->window()->viewWithTag(298)) {
      EXPECT_TRUE(ScreenDriver::tap(help));
      advance(0.5);
    }
    app->window()->layoutIfNeeded();
    return screen;
  }
  void leave(const std::shared_ptr<ChannelViewController>& screen) {
    screen->cancelButtonPushed(Value());
    advance(1);
  }

  // The table's guide picture, "" without one.
  static std::string guideOf(const std::shared_ptr<ChannelViewController>& screen) {
    auto guide = std::dynamic_pointer_cast<UIImageView>(
        screen->dataTableView()->viewWithTag(ChannelViewController::kGuideTag));
    return guide && guide->image() ? guide->image()->name() : "";
  }
  // The message in the middle of the table, "" without one.
  static std::string messageOf(const std::shared_ptr<ChannelViewController>& screen) {
    auto label = std::dynamic_pointer_cast<UILabel>(
        screen->dataTableView()->viewWithTag(ChannelViewController::kEmptyMessageTag));
    return label ? label->text() : "";
  }
};

TEST_F(ListStatesTest, EachEmptyListSaysWhatItHoldsInsteadOfABlankPage) {
  start();
  struct Case {
    const char* tile;
    const char* guide;    // the guide picture, or
    std::string message;  // the message in the middle
  };
  const Case cases[] = {
      // No platform account is bound: the favourites ask for nothing and show their guide.
      {"我的收藏", "favoriteHelp.png", ""},
      {"收藏与稍后读", "favoriteHelp.png", ""},
      {"稍后阅读", "readLaterHelp.png", ""},
      // Nothing subscribed: the feed asks for nothing.
      {"我的订阅", "", "还没有订阅频道"},
  };
  for (const Case& c : cases) {
    auto screen = open(c.tile);
    ASSERT_TRUE(screen) << c.tile;
    EXPECT_EQ(screen->statusCount(), 0u) << c.tile;
    EXPECT_EQ(guideOf(screen), c.guide) << c.tile;
    EXPECT_EQ(messageOf(screen), c.message) << c.tile;
    if (!c.message.empty()) {
      // Across the middle of the table, in its upper half (clear of a prompt in the middle).
      auto label = screen->dataTableView()->viewWithTag(ChannelViewController::kEmptyMessageTag);
      CGRect table = screen->dataTableView()->bounds();
      EXPECT_NEAR(CGRectGetMidX(label->frame()), CGRectGetMidX(table), 1) << c.tile;
      EXPECT_NEAR(CGRectGetMidY(label->frame()), table.size.height * 0.3, 1) << c.tile;
      EXPECT_TRUE(ScreenDriver::findText(c.message)) << c.tile;
    }
    leave(screen);
  }
  // The demo partner channel holds the statuses of company accounts: no message over them.
  auto partner = open("合作媒体");
  ASSERT_TRUE(partner);
  EXPECT_EQ(partner->statusCount(), 20u);
  EXPECT_EQ(messageOf(partner), "");
  leave(partner);
}

TEST_F(ListStatesTest, TheEmptyFavouritesShowTheirGuideOverTheList) {
  start();
  auto screen = open("我的收藏");
  ASSERT_TRUE(screen);
  std::string dump = app->window()->dump();
  EXPECT_NE(dump.find("UIImageView frame=(21 61; 278 358) tag=299 image=\"favoriteHelp.png\""),
            std::string::npos)
      << dump;
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "empty_favourites"));
}

TEST_F(ListStatesTest, AMessageGoesWhenItemsCome) {
  start();
  // The news channel fails first, then answers.
  server.script("/Channels/Channel.aspx",
                zept::server::EndpointScript::replyWith(R"({"ResultBoolean":false,"ResultCode":1,)"
                                                        R"("ResultMsg":"busy"})"));
  auto screen = open("要闻");
  ASSERT_TRUE(screen);
  EXPECT_EQ(messageOf(screen), "加载失败，请稍后再试");
  server.clearScripts();
  screen->refresh(Value());
  EXPECT_TRUE(advanceUntil([&] { return screen->statusCount() > 0; }, 0.25));
  app->window()->layoutIfNeeded();
  EXPECT_EQ(messageOf(screen), "");
}

// A page of the news channel of 60 MB of statuses, under the app's cap of a reply but far
// beyond what a page of 20 statuses can be: refused as it comes, it shows as the load's
// failure, and nothing of it is kept in the app's caches.  The next refresh lists the server's
// page.
TEST_F(ListStatesTest, APageFarLargerThanItsListCanBeShowsTheLoadsFailureAndLeavesNothing) {
  start();
  const std::string caches = NSLibraryDirectory() + "/Caches";
  const uintmax_t cachedBefore = bytesUnder(caches);
  server.script("/Channels/Channel.aspx",
                zept::server::EndpointScript::replyWith(channelPageOf(size_t(60) << 20)));
  auto screen = open("要闻");
  ASSERT_TRUE(screen);
  EXPECT_TRUE(advanceUntil([&] { return messageOf(screen) != ""; }, 0.25));
  EXPECT_EQ(messageOf(screen), "加载失败，请稍后再试");
  EXPECT_EQ(screen->statusCount(), 0u);
  EXPECT_EQ(server.requests("/Channels/Channel.aspx").size(), 1u);
  EXPECT_LT(bytesUnder(caches), cachedBefore + 100 * 1024);
  server.clearScripts();
  screen->refresh(Value());
  EXPECT_TRUE(advanceUntil([&] { return screen->statusCount() == 20; }, 0.25));
}

TEST_F(ListStatesTest, TheTradeFairListsItsEntriesWithLogoAndName) {
  start();
  auto screen = open("展会");
  ASSERT_TRUE(screen);
  auto table = screen->dataTableView();
  // The list's reply may come later than open's few steps on a busy machine.
  EXPECT_TRUE(advanceUntil([&] { return table->numberOfRowsInSection(0) >= 2; }, 0.25));
  app->window()->layoutIfNeeded();
  ASSERT_GE(table->numberOfRowsInSection(0), 2);
  auto row = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
  ASSERT_TRUE(row);
  std::string dump = row->dump();
  EXPECT_NE(dump.find("UIHomeViewCell frame=(0 0; 320 70)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("UIImageView frame=(10 10; 50 50) image="), std::string::npos) << dump;
  EXPECT_NE(dump.find("UILabel frame=(70 10; 240 50) text=\"展会介绍\""), std::string::npos)
      << dump;
}

// The trade fair's reply with the demo's three categories, the counts and update times given.
std::string tradeFairReply(int feeding, const char* feedingTime, int care, const char* careTime,
                           int travel, const char* travelTime) {
  auto category = [](int id, const char* name, int count, const char* time) {
    return std::string(R"({"c_category_id":)") + std::to_string(id) +
           R"(,"c_icon":"","c_category_name":")" + name + R"(","c_cnt_company":)" +
           std::to_string(count) + R"(,"c_up_dt":")" + time +
           R"(","c_expo_img_url":"","c_expo_schedule_url":""})";
  };
  return std::string(
             R"({"ResultBoolean":true,"ResultCode":0,"ResultMsg":"","cbmexpobanners":[],)") +
         R"("cbmexopcategories":[)" + category(1, "喂养用品", feeding, feedingTime) + "," +
         category(2, "洗护用品", care, careTime) + "," +
         category(3, "出行用品", travel, travelTime) +
         R"(],"cbmexpoitems":[{"c_id":1,"c_name":"展会介绍","c_icon":"","c_link":"","c_type":"introduce"},)"
         R"({"c_id":2,"c_name":"参展企业","c_icon":"","c_link":"","c_type":"catalog"}]})";
}

// A category whose update time and company count both changed since the list shown last gets
// the new mark in the catalogue; one with only its time or only its count changed does not.
TEST_F(ListStatesTest, TheCataloguesNewMarkGoesToACategoryWhoseCompaniesChangedSinceTheLastVisit) {
  constexpr const char* kTradeFair = "/vezi/getbanner.aspx";
  server.script(kTradeFair,
                zept::server::EndpointScript::replyWith(tradeFairReply(
                    25, "2013-06-10 10:00", 2, "2013-06-10 10:00", 2, "2013-06-10 10:00")));
  start();
  auto screen = open("展会");
  ASSERT_TRUE(screen);
  ASSERT_TRUE(advanceUntil([&] { return screen->statusCount() == 3; }, 0.25));
  leave(screen);

  // The next visit: the list the last one kept shows first, then the server's.
  server.clearScripts();
  server.script(kTradeFair,
                zept::server::EndpointScript::replyWith(tradeFairReply(
                    26, "2013-06-12 09:00", 2, "2013-06-12 09:00", 3, "2013-06-10 10:00")));
  screen = open("展会");
  ASSERT_TRUE(screen);
  ASSERT_TRUE(advanceUntil([&] { return server.requests(kTradeFair).size() == 2; }, 0.25));
  advance(1);
  auto table = screen->dataTableView();
  ASSERT_EQ(table->numberOfRowsInSection(0), 3);
  ASSERT_TRUE(ScreenDriver::tap(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0))));
  advance(1);
  auto catalogue =
      std::dynamic_pointer_cast<UICatlogViewCtrl>(app->navigationController()->topViewController());
  ASSERT_TRUE(catalogue) << app->window()->dump();
  auto rows = catalogue->catlogTableView();
  rows->layoutIfNeeded();
  std::map<std::string, bool> marked;
  for (const auto& cell : rows->visibleCells()) {
    std::string dump = cell->dump();
    for (const char* name : {"喂养用品", "洗护用品", "出行用品"})
      if (dump.find(std::string("text=\"") + name + "\"") != std::string::npos)
        marked[name] = dump.find("image=\"channelNew\"") != std::string::npos;
  }
  EXPECT_EQ(marked, (std::map<std::string, bool>{
                        {"喂养用品", true}, {"洗护用品", false}, {"出行用品", false}}));
}

TEST_F(ListStatesTest, WithTheServerGoneTheChannelSaysSoInWords) {
  start();
  server.stop();
  ASSERT_TRUE(tapTile("要闻"));
  auto screen = std::dynamic_pointer_cast<ChannelViewController>(
      app->navigationController()->topViewController());
  ASSERT_TRUE(screen);
  if (auto help = app->window()->viewWithTag(298)) {
    ASSERT_TRUE(ScreenDriver::tap(help));
  }
  // The failed reply's prompt, as the reader reads it, over the list that says it failed.
  ASSERT_TRUE(waitFor([] { return !ShownFeedback::shownPrompt().empty(); }, 10));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "服务器繁忙，请稍后再试");
  app->window()->layoutIfNeeded();
  EXPECT_EQ(messageOf(screen), "加载失败，请稍后再试");
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "server_down"));
}

// The seminar list's first load fails (the reply the app makes of a server it cannot reach):
// the list says the load failed, not that there are no seminars, and a tap on those words asks
// again, and the seminars come.
TEST_F(ListStatesTest, ASeminarListThatCouldNotLoadSaysSoAndATapAsksAgain) {
  start();
  constexpr const char* kList = "/Dialog/GetDialogList.aspx";
  server.script(kList, zept::server::EndpointScript::replyWith(
                           R"({"ResultBoolean":false,"ResultCode":1,"ResultMsg":"网络连接失败"})")
                           .forRequests(1));
  const size_t asked = server.requests(kList).size();
  auto screen = open("在线研讨会");
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->statusCount(), 0u);
  EXPECT_EQ(guideOf(screen), "");
  ASSERT_EQ(messageOf(screen), "加载失败，请稍后再试") << app->window()->dump();

  ASSERT_TRUE(ScreenDriver::tapText("加载失败，请稍后再试"));
  advanceUntil([&] { return screen->statusCount() > 0; }, 0.25, 40);
  app->window()->layoutIfNeeded();
  EXPECT_EQ(server.requests(kList).size(), asked + 2);
  EXPECT_GT(screen->statusCount(), 0u);
  EXPECT_EQ(messageOf(screen), "");
  EXPECT_TRUE(ScreenDriver::findText("母婴门店会员运营实战")) << app->window()->dump();
}

TEST_F(ListStatesTest, WithTheServerGoneTheSeminarListSaysItsLoadFailed) {
  start();
  server.stop();
  auto screen = open("在线研讨会");
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->statusCount(), 0u);
  EXPECT_EQ(guideOf(screen), "");
  EXPECT_EQ(messageOf(screen), "加载失败，请稍后再试") << app->window()->dump();
}

}  // namespace
