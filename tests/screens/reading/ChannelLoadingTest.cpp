// The channel screen's list: the cached copy first and the server only when the update stamp
// changed, the pull-down refresh with its new-items prompt and sound, paging by next_cursor to
// the end of the list, and the replies' envelope check and update stamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AVFoundation/AVAudioPlayer.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIWindow.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/Status.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/ApiTestSupport.h"
#include "net/api/NSWeiBoNet.h"
#include "screens/reading/ChannelViewController.h"
#include "support/BusRecorder.h"
#include "support/ui/ScreenDriver.h"
#include "ui/framework/PHProgressHUD.h"

namespace {

using zept::server::EndpointScript;

constexpr const char* kLoadingChannel = "101";
constexpr const char* kPath = "/Channels/Channel.aspx";

// One status of the content server's list reply: content id `eid`, created `eid` minutes past
// ten.
std::string statusJSON(int eid) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                R"({"id":%d,"eid":%d,"created_at":"Wed Dec 09 %02d:%02d:00 +0800 2026",)"
                R"("text":"条目%d","source":"","favorited":false,"comments_count":0,)"
                R"("reposts_count":0,"likes_count":0,)"
                R"("user":{"id":7,"screen_name":"编辑","name":"编辑","profile_image_url":""}})",
                90000 + eid, eid, 10 + eid / 60, eid % 60, eid);
  return buf;
}

// A list page holding the statuses from `newest` down to `oldest`; next_cursor null ends it.
std::string page(int newest, int oldest, const std::string& nextCursor) {
  std::string out = R"({"ResultBoolean":true,"ResultCode":0,"ResultMsg":"","statuses":[)";
  for (int eid = newest; eid >= oldest; --eid) {
    out += statusJSON(eid);
    if (eid != oldest) out += ",";
  }
  out += R"(],"previous_cursor":)" + std::to_string(newest) + R"(,"next_cursor":)" + nextCursor +
         R"(,"total_number":)" + std::to_string(newest - oldest + 1) + "}";
  return out;
}

void writeFile(const std::string& path, const std::string& text) {
  ASSERT_TRUE(UIFilePath::makeSureFolderOf(path));
  ASSERT_TRUE(UIFilePath::writeFile(path, text));
}

void writeUpdateStamp(const std::string& stamp) {
  writeFile(UIFilePath::updateDatePath(), R"({"channels":[{"cids":")" +
                                              std::string(kLoadingChannel) + R"(","updt":")" +
                                              stamp + R"("}],"otherchannels":[]})");
}

std::string storedStamp() {
  return NSUserDefaults::standardUserDefaults()
      ->stringForKey(std::string("CHANNEL_UPDATE_KEY_") + kLoadingChannel)
      .value_or("(none)");
}

std::vector<int64_t> shownIds(ChannelViewController& screen) {
  std::vector<int64_t> ids;
  for (const auto& item : *screen.statuses())
    if (auto status = item.object<Status>()) ids.push_back(status->vorluId);
  return ids;
}

std::string barPrompt(const std::shared_ptr<UIView>& view) {
  auto label =
      std::dynamic_pointer_cast<UILabel>(view->viewWithTag(PHProgressHUD::kBarPromptLabelTag));
  return label ? label->text() : std::string();
}

// Scrolls the list to its end and drags it up past the load-more strip's 65 points.
void dragToTheEnd(ChannelViewController& screen) {
  auto table = screen.dataTableView();
  table->layoutIfNeeded();
  CGFloat end = table->contentSize().height - table->frame().size.height;
  table->setContentOffset(CGPointMake(0, std::max<CGFloat>(end, 0)), false);
  table->layoutIfNeeded();
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 400), CGPointMake(160, 120), 0.5));
}

class ChannelLoadingTest : public apitest::ServerClientTest {
 protected:
  void SetUp() override {
    ServerClientTest::SetUp();
    NSUserDefaults::standardUserDefaults()->setObject(Value(key), "registerClientKey");
    // The request dispatcher, as start-up makes it.
    net = NSWeiBoNet::getNetEngine();
    server.clearRequests();
  }
  std::shared_ptr<NSWeiBoNet> net;

