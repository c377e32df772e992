// The local microblog platform over https: the OAuth2 login page and token exchange, the token
// errors of the REST methods, and the demo accounts' timelines, comments and friendships.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "PlatformTestFixture.h"
#include "server/DemoData.h"
#include "server/PlatformServer.h"
#include "server/ServerRequest.h"
#include "support/TestHTTPServer.h"

namespace {

using platformtest::kEditor;
using platformtest::kOfficial;
using platformtest::kPlatformReader;
using platformtest::kRedirect;
using platformtest::kSecret;
using platformtest::PlatformServerTest;
using platformtest::TestFolder;
using platformtest::textOf;
using zept::server::formatPlatformTime;
using zept::server::PlatformServer;
using zept::server::PostedStatus;
using Json = nlohmann::json;

// The authorize page, a wrong and a right password, then the code's exchange with a wrong and a
// right secret. A second exchange of the same code is refused, and a redirect address other than
// the registered one is refused.
TEST_F(PlatformServerTest, ALoginGivesACodeThatBuysOneTokenOfThatAccount) {
  auto page = client->Get(
      "/oauth2/authorize?client_id=2718093456&response_type=code"
      "&redirect_uri=http%3A%2F%2Fwww.zept.example%2Fcallback.aspx&display=mobile");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("id=\"userId\""), std::string::npos);
  // Besides the userId field, the page must carry the text error_code=21330. The test checks only
  // that the text is present, not where it is used.
  EXPECT_NE(page->body.find("error_code=21330"), std::string::npos);

  // A wrong password is not an HTTP error: the reply is the same 200 page again, with the error
  // message written into it.
  auto wrong = login("reader@zept.example", "nope");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 200);
  EXPECT_NE(wrong->body.find("帐号或密码错误"), std::string::npos);

  auto ok = login("reader@zept.example", "reader-pass");
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->status, 302);
  std::string location = ok->get_header_value("Location");
  // rfind with start position 0 matches only at the beginning, so this asserts that Location
  // starts with the registered redirect followed by "?code=".
  ASSERT_EQ(location.rfind(std::string(kRedirect) + "?code=", 0), 0u);
  // Everything after "code=" (5 characters) is taken as the code. This relies on the code being
  // the last parameter of the Location.
  std::string code = location.substr(location.find("code=") + 5);

  // The exchange with the wrong secret must not use up the code: the exchange on the next line,
  // with the right secret, still has to succeed.
  EXPECT_EQ(Json::parse(exchange(code, "wrong-secret")->body)["error_code"], 21324);
  // After this exchange succeeds, the same code is spent. A third exchange gets error 21325, as
  // the lines below check.
  auto token = exchange(code);
  ASSERT_EQ(token->status, 200);
  Json reply = Json::parse(token->body);
  // In this reply uid is a JSON string, while users/show below returns id as a number. Each is
  // compared in its own type.
  EXPECT_EQ(reply["uid"], std::to_string(kPlatformReader));
  // expires_in is an integer and remind_in the same number as a string. Both equal 86400 seconds.
  EXPECT_EQ(reply["expires_in"], 86400);
  EXPECT_EQ(reply["remind_in"], "86400");
  // Spent.
  EXPECT_EQ(Json::parse(exchange(code)->body)["error_code"], 21325);

  // users/show without uid or screen_name answers for the account that owns the token.
  Json me = get("/2/users/show.json?access_token=" + reply["access_token"].get<std::string>());
  EXPECT_EQ(me["id"], kPlatformReader);
  EXPECT_EQ(me["screen_name"], "阅读者小周");

  // Another app's address never gets a code.
  EXPECT_EQ(login("reader@zept.example", "reader-pass", "http://elsewhere.example/")->status, 400);
}

TEST_F(PlatformServerTest, TheRestMethodsNeedAValidToken) {
  // No token at all gets HTTP 403 with 21301. Every later case gets HTTP 400.
  EXPECT_EQ(get("/2/statuses/mentions.json", 403)["error_code"], 21301);
  // A token never issued gets 21332.
  EXPECT_EQ(get("/2/statuses/mentions.json?access_token=made-up", 400)["error_code"], 21332);
  std::string token = server->issueToken(kPlatformReader);
  // An expired token is told apart from an unknown one: it gets 21327, not 21332.
  server->expireToken(token);
  EXPECT_EQ(get("/2/statuses/mentions.json?access_token=" + token, 400)["error_code"], 21327);
  std::string other = server->issueToken(kPlatformReader);
  // A revoked token is answered exactly like one never issued, with 21332.
  server->revokeToken(other);
  EXPECT_EQ(get("/2/statuses/mentions.json?access_token=" + other, 400)["error_code"], 21332);
  // statuses/destroy sent as a GET gets 10021 in the body. Only the body is read here; the status
  // code is not checked.
  EXPECT_EQ(
      Json::parse(client->Get("/2/statuses/destroy.json?id=1&access_token=x")->body)["error_code"],
      10021);
}

TEST_F(PlatformServerTest, TheLinkedNewsStatusHasCommentAndRepostPagesForTheDetailView) {
  // The content server's status with the article link, as a bound reader's detail view asks
  // for its first comment and repost pages.
  const std::string t = "access_token=" + server->issueToken(kPlatformReader);
  // max_id=0 asks for the newest page. With count=20 both comments fit, so next_cursor is 0 and
  // total_number equals the list size.
  Json comments = get("/2/comments/show.json?id=3589120000010038&max_id=0&count=20&" + t);
  ASSERT_EQ(comments["comments"].size(), 2u);
  // Newest first.
  EXPECT_EQ(comments["comments"][0]["user"]["screen_name"], "设备厂商");
  EXPECT_EQ(comments["comments"][1]["user"]["screen_name"], "行业编辑部");
  EXPECT_EQ(comments["next_cursor"], 0);
  EXPECT_EQ(comments["total_number"], 2);
  // The repost list shows each repost with the status it reposts as retweeted_status.
  Json reposts = get("/2/statuses/repost_timeline.json?id=3589120000010038&max_id=0&count=20&" + t);
  ASSERT_EQ(reposts["reposts"].size(), 3u);
  EXPECT_EQ(reposts["reposts"][0]["retweeted_status"]["id"], 3589120000010038);
  EXPECT_EQ(reposts["next_cursor"], 0);
  EXPECT_EQ(reposts["total_number"], 3);
  // Pages of two, newest first: the cursor is the max_id of the next page.
  Json page1 = get("/2/statuses/repost_timeline.json?id=3589120000010038&max_id=0&count=2&" + t);
  ASSERT_EQ(page1["reposts"].size(), 2u);
  EXPECT_GT(page1["reposts"][0]["id"].get<int64_t>(), page1["reposts"][1]["id"].get<int64_t>());
  EXPECT_EQ(page1["total_number"], 3);
  Json cursor = page1["next_cursor"];
  ASSERT_TRUE(cursor.is_number_integer());
  // The cursor is older (smaller) than the last item shown. It is also the first item of the next
  // page, which the next line checks against the full list.
  EXPECT_LT(cursor.get<int64_t>(), page1["reposts"][1]["id"].get<int64_t>());
  EXPECT_EQ(reposts["reposts"][2]["id"], cursor);
  // cursor.dump() writes the integer in decimal. max_id is inclusive, so the second page starts
  // with the cursor's own repost.
  Json page2 =
      get("/2/statuses/repost_timeline.json?id=3589120000010038&count=2&max_id=" + cursor.dump() +
          "&" + t);
  ASSERT_EQ(page2["reposts"].size(), 1u);
  EXPECT_EQ(page2["reposts"][0]["id"], cursor);
  // The last page reports next_cursor 0, as the single full page above did.
  EXPECT_EQ(page2["next_cursor"], 0);
  // The counts on the status agree with the list lengths fetched above.
  Json shown = get("/2/statuses/show.json?id=3589120000010038&" + t);
  EXPECT_EQ(shown["comments_count"], 2);
  EXPECT_EQ(shown["reposts_count"], 3);
}

