// A channel page of 200 statuses read into records, beside the JSON reader alone on the same
// text, so that the cost of the record mapping can be told from the cost of the reading.
// Target: the page to records costs at most 1.45 times the reading alone by wall time, in one
// run (BM_FeedPageOverJsonReader's wall_ratio), and at most 1.3 times by instructions:
//   valgrind --tool=callgrind --toggle-collect='*readPageOnce*' model_bench
//            --benchmark_filter=BM_FeedPageToRecords --benchmark_min_time=0.05
// and the same with '*readReplyOnce*' and BM_JsonReaderOnly, each total over its calls.
// Peer: the JSON reader alone reads the same text into the tree the mapping starts from, so the
// ratio is what the mapping adds to the reading it cannot do without.  A full run whose
// wall_ratio misses the aim fails (support/FullRunAim.h).
//
// After the timing the last page a timed step made is held, record by record and field by
// field with the users and the reposted statuses, to the page the reply was generated from
// (expectedPage, written from the generator's own values and the reply rules: entities and
// escapes replaced, a picture address at the end of a sourced text taken out as its picture,
// the larger pictures named after the thumbnail); the last tree the reader made, to the tree
// nlohmann/json reads from the same text.  Only the last step timed keeps what it made for
// that (support/LastTimedStep.h); every other one frees it before it returns, as it did.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "json/SameTree.h"
#include "model/ZizaJsonStatusParser.h"
#include "support/BenchMode.h"
#include "support/FullRunAim.h"
#include "support/LastTimedStep.h"
#include "support/SameRecords.h"
#include "support/SideBySide.h"

