// Answering 401 challenges end to end: credentials from the URL, from the delegate and from the
// session store; Basic and Digest as a server checks them; what fails and with which error.
#include <gtest/gtest.h>

#include <mutex>

#include "CFNetwork/CFHTTPAuthentication.h"
#include "EngineTestSupport.h"
#include "Foundation/NSString.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/HXNetworkQueue.h"
#include "support/Md5Hex.h"
#include "support/TestHTTPServer.h"

using enginetest::Exchange;
using enginetest::RecordingDelegate;
using enginetest::runMainLoopUntil;
using testsupport::md5Hex;
using testsupport::TestHTTPReply;
using testsupport::TestHTTPRequest;
using testsupport::TestHTTPServer;

namespace {

// Builds a 401 whose only header is one WWW-Authenticate with the given value; every refusal below
// comes from here, so its body text never matters to a test.
TestHTTPReply challenge(const std::string& value) {
  TestHTTPReply r = TestHTTPReply::text("who are you?", 401);
  r.headers = {{"WWW-Authenticate", value}};
  return r;
}

// A server path that takes one Basic user and challenges everyone else.
TestHTTPServer::Handler basicGate(const std::string& user, const std::string& password) {
  // The exact header the client must send is worked out once: for ann and s3cret it is "Basic "
  // followed by the base64 of "ann:s3cret". The comparison covers the whole string, so another
  // scheme, user or password, or no header at all, gets the challenge.
  std::string expected = "Basic " + HXHTTPRequest::base64forData(user + ":" + password);
  return [expected](const TestHTTPRequest& r) {
    if (r.header("Authorization") == expected) return TestHTTPReply::text("welcome");
    return challenge("Basic realm=\"staff\"");
  };
}

// The server's side of Digest (qop "auth", MD5), written from the standard's formulas: checks
// the "Authorization" of a request against the user's password and the nonces it gave out.
class DigestGate {
 public:
  DigestGate(std::string user, std::string password)
      : user_(std::move(user)), password_(std::move(password)) {}

  // The nonce handed out from now on; the older ones are stale.
  void renewNonce(std::string nonce) {
    std::lock_guard<std::mutex> lock(mutex_);
    nonce_ = std::move(nonce);
  }

  // Answers in three ways. A missing, non-Digest or wrong header gets a fresh challenge. A header
  // whose values all check out but whose nonce is an older one gets a stale challenge. Anything
  // else gets the welcome page. The mutex guards nonce_ against renewNonce for the whole call.
  TestHTTPReply operator()(const TestHTTPRequest& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string header = r.header("Authorization");
    if (header.rfind("Digest ", 0) != 0) return digestChallenge(false);
    auto challenges = CFHTTPAuthentication::parseChallenges(header);
    if (challenges.empty()) return TestHTTPReply::text("bad", 400);
    auto& c = challenges.front();
    // A missing parameter reads as an empty string, so it fails the comparisons below instead of
    // throwing.
    auto p = [&](const char* name) { return c.param(name).value_or(""); };
    // HA1 is built with the realm the challenge names, so an answer computed for any other realm
    // gives a different response and is refused.
    std::string ha1 = md5Hex(user_ + ":zept-digest:" + password_);
    std::string ha2 = md5Hex(r.method + ":" + p("uri"));
    // The expected response uses the nonce, nc and cnonce the client sent, not nonce_. A correct
    // answer to an old nonce therefore passes the next check and is told only that its nonce is
    // stale.
    std::string expected =
        md5Hex(ha1 + ":" + p("nonce") + ":" + p("nc") + ":" + p("cnonce") + ":auth:" + ha2);
    // Every parsed Digest answer is recorded here, refused or not, so the test sees the nonce
    // count the client used on each try.
    ncSeen.push_back(p("nc"));
    if (p("username") != user_ || p("response") != expected || p("uri") != r.target ||
        p("opaque") != "op4que")
      return digestChallenge(false);
    // Credentials, response, uri and opaque all matched, so only the nonce is out of date;
    // stale=true tells the client to retry with the new one.
    if (p("nonce") != nonce_) return digestChallenge(true);
    return TestHTTPReply::text("digest welcome");
  }

  std::vector<std::string> ncSeen;

 private:
  // Each challenge offers qop auth and auth-int, although operator() checks only the auth formula.
  // Each one carries the current nonce_ and the opaque value that operator() insists on.
  TestHTTPReply digestChallenge(bool stale) {
    return challenge("Digest realm=\"zept-digest\", qop=\"auth,auth-int\", nonce=\"" + nonce_ +
                     "\", opaque=\"op4que\"" + (stale ? ", stale=true" : ""));
  }