TEST_F(PlatformServerTest, TimelinesCommentsAndFriendshipsFollowTheDemoData) {
  const std::string t = "access_token=" + server->issueToken(kPlatformReader);
  // count=3 caps the friends timeline, and statuses come newest (largest id) first.
  Json friends = get("/2/statuses/friends_timeline.json?count=3&" + t);
  ASSERT_EQ(friends["statuses"].size(), 3u);
  EXPECT_GT(friends["statuses"][0]["id"].get<int64_t>(),
            friends["statuses"][1]["id"].get<int64_t>());
  // max_id is inclusive: every status returned has an id at most equal to it.
  Json older = get("/2/statuses/friends_timeline.json?count=20&max_id=3600000000000002&" + t);
  for (auto& s : older["statuses"]) EXPECT_LE(s["id"].get<int64_t>(), 3600000000000002);

  // total_number counts all of the reader's statuses (two), while count=1 returns only the newest.
  // That newest one is a repost of 3600000000000001.
  Json mine = get("/2/statuses/user_timeline.json?page=1&count=1&" + t);
  EXPECT_EQ(mine["total_number"], 2);
  ASSERT_EQ(mine["statuses"].size(), 1u);
  EXPECT_EQ(mine["statuses"][0]["retweeted_status"]["id"], 3600000000000001);
  EXPECT_EQ(get("/2/statuses/mentions.json?" + t)["statuses"].size(), 1u);
  EXPECT_EQ(get("/2/comments/to_me.json?" + t)["comments"].size(), 2u);
  EXPECT_EQ(get("/2/comments/show.json?id=3600000000000003&" + t)["comments"].size(), 2u);
  // An unknown status id gets 20101 with HTTP 400.
  EXPECT_EQ(get("/2/statuses/show.json?id=42&" + t, 400)["error_code"], 20101);

  // The source follows the target, seen from both ends.
  Json relation = get("/2/friendships/show.json?source_id=3100000001&target_id=3100000002&" + t);
  EXPECT_EQ(relation["source"]["following"], true);
  EXPECT_EQ(relation["target"]["followed_by"], true);
  // t.substr(13) drops the 13 characters of "access_token=", leaving the bare token. Following an
  // account already followed gets 20506.
  EXPECT_EQ(
      post("/2/friendships/create.json",
           {{"access_token", t.substr(13)}, {"screen_name", "行业编辑部"}}, 400)["error_code"],
      20506);
  // Unfollowing by uid takes effect in the server state at once. The reader's friends list drops
  // to one account.
  post("/2/friendships/destroy.json", {{"access_token", t.substr(13)}, {"uid", "3100000002"}});
  EXPECT_FALSE(server->follows(kPlatformReader, kEditor));
  EXPECT_EQ(get("/2/friendships/friends.json?" + t)["users"].size(), 1u);

  // Only the author deletes a status; a deleted one is gone from every list.
  EXPECT_EQ(post("/2/statuses/destroy.json",
                 {{"access_token", t.substr(13)}, {"id", "3600000000000002"}}, 400)["error_code"],
            20112);
  // Deleting one of the reader's own two statuses leaves one in user_timeline's total_number.
  post("/2/statuses/destroy.json", {{"access_token", t.substr(13)}, {"id", "3600000000000003"}});
  EXPECT_EQ(get("/2/statuses/user_timeline.json?" + t)["total_number"], 1);

  // One mention is unread before set_count clears it.
  Json unread = get("/2/remind/unread_count.json?uid=3100000001&" + t);
  EXPECT_EQ(unread["mention_status"], 1);
  // set_count with type mention_status resets that counter. The next read, without uid, answers
  // for the token's owner and shows 0.
  post("/2/remind/set_count.json", {{"access_token", t.substr(13)}, {"type", "mention_status"}});
  EXPECT_EQ(get("/2/remind/unread_count.json?" + t)["mention_status"], 0);
}

// Alone, the platform pages its own comments as it pages the content server's: the comments to
// the reader (two on one of the reader's statuses, by others) a page of `count` at a time, the
// comments on a status by page and max_id, and a status deleted takes its comments with it.
TEST_F(PlatformServerTest, ItsOwnCommentsArePagedByEveryParameterAndGoWithTheirStatus) {
  // Comment ids start with 37, status ids with 36. The reader's status 3600000000000003 carries
  // the two comments by others.
  const std::string t = "access_token=" + server->issueToken(kPlatformReader);
  // Collects the comment ids of a page in the order the server returned them. The cases compare
  // this order exactly.
  auto idsOf = [](const Json& page) {
    std::vector<int64_t> ids;
    for (const Json& c : page["comments"]) ids.push_back(c["id"]);
    return ids;
  };
  // query is the extra query string, and ids are the comment ids expected, newest first.
  struct Case {
    const char* query;
    std::vector<int64_t> ids;
  };
  // Pages count from 1, and a page past the end is empty. For example, count=1&page=3 is past the
  // two comments. page=000 and page=x are read as the first page, and total_number stays 2 in
  // every case.
  for (const Case& c :
       {Case{"count=20", {3700000000000003, 3700000000000002}},
        Case{"count=1&page=1", {3700000000000003}}, Case{"count=1&page=2", {3700000000000002}},
        Case{"count=1&page=3", {}}, Case{"count=5&page=99999999999999", {}},
        // Too large to read as a number: past every page, not the first.
        Case{"count=5&page=99999999999999999999", {}}, Case{"count=1&page=000", {3700000000000003}},
        Case{"count=1&page=x", {3700000000000003}}}) {
    // SCOPED_TRACE prints the query with any failure inside this iteration.
    SCOPED_TRACE(c.query);
    Json page = get("/2/comments/to_me.json?" + std::string(c.query) + "&" + t);
    EXPECT_EQ(idsOf(page), c.ids);
    EXPECT_EQ(page["total_number"], 2);
  }
  const std::string show = "/2/comments/show.json?id=3600000000000003&" + t;
  // The second page of one holds the older comment.
  EXPECT_EQ(idsOf(get(show + "&count=1&page=2")), std::vector<int64_t>{3700000000000002});
  // max_id is inclusive. Starting at the older comment returns it, and nothing older remains, so
  // next_cursor is 0.
  Json fromMax = get(show + "&count=1&max_id=3700000000000002");
  EXPECT_EQ(idsOf(fromMax), std::vector<int64_t>{3700000000000002});
  EXPECT_EQ(fromMax["next_cursor"], 0);
  // Starting from the top with count=1, next_cursor points at the older comment, the first of the
  // next page.
  EXPECT_EQ(get(show + "&count=1")["next_cursor"], 3700000000000002);
  // The unread comment counter (cmt) matches the two comments to the reader.
  EXPECT_EQ(get("/2/remind/unread_count.json?" + t)["cmt"], 2);

  // Deleting the status also removes its two comments from comments/to_me and from the unread
  // count.
  post("/2/statuses/destroy.json", {{"access_token", t.substr(13)}, {"id", "3600000000000003"}});
  Json none = get("/2/comments/to_me.json?" + t);
  EXPECT_TRUE(none["comments"].empty());
  EXPECT_EQ(none["total_number"], 0);
  EXPECT_EQ(get("/2/remind/unread_count.json?" + t)["cmt"], 0);
  // The reader's comment on another's status stays there.
  EXPECT_EQ(idsOf(get("/2/comments/show.json?id=3600000000000001&" + t)),
            std::vector<int64_t>{3700000000000001});
}

}  // namespace