  std::shared_ptr<ChannelViewController> open() {
    auto channel = Channel::init();
    channel->setChannelId(kLoadingChannel);
    channel->setActionType(ListKind::EditorSuggestion);
    auto screen = std::make_shared<ChannelViewController>();
    screen->setCurrentChannel(channel);
    return screen;
  }

  // Shows the screen on a window in a navigation controller, for drags.
  void show(const std::shared_ptr<ChannelViewController>& screen) {
    NSUserDefaults::standardUserDefaults()->setBool(true, kShowListHelpKey);
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    navigation = std::make_shared<UINavigationController>(screen);
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UINavigationController> navigation;

  size_t channelRequests() { return server.requests(kPath).size(); }
  std::string lastRequestParam(const std::string& name) {
    auto all = server.requests(kPath);
    return all.empty() ? "(none)" : all.back().paramOr(name, "(none)");
  }
  bool waitForItems(ChannelViewController& screen, size_t n) {
    return waitFor([&] { return screen.statusCount() == n; });
  }
};

TEST_F(ChannelLoadingTest, ACurrentCacheShowsAtOnceAndAsksNothingAChangedStampAsksAfterIt) {
  struct Case {
    const char* stored;
    bool asks;
  };
  for (const Case& c : {Case{"s1", false}, Case{"s0", true}}) {
    SCOPED_TRACE(c.stored);
    server.clearRequests();
    server.clearScripts();
    writeFile(UIFilePath::getChannelFilePath(0, kLoadingChannel, 1, 0), page(40, 21, "20"));
    writeUpdateStamp("s1");
    NSUserDefaults::standardUserDefaults()->setObject(
        Value(c.stored), std::string("CHANNEL_UPDATE_KEY_") + kLoadingChannel);
    server.script(kPath, EndpointScript::replyWith(page(42, 23, "22")));

    auto screen = open();
    // The cache shows before any reply can have come.
    ASSERT_EQ(screen->statusCount(), 20u);
    EXPECT_EQ(shownIds(*screen).front(), 40);
    if (!c.asks) {
      EXPECT_FALSE(server.waitForRequests(kPath, 1, std::chrono::milliseconds(300)));
      EXPECT_EQ(storedStamp(), "s1");
      continue;
    }
    ASSERT_TRUE(server.waitForRequests(kPath, 1));
    EXPECT_EQ(lastRequestParam("page"), "1");
    // The refresh asks for what is newer than the cached copy's newest item.
    EXPECT_EQ(lastRequestParam("max_id"), "40");
    ASSERT_TRUE(
        waitFor([&] { return !shownIds(*screen).empty() && shownIds(*screen).front() == 42; }));
    EXPECT_EQ(screen->statusCount(), 20u);
    // A server reply stores the stamp it showed.
    EXPECT_EQ(storedStamp(), "s1");
  }
}

TEST_F(ChannelLoadingTest, AnEmptyStampOrNoCacheAlwaysAsks) {
  for (bool withCache : {true, false}) {
    SCOPED_TRACE(withCache);
    server.clearRequests();
    std::string cache = UIFilePath::getChannelFilePath(0, kLoadingChannel, 1, 0);
    NSFileManager::defaultManager().removeItemAtPath(cache);
    if (withCache) writeFile(cache, page(40, 21, "20"));
    writeUpdateStamp(withCache ? "" : "s1");
    NSUserDefaults::standardUserDefaults()->setObject(
        Value(withCache ? "" : "s1"), std::string("CHANNEL_UPDATE_KEY_") + kLoadingChannel);
    server.script(kPath, EndpointScript::replyWith(page(40, 21, "20")));
    auto screen = open();
    EXPECT_TRUE(server.waitForRequests(kPath, 1));
    ASSERT_TRUE(waitForItems(*screen, 20));
  }
}

TEST_F(ChannelLoadingTest, APullDownPutsTheNewStatusOnTopPromptsAndPlaysShakeHalfASecondLater) {
  writeUpdateStamp("s1");
  server.script(kPath, EndpointScript::replyWith(page(40, 21, "20")));
  auto screen = open();
  ASSERT_TRUE(waitForItems(*screen, 20));
  server.clearRequests();
  server.clearScripts();
  // A status was added to the channel since.
  server.script(kPath, EndpointScript::replyWith(page(41, 41, "40")));
  AVAudioSink::clear();
  // The feedback sounds are on, as the settings' defaults have them.
  UIBkImageView::changeCurSelect(true, 9);

  // Dragged down past the strip's 65 points and released.
  show(screen);
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 120), CGPointMake(160, 400), 0.5));

  ASSERT_TRUE(server.waitForRequests(kPath, 1));
  EXPECT_EQ(lastRequestParam("max_id"), "40");
  ASSERT_TRUE(
      waitFor([&] { return !shownIds(*screen).empty() && shownIds(*screen).front() == 41; }));
  std::vector<int64_t> ids = shownIds(*screen);
  ASSERT_EQ(ids.size(), 20u);
  EXPECT_EQ(ids[1], 40);
  EXPECT_EQ(ids.back(), 22);
  EXPECT_EQ(barPrompt(screen->view()), "1条新微博");
  EXPECT_TRUE(ShownFeedback::sounds().empty());
  advance(0.49);
  EXPECT_TRUE(ShownFeedback::sounds().empty());
  advance(0.02);
  EXPECT_EQ(ShownFeedback::sounds(), std::vector<std::string>{"shake.caf"});
  // The cache now leads with the new status; the refresh's own download is gone.
  auto cached = NSFileManager::defaultManager().contentsAtPath(
      UIFilePath::getChannelFilePath(0, kLoadingChannel, 1, 0));
  ASSERT_TRUE(cached);
  EXPECT_LT(cached->find("\"eid\":41"), cached->find("\"eid\":40"));
  EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(
      UIFilePath::getChannelFilePath(0, kLoadingChannel, 1, 40)));
}

