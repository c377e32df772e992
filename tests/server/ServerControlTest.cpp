// Scripting (fail, delay, silence, given replies), the request log, the log host's uploads, the
// app's cipher, and the server run as a process.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RawConnections.h"
#include "ServerProcess.h"
#include "ServerTestFixture.h"
#include "server/PlatformServer.h"
#include "server/ServerCipher.h"

namespace zept::server::testing {
namespace {

using namespace std::chrono_literals;

class ServerControlTest : public ServerTest {};

TEST_F(ServerControlTest, ScriptedRepliesApplyForTheirCountThenTheNormalReplyReturns) {
  const std::string path = "/Accounts/Register.aspx";
  server.script("/accounts/REGISTER.aspx", EndpointScript::failWith(503, "busy").forRequests(2));
  server.script(path, EndpointScript::replyWith("{\"ResultBoolean\":\"NO\"}").forRequests(1));
  for (int i = 0; i < 2; ++i) {
    auto r = post(path, {{"std", kStd}}, {{"imsi", "9"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(503, r->status);
    EXPECT_EQ("busy", r->body);
  }
  auto given = post(path, {{"std", kStd}}, {{"imsi", "9"}});
  ASSERT_TRUE(given);
  EXPECT_EQ("{\"ResultBoolean\":\"NO\"}", given->body);
  EXPECT_EQ(true, postJSON(path, {{"std", kStd}}, {{"imsi", "9"}})["ResultBoolean"]);
  EXPECT_EQ(1u, server.clients().size()) << "scripted replies register nobody";

  // "*" covers every path without a script of its own, until cleared.
  server.script("*", EndpointScript::failWith(500));
  server.script("/lookup", EndpointScript::replyWith("[]", 200, "text/plain"));
  auto any = get("/Channels/Channel.aspx");
  ASSERT_TRUE(any);
  EXPECT_EQ(500, any->status);
  EXPECT_EQ("[]", get("/lookup")->body);
  server.clearScripts();
  EXPECT_EQ(1, getJSON("/lookup", {{"id", "586471234"}})["resultCount"]);
  auto statuses = server.requests(path);
  ASSERT_EQ(4u, statuses.size());
  EXPECT_EQ(503, statuses[0].status);
  EXPECT_EQ(200, statuses[3].status);
}

// The whole reply to a GET as it comes off the connection.
std::string rawGet(int port, const std::string& target) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return {};
  }
  std::string request =
      "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  EXPECT_EQ(write(fd, request.data(), request.size()), ssize_t(request.size()));
  std::string reply;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) reply.append(buf, size_t(n));
  close(fd);
  return reply;
}

TEST_F(ServerControlTest, AChosenPathAnswersAsToAClientOverItsLimit) {
  server.script("/Channels/Channel.aspx", EndpointScript::overLimit());
  std::string reply =
      rawGet(server.port(), "/Channels/Channel.aspx?std=2.0&keys=" + std::string(kFallbackKey) +
                                "&channel_id=101");
  ASSERT_EQ(reply.rfind("HTTP/1.1 40302 ", 0), 0u) << reply;
  EXPECT_NE(reply.find("Content-Type: application/json; charset=utf-8\r\n"), std::string::npos);
  Json body = Json::parse(reply.substr(reply.find("\r\n\r\n") + 4));
  EXPECT_EQ(body["ResultBoolean"], false);
  EXPECT_EQ(body["ResultCode"], 40302);
  EXPECT_EQ(body["ResultMsg"], EndpointScript::kOverLimitMessage);
  EXPECT_EQ(server.requests("/Channels/Channel.aspx").back().status, 40302);
  // Other paths answer as ever.
  EXPECT_EQ(rawGet(server.port(), "/lookup?id=586471234").rfind("HTTP/1.1 200 ", 0), 0u);
}

TEST_F(ServerControlTest, DelayedRepliesComeAfterTheDelay) {
  server.script("/lookup", EndpointScript::delayed(300ms).forRequests(1));
  auto start = std::chrono::steady_clock::now();
  auto r = get("/lookup", {{"id", "586471234"}});
  auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(r);
  EXPECT_EQ(200, r->status);
  EXPECT_EQ(1, Json::parse(r->body)["resultCount"]);
  EXPECT_GE(elapsed, 300ms);
  // A failure can be delayed too.
  server.script("/lookup", EndpointScript::failWith(502).after(100ms));
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(502, get("/lookup")->status);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
}

TEST_F(ServerControlTest, ASamplePicturesDelayEndsAtItsBound) {
  httplib::Client c("127.0.0.1", server.port());
  c.set_read_timeout(30, 0);
  auto start = std::chrono::steady_clock::now();
  auto r = c.Get("/img/sample/late.png?delay=86400000");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, ContentService::kMaxSampleDelay + 10s);
}

TEST_F(ServerControlTest, SilentEndpointsHoldTheConnectionUntilReleasedThenDropIt) {
  server.script("/Accounts/Login.aspx", EndpointScript::goSilent());
  auto pending = std::async(std::launch::async, [&] {
    httplib::Client c("127.0.0.1", server.port());
    c.set_read_timeout(60);
    return c.Get("/Accounts/Login.aspx?std=2.0");
  });
  ASSERT_TRUE(server.waitForRequests("/accounts/login.aspx", 1));
  // Other endpoints keep answering meanwhile.
  EXPECT_EQ(200, get("/lookup", {{"id", "1"}})->status);
  EXPECT_EQ(std::future_status::timeout, pending.wait_for(200ms));
  server.releaseSilent();
  ASSERT_EQ(std::future_status::ready, pending.wait_for(20s));
  auto r = pending.get();
  EXPECT_FALSE(r) << "the connection closes without a reply";
  EXPECT_EQ(0, server.requests("/Accounts/Login.aspx")[0].status);

  // Stopping the server ends a silent wait too.
  auto second = std::async(std::launch::async, [&] {
    httplib::Client c("127.0.0.1", server.port());
    c.set_read_timeout(60);
    return c.Get("/Accounts/Login.aspx?std=2.0");
  });
  ASSERT_TRUE(server.waitForRequests("/accounts/login.aspx", 2));
  server.stop();
  ASSERT_EQ(std::future_status::ready, second.wait_for(20s));
  EXPECT_FALSE(second.get());
}

// A release that comes once the request is in the log counts for it, though its reply has not
// reached its wait yet (here it waits out a delay first): the silent one is dropped, the paced
// one sends its rest.
TEST_F(ServerControlTest, AReleaseAfterTheRequestIsLoggedCountsThoughItsReplyWaitsLater) {
  auto fetch = [&](const std::string& target) {
    return std::async(std::launch::async, [this, target] {
      httplib::Client c("127.0.0.1", server.port());
      c.set_read_timeout(60);
      return c.Get(target);
    });
  };
  server.script("/Accounts/Login.aspx", EndpointScript::goSilent().after(500ms).forRequests(1));
  auto silent = fetch("/Accounts/Login.aspx?std=2.0");
  ASSERT_TRUE(server.waitForRequests("/accounts/login.aspx", 1));
  server.releaseSilent();
  ASSERT_EQ(std::future_status::ready, silent.wait_for(20s));
  EXPECT_FALSE(silent.get()) << "the connection closes without a reply";

  server.script("/lookup", EndpointScript::paced(2).after(500ms).forRequests(1));
  auto paced = fetch("/lookup?id=586471234");
  ASSERT_TRUE(server.waitForRequests("/lookup", 1));
  server.releaseSilent();
  ASSERT_EQ(std::future_status::ready, paced.wait_for(20s));
  auto r = paced.get();
  ASSERT_TRUE(r);
  EXPECT_EQ(1, Json::parse(r->body)["resultCount"]);
}

TEST_F(ServerControlTest, TheRequestLogRecordsQueryFormHeadersFilesAndStatus) {
  std::string key = registerClient();
  server.clearRequests();
  httplib::Headers headers = {{"User-Agent", "ZeptMobileAgent_iphone"}};
  auto r = client->Post(("/Channels/Channel.aspx?keys=" + key + "&std=2.0").c_str(), headers,
                        "page=2&since_id=10040&channel_id=101&temp_id=10041",
                        "application/x-www-form-urlencoded");
  ASSERT_TRUE(r);
  auto log = server.requests();
  ASSERT_EQ(1u, log.size());
  const RecordedRequest& rec = log[0];
  EXPECT_EQ("POST", rec.method);
  EXPECT_EQ("/Channels/Channel.aspx", rec.path);
  EXPECT_EQ("keys=" + key + "&std=2.0", rec.query);
  EXPECT_TRUE(rec.hasQueryParam("keys"));
  EXPECT_FALSE(rec.hasFormParam("keys"));
  EXPECT_TRUE(rec.hasFormParam("page"));
  EXPECT_FALSE(rec.hasQueryParam("page"));
  EXPECT_EQ("10040", rec.paramOr("since_id"));
  // A form is kept as its fields, not its text as well.
  EXPECT_EQ(
      rec.formParams,
      (Pairs{{"page", "2"}, {"since_id", "10040"}, {"channel_id", "101"}, {"temp_id", "10041"}}));
  EXPECT_EQ("", rec.body);
  EXPECT_EQ("ZeptMobileAgent_iphone", rec.header("user-agent"));
  EXPECT_EQ(200, rec.status);
  // A POST reads its parameters from the form like a GET from its query.
  Json page = Json::parse(r->body);
  ASSERT_FALSE(page["statuses"].empty());
  for (auto& st : page["statuses"]) EXPECT_LE(st["eid"].get<int64_t>(), 10040);

  // Multipart forms: text fields become form parameters, files are kept whole.
  httplib::MultipartFormDataItems items = {
      {"keys", key, "", ""},
      {"appId", "1000001", "", ""},
      {"std", "2.0", "", ""},
      {"log", cipherText("[{\"Key\":\"K\"}]"), "log", "txt"},
  };
  auto up = client->Post("/upLoad.aspx", items);
  ASSERT_TRUE(up);
  Json reply = Json::parse(up->body);
  EXPECT_EQ(true, reply["Result"]);
  EXPECT_EQ("/upLoad.aspx", reply["Request"]);
  auto upload = server.requests("/upload.aspx").at(0);
  EXPECT_EQ("1000001", upload.paramOr("appId"));
  ASSERT_NE(nullptr, upload.file("log"));
  EXPECT_EQ("log", upload.file("log")->filename);
  EXPECT_EQ("txt", upload.file("log")->contentType);
  auto uploads = server.logUploads();
  ASSERT_EQ(1u, uploads.size());
  EXPECT_EQ("[{\"Key\":\"K\"}]", uploads[0].file);
}

TEST_F(ServerControlTest, TheLogHostDeciphersFeedbackAndUsageSections) {
  std::string report = "{\"content\":\"Signal 11 was raised.\\n崩溃\",\"usermsg\":\"\"}";
  Json fb = postJSON("/feedback.aspx",
                     {{"keys", kFallbackKey}, {"std", kStd}, {"type", "1"}, {"appid", "1000001"}},
                     {{"body", cipherText(report)}});
  EXPECT_EQ(true, fb["ResultBoolean"]);
  EXPECT_EQ("感谢您的反馈", fb["ResultMsg"]);

  // A section goes out as a URL-encoded form; a long one is far beyond 8 KB.
  std::string actions = "[";
  for (int i = 0; i < 400; ++i)
    actions += "{\"aType\":\"101,37\",\"cTime\":\"2013-06-14 10:00:00\"},";
  actions.back() = ']';
  Json section = postJSON("/post.aspx", {},
                          {{"key", "KEY1"},
                           {"std", kStd},
                           {"Conn", "2"},
                           {"Id", cipherText("2010000007")},
                           {"Actionlogs", cipherText(actions)}});
  EXPECT_EQ(true, section["Result"]);
  EXPECT_EQ("/post.aspx", section["Request"]);
  httplib::MultipartFormDataItems incomplete = {{"std", "2.0", "", ""}};
  Json refused = Json::parse(client->Post("/post.aspx", incomplete)->body);
  EXPECT_EQ(false, refused["Result"]);
  EXPECT_EQ("缺少参数: Actionlogs", refused["Error"]);

  auto uploads = server.logUploads();
  ASSERT_EQ(2u, uploads.size());
  EXPECT_EQ("/feedback.aspx", uploads[0].path);
  EXPECT_EQ(report, uploads[0].field("body"));
  EXPECT_EQ("1", uploads[0].field("type"));
  EXPECT_EQ("2010000007", uploads[1].field("Id"));
  EXPECT_EQ(actions, uploads[1].field("Actionlogs"));
  // The log keeps the first bytes of a form's fields only; the upload itself was read whole.
  auto logged = server.requests("/post.aspx");
  size_t kept = 0;
  for (const auto& [name, value] : logged[0].formParams) kept += name.size() + value.size();
  EXPECT_EQ(ContentServer::kLoggedBodyBytes, kept);
  EXPECT_EQ("", logged[0].body);
  EXPECT_GT(logged[0].bodySize, 16000u);
  EXPECT_EQ("KEY1", uploads[1].field("key"));
}

// Anybody may send the log host feedback and usage logs, as often as they like: it keeps the
// newest thousand, each field its first 64 KB (cut where a character begins).
TEST_F(ServerControlTest, TheLogHostKeepsTheNewestThousandUploadsOfAtMostSixtyFourKilobytes) {
  KeptConnection c(server.port());
  auto feedback = [](const std::string& body) {
    const std::string form = "type=1&body=" + body;
    return "POST /feedback.aspx?std=2.0 HTTP/1.1\r\nHost: a\r\nContent-Type: "
           "application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(form.size()) + "\r\n\r\n" + form;
  };
  std::string big = "x";
  for (int i = 0; i < 30000; ++i) big += "%E5%B4%A9";  // 崩, 90,001 bytes in all
  ASSERT_EQ(200, c.send(feedback(big)));
  for (int i = 0; i < 1100; ++i) ASSERT_EQ(200, c.send(feedback("n" + std::to_string(i)))) << i;
  auto uploads = server.logUploads();
  ASSERT_EQ(1000u, uploads.size());
  EXPECT_EQ("n100", uploads.front().field("body"));
  EXPECT_EQ("n1099", uploads.back().field("body"));
  // The long one, while it was kept.
  KeptConnection again(server.port());
  ASSERT_EQ(200, again.send(feedback(big)));
  const std::string kept = server.logUploads().back().field("body");
  EXPECT_EQ(1u + 21845 * 3, kept.size());
  EXPECT_EQ(0u, kept.rfind("x崩崩", 0));
}

// A log file over 64 KB went to the spool folder and was kept empty, answered as taken: the app
// then dropped its log.  It is kept whole, read from its file while a write holds the lock reads
// share; one over the bound is refused, saying so, and nothing of it is kept.
TEST_F(ServerControlTest, AnUploadedLogIsKeptWholeOrRefusedNeverInPart) {
  std::string sections = "[";
  while (sections.size() < 200 * 1024)
    sections += "{\"sId\":\"s\",\"actions\":[{\"aType\":\"37\",\"desc\":\"频道列表\"}]},";
  sections.back() = ']';
  struct Case {
    const char* what;
    std::string uploaded;
    std::string kept;  // what logUploads() holds of it; none when it is refused
    bool taken;
  };
  const std::string plain(300 * 1024, 'p');
  const std::string atTheBound(ContentService::kLongestLogFile, 'b');
  const std::vector<Case> cases = {
      {"a 200 KB log, enciphered", cipherText(sections), sections, true},
      {"a 300 KB log that does not decipher", plain, plain, true},
      {"a log of 4 MB as uploaded", atTheBound, atTheBound, true},
      {"a log a byte over 4 MB", atTheBound + "b", "", false},
  };
  std::promise<void> sent;
  std::future<void> letGo = sent.get_future();
  std::promise<void> held;
  auto holder = std::async(std::launch::async, [&] {
    server.whileLocked([&] {
      held.set_value();
      letGo.wait_for(std::chrono::seconds(30));
    });
  });
  held.get_future().wait();
  httplib::Client c("127.0.0.1", server.port());
  c.set_read_timeout(5);
  std::vector<Json> replies;
  for (const Case& k : cases) {
    httplib::MultipartFormDataItems upload = {{"keys", kFallbackKey, "", ""},
                                              {"appId", "1000001", "", ""},
                                              {"std", kStd, "", ""},
                                              {"log", k.uploaded, "log", "txt"}};
    auto r = c.Post("/upLoad.aspx", upload);
    replies.push_back(r ? Json::parse(r->body, nullptr, false) : Json());
  }
  sent.set_value();
  holder.get();
  std::vector<LogUpload> uploads = server.logUploads();
  size_t next = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(replies[i].is_object()) << "no answer while the lock was held";
    EXPECT_EQ(k.taken, replies[i].value("Result", !k.taken));
    if (!k.taken) {
      EXPECT_EQ(ContentService::kLogFileTooLong, replies[i].value("Error", ""));
      continue;
    }
    ASSERT_LT(next, uploads.size());
    EXPECT_EQ("1000001", uploads[next].field("appId"));
    EXPECT_EQ(k.kept.size(), uploads[next].file.size());
    EXPECT_TRUE(k.kept == uploads[next].file);
    ++next;
  }
  EXPECT_EQ(next, uploads.size());
  // Logs at the bound over and over: the oldest go, so that what is kept stays within its bound.
  for (int i = 0; i < 17; ++i) {
    httplib::MultipartFormDataItems upload = {{"std", kStd, "", ""},
                                              {"log", atTheBound, "log", "txt"}};
    auto r = c.Post("/upLoad.aspx", upload);
    ASSERT_TRUE(r && Json::parse(r->body, nullptr, false).value("Result", false)) << i;
  }
  uploads = server.logUploads();
  size_t kept = 0;
  for (const LogUpload& u : uploads) kept += u.file.size();
  EXPECT_LE(kept, ContentService::kMostLogBytes);
  EXPECT_EQ(ContentService::kMostLogBytes / ContentService::kLongestLogFile - 1, uploads.size());
  EXPECT_TRUE(atTheBound == uploads.back().file);
}

