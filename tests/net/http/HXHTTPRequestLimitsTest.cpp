// What a hostile or broken server cannot do to the engine: make it reserve or keep more than
// the request's size limit, replace a good download with an error page, or leave temporary
// files behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cerrno>
#include <filesystem>

#include "EngineTestSupport.h"
#include "Foundation/Clock.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSUUID.h"
#include "net/http/HXHTTPRequest.h"
#include "support/FileSizeLimit.h"
#include "support/TestHTTPServer.h"

using enginetest::Exchange;
using testsupport::TestHTTPReply;
using testsupport::TestHTTPServer;
using testsupport::TestRawHTTPServer;

namespace {

// A folder of the home holding one file with old contents: the download's destination.
struct Destination {
  std::string folder;
  std::string path;
  // Creates the folder with any missing parents and writes the old contents the tests later expect
  // to find unchanged.
  explicit Destination(const std::string& name) {
    folder = stringByAppendingPathComponent(NSDocumentDirectory(), name);
    NSFileManager::defaultManager().createDirectoryAtPath(folder, true);
    path = stringByAppendingPathComponent(folder, "page.json");
    writeToFile(path, "old contents", false);
  }
  std::string contents() const { return dataWithContentsOfFile(path).value_or("<none>"); }
  // True only when the folder holds exactly the destination file, so any partial or temporary file
  // left beside it fails.
  bool alone() const { return enginetest::filesIn(folder) == std::vector<std::string>{path}; }
};

// The request failed for its size and kept nothing: no body, no file, the old file as it was.
void expectTooLargeAndNothingKept(const Exchange& x, const Destination& d,
                                  const std::vector<std::string>& temporaryFiles) {
  // An assertion, not an expectation, so error() is never read on a request that did not fail.
  ASSERT_TRUE(x.delegate->failed);
  EXPECT_EQ(x.request->error()->code(), HXResponseTooLargeErrorType);
  EXPECT_FALSE(x.request->responseData());
  EXPECT_EQ(d.contents(), "old contents");
  EXPECT_TRUE(d.alone());
  // The listing was taken before the requests ran; equal listings mean the request added no
  // temporary file and left none.
  EXPECT_EQ(enginetest::filesIn(NSTemporaryDirectory()), temporaryFiles);
}

}  // namespace

TEST(HXHTTPRequestLimits, AHugeOrUnreadableContentLengthFailsWithoutReservingIt) {
  TestRawHTTPServer raw([](const std::string& request) {
    // Twelve digits fit in 64 bits, 18446744073709551615 is the largest 64-bit value and the last
    // length is past it; every reply then sends only the 13 bytes of "only a little".
    std::string length = "999999999999";
    if (request.find("/max") != std::string::npos) length = "18446744073709551615";
    if (request.find("/beyond") != std::string::npos) length = "1000000000000000000000000000";
    return TestRawHTTPServer::RawReply{
        "HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\nonly a little", true};
  });
  // The stream refuses a length it cannot hold (a connection failure); the engine refuses one
  // past the request's limit.
  for (auto [path, refusedByStream] :
       {std::pair<std::string, bool>{"/twelve-digits", false}, {"/max", true}, {"/beyond", true}}) {
    // Limit 0 sets no limit. Traced: /twelve-digits under the default limit fails as too large;
    // under limit 0 the engine waits for 999999999999 bytes, gets 13 and the close, and fails with
    // HXConnectionFailureErrorType, as /max and /beyond do under either limit.
    for (uint64_t limit : {HXHTTPRequest::kDefaultMaxResponseSize, uint64_t(0)}) {
      SCOPED_TRACE(path + " limit " + std::to_string(limit));
      Exchange x(raw.url(path));
      x.request->setMaxResponseSize(limit);
      x.run();
      // Without a limit the announced body never comes: the cut body fails the request.
      ASSERT_TRUE(x.delegate->failed);
      EXPECT_EQ(x.request->error()->code(), limit && !refusedByStream
                                                ? HXResponseTooLargeErrorType
                                                : HXConnectionFailureErrorType);
      EXPECT_FALSE(x.request->responseData());
    }
  }
}

