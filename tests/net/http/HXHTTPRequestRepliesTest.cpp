// The engine end to end against scripted servers on loopback, what a reply brings and how a
// request can fail: lengths, unreachable servers and cut streams, the delegates that take the
// body, cookies, synchronous requests, progress, the queue's width, bodies streamed from disk,
// challenges and certificates, the activity indicator, odd statuses, cut gzip bodies, failed
// downloads, header injection, cached answers and the shared body buffer.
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

TEST(HXHTTPRequest, ContentLengthIsReadAsDecimalAndAbsentLengthIsTheBytesRead) {
  testsupport::TestRawHTTPServer raw([](const std::string& request) {
    // A leading zero read as octal would give 8; read as decimal it gives 10, and all ten digits
    // are sent.
    if (request.find("/octal") != std::string::npos)
      return testsupport::TestRawHTTPServer::RawReply{
          "HTTP/1.1 200 OK\r\nContent-Length: 010\r\n\r\n0123456789"};
    // No Content-Length: the body ends when the server closes, so its length is known only from
    // the bytes read.
    return testsupport::TestRawHTTPServer::RawReply{"HTTP/1.1 200 OK\r\n\r\nuntil the end", true};
  });
  Exchange octal(raw.url("/octal"));
  octal.run();
  EXPECT_EQ(octal.request->contentLength(), 10u);
  EXPECT_EQ(enginetest::bodyOr(octal.request->responseString(), ""), "0123456789");
  Exchange open(raw.url("/open"));
  open.run();
  EXPECT_EQ(enginetest::bodyOr(open.request->responseString(), ""), "until the end");
  // "until the end" is 13 bytes, the length recorded once the close ended the body.
  EXPECT_EQ(open.request->contentLength(), 13u);
}

TEST(HXHTTPRequest, FailuresToReachTheServerOrToMakeTheRequestHaveTheirCodes) {
  int port;
  {
    TestHTTPServer gone;
    // The server is destroyed at the end of the block, so its port no longer has a listener and
    // the connection is refused.
    port = gone.port();
  }
  UsageLogRecorder log;
  Exchange refused("http://127.0.0.1:" + std::to_string(port) + "/x");
  refused.run();
  ASSERT_TRUE(refused.delegate->failed);
  EXPECT_EQ(refused.request->error()->code(), 1);
  EXPECT_EQ(refused.request->error()->localizedDescription(), "A connection failure occurred");
  // The socket error behind the connection failure stays reachable beneath the engine's code 1.
  ASSERT_TRUE(refused.request->error()->underlyingError());
  // The start is not reported once the request has failed.
  EXPECT_EQ(refused.delegate->events.back(), "failed");

  auto delegate = std::make_shared<RecordingDelegate>();
  // A null URL fails with code 5 without any connection; the failure still comes through the main
  // loop, with no start reported.
  auto nilURL = HXHTTPRequest::requestWithURL(nullptr);
  nilURL->setDelegate(delegate);
  nilURL->startAsynchronous();
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->done(); }));
  EXPECT_EQ(nilURL->error()->code(), 5);
  EXPECT_EQ(nilURL->error()->localizedDescription(), "Unable to create request (bad url?)");
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"failed"}));
  // Both failures, the refused connection and the null URL, are logged: two entries.
  EXPECT_EQ(log.events.size(), 2u);
}

TEST(HXHTTPRequest, AStreamCutInTheMiddleOfTheBodyFailsAfterOneFreshAttempt) {
  TestHTTPServer server;
  TestHTTPReply cut = TestHTTPReply::text(std::string(50000, 'c'));
  // The server closes after 1000 of the 50000 body bytes.
  cut.closeAfterBodyBytes = 1000;
  server.on("/cut", cut);
  Exchange x(server.url("/cut"));
  x.run();
  ASSERT_TRUE(x.delegate->failed);
  EXPECT_EQ(x.request->error()->code(), 1);
  // Two requests reached the server: the cut one and a single retry on a fresh connection, after
  // which the request fails with code 1.
  EXPECT_EQ(server.requestCount(), 2u);
}

