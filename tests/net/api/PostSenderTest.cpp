/*
 * Tests the client's post sender against the local content server. Each test drives a
 * ClientPostRequest through one of its send methods, then waits for a reply at the receiver or for
 * the sender's queue to drain. It then checks what the server received and what the receiver got,
 * along with the status-bar messages, sounds and timed hides that followed. A registration made
 * with setPostAction is taken by the next send, so tests register again before each send that
 * should be delivered. Endpoint scripts pace, fail, silence or replace the server's replies, and
 * advance moves the clock for the bar's timed hides.
 */
#include <gtest/gtest.h>

#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSHTTPURLResponse.h"
#include "Foundation/NSString.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIAlertView.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "net/api/ApiTestSupport.h"
#include "net/api/ApplicationHelper.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/ClientPostRequest.h"
#include "net/api/ServerResult.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/HXNetworkQueue.h"
#include "server/PictureFactory.h"
#include "support/ContentServerBinding.h"
#include "ui/framework/CHStatusBar.h"

namespace {

using apitest::params;
using apitest::Receiver;
using zept::server::EndpointScript;
using Events = std::vector<std::string>;

// The writer's user id, sent as u_id in every status post and bound at the content server in
// SetUp.
constexpr const char* kWriter = "1750000001";

// A bound account that only counts logOut calls, so a test can install it with
// ClientPlatformAccount::setCurrent and see whether a reply would have logged the account out.
class TokenCheck : public apitest::BoundAccount {
 public:
  int logOuts = 0;
  void logOut() override { ++logOuts; }
};

class PostSenderTest : public apitest::ServerClientTest {
 protected:
  void SetUp() override {
    // server, key and feedback come from the base fixture, so its SetUp has to run before anything
    // here uses them.
    ServerClientTest::SetUp();
    // The account the posts name, bound at the server as the app's binding leaves it.
    bindAtContentServer(server, key, kWriter);
    // A new sender for each test, so no queued request or pending registration carries over from
    // another test.
    post = ClientPostRequest::create();
    receiver = Receiver::make();
    // Sounds start on, so the first test can expect SentMessage.caf; VerdictTextsAndTheSentSound
    // turns them off again.
    setSounds(true);
  }

  static void setSounds(bool on) {
    // On is stored as 1 and off as 2 under kVoiceKey; with 2 the verdict test expects no sounds at
    // all.
    NSUserDefaults::standardUserDefaults()->setInteger(on ? 1 : 2, kVoiceKey);
  }
  ValueDictionary statusParams(const std::string& content = "今日钢材现货价格小幅上涨") {
    // For reQuestUrl, keys and std end up in the query while u_id and content go in the form body;
    // for postImage all four go as form fields.
    return params({{"keys", key}, {"u_id", kWriter}, {"std", "2.0"}, {"content", content}});
  }
  // The status-bar messages on screen now.
  Events bar() const { return ShownFeedback::shownStatusBars(); }
  // The post sender's own status-bar window, as the stand-in draws it.
  std::shared_ptr<CHStatusBar> window() const {
    // statuL hands back the bar's window; the cast gives the CHStatusBar calls isSpinning,
    // isOkShown, isHidden and text.
    return std::dynamic_pointer_cast<CHStatusBar>(post->statuL());
  }
  // Used where nothing reaches the receiver, so the only sign that a send finished is an empty
  // queue.
  bool drained() const { return post->queue()->requestsCount() == 0; }
  std::shared_ptr<HXHTTPRequest> queuedRequest() const {
    auto ops = post->queue()->operations();
    // The most recently queued request, or null once the queue is empty; read right after a send,
    // before it completes, to see its timeout and retry settings.
    return ops.empty() ? nullptr : std::dynamic_pointer_cast<HXHTTPRequest>(ops.back());
  }

