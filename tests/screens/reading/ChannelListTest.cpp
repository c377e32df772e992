// The channel list on its own: the code string of the ticked channels, a row tapped twice, done
// with nothing ticked, with the channel screen's answer or without one, and the list at night.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIWindow.h"
#include "core/NotificationNames.h"
#include "core/UIBkImageView.h"
#include "model/ChannelItem.h"
#include "screens/reading/ChannelListViewController.h"
#include "support/BusRecorder.h"
#include "support/MainLoop.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"

namespace {

ChannelItemPtr channel(int type, std::string name, bool subscribed) {
  auto c = std::make_shared<ChannelItem>();
  c->type = type;
  c->name = std::move(name);
  c->hasSubscribed = subscribed;
  return c;
}

class Answers : public ChannelListViewDelegate {
 public:
  std::vector<bool> asked;
  void popViewCtrl(bool leave) override { asked.push_back(leave); }
};

TEST(ChannelListTest, TheTickedChannelsGiveFourCodesEachJoinedByHyphens) {
  struct Case {
    ChannelItemArray channels;
    std::string codes;
  } cases[] = {
      {{channel(2, "a", true), channel(3, "b", false), channel(5, "c", true)},
       "21-22-23-24-51-52-53-54"},
      {{channel(31, "a", true)}, "311-312-313-314"},
      {{channel(2, "a", false)}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codes);
    EXPECT_EQ(ChannelListViewController::subscriptionString(c.channels), c.codes);
  }
}

class ChannelListScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    list = ChannelListViewController::initWithNibName();
    list->setChannelItemsArray({channel(21, "市场动态", false), channel(22, "技术前沿", true)});
    root = std::make_shared<UIViewController>();
    navigation = std::make_shared<UINavigationController>(root);
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    bus = BusRecorder::observing({kGlobeRequest, kFeedChannelsChange});
  }
  std::shared_ptr<UITableViewCell> cell(long row) {
    return list->channelItemsTable()->cellForRowAtIndexPath(NSIndexPath{0, row});
  }

  std::shared_ptr<ChannelListViewController> list;
  std::shared_ptr<UIViewController> root;
  std::shared_ptr<UINavigationController> navigation;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<BusRecorder> bus;
};

TEST_F(ChannelListScreenTest, ARowTappedTwiceIsAsItWas) {
  navigation->pushViewController(list, false);
  window->layoutIfNeeded();
  auto table = list->channelItemsTable();
  EXPECT_FALSE(cell(0)->contentView()->viewWithTag(ChannelListViewController::kCheckTag));
  EXPECT_TRUE(cell(1)->contentView()->viewWithTag(ChannelListViewController::kCheckTag));
  for (bool ticked : {true, false}) {
    list->tableViewDidSelectRowAtIndexPath(table, NSIndexPath{0, 0});
    EXPECT_EQ(list->channelItemsArray()[0]->hasSubscribed, ticked);
    EXPECT_EQ(bool(cell(0)->contentView()->viewWithTag(ChannelListViewController::kCheckTag)),
              ticked);
  }
  // Back stores and sends nothing.
  list->cancel();
  EXPECT_EQ(bus->count(kGlobeRequest), 0);
  MainLoop::advance(1);
  EXPECT_EQ(navigation->topViewController(), root);
}

// At night the chooser's rows are the night row pattern under the night font colour, not pale
// text on white, and the night background goes on below the last row (golden looked at).
TEST_F(ChannelListScreenTest, Golden_AtNightTheChooserIsADarkList) {
  UIBkImageView::setThemeBarImage(2);
  list = ChannelListViewController::initWithNibName();
  list->setChannelItemsArray(
      {channel(2, "市场动态", false), channel(5, "技术前沿", true), channel(7, "产品评测", true)});
  navigation->pushViewController(list, false);
  MainLoop::advance(1);
  window->layoutIfNeeded();
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "subscription_list_night")) << window->dump();
  UIBkImageView::setThemeBarImage(1);
}

// A longer list than the screen holds, dragged to its end and back as a reader does: the rows
// that come into view again in reused cells still show their channel's name and icon, by day and
// at night.
TEST_F(ChannelListScreenTest, RowsScrolledAwayAndBackStillShowTheirChannels) {
  const std::vector<std::string> names = {"品牌动态", "经营管理", "渠道零售",
                                          "育儿科普", "市场动态", "技术前沿",
                                          "产品评测", "人物访谈", "政策法规"};
  for (int theme : {1, 2}) {
    SCOPED_TRACE(theme);
    UIBkImageView::setThemeBarImage(theme);
    ChannelItemArray channels;
    for (size_t i = 0; i < names.size(); ++i)
      channels.push_back(channel(int(21 + i), names[i], i % 2 == 0));
    list = ChannelListViewController::initWithNibName();
    list->setChannelItemsArray(channels);
    navigation->pushViewController(list, false);
    MainLoop::advance(1);
    auto table = list->channelItemsTable();
    // Up to the end (the finger going up), then down to the top again.
    for (CGFloat y : {CGFloat(0), CGFloat(-300), CGFloat(300)}) {
      if (y != 0) {
        ScreenDriver::drag(table, CGPointMake(0, y), 0.5);
        MainLoop::advance(3);
        EXPECT_EQ(table->contentOffset().y > 0, y < 0);
      }
      window->layoutIfNeeded();
      auto rows = table->indexPathsForVisibleRows();
      ASSERT_FALSE(rows.empty());
      for (const NSIndexPath& row : rows) {
        auto shown = cell(row.row);
        ASSERT_TRUE(shown);
        const std::string& name = names[size_t(row.row)];
        EXPECT_EQ(shown->textLabel()->text(), name);
        EXPECT_TRUE(shown->textLabel()->isDescendantOfView(shown)) << name << "\n"
                                                                   << window->dump();
        EXPECT_FALSE(CGRectIsEmpty(shown->textLabel()->frame())) << name;
        EXPECT_TRUE(shown->imageView()->isDescendantOfView(shown)) << name;
      }
    }
    navigation->popToRootViewControllerAnimated(false);
    MainLoop::advance(1);
  }
  UIBkImageView::setThemeBarImage(1);
}

TEST_F(ChannelListScreenTest, DoneWithNothingTickedSendsTheEmptyStringAndLeaves) {
  for (bool laidOver : {true, false}) {
    SCOPED_TRACE(laidOver);
    bus->posts.clear();
    auto answers = std::make_shared<Answers>();
    if (laidOver) {
      list->setViewDelegate(answers);
    } else {
      list->setViewDelegate({});
      navigation->pushViewController(std::make_shared<UIViewController>(), false);
      navigation->pushViewController(list, false);
    }
    for (const auto& c : list->channelItemsArray()) c->hasSubscribed = false;
    list->finish();
    ASSERT_EQ(bus->count(kGlobeRequest, RequestType::UpdateSubscription), 1);
    EXPECT_EQ(BusRecorder::texts(bus->posts[0].data), std::vector<std::string>{""});
    EXPECT_EQ(bus->count(kFeedChannelsChange), 0);
    if (laidOver) {
      EXPECT_EQ(answers->asked, std::vector<bool>{true});
    } else {
      MainLoop::advance(1);
      EXPECT_EQ(navigation->topViewController(), root);
    }
  }
}

}  // namespace
