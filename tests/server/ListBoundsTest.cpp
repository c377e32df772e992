// Lists a request may make as long as it likes, in a world of 1,500 readers' posts on the status
// wall: the counts of a channel's statuses come a page at a time, a subscribed feed's page is its
// channels' lists merged, and the platform counts at most a page of statuses at once, each once.
// What each costs however many statuses there are is RouteTableTest's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "server/ContentService.h"
#include "server/StatusLists.h"
#include "support/RouteAsking.h"

namespace {

using Json = nlohmann::json;

class ListBoundsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { world = new testsupport::RouteWorld(1500, "lists"); }
  static void TearDownTestSuite() { delete world; }

  // A channel's statuses, newest first, from the list the server keeps (read between requests).
  static std::vector<int64_t> listed(const std::string& channel) {
    std::vector<int64_t> eids;
    for (const auto* s : world->content().data().lists().channel(channel)->statuses)
      eids.insert(eids.begin(), s->eid);
    return eids;
  }
  static std::string named(const std::string& id, int times) {
    std::string ids = id;
    for (int i = 1; i < times; ++i) ids += "," + id;
    return ids;
  }
  static testsupport::RouteWorld* world;
};

testsupport::RouteWorld* ListBoundsTest::world = nullptr;

std::vector<int64_t> idsOf(const Json& list, const char* key) {
  std::vector<int64_t> ids;
  for (const Json& entry : list) ids.push_back(entry.at(key).get<int64_t>());
  return ids;
}

TEST_F(ListBoundsTest, CountsComeTwoHundredAtATimeAndPageThroughAChannelNewestFirst) {
  const std::vector<int64_t> wall = listed("2");
  ASSERT_GT(wall.size(), 1500u);
  // Named once or 256 times, without cursors: the newest 200, and where the next page begins.
  for (int times : {1, 256}) {
    SCOPED_TRACE(times);
    Json first = world->contentJSON("/Channels/CountInfo.aspx?channel_ids=" + named("2", times));
    ASSERT_EQ(200u, first["CountInfo"].size()) << first.dump().substr(0, 200);
    EXPECT_EQ(std::vector<int64_t>(wall.begin(), wall.begin() + 200),
              idsOf(first["CountInfo"], "id"));
    EXPECT_EQ(wall[200], first["next_cursor"]);
  }
  // Page after page from max_Id: every status once, in order, and the end said.
  std::vector<int64_t> counted;
  Json next = 0;
  for (int pages = 0; !next.is_null() && pages < 20; ++pages) {
    Json page = world->contentJSON("/Channels/CountInfo.aspx?channel_ids=2&max_Id=" + next.dump() +
                                   "&since_Id=0");
    for (int64_t id : idsOf(page["CountInfo"], "id")) counted.push_back(id);
    next = page["next_cursor"];
  }
  EXPECT_EQ(wall, counted);
  // A window: from max_Id down to since_Id, both in it.
  Json window = world->contentJSON(
      "/Channels/CountInfo.aspx?channel_ids=2&max_Id=" + std::to_string(wall[10]) +
      "&since_Id=" + std::to_string(wall[40]));
  EXPECT_EQ(std::vector<int64_t>(wall.begin() + 10, wall.begin() + 41),
            idsOf(window["CountInfo"], "id"));
  EXPECT_TRUE(window["next_cursor"].is_null());
}

TEST_F(ListBoundsTest, ASubscribedFeedsPageIsItsChannelsListsMergedNewestFirst) {
  // The wall and a channel of the demo, joined as the subscribed feed joins them, and each
  // status of both once.
  std::set<int64_t, std::greater<>> joined;
  for (const std::string& channel : {"2", "1", "101"})
    for (int64_t eid : listed(channel)) joined.insert(eid);
  const std::vector<int64_t> merged(joined.begin(), joined.end());
  ASSERT_GT(merged.size(), 1000u);
  const std::string feed = "/Channels/Feed.aspx?channel_ids=2-1-101-2-1";
  // By the cursors the app sends: the newest page, then the pages below it.
  std::vector<int64_t> shown;
  Json page = world->contentJSON(feed + "&max_id=0");
  EXPECT_EQ(1000, page["total_number"]);  // counted no further
  for (int pages = 0; pages < 3; ++pages) {
    ASSERT_TRUE(page["statuses"].is_array()) << page.dump().substr(0, 200);
    for (int64_t eid : idsOf(page["statuses"], "eid")) shown.push_back(eid);
    page = world->contentJSON(feed + "&since_id=" + page["next_cursor"].dump());
  }
  EXPECT_EQ(std::vector<int64_t>(merged.begin(), merged.begin() + 60), shown);
  // What is newer than a status the reader has: counted all.
  Json newer = world->contentJSON(feed + "&max_id=" + std::to_string(merged[30]));
  EXPECT_EQ(30, newer["total_number"]);
  EXPECT_EQ(std::vector<int64_t>(merged.begin(), merged.begin() + 20),
            idsOf(newer["statuses"], "eid"));
  // By page number, as deep as the count goes, and no deeper.
  Json deepest = world->contentJSON(feed + "&page=51");
  EXPECT_EQ(std::vector<int64_t>(merged.begin() + 1000, merged.begin() + 1020),
            idsOf(deepest["statuses"], "eid"));
  Json past = world->contentJSON(feed + "&page=52");
  EXPECT_EQ(false, past["ResultBoolean"]);
  EXPECT_EQ(std::string(zept::server::ContentService::kPageTooDeep), past["ResultMsg"]);
}

TEST_F(ListBoundsTest, ThePlatformCountsAPageOfStatusesAtOnceEachOnce) {
  const int64_t first = world->posted.lastPost;
  auto platformId = [](int64_t eid) { return world->content().data().statusByEid(eid)->id; };
  auto ids = [&](int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? "," : "") + std::to_string(platformId(first - i));
    return out;
  };
  int status = 0;
  Json taken = world->platformJSON("/2/statuses/count.json?ids=" + ids(200), &status);
  EXPECT_EQ(200, status);
  EXPECT_EQ(200u, taken.size());
  Json refused = world->platformJSON("/2/statuses/count.json?ids=" + ids(201), &status);
  EXPECT_EQ(400, status);
  EXPECT_EQ(10017, refused["error_code"]);
  // Named over and over: counted once.
  const std::string one = std::to_string(platformId(world->posted.firstPost));
  std::string again = one;
  for (int i = 0; i < 5000; ++i) again += "," + one;
  Json once = world->platformJSON("/2/statuses/count.json?ids=" + again.substr(0, 7000), &status);
  EXPECT_EQ(200, status);
  ASSERT_EQ(1u, once.size()) << once.dump().substr(0, 200);
  EXPECT_EQ(std::stoll(one), once[0]["id"]);
  EXPECT_GT(once[0]["comments"].get<int>(), 200);
}

}  // namespace
