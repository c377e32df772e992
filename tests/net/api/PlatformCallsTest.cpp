// The platform's REST calls through the dispatcher, against the local platform server: each
// request type reaches its "/2/" method with its parameters and timeout, replies reach the
// sender, and the platform's token errors log the account out and ask to bind again.
#include <gtest/gtest.h>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "net/api/ClientRequest.h"
#include "net/api/PlatformTestSupport.h"
#include "net/api/ServerResult.h"
#include "net/http/HXHTTPRequest.h"
#include "support/BusRecorder.h"

namespace {

using namespace platformtest;
using apitest::Receiver;
using zept::server::Pairs;

// Wraps each string as a Value and returns them as one array Value, in the list's order; most
// request types take their arguments this way, e.g. {"5", "1"} for the reader's statuses becomes
// count 5 and page 1 in the case table below.
Value stringValues(std::initializer_list<std::string> items) {
  std::vector<Value> values;
  for (auto& s : items) values.emplace_back(s);
  return Value(makeArray(values));
}

// Each test starts with a fresh default sender and a recorder that holds every kGlobeRequest post,
// so tests can count the bind prompts the code under test posts on that name. The base class's
// setup runs first.
class PlatformCallsTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    sender = Receiver::make();
    bus = BusRecorder::observing({kGlobeRequest});
  }
  // Posts the request with the receiver's action and the receiver itself, which is how each reply
  // finds its way back to the receiver that asked; the two-argument overload below uses the
  // fixture's sender.
  void post(RequestType type, const Value& data, const std::shared_ptr<Receiver>& to) {
    postNotification(kGlobeRequest, data, type, to->action(), to);
  }
  void post(RequestType type, const Value& data) { post(type, data, sender); }
  // Counts recorded posts whose type is BindPrompt; tests clear bus->posts before each step so the
  // count belongs to that step alone.
  size_t bindPrompts() const {
    size_t n = 0;
    for (auto& p : bus->posts) n += p.type == toInt(RequestType::BindPrompt);
    return n;
  }

  std::shared_ptr<Receiver> sender;
  std::shared_ptr<BusRecorder> bus;
};

