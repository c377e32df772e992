// The URL connection against real loopback servers: its events in order on the run loop, the
// errors of the URL domain, cancelling, cookies and synchronous sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFNetwork/CFNetworkConfiguration.h"
#include "CFNetwork/NSHTTPCookie.h"
#include "CFNetwork/NSURLAuthenticationChallenge.h"
#include "CFNetwork/NSURLConnection.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSURLError.h"
#include "Foundation/ProcessState.h"
#include "Foundation/WorkInFlight.h"
#include "SystemConfiguration/SCNetworkReachability.h"
#include "support/MainLoop.h"
#include "support/TestHTTPServer.h"

using testsupport::TestHTTPReply;
using testsupport::TestHTTPServer;

namespace {

// Writes down every event as a line.
struct Listener : NSURLConnectionDelegate {
  std::vector<std::string> events;
  std::shared_ptr<NSHTTPURLResponse> response;
  std::string body;
  NSErrorPtr error;
  bool done = false;
  bool cancelOnResponse = false;

  void connectionDidReceiveResponse(const std::shared_ptr<NSURLConnection>& c,
                                    const std::shared_ptr<NSURLResponse>& r) override {
    response = std::dynamic_pointer_cast<NSHTTPURLResponse>(r);
    events.push_back("response " + std::to_string(response ? response->statusCode() : 0));
    if (cancelOnResponse) {
      c->cancel();
      done = true;
    }
  }
  void connectionDidReceiveData(const std::shared_ptr<NSURLConnection>&,
                                const std::string& data) override {
    if (events.empty() || events.back() != "data") events.push_back("data");
    body += data;
  }
  void connectionDidSendBodyData(const std::shared_ptr<NSURLConnection>&, long long,
                                 long long total, long long expected) override {
    events.push_back("sent " + std::to_string(total) + "/" + std::to_string(expected));
  }
  void connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>&) override {
    events.push_back("finish");
    done = true;
  }
  void connectionDidFailWithError(const std::shared_ptr<NSURLConnection>&,
                                  const NSErrorPtr& e) override {
    events.push_back("fail " + std::to_string(e->code()));
    error = e;
    done = true;
  }
};

std::shared_ptr<NSMutableURLRequest> requestFor(const std::string& url, double timeout = 10) {
  return NSMutableURLRequest::requestWithURL(
      NSURL::URLWithString(url), NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData, timeout);
}

std::shared_ptr<Listener> send(const NSURLRequest& request) {
  auto listener = std::make_shared<Listener>();
  auto connection = NSURLConnection::connectionWithRequest(request, listener);
  EXPECT_TRUE(MainLoop::runUntil([&] { return listener->done; }));
  return listener;
}

class URLConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { MainLoop::install(); }
  TestHTTPServer server;
};

}  // namespace

TEST_F(URLConnectionTest, AGetHearsTheResponseThenTheBodyThenTheEnd) {
  TestHTTPReply reply =
      TestHTTPReply::text(std::string(100000, 'z'), 200, "text/html; charset=GBK");
  reply.headers = {{"ETag", "W/\"v1\""}};
  reply.chunkSize = 4096;
  server.on("/page", reply);
  auto l = send(*requestFor(server.url("/page")));
  EXPECT_EQ(l->events, (std::vector<std::string>{"response 200", "data", "finish"}));
  ASSERT_TRUE(l->response);
  EXPECT_EQ(l->body, std::string(100000, 'z'));
  EXPECT_EQ(l->response->MIMEType(), "text/html");
  EXPECT_EQ(l->response->textEncodingName(), "gbk");
  EXPECT_EQ(l->response->expectedContentLength(), 100000);
  EXPECT_EQ(l->response->allHeaderFields()->objectForKey("Etag").string(), "W/\"v1\"");
  EXPECT_EQ(l->response->URL()->absoluteString(), server.url("/page"));

  // Any status is a response with its body; a redirect is not followed.
  server.on("/missing", TestHTTPReply::text("gone", 404));
  auto missing = send(*requestFor(server.url("/missing")));
  EXPECT_EQ(missing->events, (std::vector<std::string>{"response 404", "data", "finish"}));
  TestHTTPReply moved = TestHTTPReply::text("", 302);
  moved.headers = {{"Location", server.url("/page")}};
  server.on("/moved", moved);
  EXPECT_EQ(send(*requestFor(server.url("/moved")))->events,
            (std::vector<std::string>{"response 302", "finish"}));
}

