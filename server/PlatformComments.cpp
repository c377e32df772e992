/*
 * Builds an in-memory record of the data's comments and answers reads from it under one mutex: the
 * constructor stores each comment by id and adds it to a CommentIndex keyed by status and by the
 * status's author; read fills comment counts and pages from the index and looks each listed
 * comment up by id; forgetPlatformStatus drops a status's comments from both.
 */
#include "server/PlatformComments.h"

namespace zept::server {

PlatformComments::PlatformComments(const nlohmann::json& comments,
                                   const std::function<int64_t(int64_t statusId)>& authorOf) {
  for (const nlohmann::json& c : comments) {
    RecordedComment record{c.at("id").get<int64_t>(),   c.at("status").get<int64_t>(),
                           c.at("user").get<int64_t>(), c.value("time", int64_t{0}),
                           c.value("text", ""),         c.value("reply_to", int64_t{0})};
    // A repeated id keeps the first comment and skips the index, so the map and the index always
    // hold the same ids.
    if (!comments_.emplace(record.id, record).second) continue;
    index_.add({record.id, record.time, record.statusId}, record.userId, authorOf(record.statusId));
  }
}

RecordsView PlatformComments::read(const RecordsQuery& query) const {
  std::lock_guard<std::mutex> lock(mutex_);
  RecordsView view;
  for (int64_t statusId : query.statuses)
    view.statuses[statusId] = {int(index_.countOn(statusId)), 0, false};
  // Every account asked for is answered with zero favourites.
  for (int64_t userId : query.accounts) view.favourites[userId] = 0;
  auto pageOf = [&](const CommentIndex::Page& kept, CommentPage& page) {
    page.total = kept.total;
    page.next = kept.next;
    for (int64_t id : kept.ids) {
      const RecordedComment& c = comments_.at(id);
      page.comments.push_back(c);
      // A replyTo of 0 means no answer; an answered comment is listed only when it is still kept
      // and is on the same status.
      if (auto answered = c.replyTo ? comments_.find(c.replyTo) : comments_.end();
          answered != comments_.end() && answered->second.statusId == c.statusId)
        page.answered.push_back(answered->second);
    }
  };
  if (const CommentsWanted& on = query.commentsOn; on.of)
    pageOf(index_.pageOn(on.of, on.maxId, on.skip, on.count), view.commentsOn);
  if (const CommentsWanted& to = query.commentsTo; to.of)
    pageOf(index_.pageTo(to.of, to.skip, to.count), view.commentsTo);
  return view;
}

void PlatformComments::forgetPlatformStatus(int64_t statusId) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The index reports which ids it removed, so erasing exactly those keeps comments_ in step with
  // it.
  for (int64_t id : index_.removeOn(statusId)) comments_.erase(id);
}

}  // namespace zept::server