TEST(HXHTTPRequestLimits, ALyingContentLengthFailsAsACutBodyAndTheDownloadKeepsTheOldFile) {
  TestRawHTTPServer raw([](const std::string&) {
    // 50000000 bytes announced, 13 sent before the close.
    return TestRawHTTPServer::RawReply{
        "HTTP/1.1 200 OK\r\nContent-Length: 50000000\r\n\r\n{\"statuses\":[", true};
  });
  Destination d("lying");
  // The in-memory run must leave the destination untouched too, and the file run must not replace
  // it with the 13 bytes that came.
  for (bool toFile : {false, true}) {
    Exchange x(raw.url("/page"));
    if (toFile) x.request->setDownloadDestinationPath(d.path);
    x.run();
    ASSERT_TRUE(x.delegate->failed) << toFile;
    EXPECT_EQ(d.contents(), "old contents");
    EXPECT_TRUE(d.alone());
  }
}

TEST(HXHTTPRequestLimits, ABodyPastTheLimitFailsAndKeepsNothing) {
  TestHTTPServer server;
  // Three ways to send 300000 bytes past the 200000 limit: no length and a close at the end,
  // chunks, and an announced Content-Length; /within sends 100000, under it.
  TestHTTPReply endless = TestHTTPReply::text(std::string(300000, 'e'), 200, "text/plain");
  endless.closeDelimited = true;
  server.on("/endless", endless);
  TestHTTPReply chunked = TestHTTPReply::text(std::string(300000, 'c'), 200, "text/plain");
  chunked.chunked = true;
  server.on("/chunked", chunked);
  server.on("/announced", TestHTTPReply::text(std::string(300000, 'a'), 200, "text/plain"));
  server.on("/within", TestHTTPReply::text(std::string(100000, 'w'), 200, "text/plain"));
  Destination d("limited");
  // Listing taken once before the loop: each failing case must leave the temporary folder as it
  // was here.
  auto temporary = enginetest::filesIn(NSTemporaryDirectory());
  for (std::string path : {"/endless", "/chunked", "/announced", "/within"}) {
    for (bool toFile : {false, true}) {
      SCOPED_TRACE(path + (toFile ? " to a file" : " in memory"));
      Exchange x(server.url(path));
      x.request->setMaxResponseSize(200000);
      if (toFile) x.request->setDownloadDestinationPath(d.path);
      x.run();
      if (path == "/within") {
        ASSERT_TRUE(x.delegate->finished);
        if (toFile)
          EXPECT_EQ(d.contents(), std::string(100000, 'w'));
        else
          EXPECT_EQ(enginetest::bodyOr(x.request->responseData()).size(), 100000u);
        // Puts the old contents back, since the file run of /within replaced them.
        writeToFile(d.path, "old contents", false);
        continue;
      }
      expectTooLargeAndNothingKept(x, d, temporary);
    }
  }
}

TEST(HXHTTPRequestLimits, AGzipBombFailsWhereverItWouldBeInflated) {
  TestHTTPServer server;
  // 4 MB of zeros in about 4 KB.
  TestHTTPReply bomb = TestHTTPReply::text(std::string(4u << 20, '\0'), 200, "application/json");
  bomb.gzip = true;
  server.on("/bomb", bomb);
  Destination d("bombed");
  auto temporary = enginetest::filesIn(NSTemporaryDirectory());
  for (bool toFile : {false, true}) {
    for (bool inflateOnArrival : {false, true}) {
      SCOPED_TRACE(testing::Message() << (toFile ? "to a file" : "in memory")
                                      << (inflateOnArrival ? ", inflated on arrival" : ""));
      Exchange x(server.url("/bomb"));
      // 1u << 20 is 1048576 against 4u << 20, 4194304 inflated bytes, so the limit counts inflated
      // bytes, not the few that travel.
      x.request->setMaxResponseSize(1u << 20);
      // Both settings are tried: true keeps the compressed body and inflates it afterwards, false
      // inflates each piece as it arrives.
      x.request->setShouldWaitToInflateCompressedResponses(!inflateOnArrival);
      if (toFile) x.request->setDownloadDestinationPath(d.path);
      x.run();
      expectTooLargeAndNothingKept(x, d, temporary);
    }
  }
}