TEST(HXHTTPRequest, ADelegateAnsweringOnlyTheFailSelectorHearsOnlyTheFailure) {
  struct Handler : NSObject {
    std::vector<std::shared_ptr<HXHTTPRequest>> failures;
    void failed(const Value& v) { failures.push_back(v.object<HXHTTPRequest>()); }
  };
  auto handler = std::make_shared<Handler>();
  // Port 1 on loopback, where nothing is expected to listen, so the request fails.
  auto request = HXHTTPRequest::requestWithURL(url("http://127.0.0.1:1/none"));
  request->setDelegate(handler);
  // Handler is a plain NSObject, not a request delegate; the selector is the only way the failure
  // reaches it.
  request->setDidFailSelector(selector(handler, &Handler::failed, "failed:"));
  request->startAsynchronous();
  ASSERT_TRUE(runMainLoopUntil([&] { return !handler->failures.empty(); }));
  EXPECT_EQ(handler->failures[0], request);
  EXPECT_EQ(request->error()->code(), 1);
}

TEST(HXHTTPRequest, ADataDelegateTakesEveryPieceAndNothingIsStored) {
  TestHTTPServer server;
  std::string body(200000, 'p');
  server.on("/pieces", TestHTTPReply::text(body));
  Exchange x(server.url("/pieces"));
  x.delegate->takeData = true;
  x.run();
  // Every piece reached the delegate, 200000 bytes in all, and the raw body stays empty: bodyOr
  // turns a missing body into "".
  EXPECT_EQ(x.delegate->data, body);
  EXPECT_EQ(enginetest::bodyOr(x.request->rawResponseData(), "").size(), 0u);
}

TEST(HXHTTPRequest, CookiesFromAResponseGoBackWithTheNextRequest) {
  TestHTTPServer server;
  TestHTTPReply set = TestHTTPReply::text("set");
  set.headers = {{"Set-Cookie", "session=abc; Path=/"}, {"Set-Cookie", "theme=dark"}};
  server.on("/set", set);
  server.on("/get", TestHTTPReply::text("get"));
  Exchange a(server.url("/set"));
  a.run();
  // The two Set-Cookie headers are parsed into separate cookies.
  EXPECT_EQ(a.request->responseCookies().size(), 2u);
  Exchange b(server.url("/get"));
  b.run();
  // The later request to the same server carries both cookies in its Cookie header.
  std::string cookie = server.lastRequest().header("Cookie");
  EXPECT_NE(cookie.find("session=abc"), std::string::npos);
  EXPECT_NE(cookie.find("theme=dark"), std::string::npos);
  EXPECT_EQ(HXHTTPRequest::sessionCookies().size(), 2u);
}

TEST(HXHTTPRequest, ASynchronousRequestOnTheMainThreadRunsInItsOwnMode) {
  TestHTTPServer server;
  server.on("/sync", TestHTTPReply::text("sync"));
  bool timerFired = false;
  // A zero-interval timer on the main loop, due at once.
  auto timer = NSTimer::scheduledTimerWithTimeInterval(0, false, [&](auto&) { timerFired = true; });
  auto delegate = std::make_shared<RecordingDelegate>();
  auto request = HXHTTPRequest::requestWithURL(url(server.url("/sync")));
  request->setDelegate(delegate);
  // Runs the main loop in HXHTTPRequestRunLoopMode until done, so the timer cannot fire meanwhile.
  request->startSynchronous();
  EXPECT_FALSE(timerFired);
  EXPECT_EQ(request->runLoopMode(), HXHTTPRequestRunLoopMode);
  EXPECT_TRUE(request->isSynchronous());
  EXPECT_EQ(enginetest::bodyOr(request->responseString(), ""), "sync");
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"started", "headers", "finished"}));
  // Back in the default mode the timer fires, showing it was held off, not lost.
  runMainLoopUntil([&] { return timerFired; }, 5);
  EXPECT_TRUE(timerFired);
}