// The threads of this process, as the kernel counts them.
size_t threadCount() {
  size_t n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

TEST(ServerLoadTest, ConnectionsShareABoundedPoolOfThreadsAndStayOpenForMoreRequests) {
  ContentServer::Options options;
  options.connectionThreads = 4;
  ContentServer server(options);
  server.start();
  size_t before = threadCount();
  // One connection after another, each closed by the client: the threads stay as few.
  for (int i = 0; i < 300; ++i) {
    httplib::Client c("127.0.0.1", server.port());
    ASSERT_TRUE(c.Get("/lookup?id=1")) << i;
  }
  EXPECT_LE(threadCount(), before + 4);
  // Many requests on one kept connection, which the server offers for more than five.
  {
    httplib::Client kept("127.0.0.1", server.port());
    kept.set_keep_alive(true);
    for (int i = 0; i < 20; ++i) {
      auto r = kept.Get("/lookup?id=2");
      ASSERT_TRUE(r) << i;
      std::string keepAlive = r->get_header_value("Keep-Alive");
      auto max = keepAlive.find("max=");
      ASSERT_NE(max, std::string::npos) << keepAlive;
      if (i == 0) {
        EXPECT_GT(std::stoi(keepAlive.substr(max + 4)), 5) << keepAlive;
      }
    }
  }
  std::set<int> ports;
  for (auto& r : server.requests())
    if (r.query == "id=2") ports.insert(r.remotePort);
  EXPECT_EQ(ports.size(), 1u);
  // Silent replies hold their threads; the next connection waits for one to come free.
  server.script("/quiet", EndpointScript::goSilent());
  std::vector<std::future<bool>> quiet;
  for (int i = 0; i < 4; ++i)
    quiet.push_back(std::async(std::launch::async, [&] {
      httplib::Client c("127.0.0.1", server.port());
      return bool(c.Get("/quiet"));
    }));
  ASSERT_TRUE(server.waitForRequests("/quiet", 4));
  auto waiting = std::async(std::launch::async, [&] {
    httplib::Client c("127.0.0.1", server.port());
    auto r = c.Get("/lookup?id=3");
    return r && r->status == 200;
  });
  EXPECT_EQ(waiting.wait_for(300ms), std::future_status::timeout);
  server.releaseSilent();
  EXPECT_TRUE(waiting.get());
  for (auto& q : quiet) EXPECT_FALSE(q.get());
  EXPECT_LE(threadCount(), before + 4 + 5);  // the clients' own threads are gone by now
}

TEST(ServerLoadTest, ARequestIsAnsweredWhileThreeThousandIdleConnectionsAreOpen) {
  ContentServer server;
  server.start();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(server.port()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Connections that never send a byte, each taking a thread until its keep-alive time runs out.
  std::vector<int> idle;
  for (int i = 0; i < 3000; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0) << i;
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0) << i;
    idle.push_back(fd);
  }
  // A held reply is no idle connection: it keeps its thread and gets its answer.
  auto held = std::async(std::launch::async, [&] {
    httplib::Client c("127.0.0.1", server.port());
    c.set_read_timeout(30, 0);
    auto r = c.Get("/img/sample/held.png?delay=1500");
    return r && r->status == 200;
  });
  httplib::Client c("127.0.0.1", server.port());
  // Far below the minutes the idle connections would hold the threads for.
  c.set_connection_timeout(30, 0);
  c.set_read_timeout(30, 0);
  auto r = c.Get("/lookup?id=1");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_TRUE(held.get());
  for (int fd : idle) close(fd);
}

