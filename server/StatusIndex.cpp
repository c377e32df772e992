/*
 * Keeps the shared status entries in several orders at once for paging: one map by id, one list
 * per author, one per reposted status, one per screen name mentioned, and one of all. Every list
 * is kept oldest first by `newerThan`, so a page reads from the back and inserts and erases find
 * their place by binary search. `add` and `remove` must touch the same lists, which holds because
 * `namesIn` recomputes a status's mentions from its text against the known names. Each author's
 * list keeps `lowest` beside it, for the `max_id` paging that `newestOfAll` merges across authors
 * with a heap.
 */
#include "server/StatusIndex.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace zept::server {

namespace {

// Lists are kept oldest first.
bool olderThan(const StatusRef& a, const StatusRef& b) {
  return b->newerThan(*a);
}

}  // namespace

// A record without "id" or "user" makes `at` throw, and no entry is made. A missing "time" or
// "repost_parent" counts as 0.
StatusRef StatusEntry::of(nlohmann::json record, int64_t post) {
  auto entry = std::make_shared<StatusEntry>();
  entry->id = record.at("id").get<int64_t>();
  entry->author = record.at("user").get<int64_t>();
  entry->time = record.value("time", int64_t{0});
  entry->content = record.value("content", false);
  entry->shows = record.value("retweeted_status", int64_t{0});
  const int64_t parent = record.value("repost_parent", int64_t{0});
  // A parent equal to the shown status is dropped, so `repostedIn` never lists one status twice
  // and the repost is counted once in that list.
  entry->parent = parent != entry->shows ? parent : 0;
  entry->post = post;
  entry->record = std::make_shared<const nlohmann::json>(std::move(record));
  if (auto text = entry->record->find("text"); text != entry->record->end() && text->is_string())
    entry->text = text->get_ref<const std::string&>();
  return entry;
}

size_t StatusIndex::insert(List& list, const StatusRef& status) {
  const auto at =
      list.insert(std::upper_bound(list.begin(), list.end(), status, olderThan), status);
  return size_t(at - list.begin());
}

size_t StatusIndex::erase(List& list, const StatusEntry& status) {
  // Its place by its order, then the entry itself among any of the same time and id.
  auto it =
      std::lower_bound(list.begin(), list.end(), status,
                       [](const StatusRef& a, const StatusEntry& b) { return b.newerThan(*a); });
  for (; it != list.end() && !it->get()->newerThan(status); ++it) {
    if (it->get() == &status) {
      const size_t at = size_t(it - list.begin());
      list.erase(it);
      return at;
    }
  }
  // npos serves as a size_t "not found", which `AuthorList::remove` checks for.
  return std::string::npos;
}

void StatusIndex::AuthorList::add(const StatusRef& status) {
  const size_t at = insert(statuses, status);
  const int64_t id = status->id;
  // `lowest[i]` is the smallest id among `statuses[i]` and every newer one. The new value is the
  // smaller of its own id and the old minimum of what is now after it.
  lowest.insert(lowest.begin() + long(at), at < lowest.size() ? std::min(id, lowest[at]) : id);
  // `lowest` never falls from oldest to newest, so the walk back stops at the first value not
  // above `id`. For example, ids [5, 9, 7] have lowest [5, 7, 7]; adding id 3 as the newest gives
  // [3, 3, 3, 3].
  for (size_t i = at; i-- > 0 && lowest[i] > id;) lowest[i] = id;
}

void StatusIndex::AuthorList::remove(const StatusEntry& status) {
  const size_t at = erase(statuses, status);
  if (at == std::string::npos) return;
  lowest.erase(lowest.begin() + long(at));
  // Recomputes the minima back towards the oldest, stopping once a value is unchanged, because
  // every older one then stays the same too.
  for (size_t i = at; i-- > 0;) {
    const int64_t now =
        i + 1 < lowest.size() ? std::min(statuses[i]->id, lowest[i + 1]) : statuses[i]->id;
    if (now == lowest[i]) break;
    lowest[i] = now;
  }
}

size_t StatusIndex::AuthorList::endAtMost(int64_t id) const {
  // The lowest grow from the oldest to the newest.
  return size_t(
      std::partition_point(lowest.begin(), lowest.end(), [id](int64_t low) { return low <= id; }) -
      lowest.begin());
}