TEST(HXHTTPRequest, WithoutAccurateProgressADownloadDelegateHearsOneUnit) {
  TestHTTPServer server;
  server.on("/p", TestHTTPReply::text(std::string(100000, 'p')));
  auto progress = std::make_shared<enginetest::RecordingProgress>();
  Exchange x(server.url("/p"));
  // Without accurate progress the delegate gets a single increment of 1 and a final progress of
  // 1.0, whatever the body's size.
  x.request->setShowAccurateProgress(false);
  x.request->setDownloadProgressDelegate(progress);
  x.run();
  // Progress updates are delivered on the main loop and may come after the finish, so the loop
  // runs a little longer.
  runMainLoopFor(0.1);
  EXPECT_EQ(progress->received, (std::vector<int64_t>{1}));
  ASSERT_FALSE(progress->progress.empty());
  EXPECT_FLOAT_EQ(progress->progress.back(), 1.0f);

  auto accurate = std::make_shared<enginetest::RecordingProgress>();
  Exchange y(server.url("/p"));
  y.request->setDownloadProgressDelegate(accurate);
  y.run();
  runMainLoopFor(0.1);
  int64_t sum = 0;
  for (auto v : accurate->received) sum += v;
  EXPECT_EQ(sum, 100000);
  // The expected size arrives once, as 100000.
  EXPECT_EQ(accurate->downloadSizeIncrements, (std::vector<int64_t>{100000}));
}

TEST(HXHTTPRequest, MoreThanFourAsynchronousRequestsRunFourAtATime) {
  TestHTTPServer server;
  HeldHandlers held;  // goes first: lets every request still held go
  server.on("/wait", held.handler());
  std::vector<Exchange> exchanges;
  for (int i = 0; i < 7; ++i) exchanges.emplace_back(server.url("/wait"));
  // All seven are queued before any is let through.
  for (auto& x : exchanges) x.request->startAsynchronous();
  ASSERT_TRUE(held.letThroughOneAtATime(7, 4));
  ASSERT_TRUE(runMainLoopUntil([&] {
    for (auto& x : exchanges)
      if (!x.delegate->done()) return false;
    return true;
  }));
  // At the busiest moment exactly 4 requests were at the server: the queue runs no more than 4 and
  // fills to 4 while more wait.
  EXPECT_EQ(held.peak(), 4);
}

TEST(HXHTTPRequest, TheNetworkThreadIsMadeOnceForEveryone) {
  std::shared_ptr<NSThread> a, b;
  // Two threads race for the first call; both must get the same thread, and a later call returns
  // it again.
  std::thread t1([&] { a = HXHTTPRequest::threadForRequest(nullptr); });
  std::thread t2([&] { b = HXHTTPRequest::threadForRequest(nullptr); });
  t1.join();
  t2.join();
  EXPECT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, HXHTTPRequest::threadForRequest(nullptr));
}

TEST(HXHTTPRequest, ABodyStreamedFromDiskIsSentAndItsFileRemoved) {
  TestHTTPServer server;
  server.on("/up", [](const TestHTTPRequest& q) {
    return TestHTTPReply::text(std::to_string(q.body.size()) + ":" + q.body.substr(0, 5));
  });
  std::string source = stringByAppendingPathComponent(NSDocumentDirectory(), "source.bin");
  ASSERT_TRUE(writeToFile(source, std::string(600000, 'u'), false));
  Exchange x(server.url("/up"));
  x.request->setShouldStreamPostDataFromDisk(true);
  // The body is "hello" then 600000 bytes from source: 600005 in all, echoed by the handler as
  // length and first five bytes.
  x.request->appendPostData("hello");
  x.request->appendPostDataFromFile(source);
  // With streaming from disk, the appended data is gathered into a body file whose path exists
  // before the run starts.
  std::string bodyFile = x.request->postBodyFilePath();
  ASSERT_FALSE(bodyFile.empty());
  x.run();
  EXPECT_EQ(enginetest::bodyOr(x.request->responseString(), ""), "600005:hello");
  EXPECT_EQ(server.lastRequest().header("Content-Length"), "600005");
  // The body file is removed once the request is done.
  EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(bodyFile));
}

