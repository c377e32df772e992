// The local microblog platform over https: the OAuth2 login page and token exchange, the token
// errors of the REST methods, and the demo accounts' timelines, comments and friendships.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "server/DemoData.h"
#include "server/PlatformServer.h"
#include "support/TestHTTPServer.h"

namespace {

using Json = nlohmann::json;
using zept::server::formatPlatformTime;
using zept::server::PlatformServer;
using zept::server::PostedStatus;

constexpr const char* kClient = "2718093456";
constexpr const char* kSecret = "5e1f0a9c3b7d2468ace013579bdf2468";
constexpr const char* kRedirect = "http://www.zept.example/callback.aspx";
constexpr int64_t kPlatformReader = 3100000001;
constexpr int64_t kEditor = 3100000002;
constexpr int64_t kOfficial = 3100000004;

class PlatformServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto files =
        testsupport::TestCertificateAuthority::issueServerCertificate({"api.ziza.example"});
    options.certificateFile = files.certificatePath;
    options.keyFile = files.keyPath;
    startServer();
  }
  // A new server over the options (a restart, when one ran before).
  void startServer() {
    client.reset();
    server.reset();
    server = std::make_unique<PlatformServer>(options);
    port = server->start();
    client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    // The certificate is checked against the test authority.
    client->set_ca_cert_path(
        testsupport::TestCertificateAuthority::shared().caCertificatePath.c_str());
    client->enable_server_certificate_verification(true);
  }

  httplib::Result login(const std::string& user, const std::string& password,
                        const std::string& redirect = kRedirect) {
    return client->Post("/oauth2/authorize", httplib::Params{{"client_id", kClient},
                                                             {"redirect_uri", redirect},
                                                             {"userId", user},
                                                             {"passwd", password}});
  }
  httplib::Result exchange(const std::string& code, const std::string& secret = kSecret) {
    return client->Post("/oauth2/access_token?client_id=" + std::string(kClient) +
                            "&client_secret=" + secret +
                            "&grant_type=authorization_code&redirect_uri=http%3A%2F%2Fwww.zept."
                            "example%2Fcallback.aspx&code=" +
                            code,
                        "", "application/x-www-form-urlencoded");
  }
  Json get(const std::string& target, int expectedStatus = 200) {
    auto res = client->Get(target.c_str());
    EXPECT_TRUE(res);
    if (!res) return {};
    EXPECT_EQ(res->status, expectedStatus) << target << " " << res->body;
    return Json::parse(res->body);
  }
  Json post(const std::string& path, const httplib::Params& form, int expectedStatus = 200) {
    auto res = client->Post(path.c_str(), form);
    EXPECT_TRUE(res);
    if (!res) return {};
    EXPECT_EQ(res->status, expectedStatus) << path << " " << res->body;
    return Json::parse(res->body);
  }

  // The token a sign-in through the form buys, or empty.
  std::string signIn(const std::string& user, const std::string& password) {
    auto res = login(user, password);
    if (!res || res->status != 302) return {};
    std::string location = res->get_header_value("Location");
    auto token = exchange(location.substr(location.find("code=") + 5));
    if (!token || token->status != 200) return {};
    return Json::parse(token->body).value("access_token", "");
  }

  PlatformServer::Options options;
  std::unique_ptr<PlatformServer> server;
  std::unique_ptr<httplib::SSLClient> client;
  int port = 0;
};

