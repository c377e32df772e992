// The status and user readers of the reply parser, on sample replies of a news channel and of
// platform timelines.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "model/JsonStatusParser.h"
#include "model/ZizaJsonStatusParser.h"
#include "support/SourceTree.h"

namespace {

std::string fixture(const std::string& name) {
  auto path = testsupport::inSourceTree(ZEPT_MODEL_TEST_DATA) / name;
  std::ifstream in(path, std::ios::binary);
  // EXPECT is used instead of ASSERT because gtest's fatal assertions can only appear in functions
  // returning void. A missing file is reported with its path and then yields an empty string,
  // which every reader here refuses.
  EXPECT_TRUE(in) << path;
  std::stringstream ss;
  // Streaming the file buffer copies the whole file, byte for byte, into the string stream.
  ss << in.rdbuf();
  return ss.str();
}

// 2013-12-07 10:00:00 in the device's zone (Asia/Shanghai).
constexpr int64_t kStatusDec7At10 = 1386381600;

// Runs the page reader that also places the sponsor, on a channel page. It covers cursors, total,
// the extra number, every status field, a nested user and a repost.
TEST(StatusReplies, ChannelPage) {
  auto page = ZizaJsonStatusParser::parseDicToNormalStatusesInfo(fixture("channel_page.json"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->previous_cursor, 3571203948102331LL);
  EXPECT_EQ(page->next_cursor, 3571198215559412LL);
  EXPECT_EQ(page->total_number, 1288);
  ASSERT_TRUE(page->otherInfo.isNumber());
  // 9007199254740993 is 2^53 + 1, which a double cannot hold; a reader that went through a double
  // would give ...992. So this shows the value stays an exact integer.
  EXPECT_EQ(page->otherInfo.longLongValue(), 9007199254740993LL);

  // The number in the list is skipped; the sponsor is the second item.
  ASSERT_TRUE(page->statuses);
  const StatusArray& list = *page->statuses;
  // Three entries come from two real statuses plus the sponsor dictionary, which is put at index
  // 1.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->statusId, 3652874118035870LL);
  EXPECT_EQ(list[1]->statusId, 99001);
  EXPECT_EQ(list[2]->statusId, 3652866543821114LL);

  const Status& a = *list[0];
  // Times are epoch seconds, read from the reply's date text.
  EXPECT_EQ(a.createdAt, kStatusDec7At10);
  EXPECT_EQ(a.vorluId, 88120);
  EXPECT_EQ(a.text, "【光伏】多晶硅价格本周回升至¥16.5万/吨，行业库存持续下降。");
  EXPECT_EQ(a.source, "行业资讯客户端");
  EXPECT_EQ(a.thumbnailPic, "http://ww1.img.example/thumbnail/6a1e2f3bjw1dzi.jpg");
  EXPECT_EQ(a.bmiddlePic, "http://ww1.img.example/bmiddle/6a1e2f3bjw1dzi.jpg");
  EXPECT_EQ(a.originalPic, "http://ww1.img.example/large/6a1e2f3bjw1dzi.jpg");
  EXPECT_EQ(a.commentsCount, 37);
  EXPECT_EQ(a.retweetsCount, 152);
  EXPECT_EQ(a.likeCount, 9);
  // This field comes from the reply's "s_url_type" value, as the wrong-type test further down
  // shows.
  EXPECT_EQ(a.httpLinkTypes, "video,article");
  EXPECT_EQ(a.inReplyToStatusId, 0);
  EXPECT_EQ(a.inReplyToScreenName, "");
  EXPECT_FALSE(a.favorited);
  // EXPECT_FALSE on a status pointer asserts it is null, meaning the reply had no retweet
  // dictionary.
  EXPECT_FALSE(a.retweetedStatus);
  ASSERT_TRUE(a.user);
  EXPECT_EQ(a.user->userId, 1893458120);
  EXPECT_EQ(a.user->username, "solarnews");
  EXPECT_EQ(a.user->screenName, "光伏观察");
  EXPECT_EQ(a.user->province, "31");
  EXPECT_EQ(a.user->city, "1000");
  EXPECT_EQ(a.user->location, "上海 徐汇区");
  EXPECT_EQ(a.user->description, "专注光伏产业链每日行情与深度分析");
  EXPECT_EQ(a.user->profileImageUrl, "http://tp1.img.example/1893458120/50/1.jpg");
  EXPECT_EQ(a.user->gender, 1);
  EXPECT_EQ(a.user->followersCount, 235810);
  EXPECT_EQ(a.user->friendsCount, 412);
  EXPECT_EQ(a.user->statusesCount, 10388);
  EXPECT_EQ(a.user->favouritesCount, 55);
  EXPECT_TRUE(a.user->following);
  EXPECT_TRUE(a.user->verified);

  const Status& sponsor = *list[1];
  EXPECT_EQ(sponsor.text, "赞助：2014国际储能峰会报名开启");
  EXPECT_EQ(sponsor.source, "赞助商");
  EXPECT_EQ(sponsor.bmiddlePic, "http://ad.img.example/bmiddle/expo2014.png");

  // The third entry shows lenient reading of counts, flags and gender. Its repost shows the
  // picture rule keeping a given middle address and deriving only the empty original address.
  const Status& b = *list[2];
  EXPECT_EQ(b.commentsCount, 0);  // null
  EXPECT_EQ(b.retweetsCount, 4);  // numeric text
  EXPECT_FALSE(b.delected);       // "0"
  EXPECT_EQ(b.source, "web");
  EXPECT_EQ(b.thumbnailPic, "");
  ASSERT_TRUE(b.user);
  EXPECT_EQ(b.user->gender, 0);  // "n"
  ASSERT_TRUE(b.retweetedStatus);
  const Status& rt = *b.retweetedStatus;
  EXPECT_EQ(rt.statusId, 3652696578121342LL);
  EXPECT_EQ(rt.text, "国家能源局：前三季度风电新增并网容量达•1023万千瓦");
  EXPECT_EQ(rt.source, "微博 weibo.com");
  EXPECT_EQ(rt.bmiddlePic, "http://ww2.img.example/custom/5b2c9d1fgw1dzh.jpg");  // given: kept
  EXPECT_EQ(rt.originalPic, "http://ww2.img.example/large/5b2c9d1fgw1dzh.jpg");  // empty: derived
  ASSERT_TRUE(rt.user);
  EXPECT_EQ(rt.user->gender, 2);
  EXPECT_EQ(rt.user->screenName, "能源网");
}

// This reader maps only the envelope's "statuses" array, with no sponsor step, so the status that
// was third on the normal page is second here.
TEST(StatusReplies, ChannelPageStatusesOnly) {
  auto list = ZizaJsonStatusParser::parseDicToStatuses(fixture("channel_page.json"));
  ASSERT_TRUE(list);
  // parseDicToStatuses knows nothing of sponsors.
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1]->statusId, 3652866543821114LL);
}