TEST(HXHTTPRequest, AChallengeWithoutCredentialsEndsWithCode3) {
  TestHTTPServer server;
  TestHTTPReply challenge = TestHTTPReply::text("who?", 401);
  // A Basic challenge that the request has no credentials for.
  challenge.headers = {{"WWW-Authenticate", "Basic realm=\"zept\""}};
  server.on("/private", challenge);
  Exchange x(server.url("/private"));
  x.run();
  ASSERT_TRUE(x.delegate->failed);
  EXPECT_EQ(x.request->error()->code(), 3);
  EXPECT_EQ(x.request->error()->localizedDescription(), "Authentication needed");
}

TEST(HXHTTPRequest, HttpsNeedsATrustedCertificateUnlessValidationIsOff) {
  TestHTTPServer::Options options;
  options.tls = true;
  TestHTTPServer server(options);
  server.on("/s", TestHTTPReply::text("secure"));
  // Connections to a.m.r:443 go to the loopback server, while the URL and the Host header keep the
  // name a.m.r.
  CFNetworkMapHost("a.m.r", 443, "127.0.0.1", server.port());
  UsageLogRecorder log;

  Exchange untrusted("https://a.m.r/s");
  // The server's certificate comes from the test authority, not yet trusted, so validation fails
  // with the SSL message.
  untrusted.run();
  ASSERT_TRUE(untrusted.delegate->failed);
  EXPECT_EQ(untrusted.request->error()->code(), 1);
  EXPECT_EQ(untrusted.request->error()->localizedDescription(),
            "A connection failure occurred: SSL problem (Possible causes may include a "
            "bad/expired/self-signed certificate, clock set to wrong date)");
  // The refused certificate leaves one usage log entry.
  EXPECT_EQ(log.events.size(), 1u);

  Exchange lax("https://a.m.r/s");
  // Validation off: the same untrusted certificate is accepted.
  lax.request->setValidatesSecureCertificate(false);
  lax.run();
  EXPECT_EQ(enginetest::bodyOr(lax.request->responseString(), ""), "secure");

  // Trusting the test authority's certificate makes the same server acceptable with validation on.
  CFNetworkAddTrustedCertificatesFromFile(
      testsupport::TestCertificateAuthority::shared().caCertificatePath);
  Exchange trusted("https://a.m.r/s");
  trusted.run();
  EXPECT_EQ(enginetest::bodyOr(trusted.request->responseString(), ""), "secure");
  EXPECT_EQ(server.lastRequest().header("Host"), "a.m.r");
  // Undone so later tests start without the extra trust and mapping.
  CFNetworkRemoveTrustedCertificates();
  CFNetworkRemoveHostMappings();
}

TEST(HXHTTPRequest, TheActivityIndicatorShowsWhileStreamsRunAndHidesHalfASecondAfter) {
  TestHTTPServer server;
  TestHTTPReply slow = TestHTTPReply::text("slow");
  // A 0.3-second delay keeps the stream open long enough for the checks below to see the network
  // in use.
  slow.delaySeconds = 0.3;
  server.on("/slow", slow);
  // Whatever ran before has gone quiet.
  ASSERT_TRUE(
      runMainLoopUntil([] { return !HXHTTPRequest::networkActivityIndicatorVisible(); }, 5));
  Exchange x(server.url("/slow"));
  x.request->startAsynchronous();
  ASSERT_TRUE(runMainLoopUntil([] { return HXHTTPRequest::isNetworkInUse(); }));
  EXPECT_TRUE(HXHTTPRequest::networkActivityIndicatorVisible());
  // The application's own indicator follows on the main thread.
  EXPECT_TRUE(runMainLoopUntil(
      [] { return UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible(); }));
  ASSERT_TRUE(runMainLoopUntil([&] { return x.delegate->done(); }));
  ASSERT_TRUE(runMainLoopUntil([] { return !HXHTTPRequest::isNetworkInUse(); }));
  // Still shown right after the last stream went, gone half a second later.
  EXPECT_TRUE(HXHTTPRequest::networkActivityIndicatorVisible());
  EXPECT_TRUE(
      runMainLoopUntil([] { return !HXHTTPRequest::networkActivityIndicatorVisible(); }, 5));
  // The application's indicator is hidden by the time the engine's flag is.
  EXPECT_FALSE(UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible());
}

