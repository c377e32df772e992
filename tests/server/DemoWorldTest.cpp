// The demo world as a reader meets it: the app's bundled channels and the server's channels are
// one set, every kind of list and item has content behind it, the lists that page hold more
// than a page, and a video status leads to a clip.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "ServerTestFixture.h"

namespace zept::server::testing {
namespace {

// The template numbers of the bundle's channel list and the names the server gives them.
const std::map<int, std::string> kTemplateNames = {
    {0, "EditorSuggestion"}, {1, "FansStatusWall"},      {2, "LocalSubscription"},
    {3, "ReadLater"},        {4, "MyFavorite"},          {5, "RoDuda"},
    {6, "ThirdParty"},       {7, "OnlineSeminar"},       {8, "MySubscription"},
    {10, "VideoPlay"},       {11, "VideoPlayLocalSub"},  {12, "MyFavAndReadLater"},
    {13, "HotTopicList"},    {14, "BusinessManagement"}, {15, "VEZIExpo"}};
// The subscription editor's tile: the app's own, no server template stands for it.
constexpr int kEditorTemplate = 50;

struct BundledChannel {
  int id;
  std::string name;
  int templateId;
  std::vector<std::string> subIds;
};

std::vector<BundledChannel> bundledChannels() {
  std::ifstream in(std::string(ZEPT_BUNDLE_DIR) + "/ChannelItems.txt");
  Json pages = Json::parse(in);
  std::vector<BundledChannel> out;
  for (auto& page : pages) {
    for (auto& c : page) {
      std::vector<std::string> subs;
      for (auto& s : c["subChannelIds"]) subs.push_back(s.get<std::string>());
      out.push_back(
          {c["type"].get<int>(), c["name"].get<std::string>(), c["TemplateId"].get<int>(), subs});
    }
  }
  return out;
}

class DemoWorldTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    key = registerClient();
  }
  Json read(const std::string& path, std::vector<std::pair<std::string, std::string>> params) {
    std::string target = path + "?keys=" + key + "&std=" + kStd;
    for (auto& [k, v] : params) target += "&" + k + "=" + v;
    auto r = client->Get(target.c_str());
    if (!r || r->status != 200) {
      ADD_FAILURE() << target << ": no reply";
      return Json();
    }
    return Json::parse(r->body);
  }
  Json page(const std::string& channelId) {
    return read("/Channels/Channel.aspx",
                {{"channel_id", channelId}, {"page", "1"}, {"max_id", "0"}});
  }
  // Every status of a channel, page after page.
  std::vector<Json> wholeChannel(const std::string& channelId) {
    std::vector<Json> out;
    Json p = page(channelId);
    for (int n = 2; n < 20; ++n) {
      for (auto& s : p["statuses"]) out.push_back(s);
      if (p["next_cursor"].is_null()) break;
      p = read("/Channels/Channel.aspx",
               {{"channel_id", channelId},
                {"page", std::to_string(n)},
                {"since_id", std::to_string(p["next_cursor"].get<int64_t>())}});
    }
    return out;
  }
  std::map<int, Json> serverChannels() {
    std::map<int, Json> out;
    for (auto& c : read("/Channels/ChannelListV2.aspx", {})) out[c["ID"].get<int>()] = c;
    return out;
  }

  std::string key;
};

TEST_F(DemoWorldTest, TheBundleAndTheServerAgreeOnEveryChannelsIdTitleAndKind) {
  auto served = serverChannels();
  for (const BundledChannel& b : bundledChannels()) {
    if (b.templateId == kEditorTemplate) {
      EXPECT_FALSE(served.count(b.id)) << b.name << ": the app's own tile";
      continue;
    }
    ASSERT_TRUE(served.count(b.id)) << b.id << " " << b.name << " is not served";
    const Json& s = served[b.id];
    EXPECT_EQ(b.name, s["Name"]) << b.id;
    EXPECT_EQ(kTemplateNames.at(b.templateId), s["TemplateId"]) << b.name;
    std::vector<std::string> subs;
    for (auto& id : s.value("subChannelIds", Json::array())) subs.push_back(id);
    EXPECT_EQ(b.subIds, subs) << b.name;
  }
}