// Runs the plain page reader on a timeline. Entries that are not dictionaries are dropped from the
// list, and here the extra value stays nil.
TEST(StatusReplies, TimelineRepostPictureAndSourceRules) {
  auto page = ZizaJsonStatusParser::parseDicToStatusesInfo(fixture("timeline.json"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->previous_cursor, 0);
  EXPECT_EQ(page->next_cursor, 3652840111002235LL);
  EXPECT_EQ(page->total_number, 3);
  EXPECT_TRUE(page->otherInfo.isNil());
  ASSERT_TRUE(page->statuses);
  const StatusArray& list = *page->statuses;
  ASSERT_EQ(list.size(), 3u);  // the string and the null are skipped

  // The trailing picture address moves out of the text, and the picture rule derives the
  // other two addresses from it (no "thumbnail" in it, so they equal it).
  EXPECT_EQ(list[0]->text, "锂电池产能过剩隐忧 [来源：中国化工报]");
  EXPECT_EQ(list[0]->thumbnailPic, "http://pic.news.example/2013/1207/battery.jpg");
  EXPECT_EQ(list[0]->bmiddlePic, "http://pic.news.example/2013/1207/battery.jpg");
  EXPECT_EQ(list[0]->originalPic, "http://pic.news.example/2013/1207/battery.jpg");
  EXPECT_EQ(list[0]->source, "");  // an anchor without "</a>"
  ASSERT_TRUE(list[0]->user);
  // A missing or empty description reads as an empty string, not null.
  EXPECT_EQ(list[0]->user->description, "");

  // The "2/2 " marker stops the repost picture rule, so the trailing link stays in the text and no
  // thumbnail is set. This status also has no user dictionary, so its user is null.
  EXPECT_EQ(list[1]->text, "2/2 续：产业链调研 [来源：证券时报] http://pic.news.example/2.jpg");
  EXPECT_EQ(list[1]->thumbnailPic, "");
  EXPECT_TRUE(list[1]->delected);
  EXPECT_FALSE(list[1]->user);

  // The rule needs the link after the "[来源" note; here the link comes first, so nothing moves.
  EXPECT_EQ(list[2]->text, "芯片进口额再创新高 http://t.example/abc [来源：海关总署]");
  EXPECT_EQ(list[2]->thumbnailPic, "");
}

// The user reader takes a top-level user dictionary and maps its nested status as lastStatus, one
// hour before the shared time constant.
TEST(StatusReplies, UserReply) {
  auto user = ZizaJsonStatusParser::parseToUser(fixture("user.json"));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->userId, 2011075080);
  EXPECT_EQ(user->username, "energy_net");
  EXPECT_EQ(user->description, "能源行业门户权威发布政策解读");
  EXPECT_EQ(user->gender, 2);
  EXPECT_EQ(user->followersCount, 128000);
  EXPECT_FALSE(user->following);  // "false"
  EXPECT_TRUE(user->verified);    // 1
  EXPECT_EQ(user->profileLargeImageUrl, "");
  EXPECT_EQ(user->countrycode, 0);
  ASSERT_TRUE(user->lastStatus);
  EXPECT_EQ(user->lastStatus->statusId, 3652858765432101LL);
  EXPECT_EQ(user->lastStatus->createdAt, kStatusDec7At10 - 3600);
  // Text clean-up only rewrites lower-case percent escapes, so this upper-case escape is left as
  // it came.
  EXPECT_EQ(user->lastStatus->text, "电网投资计划公布%EF%BC%8C同比增长");  // upper case stays
}

// A failure envelope has no statuses array. The list readers return null, while both page readers
// still return a page whose cursors, total and extra value are zero and whose list is null.
TEST(StatusReplies, FailureReply) {
  std::string failure = fixture("failure.json");
  EXPECT_FALSE(ZizaJsonStatusParser::parseDicToStatuses(failure));
  EXPECT_FALSE(ZizaJsonStatusParser::parseToStatuses(failure));
  auto page = ZizaJsonStatusParser::parseDicToNormalStatusesInfo(failure);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->previous_cursor, 0);
  EXPECT_EQ(page->next_cursor, 0);
  EXPECT_EQ(page->total_number, 0);
  EXPECT_FALSE(page->statuses);
  EXPECT_EQ(page->otherInfo.longLongValue(), 0);
  auto plain = ZizaJsonStatusParser::parseDicToStatusesInfo(failure);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->statuses);
  // Read as a single status it is an empty one: the envelope keys are not looked at.
  auto status = ZizaJsonStatusParser::parseToStatus(failure);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->statusId, 0);
  EXPECT_EQ(status->text, "");
}