namespace {

TEST_F(PlatformServerTest, TheContentServersAuthorsAreAccountsWithTheirStatusesAndCanBeFollowed) {
  // Authors of the content server's demo data are accounts of the platform, found by uid or by the
  // percent-encoded screen name.
  std::string token = server->issueToken(kPlatformReader);
  constexpr int64_t kAuthor = 2010000003;  // "贝乐宝官方" of users.json
  Json user = get("/2/users/show.json?access_token=" + token + "&uid=2010000003");
  EXPECT_EQ(user["screen_name"], "贝乐宝官方");
  EXPECT_EQ(user["location"], "广东 广州");
  EXPECT_EQ(user["verified"], true);
  // The profile numbers come from the demo data. The follow below raises followers_count by one,
  // to 125034.
  EXPECT_EQ(user["followers_count"], 125033);
  // The same account by name, and its two statuses of statuses.json, newest first.
  EXPECT_EQ(get("/2/users/show.json?access_token=" + token +
                "&screen_name=%E8%B4%9D%E4%B9%90%E5%AE%9D%E5%AE%98%E6%96%B9")["id"],
            kAuthor);
  // Both of the author's statuses fit on page 1 of 20, newest first, so page 2 is empty.
  Json timeline = get("/2/statuses/user_timeline.json?access_token=" + token +
                      "&uid=2010000003&count=20&page=1");
  ASSERT_EQ(timeline["statuses"].size(), 2u);
  EXPECT_NE(timeline["statuses"][0]["text"].get<std::string>().find("智能工厂"), std::string::npos);
  EXPECT_EQ(timeline["statuses"][0]["user"]["id"], kAuthor);
  EXPECT_TRUE(get("/2/statuses/user_timeline.json?access_token=" + token +
                  "&uid=2010000003&count=20&page=2")["statuses"]
                  .empty());

  // Following by screen_name replies with the followed account, its follower count already raised.
  Json followed =
      post("/2/friendships/create.json", {{"access_token", token}, {"screen_name", "贝乐宝官方"}});
  EXPECT_EQ(followed["id"], kAuthor);
  EXPECT_EQ(followed["followers_count"], 125034);
  EXPECT_TRUE(server->follows(kPlatformReader, kAuthor));
  // With no source_id, the source is the account that owns the token.
  Json relation = get("/2/friendships/show.json?access_token=" + token + "&target_id=2010000003");
  EXPECT_EQ(relation["source"]["following"], true);
  EXPECT_EQ(relation["target"]["followed_by"], true);
}

// The official account the app's strings name (its follow by name on 推荐给好友, its @ in
// shares and tip-offs) is the platform's service account: found and followed by that name.
TEST_F(PlatformServerTest, TheOfficialAccountTheAppNamesIsTheServiceAccount) {
  // Reads the app's Simplified Chinese Localizable.strings from the bundle directory given at
  // build time by ZEPT_BUNDLE_DIR.
  std::ifstream in(std::string(ZEPT_BUNDLE_DIR) + "/zh-Hans.lproj/Localizable.strings");
  // The istreambuf_iterator pair reads the whole file into one string.
  std::string strings{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string key = "\"OfficeSourceSubject\" = \"";
  size_t at = strings.find(key);
  ASSERT_NE(at, std::string::npos);
  at += key.size();
  // The name is the text from after the key's opening quote up to the next double quote. The
  // ASSERT below stops the test if that is empty.
  const std::string name = strings.substr(at, strings.find('"', at) - at);
  ASSERT_FALSE(name.empty());

  std::string token = server->issueToken(kPlatformReader);
  // encode_query_param percent-encodes the UTF-8 name for the query string.
  Json user = get("/2/users/show.json?access_token=" + token +
                  "&screen_name=" + httplib::detail::encode_query_param(name));
  // Streaming name into the expectation prints it if the id does not match.
  EXPECT_EQ(user["id"], kOfficial) << name;
  EXPECT_EQ(user["screen_name"], name);
  Json followed =
      post("/2/friendships/create.json", {{"access_token", token}, {"screen_name", name}});
  EXPECT_EQ(followed["id"], kOfficial);
  EXPECT_TRUE(server->follows(kPlatformReader, kOfficial));
}

TEST_F(PlatformServerTest, APostOfTheContentServerIsPublishedWithTheTimeItWasPostedAt) {
  // A post written before a restart comes back from the content server's journal: the platform
  // shows it at the time it was written, not at the time it was published again.
  constexpr int64_t kWritten = 1371000000;
  // Per its body, the callback returns the one post only when asked from index 0. A call with a
  // larger index gets an empty list, so the post is published once.
  server->publishPostsOf([](size_t first) {
    if (first > 0) return std::vector<PostedStatus>();
    PostedStatus posted;
    posted.uid = std::to_string(kPlatformReader);
    posted.content = "重启前写的";
    posted.id = 3589120000099999;
    // time is in seconds since the Unix epoch and must survive into created_at unchanged.
    posted.time = kWritten;
    return std::vector<PostedStatus>{posted};
  });
  std::string token = server->issueToken(kPlatformReader);
  Json mine = get("/2/statuses/user_timeline.json?count=1&access_token=" + token);
  ASSERT_EQ(mine["statuses"].size(), 1u);
  EXPECT_EQ(mine["statuses"][0]["text"], "重启前写的");
  // created_at is compared with the server's own formatter applied to the written time, not with
  // the time of publishing.
  EXPECT_EQ(mine["statuses"][0]["created_at"], formatPlatformTime(kWritten));
}

TEST_F(PlatformServerTest, TheMobileSiteAnswersTheRegistrationPageWithItsWayBack) {
  // backTitle is percent-encoded and is sent as it stands. The page is checked only for its
  // heading and the decoded backURL.
  auto page = client->Get(
      "/prog/wapsite/sso/register.php?backURL=http%3A%2F%2Fm.ziza.example%2F&backTitle=%D0%C2"
      "%C0%CB%CE%A2%B2%A9&vt=4&revalid=2&ns=1&type=m");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("注册紫扎微博"), std::string::npos);
  // The decoded backURL appears unchanged as the link target.
  EXPECT_NE(page->body.find("href=\"http://m.ziza.example/\""), std::string::npos);
}

// The registration pages' 返回 leads to the site's root: a page, not a refusal.
TEST_F(PlatformServerTest, TheMobileSitesRootWhereRegistrationLeadsBackIsAPage) {
  // startSite returns the port of the plain site, which this client reaches on loopback.
  httplib::Client site("127.0.0.1", server->startSite());
  auto home = site.Get("/");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->status, 200);
  EXPECT_EQ(home->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(home->body.find("<h1>紫扎微博</h1>"), std::string::npos) << home->body;
  // Anything else on the plain site is still refused.
  auto other = site.Get("/oauth2/authorize");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 403);
}

