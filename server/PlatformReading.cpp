#include "server/PlatformReading.h"

#include <algorithm>
#include <utility>

#include "server/PlatformReplies.h"
#include "server/ServiceReplies.h"

namespace zept::server {

std::shared_ptr<const StatusShelf> StatusShelf::make(
    const std::map<int64_t, std::shared_ptr<const Json>>& statuses,
    const std::set<int64_t>& deleted, const std::map<int64_t, int64_t>& legacyOf,
    std::shared_ptr<const Json> comments) {
  auto shelf = std::make_shared<StatusShelf>();
  shelf->entries.reserve(statuses.size());
  for (const auto& [id, record] : statuses) {
    const auto legacy = legacyOf.find(id);
    const bool gone =
        deleted.count(id) > 0 || (legacy != legacyOf.end() && deleted.count(legacy->second) > 0);
    shelf->entries.push_back({record, id, record->at("user").get<int64_t>(),
                              record->value("time", int64_t{0}), record->value("content", false),
                              gone});
  }
  std::sort(shelf->entries.begin(), shelf->entries.end(), [](const Entry& a, const Entry& b) {
    return a.time != b.time ? a.time > b.time : a.id > b.id;
  });
  shelf->byId.reserve(shelf->entries.size() + legacyOf.size());
  for (size_t i = 0; i < shelf->entries.size(); ++i) {
    const Entry& e = shelf->entries[i];
    shelf->byId.emplace(e.id, i);
    shelf->byAuthor[e.author].push_back(i);
    const int64_t shown = e.record->value("retweeted_status", int64_t{0});
    const int64_t parent = e.record->value("repost_parent", int64_t{0});
    if (shown) shelf->reposts[shown].push_back(i);
    if (parent && parent != shown) shelf->reposts[parent].push_back(i);
  }
  // An earlier id names the post it was given to.
  for (const auto& [id, legacy] : legacyOf) {
    if (auto it = shelf->byId.find(id); it != shelf->byId.end())
      shelf->byId.insert_or_assign(legacy, it->second);
  }
  shelf->comments = comments ? std::move(comments) : std::make_shared<const Json>(Json::array());
  return shelf;
}

PlatformReading::PlatformReading(std::shared_ptr<const StatusShelf> shelf, const RecordsView* view,
                                 int64_t viewer, std::string pictureAddress, FactsOf facts)
    : shelf_(std::move(shelf)),
      view_(view),
      viewer_(viewer),
      pictureAddress_(std::move(pictureAddress)),
      facts_(std::move(facts)) {}

const PlatformReading::Entry* PlatformReading::statusById(int64_t id) const {
  auto found = shelf_->byId.find(id);
  if (found == shelf_->byId.end()) return nullptr;
  const Entry& status = shelf_->entries[found->second];
  return isLive(status) ? &status : nullptr;
}

bool PlatformReading::isLive(const Entry& status) const {
  if (status.deleted) return false;
  return !view_ || !status.content || view_->holds(status.id);
}

const std::vector<const PlatformReading::Entry*>& PlatformReading::statusesOf(
    int64_t authorId) const {
  auto [kept, made] = statusesOf_.try_emplace(authorId);
  if (!made) return kept->second;
  auto found = shelf_->byAuthor.find(authorId);
  if (found == shelf_->byAuthor.end()) return kept->second;
  for (size_t i : found->second)
    if (isLive(shelf_->entries[i])) kept->second.push_back(&shelf_->entries[i]);
  return kept->second;
}

std::vector<const PlatformReading::Entry*> PlatformReading::liveWhere(
    const std::function<bool(const Entry&)>& keep) const {
  std::vector<const Entry*> out;
  for (const Entry& e : shelf_->entries)
    if (keep(e) && isLive(e)) out.push_back(&e);
  return out;
}

std::vector<const PlatformReading::Entry*> PlatformReading::repostsOf(int64_t statusId) const {
  std::vector<const Entry*> out;
  auto found = shelf_->reposts.find(statusId);
  if (found == shelf_->reposts.end()) return out;
  for (size_t i : found->second)
    if (isLive(shelf_->entries[i])) out.push_back(&shelf_->entries[i]);
  return out;
}

size_t PlatformReading::repostCount(int64_t statusId) {
  auto [it, made] = repostCounts_.try_emplace(statusId, 0);
  if (made) it->second = repostsOf(statusId).size();
  return it->second;
}

size_t PlatformReading::statusCount(int64_t authorId) {
  return statusesOf(authorId).size();
}

std::vector<PlatformReading::Json> PlatformReading::commentsOn(int64_t statusId) const {
  std::vector<Json> out;
  if (view_) {
    for (const RecordedComment& c : view_->commentsOnStatus(statusId)) {
      Json comment = {{"id", c.id},       {"status", c.statusId},
                      {"user", c.userId}, {"created_at", formatPlatformTime(c.time)},
                      {"time", c.time},   {"text", c.text}};
      if (c.replyTo) comment["reply_to"] = c.replyTo;
      out.push_back(std::move(comment));
    }
    return out;
  }
  for (const Json& c : *shelf_->comments)
    if (c.at("status").get<int64_t>() == statusId) out.push_back(c);
  std::sort(out.begin(), out.end(), [](const Json& a, const Json& b) { return newerFirst(a, b); });
  return out;
}

int PlatformReading::commentCount(int64_t statusId) const {
  if (view_) return view_->commentCount(statusId);
  int n = 0;
  for (const Json& c : *shelf_->comments) n += c.at("status").get<int64_t>() == statusId;
  return n;
}

std::vector<PlatformReading::Json> PlatformReading::commentsToAuthor(int64_t authorId) const {
  std::vector<int64_t> statuses;
  if (view_) {
    for (const RecordedComment& c : view_->commentsToAuthor) statuses.push_back(c.statusId);
  } else {
    for (const Json& c : *shelf_->comments) statuses.push_back(c.at("status").get<int64_t>());
  }
  std::sort(statuses.begin(), statuses.end());
  statuses.erase(std::unique(statuses.begin(), statuses.end()), statuses.end());
  std::vector<Json> out;
  for (int64_t id : statuses) {
    const Entry* status = statusById(id);
    if (!status || status->author != authorId) continue;
    for (Json& c : commentsOn(id))
      if (c.at("user").get<int64_t>() != authorId) out.push_back(std::move(c));
  }
  std::sort(out.begin(), out.end(), [](const Json& a, const Json& b) { return newerFirst(a, b); });
  return out;
}

void PlatformReading::learnAccounts(const std::vector<int64_t>& ids) {
  std::vector<int64_t> wanted;
  for (int64_t id : ids)
    if (!accounts_.count(id)) wanted.push_back(id);
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  if (wanted.empty()) return;
  std::map<int64_t, UserFacts> found = facts_(wanted);
  for (int64_t id : wanted) {
    auto it = found.find(id);
    accounts_[id] = it == found.end() ? std::nullopt : std::optional(std::move(it->second));
  }
}

const UserFacts* PlatformReading::account(int64_t id) {
  learnAccounts({id});
  auto& facts = accounts_[id];
  return facts ? &*facts : nullptr;
}

PlatformReading::Json PlatformReading::userJson(const UserFacts& facts) {
  const Json& user = facts.user;
  const int64_t id = user.at("id").get<int64_t>();
  return {{"id", id},
          {"idstr", std::to_string(id)},
          {"screen_name", user.value("screen_name", "")},
          {"name", user.value("name", "")},
          {"location", user.value("location", "")},
          {"description", user.value("description", "")},
          {"gender", user.value("gender", "n")},
          {"profile_image_url", pictureAddress_ + "/avatar/" + std::to_string(id) + ".png"},
          {"followers_count", user.value("followers_base", 0) + facts.followers},
          {"friends_count", facts.friends},
          {"statuses_count", statusCount(id)},
          {"favourites_count", view_ ? view_->favouriteCount(id) : 0},
          {"following", facts.following},
          {"follow_me", facts.followMe},
          {"verified", user.value("verified", false)}};
}

void PlatformReading::accountsOf(const Entry& status, std::vector<int64_t>& ids) const {
  ids.push_back(status.author);
  if (int64_t original = status.record->value("retweeted_status", int64_t{0}))
    if (const Entry* shown = statusById(original)) ids.push_back(shown->author);
}

PlatformReading::Json PlatformReading::statusJson(const Entry& status, int depth) {
  const Json& record = *status.record;
  const int64_t id = status.id;
  Json out = {{"created_at", record.value("created_at", "")},
              {"id", id},
              {"idstr", std::to_string(id)},
              {"mid", std::to_string(id)},
              {"text", record.value("text", "")},
              {"source", "zept"},
              {"reposts_count", repostCount(id)},
              {"comments_count", commentCount(id)}};
  if (view_) {
    // What readers did through the content server: its likes and the viewer's favourites.
    out["likes_count"] = view_->likeCount(id);
    out["favorited"] = view_->isFavourite(viewer_, id);
  }
  if (record.value("photo", false)) {
    std::string pic = pictureAddress_ + "/pic/";
    out["thumbnail_pic"] = pic + "thumbnail/" + std::to_string(id) + ".jpg";
    out["bmiddle_pic"] = pic + "bmiddle/" + std::to_string(id) + ".jpg";
    out["original_pic"] = pic + "large/" + std::to_string(id) + ".jpg";
  }
  if (const UserFacts* user = account(status.author)) out["user"] = userJson(*user);
  if (depth == 0 && record.contains("retweeted_status")) {
    if (const Entry* original = statusById(record["retweeted_status"].get<int64_t>()))
      out["retweeted_status"] = statusJson(*original, depth + 1);
  }
  return out;
}

PlatformReading::Json PlatformReading::commentJson(const Json& comment,
                                                   const std::vector<Json>* sameStatus) {
  Json out = {{"created_at", comment.value("created_at", "")},
              {"id", comment.at("id").get<int64_t>()},
              {"idstr", std::to_string(comment.at("id").get<int64_t>())},
              {"text", comment.value("text", "")},
              {"source", "zept"}};
  if (const UserFacts* user = account(comment.at("user").get<int64_t>()))
    out["user"] = userJson(*user);
  if (const Entry* status = statusById(comment.at("status").get<int64_t>()))
    out["status"] = statusJson(*status, 1);
  if (int64_t answered = comment.value("reply_to", int64_t{0}); answered && sameStatus) {
    for (const Json& c : *sameStatus)
      if (idIn(c) == answered) out["reply_comment"] = commentJson(c);
  }
  return out;
}

PlatformReading::Json PlatformReading::statusList(const std::vector<const Entry*>& statuses) {
  std::vector<int64_t> ids;
  for (const Entry* s : statuses) accountsOf(*s, ids);
  learnAccounts(ids);
  Json list = Json::array();
  for (const Entry* s : statuses) list.push_back(statusJson(*s));
  return list;
}

PlatformReading::Json PlatformReading::commentList(const std::vector<Json>& comments,
                                                   const std::vector<Json>* sameStatus) {
  std::vector<int64_t> ids;
  for (const Json& c : comments) {
    ids.push_back(c.at("user").get<int64_t>());
    if (const Entry* status = statusById(c.at("status").get<int64_t>()))
      ids.push_back(status->author);
    if (int64_t answered = c.value("reply_to", int64_t{0}); answered && sameStatus) {
      for (const Json& other : *sameStatus)
        if (idIn(other) == answered) ids.push_back(other.at("user").get<int64_t>());
    }
  }
  learnAccounts(ids);
  Json list = Json::array();
  for (const Json& c : comments) list.push_back(commentJson(c, sameStatus));
  return list;
}

PlatformReading::Json PlatformReading::page(const std::vector<const Entry*>& statuses,
                                            const RecordedRequest& r, bool byMaxId) {
  const size_t total = statuses.size();
  const size_t count = size_t(countOf(r));
  std::vector<const Entry*> shown;
  if (byMaxId) {
    shown = pageFrom(statuses, idOf(r.param("max_id")), count, [](const Entry* e) {
              return e->id;
            }).first;
  } else {
    int64_t pageNumber = std::max<int64_t>(1, idOf(r.param("page")));
    const size_t before = size_t(pageNumber - 1);
    const size_t skip = before > total / count ? total : std::min(total, before * count);
    shown.assign(statuses.begin() + long(skip),
                 statuses.begin() + long(std::min(total, skip + count)));
  }
  return {{"statuses", statusList(shown)}, {"total_number", total}};
}

}  // namespace zept::server