// The subscribed feed's first display asks the server for the channels it is made of; a feed of
// no channel (an empty channel id) asks nothing.
TEST_F(ChannelLoadingTest, ASubscribedFeedOfNoChannelAsksNothing) {
  constexpr const char* kFeedPath = "/Channels/Feed.aspx";
  for (bool channels : {false, true}) {
    SCOPED_TRACE(channels ? "channels subscribed" : "none");
    server.clearRequests();
    auto channel = Channel::init();
    channel->setChannelId(channels ? "102,103" : "");
    channel->setActionType(ListKind::MySubscription);
    auto screen = std::make_shared<ChannelViewController>();
    screen->setCurrentChannel(channel);
    advance(1);
    EXPECT_EQ(server.waitForRequests(kFeedPath, 1, std::chrono::milliseconds(500)), channels);
    if (channels) EXPECT_EQ(server.requests(kFeedPath).back().paramOr("channel_ids"), "102,103");
    EXPECT_EQ(channelRequests(), 0u);
  }
}

TEST_F(ChannelLoadingTest, PagesTwoAndThreeFollowNextCursorUntilTheEndThenOnlyPrompt) {
  writeUpdateStamp("s1");
  server.script(kPath, EndpointScript::replyWith(page(45, 26, "25")));
  auto screen = open();
  ASSERT_TRUE(waitForItems(*screen, 20));
  server.clearRequests();
  server.clearScripts();
  server.script(kPath, EndpointScript::replyWith(page(25, 6, "5")));
  show(screen);
  dragToTheEnd(*screen);
  ASSERT_TRUE(server.waitForRequests(kPath, 1));
  EXPECT_EQ(lastRequestParam("page"), "2");
  EXPECT_EQ(lastRequestParam("since_id"), "25");
  ASSERT_TRUE(waitForItems(*screen, 40));
  EXPECT_FALSE(screen->isEnd());

  server.clearScripts();
  server.script(kPath, EndpointScript::replyWith(page(5, 1, "null")));
  advance(1);
  EXPECT_EQ(screen->dataTableView()->numberOfRowsInSection(0), 40);
  dragToTheEnd(*screen);
  ASSERT_TRUE(server.waitForRequests(kPath, 2));
  EXPECT_EQ(lastRequestParam("page"), "3");
  EXPECT_EQ(lastRequestParam("since_id"), "5");
  ASSERT_TRUE(waitForItems(*screen, 45));
  EXPECT_TRUE(screen->isEnd());
  EXPECT_EQ(screen->pageNo(), 3);
  // The end row closes the list: 30 high, its text centred, no separators.
  auto table = screen->dataTableView();
  ASSERT_EQ(table->numberOfRowsInSection(0), 46);
  auto last = NSIndexPath::indexPathForRow(45, 0);
  EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, last), 30);
  auto end = screen->tableViewCellForRowAtIndexPath(table, last);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->textLabel()->text(), "已经是最后一页");
  EXPECT_EQ(end->textLabel()->textAlignment(), UITextAlignmentCenter);
  for (const auto& sub : end->contentView()->subviews())
    EXPECT_NE(sub->frame().size, CGSizeMake(290, 1));

  advance(1);
  ShownFeedback::dismissPrompt();
  dragToTheEnd(*screen);
  EXPECT_EQ(ShownFeedback::shownPrompt(), "已经是最后一页了");
  EXPECT_FALSE(server.waitForRequests(kPath, 3, std::chrono::milliseconds(300)));
  EXPECT_EQ(screen->statusCount(), 45u);
}

