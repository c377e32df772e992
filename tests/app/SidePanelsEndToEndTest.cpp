// The two side panels in the running app against the local content server, over the news
// channel: the right-hand settings panel uncovered by a leftward pan, its three rows and what
// each control changes in the settings and on the channel screen; the left-hand channel panel
// (which the app does not make yet) laid over the window, switching the channel screen,
// reloading it, waiting for the platform account and following the channel list's updates.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPropertyList.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UISegmentedControl.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "core/NSGlobe.h"
#include "core/PendingWrites.h"
#include "core/UIBkImageView.h"
#include "model/Channel.h"
#include "model/ChannelItem.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/NSWeiBoNet.h"
#include "screens/reading/ChannelViewController.h"
#include "support/BusRecorder.h"
#include "support/RefusingStorage.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "ui/framework/MenuViewController.h"
#include "ui/framework/MyViewController.h"

using namespace apptest;

namespace {

class LoggedIn : public ClientPlatformAccount {
 public:
  bool isLoggedIn() override { return true; }
  bool isAuthorizeExpired() override { return false; }
  bool isAccountTimeOut() override { return false; }
  void logIn() override {}
};

class SidePanelsEndToEndTest : public AppTest {
 protected:
  // A tap on the segment of the control found by its identifier.
  static bool tapSegment(std::string_view control, long segment) {
    auto view =
        std::dynamic_pointer_cast<UISegmentedControl>(ScreenDriver::findIdentifier(control));
    if (!view) return false;
    CGRect r = view->rectForSegmentAtIndex(segment);
    return ScreenDriver::tap(
        view->convertPointToView(CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r)), nullptr));
  }

  // The first row's feed item view's height: what the list's font decides.
  static CGFloat firstRowHeight(const std::shared_ptr<ChannelViewController>& screen) {
    auto table = screen->dataTableView();
    table->layoutIfNeeded();
    auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    return cell ? cell->frame().size.height : 0;
  }
};

TEST_F(SidePanelsEndToEndTest, APanPastTheEdgeShowsTheSettingsAndEachControlChangesTheList) {
  auto screen = openNewsChannel();
  ASSERT_TRUE(screen);
  auto panel = app->myViewController();
  ASSERT_TRUE(panel);
  ASSERT_FALSE(panel->isVisible());

  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(290, 300), CGPointMake(110, 302), 0.4));
  advance(1);
  // A load the list started meanwhile (its timed check) ends before the picture is taken.
  ASSERT_TRUE(waitFor([&] {
    advance(0.1);
    return ShownFeedback::shownBusyBox().empty();
  }));
  ASSERT_TRUE(panel->isVisible());
  app->window()->layoutIfNeeded();
  std::string dump = panel->view()->dump();
  EXPECT_NE(dump.find("UIView frame=(95 20; 225 460)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("UIImageView frame=(0 0; 225 460)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("UITableView frame=(0 0; 224 460)"), std::string::npos) << dump;
  for (const char* row :
       {"UITableViewCell frame=(0 0; 224 44)", "UITableViewCell frame=(0 44; 224 44)",
        "UITableViewCell frame=(0 88; 224 44)"})
    EXPECT_NE(dump.find(row), std::string::npos) << row << "\n" << dump;
  for (const char* text :
       {"字体大小", "设置阅读文字大小", "夜景模式", "是否开启夜景模式", "提示音", "是否开启提示音"})
    EXPECT_NE(dump.find(std::string("text=\"") + text + "\""), std::string::npos) << text;
  auto font =
      std::dynamic_pointer_cast<UISegmentedControl>(ScreenDriver::findIdentifier("fontSize"));
  auto night =
      std::dynamic_pointer_cast<UISegmentedControl>(ScreenDriver::findIdentifier("nightMode"));
  auto sounds =
      std::dynamic_pointer_cast<UISegmentedControl>(ScreenDriver::findIdentifier("sounds"));
  ASSERT_TRUE(font && night && sounds);
  EXPECT_EQ(font->frame(), CGRectMake(110, 10, 105, 25));
  EXPECT_EQ(night->frame(), CGRectMake(145, 10, 70, 25));
  EXPECT_EQ(sounds->frame(), CGRectMake(145, 10, 70, 25));
  EXPECT_EQ(font->titleForSegmentAtIndex(2), "小");
  EXPECT_EQ(night->titleForSegmentAtIndex(0), "是");
  // What the stored settings say: day theme, sounds on.
  EXPECT_EQ(font->selectedSegmentIndex(), UIBkImageView::getIntCurSelect(6));
  EXPECT_EQ(night->selectedSegmentIndex(), 1);
  EXPECT_EQ(sounds->selectedSegmentIndex(), UIBkImageView::getCurSelect(9) ? 0 : 1);
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "right_panel"));

  // "小": setting 6 is 2 and the list is laid out again in the small font.
  CGFloat before = firstRowHeight(screen);
  ASSERT_TRUE(tapSegment("fontSize", 2));
  advance(0.5);
  EXPECT_EQ(UIBkImageView::getIntCurSelect(6), 2);
  EXPECT_LT(firstRowHeight(screen), before);

  // Night "是": theme 2 and the channel screen in its night colours.
  EXPECT_EQ(screen->view()->dump().find("_theme1"), std::string::npos);
  ASSERT_TRUE(tapSegment("nightMode", 0));
  advance(0.5);
  EXPECT_EQ(UIBkImageView::getCurThemeSelect(), 2);
  EXPECT_EQ(NSGlobe::getEngine()->getCurThemeSelect(), 2);
  EXPECT_NE(screen->view()->dump().find("_theme1"), std::string::npos);
  // And back to day.
  ASSERT_TRUE(tapSegment("nightMode", 1));
  advance(0.5);
  EXPECT_EQ(UIBkImageView::getCurThemeSelect(), 1);

  // "提示音" "否": flag 9 off.
  UIBkImageView::changeCurSelect(true, 9);
  ASSERT_TRUE(tapSegment("sounds", 1));
  advance(0.5);
  EXPECT_FALSE(UIBkImageView::getCurSelect(9));
  ASSERT_TRUE(tapSegment("sounds", 0));
  EXPECT_TRUE(UIBkImageView::getCurSelect(9));
}

