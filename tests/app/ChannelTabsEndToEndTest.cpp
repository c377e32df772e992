// Every tab of every tabbed channel, tapped as a reader taps it in the running app against the
// local content server: each asks the server for its own sub-channel, never an id past the
// channel's list, and lists that sub-channel's statuses as the demo data tags them, which are
// what the tab's name says (a word of one of them, written here from the data).  No status
// stands under two tabs of a channel.
//
// The tabs ask sub-types 1, 3, 2, 4 in turn (1, 2, 3, 4 in a business-management channel), and
// a channel lists its sub-channel ids by sub-type: the second tab of a channel of three or four
// tabs asks for the third id.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "model/Channel.h"
#include "support/SourceTree.h"
#include "ui/widgets/UINaviTabView.h"

using namespace apptest;

namespace {

struct Tab {
  const char* name;
  const char* asked;  // the channel id the tab asks for
  const char* word;   // in the text of one of the statuses it lists
};

struct TabbedChannel {
  const char* name;
  std::vector<Tab> tabs;
};

// The demo data's statuses: each one's eid, text and the channel ids it is listed under.
struct DataStatus {
  int64_t eid;
  std::string text;
  std::set<std::string> channels;
};

std::vector<DataStatus> demoStatuses() {
  std::ifstream file(testsupport::inSourceTree("server/data/statuses.json"));
  nlohmann::json list = nlohmann::json::parse(file);
  std::vector<DataStatus> out;
  for (const auto& s : list) {
    DataStatus d{s["eid"].get<int64_t>(), s["text"].get<std::string>(), {}};
    for (const auto& c : s.value("channels", nlohmann::json::array()))
      d.channels.insert(c.get<std::string>());
    out.push_back(std::move(d));
  }
  return out;
}

// The first page (20, newest first) of the statuses listed under any of the ids ("-" joins a
// feed's).
std::vector<int64_t> firstPageOf(const std::vector<DataStatus>& data, const std::string& ids) {
  std::set<std::string> wanted;
  for (size_t from = 0;;) {
    size_t to = ids.find('-', from);
    wanted.insert(ids.substr(from, to == std::string::npos ? std::string::npos : to - from));
    if (to == std::string::npos) break;
    from = to + 1;
  }
  std::vector<int64_t> eids;
  for (const auto& s : data)
    if (std::any_of(s.channels.begin(), s.channels.end(),
                    [&](const std::string& c) { return wanted.count(c) > 0; }))
      eids.push_back(s.eid);
  std::sort(eids.rbegin(), eids.rend());
  if (eids.size() > 20) eids.resize(20);
  return eids;
}

std::string textInData(const std::vector<DataStatus>& data, int64_t eid) {
  for (const auto& s : data)
    if (s.eid == eid) return s.text;
  return {};
}

class ChannelTabsEndToEndTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(launchRegistered());
  }
  std::shared_ptr<ChannelViewController> front() const {
    return std::dynamic_pointer_cast<ChannelViewController>(
        app->navigationController()->topViewController());
  }
  // The channel's screen, opened by its tile when the home screen shows one, else as a tile
  // opens it; its first tab's list loaded and the help tapped away.
  std::shared_ptr<ChannelViewController> open(const std::string& name) {
    if (!tapTile(name)) {
      ChannelItemPtr item;
      for (const auto& c : ChannelItem::channelItemArray().value_or(ChannelItemArray{}))
        if (c->name == name) item = c;
      EXPECT_TRUE(item) << name;
      if (!item) return nullptr;
      auto screen = ChannelViewController::initWithChannelItem(item);
      app->navigationController()->pushViewController(screen, true);
      app->setChannelViewController(screen);
    }
    auto screen = frontWhenStill<ChannelViewController>();
    if (!screen) return nullptr;
    advanceUntil([&] { return screen->statusCount() > 0; }, 0.2);
    advance(1);
    if (auto help = ScreenDriver::findIdentifier("listHelp")) {
      ScreenDriver::tap(help);
      advance(0.5);
    }
    if (auto help = app->window()->viewWithTag(ChannelViewController::kHelpTag)) {
      ScreenDriver::tap(help);
      advance(0.5);
    }
    return screen;
  }
  // The tab strip's button titled so.
  static std::shared_ptr<UIButton> tabButton(const std::shared_ptr<ChannelViewController>& screen,
                                             const std::string& title) {
    auto strip = screen->naviTapView();
    if (!strip) return nullptr;
    for (long tag = 1; tag <= 4; ++tag) {
      auto button = std::dynamic_pointer_cast<UIButton>(strip->tabView()->viewWithTag(tag));
      if (button && button->titleForState(UIControlStateNormal).value_or("") == title)
        return button;
    }
    return nullptr;
  }
  // The channel ids the channel screens asked for since the request count given.
  std::vector<std::string> askedSince(size_t channels, size_t feeds) const {
    std::vector<std::string> asked;
    auto pages = server.requests("/Channels/Channel.aspx");
    for (size_t i = channels; i < pages.size(); ++i)
      asked.push_back(pages[i].paramOr("channel_id"));
    auto feedPages = server.requests("/Channels/Feed.aspx");
    for (size_t i = feeds; i < feedPages.size(); ++i)
      asked.push_back(feedPages[i].paramOr("channel_ids"));
    return asked;
  }
  // The statuses the list holds, by the content server's id, when the table's rows on the
  // screen show the first of them; empty otherwise.
  static std::vector<int64_t> rowsShown(const std::shared_ptr<ChannelViewController>& screen) {
    std::vector<int64_t> listed;
    for (const Value& item : *screen->statuses())
      if (auto status = item.object<Status>()) listed.push_back(status->vorluId);
    auto table = screen->dataTableView();
    table->layoutIfNeeded();
    size_t row = 0;
    for (; row < listed.size(); ++row) {
      auto cell = table->cellForRowAtIndexPath(NSIndexPath{0, long(row)});
      if (!cell) break;
      auto item = itemViewOf(cell);
      auto status = item ? std::dynamic_pointer_cast<Status>(item->weiboitem()) : nullptr;
      if (!status || status->vorluId != listed[row]) return {};
    }
    return row > 0 ? listed : std::vector<int64_t>{};
  }
  // Taps each tab in turn (the first again after the others) and checks what it asks and lists.
  void walkTabs(const TabbedChannel& channel) {
    SCOPED_TRACE(channel.name);
    const auto data = demoStatuses();
    auto screen = open(channel.name);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->naviTapView()) << app->window()->dump();
    std::map<std::string, std::vector<int64_t>> listed;
    std::vector<Tab> order(channel.tabs.begin() + 1, channel.tabs.end());
    order.push_back(channel.tabs.front());
    for (const Tab& tab : order) {
      SCOPED_TRACE(tab.name);
      auto button = tabButton(screen, tab.name);
      ASSERT_TRUE(button) << app->window()->dump();
      const size_t channels = server.requests("/Channels/Channel.aspx").size();
      const size_t feeds = server.requests("/Channels/Feed.aspx").size();
      ASSERT_TRUE(ScreenDriver::tap(button));
      const std::vector<int64_t> expected = firstPageOf(data, tab.asked);
      ASSERT_FALSE(expected.empty());
      EXPECT_TRUE(advanceUntil([&] { return rowsShown(screen) == expected; }, 0.2))
          << app->window()->dump();
      // A tab chosen again may show its list as it was kept, without asking.
      const auto asked = askedSince(channels, feeds);
      if (&tab != &order.back() || !asked.empty())
        EXPECT_EQ(asked, std::vector<std::string>{tab.asked});
      const std::vector<int64_t> shown = rowsShown(screen);
      EXPECT_EQ(shown, expected);
      bool worded = false;
      for (int64_t eid : shown) worded |= textInData(data, eid).find(tab.word) != std::string::npos;
      EXPECT_TRUE(worded) << tab.word;
      listed[tab.name] = shown;
    }
    // No status stands under two tabs.
    for (auto a = listed.begin(); a != listed.end(); ++a)
      for (auto b = std::next(a); b != listed.end(); ++b)
        for (int64_t eid : a->second)
          EXPECT_EQ(std::count(b->second.begin(), b->second.end(), eid), 0)
              << eid << " under " << a->first << " and " << b->first;
    // The strip's return button.
    ASSERT_TRUE(ScreenDriver::tap(screen->naviTapView()->tabView()->viewWithTag(5)));
    ASSERT_TRUE(
        advanceUntil([&] { return !front() && !app->navigationController()->isMovingScreens(); }));
  }
};