// A first reply of more than twenty statuses is kept whole in the list's cache file: load-more
// takes the cache's next whole pages of twenty, and asks the server only when the cache holds
// no whole page more.
TEST_F(ChannelLoadingTest, LoadMoreTakesWholePagesFromALongCacheBeforeAskingTheServer) {
  struct Case {
    const char* channel;
    int cached;          // statuses of the first reply, content ids from cached + 10 down to 11
    int pagesFromCache;  // load-mores the cache serves
    std::string since;   // the cursor of the next page the server is asked for
  };
  for (const Case& c : {Case{"145", 45, 1, "15"}, Case{"160", 60, 2, "10"}}) {
    SCOPED_TRACE(c.cached);
    server.clearScripts();
    writeFile(UIFilePath::updateDatePath(), std::string(R"({"channels":[{"cids":")") + c.channel +
                                                R"(","updt":"s1"}],"otherchannels":[]})");
    const int newest = c.cached + 10;
    server.script(kPath, EndpointScript::replyWith(page(newest, 11, "10")));
    auto channel = Channel::init();
    channel->setChannelId(c.channel);
    channel->setActionType(ListKind::EditorSuggestion);
    auto screen = std::make_shared<ChannelViewController>();
    screen->setCurrentChannel(channel);
    ASSERT_TRUE(waitForItems(*screen, 20));
    auto cache = ZizaJsonStatusParser::parseDicToStatuses(
        dataWithContentsOfFile(UIFilePath::getChannelFilePath(0, c.channel, 1, 0)).value_or(""));
    ASSERT_TRUE(cache);
    ASSERT_EQ(cache->size(), size_t(c.cached));

    server.clearRequests();
    show(screen);
    for (int served = 1; served <= c.pagesFromCache; ++served) {
      dragToTheEnd(*screen);
      ASSERT_EQ(screen->statusCount(), size_t(20 * (served + 1)));
      EXPECT_EQ(screen->pageNo(), served + 1);
      advance(1);
    }
    // Every shown item is the cache's item of its place, items 20 to 39 (and 40 to 59) among
    // them, and the server was asked nothing for them.
    std::vector<int64_t> expected;
    for (int eid = newest; eid > newest - 20 * (c.pagesFromCache + 1); --eid)
      expected.push_back(eid);
    EXPECT_EQ(shownIds(*screen), expected);
    EXPECT_FALSE(screen->isEnd());
    EXPECT_EQ(channelRequests(), 0u);

    // The cache has no whole page more: the server is asked for the next one.
    server.clearScripts();
    server.script(kPath, EndpointScript::replyWith(page(std::stoi(c.since), 1, "null")));
    dragToTheEnd(*screen);
    ASSERT_TRUE(server.waitForRequests(kPath, 1));
    EXPECT_EQ(lastRequestParam("page"), std::to_string(c.pagesFromCache + 2));
    EXPECT_EQ(lastRequestParam("since_id"), c.since);
    ASSERT_TRUE(waitForItems(*screen, expected.size() + std::stoi(c.since)));
    EXPECT_TRUE(screen->isEnd());
    window->setHidden(true);
    advance(1);
  }
}

