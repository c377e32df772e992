// The engine end to end against scripted servers on loopback: a request's callbacks, methods
// and headers, redirects, timeouts and retries, cancelling, and the connections kept between
// requests.  What a reply brings and how it can fail is HXHTTPRequestRepliesTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>

#include "CFNetwork/CFNetworkConfiguration.h"
#include "CFNetwork/NSHTTPCookie.h"
#include "EngineTestSupport.h"
#include "Foundation/Clock.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSTimer.h"
#include "Foundation/ProcessState.h"
#include "HeldHandlers.h"
#include "UIKit/UIApplication.h"
#include "net/http/HXCacheDelegate.h"
#include "net/http/HXHTTPRequest.h"
#include "support/TestHTTPServer.h"

using enginetest::Exchange;
using enginetest::filesIn;
using enginetest::HeldHandlers;
using enginetest::RecordingDelegate;
using enginetest::runMainLoopFor;
using enginetest::runMainLoopUntil;
using enginetest::url;
using enginetest::UsageLogRecorder;
using testsupport::TestHTTPReply;
using testsupport::TestHTTPRequest;
using testsupport::TestHTTPServer;

// One GET driven to completion by Exchange::run, which checks the delegate's order of callbacks,
// the reply the request keeps and the request that reached the server. With no body, no
// Content-Length header is sent, and with a successful exchange nothing is written to the usage
// log.
TEST(HXHTTPRequest, AGetRunsEndToEndWithItsCallbacksInOrderOnTheMainThread) {
  TestHTTPServer server;
  server.on("/hello", TestHTTPReply::text("hello world", 200, "text/plain; charset=utf-8"));
  UsageLogRecorder log;
  Exchange x(server.url("/hello"));
  x.run();

  EXPECT_EQ(x.delegate->events, (std::vector<std::string>{"started", "headers", "finished"}));
  EXPECT_TRUE(x.delegate->allOnMainThread);
  auto& r = *x.request;
  EXPECT_EQ(r.responseStatusCode(), 200);
  EXPECT_EQ(r.responseStatusMessage(), "HTTP/1.1 200 OK");
  EXPECT_EQ(enginetest::bodyOr(r.responseString(), "<nil>"), "hello world");
  // The reply declares charset=utf-8, and that charset picks the encoding used for responseString.
  EXPECT_EQ(r.responseEncoding(), NSUTF8StringEncoding);
  // "hello world" is 11 bytes and is sent uncompressed, so the declared length and the bytes read
  // agree at 11.
  EXPECT_EQ(r.contentLength(), 11u);
  EXPECT_EQ(r.totalBytesRead(), 11u);
  EXPECT_FALSE(r.error());
  // isInRequest is still true after completion, so it stays set once a request has been started
  // rather than only while it runs.
  EXPECT_TRUE(r.isInRequest());
  EXPECT_TRUE(r.complete());
  ASSERT_TRUE(x.delegate->headers);
  EXPECT_EQ(x.delegate->headers->objectForKey("Content-Length").description(), "11");
  EXPECT_EQ(r.originalURL()->absoluteString(), server.url("/hello"));

  auto sent = server.lastRequest();
  EXPECT_EQ(sent.method, "GET");
  // Accept-Encoding is gzip by default, and the sent User-Agent is the engine's default string,
  // compared as an empty string when there is none.
  EXPECT_EQ(sent.header("Accept-Encoding"), "gzip");
  EXPECT_EQ(sent.header("User-Agent"), HXHTTPRequest::defaultUserAgentString().value_or(""));
  EXPECT_FALSE(sent.hasHeader("Content-Length"));
  EXPECT_TRUE(log.events.empty());
  // The operation is over for its queue too.
  EXPECT_TRUE(runMainLoopUntil([&] { return r.isFinished() && !r.isExecuting(); }));
}

