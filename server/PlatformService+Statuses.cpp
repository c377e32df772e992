// The platform's "/2/" methods: timelines, comments, reposts and counts, profiles and
// friendships, deletes and the unread counters, each answered for the token's account.
#include <algorithm>
#include <set>

#include "server/DemoData.h"
#include "server/PlatformReplies.h"
#include "server/PlatformService.h"
#include "server/ServerRequest.h"

namespace zept::server {

// The reads build their answers once the lock is let go (later()): under it they pick what the
// answer shows from the index, which costs what they pick (a page of an author's statuses, of
// those naming the viewer, of the accounts the viewer follows, a status's reposts) and the
// lists' counts, and look up what the index does not tell (the account a request names, whom
// the viewer follows).

ServerReply PlatformService::userTimeline(const RecordedRequest& r, int64_t viewer) const {
  // namedUser checks "uid" first, then "screen_name", then falls back to the viewer's own account.
  // A "uid" that names no account is refused even when a valid "screen_name" is also given.
  const Json* user = namedUser(r, viewer, "uid", "screen_name");
  if (!user) return error(r, kErrNoSuchUser, "User does not exists!");
  const int64_t author = idIn(user);
  // The total counts every status of the author in the index, not just the page, so it stays the
  // same from page to page.
  const size_t total = index_.countOf(author);
  std::vector<StatusRef> shown =
      index_.newestOf(author, PlatformReading::skippedBy(r), size_t(countOf(r)));
  // later() stores this lambda in the visit and returns an empty reply. answer() replaces that
  // reply with what the lambda builds once mutex_ is released, so the lambda captures the picked
  // page and the count by value rather than reading the index.
  return later(viewer, [shown = std::move(shown), total](PlatformReading& reading) {
    return json({{"statuses", reading.statusList(shown)}, {"total_number", total}});
  });
}

ServerReply PlatformService::mentions(const RecordedRequest& r, int64_t viewer) const {
  const std::string name = userById(viewer)->value("screen_name", "");
  // Mentions are matched on the viewer's screen name as the index records names, and the total
  // covers every status naming it.
  const size_t total = index_.countNaming(name);
  std::vector<StatusRef> shown =
      index_.newestNaming(name, PlatformReading::skippedBy(r), size_t(countOf(r)));
  return later(viewer, [shown = std::move(shown), total](PlatformReading& reading) {
    return json({{"statuses", reading.statusList(shown)}, {"total_number", total}});
  });
}

ServerReply PlatformService::friendsTimeline(const RecordedRequest& r, int64_t viewer) const {
  // followedBy returns the accounts the viewer follows, taken from friendships_ in ascending id
  // order.
  std::vector<int64_t> authors = followedBy(viewer);
  authors.push_back(viewer);
  std::sort(authors.begin(), authors.end());
  // The viewer is added, and sort plus unique removes the duplicate when the viewer follows
  // itself. For example, followed {3,7} with viewer 7 gives {3,7,7}, which becomes {3,7}, so
  // viewer 7's statuses are counted only once in the total.
  authors.erase(std::unique(authors.begin(), authors.end()), authors.end());
  size_t total = 0;
  for (int64_t author : authors) total += index_.countOf(author);
  std::vector<StatusRef> shown =
      index_.newestOfAll(authors, idOf(r.param("max_id")), size_t(countOf(r)));
  return later(viewer, [shown = std::move(shown), total](PlatformReading& reading) {
    return json({{"statuses", reading.statusList(shown)}, {"total_number", total}});
  });
}

// The comments' pages are picked where the comments are kept (the content server's record, or the
// platform's own: PlatformReading), a page at a time.
ServerReply PlatformService::commentsToMe(const RecordedRequest& r, int64_t viewer) const {
  // Newest first, "count" a page, the page numbered "page" (from 1).
  const CommentsWanted wanted{viewer, 0, PlatformReading::skippedBy(r), size_t(countOf(r))};
  // commentsTo picks the page from whichever comment store the reading was given, either the
  // content server's records or ownComments_, after the lock is released.
  return later(viewer, [wanted](PlatformReading& reading) {
    const PlatformReading::Comments page = reading.commentsTo(wanted);
    return json({{"comments", reading.commentList(page.comments)}, {"total_number", page.total}});
  });
}

ServerReply PlatformService::commentsShow(const RecordedRequest& r, int64_t viewer) const {
  // The status is looked up under the lock, so an unknown id is refused before any work is
  // deferred.
  const StatusRef status = index_.find(idOf(r.param("id")));
  if (!status) return error(r, kErrNoSuchStatus, "target weibo does not exist!");
  // Newest first, "count" a page from "max_id" on (inclusive), the page numbered "page" (from 1)
  // of those; "next_cursor" is the max_id of the page after, 0 when none follows.
  const CommentsWanted wanted{status->id, idOf(r.param("max_id")), PlatformReading::skippedBy(r),
                              size_t(countOf(r))};
  return later(viewer, [wanted](PlatformReading& reading) {
    const PlatformReading::Comments page = reading.commentsOn(wanted);
    return json({{"comments", reading.commentList(page.comments, page.answered)},
                 {"next_cursor", page.next},
                 {"total_number", page.total}});
  });
}

ServerReply PlatformService::repostTimeline(const RecordedRequest& r, int64_t viewer) const {
  const StatusRef status = index_.find(idOf(r.param("id")));
  if (!status) return error(r, kErrNoSuchStatus, "target weibo does not exist!");
  // The repost list is copied now under the lock, and paging happens afterwards. r is captured by
  // reference because answer() runs the lambda before it returns, while r still lives.
  return later(viewer, [&r, reposts = index_.repostsOf(status->id)](PlatformReading& reading) {
    // pageFrom cuts the page from "max_id" using each entry's id and also yields the next cursor.
    // total_number is the whole list's size, not the page's.
    auto [shown, next] = pageFrom(reposts, idOf(r.param("max_id")), size_t(countOf(r)),
                                  [](const StatusRef& e) { return e->id; });
    return json({{"reposts", reading.statusList(shown)},
                 {"next_cursor", next},
                 {"total_number", reposts.size()}});
  });
}

ServerReply PlatformService::counts(const RecordedRequest& r, int64_t viewer) const {
  // A page's statuses at most, each read once however often it is named: more is refused before
  // any is looked up.
  std::vector<int64_t> ids;
  // This set holds every distinct id seen so far. ids keeps the distinct ids in the order they
  // first appear.
  std::set<int64_t> named;
  const std::string listed = r.paramOr("ids");
  // The list is split on commas. For example, "5,5,9" yields ids {5,9}. An empty "ids" skips the
  // loop and answers an empty list.
  for (size_t start = 0; start < listed.size();) {
    size_t comma = listed.find(',', start);
    if (comma == std::string::npos) comma = listed.size();
    const int64_t id = idOf(listed.substr(start, comma - start));
    // Only a first occurrence is checked against the limit, so repeating an id never brings the
    // request closer to refusal.
    if (named.insert(id).second) {
      if (ids.size() == size_t(kMostCount))
        return error(r, kErrInvalidParameter,
                     "ids: at most " + std::to_string(kMostCount) + " statuses");
      ids.push_back(id);
    }
    // After the last piece, comma equals listed.size(), so start moves past the end and the loop
    // stops.
    start = comma + 1;
  }
  return later(viewer, [ids](PlatformReading& reading) {
    // All the ids are handed to learn before any is looked up in the loop below.
    reading.learn({}, ids);
    Json list = Json::array();
    for (int64_t id : ids) {
      // An id with no status is left out, so the list can be shorter than ids. The counts are
      // taken under the resolved s->id, while "id" echoes the requested one.
      if (const StatusRef s = reading.statusById(id))
        list.push_back({{"id", id},
                        {"comments", reading.commentCount(s->id)},
                        {"reposts", reading.repostCount(s->id)}});
    }
    return json(list);
  });
}

ServerReply PlatformService::friends(const RecordedRequest& r, int64_t viewer) const {
  const Json* user = namedUser(r, viewer, "uid", "screen_name");
  if (!user) return error(r, kErrNoSuchUser, "User does not exists!");
  std::vector<int64_t> followed = followedBy(idIn(user));
  // The cursor is an offset into the ascending followed list, and a negative value is clamped to
  // 0.
  size_t cursor = size_t(std::max<int64_t>(0, idOf(r.param("cursor"))));
  size_t count = size_t(countOf(r));
  std::vector<int64_t> shown;
  for (size_t i = cursor; i < followed.size() && shown.size() < count; ++i)
    shown.push_back(followed[i]);
  return later(viewer, [cursor, shown, total = followed.size()](PlatformReading& reading) {
    reading.learn({}, {}, shown);
    Json users = Json::array();
    for (int64_t id : shown)
      if (const UserFacts* facts = reading.account(id)) users.push_back(reading.userJson(*facts));
    // With 5 followed, cursor 2 and count 2, the page shows entries 2 and 3, and next is 4, which
    // is below 5, so next_cursor is 4. With cursor 4, one entry is shown, next is 5, and
    // next_cursor is 0. previous_cursor simply echoes the cursor that was given.
    size_t next = cursor + shown.size();
    return json({{"users", users},
                 {"next_cursor", next < total ? next : 0},
                 {"previous_cursor", cursor},
                 {"total_number", total}});
  });
}

ServerReply PlatformService::userShow(const RecordedRequest& r, int64_t viewer) const {
  const Json* user = namedUser(r, viewer, "uid", "screen_name");
  if (!user) return error(r, kErrNoSuchUser, "User does not exists!");
  const int64_t id = idIn(user);
  // The account's newest status, as the platform shows it with a profile.
  std::vector<StatusRef> newest = index_.newestOf(id, 0, 1);
  return later(viewer, [this, &r, id, newest](PlatformReading& reading) {
    reading.learn(newest, {}, {id});
    const UserFacts* facts = reading.account(id);
    // The account is checked again because its facts are gathered after the lock was released.
    if (!facts) return error(r, kErrNoSuchUser, "User does not exists!");
    Json out = reading.userJson(*facts);
    if (!newest.empty()) out["status"] = reading.statusJson(*newest.front(), 1);
    return json(out);
  });
}

ServerReply PlatformService::friendshipShow(const RecordedRequest& r, int64_t viewer) const {
  const Json* source =
      r.param("source_id") ? userById(idOf(r.param("source_id"))) : userById(viewer);
  // The viewer fallback is 0, so with neither target_id nor target_screen_name the lookup is for
  // account 0, and the id check below refuses any account numbered 0.
  const Json* target = namedUser(r, 0, "target_id", "target_screen_name");
  if (!source || !target || target->at("id").get<int64_t>() == 0)
    return error(r, kErrNoSuchUser, "User does not exists!");
  int64_t s = source->at("id").get<int64_t>(), t = target->at("id").get<int64_t>();
  // This runs entirely under the held mutex_, with no deferred build, reading friendships_
  // directly. "following" means self follows other, and "followed_by" means the reverse.
  auto side = [&](const Json& u, int64_t self, int64_t other) REQUIRES(mutex_) {
    return Json{{"id", self},
                {"screen_name", u.value("screen_name", "")},
                {"following", friendships_.count({self, other}) > 0},
                {"followed_by", friendships_.count({other, self}) > 0}};
  };
  return json({{"source", side(*source, s, t)}, {"target", side(*target, t, s)}});
}

ServerReply PlatformService::friendshipCreate(const RecordedRequest& r, int64_t viewer,
                                              locks::MutexLock& held) {
  const Json* target = namedUser(r, 0, "uid", "screen_name");
  if (!target) return error(r, kErrNoSuchUser, "User does not exists!");
  int64_t t = target->at("id").get<int64_t>();
  // A repeated follow is refused before anything is journalled.
  if (friendships_.count({viewer, t})) return error(r, kErrAlreadyFollowing, "already followed");
  // keep() must record the change before memory is touched, so a refused write leaves friendships_
  // and the counts as they were.
  if (!keep(held, {{"follow", {viewer, t}}})) return storageRefused(r);
  setFollow(viewer, t, true);
  return followedAccount(viewer, t);
}

ServerReply PlatformService::friendshipDestroy(const RecordedRequest& r, int64_t viewer,
                                               locks::MutexLock& held) {
  const Json* target = namedUser(r, 0, "uid", "screen_name");
  if (!target) return error(r, kErrNoSuchUser, "User does not exists!");
  const int64_t t = target->at("id").get<int64_t>();
  // Unfollowing an account the viewer does not follow is refused before anything is journalled.
  if (!friendships_.count({viewer, t})) return error(r, kErrNotFollowing, "not followed");
  if (!keep(held, {{"unfollow", {viewer, t}}})) return storageRefused(r);
  setFollow(viewer, t, false);
  return followedAccount(viewer, t);
}

ServerReply PlatformService::followedAccount(int64_t viewer, int64_t account) {
  // As the follow left it.
  PlatformFacts now = factsOf({{}, {account}}, viewer);
  return later(
      viewer,
      [account](PlatformReading& reading) {
        return json(reading.userJson(*reading.account(account)));
      },
      std::move(now));
}

ServerReply PlatformService::statusShow(const RecordedRequest& r, int64_t viewer) const {
  const StatusRef status = index_.find(idOf(r.param("id")));
  if (!status) return error(r, kErrNoSuchStatus, "target weibo does not exist!");
  return later(viewer, [status](PlatformReading& reading) {
    // The status found under the lock is handed over as is, so the build does not look it up
    // again.
    reading.learn({status});
    return json(reading.statusJson(*status));
  });
}

ServerReply PlatformService::statusDestroy(const RecordedRequest& r, int64_t viewer,
                                           locks::MutexLock& held) {
  const StatusRef status = index_.find(idOf(r.param("id")));
  if (!status) return error(r, kErrNoSuchStatus, "target weibo does not exist!");
  if (status->author != viewer) return error(r, kErrNotAuthor, "you can't delete other's weibo!");
  // The answer shows it as it was before it went.
  PlatformFacts before = factsOf({{status->id}, {}}, viewer);
  auto shown = [status](PlatformReading& reading) {
    reading.learn({status});
    return json(reading.statusJson(*status));
  };
  // A status of the content server's is deleted there, where it is kept, once the lock is let
  // go (deleteThere).
  if (recordsShared() && status->content) {
    visit_->contentDelete.emplace(viewer, status->id);
    return later(viewer, shown, std::move(before));
  }
  // The deletion is journalled before markDeleted, so a refused write leaves the status in place.
  if (!keep(held, {{"deleted", status->id}})) return storageRefused(r);
  markDeleted(status->id);
  // The content server hears of it once the lock is let go.
  if (recordsShared()) visit_->forgotten.push_back(status->id);
  return later(viewer, shown, std::move(before));
}

ServerReply PlatformService::unreadCount(const RecordedRequest& r, int64_t viewer) const {
  int64_t uid = idOf(r.param("uid"));
  // A uid of 0 is accepted as the viewer's own; any other uid is refused with 403.
  if (uid != 0 && uid != viewer) return error(r, kErrAuthFailed, "auth faild!", 403);
  std::map<std::string, int> reset;
  if (auto it = resetCounters_.find(viewer); it != resetCounters_.end()) reset = it->second;
  const size_t mentioned = index_.countNaming(userById(viewer)->value("screen_name", ""));
  std::vector<int64_t> followed = followedBy(viewer);
  std::sort(followed.begin(), followed.end());
  followed.erase(std::unique(followed.begin(), followed.end()), followed.end());
  size_t fromFollowed = 0;
  // Unlike the friends timeline, the viewer's own statuses are not added to this count.
  for (int64_t author : followed) fromFollowed += index_.countOf(author);
  auto found = followerCount_.find(viewer);
  const int followers = found == followerCount_.end() ? 0 : found->second;
  return later(
      viewer, [reset, mentionsCount = static_cast<int>(mentioned),
               statusCount = static_cast<int>(fromFollowed), followers](PlatformReading& reading) {
        // Any type set through set_count reads 0 from then on, whatever the current count. "dm"
        // and "mention_cmt" are always 0.
        auto counted = [&](const char* type, int n) { return reset.count(type) ? 0 : n; };
        const int commentsCount = static_cast<int>(reading.commentCountTo(reading.viewer()));
        return json({{"status", counted("status", statusCount)},
                     {"follower", counted("follower", followers)},
                     {"cmt", counted("cmt", commentsCount)},
                     {"dm", 0},
                     {"mention_status", counted("mention_status", mentionsCount)},
                     {"mention_cmt", 0}});
      });
}

ServerReply PlatformService::setCount(const RecordedRequest& r, int64_t viewer,
                                      locks::MutexLock& held) {
  std::string type = r.paramOr("type");
  static const std::set<std::string> known = {"status", "follower",       "cmt",
                                              "dm",     "mention_status", "mention_cmt"};
  // Only the six names above are accepted. Any other value, including an empty one, is answered as
  // a missing parameter.
  if (!known.count(type)) return error(r, kErrMissingParameter, "miss required parameter (type)");
  if (!keep(held, {{"counter_set", {viewer, type}}})) return storageRefused(r);
  // Setting the same type again just rewrites the same entry as 1.
  resetCounters_[viewer][type] = 1;
  return json({{"result", true}});
}

}  // namespace zept::server