// The counts that come with a page ("CountInfo", newest first) reach the shown items whose ids
// lie from the last entry's to the first entry's; a closed item leaves the list, and the item
// that moves into its place is still looked at.
TEST_F(ChannelLoadingTest, CountsReachTheItemsInTheirRangeAndClosedItemsLeaveTheList) {
  writeUpdateStamp("s1");
  std::string reply = page(30, 11, "10");
  reply.insert(reply.find(R"("statuses")"),
               R"("CountInfo":[{"id":29,"closed":0,"likes":7,"C_rt_num":1,"C_cmt_num":2},)"
               R"({"id":28,"closed":1,"likes":5,"C_rt_num":0,"C_cmt_num":0},)"
               R"({"id":27,"closed":1,"likes":5,"C_rt_num":0,"C_cmt_num":0},)"
               R"({"id":26,"closed":0,"likes":9,"C_rt_num":3,"C_cmt_num":4},)"
               R"({"id":12,"closed":0,"likes":4,"C_rt_num":4,"C_cmt_num":4},)"
               R"({"id":20,"closed":0,"likes":99,"C_rt_num":5,"C_cmt_num":6}],)");
  server.script(kPath, EndpointScript::replyWith(reply));
  auto screen = open();
  ASSERT_TRUE(waitForItems(*screen, 18));
  std::vector<int64_t> expected{30, 29};
  for (int eid = 26; eid >= 11; --eid) expected.push_back(eid);
  EXPECT_EQ(shownIds(*screen), expected);
  std::map<int64_t, std::vector<int>> counts;
  for (const auto& item : *screen->statuses())
    if (auto status = item.object<Status>())
      counts[status->vorluId] = {status->likeCount, status->retweetsCount, status->commentsCount};
  EXPECT_EQ(counts[29], (std::vector<int>{7, 1, 2}));
  EXPECT_EQ(counts[26], (std::vector<int>{9, 3, 4}));
  EXPECT_EQ(counts[20], (std::vector<int>{99, 5, 6}));
  // Outside the entries' range: 12 keeps its counts although an entry names it, 30 has none.
  EXPECT_EQ(counts[12], (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(counts[30], (std::vector<int>{0, 0, 0}));
  show(screen);
  EXPECT_EQ(screen->dataTableView()->numberOfRowsInSection(0), 18);
}

TEST_F(ChannelLoadingTest, AFailureEnvelopePromptsOnlineAndParsingGoesOn) {
  const std::string failure = R"({"ResultCode":"1","ResultBoolean":"NO","ResultMsg":"x"})";
  for (bool isOnline : {true, false}) {
    SCOPED_TRACE(isOnline);
    ShownFeedback::dismissPrompt();
    isOnline ? apitest::forceOnline() : apitest::forceOffline();
    auto screen = std::make_shared<ChannelViewController>();
    auto channel = Channel::init();
    channel->setChannelId("0");  // a channel that requests nothing
    screen->setCurrentChannel(channel);
    ShownFeedback::dismissPrompt();
    screen->statusCallBack(Value(failure));
    EXPECT_EQ(ShownFeedback::shownPrompt(), isOnline ? NSLocalizedString("HomePagePrompt") : "");
    EXPECT_EQ(screen->statusCount(), 0u);
    // A good page after it is still taken.
    screen->statusCallBack(Value(page(20, 1, "null")));
    EXPECT_EQ(screen->statusCount(), 20u);
  }
}

TEST_F(ChannelLoadingTest, AFirstServerPageStoresTheStampButTheCachedCopyDoesNot) {
  writeUpdateStamp("s2");
  NSUserDefaults::standardUserDefaults()->setObject(
      Value("s1"), std::string("CHANNEL_UPDATE_KEY_") + kLoadingChannel);
  server.script(kPath, EndpointScript::goSilent());
  writeFile(UIFilePath::getChannelFilePath(0, kLoadingChannel, 1, 0), page(40, 21, "20"));
  auto screen = open();
  // The cache was handled while the screen was not yet refreshing: no stamp yet.
  ASSERT_EQ(screen->statusCount(), 20u);
  EXPECT_EQ(storedStamp(), "s1");
  ASSERT_TRUE(screen->isInRefresh());
  screen->statusCallBack(Value(page(41, 22, "21")));
  EXPECT_EQ(storedStamp(), "s2");
}

TEST_F(ChannelLoadingTest, ASearchFirstPageWithAQueryIdShowsTheTotalUnderTheKeyword) {
  constexpr const char* kSearch = "/Search/Search.aspx";
  struct Case {
    int queryId;
    std::string label;  // what the count label under the keyword shows
  };
  for (const Case& c : {Case{7, "(共35结果)"}, Case{0, ""}}) {
    SCOPED_TRACE(c.queryId);
    server.clearRequests();
    server.clearScripts();
    NSGlobe::getEngine()->setSourceInfo("");
    NSGlobe::getEngine()->setSourceIds("");
    // The first 20 of 35 results.
    std::string reply = page(35, 16, "15");
    reply.replace(reply.find(R"("total_number":20)"), 17,
                  R"("total_number":35,"query_id":)" + std::to_string(c.queryId));
    server.script(kSearch, EndpointScript::replyWith(reply));

    auto screen = ChannelViewController::initWithKeyWord("条目", ListKind::SearchResults);
    ASSERT_TRUE(server.waitForRequests(kSearch, 1));
    EXPECT_EQ(server.requests(kSearch).back().paramOr("keyword", "(none)"), "条目");
    ASSERT_TRUE(waitForItems(*screen, 20));
    ASSERT_TRUE(screen->navigationView());
    auto label = std::dynamic_pointer_cast<UILabel>(screen->navigationView()->viewWithTag(323));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), c.label);
    // The usage records name the search by its query id.
    EXPECT_EQ(NSGlobe::getEngine()->sourceInfo(), c.queryId ? "search" : "");
    EXPECT_EQ(NSGlobe::getEngine()->sourceIds(), c.queryId ? std::to_string(c.queryId) : "");
  }
}