// A 404 is an ordinary reply: the request finishes rather than fails, and the handler echoes the
// method and body to prove both arrived.
TEST(HXHTTPRequest, APostSendsItsBodyAndA404FinishesNormally) {
  TestHTTPServer server;
  server.on("/missing", [](const TestHTTPRequest& q) {
    return TestHTTPReply::text("no " + q.method + " " + q.body, 404);
  });
  Exchange x(server.url("/missing"));
  x.request->setRequestMethod("POST");
  x.request->addRequestHeader("Content-Type", "application/x-www-form-urlencoded");
  x.request->appendPostData("a=1&b=2");
  x.run();

  EXPECT_TRUE(x.delegate->finished);
  EXPECT_EQ(x.request->responseStatusCode(), 404);
  EXPECT_EQ(enginetest::bodyOr(x.request->responseString(), ""), "no POST a=1&b=2");
  auto sent = server.lastRequest();
  // The body "a=1&b=2" is 7 bytes, so the engine adds Content-Length: 7, while the caller's
  // Content-Type passes through unchanged.
  EXPECT_EQ(sent.header("Content-Length"), "7");
  EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
  // POST never keeps its connection.
  EXPECT_FALSE(x.request->shouldAttemptPersistentConnection());
}

// Each row sets a method and a body, then reads back the method the server saw. A non-empty body
// turns GET or DELETE into POST but leaves PUT alone. An empty body keeps the method and adds no
// Content-Length.
TEST(HXHTTPRequest, ABodyDecidesTheMethod) {
  TestHTTPServer server;
  server.on("/m", [](const TestHTTPRequest& q) { return TestHTTPReply::text(q.method); });
  struct Case {
    std::string method;
    std::string body;
    // The method the server is expected to report.
    std::string sent;
    // Whether the request's own header dictionary holds Content-Length after the run, which is
    // separate from what went over the wire.
    bool contentLength;  // the engine's own header
  } cases[] = {
      {"GET", "x", "POST", true},  {"DELETE", "x", "POST", true}, {"PUT", "x", "PUT", true},
      {"POST", "", "POST", false}, {"GET", "", "GET", false},
  };
  for (auto& c : cases) {
    Exchange x(server.url("/m"));
    x.request->setRequestMethod(c.method);
    x.request->appendPostData(c.body);
    x.run();
    EXPECT_EQ(enginetest::bodyOr(x.request->responseString(), ""), c.sent)
        << c.method << " " << c.body;
    // requestHeaders are the headers the engine built for this request, so this checks its
    // bookkeeping rather than the server's view.
    auto headers = x.request->requestHeaders();
    EXPECT_EQ(headers && !headers->objectForKey("Content-Length").isNil(), c.contentLength)
        << c.method;
    std::string onWire = server.lastRequest().header("Content-Length");
    // With an empty body the wire may omit Content-Length or send 0; both are accepted here.
    if (c.body.empty()) {
      EXPECT_TRUE(onWire.empty() || onWire == "0") << onWire;
    }
  }
}

// User-Agent precedence is checked row by row: a caller's header beats the userAgent property,
// which beats the default. A caller's Accept-Encoding of "br" is always replaced by gzip. The
// header is dropped only when compressed replies are disallowed.
TEST(HXHTTPRequest, TheCallersUserAgentWinsAndAcceptEncodingIsAlwaysGzip) {
  TestHTTPServer server;
  server.on("/h", TestHTTPReply::text("h"));
  struct Case {
    std::optional<std::string> header, property;
    std::string sent;
  } cases[] = {
      {"own/1", "property/2", "own/1"},
      {std::nullopt, "property/2", "property/2"},
      {std::nullopt, std::nullopt, HXHTTPRequest::defaultUserAgentString().value_or("")},
  };
  for (auto& c : cases) {
    Exchange x(server.url("/h"));
    if (c.header) x.request->addRequestHeader("User-Agent", *c.header);
    // Passing nullopt leaves the property unset, so rows two and three differ only in whether a
    // property is given.
    x.request->setUserAgent(c.property);
    x.request->addRequestHeader("Accept-Encoding", "br");
    x.run();
    EXPECT_EQ(server.lastRequest().header("User-Agent"), c.sent);
    EXPECT_EQ(server.lastRequest().header("Accept-Encoding"), "gzip");
  }
  Exchange plain(server.url("/h"));
  plain.request->setAllowCompressedResponse(false);
  plain.run();
  EXPECT_FALSE(server.lastRequest().hasHeader("Accept-Encoding"));
}

