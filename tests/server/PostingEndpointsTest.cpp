// What clients write: who may post, what a post about a missing status is answered with, what
// each reader's favourites and closed adverts are, the profile wizard's lists, and that writes
// and reads running side by side lose nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include "ServerTestFixture.h"

namespace zept::server::testing {
namespace {

constexpr const char* kReader = "2010000004";
constexpr const char* kOtherReader = "2010000005";
constexpr const char* kStatus = "3589120000010087";  // by 2010000002, with comments
constexpr const char* kGone = "3589120000099999";

// The comments the server keeps on a status, as the platform beside it reads them.
std::vector<RecordedComment> keptCommentsOn(ContentServer& server, int64_t status) {
  return server.records().read({.commentsOn = {status, 0, 0, 1000}}).commentsOn.comments;
}
bool holdsStatus(ContentServer& server, int64_t status) {
  return server.records().read({.statuses = {status}}).holds(status);
}
size_t favouritesCounted(ContentServer& server, int64_t account) {
  return server.records().read({.accounts = {account}}).favouriteCount(account);
}
const std::string kFallbackKeyText = kFallbackKey;

class PostingEndpointsTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    key = registerClient();
  }
  // A post-host form: "keys" and "std" in the query, the rest in the form.
  Json write(const std::string& path, Params form) {
    return postJSON(path, {{"keys", key}, {"std", kStd}}, form);
  }
  // Binds the client to the platform account, as the app does before it writes as it.
  void bind(const std::string& uid) {
    ASSERT_EQ(true, write("/Accounts/Bind.aspx", {{"uid", uid}, {"token", "T"}})["ResultBoolean"]);
  }
  Json read(const std::string& path, std::initializer_list<std::pair<std::string, std::string>> p) {
    std::vector<std::pair<std::string, std::string>> all = {{"keys", key}, {"std", kStd}};
    all.insert(all.end(), p.begin(), p.end());
    std::string target = path + "?";
    for (auto& [k, v] : all) target += k + "=" + v + "&";
    auto r = client->Get(target.c_str());
    EXPECT_TRUE(r);
    return r ? Json::parse(r->body) : Json();
  }
  std::vector<std::string> wallTexts() {
    Json page =
        read("/Channels/Channel.aspx", {{"channel_id", "2"}, {"page", "1"}, {"max_id", "0"}});
    std::vector<std::string> out;
    for (auto& s : page["statuses"]) out.push_back(s["text"]);
    return out;
  }

  std::string key;
};

