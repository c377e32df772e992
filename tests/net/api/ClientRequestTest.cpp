/*
 * Tests the request client against the local content server, for both its routes. On the single
 * route, reQuestUrl delivers to the receiver registered with setAction or setStringAction. On the
 * queued route, reQueueUrl carries its own receiver, action and tag. Each test sends, runs the
 * main loop with waitFor until the reply or the dropped request shows, and then checks four
 * things: what the server recorded (method, query, form, headers), what each receiver got, the
 * client's status, error, request and delegate afterwards, and what the feedback views and alerts
 * show. A registration is made before each send and made again whenever a failure may have dropped
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSHTTPURLResponse.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIAlertView.h"
#include "core/NSGlobe.h"
#include "core/UIFilePath.h"
#include "net/api/ApiTestSupport.h"
#include "net/api/ClientDownload.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/ClientPostRequest.h"
#include "net/api/ClientRequest.h"
#include "net/api/ServerResult.h"
#include "net/http/EngineTestSupport.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/HXNetworkQueue.h"

namespace {

using apitest::params;
using apitest::Receiver;
using zept::server::EndpointScript;

// The base fixture has already started the server, pointed every base URL at it, registered the
// client key and forced the network online. This fixture adds one client whose single route
// answers the fixture's receiver.
class ClientRequestTest : public apitest::ServerClientTest {
 protected:
  void SetUp() override {
    ServerClientTest::SetUp();
    // A client of its own per test, so flags set by one test (need download, method and server
    // type, authorisation) do not reach the next.
    client = ClientRequest::create();
    receiver = Receiver::make();
    // Registered again before later sends in the tests, because a failure that drops the request
    // also clears the delegate, as DeliveryByStatus checks.
    client->setAction(receiver->action(), receiver);
  }

  // The pairs keep their insertion order, which is the order the first test expects in the query:
  // keys, std, page, max_id, channel_id.
  ValueDictionary channelParams() {
    return params(
        {{"keys", key}, {"std", "2.0"}, {"page", "1"}, {"max_id", "0"}, {"channel_id", "2"}});
  }
  // Done: something was delivered, or the client dropped its request without a word.
  bool settled() const { return !receiver->replies.empty() || !client->request(); }

  // Reassigned in DeliveryByStatus, which needs a fresh client for each status case.
  std::shared_ptr<ClientRequest> client;
  // Held by shared pointer because its action selector refers back to it weakly; a test that swaps
  // it must register the new one.
  std::shared_ptr<Receiver> receiver;
};

// A receiver whose registered action is missing takes replies through the fallback.
class Loader : public NSObject, public ClientReplyReceiver {
 public:
  // Each body handed to the fallback, in arrival order.
  std::vector<Value> texts;
  // Reached only when the client has no action to call; the not-modified test registers an empty
  // Selector to force this path.
  void URLConnectionDidFinishLoading(const Value& text) override { texts.push_back(text); }
};

// The platform account as the dispatcher will report it.
class FakeAccount : public ClientPlatformAccount {
 public:
  // Read by the bind checks at each send; tests change them between sends to reach each branch of
  // the prompt.
  bool loggedIn = false, expired = false, timedOut = false;
  // Counts the logins the client starts, so a test can tell a login that is only scheduled from
  // one that has run.
  int logIns = 0;
  bool isLoggedIn() override { return loggedIn; }
  bool isAuthorizeExpired() override { return expired; }
  bool isAccountTimeOut() override { return timedOut; }
  void logIn() override { ++logIns; }
};

TEST_F(ClientRequestTest, CachedGetCarriesAgentAndTimeoutAndLandsInTheUrlsCacheFile) {
  // The expected URL below has the key unescaped, which holds only while every character is a
  // letter or digit.
  ASSERT_TRUE(std::all_of(key.begin(), key.end(), [](char c) { return std::isalnum(c); }));
  // Makes the client save the body to a cache file named after the full URL. The test later reads
  // that file and compares it with the delivered reply.
  client->setNeedDownload(true);
  client->reQuestUrl("/Channels/Channel.aspx", channelParams());
  // Parameters appear in dictionary order under the server's base URL, so any change to
  // channelParams must be matched here.
  std::string url = server.baseURL() + "/Channels/Channel.aspx?keys=" + key +
                    "&std=2.0&page=1&max_id=0&channel_id=2";
  ASSERT_NE(client->request(), nullptr);
  EXPECT_EQ(client->request()->url()->absoluteString(), url);
  // The timeout is set when the request is built, before anything has gone out.
  EXPECT_EQ(client->request()->timeOutSeconds(), 15);
  // The busy overlay covers the request.
  EXPECT_EQ(ShownFeedback::shownBusyBox(), "正在加载...");
  ASSERT_TRUE(waitFor([&] { return settled(); }));

  auto seen = server.requests("/Channels/Channel.aspx");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].header("User-Agent"), "ZeptMobileAgent_iphone");

  // The cache path is derived from the absolute URL alone. An empty result would mean the client
  // had nowhere to save, so the test stops there.
  auto cacheFile = UIFilePath::getFilePath(url);
  ASSERT_TRUE(cacheFile);
  EXPECT_EQ(client->request()->downloadDestinationPath(), *cacheFile);
  auto stored = dataWithContentsOfFile(*cacheFile);
  ASSERT_TRUE(stored);
  ASSERT_EQ(receiver->replies.size(), 1u);
  // The reply is what landed on disk, byte for byte, not a copy kept only in memory.
  EXPECT_EQ(receiver->replies[0], Value(*stored));
  EXPECT_TRUE(ServerResult::resultWithJSONString(*stored)->resultSuccess);
  EXPECT_EQ(client->statusCode(), 200);
  EXPECT_FALSE(client->hasError());
  // After a success both the busy overlay and the prompt are gone.
  EXPECT_EQ(ShownFeedback::shownBusyBox(), "");
  EXPECT_EQ(ShownFeedback::shownPrompt(), "");
}

// The overlay stays hidden both at send time and after the reply.
TEST_F(ClientRequestTest, NoBusyOverlayWhenTheSendAsksForNone) {
  client->setNoNeedPromptLoad(true);
  client->reQuestUrl("/Channels/Channel.aspx", channelParams());
  EXPECT_EQ(ShownFeedback::shownBusyBox(), "");
  ASSERT_TRUE(waitFor([&] { return settled(); }));
  EXPECT_EQ(ShownFeedback::shownBusyBox(), "");
}

TEST_F(ClientRequestTest, CachedReplyInGB18030ReachesTheActionAsText) {
  const std::string text =
      R"({"ResultBoolean":true,"ResultCode":0,"ResultMsg":"钢材价格上涨三成"})";
  // The text encoded in GB18030. The next check ensures its bytes differ from the UTF-8 source,
  // since otherwise the decoding under test would never be exercised.
  auto gb = dataUsingEncoding(text, NSGB18030StringEncoding);
  ASSERT_TRUE(gb);
  ASSERT_NE(*gb, text);
  // Legacy hosts label such replies as UTF-8, as GBK, or not at all.
  for (const char* contentType :
       {"application/json; charset=utf-8", "text/plain", "text/html; charset=gbk"}) {
    SCOPED_TRACE(contentType);
    // Old scripts are cleared so each pass answers with its own Content-Type.
    server.clearScripts();
    server.script("/Channels/Channel.aspx", EndpointScript::replyWith(*gb, 200, contentType));
    receiver->replies.clear();
    // Registered again because the previous pass's reply ended its registration's use.
    client->setAction(receiver->action(), receiver);
    client->setNeedDownload(true);
    client->reQuestUrl("/Channels/Channel.aspx", channelParams());
    ASSERT_TRUE(waitFor([&] { return !receiver->replies.empty(); }));
    EXPECT_EQ(receiver->replies[0], Value(text));
  }
}

// Each status maps to what reaches the receiver and to what the client keeps. For example, 500
// through setAction delivers the server's body, while 500 through setStringAction delivers the
// localized status text instead; both drop the request and the delegate. 400 delivers the body
// with no error and keeps the request. 403 and 40302 also keep it but are marked as errors.
TEST_F(ClientRequestTest, DeliveryByStatus) {
  struct Case {
    int status;
    bool stringAction;  // registered with setStringAction instead of setAction
    std::string delivered;
    bool hasError;
    bool requestKept;
  };
  const std::string body = R"({"ResultBoolean":false,"ResultCode":7,"ResultMsg":"x"})";
  const std::string serverError = NSHTTPURLResponse::localizedStringForStatusCode(500);
  const Case cases[] = {
      {200, false, body, false, true},
      {400, false, body, false, true},
      {403, false, body, true, true},
      {40302, false, body, true, true},
      {500, false, body, true, false},
      {500, true, serverError, true, false},
      {404, true, NSHTTPURLResponse::localizedStringForStatusCode(404), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << (c.stringAction ? " string action" : ""));
    // Reassigning client releases the previous case's client, so no state carries across cases.
    auto fresh = ClientRequest::create();
    client = fresh;
    receiver = Receiver::make();
    if (c.stringAction)
      client->setStringAction(receiver->action(), receiver);
    else
      client->setAction(receiver->action(), receiver);
    server.clearScripts();
    // The body is the same for every status, so any difference in what is delivered comes from the
    // status alone.
    server.script("/Status.aspx", EndpointScript::failWith(c.status, body));
    client->reQuestUrl("/Status.aspx", params({{"keys", key}, {"std", "2.0"}}));
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    EXPECT_EQ(receiver->texts(), std::vector<std::string>{c.delivered});
    EXPECT_EQ(client->statusCode(), c.status);
    EXPECT_EQ(client->hasError(), c.hasError);
    // A kept request survives until the next send; a dropped one is set to null.
    EXPECT_EQ(client->request() != nullptr, c.requestKept);
    // A dropped request takes the registration with it.
    EXPECT_EQ(client->delegate() != nullptr, c.requestKept);
  }
}

// The content server refuses a client over its request limit with status 40302: the refusal
// reaches the receiver as the server wrote it, marked as an error, single and queued alike.
TEST_F(ClientRequestTest, AnOverTheLimitReplyReachesTheReceiverAsAnError) {
  // Answers with status 40302 and the message in EndpointScript::kOverLimitMessage.
  server.script("/Channels/Channel.aspx", EndpointScript::overLimit());
  client->reQuestUrl("/Channels/Channel.aspx", channelParams());
  ASSERT_TRUE(waitFor([&] { return settled(); }));
  ASSERT_EQ(receiver->replies.size(), 1u);
  auto refusal = ServerResult::resultWithJSONString(receiver->replies[0].string());
  EXPECT_FALSE(refusal->resultSuccess);
  EXPECT_EQ(refusal->resultCode, 40302);
  EXPECT_EQ(refusal->resultMsg, Value(EndpointScript::kOverLimitMessage));
  EXPECT_EQ(client->statusCode(), 40302);
  EXPECT_TRUE(client->hasError());
  EXPECT_NE(client->request(), nullptr);  // kept until the next send, as after a 200
  EXPECT_EQ(ShownFeedback::shownPrompt(), "");

  // A second client and receiver, so the queued route is checked apart from the first client's
  // single-route state.
  auto queued = Receiver::make();
  auto fresh = ClientRequest::create();
  fresh->reQueueUrl("/Channels/Channel.aspx", channelParams(), queued, queued->action(), 2, false);
  ASSERT_TRUE(waitFor([&] { return !queued->replies.empty(); }));
  // The queued receiver gets exactly the text the single route got.
  EXPECT_EQ(queued->replies, receiver->replies);
  EXPECT_EQ(fresh->statusCode(), 40302);
  EXPECT_TRUE(fresh->hasError());
  // One request from each route, so the over-limit reply was not retried.
  EXPECT_EQ(server.requests("/Channels/Channel.aspx").size(), 2u);
}

// A reply far larger than its list can be: 5 MB of statuses for a page of 20 (each a few KB).
// It is refused as it arrives, before any of it is parsed or kept: the receiver gets the
// failure reply, the page cached before stays and no file is left.  The seminar list comes
// whole, in one reply of any length: the same size is taken and cached.
TEST_F(ClientRequestTest, APageFarLargerThanItsListCanBeIsRefusedAndNotCached) {
  // Each record is 2018 bytes, or 2019 with its comma. Reaching the 5,242,880 bytes of 5 << 20
  // therefore takes about 2,600 records.
  std::string record = R"({"id":1,"text":")" + std::string(2000, 'x') + R"("})";
  std::string records = record;
  while (records.size() < (size_t(5) << 20)) records += "," + record;
  struct Case {
    const char* path;
    std::string open, close;  // around the records
    bool refused;
  } cases[] = {
      {"/Channels/Channel.aspx", R"({"statuses":[)", "]}", true},
      {"/Search/Search.aspx", R"({"statuses":[)", "]}", true},
      {"/Channels/Comments.aspx", R"({"comments":[)", "]}", true},
      {"/Dialog/GetDialogList.aspx", "[", "]", false},
  };
  // Each path is first cached with a one-record page, then asked again with the large reply, so
  // the check can show that the earlier cache survives a refusal.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A page of one record first, cached.
    server.clearScripts();
    server.script(c.path, EndpointScript::replyWith(c.open + record + c.close));
    receiver->replies.clear();
    client->setAction(receiver->action(), receiver);
    client->setNeedDownload(true);
    client->reQuestUrl(c.path, channelParams());
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    const std::string url = client->request()->url()->absoluteString();
    auto cacheFile = UIFilePath::getFilePath(url);
    ASSERT_TRUE(cacheFile);
    const auto cached = dataWithContentsOfFile(*cacheFile);
    ASSERT_TRUE(cached);
    // The listings of the cache folder and the temporary directory are taken before the large
    // send. Comparing them afterwards shows that no partial or staged file is left behind.
    const std::string folder = stringByDeletingLastPathComponent(*cacheFile);
    const auto files = enginetest::filesIn(folder);
    const auto temporaryFiles = enginetest::filesIn(NSTemporaryDirectory());

    const std::string reply = c.open + records + c.close;
    server.clearScripts();
    server.script(c.path, EndpointScript::replyWith(reply));
    // Clears any prompt so that one shown by the large send would be visible.
    ShownFeedback::dismissPrompt();
    receiver->replies.clear();
    client->setAction(receiver->action(), receiver);
    client->setNeedDownload(true);
    client->reQuestUrl(c.path, channelParams());
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    ASSERT_EQ(receiver->replies.size(), 1u);
    // (sizes, not the texts, are told when they differ: a reply is megabytes)
    const std::string_view delivered = receiver->replies[0].string();
    // The three list pages are refused: the receiver gets the failure reply and the cached page is
    // unchanged. The dialog list is delivered and cached whole.
    if (c.refused) {
      EXPECT_TRUE(delivered == ServerResult::getErrorJsonString()) << delivered.size() << " bytes";
      EXPECT_TRUE(client->hasError());
      EXPECT_TRUE(dataWithContentsOfFile(*cacheFile) == cached);
    } else {
      EXPECT_TRUE(delivered == reply) << delivered.size() << " bytes";
      EXPECT_TRUE(dataWithContentsOfFile(*cacheFile) == reply);
    }
    EXPECT_EQ(enginetest::filesIn(folder), files);
    EXPECT_EQ(enginetest::filesIn(NSTemporaryDirectory()), temporaryFiles);
  }
}

// The engine fails a 401 that no credentials can answer: the client treats it as a failure.
TEST_F(ClientRequestTest, UnauthorisedReplyEndsAsAFailure) {
  // The body is a valid empty object, yet the receiver must get the failure reply rather than this
  // body.
  server.script("/Status.aspx", EndpointScript::failWith(401, "{}"));
  // Sent with no parameters, so the URL is the bare path.
  client->reQuestUrl("/Status.aspx", nullptr);
  ASSERT_TRUE(waitFor([&] { return !receiver->replies.empty(); }));
  EXPECT_EQ(receiver->texts(), std::vector<std::string>{ServerResult::getErrorJsonString()});
  EXPECT_EQ(client->statusCode(), 401);
  EXPECT_TRUE(client->hasError());
  EXPECT_EQ(client->delegate(), nullptr);
}

// Status 304 reaches a string-action receiver once, and the request is dropped afterwards.
TEST_F(ClientRequestTest, NotModifiedGoesToTheStringActionAndFallbackTakesWhatNoActionDoes) {
  client->setStringAction(receiver->action(), receiver);
  server.script("/Status.aspx", EndpointScript::failWith(304));
  client->reQuestUrl("/Status.aspx", nullptr);
  ASSERT_TRUE(waitFor([&] { return settled(); }));
  EXPECT_EQ(receiver->replies.size(), 1u);
  EXPECT_EQ(client->request(), nullptr);

  // Registered with no action at all: the fallback receiver gets the body.
  auto loader = std::make_shared<Loader>();
  // Replacing the action with an empty Selector while giving a receiver that implements the
  // fallback routes the body to URLConnectionDidFinishLoading.
  client->setAction(Selector(), loader);
  server.clearScripts();
  // With no script left, the path gets the server's normal successful channel page.
  client->reQuestUrl("/Channels/Channel.aspx", channelParams());
  ASSERT_TRUE(waitFor([&] { return !loader->texts.empty(); }));
  EXPECT_TRUE(ServerResult::resultWithJSONString(loader->texts[0].string())->resultSuccess);
}

TEST_F(ClientRequestTest, ASecondSingleSendCancelsTheFirst) {
  // The slow path never answers, so the first send can end only by cancellation.
  server.script("/Slow.aspx", EndpointScript::goSilent());
  auto first = Receiver::make();
  client->setAction(first->action(), first);
  client->reQuestUrl("/Slow.aspx", nullptr);
  // The first request must have reached the server before the second send, so the test cancels a
  // request already in flight, not one still waiting.
  ASSERT_TRUE(server.waitForRequests("/Slow.aspx", 1));

  client->setAction(receiver->action(), receiver);
  client->reQuestUrl("/Channels/Channel.aspx", channelParams());
  ASSERT_TRUE(waitFor([&] { return !receiver->replies.empty(); }));
  // One more turn of the loop, so a late delivery to the first receiver would show up before the
  // check.
  MainLoop::pump();
  EXPECT_TRUE(first->replies.empty());
  ASSERT_EQ(receiver->replies.size(), 1u);
  EXPECT_TRUE(ServerResult::resultWithJSONString(receiver->replies[0].string())->resultSuccess);
  // A cancelled request shows no prompt.
  EXPECT_EQ(ShownFeedback::shownPrompt(), "");
}

TEST_F(ClientRequestTest, PostsCarryKeysAndStdInTheQueryAndTheRestInTheForm) {
  // The post host gets its own path prefix, so the recorded path tells which base URL a post used.
  NSConfig::engine()->setPostServerURL(server.baseURL() + "/posthost");
  struct Case {
    int methodType, serverType;
    std::string path;
  };
  for (const Case& c :
       {Case{1, 0, "/Channels/Channel.aspx"}, Case{0, 1, "/posthost/Channels/Channel.aspx"}}) {
    SCOPED_TRACE(c.path);
    server.clearRequests();
    receiver->replies.clear();
    client->setAction(receiver->action(), receiver);
    client->setMethodType(c.methodType);
    client->setServerType(c.serverType);
    client->reQuestUrl("/Channels/Channel.aspx",
                       params({{"keys", key}, {"std", "2.0"}, {"page", "2"}, {"text", "a b&c"}}));
    // Reset right after the send, so the next pass and later sends start from 0 and 0 again.
    client->setMethodType(0);
    client->setServerType(0);
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    auto seen = server.requests(c.path);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    // Only keys and std travel in the query. The other pairs go in the form body, and a value
    // holding a space and an ampersand arrives intact.
    EXPECT_EQ(seen[0].query, "keys=" + key + "&std=2.0");
    EXPECT_EQ(seen[0].formParams, (zept::server::Pairs{{"page", "2"}, {"text", "a b&c"}}));
    EXPECT_EQ(seen[0].header("User-Agent"), "ZeptMobileAgent_iphone");
  }
}

// A connection to a port that refuses it delivers the failure reply. Online it shows the
// RequestError prompt; offline it shows NetworkError.
TEST_F(ClientRequestTest, RefusedConnectionDeliversTheFailureReplyAndPrompts) {
  struct Case {
    bool online;
    const char* prompt;
  };
  for (const Case& c : {Case{true, "RequestError"}, Case{false, "NetworkError"}}) {
    SCOPED_TRACE(c.prompt);
    c.online ? apitest::forceOnline() : apitest::forceOffline();
    // Every base URL is moved to a loopback port that was bound once and then closed.
    pointConfigurationAt(apitest::closedBaseURL());
    ShownFeedback::dismissPrompt();
    receiver->replies.clear();
    client->setAction(receiver->action(), receiver);
    client->reQuestUrl("/Channels/Channel.aspx", channelParams());
    ASSERT_TRUE(waitFor([&] { return !receiver->replies.empty(); }));
    // The prompt may be shown after the reply is delivered, so the loop turns once more before it
    // is read.
    MainLoop::pump();
    EXPECT_EQ(receiver->texts(), std::vector<std::string>{ServerResult::getErrorJsonString()});
    EXPECT_EQ(ShownFeedback::shownPrompt(), apitest::localized(c.prompt));
    EXPECT_TRUE(client->hasError());
    EXPECT_EQ(client->delegate(), nullptr);
  }
}

// A queued send sets needPromptSelf. The next single-route failure then shows no prompt and clears
// the flag, so the failure after it prompts as usual.
TEST_F(ClientRequestTest, AfterAQueuedSendTheNextOnlineFailureShowsNoPrompt) {
  auto queued = Receiver::make();
  client->reQueueUrl("/Channels/Channel.aspx", channelParams(), queued, queued->action(), 2, false);
  ASSERT_TRUE(waitFor([&] { return !queued->replies.empty(); }));
  // The flag is set only once the queued reply has come back.
  EXPECT_TRUE(client->needPromptSelf());

  pointConfigurationAt(apitest::closedBaseURL());
  client->reQuestUrl("/Channels/Channel.aspx", channelParams());
  ASSERT_TRUE(waitFor([&] { return !receiver->replies.empty(); }));
  EXPECT_EQ(receiver->texts(), std::vector<std::string>{ServerResult::getErrorJsonString()});
  EXPECT_EQ(ShownFeedback::shownPrompt(), "");
  EXPECT_FALSE(client->needPromptSelf());

  receiver->replies.clear();
  client->reQuestUrl("/Channels/Channel.aspx", channelParams());
  ASSERT_TRUE(waitFor([&] { return !receiver->replies.empty(); }));
  EXPECT_EQ(ShownFeedback::shownPrompt(), apitest::localized("RequestError"));
}

TEST_F(ClientRequestTest, QueuedSendsRunSideBySideEachToItsOwnReceiver) {
  // The slow path answers after 200 ms, so both queued sends are still in flight together.
  server.script(
      "/Slow.aspx",
      EndpointScript::replyWith(R"({"ResultBoolean":true})").after(std::chrono::milliseconds(200)));
  auto slow = Receiver::make();
  auto fast = Receiver::make();
  client->reQueueUrl("/Slow.aspx", params({{"keys", key}, {"std", "2.0"}}), slow, slow->action(), 3,
                     true);
  // Method type 1 applies only to the second queued send and is reset at once; the POST recorded
  // for Channel.aspx shows it took effect.
  client->setMethodType(1);
  client->reQueueUrl("/Channels/Channel.aspx", channelParams(), fast, fast->action(), 4, false);
  client->setMethodType(0);
  // Both sends sit in the queue at the same moment.
  EXPECT_EQ(client->queue()->requestsCount(), 2);
  ASSERT_TRUE(waitFor([&] { return !slow->replies.empty() && !fast->replies.empty(); }));
  EXPECT_EQ(slow->texts(), std::vector<std::string>{R"({"ResultBoolean":true})"});
  ASSERT_EQ(fast->replies.size(), 1u);
  EXPECT_TRUE(ServerResult::resultWithJSONString(fast->replies[0].string())->resultSuccess);
  // Neither touched the single route's receiver.
  EXPECT_TRUE(receiver->replies.empty());

  auto post = server.requests("/Channels/Channel.aspx");
  ASSERT_EQ(post.size(), 1u);
  EXPECT_EQ(post[0].method, "POST");
  EXPECT_EQ(post[0].query, "keys=" + key + "&std=2.0");
  EXPECT_EQ(post[0].header("User-Agent"), "ZeptMobileAgent_iphone");
}

// Both queued sends fail, yet each startup notification is still posted and each receiver gets the
// failure reply.
TEST_F(ClientRequestTest, QueuedFailuresReachTheirReceiverAndLetStartUpGoOn) {
  std::vector<std::string> posted;
  // Serves only as the observer's identity, so both observers can be removed at the end, before
  // the local vector they capture goes out of scope.
  auto token = std::make_shared<int>(0);
  for (std::string_view name : {"loginClientCallBack", "openClientCallBack"}) {
    NSNotificationCenter::defaultCenter()->addObserver(
        token, [&posted, name](const NSNotificationPtr&) { posted.emplace_back(name); }, name);
  }
  pointConfigurationAt(apitest::closedBaseURL());
  auto login = Receiver::make();
  auto open = Receiver::make();
  client->reQueueUrl("/Accounts/Login.aspx", nullptr, login, login->action(), 8, false);
  client->reQueueUrl("/Accounts/Session.aspx", nullptr, open, open->action(), 9, false);
  ASSERT_TRUE(waitFor([&] { return posted.size() == 2; }));
  // Sorted because the two failures may finish in either order.
  std::sort(posted.begin(), posted.end());
  EXPECT_EQ(posted, (std::vector<std::string>{"loginClientCallBack", "openClientCallBack"}));
  EXPECT_EQ(login->texts(), std::vector<std::string>{ServerResult::getErrorJsonString()});
  EXPECT_EQ(open->texts(), std::vector<std::string>{ServerResult::getErrorJsonString()});
  NSNotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(ClientRequestTest, QueuedRequestsAreCancelledByTag) {
  server.script("/Slow.aspx", EndpointScript::goSilent());
  auto four = Receiver::make();
  auto five = Receiver::make();
  auto untagged = Receiver::make();
  // Tags 4 and 5 on the silent path; the test waits until both have reached the server before
  // cancelling.
  client->reQueueUrl("/Slow.aspx", nullptr, four, four->action(), 4, false);
  client->reQueueUrl("/Slow.aspx", nullptr, five, five->action(), 5, false);
  ASSERT_TRUE(server.waitForRequests("/Slow.aspx", 2));
  // Tag 0. This send is the one left running after the cancel calls below.
  client->reQueueUrl("/Channels/Channel.aspx", channelParams(), untagged, untagged->action(), 0,
                     false);

  // Cancels tag 4 and then the rest. The silent tag 5 gets nothing either, while the tag 0 send
  // still answers.
  client->removeQueueActionByTag(4);
  client->cacelAll();
  ASSERT_TRUE(waitFor([&] { return !untagged->replies.empty(); }));
  // Waits for the queue to empty, so nothing cancelled could still deliver afterwards.
  ASSERT_TRUE(waitFor([&] { return client->queue()->operations().empty(); }));
  MainLoop::pump();
  EXPECT_TRUE(four->replies.empty());
  EXPECT_TRUE(five->replies.empty());
  // The untagged one was left running and answered.
  EXPECT_EQ(untagged->replies.size(), 1u);
  EXPECT_EQ(ShownFeedback::shownPrompt(), "");
}

// An account that is not logged in holds the send: nothing reaches the server, no overlay is
// shown, and a bind alert appears instead. The need-authorize flag is cleared by the send itself.
TEST_F(ClientRequestTest, SendNeedingAnAccountWaitsForTheBinding) {
  auto account = std::make_shared<FakeAccount>();
  ClientPlatformAccount::setCurrent(account);
  client->setNeedAuthorize(true);
  client->reQuestUrl("/Channels/Channel.aspx", channelParams());
  EXPECT_FALSE(client->needAuthorize());
  MainLoop::pump();
  EXPECT_EQ(server.requests().size(), 0u);
  EXPECT_EQ(ShownFeedback::shownBusyBox(), "");

  auto alerts = UIAlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title(), "温馨提示");
  EXPECT_EQ(alerts[0]->message(), apitest::localized("BandPrompt"));
  EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "取消");
  EXPECT_EQ(alerts[0]->buttonTitleAtIndex(1), "绑定");
  // Button 1 starts the login, but only after a short delay. The count is still 0 right after the
  // tap and becomes 1 once 0.01 s of virtual time has passed.
  ASSERT_TRUE(alerts[0]->tapButtonAtIndex(1));
  EXPECT_EQ(account->logIns, 0);
  advance(0.01);
  EXPECT_EQ(account->logIns, 1);

  // The login bound an account: the held request goes out, once.
  account->loggedIn = true;
  // Sends the held request. Calling it a second time sends nothing more, since the request goes
  // out once.
  client->engineDidLogIn();
  ASSERT_TRUE(waitFor([&] { return !receiver->replies.empty(); }));
  EXPECT_EQ(server.requests("/Channels/Channel.aspx").size(), 1u);
  client->engineDidLogIn();
  MainLoop::pump();
  EXPECT_EQ(server.requests("/Channels/Channel.aspx").size(), 1u);
  EXPECT_EQ(receiver->replies.size(), 1u);
}

// Covers four cases of the bind check: a timed-out binding, a queued send that fails the check, a
// valid binding, and a failed login.
TEST_F(ClientRequestTest, BindPromptVariants) {
  auto account = std::make_shared<FakeAccount>();
  ClientPlatformAccount::setCurrent(account);

  // An expired binding asks to bind again; cancelling starts no login.
  account->timedOut = true;
  client->setNeedAuthorize(true);
  client->reQuestUrl("/Channels/Channel.aspx", channelParams());
  auto alerts = UIAlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->message(), apitest::localized("BandTimeOutPrompt"));
  // Button 0 cancels; a full second of virtual time passes and still no login starts.
  alerts[0]->tapButtonAtIndex(0);
  advance(1);
  EXPECT_EQ(account->logIns, 0);

  // A queued send that fails the check queues nothing.
  auto queued = Receiver::make();
  client->setNeedAuthorize(true);
  client->reQueueUrl("/Channels/Channel.aspx", channelParams(), queued, queued->action(), 3, false);
  // A queued send that fails the check is not queued, and no second alert is added to the one
  // already shown.
  EXPECT_EQ(client->queue()->requestsCount(), 0);
  EXPECT_EQ(UIAlertView::visibleAlerts().size(), 1u);

  // A bound, valid account sends at once.
  UIAlertView::removeAllVisibleAlerts();
  account->loggedIn = true;
  client->setNeedAuthorize(true);
  client->reQuestUrl("/Channels/Channel.aspx", channelParams());
  ASSERT_TRUE(waitFor([&] { return settled(); }));
  EXPECT_EQ(receiver->replies.size(), 1u);
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());

  // A failed login drops the held request, with the prompt when it gave an error.
  account->loggedIn = false;
  client->setNeedAuthorize(true);
  client->reQuestUrl("/Channels/Channel.aspx", channelParams());
  ASSERT_NE(client->request(), nullptr);
  // The failed login, reported with true, drops the held request and shows the failure prompt.
  client->engineDidFailToLogIn(true);
  EXPECT_EQ(client->request(), nullptr);
  EXPECT_EQ(ShownFeedback::shownPrompt(), "帐号绑定不成功，无法执行该操作！");
}

TEST_F(ClientRequestTest, NetworkTypeSetsTheWidthOfAllThreeQueues) {
  struct Case {
    int status;
    std::string type;
    long width;  // 0: unchanged
  };
  // Net status 1 gives type "1" and width 1. Status 2 gives "0" and -1. Status 0 gives "-1" and
  // leaves the width at its default of 4. An unknown status 7 gives "" and -1.
  const Case cases[] = {{1, "1", 1}, {2, "0", -1}, {0, "-1", 0}, {7, "", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    auto fresh = ClientRequest::create();
    NSGlobe::getEngine()->setCurNetStatus(c.status);
    EXPECT_EQ(fresh->getNetworkType(), c.type);
    // Sets the same width on the main queue, the post queue and the download queue.
    fresh->changeNetWork();
    long expected = c.width == 0 ? 4 : c.width;
    EXPECT_EQ(fresh->queue()->maxConcurrentOperationCount(), expected);
    EXPECT_EQ(fresh->postQueue()->queue()->maxConcurrentOperationCount(), expected);
    EXPECT_EQ(fresh->downloadQueue()->queue()->maxConcurrentOperationCount(), expected);
  }
}

TEST_F(ClientRequestTest, QueuedSendToACompleteUrlGoesWithoutTheAppsAgent) {
  auto lookup = Receiver::make();
  // A complete URL, not a path under a base URL: only the given parameter goes in the query, with
  // no keys or std.
  client->reQueueNormalUrl(server.url("/lookup"), params({{"id", "586471234"}}), lookup,
                           lookup->action(), 0, false);
  ASSERT_TRUE(waitFor([&] { return !lookup->replies.empty(); }));
  auto seen = server.requests("/lookup");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].query, "id=586471234");
  // The request does not carry the app's own User-Agent.
  EXPECT_NE(seen[0].header("User-Agent"), "ZeptMobileAgent_iphone");
  EXPECT_NE(lookup->replies[0].string().find("resultCount"), std::string::npos);
}

}  // namespace
