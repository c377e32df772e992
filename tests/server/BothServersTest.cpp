// The content server and the platform beside it are one demo world, as zept-server --platform
// serves them: a comment, repost, like or favourite written through the content server is
// answered by the platform, the platform's own comments and reposts by the content server, both
// count and page the same lists, a delete on either is gone from both, the follow of the
// service's own account at binding reaches the platform, and all of it is back after both start
// again on their homes.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ServerTestFixture.h"
#include "server/PictureFactory.h"
#include "server/PlatformServer.h"
#include "support/TestHTTPServer.h"

namespace zept::server::testing {
namespace {

constexpr int64_t kWorldReader = 3100000001;  // the platform's demo reader
constexpr int64_t kWorldEditor = 3100000002;
constexpr int64_t kWorldServiceAccount = 3100000004;
constexpr int64_t kWorldNewsStatus = 3589120000010001;  // channel 7, no comments
constexpr int64_t kWorldLinkedStatus =
    3589120000010038;  // channel 101, reposts 10002; the platform's
                       // comments and reposts are on it too
constexpr int64_t kWorldRepostedStatus = 3589120000010002;  // in no channel: 10038 shows it
constexpr int64_t kWorldBusyStatus = 3589120000010087;      // channel 101, 25 comments
constexpr int64_t kWorldPlatformStatus = 3600000000000003;  // the reader's, on the platform only
constexpr int64_t kWorldSeminarQuestion = 3589120000010006;
constexpr int64_t kWorldVideoStatus = 3589120000010118;  // channel 10; its text links a video page

class BothServersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::filesystem::temp_directory_path() /
           ("zept-both-servers-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(home);
    auto files =
        testsupport::TestCertificateAuthority::issueServerCertificate({"api.ziza.example"});
    platformOptions.certificateFile = files.certificatePath;
    platformOptions.keyFile = files.keyPath;
    platformOptions.homeDir = home / "platform";
    contentOptions.homeDir = home / "content";
    contentOptions.clientsFile = home / "clients.json";
    startBoth();
    key = bound(kWorldReader);
    token = platform->issueToken(kWorldReader);
  }
  void TearDown() override {
    platformClient.reset();
    contentClient.reset();
    platform.reset();
    content.reset();
    std::filesystem::remove_all(home);
  }

  // Both servers (again, on the same homes), one world.
  void startBoth() {
    platformClient.reset();
    contentClient.reset();
    platform.reset();
    content.reset();
    content = std::make_unique<ContentServer>(contentOptions);
    content->start();
    platform = std::make_unique<PlatformServer>(platformOptions);
    platform->shareWorldWith(*content);
    platformClient = std::make_unique<httplib::SSLClient>("127.0.0.1", platform->start());
    platformClient->set_ca_cert_path(
        testsupport::TestCertificateAuthority::shared().caCertificatePath.c_str());
    platformClient->enable_server_certificate_verification(true);
    contentClient = std::make_unique<httplib::Client>("127.0.0.1", content->port());
    contentClient->set_read_timeout(20);
  }

  Json contentCall(const std::string& path, const std::string& client, Params form) {
    std::string target = path + "?" + query({{"keys", client}, {"std", kStd}});
    auto r = contentClient->Post(target.c_str(), query(form), "application/x-www-form-urlencoded");
    if (!r || r->status != 200) {
      ADD_FAILURE() << path << ": " << (r ? r->status : -1);
      return Json();
    }
    return Json::parse(r->body);
  }
  // A client of the content server bound to the platform account.
  std::string bound(int64_t account) {
    std::string client = contentCall("/Accounts/Register.aspx", "", {{"imsi", "9"}})["ResultObj"];
    EXPECT_EQ(contentCall("/Accounts/Bind.aspx", client,
                          {{"uid", std::to_string(account)}, {"token", "t"}})["ResultBoolean"],
              true);
    return client;
  }
  Json write(const std::string& path, Params form) { return contentCall(path, key, form); }
  Json read(const std::string& path, Params params) {
    std::string target = path + "?" + query({{"keys", key}, {"std", kStd}}) + "&" + query(params);
    auto r = contentClient->Get(target.c_str());
    if (!r || r->status != 200) {
      ADD_FAILURE() << target << ": " << (r ? r->status : -1);
      return Json();
    }
    return Json::parse(r->body);
  }
  Json platformGet(const std::string& pathAndQuery, int expected = 200,
                   const std::string& as = {}) {
    std::string target = pathAndQuery + (pathAndQuery.find('?') == std::string::npos ? "?" : "&") +
                         "access_token=" + (as.empty() ? token : as);
    auto r = platformClient->Get(target.c_str());
    if (!r) {
      ADD_FAILURE() << target << ": no reply";
      return Json();
    }
    EXPECT_EQ(r->status, expected) << target << " " << r->body;
    return Json::parse(r->body);
  }
  Json platformPost(const std::string& path, httplib::Params form, int expected = 200) {
    form.emplace("access_token", token);
    auto r = platformClient->Post(path.c_str(), form);
    if (!r) {
      ADD_FAILURE() << path << ": no reply";
      return Json();
    }
    EXPECT_EQ(r->status, expected) << path << " " << r->body;
    return Json::parse(r->body);
  }