TEST_F(ChannelLoadingTest, OpeningPostsTheListKindAndABarRefreshEndsItsSpinAsItShould) {
  struct Case {
    ListKind kind;
    bool online;
    size_t requests;  // channel requests of the bar refresh
    int channelType;  // what the channel's requests name it by
  };
  // Each case has a channel type of its own, which its requests carry: a request an earlier case
  // left silent may still be resent on a new connection once released, and must not count here.
  for (const Case& c :
       {Case{ListKind::EditorSuggestion, true, 1, 31}, Case{ListKind::VEZIExpo, true, 0, 32},
        Case{ListKind::EditorSuggestion, false, 0, 33}}) {
    SCOPED_TRACE(std::to_string(listKindNumber(c.kind)) + (c.online ? " online" : " offline"));
    apitest::forceOnline();
    server.clearScripts();
    server.script("*", EndpointScript::goSilent());
    auto bus = BusRecorder::observing({"seminar_has_request", "main_timer_animal"});
    auto channel = Channel::init();
    channel->setChannelId(kLoadingChannel);
    channel->setActionType(c.kind);
    channel->setChannelType(c.channelType);
    auto requestsOfThisChannel = [&] {
      size_t n = 0;
      for (const auto& r : server.requests(kPath))
        n += r.paramOr("channel_id") == std::to_string(c.channelType);
      return n;
    };
    auto screen = std::make_shared<ChannelViewController>();
    screen->setCurrentChannel(channel);
    ASSERT_EQ(bus->count("seminar_has_request", 85), 1);
    EXPECT_EQ(
        bus->posts[0].data.description(),
        Value(makeArray({Value(listKindNumber(c.kind)), Value(c.channelType)})).description());
    // The opening's own request is in before the refresh is looked at.
    if (c.kind == ListKind::EditorSuggestion) {
      ASSERT_TRUE(waitFor([&] { return requestsOfThisChannel() == 1; }));
    }
    server.clearRequests();
    bus->posts.clear();
    ShownFeedback::dismissPrompt();
    if (!c.online) apitest::forceOffline();
    screen->refresh(Value());
    // The trade-fair list asks nothing, so its spin ends at once; offline it says so and ends.
    EXPECT_EQ(bus->count("main_timer_animal"), c.requests == 0 ? 1 : 0);
    if (!c.online) {
      EXPECT_EQ(ShownFeedback::shownPrompt(), NSLocalizedString("NetworkError"));
    }
    if (c.requests == 1) {
      EXPECT_TRUE(waitFor([&] { return requestsOfThisChannel() == 1; }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(requestsOfThisChannel(), c.requests);
    server.releaseSilent();
  }
}

// The seminars' update stamp, which the update poll compares with the server's to mark the home
// screen's seminar tile, becomes the app's own only with a seminar list from the server, and as
// it stood when the list was asked for: a stamp that comes while the list is on its way is news
// still.
TEST_F(ChannelLoadingTest, TheSeminarStampIsKeptWithAServerListAsItStoodWhenTheListWasAsked) {
  constexpr const char* kSeminars = "/Dialog/GetDialogList.aspx";
  auto writeSeminarStamp = [](const std::string& stamp) {
    writeFile(UIFilePath::updateDatePath(),
              R"({"channels":[],"otherchannels":[{"cids":"dialog","updt":")" + stamp + R"("}]})");
  };
  auto kept = [] { return NSConfig::readCacheValueWithKey(kSeminarUpdateDateKey); };
  auto openSeminars = [] {
    auto channel = Channel::init();
    channel->setChannelId("17");
    channel->setActionType(ListKind::OnlineSeminar);
    auto screen = std::make_shared<ChannelViewController>();
    screen->setCurrentChannel(channel);
    return screen;
  };
  writeSeminarStamp("d1");

  // The server fails the list: no stamp is kept.
  server.script(kSeminars, EndpointScript::failWith(500).forRequests(1));
  auto screen = openSeminars();
  ASSERT_TRUE(server.waitForRequests(kSeminars, 1));
  MainLoop::runUntil([] { return false; }, 0.5);
  EXPECT_EQ(screen->statusCount(), 0u);
  EXPECT_TRUE(kept().isNil()) << kept().description();

  // The list comes while the poll has brought the stamp d2: d1 is kept.
  server.clearScripts();
  server.script(kSeminars, EndpointScript::delayed(std::chrono::milliseconds(300)).forRequests(1));
  screen = openSeminars();
  ASSERT_TRUE(server.waitForRequests(kSeminars, 2));
  writeSeminarStamp("d2");
  ASSERT_TRUE(waitFor([&] { return screen->statusCount() > 0; }));
  EXPECT_EQ(kept(), Value("d1"));

  // The next visit's list keeps d2.
  screen = openSeminars();
  ASSERT_TRUE(server.waitForRequests(kSeminars, 3));
  ASSERT_TRUE(waitFor([&] { return kept() == Value("d2"); }));
}

}  // namespace