// The way back is written into the page's form and link: only a web address may lead there.
TEST_F(PlatformServerTest, TheRegistrationPagesWayBackIsAWebAddressOrTheSitesRoot) {
  httplib::Client site("127.0.0.1", server->startSite());
  // More than 3000 characters, so it is refused and the root is written instead.
  const std::string longAddress = "http://m.ziza.example/" + std::string(3000, 'a');
  struct Case {
    // written is what the page must write as the link target and the hidden field's value,
    // HTML-escaped.
    std::string backURL;  // percent-encoded; empty for none
    std::string written;
  };
  for (const Case& c : {
           // Scheme case does not matter for http and https. Ampersand and quote are escaped as
           // &amp; and &quot;. Any other scheme, a leading space, a CR LF, an over-long address or
           // none at all gives "/".
           Case{"http%3A%2F%2Fm.ziza.example%2F", "http://m.ziza.example/"},
           Case{"HTTPS%3A%2F%2Fm.ziza.example%2Fa%3Fb%3D1%26c%3D%22",
                "HTTPS://m.ziza.example/a?b=1&amp;c=&quot;"},
           Case{"javascript%3Aalert(document.cookie)", "/"},
           Case{"%20javascript%3Aalert(1)", "/"},
           Case{"JavaScript%3Aalert(1)%2F%2Fhttp%3A%2F%2F", "/"},
           Case{"data%3Atext%2Fhtml%2C%3Cscript%3Ealert(1)%3C%2Fscript%3E", "/"},
           Case{"http%3A%2F%2Fm.ziza.example%2F%0D%0Ax", "/"},
           Case{longAddress, "/"},
           Case{"", "/"},
       }) {
    SCOPED_TRACE(c.backURL.substr(0, 80));
    // An empty backURL sends no backURL parameter at all.
    const std::string query = c.backURL.empty() ? "" : "?backURL=" + c.backURL;
    auto page = site.Get(("/prog/wapsite/sso/register.php" + query).c_str());
    // Refused: the page again; taken: the page that says so.  Both lead back the same way.
    auto refused =
        site.Post("/prog/wapsite/sso/register.php" + query, "email=a%40x.example&password=short",
                  "application/x-www-form-urlencoded");
    // The email is prefixed with the length of the case's encoded backURL. The nine lengths all
    // differ, so each case registers a new address rather than meeting "already registered".
    auto made = site.Post(
        "/prog/wapsite/sso/register.php" + query,
        "email=" + std::to_string(c.backURL.size()) + "back%40x.example&password=secret-1",
        "application/x-www-form-urlencoded");
    // All three replies must write the same way back, and none may contain a javascript: or data:
    // scheme anywhere in its body.
    for (const httplib::Result* res : {&page, &refused, &made}) {
      ASSERT_TRUE(*res);
      const std::string& body = (*res)->body;
      EXPECT_NE(body.find("<a href=\"" + c.written + "\">返回</a>"), std::string::npos) << body;
      EXPECT_EQ(body.find("javascript:"), std::string::npos);
      EXPECT_EQ(body.find("data:"), std::string::npos);
    }
    // The GET page also keeps the way back in the form's hidden backURL field.
    EXPECT_NE(page->body.find("name=\"backURL\" value=\"" + c.written + "\""), std::string::npos);
    EXPECT_NE(made->body.find("注册成功"), std::string::npos);
  }
}

TEST_F(PlatformServerTest, TheRegistrationFormMakesAnAccountThatSignsInOrSaysWhatIsWrong) {
  auto site = std::make_unique<httplib::Client>("127.0.0.1", server->startSite());
  // Posts the form url-encoded, with a valid backURL. EXPECT_TRUE rather than ASSERT lets the
  // lambda return a string; it returns an empty string when no reply came.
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
  // Cases: an address without "@", one with an empty part before "@", a password under 6
  // characters, and an address already registered. Each is paired with the message the page must
  // show.
  for (const Refused& c : {Refused{"no-at-sign", "secret-1", "请输入正确的邮箱地址"},
                           Refused{"@zept.example", "secret-1", "请输入正确的邮箱地址"},
                           Refused{"new@zept.example", "short", "密码至少6位"},
                           Refused{"reader@zept.example", "secret-1", "该邮箱已注册"}}) {
    std::string page = submit(c.email, c.password);
    EXPECT_NE(page.find(c.says), std::string::npos) << c.email;
    // The page again, with its way back and the typed address kept; the password to type again.
    EXPECT_NE(page.find("value=\"http://m.ziza.example/\""), std::string::npos) << c.email;
    // The typed address is written back into the email field's value.
    EXPECT_NE(page.find("name=\"email\" type=\"email\" value=\"" + std::string(c.email) + "\""),
              std::string::npos)
        << page;
    // The password is never written back into the page.
    EXPECT_EQ(page.find("value=\"" + std::string(c.password)), std::string::npos) << page;
    // A refused registration creates nothing. Signing in with those details gives the login page
    // again (200), not a redirect.
    EXPECT_EQ(login(c.email, c.password)->status, 200) << c.email;
  }

  // What comes back of a hostile address is text, not markup.
  std::string hostile = submit("\"><script>x</script>@zept.example", "secret-1");
  // The email is echoed HTML-escaped, so the raw script tag never appears.
  EXPECT_EQ(hostile.find("<script>"), std::string::npos) << hostile;
  EXPECT_NE(hostile.find("value=\"&quot;&gt;&lt;script&gt;"), std::string::npos) << hostile;

  // A valid address and a password of 6 or more characters succeed. The success page links back to
  // the given backURL.
  std::string done = submit("newcomer@zept.example", "secret-1");
  EXPECT_NE(done.find("注册成功"), std::string::npos) << done;
  EXPECT_NE(done.find("href=\"http://m.ziza.example/\""), std::string::npos);
  // The new account signs in on the https site and has a profile of its own.
  auto signedIn = login("newcomer@zept.example", "secret-1");
  ASSERT_TRUE(signedIn);
  ASSERT_EQ(signedIn->status, 302);
  std::string location = signedIn->get_header_value("Location");
  // The code is cut from Location as in the first test and exchanged for a token.
  auto token = exchange(location.substr(location.find("code=") + 5));
  ASSERT_TRUE(token);
  Json granted = Json::parse(token->body);
  // value(key, "") gives an empty string if the reply lacks the key, so a failed grant fails the
  // comparison below instead of throwing.
  Json me = get("/2/users/show.json?uid=" + granted.value("uid", "") +
                "&access_token=" + granted.value("access_token", ""));
  // Here the screen name equals the part of the address before "@".
  EXPECT_EQ(me.value("screen_name", ""), "newcomer");
  // The address is now taken even when a different password is given.
  EXPECT_NE(submit("newcomer@zept.example", "secret-2").find("该邮箱已注册"), std::string::npos);
}