// A restart empties the main loop's queue, the block that would have brought the application's
// indicator in line with it: the next change still reaches the application.
TEST(HXHTTPRequest, TheIndicatorFollowsAgainAfterARestartDroppedItsWaitingChange) {
  // What the application shows catches up with what the engine wants (a delayed hide that an
  // earlier test's request left may change the latter meanwhile).
  auto caughtUp = [] {
    // Waits up to 2 for the two flags to agree, returning whether they did.
    return runMainLoopUntil(
        [] {
          return UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible() ==
                 HXHTTPRequest::networkActivityIndicatorVisible();
        },
        2);
  };
  // Each change is made on a joined thread, not the main one, so the application's side is left to
  // a block on the main loop's queue.
  std::thread([] { HXHTTPRequest::showNetworkActivityIndicator(); }).join();
  // Drops that queued block, leaving the application behind the engine.
  ProcessState::restart();
  std::thread([] { HXHTTPRequest::showNetworkActivityIndicator(); }).join();
  // The next show reaches the application though the engine's flag was already set.
  EXPECT_TRUE(caughtUp());
  std::thread([] { HXHTTPRequest::hideNetworkActivityIndicator(); }).join();
  // A hide from another thread also reaches the application.
  EXPECT_TRUE(caughtUp());
}

TEST(HXHTTPRequest, AFiveDigitStatusFinishesNormallyWithItsBody) {
  TestHTTPServer server;
  const std::string body = R"({"ResultCode":"40302"})";
  // Status 40302 keeps all five digits, not a cut or rejected value.
  server.on("/limited", TestHTTPReply::text(body, 40302, "application/json; charset=utf-8"));
  UsageLogRecorder log;

  Exchange inMemory(server.url("/limited"));
  inMemory.run();
  ASSERT_TRUE(inMemory.delegate->finished);
  EXPECT_EQ(inMemory.request->responseStatusCode(), 40302);
  // rfind with position 0 tests only for a prefix: the status line begins "HTTP/1.1 40302".
  EXPECT_EQ(inMemory.request->responseStatusMessage().rfind("HTTP/1.1 40302", 0), 0u);
  EXPECT_EQ(enginetest::bodyOr(inMemory.request->responseString(), ""), body);

  std::string destination = stringByAppendingPathComponent(NSDocumentDirectory(), "limited.json");
  Exchange toFile(server.url("/limited"));
  toFile.request->setDownloadDestinationPath(destination);
  toFile.run();
  ASSERT_TRUE(toFile.delegate->finished);
  EXPECT_EQ(toFile.request->responseStatusCode(), 40302);
  // An error status: the body stays in memory and the destination is not made.
  EXPECT_EQ(enginetest::bodyOr(toFile.request->responseString(), ""), body);
  EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(destination));
  // An odd status is not a failure: nothing is logged.
  EXPECT_TRUE(log.events.empty());
}

