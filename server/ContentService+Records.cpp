// The content server's record of what readers wrote, as the platform beside it reads it
// (ReaderRecords): each call takes the service's lock as a request would, and is made with no
// lock of the platform's held.
#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "server/ContentService.h"
#include "server/ServiceReplies.h"

namespace zept::server {

namespace {

// The status the platform names by its platform id (an eid names none here).
const DemoStatus* statusWithPlatformId(const DemoData& data, int64_t statusId) {
  const DemoStatus* s = data.findStatus(statusId);
  return s && s->id == statusId ? s : nullptr;
}

RecordedComment recordOf(const DemoComment& c, const DemoStatus& on) {
  return {c.id, on.id, c.userId, c.time, c.text, c.replyTo};
}

}  // namespace

std::unique_lock<WriterFirstMutex> ContentService::changing() {
  std::unique_lock<WriterFirstMutex> lock(content_);
  ++changes_;
  return lock;
}

// With the service's lock held.
std::shared_ptr<const RecordsView::Counts> ContentService::countsNow() const {
  // One read makes them anew; the reads beside it wait for those rather than make their own.
  std::lock_guard<std::mutex> lock(countsMutex_);
  if (counts_ && countsAt_ == changes_) return counts_;
  auto counts = std::make_shared<RecordsView::Counts>();
  auto count = [&](const DemoStatus& s) {
    if (statusWithPlatformId(data_, s.id) == &s)
      counts->statuses.push_back({s.id, data_.commentCount(s.eid), s.likes});
  };
  for (const DemoStatus* s : data_.everyStatus()) count(*s);
  for (const auto& [eid, s] : data_.platformOwnStatuses()) count(s);
  std::sort(counts->statuses.begin(), counts->statuses.end(),
            [](const RecordsView::Held& a, const RecordsView::Held& b) { return a.id < b.id; });
  for (const auto& [owner, activity] : activity_) {
    // The accounts' own (a client's key keeps the favourites of a reader bound to none).
    if (!owner.starts_with("u:") || activity.favourites.empty()) continue;
    const int64_t userId = integerOf(std::string_view(owner).substr(2));
    if (owner != "u:" + std::to_string(userId)) continue;
    std::vector<int64_t>& favourites = counts->favourites[userId];
    for (int64_t eid : activity.favourites) {
      if (const DemoStatus* s = data_.statusByEid(eid)) favourites.push_back(s->id);
    }
  }
  counts_ = counts;
  countsAt_ = changes_;
  return counts;
}

RecordsView ContentService::read(const RecordsQuery& query) const {
  std::shared_lock<WriterFirstMutex> lock(content_);
  RecordsView view;
  view.counts = countsNow();
  for (int64_t statusId : query.commentsOn) {
    std::vector<RecordedComment>& comments = view.commentsOn[statusId];
    if (const DemoStatus* s = statusWithPlatformId(data_, statusId)) {
      for (const DemoComment* c : data_.comments(s->eid)) comments.push_back(recordOf(*c, *s));
    }
  }
  if (const int64_t author = query.commentsToAuthor) {
    for (const auto& [id, c] : data_.everyComment()) {
      const DemoStatus* s = data_.statusByEid(c.statusEid);
      if (s && s->userId == author) view.commentsToAuthor.push_back(recordOf(c, *s));
    }
    std::sort(view.commentsToAuthor.begin(), view.commentsToAuthor.end(),
              [](const RecordedComment& a, const RecordedComment& b) {
                return a.time != b.time ? a.time > b.time : a.id > b.id;
              });
  }
  return view;
}

// The delete goes the way of the service's own and into its journal, so that a restart replays
// it.  The platform's own statuses (their eid is their platform id) stay the platform's to delete.
ReaderRecords::Deletion ContentService::deleteStatusOf(int64_t userId, int64_t statusId) {
  std::unique_lock<WriterFirstMutex> lock = changing();
  const DemoStatus* s = statusWithPlatformId(data_, statusId);
  if (!s || s->eid == s->id || s->userId != userId) return Deletion::NotThere;
  RecordedRequest r;
  r.method = "POST";
  r.path = "/Operates/StatusesDestroy.aspx";
  r.formParams = {{"blog_id", std::to_string(statusId)}, {"u_id", std::to_string(userId)}};
  if (!journalWrite(r, data_.now())) return Deletion::NotKept;
  destroyStatus(r);
  return Deletion::Deleted;
}

// The platform keeps its deletes and tells them again at every start: nothing to journal here.
void ContentService::forgetPlatformStatus(int64_t statusId) {
  std::unique_lock<WriterFirstMutex> lock = changing();
  const DemoStatus* s = data_.statusByEid(statusId);
  if (s && s->eid == s->id) data_.removeStatus(s->eid);
}

}  // namespace zept::server
