// What the platform's "/2/" reads answer from, so that a page is built without the platform's
// lock: the statuses as of one moment (StatusShelf: made anew under the lock after a change, and
// never changed after), the content server's record as the request read it, and the accounts the
// page shows, whose facts are gathered under the lock in one short visit (UserFacts).
//
// A page costs its size and the lists it walks (an author's statuses, a status's reposts), each
// counted at most once a request: never a walk of every status for each status it shows.
//
// Thread rule: a StatusShelf is read by any thread; a PlatformReading by the request that made it,
// with no lock of the platform's held unless its FactsOf takes none (a write building its answer
// under the lock).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/ReaderRecords.h"
#include "server/ServerRequest.h"

namespace zept::server {

struct StatusShelf {
  using Json = nlohmann::json;
  struct Entry {
    std::shared_ptr<const Json> record;
    int64_t id = 0;
    int64_t author = 0;
    int64_t time = 0;      // seconds since 1970
    bool content = false;  // a status of the content server's
    bool deleted = false;  // by its author, on the platform (under this id or an earlier one)
  };
  // Every status kept, deleted ones too, newest first (by time, then by id).
  std::vector<Entry> entries;
  // By id, and by the id an earlier platform gave a published post.
  std::unordered_map<int64_t, size_t> byId;
  // Each author's statuses, and the reposts of each status (those that show it and those made
  // of it), as places in `entries`, newest first.
  std::unordered_map<int64_t, std::vector<size_t>> byAuthor;
  std::unordered_map<int64_t, std::vector<size_t>> reposts;
  std::shared_ptr<const Json> comments;  // the demo data's, a list

  // `deleted` holds ids as they were deleted, `legacyOf` a published post's earlier id by its id.
  static std::shared_ptr<const StatusShelf> make(
      const std::map<int64_t, std::shared_ptr<const Json>>& statuses,
      const std::set<int64_t>& deleted, const std::map<int64_t, int64_t>& legacyOf,
      std::shared_ptr<const Json> comments);
};

// An account as a page shows it, with what the platform's lock guards about it.
struct UserFacts {
  nlohmann::json user;  // its record
  int followers = 0;    // on the platform (the demo's "followers_base" comes on top)
  int friends = 0;
  bool following = false;  // the viewer follows it
  bool followMe = false;   // it follows the viewer
};

class PlatformReading {
 public:
  using Json = nlohmann::json;
  using Entry = StatusShelf::Entry;
  // The facts of those of the accounts that exist.
  using FactsOf = std::function<std::map<int64_t, UserFacts>(const std::vector<int64_t>& ids)>;

  PlatformReading(std::shared_ptr<const StatusShelf> shelf, const RecordsView* view, int64_t viewer,
                  std::string pictureAddress, FactsOf facts);

  int64_t viewer() const { return viewer_; }
  // A status still there by its id (or the id an earlier platform gave it); null for another.
  const Entry* statusById(int64_t id) const;
  // Whether a status is still there: not deleted, and held by the content server when it is one
  // of its own that the content server's record tells of.
  bool isLive(const Entry& status) const;
  // An author's statuses still there, newest first.
  const std::vector<const Entry*>& statusesOf(int64_t authorId) const;
  // The statuses still there that `keep` takes, newest first.
  std::vector<const Entry*> liveWhere(const std::function<bool(const Entry&)>& keep) const;
  std::vector<const Entry*> repostsOf(int64_t statusId) const;
  size_t repostCount(int64_t statusId);
  size_t statusCount(int64_t authorId);
  // The comments on a status, on the statuses of an author (to them, from others), newest first:
  // the content server's record when one is shared, else the demo data's.
  std::vector<Json> commentsOn(int64_t statusId) const;
  int commentCount(int64_t statusId) const;
  std::vector<Json> commentsToAuthor(int64_t authorId) const;

  // Gathers the facts of the accounts in one visit (before a list is built of them); an account
  // asked for later is looked up alone.
  void learnAccounts(const std::vector<int64_t>& ids);
  // Null for an account that does not exist.
  const UserFacts* account(int64_t id);
  Json userJson(const UserFacts& facts);
  Json statusJson(const Entry& status, int depth = 0);
  // A comment with the status it is on and, when `sameStatus` (the comments on that status)
  // holds the comment it answers, that one too.
  Json commentJson(const Json& comment, const std::vector<Json>* sameStatus = nullptr);
  // The statuses (newest first) as a page, "page"/"count" or "max_id"/"count" applied.
  Json page(const std::vector<const Entry*>& statuses, const RecordedRequest& r, bool byMaxId);
  // The statuses' JSON, their accounts gathered first.
  Json statusList(const std::vector<const Entry*>& statuses);
  // The comments' JSON, their accounts and statuses' accounts gathered first.
  Json commentList(const std::vector<Json>& comments, const std::vector<Json>* sameStatus);

 private:
  // The accounts a status shows: its author's and its original's.
  void accountsOf(const Entry& status, std::vector<int64_t>& ids) const;

  std::shared_ptr<const StatusShelf> shelf_;
  const RecordsView* view_;
  int64_t viewer_;
  std::string pictureAddress_;
  FactsOf facts_;
  std::map<int64_t, std::optional<UserFacts>> accounts_;
  std::unordered_map<int64_t, size_t> repostCounts_;
  // The statuses of the authors asked for, still there.
  mutable std::unordered_map<int64_t, std::vector<const Entry*>> statusesOf_;
};

}  // namespace zept::server
