// The comments a server keeps, as its lists read them: the comments on each status and the
// comments to each author (on the author's statuses, written by others), newest first, each list
// changed in place as a comment comes and as the comments of a status go with it, never made
// anew.  So a page of `count` comments costs about `count` and a list's length is at hand, however
// many comments there are; a comment costs a place in two lists as it comes, and a status's
// comments going cost the lists they were in.
//
// Thread rule: guarded by its keeper's lock (DemoData: the content service's content_;
// PlatformComments: its own).  It hands out ids and counts, never references into itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zept::server {

// A comment as its lists order and find it.
struct CommentEntry {
  int64_t id = 0;
  int64_t time = 0;    // seconds since 1970
  int64_t status = 0;  // the status it is on, named as its keeper names statuses

  // Newer first: by time, then by id (the platform's comment ids are of another series than the
  // content server's, so an id alone does not tell which is newer).
  bool newerThan(const CommentEntry& other) const {
    return time != other.time ? time > other.time : id > other.id;
  }
};

class CommentIndex {
 public:
  // A page of a list: the ids of its comments, newest first, how many the list holds, and the id
  // of the comment the page after begins with (0 when none follows).
  struct Page {
    std::vector<int64_t> ids;
    size_t total = 0;
    int64_t next = 0;
  };

  // A comment there from now on, on its status's list and, unless `writer` wrote the status,
  // on the list of the status's `author` (none for 0).  A comment of an id there already is left
  // as it is.
  void add(const CommentEntry& comment, int64_t writer, int64_t author);
  // The comments on a status leave every list: their ids, for the keeper to let go.
  std::vector<int64_t> removeOn(int64_t status);
  // One comment leaves its lists (a replay takes its id over); nothing for one not there.
  void remove(int64_t id);

  size_t countOn(int64_t status) const;
  size_t countTo(int64_t author) const;
  // `count` of the comments on a status after the first `skip`, from the one `maxId` names (for
  // one not on the status, from the newest numbered at most `maxId`: the platform's comments and
  // the content server's are numbered apart, so the place counts, not the number), from the
  // newest for 0.
  Page pageOn(int64_t status, int64_t maxId, size_t skip, size_t count) const;
  // `count` of the comments to an author after the first `skip`, from the newest.
  Page pageTo(int64_t author, size_t skip, size_t count) const;

 private:
  // Oldest first, so that a new comment, the newest as a rule, is appended; with the lowest id
  // of each entry and those newer than it, so that the newest numbered at most an id is found by
  // halving.
  struct List {
    std::vector<CommentEntry> entries;
    std::vector<int64_t> lowest;

    void add(const CommentEntry& comment);
    // Takes out the entries that `gone` says go.
    template <typename Gone>
    void removeIf(Gone gone);
    // The place after the newest entry numbered at most `id`: 0 for none.
    size_t endAtMost(int64_t id) const;
    // The place after the entry itself; none (0) when it is not there.
    size_t endAt(const CommentEntry& comment) const;
    // `count` after the first `skip` of those before `end`, newest first.
    Page page(size_t end, size_t skip, size_t count) const;
  };
  // The lists of the statuses, with the author each status's comments are listed to (0: none).
  struct OnStatus {
    List list;
    int64_t author = 0;
  };
  static const List* find(const std::unordered_map<int64_t, List>& lists, int64_t key);

  std::unordered_map<int64_t, CommentEntry> byId_;
  std::unordered_map<int64_t, OnStatus> onStatus_;
  std::unordered_map<int64_t, List> toAuthor_;
};

}  // namespace zept::server