  std::shared_ptr<ClientPostRequest> post;
  std::shared_ptr<Receiver> receiver;
};

TEST_F(PostSenderTest, StatusPostShowsSendingThenTheVerdictAndHides) {
  auto tokens = std::make_shared<TokenCheck>();
  ClientPlatformAccount::setCurrent(tokens);
  post->setPostAction(receiver->action(), receiver);
  // The reply's last part comes a second later, so the request is still queued when it is
  // looked at, however fast the server answers.
  server.script("/Operates/StatusesUpdate.aspx",
                EndpointScript::paced(2, std::chrono::seconds(1)).forRequests(1));
  // Sending takes the registration, which is why the delegate is null and the action unset right
  // after this call.
  post->reQuestUrl("/Operates/StatusesUpdate.aspx", statusParams());
  // The pending receiver went with this request.
  EXPECT_EQ(post->clientdelegate(), nullptr);
  EXPECT_FALSE(post->actionString().isSet());
  ASSERT_NE(queuedRequest(), nullptr);
  // Status posts wait up to 60 seconds, and while they wait the bar shows only the localized
  // StartSend message with its spinner.
  EXPECT_EQ(queuedRequest()->timeOutSeconds(), 60);
  EXPECT_EQ(bar(), Events{"message:" + apitest::localized("StartSend")});
  EXPECT_TRUE(window()->isSpinning());

  ASSERT_TRUE(waitFor([&] { return !receiver->replies.empty(); }));
  auto seen = server.requests("/Operates/StatusesUpdate.aspx");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  // The query carries keys and std in that order; u_id and content are not repeated there.
  EXPECT_EQ(seen[0].query, "keys=" + key + "&std=2.0");
  EXPECT_EQ(seen[0].formParams,
            (zept::server::Pairs{{"u_id", kWriter}, {"content", "今日钢材现货价格小幅上涨"}}));
  EXPECT_EQ(seen[0].header("User-Agent"), "ZeptMobileAgent_iphone");
  ASSERT_EQ(server.postedStatuses().size(), 1u);

  ASSERT_EQ(receiver->replies.size(), 1u);
  // Success is judged by parsing the reply with ServerResult, not by the HTTP status.
  EXPECT_TRUE(ServerResult::resultWithJSONString(receiver->replies[0].string())->resultSuccess);
  // A reply without a platform token error keeps the account.
  EXPECT_EQ(tokens->logOuts, 0);
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
  EXPECT_EQ(bar(), (Events{"ok:发布成功"}));
  EXPECT_TRUE(window()->isOkShown());
  EXPECT_FALSE(window()->isSpinning());
  EXPECT_EQ(feedback->sounds(), std::vector<std::string>{"SentMessage.caf"});

  // The ok message stays up for 1.5 seconds after the reply: still shown at 1.4, gone 0.1 later,
  // and the window is hidden with it.
  advance(1.4);
  EXPECT_EQ(bar(), (Events{"ok:发布成功"}));
  advance(0.1);
  EXPECT_TRUE(bar().empty());
  EXPECT_TRUE(window()->isHidden());
}

TEST_F(PostSenderTest, VerdictTextsAndTheSentSound) {
  struct Case {
    std::string reply;
    std::string verdict;
  };
  // A true ResultBoolean with an empty or missing ResultMsg gives the localized SendOk text, and
  // "YES" with "1" counts as true. A non-empty ResultMsg replaces the ok text. A false result
  // shows its message, and a null message or a reply that is not JSON falls back to SendFail.
  const Case cases[] = {
      {R"({"ResultBoolean":true,"ResultCode":0,"ResultMsg":""})",
       "ok:" + apitest::localized("SendOk")},
      {R"({"ResultBoolean":"YES","ResultCode":"1"})", "ok:" + apitest::localized("SendOk")},
      {R"({"ResultBoolean":true,"ResultMsg":"已发布到行业快讯"})", "ok:已发布到行业快讯"},
      {R"({"ResultBoolean":false,"ResultCode":3,"ResultMsg":"内容含有敏感词"})",
       "message:内容含有敏感词"},
      {R"({"ResultBoolean":false,"ResultMsg":null})", "message:" + apitest::localized("SendFail")},
      {"<html>busy</html>", "message:" + apitest::localized("SendFail")},
  };
  setSounds(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // Clearing first means each case's reply is the only script on the endpoint.
    server.clearScripts();
    server.script("/Operates/StatusesUpdate.aspx", EndpointScript::replyWith(c.reply));
    receiver->replies.clear();
    // Registered again for every case, since the previous send took the last registration.
    post->setPostAction(receiver->action(), receiver);
    post->reQuestUrl("/Operates/StatusesUpdate.aspx", statusParams());
    ASSERT_TRUE(waitFor([&] { return !receiver->replies.empty(); }));
    EXPECT_EQ(bar(), Events{c.verdict});
    // Lets the previous verdict hide, so the next case's bar holds exactly one message.
    advance(1.5);
  }
  // The sound setting is off: no sent sound, even for the successes.
  EXPECT_TRUE(feedback->sounds().empty());
}

TEST_F(PostSenderTest, ComposerStatusPostTakesItsDraftAlongOnlyWhenItWentOut) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  // The failing round runs first, and each round rewrites the draft, so the success round starts
  // from the same draft.
  for (bool succeeds : {false, true}) {
    SCOPED_TRACE(succeeds);
    // The draft as the composer keeps it when it sends: the text sent, marked as sent.
    defaults->setObject(Value("今日钢材现货价格小幅上涨"), kWriteTextKey);
    defaults->setObject(Value(1.0e9), kWriteTextSentTimeKey);
    // The draft's image is stored as raw data under kWriteImageKey, alongside the text and its
    // sent time.
    defaults->setObject(Value::data("\xff\xd8jpeg"), kWriteImageKey);
    server.clearScripts();
    // With no script the server takes the post as it normally would, which is the success round.
    if (!succeeds)
      server.script("/Operates/StatusesUpdate.aspx",
                    EndpointScript::replyWith(R"({"ResultBoolean":false,"ResultMsg":"失败"})"));
    receiver->replies.clear();
    post->setPostAction(receiver->action("postStatusCallback:"), receiver);
    post->reQuestUrl("/Operates/StatusesUpdate.aspx", statusParams());
    ASSERT_TRUE(waitFor([&] { return drained(); }));
    // Pumping after the queue drains lets the sender's follow-up work on the main loop run before
    // the draft is checked.
    MainLoop::pump();
    // The composer has closed: nobody is called.
    EXPECT_TRUE(receiver->replies.empty());
    // The draft text and image are removed only when the post went out; a failed post leaves both
    // for the composer.
    EXPECT_EQ(defaults->objectForKey(kWriteTextKey).isNil(), succeeds);
    EXPECT_EQ(defaults->objectForKey(kWriteImageKey).isNil(), succeeds);
  }
}