// A download over an existing file must replace it whole. It must leave the temporary and
// documents folders holding exactly the files they held before, and keep no body in memory.
TEST(HXHTTPRequest, ADownloadReplacesAnExistingFileAndLeavesNoTemporaryFile) {
  TestHTTPServer server;
  std::string body(300000, '\0');
  // A repeating a-to-z pattern, so a misplaced or lost piece changes the bytes. For example, index
  // 27 holds 'b'.
  for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + i % 26);
  server.on("/file", TestHTTPReply::text(body, 200, "application/octet-stream"));
  std::string destination = stringByAppendingPathComponent(NSDocumentDirectory(), "file.bin");
  // The destination already holds other contents, so an equal file afterwards proves it was
  // overwritten and not appended to.
  ASSERT_TRUE(writeToFile(destination, "old contents", false));
  auto before = filesIn(NSTemporaryDirectory());
  auto beside = filesIn(NSDocumentDirectory());

  Exchange x(server.url("/file"));
  x.request->setDownloadDestinationPath(destination);
  x.run();

  EXPECT_TRUE(x.delegate->finished);
  EXPECT_EQ(dataWithContentsOfFile(destination).value_or(""), body);
  // With a download path set, neither the raw nor the inflated body is held on the request.
  EXPECT_FALSE(x.request->rawResponseData());
  EXPECT_FALSE(x.request->responseData());
  EXPECT_EQ(filesIn(NSTemporaryDirectory()), before);
  EXPECT_EQ(filesIn(NSDocumentDirectory()), beside);
}

// Gzip replies keep their compressed bytes in rawResponseData and are inflated only when
// responseData or responseString is asked for. A reply without a charset is decoded as Latin-1.
TEST(HXHTTPRequest, AGzipReplyStaysCompressedUntilAskedAndDecodesByItsCharset) {
  TestHTTPServer server;
  // The first route carries UTF-8 with an explicit charset.
  std::string utf8 = "caf\xC3\xA9 " + std::string(200, 'x');
  TestHTTPReply withCharset = TestHTTPReply::text(utf8, 200, "text/html; charset=utf-8");
  withCharset.gzip = true;
  server.on("/utf8", withCharset);
  // The second route carries a lone 0xE9 byte with no charset, sent chunked and so without a
  // length.
  std::string latin1 = "caf\xE9";
  TestHTTPReply noCharset = TestHTTPReply::text(latin1, 200, "text/plain");
  noCharset.gzip = true;
  noCharset.chunked = true;
  server.on("/latin1", noCharset);

  Exchange a(server.url("/utf8"));
  a.run();
  auto raw = enginetest::bodyOr(a.request->rawResponseData(), "");
  ASSERT_GE(raw.size(), 2u);
  // 0x1F 0x8B are the gzip magic bytes, so the raw body really is the compressed form.
  EXPECT_EQ(uint8_t(raw[0]), 0x1F);
  EXPECT_EQ(uint8_t(raw[1]), 0x8B);
  EXPECT_TRUE(a.request->isResponseCompressed());
  EXPECT_EQ(enginetest::bodyOr(a.request->responseData(), ""), utf8);
  EXPECT_EQ(enginetest::bodyOr(a.request->responseString(), ""), utf8);
  // totalBytesRead counts compressed bytes as they arrived, not the inflated size.
  EXPECT_EQ(a.request->totalBytesRead(), raw.size());

  Exchange b(server.url("/latin1"));
  b.run();
  EXPECT_EQ(b.request->responseEncoding(), NSISOLatin1StringEncoding);
  // Decoded as Latin-1, 0xE9 becomes é, which responseString returns as the UTF-8 bytes C3 A9.
  EXPECT_EQ(enginetest::bodyOr(b.request->responseString(), ""), "caf\xC3\xA9");
  // Without a length the length is what was read.
  EXPECT_EQ(b.request->contentLength(), b.request->rawResponseData()->size());

  // To a file the body arrives inflated.
  std::string destination = stringByAppendingPathComponent(NSDocumentDirectory(), "page.html");
  Exchange c(server.url("/utf8"));
  c.request->setDownloadDestinationPath(destination);
  c.run();
  EXPECT_EQ(dataWithContentsOfFile(destination).value_or(""), utf8);

  // Inflating as the pieces arrive gives the same.
  Exchange d(server.url("/utf8"));
  // Turning off the wait inflates each piece on arrival, and the text must still come out
  // identical.
  d.request->setShouldWaitToInflateCompressedResponses(false);
  d.run();
  EXPECT_EQ(enginetest::bodyOr(d.request->responseString(), ""), utf8);
}

