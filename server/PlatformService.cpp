// The platform's requests and its records: the routes and the token every "/2/" method needs,
// the accounts, statuses and comments of the demo data and of the content server beside it, and
// the JSON the methods answer them in.
#include "server/PlatformService.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include "server/DemoData.h"
#include "server/PlatformReplies.h"
#include "server/ServerRequest.h"
#include "server/StateJournal.h"
#include "server/UploadedPicture.h"

namespace zept::server {

PlatformService::PlatformService(const std::filesystem::path& dataFile,
                                 const std::filesystem::path& contentDataDir) {
  std::ifstream in(dataFile);
  if (!in) throw std::runtime_error("platform data: cannot read " + dataFile.string());
  try {
    data_ = Json::parse(in);
  } catch (const std::exception& e) {
    throw std::runtime_error("platform data: " + dataFile.string() + ": " + e.what());
  }
  for (const char* key : {"apps", "users", "statuses", "comments", "friendships"}) {
    if (!data_.contains(key) || !data_[key].is_array())
      throw std::runtime_error("platform data: " + dataFile.string() + " has no list " + key);
  }
  for (Json& user : std::exchange(data_["users"], Json::array())) addUser(std::move(user));
  if (!contentDataDir.empty()) addContentAuthors(contentDataDir);
  for (auto& f : data_["friendships"]) {
    int64_t a = f.at(0).get<int64_t>(), b = f.at(1).get<int64_t>();
    if (!userById(a) || !userById(b))
      throw std::runtime_error("platform data: a friendship names an unknown user");
    friendships_.insert({a, b});
  }
  demoFriendships_ = friendships_;
  for (auto& s : data_["statuses"]) {
    if (!userById(s.at("user").get<int64_t>()))
      throw std::runtime_error("platform data: status " + s.at("id").dump() + " has no user");
  }
  for (auto& c : data_["comments"]) {
    if (!statusById(c.at("status").get<int64_t>()) || !userById(c.at("user").get<int64_t>()))
      throw std::runtime_error("platform data: comment " + c.at("id").dump() + " is dangling");
  }
  for (const char* list : {"statuses", "comments"}) {
    for (auto& record : data_[list])
      if (!record.contains("time"))
        record["time"] = parsePlatformTime(record.value("created_at", ""));
  }
  // Where earlier platforms numbered the posts they published.
  for (auto& s : data_["statuses"]) legacyNext_ = std::max(legacyNext_, idIn(s) + 1);
  using S = PlatformService;
  const bool writes = true;
  routes_ = {
      {"/2/statuses/user_timeline.json", {&S::userTimeline}},
      {"/2/statuses/mentions.json", {&S::mentions}},
      {"/2/statuses/friends_timeline.json", {&S::friendsTimeline}},
      {"/2/comments/to_me.json", {&S::commentsToMe}},
      {"/2/comments/show.json", {&S::commentsShow}},
      {"/2/statuses/repost_timeline.json", {&S::repostTimeline}},
      {"/2/statuses/count.json", {&S::counts}},
      {"/2/friendships/friends.json", {&S::friends}},
      {"/2/users/show.json", {&S::userShow}},
      {"/2/friendships/show.json", {&S::friendshipShow}},
      {"/2/friendships/create.json", {&S::friendshipCreate, writes}},
      {"/2/friendships/destroy.json", {&S::friendshipDestroy, writes}},
      {"/2/statuses/show.json", {&S::statusShow}},
      {"/2/statuses/destroy.json", {&S::statusDestroy, writes}},
      {"/2/remind/unread_count.json", {&S::unreadCount}},
      {"/2/remind/set_count.json", {&S::setCount, writes}},
  };
}

void PlatformService::setPostedStatuses(std::function<std::vector<PostedStatus>()> source) {
  std::lock_guard<std::mutex> lock(besideMutex_);
  postedStatuses_ = std::move(source);
}

void PlatformService::shareRecordsWith(ReaderRecords* records) {
  {
    std::lock_guard<std::mutex> lock(besideMutex_);
    records_ = records;
  }
  if (!records) return;
  // The content server counts the platform's own statuses too: it hears of those deleted.
  std::set<int64_t> deleted;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    deleted = deletedStatuses_;
  }
  for (int64_t id : deleted) records->forgetPlatformStatus(id);
}