// The about screen's page shows the app's own icon (the bundle's), not a picture of a letter.
TEST_F(DemoWorldTest, TheAboutPageShowsTheAppsIcon) {
  auto page = client->Get("/about/about.html?v=i_2.0.1");
  ASSERT_TRUE(page);
  ASSERT_EQ(200, page->status);
  EXPECT_NE(std::string::npos, page->body.find("/pages/app-icon.png\"")) << page->body;
  auto icon = client->Get("/pages/app-icon.png");
  ASSERT_TRUE(icon);
  ASSERT_EQ(200, icon->status);
  EXPECT_EQ("image/png", icon->get_header_value("Content-Type"));
  std::ifstream in(std::string(ZEPT_BUNDLE_DIR) + "/Icon@2x.png", std::ios::binary);
  std::string bundled{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(bundled.empty());
  EXPECT_TRUE(icon->body == bundled) << "the bundle's icon";
}

TEST_F(DemoWorldTest, TheQuestionnairesAnswerKeepsEveryChannelTheReaderHad) {
  // A saved industry step answers with the channel list the app then keeps (and only that).
  Json answer = postJSON("/Profile/UserGuideSave.aspx", {{"keys", key}, {"std", kStd}},
                         {{"profile", ",母婴零售,乳制品"}, {"type", "industry"}});
  ASSERT_TRUE(answer.is_array());
  std::map<int, std::string> kept;
  for (auto& c : answer) {
    if (c.value("Enabled", true) && c.value("Visible", true)) kept[c["ID"]] = c["Name"];
  }
  for (const BundledChannel& b : bundledChannels()) {
    if (b.templateId == kEditorTemplate || b.id > 20) continue;
    ASSERT_TRUE(kept.count(b.id)) << b.name << " would leave the home grid";
    EXPECT_EQ(b.name, kept[b.id]);
  }
}

TEST_F(DemoWorldTest, EveryListKindReachedFromTheGridHasContent) {
  auto served = serverChannels();
  std::map<std::string, std::vector<int>> byKind;
  for (auto& [id, c] : served) byKind[c["TemplateId"].get<std::string>()].push_back(id);
  // The lists of statuses page: each holds more than one page.
  for (const char* kind : {"EditorSuggestion", "FansStatusWall", "LocalSubscription", "ThirdParty",
                           "VideoPlay", "VideoPlayLocalSub", "BusinessManagement"}) {
    ASSERT_FALSE(byKind[kind].empty()) << kind;
    for (int id : byKind[kind]) {
      if (!served[id].value("Visible", true)) continue;
      Json first = page(std::to_string(id));
      EXPECT_EQ(20u, first["statuses"].size()) << kind << " " << id;
      EXPECT_FALSE(first["next_cursor"].is_null()) << kind << " " << id << " has one page only";
    }
  }
  // Each tab of a list with sub-channel tabs has statuses of its own.
  for (auto& [id, c] : served) {
    for (auto& sub : c.value("subChannelIds", Json::array()))
      EXPECT_FALSE(page(sub.get<std::string>())["statuses"].empty()) << id << "/" << sub;
  }
  // The lists of other endpoints.
  EXPECT_FALSE(read("/Trend/TopicList.aspx", {{"page", "1"}})["TopicList"].empty());
  EXPECT_FALSE(read("/Dialog/GetDialogList.aspx", {{"page", "1"}}).empty());
  EXPECT_GT(read("/Vezi/GetBanner.aspx", {}).size(), 3u) << "the trade fair's page";
  Json companies = read("/Vezi/SearchCompany.aspx", {{"page", "1"}, {"categoryId", "1"}});
  EXPECT_EQ(20u, companies["cbmexpocompanys"].size());
  EXPECT_GT(companies["totalpage"].get<int>(), 1);
}

TEST_F(DemoWorldTest, EveryItemKindTheFeedDrawsIsServed) {
  bool plain = false, picture = false, repost = false, gif = false, article = false;
  for (const char* channel : {"1", "2", "101", "105"}) {
    for (const Json& s : wholeChannel(channel)) {
      std::string pic = s.value("thumbnail_pic", "");
      plain = plain || pic.empty();
      picture = picture || pic.ends_with(".jpg");
      gif = gif || pic.ends_with(".gif");
      repost = repost || s.contains("retweeted_status");
      std::string text = s["text"];
      article = article || text.find("t.ziza.example/") != std::string::npos;
    }
  }
  EXPECT_TRUE(plain) << "a status without a picture";
  EXPECT_TRUE(picture) << "a status with a photo";
  EXPECT_TRUE(gif) << "a status whose picture is an animated GIF";
  EXPECT_TRUE(repost) << "a repost";
  EXPECT_TRUE(article) << "an article";
  // Topics, each with its statuses.
  Json topics = read("/Trend/TopicList.aspx", {{"page", "1"}})["TopicList"];
  ASSERT_FALSE(topics.empty());
  for (auto& t : topics) {
    Json timeline = read("/Channels/TopicTimeline.aspx",
                         {{"topicId", std::to_string(t["Id"].get<int64_t>())}, {"max_id", "0"}});
    EXPECT_FALSE(timeline["statuses"].empty()) << t["c_topic_name"];
  }

  // Video statuses: most with a picture under the play badge, one without, one reposting
  // another; each names the page of its clip.
  std::vector<Json> videos = wholeChannel("10");
  ASSERT_GT(videos.size(), 20u);
  int withPicture = 0, without = 0, reposts = 0;
  for (const Json& v : videos) {
    (v.contains("thumbnail_pic") ? withPicture : without)++;
    reposts += v.contains("retweeted_status");
    std::string text = v["text"];
    size_t at = text.find("/video/");
    ASSERT_NE(std::string::npos, at) << text;
    std::string pagePath = text.substr(at, text.find(".html", at) + 5 - at);
    auto html = client->Get(pagePath.c_str());
    ASSERT_TRUE(html);
    EXPECT_EQ(200, html->status) << pagePath;
    std::string clipPath = pagePath.substr(0, pagePath.size() - 5) + ".gif";
    EXPECT_NE(std::string::npos, html->body.find(clipPath)) << "the page shows its clip";
    auto clip = client->Get(clipPath.c_str());
    ASSERT_TRUE(clip);
    EXPECT_EQ("image/gif", clip->get_header_value("Content-Type"));
    EXPECT_EQ(0u, clip->body.rfind("GIF89a", 0));
  }
  EXPECT_GT(withPicture, 0);
  EXPECT_GT(without, 0);
  EXPECT_GT(reposts, 0);
  EXPECT_EQ(404, client->Get("/video/nothing_here.html")->status);
  // The albums' parts (上, 中, 下) are clips of their own, each page titled as its status.
  for (const char* album : {"111", "112"}) {
    std::vector<Json> parts = wholeChannel(album);
    EXPECT_GE(parts.size(), 12u) << album;
    for (const Json& v : parts) {
      std::string text = v["text"];
      size_t at = text.find("/video/");
      ASSERT_NE(std::string::npos, at) << text;
      auto html = client->Get(text.substr(at, text.find(".html", at) + 5 - at).c_str());
      ASSERT_TRUE(html);
      std::string title = text.substr(0, text.find(" 观看："));
      EXPECT_NE(std::string::npos, html->body.find("<title>" + title + "</title>")) << text;
    }
  }

  // Adverts in lists: the demo's login switch lets them show.
  EXPECT_EQ(true, read("/Accounts/Login.aspx", {})["isShowChannelListAd"]);
  EXPECT_TRUE(page("101").contains("adInfo"));
  EXPECT_TRUE(page("104").contains("adInfo"));
}

TEST_F(DemoWorldTest, CountsMatchTheCommentsServed) {
  for (const Json& s : wholeChannel("101")) {
    Json comments = read("/Channels/Comments.aspx",
                         {{"blog_id", std::to_string(s["id"].get<int64_t>())}, {"max_id", "0"}});
    EXPECT_EQ(s["comments_count"], comments["total_number"]) << s["id"];
  }
}

}  // namespace
}  // namespace zept::server::testing
