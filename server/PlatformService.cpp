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
  countFriendships();
  for (const char* list : {"statuses", "comments"}) {
    for (auto& record : data_[list])
      if (!record.contains("time"))
        record["time"] = parsePlatformTime(record.value("created_at", ""));
  }
  for (auto& s : std::exchange(data_["statuses"], Json::array())) {
    if (!userById(s.at("user").get<int64_t>()))
      throw std::runtime_error("platform data: status " + s.at("id").dump() + " has no user");
    // Where earlier platforms numbered the posts they published.
    legacyNext_ = std::max(legacyNext_, idIn(s) + 1);
    index_.add(StatusEntry::of(std::move(s)));
  }
  for (auto& c : data_["comments"]) {
    if (!hasStatus(c.at("status").get<int64_t>()) || !userById(c.at("user").get<int64_t>()))
      throw std::runtime_error("platform data: comment " + c.at("id").dump() + " is dangling");
  }
  {
    // The comments are listed to their statuses' authors as they are read in, from the index:
    // under the lock, as any reading of it (nobody else sees the platform yet).
    locks::MutexLock lock(mutex_);
    ownComments_ = std::make_unique<PlatformComments>(
        std::exchange(data_["comments"], Json::array()), [this](int64_t statusId) REQUIRES(mutex_) {
          const StatusRef status = index_.find(statusId);
          return status ? status->author : int64_t{0};
        });
  }
  using S = PlatformService;
  routes_ = {
      {"/2/statuses/user_timeline.json",
       {.handler = &S::userTimeline, .inputs = "uid:account count:count=200 page:page"}},
      {"/2/statuses/mentions.json",
       {.handler = &S::mentions, .inputs = "count:count=200 page:page"}},
      {"/2/statuses/friends_timeline.json",
       {.handler = &S::friendsTimeline, .inputs = "count:count=200 max_id:cursor"}},
      {"/2/comments/to_me.json",
       {.handler = &S::commentsToMe, .inputs = "count:count=200 page:page"}},
      {"/2/comments/show.json",
       {.handler = &S::commentsShow,
        .inputs = "id:status count:count=200 max_id:cursor page:page"}},
      {"/2/statuses/repost_timeline.json",
       {.handler = &S::repostTimeline, .inputs = "id:status count:count=200 max_id:cursor"}},
      {"/2/statuses/count.json", {.handler = &S::counts, .inputs = "ids:statuses=200"}},
      {"/2/friendships/friends.json",
       {.handler = &S::friends, .inputs = "uid:account count:count=200"}},
      {"/2/users/show.json", {.handler = &S::userShow, .inputs = "uid:account"}},
      {"/2/friendships/show.json",
       {.handler = &S::friendshipShow, .inputs = "source_id:account target_id:account"}},
      {"/2/friendships/create.json", {.writer = &S::friendshipCreate, .inputs = "uid:account"}},
      {"/2/friendships/destroy.json", {.writer = &S::friendshipDestroy, .inputs = "uid:account"}},
      {"/2/statuses/show.json", {.handler = &S::statusShow, .inputs = "id:status"}},
      {"/2/statuses/destroy.json", {.writer = &S::statusDestroy, .inputs = "id:status"}},
      {"/2/remind/unread_count.json", {.handler = &S::unreadCount, .inputs = ""}},
      {"/2/remind/set_count.json", {.writer = &S::setCount, .inputs = "type:text=16"}},
  };
}

std::vector<RouteEntry> PlatformService::routeTable() const {
  std::vector<RouteEntry> table;
  for (const auto& [path, route] : routes_)
    table.push_back({route.writer ? "POST" : "GET", path, routeInputs(route.inputs), {}});
  // The sign-in, the token exchange, the registration page and the pictures (readAnswer).
  table.push_back({"GET", "/oauth2/authorize", {}, {}});
  table.push_back({"POST", "/oauth2/access_token", {}, {}});
  table.push_back({"GET", kRegisterPath, {}, {}});
  table.push_back({"GET", "/avatar/{account}.png", {}, {}});
  table.push_back({"GET", "/pic/large/{status}.jpg", {}, {}});
  return table;
}

void PlatformService::setPostedStatuses(
    std::function<std::vector<PostedStatus>(size_t first)> source) {
  locks::MutexLock lock(besideMutex_);
  postedStatuses_ = std::move(source);
}

void PlatformService::shareRecordsWith(ReaderRecords* records) {
  {
    locks::MutexLock lock(besideMutex_);
    records_ = records;
  }
  if (!records) return;
  // The content server counts the platform's own statuses too: it hears of those deleted.
  std::set<int64_t> deleted;
  {
    locks::MutexLock lock(mutex_);
    deleted = deletedStatuses_;
  }
  for (int64_t id : deleted) records->forgetPlatformStatus(id);
}