TEST(HXHTTPRequest, AGzipBodyCutShortFailsWithTheDecompressionErrorAndKeepsNothingOfIt) {
  std::string text(100000, '\0');
  // Repeatable letters, so the gzip stream is long enough to cut in the middle of its data.
  for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + (i * 7 + i / 13) % 26);
  std::string whole = testsupport::gzipBytes(text);
  TestHTTPServer server;
  // /half cuts inside the compressed data; /notrailer drops the last 8 bytes, the gzip trailer of
  // CRC-32 and size, so the data may inflate whole yet the stream is incomplete.
  for (auto [path, cut] : {std::pair<std::string, size_t>{"/half", whole.size() / 2},
                           {"/notrailer", whole.size() - 8}}) {
    TestHTTPReply reply = TestHTTPReply::text(whole.substr(0, cut), 200, "text/plain");
    // Marks the already compressed, cut bytes as gzip without compressing them again.
    reply.headers = {{"Content-Encoding", "gzip"}};
    server.on(path, reply);
  }
  std::string folder = stringByAppendingPathComponent(NSDocumentDirectory(), "downloads");
  ASSERT_TRUE(NSFileManager::defaultManager().createDirectoryAtPath(folder, true));
  std::string destination = stringByAppendingPathComponent(folder, "page.txt");
  for (std::string path : {"/half", "/notrailer"}) {
    for (bool toFile : {false, true}) {
      for (bool inflateOnArrival : {false, true}) {
        SCOPED_TRACE(testing::Message() << path << (toFile ? " to a file" : " in memory")
                                        << (inflateOnArrival ? ", inflated on arrival" : ""));
        // Each case starts from the old contents, which the checks below expect unchanged.
        ASSERT_TRUE(writeToFile(destination, "old contents", false));
        auto temporaryFiles = filesIn(NSTemporaryDirectory());
        Exchange x(server.url(path));
        if (toFile) x.request->setDownloadDestinationPath(destination);
        x.request->setShouldWaitToInflateCompressedResponses(!inflateOnArrival);
        x.run();
        ASSERT_TRUE(x.delegate->failed);
        // Both cuts fail as a decompression error, not as a connection failure.
        EXPECT_EQ(x.request->error()->code(), HXCompressionError);
        // In memory as on disk: the bytes that came are no body.
        EXPECT_FALSE(x.request->responseData());
        EXPECT_FALSE(x.request->rawResponseData());
        EXPECT_FALSE(x.request->responseString());
        EXPECT_EQ(dataWithContentsOfFile(destination).value_or(""), "old contents");
        EXPECT_EQ(filesIn(folder), std::vector<std::string>{destination});
        EXPECT_EQ(filesIn(NSTemporaryDirectory()), temporaryFiles);
      }
    }
  }
}

TEST(HXHTTPRequest, ADownloadWhoseFolderWentMissingFailsAndKeepsItsBodyInTheTemporaryFile) {
  std::string text(120000, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + (i * 5 + i / 11) % 26);
  TestHTTPServer server;
  server.on("/plain", TestHTTPReply::text(text, 200, "application/octet-stream"));
  TestHTTPReply zipped = TestHTTPReply::text(text, 200, "application/octet-stream");
  zipped.gzip = true;
  server.on("/zipped", zipped);
  // The folder is never made, so moving the finished download to its destination fails.
  std::string folder = stringByAppendingPathComponent(NSDocumentDirectory(), "gone");
  std::string destination = stringByAppendingPathComponent(folder, "file.bin");
  for (std::string path : {"/plain", "/zipped"}) {
    for (bool inflateOnArrival : {false, true}) {
      SCOPED_TRACE(path + (inflateOnArrival ? ", inflated on arrival" : ""));
      auto before = filesIn(NSTemporaryDirectory());
      Exchange x(server.url(path));
      x.request->setDownloadDestinationPath(destination);
      x.request->setShouldWaitToInflateCompressedResponses(!inflateOnArrival);
      x.run();

      ASSERT_TRUE(x.delegate->failed);
      EXPECT_EQ(x.request->error()->code(), HXFileManagementError);
      EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(folder));
      // The whole body, inflated, is left in one new temporary file, which the error names.
      auto after = filesIn(NSTemporaryDirectory());
      std::vector<std::string> added;
      // std::set_difference expects both listings sorted; it yields the files the request added.
      std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                          std::back_inserter(added));
      ASSERT_EQ(added.size(), 1u);
      // The body in the temporary file is inflated for /zipped too, equal to the original text.
      EXPECT_EQ(dataWithContentsOfFile(added[0]).value_or(""), text);
      EXPECT_EQ(x.request->error()->localizedDescription(),
                "Failed to move file from '" + added[0] + "' to '" + destination + "'");
      // The leftover is removed so the next case's listing starts clean.
      NSFileManager::defaultManager().removeItemAtPath(added[0]);
    }
  }
}