  // Every status a channel of the content server lists, page after page.
  std::vector<Json> wholeChannel(const std::string& channel) {
    std::vector<Json> out;
    Json page = read("/Channels/Channel.aspx", {{"channel_id", channel}, {"max_id", "0"}});
    for (int n = 2; n < 30 && page.contains("statuses"); ++n) {
      for (auto& s : page["statuses"]) out.push_back(s);
      if (page["next_cursor"].is_null()) break;
      page = read("/Channels/Channel.aspx",
                  {{"channel_id", channel},
                   {"page", std::to_string(n)},
                   {"since_id", std::to_string(page["next_cursor"].get<int64_t>())}});
    }
    return out;
  }
  // A status as a channel of the content server lists it (null when the channel does not).
  Json contentStatus(const std::string& channel, int64_t id) {
    for (const Json& s : wholeChannel(channel)) {
      if (s["id"] == id) return s;
      if (s.contains("retweeted_status") && s["retweeted_status"]["id"] == id)
        return s["retweeted_status"];
    }
    return nullptr;
  }
  // Every comment's id of a status, page after page: through the content server's
  // "/Channels/Comments.aspx", or through the platform's comments/show.
  std::vector<int64_t> contentComments(int64_t status) {
    return everyId("comments", [&](int64_t cursor) {
      return read("/Channels/Comments.aspx",
                  {{"blog_id", std::to_string(status)}, {"max_id", std::to_string(cursor)}});
    });
  }
  std::vector<int64_t> platformComments(int64_t status) {
    return everyId("comments", [&](int64_t cursor) {
      return platformGet("/2/comments/show.json?count=20&id=" + std::to_string(status) +
                         "&max_id=" + std::to_string(cursor));
    });
  }
  // Every repost's id of a status, page after page of the platform's repost_timeline.
  std::vector<int64_t> platformReposts(int64_t status) {
    return everyId("reposts", [&](int64_t cursor) {
      return platformGet("/2/statuses/repost_timeline.json?count=20&id=" + std::to_string(status) +
                         "&max_id=" + std::to_string(cursor));
    });
  }
  // The ids of a list's entries (under `key`), `page(cursor)` after page from cursor 0 until
  // "next_cursor" is 0.
  static std::vector<int64_t> everyId(const char* key,
                                      const std::function<Json(int64_t cursor)>& page) {
    std::vector<int64_t> ids;
    int64_t cursor = 0;
    for (int pages = 0; pages < 20; ++pages) {
      Json one = page(cursor);
      for (auto& entry : one[key]) ids.push_back(entry["id"]);
      cursor = one.value("next_cursor", int64_t{0});
      if (cursor == 0) break;
    }
    return ids;
  }
  // Every status a channel of the content server lists (and each one a listed repost shows),
  // with the channel's counts reply ("CountInfo") for it, page after page of every channel.
  struct Listed {
    Json status;
    Json counts;  // null for a status only shown inside a repost
  };
  std::map<int64_t, Listed> everyListedStatus() {
    std::map<int64_t, Listed> out;
    for (const DemoChannel& channel : content->data().channels()) {
      std::vector<std::string> ids = channel.subIds;
      ids.insert(ids.begin(), std::to_string(channel.id));
      for (const std::string& id : ids) {
        Json counts = read("/Channels/CountInfo.aspx", {{"channel_ids", id}})["CountInfo"];
        for (const Json& s : wholeChannel(id)) {
          Json counted;
          for (auto& c : counts)
            if (c["id"] == s["eid"]) counted = c;
          out[s["id"]] = {s, counted};
          if (s.contains("retweeted_status") && !out.count(s["retweeted_status"]["id"]))
            out[s["retweeted_status"]["id"]] = {s["retweeted_status"], nullptr};
        }
      }
    }
    return out;
  }
  // For every listed status (or those of `only`): each count either server answers equals the
  // length of the list the app pages through for it (comments on either server, reposts on the
  // platform's), and the likes agree.
  void expectCountsAgreeWithLists(const std::set<int64_t>& only = {}) {
    std::map<int64_t, Listed> listed = everyListedStatus();
    ASSERT_GT(listed.size(), 100u);
    for (const auto& [id, l] : listed) {
      if (!only.empty() && !only.count(id)) continue;
      SCOPED_TRACE("status " + std::to_string(id) + ": " + l.status["text"].get<std::string>());
      const size_t comments = contentComments(id).size(), reposts = platformReposts(id).size();
      EXPECT_EQ(platformComments(id).size(), comments);
      EXPECT_EQ(l.status["comments_count"], comments);
      EXPECT_EQ(l.status["reposts_count"], reposts);
      if (!l.counts.is_null()) {
        EXPECT_EQ(l.counts["C_cmt_num"], comments);
        EXPECT_EQ(l.counts["C_rt_num"], reposts);
        EXPECT_EQ(l.counts["likes"], l.status["likes_count"]);
      }
      Json shown = platformGet("/2/statuses/show.json?id=" + std::to_string(id));
      EXPECT_EQ(shown["comments_count"], comments);
      EXPECT_EQ(shown["reposts_count"], reposts);
      EXPECT_EQ(shown["likes_count"], l.status["likes_count"]);
    }
  }

  // A post of the reader's through the content server; its id.
  int64_t post(const std::string& text) {
    Json reply = write("/Operates/StatusesUpdate.aspx", {{"content", text}});
    EXPECT_EQ(reply["ResultBoolean"], true) << reply.dump();
    return reply["ResultObj"].value("id", int64_t{0});
  }