bool PlatformService::follow(int64_t followerId, int64_t followedId) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (followerId == followedId || !userById(followerId) || !userById(followedId)) return true;
    if (friendships_.count({followerId, followedId})) return true;
    if (!keep({{"follow", {followerId, followedId}}})) return false;
    friendships_.insert({followerId, followedId});
  }
  writeStateIfDue();
  return true;
}

void PlatformService::tellAccountsTo(std::function<void(const PlatformAccount&)> listener) {
  {
    std::lock_guard<std::mutex> lock(besideMutex_);
    accountListener_ = listener;
  }
  if (!listener) return;
  // An account registered meanwhile may be told twice, which changes nothing.
  std::vector<PlatformAccount> accounts;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& user : data_["users"]) accounts.push_back(accountOf(user));
  }
  for (const PlatformAccount& account : accounts) listener(account);
}

void PlatformService::whileLocked(const std::function<void()>& f) {
  std::lock_guard<std::mutex> lock(mutex_);
  f();
}

PlatformAccount PlatformService::accountOf(const Json& user) {
  PlatformAccount account;
  account.id = user.at("id").get<int64_t>();
  account.name = user.value("name", "");
  account.screenName = user.value("screen_name", "");
  account.gender = user.value("gender", "n");
  account.location = user.value("location", "");
  account.description = user.value("description", "");
  account.verified = user.value("verified", false);
  return account;
}

void PlatformService::publishPostedStatuses(const std::vector<PostedStatus>& posted) {
  for (; publishedPosts_ < posted.size(); ++publishedPosts_) {
    const PostedStatus& p = posted[publishedPosts_];
    int64_t author = idOf(p.uid);
    if (!author || !userById(author)) continue;
    // One status, one id: the content server's.
    legacyIds_[legacyNext_] = p.id;
    legacyOf_[p.id] = legacyNext_++;
    int64_t time = p.time ? p.time : static_cast<int64_t>(std::time(nullptr));
    Json status = contentStatusRecord(p.id, author, time, p.content);
    if (p.repostOf && statusById(p.repostOf)) status["retweeted_status"] = p.repostOf;
    if (p.repostParent && p.repostParent != p.repostOf) status["repost_parent"] = p.repostParent;
    photos_.erase(p.id);
    if (!p.pictureFile.empty()) {
      photos_[p.id] = p.pictureFile;
      status["photo"] = true;
    }
    // The content server gives the id of its newest status again once that one is deleted.
    auto& statuses = data_["statuses"];
    for (auto it = statuses.begin(); it != statuses.end(); ++it) {
      if (idIn(*it) == p.id) {
        statuses.erase(it);
        break;
      }
    }
    statuses.push_back(std::move(status));
  }
}

void PlatformService::setPictureAddress(std::string address) {
  std::lock_guard<std::mutex> lock(mutex_);
  pictureAddress_ = std::move(address);
}

std::optional<ServerReply> PlatformService::refusedText(const RecordedRequest& r,
                                                        const std::string& path) {
  // The app asks for the registration page with its way back's title in the platform's old
  // Chinese encoding; the page never shows it.
  bool registration = path == kRegisterPath;
  auto field = registration ? nonUTF8Field(r, {"backTitle"}) : nonUTF8Field(r);
  if (!field) return std::nullopt;
  if (registration && isUTF8(r.paramOr("backURL"))) {
    ServerReply page =
        registerPage(r, *field == "email" ? "请输入正确的邮箱地址" : "请输入有效的文字");
    page.status = 400;
    return page;
  }
  return json({{"error", "parameter (" + *field + ")'s value is not UTF-8"},
               {"error_code", kErrInvalidParameter},
               {"request", isUTF8(r.path) ? r.path : std::string()}},
              400);
}

PlatformService::~PlatformService() = default;

ServerReply PlatformService::handle(const RecordedRequest& r) {
  ServerReply reply = answer(r);
  writeStateIfDue();
  return reply;
}

ServerReply PlatformService::answer(const RecordedRequest& r) {
  std::string path = lowercaseASCII(r.path);
  // Nothing of a request with a text that is not UTF-8 is kept, nor answered back.
  if (auto refused = refusedText(r, path)) return *refused;
  // These two hash a password, which takes a while: they take the lock around their lookups.
  if (path == kRegisterPath && r.method == "POST") return registerSubmit(r);
  if (path == "/oauth2/authorize" && r.method == "POST") return authorizeSubmit(r);
  Visit visit = visitFor(r, path);
  ServerReply reply = lockedAnswer(r, path, visit);
  if (visit.contentDelete) reply = deleteThere(r, visit, std::move(reply));
  for (int64_t id : visit.forgotten) visit.records->forgetPlatformStatus(id);
  return reply;
}