// Both routes redirect a POST with a body and a custom header. /302 gives a relative Location and
// /307 an absolute one, and /target echoes method:body.
TEST(HXHTTPRequest, A302AfterAPostBecomesAGetWhileA307KeepsTheMethodAndBody) {
  TestHTTPServer server;
  server.on("/302", [&](const TestHTTPRequest&) {
    TestHTTPReply r = TestHTTPReply::text("moved", 302);
    r.headers = {{"Location", "/target"}};
    return r;
  });
  server.on("/307", [&](const TestHTTPRequest&) {
    TestHTTPReply r = TestHTTPReply::text("moved", 307);
    r.headers = {{"Location", server.url("/target")}};
    return r;
  });
  server.on("/target",
            [](const TestHTTPRequest& q) { return TestHTTPReply::text(q.method + ":" + q.body); });
  for (std::string start : {"/302", "/307"}) {
    Exchange x(server.url(start));
    x.request->setRequestMethod("POST");
    x.request->appendPostData("payload");
    x.request->addRequestHeader("X-Custom", "kept?");
    x.request->addRequestHeader("Accept", "text/plain");
    x.request->setUserAgent("agent/1");
    x.run();
    ASSERT_TRUE(x.delegate->finished) << start;
    auto target = server.lastRequest();
    EXPECT_EQ(target.path, "/target");
    EXPECT_EQ(x.request->url()->absoluteString(), server.url("/target"));
    EXPECT_EQ(x.request->originalURL()->absoluteString(), server.url(start));
    // One hop gives a redirectCount of 1. url follows the redirect while originalURL keeps the
    // starting address.
    EXPECT_EQ(x.request->redirectCount(), 1);
    // The redirect response's headers are reported too.
    EXPECT_EQ(x.delegate->events, (std::vector<std::string>{"started", "redirected", "headers",
                                                            "started", "headers", "finished"}));
    // User-Agent and Accept survive either kind of redirect.
    EXPECT_EQ(target.header("User-Agent"), "agent/1");
    EXPECT_EQ(target.header("Accept"), "text/plain");
    // After a 302 the follow-up is a bodiless GET, with no Content-Length and with the caller's
    // X-Custom dropped. A 307 resends method, body and X-Custom unchanged.
    if (start == "/302") {
      EXPECT_EQ(enginetest::bodyOr(x.request->responseString(), ""), "GET:");
      EXPECT_FALSE(target.hasHeader("Content-Length"));
      EXPECT_FALSE(target.hasHeader("X-Custom"));
    } else {
      EXPECT_EQ(enginetest::bodyOr(x.request->responseString(), ""), "POST:payload");
      EXPECT_EQ(target.header("X-Custom"), "kept?");
    }
  }
}

