// The platform's "/2/" methods: timelines, comments, reposts and counts, profiles and
// friendships, deletes and the unread counters, each answered for the token's account.
#include <algorithm>
#include <set>

#include "server/DemoData.h"
#include "server/PlatformReplies.h"
#include "server/PlatformService.h"
#include "server/ServerRequest.h"

namespace zept::server {

// The reads build their answers once the lock is let go (later()): under it they look up only
// what the statuses as of now do not tell (the account a request names, whom the viewer follows).

ServerReply PlatformService::userTimeline(const RecordedRequest& r, int64_t viewer) {
  const Json* user = namedUser(r, viewer, "uid", "screen_name");
  if (!user) return error(r, kErrNoSuchUser, "User does not exists!");
  return later(viewer, [&r, author = idIn(user)](PlatformReading& reading) {
    return json(reading.page(reading.statusesOf(author), r, false));
  });
}

ServerReply PlatformService::mentions(const RecordedRequest& r, int64_t viewer) {
  std::string at = "@" + userById(viewer)->value("screen_name", "");
  return later(viewer, [&r, at](PlatformReading& reading) {
    auto found = reading.liveWhere([&](const StatusShelf::Entry& s) {
      return s.record->value("text", "").find(at) != std::string::npos;
    });
    return json(reading.page(found, r, false));
  });
}

ServerReply PlatformService::friendsTimeline(const RecordedRequest& r, int64_t viewer) {
  std::vector<int64_t> authors = followedBy(viewer);
  authors.push_back(viewer);
  return later(viewer, [&r, authors](PlatformReading& reading) {
    std::vector<const StatusShelf::Entry*> found;
    std::set<int64_t> seen;
    for (int64_t author : authors) {
      if (!seen.insert(author).second) continue;
      auto theirs = reading.statusesOf(author);
      found.insert(found.end(), theirs.begin(), theirs.end());
    }
    std::sort(found.begin(), found.end(), [](auto* a, auto* b) {
      return a->time != b->time ? a->time > b->time : a->id > b->id;
    });
    return json(reading.page(found, r, true));
  });
}

ServerReply PlatformService::commentsToMe(const RecordedRequest& r, int64_t viewer) {
  return later(viewer, [](PlatformReading& reading) {
    Json list = reading.commentList(reading.commentsToAuthor(reading.viewer()), nullptr);
    const size_t total = list.size();
    return json({{"comments", std::move(list)}, {"total_number", total}});
  });
}

ServerReply PlatformService::commentsShow(const RecordedRequest& r, int64_t viewer) {
  return later(viewer, [this, &r](PlatformReading& reading) {
    const StatusShelf::Entry* status = reading.statusById(idOf(r.param("id")));
    if (!status) return error(r, kErrNoSuchStatus, "target weibo does not exist!");
    const std::vector<Json> all = reading.commentsOn(status->id);
    // Newest first, `count` a page from `max_id` on (inclusive); `next_cursor` is the max_id of
    // the page after, 0 when none follows.
    auto [comments, next] = recordPage(all, r);
    Json list = reading.commentList(comments, &all);
    return json({{"comments", list}, {"next_cursor", next}, {"total_number", all.size()}});
  });
}

ServerReply PlatformService::repostTimeline(const RecordedRequest& r, int64_t viewer) {
  return later(viewer, [this, &r](PlatformReading& reading) {
    const StatusShelf::Entry* status = reading.statusById(idOf(r.param("id")));
    if (!status) return error(r, kErrNoSuchStatus, "target weibo does not exist!");
    const std::vector<const StatusShelf::Entry*> reposts = reading.repostsOf(status->id);
    auto [shown, next] = pageFrom(reposts, idOf(r.param("max_id")), size_t(countOf(r)),
                                  [](const StatusShelf::Entry* e) { return e->id; });
    return json({{"reposts", reading.statusList(shown)},
                 {"next_cursor", next},
                 {"total_number", reposts.size()}});
  });
}

ServerReply PlatformService::counts(const RecordedRequest& r, int64_t viewer) {
  return later(viewer, [&r](PlatformReading& reading) {
    Json list = Json::array();
    std::string ids = r.paramOr("ids");
    size_t start = 0;
    while (start <= ids.size() && !ids.empty()) {
      size_t comma = ids.find(',', start);
      int64_t id =
          idOf(ids.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (const StatusShelf::Entry* s = reading.statusById(id))
        list.push_back({{"id", id},
                        {"comments", reading.commentCount(s->id)},
                        {"reposts", reading.repostCount(s->id)}});
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    return json(list);
  });
}

ServerReply PlatformService::friends(const RecordedRequest& r, int64_t viewer) {
  const Json* user = namedUser(r, viewer, "uid", "screen_name");
  if (!user) return error(r, kErrNoSuchUser, "User does not exists!");
  std::vector<int64_t> followed = followedBy(idIn(user));
  size_t cursor = size_t(std::max<int64_t>(0, idOf(r.param("cursor"))));
  size_t count = size_t(countOf(r));
  std::vector<int64_t> shown;
  for (size_t i = cursor; i < followed.size() && shown.size() < count; ++i)
    shown.push_back(followed[i]);
  return later(viewer, [cursor, shown, total = followed.size()](PlatformReading& reading) {
    reading.learnAccounts(shown);
    Json users = Json::array();
    for (int64_t id : shown)
      if (const UserFacts* facts = reading.account(id)) users.push_back(reading.userJson(*facts));
    size_t next = cursor + shown.size();
    return json({{"users", users},
                 {"next_cursor", next < total ? next : 0},
                 {"previous_cursor", cursor},
                 {"total_number", total}});
  });
}

ServerReply PlatformService::userShow(const RecordedRequest& r, int64_t viewer) {
  const Json* user = namedUser(r, viewer, "uid", "screen_name");
  if (!user) return error(r, kErrNoSuchUser, "User does not exists!");
  return later(viewer, [this, &r, id = idIn(user)](PlatformReading& reading) {
    const UserFacts* facts = reading.account(id);
    if (!facts) return error(r, kErrNoSuchUser, "User does not exists!");
    Json out = reading.userJson(*facts);
    // The account's newest status, as the platform shows it with a profile.
    const std::vector<const StatusShelf::Entry*> statuses = reading.statusesOf(id);
    if (!statuses.empty()) out["status"] = reading.statusJson(*statuses.front(), 1);
    return json(out);
  });
}

ServerReply PlatformService::friendshipShow(const RecordedRequest& r, int64_t viewer) {
  const Json* source =
      r.param("source_id") ? userById(idOf(r.param("source_id"))) : userById(viewer);
  const Json* target = namedUser(r, 0, "target_id", "target_screen_name");
  if (!source || !target || target->at("id").get<int64_t>() == 0)
    return error(r, kErrNoSuchUser, "User does not exists!");
  int64_t s = source->at("id").get<int64_t>(), t = target->at("id").get<int64_t>();
  auto side = [&](const Json& u, int64_t self, int64_t other) {
    return Json{{"id", self},
                {"screen_name", u.value("screen_name", "")},
                {"following", friendships_.count({self, other}) > 0},
                {"followed_by", friendships_.count({other, self}) > 0}};
  };
  return json({{"source", side(*source, s, t)}, {"target", side(*target, t, s)}});
}

ServerReply PlatformService::friendshipCreate(const RecordedRequest& r, int64_t viewer) {
  const Json* target = namedUser(r, 0, "uid", "screen_name");
  if (!target) return error(r, kErrNoSuchUser, "User does not exists!");
  int64_t t = target->at("id").get<int64_t>();
  if (friendships_.count({viewer, t})) return error(r, kErrAlreadyFollowing, "already followed");
  if (!keep({{"follow", {viewer, t}}})) return storageRefused(r);
  setFollow(viewer, t, true);
  return json(readingHere(viewer).userJson(factsOf({t}, viewer).at(t)));
}

ServerReply PlatformService::friendshipDestroy(const RecordedRequest& r, int64_t viewer) {
  const Json* target = namedUser(r, 0, "uid", "screen_name");
  if (!target) return error(r, kErrNoSuchUser, "User does not exists!");
  const int64_t t = target->at("id").get<int64_t>();
  if (!friendships_.count({viewer, t})) return error(r, kErrNotFollowing, "not followed");
  if (!keep({{"unfollow", {viewer, t}}})) return storageRefused(r);
  setFollow(viewer, t, false);
  return json(readingHere(viewer).userJson(factsOf({t}, viewer).at(t)));
}

ServerReply PlatformService::statusShow(const RecordedRequest& r, int64_t viewer) {
  return later(viewer, [this, &r](PlatformReading& reading) {
    const StatusShelf::Entry* status = reading.statusById(idOf(r.param("id")));
    if (!status) return error(r, kErrNoSuchStatus, "target weibo does not exist!");
    return json(reading.statusJson(*status));
  });
}

ServerReply PlatformService::statusDestroy(const RecordedRequest& r, int64_t viewer) {
  PlatformReading reading = readingHere(viewer);
  const StatusShelf::Entry* status = reading.statusById(idOf(r.param("id")));
  if (!status) return error(r, kErrNoSuchStatus, "target weibo does not exist!");
  if (status->author != viewer) return error(r, kErrNotAuthor, "you can't delete other's weibo!");
  Json out = reading.statusJson(*status);
  const int64_t id = status->id;
  // A status of the content server's is deleted there, where it is kept, once the lock is let
  // go (deleteThere).
  if (sharedRecords() && status->content) {
    visit_->contentDelete.emplace(viewer, id);
    return json(out);
  }
  if (!keep({{"deleted", id}})) return storageRefused(r);
  markDeleted(id);
  // The content server hears of it once the lock is let go.
  if (visit_ && visit_->records) visit_->forgotten.push_back(id);
  return json(out);
}

ServerReply PlatformService::unreadCount(const RecordedRequest& r, int64_t viewer) {
  int64_t uid = idOf(r.param("uid"));
  if (uid != 0 && uid != viewer) return error(r, kErrAuthFailed, "auth faild!", 403);
  std::map<std::string, int> reset;
  if (auto it = resetCounters_.find(viewer); it != resetCounters_.end()) reset = it->second;
  std::string at = "@" + userById(viewer)->value("screen_name", "");
  std::vector<int64_t> followedList = followedBy(viewer);
  std::set<int64_t> followed(followedList.begin(), followedList.end());
  auto found = followerCount_.find(viewer);
  const int followers = found == followerCount_.end() ? 0 : found->second;
  return later(viewer, [reset, at, followed, followers](PlatformReading& reading) {
    auto counted = [&](const char* type, int n) { return reset.count(type) ? 0 : n; };
    const auto mentionsCount =
        static_cast<int>(reading
                             .liveWhere([&](const StatusShelf::Entry& s) {
                               return s.record->value("text", "").find(at) != std::string::npos;
                             })
                             .size());
    const auto statusCount = static_cast<int>(
        reading.liveWhere([&](const StatusShelf::Entry& s) { return followed.count(s.author) > 0; })
            .size());
    const int commentsCount = static_cast<int>(reading.commentsToAuthor(reading.viewer()).size());
    return json({{"status", counted("status", statusCount)},
                 {"follower", counted("follower", followers)},
                 {"cmt", counted("cmt", commentsCount)},
                 {"dm", 0},
                 {"mention_status", counted("mention_status", mentionsCount)},
                 {"mention_cmt", 0}});
  });
}

ServerReply PlatformService::setCount(const RecordedRequest& r, int64_t viewer) {
  std::string type = r.paramOr("type");
  static const std::set<std::string> known = {"status", "follower",       "cmt",
                                              "dm",     "mention_status", "mention_cmt"};
  if (!known.count(type)) return error(r, kErrMissingParameter, "miss required parameter (type)");
  if (!keep({{"counter_set", {viewer, type}}})) return storageRefused(r);
  resetCounters_[viewer][type] = 1;
  return json({{"result", true}});
}

}  // namespace zept::server