std::vector<int64_t> StatusIndex::repostedIn(const StatusEntry& status) {
  std::vector<int64_t> lists;
  if (status.shows) lists.push_back(status.shows);
  if (status.parent) lists.push_back(status.parent);
  return lists;
}

std::set<std::string_view> StatusIndex::namesIn(std::string_view text) const {
  std::set<std::string_view> found;
  // Each "@" is matched against the known names. For example, with names {ann, anna, bob},
  // "@annab" finds anna, then ann, and stops at "an".
  for (size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
    // The names what follows the "@" begins with, longest first: each look-up takes the greatest
    // name not after what is left to match, which either is one of them or shares a shorter
    // beginning with it than what is left, so what is left shrinks every time.
    std::string_view left = text.substr(at + 1, longestName_);
    for (;;) {
      auto greatest = names_.upper_bound(left);
      if (greatest == names_.begin()) break;
      const std::string_view name = *std::prev(greatest);
      const size_t most = std::min(name.size(), left.size());
      size_t same = 0;
      while (same < most && name[same] == left[same]) ++same;
      if (same < name.size()) {
        left = left.substr(0, same);
        continue;
      }
      found.insert(name);
      // An empty name matches everywhere and is found once; there is no shorter name left to look
      // for.
      if (name.empty()) break;
      left = left.substr(0, name.size() - 1);
    }
  }
  return found;
}

void StatusIndex::add(StatusRef status) {
  // Removing the id first makes a second add of the same id replace the old entry instead of
  // listing it twice.
  remove(status->id);
  byId_.emplace(status->id, status);
  byAuthor_[status->author].add(status);
  for (int64_t reposted : repostedIn(*status)) insert(reposts_[reposted], status);
  for (std::string_view name : namesIn(status->text)) insert(naming_[name], status);
  insert(all_, status);
}

void StatusIndex::addName(const std::string& screenName) {
  const auto [name, added] = names_.insert(screenName);
  if (!added) return;
  longestName_ = std::max(longestName_, screenName.size());
  const std::string at = "@" + screenName;
  List naming;
  // `all_` is oldest first, so the new naming list is already in order. It finds the same statuses
  // that `namesIn` would for this name.
  for (const StatusRef& status : all_)
    if (status->text.find(at) != std::string_view::npos) naming.push_back(status);
  if (!naming.empty()) naming_.emplace(*name, std::move(naming));
}

void StatusIndex::remove(int64_t id) {
  auto found = byId_.find(id);
  if (found == byId_.end()) return;
  const StatusRef status = std::move(found->second);
  byId_.erase(found);
  // Lists left empty are dropped, so a list held in `reposts_` or `naming_` never stays empty.
  auto fromList = [&](auto& lists, auto key) {
    auto list = lists.find(key);
    if (list == lists.end()) return;
    erase(list->second, *status);
    if (list->second.empty()) lists.erase(list);
  };
  if (auto author = byAuthor_.find(status->author); author != byAuthor_.end()) {
    author->second.remove(*status);
    if (author->second.statuses.empty()) byAuthor_.erase(author);
  }
  for (int64_t reposted : repostedIn(*status)) fromList(reposts_, reposted);
  for (std::string_view name : namesIn(status->text)) fromList(naming_, name);
  erase(all_, *status);
}

void StatusIndex::nameAlso(int64_t earlierId, int64_t id) {
  earlier_.insert_or_assign(earlierId, id);
}

StatusRef StatusIndex::find(int64_t id) const {
  // An earlier number goes first, as it did when it was the only one.
  if (auto earlier = earlier_.find(id); earlier != earlier_.end()) id = earlier->second;
  return exactly(id);
}

StatusRef StatusIndex::exactly(int64_t id) const {
  auto found = byId_.find(id);
  return found == byId_.end() ? nullptr : found->second;
}

const StatusIndex::AuthorList* StatusIndex::authorList(int64_t author) const {
  auto found = byAuthor_.find(author);
  return found == byAuthor_.end() ? nullptr : &found->second;
}

const StatusIndex::List* StatusIndex::listOf(const std::unordered_map<int64_t, List>& lists,
                                             int64_t key) const {
  auto found = lists.find(key);
  return found == lists.end() ? nullptr : &found->second;
}

