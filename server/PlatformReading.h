// How the platform builds an answer of its "/2/" reads without its lock: under the lock a request
// picks what its answer shows from the status index (StatusIndex.h: a page of an author's
// statuses, of those naming an account, of the accounts one follows, a status's reposts), and
// the answer is built once the lock is let go.  What the JSON tells beside the statuses
// themselves comes in short visits, each for a whole list at once: to the platform, under its
// lock, for the statuses' reposts and originals and the accounts' facts (PlatformFacts), and to
// the record of comments, likes and favourites (ReaderRecords: the content server beside it,
// under its lock alone, or the platform's own comments), for the counts it shows and a page of
// comments picked where they are kept.
//
// A page costs its size: every visit is for the statuses, accounts and comments it shows, never a
// walk of every status or comment; a count of comments is read as a number.
//
// Thread rule: a PlatformReading is used by the request that made it, with no lock held (its
// visits take the locks).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/ReaderRecords.h"
#include "server/ServerRequest.h"
#include "server/StatusIndex.h"

namespace zept::server {

// An account as a page shows it, with what the platform's lock guards about it.
struct UserFacts {
  nlohmann::json user;  // its record
  int followers = 0;    // on the platform (the demo's "followers_base" comes on top)
  int friends = 0;
  size_t statuses = 0;     // still there
  bool following = false;  // the viewer follows it
  bool followMe = false;   // it follows the viewer
};

// What a reading asks of the platform's lock in one visit.
struct FactsWanted {
  std::vector<int64_t> statuses;  // by id or an earlier one, with the statuses they show
  std::vector<int64_t> accounts;  // beside the authors of those statuses
};
// And what it learns.
struct PlatformFacts {
  std::map<int64_t, StatusRef> statuses;                 // by the id asked: null for one not there
  std::map<int64_t, size_t> reposts;                     // by status id
  std::map<int64_t, std::optional<UserFacts>> accounts;  // none for one that does not exist

  // Takes in what another visit learnt.
  void add(PlatformFacts other);
};

class PlatformReading {
 public:
  using Json = nlohmann::json;
  // A visit to the platform's lock.
  using FactsOf = std::function<PlatformFacts(const FactsWanted& wanted)>;

  // `records` is the content server's record when it shares one (`shared`), else the platform's
  // own comments (PlatformComments), which keep no likes nor favourites.  `known` is what the
  // request learnt under the lock already.
  PlatformReading(FactsOf facts, ReaderRecords& records, bool shared, int64_t viewer,
                  std::string pictureAddress, PlatformFacts known = {});

  int64_t viewer() const { return viewer_; }
  // A status still there by its id (or the id an earlier platform gave it); null for another.
  StatusRef statusById(int64_t id);
  size_t repostCount(int64_t statusId);
  // A page of comments, each as the platform keeps a comment ("id", "status", "user", "time",
  // "created_at", "text", "reply_to"), with those they answer (on the same status), how many
  // the list holds and the id the page after begins with (0 when none follows).
  struct Comments {
    std::vector<Json> comments;  // newest first
    std::vector<Json> answered;
    size_t total = 0;
    int64_t next = 0;
  };
  // A page of the comments on a status (CommentsWanted::of).
  Comments commentsOn(const CommentsWanted& wanted) const;
  // A page of the comments to an author (CommentsWanted::of): on the author's statuses, written
  // by others.  A comment on a status the platform does not show as the author's is left out of
  // the page.
  Comments commentsTo(const CommentsWanted& wanted);
  // How many comments are to an author, without reading one.
  size_t commentCountTo(int64_t authorId) const;
  int commentCount(int64_t statusId);

  // Learns in one visit to each lock what the statuses, those named by `ids` and the accounts
  // show, before a list is built of them; anything asked for later is looked up alone.
  void learn(const std::vector<StatusRef>& statuses, std::vector<int64_t> ids = {},
             std::vector<int64_t> accounts = {});
  // Null for an account that does not exist.
  const UserFacts* account(int64_t id);
  Json userJson(const UserFacts& facts);
  Json statusJson(const StatusEntry& status, int depth = 0);
  // A comment with the status it is on and, when `answered` holds the comment it answers, that
  // one too.
  Json commentJson(const Json& comment, const std::vector<Json>& answered = {});
  // The statuses' JSON, what they show learnt first.
  Json statusList(const std::vector<StatusRef>& statuses);
  // The comments' JSON, their accounts and statuses learnt first.
  Json commentList(const std::vector<Json>& comments, const std::vector<Json>& answered = {});

  // How many entries the pages before "page" (from 1) of "count" hold; the most a size holds
  // when that is more.
  static size_t skippedBy(const RecordedRequest& r);

 private:
  // The counts of the content server's record, of the statuses and accounts not counted yet.
  void count(const std::vector<int64_t>& statuses, const std::vector<int64_t>& accounts);
  const RecordsView::Counts* countsOf(int64_t statusId);

  // A page as the record gave it, as the platform keeps comments.
  static Comments commentsOf(const CommentPage& page);

  FactsOf facts_;
  ReaderRecords& records_;
  bool shared_;
  int64_t viewer_;
  std::string pictureAddress_;
  PlatformFacts known_;
  // What the content server's record told.
  std::map<int64_t, RecordsView::Counts> counts_;
  std::set<int64_t> counted_;  // the statuses asked for, held or not
  std::map<int64_t, size_t> favourites_;
};

}  // namespace zept::server