TEST_F(PlatformServerTest, AServerStartedAgainOnTheSameHomeKnowsItsTokensAccountsAndFollows) {
  // The folder name is built from the process id and the test name so that parallel runs do not
  // share it. remove_all clears any leftover from an earlier run.
  const auto home = std::filesystem::temp_directory_path() /
                    ("platform-home-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(home);
  // homeDir must be set before startServer so that the server reads and writes its state there.
  options.homeDir = home;
  startServer();
  // signIn yields the access token, or an empty string when sign-in fails.
  const std::string token = signIn("reader@zept.example", "reader-pass");
  ASSERT_FALSE(token.empty());
  const std::string me = "access_token=" + token;
  // The reader follows the official account, leaves the editor, and registers another.
  ASSERT_EQ(post("/2/friendships/create.json",
                 {{"access_token", token}, {"uid", std::to_string(kOfficial)}})["id"],
            kOfficial);
  // The destroy reply echoes the unfollowed account's id.
  ASSERT_EQ(post("/2/friendships/destroy.json",
                 {{"access_token", token}, {"uid", std::to_string(kEditor)}})["id"],
            kEditor);
  auto site = std::make_unique<httplib::Client>("127.0.0.1", server->startSite());
  // The form is posted without backURL. ASSERT_TRUE checks only that a reply came.
  ASSERT_TRUE(
      site->Post("/prog/wapsite/sso/register.php",
                 httplib::Params{{"email", "kept@zept.example"}, {"password", "kept-pass"}}));
  // This token is issued and expired before the restart, so the restart must keep it expired.
  const std::string ended = server->issueToken(kEditor);
  server->expireToken(ended);

  // A second startServer on the same homeDir restarts the platform. Everything below is read back
  // from the home folder.
  startServer();
  EXPECT_EQ(get("/2/users/show.json?" + me)["id"], kPlatformReader);
  EXPECT_TRUE(server->follows(kPlatformReader, kOfficial));
  EXPECT_FALSE(server->follows(kPlatformReader, kEditor));
  // The expired token keeps 21327 rather than becoming unknown (21332).
  EXPECT_EQ(get("/2/users/show.json?access_token=" + ended, 400)["error_code"], 21327);
  EXPECT_FALSE(signIn("kept@zept.example", "kept-pass").empty());
  // The registered password is checked on sign-in: a wrong one gives no token.
  EXPECT_TRUE(signIn("kept@zept.example", "wrong-pass").empty());
  // The password is kept only as a hash, in a file of its owner's alone.
  std::ifstream in(home / "state.json");
  // Reads state.json as raw text to look for the registration's email and password.
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept.find("kept-pass"), std::string::npos);
  EXPECT_NE(kept.find("kept@zept.example"), std::string::npos);
  // Masking with perms::all keeps the nine permission bits. Only owner read and write, mode 0600,
  // may be set.
  EXPECT_EQ(
      std::filesystem::status(home / "state.json").permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Every token expired (the run's signal) stays expired after a restart.
  EXPECT_EQ(server->expireAllTokens(), 2);  // the reader's and the new account's
  // The tokens expired by expireAllTokens must still be expired after this restart.
  startServer();
  EXPECT_EQ(get("/2/users/show.json?" + me, 400)["error_code"], 21327);

  // A state that does not read is set aside, and the platform starts from the one before it
  // and the changes after that: nothing is lost.
  {
    // Truncates state.json and writes a JSON fragment that does not parse.
    std::ofstream damaged(home / "state.json", std::ios::trunc);
    damaged << "{\"tokens\": [{\"token\": 12";
  }
  // Starting on the damaged file must not lose the tokens' expiry, the follows or the registered
  // account. The unreadable file is kept aside as state.json.damaged.
  startServer();
  EXPECT_EQ(get("/2/users/show.json?" + me, 400)["error_code"], 21327);
  EXPECT_TRUE(std::filesystem::exists(home / "state.json.damaged"));
  EXPECT_TRUE(server->follows(kPlatformReader, kOfficial));
  EXPECT_FALSE(server->follows(kPlatformReader, kEditor));
  EXPECT_FALSE(signIn("kept@zept.example", "kept-pass").empty());
  // The client and server are released before the home folder is deleted.
  client.reset();
  server.reset();
  std::filesystem::remove_all(home);
}

}  // namespace

namespace {

TEST_F(PlatformServerTest, ARegistrationThatIsNotPlainTextIsRefusedAndSignInsGoOn) {
  // A fresh home folder for this test's state.json, which is inspected at the end.
  TestFolder home;
  options.homeDir = home.path;
  startServer();
  httplib::Client site("127.0.0.1", server->startSite());
  struct Refused {
    std::string form;
    int status;
  };
  // Bytes that are not UTF-8 (a lone FF, or the overlong C0 AF) get HTTP 400. An over-long
  // address, a CR LF or a NUL get the form again with 200. No case reaches the success page.
  for (const Refused& refused :
       {Refused{"email=%FFbad%40x.example&password=badpass1", 400},
        Refused{"email=a%40x.example&password=bad%C0%AFpass", 400},
        Refused{"email=" + std::string(250, 'a') + "%40x.example&password=badpass1", 200},
        Refused{"email=a%0D%0Ab%40x.example&password=badpass1", 200},
        Refused{"email=a%00b%40x.example&password=badpass1", 200}}) {
    SCOPED_TRACE(refused.form);
    auto page = site.Post("/prog/wapsite/sso/register.php", refused.form,
                          "application/x-www-form-urlencoded");
    ASSERT_TRUE(page);
    EXPECT_EQ(refused.status, page->status);
    EXPECT_EQ(page->body.find("注册成功"), std::string::npos);
  }
  // Nothing of them was kept: the platform goes on signing readers in and keeping their tokens.
  const std::string token = signIn("reader@zept.example", "reader-pass");
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(get("/2/users/show.json?access_token=" + token)["id"], kPlatformReader);
  // A screen_name that is not UTF-8 gets 10017.
  EXPECT_EQ(get("/2/users/show.json?screen_name=%FF&access_token=" + token, 400)["error_code"],
            10017);
  // After a restart the token still works, so the refused forms did not spoil the stored state.
  startServer();
  EXPECT_EQ(get("/2/users/show.json?access_token=" + token)["id"], kPlatformReader);
  // None of the refused addresses (all under x.example) reached state.json.
  EXPECT_EQ(textOf(home.path / "state.json").find("x.example"), std::string::npos);
}

TEST_F(PlatformServerTest, ARefusedRegistrationWritesBackOnlyAnAddressThatPassedTheChecks) {
  httplib::Client site("127.0.0.1", server->startSite());
  // 244 + 10 = 254 bytes, the longest address accepted. One more "a" before it makes 255 bytes and
  // is refused.
  const std::string longest = std::string(244, 'a') + "@x.example";  // 254 bytes
  struct Case {
    std::string form;
    std::string echoed;  // the email field's value as the page writes it
  };
  // An address that fails the checks is written back as an empty field. One that passes is written
  // back HTML-escaped even when another field is what was refused. For example, the 254-byte
  // address with password "short" comes back whole.
  for (const Case& c : {
           Case{"email=%FFbad%40x.example&password=badpass1", ""},
           Case{"email=b%C0%AFd%40x.example&password=badpass1", ""},
           Case{"email=a" + longest + "&password=badpass1", ""},
           Case{"email=a%0D%0Ab%40x.example&password=badpass1", ""},
           Case{"email=a%00b%40x.example&password=badpass1", ""},
           Case{"email=" + longest + "&password=short", longest},
           Case{"email=%E8%AF%BB%40x.example&password=short", "读@x.example"},
           Case{"email=a%22%3Cb%40x.example&password=badpass1", "a&quot;&lt;b@x.example"},
       }) {
    SCOPED_TRACE(c.form);
    auto page =
        site.Post("/prog/wapsite/sso/register.php", c.form, "application/x-www-form-urlencoded");
    ASSERT_TRUE(page);
    // Whatever was posted, the whole page must be valid UTF-8.
    EXPECT_TRUE(zept::server::isUTF8(page->body));
    const std::string field = "id=\"email\" name=\"email\" type=\"email\" value=\"";
    // Finds the email field's value and takes it up to the next double quote.
    size_t start = page->body.find(field);
    ASSERT_NE(start, std::string::npos) << page->body;
    start += field.size();
    EXPECT_EQ(page->body.substr(start, page->body.find('"', start) - start), c.echoed);
  }
}

TEST_F(PlatformServerTest, APostThatIsNotUTF8NeverReachesTheTimelines) {
  // A separate content server whose posted statuses feed the platform through publishPostsOf
  // below.
  zept::server::ContentServer content;
  content.start();
  // A status an older content server accepted with such bytes, beside what this one accepts.
  PostedStatus older;
  older.uid = std::to_string(kPlatformReader);
  older.content =
      "\xFF"
      "bad";
  older.id = 3589120000099998;
  // A minute older than the post made below, so it comes second in the newest-first timeline.
  older.time = static_cast<int64_t>(std::time(nullptr)) - 60;  // a minute before the post below
  // The callback lists the content server's posts with the older one in front, then drops the
  // first `first` of them. `first` is clamped to the list size so erase never runs past the end.
  server->publishPostsOf([&](size_t first) {
    auto posted = content.postedStatuses();
    posted.insert(posted.begin(), older);
    posted.erase(posted.begin(), posted.begin() + long(std::min(first, posted.size())));
    return posted;
  });
  httplib::Client writer("127.0.0.1", content.port());
  // Registering a device returns its key in ResultObj. The key then goes into every request as
  // keys=.
  auto registered = writer.Post("/Accounts/Register.aspx?std=2.0", "model=iPad",
                                "application/x-www-form-urlencoded");
  ASSERT_TRUE(registered);
  const std::string key = Json::parse(registered->body).value("ResultObj", "");
  const std::string target = "?std=2.0&keys=" + key;
  // Binds the device to the reader's uid. ASSERT_TRUE checks only that a reply came.
  ASSERT_TRUE(writer.Post("/Accounts/Bind.aspx" + target, "uid=3100000001&token=t",
                          "application/x-www-form-urlencoded"));
  // Content that is not UTF-8 is refused with 400 and ResultBoolean false, and nothing is posted.
  auto refused = writer.Post("/Operates/StatusesUpdate.aspx" + target,
                             "u_id=3100000001&content=%FFbad", "application/x-www-form-urlencoded");
  ASSERT_TRUE(refused);
  EXPECT_EQ(400, refused->status);
  EXPECT_EQ(false, Json::parse(refused->body)["ResultBoolean"]);
  EXPECT_TRUE(content.postedStatuses().empty());
  // %E5%A5%BD is the UTF-8 of 好, which is accepted.
  auto accepted =
      writer.Post("/Operates/StatusesUpdate.aspx" + target, "u_id=3100000001&content=%E5%A5%BD",
                  "application/x-www-form-urlencoded");
  ASSERT_TRUE(accepted);
  EXPECT_EQ(true, Json::parse(accepted->body)["ResultBoolean"]);

  std::string token = server->issueToken(kPlatformReader);
  // The new post comes first. The older one follows with its FF byte replaced by U+FFFD, whose
  // UTF-8 is EF BF BD.
  Json mine = get("/2/statuses/user_timeline.json?count=2&access_token=" + token);
  ASSERT_EQ(mine["statuses"].size(), 2u);
  EXPECT_EQ(mine["statuses"][0]["text"], "好");
  EXPECT_EQ(mine["statuses"][1]["text"],
            "\xEF\xBF\xBD"
            "bad");
}

TEST_F(PlatformServerTest, AClientBindsOnlyAnAccountWhoseTokenThePlatformGaveIt) {
  zept::server::ContentServer content;
  content.start();
  // Every bind is checked against the platform: the uid and token sent must belong together.
  content.checkBindingsWith([this](int64_t user, const std::string& token) {
    return server->tokenBelongsTo(user, token);
  });
  httplib::Client writer("127.0.0.1", content.port());
  auto registered = writer.Post("/Accounts/Register.aspx?std=2.0", "model=iPad",
                                "application/x-www-form-urlencoded");
  ASSERT_TRUE(registered);
  const std::string key = Json::parse(registered->body).value("ResultObj", "");
  // Binds uid 3100000001 with the given token and returns the parsed reply, or a null Json when no
  // reply came.
  auto bind = [&](const std::string& token) {
    auto r = writer.Post("/Accounts/Bind.aspx?std=2.0&keys=" + key, "uid=3100000001&token=" + token,
                         "application/x-www-form-urlencoded");
    return r ? Json::parse(r->body) : Json();
  };
  // A live token of another account, and an expired token of the right account.
  const std::string editors = server->issueToken(kEditor);
  const std::string ended = server->issueToken(kPlatformReader);
  server->expireToken(ended);
  // A made-up token, another account's token and an expired one are all refused with 21332. The
  // device stays unbound.
  for (const std::string& token : {std::string("made-up"), editors, ended}) {
    Json refused = bind(token);
    EXPECT_EQ(refused["ResultCode"], 21332) << token;
    EXPECT_EQ(content.client(key)->boundUid, "") << token;
  }
  // Only a live token issued to the same uid binds.
  EXPECT_EQ(bind(server->issueToken(kPlatformReader))["ResultBoolean"], true);
  EXPECT_EQ(content.client(key)->boundUid, "3100000001");
  // Passing nullptr removes the check installed above.
  content.checkBindingsWith(nullptr);
}

// mt19937_64's tempering undone: the generator's state word behind one output.
uint64_t untempered(uint64_t y) {
  // Undoes the last tempering step. The shift of 43 is at least half of 64 bits, so a single xor
  // restores y.
  y ^= y >> 43;
  // Undoes the masked left shift by 37. A second shift by 37 would leave nothing in 64 bits, so
  // one pass suffices.
  y ^= (y << 37) & 0xFFF7EEE000000000ULL;
  uint64_t x = y;
  // Undoes the left shift by 17 by iterating: each pass fixes 17 more bits from the bottom, and
  // four passes cover 68 of the 64.
  for (int i = 0; i < 4; ++i) x = y ^ ((x << 17) & 0x71D67FFFEDA60000ULL);
  y = x;
  // Undoes the right shift by 29 in the same way: three passes cover 87 bits from the top.
  for (int i = 0; i < 3; ++i) x = y ^ ((x >> 29) & 0x5555555555555555ULL);
  return x;
}

uint64_t tempered(uint64_t y) {
  // The four tempering steps of std::mt19937_64, with the standard's shifts and masks, in order.
  // untempered applies their inverses in reverse.
  y ^= (y >> 29) & 0x5555555555555555ULL;
  y ^= (y << 17) & 0x71D67FFFEDA60000ULL;
  y ^= (y << 37) & 0xFFF7EEE000000000ULL;
  return y ^ (y >> 43);
}

// The output that follows 312 outputs of an mt19937_64 in a row.
uint64_t nextOutput(const std::vector<uint64_t>& outputs) {
  // x(i) is the state word behind the i-th of the last 312 outputs, 312 being the generator's
  // state size.
  auto x = [&](size_t i) { return untempered(outputs[outputs.size() - 312 + i]); };
  // Takes the upper 33 bits of word 0 and the lower 31 bits of word 1, as the twist of
  // std::mt19937_64 does.
  uint64_t joined = (x(0) & 0xFFFFFFFF80000000ULL) | (x(1) & 0x7FFFFFFFULL);
  // Shifts right by one and xors in the standard's twist matrix constant when the low bit is set.
  uint64_t twisted = (joined >> 1) ^ ((joined & 1) ? 0xB5026F5AA96619E9ULL : 0);
  // Xors in the word 156 places ahead, the standard's middle offset, and tempers the result into
  // the next output.
  return tempered(x(156) ^ twisted);
}

TEST_F(PlatformServerTest, OneReadersCodesAndTokensForetellNoOneElses) {
  // The recovery is sound: it foretells a generator of that kind.
  std::mt19937_64 known(20130601);
  std::vector<uint64_t> seen;
  for (int i = 0; i < 312; ++i) seen.push_back(known());
  ASSERT_EQ(nextOutput(seen), known());

  // 156 sign-ins of one's own: a code and a token each.
  std::vector<std::string> secrets;
  // 157 passes give 314 secrets (a code and a token each), one more than the 313 used below.
  for (int i = 0; i < 157; ++i) {
    auto res = login("reader@zept.example", "reader-pass");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 302);
    std::string location = res->get_header_value("Location");
    std::string code = location.substr(location.find("code=") + 5);
    auto token = exchange(code);
    ASSERT_TRUE(token);
    secrets.push_back(code);
    secrets.push_back(Json::parse(token->body).value("access_token", ""));
  }
  // No code or token repeats among them.
  std::set<std::string> distinct(secrets.begin(), secrets.end());
  EXPECT_EQ(distinct.size(), secrets.size());
  std::vector<uint64_t> outputs;
  for (const std::string& secret : secrets) {
    // "2.00", a letter, then the secret's hex digits: 128 bits at least.
    std::string digits = secret.substr(5);
    EXPECT_GE(digits.size(), 32u) << secret;
    EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos) << secret;
    // The first 16 hex digits are read as one 64-bit word, as if each secret began with a raw
    // generator output.
    outputs.push_back(std::stoull(digits.substr(0, 16), nullptr, 16));
  }
  // The 313th secret is not the one the first 312 foretell.
  std::vector<uint64_t> first(outputs.begin(), outputs.begin() + 312);
  // 16 hex digits plus the terminating NUL.
  char foretold[17];
  std::snprintf(foretold, sizeof foretold, "%016llx",
                static_cast<unsigned long long>(nextOutput(first)));
  // The word predicted from the first 312 secrets must not appear in the 313th, secrets[312].
  EXPECT_EQ(secrets[312].find(foretold), std::string::npos);
}