TEST_F(PostSenderTest, ErrorStatusReachesTheReceiverTwiceOrTheBarTwice) {
  const std::string body = R"({"ResultBoolean":false,"ResultMsg":"服务器繁忙"})";
  // A 500 whose body still holds a JSON result, so both the status text and the server's message
  // are visible.
  server.script("/Operates/StatusesUpdate.aspx", EndpointScript::failWith(500, body));
  post->setPostAction(receiver->action(), receiver);
  post->reQuestUrl("/Operates/StatusesUpdate.aspx", statusParams());
  ASSERT_TRUE(waitFor([&] { return receiver->replies.size() == 2; }));
  // With a receiver, an error status arrives twice: first as the localized status text, then as
  // the body.
  EXPECT_EQ(receiver->texts(),
            (std::vector<std::string>{NSHTTPURLResponse::localizedStringForStatusCode(500), body}));
  EXPECT_EQ(bar(), Events{"message:服务器繁忙"});

  // Nobody registered: the bar's feedback runs twice instead.
  advance(1.5);
  post->reQuestUrl("/Operates/StatusesUpdate.aspx", statusParams());
  ASSERT_TRUE(waitFor([&] { return drained(); }));
  // Unregistered, the verdict goes to the bar, which again shows the body's ResultMsg while the
  // old receiver stays at two replies.
  EXPECT_EQ(bar(), Events{"message:服务器繁忙"});
  EXPECT_EQ(receiver->replies.size(), 2u);
}