ServerReply PlatformService::deleteThere(const RecordedRequest& r, Visit& visit,
                                         ServerReply shown) {
  const auto [author, id] = *visit.contentDelete;
  switch (visit.records->deleteStatusOf(author, id)) {
    case ReaderRecords::Deletion::Deleted:
      return shown;
    case ReaderRecords::Deletion::NotKept:
      return storageRefused(r);
    case ReaderRecords::Deletion::NotThere:
      break;
  }
  // Not the content server's to delete: the platform deletes it as one of its own.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!keep({{"deleted", id}})) return storageRefused(r);
  deletedStatuses_.insert(id);
  visit.forgotten.push_back(id);
  return shown;
}

PlatformService::Visit PlatformService::visitFor(const RecordedRequest& r,
                                                 const std::string& path) {
  Visit visit;
  if (!path.starts_with("/2/") && !path.starts_with("/pic/")) return visit;
  std::function<std::vector<PostedStatus>()> posted;
  {
    std::lock_guard<std::mutex> lock(besideMutex_);
    visit.records = records_;
    posted = postedStatuses_;
  }
  if (posted) visit.posted = posted();
  if (!visit.records) return visit;
  // The posts are published (which numbers them as earlier platforms did) and whose comments the
  // request lists is looked up under the lock; the record is read outside it.
  RecordsQuery query;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    publishPostedStatuses(visit.posted);
    if (path == "/2/comments/show.json") {
      int64_t id = idOf(r.param("id"));
      if (auto legacy = legacyIds_.find(id); legacy != legacyIds_.end()) id = legacy->second;
      query.commentsOn.push_back(id);
    } else if (path == "/2/comments/to_me.json" || path == "/2/remind/unread_count.json") {
      query.commentsToAuthor = viewerOf(r.paramOr("access_token"));
    }
  }
  visit.view = visit.records->read(query);
  return visit;
}

int64_t PlatformService::viewerOf(const std::string& token) const {
  auto found = tokens_.find(token);
  if (found == tokens_.end() || found->second.state != Token::State::Valid ||
      std::time(nullptr) >= found->second.expiresAt)
    return 0;
  return found->second.userId;
}

ServerReply PlatformService::lockedAnswer(const RecordedRequest& r, const std::string& path,
                                          Visit& visit) {
  std::lock_guard<std::mutex> lock(mutex_);
  VisitScope visiting(*this, visit);
  publishPostedStatuses(visit.posted);
  if (path.rfind("/avatar/", 0) == 0 && path.size() > 12 && path.ends_with(".png")) {
    const Json* user = userById(idOf(path.substr(8, path.size() - 12)));
    if (!user) return error(r, kErrNoSuchUser, "User does not exists!", 404);
    return pictureReply(
        pictures_.accountAvatarPNG(user->at("id").get<int64_t>(), user->value("screen_name", "")),
        "image/png");
  }
  if (path.rfind("/pic/", 0) == 0 && path.ends_with(".jpg")) {
    size_t slash = path.rfind('/');
    auto photo = photos_.find(idOf(path.substr(slash + 1, path.size() - slash - 5)));
    if (photo == photos_.end() || !statusById(photo->first))
      return error(r, kErrNoSuchStatus, "target weibo does not exist!", 404);
    // The photo is served from its file as it was posted, as the content server serves it.
    PostedStatus kept;
    kept.pictureFile = photo->second;
    std::string bytes = kept.pictureBytes();
    if (bytes.empty()) return error(r, kErrNoSuchStatus, "target weibo does not exist!", 404);
    return uploadedPictureReply(std::move(bytes));
  }
  if (path == kRegisterPath) return registerPage(r);
  if (path == "/oauth2/authorize") return authorizePage(r);
  if (path == "/oauth2/access_token") {
    if (r.method != "POST")
      return error(r, kErrMissingParameter, "HTTP METHOD is not suported for this request!", 405);
    return accessToken(r);
  }
  auto it = routes_.find(path);
  if (it == routes_.end()) return error(r, 10014, "Request api not found!", 404);
  if (it->second.writes && r.method != "POST")
    return error(r, 10021, "HTTP METHOD is not suported for this request!", 405);
  auto token = r.param("access_token");
  if (!token || token->empty()) return error(r, kErrAuthFailed, "auth faild!", 403);
  auto found = tokens_.find(*token);
  if (found == tokens_.end() || found->second.state == Token::State::Revoked)
    return error(r, kErrRevokedToken, "invalid_access_token");
  // A token ends when its reply said it would.
  if (found->second.state == Token::State::Valid && std::time(nullptr) >= found->second.expiresAt) {
    // Nothing to keep: a token read back past its time ends the same way.
    found->second.state = Token::State::Expired;
  }
  if (found->second.state == Token::State::Expired)
    return error(r, kErrExpiredToken, "expired_token");
  return (this->*(it->second.handler))(r, found->second.userId);
}