TEST_F(PlatformServerTest, ALoginGivesACodeThatBuysOneTokenOfThatAccount) {
  auto page = client->Get(
      "/oauth2/authorize?client_id=2718093456&response_type=code"
      "&redirect_uri=http%3A%2F%2Fwww.zept.example%2Fcallback.aspx&display=mobile");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("id=\"userId\""), std::string::npos);
  EXPECT_NE(page->body.find("error_code=21330"), std::string::npos);

  auto wrong = login("reader@zept.example", "nope");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 200);
  EXPECT_NE(wrong->body.find("帐号或密码错误"), std::string::npos);

  auto ok = login("reader@zept.example", "reader-pass");
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->status, 302);
  std::string location = ok->get_header_value("Location");
  ASSERT_EQ(location.rfind(std::string(kRedirect) + "?code=", 0), 0u);
  std::string code = location.substr(location.find("code=") + 5);

  EXPECT_EQ(Json::parse(exchange(code, "wrong-secret")->body)["error_code"], 21324);
  auto token = exchange(code);
  ASSERT_EQ(token->status, 200);
  Json reply = Json::parse(token->body);
  EXPECT_EQ(reply["uid"], std::to_string(kPlatformReader));
  EXPECT_EQ(reply["expires_in"], 86400);
  EXPECT_EQ(reply["remind_in"], "86400");
  // Spent.
  EXPECT_EQ(Json::parse(exchange(code)->body)["error_code"], 21325);

  Json me = get("/2/users/show.json?access_token=" + reply["access_token"].get<std::string>());
  EXPECT_EQ(me["id"], kPlatformReader);
  EXPECT_EQ(me["screen_name"], "阅读者小周");

  // Another app's address never gets a code.
  EXPECT_EQ(login("reader@zept.example", "reader-pass", "http://elsewhere.example/")->status, 400);
}

TEST_F(PlatformServerTest, TheRestMethodsNeedAValidToken) {
  EXPECT_EQ(get("/2/statuses/mentions.json", 403)["error_code"], 21301);
  EXPECT_EQ(get("/2/statuses/mentions.json?access_token=made-up", 400)["error_code"], 21332);
  std::string token = server->issueToken(kPlatformReader);
  server->expireToken(token);
  EXPECT_EQ(get("/2/statuses/mentions.json?access_token=" + token, 400)["error_code"], 21327);
  std::string other = server->issueToken(kPlatformReader);
  server->revokeToken(other);
  EXPECT_EQ(get("/2/statuses/mentions.json?access_token=" + other, 400)["error_code"], 21332);
  EXPECT_EQ(
      Json::parse(client->Get("/2/statuses/destroy.json?id=1&access_token=x")->body)["error_code"],
      10021);
}

TEST_F(PlatformServerTest, TheLinkedNewsStatusHasCommentAndRepostPagesForTheDetailView) {
  // The content server's status with the article link, as a bound reader's detail view asks
  // for its first comment and repost pages.
  const std::string t = "access_token=" + server->issueToken(kPlatformReader);
  Json comments = get("/2/comments/show.json?id=3589120000010038&max_id=0&count=20&" + t);
  ASSERT_EQ(comments["comments"].size(), 2u);
  EXPECT_EQ(comments["comments"][0]["user"]["screen_name"], "行业编辑部");
  Json reposts = get("/2/statuses/repost_timeline.json?id=3589120000010038&max_id=0&count=20&" + t);
  ASSERT_EQ(reposts["reposts"].size(), 3u);
  EXPECT_EQ(reposts["reposts"][0]["retweeted_status"]["id"], 3589120000010038);
  EXPECT_EQ(reposts["next_cursor"], 0);
  EXPECT_EQ(reposts["total_number"], 3);
  // Pages of two, newest first: the cursor is the max_id of the next page.
  Json page1 = get("/2/statuses/repost_timeline.json?id=3589120000010038&max_id=0&count=2&" + t);
  ASSERT_EQ(page1["reposts"].size(), 2u);
  EXPECT_GT(page1["reposts"][0]["id"], page1["reposts"][1]["id"]);
  EXPECT_EQ(page1["total_number"], 3);
  Json cursor = page1["next_cursor"];
  ASSERT_TRUE(cursor.is_number_integer());
  EXPECT_LT(cursor, page1["reposts"][1]["id"]);
  EXPECT_EQ(reposts["reposts"][2]["id"], cursor);
  Json page2 =
      get("/2/statuses/repost_timeline.json?id=3589120000010038&count=2&max_id=" + cursor.dump() +
          "&" + t);
  ASSERT_EQ(page2["reposts"].size(), 1u);
  EXPECT_EQ(page2["reposts"][0]["id"], cursor);
  EXPECT_EQ(page2["next_cursor"], 0);
  Json shown = get("/2/statuses/show.json?id=3589120000010038&" + t);
  EXPECT_EQ(shown["comments_count"], 2);
  EXPECT_EQ(shown["reposts_count"], 3);
}