// Over its request limit (status 40302) a post is answered by the server's refusal alone: the
// receiver gets it once, without the status text an unknown status brings, and the bar shows
// the server's message.  A plain send delivers the refusal as well.
TEST_F(PostSenderTest, AnOverTheLimitReplyIsDeliveredAsTheServerWroteIt) {
  // The script's body and kOverLimitMessage both come from EndpointScript, so the test does not
  // repeat their text.
  auto limited = EndpointScript::overLimit();
  server.script("/Operates/StatusesUpdate.aspx", limited);
  post->setPostAction(receiver->action(), receiver);
  post->reQuestUrl("/Operates/StatusesUpdate.aspx", statusParams());
  ASSERT_TRUE(waitFor([&] { return drained(); }));
  MainLoop::pump();
  EXPECT_EQ(receiver->texts(), std::vector<std::string>{limited.body});
  EXPECT_EQ(bar(), Events{std::string("message:") + EndpointScript::kOverLimitMessage});
  // The refused post is not stored by the server.
  EXPECT_TRUE(server.postedStatuses().empty());

  // The same refusal on a plain GET through reQuestNormalUrl, delivered to a new receiver as its
  // only reply.
  server.script("/Channels/ChannelListV2.aspx", limited);
  auto plain = Receiver::make();
  post->setPostAction(plain->action(), plain);
  post->reQuestNormalUrl("/Channels/ChannelListV2.aspx", params({{"keys", key}, {"std", "2.0"}}));
  ASSERT_TRUE(waitFor([&] { return !plain->replies.empty(); }));
  MainLoop::pump();
  EXPECT_EQ(plain->texts(), std::vector<std::string>{limited.body});
}

TEST_F(PostSenderTest, SendingShowsAgainWhileAnotherPostWaits) {
  // The picture post's reply never comes, so it stays queued while the status post finishes.
  server.script("/Operates/StatusesUpload.aspx", EndpointScript::goSilent());
  MainLoop::ClockRunsOn silent;
  post->reQuestUrl("/Operates/StatusesUpdate.aspx", statusParams());
  auto picture = statusParams("图");
  picture->setObject(Value::data("\xff\xd8\xff\xe0picture"), "imgfile");
  post->postImage("/Operates/StatusesUpload.aspx", picture);
  const std::string sending = "message:" + apitest::localized("StartSend");
  // Two pending posts still show a single StartSend message.
  EXPECT_EQ(bar(), Events{sending});
  // One request left in the queue means the status post has finished and only the picture post
  // waits.
  ASSERT_TRUE(waitFor([&] { return post->queue()->requestsCount() == 1; }));
  EXPECT_EQ(bar(), Events{"ok:发布成功"});
  // After 1.0 seconds the ok message gives way to the sending message again; 0.5 seconds later the
  // bar is empty.
  advance(1.0);
  // The hide of the ok message shows the waiting post again, and still takes the window away.
  EXPECT_EQ(bar(), Events{sending});
  advance(0.5);
  EXPECT_TRUE(bar().empty());
}