TEST(HXHTTPRequestLimits, AnErrorStatusIsDeliveredButNeverReplacesTheDownloadedFile) {
  TestHTTPServer server;
  server.on("/500", TestHTTPReply::text("<html>server error</html>", 500, "text/html"));
  TestHTTPReply zipped = TestHTTPReply::text("{\"gone\":true}", 404, "application/json");
  zipped.gzip = true;
  server.on("/404", zipped);
  server.on("/200", TestHTTPReply::text("{\"new\":true}", 200, "application/json"));
  Destination d("errors");
  for (auto [path, body] :
       {std::pair<std::string, std::string>{"/500", "<html>server error</html>"},
        {"/404", "{\"gone\":true}"}}) {
    SCOPED_TRACE(path);
    Exchange x(server.url(path));
    x.request->setDownloadDestinationPath(d.path);
    x.run();
    // An error status finishes the request rather than failing it, with the body readable as a
    // string, inflated for the gzipped 404.
    ASSERT_TRUE(x.delegate->finished);
    EXPECT_EQ(enginetest::bodyOr(x.request->responseString(), "<nil>"), body);
    EXPECT_EQ(d.contents(), "old contents");
    EXPECT_TRUE(d.alone());
  }
  // The 200 reply does replace the file, so the old contents kept above were not kept because the
  // destination could not be written.
  Exchange good(server.url("/200"));
  good.request->setDownloadDestinationPath(d.path);
  good.run();
  EXPECT_EQ(d.contents(), "{\"new\":true}");
}

TEST(HXHTTPRequestLimits, ADownloadTheCheckRefusesIsDeliveredAndKeepsTheFile) {
  TestHTTPServer server;
  const std::string broken = "{\"statuses\":[{\"id\":1,\"te";
  server.on("/plain", TestHTTPReply::text(broken, 200, "application/json"));
  TestHTTPReply zipped = TestHTTPReply::text(broken, 200, "application/json");
  zipped.gzip = true;
  server.on("/zipped", zipped);
  server.on("/good", TestHTTPReply::text("{\"ok\":1}", 200, "application/json"));
  Destination d("checked");
  std::vector<std::string> checked;
  // Records what each download held and accepts it only when it ends with "}"; a file that cannot
  // be read counts as "" and is refused.
  auto check = [&](const std::string& file) {
    auto body = dataWithContentsOfFile(file).value_or("");
    checked.push_back(body);
    return body.ends_with("}");
  };
  for (std::string path : {"/plain", "/zipped"}) {
    for (bool inflateOnArrival : {false, true}) {
      SCOPED_TRACE(path + (inflateOnArrival ? ", inflated on arrival" : ""));
      Exchange x(server.url(path));
      x.request->setDownloadDestinationPath(d.path);
      x.request->setDownloadCheck(check);
      x.request->setShouldWaitToInflateCompressedResponses(!inflateOnArrival);
      x.run();
      ASSERT_TRUE(x.delegate->finished);
      // Even for /zipped the check saw the inflated text, in both inflate settings.
      EXPECT_EQ(checked.back(), broken);
      EXPECT_EQ(enginetest::bodyOr(x.request->responseString(), "<nil>"), broken);
      EXPECT_EQ(d.contents(), "old contents");
      EXPECT_TRUE(d.alone());
    }
  }
  Exchange good(server.url("/good"));
  good.request->setDownloadDestinationPath(d.path);
  good.request->setDownloadCheck(check);
  good.run();
  EXPECT_EQ(d.contents(), "{\"ok\":1}");
  // Once the body has gone to the file no copy stays in memory.
  EXPECT_FALSE(good.request->responseData());
  EXPECT_TRUE(d.alone());
}