namespace {

std::string userJson(int i) {
  return "{\"id\":" + std::to_string(1893458120 + i) + ",\"name\":\"industry" + std::to_string(i) +
         "\",\"screen_name\":\"行业观察" + std::to_string(i % 17) +
         "\",\"provice\":\"31\",\"city\":\"1000\",\"location\":\"上海 徐汇区\","
         "\"description\":\"专注光伏与储能产业链<br />每日行情\\r\\n与深度分析\","
         "\"profile_image_url\":\"http://tp1.img.example/" +
         std::to_string(1893458120 + i) + "/50/1.jpg\",\"gender\":\"" + (i % 2 ? "m" : "f") +
         "\",\"followers_count\":235810,\"friends_count\":412,\"statuses_count\":10388,"
         "\"favourites_count\":55,\"following\":false,\"verified\":true}";
}

std::string statusJson(int i, bool withRetweet) {
  std::string id = std::to_string(3652874118035870LL + i);
  std::string s =
      "{\"created_at\":\"Sat Dec 07 10:00:00 +0800 2013\",\"id\":" + id +
      ",\"eid\":" + std::to_string(88000 + i) +
      ",\"text\":\"【光伏】多晶硅价格本周回升至&yuan;16.5万/吨%ef%bc%8c行业库存持续下降%e3%80%82"
      "国家能源局发布前三季度新增装机数据%ef%bc%8c分布式占比提升 [来源：能源报] "
      "http://pic.news.example/2013/1207/" +
      id +
      ".jpg \",\"source\":\"<a href=\\\"http://app.ziza.example/u/1\\\" "
      "rel=\\\"nofollow\\\">行业资讯客户端</a>\",\"favorited\":false,\"truncated\":false,"
      "\"in_reply_to_status_id\":\"\",\"in_reply_to_user_id\":\"\","
      "\"in_reply_to_screen_name\":\"\",\"comments_count\":37,\"reposts_count\":152,"
      "\"likes_count\":9,\"s_url_type\":\"article\",\"user\":" +
      userJson(i);
  if (withRetweet)
    s += ",\"retweeted_status\":{\"created_at\":\"Fri Dec 06 22:15:00 +0800 2013\",\"id\":" +
         std::to_string(3652696578121342LL + i) +
         ",\"text\":\"风电新增并网容量达1023万千瓦%ef%bc%8c同比增长&dian;三成\","
         "\"source\":\"web\",\"thumbnail_pic\":\"http://ww2.img.example/thumbnail/" +
         id + ".jpg\",\"comments_count\":3,\"reposts_count\":12,\"user\":" + userJson(i + 1000) +
         "}";
  return s + "}";
}

// 200 statuses, every third a repost, with a sponsor and the page's cursors.
const std::string& feedReply() {
  static const std::string text = [] {
    std::string t =
        "{\"query_id\":77,\"previous_cursor\":3571203948102331,"
        "\"next_cursor\":3571198215559412,\"total_number\":1288,\"statuses\":[";
    for (int i = 0; i < 200; ++i) {
      if (i) t += ",";
      t += statusJson(i, i % 3 == 0);
    }
    t += "],\"SponsorDromel\":" + statusJson(999, false) + "}";
    return t;
  }();
  return text;
}

// The seconds since 1970 of a time of day in the +0800 zone.
int64_t atPlusEight(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour - 8;
  t.tm_min = minute;
  return int64_t(timegm(&t));
}

// The user userJson(i) describes, as the reply rules read it (the description without its
// line breaks).
std::shared_ptr<User> expectedUser(int i) {
  auto u = std::make_shared<User>();
  u->userId = 1893458120 + i;
  u->username = "industry" + std::to_string(i);
  u->screenName = "行业观察" + std::to_string(i % 17);
  u->province = "31";
  u->city = "1000";
  u->location = "上海 徐汇区";
  u->description = "专注光伏与储能产业链每日行情与深度分析";
  u->profileImageUrl = "http://tp1.img.example/" + std::to_string(1893458120 + i) + "/50/1.jpg";
  u->gender = i % 2 ? 1 : 2;
  u->followersCount = 235810;
  u->friendsCount = 412;
  u->statusesCount = 10388;
  u->favouritesCount = 55;
  u->verified = true;
  return u;
}

// The status statusJson(i, withRetweet) describes, as the reply rules read it.
StatusPtr expectedStatus(int i, bool withRetweet) {
  const std::string id = std::to_string(3652874118035870LL + i);
  const std::string picture = "http://pic.news.example/2013/1207/" + id + ".jpg";
  auto s = std::make_shared<Status>();
  s->statusId = 3652874118035870LL + i;
  s->vorluId = 88000 + i;
  s->createdAt = atPlusEight(2013, 12, 7, 10, 0);
  const std::string text =
      "【光伏】多晶硅价格本周回升至¥16.5万/吨，行业库存持续下降。"
      "国家能源局发布前三季度新增装机数据，分布式占比提升 [来源：能源报]";
  s->source = "行业资讯客户端";
  s->commentsCount = 37;
  s->retweetsCount = 152;
  s->likeCount = 9;
  s->httpLinkTypes = "article";
  s->user = expectedUser(i);
  if (!withRetweet) {
    // The address after the source note is the status's picture, the space before it gone.
    s->text = text;
    s->thumbnailPic = s->bmiddlePic = s->originalPic = picture;
    return s;
  }
  s->text = text + " " + picture + " ";
  auto r = std::make_shared<Status>();
  r->statusId = 3652696578121342LL + i;
  r->createdAt = atPlusEight(2013, 12, 6, 22, 15);
  r->text = "风电新增并网容量达1023万千瓦，同比增长•三成";
  r->source = "web";
  r->thumbnailPic = "http://ww2.img.example/thumbnail/" + id + ".jpg";
  r->bmiddlePic = "http://ww2.img.example/bmiddle/" + id + ".jpg";
  r->originalPic = "http://ww2.img.example/large/" + id + ".jpg";
  r->commentsCount = 3;
  r->retweetsCount = 12;
  r->user = expectedUser(i + 1000);
  s->retweetedStatus = r;
  return s;
}

// The page feedReply() describes: its cursors and query id, and its statuses with the sponsor's
// second.
const NSStatusesInfo& expectedPage() {
  static const NSStatusesInfo page = [] {
    NSStatusesInfo p;
    p.previous_cursor = 3571203948102331;
    p.next_cursor = 3571198215559412;
    p.total_number = 1288;
    p.otherInfo = Value(int64_t(77));
    p.statuses.emplace();
    for (int i = 0; i < 200; ++i) p.statuses->push_back(expectedStatus(i, i % 3 == 0));
    p.statuses->insert(p.statuses->begin() + 1, expectedStatus(999, false));
    return p;
  }();
  return page;
}

// Empty when the page is the expected one; else its first difference.
std::string pageDifference(const std::shared_ptr<NSStatusesInfo>& page) {
  const NSStatusesInfo& expected = expectedPage();
  if (!page) return "no page";
  auto number = [](const char* name, int64_t made, int64_t wanted) {
    return made == wanted ? std::string()
                          : std::string(name) + " " + std::to_string(made) + " where " +
                                std::to_string(wanted) + " was expected";
  };
  for (std::string d : {number("previous_cursor", page->previous_cursor, expected.previous_cursor),
                        number("next_cursor", page->next_cursor, expected.next_cursor),
                        number("total_number", page->total_number, expected.total_number),
                        number("the query id", page->otherInfo.longLongValue(), 77)})
    if (!d.empty()) return d;
  if (!page->otherInfo.isNumber()) return "the query id is no number";
  if (!page->statuses) return "no statuses";
  return zeptbench::statusesDifference(*page->statuses, *expected.statuses);
}

// The tree nlohmann/json reads from the reply: what the reader's tree is held to.
const nlohmann::json& peerTree() {
  static const nlohmann::json tree = nlohmann::json::parse(feedReply());
  return tree;
}

// Fails the benchmark when the last page is not the one the reply describes, naming the first
// field that differs.
void holdToExpectedPage(benchmark::State& state, const std::shared_ptr<NSStatusesInfo>& page) {
  if (std::string d = pageDifference(page); !d.empty())
    state.SkipWithError(("the page's records differ: " + d).c_str());
}
// The same for the reader's last tree.
void holdToPeerTree(benchmark::State& state, const std::optional<Value>& tree) {
  if (!tree) return state.SkipWithError("no tree was read");
  if (std::string d = jsonbench::treeDifference(*tree, peerTree()); !d.empty())
    state.SkipWithError(("the reply's tree differs from nlohmann/json's: " + d).c_str());
}

// One reading of the reply, and one page read into records, each freed before it returns unless
// `kept` takes it: out of line, so that an instruction count (callgrind --toggle-collect) can
// take either by its name.  Each gives the statuses it found, the sponsor's among them, so that
// the two can be held to the same answer.
[[gnu::noinline]] size_t readReplyOnce(const std::string& text, std::optional<Value>* kept) {
  Value v = objectFromJSONString(text);
  benchmark::DoNotOptimize(v);
  const size_t found = v["statuses"].count() + (v["SponsorDromel"].isDictionary() ? 1 : 0);
  if (kept) kept->emplace(std::move(v));
  return found;
}
[[gnu::noinline]] size_t readPageOnce(const std::string& text,
                                      std::shared_ptr<NSStatusesInfo>* kept) {
  auto page = ZizaJsonStatusParser::parseDicToNormalStatusesInfo(text);
  benchmark::DoNotOptimize(page);
  const size_t found = page && page->statuses ? page->statuses->size() : 0;
  if (kept) *kept = std::move(page);
  return found;
}

void BM_JsonReaderOnly(benchmark::State& state) {
  const std::string& text = feedReply();
  std::optional<Value> tree;
  zeptbench::LastTimedStep steps(state);
  size_t count = 0;
  for (auto _ : state) count = readReplyOnce(text, steps.next() ? &tree : nullptr);
  if (count != 201) state.SkipWithError("the reply did not read into 201 statuses");
  holdToPeerTree(state, tree);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JsonReaderOnly)->Unit(benchmark::kMicrosecond);

void BM_FeedPageToRecords(benchmark::State& state) {
  const std::string& text = feedReply();
  std::shared_ptr<NSStatusesInfo> page;
  zeptbench::LastTimedStep steps(state);
  size_t count = 0;
  for (auto _ : state) count = readPageOnce(text, steps.next() ? &page : nullptr);
  if (count != 201) state.SkipWithError("the page did not parse into 201 records");
  holdToExpectedPage(state, page);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["records"] = double(count);
}
BENCHMARK(BM_FeedPageToRecords)->Unit(benchmark::kMicrosecond);

// The two above side by side (support/SideBySide.h): the counters are the ratios of the
// medians, the page read into records over the reading alone, wall and CPU.  Both must find
// the page's 201 statuses; the last page and the last tree are held to what the reply
// describes.
void BM_FeedPageOverJsonReader(benchmark::State& state) {
  const std::string& text = feedReply();
  std::shared_ptr<NSStatusesInfo> page;
  std::optional<Value> tree;
  zeptbench::LastTimedStep pages(state), readings(state);
  size_t found = 0;
  zeptbench::sideBySide(
      state, [&] { return found = readPageOnce(text, pages.next() ? &page : nullptr); },
      [&] { return readReplyOnce(text, readings.next() ? &tree : nullptr); });
  if (!state.iterations()) return;
  if (found != 201) state.SkipWithError("the page did not read into 201 records");
  holdToExpectedPage(state, page);
  holdToPeerTree(state, tree);
  zeptbench::holdToAim(state, "wall_ratio", 1.45);
}
BENCHMARK(BM_FeedPageOverJsonReader)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(zeptbench::minTime(1.0));

}  // namespace