TEST_F(PostSenderTest, PictureGoesAsAMultipartPartNamedFile) {
  // A real photo: the server takes a picture only when its bytes are one.
  const std::string jpeg = zept::server::PictureFactory().photoJPEG("device", 64, 48);
  auto p = statusParams("看看这台新设备");
  p->setObject(Value::data(jpeg), "imgfile");
  post->setPostAction(receiver->action(), receiver);
  post->postImage("/Operates/StatusesUpload.aspx", p);
  ASSERT_TRUE(waitFor([&] { return !receiver->replies.empty(); }));
  auto seen = server.requests("/Operates/StatusesUpload.aspx");
  ASSERT_EQ(seen.size(), 1u);
  // Picture posts send nothing in the query; every parameter goes in the multipart form.
  EXPECT_EQ(seen[0].query, "");
  EXPECT_EQ(seen[0].header("Content-Type").rfind("multipart/form-data", 0), 0u);
  EXPECT_EQ(seen[0].formParams,
            (zept::server::Pairs{
                {"keys", key}, {"u_id", kWriter}, {"std", "2.0"}, {"content", "看看这台新设备"}}));
  auto* part = seen[0].file("imgfile");
  ASSERT_NE(part, nullptr);
  // The picture part is named after its imgfile parameter but always carries the filename file and
  // the application/octet-stream type.
  EXPECT_EQ(part->filename, "file");
  EXPECT_EQ(part->contentType, "application/octet-stream");
  EXPECT_EQ(part->content, jpeg);
  ASSERT_EQ(server.postedStatuses().size(), 1u);
  EXPECT_EQ(server.postedStatuses()[0].pictureBytes(), jpeg);
  EXPECT_EQ(bar(), Events{"ok:发布成功"});
}

TEST_F(PostSenderTest, FeedbackGoesToTheLogHostAndClearsItsDraft) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->setObject(Value("反馈草稿"), kWriteTextKeyUserFeedBack);
  post->setPostAction(receiver->action(), receiver);
  // The reply's last part comes a second later, so the request is still queued when it is
  // looked at, however fast the server answers.
  server.script("/feedback.aspx", EndpointScript::paced(2, std::chrono::seconds(1)).forRequests(1));
  // postInfo puts every parameter in the query and sends the given text as the single form field
  // body.
  post->postInfo("/feedback.aspx",
                 params({{"keys", key}, {"std", "2.0"}, {"type", "1"}, {"appid", "586471234"}}),
                 "enciphered body");
  ASSERT_NE(queuedRequest(), nullptr);
  // Feedback is retried once on a timeout.
  EXPECT_EQ(queuedRequest()->numberOfTimesToRetryOnTimeout(), 1);
  ASSERT_TRUE(waitFor([&] { return !receiver->replies.empty(); }));
  auto seen = server.requests("/feedback.aspx");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].query, "keys=" + key + "&std=2.0&type=1&appid=586471234");
  EXPECT_EQ(seen[0].formParams, (zept::server::Pairs{{"body", "enciphered body"}}));
  EXPECT_TRUE(defaults->objectForKey(kWriteTextKeyUserFeedBack).isNil());
  // A successful feedback removes the draft kept under kWriteTextKeyUserFeedBack and shows its
  // fixed thank-you text.
  EXPECT_EQ(bar(), Events{"ok:感谢您的反馈"});
}

