// The platform's status index as changes reach it one by one: every list newest first whatever
// order statuses come in, a status deleted gone from all of them, one posted again under a
// deleted one's id in its place, and an earlier platform's number still naming its post.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "server/StatusIndex.h"

namespace zept::server::testing {
namespace {

constexpr int64_t kAuthor = 7, kOther = 8;

StatusRef entry(int64_t id, int64_t author, int64_t time, int64_t shows = 0, int64_t parent = 0) {
  nlohmann::json record = {{"id", id}, {"user", author}, {"time", time}, {"text", "t"}};
  if (shows) record["retweeted_status"] = shows;
  if (parent) record["repost_parent"] = parent;
  return StatusEntry::of(std::move(record));
}

std::vector<int64_t> idsOf(const std::vector<StatusRef>& list) {
  std::vector<int64_t> ids;
  for (const StatusRef& s : list) ids.push_back(s->id);
  return ids;
}

TEST(StatusIndexTest, ListsAreNewestFirstByTimeThenIdWhateverOrderStatusesComeIn) {
  StatusIndex index;
  // Out of order, two of one time, another author's between them.
  for (const StatusRef& s : {entry(3, kAuthor, 300), entry(1, kAuthor, 100), entry(9, kOther, 200),
                             entry(5, kAuthor, 200), entry(4, kAuthor, 200)})
    index.add(s);
  EXPECT_EQ(idsOf(index.allOf(kAuthor)), (std::vector<int64_t>{3, 5, 4, 1}));
  EXPECT_EQ(idsOf(index.all()), (std::vector<int64_t>{3, 9, 5, 4, 1}));
  EXPECT_EQ(index.countOf(kAuthor), 4u);
  EXPECT_EQ(index.countOf(kOther), 1u);
  EXPECT_EQ(index.countOf(99), 0u);

  struct Page {
    size_t skip, count;
    std::vector<int64_t> ids;
  };
  for (const Page& p : {Page{0, 2, {3, 5}}, Page{2, 2, {4, 1}}, Page{3, 5, {1}}, Page{4, 1, {}},
                        Page{std::numeric_limits<size_t>::max(), 3, {}}, Page{1, 0, {}}})
    EXPECT_EQ(idsOf(index.newestOf(kAuthor, p.skip, p.count)), p.ids)
        << "skip " << p.skip << ", count " << p.count;
}

TEST(StatusIndexTest, ADeletedStatusLeavesEveryListAndItsRepostsStayListedUnderIt) {
  StatusIndex index;
  index.add(entry(1, kAuthor, 100));
  index.add(entry(2, kOther, 200, /*shows=*/1));
  index.add(entry(3, kOther, 300, /*shows=*/1, /*parent=*/2));
  index.add(entry(4, kAuthor, 300));
  EXPECT_EQ(idsOf(index.repostsOf(1)), (std::vector<int64_t>{3, 2}));
  EXPECT_EQ(index.repostCount(2), 1u);

  // The repost of a repost leaves both lists; the status of the same time beside it stays.
  index.remove(3);
  EXPECT_EQ(index.find(3), nullptr);
  EXPECT_EQ(idsOf(index.repostsOf(1)), (std::vector<int64_t>{2}));
  EXPECT_EQ(index.repostCount(2), 0u);
  EXPECT_EQ(idsOf(index.all()), (std::vector<int64_t>{4, 2, 1}));
  EXPECT_EQ(idsOf(index.allOf(kOther)), (std::vector<int64_t>{2}));

  // The original goes; its repost is still counted for it, as where it was made.
  index.remove(1);
  EXPECT_EQ(index.repostCount(1), 1u);
  EXPECT_EQ(idsOf(index.allOf(kAuthor)), (std::vector<int64_t>{4}));
  index.remove(1);  // again: nothing
  index.remove(42);
  EXPECT_EQ(index.all().size(), 2u);
}

TEST(StatusIndexTest, AStatusUnderAnIdAlreadyThereTakesItsPlace) {
  StatusIndex index;
  index.add(entry(1, kAuthor, 100));
  index.add(entry(5, kAuthor, 200, /*shows=*/1));
  // The id given again, to another author's status of another time showing nothing.
  index.add(entry(5, kOther, 300));
  EXPECT_EQ(index.find(5)->author, kOther);
  EXPECT_EQ(idsOf(index.allOf(kAuthor)), (std::vector<int64_t>{1}));
  EXPECT_EQ(idsOf(index.allOf(kOther)), (std::vector<int64_t>{5}));
  EXPECT_EQ(index.repostCount(1), 0u);
  EXPECT_EQ(idsOf(index.all()), (std::vector<int64_t>{5, 1}));
}

TEST(StatusIndexTest, AnEarlierNumberNamesThePostItWasGivenTo) {
  StatusIndex index;
  index.add(entry(1000, kAuthor, 100));
  index.add(entry(20, kAuthor, 200));
  index.nameAlso(21, 1000);
  EXPECT_EQ(index.find(21)->id, 1000);
  EXPECT_EQ(index.exactly(21), nullptr);
  // An earlier number goes before a status numbered the same now, as it did when it was the only
  // one.
  index.nameAlso(20, 1000);
  EXPECT_EQ(index.find(20)->id, 1000);
  EXPECT_EQ(index.exactly(20)->id, 20);
  index.remove(1000);
  EXPECT_EQ(index.find(21), nullptr);
}

}  // namespace
}  // namespace zept::server::testing
