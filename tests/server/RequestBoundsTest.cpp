// Request lines and header blocks past their bounds on every port of the servers (the content
// server, the platform's https API and its plain-http site): answered at once with 414 or 431,
// having read no more of them than the bound, and leaving the server's memory as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>
#include <tuple>
#include <vector>

#include "RawConnections.h"
#include "ServerProcess.h"
#include "ServerTestFixture.h"
#include "server/ContentServer.h"
#include "server/PlatformServer.h"
#include "server/loopback/LoopbackTransport.h"
#include "support/TestHTTPServer.h"

namespace zept::server::testing {
namespace {

// A port of the servers and a request its server answers 200.
struct Door {
  const char* name;
  int port;
  SSL_CTX* tls;
  std::string target;
};

constexpr const char* kSignInPage =
    "/oauth2/authorize?client_id=2718093456&redirect_uri=http%3A%2F%2Fwww.zept.example%2Fcallback."
    "aspx";

// The program run with its platform, in a home of its own, as a stranger finds it: its three
// ports, each with a request of the stranger's, and its memory.  Ended with the run.
class ServerRun {
 public:
  explicit ServerRun(const std::string& name)
      : home_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(home_);
    process_ = spawnServer({"--port", "0", "--platform", (home_ / "platform").string()});
    said_ = startedRun(process_);
    started_ = said_.count("port") && said_.count("platform port") &&
               said_.count("platform site port") && said_.count("platform authority");
    if (started_) tls_ = testClientContext(said_["platform authority"]);
  }
  ~ServerRun() {
    if (tls_) SSL_CTX_free(tls_);
    kill(process_.pid, SIGTERM);
    EXPECT_EQ(0, waitExit(process_.pid));
    close(process_.out);
    std::filesystem::remove_all(home_);
  }
  bool started() const { return started_; }
  std::vector<Door> doors(std::string content, std::string api, std::string site) {
    return {{"content", std::stoi(said_["port"]), nullptr, std::move(content)},
            {"platform api", std::stoi(said_["platform port"]), tls_, std::move(api)},
            {"platform site", std::stoi(said_["platform site port"]), nullptr, std::move(site)}};
  }
  ResidentMemory memory() const { return residentMemory(process_.pid); }