TEST(HXHTTPRequestLimits, ADownloadThatCannotBeWrittenLeavesNoTemporaryFile) {
  TestHTTPServer server;
  server.on("/big", TestHTTPReply::text(std::string(400000, 'b'), 200, "text/plain"));
  Destination d("unwritable");
  Exchange x(server.url("/big"));
  x.request->setDownloadDestinationPath(d.path);
  {
    // Files of this process may hold 64 KB: the body's writes fail part way.
    testsupport::FileSizeLimit full(64 * 1024);
    // If the limit could not be set the run would write freely and prove nothing, so the test
    // stops here.
    ASSERT_TRUE(full.applied());
    x.run();
  }
  ASSERT_TRUE(x.delegate->failed);
  EXPECT_EQ(x.request->error()->code(), HXFileManagementError);
  EXPECT_EQ(d.contents(), "old contents");
  // Polls the main loop with 5 as the wait limit rather than checking once: the partial file may
  // go only after the failure is reported.
  EXPECT_TRUE(enginetest::runMainLoopUntil([&] { return d.alone(); }, 5));
}

// A disk that takes no byte: the body's first write fails, small or large.  That fails the
// request and leaves the old file; a request that keeps its body when the file will not take
// it finishes with the body in memory, the old file as it was, and says why.
TEST(HXHTTPRequestLimits, ABodyTheDiskWillNotTakeFailsOrIsKeptInMemoryAndSaysWhy) {
  TestHTTPServer server;
  const std::string small = "{\"statuses\":[]}";
  const std::string large(300000, 'l');
  server.on("/small", TestHTTPReply::text(small, 200, "application/json"));
  server.on("/large", TestHTTPReply::text(large, 200, "application/json"));
  // body refers to small or large, which outlive the array.
  struct Case {
    const char* path;
    const std::string& body;
    bool keeps;
  } cases[] = {{"/small", small, false},
               {"/large", large, false},
               {"/small", small, true},
               {"/large", large, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.keeps ? " kept" : " not kept"));
    // A fresh Destination each case rewrites the old contents in the same folder.
    Destination d("full");
    Exchange x(server.url(c.path));
    x.request->setDownloadDestinationPath(d.path);
    x.request->setKeepsBodyWhenUnwritable(c.keeps);
    {
      // Limit 0: the very first write fails, whether the body is 15 bytes or 300000.
      testsupport::FileSizeLimit full(0);
      ASSERT_TRUE(full.applied());
      x.run();
    }
    EXPECT_EQ(d.contents(), "old contents");
    EXPECT_TRUE(enginetest::runMainLoopUntil([&] { return d.alone(); }, 5));
    if (!c.keeps) {
      ASSERT_TRUE(x.delegate->failed);
      EXPECT_EQ(x.request->error()->code(), HXFileManagementError);
      continue;
    }
    // gtest builds the streamed message only when the assertion fails, so error() is read only
    // when there is a failure to describe.
    ASSERT_FALSE(x.delegate->failed) << x.request->error()->localizedDescription();
    ASSERT_TRUE(x.request->responseData());
    // EXPECT_TRUE on == rather than EXPECT_EQ keeps a failure from printing both 300000-byte
    // strings.
    EXPECT_TRUE(*x.request->responseData() == c.body);
    ASSERT_TRUE(x.request->downloadWriteError());
    auto underlying = x.request->downloadWriteError()->underlyingError();
    ASSERT_TRUE(underlying);
    // EFBIG is what the system reports for a write past the process's file size limit.
    EXPECT_EQ(underlying->code(), EFBIG);
  }
}