// For each case the request is posted, the engine's current request is checked for its timeout at
// once, one new reply is awaited, and then the server's record for the path must hold exactly one
// request with the case's method and parameters. The token is compared through loggedSecret
// because that is the form the server's record keeps it in.
TEST_F(PlatformCallsTest, EachRequestTypeReachesItsMethodWithItsParametersAndTimeout) {
  bindReader();
  const std::string me = std::to_string(kReader);
  struct Case {
    RequestType type;
    Value data;
    std::string method;
    std::string path;
    Pairs params;  // besides the token, which comes where the method puts it
    int timeout;
  };
  // The source value that several calls carry; it is the same string as the client_id the login
  // sends.
  const std::string S = "2718093456";
  // The reads (GET) expect a 15-second timeout and the writes (POST) expect 60.
  std::vector<Case> cases = {
      {RequestType::PlatformMyStatuses,
       stringValues({"5", "1"}),
       "GET",
       "/2/statuses/user_timeline.json",
       {{"access_token", zept::server::loggedSecret(token)},
        {"uid", me},
        {"count", "5"},
        {"page", "1"}},
       15},
      {RequestType::PlatformUserStatusesByName,
       stringValues({"行业编辑部", "5", "1"}),
       "GET",
       "/2/statuses/user_timeline.json",
       {{"access_token", zept::server::loggedSecret(token)},
        {"screen_name", "行业编辑部"},
        {"count", "5"},
        {"page", "1"}},
       15},
      {RequestType::PlatformUserStatusesById,
       stringValues({"3100000003", "5", "2"}),
       "GET",
       "/2/statuses/user_timeline.json",
       {{"access_token", zept::server::loggedSecret(token)},
        {"uid", "3100000003"},
        {"count", "5"},
        {"page", "2"}},
       15},
      {RequestType::PlatformMentions,
       stringValues({"1", "20"}),
       "GET",
       "/2/statuses/mentions.json",
       {{"access_token", zept::server::loggedSecret(token)}, {"page", "1"}, {"count", "20"}},
       15},
      {RequestType::PlatformFriendsTimeline,
       stringValues({"0", "20"}),
       "GET",
       "/2/statuses/friends_timeline.json",
       {{"access_token", zept::server::loggedSecret(token)}, {"max_id", "0"}, {"count", "20"}},
       15},
      {RequestType::PlatformCommentsToMe,
       stringValues({"1", "20"}),
       "GET",
       "/2/comments/to_me.json",
       {{"access_token", zept::server::loggedSecret(token)}, {"page", "1"}, {"count", "20"}},
       15},
      {RequestType::PlatformFriends,
       stringValues({me, "10", "0"}),
       "GET",
       "/2/friendships/friends.json",
       {{"access_token", zept::server::loggedSecret(token)},
        {"uid", me},
        {"count", "10"},
        {"cursor", "0"}},
       15},
      {RequestType::PlatformUserById,
       stringValues({"3100000002"}),
       "GET",
       "/2/users/show.json",
       {{"access_token", zept::server::loggedSecret(token)}, {"source", S}, {"uid", "3100000002"}},
       15},
      {RequestType::PlatformUserByName,
       Value("设备厂商"),
       "GET",
       "/2/users/show.json",
       {{"access_token", zept::server::loggedSecret(token)},
        {"source", S},
        {"screen_name", "设备厂商"}},
       15},
      {RequestType::PlatformRelationshipByName,
       stringValues({"行业编辑部"}),
       "GET",
       "/2/friendships/show.json",
       {{"access_token", zept::server::loggedSecret(token)},
        {"source_id", me},
        {"target_screen_name", "行业编辑部"}},
       15},
      {RequestType::PlatformRelationshipById,
       stringValues({"3100000002"}),
       "GET",
       "/2/friendships/show.json",
       {{"access_token", zept::server::loggedSecret(token)},
        {"source_id", me},
        {"target_id", "3100000002"}},
       15},
      {RequestType::PlatformReloadStatus,
       stringValues({"3600000000000002"}),
       "GET",
       "/2/statuses/show.json",
       {{"access_token", zept::server::loggedSecret(token)},
        {"source", S},
        {"id", "3600000000000002"}},
       15},
      {RequestType::PlatformFollowById,
       stringValues({"3100000004", "1"}),
       "POST",
       "/2/friendships/create.json",
       {{"access_token", zept::server::loggedSecret(token)}, {"source", S}, {"uid", "3100000004"}},
       60},
      {RequestType::PlatformFollowByName,
       stringValues({"Zept官方微博", "0"}),
       "POST",
       "/2/friendships/destroy.json",
       {{"access_token", zept::server::loggedSecret(token)},
        {"source", S},
        {"screen_name", "Zept官方微博"}},
       60},
      {RequestType::PlatformDeleteStatus,
       stringValues({"3600000000000003"}),
       "POST",
       "/2/statuses/destroy.json",
       {{"access_token", zept::server::loggedSecret(token)},
        {"source", S},
        {"id", "3600000000000003"}},
       60},
      {RequestType::PlatformResetUnreadCount,
       stringValues({"cmt"}),
       "POST",
       "/2/remind/set_count.json",
       {{"access_token", zept::server::loggedSecret(token)}, {"type", "cmt"}},
       60},
  };
  // The follow-by-id case ("1") creates a friendship with 3100000004. The follow-by-name case
  // ("0") destroys one with the user named Zept官方微博, who is that same account, as the queued-call
  // test below shows. So the reader ends up following no one there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " type " + std::to_string(toInt(c.type)));
    // The reply count before posting, so the wait below sees only this case's reply.
    size_t before = sender->replies.size();
    // Empties the server's record so requests(c.path) holds only this case's request, even when
    // several cases share a path.
    platform->clearRequests();
    post(c.type, c.data);
    // The engine holds its request as soon as the post returns, so the timeout can be read before
    // the reply comes.
    ASSERT_TRUE(engine->request());
    EXPECT_EQ(engine->request()->timeOutSeconds(), c.timeout);
    ASSERT_TRUE(waitFor([&] { return sender->replies.size() == before + 1; }));
    auto seen = platform->requests(c.path);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, c.method);
    // GET parameters are compared with the query and POST parameters with the form body, since
    // each method sends them in its own place.
    EXPECT_EQ(c.method == "GET" ? seen[0].queryParams : seen[0].formParams, c.params);
    EXPECT_EQ(seen[0].status, 200) << sender->texts().back();
  }
  // The follow and the unfollow both took effect.
  EXPECT_FALSE(platform->follows(kReader, 3100000004));
}