TEST_F(PlatformServerTest, TimelinesCommentsAndFriendshipsFollowTheDemoData) {
  const std::string t = "access_token=" + server->issueToken(kPlatformReader);
  Json friends = get("/2/statuses/friends_timeline.json?count=3&" + t);
  ASSERT_EQ(friends["statuses"].size(), 3u);
  EXPECT_GT(friends["statuses"][0]["id"].get<int64_t>(),
            friends["statuses"][1]["id"].get<int64_t>());
  Json older = get("/2/statuses/friends_timeline.json?count=20&max_id=3600000000000002&" + t);
  for (auto& s : older["statuses"]) EXPECT_LE(s["id"].get<int64_t>(), 3600000000000002);

  Json mine = get("/2/statuses/user_timeline.json?page=1&count=1&" + t);
  EXPECT_EQ(mine["total_number"], 2);
  ASSERT_EQ(mine["statuses"].size(), 1u);
  EXPECT_EQ(mine["statuses"][0]["retweeted_status"]["id"], 3600000000000001);
  EXPECT_EQ(get("/2/statuses/mentions.json?" + t)["statuses"].size(), 1u);
  EXPECT_EQ(get("/2/comments/to_me.json?" + t)["comments"].size(), 2u);
  EXPECT_EQ(get("/2/comments/show.json?id=3600000000000003&" + t)["comments"].size(), 2u);
  EXPECT_EQ(get("/2/statuses/show.json?id=42&" + t, 400)["error_code"], 20101);

  Json relation = get("/2/friendships/show.json?source_id=3100000001&target_id=3100000002&" + t);
  EXPECT_EQ(relation["source"]["following"], true);
  EXPECT_EQ(relation["target"]["followed_by"], true);
  EXPECT_EQ(
      post("/2/friendships/create.json",
           {{"access_token", t.substr(13)}, {"screen_name", "行业编辑部"}}, 400)["error_code"],
      20506);
  post("/2/friendships/destroy.json", {{"access_token", t.substr(13)}, {"uid", "3100000002"}});
  EXPECT_FALSE(server->follows(kPlatformReader, kEditor));
  EXPECT_EQ(get("/2/friendships/friends.json?" + t)["users"].size(), 1u);

  // Only the author deletes a status; a deleted one is gone from every list.
  EXPECT_EQ(post("/2/statuses/destroy.json",
                 {{"access_token", t.substr(13)}, {"id", "3600000000000002"}}, 400)["error_code"],
            20112);
  post("/2/statuses/destroy.json", {{"access_token", t.substr(13)}, {"id", "3600000000000003"}});
  EXPECT_EQ(get("/2/statuses/user_timeline.json?" + t)["total_number"], 1);

  Json unread = get("/2/remind/unread_count.json?uid=3100000001&" + t);
  EXPECT_EQ(unread["mention_status"], 1);
  post("/2/remind/set_count.json", {{"access_token", t.substr(13)}, {"type", "mention_status"}});
  EXPECT_EQ(get("/2/remind/unread_count.json?" + t)["mention_status"], 0);
}

}  // namespace