TEST(ServerLoadTest, TheRequestLogKeepsTheNewestRequests) {
  ContentServer::Options options;
  options.requestLogLimit = 3;
  ContentServer server(options);
  server.start();
  httplib::Client c("127.0.0.1", server.port());
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(c.Get("/lookup?id=" + std::to_string(i)));
  auto log = server.requests();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].query, "id=3");
  EXPECT_EQ(log[2].query, "id=5");
  EXPECT_EQ(log[2].status, 200);
  server.clearRequests();
  ASSERT_TRUE(c.Get("/lookup?id=6"));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].status, 200);
}

TEST(ServerCipherTest, MatchesTheAppsCipherAndPassesPlainTextThrough) {
  // Known answers of DES-ECB-PKCS7 under the app's key.
  EXPECT_EQ("NtOe9xj4OgWQ1lw7mRaLDQ==", cipherText("12345678"));
  EXPECT_EQ("4nvGlgPF2V0=", cipherText("母婴"));
  EXPECT_EQ("母婴", decipherText("4nvGlgPF2V0="));
  EXPECT_EQ("12345678", decipherText("NtOe9xj4\nOgWQ1lw7mRaLDQ=="));
  for (const char* plain : {"", "hello", "2010000007", "AAAA", "NtOe9xj4OgWQ1lw7mRaLDQ"})
    EXPECT_FALSE(decipherText(plain)) << plain;
  // Deciphered bytes count as text only when they are UTF-8 as the servers read it: no overlong
  // forms or surrogates.
  for (const char* bytes : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"})
    EXPECT_FALSE(decipherText(cipherText(bytes)));
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", md5Hex(""));
}

TEST(ServerProcessTest, PrintsItsPortServesAndEndsOnSIGTERM) {
  Process p = spawnServer({"--port", "0"});
  std::string first = readLine(p.out, std::chrono::seconds(30));
  ASSERT_EQ(0u, first.rfind("port ", 0)) << first;
  int port = std::stoi(first.substr(5));
  ASSERT_GT(port, 0);
  httplib::Client c("127.0.0.1", port);
  auto r = c.Get("/lookup?id=586471234");
  ASSERT_TRUE(r);
  EXPECT_EQ(1, Json::parse(r->body)["resultCount"]);
  kill(p.pid, SIGTERM);
  EXPECT_EQ(0, waitExit(p.pid));
  close(p.out);
}

TEST(ServerProcessTest, LimitedPathsAnswer40302) {
  Process p =
      spawnServer({"--port", "0", "--limit", "/lookup", "--limit", "/Channels/Channel.aspx"});
  std::string first = readLine(p.out, std::chrono::seconds(30));
  ASSERT_EQ(0u, first.rfind("port ", 0)) << first;
  int port = std::stoi(first.substr(5));
  for (const char* path : {"/lookup?id=586471234", "/channels/channel.aspx?std=2.0"}) {
    std::string reply = rawGet(port, path);
    EXPECT_EQ(reply.rfind("HTTP/1.1 40302 ", 0), 0u) << reply;
    EXPECT_NE(reply.find("\"ResultCode\":40302"), std::string::npos) << reply;
  }
  kill(p.pid, SIGTERM);
  EXPECT_EQ(0, waitExit(p.pid));
  close(p.out);
}

TEST(ServerProcessTest, BadArgumentsAndMissingDataEndWithAMessage) {
  for (std::vector<std::string> bad :
       {std::vector<std::string>{"--port", "http"}, {"--threads", "0"}, {"--log-size", "many"}}) {
    Process usage = spawnServer(bad);
    EXPECT_EQ(0u, readLine(usage.out, std::chrono::seconds(30)).rfind("usage:", 0)) << bad[0];
    EXPECT_EQ(2, waitExit(usage.pid));
    close(usage.out);
  }

  Process missing = spawnServer({"--data", "/nonexistent/zept-data"});
  std::string line = readLine(missing.out, std::chrono::seconds(30));
  EXPECT_NE(std::string::npos, line.find("users.json")) << line;
  EXPECT_EQ(1, waitExit(missing.pid));
  close(missing.out);
}

// --help says what each option does, on stdout, and ends well; every option it names is in
// the document on running the servers.
TEST(ServerProcessTest, HelpNamesEveryOptionAndEndsWell) {
  Process p = spawnServer({"--help"});
  EXPECT_EQ(0, waitExit(p.pid));
  const std::string help = readAll(p.out);
  close(p.out);
  EXPECT_EQ(0u, help.rfind("usage: ", 0)) << help;
  const std::string doc = [] {
    std::ifstream in(std::filesystem::path(ZEPT_BUNDLE_DIR) / ".." / "docs" / "running.md");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  ASSERT_FALSE(doc.empty());
  std::set<std::string> named;
  std::regex option("  (--[a-z-]+)");
  for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it)
    named.insert((*it)[1]);
  for (const char* expected :
       {"--port", "--data", "--clients", "--home", "--threads", "--log-size", "--max-body",
        "--advert-every", "--limit", "--platform", "--platform-port", "--platform-site-port",
        "--platform-host", "--help"})
    EXPECT_TRUE(named.count(expected)) << expected << " in\n" << help;
  for (const std::string& o : named) {
    const bool inDoc = doc.find("`" + o + " ") != std::string::npos ||
                       doc.find("`" + o + "`") != std::string::npos;
    EXPECT_TRUE(inDoc) << o << " is not in docs/running.md";
  }
}

// The addresses of the listening TCP sockets on the port, from the kernel's tables
// ("0100007F" is 127.0.0.1).
std::set<std::string> listeningAddresses(int port) {
  std::set<std::string> addresses;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::FILE* f = std::fopen(table, "r");
    if (!f) continue;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
      char local[128] = {}, remote[128] = {};
      unsigned state = 0;
      if (std::sscanf(line, " %*d: %127s %127s %x", local, remote, &state) != 3) continue;
      std::string address = local;
      size_t colon = address.rfind(':');
      if (state != 0x0A || colon == std::string::npos) continue;
      if (std::stoi(address.substr(colon + 1), nullptr, 16) == port)
        addresses.insert(address.substr(0, colon));
    }
    std::fclose(f);
  }
  return addresses;
}