TEST_F(PlatformServerTest, ATokenEndsWhenItsReplySaid) {
  TestFolder folder;
  // A one-second lifetime; the grant below must report expires_in 1.
  useTokenLifetime(1, folder.path);
  startServer();
  auto res = login("reader@zept.example", "reader-pass");
  ASSERT_TRUE(res);
  std::string location = res->get_header_value("Location");
  auto reply = exchange(location.substr(location.find("code=") + 5));
  ASSERT_TRUE(reply);
  Json granted = Json::parse(reply->body);
  EXPECT_EQ(granted["expires_in"], 1);
  const std::string show = "/2/users/show.json?access_token=" + granted.value("access_token", "");
  // value("error_code", 0) reads 0 from a successful reply. The loop polls for up to 10 seconds
  // until 21327 appears.
  int code = 0;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       code != 21327 && std::chrono::steady_clock::now() < until;) {
    auto r = client->Get(show.c_str());
    ASSERT_TRUE(r);
    code = Json::parse(r->body).value("error_code", 0);
  }
  EXPECT_EQ(code, 21327);
}

TEST_F(PlatformServerTest, PictureAddressesAreTheServersOwnWhateverTheRequestSays) {
  const std::string token = server->issueToken(kPlatformReader);
  const std::string show = "/2/users/show.json?access_token=" + token;
  // The address comes from the server's configured picture address. The request's Host header has
  // no effect on it.
  const std::string expected = "https://api.ziza.example/avatar/3100000001.png";
  EXPECT_EQ(get(show)["profile_image_url"], expected);
  // A Host header naming another server, then an empty one, both get the configured address.
  auto elsewhere = client->Get(show.c_str(), {{"Host", "elsewhere.example:8443"}});
  ASSERT_TRUE(elsewhere);
  EXPECT_EQ(Json::parse(elsewhere->body)["profile_image_url"], expected);
  // A request with no host named gets the same address, not the one an earlier client gave.
  auto bare = client->Get(show.c_str(), {{"Host", ""}});
  ASSERT_TRUE(bare);
  EXPECT_EQ(Json::parse(bare->body)["profile_image_url"], expected);

  // Configured as this server's own loopback address, the addresses lead back to it.
  options.pictureAddress.clear();
  startServer();
  std::string url = get("/2/users/show.json?access_token=" +
                        server->issueToken(kPlatformReader))["profile_image_url"];
  const std::string own = "https://127.0.0.1:" + std::to_string(port);
  ASSERT_EQ(url.rfind(own, 0), 0u) << url;
  // The path after the host is fetched from the same server and is served as a PNG.
  auto avatar = client->Get(url.substr(own.size()).c_str());
  ASSERT_TRUE(avatar);
  EXPECT_EQ(avatar->status, 200);
  EXPECT_EQ(avatar->get_header_value("Content-Type"), "image/png");
}