// Six chained routes. Starting at /hop/5 takes five redirects and arrives. Starting at /hop/6
// needs a sixth and fails with code 9.
TEST(HXHTTPRequest, FiveRedirectsAreFollowedAndTheSixthFails) {
  TestHTTPServer server;
  // /hop/N redirects to /hop/N-1; /hop/0 answers.
  server.on("/hop/0", TestHTTPReply::text("arrived"));
  for (int n = 1; n <= 6; ++n) {
    TestHTTPReply r = TestHTTPReply::text("", 302);
    r.headers = {{"Location", "/hop/" + std::to_string(n - 1)}};
    server.on("/hop/" + std::to_string(n), r);
  }
  UsageLogRecorder log;
  Exchange five(server.url("/hop/5"));
  five.run();
  EXPECT_TRUE(five.delegate->finished);
  EXPECT_EQ(enginetest::bodyOr(five.request->responseString(), ""), "arrived");
  EXPECT_EQ(five.request->redirectCount(), 5);

  Exchange six(server.url("/hop/6"));
  six.run();
  ASSERT_TRUE(six.delegate->failed);
  auto e = six.request->error();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->domain(), kHXHTTPRequestErrorDomain);
  EXPECT_EQ(e->code(), 9);
  EXPECT_EQ(e->localizedDescription(), "The request failed because it redirected too many times");
  // The one log entry comes from the failed chain, since the successful one logs nothing.
  EXPECT_EQ(log.events.size(), 1u);
}

// A Location that resolves to a host-less URL must fail whether the engine follows it itself or
// the delegate confirms it. The second server's zero request count shows that nothing connected
// there in either pass.
TEST(HXHTTPRequest, ARedirectToAURLWithoutAHostFailsAndConnectsNowhere) {
  TestHTTPServer elsewhere;
  elsewhere.on("/x", TestHTTPReply::text("reached"));
  TestHTTPServer server;
  // Resolved by the rules, the path turns "//127.0.0.1:port/x": no host, only a path.
  TestHTTPReply moved = TestHTTPReply::text("", 302);
  moved.headers = {{"Location", "http:a/..//127.0.0.1:" + std::to_string(elsewhere.port()) + "/x"}};
  server.on("/start", moved);
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "confirmed by the delegate" : "followed");
    Exchange x(server.url("/start"));
    x.delegate->confirmRedirects = confirm;
    // The confirmation hook hands back the very target it was given, so both passes aim at the
    // same host-less URL.
    x.delegate->onRedirectConfirmation = [](const std::shared_ptr<HXHTTPRequest>& r,
                                            const std::shared_ptr<NSURL>& to) {
      r->redirectToURL(to);
    };
    x.run();
    ASSERT_TRUE(x.delegate->failed);
    EXPECT_EQ(x.request->error()->code(), HXUnableToCreateRequestErrorType);
    // The failed request's url is the host-less target, showing the redirect was applied before
    // the failure.
    EXPECT_EQ(x.request->url()->host(), std::nullopt);
  }
  EXPECT_EQ(elsewhere.requestCount(), 0u);
}

// With confirmRedirects set, the engine asks the delegate instead of following on its own. Here
// the delegate swaps /first for /chosen.
TEST(HXHTTPRequest, ADelegateThatConfirmsRedirectsDecidesWhereTheyGo) {
  TestHTTPServer server;
  TestHTTPReply moved = TestHTTPReply::text("", 301);
  moved.headers = {{"Location", "/first"}};
  server.on("/start", moved);
  server.on("/first", TestHTTPReply::text("first"));
  server.on("/chosen", TestHTTPReply::text("chosen"));
  Exchange x(server.url("/start"));
  x.delegate->confirmRedirects = true;
  x.delegate->onRedirectConfirmation = [&](const std::shared_ptr<HXHTTPRequest>& r,
                                           const std::shared_ptr<NSURL>&) {
    r->redirectToURL(url(server.url("/chosen")));
  };
  x.run();
  EXPECT_EQ(enginetest::bodyOr(x.request->responseString(), ""), "chosen");
  auto& events = x.delegate->events;
  EXPECT_NE(std::find(events.begin(), events.end(), "willRedirect " + server.url("/first")),
            events.end());
  // The server sees /start and /chosen only.
  EXPECT_EQ(server.requestCount(), 2u);  // /first was never asked for
}

