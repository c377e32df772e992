/*
 * Each comment is held once by id in byId_ and again in the list of its status and, where one
 * applies, the list of that status's author. Each List keeps its entries oldest first, with
 * `lowest[i]` holding the smallest id among entry i and every entry newer than it. That array
 * never decreases, so the newest entry numbered at most an id is found by binary search. A page
 * picks an end place, then walks back from it, newest first.
 */
#include "server/CommentIndex.h"

#include <algorithm>
#include <limits>

namespace zept::server {

// The comparator sorts oldest first. upper_bound places the new entry after any that order equal
// to it.
void CommentIndex::List::add(const CommentEntry& comment) {
  const auto at =
      std::upper_bound(entries.begin(), entries.end(), comment,
                       [](const CommentEntry& a, const CommentEntry& b) { return b.newerThan(a); });
  const size_t place = size_t(at - entries.begin());
  entries.insert(at, comment);
  const int64_t id = comment.id;
  // The old lowest[place] now belongs to the entry after the new one, so the new value is the
  // smaller of that and the new id.
  lowest.insert(lowest.begin() + long(place),
                place < lowest.size() ? std::min(id, lowest[place]) : id);
  // Older entries take the new id when theirs is higher, stopping at the first already at or below
  // it. Example: lowest 5,7,7 plus id 6 at the end gives 5,6,6,6.
  for (size_t i = place; i-- > 0 && lowest[i] > id;) lowest[i] = id;
}

template <typename Gone>
void CommentIndex::List::removeIf(Gone gone) {
  std::erase_if(entries, gone);
  lowest.resize(entries.size());
  int64_t low = std::numeric_limits<int64_t>::max();
  // Rebuilt whole from the newest back, since any entry may have gone.
  for (size_t i = entries.size(); i-- > 0;) lowest[i] = low = std::min(low, entries[i].id);
}

// Example: ids 5,9,7,6 with lowest 5,6,6,6 and id 8 give 4, ending at id 6; id 5 gives 1.
size_t CommentIndex::List::endAtMost(int64_t id) const {
  // The lowest grow from the oldest to the newest.
  return size_t(
      std::partition_point(lowest.begin(), lowest.end(), [id](int64_t low) { return low <= id; }) -
      lowest.begin());
}

size_t CommentIndex::List::endAt(const CommentEntry& comment) const {
  const auto at =
      std::lower_bound(entries.begin(), entries.end(), comment,
                       [](const CommentEntry& a, const CommentEntry& b) { return b.newerThan(a); });
  return at != entries.end() && at->id == comment.id ? size_t(at - entries.begin()) + 1 : 0;
}

CommentIndex::Page CommentIndex::List::page(size_t end, size_t skip, size_t count) const {
  Page out;
  out.total = entries.size();
  // Example: end 10, skip 3, count 4 yields entries 6 down to 3, with next being entry 2.
  if (skip >= end) return out;
  end -= skip;
  const size_t taken = std::min(count, end);
  out.ids.reserve(taken);
  for (size_t i = 0; i < taken; ++i) out.ids.push_back(entries[end - 1 - i].id);
  if (end > taken) out.next = entries[end - 1 - taken].id;
  return out;
}

void CommentIndex::add(const CommentEntry& comment, int64_t writer, int64_t author) {
  // A repeated id changes nothing, not even its status.
  if (!byId_.emplace(comment.id, comment).second) return;
  OnStatus& on = onStatus_[comment.status];
  // The first comment on a status fixes the author for all of that status's comments.
  if (on.list.entries.empty()) on.author = author;
  on.list.add(comment);
  if (on.author != 0 && writer != on.author) toAuthor_[on.author].add(comment);
}

std::vector<int64_t> CommentIndex::removeOn(int64_t status) {
  auto found = onStatus_.find(status);
  if (found == onStatus_.end()) return {};
  std::vector<int64_t> ids;
  ids.reserve(found->second.list.entries.size());
  for (const CommentEntry& c : found->second.list.entries) {
    ids.push_back(c.id);
    byId_.erase(c.id);
  }
  if (auto to = toAuthor_.find(found->second.author); to != toAuthor_.end()) {
    to->second.removeIf([status](const CommentEntry& c) { return c.status == status; });
    if (to->second.entries.empty()) toAuthor_.erase(to);
  }
  onStatus_.erase(found);
  return ids;
}

void CommentIndex::remove(int64_t id) {
  auto found = byId_.find(id);
  if (found == byId_.end()) return;
  const int64_t status = found->second.status;
  byId_.erase(found);
  auto same = [id](const CommentEntry& c) { return c.id == id; };
  // at() holds because every id in byId_ has its status's list.
  OnStatus& on = onStatus_.at(status);
  if (auto to = toAuthor_.find(on.author); to != toAuthor_.end()) {
    to->second.removeIf(same);
    if (to->second.entries.empty()) toAuthor_.erase(to);
  }
  on.list.removeIf(same);
  // Erasing the empty list lets the next comment on the status name the author anew.
  if (on.list.entries.empty()) onStatus_.erase(status);
}

const CommentIndex::List* CommentIndex::find(const std::unordered_map<int64_t, List>& lists,
                                             int64_t key) {
  auto found = lists.find(key);
  return found == lists.end() ? nullptr : &found->second;
}

size_t CommentIndex::countOn(int64_t status) const {
  auto found = onStatus_.find(status);
  return found == onStatus_.end() ? 0 : found->second.list.entries.size();
}

size_t CommentIndex::countTo(int64_t author) const {
  const List* list = find(toAuthor_, author);
  return list ? list->entries.size() : 0;
}

CommentIndex::Page CommentIndex::pageOn(int64_t status, int64_t maxId, size_t skip,
                                        size_t count) const {
  auto found = onStatus_.find(status);
  if (found == onStatus_.end()) return {};
  const List& list = found->second.list;
  size_t end = list.entries.size();
  if (maxId > 0) {
    // The comment itself when it is on the status, else the newest numbered below it.
    auto named = byId_.find(maxId);
    end = named != byId_.end() && named->second.status == status ? list.endAt(named->second) : 0;
    // endAt gives 0 when the named comment is not there, so the place by number is taken instead.
    if (end == 0) end = list.endAtMost(maxId);
  }
  return list.page(end, skip, count);
}

CommentIndex::Page CommentIndex::pageTo(int64_t author, size_t skip, size_t count) const {
  const List* list = find(toAuthor_, author);
  return list ? list->page(list->entries.size(), skip, count) : Page{};
}

}  // namespace zept::server