TEST(StatusReplies, WrongTopLevelOrNotJson) {
  // Empty, blank, HTML and truncated text are not JSON. "null" and "\"text\"" are JSON with no
  // object or array on top, and "[1,]" has a trailing comma the reader refuses. Each parser
  // returns null; the search reader returns an empty vector instead.
  for (std::string reply :
       {"", "   ", "<html>502 Bad Gateway</html>", "{\"statuses\":[", "null", "\"text\"", "[1,]"}) {
    EXPECT_FALSE(ZizaJsonStatusParser::parseToStatuses(reply)) << reply;
    EXPECT_FALSE(ZizaJsonStatusParser::parseDicToStatuses(reply)) << reply;
    EXPECT_FALSE(ZizaJsonStatusParser::parseDicToStatusesInfo(reply)) << reply;
    EXPECT_FALSE(ZizaJsonStatusParser::parseDicToNormalStatusesInfo(reply)) << reply;
    EXPECT_FALSE(ZizaJsonStatusParser::parseToStatus(reply)) << reply;
    EXPECT_FALSE(ZizaJsonStatusParser::parseToUser(reply)) << reply;
    EXPECT_TRUE(ZizaJsonStatusParser::parseToSearchUserList(reply).empty()) << reply;
  }
  // Each reader wants its own top-level type.
  EXPECT_FALSE(ZizaJsonStatusParser::parseToStatuses("{\"statuses\":[]}"));
  EXPECT_FALSE(ZizaJsonStatusParser::parseDicToStatuses("[{\"id\":1}]"));
  EXPECT_FALSE(ZizaJsonStatusParser::parseDicToNormalStatusesInfo("[{\"id\":1}]"));
  EXPECT_FALSE(ZizaJsonStatusParser::parseToStatus("[{\"id\":1}]"));
  EXPECT_FALSE(ZizaJsonStatusParser::parseToUser("[{\"id\":1}]"));
  // "statuses" that is no array.
  EXPECT_FALSE(ZizaJsonStatusParser::parseDicToStatuses("{\"statuses\":{\"id\":1}}"));
  // A page is still built when "statuses" has the wrong type. The list is null, the string "77"
  // reads as the number 77, and a null total reads 0.
  auto page = ZizaJsonStatusParser::parseDicToStatusesInfo(
      "{\"statuses\":\"none\",\"next_cursor\":\"77\",\"total_number\":null}");
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->statuses);
  EXPECT_EQ(page->next_cursor, 77);
  EXPECT_EQ(page->total_number, 0);
}

TEST(StatusReplies, StatusArrayReply) {
  // Only dictionary elements become statuses: 2, [3] and null are dropped, which leaves ids 1 and
  // 4 in their order.
  auto list = ZizaJsonStatusParser::parseToStatuses(
      "[{\"id\":1,\"text\":\"甲\"},2,[3],{\"id\":4,\"text\":\"乙\"},null]");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0]->text, "甲");
  EXPECT_EQ((*list)[1]->statusId, 4);
  auto same = ZizaJsonStatusParser::parseToStatusArray("[{\"id\":1},{\"id\":4}]");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->size(), 2u);
  // An empty array gives an empty list, not null, so a caller can tell "no statuses" from "bad
  // reply".
  auto empty = ZizaJsonStatusParser::parseToStatuses("[]");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  // The product reader returns null for the channel page fixture.
  EXPECT_FALSE(ZizaJsonStatusParser::parseDicToProductStatuses(fixture("channel_page.json")));
}

// The sponsor lands second when the filtered list has at least one status, and alone when it has
// none. With no "statuses" key there is no list at all, even though a sponsor is given.
TEST(StatusReplies, SponsorPlacement) {
  const std::string sponsor = ",\"SponsorDromel\":{\"id\":9,\"text\":\"S\"}";
  struct Case {
    std::string statuses;
    std::vector<int64_t> ids;  // empty with hasList false: no list at all
    bool hasList;
  } cases[] = {
      {"\"statuses\":[{\"id\":1},{\"id\":2}]", {1, 9, 2}, true},
      {"\"statuses\":[{\"id\":1},{\"id\":2},{\"id\":3}]", {1, 9, 2, 3}, true},
      {"\"statuses\":[{\"id\":1}]", {1, 9}, true},
      {"\"statuses\":[]", {9}, true},
      {"\"statuses\":[5]", {9}, true},
      {"\"next_cursor\":0", {}, false},
  };
  // Each case is wrapped in braces with the sponsor pair appended, giving one whole envelope.
  for (const auto& c : cases) {
    auto page =
        ZizaJsonStatusParser::parseDicToNormalStatusesInfo("{" + c.statuses + sponsor + "}");
    ASSERT_TRUE(page) << c.statuses;
    ASSERT_EQ(bool(page->statuses), c.hasList) << c.statuses;
    if (!c.hasList) continue;
    std::vector<int64_t> ids;
    for (const auto& s : *page->statuses) ids.push_back(s->statusId);
    EXPECT_EQ(ids, c.ids) << c.statuses;
  }
  // A sponsor that is no dictionary is ignored.
  auto page = ZizaJsonStatusParser::parseDicToNormalStatusesInfo(
      "{\"statuses\":[{\"id\":1}],\"SponsorDromel\":\"ad\",\"query_id\":\"31\"}");
  ASSERT_TRUE(page && page->statuses);
  EXPECT_EQ(page->statuses->size(), 1u);
  // The extra value comes from "query_id", and its text "31" reads as the number 31.
  EXPECT_EQ(page->otherInfo.longLongValue(), 31);
  // A null query id reads as 0.
  page = ZizaJsonStatusParser::parseDicToNormalStatusesInfo("{\"query_id\":null}");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->otherInfo.longLongValue(), 0);
}

