// What readers wrote through the content server, as the platform beside it reads it.  The two
// local servers are one demo world: every comment, like and favourite is kept once, by the
// content server (its journal keeps them across restarts), and the platform answers from that
// record rather than from a copy.  Statuses are named by their platform ids.
//
// The platform reads the record once per request, before it takes its own lock (read()), and
// answers from that view; it asks for a delete the same way, never from under its lock.
// Thread rule: any thread, with no lock of the caller's held: each call takes the content
// server's lock (the lock order of ContentService.h and PlatformService.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zept::server {

struct RecordedComment {
  int64_t id = 0;
  int64_t statusId = 0;  // the platform id of the status commented on
  int64_t userId = 0;
  int64_t time = 0;  // seconds since 1970
  std::string text;
  int64_t replyTo = 0;  // the comment answered, 0 when none
};

// What one request of the platform reads of the record besides the statuses' counts.
struct RecordsQuery {
  std::vector<int64_t> commentsOn;  // the statuses whose comments it lists
  int64_t commentsToAuthor = 0;     // the author whose statuses' comments it lists; 0: none
};

// The record as it was at one moment: every status the content server holds with its counts,
// every account's favourites, and the comments a query asked for.
struct RecordsView {
  struct Held {
    int64_t id = 0;  // the status's platform id
    int comments = 0;
    int likes = 0;
  };
  // What every query reads, shared by the views read until the record changes.
  struct Counts {
    // Every status the content server holds (none once its author deleted it), in order of
    // platform id, each once.
    std::vector<Held> statuses;
    // The statuses each account marked as favourites, as platform ids.
    std::map<int64_t, std::vector<int64_t>> favourites;
  };
  std::shared_ptr<const Counts> counts;
  // The comments on each status of RecordsQuery::commentsOn, newest first.
  std::map<int64_t, std::vector<RecordedComment>> commentsOn;
  // The comments on the statuses of RecordsQuery::commentsToAuthor, newest first.
  std::vector<RecordedComment> commentsToAuthor;

  const Held* held(int64_t statusId) const {
    if (!counts) return nullptr;
    const std::vector<Held>& statuses = counts->statuses;
    auto it = std::lower_bound(statuses.begin(), statuses.end(), statusId,
                               [](const Held& h, int64_t id) { return h.id < id; });
    return it != statuses.end() && it->id == statusId ? &*it : nullptr;
  }
  bool holds(int64_t statusId) const { return held(statusId) != nullptr; }
  int commentCount(int64_t statusId) const {
    const Held* h = held(statusId);
    return h ? h->comments : 0;
  }
  int likeCount(int64_t statusId) const {
    const Held* h = held(statusId);
    return h ? h->likes : 0;
  }
  size_t favouriteCount(int64_t userId) const {
    if (!counts) return 0;
    auto it = counts->favourites.find(userId);
    return it == counts->favourites.end() ? 0 : it->second.size();
  }
  bool isFavourite(int64_t userId, int64_t statusId) const {
    if (!counts) return false;
    auto it = counts->favourites.find(userId);
    return it != counts->favourites.end() &&
           std::find(it->second.begin(), it->second.end(), statusId) != it->second.end();
  }
  // The comments on a status the query asked for, or on one of its author's; none for another.
  std::vector<RecordedComment> commentsOnStatus(int64_t statusId) const {
    if (auto it = commentsOn.find(statusId); it != commentsOn.end()) return it->second;
    std::vector<RecordedComment> out;
    for (const RecordedComment& c : commentsToAuthor)
      if (c.statusId == statusId) out.push_back(c);
    return out;
  }
};

class ReaderRecords {
 public:
  virtual ~ReaderRecords() = default;

  // The record now, with the comments the query asks for.
  virtual RecordsView read(const RecordsQuery& query) const = 0;
  // The author deletes a status of theirs through the platform: the content server removes it
  // as its own delete would (and keeps that).  NotThere when it is not theirs or not there;
  // NotKept, with nothing removed, when the disk refused to keep the delete.
  enum class Deletion { Deleted, NotThere, NotKept };
  virtual Deletion deleteStatusOf(int64_t userId, int64_t statusId) = 0;
  // A status of the platform's own is gone: its author deleted it there, now or in an earlier
  // run.  The content server no longer counts it (as a repost) nor keeps its comments.
  virtual void forgetPlatformStatus(int64_t statusId) = 0;
};

}  // namespace zept::server
