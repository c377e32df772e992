// A token's end ends the writes made with it: with the platform beside the content server (as
// zept-server --platform serves them), a client whose binding's token the platform no longer
// takes (every token expired, as kill -USR1 does; revoked; expired; past its lifetime) is told
// to bind again (21332) on every write, nothing of the write is kept, and the platform
// publishes nothing, until it binds with a good token again.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PlatformTestFixture.h"
#include "ServerTestFixture.h"
#include "server/PlatformServer.h"

namespace zept::server::testing {
namespace {

constexpr int64_t kTokenReader = 3100000001;
constexpr const char* kTokenCommented = "3589120000010038";  // channel 101

class BindingTokenTest : public ::testing::Test {
 protected:
  // Both servers, one world, the content server asking the platform about tokens; the platform's
  // tokens live `lifetime` seconds (the demo's day for 0).
  void start(int lifetime) {
    platformClient.reset();
    contentClient.reset();
    platform.reset();
    content = std::make_unique<ContentServer>();
    content->start();
    auto files =
        testsupport::TestCertificateAuthority::issueServerCertificate({"api.ziza.example"});
    PlatformServer::Options options;
    options.certificateFile = files.certificatePath;
    options.keyFile = files.keyPath;
    if (lifetime > 0) {
      nlohmann::json data = nlohmann::json::parse(platformtest::textOf(options.dataFile));
      data["tokenLifetime"] = lifetime;
      std::ofstream(folder.path / "platform.json") << data.dump();
      options.dataFile = folder.path / "platform.json";
    }
    platform = std::make_unique<PlatformServer>(options);
    platform->shareWorldWith(*content);
    content->checkBindingsWith([p = platform.get()](int64_t user, const std::string& token) {
      return p->tokenBelongsTo(user, token);
    });
    platformClient = std::make_unique<httplib::SSLClient>("127.0.0.1", platform->start());
    platformClient->set_ca_cert_path(
        testsupport::TestCertificateAuthority::shared().caCertificatePath.c_str());
    platformClient->enable_server_certificate_verification(true);
    contentClient = std::make_unique<httplib::Client>("127.0.0.1", content->port());
  }
  void TearDown() override {
    if (content) content->checkBindingsWith(nullptr);
    platformClient.reset();
    platform.reset();
    contentClient.reset();
    content.reset();
  }

  Json call(const std::string& path, Params form) {
    std::string target = path + "?" + query({{"keys", key}, {"std", kStd}});
    auto r = contentClient->Post(target.c_str(), query(form), "application/x-www-form-urlencoded");
    if (!r || r->status != 200) {
      ADD_FAILURE() << path << ": " << (r ? r->status : -1);
      return Json();
    }
    return Json::parse(r->body);
  }
  bool bind(const std::string& token) {
    return call("/Accounts/Bind.aspx", {{"uid", std::to_string(kTokenReader)}, {"token", token}})
        .value("ResultBoolean", false);
  }
  // The texts of the reader's timeline on the platform, as a token of the moment reads it.
  std::vector<std::string> platformTimeline() {
    auto r = platformClient->Get(("/2/statuses/user_timeline.json?count=100&access_token=" +
                                  platform->issueToken(kTokenReader))
                                     .c_str());
    std::vector<std::string> texts;
    if (!r) return texts;
    const nlohmann::json timeline = nlohmann::json::parse(r->body);
    for (auto& s : timeline["statuses"]) texts.push_back(s["text"]);
    return texts;
  }
  bool timelineHolds(const std::string& text) {
    for (const std::string& shown : platformTimeline())
      if (shown == text) return true;
    return false;
  }