  std::filesystem::path home;
  ContentServer::Options contentOptions;
  PlatformServer::Options platformOptions;
  std::unique_ptr<ContentServer> content;
  std::unique_ptr<PlatformServer> platform;
  std::unique_ptr<httplib::Client> contentClient;
  std::unique_ptr<httplib::SSLClient> platformClient;
  std::string key;    // the content server's client of the bound reader
  std::string token;  // the reader's on the platform
};

TEST_F(BothServersTest, ACommentWrittenThroughTheContentServerIsListedAndCountedByThePlatform) {
  const int64_t mine = post("展会第一天的见闻");
  Json asked = write("/Dialog/DialogPost.aspx",
                     {{"event_id", "1"}, {"type", "1"}, {"content", "门店会员怎么留住？"}});
  const int64_t question = asked["ResultObj"].value("c_ziza_blog_Id", int64_t{0});
  ASSERT_NE(question, 0) << asked.dump();

  struct Case {
    const char* what;
    int64_t status;
    const char* path;
  };
  for (const Case& c :
       {Case{"a news status", kWorldNewsStatus, "/Operates/StatusesComment.aspx"},
        Case{"the linked news status", kWorldLinkedStatus, "/Operates/StatusesComment.aspx"},
        Case{"the platform's own status", kWorldPlatformStatus, "/Operates/StatusesComment.aspx"},
        Case{"the reader's post", mine, "/Operates/StatusesComment.aspx"},
        Case{"a seminar question", kWorldSeminarQuestion, "/Dialog/DialogComment.aspx"},
        Case{"the reader's question", question, "/Dialog/DialogComment.aspx"}}) {
    SCOPED_TRACE(c.what);
    const std::string id = std::to_string(c.status), text = std::string("说得好，") + c.what;
    Json written = write(c.path, {{"blog_id", id}, {"content", text}});
    ASSERT_FALSE(written.contains("error_code")) << written.dump();
    ASSERT_NE(written.value("ResultBoolean", true), false) << written.dump();

    Json listed = platformGet("/2/comments/show.json?max_id=0&count=20&id=" + id);
    ASSERT_FALSE(listed["comments"].empty()) << listed.dump();
    EXPECT_EQ(listed["comments"][0]["text"], text);
    EXPECT_EQ(listed["comments"][0]["user"]["id"], kWorldReader);
    EXPECT_EQ(listed["comments"][0]["status"]["id"], c.status);
    Json served = read("/Channels/Comments.aspx", {{"blog_id", id}, {"max_id", "0"}});
    ASSERT_FALSE(served["comments"].empty());
    EXPECT_EQ(served["comments"][0]["id"], listed["comments"][0]["id"]);
    // The counts agree with the lists on both servers.
    Json shown = platformGet("/2/statuses/show.json?id=" + id);
    EXPECT_EQ(shown["comments_count"], listed["total_number"]);
    EXPECT_EQ(served["total_number"], listed["total_number"]);
    Json counted = platformGet("/2/statuses/count.json?ids=" + id);
    ASSERT_EQ(counted.size(), 1u);
    EXPECT_EQ(counted[0]["comments"], listed["total_number"]);
  }

  // Another reader's comment on the reader's post reaches the reader as a comment to them.
  const std::string editor = bound(kWorldEditor);
  ASSERT_EQ(contentCall("/Operates/StatusesComment.aspx", editor,
                        {{"blog_id", std::to_string(mine)}, {"content", "图呢？"}})["text"],
            "图呢？");
  Json toMe = platformGet("/2/comments/to_me.json");
  ASSERT_FALSE(toMe["comments"].empty());
  EXPECT_EQ(toMe["comments"][0]["text"], "图呢？");
  EXPECT_EQ(toMe["comments"][0]["user"]["id"], kWorldEditor);
  EXPECT_EQ(platformGet("/2/remind/unread_count.json")["cmt"], toMe["total_number"]);
}

// The comments to the reader, page after page of every size the app may ask, and the unread
// counter of them: what was written to the reader's statuses by others, newest first, after the
// comments of the demo (older than any written now), without the reader's own; a status deleted
// through either server takes its comments off both, and all of it holds when both start again.
TEST_F(BothServersTest, TheCommentsToAReaderArePagedAndCountedAsWrittenThroughDeletesAndARestart) {
  // The demo's comments to the reader, as the first page of 200 shows them.
  const Json demo = platformGet("/2/comments/to_me.json?count=200");
  ASSERT_EQ(demo["comments"].size(), demo["total_number"].get<size_t>());
  Json demoLeft = demo["comments"];
  // Written here: the text and the status of each, newest first.
  struct Written {
    std::string text;
    int64_t status;
  };
  std::vector<Written> toReader;
  const std::string editor = bound(kWorldEditor);
  const int64_t first = post("第一条"), second = post("第二条"), third = post("第三条");
  auto comment = [&](const std::string& client, int64_t status, const std::string& text) {
    Json written = contentCall("/Operates/StatusesComment.aspx", client,
                               {{"blog_id", std::to_string(status)}, {"content", text}});
    ASSERT_EQ(written.value("text", ""), text) << written.dump();
    if (client == editor) toReader.insert(toReader.begin(), {text, status});
  };
  for (int i = 0; i < 25; ++i) comment(editor, first, "一评" + std::to_string(i));
  comment(key, first, "我自己的");  // the reader's own: to nobody
  for (int i = 0; i < 3; ++i) comment(editor, second, "二评" + std::to_string(i));
  comment(editor, kWorldPlatformStatus, "平台上的");
  for (int i = 0; i < 2; ++i) comment(editor, third, "三评" + std::to_string(i));

  auto expectPagesAsWritten = [&](const char* when) {
    SCOPED_TRACE(when);
    std::vector<std::string> expected;
    for (const Written& w : toReader) expected.push_back(w.text);
    for (const Json& c : demoLeft) expected.push_back(c["text"]);
    for (int count : {1, 7, 20, 200}) {
      SCOPED_TRACE("count " + std::to_string(count));
      std::vector<std::string> paged;
      for (int page = 1; page <= int(expected.size()) / count + 2; ++page) {
        Json one = platformGet("/2/comments/to_me.json?count=" + std::to_string(count) +
                               "&page=" + std::to_string(page));
        EXPECT_EQ(one["total_number"], expected.size());
        EXPECT_LE(one["comments"].size(), size_t(count));
        for (const Json& c : one["comments"]) {
          paged.push_back(c["text"]);
          EXPECT_EQ(c["status"]["user"]["id"], kWorldReader);
        }
      }
      EXPECT_EQ(paged, expected);
    }
    EXPECT_EQ(platformGet("/2/comments/to_me.json?page=1000000000000000000")["comments"].size(),
              0u);
    EXPECT_EQ(platformGet("/2/remind/unread_count.json")["cmt"], expected.size());
  };
  expectPagesAsWritten("as written");

  // A status deleted through the content server, and the platform's own through the platform.
  ASSERT_EQ(write("/Operates/StatusesDestroy.aspx",
                  {{"blog_id", std::to_string(second)}})["ResultBoolean"],
            true);
  platformPost("/2/statuses/destroy.json", {{"id", std::to_string(kWorldPlatformStatus)}});
  std::erase_if(toReader, [&](const Written& w) {
    return w.status == second || w.status == kWorldPlatformStatus;
  });
  demoLeft.erase(
      std::remove_if(demoLeft.begin(), demoLeft.end(),
                     [](const Json& c) { return c["status"]["id"] == kWorldPlatformStatus; }),
      demoLeft.end());
  ASSERT_LT(demoLeft.size(), demo["comments"].size());
  expectPagesAsWritten("after two deletes");
  startBoth();
  expectPagesAsWritten("both started again");
  comment(editor, third, "重启后");
  expectPagesAsWritten("a comment after the start");
}

// A status's comments by every paging parameter comments/show takes (count, page and max_id, and
// page counted from max_id), on the platform as on the content server's list of them, with the
// comment an answer answers though it is on another page.
TEST_F(BothServersTest, CommentsShowPagesByCountPageAndMaxIdAsTheContentServerListsThem) {
  const int64_t mine = post("评论很多的一条");
  const std::string editor = bound(kWorldEditor);
  std::vector<int64_t> ids;  // newest first
  for (int i = 0; i < 45; ++i) {
    Json written = contentCall(
        "/Operates/StatusesComment.aspx", i % 3 ? editor : key,
        {{"blog_id", std::to_string(mine)}, {"content", "第" + std::to_string(i) + "评"}});
    ids.insert(ids.begin(), written["id"].get<int64_t>());
  }
  // An answer to the oldest, which no page of 20 from the newest holds with it.
  Json answer = write("/Operates/StatusesCommentReply.aspx", {{"blog_id", std::to_string(mine)},
                                                              {"cid", std::to_string(ids.back())},
                                                              {"content", "回复最早的"}});
  ASSERT_TRUE(answer.contains("id")) << answer.dump();
  ids.insert(ids.begin(), answer["id"].get<int64_t>());
  ASSERT_EQ(contentComments(mine), ids);

  const std::string base = "/2/comments/show.json?id=" + std::to_string(mine);
  auto idsOf = [](const Json& page) {
    std::vector<int64_t> out;
    for (const Json& c : page["comments"]) out.push_back(c["id"]);
    return out;
  };
  auto slice = [&](size_t from, size_t count) {
    return std::vector<int64_t>(ids.begin() + long(std::min(from, ids.size())),
                                ids.begin() + long(std::min(from + count, ids.size())));
  };
  struct Case {
    std::string query;
    size_t from, count;
  };
  const std::string tenth = std::to_string(ids[10]);
  for (const Case& c :
       {Case{"", 0, 20}, Case{"&count=10&page=1", 0, 10}, Case{"&count=10&page=3", 20, 10},
        Case{"&count=10&page=5", 40, 10}, Case{"&count=10&page=6", 50, 10},
        Case{"&max_id=" + tenth, 10, 20}, Case{"&max_id=" + tenth + "&count=5&page=2", 15, 5},
        Case{"&max_id=" + tenth + "&count=20&page=3", 50, 20}, Case{"&page=0&count=0", 0, 20},
        Case{"&page=-3", 0, 20}}) {
    SCOPED_TRACE(c.query);
    Json page = platformGet(base + c.query);
    EXPECT_EQ(idsOf(page), slice(c.from, c.count));
    EXPECT_EQ(page["total_number"], ids.size());
    const size_t after = c.from + c.count;
    EXPECT_EQ(page["next_cursor"], after < ids.size() ? ids[after] : 0);
  }
  // The answer shows the comment it answers, from the far end of the list.
  Json newest = platformGet(base + "&count=1");
  ASSERT_EQ(newest["comments"].size(), 1u);
  EXPECT_EQ(newest["comments"][0]["reply_comment"]["id"], ids.back());
  EXPECT_EQ(newest["comments"][0]["reply_comment"]["text"], "第0评");
}

TEST_F(BothServersTest, TheContentServerAnswersThePlatformsCommentsAndBothPageTheSameList) {
  // The linked news status has comments on both sides; the platform's own status only there.
  Json served = read("/Channels/Comments.aspx",
                     {{"blog_id", std::to_string(kWorldLinkedStatus)}, {"max_id", "0"}});
  std::set<std::string> texts;
  for (auto& c : served["comments"]) texts.insert(c["text"]);
  EXPECT_TRUE(texts.count("融资用途值得关注")) << served.dump();
  EXPECT_EQ(served["total_number"], 6);
  Json linked = contentStatus("101", kWorldLinkedStatus);
  ASSERT_TRUE(linked.is_object());
  EXPECT_EQ(linked["comments_count"], 6);
  EXPECT_EQ(read("/Channels/Comments.aspx", {{"blog_id", std::to_string(kWorldPlatformStatus)},
                                             {"max_id", "0"}})["total_number"],
            2);

  // Page after page, the same comments in the same order (newest first) on both servers: 25
  // comments page in twenty and five.
  for (int64_t status : {kWorldLinkedStatus, kWorldPlatformStatus, kWorldBusyStatus}) {
    SCOPED_TRACE(status);
    std::vector<int64_t> fromContent = contentComments(status);
    EXPECT_EQ(fromContent, platformComments(status));
    EXPECT_EQ(platformGet("/2/statuses/show.json?id=" + std::to_string(status))["comments_count"],
              fromContent.size());
  }
  EXPECT_EQ(contentComments(kWorldBusyStatus).size(), 25u);
}

TEST_F(BothServersTest, RepostsAreListedAndCountedAlikeOnBothServers) {
  // A repost of a status, and one of a repost: that one shows the status the repost shows and
  // counts for both.
  const int newsReposts = contentStatus("7", kWorldNewsStatus)["reposts_count"];
  Json first = write("/Operates/StatusesRepost.aspx",
                     {{"blog_id", std::to_string(kWorldNewsStatus)}, {"content", "转给同事"}});
  ASSERT_EQ(first["ResultBoolean"], true) << first.dump();
  Json again = write("/Operates/StatusesRepost.aspx",
                     {{"blog_id", std::to_string(kWorldLinkedStatus)}, {"content", "再转一次"}});
  ASSERT_EQ(again["ResultBoolean"], true) << again.dump();
  EXPECT_EQ(again["ResultObj"]["retweeted_status"]["id"], kWorldRepostedStatus);

  struct Case {
    int64_t status;
    const char* channel;  // where the content server lists it (or a repost of it)
    const char* repost;   // the text of the reader's repost in its list
  };
  for (const Case& c :
       {Case{kWorldNewsStatus, "7", "转给同事"}, Case{kWorldLinkedStatus, "101", "再转一次"},
        Case{kWorldRepostedStatus, "101", "再转一次"}}) {
    SCOPED_TRACE(c.status);
    const std::string id = std::to_string(c.status);
    Json reposts = platformGet("/2/statuses/repost_timeline.json?max_id=0&count=50&id=" + id);
    std::set<std::string> texts;
    for (auto& s : reposts["reposts"]) texts.insert(s["text"]);
    EXPECT_TRUE(texts.count(c.repost)) << reposts.dump();
    EXPECT_EQ(reposts["reposts"].size(), reposts["total_number"]);
    EXPECT_EQ(platformGet("/2/statuses/show.json?id=" + id)["reposts_count"],
              reposts["total_number"]);
    Json listed = contentStatus(c.channel, c.status);
    ASSERT_TRUE(listed.is_object());
    EXPECT_EQ(listed["reposts_count"], reposts["total_number"]);
  }
  // The platform's three reposts of the linked status and the reader's.
  EXPECT_EQ(contentStatus("101", kWorldLinkedStatus)["reposts_count"], 4);
  EXPECT_EQ(contentStatus("7", kWorldNewsStatus)["reposts_count"], newsReposts + 1);

  // A repost deleted counts no more.
  ASSERT_EQ(write("/Operates/StatusesDestroy.aspx",
                  {{"blog_id",
                    std::to_string(first["ResultObj"]["id"].get<int64_t>())}})["ResultBoolean"],
            true);
  EXPECT_EQ(contentStatus("7", kWorldNewsStatus)["reposts_count"], newsReposts);
  EXPECT_EQ(
      platformGet("/2/statuses/show.json?id=" + std::to_string(kWorldNewsStatus))["reposts_count"],
      newsReposts);
}

// A repost of a repost whose first status was deleted shows none, as the repost it was made of
// shows none, and is that repost's: both servers keep, list and count it, also after a restart.
TEST_F(BothServersTest, ARepostOfARepostWhoseOriginalWasDeletedIsListedAndCountedOnBoth) {
  const std::string editor = bound(kWorldEditor);
  const int64_t original = post("原微博");
  Json reposted = contentCall("/Operates/StatusesRepost.aspx", editor,
                              {{"blog_id", std::to_string(original)}, {"content", "转原微博"}});
  ASSERT_EQ(reposted["ResultBoolean"], true) << reposted.dump();
  const int64_t repost = reposted["ResultObj"]["id"];
  ASSERT_EQ(write("/Operates/StatusesDestroy.aspx",
                  {{"blog_id", std::to_string(original)}})["ResultBoolean"],
            true);
  Json again = write("/Operates/StatusesRepost.aspx",
                     {{"blog_id", std::to_string(repost)}, {"content", "//@编辑:转原微博"}});
  ASSERT_EQ(again["ResultBoolean"], true) << again.dump();
  const int64_t second = again["ResultObj"]["id"];
  EXPECT_FALSE(again["ResultObj"].contains("retweeted_status")) << again.dump();

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round ? "both started again" : "at once");
    const Json listed = contentStatus("2", repost);
    ASSERT_TRUE(listed.is_object());
    EXPECT_EQ(listed["reposts_count"], 1);
    EXPECT_EQ(platformGet("/2/statuses/show.json?id=" + std::to_string(repost))["reposts_count"],
              1);
    EXPECT_EQ(platformReposts(repost), std::vector<int64_t>{second});
    const Json shown = platformGet("/2/statuses/show.json?id=" + std::to_string(second));
    EXPECT_EQ(shown["text"], "//@编辑:转原微博");
    EXPECT_FALSE(shown.contains("retweeted_status")) << shown.dump();
    const Json onWall = contentStatus("2", second);
    ASSERT_TRUE(onWall.is_object());
    EXPECT_FALSE(onWall.contains("retweeted_status")) << onWall.dump();
    // The reader's own timeline on the platform lists it.
    EXPECT_EQ(platformGet("/2/statuses/user_timeline.json?count=1")["statuses"][0]["id"], second);
    startBoth();
  }
}

