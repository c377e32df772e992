// The content server's lists of statuses, as its pages read them: the whole feed (every status
// listed in a channel, products aside), the hot list, each area's timeline, each channel's (a
// channel number: its statuses and its sub-channels'; a sub-channel id: its own), each topic's
// and the products.  Each is kept oldest first by eid, with the newest time of any of its
// statuses, and changed in place as a status comes or goes, never made anew: so a page of a
// list is picked by halving (ContentService::statusPage) and its stamp is at hand, however many
// statuses there are; a status costs a place in each of its lists as it comes and goes.
//
// Thread rule: guarded by the content service's lock (content_), as the rest of DemoData.  The
// lists hold the statuses DemoData keeps, valid until their status is removed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zept::server {

struct DemoStatus;
struct DemoChannel;

struct StatusList {
  std::vector<const DemoStatus*> statuses;  // oldest first by eid
  int64_t newest = -1;                      // the newest time of any of them; -1 for none
};

class StatusLists {
 public:
  // The channels whose numbers and sub-channel ids statuses are listed under; before any status.
  void knowChannels(const std::vector<DemoChannel>& channels);
  void add(const DemoStatus& status);
  void remove(const DemoStatus& status);

  const StatusList& feed() const { return feed_; }
  const StatusList& hot() const { return hot_; }
  const StatusList& products() const { return products_; }
  const StatusList& area(int64_t area) const;
  const StatusList& topic(int64_t topic) const;
  // The list of a channel number or of a sub-channel id; null for neither.
  const StatusList* channel(const std::string& id) const;
  // The first status (by eid) whose text links the video page of that name; null when none does.
  const DemoStatus* video(const std::string& name) const;

 private:
  static const StatusList& find(const std::map<int64_t, StatusList>& lists, int64_t key);
  // Every list the status is on.
  std::vector<StatusList*> listsOf(const DemoStatus& status);

  // For each channel number and sub-channel id, the channel lists a status listed under it is
  // on: its own and, for a sub-channel, its channel's.
  std::map<std::string, std::vector<std::string>, std::less<>> listedIn_;
  std::map<std::string, StatusList, std::less<>> channels_;
  StatusList feed_, hot_, products_;
  std::map<int64_t, StatusList> areas_, topics_;
  // By video page name, the statuses linking it, oldest first by eid.
  std::map<std::string, std::vector<const DemoStatus*>, std::less<>> videos_;
};

}  // namespace zept::server
