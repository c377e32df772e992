// The platform's "/2/" methods: timelines, comments, reposts and counts, profiles and
// friendships, deletes and the unread counters, each answered for the token's account.
#include <algorithm>
#include <set>

#include "server/DemoData.h"
#include "server/PlatformReplies.h"
#include "server/PlatformService.h"
#include "server/ServerRequest.h"

namespace zept::server {

ServerReply PlatformService::userTimeline(const RecordedRequest& r, int64_t viewer) {
  const Json* user = namedUser(r, viewer, "uid", "screen_name");
  if (!user) return error(r, kErrNoSuchUser, "User does not exists!");
  return json(page(statusesOf(idIn(user)), r, viewer, false));
}

ServerReply PlatformService::mentions(const RecordedRequest& r, int64_t viewer) {
  std::string at = "@" + userById(viewer)->value("screen_name", "");
  std::vector<const Json*> found;
  for (auto& s : data_["statuses"])
    if (s.value("text", "").find(at) != std::string::npos && isLive(s)) found.push_back(&s);
  return json(page(found, r, viewer, false));
}

ServerReply PlatformService::friendsTimeline(const RecordedRequest& r, int64_t viewer) {
  std::vector<const Json*> found;
  for (auto& s : data_["statuses"]) {
    int64_t author = s.at("user").get<int64_t>();
    if ((author == viewer || friendships_.count({viewer, author})) && isLive(s))
      found.push_back(&s);
  }
  return json(page(found, r, viewer, true));
}

ServerReply PlatformService::commentsToMe(const RecordedRequest& r, int64_t viewer) {
  Json list = Json::array();
  for (const Json& c : commentsToAuthor(viewer)) list.push_back(commentJson(c, viewer));
  return json({{"comments", list}, {"total_number", list.size()}});
}

ServerReply PlatformService::commentsShow(const RecordedRequest& r, int64_t viewer) {
  const Json* status = statusById(idOf(r.param("id")));
  if (!status) return error(r, kErrNoSuchStatus, "target weibo does not exist!");
  const std::vector<Json> all = commentsOn(idIn(status));
  // Newest first, `count` a page from `max_id` on (inclusive); `next_cursor` is the max_id of
  // the page after, 0 when none follows.
  auto [comments, next] = recordPage(all, r);
  Json list = Json::array();
  for (const Json& c : comments) list.push_back(commentJson(c, viewer, &all));
  return json({{"comments", list}, {"next_cursor", next}, {"total_number", all.size()}});
}

ServerReply PlatformService::repostTimeline(const RecordedRequest& r, int64_t viewer) {
  const Json* status = statusById(idOf(r.param("id")));
  if (!status) return error(r, kErrNoSuchStatus, "target weibo does not exist!");
  const std::vector<const Json*> reposts = repostsOf(idIn(status));
  auto [shown, next] = recordPage(reposts, r);
  Json list = Json::array();
  for (auto* s : shown) list.push_back(statusJson(*s, viewer));
  return json({{"reposts", list}, {"next_cursor", next}, {"total_number", reposts.size()}});
}

ServerReply PlatformService::counts(const RecordedRequest& r, int64_t viewer) {
  Json list = Json::array();
  std::string ids = r.paramOr("ids");
  size_t start = 0;
  while (start <= ids.size() && !ids.empty()) {
    size_t comma = ids.find(',', start);
    int64_t id =
        idOf(ids.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (const Json* s = statusById(id))
      list.push_back({{"id", id},
                      {"comments", commentCount(idIn(s))},
                      {"reposts", repostsOf(idIn(s)).size()}});
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return json(list);
}

ServerReply PlatformService::friends(const RecordedRequest& r, int64_t viewer) {
  const Json* user = namedUser(r, viewer, "uid", "screen_name");
  if (!user) return error(r, kErrNoSuchUser, "User does not exists!");
  int64_t id = user->at("id").get<int64_t>();
  std::vector<int64_t> followed;
  for (auto& [a, b] : friendships_)
    if (a == id) followed.push_back(b);
  size_t cursor = size_t(std::max<int64_t>(0, idOf(r.param("cursor"))));
  size_t count = size_t(countOf(r));
  Json users = Json::array();
  for (size_t i = cursor; i < followed.size() && users.size() < count; ++i)
    users.push_back(userJson(*userById(followed[i]), viewer));
  size_t next = cursor + users.size();
  return json({{"users", users},
               {"next_cursor", next < followed.size() ? next : 0},
               {"previous_cursor", cursor},
               {"total_number", followed.size()}});
}

ServerReply PlatformService::userShow(const RecordedRequest& r, int64_t viewer) {
  const Json* user = namedUser(r, viewer, "uid", "screen_name");
  if (!user) return error(r, kErrNoSuchUser, "User does not exists!");
  Json out = userJson(*user, viewer);
  // The account's newest status, as the platform shows it with a profile.
  const std::vector<const Json*> statuses = statusesOf(idIn(user));
  auto newest = std::min_element(statuses.begin(), statuses.end(),
                                 [](const Json* a, const Json* b) { return newerFirst(a, b); });
  if (newest != statuses.end()) out["status"] = statusJson(**newest, viewer, 1);
  return json(out);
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
  friendships_.insert({viewer, t});
  return json(userJson(*target, viewer));
}

ServerReply PlatformService::friendshipDestroy(const RecordedRequest& r, int64_t viewer) {
  const Json* target = namedUser(r, 0, "uid", "screen_name");
  if (!target) return error(r, kErrNoSuchUser, "User does not exists!");
  const int64_t t = target->at("id").get<int64_t>();
  if (!friendships_.count({viewer, t})) return error(r, kErrNotFollowing, "not followed");
  if (!keep({{"unfollow", {viewer, t}}})) return storageRefused(r);
  friendships_.erase({viewer, t});
  return json(userJson(*target, viewer));
}

ServerReply PlatformService::statusShow(const RecordedRequest& r, int64_t viewer) {
  const Json* status = statusById(idOf(r.param("id")));
  if (!status) return error(r, kErrNoSuchStatus, "target weibo does not exist!");
  return json(statusJson(*status, viewer));
}

ServerReply PlatformService::statusDestroy(const RecordedRequest& r, int64_t viewer) {
  const Json* status = statusById(idOf(r.param("id")));
  if (!status) return error(r, kErrNoSuchStatus, "target weibo does not exist!");
  if (status->at("user").get<int64_t>() != viewer)
    return error(r, kErrNotAuthor, "you can't delete other's weibo!");
  Json out = statusJson(*status, viewer);
  // A status of the content server's is deleted there, where it is kept, once the lock is let
  // go (deleteThere).
  if (sharedRecords() && fromContentServer(*status)) {
    visit_->contentDelete.emplace(viewer, idIn(status));
    return json(out);
  }
  if (!keep({{"deleted", idIn(status)}})) return storageRefused(r);
  deletedStatuses_.insert(idIn(status));
  // The content server hears of it once the lock is let go.
  if (visit_ && visit_->records) visit_->forgotten.push_back(idIn(status));
  return json(out);
}

ServerReply PlatformService::unreadCount(const RecordedRequest& r, int64_t viewer) {
  int64_t uid = idOf(r.param("uid"));
  if (uid != 0 && uid != viewer) return error(r, kErrAuthFailed, "auth faild!", 403);
  auto& reset = resetCounters_[viewer];
  auto counted = [&](const char* type, int n) { return reset.count(type) ? 0 : n; };
  std::string at = "@" + userById(viewer)->value("screen_name", "");
  int mentionsCount = 0, commentsCount = 0, statusCount = 0, followers = 0;
  for (auto& s : data_["statuses"]) {
    if (!isLive(s)) continue;
    if (s.value("text", "").find(at) != std::string::npos) ++mentionsCount;
    if (friendships_.count({viewer, s.at("user").get<int64_t>()})) ++statusCount;
  }
  commentsCount = static_cast<int>(commentsToAuthor(viewer).size());
  for (auto& [a, b] : friendships_)
    if (b == viewer) ++followers;
  return json({{"status", counted("status", statusCount)},
               {"follower", counted("follower", followers)},
               {"cmt", counted("cmt", commentsCount)},
               {"dm", 0},
               {"mention_status", counted("mention_status", mentionsCount)},
               {"mention_cmt", 0}});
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