TEST_F(BothServersTest, LikesAndFavouritesWrittenThroughTheContentServerShowOnThePlatform) {
  const std::string id = std::to_string(kWorldLinkedStatus);
  const int before = contentStatus("101", kWorldLinkedStatus)["likes_count"];
  Json liked = write("/Operates/Like.aspx", {{"blog_id", id}});
  ASSERT_EQ(liked["ResultBoolean"], true) << liked.dump();
  EXPECT_EQ(contentStatus("101", kWorldLinkedStatus)["likes_count"], before + 1);
  EXPECT_EQ(platformGet("/2/statuses/show.json?id=" + id)["likes_count"], before + 1);

  const std::string editorsToken = platform->issueToken(kWorldEditor);
  auto favourite = [&](const char* path, bool marked) {
    ASSERT_EQ(write(path, {{"blog_id", id}})["ResultBoolean"], true);
    // The reader's own, on every status the platform shows.
    EXPECT_EQ(platformGet("/2/statuses/show.json?id=" + id)["favorited"], marked);
    EXPECT_EQ(platformGet("/2/statuses/show.json?id=" + id, 200, editorsToken)["favorited"], false);
    Json timeline =
        platformGet("/2/statuses/repost_timeline.json?id=" + std::to_string(kWorldRepostedStatus));
    bool shown = false;
    for (auto& s : timeline["reposts"]) {
      if (s["id"] == kWorldLinkedStatus) shown = s["favorited"] == marked;
    }
    EXPECT_TRUE(shown) << timeline.dump();
    EXPECT_EQ(platformGet("/2/users/show.json")["favourites_count"], marked ? 1 : 0);
  };
  favourite("/Operates/FavoritesCreate.aspx", true);
  favourite("/Operates/FavoritesDestroy.aspx", false);
}

