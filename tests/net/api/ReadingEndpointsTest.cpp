// The reading endpoints of the content-server client: paths, parameters in order, the paging
// rule, caching and the routes their replies take, against the local content server.
#include <gtest/gtest.h>

#include <filesystem>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIFilePath.h"
#include "model/ChannelItem.h"
#include "net/api/ApiTestSupport.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/ClientRequest.h"
#include "net/http/HXHTTPRequest.h"
#include "support/BusRecorder.h"

namespace {

using apitest::Receiver;
using zept::server::EndpointScript;
using zept::server::RecordedRequest;
using Params = std::vector<std::pair<std::string, std::string>>;

// An account the tests set directly: it counts as logged in exactly when uid is non-empty, never
// reports an expired authorization or a timeout, and counts each logOut call so a test can check
// how often a token error logged it out.
class ReadingAccount : public ClientPlatformAccount {
 public:
  // Empty by default, so every test starts logged out until it assigns a user id.
  std::string uid;
  int logOuts = 0;
  bool isLoggedIn() override { return !uid.empty(); }
  bool isAuthorizeExpired() override { return false; }
  bool isAccountTimeOut() override { return false; }
  void logIn() override {}
  void logOut() override { ++logOuts; }
  std::string userID() override { return uid; }
};

bool fileExists(const std::string& path) {
  return NSFileManager::defaultManager().fileExistsAtPath(path);
}

// A file that cannot be read yields the text "(missing)" rather than an empty string, so comparing
// an absent cache with a reply or a page fails visibly.
std::string readFile(const std::string& path) {
  auto bytes = dataWithContentsOfFile(path);
  return bytes ? std::string(*bytes) : "(missing)";
}

// Runs the content-server client against the local server. Each test gets a registered client key,
// a fresh logged-out account made current, a new client and a receiver that collects replies.
class ReadingEndpointsTest : public apitest::ServerClientTest {
 protected:
  void SetUp() override {
    ServerClientTest::SetUp();
    // The stored client key is what getRequestLocalPath needs to find cache paths:
    // LinksAndSuggestionCachePaths removes it and then finds none.
    NSUserDefaults::standardUserDefaults()->setObject(Value(key), "registerClientKey");
    account = std::make_shared<ReadingAccount>();
    ClientPlatformAccount::setCurrent(account);
    client = ClientRequest::create();
    receiver = Receiver::make();
  }

  // Runs one operation on the single request and returns what reached the server.
  RecordedRequest runOwn(const std::function<void()>& operation) {
    // Both logs are cleared first, so the checks below count only what this operation caused.
    server.clearRequests();
    receiver->replies.clear();
    // The fixture's receiver is reattached each time because some tests attach other receivers to
    // the same client in between.
    client->setAction(receiver->action(), receiver);
    operation();
    // EXPECT rather than ASSERT, so a missing reply is reported and the caller still gets a value
    // to check.
    EXPECT_TRUE(waitFor([&] { return receiver->replies.size() == 1; }));
    auto all = server.requests();
    EXPECT_EQ(all.size(), 1u);
    // An empty RecordedRequest when nothing arrived keeps callers from indexing an empty vector;
    // their own path and parameter checks then fail.
    return all.empty() ? RecordedRequest{} : all.back();
  }
  // The parameters after "keys" and "std", which lead every request.
  Params ownParams(const RecordedRequest& r) {
    Params got(r.queryParams.begin(), r.queryParams.end());
    EXPECT_GE(got.size(), 2u);
    // Returning early avoids erasing past the end when fewer than two parameters were sent.
    if (got.size() < 2) return got;
    // Every request must open with keys, the registered client key, then std=2.0; both are checked
    // and stripped here, so each case lists only its own parameters in the order sent.
    EXPECT_EQ(got[0], (std::pair<std::string, std::string>{"keys", key}));
    EXPECT_EQ(got[1], (std::pair<std::string, std::string>{"std", "2.0"}));
    got.erase(got.begin(), got.begin() + 2);
    return got;
  }
  std::string cacheFileOf(const RecordedRequest& r) {
    // The cache file is named from the whole URL as sent (base, path and query), so a different
    // parameter order would name a different file. value_or("") gives an empty name when no path
    // is derived.
    return UIFilePath::getFilePath(server.baseURL() + r.path + "?" + r.query).value_or("");
  }