// With a retweet dictionary the repost picture rule is skipped: the thumbnail stays empty and the
// text keeps its trailing space.
TEST(StatusReplies, RetweetDictionaryStopsTheRepostImageRule) {
  const std::string text = "\"text\":\"abc [来源xyz] http://x/1.jpg \"";
  auto repost =
      ZizaJsonStatusParser::parseToStatus("{" + text + ",\"retweeted_status\":{\"id\":2}}");
  ASSERT_TRUE(repost);
  ASSERT_TRUE(repost->retweetedStatus);
  EXPECT_EQ(repost->retweetedStatus->statusId, 2);
  EXPECT_EQ(repost->thumbnailPic, "");
  EXPECT_EQ(repost->text, "abc [来源xyz] http://x/1.jpg ");

  // A retweet that is not a dictionary counts as none.
  auto plain = ZizaJsonStatusParser::parseToStatus("{" + text + ",\"retweeted_status\":\"2\"}");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->retweetedStatus);
  // The rule moved the link into the thumbnail, trimmed the trailing space and cut the space
  // before the link from the text.
  EXPECT_EQ(plain->thumbnailPic, "http://x/1.jpg");
  EXPECT_EQ(plain->text, "abc [来源xyz]");
}

TEST(StatusRules, RepostImage) {
  struct Case {
    const char* text;
    const char* thumbnail;
    const char* after;
  } cases[] = {
      {"abc [来源xyz] http://x/1.jpg ", "http://x/1.jpg", "abc [来源xyz]"},
      {"2/2 abc [来源xyz] http://x/1.jpg ", "", "2/2 abc [来源xyz] http://x/1.jpg "},
      {"abc http://x/1.jpg", "", "abc http://x/1.jpg"},
      {"abc http://x/1.jpg [来源xyz]", "", "abc http://x/1.jpg [来源xyz]"},
      {"a [来源b] http://x/1 http://y/2", "http://y/2", "a [来源b] http://x/1"},
      {"a [来源b] http://x/1 [来源c]", "", "a [来源b] http://x/1 [来源c]"},
      {"a [来源b] https://x/1.jpg", "", "a [来源b] https://x/1.jpg"},
      // The separator is one character, however many bytes it takes.
      {"a [来源b]\u3000http://x/1.jpg", "http://x/1.jpg", "a [来源b]"},
      {"a [来源b]图http://x/1.jpg\n", "http://x/1.jpg", "a [来源b]"},
      {"[来源]http://x/1.jpg", "http://x/1.jpg", "[来源"},
      // A stray byte is no white space.
      {"a [来源b] http://x/1.jpg\x85", "http://x/1.jpg\x85", "a [来源b]"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    Status s;
    s.text = c.text;
    ZizaJsonStatusParser::setRepostImage(s);
    EXPECT_EQ(s.thumbnailPic, c.thumbnail) << c.text;
    EXPECT_EQ(s.text, c.after) << c.text;
  }
}

// The rule as plain searches state it, for texts of every length: the parser looks at sixteen
// bytes at a time, so a mark may stand across a step, in the last, overlapping step, or at the
// very end.
TEST(StatusRules, RepostImageOfLongTextsAsPlainSearchesFindIt) {
  // Model of the repost rule built from plain string searches, checked against the parser on
  // random texts.
  constexpr std::string_view kNote = "[来源";
  const std::string_view pieces[] = {"x",       "2/",  "2/2 ", "[来源", "[来",
                                     "http://", "htt", "字",   " "};
  // A linear congruential step from a fixed seed makes every run test the same 4000 texts; the
  // high bits are used because the low bits of such a generator repeat quickly.
  uint32_t seed = 12345;
  const auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    // Up to 39 pieces are drawn, including partial marks ("[来", "htt", "2/") and a multi-byte
    // character. This puts near-misses and UTF-8 boundaries in front of the parser.
    for (uint32_t count = next(40); count > 0; --count) text += pieces[next(std::size(pieces))];
    // Half the rounds end in a picture link whose length varies. The link then starts at many
    // offsets relative to the sixteen-byte steps.
    if (next(2)) text += "http://x/" + std::string(next(20), 'y') + ".jpg";
    const std::string_view t = text;
    std::string thumbnail, after = text;
    // The model uses the first note but the last link, matching the rule that a later link wins.
    const size_t note = t.find(kNote), link = t.rfind("http://");
    if (note != std::string_view::npos && t.find("2/2 ") == std::string_view::npos &&
        link != std::string_view::npos && link > note &&
        t.substr(link).find(kNote) == std::string_view::npos) {
      thumbnail = t.substr(link);
      while (!thumbnail.empty() && thumbnail.back() == ' ') thumbnail.pop_back();
      size_t kept = link - 1;
      while (kept > 0 && (static_cast<unsigned char>(t[kept]) & 0xC0) == 0x80) --kept;
      after = t.substr(0, link == 0 ? 0 : kept);
    }
    Status s;
    s.text = text;
    ZizaJsonStatusParser::setRepostImage(s);
    ASSERT_EQ(s.thumbnailPic, thumbnail) << text;
    ASSERT_EQ(s.text, after) << text;
  }
}