TEST_F(BothServersTest, TheFollowOfTheServicesAccountAtBindingReachesThePlatform) {
  ASSERT_FALSE(platform->follows(kWorldReader, kWorldServiceAccount));
  // As the app asks after binding with "同时关注官方微博" on; again when already following.
  for (int time = 0; time < 2; ++time) {
    Json followed = write("/Accounts/AttentionI.aspx", {});
    EXPECT_EQ(followed["ResultBoolean"], true) << followed.dump();
    EXPECT_EQ(followed["ResultMsg"], "关注成功");
    EXPECT_TRUE(platform->follows(kWorldReader, kWorldServiceAccount));
    Json relation =
        platformGet("/2/friendships/show.json?target_id=" + std::to_string(kWorldServiceAccount));
    EXPECT_EQ(relation["source"]["following"], true);
  }
  // A client that bound nobody follows nothing.
  std::string stranger = contentCall("/Accounts/Register.aspx", "", {{"imsi", "8"}})["ResultObj"];
  Json refused = contentCall("/Accounts/AttentionI.aspx", stranger, {});
  EXPECT_EQ(refused["ResultBoolean"], false);
  EXPECT_EQ(refused["ResultMsg"], "请先绑定微博账号");

  // The platform keeps it: a new one on its home still has it.
  startBoth();
  EXPECT_TRUE(platform->follows(kWorldReader, kWorldServiceAccount));
}

TEST_F(BothServersTest, AStatusDeletedThroughEitherServerIsGoneFromBoth) {
  auto onWall = [&](int64_t id) { return !contentStatus("2", id).is_null(); };
  auto inTimeline = [&](int64_t id) {
    Json timeline = platformGet("/2/statuses/user_timeline.json?count=50");
    for (auto& s : timeline["statuses"])
      if (s["id"] == id) return true;
    return false;
  };
  const int64_t first = post("删掉的第一条"), second = post("删掉的第二条");
  ASSERT_TRUE(onWall(first) && onWall(second));
  ASSERT_TRUE(inTimeline(first) && inTimeline(second));

  // Through the platform (我的微博), then through the content server (the status wall).
  platformPost("/2/statuses/destroy.json", {{"id", std::to_string(first)}});
  ASSERT_EQ(write("/Operates/StatusesDestroy.aspx",
                  {{"blog_id", std::to_string(second)}})["ResultBoolean"],
            true);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round ? "both started again" : "at once");
    for (int64_t id : {first, second}) {
      EXPECT_FALSE(onWall(id)) << id;
      EXPECT_FALSE(inTimeline(id)) << id;
      EXPECT_EQ(platformGet("/2/statuses/show.json?id=" + std::to_string(id), 400)["error_code"],
                20101);
    }
    startBoth();
  }
}

// The post after the newest status's delete takes an id of its own: the platform lists it and
// not the deleted one, whether it read between the delete and the post or not.
TEST_F(BothServersTest, APostAfterTheNewestOnesDeleteIsListedAloneOnThePlatform) {
  auto timeline = [&] { return platformGet("/2/statuses/user_timeline.json?count=50"); };
  auto destroy = [&](int64_t id) {
    return write("/Operates/StatusesDestroy.aspx", {{"blog_id", std::to_string(id)}});
  };
  const size_t before = timeline()["total_number"];
  for (bool readBetween : {true, false}) {
    SCOPED_TRACE(readBetween ? "read between" : "read after");
    const int64_t first = post("先发的一条");
    if (readBetween) ASSERT_EQ(timeline()["statuses"][0]["id"], first);
    ASSERT_EQ(destroy(first)["ResultBoolean"], true);
    if (readBetween) EXPECT_EQ(timeline()["total_number"], before);
    const int64_t again = post("后发的一条");
    ASSERT_GT(again, first);
    EXPECT_EQ(platformGet("/2/statuses/show.json?id=" + std::to_string(first), 400)["error_code"],
              20101);
    Json shown = timeline();
    EXPECT_EQ(shown["total_number"], before + 1);
    EXPECT_EQ(shown["statuses"][0]["id"], again);
    EXPECT_EQ(shown["statuses"][0]["text"], "后发的一条");
    EXPECT_EQ(shown["statuses"][0]["user"]["statuses_count"], before + 1);
    EXPECT_NE(shown["statuses"][1]["text"], "先发的一条");
    EXPECT_EQ(platformGet("/2/statuses/show.json?id=" + std::to_string(again))["text"],
              "后发的一条");
    ASSERT_EQ(destroy(again)["ResultBoolean"], true);
    EXPECT_EQ(timeline()["total_number"], before);
  }
  // And so after both start again, over the content server's journal.
  const int64_t last = post("最后一条");
  startBoth();
  Json shown = timeline();
  EXPECT_EQ(shown["total_number"], before + 1);
  EXPECT_EQ(shown["statuses"][0]["id"], last);
  EXPECT_EQ(shown["statuses"][0]["text"], "最后一条");
}

TEST_F(BothServersTest, APostHasOneIdOnBothServersAndComesFirstInTheReadersTimeline) {
  const int64_t mine = post("新的一条");
  Json timeline = platformGet("/2/statuses/user_timeline.json?count=20");
  ASSERT_FALSE(timeline["statuses"].empty());
  // Newer than the platform's own statuses of the reader, though its id is a lower number.
  EXPECT_EQ(timeline["statuses"][0]["id"], mine);
  EXPECT_LT(mine, kWorldPlatformStatus);
  EXPECT_EQ(timeline["statuses"][0]["text"], "新的一条");
  // The reader's friends' timeline pages by it too.
  Json friends = platformGet("/2/statuses/friends_timeline.json?count=1");
  ASSERT_EQ(friends["statuses"].size(), 1u);
  EXPECT_EQ(friends["statuses"][0]["id"], mine);
  Json older =
      platformGet("/2/statuses/friends_timeline.json?count=2&max_id=" + std::to_string(mine));
  ASSERT_EQ(older["statuses"].size(), 2u);
  EXPECT_EQ(older["statuses"][0]["id"], mine);
  EXPECT_NE(older["statuses"][1]["id"], mine);
}