// A server that never answers trips the 1-second timeout with code 2. The failure is logged once
// as type 903, and the logged URL has its query string removed, so the token never appears.
TEST(HXHTTPRequest, ASilentServerTimesTheRequestOutAndTheFailureIsLoggedWithoutSecrets) {
  TestHTTPServer server;
  TestHTTPReply silent;
  silent.silent = true;
  server.on("/silent", silent);
  UsageLogRecorder log;
  Exchange x(server.url("/silent?access_token=SECRET&code=42"));
  x.request->setTimeOutSeconds(1.0);
  auto started = std::chrono::steady_clock::now();
  x.run();
  double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  ASSERT_TRUE(x.delegate->failed);
  auto e = x.request->error();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code(), 2);
  EXPECT_EQ(e->localizedDescription(), "The request timed out");
  // The timer starts at the run call, so at least the full timeout must pass before failure.
  EXPECT_GE(elapsed, 1.0);
  // A timeout is not a cancellation, so the cancelled-request mark stays clear.
  EXPECT_FALSE(x.request->isCanceledRequest());
  ASSERT_EQ(log.events.size(), 1u);
  EXPECT_EQ(log.events[0].type, 903);
  ASSERT_EQ(log.events[0].data.count(), 2u);
  EXPECT_EQ(log.events[0].data[0].intValue(), 903);
  std::string text(log.events[0].data[1].string());
  // The logged text holds the URL without "?access_token=…", a null reason and the error's
  // description.
  EXPECT_EQ(text, "url:" + server.url("/silent") + " Reason:(null) des:The request timed out");
  EXPECT_EQ(text.find("SECRET"), std::string::npos);
  server.releaseSilent();
}

// One retry on timeout means two sends. Each 0.5-second attempt reports "started", but only the
// final failure is reported, with code 2 and retryCount 1.
TEST(HXHTTPRequest, ATimeoutWithARetryLeftSendsOnceMore) {
  TestHTTPServer server;
  TestHTTPReply silent;
  silent.silent = true;
  server.on("/silent", silent);
  Exchange x(server.url("/silent"));
  x.request->setTimeOutSeconds(0.5);
  x.request->setNumberOfTimesToRetryOnTimeout(1);
  x.run();
  ASSERT_TRUE(x.delegate->failed);
  EXPECT_EQ(x.request->error()->code(), 2);
  EXPECT_EQ(x.request->retryCount(), 1);
  EXPECT_EQ(server.requestCount(), 2u);
  // Each attempt says it started.
  EXPECT_EQ(x.delegate->events, (std::vector<std::string>{"started", "started", "failed"}));
  server.releaseSilent();
}

// Cancelling once the server holds the request fails it with code 4. Unlike a timeout, nothing is
// logged, even after a further 0.2 seconds.
TEST(HXHTTPRequest, CancellingARunningRequestFailsItWithCode4AndLogsNothing) {
  TestHTTPServer server;
  TestHTTPReply silent;
  silent.silent = true;
  server.on("/silent", silent);
  UsageLogRecorder log;
  Exchange x(server.url("/silent"));
  x.request->startAsynchronous();
  // Waiting for the server to receive the request makes the cancel hit a live transfer, not one
  // still connecting.
  ASSERT_TRUE(server.waitForRequests(1));
  x.request->cancel();
  ASSERT_TRUE(runMainLoopUntil([&] { return x.delegate->done(); }));
  EXPECT_TRUE(x.delegate->failed);
  EXPECT_EQ(x.request->error()->code(), 4);
  EXPECT_EQ(x.request->error()->localizedDescription(), "The request was cancelled");
  // isCanceledRequest is already set when the failure is reported, while isCancelled may only
  // follow later.
  EXPECT_TRUE(x.request->isCanceledRequest());
  // The cancelled mark is set once the cancellation has torn the transfer down.
  EXPECT_TRUE(runMainLoopUntil([&] { return x.request->isCancelled(); }));
  runMainLoopFor(0.2);
  EXPECT_TRUE(log.events.empty());
  server.releaseSilent();
}