bool PlatformService::follow(int64_t followerId, int64_t followedId) {
  {
    locks::MutexLock changing(changeMutex_);
    locks::MutexLock lock(mutex_);
    if (followerId == followedId || !userById(followerId) || !userById(followedId)) return true;
    if (friendships_.count({followerId, followedId})) return true;
    if (!keep(lock, {{"follow", {followerId, followedId}}})) return false;
    setFollow(followerId, followedId, true);
  }
  writeStateIfDue();
  return true;
}

void PlatformService::tellAccountsTo(std::function<void(const PlatformAccount&)> listener) {
  {
    locks::MutexLock lock(besideMutex_);
    accountListener_ = listener;
  }
  if (!listener) return;
  // An account registered meanwhile may be told twice, which changes nothing.
  std::vector<PlatformAccount> accounts;
  {
    locks::MutexLock lock(mutex_);
    for (const auto& user : data_["users"]) accounts.push_back(accountOf(user));
  }
  for (const PlatformAccount& account : accounts) listener(account);
}

void PlatformService::whileLocked(const std::function<void()>& f) {
  locks::MutexLock lock(mutex_);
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

void PlatformService::followContentServer(const Visit& visit) {
  // Another request may have taken some of it in meanwhile: a removal taken in late takes off
  // the status it removed, not one posted again under its id since.
  const size_t removedEnd = visit.removedFrom + visit.removed.size();
  for (size_t n = removalsTaken_; n >= visit.removedFrom && n < removedEnd; n = ++removalsTaken_) {
    const RemovedStatus& removed = visit.removed[n - visit.removedFrom];
    publishPosts(visit, removed.posted);
    const StatusRef status = index_.exactly(removed.id);
    if (status && status->content && status->post < int64_t(removed.posted))
      index_.remove(status->id);
  }
  publishPosts(visit, visit.postedFrom + visit.posted.size());
}

void PlatformService::publishPosts(const Visit& visit, size_t end) {
  end = std::min(end, visit.postedFrom + visit.posted.size());
  if (publishedPosts_ < visit.postedFrom) return;
  for (; publishedPosts_ < end; ++publishedPosts_) {
    const PostedStatus& p = visit.posted[publishedPosts_ - visit.postedFrom];
    int64_t author = idOf(p.uid);
    if (!author || !userById(author)) continue;
    // One status, one id: the content server's.
    index_.nameAlso(legacyNext_, p.id);
    legacyOf_[p.id] = legacyNext_++;
    int64_t time = p.time ? p.time : static_cast<int64_t>(std::time(nullptr));
    Json status = contentStatusRecord(p.id, author, time, p.content);
    if (p.repostOf && hasStatus(p.repostOf)) status["retweeted_status"] = p.repostOf;
    if (p.repostParent && p.repostParent != p.repostOf) status["repost_parent"] = p.repostParent;
    photos_.erase(p.id);
    if (!p.pictureFile.empty()) {
      photos_[p.id] = p.pictureFile;
      status["photo"] = true;
    }
    // The content server gives the id of its newest status again once that one is deleted: the
    // new status takes its place.  One deleted here (under an earlier id too) stays deleted.
    if (isDeleted(p.id))
      index_.remove(p.id);
    else
      index_.add(StatusEntry::of(std::move(status), int64_t(publishedPosts_)));
  }
}

void PlatformService::setPictureAddress(std::string address) {
  locks::MutexLock lock(mutex_);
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
  // Only a request that may have kept a change (they all come by POST) writes the whole state
  // again when it is due, so that no read ever waits for the disk, nor for the changes under
  // way before it.
  if (r.method == "POST") writeStateIfDue();
  return reply;
}

ServerReply PlatformService::answer(const RecordedRequest& r) {
  std::string path = lowercaseASCII(r.path);
  // Nothing of a request with a text that is not UTF-8 is kept, nor answered back.
  if (auto refused = refusedText(r, path)) return *refused;
  // These two hash a password, which takes a while: they take the lock around their lookups.
  if (path == kRegisterPath && r.method == "POST") return registerSubmit(r);
  if (path == "/") return siteHomePage();
  if (path == "/oauth2/authorize" && r.method == "POST") return authorizeSubmit(r);
  Visit visit = visitFor(path);
  ServerReply reply = lockedAnswer(r, path, visit);
  if (visit.build) {
    // Built without the lock: the accounts' facts are gathered under it in a visit of their own.
    const int64_t viewer = visit.viewer;
    PlatformReading reading(
        [this, viewer](const FactsWanted& wanted) EXCLUDES(mutex_) {
          locks::MutexLock lock(mutex_);
          return factsOf(wanted, viewer);
        },
        visit.records ? *visit.records : *ownComments_, visit.records != nullptr, viewer,
        visit.pictureAddress, std::move(visit.known));
    reply = visit.build(reading);
  }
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
  locks::MutexLock changing(changeMutex_);
  locks::MutexLock lock(mutex_);
  if (!keep(lock, {{"deleted", id}})) return storageRefused(r);
  markDeleted(id);
  visit.forgotten.push_back(id);
  return shown;
}

PlatformService::Visit PlatformService::visitFor(const std::string& path) {
  Visit visit;
  if (!path.starts_with("/2/") && !path.starts_with("/pic/")) return visit;
  std::function<std::vector<PostedStatus>(size_t)> posted;
  {
    locks::MutexLock lock(besideMutex_);
    visit.records = records_;
    posted = postedStatuses_;
  }
  // Only what is not taken in yet: the removals first, so that the posts read after them hold
  // every post a removal came after.
  visit.removedFrom = removalsTaken_;
  if (visit.records) visit.removed = visit.records->removedFrom(visit.removedFrom);
  visit.postedFrom = publishedPosts_;
  if (posted) visit.posted = posted(visit.postedFrom);
  return visit;
}

ServerReply PlatformService::lockedAnswer(const RecordedRequest& r, const std::string& path,
                                          Visit& visit) {
  auto route = routes_.find(path);
  const bool changes = r.method == "POST" && (path == "/oauth2/access_token" ||
                                              (route != routes_.end() && route->second.writer));
  if (!changes) {
    locks::MutexLock lock(mutex_);
    VisitScope visiting(*this, visit);
    followContentServer(visit);
    return readAnswer(r, path);
  }
  // A request that may keep a change holds the change lock throughout (keep()).
  locks::MutexLock changing(changeMutex_);
  locks::MutexLock lock(mutex_);
  VisitScope visiting(*this, visit);
  followContentServer(visit);
  if (path == "/oauth2/access_token") return accessToken(r, lock);
  int64_t viewer = 0;
  if (auto refused = refusedToken(r, viewer)) return *refused;
  return (this->*(route->second.writer))(r, viewer, lock);
}

ServerReply PlatformService::readAnswer(const RecordedRequest& r, const std::string& path) {
  if (path.rfind("/avatar/", 0) == 0 && path.size() > 12 && path.ends_with(".png")) {
    const Json* user = userById(idOf(path.substr(8, path.size() - 12)));
    if (!user) return error(r, kErrNoSuchUser, "User does not exists!", 404);
    // Drawn once the lock is let go: a drawing takes long.
    return later(0, [this, id = user->at("id").get<int64_t>(),
                     name = user->value("screen_name", "")](PlatformReading&) {
      return pictureReply(pictures_.accountAvatarPNG(id, name), "image/png");
    });
  }
  if (path.rfind("/pic/", 0) == 0 && path.ends_with(".jpg")) {
    size_t slash = path.rfind('/');
    auto photo = photos_.find(idOf(path.substr(slash + 1, path.size() - slash - 5)));
    if (photo == photos_.end() || !hasStatus(photo->first))
      return error(r, kErrNoSuchStatus, "target weibo does not exist!", 404);
    // The photo is served from its file as it was posted, as the content server serves it: read
    // once the lock is let go (it may be large).
    PostedStatus kept;
    kept.pictureFile = photo->second;
    return later(0, [this, &r, kept](PlatformReading&) {
      std::string bytes = kept.pictureBytes();
      if (bytes.empty()) return error(r, kErrNoSuchStatus, "target weibo does not exist!", 404);
      return uploadedPictureReply(std::move(bytes));
    });
  }
  if (path == kRegisterPath) return registerPage(r);
  if (path == "/oauth2/authorize") return authorizePage(r);
  if (path == "/oauth2/access_token")
    return error(r, kErrMissingParameter, "HTTP METHOD is not suported for this request!", 405);
  auto it = routes_.find(path);
  if (it == routes_.end()) return error(r, 10014, "Request api not found!", 404);
  if (it->second.writer)
    return error(r, 10021, "HTTP METHOD is not suported for this request!", 405);
  int64_t viewer = 0;
  if (auto refused = refusedToken(r, viewer)) return *refused;
  return (this->*(it->second.handler))(r, viewer);
}

std::optional<ServerReply> PlatformService::refusedToken(const RecordedRequest& r,
                                                         int64_t& viewer) {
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
  viewer = found->second.userId;
  return std::nullopt;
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
  index_.addName(user.value("screen_name", ""));
  if (std::string login = user.value("login", ""); !login.empty()) {
    loginIndex_.emplace(login, index);
    loginKeyIndex_[accountKey(login)].push_back(index);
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

// The account registered under the login as typed, else the one account whose login is the
// same to accountKey (accounts registered before logins were told apart so may share a key:
// then none of them is meant).
const PlatformService::Json* PlatformService::userByLogin(const std::string& login) const {
  if (login.empty()) return nullptr;
  if (auto it = loginIndex_.find(login); it != loginIndex_.end())
    return &data_["users"][it->second];
  auto same = loginKeyIndex_.find(accountKey(login));
  if (same == loginKeyIndex_.end() || same->second.size() != 1) return nullptr;
  return &data_["users"][same->second.front()];
}

bool PlatformService::hasStatus(int64_t id) const {
  return index_.find(id) != nullptr;
}

bool PlatformService::isDeleted(int64_t id) const {
  if (deletedStatuses_.count(id)) return true;
  auto legacy = legacyOf_.find(id);
  return legacy != legacyOf_.end() && deletedStatuses_.count(legacy->second) > 0;
}

void PlatformService::markDeleted(int64_t id) {
  deletedStatuses_.insert(id);
  // The status of that id, or the published post an earlier platform gave that id, with the
  // platform's own comments on it (the content server hears of it once the lock is let go).
  index_.remove(id);
  ownComments_->forgetPlatformStatus(id);
  if (const StatusRef named = index_.find(id)) {
    index_.remove(named->id);
    ownComments_->forgetPlatformStatus(named->id);
  }
}

void PlatformService::setFollow(int64_t followerId, int64_t followedId, bool follows) {
  const bool changed = follows ? friendships_.insert({followerId, followedId}).second
                               : friendships_.erase({followerId, followedId}) > 0;
  if (!changed) return;
  const int step = follows ? 1 : -1;
  followerCount_[followedId] += step;
  friendCount_[followerId] += step;
}

void PlatformService::countFriendships() {
  followerCount_.clear();
  friendCount_.clear();
  for (const auto& [a, b] : friendships_) {
    ++followerCount_[b];
    ++friendCount_[a];
  }
}

std::vector<int64_t> PlatformService::followedBy(int64_t viewer) const {
  std::vector<int64_t> out;
  for (auto it = friendships_.lower_bound({viewer, INT64_MIN});
       it != friendships_.end() && it->first == viewer; ++it)
    out.push_back(it->second);
  return out;
}

PlatformFacts PlatformService::factsOf(const FactsWanted& wanted, int64_t viewer) const {
  PlatformFacts out;
  std::vector<int64_t> accounts = wanted.accounts;
  auto look = [&](int64_t id) REQUIRES(mutex_) {
    const StatusRef status = index_.find(id);
    out.statuses[id] = status;
    // A status's reposts stay listed under its id once it is gone.
    const int64_t listed = status ? status->id : id;
    out.reposts[listed] = index_.repostCount(listed);
    if (status) accounts.push_back(status->author);
    return status;
  };
  for (int64_t id : wanted.statuses) {
    // With the status it shows.
    if (const StatusRef status = look(id); status && status->shows)
      if (!out.statuses.count(status->shows)) look(status->shows);
  }
  for (int64_t id : accounts)
    if (!out.accounts.count(id)) out.accounts[id] = userFacts(id, viewer);
  return out;
}

std::optional<UserFacts> PlatformService::userFacts(int64_t id, int64_t viewer) const {
  const Json* user = userById(id);
  if (!user) return std::nullopt;
  UserFacts facts;
  facts.user = *user;
  // A registered account's password stays here.
  facts.user.erase("password_hash");
  facts.user.erase("password_salt");
  facts.user.erase("password");
  auto count = [](const std::map<int64_t, int>& counts, int64_t of) {
    auto found = counts.find(of);
    return found == counts.end() ? 0 : found->second;
  };
  facts.followers = count(followerCount_, id);
  facts.friends = count(friendCount_, id);
  facts.statuses = index_.countOf(id);
  facts.following = friendships_.count({viewer, id}) > 0;
  facts.followMe = friendships_.count({id, viewer}) > 0;
  return facts;
}

ServerReply PlatformService::later(int64_t viewer,
                                   std::function<ServerReply(PlatformReading&)> build,
                                   PlatformFacts known) const {
  visit_->build = std::move(build);
  visit_->known = std::move(known);
  visit_->viewer = viewer;
  visit_->pictureAddress = pictureAddress_;
  return {};
}

const PlatformService::Json* PlatformService::namedUser(const RecordedRequest& r, int64_t viewer,
                                                        const char* idKey,
                                                        const char* nameKey) const {
  if (auto id = r.param(idKey)) return userById(idOf(id));
  if (auto name = r.param(nameKey)) return userByName(*name);
  return userById(viewer);
}

}  // namespace zept::server