TEST(HXHTTPRequest, AFailedDownloadLeavesTheExistingFileAsItWas) {
  TestHTTPServer server;
  TestHTTPReply cut = TestHTTPReply::text(std::string(50000, 'n'), 200, "text/plain");
  // 20000 of 50000 bytes are sent, then a close.
  cut.closeAfterBodyBytes = 20000;
  server.on("/cut", cut);
  TestHTTPReply zippedCut = TestHTTPReply::text(std::string(200000, 'z'), 200, "text/plain");
  zippedCut.gzip = true;
  // Only 100 compressed bytes, then a close; a retry is cut again, so the request still fails.
  zippedCut.closeAfterBodyBytes = 100;
  server.on("/zipped-cut", zippedCut);
  std::string folder = stringByAppendingPathComponent(NSDocumentDirectory(), "kept");
  ASSERT_TRUE(NSFileManager::defaultManager().createDirectoryAtPath(folder, true));
  std::string destination = stringByAppendingPathComponent(folder, "file.txt");
  for (std::string path : {"/cut", "/zipped-cut"}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(writeToFile(destination, "old contents", false));
    Exchange x(server.url(path));
    x.request->setDownloadDestinationPath(destination);
    x.run();
    ASSERT_TRUE(x.delegate->failed);
    EXPECT_EQ(dataWithContentsOfFile(destination).value_or(""), "old contents");
    // No partial or temporary file is left beside the destination.
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{destination});
  }
}

TEST(HXHTTPRequest, AHeaderHoldingALineBreakNeverReachesTheWire) {
  TestHTTPServer server;
  server.on("/h", TestHTTPReply::text("h"));
  struct Case {
    std::string name, value;
  };
  // A line break in the value, as CR LF, LF alone or CR alone, and one in the name.
  const Case cases[] = {
      {"X-Note", "a\r\nX-Injected: 1"},
      {"X-Note", "a\nX-Injected: 1"},
      {"X-Note", "a\rX-Injected: 1"},
      {"X-Injected: 1\r\nX-Note", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name + ": " + c.value));
    Exchange x(server.url("/h"));
    x.request->addRequestHeader(c.name, c.value);
    x.run();
    ASSERT_TRUE(x.delegate->failed);
    // Each fails while the request is built, with HXInternalErrorWhileBuildingRequestType.
    EXPECT_EQ(x.request->error()->code(), HXInternalErrorWhileBuildingRequestType);
  }
  // No request reached the server in any case, so no injected line was sent.
  EXPECT_EQ(server.requestCount(), 0u);
}

namespace {
// A download cache that answers every request from one stored reply.
class AnsweringCache : public HXCacheDelegate {
 public:
  // Headers returned for every URL; the stored status travels in the
  // X-HXHTTPRequest-Response-Status-Code entry.
  ValueDictionary headers;
  std::string dataPath;
  int defaultCachePolicy() const override { return 0; }
  // Every request may be answered from the cache.
  bool canUseCachedDataForRequest(const std::shared_ptr<HXHTTPRequest>&) override { return true; }
  ValueDictionary cachedResponseHeadersForURL(const std::shared_ptr<NSURL>&) override {
    return headers;
  }
  std::string pathToCachedResponseDataForURL(const std::shared_ptr<NSURL>&) override {
    return dataPath;
  }
  // Expiry updates and stores do nothing, so running the tests never changes the stored reply.
  void updateExpiryForRequest(const std::shared_ptr<HXHTTPRequest>&, double) override {}
  void storeResponseForRequest(const std::shared_ptr<HXHTTPRequest>&, double) override {}
};
}  // namespace