  std::mutex mutex_;
  std::string user_, password_;
  // The first nonce handed out; renewNonce replaces it.
  std::string nonce_ = "n0nce-1";
};

// A delegate that answers each credentials question with user and password and asks the request to
// retry; asked counts the questions so tests can check it was consulted once or not at all.
class CredentialsDelegate : public RecordingDelegate {
 public:
  std::string user, password;
  int asked = 0;
  void authenticationNeededForRequest(const std::shared_ptr<HXHTTPRequest>& request) override {
    ++asked;
    EXPECT_TRUE(NSThread::isMainThread());
    request->setUsername(user);
    request->setPassword(password);
    request->retryUsingSuppliedCredentials();
  }
  // Adds the authentication selector to the names RecordingDelegate already reports as answered.
  bool respondsToSelector(std::string_view name) const override {
    return name == "authenticationNeededForRequest:" || RecordingDelegate::respondsToSelector(name);
  }
};

// The URL of the server with credentials in it.
std::string withCredentials(const std::string& url, const std::string& userInfo) {
  return "http://" + userInfo + "@" + url.substr(7);
}

}  // namespace

TEST(HXAuthentication, ABasicChallengeIsAnsweredFromTheURLAndTheNextRequestSendsAtOnce) {
  TestHTTPServer server;
  server.on("/staff", basicGate("ann", "s3cret"));
  Exchange first(withCredentials(server.url("/staff"), "ann:s3cret"));
  first.run();
  ASSERT_TRUE(first.delegate->finished);
  EXPECT_EQ(first.request->responseStatusCode(), 200);
  EXPECT_EQ(enginetest::bodyOr(first.request->responseString()), "welcome");
  EXPECT_EQ(first.request->authenticationScheme(), "Basic");
  EXPECT_EQ(first.request->authenticationRealm(), "staff");
  ASSERT_EQ(server.requestCount(), 2u);  // the challenge, then the answer
  // The first attempt goes out bare even though the URL holds credentials; they are sent only
  // after the server has challenged.
  EXPECT_FALSE(server.requests()[0].hasHeader("Authorization"));

  // Remembered for the session: no challenge this time, and no credentials in the URL.
  Exchange second(server.url("/staff"));
  second.run();
  ASSERT_TRUE(second.delegate->finished);
  EXPECT_EQ(second.request->responseStatusCode(), 200);
  ASSERT_EQ(server.requestCount(), 3u);
  // The credentials stored by the first exchange go out on the first try of a URL without user
  // info, so just one more request reaches the server.
  EXPECT_EQ(server.lastRequest().header("Authorization"),
            "Basic " + HXHTTPRequest::base64forData("ann:s3cret"));
}

TEST(HXAuthentication, DigestIsAnsweredAndAStaleNonceIsRenewedWithTheSameCredentials) {
  TestHTTPServer server;
  auto gate = std::make_shared<DigestGate>("bo", "pa ss");
  server.on("/digest", [gate](const TestHTTPRequest& r) { return (*gate)(r); });

  // The password holds a space, written %20 in the URL. The gate hashes "pa ss", so the request
  // succeeds only if the escape is decoded. The query string takes part too, since the gate
  // compares uri with the request target.
  Exchange first(withCredentials(server.url("/digest?page=2"), "bo:pa%20ss"));
  first.run();
  ASSERT_TRUE(first.delegate->finished);
  EXPECT_EQ(enginetest::bodyOr(first.request->responseString()), "digest welcome");
  EXPECT_EQ(first.request->authenticationScheme(), "Digest");
  EXPECT_EQ(server.requestCount(), 2u);

  // The next request answers at once with the remembered challenge, counting its use; when the
  // server has moved on to a new nonce, one more round trip takes it.
  gate->renewNonce("n0nce-2");
  Exchange second(server.url("/digest"));
  second.run();
  ASSERT_TRUE(second.delegate->finished) << second.request->error()->localizedDescription();
  EXPECT_EQ(enginetest::bodyOr(second.request->responseString()), "digest welcome");
  EXPECT_EQ(server.requestCount(), 4u);
  // Traced: the first exchange answers n0nce-1 with nc 00000001. The second sends n0nce-1 again
  // with nc 00000002 and is told it is stale. It then retries with n0nce-2 and nc back at
  // 00000001. That makes four requests: one bare, three answers.
  EXPECT_EQ(gate->ncSeen, (std::vector<std::string>{"00000001", "00000002", "00000001"}));
}