  std::shared_ptr<ReadingAccount> account;
  std::shared_ptr<ClientRequest> client;
  std::shared_ptr<Receiver> receiver;
};

TEST_F(ReadingEndpointsTest, ListOperationsSendTheirParametersInOrderAndCacheTheReply) {
  // The current channel is set once for all cases that follow.
  NSGlobe::getEngine()->setCurChannel("2");
  struct Case {
    const char* name;
    std::function<void(ClientRequest&)> call;
    const char* path;
    Params params;
    bool cached;
  };
  // Passed where an operation takes an optional temp cursor: with nil no temp_id is sent, as the
  // first case shows against the second.
  const Value nil;
  // Each case gives the call, the path, the parameters after keys and std in their sent order, and
  // whether the reply lands in a cache file. Page 1 sends max_id while page 2 sends since_id, new
  // products put the cursor before the page, search sends no page, and companies with a keyword
  // and like counts are not cached.
  std::vector<Case> cases = {
      {"channel page 1",
       [&](ClientRequest& c) { c.getStatusWithChannelId("2", "1", "0", nil); },
       "/Channels/Channel.aspx",
       {{"page", "1"}, {"max_id", "0"}, {"channel_id", "2"}},
       true},
      {"channel page 2 with temp cursor",
       [&](ClientRequest& c) { c.getStatusWithChannelId("2", "2", "88", "3"); },
       "/Channels/Channel.aspx",
       {{"page", "2"}, {"since_id", "88"}, {"channel_id", "2"}, {"temp_id", "3"}},
       true},
      {"favourites without account",
       [&](ClientRequest& c) { c.getFavorityWithChannelId("5", "1", "0", nil); },
       "/Channels/Channel.aspx",
       {{"page", "1"}, {"max_id", "0"}, {"channel_id", "5"}},
       true},
      // The server refuses a channel it does not have: a refusal is never cached as a page.
      {"a channel the server does not have",
       [&](ClientRequest& c) { c.getStatusWithChannelId("888", "1", "0", nil); },
       "/Channels/Channel.aspx",
       {{"page", "1"}, {"max_id", "0"}, {"channel_id", "888"}},
       false},
      {"channel V2",
       [&](ClientRequest& c) { c.getStatusWithChannelIdV2("2", "1", "0", "5"); },
       "/Channels/ChannelV2.aspx",
       {{"page", "1"}, {"max_id", "0"}, {"channel_id", "2"}, {"ptype", "0"}},
       true},
      {"feed V2",
       [&](ClientRequest& c) { c.getStatusWithChannelIdAll("0", "3", "12", nil); },
       "/Channels/FeedV2.aspx",
       {{"page", "3"}, {"since_id", "12"}, {"channel_id", "0"}, {"ptype", "0"}},
       true},
      {"area without area id",
       [&](ClientRequest& c) { c.getStatusWithChannelIdAreaId("2", "1", "0", nil); },
       "/Channels/UserTimeline.aspx",
       {{"page", "1"}, {"max_id", "0"}},
       true},
      {"topic timeline",
       [&](ClientRequest& c) { c.getTopicDetailWithChannelId("1", "1", "0"); },
       "/Channels/TopicTimeline.aspx",
       {{"page", "1"}, {"max_id", "0"}, {"topicId", "1"}},
       true},
      {"topic list",
       [&](ClientRequest& c) { c.getTopicListWithChannelId("2", "1", "0"); },
       "/Trend/TopicList.aspx",
       {{"page", "1"}, {"max_id", "0"}},
       true},
      {"hot items",
       [&](ClientRequest& c) { c.getTuiJianWithChannelId("2", "1", "0"); },
       "/Channels/HotItems.aspx",
       {{"page", "1"}, {"max_id", "0"}, {"is2x", "1"}},
       true},
      {"new products, cursor first",
       [&](ClientRequest& c) { c.getNewProductWithChannelId("2", "1", "0"); },
       "/Channels/NewProduct.aspx",
       {{"max_id", "0"}, {"page", "1"}, {"is2x", "1"}},
       true},
      {"liked products",
       [&](ClientRequest& c) { c.getLikeProductWithChannelId("2", "2", "4"); },
       "/Channels/MyItems.aspx",
       {{"page", "2"}, {"since_id", "4"}, {"is2x", "1"}},
       true},
      {"search, no page",
       [&](ClientRequest& c) { c.getSearchWithKeyword("钢", "2", "30"); },
       "/Search/Search.aspx",
       {{"since_id", "30"}, {"keyword", "钢"}},
       true},
      {"seminar list",
       [&](ClientRequest& c) { c.getSeminiarWithChannelId("9", "1", "0"); },
       "/Dialog/GetDialogList.aspx",
       {{"page", "1"}, {"max_id", "0"}},
       true},
      {"watched posts",
       [&](ClientRequest& c) { c.getAttendList("9", "2001"); },
       "/Dialog/GetWatchDialogPost.aspx",
       {{"event_id", "9"}, {"u_id", "2001"}},
       true},
      {"watched detail",
       [&](ClientRequest& c) { c.getGenZongWenTi("9", "2001", "0", "1"); },
       "/Dialog/GetWatchDialogPostDetail.aspx",
       {{"event_id", "9"}, {"u_id", "2001"}, {"max_id", "0"}},
       true},
      {"companies without keyword",
       [&](ClientRequest& c) { c.getCompanyList("3", "", "1"); },
       "/VEZI/SearchCompany.aspx",
       {{"categoryId", "3"}, {"page", "1"}},
       true},
      {"companies with keyword",
       [&](ClientRequest& c) { c.getCompanyList("3", "钢", "1"); },
       "/VEZI/SearchCompany.aspx",
       {{"categoryId", "3"}, {"page", "1"}, {"keyword", "钢"}},
       false},
      {"expo", [&](ClientRequest& c) { c.getVEZIData(); }, "/VEZI/GetBanner.aspx", {}, true},
      {"hot words",
       [&](ClientRequest& c) { c.getHotSearchList(); },
       "/Search/Buzzwords.aspx",
       {},
       true},
      {"quotes",
       [&](ClientRequest& c) { c.getRealTimeQuotes(); },
       "/Quote/RealTimeQuoteList.aspx",
       {},
       true},
      {"certificates",
       [&](ClientRequest& c) { c.getCerSearch(); },
       "/Certificate/CertificateInquireList.aspx",
       {},
       true},
      {"trends", [&](ClientRequest& c) { c.getDaylyTrends(); }, "/Trend/Trends.aspx", {}, true},
      {"suggestion list",
       [&](ClientRequest& c) { c.getThirdAccoundList(); },
       "/Channels/SuggestionList.aspx",
       {},
       true},
      {"suggestions",
       [&](ClientRequest& c) { c.getThirdAccoundData("1", "2", "20"); },
       "/Channels/GetSuggestions.aspx",
       {{"suggestid", "1"}, {"page", "2"}, {"count", "20"}},
       true},
      {"like counts, capital I",
       [&](ClientRequest& c) { c.getLikeCount("2", "10", "5"); },
       "/Channels/CountInfo.aspx",
       {{"channel_ids", "2"}, {"max_Id", "10"}, {"since_Id", "5"}},
       false},
      {"vendors",
       [&](ClientRequest& c) { c.getYingTongDian(); },
       "/Shop/VendorList.aspx",
       {{"is2x", "1"}, {"lon", "0.000000"}, {"lat", "0.000000"}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordedRequest sent = runOwn([&] { c.call(*client); });
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.path, c.path);
    EXPECT_EQ(ownParams(sent), c.params);
    std::string file = cacheFileOf(sent);
    // Comparing fileExists with the flag catches both a missing cache and an unwanted one, such as
    // the refused channel 888.
    EXPECT_EQ(fileExists(file), c.cached) << file;
    if (c.cached) {
      // The cache holds the reply exactly as delivered, compared as Values.
      EXPECT_EQ(Value(readFile(file)), receiver->replies[0]);
    }
  }
}

// A reply that is no page of the list (no records where the list's reader looks for them) is
// delivered but never replaces the page kept for reading offline; one that is replaces it.
TEST_F(ReadingEndpointsTest, OnlyAReplyHoldingTheListsRecordsReplacesItsCachedPage) {
  struct Case {
    const char* name;
    std::function<void(ClientRequest&)> call;
    const char* path;
    bool listIsTheReply;       // the records are the reply itself, not one of its members
    std::string good;          // another page of the list
    bool textRecords = false;  // its records are names: numbers are names too
  };
  // The good reply for watched posts is an empty array: where the reply itself is the list, an
  // empty list is still a page.
  const std::vector<Case> cases = {
      {"channel", [](ClientRequest& c) { c.getStatusWithChannelId("2", "1", "0", Value()); },
       "/Channels/Channel.aspx", false, R"({"statuses":[{"id":1,"text":"新"}]})"},
      {"topic list", [](ClientRequest& c) { c.getTopicListWithChannelId("2", "1", "0"); },
       "/Trend/TopicList.aspx", false, R"({"TopicList":[]})"},
      {"companies", [](ClientRequest& c) { c.getCompanyList("3", "", "1"); },
       "/VEZI/SearchCompany.aspx", false, R"({"cbmexpocompanys":[{"c_company_name":"钢"}]})"},
      {"watched posts", [](ClientRequest& c) { c.getAttendList("9", "2001"); },
       "/Dialog/GetWatchDialogPost.aspx", true, "[]"},
      {"trends", [](ClientRequest& c) { c.getDaylyTrends(); }, "/Trend/Trends.aspx", true,
       R"(["钢材",7])", true},
      {"vendors", [](ClientRequest& c) { c.getYingTongDian(); }, "/Shop/VendorList.aspx", false,
       R"({"ShopBrandList":[{"Id":1}],"CityList":[]})"},
  };
  // Replies that are not a page: a wrong member, wrong element types, a string where the list
  // should be, a result envelope alone, a failing result with an empty list, an empty object, JSON
  // null and plain text.
  const std::vector<std::string> odd = {
      R"({"x":1})",
      "[1,2]",
      R"([{"id":1},"x"])",
      R"({"statuses":"x"})",
      R"({"statuses":[1,2]})",
      R"({"ResultBoolean":true,"ResultCode":0,"ResultMsg":""})",
      R"({"ResultBoolean":false,"ResultCode":1,"ResultMsg":"no","statuses":[]})",
      "{}",
      "null",
      "页面",
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With no script the server answers with its own page, which becomes the cached page each odd
    // reply is compared against.
    server.clearScripts();
    RecordedRequest sent = runOwn([&] { c.call(*client); });
    std::string file = cacheFileOf(sent);
    std::string cached = readFile(file);
    ASSERT_TRUE(fileExists(file));
    std::vector<std::string> replies;
    // For a list whose records are names, [1,2] is a valid page because numbers count as names, so
    // it is dropped from the odd replies there.
    for (const std::string& reply : odd)
      if (!c.textRecords || reply != "[1,2]") replies.push_back(reply);
    // An empty array is no page only for lists whose records sit under a member of the reply.
    if (!c.listIsTheReply) replies.push_back("[]");
    for (const std::string& reply : replies) {
      SCOPED_TRACE(reply);
      server.clearScripts();
      server.script(c.path, EndpointScript::replyWith(reply));
      runOwn([&] { c.call(*client); });
      ASSERT_EQ(receiver->replies.size(), 1u);
      EXPECT_EQ(receiver->replies[0], Value(reply));  // delivered as it came
      EXPECT_EQ(readFile(file), cached);              // but the page kept is the last good one
    }
    server.clearScripts();
    server.script(c.path, EndpointScript::replyWith(c.good));
    runOwn([&] { c.call(*client); });
    // The good reply replaces the page in the same file, so the earlier unchanged file was the
    // client's choice and not a failed write.
    EXPECT_EQ(readFile(file), c.good);
  }
  // Leaves the server answering with its own pages again.
  server.clearScripts();
}

TEST_F(ReadingEndpointsTest, AReplyIsCachedAlsoWhenItsFolderWasJustRemovedByAnotherHand) {
  // The cache folder is seen, then removed behind the layout's back (the platform clearing
  // caches) right before the next request of the same list: the reply still arrives as it was
  // sent, and is cached.
  auto channelPage = [&] { client->getStatusWithChannelId("2", "1", "0", Value()); };
  auto first = runOwn(channelPage);
  // Forgotten before the path is computed, so the lookup below sees the folder on disk once more
  // before it is removed.
  UIFilePath::forgetKnownFolders();
  std::string cache = cacheFileOf(first);
  ASSERT_TRUE(fileExists(cache));
  std::error_code ec;
  // Removing all of Caches, with any error kept in ec rather than thrown, takes away the folder
  // the cache file lives in.
  std::filesystem::remove_all(NSLibraryDirectory() + "/Caches", ec);

  runOwn(channelPage);
  ASSERT_EQ(receiver->replies.size(), 1u);
  // The lost folder did not turn the delivery into the client's error JSON.
  EXPECT_NE(receiver->replies[0], Value(ClientRequest::getErrorJsonString()));
  // The file is back at the same path holding the reply, so the write recreated the folder.
  EXPECT_EQ(Value(readFile(cache)), receiver->replies[0]);
}

TEST_F(ReadingEndpointsTest, FavouritesCarryTheBoundAccountsUserId) {
  // A non-empty uid makes the account logged in; the favourites request then carries u_id before
  // temp_id, where the logged-out case sends neither.
  account->uid = "2001";
  RecordedRequest sent =
      runOwn([&] { client->getFavorityWithChannelId("6", "1", "0", Value("4")); });
  EXPECT_EQ(ownParams(sent), (Params{{"page", "1"},
                                     {"max_id", "0"},
                                     {"channel_id", "6"},
                                     {"u_id", "2001"},
                                     {"temp_id", "4"}}));
}

TEST_F(ReadingEndpointsTest, TheSettingsOfARowAreOneShot) {
  client->setAction(receiver->action(), receiver);
  // The like-count request is built at once with a 60-second timeout; once its reply arrives the
  // client's timeout is back to 15, so the longer one applied to that request only.
  client->getLikeCount("2", "1", "0");
  ASSERT_TRUE(client->request());
  EXPECT_EQ(client->request()->timeOutSeconds(), 60);
  ASSERT_TRUE(waitFor([&] { return receiver->replies.size() == 1; }));
  EXPECT_EQ(client->timeOutSec(), 15);

  // No busy overlay for the vendor list, the overlay for the others.
  runOwn([&] {
    client->getYingTongDian();
    // Checked inside the operation, right after the call and before the reply is awaited.
    EXPECT_EQ(ShownFeedback::shownBusyBox(), "");
  });
  runOwn([&] {
    client->getVEZIData();
    EXPECT_EQ(ShownFeedback::shownBusyBox(), UIViewBusy::kLoadingText);
  });
  // After these requests the download flag is off and the method and server types are 0.
  EXPECT_FALSE(client->needDownload());
  EXPECT_EQ(client->methodType(), 0);
  EXPECT_EQ(client->serverType(), 0);
}

TEST_F(ReadingEndpointsTest, ASearchWithoutKeywordSendsNothing) {
  client->setAction(receiver->action(), receiver);
  // Neither a nil nor an empty keyword builds a request, so the client holds none.
  client->getSearchWithKeyword(Value(), "1", "0");
  client->getSearchWithKeyword("", "1", "0");
  EXPECT_FALSE(client->request());
  // One pump gives any queued send its chance before the server log is checked empty.
  MainLoop::pump();
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ReadingEndpointsTest, ProductFeedbackGoesToTheProductsCacheFile) {
  RecordedRequest sent = runOwn([&] { client->getFanKuiList("20001"); });
  EXPECT_EQ(sent.path, "/Channels/ProductFeedback.aspx");
  EXPECT_EQ(ownParams(sent), (Params{{"is2x", "1"}, {"product_id", "20001"}}));
  // Feedback is cached under the product's own path, not under the file named from the request
  // URL.
  EXPECT_EQ(Value(readFile(UIFilePath::cacheProductPath("20001"))), receiver->replies[0]);
  EXPECT_FALSE(fileExists(cacheFileOf(sent)));

  // The server's refusal (a product it does not have) is delivered, and is no list to keep.
  runOwn([&] { client->getFanKuiList("3001"); });
  // The refusal is recognised by ResultBoolean false in the delivered text, and no product cache
  // is written for it.
  EXPECT_NE(receiver->replies[0].description().find("\"ResultBoolean\":false"), std::string::npos);
  EXPECT_FALSE(fileExists(UIFilePath::cacheProductPath("3001")));
}

TEST_F(ReadingEndpointsTest, QueuedItemPagesReplyToTheirOwnReceiversSideBySide) {
  auto comments = Receiver::make(), article = Receiver::make(), content = Receiver::make();
  std::string link = "http://t.ziza.example/a1b2c3";
  // Three operations are queued on one client, each with its own receiver, before any reply is
  // awaited.
  client->getCommentList("9001", "2", "0", comments, comments->action());
  EXPECT_TRUE(client->needDownload());  // comment screens page on with the flag still set
  // Another status: an item page of the same status would share its cache file.
  client->showContent("7", "9002", "2", content, content->action(), "1", "0");
  client->getFullArticle(Value(makeArray({Value(link)})), article, article->action());
  // All three must reply, each exactly once, to its own receiver.
  ASSERT_TRUE(waitFor([&] {
    return comments->replies.size() == 1 && article->replies.size() == 1 &&
           content->replies.size() == 1;
  }));

  auto c = server.requests("/Channels/Comments.aspx");
  ASSERT_EQ(c.size(), 1u);
  // Only max_id and blog_id follow keys and std for the comment list.
  EXPECT_EQ(ownParams(c[0]), (Params{{"max_id", "0"}, {"blog_id", "9001"}}));
  EXPECT_EQ(Value(readFile(UIFilePath::cacheCommentPath("9001"))), comments->replies[0]);

  auto a = server.requests("/News/NewsReader.aspx");
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(ownParams(a[0]), (Params{{"c_url", link}}));
  // The article is cached at the local HTML path derived from its link.
  EXPECT_EQ(Value(readFile(*UIFilePath::localHTMLFilePath(link))), article->replies[0]);

  auto s = server.requests("/Channels/Show_Content.aspx");
  ASSERT_EQ(s.size(), 1u);
  // Show-content parameters are sent in this order, with the status and event ids given as blog_id
  // and eid.
  EXPECT_EQ(ownParams(s[0]), (Params{{"isad", "0"},
                                     {"iscomments", "1"},
                                     {"blog_id", "9002"},
                                     {"eid", "7"},
                                     {"channelid", "2"}}));
}

TEST_F(ReadingEndpointsTest, PreparedPlatformListsNeedTheirTimeoutAndReportTokenErrors) {
  auto r = Receiver::make();
  // An array holding only the list URL, with no timeout after it, sends nothing, as the empty
  // server log after a pump shows.
  client->getStatusComments("9001", Value(makeArray({Value(server.url("/tokenlist"))})), "0", r,
                            r->action());
  MainLoop::pump();
  EXPECT_TRUE(server.requests().empty());

  auto bus = Receiver::make();
  // Observing kGlobeRequest catches the message the client posts on a token error.
  addObserverWithSelector(bus, bus->action(), kGlobeRequest);
  server.script("/tokenlist",
                EndpointScript::replyWith(R"({"error_code":21327,"error":"expired_token"})"));
  client->getStatusComments("9001",
                            Value(makeArray({Value(server.url("/tokenlist")), Value("30")})), "0",
                            r, r->action());
  ASSERT_TRUE(waitFor([&] { return r->replies.size() == 1; }));
  // The token error logs the account out once and posts one message whose request type is
  // BindPrompt, while the body is still delivered and cached as the first page of comments.
  EXPECT_EQ(account->logOuts, 1);
  ASSERT_EQ(bus->replies.size(), 1u);
  EXPECT_EQ(NSMsgSend::fromNotification(bus->replies[0])->requestType(), RequestType::BindPrompt);
  EXPECT_EQ(Value(readFile(UIFilePath::cacheCommentPath("9001"))), r->replies[0]);
  // A later page is not cached.
  client->getStatusRetweet("9002", Value(makeArray({Value(server.url("/tokenlist")), Value("30")})),
                           "55", r, r->action());
  ASSERT_TRUE(waitFor([&] { return r->replies.size() == 2; }));
  EXPECT_FALSE(fileExists(UIFilePath::cacheRetweetPath("9002")));
  removeObserver(bus);
}

TEST_F(ReadingEndpointsTest, AShortLinkTailReachesTheServerAsItsOneLinkParameter) {
  // Tails holding &, =, ?, #, +, a percent escape, a slash and non-ASCII text; the first two carry
  // keys and std of their own, which must stay inside c_url and not become parameters.
  const std::vector<std::string> tails = {"a1b2c3&keys=ZZZ", "p=1&std=9", "x?y#z+w", "a%20b/c",
                                          "短链接"};
  for (const std::string& tail : tails) {
    SCOPED_TRACE(tail);
    for (bool withEvent : {false, true}) {
      Value link("http://t.ziza.example/" + tail);
      Value wrapped =
          withEvent ? ClientRequest::getWebHttp(link, "7", "2") : ClientRequest::getWebHttp(link);
      ASSERT_TRUE(wrapped.isString());
      size_t before = server.requests("/go_ziza.aspx").size();
      auto request = HXHTTPRequest::requestWithURL(NSURL::URLWithString(wrapped.string()));
      request->startSynchronous();
      auto seen = server.requests("/go_ziza.aspx");
      ASSERT_EQ(seen.size(), before + 1) << wrapped.string();
      // The whole tail comes back as c_url, then the client's keys and std, then eid and channelid
      // when an event was given; a split tail would show up as extra or changed pairs.
      std::vector<std::pair<std::string, std::string>> expected = {
          {"c_url", tail}, {"keys", key}, {"std", "2.0"}};
      if (withEvent) {
        expected.emplace_back("eid", "7");
        expected.emplace_back("channelid", "2");
      }
      EXPECT_EQ(seen.back().queryParams, expected);
    }
  }
}

TEST_F(ReadingEndpointsTest, LinksAndSuggestionCachePaths) {
  std::string base = NSConfig::engine()->serverURL();
  // A link on the short-link host becomes the server's go_ziza.aspx page with only the tail as
  // c_url, plus eid and channelid when given; a link on another host is returned unchanged, and
  // nil stays nil.
  EXPECT_EQ(ClientRequest::getWebHttp(Value("http://t.ziza.example/a1b2c3")),
            Value(base + "/go_ziza.aspx?c_url=a1b2c3&keys=" + key + "&std=2.0"));
  EXPECT_EQ(ClientRequest::getWebHttp(Value("http://t.ziza.example/a1b2c3"), "7", "2"),
            Value(base + "/go_ziza.aspx?c_url=a1b2c3&keys=" + key + "&std=2.0&eid=7&channelid=2"));
  EXPECT_EQ(ClientRequest::getWebHttp(Value("http://other.example/x")),
            Value("http://other.example/x"));
  EXPECT_TRUE(ClientRequest::getWebHttp(Value()).isNil());

  // The suggestion lists' caches are found without sending anything.
  runOwn([&] { client->getThirdAccoundData("1", "2", "20"); });
  // The suggestions page fetched just before is found from the same three arguments given as an
  // array, without sending anything.
  auto path43 = client->getRequestLocalPath(
      RequestType::Suggestions, Value(makeArray({Value("1"), Value("2"), Value("20")})));
  ASSERT_TRUE(path43);
  EXPECT_TRUE(fileExists(*path43)) << *path43;
  runOwn([&] { client->getThirdAccoundList(); });
  auto path42 = client->getRequestLocalPath(RequestType::SuggestionCategories, Value());
  ASSERT_TRUE(path42);
  EXPECT_TRUE(fileExists(*path42)) << *path42;
  // LikeCount has no local path, matching its uncached reply in the first test.
  EXPECT_FALSE(client->getRequestLocalPath(RequestType::LikeCount, Value()));
  NSUserDefaults::standardUserDefaults()->removeObjectForKey("registerClientKey");
  // Without the registered client key no path is found, even for a list already cached.
  EXPECT_FALSE(client->getRequestLocalPath(RequestType::SuggestionCategories, Value()));
}

TEST_F(ReadingEndpointsTest, ChannelListRequestsGoThroughThePostSender) {
  // Records kNewChannelsAdded posts so the catalogue update can be counted.
  auto lists = BusRecorder::observing({kNewChannelsAdded});
  auto login = receiver;
  // The fixture's receiver observes kLoginClientCallBack, whose arrival marks the channel-list
  // request as done.
  addObserverWithSelector(login, login->action(), kLoginClientCallBack);
  client->getNewChannels();
  ASSERT_TRUE(waitFor([&] { return login->replies.size() == 1; }));
  auto sent = server.requests("/Channels/ChannelListV2.aspx");
  ASSERT_EQ(sent.size(), 1u);
  // Only is2x follows keys and std.
  EXPECT_EQ(ownParams(sent[0]), (Params{{"is2x", "1"}}));
  // The list reached the catalogue.
  EXPECT_EQ(lists->count(kNewChannelsAdded), 1);
  // Channel 101 is found in the catalogue once the list has been taken in.
  EXPECT_TRUE(ChannelItem::getChannelItemByChannelId(101));
  // Removed so later posts of this name do not reach the receiver.
  removeObserver(login);
}

}  // namespace
