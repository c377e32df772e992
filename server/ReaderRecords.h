// What readers wrote through the content server, as the platform beside it reads it.  The two
// local servers are one demo world: every comment, like and favourite is kept once, by the
// content server (its journal keeps them across restarts), and the platform answers from that
// record rather than from a copy.  Statuses are named by their platform ids.
//
// The platform reads what an answer shows of the record (read()) with no lock of its own held,
// and follows the statuses the content server removes (removedFrom()) to keep its lists; it asks
// for a delete the same way, never from under its lock.
// Thread rule: any thread, with no lock of the caller's held: each call takes the content
// server's lock (the lock order of ContentService.h and PlatformService.h).
#pragma once

#include <cstdint>
#include <map>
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

// A page of a list of comments a read asks for: `count` of them after the first `skip`, newest
// first, from the one `maxId` names (for one not on the list, from the newest numbered at most
// `maxId`; from the newest for 0).  A count of 0 asks for the list's length alone.
struct CommentsWanted {
  int64_t of = 0;  // the status (by its platform id) or the author; 0: none asked
  int64_t maxId = 0;
  size_t skip = 0;
  size_t count = 0;
};

// What one read of the platform's asks of the record: the counts of the statuses and accounts an
// answer shows, and the comments it lists.
struct RecordsQuery {
  CommentsWanted commentsOn;      // on a status
  CommentsWanted commentsTo;      // to an author: on the author's statuses, written by others
  std::vector<int64_t> statuses;  // whose comments and likes it counts
  std::vector<int64_t> accounts;  // whose favourites it counts
  int64_t viewer = 0;             // whose favourites among `statuses` it tells
};

// A page of a list of comments, as the record held it.
struct CommentPage {
  std::vector<RecordedComment> comments;  // newest first
  // The comments those of the page answer, for their "reply_comment" (on the same status).
  std::vector<RecordedComment> answered;
  size_t total = 0;  // how many the list holds
  int64_t next = 0;  // the id of the comment the page after begins with; 0 when none follows
};

// The record as it was at one moment, for what a query asked.
struct RecordsView {
  struct Counts {
    int comments = 0;
    int likes = 0;
    bool favourite = false;  // of the query's viewer
  };
  // Of the statuses asked, those the content server holds (none once its author deleted it).
  std::map<int64_t, Counts> statuses;
  // How many statuses each account asked marked as favourites.
  std::map<int64_t, size_t> favourites;
  // The pages of comments asked (RecordsQuery::commentsOn and commentsTo); none for a status the
  // record does not hold.
  CommentPage commentsOn;
  CommentPage commentsTo;

  const Counts* held(int64_t statusId) const {
    auto it = statuses.find(statusId);
    return it == statuses.end() ? nullptr : &it->second;
  }
  bool holds(int64_t statusId) const { return held(statusId) != nullptr; }
  size_t favouriteCount(int64_t userId) const {
    auto it = favourites.find(userId);
    return it == favourites.end() ? 0 : it->second;
  }
};

// A status the content server no longer holds (its author deleted it), as the platform beside it
// hears of it: `posted` is how many statuses had been posted there by then
// (ContentServer::postedStatusesFrom), so that a status posted later under the same id is told
// apart from the one removed.
struct RemovedStatus {
  int64_t id = 0;  // its platform id
  size_t posted = 0;
};

class ReaderRecords {
 public:
  virtual ~ReaderRecords() = default;

  // The record now, for what the query asks: it costs about what it asks (the pages of comments
  // their size), however many statuses and comments are kept.
  virtual RecordsView read(const RecordsQuery& query) const = 0;
  // The statuses removed, oldest first, from the one numbered `first` (from 0) on.
  virtual std::vector<RemovedStatus> removedFrom(size_t first) const = 0;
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
