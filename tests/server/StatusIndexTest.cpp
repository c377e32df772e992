// The platform's status index as changes reach it one by one: every list newest first whatever
// order statuses come in, a status deleted gone from all of them, one posted again under a
// deleted one's id in its place, and an earlier platform's number still naming its post.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "server/ServiceReplies.h"
#include "server/StatusIndex.h"

namespace zept::server::testing {
namespace {

constexpr int64_t kAuthor = 7, kOther = 8;

StatusRef entry(int64_t id, int64_t author, int64_t time, int64_t shows = 0, int64_t parent = 0,
                const std::string& text = "t") {
  nlohmann::json record = {{"id", id}, {"user", author}, {"time", time}, {"text", text}};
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

// The lists the pages read, against what the pages found before the index kept them: the
// mentions by searching every status's text, the friends timeline by sorting the authors'
// statuses together and paging them by "max_id", over states made of a table of names and texts
// and random changes.
TEST(StatusIndexTest, ThePagesListsAreWhatSearchingAndSortingEveryStatusFinds) {
  // Names that begin others, of several bytes a letter, one added once statuses name it, and one
  // that no status names.
  const std::vector<std::string> names = {"ab",         "abc", "a",     "阅读者",
                                          "阅读者小周", "x@y", "nobody"};
  const std::string late = "abcd";
  const std::vector<std::string> texts = {
      "@ab",   "@abc hi", "@abcd", "@a@ab", "@@abc",    "to @阅读者小周!", "@阅读者",
      "@阅读", "@x@y",    "ab @",  "@",     "no names", "@ab @ab @abc",    "@abcde",
  };
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    StatusIndex index;
    for (const std::string& name : names) index.addName(name);
    // Two series of ids, times that tie and go back, ids given again, deletions.
    for (int step = 0; step < 300; ++step) {
      if (step == 150) index.addName(late);
      const int64_t id = pick(2) ? 1 + int64_t(pick(60)) : 1000 + int64_t(pick(60));
      if (pick(5) == 0) {
        index.remove(id);
        continue;
      }
      index.add(
          entry(id, 1 + int64_t(pick(5)), int64_t(pick(40)), 0, 0, texts[pick(texts.size())]));
    }
    const std::vector<StatusRef> all = index.all();
    std::vector<std::string> asked = names;
    asked.push_back(late);
    for (const std::string& name : asked) {
      std::vector<StatusRef> found;
      for (const StatusRef& s : all)
        if (s->record->value("text", "").find("@" + name) != std::string::npos) found.push_back(s);
      EXPECT_EQ(index.countNaming(name), found.size()) << name;
      for (size_t skip : {size_t(0), size_t(3), found.size()})
        EXPECT_EQ(idsOf(index.newestNaming(name, skip, 5)),
                  idsOf({found.begin() + long(std::min(skip, found.size())),
                         found.begin() + long(std::min(skip + 5, found.size()))}))
            << name << ", skip " << skip;
    }
    for (const std::vector<int64_t>& authors :
         std::vector<std::vector<int64_t>>{{1}, {1, 2, 3}, {2, 4, 5}, {1, 2, 3, 4, 5}, {9}, {}}) {
      std::vector<StatusRef> theirs;
      for (int64_t author : authors) {
        const std::vector<StatusRef> of = index.allOf(author);
        theirs.insert(theirs.end(), of.begin(), of.end());
      }
      std::sort(theirs.begin(), theirs.end(),
                [](const StatusRef& a, const StatusRef& b) { return a->newerThan(*b); });
      // Every id there and every one between, of authors listed and not, and none.
      for (int64_t maxId = -1; maxId <= 1062; ++maxId) {
        if (maxId == 62) maxId = 998;
        for (size_t count : {size_t(1), size_t(7), size_t(400)}) {
          auto [page, next] =
              pageFrom(theirs, maxId, count, [](const StatusRef& s) { return s->id; });
          ASSERT_EQ(idsOf(index.newestOfAll(authors, maxId, count)), idsOf(page))
              << "authors " << ::testing::PrintToString(authors) << ", max_id " << maxId
              << ", count " << count;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zept::server::testing
