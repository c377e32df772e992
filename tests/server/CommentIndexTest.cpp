// The comments' lists as comments come and go, alone or with their status: every page of a status's
// comments (from any max_id, after any skip) and of an author's is the page a plain list of
// every comment gives, newest first by time and then id, whatever order the comments came in,
// with ids of two series, comments of one time, the author's own left out, and the statuses'
// comments going with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "server/CommentIndex.h"
#include "server/ServiceReplies.h"

namespace zept::server::testing {
namespace {

struct Written {
  CommentEntry entry;
  int64_t writer = 0;
  int64_t author = 0;  // of the status
};

// A plain list of every comment there, newest first.
std::vector<Written> newestFirst(const std::vector<Written>& all,
                                 bool (*keep)(const Written&, int64_t), int64_t key) {
  std::vector<Written> out;
  for (const Written& w : all)
    if (keep(w, key)) out.push_back(w);
  std::sort(out.begin(), out.end(),
            [](const Written& a, const Written& b) { return a.entry.newerThan(b.entry); });
  return out;
}
bool onStatus(const Written& w, int64_t status) {
  return w.entry.status == status;
}
bool toAuthor(const Written& w, int64_t author) {
  return w.author == author && w.author != 0 && w.writer != author;
}

// The page the plain list gives: from max_id by pageFrom's rule, then skip, then count.
CommentIndex::Page plainPage(const std::vector<Written>& list, int64_t maxId, size_t skip,
                             size_t count) {
  auto idOf = [](const Written& w) { return w.entry.id; };
  auto [fromMax, ignored] = pageFrom(list, maxId, list.size(), idOf);
  CommentIndex::Page page;
  page.total = list.size();
  for (size_t i = skip; i < fromMax.size() && page.ids.size() < count; ++i)
    page.ids.push_back(fromMax[i].entry.id);
  const size_t after = skip + page.ids.size();
  if (skip < fromMax.size() && after < fromMax.size()) page.next = fromMax[after].entry.id;
  return page;
}

void expectSamePage(const CommentIndex::Page& made, const CommentIndex::Page& plain) {
  EXPECT_EQ(made.ids, plain.ids);
  EXPECT_EQ(made.total, plain.total);
  EXPECT_EQ(made.next, plain.next);
}

TEST(CommentIndexTest, EveryPageIsThePlainListsPageThroughCommentsAndStatusesComingAndGoing) {
  std::mt19937_64 random(20260518);
  CommentIndex index;
  std::vector<Written> all;
  // Statuses 1..12, of authors 100..103 (status 12 of nobody's timeline: author 0).
  auto authorOf = [](int64_t status) { return status == 12 ? 0 : 100 + status % 4; };
  std::vector<int64_t> removed;
  int64_t contentId = 4000000000000000, platformId = 3700000000000000;
  for (int round = 0; round < 600; ++round) {
    if (round % 150 == 149) {
      // A status goes, with its comments.
      const int64_t status = 1 + int64_t(random() % 12);
      std::vector<int64_t> ids = index.removeOn(status);
      std::vector<int64_t> plain;
      for (const Written& w : all)
        if (w.entry.status == status) plain.push_back(w.entry.id);
      std::sort(ids.begin(), ids.end());
      std::sort(plain.begin(), plain.end());
      EXPECT_EQ(ids, plain) << "status " << status;
      std::erase_if(all, [&](const Written& w) { return w.entry.status == status; });
      continue;
    }
    if (round % 37 == 36 && !all.empty()) {
      // One comment goes alone (a replay takes its id over).
      const size_t gone = random() % all.size();
      index.remove(all[gone].entry.id);
      all.erase(all.begin() + long(gone));
      continue;
    }
    Written w;
    w.entry.status = 1 + int64_t(random() % 12);
    w.author = authorOf(w.entry.status);
    // Mostly the content server's growing ids and times; now and then one of the platform's, of
    // an older time, or of the same time as another.
    w.entry.id = random() % 5 == 0 ? ++platformId : ++contentId;
    w.entry.time = random() % 4 == 0 ? 1000 + int64_t(random() % 50) : 2000 + round / 3;
    w.writer = random() % 3 == 0 ? w.author : 100 + int64_t(random() % 4);
    index.add(w.entry, w.writer, w.author);
    all.push_back(w);
  }
  ASSERT_GT(all.size(), 300u);
  for (int64_t status = 1; status <= 13; ++status) {
    const std::vector<Written> list = newestFirst(all, onStatus, status);
    EXPECT_EQ(index.countOn(status), list.size());
    // From each comment there, from ids of neither series, from one of another status.
    std::vector<int64_t> maxIds = {0, 1, 3700000000000050, 4000000000000100,
                                   std::numeric_limits<int64_t>::max()};
    for (const Written& w : list) maxIds.push_back(w.entry.id);
    if (!all.empty()) maxIds.push_back(all.front().entry.id);
    for (int64_t maxId : maxIds)
      for (size_t skip : {size_t(0), size_t(3), size_t(1000), std::numeric_limits<size_t>::max()})
        for (size_t count : {size_t(0), size_t(1), size_t(7), size_t(20)}) {
          SCOPED_TRACE("status " + std::to_string(status) + " max_id " + std::to_string(maxId) +
                       " skip " + std::to_string(skip) + " count " + std::to_string(count));
          expectSamePage(index.pageOn(status, maxId, skip, count),
                         plainPage(list, maxId, skip, count));
        }
  }
  for (int64_t author : {0, 100, 101, 102, 103, 104}) {
    const std::vector<Written> list = newestFirst(all, toAuthor, author);
    EXPECT_EQ(index.countTo(author), list.size()) << "author " << author;
    for (size_t skip = 0; skip <= list.size() + 20; skip += 7)
      for (size_t count : {size_t(1), size_t(20), size_t(200)}) {
        SCOPED_TRACE("author " + std::to_string(author) + " skip " + std::to_string(skip) +
                     " count " + std::to_string(count));
        expectSamePage(index.pageTo(author, skip, count), plainPage(list, 0, skip, count));
      }
  }
}

TEST(CommentIndexTest, ACommentOfAnIdThereAlreadyChangesNothing) {
  CommentIndex index;
  index.add({5, 100, 1}, 9, 7);
  index.add({5, 300, 2}, 9, 8);
  EXPECT_EQ(index.countOn(1), 1u);
  EXPECT_EQ(index.countOn(2), 0u);
  EXPECT_EQ(index.countTo(7), 1u);
  EXPECT_EQ(index.countTo(8), 0u);
  EXPECT_EQ(index.removeOn(1), std::vector<int64_t>{5});
  EXPECT_EQ(index.countTo(7), 0u);
  EXPECT_TRUE(index.removeOn(1).empty());
  index.remove(5);  // gone already
  EXPECT_EQ(index.countOn(1), 0u);
}

}  // namespace
}  // namespace zept::server::testing