// The unread count goes through the net's check engine rather than the main engine. It waits 60
// seconds while the poll is out and goes back to 15 once the reply arrives.
TEST_F(PlatformCallsTest, TheUnreadPollUsesTheSecondClientWithALongWait) {
  bindReader();
  post(RequestType::PlatformUnreadCount, Value());
  // Nothing goes through the main engine for this type.
  EXPECT_FALSE(engine->request());
  ASSERT_TRUE(net->checkEngine()->request());
  EXPECT_EQ(net->checkEngine()->request()->timeOutSeconds(), 60);
  ASSERT_TRUE(waitFor([&] { return sender->replies.size() == 1; }));
  Value counts = objectFromJSONString(sender->replies[0].string());
  EXPECT_EQ(counts["cmt"].intValue(), 2);
  auto seen = platform->requests("/2/remind/unread_count.json");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].queryParams, (Pairs{{"access_token", zept::server::loggedSecret(token)},
                                        {"uid", std::to_string(kReader)}}));
  // The reply sets the wait back.
  EXPECT_EQ(net->checkEngine()->timeOutSec(), 15);
}

// Twenty-five ids are posted but only the first twenty are sent. With base 3600000000000000 that
// is ids ending 01 through 20, joined by commas with none before the first.
TEST_F(PlatformCallsTest, CommentCountsAskForTheFirstTwentyIds) {
  bindReader();
  std::vector<Value> ids;
  for (int i = 1; i <= 25; ++i) ids.emplace_back(std::to_string(3600000000000000LL + i));
  post(RequestType::PlatformCommentCounts, Value(makeArray(ids)));
  ASSERT_TRUE(waitFor([&] { return sender->replies.size() == 1; }));
  auto seen = platform->requests("/2/statuses/count.json");
  ASSERT_EQ(seen.size(), 1u);
  std::string expected;
  for (int i = 1; i <= 20; ++i)
    expected += (i > 1 ? "," : "") + std::to_string(3600000000000000LL + i);
  EXPECT_EQ(seen[0].queryParams, (Pairs{{"source", "2718093456"},
                                        {"ids", expected},
                                        {"access_token", zept::server::loggedSecret(token)}}));
  Value counts = objectFromJSONString(sender->replies[0].string());
  // The reply carries counts only for the statuses the server knows.
  ASSERT_EQ(counts.count(), 6u);  // the demo data's statuses among them

  // A single id goes out as it is, with no comma.
  post(RequestType::PlatformCommentCounts, stringValues({"3600000000000003"}));
  ASSERT_TRUE(waitFor([&] { return sender->replies.size() == 2; }));
  EXPECT_EQ(platform->requests("/2/statuses/count.json")[1].paramOr("ids"), "3600000000000003");
}

// The comment and repost lists reach their own endpoints, and each reply is the list the demo data
// holds for that status.
TEST_F(PlatformCallsTest, CommentAndRepostListsAreBuiltHereAndSentByTheContentClient) {
  bindReader();
  post(RequestType::PlatformComments, stringValues({"3600000000000003", "0", "20"}));
  ASSERT_TRUE(waitFor([&] { return sender->replies.size() == 1; }));
  auto comments = platform->requests("/2/comments/show.json");
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_EQ(comments[0].queryParams, (Pairs{{"access_token", zept::server::loggedSecret(token)},
                                            {"id", "3600000000000003"},
                                            {"count", "20"},
                                            {"max_id", "0"}}));
  EXPECT_EQ(objectFromJSONString(sender->replies[0].string())["comments"].count(), 2u);

  post(RequestType::PlatformReposts, stringValues({"3600000000000001", "0", "20"}));
  ASSERT_TRUE(waitFor([&] { return sender->replies.size() == 2; }));
  auto reposts = platform->requests("/2/statuses/repost_timeline.json");
  ASSERT_EQ(reposts.size(), 1u);
  // Only the first query parameter is checked: source comes first for reposts.
  EXPECT_EQ(reposts[0].queryParams.front(),
            (std::pair<std::string, std::string>{"source", "2718093456"}));
  EXPECT_EQ(objectFromJSONString(sender->replies[1].string())["reposts"].count(), 1u);
}