// A disk that fills while the body comes: the file takes its first 64 KB.  A request that keeps
// its body when the file will not take it reads back what the file took and holds the rest in
// memory: the body comes whole, as sent and as inflated, whatever its length or encoding said,
// and no file is left.
TEST(HXHTTPRequestLimits, ABodyTheDiskTakesPartOfComesWholeFromTheFileAndMemory) {
  // Bytes that do not compress, so that the compressed body fills the file too.
  std::string body(300000, '\0');
  // A fixed seed makes a repeatable byte stream: each step is seed * 1103515245 + 12345 wrapped to
  // 32 bits, and char() keeps the low 8 of the 9 bits left by >> 23.
  uint32_t seed = 12345;
  for (char& c : body) {
    seed = seed * 1103515245 + 12345;
    c = char(seed >> 23);
  }
  TestHTTPServer server;
  TestHTTPReply plain = TestHTTPReply::text(body, 200, "application/octet-stream");
  server.on("/plain", plain);
  TestHTTPReply chunked = plain;
  chunked.chunked = true;
  server.on("/chunked", chunked);
  TestHTTPReply zipped = plain;
  zipped.gzip = true;
  server.on("/zipped", zipped);
  struct Case {
    const char* path;
    bool inflateOnArrival;
  } cases[] = {{"/plain", false}, {"/chunked", false}, {"/zipped", false}, {"/zipped", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.inflateOnArrival ? ", inflated on arrival" : ""));
    Destination d("filling");
    // Listing taken per case, after the fresh Destination, so only files the request itself made
    // would show as added.
    const auto temporaryFiles = enginetest::filesIn(NSTemporaryDirectory());
    Exchange x(server.url(c.path));
    x.request->setDownloadDestinationPath(d.path);
    x.request->setKeepsBodyWhenUnwritable(true);
    x.request->setShouldWaitToInflateCompressedResponses(!c.inflateOnArrival);
    {
      testsupport::FileSizeLimit full(64 * 1024);
      ASSERT_TRUE(full.applied());
      x.run();
    }
    ASSERT_FALSE(x.delegate->failed) << x.request->error()->localizedDescription();
    ASSERT_TRUE(x.request->responseData());
    // The size is checked first so a short body shows its length; the contents comparison avoids
    // printing 300000 bytes.
    EXPECT_EQ(x.request->responseData()->size(), body.size());
    EXPECT_TRUE(*x.request->responseData() == body);
    ASSERT_TRUE(x.request->downloadWriteError());
    ASSERT_TRUE(x.request->downloadWriteError()->underlyingError());
    EXPECT_EQ(x.request->downloadWriteError()->underlyingError()->code(), EFBIG);
    EXPECT_EQ(d.contents(), "old contents");
    EXPECT_TRUE(enginetest::runMainLoopUntil([&] { return d.alone(); }, 5));
    EXPECT_EQ(enginetest::filesIn(NSTemporaryDirectory()), temporaryFiles);
  }
}

TEST(HXHTTPRequestLimits, StaleTemporaryFilesOfAnEarlierRunAreSweptAndNothingElse) {
  std::string home = stringByAppendingPathComponent(NSDocumentDirectory(), "sweep");
  std::string deep = stringByAppendingPathComponent(home, "cache/channel");
  ASSERT_TRUE(NSFileManager::defaultManager().createDirectoryAtPath(deep, true));
  std::string uuid = NSUUID::createString();
  // Seven files: only the old .part file with a UUID, even two folders down, and the old file
  // named by a bare UUID are swept; a recent .part file, a plain name, a .part without a UUID or
  // with a malformed one, and a UUID after another name all stay.
  struct Case {
    std::string path;
    bool old;
    bool swept;
  } cases[] = {
      {deep + "/.page.json." + uuid + ".part", true, true},
      {home + "/" + NSUUID::createString(), true, true},
      {deep + "/.page.json." + NSUUID::createString() + ".part", false, false},  // in use
      {deep + "/page.json", true, false},
      {deep + "/.page.json.part", true, false},
      {deep + "/.page.json.NOT-A-UUID-AT-ALL-0000000000000000000.part", true, false},
      {home + "/notes." + uuid, true, false},
  };
  double start = realClock()->now();
  for (auto& c : cases) {
    ASSERT_TRUE(writeToFile(c.path, "x", false)) << c.path;
    if (c.old) {
      // Sets access and modification times an hour before start, well before the start - 60
      // cutoff; the in-use file keeps its fresh time.
      utimbuf times{time_t(start) - 3600, time_t(start) - 3600};
      ASSERT_EQ(utime(c.path.c_str(), &times), 0);
    }
  }
  // Returns how many files it removed: the 2 cases marked swept.
  EXPECT_EQ(HXHTTPRequest::removeStaleTemporaryFiles(home, start - 60), 2u);
  for (auto& c : cases)
    EXPECT_EQ(NSFileManager::defaultManager().fileExistsAtPath(c.path), !c.swept) << c.path;
}
