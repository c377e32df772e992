// What readers wrote through the content server, as the platform beside it reads it.  The two
// local servers are one demo world: every comment, like and favourite is kept once, by the
// content server (its journal keeps them across restarts), and the platform answers from that
// record rather than from a copy.  Statuses are named by their platform ids.
//
// Thread rule: every call takes the content server's own lock, so the platform may call with
// its lock held; the content server never calls the platform while it holds its own.
#pragma once

#include <cstdint>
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

class ReaderRecords {
 public:
  virtual ~ReaderRecords() = default;

  // Whether the content server holds the status (false once its author deleted it).
  virtual bool holdsStatus(int64_t statusId) const = 0;
  // The comments on a status, newest first.
  virtual std::vector<RecordedComment> commentsOn(int64_t statusId) const = 0;
  virtual int commentCount(int64_t statusId) const = 0;
  // The comments on the statuses of an author, newest first.
  virtual std::vector<RecordedComment> commentsOnStatusesOf(int64_t authorId) const = 0;
  virtual int likeCount(int64_t statusId) const = 0;
  // The statuses the account marked as favourites, as platform ids.
  virtual std::vector<int64_t> favouritesOf(int64_t userId) const = 0;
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