// No account is bound here. The posted request, the direct getUserInfo call and the
// comment-parameter builder all stop short: the delegate hears notAuthorized and the builder
// returns nil.
TEST_F(PlatformCallsTest, WithoutABoundAccountNothingIsSentAndTheDelegateHearsSo) {
  post(RequestType::PlatformUserById, stringValues({"3100000002"}));
  engine->setDelegate(watcher);
  engine->getUserInfo(Value("3100000002"));
  EXPECT_EQ(watcher->calls, std::vector<std::string>{"notAuthorized"});
  EXPECT_TRUE(engine->getCommentParameDic(Value("1"), Value("0"), Value("20")).isNil());
  // Waits 0.3 seconds with a condition that never holds, giving any stray request time to reach
  // the server before the checks below.
  waitFor([] { return false; }, 0.3);
  EXPECT_TRUE(platform->requests().empty());
  EXPECT_TRUE(sender->replies.empty());
}

// Each token error code fails exactly one /2/users/show.json call. The reply is still delivered
// with the code in it, but the account is logged out, the stored token removed and one bind prompt
// posted.
TEST_F(PlatformCallsTest, TokenErrorsLogTheAccountOutAndAskToBindAgainOtherErrorsAreOnlyDelivered) {
  for (int code : {21319, 21325, 21327, 21332}) {
    SCOPED_TRACE(code);
    // Binds again each round, since the previous round logged the account out.
    bindReader();
    bus->posts.clear();
    platform->script("/2/users/show.json",
                     zept::server::EndpointScript::replyWith(
                         R"({"error":"token","error_code":)" + std::to_string(code) +
                             R"(,"request":"/2/users/show.json"})",
                         400)
                         .forRequests(1));
    // Counted before posting so the wait matches this round's reply only.
    size_t before = sender->replies.size();
    post(RequestType::PlatformUserById, stringValues({"3100000002"}));
    ASSERT_TRUE(waitFor([&] { return sender->replies.size() == before + 1; }));
    EXPECT_NE(sender->replies.back().string().find(std::to_string(code)), std::string::npos);
    EXPECT_FALSE(engine->isLoggedIn());
    EXPECT_EQ(item("WeiBoAccessToken"), std::nullopt);
    EXPECT_EQ(bindPrompts(), 1u);
  }

  // The platform's own verdict on a token it no longer takes, and an error of another kind.
  bindReader();
  bus->posts.clear();
  // The server now refuses the token on its own rather than through a scripted reply; the outcome
  // must match the scripted codes.
  platform->expireToken(token);
  post(RequestType::PlatformMentions, stringValues({"1", "20"}));
  ASSERT_TRUE(waitFor([&] { return !engine->isLoggedIn(); }));
  EXPECT_EQ(bindPrompts(), 1u);

  bindReader();
  bus->posts.clear();
  // Code 21320 is not one of the token codes: the error is delivered but the account stays bound
  // and no prompt is posted.
  platform->script(
      "/2/users/show.json",
      zept::server::EndpointScript::replyWith(
          R"({"error":"limit","error_code":21320,"request":"/2/users/show.json"})", 400)
          .forRequests(1));
  size_t before = sender->replies.size();
  post(RequestType::PlatformUserById, stringValues({"3100000002"}));
  ASSERT_TRUE(waitFor([&] { return sender->replies.size() == before + 1; }));
  EXPECT_TRUE(engine->isLoggedIn());
  EXPECT_EQ(bindPrompts(), 0u);
}