// ---- the content server's authors --------------------------------------------------------------

void PlatformService::addContentAuthors(const std::filesystem::path& contentDataDir) {
  const DemoData demo(contentDataDir, /*withPlatform=*/false);
  std::set<int64_t> known;
  for (const auto& [id, index] : userIndex_) known.insert(id);
  for (const auto& author : demo.users()) {
    int64_t id = author.at("id").get<int64_t>();
    if (!known.insert(id).second) continue;
    Json user = {{"id", id},
                 {"screen_name", author.value("screen_name", "")},
                 {"name", author.value("name", "")},
                 {"gender", author.value("gender", "n")},
                 {"location", author.value("location", "")},
                 {"description", author.value("description", "")},
                 {"verified", author.value("verified", false)},
                 // The readers the demo does not model, counted beside the platform's own.
                 {"followers_base", author.value("followers_count", 0)}};
    addUser(std::move(user));
  }
  std::set<int64_t> statusIds;
  for (auto& s : data_["statuses"]) statusIds.insert(s.at("id").get<int64_t>());
  for (const DemoStatus* s : demo.everyStatus()) {
    // Products are the shop's entries, not the author's posts.
    if (s->product || !known.count(s->userId) || !statusIds.insert(s->id).second) continue;
    Json status = contentStatusRecord(s->id, s->userId, s->time, s->text);
    // A demo repost is a repost on the platform too, so the reposts a status lists are the
    // ones it counts.
    if (s->retweetEid)
      if (const DemoStatus* reposted = demo.findStatus(s->retweetEid))
        status["retweeted_status"] = reposted->id;
    data_["statuses"].push_back(std::move(status));
  }
}

// ---- records ----------------------------------------------------------------------------------

ServerReply PlatformService::error(const RecordedRequest& r, int code, const std::string& message,
                                   int status) const {
  return json({{"error", message}, {"error_code", code}, {"request", r.path}}, status);
}

ServerReply PlatformService::storageRefused(const RecordedRequest& r) const {
  return error(r, kErrSystem, kStorageRefused, 500);
}

void PlatformService::addUser(Json user) {
  auto& users = data_["users"];
  const size_t index = users.size();
  const int64_t id = user.at("id").get<int64_t>();
  if (!userIndex_.emplace(id, index).second)
    throw std::runtime_error("platform data: two accounts are numbered " + std::to_string(id));
  newestUserId_ = std::max(newestUserId_, id);
  nameIndex_.emplace(user.value("screen_name", ""), index);
  if (std::string login = user.value("login", ""); !login.empty()) {
    loginIndex_.emplace(login, index);
    loginKeyIndex_[loginKey(login)].push_back(index);
  }
  users.push_back(std::move(user));
}

const PlatformService::Json* PlatformService::userById(int64_t id) const {
  auto it = userIndex_.find(id);
  return it == userIndex_.end() ? nullptr : &data_["users"][it->second];
}

const PlatformService::Json* PlatformService::userByName(const std::string& screenName) const {
  auto it = nameIndex_.find(screenName);
  return it == nameIndex_.end() ? nullptr : &data_["users"][it->second];
}

// The account registered under the login as typed, else the one account whose login differs
// from it in case alone (accounts registered before logins were told apart so may share a key:
// then none of them is meant).
const PlatformService::Json* PlatformService::userByLogin(const std::string& login) const {
  if (login.empty()) return nullptr;
  if (auto it = loginIndex_.find(login); it != loginIndex_.end())
    return &data_["users"][it->second];
  auto same = loginKeyIndex_.find(loginKey(login));
  if (same == loginKeyIndex_.end() || same->second.size() != 1) return nullptr;
  return &data_["users"][same->second.front()];
}