// clearDelegatesAndCancel stops every receiver, the delegate and the failed block alike, yet still
// records the code-4 error on the request.
TEST(HXHTTPRequest, ClearDelegatesAndCancelSilencesEveryReceiver) {
  TestHTTPServer server;
  TestHTTPReply silent;
  silent.silent = true;
  server.on("/silent", silent);
  Exchange x(server.url("/silent"));
  bool blockCalled = false;
  x.request->setFailedBlock([&] { blockCalled = true; });
  x.request->startAsynchronous();
  ASSERT_TRUE(server.waitForRequests(1));
  // Counting events before the call lets any callback that came after it show up as growth.
  size_t eventsBefore = x.delegate->events.size();
  x.request->clearDelegatesAndCancel();
  ASSERT_TRUE(runMainLoopUntil([&] { return x.request->isFinished(); }));
  // An extra 0.3 seconds gives any late callback time to arrive before the count is compared.
  runMainLoopFor(0.3);
  EXPECT_EQ(x.delegate->events.size(), eventsBefore);
  EXPECT_FALSE(blockCalled);
  ASSERT_TRUE(x.request->error());
  EXPECT_EQ(x.request->error()->code(), 4);
  server.releaseSilent();
}

// Cancelling after completion sets only the cancelled-request mark: no error, isCancelled stays
// false and "finished" stays the last event. Starting again clears that mark.
TEST(HXHTTPRequest, CancellingAFinishedRequestOnlyMarksItAndARestartClearsTheMark) {
  TestHTTPServer server;
  server.on("/ok", TestHTTPReply::text("ok"));
  Exchange x(server.url("/ok"));
  // Before any start, isInRequest is false; the first run sets it.
  EXPECT_FALSE(x.request->isInRequest());
  x.run();
  x.request->cancel();
  ASSERT_TRUE(runMainLoopUntil([&] { return x.request->isCanceledRequest(); }));
  runMainLoopFor(0.1);
  EXPECT_FALSE(x.request->error());
  EXPECT_FALSE(x.request->isCancelled());
  EXPECT_EQ(x.delegate->events.back(), "finished");
  x.request->startAsynchronous();  // a used request does not run again
  EXPECT_FALSE(x.request->isCanceledRequest());
  EXPECT_TRUE(x.request->isInRequest());
}

// A 400000-byte body sent as 20000-byte pieces 0.1 seconds apart is 20 pieces, about two seconds
// in all. That leaves time to cancel mid-download, then confirm the destination folder and the
// temporary folder end as they began.
TEST(HXHTTPRequest, ACancelledDownloadLeavesNoFileBehind) {
  TestHTTPServer server;
  TestHTTPReply slow =
      TestHTTPReply::text(std::string(400000, 'd'), 200, "application/octet-stream");
  slow.chunkSize = 20000;
  slow.pieceDelaySeconds = 0.1;
  server.on("/slow", slow);
  std::string folder = stringByAppendingPathComponent(NSDocumentDirectory(), "slow");
  ASSERT_TRUE(NSFileManager::defaultManager().createDirectoryAtPath(folder, true));
  std::string destination = stringByAppendingPathComponent(folder, "slow.bin");
  auto before = filesIn(NSTemporaryDirectory());
  auto progress = std::make_shared<enginetest::RecordingProgress>();
  Exchange x(server.url("/slow"));
  x.request->setDownloadDestinationPath(destination);
  x.request->setDownloadProgressDelegate(progress);
  x.request->startAsynchronous();
  // The first progress report proves body bytes have arrived before the folders are inspected.
  ASSERT_TRUE(runMainLoopUntil([&] { return !progress->received.empty(); }));
  // The body is being written to the temporary folder; its destination is not touched yet.
  EXPECT_EQ(filesIn(NSTemporaryDirectory()).size(), before.size() + 1);
  EXPECT_TRUE(filesIn(folder).empty());
  x.request->cancel();
  ASSERT_TRUE(runMainLoopUntil([&] { return x.delegate->done(); }));
  // The failure is reported before the transfer is torn down.
  EXPECT_TRUE(runMainLoopUntil([&] { return filesIn(folder).empty(); }, 5));
  EXPECT_EQ(filesIn(NSTemporaryDirectory()), before);
}