std::vector<StatusRef> StatusIndex::newestFirst(const List* list, size_t skip, size_t count) {
  std::vector<StatusRef> out;
  if (!list || skip >= list->size()) return out;
  // For example, with 5 entries, skip 1 and count 2, `end` is 4 and indices 3 and 2 are taken.
  const size_t end = list->size() - skip;  // the place after the newest one taken
  const size_t taken = std::min(count, end);
  out.reserve(taken);
  for (size_t i = 0; i < taken; ++i) out.push_back((*list)[end - 1 - i]);
  return out;
}

size_t StatusIndex::countOf(int64_t author) const {
  const AuthorList* list = authorList(author);
  return list ? list->statuses.size() : 0;
}

std::vector<StatusRef> StatusIndex::newestOf(int64_t author, size_t skip, size_t count) const {
  const AuthorList* list = authorList(author);
  return newestFirst(list ? &list->statuses : nullptr, skip, count);
}

std::vector<StatusRef> StatusIndex::allOf(int64_t author) const {
  return newestOf(author, 0, std::numeric_limits<size_t>::max());
}

std::vector<StatusRef> StatusIndex::newestOfAll(const std::vector<int64_t>& authors, int64_t maxId,
                                                size_t count) const {
  // Each author's list from its newest down: the statuses before `end` are not taken yet.
  struct Place {
    const AuthorList* author;
    size_t end;
    const StatusRef& next() const { return author->statuses[end - 1]; }
  };
  std::vector<Place> places;
  for (int64_t author : authors)
    if (const AuthorList* list = authorList(author))
      places.push_back({list, list->statuses.size()});
  if (maxId > 0) {
    // The status the page begins with, and none newer than it taken.
    StatusRef first = exactly(maxId);
    // A status by someone not in `authors` cannot begin the page. The numbered fallback below is
    // used instead.
    if (first && std::find(authors.begin(), authors.end(), first->author) == authors.end())
      first = nullptr;
    if (!first) {
      // Else the newest of each list's newest numbered below it.
      for (const Place& p : places) {
        const size_t end = p.author->endAtMost(maxId);
        if (end == 0) continue;
        const StatusRef& newest = p.author->statuses[end - 1];
        if (!first || newest->newerThan(*first)) first = newest;
      }
    }
    if (!first) return {};
    for (Place& p : places) {
      const List& list = p.author->statuses;
      // A place's end counts the statuses not newer than `first`, so `first` itself is the first
      // one taken from its list.
      p.end =
          size_t(std::partition_point(list.begin(), list.end(),
                                      [&](const StatusRef& s) { return !s->newerThan(*first); }) -
                 list.begin());
    }
  }
  std::erase_if(places, [](const Place& p) { return p.end == 0; });
  // The list whose next status is the newest on top.
  auto older = [](const Place& a, const Place& b) { return b.next()->newerThan(*a.next()); };
  std::make_heap(places.begin(), places.end(), older);
  std::vector<StatusRef> out;
  while (out.size() < count && !places.empty()) {
    std::pop_heap(places.begin(), places.end(), older);
    Place& taken = places.back();
    out.push_back(taken.next());
    // A place with nothing left leaves the heap. Otherwise its next older status goes back into
    // the heap.
    if (--taken.end == 0)
      places.pop_back();
    else
      std::push_heap(places.begin(), places.end(), older);
  }
  return out;
}

size_t StatusIndex::countNaming(const std::string& screenName) const {
  auto found = naming_.find(screenName);
  return found == naming_.end() ? 0 : found->second.size();
}

std::vector<StatusRef> StatusIndex::newestNaming(const std::string& screenName, size_t skip,
                                                 size_t count) const {
  auto found = naming_.find(screenName);
  return newestFirst(found == naming_.end() ? nullptr : &found->second, skip, count);
}

size_t StatusIndex::repostCount(int64_t id) const {
  const List* list = listOf(reposts_, id);
  return list ? list->size() : 0;
}

std::vector<StatusRef> StatusIndex::repostsOf(int64_t id) const {
  return newestFirst(listOf(reposts_, id), 0, std::numeric_limits<size_t>::max());
}

std::vector<StatusRef> StatusIndex::all() const {
  return newestFirst(&all_, 0, std::numeric_limits<size_t>::max());
}

}  // namespace zept::server
