// Reads anybody may send, with a registered key or the app's fallback key: a search's keyword is
// a search bar's line, a list names a few channels, and reading clients never keep a reader's post
// waiting on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "RawConnections.h"
#include "ServerTestFixture.h"

namespace zept::server::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPosterAccount = "2010000004";

// A form request of its own, sent whole on a kept connection.
std::string formRequest(const std::string& target, const std::string& form) {
  return "POST " + target +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: " +
         std::to_string(form.size()) + "\r\n\r\n" + form;
}

class ReadBoundsTest : public ServerTest {
 protected:
  Json search(const std::string& keyword) {
    return postJSON("/Search/Search.aspx", {{"keys", kFallbackKey}, {"std", kStd}},
                    {{"keyword", keyword}, {"max_id", "0"}});
  }
};

TEST_F(ReadBoundsTest, AKeywordIsASearchBarsLineOfAtMostOneKilobyte) {
  struct Case {
    const char* what;
    std::string keyword;
    bool taken;
  };
  std::string han;
  for (int i = 0; i < 341; ++i) han += "奶";  // 1,023 bytes
  const std::vector<Case> cases = {
      {"1,024 letters", std::string(1024, 'x'), true},
      {"1,025 letters", std::string(1025, 'x'), false},
      {"341 Chinese characters", han, true},
      {"342 Chinese characters", han + "奶", false},
      {"900 KB", std::string(900 << 10, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json reply = search(c.keyword);
    EXPECT_EQ(c.taken, reply.value("ResultBoolean", !c.taken));
    if (c.taken) {
      EXPECT_TRUE(reply["statuses"].empty());
    } else {
      EXPECT_EQ("搜索关键词过长，请缩短后再试", reply.value("ResultMsg", ""));
      EXPECT_FALSE(reply.contains("statuses"));
    }
  }
  // A keyword of the demo still finds what it found.
  EXPECT_FALSE(search("奶粉")["statuses"].empty());
}

// A list of channels (or suggestion groups, or adverts) names a few dozen: 256 ids are taken,
// one more is refused before any is looked up, whichever reading endpoint it goes to.
TEST_F(ReadBoundsTest, AListOfIdsNamesAtMostTwoHundredAndFiftySix) {
  auto ids = [](int count, const char* separator) {
    std::string out = "1";
    for (int i = 1; i < count; ++i) out += separator + std::to_string(i % 30 + 1);
    return out;
  };
  struct Case {
    const char* path;
    const char* name;
    const char* separator;
  };
  for (const Case& c : {Case{"/Channels/Feed.aspx", "channel_ids", "-"},
                        Case{"/Channels/CountInfo.aspx", "channel_ids", ","},
                        Case{"/Unread/CheckUpdate.aspx", "channel_ids", ","},
                        Case{"/Unread/CheckUpdate.aspx", "channel_ids", "-"},
                        Case{"/Channels/GetSuggestions.aspx", "suggestid", ","},
                        Case{"/AD/AD_Show.aspx", "id", ","}}) {
    SCOPED_TRACE(std::string(c.path) + " " + c.separator);
    Json taken = postJSON(c.path, {{"keys", kFallbackKey}, {"std", kStd}},
                          {{c.name, ids(256, c.separator)}});
    // An answer of the endpoint's own: a list, or an envelope that says nothing of the list.
    EXPECT_TRUE(taken.is_array() ||
                taken.value("ResultMsg", "").find("参数过长") == std::string::npos)
        << taken.dump().substr(0, 200);
    Json refused = postJSON(c.path, {{"keys", kFallbackKey}, {"std", kStd}},
                            {{c.name, ids(257, c.separator)}});
    EXPECT_EQ(false, refused["ResultBoolean"]);
    EXPECT_EQ("参数过长: " + std::string(c.name), refused["ResultMsg"]);
  }
}

// The reported probe: a bound reader's posts timed while clients send one request after another,
// first a cheap read (the service's message), then searches (with a registered key or the
// fallback key, with keywords of the longest line taken or longer).  The clients go on until the
// posts are answered, or for ten seconds at most.  Beside cheap reads a post waits only for the
// machine's cores; beside searches it must not wait much longer.
TEST_F(ReadBoundsTest, APostWaitsNoLongerBesideClientsSearchingThanBesideCheapReads) {
  const std::string key = registerClient();
  ASSERT_EQ(true, postJSON("/Accounts/Bind.aspx", {{"keys", key}, {"std", kStd}},
                           {{"uid", kPosterAccount}, {"token", "T"}})["ResultBoolean"]);
  KeptConnection poster(server.port());
  int posted = 0;
  auto post = [&] {
    const std::string form =
        query({{"u_id", kPosterAccount}, {"content", "第" + std::to_string(++posted) + "条"}});
    auto start = Clock::now();
    std::string body;
    EXPECT_EQ(
        200,
        poster.send(formRequest("/Operates/StatusesUpdate.aspx?std=2.0&keys=" + key, form), &body));
    EXPECT_NE(std::string::npos, body.find("\"ResultBoolean\":true")) << body;
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  // The mean time of five posts while `clients` clients send the request back to back.
  auto postsBeside = [&](int clients, const std::string& request) {
    std::atomic<bool> sending{true};
    std::atomic<int> started{0};
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    std::vector<std::thread> senders;
    for (int i = 0; i < clients; ++i) {
      senders.emplace_back([&] {
        KeptConnection connection(server.port());
        for (bool first = true; sending && Clock::now() < deadline; first = false) {
          EXPECT_EQ(200, connection.send(request));
          if (first) ++started;
        }
      });
    }
    while (started < clients && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    double mean = 0;
    for (int i = 0; i < 5; ++i) mean += post() / 5;
    sending = false;
    for (auto& t : senders) t.join();
    return mean;
  };
  post();

  auto searching = [&](const std::string& keys, size_t keyword) {
    return formRequest("/Search/Search.aspx?std=2.0&keys=" + keys,
                       query({{"keyword", std::string(keyword, 'x')}, {"max_id", "0"}}));
  };
  std::string manyChannels = "1";
  for (int i = 0; i < 100000; ++i) manyChannels += ",1";
  struct Case {
    const char* what;
    int clients;
    std::string key;
    std::string request;
  };
  const std::vector<Case> cases = {
      {"20 clients, 1 KB keywords", 20, key, searching(key, 1024)},
      {"20 clients, 64 KB keywords", 20, key, searching(key, 64 * 1024)},
      {"3 clients of the fallback key, 256 KB keywords", 3, kFallbackKey,
       searching(kFallbackKey, 256 * 1024)},
      {"3 clients of the fallback key, counts of 100,001 channels", 3, kFallbackKey,
       formRequest("/Channels/CountInfo.aspx?std=2.0&keys=" + std::string(kFallbackKey),
                   "channel_ids=" + manyChannels)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double cheap = postsBeside(c.clients, "GET /Notice/GetIAD.aspx?std=2.0&keys=" + c.key +
                                                    " HTTP/1.1\r\nHost: a\r\n\r\n");
    const double beside = postsBeside(c.clients, c.request);
    std::printf("%s: a post %.2f ms beside cheap reads, %.2f ms beside these\n", c.what,
                cheap * 1000, beside * 1000);
    // Within twice on a quiet machine (bench/server/stranger_use.py measures it).  Here the
    // margin is wide, for a machine of few cores busy with other tests: a write held behind the
    // searches would wait for as long as they go on (seconds), far past it.
    EXPECT_LT(beside, 4 * cheap + 0.5);
  }
}

}  // namespace
}  // namespace zept::server::testing
