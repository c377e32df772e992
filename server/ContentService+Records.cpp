// The content server's record of what readers wrote, as the platform beside it reads it
// (ReaderRecords): each call takes the service's lock as a request would, and is made with no
// lock of the platform's held.
#include <mutex>
#include <optional>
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

RecordsView ContentService::read(const RecordsQuery& query) const {
  std::shared_lock<FairSharedMutex> lock(content_);
  RecordsView view;
  // Kept as they change (the comments counted as they come, the likes on the status): each is
  // looked up, never a walk of every status.
  for (int64_t statusId : query.statuses) {
    if (const DemoStatus* s = statusWithPlatformId(data_, statusId))
      view.statuses[statusId] = {data_.commentCount(s->eid), s->likes, false};
  }
  // The accounts' own (a client's key keeps the favourites of a reader bound to none).
  auto favouritesOf = [&](int64_t userId) -> const std::vector<int64_t>* {
    auto it = activity_.find("u:" + std::to_string(userId));
    return it == activity_.end() ? nullptr : &it->second.favourites;
  };
  if (const std::vector<int64_t>* favourites =
          query.viewer ? favouritesOf(query.viewer) : nullptr) {
    for (int64_t eid : *favourites) {
      const DemoStatus* s = data_.statusByEid(eid);
      if (auto held = s ? view.statuses.find(s->id) : view.statuses.end();
          held != view.statuses.end())
        held->second.favourite = true;
    }
  }
  for (int64_t userId : query.accounts) {
    size_t& count = view.favourites[userId];
    if (const std::vector<int64_t>* favourites = favouritesOf(userId))
      for (int64_t eid : *favourites) count += data_.statusByEid(eid) != nullptr;
  }
  // Pages of the comments kept on each status and to each author (DemoData::commentsOn,
  // commentsTo): only the page's own comments are looked at.
  auto pageOf = [&](const DemoData::CommentPage& kept, CommentPage& page) {
    page.total = kept.total;
    page.next = kept.next;
    for (const DemoComment* c : kept.comments) {
      const DemoStatus* on = data_.statusByEid(c->statusEid);
      page.comments.push_back(recordOf(*c, *on));
      if (const DemoComment* answered = c->replyTo ? data_.comment(c->replyTo) : nullptr;
          answered && answered->statusEid == c->statusEid)
        page.answered.push_back(recordOf(*answered, *on));
    }
  };
  if (const CommentsWanted& on = query.commentsOn; on.of) {
    if (const DemoStatus* s = statusWithPlatformId(data_, on.of))
      pageOf(data_.commentsOn(s->eid, on.maxId, on.skip, on.count), view.commentsOn);
  }
  if (const CommentsWanted& to = query.commentsTo; to.of)
    pageOf(data_.commentsTo(to.of, to.skip, to.count), view.commentsTo);
  return view;
}

std::vector<RemovedStatus> ContentService::removedFrom(size_t first) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (first >= removedStatuses_.size()) return {};
  return {removedStatuses_.begin() + long(first), removedStatuses_.end()};
}

// The delete goes the way of the service's own and into its journal, so that a restart replays
// it.  The platform's own statuses (their eid is their platform id) stay the platform's to delete.
// As a write through the service: kept under changeMutex_ alone, made under content_.
ReaderRecords::Deletion ContentService::deleteStatusOf(int64_t userId, int64_t statusId) {
  std::lock_guard<std::mutex> changing(changeMutex_);
  {
    std::shared_lock<FairSharedMutex> reading(content_);
    const DemoStatus* s = statusWithPlatformId(data_, statusId);
    if (!s || s->eid == s->id || s->userId != userId) return Deletion::NotThere;
  }
  RecordedRequest r;
  r.method = "POST";
  r.path = "/Operates/StatusesDestroy.aspx";
  r.formParams = {{"blog_id", std::to_string(statusId)}, {"u_id", std::to_string(userId)}};
  std::optional<uintmax_t> line = journalWrite(r, data_.now());
  if (!line) return Deletion::NotKept;
  ServerReply reply;
  {
    std::unique_lock<FairSharedMutex> making(content_);
    reply = destroyStatus(r);
  }
  // As for any write, a refused one leaves no line (none is: nothing changes meanwhile).
  if (!acceptedWrite(reply)) {
    unjournalWrite(*line);
    return Deletion::NotThere;
  }
  return Deletion::Deleted;
}

// The platform keeps its deletes and tells them again at every start: nothing to journal here.
void ContentService::forgetPlatformStatus(int64_t statusId) {
  std::lock_guard<std::mutex> changing(changeMutex_);
  std::unique_lock<FairSharedMutex> lock(content_);
  const DemoStatus* s = data_.statusByEid(statusId);
  if (s && s->eid == s->id) data_.removeStatus(s->eid);
}

}  // namespace zept::server
