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

StatusRef StatusEntry::of(nlohmann::json record, int64_t post) {
  auto entry = std::make_shared<StatusEntry>();
  entry->id = record.at("id").get<int64_t>();
  entry->author = record.at("user").get<int64_t>();
  entry->time = record.value("time", int64_t{0});
  entry->content = record.value("content", false);
  entry->shows = record.value("retweeted_status", int64_t{0});
  const int64_t parent = record.value("repost_parent", int64_t{0});
  entry->parent = parent != entry->shows ? parent : 0;
  entry->post = post;
  entry->record = std::make_shared<const nlohmann::json>(std::move(record));
  return entry;
}

void StatusIndex::insert(List& list, const StatusRef& status) {
  list.insert(std::upper_bound(list.begin(), list.end(), status, olderThan), status);
}

void StatusIndex::erase(List& list, const StatusEntry& status) {
  // Its place by its order, then the entry itself among any of the same time and id.
  auto it =
      std::lower_bound(list.begin(), list.end(), status,
                       [](const StatusRef& a, const StatusEntry& b) { return b.newerThan(*a); });
  for (; it != list.end() && !it->get()->newerThan(status); ++it) {
    if (it->get() == &status) {
      list.erase(it);
      return;
    }
  }
}

std::vector<int64_t> StatusIndex::repostedIn(const StatusEntry& status) {
  std::vector<int64_t> lists;
  if (status.shows) lists.push_back(status.shows);
  if (status.parent) lists.push_back(status.parent);
  return lists;
}

void StatusIndex::add(StatusRef status) {
  remove(status->id);
  byId_.emplace(status->id, status);
  insert(byAuthor_[status->author], status);
  for (int64_t reposted : repostedIn(*status)) insert(reposts_[reposted], status);
  insert(all_, status);
}

void StatusIndex::remove(int64_t id) {
  auto found = byId_.find(id);
  if (found == byId_.end()) return;
  const StatusRef status = std::move(found->second);
  byId_.erase(found);
  auto fromList = [&](std::unordered_map<int64_t, List>& lists, int64_t key) {
    auto list = lists.find(key);
    if (list == lists.end()) return;
    erase(list->second, *status);
    if (list->second.empty()) lists.erase(list);
  };
  fromList(byAuthor_, status->author);
  for (int64_t reposted : repostedIn(*status)) fromList(reposts_, reposted);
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

const StatusIndex::List* StatusIndex::listOf(const std::unordered_map<int64_t, List>& lists,
                                             int64_t key) const {
  auto found = lists.find(key);
  return found == lists.end() ? nullptr : &found->second;
}

std::vector<StatusRef> StatusIndex::newestFirst(const List* list, size_t skip, size_t count) {
  std::vector<StatusRef> out;
  if (!list || skip >= list->size()) return out;
  const size_t end = list->size() - skip;  // the place after the newest one taken
  const size_t taken = std::min(count, end);
  out.reserve(taken);
  for (size_t i = 0; i < taken; ++i) out.push_back((*list)[end - 1 - i]);
  return out;
}

size_t StatusIndex::countOf(int64_t author) const {
  const List* list = listOf(byAuthor_, author);
  return list ? list->size() : 0;
}

std::vector<StatusRef> StatusIndex::newestOf(int64_t author, size_t skip, size_t count) const {
  return newestFirst(listOf(byAuthor_, author), skip, count);
}

std::vector<StatusRef> StatusIndex::allOf(int64_t author) const {
  return newestOf(author, 0, std::numeric_limits<size_t>::max());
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