// Source clean-up keeps only an anchor's text. An anchor that is never closed, has an unquoted
// attribute, or is closed before it opens leaves the source empty. Upper-case tags and text that
// merely ends in a tag are not treated as anchors and stay as given.
TEST(StatusRules, SourceAndPictures) {
  struct Case {
    const char* source;
    const char* shown;
  } sources[] = {
      {"<a href=\"http://app.example/\" rel=\"nofollow\">Client</a>", "Client"},
      {"<a target=\"_blank\" href=\"http://w.example/\">微博</a>", "微博"},
      {"web", "web"},
      {"", ""},
      {"<a href=\"http://app.example/\">never closed", ""},
      {"<a href=http://app.example/>Client</a>", ""},
      {"</a><a href=\"x\">late", ""},
      {"<A HREF=\"x\">Upper</A>", "<A HREF=\"x\">Upper</A>"},
      // Marks past the first sixteen bytes, and at the very end.
      {"<a href=\"http://app.ziza.example/u/1\" rel=\"nofollow\">行业资讯客户端</a>",
       "行业资讯客户端"},
      {"<a target=\"_blank\" href=\"http://app.ziza.example/u/1\">x</a>", "x"},
      {"<a href=\"http://app.ziza.example/u/1\" rel=\"nofollow\">never closed</", ""},
      {"a long client name without a tag <a rel=\"x\">",
       "a long client name without a tag <a rel=\"x\">"},
  };
  for (const auto& c : sources) {
    Status s;
    s.source = c.source;
    ZizaJsonStatusParser::toSetStatusURL(s);
    EXPECT_EQ(s.source, c.shown) << c.source;
  }

  // When only the thumbnail is set, the other two addresses are derived by replacing "thumbnail"
  // with "bmiddle" and with "large".
  Status s;
  s.thumbnailPic = "http://h/thumbnail/a.jpg";
  ZizaJsonStatusParser::toSetStatusURL(s);
  EXPECT_EQ(s.bmiddlePic, "http://h/bmiddle/a.jpg");
  EXPECT_EQ(s.originalPic, "http://h/large/a.jpg");

  Status longer;
  longer.thumbnailPic = "http://ww2.img.example.com.cn/thumbnail/3652874118035870.jpg";
  ZizaJsonStatusParser::toSetStatusURL(longer);
  EXPECT_EQ(longer.bmiddlePic, "http://ww2.img.example.com.cn/bmiddle/3652874118035870.jpg");
  EXPECT_EQ(longer.originalPic, "http://ww2.img.example.com.cn/large/3652874118035870.jpg");

  // A given middle address is kept. The original is still derived, with every "thumbnail"
  // replaced, the host's included.
  Status given;
  given.thumbnailPic = "http://thumbnail.h/thumbnail/a.jpg";
  given.bmiddlePic = "http://h/own.jpg";
  ZizaJsonStatusParser::toSetStatusURL(given);
  EXPECT_EQ(given.bmiddlePic, "http://h/own.jpg");
  EXPECT_EQ(given.originalPic, "http://large.h/large/a.jpg");

  // The mark anywhere in addresses of every length (they are searched sixteen bytes a step),
  // once, twice or not at all.
  const auto replaced = [](std::string text, std::string_view size) {
    for (size_t at = text.find("thumbnail"); at != std::string::npos;
         at = text.find("thumbnail", at + size.size()))
      text.replace(at, 9, size);
    return text;
  };
  // Prefixes of 0 to 39 bytes and suffixes up to 39 move each mark across the parser's
  // sixteen-byte steps and onto the end of the address.
  for (size_t before = 0; before < 40; ++before)
    for (size_t after = 0; after < 40; after += 3)
      for (const std::string mark :
           {"thumbnail", "thumbnai", "thumbnailthumbnail", "t/thumbnail/"}) {
        Status status;
        status.thumbnailPic = std::string(before, 'h') + mark + std::string(after, 't');
        ZizaJsonStatusParser::toSetStatusURL(status);
        ASSERT_EQ(status.bmiddlePic, replaced(status.thumbnailPic.str(), "bmiddle"));
        ASSERT_EQ(status.originalPic, replaced(status.thumbnailPic.str(), "large"));
      }

  // No thumbnail means both derived addresses stay empty.
  Status none;
  ZizaJsonStatusParser::toSetStatusURL(none);
  EXPECT_EQ(none.bmiddlePic, "");
  EXPECT_EQ(none.originalPic, "");
}