const PlatformService::Json* PlatformService::statusById(int64_t id) const {
  if (auto legacy = legacyIds_.find(id); legacy != legacyIds_.end()) id = legacy->second;
  for (auto& s : data_["statuses"])
    if (idIn(s) == id) return isLive(s) ? &s : nullptr;
  return nullptr;
}

bool PlatformService::isDeleted(int64_t id) const {
  if (deletedStatuses_.count(id)) return true;
  auto legacy = legacyOf_.find(id);
  return legacy != legacyOf_.end() && deletedStatuses_.count(legacy->second) > 0;
}

bool PlatformService::isLive(const Json& status) const {
  int64_t id = idIn(status);
  if (isDeleted(id)) return false;
  const RecordsView* shared = sharedRecords();
  return !shared || !fromContentServer(status) || shared->holds(id);
}

std::vector<PlatformService::Json> PlatformService::commentsOn(int64_t statusId) const {
  std::vector<Json> out;
  if (const RecordsView* shared = sharedRecords()) {
    for (const RecordedComment& c : shared->commentsOnStatus(statusId)) {
      Json comment = {{"id", c.id},       {"status", c.statusId},
                      {"user", c.userId}, {"created_at", formatPlatformTime(c.time)},
                      {"time", c.time},   {"text", c.text}};
      if (c.replyTo) comment["reply_to"] = c.replyTo;
      out.push_back(std::move(comment));
    }
    return out;
  }
  for (auto& c : data_["comments"])
    if (c.at("status").get<int64_t>() == statusId) out.push_back(c);
  std::sort(out.begin(), out.end(), [](const Json& a, const Json& b) { return newerFirst(a, b); });
  return out;
}

int PlatformService::commentCount(int64_t statusId) const {
  if (const RecordsView* shared = sharedRecords()) return shared->commentCount(statusId);
  int n = 0;
  for (auto& c : data_["comments"]) n += c.at("status").get<int64_t>() == statusId;
  return n;
}

std::vector<PlatformService::Json> PlatformService::commentsToAuthor(int64_t authorId) const {
  std::vector<int64_t> statuses;
  if (const RecordsView* shared = sharedRecords()) {
    for (const RecordedComment& c : shared->commentsToAuthor) statuses.push_back(c.statusId);
  } else {
    for (auto& c : data_["comments"]) statuses.push_back(c.at("status").get<int64_t>());
  }
  std::sort(statuses.begin(), statuses.end());
  statuses.erase(std::unique(statuses.begin(), statuses.end()), statuses.end());
  std::vector<Json> out;
  for (int64_t id : statuses) {
    const Json* status = statusById(id);
    if (!status || status->at("user").get<int64_t>() != authorId) continue;
    for (Json& c : commentsOn(id))
      if (c.at("user").get<int64_t>() != authorId) out.push_back(std::move(c));
  }
  std::sort(out.begin(), out.end(), [](const Json& a, const Json& b) { return newerFirst(a, b); });
  return out;
}

std::vector<const PlatformService::Json*> PlatformService::statusesOf(int64_t authorId) const {
  std::vector<const Json*> out;
  for (auto& s : data_["statuses"])
    if (s.at("user").get<int64_t>() == authorId && isLive(s)) out.push_back(&s);
  return out;
}

std::vector<const PlatformService::Json*> PlatformService::repostsOf(int64_t statusId) const {
  std::vector<const Json*> out;
  for (auto& s : data_["statuses"]) {
    if ((s.value("retweeted_status", int64_t{0}) == statusId ||
         s.value("repost_parent", int64_t{0}) == statusId) &&
        isLive(s))
      out.push_back(&s);
  }
  std::sort(out.begin(), out.end(), [](const Json* a, const Json* b) { return newerFirst(a, b); });
  return out;
}

const PlatformService::Json* PlatformService::namedUser(const RecordedRequest& r, int64_t viewer,
                                                        const char* idKey,
                                                        const char* nameKey) const {
  if (auto id = r.param(idKey)) return userById(idOf(id));
  if (auto name = r.param(nameKey)) return userByName(*name);
  return userById(viewer);
}