// On a full disk the panel's night mode holds as the reader set it, says it was not saved, and
// reaches the file once the disk takes writes again.
TEST_F(SidePanelsEndToEndTest, ANightModeTheFullDiskWillNotKeepSaysSoAndHoldsUntilWritten) {
  auto screen = openNewsChannel();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(290, 300), CGPointMake(110, 302), 0.4));
  advance(1);
  ASSERT_TRUE(app->myViewController()->isVisible());
  ASSERT_TRUE(NSUserDefaults::standardUserDefaults()->synchronize());
  auto inFile = [] {
    return propertyListWithContentsOfFile(NSUserDefaults::standardPath())["navi_tool_bar_theme_key"]
        .longLongValue();
  };
  ASSERT_EQ(inFile(), 1);
  ShownFeedback::dismissPrompt();
  {
    auto full = testsupport::fullDisk();
    if (!full) GTEST_SKIP() << "this machine cannot make a full disk";
    ASSERT_TRUE(tapSegment("nightMode", 0));
    EXPECT_EQ(ShownFeedback::shownPrompt(), "存储空间不足，设置未能保存");
    EXPECT_EQ(UIBkImageView::getCurThemeSelect(), 2);
    EXPECT_NE(screen->view()->dump().find("_theme1"), std::string::npos);
    EXPECT_EQ(inFile(), 1);
  }
  ShownFeedback::dismissPrompt();
  advance(PendingWrites::kRetryInterval + 0.5);
  EXPECT_EQ(inFile(), 2);
  auto night =
      std::dynamic_pointer_cast<UISegmentedControl>(ScreenDriver::findIdentifier("nightMode"));
  ASSERT_TRUE(night);
  EXPECT_EQ(night->selectedSegmentIndex(), 0);
}

// The desktop's wheel over the list scrolls it, before the settings panel was uncovered and
// after the panel was put away by a tap on the slid list.
TEST_F(SidePanelsEndToEndTest, TheWheelScrollsTheListAgainOnceTheSettingsPanelIsPutAway) {
  auto screen = openNewsChannel();
  ASSERT_TRUE(screen);
  auto table = screen->dataTableView();
  auto panel = app->myViewController();
  ASSERT_TRUE(panel);
  // One notch down over the list, then the wheel at rest.
  auto wheel = [&] {
    CGFloat before = table->contentOffset().y;
    bool taken = UIEventDriver::scrollWheel(CGPointMake(100, 300), CGPointMake(0, -40));
    advance(1);
    return taken && table->contentOffset().y > before;
  };
  ASSERT_TRUE(wheel());

  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(290, 300), CGPointMake(110, 302), 0.4));
  advance(1);
  ASSERT_TRUE(panel->isVisible());
  auto back = ScreenDriver::findLabel("返回频道");
  ASSERT_TRUE(back) << app->window()->dump();
  ASSERT_TRUE(ScreenDriver::tap(back));
  advance(1);
  ASSERT_EQ(screen->view()->convertPointToView(CGPointMake(0, 0), nullptr).x, 0);
  EXPECT_FALSE(ScreenDriver::findLabel("返回频道"));

  EXPECT_TRUE(wheel()) << table->contentOffset().y;
  EXPECT_TRUE(wheel()) << table->contentOffset().y;
}