// Clean-up replaces a fixed set of lower-case percent escapes and named entities. Upper-case
// escapes, "&amp;", a lone "%" or "&", and escapes cut short are left as they are.
TEST(StatusRules, TextCleanUp) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a&yuan;b%ef%bc%8c", "a¥b，"},
      {"a%EF%BC%8Cb", "a%EF%BC%8Cb"},
      {"", ""},
      {"&EUR$;&pound;&yuan;&dian;&smile;", "€£¥•^\u2006_\u2006^"},
      {"%ef%bd%9e%ef%bc%81%ef%bf%a5%e2%80%a6%ef%bc%88%ef%bc%89%e2%80%94%ef%bc%9b%ef%bc%9a"
       "%e2%80%98%e2%80%99%e2%80%9c%e2%80%9d%e3%80%81%ef%bc%9f%e3%80%8a%e3%80%8b%e3%80%82"
       "%ef%bc%8c%e3%80%90%e3%80%91%ef%bc%bb%ef%bc%bd",
       "～！￥…（）—；：‘’“”、？《》。，【】［］"},
      {"涨幅100%，&amp; %e4%b8%ad", "涨幅100%，&amp; %e4%b8%ad"},
      {"%e3%80%8", "%e3%80%8"},
      {"&yuan;&yuan;", "¥¥"},
      {"%&yuan;%ef%bc%8c&&dian;%", "%¥，&•%"},
      {"无需处理的文本", "无需处理的文本"},
      // An entity is whole only up to its own ';'.
      {"&yuan &yuan;;&smilex;&pound", "&yuan ¥;&smilex;&pound"},
      {"&;&&dian;%%e3%80%82%e3%80%8", "&;&•%。%e3%80%8"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ZizaJsonStatusParser::stringReplaceSpecialPunctuation(c.in), c.out) << c.in;
  // Every escape, and each with one byte changed: that is the escape it then spells, if any,
  // else no escape.
  constexpr std::string_view kAllEscapes =
      "%ef%bd%9e%ef%bc%81%ef%bf%a5%e2%80%a6%ef%bc%88%ef%bc%89%e2%80%94%ef%bc%9b%ef%bc%9a"
      "%e2%80%98%e2%80%99%e2%80%9c%e2%80%9d%e3%80%81%ef%bc%9f%e3%80%8a%e3%80%8b%e3%80%82"
      "%ef%bc%8c%e3%80%90%e3%80%91%ef%bc%bb%ef%bc%bd";
  constexpr std::string_view kAllReplaced = "～！￥…（）—；：‘’“”、？《》。，【】［］";
  std::map<std::string, std::string> replaced;
  // The map pairs each 9-byte escape (three %xx groups) with a 3-byte replacement taken at the
  // same index, since the test lines up the two strings by these widths.
  for (size_t i = 0; i * 9 < kAllEscapes.size(); ++i)
    replaced[std::string(kAllEscapes.substr(i * 9, 9))] = kAllReplaced.substr(i * 3, 3);
  // Each byte of each escape is set to each candidate character. If the result spells another
  // known escape, that escape's replacement is expected; otherwise the text must come back
  // unchanged. 'F' checks that an upper-case digit is not matched.
  for (const auto& [escape, replacement] : replaced)
    for (size_t i = 0; i < escape.size(); ++i)
      for (const char other :
           {'%', '0', '1', '2', '3', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', 'F'}) {
        std::string near = escape;
        near[i] = other;
        const auto spelt = replaced.find(near);
        const std::string expected = spelt == replaced.end() ? near : spelt->second;
        EXPECT_EQ(ZizaJsonStatusParser::stringReplaceSpecialPunctuation("x" + near + "y"),
                  "x" + expected + "y");
      }
  // Every entity, before other text and at the text's end, and each with one byte changed:
  // that is no entity (no two differ in one byte).
  const std::pair<std::string, std::string> entities[] = {{"&EUR$;", "€"},
                                                          {"&pound;", "£"},
                                                          {"&yuan;", "¥"},
                                                          {"&dian;", "•"},
                                                          {"&smile;", "^\u2006_\u2006^"}};
  // Each entity is tested both before more text that holds a ';' and at the very end of the text.
  for (const auto& [entity, replacement] : entities) {
    EXPECT_EQ(ZizaJsonStatusParser::stringReplaceSpecialPunctuation("x" + entity + "y;"),
              "x" + replacement + "y;");
    EXPECT_EQ(ZizaJsonStatusParser::stringReplaceSpecialPunctuation("x" + entity),
              "x" + replacement);
    for (size_t i = 0; i < entity.size(); ++i)
      for (const char other : {'&', ';', 'a', 'E', '\0'}) {
        std::string near = entity;
        // Writing the byte that is already there would leave the real entity, which would then be
        // replaced, so that case is skipped.
        if (near[i] == other) continue;
        near[i] = other;
        const std::string expected = "x" + near;
        EXPECT_EQ(ZizaJsonStatusParser::stringReplaceSpecialPunctuation(expected), expected);
      }
  }
  // The bytes between marks are kept whole whatever their number.
  for (size_t n = 0; n <= 40; ++n) {
    std::string run;
    for (size_t i = 0; i < n; ++i) run += char('a' + i % 26);
    EXPECT_EQ(ZizaJsonStatusParser::stringReplaceSpecialPunctuation(run + "&yuan;" + run +
                                                                    "%e3%80%82" + run),
              run + "¥" + run + "。" + run);
  }
  // The text of a status goes through it; a missing text becomes empty.
  auto s = ZizaJsonStatusParser::parseToStatus("{\"text\":\"&pound;5%e2%80%94\"}");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->text, "£5—");
  s = ZizaJsonStatusParser::parseToStatus("{}");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->text, "");
}