TEST_F(URLConnectionTest, APostSendsItsBodyAndHeadersAndTellsTheUploadFirst) {
  server.on("/form", TestHTTPReply::text("ok"));
  auto request = requestFor(server.url("/form"));
  request->setHTTPMethod("POST");
  request->setValueForHTTPHeaderField("application/octet-stream", "Content-Type");
  request->setValueForHTTPHeaderField("zept", "User-Agent");
  std::string body(300000, 'b');
  request->setHTTPBody(body);
  auto l = send(*request);
  ASSERT_GE(l->events.size(), 4u);
  EXPECT_EQ(l->events.back(), "finish");
  EXPECT_EQ(l->events[l->events.size() - 3], "response 200");
  EXPECT_EQ(l->events[l->events.size() - 4], "sent 300000/300000");
  for (size_t i = 0; i + 3 < l->events.size(); ++i)
    EXPECT_EQ(l->events[i].rfind("sent ", 0), 0u) << l->events[i];
  auto received = server.lastRequest();
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.body, body);
  EXPECT_EQ(received.header("Content-Length"), "300000");
  EXPECT_EQ(received.header("User-Agent"), "zept");
  EXPECT_EQ(received.header("Content-Type"), "application/octet-stream");
}

TEST_F(URLConnectionTest, FailuresAreErrorsOfTheURLDomain) {
  TestHTTPServer closed;
  std::string refused = closed.url("/x");
  closed.stop();
  TestHTTPReply silent;
  silent.silent = true;
  server.on("/silent", silent);
  const std::pair<std::string, long> cases[] = {
      {"no scheme at all", NSURLErrorBadURL},
      {"ftp://127.0.0.1/file", NSURLErrorUnsupportedURL},
      {refused, NSURLErrorCannotConnectToHost},
      {server.url("/silent"), NSURLErrorTimedOut},
  };
  // The silent server's wait runs on the loop's clock, which runs on over it.
  MainLoop::ClockRunsOn silentServer;
  for (auto& [url, code] : cases) {
    auto request = requestFor(url, 0.5);
    auto listener = std::make_shared<Listener>();
    auto connection = NSURLConnection::connectionWithRequest(*request, listener);
    // The timeout runs on the loop's clock.
    for (int i = 0; i < 100 && !listener->done; ++i) {
      MainLoop::runUntil([&] { return listener->done; }, 0.05);
      MainLoop::advance(0.1);
    }
    ASSERT_TRUE(listener->done) << url;
    EXPECT_EQ(listener->events, (std::vector<std::string>{"fail " + std::to_string(code)})) << url;
    ASSERT_TRUE(listener->error) << url;
    EXPECT_EQ(listener->error->domain(), NSURLErrorDomain);
    EXPECT_FALSE(listener->error->localizedDescription().empty());
  }
  server.releaseSilent();

  // Offline, nothing is sent.
  size_t before = server.requestCount();
  SCNetworkReachabilitySetTestFlags(0);
  server.on("/page", TestHTTPReply::text("hello"));
  EXPECT_EQ(send(*requestFor(server.url("/page")))->events,
            (std::vector<std::string>{"fail -1009"}));
  SCNetworkReachabilitySetTestFlags(std::nullopt);
  EXPECT_EQ(server.requestCount(), before);
}

// The test clock stands while a transfer is on its way (tests/support/MainLoop.h): a server
// slower in real time than the request's timeout on that clock still answers it, and a timer
// of the app comes after the answer; one of an earlier start of the process holds nothing.
TEST_F(URLConnectionTest, TheTestClockWaitsForATransferOnItsWay) {
  TestHTTPReply slow = TestHTTPReply::text("late");
  slow.delaySeconds = 0.3;
  server.on("/slow", slow);
  auto listener = std::make_shared<Listener>();
  auto connection =
      NSURLConnection::connectionWithRequest(*requestFor(server.url("/slow"), 1), listener);
  bool timerAfterAnswer = false;
  performAfterDelay([&] { timerAfterAnswer = listener->done; }, 0.1);
  MainLoop::advance(5);
  EXPECT_EQ(listener->events, (std::vector<std::string>{"response 200", "data", "finish"}));
  EXPECT_EQ(listener->body, "late");
  EXPECT_TRUE(timerAfterAnswer);

  TestHTTPReply silent;
  silent.silent = true;
  server.on("/silent", silent);
  auto left = NSURLConnection::connectionWithRequest(*requestFor(server.url("/silent")),
                                                     std::make_shared<Listener>());
  ASSERT_TRUE(server.waitForRequests(2));
  EXPECT_EQ(WorkInFlight::list().size(), 1u);
  ProcessState::restart();
  EXPECT_TRUE(WorkInFlight::list().empty());
  left->cancel();
  server.releaseSilent();
}