namespace {

TEST_F(PlatformServerTest, TheContentServersAuthorsAreAccountsWithTheirStatusesAndCanBeFollowed) {
  std::string token = server->issueToken(kPlatformReader);
  constexpr int64_t kAuthor = 2010000003;  // "贝乐宝官方" of users.json
  Json user = get("/2/users/show.json?access_token=" + token + "&uid=2010000003");
  EXPECT_EQ(user["screen_name"], "贝乐宝官方");
  EXPECT_EQ(user["location"], "广东 广州");
  EXPECT_EQ(user["verified"], true);
  EXPECT_EQ(user["followers_count"], 125033);
  // The same account by name, and its two statuses of statuses.json, newest first.
  EXPECT_EQ(get("/2/users/show.json?access_token=" + token +
                "&screen_name=%E8%B4%9D%E4%B9%90%E5%AE%9D%E5%AE%98%E6%96%B9")["id"],
            kAuthor);
  Json timeline = get("/2/statuses/user_timeline.json?access_token=" + token +
                      "&uid=2010000003&count=20&page=1");
  ASSERT_EQ(timeline["statuses"].size(), 2u);
  EXPECT_NE(timeline["statuses"][0]["text"].get<std::string>().find("智能工厂"), std::string::npos);
  EXPECT_EQ(timeline["statuses"][0]["user"]["id"], kAuthor);
  EXPECT_TRUE(get("/2/statuses/user_timeline.json?access_token=" + token +
                  "&uid=2010000003&count=20&page=2")["statuses"]
                  .empty());

  Json followed =
      post("/2/friendships/create.json", {{"access_token", token}, {"screen_name", "贝乐宝官方"}});
  EXPECT_EQ(followed["id"], kAuthor);
  EXPECT_EQ(followed["followers_count"], 125034);
  EXPECT_TRUE(server->follows(kPlatformReader, kAuthor));
  Json relation = get("/2/friendships/show.json?access_token=" + token + "&target_id=2010000003");
  EXPECT_EQ(relation["source"]["following"], true);
  EXPECT_EQ(relation["target"]["followed_by"], true);
}

TEST_F(PlatformServerTest, APostOfTheContentServerIsPublishedWithTheTimeItWasPostedAt) {
  // A post written before a restart comes back from the content server's journal: the platform
  // shows it at the time it was written, not at the time it was published again.
  constexpr int64_t kWritten = 1371000000;
  server->publishPostsOf([] {
    PostedStatus posted;
    posted.uid = std::to_string(kPlatformReader);
    posted.content = "重启前写的";
    posted.id = 3589120000099999;
    posted.time = kWritten;
    return std::vector<PostedStatus>{posted};
  });
  std::string token = server->issueToken(kPlatformReader);
  Json mine = get("/2/statuses/user_timeline.json?count=1&access_token=" + token);
  ASSERT_EQ(mine["statuses"].size(), 1u);
  EXPECT_EQ(mine["statuses"][0]["text"], "重启前写的");
  EXPECT_EQ(mine["statuses"][0]["created_at"], formatPlatformTime(kWritten));
}

TEST_F(PlatformServerTest, TheMobileSiteAnswersTheRegistrationPageWithItsWayBack) {
  auto page = client->Get(
      "/prog/wapsite/sso/register.php?backURL=http%3A%2F%2Fm.ziza.example%2F&backTitle=%D0%C2"
      "%C0%CB%CE%A2%B2%A9&vt=4&revalid=2&ns=1&type=m");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("注册紫扎微博"), std::string::npos);
  EXPECT_NE(page->body.find("href=\"http://m.ziza.example/\""), std::string::npos);
}

TEST_F(PlatformServerTest, TheRegistrationFormMakesAnAccountThatSignsInOrSaysWhatIsWrong) {
  auto site = std::make_unique<httplib::Client>("127.0.0.1", server->startSite());
  auto submit = [&](const std::string& email, const std::string& password) {
    auto res = site->Post(
        "/prog/wapsite/sso/register.php",
        httplib::Params{
            {"email", email}, {"password", password}, {"backURL", "http://m.ziza.example/"}});
    EXPECT_TRUE(res);
    return res ? res->body : std::string();
  };
  struct Refused {
    const char* email;
    const char* password;
    const char* says;
  };
  for (const Refused& c : {Refused{"no-at-sign", "secret-1", "请输入正确的邮箱地址"},
                           Refused{"@zept.example", "secret-1", "请输入正确的邮箱地址"},
                           Refused{"new@zept.example", "short", "密码至少6位"},
                           Refused{"reader@zept.example", "secret-1", "该邮箱已注册"}}) {
    std::string page = submit(c.email, c.password);
    EXPECT_NE(page.find(c.says), std::string::npos) << c.email;
    // The page again, with its way back and the typed address kept; the password to type again.
    EXPECT_NE(page.find("value=\"http://m.ziza.example/\""), std::string::npos) << c.email;
    EXPECT_NE(page.find("name=\"email\" type=\"email\" value=\"" + std::string(c.email) + "\""),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("value=\"" + std::string(c.password)), std::string::npos) << page;
    EXPECT_EQ(login(c.email, c.password)->status, 200) << c.email;
  }

  // What comes back of a hostile address is text, not markup.
  std::string hostile = submit("\"><script>x</script>@zept.example", "secret-1");
  EXPECT_EQ(hostile.find("<script>"), std::string::npos) << hostile;
  EXPECT_NE(hostile.find("value=\"&quot;&gt;&lt;script&gt;"), std::string::npos) << hostile;

  std::string done = submit("newcomer@zept.example", "secret-1");
  EXPECT_NE(done.find("注册成功"), std::string::npos) << done;
  EXPECT_NE(done.find("href=\"http://m.ziza.example/\""), std::string::npos);
  // The new account signs in on the https site and has a profile of its own.
  auto signedIn = login("newcomer@zept.example", "secret-1");
  ASSERT_TRUE(signedIn);
  ASSERT_EQ(signedIn->status, 302);
  std::string location = signedIn->get_header_value("Location");
  auto token = exchange(location.substr(location.find("code=") + 5));
  ASSERT_TRUE(token);
  Json granted = Json::parse(token->body);
  Json me = get("/2/users/show.json?uid=" + granted.value("uid", "") +
                "&access_token=" + granted.value("access_token", ""));
  EXPECT_EQ(me.value("screen_name", ""), "newcomer");
  EXPECT_NE(submit("newcomer@zept.example", "secret-2").find("该邮箱已注册"), std::string::npos);
}