TEST(HXAuthentication, ChallengesThatCannotBeAnsweredFailWithTheirErrors) {
  struct Case {
    std::string name;
    std::string challengeHeader;  // empty: a 401 without any
    std::string userInfo;         // credentials in the URL; empty: none
    long code;
    std::string text;
  };
  // Code 3 goes with a challenge the request could not answer, and code 7 with a 401 that carries
  // no WWW-Authenticate at all.
  const std::vector<Case> cases = {
      {"no credentials anywhere", "Basic realm=\"x\"", "", 3, "Authentication needed"},
      {"a wrong password", "Basic realm=\"x\"", "ann:wrong", 3, "Authentication needed"},
      {"no challenge in the reply", "", "ann:s3cret", 7,
       "Failed to get authentication object from response headers"},
      {"NTLM from a server that never sends its challenge", "NTLM", "CORP%5Cann:s3cret", 3,
       "Authentication needed"},
      {"a scheme without user and password", "Bearer realm=\"api\"", "ann:s3cret", 3,
       "Authentication needed"},
  };
  // Each case gets its own server, which refuses every request, so a retry with credentials is
  // refused too and the request has to give up rather than loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHTTPServer server;
    TestHTTPReply refusal = TestHTTPReply::text("no", 401);
    if (!c.challengeHeader.empty()) refusal.headers = {{"WWW-Authenticate", c.challengeHeader}};
    server.on("/x", refusal);
    std::string u = server.url("/x");
    if (!c.userInfo.empty()) u = withCredentials(u, c.userInfo);
    Exchange x(u);
    x.run();
    ASSERT_TRUE(x.delegate->failed);
    EXPECT_EQ(x.request->error()->code(), c.code);
    EXPECT_EQ(x.request->error()->localizedDescription(), c.text);
  }
}

TEST(HXAuthentication, RefusedCredentialsAreForgottenSoTheNextRequestIsNotSentThem) {
  TestHTTPServer server;
  server.on("/staff", basicGate("ann", "s3cret"));
  Exchange wrong(withCredentials(server.url("/staff"), "ann:wrong"));
  wrong.run();
  ASSERT_TRUE(wrong.delegate->failed);
  // Two requests: the bare one and the answer with the wrong password.
  EXPECT_EQ(server.requestCount(), 2u);

  Exchange next(server.url("/staff"));
  next.run();
  ASSERT_TRUE(next.delegate->failed);
  // The refused pair was dropped from the session, so the next request goes out bare and fails on
  // the challenge.
  EXPECT_FALSE(server.lastRequest().hasHeader("Authorization"));
}

TEST(HXAuthentication, TheDelegateSuppliesCredentialsButASynchronousRequestNeverAsks) {
  TestHTTPServer server;
  server.on("/staff", basicGate("ann", "s3cret"));

  auto delegate = std::make_shared<CredentialsDelegate>();
  delegate->user = "ann";
  delegate->password = "s3cret";
  auto request = HXHTTPRequest::requestWithURL(enginetest::url(server.url("/staff")));
  request->setDelegate(delegate);
  request->startAsynchronous();
  // The delegate's callback runs on the main loop spun here; CredentialsDelegate checks that with
  // isMainThread.
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->done(); }));
  EXPECT_TRUE(delegate->finished);
  EXPECT_EQ(delegate->asked, 1);
  EXPECT_EQ(request->responseStatusCode(), 200);

  // Clearing the session removes the credentials just stored, so the synchronous request meets the
  // challenge again.
  HXHTTPRequest::clearSession();
  auto silent = std::make_shared<CredentialsDelegate>();
  auto sync = HXHTTPRequest::requestWithURL(enginetest::url(server.url("/staff")));
  sync->setDelegate(silent);
  sync->startSynchronous();
  ASSERT_TRUE(sync->error());
  EXPECT_EQ(sync->error()->code(), 3);
  // The synchronous request fails with code 3 without consulting its delegate, even though this
  // delegate could answer.
  EXPECT_EQ(silent->asked, 0);
}

TEST(HXAuthentication, AQueueForwardsTheQuestionToItsDelegate) {
  TestHTTPServer server;
  server.on("/staff", basicGate("ann", "s3cret"));
  auto owner = std::make_shared<CredentialsDelegate>();
  owner->user = "ann";
  owner->password = "s3cret";
  auto queue = HXNetworkQueue::queue();
  queue->setDelegate(owner);
  queue->setShouldCancelAllRequestsOnFailure(false);
  auto request = HXHTTPRequest::requestWithURL(enginetest::url(server.url("/staff")));
  bool done = false;
  // The request has no delegate of its own; its blocks only mark the end, so the credentials can
  // come only from the queue's delegate.
  request->setCompletionBlock([&] { done = true; });
  request->setFailedBlock([&] { done = true; });
  queue->addOperation(request);
  queue->go();
  ASSERT_TRUE(runMainLoopUntil([&] { return done; }));
  EXPECT_EQ(owner->asked, 1);
  EXPECT_EQ(request->responseStatusCode(), 200);
}

TEST(HXAuthentication, ACancelledQuestionFailsTheRequest) {
  TestHTTPServer server;
  server.on("/staff", basicGate("ann", "s3cret"));
  auto request = HXHTTPRequest::requestWithURL(enginetest::url(server.url("/staff")));
  bool failed = false;
  int asked = 0;
  request->setAuthenticationNeededBlock([&] {
    ++asked;
    // Cancelling inside the block ends the exchange at the challenge: the request fails with code
    // 3 instead of retrying.
    request->cancelAuthentication();
  });
  request->setFailedBlock([&] { failed = true; });
  request->startAsynchronous();
  ASSERT_TRUE(runMainLoopUntil([&] { return failed; }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(request->error()->code(), 3);
}