TEST_F(URLConnectionTest, AHostCanBeMadeNotFoundForSomeLookups) {
  server.on("/page", TestHTTPReply::text("hello"));
  CFNetworkMapHost("pictures.zept.example", 0, "127.0.0.1", server.port());
  CFNetworkFailHostLookups("Pictures.Zept.Example", 2);
  std::string url = "http://pictures.zept.example/page";
  EXPECT_EQ(send(*requestFor(url))->events, (std::vector<std::string>{"fail -1003"}));
  EXPECT_EQ(send(*requestFor(url))->events, (std::vector<std::string>{"fail -1003"}));
  auto third = send(*requestFor(url));
  EXPECT_EQ(third->body, "hello");
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(server.lastRequest().header("Host"), "pictures.zept.example");
  CFNetworkRemoveHostMappings();
}

TEST_F(URLConnectionTest, NothingIsToldAfterCancel) {
  TestHTTPReply big = TestHTTPReply::text(std::string(200000, 'x'));
  big.chunkSize = 1000;
  big.pieceDelaySeconds = 0.001;
  server.on("/big", big);
  auto listener = std::make_shared<Listener>();
  listener->cancelOnResponse = true;
  auto connection =
      NSURLConnection::connectionWithRequest(*requestFor(server.url("/big")), listener);
  ASSERT_TRUE(MainLoop::runUntil([&] { return listener->done; }));
  connection.reset();
  MainLoop::runUntil([] { return false; }, 0.3);
  EXPECT_EQ(listener->events, (std::vector<std::string>{"response 200"}));

  // Cancelled before the loop came by: nothing at all.
  auto quiet = std::make_shared<Listener>();
  auto second = NSURLConnection::connectionWithRequest(*requestFor(server.url("/big")), quiet);
  second->cancel();
  MainLoop::runUntil([] { return false; }, 0.3);
  EXPECT_TRUE(quiet->events.empty());
}

TEST_F(URLConnectionTest, CookiesGoBackWhenTheRequestHandlesThem) {
  TestHTTPReply setter = TestHTTPReply::text("set");
  setter.headers = {{"Set-Cookie", "session=abc; Path=/"}};
  server.on("/login", setter);
  server.on("/page", TestHTTPReply::text("page"));
  send(*requestFor(server.url("/login")));
  send(*requestFor(server.url("/page")));
  EXPECT_EQ(server.lastRequest().header("Cookie"), "session=abc");
  auto without = requestFor(server.url("/page"));
  without->setHTTPShouldHandleCookies(false);
  send(*without);
  EXPECT_FALSE(server.lastRequest().hasHeader("Cookie"));
  NSHTTPCookieStorage::sharedHTTPCookieStorage().deleteAllCookies();
}

TEST_F(URLConnectionTest, ASynchronousSendWaitsForTheWholeAnswer) {
  server.on("/page", TestHTTPReply::text("hello", 201));
  std::shared_ptr<NSURLResponse> response;
  NSErrorPtr error;
  auto body =
      NSURLConnection::sendSynchronousRequest(*requestFor(server.url("/page")), &response, &error);
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, "hello");
  EXPECT_EQ(std::dynamic_pointer_cast<NSHTTPURLResponse>(response)->statusCode(), 201);
  EXPECT_FALSE(error);

  TestHTTPServer closed;
  std::string refused = closed.url("/x");
  closed.stop();
  ASSERT_FALSE(NSURLConnection::sendSynchronousRequest(*requestFor(refused), &response, &error));
  EXPECT_EQ(error->code(), NSURLErrorCannotConnectToHost);

  TestHTTPReply silent;
  silent.silent = true;
  server.on("/silent", silent);
  ASSERT_FALSE(NSURLConnection::sendSynchronousRequest(*requestFor(server.url("/silent"), 0.3),
                                                       nullptr, &error));
  EXPECT_EQ(error->code(), NSURLErrorTimedOut);
  server.releaseSilent();
}

namespace {

// A listener that takes challenges: it writes each one down and answers as the test says.
struct ChallengeListener : Listener {
  enum class Answer { Credential, Without, Cancel, Later, NotTaken };
  Answer answer = Answer::Credential;
  // Tried in turn, the last one again when they run out.
  std::vector<std::shared_ptr<NSURLCredential>> credentials;
  std::vector<std::shared_ptr<NSURLAuthenticationChallenge>> challenges;

