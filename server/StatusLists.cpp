/*
 * Keeps the content server's status lists, each a vector of status pointers sorted by eid, and
 * changes them in place with binary searches as statuses come and go. knowChannels must run first:
 * it records, for each channel number and sub-channel id, which channel lists a status under it
 * goes on. listsOf gathers every list a status belongs to, and add and remove walk that same set,
 * so a status must keep its channels, area, topics, hot, product flag and text until it is
 * removed. Video page names linked in a text index statuses separately in videos_.
 */
#include "server/StatusLists.h"

#include <algorithm>
#include <string_view>

#include "server/DemoData.h"

namespace zept::server {

namespace {

bool eidBelow(const DemoStatus* a, const DemoStatus* b) {
  return a->eid < b->eid;
}

bool isVideoNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// The names of the video pages a text links ("{base}/video/<name>.html", a name of at most 64
// letters, digits, "_" and "-"), each once.
std::vector<std::string> videoNamesIn(std::string_view text) {
  // Built once, on the first call, from kBase.
  static const std::string kLink = std::string(kBase) + "/video/";
  constexpr std::string_view kPage = ".html";
  std::vector<std::string> names;
  // The next search starts after the prefix just matched, so each link is read once.
  for (size_t at = text.find(kLink); at != std::string_view::npos; at = text.find(kLink, at)) {
    at += kLink.size();
    size_t end = at;
    while (end < text.size() && isVideoNameCharacter(text[end])) ++end;
    // For "{base}/video/ab_1.html" the name is "ab_1"; a 65-character name, an empty one, or one
    // not followed by ".html" is skipped.
    if (end > at && end - at <= 64 && text.substr(end).starts_with(kPage)) {
      std::string name(text.substr(at, end - at));
      if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
    }
  }
  return names;
}

}  // namespace

void StatusLists::knowChannels(const std::vector<DemoChannel>& channels) {
  for (const DemoChannel& ch : channels) {
    const std::string number = std::to_string(ch.id);
    // A channel number's statuses go on its own list; the empty entry in channels_ makes channel()
    // return a list, not null, before any status.
    listedIn_[number].push_back(number);
    channels_[number];
    for (const std::string& sub : ch.subIds) {
      // A sub-channel's statuses go on its own list and on its channel's.
      listedIn_[sub] = {sub, number};
      channels_[sub];
    }
  }
}

const StatusList& StatusLists::find(const std::map<int64_t, StatusList>& lists, int64_t key) {
  // Unknown keys get this shared empty list, and the const map is never added to.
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

const DemoStatus* StatusLists::video(const std::string& name) const {
  auto found = videos_.find(name);
  // The front is the lowest eid.
  return found == videos_.end() || found->second.empty() ? nullptr : found->second.front();
}

std::vector<StatusList*> StatusLists::listsOf(const DemoStatus& s) {
  std::vector<StatusList*> lists;
  // A status with no channel, or a product, stays off the feed, area and hot lists.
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
    // Channel ids that knowChannels never saw put the status on no channel list.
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
    // On add the newest time can only rise.
    list->newest = std::max(list->newest, s.time);
  }
  for (std::string& name : videoNamesIn(s.text)) {
    auto& linking = videos_[std::move(name)];
    linking.insert(std::upper_bound(linking.begin(), linking.end(), &s, eidBelow), &s);
  }
}

void StatusLists::remove(const DemoStatus& s) {
  for (StatusList* list : listsOf(s)) {
    auto& statuses = list->statuses;
    auto at = std::lower_bound(statuses.begin(), statuses.end(), &s, eidBelow);
    // A status missing from a list is skipped.
    if (at == statuses.end() || *at != &s) continue;
    statuses.erase(at);
    // Only the list's newest going makes it look for the newest again.
    if (s.time < list->newest) continue;
    // A linear rescan, which leaves -1 when the list is now empty.
    list->newest = -1;
    for (const DemoStatus* other : statuses) list->newest = std::max(list->newest, other->time);
  }
  for (const std::string& name : videoNamesIn(s.text)) {
    auto found = videos_.find(name);
    if (found == videos_.end()) continue;
    auto& linking = found->second;
    auto at = std::lower_bound(linking.begin(), linking.end(), &s, eidBelow);
    if (at != linking.end() && *at == &s) linking.erase(at);
    // Dropping an emptied entry keeps only linked names in videos_.
    if (linking.empty()) videos_.erase(found);
  }
}

}  // namespace zept::server