TEST_F(BothServersTest, WhatBothAnsweredIsBackWhenBothStartAgain) {
  const int64_t mine = post("重启前");
  write("/Operates/StatusesComment.aspx",
        {{"blog_id", std::to_string(mine)}, {"content", "自己评"}});
  write("/Operates/StatusesRepost.aspx",
        {{"blog_id", std::to_string(kWorldNewsStatus)}, {"content", "转"}});
  write("/Operates/FavoritesCreate.aspx", {{"blog_id", std::to_string(kWorldNewsStatus)}});
  write("/Operates/Like.aspx", {{"blog_id", std::to_string(kWorldNewsStatus)}});
  write("/Accounts/AttentionI.aspx", {});
  auto answers = [&] {
    Json out;
    out["comments"] = platformGet("/2/comments/show.json?id=" + std::to_string(mine))["comments"];
    out["news"] = platformGet("/2/statuses/show.json?id=" + std::to_string(kWorldNewsStatus));
    out["reposts"] = platformGet("/2/statuses/repost_timeline.json?id=" +
                                 std::to_string(kWorldNewsStatus))["total_number"];
    out["me"] = platformGet("/2/users/show.json");
    Json wall = contentStatus("7", kWorldNewsStatus);
    for (const char* count : {"comments_count", "reposts_count", "likes_count"})
      out["wall"][count] = wall[count];
    return out.dump();
  };
  const std::string before = answers();
  startBoth();
  EXPECT_EQ(answers(), before);
  EXPECT_TRUE(platform->follows(kWorldReader, kWorldServiceAccount));
}