PlatformService::Json PlatformService::userJson(const Json& user, int64_t viewer) const {
  int64_t id = user.at("id").get<int64_t>();
  int followers = user.value("followers_base", 0), friends = 0;
  for (auto& [a, b] : friendships_) {
    if (b == id) ++followers;
    if (a == id) ++friends;
  }
  return {{"id", id},
          {"idstr", std::to_string(id)},
          {"screen_name", user.value("screen_name", "")},
          {"name", user.value("name", "")},
          {"location", user.value("location", "")},
          {"description", user.value("description", "")},
          {"gender", user.value("gender", "n")},
          {"profile_image_url", pictureAddress_ + "/avatar/" + std::to_string(id) + ".png"},
          {"followers_count", followers},
          {"friends_count", friends},
          {"statuses_count", statusesOf(id).size()},
          {"favourites_count", sharedRecords() ? sharedRecords()->favouriteCount(id) : 0},
          {"following", friendships_.count({viewer, id}) > 0},
          {"follow_me", friendships_.count({id, viewer}) > 0},
          {"verified", user.value("verified", false)}};
}

PlatformService::Json PlatformService::statusJson(const Json& status, int64_t viewer,
                                                  int depth) const {
  int64_t id = status.at("id").get<int64_t>();
  Json out = {{"created_at", status.value("created_at", "")},
              {"id", id},
              {"idstr", std::to_string(id)},
              {"mid", std::to_string(id)},
              {"text", status.value("text", "")},
              {"source", "zept"},
              {"reposts_count", repostsOf(id).size()},
              {"comments_count", commentCount(id)}};
  if (const RecordsView* shared = sharedRecords()) {
    // What readers did through the content server: its likes and the viewer's favourites.
    out["likes_count"] = shared->likeCount(id);
    out["favorited"] = shared->isFavourite(viewer, id);
  }
  if (status.value("photo", false)) {
    std::string pic = pictureAddress_ + "/pic/";
    out["thumbnail_pic"] = pic + "thumbnail/" + std::to_string(id) + ".jpg";
    out["bmiddle_pic"] = pic + "bmiddle/" + std::to_string(id) + ".jpg";
    out["original_pic"] = pic + "large/" + std::to_string(id) + ".jpg";
  }
  if (const Json* user = userById(status.at("user").get<int64_t>()))
    out["user"] = userJson(*user, viewer);
  if (depth == 0 && status.contains("retweeted_status")) {
    if (const Json* original = statusById(status["retweeted_status"].get<int64_t>()))
      out["retweeted_status"] = statusJson(*original, viewer, depth + 1);
  }
  return out;
}

PlatformService::Json PlatformService::commentJson(const Json& comment, int64_t viewer,
                                                   const std::vector<Json>* sameStatus) const {
  Json out = {{"created_at", comment.value("created_at", "")},
              {"id", comment.at("id").get<int64_t>()},
              {"idstr", std::to_string(comment.at("id").get<int64_t>())},
              {"text", comment.value("text", "")},
              {"source", "zept"}};
  if (const Json* user = userById(comment.at("user").get<int64_t>()))
    out["user"] = userJson(*user, viewer);
  if (const Json* status = statusById(comment.at("status").get<int64_t>()))
    out["status"] = statusJson(*status, viewer, 1);
  if (int64_t answered = comment.value("reply_to", int64_t{0}); answered && sameStatus) {
    for (const Json& c : *sameStatus)
      if (idIn(c) == answered) out["reply_comment"] = commentJson(c, viewer);
  }
  return out;
}

PlatformService::Json PlatformService::page(std::vector<const Json*> statuses,
                                            const RecordedRequest& r, int64_t viewer,
                                            bool byMaxId) const {
  std::sort(statuses.begin(), statuses.end(),
            [](const Json* a, const Json* b) { return newerFirst(a, b); });
  size_t total = statuses.size();
  const size_t count = size_t(countOf(r));
  if (byMaxId) {
    statuses = recordPage(statuses, r).first;
  } else {
    int64_t pageNumber = std::max<int64_t>(1, idOf(r.param("page")));
    size_t skip = std::min<size_t>(statuses.size(), size_t(pageNumber - 1) * count);
    statuses.erase(statuses.begin(), statuses.begin() + long(skip));
    if (statuses.size() > count) statuses.resize(count);
  }
  Json list = Json::array();
  for (auto* s : statuses) list.push_back(statusJson(*s, viewer));
  return {{"statuses", list}, {"total_number", total}};
}

}  // namespace zept::server
