// The seminars in the running app against the local content server, heads shown, on the
// 480-point screen: the home tile opens the seminar list (the server asked for the seminars and
// the banners), the banner carousel over the first row and the live seminar's row with its status
// and time; the row opens the seminar's page with its five tabs, its button and the
// introduction tab's header and hosts; the tile's NEW mark, which the update poll puts up when
// the server's seminar stamp is new to the app, stays away after a visit until the stamp changes.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "AppTestSupport.h"
#include "Foundation/NSFileManager.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIPageControl.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "core/NotificationNames.h"
#include "core/UIFilePath.h"
#include "model/NSSeminar.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/UISeminarScrollView.h"
#include "screens/seminar/UISActivityView.h"
#include "screens/seminar/UISeminarToolViewCtrl.h"
#include "support/BusRecorder.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "ui/feed/UIHomeViewCell.h"
#include "uilib/views/ULLauncherView.h"

using namespace apptest;

namespace {

class SeminarEndToEndTest : public AppTest {};

std::shared_ptr<UIButton> buttonTitled(const std::shared_ptr<UIView>& view,
                                       std::string_view title) {
  for (const auto& sub : view->subviews()) {
    auto button = std::dynamic_pointer_cast<UIButton>(sub);
    if (button && button->titleForState(UIControlStateNormal) == title) return button;
    if (auto found = buttonTitled(sub, title)) return found;
  }
  return nullptr;
}

TEST_F(SeminarEndToEndTest, TheTileOpensTheListAndTheLiveRowOpensItsPage) {
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3);
  // Heads on, as the picture setting gives them on Wi-Fi.
  NSGlobe::getEngine()->setShowUserHead(true);

  ASSERT_TRUE(tapTile("在线研讨会"));
  auto list = std::dynamic_pointer_cast<ChannelViewController>(
      app->navigationController()->topViewController());
  ASSERT_TRUE(list);
  ASSERT_TRUE(advanceUntil([&] { return list->statusCount() == 3; }, 0.2));
  ASSERT_TRUE(
      advanceUntil([&] { return !server.requests("/Dialog/GetBannerAD.aspx").empty(); }, 0.2));
  EXPECT_FALSE(server.requests("/Dialog/GetDialogList.aspx").empty());
  advance(1);
  app->window()->layoutIfNeeded();

  auto table = list->dataTableView();
  auto row0 = table->cellForRowAtIndexPath(NSIndexPath{0, 0});
  ASSERT_TRUE(row0);
  EXPECT_EQ(row0->frame().size.height, 152);
  auto carousel =
      std::dynamic_pointer_cast<UISeminarScrollView>(row0->contentView()->viewWithTag(322));
  ASSERT_TRUE(carousel);
  EXPECT_EQ(carousel->frame(), CGRectMake(0, 24, 320, 128));
  ASSERT_TRUE(advanceUntil([&] { return carousel->pageC()->numberOfPages() == 3; }, 0.2, 40));
  for (long tag = 1; tag <= 5; ++tag) EXPECT_TRUE(carousel->scrollView()->viewWithTag(tag)) << tag;
  EXPECT_EQ(long(carousel->scrollView()->contentOffset().x), 320);

  auto row1 = table->cellForRowAtIndexPath(NSIndexPath{0, 1});
  ASSERT_TRUE(row1);
  auto status = buttonTitled(row1, "正在进行");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->frame(), CGRectMake(213, 0, 77, 27));
  EXPECT_EQ(status->backgroundImageForState(UIControlStateNormal)->name(), "dialogIng");
  EXPECT_TRUE(ScreenDriver::findText("母婴门店会员运营实战"));
  EXPECT_TRUE(ScreenDriver::findText("活动时间:06月20日 14:00---16:00"));
  std::string listDump = app->window()->dump();
  EXPECT_NE(listDump.find("UISeminarScrollView frame=(0 24; 320 128) tag=322"), std::string::npos)
      << listDump;

  // The row opens the seminar's page.
  auto usage = BusRecorder::observing({kLogAction});
  // A first-time reader sees the list's help picture over it all, and taps it away.
  if (auto help = ScreenDriver::findIdentifier("listHelp")) {
    EXPECT_TRUE(ScreenDriver::tap(help));
    advance(1);
  }
  ASSERT_TRUE(ScreenDriver::tapText("母婴门店会员运营实战"));
  ASSERT_TRUE(advanceUntil(
      [&] {
        return std::dynamic_pointer_cast<UISeminarToolViewCtrl>(
                   app->navigationController()->topViewController()) != nullptr;
      },
      0.2, 20));
  auto page = std::dynamic_pointer_cast<UISeminarToolViewCtrl>(
      app->navigationController()->topViewController());
  advance(1);
  app->window()->layoutIfNeeded();
  bool logged = false;
  for (const auto& post : usage->posts) {
    auto items = BusRecorder::texts(post.data);
    logged |= items.size() == 2 && items[0] == "37" && items[1] == "SeminarView";
  }
  EXPECT_TRUE(logged);
  EXPECT_TRUE(ScreenDriver::findText("母婴门店会员运营实战"));
  EXPECT_EQ(page->tapView()->frame(), CGRectMake(0, 416, 320, 44));
  for (const char* tab : {"活动介绍", "嘉宾发言", "热门讨论", "我的关注", "预订资料"})
    EXPECT_TRUE(ScreenDriver::findText(tab)) << tab;
  auto speak = page->rightButton();
  ASSERT_TRUE(speak);
  EXPECT_EQ(speak->tag(), 2222);
  EXPECT_EQ(speak->frame(), CGRectMake(262, 6, 56, 32));
  EXPECT_EQ(speak->titleForState(UIControlStateNormal), "我要发言");

  auto activity = std::dynamic_pointer_cast<UISActivityView>(page->seminarView());
  ASSERT_TRUE(activity);
  EXPECT_EQ(activity->frame(), CGRectMake(0, 0, 320, 460));
  EXPECT_EQ(activity->ctableView()->frame(), CGRectMake(0, 44, 320, 372));
  auto header = activity->ctableView()->cellForRowAtIndexPath(NSIndexPath{0, 0});
  ASSERT_TRUE(header);
  auto recommend = buttonTitled(header, "推荐给好友");
  ASSERT_TRUE(recommend);
  EXPECT_EQ(recommend->frame(), CGRectMake(226, 0, 64, 27));
  for (long row : {1, 2}) {
    auto host = activity->ctableView()->cellForRowAtIndexPath(NSIndexPath{0, row});
    ASSERT_TRUE(host) << row;
    EXPECT_TRUE(buttonTitled(host, "向TA提问")) << row;
  }
  // The hosts' heads come from the server.
  auto headShown = [&](long row) {
    auto cell = activity->ctableView()->cellForRowAtIndexPath(NSIndexPath{0, row});
    for (const auto& sub :
         cell ? cell->contentView()->subviews() : std::vector<std::shared_ptr<UIView>>{})
      if (auto item = std::dynamic_pointer_cast<UIHomeViewCell>(sub))
        return item->imgView() && item->imgView()->image() &&
               item->imgView()->image()->name() != "loading.png";
    return false;
  };
  EXPECT_TRUE(advanceUntil([&] { return headShown(1) && headShown(2); }, 0.2, 50));
  app->window()->layoutIfNeeded();
  EXPECT_TRUE(ScreenDriver::findText("主持人"));
  EXPECT_TRUE(ScreenDriver::findText("嘉宾"));
  std::string dump = app->window()->dump();
  EXPECT_NE(dump.find("UINaviTabView frame=(0 416; 320 44)"), std::string::npos) << dump;
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "seminar_page_live"));
}