TEST_F(PlatformServerTest, AServerStartedAgainOnTheSameHomeKnowsItsTokensAccountsAndFollows) {
  const auto home = std::filesystem::temp_directory_path() /
                    ("platform-home-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(home);
  options.homeDir = home;
  startServer();
  const std::string token = signIn("reader@zept.example", "reader-pass");
  ASSERT_FALSE(token.empty());
  const std::string me = "access_token=" + token;
  // The reader follows the official account, leaves the editor, and registers another.
  ASSERT_EQ(post("/2/friendships/create.json",
                 {{"access_token", token}, {"uid", std::to_string(kOfficial)}})["id"],
            kOfficial);
  ASSERT_EQ(post("/2/friendships/destroy.json",
                 {{"access_token", token}, {"uid", std::to_string(kEditor)}})["id"],
            kEditor);
  auto site = std::make_unique<httplib::Client>("127.0.0.1", server->startSite());
  ASSERT_TRUE(
      site->Post("/prog/wapsite/sso/register.php",
                 httplib::Params{{"email", "kept@zept.example"}, {"password", "kept-pass"}}));
  const std::string ended = server->issueToken(kEditor);
  server->expireToken(ended);

  startServer();
  EXPECT_EQ(get("/2/users/show.json?" + me)["id"], kPlatformReader);
  EXPECT_TRUE(server->follows(kPlatformReader, kOfficial));
  EXPECT_FALSE(server->follows(kPlatformReader, kEditor));
  EXPECT_EQ(get("/2/users/show.json?access_token=" + ended, 400)["error_code"], 21327);
  EXPECT_FALSE(signIn("kept@zept.example", "kept-pass").empty());
  EXPECT_TRUE(signIn("kept@zept.example", "wrong-pass").empty());
  // The password is kept only as a hash, in a file of its owner's alone.
  std::ifstream in(home / "state.json");
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept.find("kept-pass"), std::string::npos);
  EXPECT_NE(kept.find("kept@zept.example"), std::string::npos);
  EXPECT_EQ(
      std::filesystem::status(home / "state.json").permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Every token expired (the run's signal) stays expired after a restart.
  EXPECT_EQ(server->expireAllTokens(), 2);  // the reader's and the new account's
  startServer();
  EXPECT_EQ(get("/2/users/show.json?" + me, 400)["error_code"], 21327);

  // A state that does not read is set aside, and the platform starts from its demo data.
  {
    std::ofstream damaged(home / "state.json", std::ios::trunc);
    damaged << "{\"tokens\": [{\"token\": 12";
  }
  startServer();
  EXPECT_EQ(get("/2/users/show.json?" + me, 400)["error_code"], 21332);
  EXPECT_TRUE(std::filesystem::exists(home / "state.json.damaged"));
  EXPECT_FALSE(server->follows(kPlatformReader, kOfficial));
  EXPECT_TRUE(server->follows(kPlatformReader, kEditor));
  client.reset();
  server.reset();
  std::filesystem::remove_all(home);
}

}  // namespace
