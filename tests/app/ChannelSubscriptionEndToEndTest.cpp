// Choosing the subscribed channels in the running app against the local content server: with no
// channel subscribed, the "我的订阅" tile shows the feed screen with the channel list laid over
// it; two ticked channels are stored, sent to the server as their codes, and the feed of the two
// is asked for and shown once the list is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "model/ChannelItem.h"
#include "screens/reading/ChannelListViewController.h"
#include "screens/reading/ChannelViewController.h"
#include "support/BusRecorder.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"

using namespace apptest;

namespace {

class ChannelSubscriptionEndToEndTest : public AppTest {};

TEST_F(ChannelSubscriptionEndToEndTest, TwoTickedChannelsAreStoredSentAndMakeTheFeed) {
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3);
  // Nobody subscribed yet.
  auto subscribable = ChannelItem::canSubscribeChannelItems();
  ASSERT_TRUE(subscribable);
  for (const auto& channel : *subscribable) {
    channel->hasSubscribed = false;
    ChannelItem::updateChannelItem(channel);
  }
  auto bus = BusRecorder::observing({kGlobeRequest, kFeedChannelsChange});

  ASSERT_TRUE(tapTile("我的订阅"));
  auto screen = std::dynamic_pointer_cast<ChannelViewController>(
      app->navigationController()->topViewController());
  ASSERT_TRUE(screen);
  advance(1);
  auto list = std::dynamic_pointer_cast<ChannelListViewController>(screen->channelView());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->view()->superview(), screen->view());
  if (auto help = app->window()->viewWithTag(ChannelViewController::kHelpTag)) {
    ASSERT_TRUE(ScreenDriver::tap(help));
    advance(0.5);
  }
  app->window()->layoutIfNeeded();
  auto table = list->channelItemsTable();
  std::vector<std::string> names;
  for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
    auto cell = table->cellForRowAtIndexPath(NSIndexPath{0, row});
    ASSERT_TRUE(cell);
    names.push_back(cell->textLabel()->text());
    EXPECT_EQ(cell->frame().size.height, 70);
    EXPECT_FALSE(cell->contentView()->viewWithTag(ChannelListViewController::kCheckTag));
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"市场动态", "技术前沿", "产品评测", "人物访谈", "政策法规"}));
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "subscription_list_over_feed"));

  for (long row : {0, 1}) {
    auto cell = table->cellForRowAtIndexPath(NSIndexPath{0, row});
    ASSERT_TRUE(ScreenDriver::tap(cell));
    EXPECT_TRUE(cell->contentView()->viewWithTag(ChannelListViewController::kCheckTag));
  }
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "subscription_list_two_ticked"));

  ASSERT_TRUE(ScreenDriver::tap(list->view()->viewWithTag(ChannelListViewController::kDoneTag)));
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::UpdateSubscription), 1);
  ASSERT_TRUE(server.waitForRequests("/Operates/ChannelsSubscription.aspx", 1));
  EXPECT_EQ(server.requests("/Operates/ChannelsSubscription.aspx")[0].paramOr("channel_ids"),
            "211-212-213-214-221-222-223-224");
  EXPECT_EQ(bus->count(kFeedChannelsChange), 1);
  EXPECT_FALSE(list->view()->superview());
  EXPECT_FALSE(screen->channelView());
  // The catalogue holds the choice.
  std::vector<std::string> stored;
  for (const auto& channel : ChannelItem::canSubscribeChannelItems().value_or(ChannelItemArray{}))
    if (channel->hasSubscribed) stored.push_back(channel->name);
  EXPECT_EQ(stored, (std::vector<std::string>{"市场动态", "技术前沿"}));

  // The feed of the two, asked for once the subscription is answered, shows.
  ASSERT_TRUE(advanceUntil([&] { return screen->statusCount() > 0; }, 0.1));
  std::vector<std::string> asked;
  for (const auto& p : bus->posts)
    if (p.name == kGlobeRequest && p.type == toInt(RequestType::FeedStatuses))
      asked = BusRecorder::texts(p.data);
  EXPECT_EQ(asked, (std::vector<std::string>{"211-221", "1", "0"}));
  EXPECT_EQ(server.requests("/Channels/Feed.aspx").back().paramOr("channel_ids"), "211-221");
}

}  // namespace