// A user's description loses its "<br />" marks, CRs and LFs; a mark that only appears once
// another is dropped stays.
TEST(ZizaJsonStatusParser, UserDescriptionsLoseLineBreaks) {
  // Raw strings keep \r and \n as JSON escapes, which the reader turns into CR and LF before the
  // description is cleaned.
  const std::pair<const char*, const char*> cases[] = {
      {R"(专注<br />光伏\r\n产业链)", "专注光伏产业链"},
      {R"(<br /><br />)", ""},
      {R"(<br\r /> and <br <br />/>)", "<br /> and <br />"},
      {R"(no marks <br>)", "no marks <br>"},
      {R"(<br /)", "<br /"},
      {R"(\n)", ""},
  };
  for (const auto& [json, expected] : cases) {
    SCOPED_TRACE(json);
    auto u = ZizaJsonStatusParser::parseToUser(std::string("{\"description\":\"") + json + "\"}");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->description, expected);
  }
  // The bytes between marks are kept whole whatever their number.
  for (size_t n = 0; n <= 40; ++n) {
    std::string run;
    for (size_t i = 0; i < n; ++i) run += char('a' + i % 26);
    // In C++ "\\r\\n" is the JSON escape text that becomes CR LF.
    auto u = ZizaJsonStatusParser::parseToUser("{\"description\":\"" + run + "<br />" + run +
                                               "\\r\\n" + run + "\"}");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->description, run + run + run) << n;
  }
}
// Values of the wrong type fall back to zero, false or empty. Numbers are bent to fit where a
// field accepts them: true reads 1, 2.9 reads 2, and 3 reads "3". The "eid" value feeds vorluId,
// and the string "yes" reads as true for truncated.
TEST(StatusRules, ValuesOfTheWrongTypeReadAsAbsent) {
  auto s = ZizaJsonStatusParser::parseToStatus(
      "{\"text\":12,\"id\":null,\"eid\":[1],\"created_at\":null,\"source\":null,"
      "\"favorited\":null,\"truncated\":\"yes\",\"comments_count\":null,\"reposts_count\":{},"
      "\"likes_count\":2.9,\"in_reply_to_user_id\":true,\"thumbnail_pic\":7,"
      "\"deleted\":1,\"user\":\"someone\",\"retweeted_status\":5,\"s_url_type\":3}");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->text, "");
  EXPECT_EQ(s->statusId, 0);
  EXPECT_EQ(s->vorluId, 0);
  EXPECT_EQ(s->createdAt, 0);
  EXPECT_EQ(s->source, "");
  EXPECT_FALSE(s->favorited);
  EXPECT_TRUE(s->truncated);
  EXPECT_EQ(s->commentsCount, 0);
  EXPECT_EQ(s->retweetsCount, 0);
  EXPECT_EQ(s->likeCount, 2);  // a fraction is cut toward zero
  // The boolean true is read as the number 1 for this id field.
  EXPECT_EQ(s->inReplyToUserId, 1);
  EXPECT_EQ(s->thumbnailPic, "");
  EXPECT_EQ(s->bmiddlePic, "");
  EXPECT_FALSE(s->delected);
  EXPECT_FALSE(s->user);
  EXPECT_FALSE(s->retweetedStatus);
  EXPECT_EQ(s->httpLinkTypes, "3");

  // A user id string is read up to its first non-digit, so "12abc" gives 12. A numeric gender
  // reads 0, since only gender strings are mapped. A numeric name becomes its decimal text, and an
  // array status gives no lastStatus.
  auto u = ZizaJsonStatusParser::parseToUser(
      "{\"id\":\"12abc\",\"gender\":1,\"description\":[\"x\"],\"name\":12345,"
      "\"followers_count\":null,\"verified\":\"0\",\"status\":[]}");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->userId, 12);
  EXPECT_EQ(u->gender, 0);
  EXPECT_EQ(u->description, "");
  EXPECT_EQ(u->username, "12345");
  EXPECT_EQ(u->followersCount, 0);
  EXPECT_FALSE(u->verified);
  EXPECT_FALSE(u->lastStatus);
}

// Each text field of a status and its user reads a string as it is, a number as its decimal
// text, and any other value, or none, as empty: from a reply the parser holds (records in its
// memory) and from a dictionary built in memory alike.
TEST(StatusRules, TextFieldsReadEachKindOfValue) {
  struct Kind {
    // For each kind of JSON value, this gives the reading a string-only field must produce and the
    // reading of a field that also takes a number's text.
    const char* json;    // "" for a missing key
    const char* text;    // as a string field reads it
    const char* number;  // as a field that takes a number's text reads it
  } kinds[] = {
      {"\"\"", "", ""},
      {"\"a\"", "a", "a"},
      {"\"上海\"", "上海", "上海"},
      {"\"fifteen bytes.:\"", "fifteen bytes.:", "fifteen bytes.:"},
      {"\"sixteen bytes..:\"", "sixteen bytes..:", "sixteen bytes..:"},
      {"\"http://tp1.img.example/1893458120/50/1.jpg\"",
       "http://tp1.img.example/1893458120/50/1.jpg", "http://tp1.img.example/1893458120/50/1.jpg"},
      {"31", "", "31"},
      {"-2.5", "", "-2.5"},
      {"true", "", "1"},
      {"null", "", ""},
      {"[\"x\"]", "", ""},
      {"{\"x\":1}", "", ""},
      {"", "", ""},
  };
  // This builds `"key":value,` for the kind, or nothing when the kind stands for a missing key.
  const auto pair = [](const char* key, const Kind& kind) {
    return *kind.json ? "\"" + std::string(key) + "\":" + kind.json + "," : std::string();
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.json);
    // Keys are used exactly as the parser expects them, "provice" included.
    const std::string reply =
        "{" + pair("in_reply_to_screen_name", kind) + pair("s_url_type", kind) +
        pair("bmiddle_pic", kind) + pair("original_pic", kind) + "\"user\":{" + pair("name", kind) +
        pair("screen_name", kind) + pair("provice", kind) + pair("city", kind) +
        pair("location", kind) + pair("profile_image_url", kind) + "\"id\":1},\"id\":2}";
    const StatusPtr parsed = ZizaJsonStatusParser::parseToStatus(reply);
    // The same reply is also parsed into a generic value tree and mapped by dicToStatus from a
    // mutable copy. Both paths must give the same fields.
    const Value tree = objectFromJSONString(reply);
    ASSERT_TRUE(tree.isDictionary());
    const StatusPtr built = ZizaJsonStatusParser::dicToStatus(*tree.dictionary()->mutableCopy());
    for (const StatusPtr& s : {parsed, built}) {
      ASSERT_TRUE(s && s->user);
      EXPECT_EQ(s->inReplyToScreenName, kind.number);
      EXPECT_EQ(s->httpLinkTypes, kind.number);
      // Only these two picture fields refuse numbers. With no thumbnail in the reply, no address
      // is derived over them.
      EXPECT_EQ(s->bmiddlePic, kind.text);
      EXPECT_EQ(s->originalPic, kind.text);
      EXPECT_EQ(s->user->username, kind.number);
      EXPECT_EQ(s->user->screenName, kind.number);
      EXPECT_EQ(s->user->province, kind.number);
      EXPECT_EQ(s->user->city, kind.number);
      EXPECT_EQ(s->user->location, kind.number);
      EXPECT_EQ(s->user->profileImageUrl, kind.number);
    }
  }
}