// Two servers never share a port: a second run on a port the first listens on (the content
// server's, the platform's https or its site's) says so and ends, and the first answers on all
// three as before.
TEST(ServerProcessTest, ASecondServerOnAPortInUseRefusesToStartAndTheFirstAnswersOn) {
  const auto home =
      std::filesystem::temp_directory_path() / ("zept-port-in-use-" + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  Process first = spawnServer({"--port", "0", "--platform", (home / "first").string()});
  auto said = startedRun(first);
  ASSERT_TRUE(said.count("port") && said.count("platform port") &&
              said.count("platform site port") && said.count("platform authority"));
  for (const char* taken : {"port", "platform port", "platform site port"}) {
    SCOPED_TRACE(taken);
    auto portOf = [&](const char* which) {
      return std::string_view(which) == taken ? said[which] : std::string("0");
    };
    Process second = spawnServer(
        {"--port", portOf("port"), "--platform", (home / "second").string(), "--platform-port",
         portOf("platform port"), "--platform-site-port", portOf("platform site port")});
    StartOutcome outcome = startOutcome(second);
    if (outcome.started) {
      ADD_FAILURE() << "the second server started:\n" << outcome.said;
      ::kill(second.pid, SIGTERM);
      waitExit(second.pid);
    }
    ::close(second.out);
    EXPECT_NE(outcome.exitStatus, 0);
    EXPECT_NE(outcome.said.find("cannot listen on 127.0.0.1:" + said[taken] + ": in use"),
              std::string::npos)
        << outcome.said;
    // No ready line: a script waiting for "port N" never takes it for started.
    EXPECT_FALSE(outcome.said.starts_with("port ") ||
                 outcome.said.find("\nport ") != std::string::npos)
        << outcome.said;
  }
  // Every connection to the first's ports is the first's: its clients, its certificate.
  httplib::Client content("127.0.0.1", std::stoi(said["port"]));
  httplib::SSLClient api("127.0.0.1", std::stoi(said["platform port"]));
  api.set_ca_cert_path(said["platform authority"].c_str());
  api.enable_server_certificate_verification(true);
  httplib::Client site("127.0.0.1", std::stoi(said["platform site port"]));
  for (int i = 0; i < 10; ++i) {
    auto registered = content.Post("/Accounts/Register.aspx?std=2.0", "imsi=9",
                                   "application/x-www-form-urlencoded");
    ASSERT_TRUE(registered);
    const std::string key = Json::parse(registered->body).value("ResultObj", "");
    auto login = content.Get(("/Accounts/Login.aspx?std=2.0&keys=" + key).c_str());
    ASSERT_TRUE(login);
    EXPECT_EQ(Json::parse(login->body).value("ResultBoolean", false), true) << i;
    auto shown = api.Get("/2/users/show.json?uid=3100000001");
    ASSERT_TRUE(shown) << httplib::to_string(shown.error());
    EXPECT_EQ(shown->status, 403);
    auto page = site.Get("/prog/wapsite/sso/register.php");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
  }
  ::kill(first.pid, SIGTERM);
  EXPECT_EQ(0, waitExit(first.pid));
  ::close(first.out);
  std::filesystem::remove_all(home);
}

// Nor a folder: a second run over the content home or the platform's folder of a running one
// ends at its start, naming the folder, and leaves the first's state alone; once the first is
// killed (-9, so nothing of it let go by hand) the folders serve the next run.  One folder may be
// both the content home and the platform's.
TEST(ServerProcessTest, ASecondServerOverAFolderInUseRefusesToStartUntilTheFirstHasEnded) {
  const auto root =
      std::filesystem::temp_directory_path() / ("zept-folder-in-use-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  const std::string home = (root / "home").string(), platform = (root / "platform").string();
  Process first = spawnServer({"--port", "0", "--home", home, "--platform", platform});
  auto said = startedRun(first);
  ASSERT_TRUE(said.count("port") && said.count("platform port"));
  const std::string other = (root / "other").string();
  struct Case {
    const char* name;
    std::string home, platform, named;
  };
  const Case cases[] = {{"the content home", home, other + "-platform", home},
                        {"the platform's folder", other + "-home", platform, platform}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Process second = spawnServer({"--port", "0", "--home", c.home, "--platform", c.platform});
    StartOutcome outcome = startOutcome(second);
    if (outcome.started) {
      ADD_FAILURE() << "the second server started:\n" << outcome.said;
      ::kill(second.pid, SIGTERM);
      waitExit(second.pid);
    }
    ::close(second.out);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_NE(outcome.said.find("the folder " + c.named + " is in use by another server"),
              std::string::npos)
        << outcome.said;
  }
  // The first kept its writes: an account registered on it is there after the refused starts
  // and a restart.
  httplib::Client site("127.0.0.1", std::stoi(said["platform site port"]));
  auto made = site.Post("/prog/wapsite/sso/register.php",
                        "email=kept%40zept.example&password=secret12&backURL=x",
                        "application/x-www-form-urlencoded");
  ASSERT_TRUE(made);
  ASSERT_NE(made->body.find("注册成功"), std::string::npos) << made->body;
  ::kill(first.pid, SIGKILL);
  waitExit(first.pid);
  ::close(first.out);

  Process again = spawnServer({"--port", "0", "--home", home, "--platform", platform});
  auto saidAgain = startedRun(again);
  ASSERT_TRUE(saidAgain.count("platform site port"));
  httplib::Client siteAgain("127.0.0.1", std::stoi(saidAgain["platform site port"]));
  auto taken = siteAgain.Post("/prog/wapsite/sso/register.php",
                              "email=kept%40zept.example&password=secret12&backURL=x",
                              "application/x-www-form-urlencoded");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->body.find("注册成功"), std::string::npos) << "the account was lost";
  ::kill(again.pid, SIGTERM);
  EXPECT_EQ(0, waitExit(again.pid));
  ::close(again.out);

  Process shared = spawnServer({"--port", "0", "--home", other, "--platform", other});
  StartOutcome sharedOutcome = startOutcome(shared);
  EXPECT_TRUE(sharedOutcome.started) << sharedOutcome.said;
  if (sharedOutcome.started) {
    ::kill(shared.pid, SIGTERM);
    EXPECT_EQ(0, waitExit(shared.pid));
  }
  ::close(shared.out);
  std::filesystem::remove_all(root);
}

// A folder whose hold cannot be taken (its lock file's name taken by a folder or a symbolic link)
// would let a second server in: the run is refused at its start, naming the file and why, says
// no ready line, and writes nothing there (the platform's certificates neither).
TEST(ServerProcessTest, AFolderWhoseHoldCannotBeTakenIsRefusedAtTheStart) {
  const auto root =
      std::filesystem::temp_directory_path() / ("zept-unheld-" + std::to_string(getpid()));
  struct Case {
    const char* name;
    const char* folder;  // "home" or "platform"
    const char* lock;
    std::function<void(const std::filesystem::path& lock)> spoil;
    const char* why;
  };
  const auto aFolder = [](const std::filesystem::path& lock) {
    std::filesystem::create_directories(lock);
  };
  const auto aLink = [&](const std::filesystem::path& lock) {
    std::ofstream(root / "elsewhere") << "";
    std::filesystem::create_symlink(root / "elsewhere", lock);
  };
  const Case cases[] = {
      {"the home's lock a folder", "home", "writes.lock", aFolder, "it is a folder"},
      {"the home's lock a symbolic link", "home", "writes.lock", aLink, "it is a symbolic link"},
      {"the platform's lock a folder", "platform", "state.lock", aFolder, "it is a folder"},
      {"the platform's lock a symbolic link", "platform", "state.lock", aLink,
       "it is a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(root);
    const auto folder = root / c.folder;
    std::filesystem::create_directories(folder);
    c.spoil(folder / c.lock);
    Process p = spawnServer({"--port", "0", "--home", (root / "home").string(), "--platform",
                             (root / "platform").string()});
    StartOutcome outcome = startOutcome(p);
    if (outcome.started) {
      ADD_FAILURE() << "it started:\n" << outcome.said;
      ::kill(p.pid, SIGTERM);
      waitExit(p.pid);
    }
    ::close(p.out);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_NE(outcome.said.find("cannot hold " + (folder / c.lock).string() + " (" + c.why + ")"),
              std::string::npos)
        << outcome.said;
    EXPECT_NE(outcome.said.find("the folder is refused"), std::string::npos) << outcome.said;
    std::set<std::string> there;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      there.insert(entry.path().filename().string());
    EXPECT_EQ(there, std::set<std::string>{c.lock});
  }
  std::filesystem::remove_all(root);
}

// The services hold their folders themselves, however they are started: a second service over
// a folder a first one holds is refused in the same process too.
TEST(ServerProcessTest, AServiceOverAFolderAnotherHoldsIsRefusedWhereItOpensTheFiles) {
  const auto root =
      std::filesystem::temp_directory_path() / ("zept-held-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  auto refusal = [](const std::function<void()>& start) -> std::string {
    try {
      start();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "started";
  };
  ContentServer::Options content;
  content.homeDir = root / "home";
  content.clientsFile = root / "home" / "clients.json";
  ContentServer first(content);
  EXPECT_NE(refusal([&] {
              ContentServer second(content);
            }).find("the folder " + content.homeDir.string() + " is in use by another server"),
            std::string::npos);
  PlatformServer::Options platform;
  platform.homeDir = root / "platform";
  PlatformServer firstPlatform(platform);
  EXPECT_NE(refusal([&] {
              PlatformServer second(platform);
            }).find("the folder " + platform.homeDir.string() + " is in use by another server"),
            std::string::npos);
  std::filesystem::remove_all(root);
}

TEST(ServerProcessTest, ServesThePlatformBesideTheContentOnLoopbackOnlyAndExpiresTokensOnUSR1) {
  auto home =
      std::filesystem::temp_directory_path() / ("zept-platform-run-" + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  Process p = spawnServer({"--port", "0", "--platform", (home / "platform").string()});
  std::map<std::string, std::string> said;
  for (int i = 0; i < 6; ++i) {
    std::string line = readLine(p.out, std::chrono::seconds(30));
    for (const char* what : {"port", "platform port", "platform site port", "platform authority",
                             "platform account"}) {
      if (line.rfind(std::string(what) + " ", 0) == 0) said[what] = line.substr(strlen(what) + 1);
    }
  }
  ASSERT_TRUE(said.count("port") && said.count("platform port") &&
              said.count("platform site port") && said.count("platform authority"));
  EXPECT_EQ("reader@zept.example reader-pass", said["platform account"]);
  EXPECT_EQ((home / "platform" / "authority.pem").string(), said["platform authority"]);
  // What the platform keeps is its owner's alone, its certificates too.
  for (const char* file :
       {"authority-key.pem", "authority.pem", "platform.pem", "platform-key.pem", ""}) {
    struct stat kept {};
    ASSERT_EQ(0, ::stat((home / "platform" / file).c_str(), &kept)) << file;
    EXPECT_EQ(*file ? 0600u : 0700u, kept.st_mode & 0777) << file;
  }

  for (const char* which : {"port", "platform port", "platform site port"}) {
    int port = std::stoi(said[which]);
    EXPECT_EQ(std::set<std::string>{"0100007F"}, listeningAddresses(port)) << which;
  }

  // The site's plain-http listener serves the registration page alone: the sign-in, the token
  // exchange and the API are refused there, so no password, code or token travels in the clear.
  const std::string redirect = "http://www.zept.example/callback.aspx";
  const httplib::Params signInForm = {{"client_id", "2718093456"},
                                      {"redirect_uri", redirect},
                                      {"userId", "reader@zept.example"},
                                      {"passwd", "reader-pass"}};
  const std::string exchangeTarget =
      "/oauth2/access_token?client_id=2718093456&client_secret="
      "5e1f0a9c3b7d2468ace013579bdf2468&grant_type=authorization_code&"
      "redirect_uri=http%3A%2F%2Fwww.zept.example%2Fcallback.aspx&code=";
  httplib::Client site("127.0.0.1", std::stoi(said["platform site port"]));
  auto page = site.Get("/prog/wapsite/sso/register.php?backURL=http%3A%2F%2Fm.ziza.example%2F");
  ASSERT_TRUE(page);
  EXPECT_EQ(200, page->status);
  struct Refused {
    const char* what;
    std::function<httplib::Result()> send;
  };
  for (const Refused& refused : std::vector<Refused>{
           {"sign-in", [&] { return site.Post("/oauth2/authorize", signInForm); }},
           {"sign-in page", [&] { return site.Get("/oauth2/authorize?client_id=2718093456"); }},
           {"token", [&] { return site.Post(exchangeTarget + "x", "", "text/plain"); }},
           {"api", [&] { return site.Get("/2/users/show.json?uid=3100000001&access_token=x"); }},
           {"avatar", [&] { return site.Get("/avatar/3100000001.png"); }}}) {
    auto result = refused.send();
    ASSERT_TRUE(result) << refused.what;
    EXPECT_EQ(403, result->status) << refused.what;
  }

  // Over https, checked against the run's authority: a login, then its token ends.
  httplib::SSLClient api("127.0.0.1", std::stoi(said["platform port"]));
  api.set_ca_cert_path(said["platform authority"].c_str());
  api.enable_server_certificate_verification(true);
  auto signIn = api.Post("/oauth2/authorize", signInForm);
  ASSERT_TRUE(signIn);
  ASSERT_EQ(302, signIn->status);
  std::string code = signIn->get_header_value("Location").substr(redirect.size() + 6);
  auto exchange = api.Post(exchangeTarget + code, "", "text/plain");
  ASSERT_TRUE(exchange);
  std::string token = Json::parse(exchange->body).value("access_token", "");
  ASSERT_FALSE(token.empty()) << exchange->body;
  std::string show = "/2/users/show.json?uid=3100000001&access_token=" + token;
  ASSERT_EQ(200, api.Get(show)->status);
  // A client of the content server bound with the token posts as the reader.
  httplib::Client content("127.0.0.1", std::stoi(said["port"]));
  std::string client;
  auto write = [&](const std::string& path, Params form) {
    auto r = content.Post((path + "?" + query({{"keys", client}, {"std", kStd}})).c_str(),
                          query(form), "application/x-www-form-urlencoded");
    return r ? Json::parse(r->body) : Json();
  };
  client = write("/Accounts/Register.aspx", {{"imsi", "9"}})["ResultObj"];
  ASSERT_EQ(
      write("/Accounts/Bind.aspx", {{"uid", "3100000001"}, {"token", token}})["ResultBoolean"],
      true);
  ASSERT_EQ(write("/Operates/StatusesUpdate.aspx", {{"content", "信号之前"}})["ResultBoolean"],
            true);
  kill(p.pid, SIGUSR1);
  EXPECT_EQ("platform: 1 tokens expired", readLine(p.out, std::chrono::seconds(30)));
  EXPECT_EQ(21327, Json::parse(api.Get(show)->body).value("error_code", 0));
  // The token's end ends the client's writes: it is told to bind again, and nothing is posted.
  Json refused = write("/Operates/StatusesUpdate.aspx", {{"content", "信号之后"}});
  EXPECT_EQ(refused["ResultCode"], 21332) << refused.dump();
  Json wall = Json::parse(
      content.Get(("/Channels/Channel.aspx?channel_id=2&max_id=0&std=2.0&keys=" + client).c_str())
          ->body);
  EXPECT_NE(wall.dump().find("信号之前"), std::string::npos);
  EXPECT_EQ(wall.dump().find("信号之后"), std::string::npos);

  kill(p.pid, SIGTERM);
  EXPECT_EQ(0, waitExit(p.pid));
  close(p.out);
  std::filesystem::remove_all(home);
}

// One account has one avatar: the content server's "/avatar/<id>.png" and the platform's are one
// picture, for a demo author (whose comments the lists show through either server) as for a
// reader of the platform, and a second run of the program serves the same bytes again.
TEST(ServerProcessTest, AnAccountsAvatarIsOnePictureOnBothServersAndInEveryRun) {
  const std::vector<std::string> accounts = {"2010000007", "2010000001", "3100000001"};
  std::map<std::string, std::string> firstRun;
  for (int run = 0; run < 2; ++run) {
    auto home = std::filesystem::temp_directory_path() /
                ("zept-avatar-run-" + std::to_string(getpid()) + "-" + std::to_string(run));
    std::filesystem::remove_all(home);
    Process p = spawnServer({"--port", "0", "--platform", (home / "platform").string()});
    auto said = startedRun(p);
    ASSERT_TRUE(said.count("port") && said.count("platform port")) << run;
    httplib::Client content("127.0.0.1", std::stoi(said["port"]));
    httplib::SSLClient api("127.0.0.1", std::stoi(said["platform port"]));
    api.set_ca_cert_path(said["platform authority"].c_str());
    api.enable_server_certificate_verification(true);
    for (const auto& id : accounts) {
      const std::string path = "/avatar/" + id + ".png";
      auto own = content.Get(path.c_str());
      auto platform = api.Get(path.c_str());
      ASSERT_TRUE(own && platform) << path;
      ASSERT_EQ(200, own->status) << path;
      ASSERT_EQ(200, platform->status) << path;
      EXPECT_TRUE(own->body == platform->body) << path << " differs between the servers";
      if (run == 0)
        firstRun[id] = own->body;
      else
        EXPECT_TRUE(own->body == firstRun[id]) << path << " differs between the runs";
    }
    kill(p.pid, SIGTERM);
    EXPECT_EQ(0, waitExit(p.pid));
    close(p.out);
    std::filesystem::remove_all(home);
  }
}

// A comment, like, favourite and the follow at binding, written through the content server of a
// run and answered by its platform, are all there again after the run is killed (-9) and
// started again on the same homes.
TEST(ServerProcessTest, WhatAReaderDidInTheRunsOneWorldIsBackAfterAKill) {
  auto home =
      std::filesystem::temp_directory_path() / ("zept-one-world-run-" + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  const std::vector<std::string> args = {"--port",     "0",
                                         "--home",     (home / "content").string(),
                                         "--clients",  (home / "clients.json").string(),
                                         "--platform", (home / "platform").string()};
  const std::string status = "3589120000010038";
  std::string key, token;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run ? "after the kill" : "first run");
    Process p = spawnServer(args);
    auto said = startedRun(p);
    ASSERT_TRUE(said.count("port") && said.count("platform port") &&
                said.count("platform authority"));
    httplib::Client content("127.0.0.1", std::stoi(said["port"]));
    httplib::SSLClient platform("127.0.0.1", std::stoi(said["platform port"]));
    platform.set_ca_cert_path(said["platform authority"].c_str());
    platform.enable_server_certificate_verification(true);
    auto write = [&](const std::string& path, Params form) {
      auto r = content.Post((path + "?" + query({{"keys", key}, {"std", kStd}})).c_str(),
                            query(form), "application/x-www-form-urlencoded");
      return r ? Json::parse(r->body) : Json();
    };
    auto ask = [&](const std::string& path) {
      auto r = platform.Get((path + "&access_token=" + token).c_str());
      return r ? Json::parse(r->body) : Json();
    };
    auto signInAs = [&](const std::string& login, const std::string& password) {
      return platform.Post(
          "/oauth2/authorize",
          httplib::Params{{"client_id", "2718093456"},
                          {"redirect_uri", "http://www.zept.example/callback.aspx"},
                          {"userId", login},
                          {"passwd", password}});
    };
    if (run == 0) {
      key = write("/Accounts/Register.aspx", {{"imsi", "9"}})["ResultObj"];
      auto signIn = signInAs("reader@zept.example", "reader-pass");
      ASSERT_TRUE(signIn);
      ASSERT_EQ(302, signIn->status);
      std::string location = signIn->get_header_value("Location");
      auto exchange = platform.Post(
          "/oauth2/access_token?client_id=2718093456&client_secret="
          "5e1f0a9c3b7d2468ace013579bdf2468&grant_type=authorization_code&"
          "redirect_uri=http%3A%2F%2Fwww.zept.example%2Fcallback.aspx&code=" +
              location.substr(location.find("code=") + 5),
          "", "text/plain");
      ASSERT_TRUE(exchange);
      token = Json::parse(exchange->body).value("access_token", "");
      ASSERT_FALSE(token.empty()) << exchange->body;
      EXPECT_EQ(
          write("/Accounts/Bind.aspx", {{"uid", "3100000001"}, {"token", token}})["ResultBoolean"],
          true);
      EXPECT_EQ(write("/Operates/StatusesComment.aspx",
                      {{"blog_id", status}, {"content", "杀不掉的评论"}})["text"],
                "杀不掉的评论");
      EXPECT_EQ(write("/Operates/Like.aspx", {{"blog_id", status}})["ResultBoolean"], true);
      EXPECT_EQ(write("/Operates/FavoritesCreate.aspx", {{"blog_id", status}})["ResultBoolean"],
                true);
      EXPECT_EQ(write("/Accounts/AttentionI.aspx", {})["ResultBoolean"], true);
      // A registration on the platform's site, answered just before the kill.
      httplib::Client site("127.0.0.1", std::stoi(said["platform site port"]));
      auto registered =
          site.Post("/prog/wapsite/sso/register.php",
                    httplib::Params{{"email", "killed@zept.example"}, {"password", "killed-pass"}});
      ASSERT_TRUE(registered);
      ASSERT_NE(registered->body.find("注册成功"), std::string::npos);
    } else {
      auto signIn = signInAs("killed@zept.example", "killed-pass");
      ASSERT_TRUE(signIn);
      EXPECT_EQ(302, signIn->status);
    }
    Json comments = ask("/2/comments/show.json?id=" + status);
    ASSERT_FALSE(comments["comments"].empty()) << comments.dump();
    EXPECT_EQ(comments["comments"][0]["text"], "杀不掉的评论");
    Json shown = ask("/2/statuses/show.json?id=" + status);
    EXPECT_EQ(shown["comments_count"], comments["total_number"]);
    EXPECT_EQ(shown["likes_count"], 145);
    EXPECT_EQ(shown["favorited"], true);
    EXPECT_EQ(ask("/2/friendships/show.json?target_id=3100000004")["source"]["following"], true);
    kill(p.pid, run ? SIGTERM : SIGKILL);
    waitExit(p.pid);
    close(p.out);
  }
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace zept::server::testing