TEST_F(PostingEndpointsTest, PostsNeedAPlatformAccountNamedOrBound) {
  struct Case {
    const char* path;
    std::initializer_list<std::pair<std::string, std::string>> form;
  };
  const Case cases[] = {
      {"/Operates/StatusesUpdate.aspx", {{"content", "新店开业"}}},
      {"/Operates/StatusesRepost.aspx", {{"blog_id", kStatus}, {"content", "转"}}},
      {"/Operates/StatusesComment.aspx", {{"blog_id", kStatus}, {"content", "赞"}}},
      {"/Dialog/DialogPost.aspx", {{"content", "请问"}, {"type", "1"}, {"event_id", "1"}}},
      {"/operates/ShareToZizaWeibo.aspx", {{"pro_id", "20001"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Json refused = write(c.path, c.form);
    EXPECT_EQ(false, refused["ResultBoolean"]);
    EXPECT_EQ("请先绑定微博账号", refused["ResultMsg"]);
  }
  // The account the client bound counts as named.
  postJSON("/Accounts/Bind.aspx", {{"keys", key}, {"std", kStd}},
           {{"uid", kReader}, {"token", "T"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Json accepted = write(c.path, c.form);
    EXPECT_NE("请先绑定微博账号", accepted.value("ResultMsg", "")) << accepted.dump();
  }
  // An unregistered client may not post at all.
  Json anonymous =
      postJSON("/Operates/StatusesUpdate.aspx", {{"keys", kFallbackKey}, {"std", kStd}},
               {{"u_id", kReader}, {"content", "x"}});
  EXPECT_EQ(false, anonymous["ResultBoolean"]);
}

TEST_F(PostingEndpointsTest, WritingAboutAMissingStatusOrCommentIsAnsweredWithThePlatformsCodes) {
  bind(kReader);
  // Comments answer in the platform's own dialect.
  Json comment = write("/Operates/StatusesComment.aspx",
                       {{"u_id", kReader}, {"blog_id", kGone}, {"content", "还在吗"}});
  EXPECT_EQ(20101, comment["error_code"]);
  Json reply = write("/Operates/StatusesCommentReply.aspx", {{"u_id", kReader},
                                                             {"blog_id", "3589120000010001"},
                                                             {"content", "答非所问"},
                                                             {"cid", "4000000000000001"}});
  EXPECT_EQ(20204, reply["error_code"]);
  Json made = write(
      "/Operates/StatusesCommentReply.aspx",
      {{"u_id", kReader}, {"blog_id", kStatus}, {"content", "同意"}, {"cid", "4000000000000001"}});
  EXPECT_NE(0, made.value("id", int64_t{0}));
  EXPECT_EQ(4000000000000001, made["reply_comment"]["id"]);
  EXPECT_EQ(std::stoll(kReader), made["user"]["id"]);

  // The content host's envelope carries the same code, with the message the app shows.
  for (const char* path : {"/Operates/StatusesRepost.aspx", "/Operates/FavoritesCreate.aspx",
                           "/Operates/StatusesDestroy.aspx", "/Dialog/DialogComment.aspx"}) {
    SCOPED_TRACE(path);
    Json gone = write(path, {{"u_id", kReader}, {"blog_id", kGone}, {"content", "x"}});
    EXPECT_EQ(false, gone["ResultBoolean"]);
    EXPECT_EQ(20101, gone["ResultCode"]);
    EXPECT_EQ("该微博已被作者删除", gone["ResultMsg"]);
  }
}

TEST_F(PostingEndpointsTest, EveryWriteNamesTheAccountItsClientBoundOrIsRefused) {
  // Two clients bound to two readers, one that never bound, and a demo author nobody bound.
  const std::string first = key;
  bind(kReader);
  const std::string second = registerClient();
  key = second;
  bind(kOtherReader);
  const std::string stranger = registerClient();
  const std::string demoAuthor = "2010000002";  // wrote kStatus
  const int64_t status = std::stoll(kStatus);
  const int demoComments = [&] {
    int n = 0;
    for (auto& c : keptCommentsOn(server, status)) n += c.userId == std::stoll(demoAuthor);
    return n;
  }();

  // Every route that writes; "{own}" stands for a status of the account the write names.
  struct Route {
    const char* path;
    std::vector<std::pair<std::string, std::string>> form;
    bool picture = false;
  };
  const std::vector<Route> routes = {
      {"/Operates/StatusesUpdate.aspx", {{"content", "冒名"}}},
      {"/Operates/StatusesUpload.aspx", {{"content", "冒名"}}, true},
      {"/Operates/StatusesRepost.aspx", {{"blog_id", kStatus}, {"content", "冒名"}}},
      {"/Operates/StatusesComment.aspx", {{"blog_id", kStatus}, {"content", "冒名"}}},
      {"/Operates/StatusesCommentReply.aspx",
       {{"blog_id", kStatus}, {"content", "冒名"}, {"cid", "4000000000000001"}}},
      {"/Operates/FavoritesCreate.aspx", {{"blog_id", kStatus}}},
      {"/Operates/FavoritesDestroy.aspx", {{"blog_id", kStatus}}},
      {"/Operates/Like.aspx", {{"blog_id", kStatus}, {"channelID", "2"}}},
      {"/Operates/LikeProduct.aspx", {{"pro_id", "20001"}}},
      {"/Operates/LikeProductDestroy.aspx", {{"pro_id", "20001"}}},
      {"/operates/ShareToZizaWeibo.aspx", {{"pro_id", "20001"}}},
      {"/Channels/PostProductFeedback.aspx",
       {{"is_open", "0"}, {"content", "冒名"}, {"product_id", "20001"}}},
      {"/Dialog/DialogPost.aspx", {{"content", "冒名"}, {"type", "1"}, {"event_id", "1"}}},
      {"/Dialog/DialogComment.aspx",
       {{"blog_id", kStatus}, {"content", "冒名"}, {"type", "1"}, {"event_id", "1"}}},
      {"/Dialog/DialogRepost.aspx",
       {{"blog_id", kStatus}, {"content", "冒名"}, {"type", "1"}, {"event_id", "1"}}},
      {"/Dialog/WatchDialogPost.aspx", {{"ziza_blog_id", "3589120000010006"}, {"event_id", "1"}}},
      {"/Dialog/UnWatchDialogPost.aspx", {{"id", "1"}}},
      {"/AD/AD_Hide.aspx", {{"id", "702"}, {"channelID", "104"}}},
      {"/Operates/StatusesDestroy.aspx", {{"blog_id", "{own}"}}},
  };
  std::map<std::string, std::string> own = {{demoAuthor, kStatus}};
  auto send = [&](const std::string& client, const Route& route, const std::string& uid) {
    std::string target = std::string(route.path) + "?" + query({{"keys", client}, {"std", kStd}});
    auto sent = [&] {
      if (route.picture) {
        httplib::MultipartFormDataItems items = {{"u_id", uid, "", ""}};
        for (auto& [k, v] : route.form) items.push_back({k, v, "", ""});
        items.push_back({"imgfile", aPhoto(), "a.jpg", "image/jpeg"});
        return this->client->Post(target.c_str(), items);
      }
      httplib::Params form = {{"u_id", uid}};
      for (auto& [k, v] : route.form) form.emplace(k, v == "{own}" ? own[uid] : v);
      return this->client->Post(target.c_str(), form);
    }();
    EXPECT_TRUE(sent && sent->status == 200) << route.path;
    return sent ? Json::parse(sent->body, nullptr, false) : Json();
  };

  struct Attempt {
    const std::string& client;
    std::string uid;
  };
  const Attempt refused[] = {{first, kOtherReader},  {second, kReader},   {stranger, kReader},
                             {stranger, demoAuthor}, {first, demoAuthor}, {second, demoAuthor}};
  const Attempt accepted[] = {{first, kReader}, {second, kOtherReader}};
  for (const Route& route : routes) {
    for (const Attempt& a : refused) {
      SCOPED_TRACE(std::string(route.path) + " as " + a.uid);
      Json reply = send(a.client, route, a.uid);
      EXPECT_EQ(false, reply["ResultBoolean"]);
      // The code the app takes for a binding that is no good: it asks its reader to bind again.
      EXPECT_EQ(21332, reply["ResultCode"]);
      EXPECT_EQ("只能以本机绑定的微博帐号操作", reply["ResultMsg"]);
    }
    for (const Attempt& a : accepted) {
      SCOPED_TRACE(std::string(route.path) + " as itself, " + a.uid);
      Json reply = send(a.client, route, a.uid);
      EXPECT_TRUE(reply.value("ResultBoolean", false) || reply.contains("id")) << reply.dump();
      if (&route == &routes.front())
        own[a.uid] = std::to_string(reply["ResultObj"]["id"].get<int64_t>());
    }
  }

  // Nothing was written in another's name: the demo author's status stands with its comments,
  // it is nobody's favourite, and every post is its own client's.
  EXPECT_TRUE(holdsStatus(server, status));
  int demoCommentsNow = 0;
  for (auto& c : keptCommentsOn(server, status))
    demoCommentsNow += c.userId == std::stoll(demoAuthor);
  EXPECT_EQ(demoComments, demoCommentsNow);
  EXPECT_EQ(0u, favouritesCounted(server, std::stoll(demoAuthor)));
  for (const PostedStatus& p : server.postedStatuses())
    EXPECT_EQ(p.key == first ? kReader : kOtherReader, p.uid);
  // Each deleted its own post: it is gone, its comment list too.
  EXPECT_FALSE(holdsStatus(server, std::stoll(own[kReader])));
  EXPECT_FALSE(holdsStatus(server, std::stoll(own[kOtherReader])));
  key = first;
  EXPECT_EQ(false, read("/Channels/Comments.aspx", {{"blog_id", own[kReader]}})["ResultBoolean"]);
  // Writing as itself, a client still deletes only its own account's posts.
  Json kept = write("/Operates/StatusesUpdate.aspx", {{"u_id", kReader}, {"content", "留着"}});
  Json notTheirs = postJSON("/Operates/StatusesDestroy.aspx", {{"keys", second}, {"std", kStd}},
                            {{"blog_id", std::to_string(kept["ResultObj"]["id"].get<int64_t>())},
                             {"u_id", kOtherReader}});
  EXPECT_EQ("只能删除自己发布的微博", notTheirs["ResultMsg"]);
  EXPECT_EQ("留着", wallTexts().front());
}

// The composers count a Chinese character 1 and two ASCII characters 1, and send at most 140.
TEST_F(PostingEndpointsTest, APostIsTakenUpToTheLengthAComposerSendsAndNoLonger) {
  bind(kReader);
  auto times = [](const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  struct Case {
    std::string content;
    bool taken;
  };
  for (const Case& c : {Case{times("读", 140), true}, Case{times("读", 141), false},
                        Case{std::string(280, 'a'), true}, Case{std::string(281, 'a'), false},
                        Case{times("读", 139) + "ab", true}, Case{times("读", 139) + "abc", false},
                        // Line breaks count nothing; H is summed before the division.
                        Case{times("读\n", 140) + "\xC2\xA9", true}, Case{times("é", 210), true},
                        Case{times("é", 212), false}, Case{std::string(900 << 10, 'x'), false}}) {
    SCOPED_TRACE(c.content.substr(0, 40) + "… (" + std::to_string(c.content.size()) + " bytes)");
    const size_t postedBefore = server.postedStatuses().size();
    Json reply = write("/Operates/StatusesUpdate.aspx", {{"content", c.content}});
    EXPECT_EQ(c.taken, reply["ResultBoolean"]);
    EXPECT_EQ(c.taken ? "发布成功" : "内容超过字数限制", reply["ResultMsg"]);
    EXPECT_EQ(postedBefore + (c.taken ? 1 : 0), server.postedStatuses().size());
    EXPECT_EQ(c.taken, wallTexts().front() == c.content);
  }
  // A photo goes with a blank text, which the composer counts nothing.
  httplib::MultipartFormDataItems upload = {
      {"content", std::string(400, ' '), "", ""},
      {"imgfile", aPhoto(), "file", "application/octet-stream"}};
  auto up =
      client->Post(("/Operates/StatusesUpload.aspx?keys=" + key + "&std=2.0").c_str(), upload);
  ASSERT_TRUE(up);
  EXPECT_EQ(true, Json::parse(up->body)["ResultBoolean"]) << up->body;
}

// The like panel counts its text to 140, then writes each thumb emoticon out as "[good]" (3).
TEST_F(PostingEndpointsTest, ACommentIsTakenUpToWhatTheLikePanelSendsAndNoLonger) {
  bind(kReader);
  std::string good;
  for (int i = 0; i < 140; ++i) good += "[good]";
  struct Case {
    std::string content;
    bool taken;
  };
  for (const Case& c :
       {Case{good, true}, Case{good + "ab", false}, Case{std::string(900 << 10, 'x'), false}}) {
    SCOPED_TRACE(c.content.size());
    const size_t before = keptCommentsOn(server, std::stoll(kStatus)).size();
    Json reply =
        write("/Operates/StatusesComment.aspx", {{"blog_id", kStatus}, {"content", c.content}});
    EXPECT_EQ(c.taken, reply.contains("id")) << reply.dump().substr(0, 200);
    if (!c.taken) EXPECT_EQ("内容超过字数限制", reply["ResultMsg"]);
    EXPECT_EQ(before + (c.taken ? 1 : 0), keptCommentsOn(server, std::stoll(kStatus)).size());
  }
}

// A length counts printable text: control characters, counted nothing, are refused, as are more
// bytes than any composer sends, in every route that writes a text; blanks alone are refused
// where the composers refuse them.  Nothing refused is posted.
TEST_F(PostingEndpointsTest, TextsNoComposerSendsAreRefusedWhereverATextIsWritten) {
  bind(kReader);
  struct Route {
    const char* path;
    std::vector<std::pair<std::string, std::string>> form;
    bool blanksTaken;  // a repost may say nothing of its own
  };
  const std::vector<Route> routes = {
      {"/Operates/StatusesUpdate.aspx", {}, false},
      {"/Operates/StatusesComment.aspx", {{"blog_id", kStatus}}, false},
      {"/Operates/StatusesCommentReply.aspx",
       {{"blog_id", kStatus}, {"cid", "4000000000000001"}},
       false},
      {"/Operates/StatusesRepost.aspx", {{"blog_id", kStatus}}, true},
      {"/Dialog/DialogPost.aspx", {{"type", "1"}, {"event_id", "1"}}, false},
      {"/Dialog/DialogComment.aspx",
       {{"blog_id", kStatus}, {"type", "1"}, {"event_id", "1"}},
       false},
      {"/Dialog/DialogRepost.aspx", {{"blog_id", kStatus}, {"type", "1"}, {"event_id", "1"}}, true},
      {"/Channels/PostProductFeedback.aspx", {{"is_open", "0"}, {"product_id", "20001"}}, false},
  };
  struct Text {
    const char* what;
    std::string content;
    const char* refusal;  // nullptr: a blank text, refused where blanks are
  };
  const std::vector<Text> texts = {
      {"300 KB of \\x01", "x" + std::string(300 << 10, '\x01'), "内容超过字数限制"},
      {"300 KB of tabs", "x" + std::string(300 << 10, '\t'), "内容超过字数限制"},
      {"300 KB of line feeds", "x" + std::string(300 << 10, '\n'), "内容超过字数限制"},
      {"a control character", "新店\x01开业", "内容含有无效字符"},
      {"a tab", "新店\t开业", "内容含有无效字符"},
      {"DEL", "新店\x7F开业", "内容含有无效字符"},
      {"a C1 control", "新店\xC2\x9B开业", "内容含有无效字符"},
      {"blanks", "   ", nullptr},
      {"line breaks", "\r\n\n", nullptr},
      {"wide blanks", "\xE3\x80\x80\xC2\xA0\xE2\x80\xA8 ", nullptr},
      // Characters that draw nothing show as an empty post.
      {"two zero-width spaces", "\xE2\x80\x8B\xE2\x80\x8B", nullptr},
      {"Hangul fillers", "\xE3\x85\xA4\xE1\x85\x9F\xEF\xBE\xA0", nullptr},
      {"a variation selector and tags", "\xEF\xB8\x8F\xF3\xA0\x81\x81\xF3\xA0\x81\xBF", nullptr},
      {"a grapheme joiner among blanks", " \xCD\x8F\n", nullptr},
      {"braille blanks", "\xE2\xA0\x80\xE2\xA0\x80", nullptr},
      {"musical null noteheads", "\xF0\x9D\x85\x99\xF0\x9D\x85\x99", nullptr},
      {"annotation and musical controls", "\xEF\xBF\xB9\xEF\xBF\xBB\xF0\x9D\x85\xB3", nullptr},
  };
  const auto blankTexts =
      std::count_if(texts.begin(), texts.end(), [](const Text& t) { return !t.refusal; });
  auto counts = [&] {
    return std::make_pair(server.postedStatuses().size(),
                          keptCommentsOn(server, std::stoll(kStatus)).size());
  };
  const auto before = counts();
  for (const Route& route : routes) {
    for (const Text& text : texts) {
      SCOPED_TRACE(std::string(route.path) + ": " + text.what);
      httplib::Params form = {{"content", text.content}};
      for (auto& [k, v] : route.form) form.emplace(k, v);
      auto r = client->Post(
          (std::string(route.path) + "?" + query({{"keys", key}, {"std", kStd}})).c_str(), form);
      ASSERT_TRUE(r);
      Json reply = Json::parse(r->body);
      if (!text.refusal && route.blanksTaken) {
        EXPECT_EQ(true, reply["ResultBoolean"]) << r->body;
        continue;
      }
      EXPECT_EQ(false, reply["ResultBoolean"]) << r->body.substr(0, 200);
      EXPECT_EQ(1, reply["ResultCode"]);
      EXPECT_EQ(text.refusal ? text.refusal : "内容不能为空", reply["ResultMsg"]);
    }
  }
  // Only the reposts of blanks were taken (two routes): a status each, and no comment.
  EXPECT_EQ(before.first + 2 * size_t(blankTexts), counts().first);
  EXPECT_EQ(before.second, counts().second);
  for (const PostedStatus& p : server.postedStatuses()) EXPECT_LT(p.content.size(), 16u);
  // Line breaks within a text are a composer's own.
  EXPECT_EQ(true, write("/Operates/StatusesUpdate.aspx",
                        {{"content", "第一行\r\n第二行"}})["ResultBoolean"]);
  EXPECT_EQ("第一行\r\n第二行", wallTexts().front());
  // Invisible characters beside something seen are a text's own: an emoji's variation selector,
  // the joiners of an emoji sequence.
  for (const std::string text :
       {"\xE2\x9D\xA4\xEF\xB8\x8F", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 \xE2\x80\x8B"}) {
    EXPECT_EQ(true, write("/Operates/StatusesUpdate.aspx", {{"content", text}})["ResultBoolean"]);
    EXPECT_EQ(text, wallTexts().front());
  }
}

// A reader's favourites are read through the clients bound to that reader alone, in both
// channels that list them: 我的收藏 and the favourites tab of 收藏与稍后读.
TEST_F(PostingEndpointsTest, AReadersFavouritesAreReadOnlyByClientsBoundToThatReader) {
  bind(kReader);
  const std::string owner = key;
  ASSERT_EQ(true, write("/Operates/FavoritesCreate.aspx", {{"blog_id", kStatus}})["ResultBoolean"]);
  const std::string another = registerClient();
  key = another;
  bind(kOtherReader);
  const std::string unbound = registerClient();
  for (const std::string channel : {"5", "12"}) {
    SCOPED_TRACE(channel);
    auto favouritesOf = [&](const std::string& client, const std::string& uid) {
      key = client;
      return read("/Channels/Channel.aspx",
                  {{"channel_id", channel}, {"u_id", uid}, {"max_id", "0"}});
    };
    Json own = favouritesOf(owner, kReader);
    ASSERT_EQ(1u, own["statuses"].size());
    EXPECT_EQ(kStatus, std::to_string(own["statuses"][0]["id"].get<int64_t>()));
    for (const std::string& client : {another, unbound, kFallbackKeyText}) {
      SCOPED_TRACE(client);
      Json refused = favouritesOf(client, kReader);
      EXPECT_EQ(false, refused["ResultBoolean"]);
      EXPECT_EQ(21332, refused["ResultCode"]);
      EXPECT_FALSE(refused.contains("statuses"));
    }
    // Without "u_id" a client reads its own reader's favourites: none here.
    key = another;
    EXPECT_TRUE(read("/Channels/Channel.aspx", {{"channel_id", channel}})["statuses"].empty());
  }
  // Nor do the reader's liked products or followed questions show to another client.
  key = owner;
  ASSERT_EQ(true, write("/Operates/LikeProduct.aspx", {{"pro_id", "20001"}})["ResultBoolean"]);
  EXPECT_EQ(1u, read("/Channels/MyItems.aspx", {{"u_id", kReader}})["statuses"].size());
  key = another;
  EXPECT_TRUE(read("/Channels/MyItems.aspx", {{"u_id", kReader}})["statuses"].empty());
}

// Taking away a favourite the reader never made is refused, as nothing changes.
TEST_F(PostingEndpointsTest, RemovingAFavouriteNeverMadeIsRefused) {
  bind(kReader);
  Json never = write("/Operates/FavoritesDestroy.aspx", {{"blog_id", kStatus}});
  EXPECT_EQ(false, never["ResultBoolean"]);
  EXPECT_EQ("未收藏该微博", never["ResultMsg"]);
  ASSERT_EQ(true, write("/Operates/FavoritesCreate.aspx", {{"blog_id", kStatus}})["ResultBoolean"]);
  EXPECT_EQ("已取消收藏",
            write("/Operates/FavoritesDestroy.aspx", {{"blog_id", kStatus}})["ResultMsg"]);
  EXPECT_EQ(false,
            write("/Operates/FavoritesDestroy.aspx", {{"blog_id", kStatus}})["ResultBoolean"]);
}

TEST_F(PostingEndpointsTest, WithListAdvertsOnTheChannelsFirstOpenAdvertComesWithItsLists) {
  server.setLoginSwitch("isShowChannelListAd", true);
  Json list = read("/AD/ADChannelList.aspx", {{"channelid", "104"}});
  EXPECT_EQ(702, list["adInfo"]["c_id"]);
  EXPECT_EQ(702, read("/Channels/Channel.aspx", {{"channel_id", "104"}})["adInfo"]["c_id"]);
  read("/AD/AD_Hide.aspx", {{"id", "702"}, {"channelID", "104"}});
  EXPECT_EQ(703, read("/AD/ADChannelList.aspx", {{"channelid", "104"}})["adInfo"]["c_id"]);
  EXPECT_EQ(703, read("/Channels/Channel.aspx", {{"channel_id", "104"}})["adInfo"]["c_id"]);
  read("/AD/AD_Hide.aspx", {{"id", "703"}, {"channelID", "104"}});
  EXPECT_FALSE(read("/AD/ADChannelList.aspx", {{"channelid", "104"}}).contains("adInfo"));
  EXPECT_FALSE(read("/Channels/Channel.aspx", {{"channel_id", "104"}}).contains("adInfo"));
  // A channel without adverts, and the switch off: no advert in the list's reply.
  EXPECT_FALSE(read("/Channels/Channel.aspx", {{"channel_id", "105"}}).contains("adInfo"));
  server.setLoginSwitch("isShowChannelListAd", false);
  EXPECT_FALSE(read("/Channels/Channel.aspx", {{"channel_id", "101"}}).contains("adInfo"));
}

TEST_F(PostingEndpointsTest, ClosedAdvertsStayClosedForTheirReaderOnly) {
  // With list adverts off, the channel's advert endpoint answers the whole list.
  server.setLoginSwitch("isShowChannelListAd", false);
  Json adverts = read("/AD/ADChannelList.aspx", {{"channelid", "104"}});
  ASSERT_EQ(2u, adverts.size());
  EXPECT_EQ(std::string("http://127.0.0.1:") + std::to_string(server.port()) +
                "/img/banner/ad_channel_retail.jpg",
            adverts[0]["c_img"]);
  read("/AD/AD_Hide.aspx", {{"id", "702"}, {"channelID", "104"}});
  adverts = read("/AD/ADChannelList.aspx", {{"channelid", "104"}});
  ASSERT_EQ(1u, adverts.size());
  EXPECT_EQ(703, adverts[0]["c_id"]);
  std::string other = key;
  key = registerClient();
  EXPECT_EQ(2u, read("/AD/ADChannelList.aspx", {{"channelid", "104"}}).size());
  key = other;
  EXPECT_TRUE(read("/AD/ADChannelList.aspx", {{"channelid", "999"}}).empty());

  // The item advert, and the banner list with its small pictures.
  EXPECT_EQ(601, read("/AD/AD_Get.aspx", {{"eid", "7"}})["c_id"]);
  Json banners = read("/AD/GetBannerList.aspx", {{"is2x", "0"}});
  ASSERT_EQ(3u, banners.size());
  auto large = get("/img/banner/banner_summer.jpg"),
       small = get("/img/banner/banner_summer.jpg_290x60");
  ASSERT_TRUE(large && small);
  EXPECT_EQ(200, small->status);
  EXPECT_EQ("image/jpeg", small->get_header_value("Content-Type"));
  EXPECT_LT(small->body.size(), large->body.size());
  EXPECT_EQ(404, get("/img/banner/banner_summer.jpg_100x10")->status);
}

TEST_F(PostingEndpointsTest, TheProfileWizardsListsAndSteps) {
  Json options = read("/Profile/UserProfileOption.aspx", {});
  EXPECT_EQ(true, options["enable"]);
  EXPECT_FALSE(options["industrysectorlist"].empty());
  EXPECT_FALSE(options["jobtitlelist"].empty());
  EXPECT_FALSE(options["businesstypes"].empty());
  EXPECT_FALSE(options["interest"].empty());

  Json first = read("/Profile/UserGuide.aspx", {});
  EXPECT_EQ("industry", first["type"]);
  EXPECT_EQ("job", first["nexttype"]);
  EXPECT_EQ(true, first["hasnext"]);
  EXPECT_EQ(options["industrysectorlist"], first["industrysectorlist"]);
  Json second = read("/Profile/UserGuide.aspx", {{"type", "job"}});
  EXPECT_EQ("job", second["type"]);
  EXPECT_EQ("none", second["nexttype"]);
  EXPECT_EQ(false, second["hasnext"]);

  // A choice is answered with the channel list; no choice is refused.
  Json refused = read("/Profile/UserIndustrySectorSaveV2.aspx", {{"is2x", "1"}});
  EXPECT_EQ(false, refused["ResultBoolean"]);
  Json channels =
      read("/Profile/UserIndustrySectorSaveV2.aspx", {{"industrySector", "%2C1"}, {"is2x", "1"}});
  ASSERT_TRUE(channels.is_array());
  EXPECT_FALSE(channels.empty());
  EXPECT_TRUE(read("/Profile/ProfileRegister.aspx", {{"interest", "31"}}).is_array());

  // A saved questionnaire step: the industries with the channel list, the job title with the
  // envelope alone; a step without its type is refused.
  Json industry = read("/Profile/UserGuideSave.aspx",
                       {{"profile", "%2C%E4%B9%B3%E5%88%B6%E5%93%81"}, {"type", "industry"}});
  ASSERT_TRUE(industry.is_array());
  EXPECT_EQ(channels.size(), industry.size());
  Json job = read("/Profile/UserGuideSave.aspx", {{"profile", "%2C1"}, {"type", "job"}});
  EXPECT_EQ(true, job["ResultBoolean"]);
  EXPECT_EQ(false, read("/Profile/UserGuideSave.aspx", {{"profile", "%2C1"}})["ResultBoolean"]);
}

// A post or repost whose text names a topic between "#" marks (as 参与话题 sends it) joins that
// topic: first in its list, and counted in the topic list's 参与 count; other texts join none.
TEST_F(PostingEndpointsTest, APostNamingATopicJoinsItsListAndItsCount) {
  bind(kReader);
  auto count = [&](int64_t topic) {
    Json topics = read("/Trend/TopicList.aspx", {{"page", "1"}})["TopicList"];
    for (auto& t : topics)
      if (t["Id"] == topic) return t["c_cnt"].get<int64_t>();
    return int64_t{-1};
  };
  auto firstText = [&](int64_t topic) -> std::string {
    Json page =
        read("/Channels/TopicTimeline.aspx", {{"topicId", std::to_string(topic)}, {"max_id", "0"}});
    return page["statuses"].empty() ? "" : page["statuses"][0].value("text", "");
  };
  struct Case {
    const char* path;
    std::string content;
    std::vector<int64_t> joins;
  } cases[] = {
      {"/Operates/StatusesUpdate.aspx", "#奶粉新政# 新规下门店怎么选品？", {1}},
      {"/Operates/StatusesUpdate.aspx", "看完#渠道变革#和#安全育儿#两个话题", {2, 3}},
      {"/Operates/StatusesRepost.aspx", "#智能育儿# 值得一看", {4}},
      {"/Operates/StatusesUpdate.aspx", "奶粉新政 没有话题标记", {}},
      {"/Operates/StatusesUpdate.aspx", "#没有这个话题# 随手一记", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    std::map<int64_t, int64_t> before;
    for (int64_t topic = 1; topic <= 4; ++topic) before[topic] = count(topic);
    bool repost = std::string(c.path).find("Repost") != std::string::npos;
    Json answer = repost ? write(c.path, {{"content", c.content}, {"blog_id", kStatus}})
                         : write(c.path, {{"content", c.content}});
    ASSERT_EQ(true, answer["ResultBoolean"]) << answer.dump();
    for (int64_t topic = 1; topic <= 4; ++topic) {
      bool joined = std::find(c.joins.begin(), c.joins.end(), topic) != c.joins.end();
      EXPECT_EQ(count(topic), before[topic] + (joined ? 1 : 0)) << topic;
      EXPECT_EQ(firstText(topic) == c.content, joined) << topic;
    }
  }
}

TEST_F(PostingEndpointsTest, PostsAndReadsSideBySideLoseNothing) {
  bind(kReader);
  size_t before = read("/Channels/Channel.aspx",
                       {{"channel_id", "2"}, {"page", "1"}, {"max_id", "0"}})["total_number"]
                      .get<size_t>();
  constexpr int kWriters = 4, kPosts = 10;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      httplib::Client c("127.0.0.1", server.port());
      for (int i = 0; i < kPosts; ++i) {
        std::string text = "w" + std::to_string(w) + "-" + std::to_string(i);
        auto r = c.Post(
            ("/Operates/StatusesUpdate.aspx?" + query({{"keys", key}, {"std", kStd}})).c_str(),
            query({{"u_id", kReader}, {"content", text}}), "application/x-www-form-urlencoded");
        if (!r || Json::parse(r->body)["ResultBoolean"] != true) ++failures;
      }
    });
    threads.emplace_back([&] {
      httplib::Client c("127.0.0.1", server.port());
      for (int i = 0; i < kPosts; ++i) {
        auto r = c.Get(("/Channels/FeedV2.aspx?" +
                        query({{"keys", key}, {"std", kStd}, {"channel_id", "0"}, {"max_id", "0"}}))
                           .c_str());
        if (!r || r->status != 200) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(0, failures);
  EXPECT_EQ(size_t(kWriters * kPosts), server.postedStatuses().size());
  Json page = read("/Channels/Channel.aspx", {{"channel_id", "2"}, {"page", "1"}, {"max_id", "0"}});
  EXPECT_EQ(before + kWriters * kPosts, page["total_number"].get<size_t>());
}

}  // namespace
}  // namespace zept::server::testing