// 4102444800 is 2100-01-01 00:00 UTC, which is the given 08:00 at +0800. The value is beyond the
// signed 32-bit maximum of 2147483647, so an exact result needs a wider time.
TEST(StatusRules, TimesAreSixtyFourBit) {
  auto s =
      ZizaJsonStatusParser::parseToStatus("{\"created_at\":\"Fri Jan 01 08:00:00 +0800 2100\"}");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->createdAt, 4102444800LL);
  // Date text that does not parse reads as 0.
  s = ZizaJsonStatusParser::parseToStatus("{\"created_at\":\"yesterday\"}");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->createdAt, 0);
}

TEST(StatusRules, DeepRepostChains) {
  // A chain the JSON reader accepts is mapped whole.
  auto chain = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
      text += "{\"id\":" + std::to_string(i) + ",\"retweeted_status\":";
    text += "{}";
    for (int i = 0; i < depth; ++i) text += "}";
    return text;
  };
  auto s = ZizaJsonStatusParser::parseToStatus(chain(300));
  ASSERT_TRUE(s);
  int length = 0;
  for (const Status* p = s.get(); p; p = p->retweetedStatus.get()) ++length;
  EXPECT_EQ(length, 301);
  // Beyond the reader's nesting limit the reply is refused, not mapped.
  EXPECT_FALSE(ZizaJsonStatusParser::parseToStatus(chain(5000)));

  // A tree built in memory is cut at the same depth.
  auto top = std::make_shared<NSMutableDictionary>();
  auto cur = top;
  for (int i = 0; i < 2000; ++i) {
    auto next = std::make_shared<NSMutableDictionary>();
    cur->setObject(Value(i), "id");
    cur->setObject(Value(next), "retweeted_status");
    cur = next;
  }
  auto mapped = ZizaJsonStatusParser::dicToStatus(*top);
  length = 0;
  for (const Status* p = mapped.get(); p; p = p->retweetedStatus.get()) ++length;
  EXPECT_GT(length, 300);
  EXPECT_LT(length, 2000);
}

// Search results come back as a vector of users. In this fixture the username equals the screen
// name, and missing counts and image addresses read 0 and empty.
TEST(UserReplies, SearchUsers) {
  auto users = ZizaJsonStatusParser::parseToSearchUserList(fixture("search_users.json"));
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0]->userId, 1893458120);
  EXPECT_EQ(users[0]->username, "光伏观察");
  EXPECT_EQ(users[0]->screenName, "光伏观察");
  EXPECT_EQ(users[0]->profileImageUrl, "http://tp1.img.example/1893458120/50/1.jpg");
  EXPECT_EQ(users[0]->followersCount, 0);
  EXPECT_EQ(users[1]->userId, 42);
  EXPECT_EQ(users[1]->profileImageUrl, "");

  // An array holds full user dictionaries.
  users = ZizaJsonStatusParser::parseToSearchUserList(
      "[{\"id\":7,\"screen_name\":\"电网头条\",\"gender\":\"m\"},3]");
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0]->screenName, "电网头条");
  EXPECT_EQ(users[0]->gender, 1);
  // An object with no "results" array, or one whose "results" is an object, yields no users.
  EXPECT_TRUE(ZizaJsonStatusParser::parseToSearchUserList("{\"total\":0}").empty());
  EXPECT_TRUE(ZizaJsonStatusParser::parseToSearchUserList("{\"results\":{}}").empty());
}

// Runs the older parser. Its envelope flag is true for "YES", "true", "1" and true. It is false
// for "NO", "0", null, a missing key, a top-level array and text that is not JSON.
TEST(OlderParser, EnvelopeFlagAndIdList) {
  struct Case {
    const char* reply;
    bool ok;
  } flags[] = {
      {"{\"ResultBoolean\":\"YES\"}", true},
      {"{\"ResultBoolean\":\"NO\"}", false},
      {"{\"ResultBoolean\":\"true\"}", true},
      {"{\"ResultBoolean\":\"1\"}", true},
      {"{\"ResultBoolean\":\"0\"}", false},
      {"{\"ResultBoolean\":true}", true},
      {"{\"ResultBoolean\":null}", false},
      {"{}", false},
      {"[\"YES\"]", false},
      {"not json", false},
  };
  for (const auto& c : flags) EXPECT_EQ(JsonStatusParser::parseToClient(c.reply), c.ok) << c.reply;

  // Id lists become decimal text: "22" is kept, 3.9 is cut to "3" and null gives "0", while the
  // object and "x" are dropped. A reply that is not an array, or is empty, gives null.
  auto ids = JsonStatusParser::parseToBlock("[1,\"22\",3.9,-4,null,{\"a\":1},\"x\"]");
  ASSERT_TRUE(ids);
  EXPECT_EQ(*ids, (std::vector<std::string>{"1", "22", "3", "-4", "0"}));
  EXPECT_FALSE(JsonStatusParser::parseToBlock("{\"a\":1}"));
  EXPECT_FALSE(JsonStatusParser::parseToBlock(""));
  // These three older readers return nil even for the well-formed inputs shown here.
  EXPECT_TRUE(JsonStatusParser::parseToStatuses("[{}]").isNil());
  EXPECT_TRUE(JsonStatusParser::parseToUser("{}").isNil());
  EXPECT_TRUE(JsonStatusParser::parseToDms("[]").isNil());
}

}  // namespace
