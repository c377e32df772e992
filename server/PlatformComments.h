// The platform's own comments (those of its data), as the record it answers comments and their
// counts from when no content server beside it shares one (PlatformService::shareRecordsWith):
// counted and paged from a CommentIndex, each status's comments listed to the author the
// platform's data gives the status; a status deleted takes its comments with it
// (forgetPlatformStatus).  It keeps no likes nor favourites, removes no status and deletes none
// of its own accord.
//
// Thread rule: any thread.  Its lock is taken last of all: the platform tells it of a status
// deleted under its own lock, and reads it with that lock let go.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <vector>

#include "server/CommentIndex.h"
#include "server/ReaderRecords.h"

namespace zept::server {

class PlatformComments : public ReaderRecords {
 public:
  // The data's comments ("id", "status", "user", "time", "text", "reply_to"), on statuses whose
  // authors `authorOf` tells.
  PlatformComments(const nlohmann::json& comments,
                   const std::function<int64_t(int64_t statusId)>& authorOf);

  RecordsView read(const RecordsQuery& query) const override;
  std::vector<RemovedStatus> removedFrom(size_t) const override { return {}; }
  Deletion deleteStatusOf(int64_t, int64_t) override { return Deletion::NotThere; }
  void forgetPlatformStatus(int64_t statusId) override;

 private:
  mutable std::mutex mutex_;
  CommentIndex index_;                                     // guarded by mutex_
  std::unordered_map<int64_t, RecordedComment> comments_;  // by id; guarded by mutex_
};

}  // namespace zept::server