  platformtest::TestFolder folder;
  std::unique_ptr<ContentServer> content;
  std::unique_ptr<PlatformServer> platform;
  std::unique_ptr<httplib::Client> contentClient;
  std::unique_ptr<httplib::SSLClient> platformClient;
  std::string key;
};

TEST_F(BindingTokenTest, AWriteAfterItsTokenEndedIsToldToBindAgainAndReachesNoOne) {
  struct End {
    const char* what;
    int lifetime;
    std::function<void(PlatformServer&, const std::string& token)> end;
  };
  const std::vector<End> ends = {
      {"every token expired (kill -USR1)", 0,
       [](PlatformServer& p, const std::string&) { p.expireAllTokens(); }},
      {"the token revoked", 0, [](PlatformServer& p, const std::string& t) { p.revokeToken(t); }},
      {"the token expired", 0, [](PlatformServer& p, const std::string& t) { p.expireToken(t); }},
      {"the token past its lifetime", 2,
       [](PlatformServer& p, const std::string& t) {
         for (int i = 0; i < 300 && p.tokenBelongsTo(kTokenReader, t); ++i)
           std::this_thread::sleep_for(std::chrono::milliseconds(10));
       }},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(end.what);
    start(end.lifetime);
    key = call("/Accounts/Register.aspx", {{"imsi", "9"}})["ResultObj"];
    const std::string token = platform->issueToken(kTokenReader);
    ASSERT_TRUE(bind(token));
    Json before = call("/Operates/StatusesUpdate.aspx", {{"content", "结束之前"}});
    ASSERT_EQ(before["ResultBoolean"], true) << before.dump();
    const std::string mine = std::to_string(before["ResultObj"].value("id", int64_t{0}));
    ASSERT_TRUE(timelineHolds("结束之前"));

    end.end(*platform, token);
    struct Write {
      const char* path;
      Params form;
    };
    for (const Write& w : {Write{"/Operates/StatusesUpdate.aspx", {{"content", "结束之后"}}},
                           Write{"/Operates/StatusesUpdate.aspx",
                                 {{"content", "结束之后"}, {"u_id", std::to_string(kTokenReader)}}},
                           Write{"/Operates/StatusesComment.aspx",
                                 {{"blog_id", kTokenCommented}, {"content", "结束之后"}}},
                           Write{"/Operates/StatusesRepost.aspx",
                                 {{"blog_id", kTokenCommented}, {"content", "结束之后"}}},
                           Write{"/Operates/Like.aspx", {{"blog_id", kTokenCommented}}},
                           Write{"/Operates/FavoritesCreate.aspx", {{"blog_id", kTokenCommented}}},
                           Write{"/Operates/StatusesDestroy.aspx", {{"blog_id", mine}}},
                           Write{"/Accounts/AttentionI.aspx", {}}}) {
      Json refused = call(w.path, w.form);
      EXPECT_EQ(refused["ResultBoolean"], false) << w.path << " " << refused.dump();
      EXPECT_EQ(refused["ResultCode"], 21332) << w.path;
    }
    // Nothing of them was kept nor published; the post before is still there.
    EXPECT_EQ(content->postedStatuses().size(), 1u);
    EXPECT_TRUE(timelineHolds("结束之前"));
    EXPECT_FALSE(timelineHolds("结束之后"));
    EXPECT_FALSE(platform->follows(kTokenReader, 3100000004));

    // Bound again with a good token, the client writes again.
    ASSERT_TRUE(bind(platform->issueToken(kTokenReader)));
    EXPECT_EQ(call("/Operates/StatusesUpdate.aspx", {{"content", "重新绑定之后"}})["ResultBoolean"],
              true);
    EXPECT_TRUE(timelineHolds("重新绑定之后"));
  }
}

TEST_F(BindingTokenTest, WithoutThePlatformBesideItTheContentServerTakesTheBindingAlone) {
  start(0);
  content->checkBindingsWith(nullptr);
  key = call("/Accounts/Register.aspx", {{"imsi", "9"}})["ResultObj"];
  ASSERT_TRUE(bind("a-token-no-platform-knows"));
  EXPECT_EQ(call("/Operates/StatusesUpdate.aspx", {{"content", "独自一台"}})["ResultBoolean"],
            true);
}

}  // namespace
}  // namespace zept::server::testing
