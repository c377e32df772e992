// The platform's statuses as its pages read them: by id, each author's newest first, the reposts
// of each status, the statuses that name each account ("@" and its screen name, anywhere in the
// text), and all of them, every list holding the statuses still there alone.  A change is made
// to it in place (a status published, one deleted, one the content server no longer holds)
// rather than the whole made anew, so that a change costs about the lists it touches and a page
// of `count` statuses of an author, of those naming an account or of several authors' together
// about `count`, however many statuses there are.
//
// What a status costs as it comes or goes beside its lists: for each "@" in its text, a look-up
// of the screen names it may begin, at most one a byte of the longest name.  A screen name new to
// the index (an account registered) is looked for in every status once, as it is added.
//
// Thread rule: guarded by the platform's lock (PlatformService::mutex_).  The entries it hands
// out are never changed once made and may be read by any thread after the lock is let go.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zept::server {

// A status as the platform keeps it, with what its lists are ordered and found by.
struct StatusEntry {
  std::shared_ptr<const nlohmann::json> record;
  int64_t id = 0;
  int64_t author = 0;
  int64_t time = 0;      // seconds since 1970
  bool content = false;  // a status of the content server's
  int64_t shows = 0;     // a repost's: the status it shows ("retweeted_status"); 0 for a post
  int64_t parent = 0;    // a repost's: the status reposted, when another than `shows`; else 0
  // The number of the content server's post it was published from; -1 for one of the data.
  int64_t post = -1;
  std::string_view text;  // the record's "text"; empty for none

  static std::shared_ptr<const StatusEntry> of(nlohmann::json record, int64_t post = -1);
  // Newer first: by time, then by id (the content server's ids are of another series than the
  // platform's, so an id alone does not tell which is newer).
  bool newerThan(const StatusEntry& other) const {
    return time != other.time ? time > other.time : id > other.id;
  }
};
using StatusRef = std::shared_ptr<const StatusEntry>;

class StatusIndex {
 public:
  // A status there from now on; one of the same id is replaced (the content server gives the id
  // of its newest status again once that one is deleted).
  void add(StatusRef status);
  // The status leaves every list; nothing for one not there.  The reposts of it stay listed
  // under its id, as they stay counted where they were made.
  void remove(int64_t id);
  // An earlier platform numbered a published post apart: that number names it too.
  void nameAlso(int64_t earlierId, int64_t id);
  // The status there under an id or an earlier one; null for none.
  StatusRef find(int64_t id) const;
  // The status there under this id exactly; null for none.
  StatusRef exactly(int64_t id) const;
  // A screen name statuses may name: they are listed by it from now on, those there already too.
  void addName(const std::string& screenName);

  size_t countOf(int64_t author) const;
  // `count` of an author's statuses after the newest `skip`, newest first.
  std::vector<StatusRef> newestOf(int64_t author, size_t skip, size_t count) const;
  // Every status of an author, newest first.
  std::vector<StatusRef> allOf(int64_t author) const;
  // The statuses of several authors (each named once) as one list newest first: `count` of them
  // from the one numbered `maxId` when one of them is, else from the newest numbered below it
  // (ids of the platform's own and of the content server's are of two series, so the place
  // counts, not the number: pageFrom in ServiceReplies.h); from the newest for `maxId` 0.
  std::vector<StatusRef> newestOfAll(const std::vector<int64_t>& authors, int64_t maxId,
                                     size_t count) const;
  // The statuses whose text holds "@" and the screen name (added before: addName), newest first.
  size_t countNaming(const std::string& screenName) const;
  std::vector<StatusRef> newestNaming(const std::string& screenName, size_t skip,
                                      size_t count) const;
  size_t repostCount(int64_t id) const;
  // The reposts that show or reposted the status, newest first.
  std::vector<StatusRef> repostsOf(int64_t id) const;
  // Every status, newest first.
  std::vector<StatusRef> all() const;

 private:
  // Oldest first, so that a new status, the newest as a rule, is appended.
  using List = std::vector<StatusRef>;
  // The place it goes to; the place it was at (npos when it was not there).
  static size_t insert(List& list, const StatusRef& status);
  static size_t erase(List& list, const StatusEntry& status);
  // An author's statuses, with the lowest id of each and those newer than it, so that the newest
  // numbered at most an id is found by halving.  A status added or taken away changes the lowest
  // of those older than it that it is or was the lowest for: none as a rule, where ids grow with
  // time.
  struct AuthorList {
    List statuses;
    std::vector<int64_t> lowest;

    void add(const StatusRef& status);
    void remove(const StatusEntry& status);
    // The place after the newest status numbered at most `id`: 0 for none.
    size_t endAtMost(int64_t id) const;
  };
  const AuthorList* authorList(int64_t author) const;
  static std::vector<StatusRef> newestFirst(const List* list, size_t skip, size_t count);
  const List* listOf(const std::unordered_map<int64_t, List>& lists, int64_t key) const;
  // The lists of reposts a status is in: of the status it shows, and of its parent.
  static std::vector<int64_t> repostedIn(const StatusEntry& status);
  // The screen names a text holds with "@" before them, each once.
  std::set<std::string_view> namesIn(std::string_view text) const;

  std::unordered_map<int64_t, StatusRef> byId_;
  std::unordered_map<int64_t, int64_t> earlier_;  // an earlier id: the id now
  std::unordered_map<int64_t, AuthorList> byAuthor_;
  std::unordered_map<int64_t, List> reposts_;
  // The screen names, and the statuses naming each.
  std::set<std::string, std::less<>> names_;
  size_t longestName_ = 0;
  std::unordered_map<std::string_view, List> naming_;  // its keys are in names_
  List all_;
};

}  // namespace zept::server