class LeftPanelTest : public SidePanelsEndToEndTest {
 protected:
  void openPanel() {
    screen = openNewsChannel();
    ASSERT_TRUE(screen);
    panel = MenuViewController::create();
    app->window()->addSubview(panel->view());
    panel->setCurrentType(screen->currentChannel()->channelType());
    advance(0.2);
    app->window()->layoutIfNeeded();
    table = panel->channelsTableView();
  }
  long rowOf(int type) const {
    const auto& items = panel->channelItems();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i]->type == type) return long(i);
    return -1;
  }
  std::shared_ptr<UITableViewCell> cell(long row) {
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0),
                                  UITableViewScrollPosition::Middle, false);
    table->layoutIfNeeded();
    return table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
  }
  // Puts the bind prompt away as its cancel button would.
  static void dismissAlerts() {
    for (auto& alert : UIAlertView::visibleAlerts())
      alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    advance(0.5);
  }
  bool tapRow(long row) {
    auto c = cell(row);
    return c && ScreenDriver::tap(c->convertPointToView(CGPointMake(150, 22), nullptr));
  }

  std::shared_ptr<ChannelViewController> screen;
  std::shared_ptr<MenuViewController> panel;
  std::shared_ptr<UITableView> table;
};

TEST_F(LeftPanelTest, ItListsTheShownChannelsWithTheCurrentOneMarked) {
  openPanel();
  std::string dump = panel->view()->dump();
  EXPECT_NE(dump.find("UIView frame=(0 20; 225 460)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("tag=100"), std::string::npos) << dump;
  EXPECT_NE(dump.find("UILabel frame=(18 0; 200 44) tag=1"), std::string::npos) << dump;
  EXPECT_NE(dump.find("text=\"" + NSLocalizedString("SourceSubject") + "\""), std::string::npos);
  EXPECT_NE(dump.find("UITableView frame=(0 44; 224 416)"), std::string::npos) << dump;
  auto shown = ChannelItem::canUserChannelItemArray();
  ASSERT_TRUE(shown);
  ASSERT_EQ(panel->channelItems().size(), shown->size());
  ASSERT_GE(shown->size(), 3u);

  auto lines = [](const std::shared_ptr<UITableViewCell>& c) {
    std::vector<CGRect> out;
    for (const auto& sub : c->contentView()->subviews())
      if (sub->frame().size.height == 1 && sub->frame().size.width == 224)
        out.push_back(sub->frame());
    return out;
  };
  long current = rowOf(screen->currentChannel()->channelType());
  ASSERT_EQ(current, 0);
  auto first = cell(0);
  ASSERT_TRUE(first);
  EXPECT_NE(
      first->contentView()->dump().find("UIImageView frame=(0 0; 224 43) image=\"menuSelect\""),
      std::string::npos)
      << first->contentView()->dump();
  EXPECT_EQ(lines(first), std::vector<CGRect>{CGRectMake(0, 43, 224, 1)});
  auto second = cell(1);
  EXPECT_EQ(lines(second),
            (std::vector<CGRect>{CGRectMake(0, 0, 224, 1), CGRectMake(0, 43, 224, 1)}));
  EXPECT_NE(second->contentView()->dump().find("UILabel frame=(18 3; 100 40)"), std::string::npos);
  EXPECT_NE(second->contentView()->dump().find("text=\"" + (*shown)[1]->name + "\""),
            std::string::npos);
  // Only the last row has the line at 44.
  auto last = cell(long(shown->size()) - 1);
  EXPECT_EQ(lines(last), (std::vector<CGRect>{CGRectMake(0, 0, 224, 1), CGRectMake(0, 43, 224, 1),
                                              CGRectMake(0, 44, 224, 1)}));
}

TEST_F(LeftPanelTest, ATapSwitchesTheChannelScreenAndATapOnTheShownChannelReloadsIt) {
  openPanel();
  auto bus = BusRecorder::observing({kChannelRefresh});
  // The shown channel: reloaded in place, nothing posted.
  ASSERT_TRUE(tapRow(0));
  advance(1);
  EXPECT_EQ(bus->count(kChannelRefresh), 0);
  EXPECT_EQ(screen->currentChannel()->channelType(), 1);

  long wall = rowOf(2);
  ASSERT_GE(wall, 0);
  ASSERT_TRUE(tapRow(wall));
  ASSERT_EQ(bus->count(kChannelRefresh, 105), 1);
  EXPECT_EQ(bus->posts[0].data.object<ChannelItem>()->type, 2);
  EXPECT_EQ(panel->currentType(), 2);
  EXPECT_EQ(screen->currentChannel()->channelType(), 2);
  EXPECT_NE(cell(wall)->contentView()->dump().find("menuSelect"), std::string::npos);
  EXPECT_EQ(cell(0)->contentView()->dump().find("menuSelect"), std::string::npos);
  ASSERT_TRUE(advanceUntil([&] { return screen->statusCount() > 0; }, 0.2));

  // A tap on the head slides the channel screen back.
  ASSERT_TRUE(ScreenDriver::tap(panel->view()->viewWithTag(MenuViewController::kHeadTag)));
  advance(1);
}

TEST_F(LeftPanelTest, TheAccountChannelWaitsForTheBindAndRunsOnlyWhileItsRowStillShowsIt) {
  openPanel();
  auto bus = BusRecorder::observing({kChannelRefresh});
  long account = rowOf(MenuViewController::kAccountChannel);
  ASSERT_GE(account, 0);
  ASSERT_TRUE(tapRow(account));
  EXPECT_EQ(UIAlertView::visibleAlerts().size(), 1u);
  dismissAlerts();
  EXPECT_TRUE(panel->evenItem().isArray());
  EXPECT_EQ(bus->count(kChannelRefresh), 0);
  // The bind of another waiting act (one nobody else waits for here) only drops the tap.
  postNotification(kBindAccountOk, Value(), 999);
  EXPECT_TRUE(panel->evenItem().isNil());
  EXPECT_EQ(bus->count(kChannelRefresh), 0);

  ASSERT_TRUE(tapRow(account));
  EXPECT_EQ(UIAlertView::visibleAlerts().size(), 1u);
  dismissAlerts();
  EXPECT_TRUE(panel->evenItem().isArray());
  ClientPlatformAccount::setCurrent(std::make_shared<LoggedIn>());
  ASSERT_TRUE(NSWeiBoNet::isLoginedNoPrompt());
  postNotification(kBindAccountOk, Value(), 155);
  ASSERT_EQ(bus->count(kChannelRefresh, 105), 1);
  EXPECT_EQ(panel->currentType(), MenuViewController::kAccountChannel);
  EXPECT_TRUE(panel->evenItem().isNil());

  // A waiting tap whose row shows another channel by the time of the bind is dropped.
  ClientPlatformAccount::setCurrent(nullptr);
  panel->setCurrentType(1);
  ASSERT_TRUE(tapRow(account));
  dismissAlerts();
  // Channel 2, above it, is hidden meanwhile: the row now shows the channel after it.
  for (auto& item : ChannelItem::getChannelList())
    if (item->type == 2) {
      item->isShowByUser = false;
      ChannelItem::updateChannelItem(item);
    }
  postNotification(kChannelsUpdate);
  ASSERT_EQ(rowOf(2), -1);
  ClientPlatformAccount::setCurrent(std::make_shared<LoggedIn>());
  postNotification(kBindAccountOk, Value(), 155);
  EXPECT_EQ(bus->count(kChannelRefresh), 1);
  EXPECT_EQ(panel->currentType(), 1);
}

}  // namespace

namespace {

TEST_F(SidePanelsEndToEndTest, OnThe568PointScreenTheSettingsPanelIs88PointsTaller) {
  UIDeviceProfile tall;
  tall.screenHeight = 568;
  UIDevice::setProfile(tall);
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  auto panel = app->myViewController();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->view()->frame(), CGRectMake(95, 20, 225, 548));
  EXPECT_EQ(panel->imgBkView()->frame(), CGRectMake(0, 0, 225, 548));
  EXPECT_EQ(panel->settingTableView()->frame(), CGRectMake(0, 0, 224, 548));
}

}  // namespace