TEST(HXHTTPRequest, ACachedAnswerWithoutACharsetIsReadInTheDefaultEncoding) {
  auto cache = std::make_shared<AnsweringCache>();
  cache->dataPath = stringByAppendingPathComponent(NSDocumentDirectory(), "cached.txt");
  // Five bytes, "caf" then é in UTF-8, matching the Content-Length of 5.
  ASSERT_TRUE(writeToFile(cache->dataPath, "caf\xC3\xA9", false));
  // Content-Type has no charset, so the encoding must come from the request's default.
  cache->headers = makeDictionary({{"Content-Type", Value("text/plain")},
                                   {"Content-Length", Value("5")},
                                   {"X-HXHTTPRequest-Response-Status-Code", Value("200")}});
  struct Case {
    std::optional<NSStringEncoding> defaultEncoding;
    NSStringEncoding read;
    std::string text;
  };
  // Without a default the bytes are read as Latin-1: C3 becomes U+00C3 and A9 becomes U+00A9,
  // which in UTF-8 are C3 83 and C2 A9.
  const Case cases[] = {
      {std::nullopt, NSISOLatin1StringEncoding, "caf\xC3\x83\xC2\xA9"},
      {NSUTF8StringEncoding, NSUTF8StringEncoding, "caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    Exchange x("http://a.m.r/cached");
    x.request->setDownloadCache(cache);
    if (c.defaultEncoding) x.request->setDefaultResponseEncoding(*c.defaultEncoding);
    x.run();
    ASSERT_TRUE(x.delegate->finished);
    EXPECT_TRUE(x.request->didUseCachedResponse());
    EXPECT_EQ(x.request->responseStatusCode(), 200);
    EXPECT_EQ(x.request->responseEncoding(), c.read);
    EXPECT_EQ(enginetest::bodyOr(x.request->responseString(), "<nil>"), c.text);
  }
}

TEST(HXHTTPRequest, TheBodyIsHandedOutAsOneSharedBufferNotCopiedOnEachCall) {
  TestHTTPServer server;
  server.on("/utf8", TestHTTPReply::text("caf\xC3\xA9", 200, "text/plain; charset=utf-8"));
  server.on("/latin1", TestHTTPReply::text("caf\xE9", 200, "text/plain"));
  TestHTTPReply zipped = TestHTTPReply::text(std::string(5000, 'z'), 200, "text/plain");
  zipped.gzip = true;
  server.on("/zipped", zipped);

  Exchange utf8(server.url("/utf8"));
  utf8.run();
  auto raw = utf8.request->rawResponseData();
  ASSERT_TRUE(raw);
  // Repeated calls return the same pointer, so the body is not copied per call.
  EXPECT_EQ(utf8.request->rawResponseData(), raw);
  // Without compression the processed body is the raw buffer itself.
  EXPECT_EQ(utf8.request->responseData(), raw);
  // UTF-8 text is the body itself.
  EXPECT_EQ(utf8.request->responseString(), raw);

  Exchange latin1(server.url("/latin1"));
  latin1.run();
  // No charset, so Latin-1: E9 becomes C3 A9 in the UTF-8 result.
  auto text = latin1.request->responseString();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "caf\xC3\xA9");
  // The converted text is kept and handed out again as the same pointer.
  EXPECT_EQ(latin1.request->responseString(), text);
  // Another encoding reads the body again.
  latin1.request->setResponseEncoding(NSUTF8StringEncoding);
  // E9 alone is not valid UTF-8, so the re-read gives no string.
  EXPECT_FALSE(latin1.request->responseString());

  Exchange gzip(server.url("/zipped"));
  gzip.run();
  auto inflated = gzip.request->responseData();
  ASSERT_TRUE(inflated);
  EXPECT_EQ(*inflated, std::string(5000, 'z'));
  // The inflated body is a buffer of its own, apart from the compressed raw one, and is itself
  // reused on the next call.
  EXPECT_NE(inflated, gzip.request->rawResponseData());
  EXPECT_EQ(gzip.request->responseData(), inflated);
}