// The follow is held 300 ms by the server while the relationship query is sent. Each receiver gets
// exactly its own reply, and the queued call is not dropped.
TEST_F(PlatformCallsTest, AQueuedCallIsNotCancelledByTheNextAndAnswersItsOwnSender) {
  bindReader();
  auto follower = Receiver::make();
  auto asker = Receiver::make();
  platform->script("/2/friendships/create.json",
                   zept::server::EndpointScript::delayed(std::chrono::milliseconds(300)));
  post(RequestType::PlatformFollowByNameQueued, stringValues({"Zept官方微博", "1"}), follower);
  post(RequestType::PlatformRelationshipByName, stringValues({"Zept官方微博"}), asker);
  ASSERT_TRUE(waitFor([&] { return follower->replies.size() == 1 && asker->replies.size() == 1; }));
  EXPECT_NE(follower->replies[0].string().find("\"screen_name\":\"Zept官方微博\""),
            std::string::npos);
  EXPECT_NE(asker->replies[0].string().find("\"target\""), std::string::npos);
  // Waits half a second so a second, late reply to the asker would have time to show up.
  waitFor([] { return false; }, 0.5);
  EXPECT_EQ(asker->replies.size(), 1u);
  EXPECT_TRUE(platform->follows(kReader, 3100000004));
}

// The mentions call is held 500 ms; the user lookup posted next cancels it. After 0.8 seconds,
// well past the delay, the first sender must still have heard nothing, and no prompt was shown.
TEST_F(PlatformCallsTest, AnUnqueuedCallCancelsTheOneBeforeWhoseSenderHearsNothing) {
  bindReader();
  auto first = Receiver::make();
  platform->script("/2/statuses/mentions.json",
                   zept::server::EndpointScript::delayed(std::chrono::milliseconds(500)));
  post(RequestType::PlatformMentions, stringValues({"1", "20"}), first);
  post(RequestType::PlatformUserById, stringValues({"3100000002"}));
  ASSERT_TRUE(waitFor([&] { return sender->replies.size() == 1; }));
  waitFor([] { return false; }, 0.8);
  EXPECT_TRUE(first->replies.empty());
  EXPECT_EQ(ShownFeedback::shownPrompt(), "");
}

// With the server stopped, the mentions call delivers the generic error JSON without a prompt,
// while the user lookup shows one. Neither logs the account out.
TEST_F(PlatformCallsTest, TransportFailuresDeliverTheFailureTextAndKeepTheTokenOutOfTheLog) {
  bindReader();
  postNotification(kLogAction, Value(), 901);
  platform->stop();
  // A timeline call asks for no prompt of its own while online.
  post(RequestType::PlatformMentions, stringValues({"1", "20"}));
  ASSERT_TRUE(waitFor([&] { return sender->replies.size() == 1; }));
  EXPECT_EQ(sender->replies[0].string(), ServerResult::getErrorJsonString());
  EXPECT_EQ(ShownFeedback::shownPrompt(), "");
  // Others show the request error.
  post(RequestType::PlatformUserById, stringValues({"3100000002"}));
  ASSERT_TRUE(waitFor([&] { return sender->replies.size() == 2; }));
  ASSERT_NE(ShownFeedback::shownPrompt(), "");
  EXPECT_TRUE(engine->isLoggedIn());
  bool logged = false;
  // Some usage event must start with "903", and no event may contain the token's text.
  for (auto& event : apitest::usageEvents(*net)) {
    logged = logged || event.rfind("903", 0) == 0;
    EXPECT_EQ(event.find(token), std::string::npos) << event;
  }
  EXPECT_TRUE(logged);
}

// The check engine starts unbound. A client created after binding reads the stored account. After
// the check engine logs out, installing the new client as the platform engine also gives the check
// engine that account and token back.
TEST_F(PlatformCallsTest, ANewPlatformClientGivesTheUnreadPollItsAccount) {
  EXPECT_FALSE(net->checkEngine()->isLoggedIn());
  bindReader();
  auto fresh = WBEngine::create();  // reads the account just bound
  net->checkEngine()->logOut();
  net->setWeiboEngine(fresh);
  EXPECT_EQ(net->weiboEngine(), fresh);
  EXPECT_EQ(ClientPlatformAccount::current(),
            std::static_pointer_cast<ClientPlatformAccount>(fresh));
  EXPECT_TRUE(net->checkEngine()->isLoggedIn());
  EXPECT_EQ(net->checkEngine()->accessToken(), token);
}

}  // namespace