// Comments and reposts come through both servers, each naming its own "/avatar/<id>.png": the
// lists show one picture of each account, a platform reader's and a demo author's, not two.
TEST_F(PlatformServerTest, AnAccountsAvatarIsOnePictureOnBothServers) {
  zept::server::ContentServer content;
  content.start();
  httplib::Client contentClient("127.0.0.1", content.port());
  // Two platform accounts and two of the content server's demo authors.
  for (int64_t reader : {kPlatformReader, kEditor, int64_t(2010000001), int64_t(2010000007)}) {
    const std::string path = "/avatar/" + std::to_string(reader) + ".png";
    auto platform = client->Get(path.c_str());
    auto own = contentClient.Get(path.c_str());
    ASSERT_TRUE(platform && own) << path;
    ASSERT_EQ(platform->status, 200) << path;
    ASSERT_EQ(own->status, 200) << path;
    // Comparing with == inside EXPECT_TRUE keeps gtest from printing both image bodies when they
    // differ.
    EXPECT_TRUE(platform->body == own->body) << path;
    EXPECT_EQ(own->get_header_value("Content-Type"), "image/png");
  }
}

TEST_F(PlatformServerTest, EndingAnUnknownTokenKeepsNothing) {
  TestFolder home;
  options.homeDir = home.path;
  startServer();
  // A real token is issued before the unknown one is revoked.
  server->issueToken(kPlatformReader);
  // Revoking a token never issued must write nothing about it into state.json. Afterwards it is
  // still answered as unknown, with 21332.
  server->revokeToken("2.00tnever-issued");
  EXPECT_EQ(textOf(home.path / "state.json").find("never-issued"), std::string::npos);
  EXPECT_EQ(get("/2/users/show.json?access_token=2.00tnever-issued", 400)["error_code"], 21332);
}

