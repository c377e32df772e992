// The content server's record of what readers wrote, as the platform beside it reads it
// (ReaderRecords): each call takes the service's lock as a request would.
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

bool ContentService::holdsStatus(int64_t statusId) const {
  std::shared_lock<WriterFirstMutex> lock(content_);
  return statusWithPlatformId(data_, statusId) != nullptr;
}

std::vector<RecordedComment> ContentService::commentsOn(int64_t statusId) const {
  std::shared_lock<WriterFirstMutex> lock(content_);
  std::vector<RecordedComment> out;
  if (const DemoStatus* s = statusWithPlatformId(data_, statusId)) {
    for (const DemoComment* c : data_.comments(s->eid)) out.push_back(recordOf(*c, *s));
  }
  return out;
}

int ContentService::commentCount(int64_t statusId) const {
  std::shared_lock<WriterFirstMutex> lock(content_);
  const DemoStatus* s = statusWithPlatformId(data_, statusId);
  return s ? data_.commentCount(s->eid) : 0;
}

std::vector<RecordedComment> ContentService::commentsOnStatusesOf(int64_t authorId) const {
  std::shared_lock<WriterFirstMutex> lock(content_);
  std::vector<RecordedComment> out;
  for (const auto& [id, c] : data_.everyComment()) {
    const DemoStatus* s = data_.statusByEid(c.statusEid);
    if (s && s->userId == authorId) out.push_back(recordOf(c, *s));
  }
  std::sort(out.begin(), out.end(), [](const RecordedComment& a, const RecordedComment& b) {
    return a.time != b.time ? a.time > b.time : a.id > b.id;
  });
  return out;
}

int ContentService::likeCount(int64_t statusId) const {
  std::shared_lock<WriterFirstMutex> lock(content_);
  const DemoStatus* s = statusWithPlatformId(data_, statusId);
  return s ? s->likes : 0;
}

std::vector<int64_t> ContentService::favouritesOf(int64_t userId) const {
  std::shared_lock<WriterFirstMutex> lock(content_);
  std::vector<int64_t> out;
  auto a = activity_.find("u:" + std::to_string(userId));
  if (a == activity_.end()) return out;
  for (int64_t eid : a->second.favourites) {
    if (const DemoStatus* s = data_.statusByEid(eid)) out.push_back(s->id);
  }
  return out;
}

// The delete goes the way of the service's own and into its journal, so that a restart replays
// it.  The platform's own statuses (their eid is their platform id) stay the platform's to delete.
ReaderRecords::Deletion ContentService::deleteStatusOf(int64_t userId, int64_t statusId) {
  std::unique_lock<WriterFirstMutex> lock(content_);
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
  std::unique_lock<WriterFirstMutex> lock(content_);
  const DemoStatus* s = data_.statusByEid(statusId);
  if (s && s->eid == s->id) data_.removeStatus(s->eid);
}

}  // namespace zept::server