  bool connectionDidReceiveAuthenticationChallenge(
      const std::shared_ptr<NSURLConnection>&,
      const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) override {
    if (answer == Answer::NotTaken) return false;
    events.push_back("challenge " + std::to_string(challenge->previousFailureCount()));
    challenges.push_back(challenge);
    auto sender = challenge->sender();
    if (!sender) return false;
    switch (answer) {
      case Answer::Credential: {
        size_t i = std::min(challenges.size(), credentials.size()) - 1;
        sender->useCredential(credentials[i], challenge);
        break;
      }
      case Answer::Without:
        sender->continueWithoutCredentialForAuthenticationChallenge(challenge);
        break;
      case Answer::Cancel:
        sender->cancelAuthenticationChallenge(challenge);
        break;
      case Answer::Later:
      case Answer::NotTaken:
        break;
    }
    return true;
  }
};

std::shared_ptr<NSURLCredential> credential(const std::string& user, const std::string& password) {
  return NSURLCredential::credentialWithUser(user, password, NSURLCredentialPersistence::None);
}

class URLConnectionChallengeTest : public URLConnectionTest {
 protected:
  void SetUp() override {
    URLConnectionTest::SetUp();
    // "reader:secret" may read; anyone else is asked who they are.
    server.on("/private", [](const testsupport::TestHTTPRequest& request) {
      if (request.header("Authorization") == "Basic cmVhZGVyOnNlY3JldA==")
        return TestHTTPReply::text("welcome " + request.body);
      TestHTTPReply ask = TestHTTPReply::text("who are you?", 401);
      ask.headers = {{"WWW-Authenticate", "Basic realm=\"zept readers\""}};
      return ask;
    });
  }

  std::shared_ptr<ChallengeListener> sendAsking(const NSURLRequest& request,
                                                std::shared_ptr<ChallengeListener> listener) {
    connection = NSURLConnection::connectionWithRequest(request, listener);
    // The clock moves too, for the request's timeout.
    for (int i = 0; i < 100 && !listener->done; ++i) {
      MainLoop::runUntil([&] { return listener->done; }, 0.05);
      MainLoop::advance(0.1);
    }
    EXPECT_TRUE(listener->done);
    return listener;
  }

  std::shared_ptr<NSURLConnection> connection;
};

}  // namespace

TEST_F(URLConnectionChallengeTest, AServerAskingForCredentialsGetsThemFromTheDelegate) {
  auto listener = std::make_shared<ChallengeListener>();
  listener->credentials = {credential("reader", "wrong"), credential("reader", "secret")};
  auto l = sendAsking(*requestFor(server.url("/private")), listener);
  // Nothing of a 401 that is a challenge reaches the delegate; a refused credential is the next
  // challenge, which counts it.
  EXPECT_EQ(l->events, (std::vector<std::string>{"challenge 0", "challenge 1", "response 200",
                                                 "data", "finish"}));
  EXPECT_EQ(l->body, "welcome ");
  ASSERT_EQ(l->challenges.size(), 2u);
  const auto& first = *l->challenges[0];
  EXPECT_EQ(first.protectionSpace().host(), "127.0.0.1");
  EXPECT_EQ(first.protectionSpace().port(), server.port());
  EXPECT_EQ(first.protectionSpace().protocol(), "http");
  EXPECT_EQ(first.protectionSpace().realm(), "zept readers");
  EXPECT_EQ(first.protectionSpace().authenticationMethod(), NSURLAuthenticationMethodHTTPBasic);
  EXPECT_FALSE(first.proposedCredential());
  auto failure = std::dynamic_pointer_cast<NSHTTPURLResponse>(first.failureResponse());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->statusCode(), 401);
  ASSERT_TRUE(l->challenges[1]->proposedCredential());
  EXPECT_EQ(l->challenges[1]->proposedCredential()->password(), "wrong");
  auto received = server.requests();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_FALSE(received[0].hasHeader("Authorization"));
  EXPECT_EQ(received[1].header("Authorization"), "Basic cmVhZGVyOndyb25n");
  EXPECT_EQ(received[2].header("Authorization"), "Basic cmVhZGVyOnNlY3JldA==");

  // A body goes again with the credential.
  auto post = requestFor(server.url("/private"));
  post->setHTTPMethod("POST");
  post->setHTTPBody(std::string("form"));
  auto poster = std::make_shared<ChallengeListener>();
  poster->credentials = {credential("reader", "secret")};
  EXPECT_EQ(sendAsking(*post, poster)->body, "welcome form");
  EXPECT_EQ(server.lastRequest().body, "form");
  EXPECT_EQ(server.lastRequest().header("Content-Length"), "4");
}