TEST_F(PlatformServerTest, RepeatedWrongPasswordsForOneAccountSlowItsSignInsDown) {
  // Maps each login reply to a short label: "signed in" for a redirect, one of the two messages,
  // or the raw body when neither appears.
  auto says = [&](const std::string& user, const std::string& password) -> std::string {
    auto res = login(user, password);
    if (!res) return "(no answer)";
    if (res->status == 302) return "signed in";
    for (const char* text : {"帐号或密码错误", "尝试次数过多，请稍后再试"})
      if (res->body.find(text) != std::string::npos) return text;
    return res->body;
  };
  // Five wrong passwords in a row are each answered with the plain wrong-password message.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(says("reader@zept.example", "guess"), "帐号或密码错误");
  // Now it waits a while, whichever password comes, the right one too.
  EXPECT_EQ(says("reader@zept.example", "reader-pass"), "尝试次数过多，请稍后再试");
  // While the wait lasts, every sign-in to that account gets the too-many-attempts message.
  EXPECT_EQ(says("reader@zept.example", "guess"), "尝试次数过多，请稍后再试");
  // An address no account has is answered as ever.
  EXPECT_EQ(says("nobody@zept.example", "guess"), "帐号或密码错误");
  // Once the wait is over, the right password works and the count starts again.
  std::string answer;
  // Polls for up to 10 seconds until the right password signs in again.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       answer != "signed in" && std::chrono::steady_clock::now() < until;)
    answer = says("reader@zept.example", "reader-pass");
  EXPECT_EQ(answer, "signed in");
  // The count started again: one wrong password gets the plain message, not the wait.
  EXPECT_EQ(says("reader@zept.example", "guess"), "帐号或密码错误");
  EXPECT_EQ(says("reader@zept.example", "reader-pass"), "signed in");
}

TEST_F(PlatformServerTest, TheRequestLogKeepsASmallPrefixOfEachRequestAndNoSecret) {
  // Keeps at most four requests in the log. The test makes exactly four: login, exchange,
  // users/show and set_count.
  options.requestLogLimit = 4;
  startServer();
  auto res = login("reader@zept.example", "reader-pass");
  ASSERT_TRUE(res);
  std::string location = res->get_header_value("Location");
  const std::string code = location.substr(location.find("code=") + 5);
  auto reply = exchange(code);
  ASSERT_TRUE(reply);
  const std::string token = Json::parse(reply->body).value("access_token", "");
  get("/2/users/show.json?access_token=" + token);
  // A 100000-byte type value checks that logged bodies and form values are cut to
  // kLoggedBodyBytes.
  client->Post("/2/remind/set_count.json",
               httplib::Params{{"access_token", token}, {"type", std::string(100000, 'x')}});

  auto logged = server->requests();
  ASSERT_EQ(logged.size(), 4u);
  std::string everything;
  for (const auto& r : logged) {
    // Joins every logged query, body and parameter value so that no raw secret can hide in any of
    // them.
    everything += r.query + r.body;
    for (const auto& [name, value] : r.queryParams) everything += value;
    for (const auto& [name, value] : r.formParams) everything += value;
    EXPECT_LE(r.body.size(), PlatformServer::kLoggedBodyBytes);
    for (const auto& [name, value] : r.formParams)
      EXPECT_LE(value.size(), PlatformServer::kLoggedBodyBytes) << name;
  }
  // Neither the password nor the code, the token or the app secret appears raw in the log.
  for (const std::string& secret : {std::string("reader-pass"), code, token, std::string(kSecret)})
    EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
  // Which secret came can still be told.
  EXPECT_EQ(logged[0].paramOr("passwd"), zept::server::loggedSecret("reader-pass"));
  EXPECT_EQ(logged[1].paramOr("code"), zept::server::loggedSecret(code));
  EXPECT_EQ(logged[2].paramOr("access_token"), zept::server::loggedSecret(token));
}

}  // namespace