TEST_F(PostSenderTest, LogUploadsAsAFilePartOrAPlainForm) {
  std::string logFile = UIFilePath::libraryPath() + "/upload.log";
  ASSERT_TRUE(writeToFile(logFile, "section-1\nsection-2\n", true));
  post->setPostAction(receiver->action(), receiver);
  // A file parameter makes postFile read that file into a part named log with the type txt; the
  // path itself is left out of the form fields.
  post->postFile(
      "/upLoad.aspx",
      params({{"file", logFile}, {"keys", key}, {"appId", "586471234"}, {"std", "2.0"}}));
  ASSERT_TRUE(waitFor([&] { return !receiver->replies.empty(); }));
  auto upload = server.requests("/upLoad.aspx");
  ASSERT_EQ(upload.size(), 1u);
  EXPECT_EQ(upload[0].query, "");
  auto* part = upload[0].file("log");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->filename, "log");
  EXPECT_EQ(part->contentType, "txt");
  EXPECT_EQ(part->content, "section-1\nsection-2\n");
  EXPECT_EQ(upload[0].formParams,
            (zept::server::Pairs{{"keys", key}, {"appId", "586471234"}, {"std", "2.0"}}));
  // Log uploads are read with resultWithLogJSONString rather than resultWithJSONString.
  EXPECT_TRUE(ServerResult::resultWithLogJSONString(receiver->replies[0].string())->resultSuccess);

  // Without a file the form goes URL-encoded.
  receiver->replies.clear();
  post->setPostAction(receiver->action(), receiver);
  // Without a file parameter the same call sends a URL-encoded form with no parts.
  post->postFile("/post.aspx", params({{"key", key}, {"std", "2.0"}, {"Actionlogs", "x"}}));
  ASSERT_TRUE(waitFor([&] { return !receiver->replies.empty(); }));
  auto plain = server.requests("/post.aspx");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].header("Content-Type").rfind("application/x-www-form-urlencoded", 0), 0u);
  EXPECT_TRUE(plain[0].files.empty());
  // Uploads show nothing in the bar.
  EXPECT_TRUE(bar().empty());

  // An error status goes to the receiver as its text, then the body follows.
  server.script("/post.aspx", EndpointScript::failWith(500, "busy"));
  receiver->replies.clear();
  post->setPostAction(receiver->action(), receiver);
  post->postFile("/post.aspx", params({{"key", key}, {"std", "2.0"}, {"Actionlogs", "x"}}));
  ASSERT_TRUE(waitFor([&] { return receiver->replies.size() == 2; }));
  // As with status posts, an error status gives the receiver the status text first and the body
  // second.
  EXPECT_EQ(receiver->texts(), (std::vector<std::string>{
                                   NSHTTPURLResponse::localizedStringForStatusCode(500), "busy"}));
}

TEST_F(PostSenderTest, PlainGetDeliversOnceAndReadsUnlabelledRepliesAsGB18030) {
  const std::string text = R"({"ResultBoolean":true,"ResultMsg":"新版行情频道上线"})";
  auto gb = dataUsingEncoding(text, NSGB18030StringEncoding);
  ASSERT_TRUE(gb);
  struct Case {
    int status;
    std::string body;
    std::string contentType;
    std::string delivered;
  };
  // An unlabelled text/plain body is read as GB18030, while one labelled utf-8 is read as sent. A
  // 404 delivers only the status text, once, and a 304 with an empty body delivers the string
  // (nil).
  const Case cases[] = {
      {200, *gb, "text/plain", text},
      {200, text, "application/json; charset=utf-8", text},
      {404, "gone", "text/plain", NSHTTPURLResponse::localizedStringForStatusCode(404)},
      {304, "", "text/plain", "(nil)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    server.clearScripts();
    server.script("/Notice/GetIAD.aspx",
                  EndpointScript::replyWith(c.body, c.status, c.contentType));
    receiver->replies.clear();
    // Read just before the send, so the check right after it sees this request's own increase
    // while it is still in flight.
    int counted = ApplicationHelper::networkActivityCount();
    post->setPostAction(receiver->action(), receiver);
    post->reQuestNormalUrl("/Notice/GetIAD.aspx", params({{"keys", key}, {"std", "2.0"}}));
    EXPECT_EQ(ApplicationHelper::networkActivityCount(), counted + 1);
    ASSERT_TRUE(waitFor([&] { return drained(); }));
    MainLoop::pump();
    EXPECT_EQ(receiver->texts(), std::vector<std::string>{c.delivered});
  }
  auto seen = server.requests("/Notice/GetIAD.aspx");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].query, "keys=" + key + "&std=2.0");
  // Plain GETs send their parameters in the query and put nothing in the bar.
  EXPECT_TRUE(bar().empty());
}