// Whether the home screen shows the seminar tile with its NEW mark, as a reader sees the tile.
bool seminarTileMarked(const AppDelegate& app) {
  auto home = app.homeScreen();
  if (!home || !home->launcherView()) return false;
  for (const auto& page : home->launcherView()->pages()) {
    for (const auto& item : page) {
      auto tile = std::dynamic_pointer_cast<CustomerLauncherItem>(item);
      if (!tile || tile->channelItem()->name != "在线研讨会") continue;
      app.window()->layoutIfNeeded();
      auto button = home->launcherView()->buttonForItem(*item);
      return button && button->dump().find("image=\"ShowNEW\"") != std::string::npos;
    }
  }
  return false;
}

TEST_F(SeminarEndToEndTest, AVisitClearsTheTilesNewMarkUntilTheServersSeminarStampChanges) {
  constexpr std::string_view kPollPath = "/UnRead/CheckUpdate.aspx";
  auto bus = BusRecorder::observing({kChannelHasNew});
  storeClientKey();
  NSGlobe::getEngine()->setCurNetStatus(ReachableViaWiFi);
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  // The next update poll (the first 40 s after the start on Wi-Fi, then one every 120 s), its
  // reply handled.
  int polls = 0;
  auto nextPoll = [&] {
    ++polls;
    return advanceUntil([&] { return server.requests(kPollPath).size() == size_t(polls); }, 1) &&
           waitFor([&] { return bus->count(kChannelHasNew) == polls; });
  };
  ASSERT_TRUE(nextPoll());
  // The demo server's seminar stamp is new to a new app.
  EXPECT_TRUE(seminarTileMarked(*app));

  // The reader opens the seminars and comes back once the list has come from the server.
  ASSERT_TRUE(tapTile("在线研讨会"));
  auto list = std::dynamic_pointer_cast<ChannelViewController>(
      app->navigationController()->topViewController());
  ASSERT_TRUE(list);
  ASSERT_TRUE(advanceUntil([&] { return list->statusCount() == 3; }, 0.2));
  advance(1);
  list->cancelButtonPushed(Value());
  advance(1);
  ASSERT_EQ(app->navigationController()->viewControllers().size(), 1u);
  EXPECT_FALSE(seminarTileMarked(*app));

  // Two polls with the same stamp: the mark stays away.
  ASSERT_TRUE(nextPoll());
  EXPECT_FALSE(seminarTileMarked(*app)) << "after the first poll since the visit";
  ASSERT_TRUE(nextPoll());
  EXPECT_FALSE(seminarTileMarked(*app)) << "after the second poll since the visit";

  // The server's seminar stamp changes: the next poll puts the mark back.
  auto stored = NSFileManager::defaultManager().contentsAtPath(UIFilePath::updateDatePath());
  ASSERT_TRUE(stored);
  const std::regex seminars(R"(("cids"\s*:\s*"dialog"\s*,\s*"updt"\s*:\s*")[^"]*")");
  ASSERT_TRUE(std::regex_search(*stored, seminars)) << *stored;
  const std::string changed = std::regex_replace(*stored, seminars, "$012013-06-20 10:00:00\"");
  server.script(kPollPath, zept::server::EndpointScript::replyWith(changed));
  ASSERT_TRUE(nextPoll());
  EXPECT_TRUE(seminarTileMarked(*app));
}

}  // namespace