// The content server's journal damaged in its middle: one line cut in half, replaced by garbage,
// made one a newer server refuses, or naming an upload that is gone.  That line's write alone is
// lost (a picture post whose file is gone keeps its text and its id): every later delete,
// comment, repost and like acts on the statuses it acted on before, on both servers, and every
// repost count stays as it was.  Ids are never given twice: a lost delete brings its status back
// with its comments, beside the statuses and comments written after it.  A journal of an earlier
// server, whose lines carry no ids, replays as before.
TEST_F(BothServersTest, OneDamagedJournalLineLosesItsOwnWriteAloneOnBothServers) {
  const std::string editor = bound(kWorldEditor);
  auto byEditor = [&](const std::string& path, Params form) {
    return contentCall(path, editor, form);
  };
  auto idOf = [](const Json& reply) { return reply["ResultObj"].value("id", int64_t{0}); };
  // The reader's six posts (the second with a picture) and the fourth deleted; the editor's
  // comment on the fifth, repost of the sixth and like of the third; the reader's repost of the
  // editor's repost and comment on it; a seventh post commented on and deleted, then the next
  // comment and the eighth post, each with an id of its own.
  const int64_t first = post("第一条");
  httplib::MultipartFormDataItems upload = {{"content", "第二条带图", "", ""},
                                            {"imgfile", aPhoto(), "photo.jpg", "image/jpeg"}};
  auto uploaded = contentClient->Post(
      ("/Operates/StatusesUpload.aspx?" + query({{"keys", key}, {"std", kStd}})).c_str(), upload);
  ASSERT_TRUE(uploaded && uploaded->status == 200);
  const int64_t second = idOf(Json::parse(uploaded->body));
  const int64_t third = post("第三条"), fourth = post("第四条"), fifth = post("第五条"),
                sixth = post("第六条");
  ASSERT_EQ(write("/Operates/StatusesDestroy.aspx",
                  {{"blog_id", std::to_string(fourth)}})["ResultBoolean"],
            true);
  const int64_t comment =
      byEditor("/Operates/StatusesComment.aspx",
               {{"blog_id", std::to_string(fifth)}, {"content", "编辑评第五条"}})
          .value("id", int64_t{0});
  const int64_t repost =
      idOf(byEditor("/Operates/StatusesRepost.aspx",
                    {{"blog_id", std::to_string(sixth)}, {"content", "转第六条"}}));
  ASSERT_EQ(byEditor("/Operates/Like.aspx", {{"blog_id", std::to_string(third)}})["ResultBoolean"],
            true);
  const int64_t again = idOf(write("/Operates/StatusesRepost.aspx",
                                   {{"blog_id", std::to_string(repost)}, {"content", "再转"}}));
  write("/Operates/StatusesComment.aspx",
        {{"blog_id", std::to_string(again)}, {"content", "自评"}});
  const int64_t seventh = post("第七条");
  const int64_t onSeventh =
      byEditor("/Operates/StatusesComment.aspx",
               {{"blog_id", std::to_string(seventh)}, {"content", "编辑评第七条"}})
          .value("id", int64_t{0});
  ASSERT_EQ(write("/Operates/StatusesDestroy.aspx",
                  {{"blog_id", std::to_string(seventh)}})["ResultBoolean"],
            true);
  // The newest comment and the newest status went: the next of each takes an id of its own.
  const int64_t onFifth =
      byEditor("/Operates/StatusesComment.aspx",
               {{"blog_id", std::to_string(fifth)}, {"content", "编辑再评第五条"}})
          .value("id", int64_t{0});
  ASSERT_GT(onFifth, onSeventh);
  const int64_t eighth = post("第八条");
  ASSERT_GT(eighth, seventh);
  for (int64_t id : {first, second, third, fourth, fifth, sixth, repost, again, seventh})
    ASSERT_NE(id, 0);

  const std::vector<int64_t> ids = {first,  second, third, fourth,  fifth,
                                    sixth,  repost, again, seventh, eighth};
  // What both servers answer of each status: its text, counts, picture and the status it
  // shows, its comments on either and its reposts on the platform; "gone" on each where it is.
  auto world = [&] {
    std::map<int64_t, Json> wall;
    for (const Json& s : wholeChannel("2")) wall[s["id"]] = s;
    Json out;
    for (int64_t id : ids) {
      Json& one = out[std::to_string(id)];
      auto listed = wall.find(id);
      if (listed == wall.end()) {
        one["content"] = "gone";
      } else {
        const Json& s = listed->second;
        one["content"] = {
            {"text", s["text"]},
            {"reposts", s["reposts_count"]},
            {"comments", s["comments_count"]},
            {"likes", s["likes_count"]},
            {"picture", s.contains("original_pic")},
            {"shows", s.contains("retweeted_status") ? s["retweeted_status"]["id"] : Json(0)}};
        one["contentComments"] = contentComments(id);
      }
      auto shown = platformClient->Get(
          ("/2/statuses/show.json?id=" + std::to_string(id) + "&access_token=" + token).c_str());
      if (!shown || shown->status != 200) {
        one["platform"] = "gone";
        continue;
      }
      Json s = Json::parse(shown->body);
      one["platform"] = {
          {"text", s["text"]},
          {"reposts", s["reposts_count"]},
          {"comments", s["comments_count"]},
          {"likes", s["likes_count"]},
          {"picture", s.contains("original_pic")},
          {"shows", s.contains("retweeted_status") ? s["retweeted_status"]["id"] : Json(0)}};
      one["platformComments"] = platformComments(id);
      one["platformReposts"] = platformReposts(id);
    }
    return out;
  };
  const Json before = world();
  auto at = [&](int64_t id) { return std::to_string(id); };
  // What was written is answered alike by both, before any restart.
  ASSERT_EQ(before[at(fourth)]["content"], "gone");
  ASSERT_EQ(before[at(fourth)]["platform"], "gone");
  ASSERT_EQ(before[at(fifth)]["contentComments"], Json::array({onFifth, comment}));
  ASSERT_EQ(before[at(seventh)]["content"], "gone");
  ASSERT_EQ(before[at(eighth)]["contentComments"], Json::array());
  ASSERT_EQ(before[at(sixth)]["platformReposts"], Json::array({again, repost}));
  ASSERT_EQ(before[at(sixth)]["content"]["reposts"], 2);
  ASSERT_EQ(before[at(repost)]["platform"]["reposts"], 1);
  ASSERT_EQ(before[at(again)]["content"]["shows"], sixth);
  ASSERT_EQ(before[at(third)]["platform"]["likes"], 1);
  ASSERT_EQ(before[at(eighth)]["platform"]["text"], "第八条");
  ASSERT_EQ(before[at(second)]["platform"]["picture"], true);

  // The homes as they are, to damage a copy of in each case.
  platformClient.reset();
  contentClient.reset();
  platform.reset();
  content.reset();
  const std::filesystem::path intact = home.string() + ".intact";
  std::filesystem::remove_all(intact);
  std::filesystem::copy(home, intact, std::filesystem::copy_options::recursive);
  const std::filesystem::path journal = home / "content" / "writes.jsonl";
  auto lines = [&] {
    std::vector<Json> out;
    std::ifstream in(journal);
    for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
    return out;
  };
  auto isLineOf = [](const Json& line, const char* path, const std::string& field,
                     const std::string& value) {
    if (line["path"] != path) return false;
    for (const Json& pair : line["form"])
      if (pair[0] == field && pair[1] == value) return true;
    return false;
  };
  auto secondsLine = [&](const Json& line) {
    return isLineOf(line, "/Operates/StatusesUpload.aspx", "content", "第二条带图");
  };
  // Rewrites the journal, each line as `change` has it (nullopt: as it is).
  auto rewrite = [&](const std::function<std::optional<std::string>(Json&)>& change) {
    std::string text;
    for (Json line : lines()) {
      std::optional<std::string> changed = change(line);
      text += changed ? *changed : line.dump();
      text += "\n";
    }
    std::ofstream(journal, std::ios::trunc) << text;
  };
  enum class Second { Lost, WithoutPicture, Kept };
  struct Case {
    const char* what;
    std::function<void()> damage;
    Second second;
    const char* said;  // what stderr says of it at the start
    bool seventhBack = false;  // its delete lost
  };
  const Case cases[] = {
      {"the picture post's line cut in half",
       [&] {
         rewrite([&](Json& line) -> std::optional<std::string> {
           if (!secondsLine(line)) return std::nullopt;
           const std::string whole = line.dump();
           return whole.substr(0, whole.size() / 2);
         });
       },
       Second::Lost, "1 lines of"},
      {"the picture post's line replaced by garbage",
       [&] {
         rewrite([&](Json& line) -> std::optional<std::string> {
           if (!secondsLine(line)) return std::nullopt;
           return "\x01garbage";
         });
       },
       Second::Lost, "1 lines of"},
      {"the picture post's line one a newer server refuses (its text too long now)",
       [&] {
         rewrite([&](Json& line) -> std::optional<std::string> {
           if (!secondsLine(line)) return std::nullopt;
           for (Json& pair : line["form"])
             if (pair[0] == "content") pair[1] = std::string(300, 'x');
           return line.dump();
         });
       },
       Second::Lost, "were refused on replay"},
      {"the picture post's upload gone",
       [&] {
         for (const Json& line : lines())
           if (secondsLine(line))
             std::filesystem::remove(home / "content" / "uploads" /
                                     line["files"][0]["kept"].get<std::string>());
       },
       Second::WithoutPicture, "is gone"},
      {"the delete of the seventh cut in half",
       [&] {
         rewrite([&](Json& line) -> std::optional<std::string> {
           if (!isLineOf(line, "/Operates/StatusesDestroy.aspx", "blog_id", at(seventh)))
             return std::nullopt;
           const std::string whole = line.dump();
           return whole.substr(0, whole.size() / 2);
         });
       },
       Second::Kept, "1 lines of", true},
      {"an earlier server's lines, without ids, then this one's",
       [&] {
         // Up to the seventh's delete: an earlier server gave the same ids (no newest status
         // was deleted before it), and then gave the seventh's id again, which this one never
         // does.
         bool earlier = true;
         rewrite([&](Json& line) -> std::optional<std::string> {
           if (!line.contains("ids")) ADD_FAILURE() << "a line without ids: " << line.dump();
           if (!earlier) return std::nullopt;
           earlier = !isLineOf(line, "/Operates/StatusesDestroy.aspx", "blog_id", at(seventh));
           line.erase("ids");
           return line.dump();
         });
       },
       Second::Kept, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(home);
    std::filesystem::copy(intact, home, std::filesystem::copy_options::recursive);
    c.damage();
    ::testing::internal::CaptureStderr();
    startBoth();
    Json after = world();
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (*c.said) EXPECT_NE(said.find(c.said), std::string::npos) << said;
    if (!*c.said) EXPECT_EQ(said.find("skipped"), std::string::npos) << said;
    Json expected = before;
    if (c.second == Second::Lost)
      expected[at(second)] = {{"content", "gone"}, {"platform", "gone"}};
    if (c.second == Second::WithoutPicture) {
      expected[at(second)]["content"]["picture"] = false;
      expected[at(second)]["platform"]["picture"] = false;
    }
    if (c.seventhBack) {
      // Back as it was before its delete, its comment with it.
      const Json& back = after[at(seventh)];
      EXPECT_EQ(back["content"]["text"], "第七条");
      EXPECT_EQ(back["contentComments"], Json::array({onSeventh}));
      EXPECT_EQ(back["platform"]["text"], "第七条");
      EXPECT_EQ(back["platformComments"], Json::array({onSeventh}));
      expected[at(seventh)] = back;
    }
    for (int64_t id : ids) EXPECT_EQ(after[at(id)], expected[at(id)]) << "status " << id;
    // Writing goes on after it, numbered after the statuses kept.
    const int64_t next = post("重启之后");
    EXPECT_GT(next, eighth);
    EXPECT_EQ(platformGet("/2/statuses/show.json?id=" + std::to_string(next))["text"], "重启之后");
    platformClient.reset();
    contentClient.reset();
    platform.reset();
    content.reset();
  }
  std::filesystem::remove_all(intact);
}

// An earlier platform gave a published post an id of its own, one above its newest status; its
// state may hold a delete of that id, and an app's cache the id.
TEST_F(BothServersTest, APostsIdOfAnEarlierPlatformStillNamesItAndItsDeleteHolds) {
  const int64_t kept = post("早先的一条"), deleted = post("早先删掉的一条");
  write("/Operates/StatusesComment.aspx", {{"blog_id", std::to_string(kept)}, {"content", "早评"}});
  // The ids an earlier platform gave the two, and its state with the second deleted.
  const int64_t keptBefore = 3600000000000104, deletedBefore = 3600000000000105;
  platform.reset();
  {
    std::ofstream state(platformOptions.homeDir / "state.json", std::ios::trunc);
    state << R"({"tokens":[{"token":")" << token
          << R"(","user":3100000001,"state":"valid"}],"deleted":[)" << deletedBefore << "]}";
  }
  startBoth();
  // The first request of the new platform may name it so too.
  Json comments = platformGet("/2/comments/show.json?id=" + std::to_string(keptBefore));
  ASSERT_EQ(comments["comments"].size(), 1u) << comments.dump();
  EXPECT_EQ(comments["comments"][0]["text"], "早评");
  Json shown = platformGet("/2/statuses/show.json?id=" + std::to_string(keptBefore));
  EXPECT_EQ(shown["id"], kept);
  EXPECT_EQ(shown["text"], "早先的一条");
  EXPECT_EQ(platformGet("/2/statuses/show.json?id=" + std::to_string(deleted), 400)["error_code"],
            20101);
  EXPECT_EQ(
      platformGet("/2/statuses/show.json?id=" + std::to_string(deletedBefore), 400)["error_code"],
      20101);
}