TEST_F(PostSenderTest, ChannelUpdateCheckAnswersWhateverTheStatusAndNothingOnFailure) {
  server.script("/UnRead/CheckUpdate.aspx", EndpointScript::failWith(500, "later"));
  post->setPostAction(receiver->action(), receiver);
  // A channel update check delivers the body whatever the status: a 500 gives later alone, with no
  // status text.
  post->checkChannelUpdate("/UnRead/CheckUpdate.aspx",
                           params({{"keys", key}, {"std", "2.0"}, {"channel_ids", "all"}}));
  ASSERT_TRUE(waitFor([&] { return !receiver->replies.empty(); }));
  EXPECT_EQ(receiver->texts(), std::vector<std::string>{"later"});

  // Against a closed address the request fails in transport, and the check then delivers nothing.
  pointConfigurationAt(apitest::closedBaseURL());
  receiver->replies.clear();
  post->setPostAction(receiver->action(), receiver);
  post->checkChannelUpdate("/UnRead/CheckUpdate.aspx", params({{"channel_ids", "all"}}));
  ASSERT_TRUE(waitFor([&] { return drained(); }));
  MainLoop::pump();
  EXPECT_TRUE(receiver->replies.empty());
}

TEST_F(PostSenderTest, TransportFailureGoesToTheReceiverOrTheBar) {
  // A send to a closed address fails before any HTTP status arrives.
  pointConfigurationAt(apitest::closedBaseURL());
  post->setPostAction(receiver->action(), receiver);
  post->reQuestUrl("/Operates/StatusesUpdate.aspx", statusParams());
  ASSERT_TRUE(waitFor([&] { return !receiver->replies.empty(); }));
  // The receiver gets a non-empty error string, and the bar keeps its sending message.
  ASSERT_TRUE(receiver->replies[0].isString());
  EXPECT_FALSE(receiver->replies[0].string().empty());
  EXPECT_EQ(bar(), Events{"message:" + apitest::localized("StartSend")});

  // With nobody to take it, the bar says the send failed.
  post->reQuestUrl("/Operates/StatusesUpdate.aspx", statusParams());
  ASSERT_TRUE(waitFor([&] { return drained(); }));
  EXPECT_EQ(bar(), Events{"message:" + apitest::localized("SendFail")});
  EXPECT_EQ(receiver->replies.size(), 1u);
}

// The first send goes out with nothing registered; the registration made after it belongs to the
// second send, so only one reply arrives though the server stores both posts.
TEST_F(PostSenderTest, ASendWithNothingRegisteredLeavesTheNextRegistrationAlone) {
  post->reQuestUrl("/Operates/StatusesUpdate.aspx", statusParams("第一条"));
  post->setPostAction(receiver->action(), receiver);
  post->reQuestUrl("/Operates/StatusesUpdate.aspx", statusParams("第二条"));
  ASSERT_TRUE(waitFor([&] { return drained(); }));
  MainLoop::pump();
  ASSERT_EQ(receiver->replies.size(), 1u);
  EXPECT_EQ(server.postedStatuses().size(), 2u);
}

}  // namespace

namespace {

TEST_F(PostSenderTest, FinishNoticeShowsWithTheOkMarkForASecond) {
  // The finish notice shows its text with the ok mark and no spinner; the window is still up at
  // 1.0 seconds and hidden by 1.5.
  post->showFinishStatusBar("绑定成功!");
  EXPECT_EQ(bar(), Events{"ok:绑定成功!"});
  EXPECT_TRUE(window()->isOkShown());
  EXPECT_FALSE(window()->isSpinning());
  advance(0.9);
  EXPECT_FALSE(window()->isHidden());
  advance(0.1);
  EXPECT_FALSE(window()->isHidden());
  advance(0.5);
  EXPECT_TRUE(window()->isHidden());

  // No text: only the ok mark goes.
  window()->showWithStatusOk("好");
  // A message without text clears the ok mark but keeps the text already shown.
  window()->showWithStatusMessage(std::nullopt);
  EXPECT_FALSE(window()->isOkShown());
  EXPECT_EQ(window()->text(), "好");
}

}  // namespace