TEST_F(URLConnectionChallengeTest, WithoutACredentialTheServersRefusalIsTheResponse) {
  TestHTTPReply bare = TestHTTPReply::text("", 401);
  bare.headers = {{"WWW-Authenticate", "Basic realm=\"zept\""}};
  server.on("/bare", bare);
  TestHTTPReply bearer = TestHTTPReply::text("token please", 401);
  bearer.headers = {{"WWW-Authenticate", "Bearer realm=\"zept\""}};
  server.on("/bearer", bearer);
  using Answer = ChallengeListener::Answer;
  using Events = std::vector<std::string>;
  struct Case {
    const char* path;
    Answer answer;
    Events events;
    std::string body;
  };
  const Case cases[] = {
      {"/private",
       Answer::Without,
       {"challenge 0", "response 401", "data", "finish"},
       "who are you?"},
      // A refusal without a body: its end was held with the challenge.
      {"/bare", Answer::Without, {"challenge 0", "response 401", "finish"}, ""},
      {"/private", Answer::Cancel, {"challenge 0", "fail -1012"}, ""},
      {"/private", Answer::NotTaken, {"response 401", "data", "finish"}, "who are you?"},
      // A scheme this platform cannot answer is no challenge.
      {"/bearer", Answer::Credential, {"response 401", "data", "finish"}, "token please"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + std::string(" ") + std::to_string(int(c.answer)));
    auto listener = std::make_shared<ChallengeListener>();
    listener->answer = c.answer;
    listener->credentials = {credential("reader", "secret")};
    auto l = sendAsking(*requestFor(server.url(c.path)), listener);
    EXPECT_EQ(l->events, c.events);
    EXPECT_EQ(l->body, c.body);
    if (c.answer == Answer::Cancel)
      EXPECT_EQ(l->error->code(), NSURLErrorUserCancelledAuthentication);
  }
}

TEST_F(URLConnectionChallengeTest, AChallengeIsAnsweredOnceWhenTheDelegateIsReadyOrTimesOut) {
  using Answer = ChallengeListener::Answer;
  // Answered a second later (a reader typing a password): the first answer counts.
  auto listener = std::make_shared<ChallengeListener>();
  listener->answer = Answer::Later;
  connection =
      NSURLConnection::connectionWithRequest(*requestFor(server.url("/private")), listener);
  ASSERT_TRUE(MainLoop::runUntil([&] { return !listener->challenges.empty(); }));
  MainLoop::advance(1);
  auto challenge = listener->challenges[0];
  challenge->sender()->useCredential(credential("reader", "secret"), challenge);
  challenge->sender()->cancelAuthenticationChallenge(challenge);
  challenge->sender()->continueWithoutCredentialForAuthenticationChallenge(challenge);
  ASSERT_TRUE(MainLoop::runUntil([&] { return listener->done; }));
  EXPECT_EQ(listener->events,
            (std::vector<std::string>{"challenge 0", "response 200", "data", "finish"}));
  // Once the connection is over, the old challenge does nothing.
  size_t before = server.requestCount();
  if (auto sender = challenge->sender()) sender->useCredential(credential("a", "b"), challenge);
  MainLoop::runUntil([] { return false; }, 0.2);
  EXPECT_EQ(server.requestCount(), before);

  // Never answered: the request's timeout ends the wait.
  auto waiting = std::make_shared<ChallengeListener>();
  waiting->answer = Answer::Later;
  auto l = sendAsking(*requestFor(server.url("/private"), 0.5), waiting);
  EXPECT_EQ(l->events, (std::vector<std::string>{"challenge 0", "fail -1001"}));

  // Cancelled while the challenge waits: nothing more, the answer included.
  auto cancelled = std::make_shared<ChallengeListener>();
  cancelled->answer = Answer::Later;
  connection =
      NSURLConnection::connectionWithRequest(*requestFor(server.url("/private")), cancelled);
  ASSERT_TRUE(MainLoop::runUntil([&] { return !cancelled->challenges.empty(); }));
  connection->cancel();
  auto pending = cancelled->challenges[0];
  if (auto sender = pending->sender())
    sender->useCredential(credential("reader", "secret"), pending);
  before = server.requestCount();
  MainLoop::runUntil([] { return false; }, 0.2);
  EXPECT_EQ(cancelled->events, (std::vector<std::string>{"challenge 0"}));
  EXPECT_EQ(server.requestCount(), before);
}