TEST_F(BothServersTest, EveryCountEitherServerAnswersIsTheLengthOfItsList) {
  {
    SCOPED_TRACE("the demo world");
    expectCountsAgreeWithLists();
  }
  // Writes through the content server (comments, a repost of a repost, a like) and deletes
  // through either server, of a repost and of a comment's status.
  const std::string linked = std::to_string(kWorldLinkedStatus),
                    busy = std::to_string(kWorldBusyStatus);
  ASSERT_EQ(write("/Operates/StatusesComment.aspx", {{"blog_id", busy}, {"content", "再评一条"}})
                .value("text", ""),
            "再评一条");
  Json repost = write("/Operates/StatusesRepost.aspx",
                      {{"blog_id", linked}, {"content", "转了"}, {"is_comment", "1"}});
  ASSERT_EQ(repost["ResultBoolean"], true) << repost.dump();
  Json again = write("/Operates/StatusesRepost.aspx", {{"blog_id", busy}, {"content", "也转"}});
  ASSERT_EQ(again["ResultBoolean"], true) << again.dump();
  ASSERT_EQ(write("/Operates/Like.aspx", {{"blog_id", busy}})["ResultBoolean"], true);
  platformPost("/2/statuses/destroy.json",
               {{"id", std::to_string(again["ResultObj"]["id"].get<int64_t>())}});
  // The platform's own repost of the linked status, deleted by its author there.
  const std::string readersToken = token;
  token = platform->issueToken(kWorldServiceAccount);
  platformPost("/2/statuses/destroy.json", {{"id", "3600000000000101"}});
  token = readersToken;
  const std::set<int64_t> written = {kWorldLinkedStatus, kWorldRepostedStatus, kWorldBusyStatus};
  {
    SCOPED_TRACE("after writes");
    expectCountsAgreeWithLists(written);
  }
  startBoth();
  {
    SCOPED_TRACE("both started again");
    expectCountsAgreeWithLists(written);
  }
}

TEST_F(BothServersTest, AStatusLinkingAContentPageReadsTheSameOnBothServers) {
  // The content server's data names its own address by a placeholder, which neither server may
  // hand out as it stands.
  Json listed = contentStatus("10", kWorldVideoStatus);
  ASSERT_TRUE(listed.is_object());
  const std::string text = listed["text"];
  const std::string page = content->baseURL() + "/video/";
  ASSERT_NE(text.find(page), std::string::npos) << text;

  Json shown = platformGet("/2/statuses/show.json?id=" + std::to_string(kWorldVideoStatus));
  EXPECT_EQ(shown["text"], text);
  Json timeline = platformGet("/2/statuses/user_timeline.json?count=100&uid=" +
                              std::to_string(listed["user"]["id"].get<int64_t>()));
  bool seen = false;
  for (const Json& s : timeline["statuses"]) {
    EXPECT_EQ(s["text"].get<std::string>().find("{base}"), std::string::npos) << s["text"];
    if (s["id"] != kWorldVideoStatus) continue;
    EXPECT_EQ(s["text"], text);
    seen = true;
  }
  EXPECT_TRUE(seen);
}

// A picture posted through the content server is served by the platform as it came, with the
// type of its bytes and nosniff, as the content server serves it; the platform's avatars too.
TEST_F(BothServersTest, APicturePostedIsServedByThePlatformAsWhatItsBytesAre) {
  PictureFactory pictures;
  struct Picture {
    const char* what;
    std::string bytes;
    const char* type;
  };
  for (const Picture& p : {Picture{"a JPEG", pictures.photoJPEG("both", 320, 240), "image/jpeg"},
                           Picture{"a PNG", pictures.avatarPNG("both", "图"), "image/png"},
                           Picture{"a GIF", pictures.photoGIF("both", 160, 120), "image/gif"}}) {
    SCOPED_TRACE(p.what);
    // Sent as the app sends every picture: named a JPEG.
    httplib::MultipartFormDataItems form = {{"content", p.what, "", ""},
                                            {"imgfile", p.bytes, "photo.jpg", "image/jpeg"}};
    auto posted = contentClient->Post(
        ("/Operates/StatusesUpload.aspx?" + query({{"keys", key}, {"std", kStd}})).c_str(), form);
    ASSERT_TRUE(posted && posted->status == 200);
    ASSERT_EQ(Json::parse(posted->body).value("ResultBoolean", false), true) << posted->body;
    Json timeline = platformGet("/2/statuses/user_timeline.json?count=1");
    ASSERT_EQ(timeline["statuses"].size(), 1u);
    for (const char* size : {"thumbnail_pic", "bmiddle_pic", "original_pic"}) {
      const std::string url = timeline["statuses"][0].value(size, "");
      ASSERT_NE(url.find("/pic/"), std::string::npos) << size;
      auto served = platformClient->Get(url.substr(url.find("/pic/")).c_str());
      ASSERT_TRUE(served);
      EXPECT_EQ(served->status, 200);
      EXPECT_EQ(served->get_header_value("Content-Type"), p.type) << size;
      EXPECT_EQ(served->get_header_value("X-Content-Type-Options"), "nosniff") << size;
      EXPECT_TRUE(served->body == p.bytes) << size;
    }
  }
  auto avatar = platformClient->Get(("/avatar/" + std::to_string(kWorldReader) + ".png").c_str());
  ASSERT_TRUE(avatar);
  EXPECT_EQ(avatar->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(avatar->get_header_value("X-Content-Type-Options"), "nosniff");
}

}  // namespace
}  // namespace zept::server::testing