TEST_F(ChannelTabsEndToEndTest, EachTabOfTheBundlesChannelsListsItsOwnStatuses) {
  walkTabs({"行业订阅",
            {{"市场", "31", "渠道观察"}, {"技术", "33", "智能工厂"}, {"政策", "32", "关税"}}});
  walkTabs({"视频专辑",
            {{"访谈", "111", "【访谈】"},
             {"课堂", "113", "南瓜米糊"},
             {"发布会", "112", "【发布会】"}}});
  walkTabs({"企业管理", {{"企业名录", "141", ""}, {"产品", "142", ""}, {"样品申请", "143", ""}}});
}

// The server's own channels reach the app with its channel list, fetched at a start after the
// list changed.
TEST_F(ChannelTabsEndToEndTest, EachTabOfTheServersChannelsListsItsOwnStatuses) {
  quit();
  server.setChannelListStamp("2013-07-01 08:00:00");
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3);
  ASSERT_TRUE(ChannelItem::getChannelItemByChannelId(102));
  walkTabs({"品牌动态",
            {{"热点", "1021", "智能工厂"},
             {"新品", "1023", "新品上市"},
             {"酷评", "1022", "常青款"},
             {"八卦", "1024", "代言"}}});
  walkTabs({"经营管理",
            {{"营销", "1031", "营销"},
             {"管理", "1032", "排班"},
             {"创业", "1033", ""},
             {"案例", "1034", ""}}});
}

// The subscribed feed's tabs ask the same sub-type of every channel subscribed.
TEST_F(ChannelTabsEndToEndTest, EachTabOfTheSubscribedFeedListsItsOwnStatuses) {
  for (const auto& channel : ChannelItem::canSubscribeChannelItems().value_or(ChannelItemArray{})) {
    channel->hasSubscribed = channel->name == "市场动态" || channel->name == "技术前沿";
    ChannelItem::updateChannelItem(channel);
  }
  walkTabs({"我的订阅",
            {{"热点", "211-221", ""},
             {"新品", "213-223", ""},
             {"酷评", "212-222", ""},
             {"八卦", "214-224", ""}}});
}

}  // namespace