 private:
  std::filesystem::path home_;
  Process process_;
  std::map<std::string, std::string> said_;
  bool started_ = false;
  SSL_CTX* tls_ = nullptr;
};

// Prints the memory before and after and checks that what was refused is not kept: a few threads
// more may have started.
void expectMemoryAsItWas(const ResidentMemory& before, const ResidentMemory& after) {
  std::printf("zept-server resident memory: %ld kB before, %ld kB after, peak %ld kB\n", before.now,
              after.now, after.peak);
  EXPECT_LT(after.now - before.now, 24 * 1024);
  EXPECT_LT(after.peak - std::max(before.peak, before.now), 32 * 1024);
}

// `lines` header lines of `each` bytes (with their CRLF) named X-Pad-N.
std::string paddingHeaders(size_t lines, size_t each) {
  std::string out;
  for (size_t i = 0; i < lines; ++i) {
    std::string name = "X-Pad-" + std::to_string(i) + ": ";
    out += name + std::string(each - name.size() - 2, 'p') + "\r\n";
  }
  return out;
}

TEST(RequestBoundsTest, HeadsPastTheirBoundsAreAnsweredAtOnceOnEveryPortAndTheRestStillServe) {
  ContentServer content;
  int contentPort = content.start();
  auto files = testsupport::TestCertificateAuthority::issueServerCertificate({"api.ziza.example"});
  PlatformServer::Options options;
  options.certificateFile = files.certificatePath;
  options.keyFile = files.keyPath;
  PlatformServer platform(options);
  int apiPort = platform.start();
  int sitePort = platform.startSite();
  SSL_CTX* tls = testClientContext();
  const std::vector<Door> doors = {
      {"content", contentPort, nullptr, "/lookup?id=586471234"},
      {"platform api", apiPort, tls, kSignInPage},
      {"platform site", sitePort, nullptr, "/prog/wapsite/sso/register.php?backURL=x"}};
  const std::string host = "Host: api.ziza.example\r\n";
  for (const Door& door : doors) {
    SCOPED_TRACE(door.name);
    struct Case {
      const char* what;
      std::string start;
      size_t fill;
      std::string end;
      int status;
    };
    // The longest request line the bound lets through, CRLF included.
    std::string longestLine = "GET " + door.target + "&pad=";
    size_t longestFill = loopback::kLongestRequestLine - longestLine.size() - 11;
    const std::vector<Case> cases = {
        {"a long address", "GET " + door.target + "&pad=", 9000, " HTTP/1.1\r\n" + host + "\r\n",
         414},
        {"a long header line", "GET " + door.target + " HTTP/1.1\r\n" + host + "X-Long: ", 9000,
         "\r\n\r\n", 431},
        {"a long head of short lines",
         "GET " + door.target + " HTTP/1.1\r\n" + host + paddingHeaders(40, 1000), 0, "\r\n", 431},
        {"a head within the bound",
         "GET " + door.target + " HTTP/1.1\r\n" + host + paddingHeaders(28, 1000), 0, "\r\n", 200},
        {"the longest request line", longestLine, longestFill, " HTTP/1.1\r\n" + host + "\r\n",
         200},
        {"a 40 MB header line",
         "GET " + door.target + " HTTP/1.1\r\n" + host + "X-Big: ", 40u << 20, "\r\n\r\n", 431},
        {"a 40 MB address", "GET " + door.target + "&big=", 40u << 20, " HTTP/1.1\r\n\r\n", 414},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      PiecewiseResult r = sendInPieces(door.port, door.tls, c.start, c.fill, c.end);
      EXPECT_EQ(c.status, r.status);
      // At once: the answer came long before the whole request could be sent.
      if (c.fill > (1u << 20)) EXPECT_LT(r.sent, c.fill / 4);
    }
  }
  SSL_CTX_free(tls);
}

// The issue's probe, on a server run as a process: six 40 MB headers at once to each of its
// three ports, then a 40 MB address to each, leave its resident memory where it was.
TEST(RequestBoundsTest, SixFortyMegabyteHeadersOnEachPortLeaveTheServersMemoryAsItWas) {
  ServerRun run("zept-bounds-run");
  ASSERT_TRUE(run.started());
  const std::vector<Door> doors =
      run.doors("/lookup?id=586471234", kSignInPage, "/prog/wapsite/sso/register.php?backURL=x");
  // Each port has served a request before memory is first read.
  for (const Door& door : doors)
    EXPECT_EQ(200, sendInPieces(door.port, door.tls, "GET " + door.target + " HTTP/1.1\r\n", 0,
                                "Host: api.ziza.example\r\nConnection: close\r\n\r\n")
                       .status)
        << door.name;
  ResidentMemory before = run.memory();
  ASSERT_GT(before.now, 0);

  std::vector<std::future<PiecewiseResult>> sent;
  for (const Door& door : doors) {
    for (int i = 0; i < 6; ++i)
      sent.push_back(std::async(std::launch::async, [&door] {
        return sendInPieces(door.port, door.tls,
                            "GET " + door.target + " HTTP/1.1\r\nHost: api.ziza.example\r\nX-Big: ",
                            40u << 20, "\r\n\r\n");
      }));
  }
  for (auto& s : sent) EXPECT_EQ(431, s.get().status);
  for (const Door& door : doors)
    EXPECT_EQ(414, sendInPieces(door.port, door.tls, "GET " + door.target + "&big=", 40u << 20,
                                " HTTP/1.1\r\n\r\n")
                       .status)
        << door.name;

  expectMemoryAsItWas(before, run.memory());
}

// A multipart body of one-byte parts, `parts` of them, as a stranger sends it: the request's head
// and the body's first bytes, the part that repeats, and the end.
struct PartsBody {
  std::string start, part, end;
  size_t fill;
};

PartsBody partsBody(const std::string& target, size_t parts, const std::string& value = "x") {
  const std::string boundary = "strangerboundary";
  PartsBody b;
  b.part =
      "--" + boundary + "\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n" + value + "\r\n";
  b.end = "--" + boundary + "--\r\n";
  b.fill = b.part.size() * parts;
  b.start =
      "POST " + target +
      " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" + boundary +
      "\r\nContent-Length: " + std::to_string(b.fill + b.end.size()) + "\r\n\r\n";
  return b;
}

// A composer sends a handful of parts: a body of more is refused once they pass sixteen, long
// before it is read whole, on the content server and on the platform's site alike.
TEST(RequestBoundsTest, AMultipartBodyOfTwoHundredThousandPartsIsRefusedBeforeItIsReadWhole) {
  ContentServer content;
  int contentPort = content.start();
  PlatformServer platform;
  platform.start();
  int sitePort = platform.startSite();
  for (auto [name, port, target] :
       {std::tuple{"content", contentPort, "/Operates/StatusesUpload.aspx?std=2.0"},
        std::tuple{"platform site", sitePort, "/prog/wapsite/sso/register.php"}}) {
    SCOPED_TRACE(name);
    PartsBody body = partsBody(target, 200000);
    PiecewiseResult r = sendInPieces(port, nullptr, body.start, body.fill, body.end, body.part);
    EXPECT_EQ(413, r.status);
    EXPECT_LT(r.sent, body.fill / 4);
  }
  // Sixteen parts are what a body may have: the log upload takes them.
  PartsBody sixteen = partsBody("/upLoad.aspx?std=2.0", 16);
  EXPECT_EQ(200, sendInPieces(contentPort, nullptr, sixteen.start, sixteen.fill, sixteen.end,
                              sixteen.part)
                     .status);
  auto logged = content.requests("/Operates/StatusesUpload.aspx");
  ASSERT_EQ(1u, logged.size());
  EXPECT_TRUE(logged[0].tooManyParts);
  EXPECT_TRUE(logged[0].formParams.empty());
}

// The reported probe, on a server run as a process: 64 such bodies at once leave its resident
// memory where it was, at their peak and after them.
TEST(RequestBoundsTest, SixtyFourBodiesOfTwoHundredThousandPartsLeaveTheServersMemoryAsItWas) {
  Process p = spawnServer({"--port", "0"});
  std::string line = readLine(p.out, std::chrono::seconds(30));
  ASSERT_EQ(0u, line.rfind("port ", 0)) << line;
  const int port = std::stoi(line.substr(5));
  const PartsBody body = partsBody("/Operates/StatusesUpload.aspx?std=2.0", 200000);
  EXPECT_EQ(413, sendInPieces(port, nullptr, body.start, body.fill, body.end, body.part).status);
  ResidentMemory before = residentMemory(p.pid);
  ASSERT_GT(before.now, 0);
  std::vector<std::future<PiecewiseResult>> sent;
  for (int i = 0; i < 64; ++i)
    sent.push_back(std::async(std::launch::async, [&] {
      return sendInPieces(port, nullptr, body.start, body.fill, body.end, body.part);
    }));
  for (auto& s : sent) EXPECT_EQ(413, s.get().status);
  expectMemoryAsItWas(before, residentMemory(p.pid));
  kill(p.pid, SIGTERM);
  EXPECT_EQ(0, waitExit(p.pid));
  close(p.out);
}

// A multipart body to `target` of one part named `name` (a text field without a file name, a
// file with one): its head and first bytes, `fill` bytes of `unit`, and the end.
struct OnePartBody {
  std::string start, end;
  size_t fill;
  std::string unit = "a";
};

OnePartBody onePartBody(const std::string& target, size_t fill, const std::string& name,
                        const std::string& filename = {}) {
  const std::string boundary = "strangerboundary";
  OnePartBody b;
  b.fill = fill;
  const std::string first = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                            "\"" + (filename.empty() ? "" : "; filename=\"" + filename + "\"") +
                            "\r\n\r\n";
  b.end = "\r\n--" + boundary + "--\r\n";
  b.start =
      "POST " + target +
      " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" + boundary +
      "\r\nContent-Length: " + std::to_string(first.size() + fill + b.end.size()) + "\r\n\r\n" +
      first;
  return b;
}

PiecewiseResult sendBody(const Door& door, const OnePartBody& body) {
  return sendInPieces(door.port, door.tls, body.start, body.fill, body.end, body.unit);
}

// A multipart body's text fields (parts without a file name) were kept whole up to the content
// server's 20 MB body bound, on any route, before any key was looked at.  They are held as a
// form's fields are: past a megabyte together the body is refused before it is read whole, on
// every port, whether one part carries it or sixteen; a field of 900 KB is taken, and a file part
// is no text field: a picture of 5 MB still comes whole.
TEST(RequestBoundsTest, AMultipartBodysTextFieldsAreHeldToAMegabyteAsAFormsAreOnEveryPort) {
  ServerRun run("zept-bounds-text-parts");
  ASSERT_TRUE(run.started());
  const std::vector<Door> doors =
      run.doors("/upLoad.aspx?std=2.0", "/oauth2/access_token", "/prog/wapsite/sso/register.php");
  for (const Door& door : doors) {
    SCOPED_TRACE(door.name);
    EXPECT_NE(413, sendBody(door, onePartBody(door.target, 900 * 1024, "content")).status);
    struct Case {
      const char* what;
      PartsBody body;
    };
    const OnePartBody one = onePartBody(door.target, 19u << 20, "content");
    for (const Case& c : {Case{"one text part of 19 MB", {one.start, one.unit, one.end, one.fill}},
                          Case{"sixteen text parts of 100 KB",
                               partsBody(door.target, 16, std::string(100 << 10, 'x'))}}) {
      SCOPED_TRACE(c.what);
      PiecewiseResult r =
          sendInPieces(door.port, door.tls, c.body.start, c.body.fill, c.body.end, c.body.part);
      EXPECT_EQ(413, r.status);
      // Refused long before the whole body: what the client got out before the refusal is the
      // megabyte read plus what the sockets' buffers took meanwhile, a few megabytes on a busy
      // machine's loopback.
      EXPECT_LT(r.sent, size_t(8) << 20);
    }
  }
  // A file part is no field: a large picture still comes to the content server.
  const Door& content = doors[0];
  EXPECT_NE(413, sendBody(content, onePartBody(content.target, 5u << 20, "file", "a.jpg")).status);
}

// The reported probe: 32 bodies at once, each one text part of 19 MB to the content port, took
// 1.69 GB at their peak and kept 1.63 GB.  Each is refused at its first megabyte: at their peak
// they cost about what 32 forms of a megabyte cost, and after them nothing is kept.
TEST(RequestBoundsTest, ThirtyTwoBodiesOfOneHugeTextPartCostNoMoreThanAMegabyteEach) {
  ServerRun run("zept-bounds-text-memory");
  ASSERT_TRUE(run.started());
  const Door content = run.doors("/Operates/StatusesUpload.aspx?std=2.0", "", "")[0];
  const OnePartBody body = onePartBody(content.target, 19u << 20, "content");
  EXPECT_EQ(413, sendBody(content, body).status);
  ResidentMemory before = run.memory();
  ASSERT_GT(before.now, 0);
  std::vector<std::future<PiecewiseResult>> sent;
  for (int i = 0; i < 32; ++i)
    sent.push_back(std::async(std::launch::async, [&] { return sendBody(content, body); }));
  for (auto& s : sent) EXPECT_EQ(413, s.get().status);
  ResidentMemory after = run.memory();
  std::printf("zept-server resident memory: %ld kB before, %ld kB after, peak %ld kB\n", before.now,
              after.now, after.peak);
  EXPECT_LT(after.peak - std::max(before.peak, before.now), 3 * 32 * 1024);
  EXPECT_LT(after.now - before.now, 24 * 1024);
}

// An uploaded file stays in memory up to 64 KB and goes to the spool folder past it (it went
// there past 4 KB).  Each upload is held unanswered while its spool folder is looked at.
TEST(RequestBoundsTest, AnUploadGoesToTheSpoolFolderPastSixtyFourKilobytesAndNotBefore) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("zept-bounds-spool-" + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  {
    ContentServer::Options options;
    options.homeDir = home;
    ContentServer content(options);
    const Door door{"content", content.start(), nullptr, "/upLoad.aspx?std=2.0"};
    for (const auto& [size, spooled] : {std::pair{size_t(5000), false},
                                        {size_t(60) << 10, false},
                                        {size_t(64) << 10, false},
                                        {(size_t(64) << 10) + 1, true},
                                        {size_t(200) << 10, true}}) {
      SCOPED_TRACE(size);
      const size_t bytes = size;
      content.script("/upLoad.aspx", EndpointScript::goSilent());
      auto sent = std::async(std::launch::async, [&] {
        return sendBody(door, onePartBody(door.target, bytes, "file", "log.txt"));
      });
      ASSERT_TRUE(content.waitForRequests("/upLoad.aspx", 1, std::chrono::seconds(20)));
      EXPECT_EQ(spooled ? 1u : 0u, filesIn(home / "spool"));
      content.releaseSilent();
      sent.get();
      content.clearRequests();
    }
  }
  std::filesystem::remove_all(home);
}

// A URL-encoded form posted to `target`: `fill` bytes of `unit` over and over, then `end`.
struct FormBody {
  std::string start;
  size_t fill;
  std::string unit, end;
};

FormBody formBody(const std::string& target, size_t units, const std::string& unit,
                  const std::string& end = "") {
  FormBody b{"", unit.size() * units, unit, end};
  b.start = "POST " + target +
            " HTTP/1.1\r\nHost: api.ziza.example\r\nContent-Type: "
            "application/x-www-form-urlencoded\r\nContent-Length: " +
            std::to_string(b.fill + end.size()) + "\r\n\r\n";
  return b;
}

PiecewiseResult sendForm(const Door& door, const FormBody& body) {
  return sendInPieces(door.port, door.tls, body.start, body.fill, body.end, body.unit);
}

// A form of a million fields took twenty times its bytes while it was split and logged, and one
// of ten million "&"s (fields all empty) or of one 15 MB %-encoded field was taken whole (32 at
// once: 680 MB and 950 MB of the server's memory, not given back).  Every field counts, empty
// ones too, and a form is at most 1 MB: past either it is refused on each port before it is
// read whole, and many at once leave the server's memory as it was.  A form of ten thousand
// fields, and one of a single field just within the megabyte, are taken.
TEST(RequestBoundsTest, FormsOfTooManyFieldsEmptyOnesTooOrOverAMegabyteAreRefusedOnEveryPort) {
  ServerRun run("zept-bounds-form");
  ASSERT_TRUE(run.started());
  const std::vector<Door> doors =
      run.doors("/Operates/StatusesUpload.aspx?std=2.0", "/oauth2/access_token",
                "/prog/wapsite/sso/register.php");
  const std::string megabyteField(349000 * 3, 'x');
  for (const Door& door : doors) {
    SCOPED_TRACE(door.name);
    EXPECT_NE(413, sendForm(door, formBody(door.target, 9999, "=&", "=")).status);
    EXPECT_NE(413, sendForm(door, formBody(door.target, 349000, "%41", "")).status);
    // The 10,001st field, empty.
    PiecewiseResult fields = sendForm(door, formBody(door.target, 10000, "=&", ""));
    EXPECT_EQ(413, fields.status);
    // Past the megabyte, announced or not.
    EXPECT_EQ(413, sendForm(door, formBody(door.target, 349526, "%41", "")).status);
  }
  ResidentMemory before = run.memory();
  ASSERT_GT(before.now, 0);
  struct Flood {
    const char* name;
    size_t units;
    std::string unit;
  };
  const Flood floods[] = {{"ten million \"&\"s", 10000000, "&"},
                          {"one 15 MB %-encoded field", 5000000, "%41"}};
  for (const Flood& flood : floods) {
    SCOPED_TRACE(flood.name);
    std::vector<std::future<PiecewiseResult>> sent;
    for (int i = 0; i < 32; ++i)
      sent.push_back(std::async(std::launch::async, [&, i] {
        const Door& door = doors[size_t(i) % doors.size()];
        return sendForm(door, formBody(door.target, flood.units, flood.unit));
      }));
    for (auto& s : sent) {
      PiecewiseResult r = s.get();
      EXPECT_EQ(413, r.status);
      // Refused long before the whole body: what the client got out before the refusal is the
      // megabyte read plus what the sockets' buffers took meanwhile, a few megabytes on a busy
      // machine's loopback.
      EXPECT_LT(r.sent, size_t(8) << 20);
    }
  }
  expectMemoryAsItWas(before, run.memory());
}

// Forms within the bounds, 32 at once, each a megabyte of one %-encoded field: the server's
// memory at their peak stays near their bytes (32 MB), and goes back after them.
TEST(RequestBoundsTest, ThirtyTwoFormsOfAMegabyteAtOnceCostAboutTheirBytes) {
  ServerRun run("zept-bounds-form-memory");
  ASSERT_TRUE(run.started());
  const std::vector<Door> doors =
      run.doors("/Operates/StatusesUpload.aspx?std=2.0", "/oauth2/access_token",
                "/prog/wapsite/sso/register.php");
  ResidentMemory before = run.memory();
  ASSERT_GT(before.now, 0);
  std::vector<std::future<PiecewiseResult>> sent;
  for (int i = 0; i < 32; ++i)
    sent.push_back(std::async(std::launch::async, [&, i] {
      const Door& door = doors[size_t(i) % doors.size()];
      return sendForm(door, formBody(door.target, 349000, "%41"));
    }));
  for (auto& s : sent) EXPECT_NE(413, s.get().status);
  ResidentMemory after = run.memory();
  std::printf("zept-server resident memory: %ld kB before, %ld kB after, peak %ld kB\n", before.now,
              after.now, after.peak);
  EXPECT_LT(after.peak - std::max(before.peak, before.now), 3 * 32 * 1024);
  EXPECT_LT(after.now - before.now, 2 * 32 * 1024);
}

// A body that is neither a form nor multipart was kept whole up to the content server's 20 MB
// body bound, grown by doubling (32 of 19 MB at once: 966 MB at the peak, 227 MB kept after).  No
// route reads one: it is read to its end and only its first bytes kept, so that many at once
// cost the server about nothing.  (The platform's ports take no body over 1 MB.)
TEST(RequestBoundsTest, ThirtyTwoBodiesOfEightMegabytesThatAreNoFormCostAboutNothing) {
  ServerRun run("zept-bounds-other-body");
  ASSERT_TRUE(run.started());
  const Door content = run.doors("/Operates/StatusesUpdate.aspx?std=2.0", "", "")[0];
  ResidentMemory before = run.memory();
  ASSERT_GT(before.now, 0);
  std::vector<std::future<PiecewiseResult>> sent;
  for (int i = 0; i < 32; ++i)
    sent.push_back(std::async(std::launch::async, [&, i] {
      FormBody body = formBody(content.target, 8 << 20, "x");
      const std::string form = "application/x-www-form-urlencoded";
      body.start.replace(body.start.find(form), form.size(),
                         i % 2 ? "application/json" : "text/plain");
      return sendForm(content, body);
    }));
  for (auto& s : sent) EXPECT_EQ(200, s.get().status);
  ResidentMemory after = run.memory();
  std::printf("zept-server resident memory: %ld kB before, %ld kB after, peak %ld kB\n", before.now,
              after.now, after.peak);
  EXPECT_LT(after.peak - std::max(before.peak, before.now), 32 * 1024);
  EXPECT_LT(after.now - before.now, 24 * 1024);
}

// The request log keeps the last ten thousand requests, and kept every one of a request's four
// thousand one-byte query parameters (an 8 KB address, within the bound), each with its strings'
// room: 256 KB a request.  Three hundred such requests to each port leave the servers' memory
// about as it was.
TEST(RequestBoundsTest, ThreeHundredAddressesOfFourThousandParametersOnEachPortAreNotKeptWhole) {
  ServerRun run("zept-bounds-query");
  ASSERT_TRUE(run.started());
  const std::vector<Door> doors =
      run.doors("/lookup", "/2/users/show.json", "/prog/wapsite/sso/register.php");
  // "a&" over and over to the longest address the bound lets through.
  auto ask = [](const Door& door) {
    const std::string end = " HTTP/1.1\r\nHost: api.ziza.example\r\nConnection: close\r\n\r\n";
    const std::string start = "GET " + door.target + "?";
    const int status = sendInPieces(door.port, door.tls, start, 7800, end, "a&").status;
    return status != 0 && status != 414;
  };
  for (const Door& door : doors) EXPECT_TRUE(ask(door)) << door.name;
  ResidentMemory before = run.memory();
  ASSERT_GT(before.now, 0);
  std::vector<std::future<void>> askers;
  for (const Door& door : doors)
    askers.push_back(std::async(std::launch::async, [&ask, &door] {
      for (int i = 0; i < 300; ++i) ASSERT_TRUE(ask(door)) << door.name;
    }));
  for (auto& a : askers) a.get();
  expectMemoryAsItWas(before, run.memory());
}

}  // namespace
}  // namespace zept::server::testing
