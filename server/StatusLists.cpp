#include "server/StatusLists.h"

#include <algorithm>

#include "server/DemoData.h"

namespace zept::server {

namespace {

bool eidBelow(const DemoStatus* a, const DemoStatus* b) {
  return a->eid < b->eid;
}

}  // namespace

void StatusLists::knowChannels(const std::vector<DemoChannel>& channels) {
  for (const DemoChannel& ch : channels) {
    const std::string number = std::to_string(ch.id);
    listedIn_[number].push_back(number);
    channels_[number];
    for (const std::string& sub : ch.subIds) {
      listedIn_[sub] = {sub, number};
      channels_[sub];
    }
  }
}

const StatusList& StatusLists::find(const std::map<int64_t, StatusList>& lists, int64_t key) {
  static const StatusList kNone;
  auto found = lists.find(key);
  return found == lists.end() ? kNone : found->second;
}

const StatusList& StatusLists::area(int64_t area) const {
  return find(areas_, area);
}

const StatusList& StatusLists::topic(int64_t topic) const {
  return find(topics_, topic);
}

const StatusList* StatusLists::channel(const std::string& id) const {
  auto found = channels_.find(id);
  return found == channels_.end() ? nullptr : &found->second;
}

std::vector<StatusList*> StatusLists::listsOf(const DemoStatus& s) {
  std::vector<StatusList*> lists;
  const bool listed = !s.product && !s.channels.empty();
  if (listed) {
    lists.push_back(&feed_);
    lists.push_back(&areas_[s.area]);
    if (s.hot) lists.push_back(&hot_);
  }
  if (s.product) lists.push_back(&products_);
  for (int64_t topic : s.topics) lists.push_back(&topics_[topic]);
  for (const std::string& id : s.channels) {
    auto in = listedIn_.find(id);
    if (in == listedIn_.end()) continue;
    for (const std::string& key : in->second) lists.push_back(&channels_[key]);
  }
  // A status listed under a channel and one of its sub-channels is on the channel's list once.
  std::sort(lists.begin(), lists.end());
  lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
  return lists;
}

void StatusLists::add(const DemoStatus& s) {
  for (StatusList* list : listsOf(s)) {
    auto& statuses = list->statuses;
    // The newest as a rule: its place is the end.
    statuses.insert(std::upper_bound(statuses.begin(), statuses.end(), &s, eidBelow), &s);
    list->newest = std::max(list->newest, s.time);
  }
}

void StatusLists::remove(const DemoStatus& s) {
  for (StatusList* list : listsOf(s)) {
    auto& statuses = list->statuses;
    auto at = std::lower_bound(statuses.begin(), statuses.end(), &s, eidBelow);
    if (at == statuses.end() || *at != &s) continue;
    statuses.erase(at);
    // Only the list's newest going makes it look for the newest again.
    if (s.time < list->newest) continue;
    list->newest = -1;
    for (const DemoStatus* other : statuses) list->newest = std::max(list->newest, other->time);
  }
}

}  // namespace zept::server