// The server advertises keep-alive for 15 seconds and up to 100 requests. So two sequential GETs
// reuse one connection, seen as one server connection, one connection ID and the same client port.
TEST(HXHTTPRequest, TwoGetsToOneHostShareOneConnection) {
  TestHTTPServer::Options options;
  options.keepAliveTimeoutSeconds = 15;
  options.keepAliveMax = 100;
  TestHTTPServer server(options);
  server.on("/a", TestHTTPReply::text("a"));
  Exchange first(server.url("/a"));
  first.run();
  Exchange second(server.url("/a"));
  second.run();
  EXPECT_EQ(server.connectionCount(), 1u);
  EXPECT_EQ(server.requestCount(), 2u);
  auto info = second.request->connectionInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(first.request->connectionID(), second.request->connectionID());
  EXPECT_TRUE(second.request->connectionCanBeReused());
  // The reused connection's timeout is the 15 seconds the server offered.
  EXPECT_EQ(second.request->persistentConnectionTimeoutSeconds(), 15.0);
  // Between requests the pooled connection holds no request but has an expiry time.
  EXPECT_FALSE(info->request);
  ASSERT_TRUE(info->expires);
  // The expiry is at most 15 seconds ahead, and more than 10 allows for time spent in the test.
  // For example, 14.8 seconds left passes.
  double left = *info->expires - realClock()->now();
  EXPECT_GT(left, 10.0);
  EXPECT_LE(left, 15.0);
  EXPECT_EQ(server.lastRequest().remotePort, server.requests()[0].remotePort);

  // Another port is another connection.
  TestHTTPServer other(options);
  other.on("/a", TestHTTPReply::text("a"));
  Exchange third(other.url("/a"));
  third.run();
  // The pool is keyed so that a different port gets a different connection ID.
  EXPECT_NE(third.request->connectionID(), second.request->connectionID());
}

// Two cases are not reused, so each exchange opens its own connection. The first is a server whose
// keep-alive max is 5. The second is an HTTP/1.0 reply whose Connection token is not plain
// Keep-Alive.
TEST(HXHTTPRequest, AKeepAliveMaxOfFiveOrAnHTTP10CloseIsNotReused) {
  TestHTTPServer::Options options;
  options.keepAliveMax = 5;
  TestHTTPServer five(options);
  five.on("/a", TestHTTPReply::text("a"));
  for (int i = 0; i < 2; ++i) {
    Exchange x(five.url("/a"));
    x.run();
    EXPECT_FALSE(x.request->connectionCanBeReused());
  }
  EXPECT_EQ(five.connectionCount(), 2u);

  testsupport::TestRawHTTPServer old([](const std::string&) {
    return testsupport::TestRawHTTPServer::RawReply{
        "HTTP/1.0 200 OK\r\nContent-Length: 3\r\nConnection: Keep-Alive-Please\r\n\r\nold", false};
  });
  for (int i = 0; i < 2; ++i) {
    Exchange x(old.url("/a"));
    x.run();
    EXPECT_EQ(enginetest::bodyOr(x.request->responseString(), ""), "old");
    EXPECT_FALSE(x.request->connectionCanBeReused());
  }
  EXPECT_EQ(old.connectionCount(), 2u);
}
