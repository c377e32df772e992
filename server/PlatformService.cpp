#include "server/PlatformService.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>

#include "server/DemoData.h"
#include "server/ServerRequest.h"
#include "server/ServiceReplies.h"

namespace zept::server {

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

// The look of the platform's sign-in and registration pages, as a phone shows them.
constexpr const char* kSignInPageHead =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
    "<style>"
    "body { margin: 0; background: #eef1f5; color: #333; font-size: 15px; }"
    ".bar { background: #e8541e; color: #fff; font-size: 18px; font-weight: bold;"
    " padding: 10px 16px; }"
    ".card { background: #fff; margin: 14px 12px; padding: 6px 16px 14px;"
    " border: 1px solid #d8dde3; border-radius: 6px; }"
    "h1 { font-size: 18px; margin: 10px 0 6px; }"
    ".hint { color: #888; font-size: 13px; margin: 0 0 12px; }"
    ".error { color: #d02020; font-size: 14px; margin: 8px 0; }"
    "label { display: block; color: #666; font-size: 13px; margin: 10px 0 4px; }"
    "input[type=text], input[type=password], input[type=email] { width: 100%; height: 36px; }"
    "button, input[type=submit] { display: block; width: 100%; height: 40px; margin-top: 18px;"
    " box-sizing: border-box; }"
    ".links { text-align: center; font-size: 14px; margin: 14px 0 0; }"
    "a { color: #2a6fb0; text-decoration: none; }"
    "</style>";
constexpr int kDefaultCount = 20;
// The platform's profile pictures are 50 pixels square.
constexpr int kMostCount = 200;
// The platform's own error codes.
constexpr int kErrAuthFailed = 21301;
constexpr int kErrInvalidClient = 21324;
constexpr int kErrInvalidGrant = 21325;
constexpr int kErrExpiredToken = 21327;
constexpr int kErrRedirectMismatch = 21322;
constexpr int kErrRevokedToken = 21332;
constexpr int kErrUserCancelled = 21330;
constexpr int kErrSystem = 10001;
constexpr int kErrMissingParameter = 10016;
constexpr int kErrInvalidParameter = 10017;
constexpr int kErrNoSuchUser = 20003;
constexpr int kErrNoSuchStatus = 20101;
constexpr int kErrNotAuthor = 20112;
constexpr int kErrAlreadyFollowing = 20506;
constexpr int kErrNotFollowing = 20522;

// A decimal id; 0 when the text is none.
int64_t idOf(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  try {
    size_t used = 0;
    long long v = std::stoll(*text, &used);
    return used == text->size() ? v : 0;
  } catch (...) {
    return 0;
  }
}

int countOf(const RecordedRequest& r) {
  int64_t n = idOf(r.param("count"));
  if (n <= 0) return kDefaultCount;
  return static_cast<int>(std::min<int64_t>(n, kMostCount));
}

constexpr int kPasswordHashRounds = 20000;

std::string hexOf(const unsigned char* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// A registered account's password as it is kept: PBKDF2-HMAC-SHA256 over the salt, in hex.
std::string passwordHash(const std::string& password, const std::string& salt) {
  unsigned char out[32];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), kPasswordHashRounds, EVP_sha256(),
                        sizeof out, out) != 1)
    return {};
  return hexOf(out, sizeof out);
}

// Whether the password is the account's: the demo accounts' are in the data as typed, those
// registered here as a salted hash.
bool passwordMatches(const nlohmann::json& user, const std::string& given) {
  if (user.contains("password")) return user.value("password", "") == given;
  std::string kept = user.value("password_hash", "");
  std::string hash = passwordHash(given, user.value("password_salt", ""));
  return !kept.empty() && hash.size() == kept.size() &&
         CRYPTO_memcmp(hash.data(), kept.data(), kept.size()) == 0;
}

const char* stateName(int state) {
  static const char* names[] = {"valid", "revoked", "expired"};
  return names[state];
}

ServerReply json(const nlohmann::json& body, int status = 200) {
  ServerReply reply;
  reply.status = status;
  reply.contentType = kJson;
  reply.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return reply;
}

int64_t idIn(const nlohmann::json& record) {
  return record.at("id").get<int64_t>();
}
int64_t idIn(const nlohmann::json* record) {
  return idIn(*record);
}

// Lists go newest first by time, then by id: the content server's status and comment ids are
// of another series than the platform's own, so an id alone does not tell which is newer.
bool newerFirst(const nlohmann::json& a, const nlohmann::json& b) {
  int64_t ta = a.value("time", int64_t{0}), tb = b.value("time", int64_t{0});
  return ta != tb ? ta > tb : idIn(a) > idIn(b);
}
bool newerFirst(const nlohmann::json* a, const nlohmann::json* b) {
  return newerFirst(*a, *b);
}

// A status of the content server's as the platform keeps it.
nlohmann::json contentStatusRecord(int64_t id, int64_t author, int64_t time,
                                   const std::string& text) {
  return {{"id", id},     {"user", author}, {"created_at", formatPlatformTime(time)},
          {"time", time}, {"text", text},   {"content", true}};
}

// A page of a newest-first list of records by "max_id" (pageFrom).
template <typename Entry>
std::pair<std::vector<Entry>, int64_t> recordPage(const std::vector<Entry>& all,
                                                  const RecordedRequest& r) {
  return pageFrom(all, idOf(r.param("max_id")), size_t(countOf(r)),
                  [](const Entry& e) { return idIn(e); });
}

// What an account may be registered with: an address as long as mail allows, a password of a
// sensible length, neither with control characters.
constexpr size_t kLongestLogin = 254;
constexpr size_t kLongestPassword = 128;

bool hasControlCharacters(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Wrong passwords one account takes before each further one waits: one second after the fifth
// in a row, doubling with each, a minute at most; the right password then works as before.
constexpr int kFreeFailures = 5;
constexpr int kLongestWaitSeconds = 60;

std::chrono::seconds waitAfter(int failures) {
  int over = failures - kFreeFailures;
  if (over < 0) return std::chrono::seconds(0);
  return std::chrono::seconds(over >= 6 ? kLongestWaitSeconds
                                        : std::min(kLongestWaitSeconds, 1 << over));
}

constexpr const char* kRegisterPath = "/prog/wapsite/sso/register.php";

// Where the registration pages lead back to: the address the app gave when it is a web address
// (a "javascript:" one would run in the page), else the site's root.
constexpr size_t kLongestBackAddress = 2048;

std::string backAddressOf(const RecordedRequest& r) {
  std::string back = r.paramOr("backURL");
  std::string scheme = lowercaseASCII(back.substr(0, 8));
  bool web = scheme.starts_with("http://") || scheme.starts_with("https://");
  if (!web || back.size() > kLongestBackAddress || hasControlCharacters(back) || !isUTF8(back))
    return "/";
  return back;
}

}  // namespace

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
  std::lock_guard<std::mutex> lock(mutex_);
  postedStatuses_ = std::move(source);
}

void PlatformService::shareRecordsWith(ReaderRecords* records) {
  std::lock_guard<std::mutex> lock(mutex_);
  records_ = records;
  // The content server counts the platform's own statuses too: it hears of those deleted.
  if (records_) {
    for (int64_t id : deletedStatuses_) records_->forgetPlatformStatus(id);
  }
}

void PlatformService::follow(int64_t followerId, int64_t followedId) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (followerId == followedId || !userById(followerId) || !userById(followedId)) return;
  if (friendships_.insert({followerId, followedId}).second) keepState();
}

void PlatformService::tellAccountsTo(std::function<void(const PlatformAccount&)> listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  accountListener_ = std::move(listener);
  if (!accountListener_) return;
  for (const auto& user : data_["users"]) accountListener_(accountOf(user));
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

void PlatformService::publishPostedStatuses() {
  if (!postedStatuses_) return;
  const std::vector<PostedStatus> posted = postedStatuses_();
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

ServerReply PlatformService::handle(const RecordedRequest& r) {
  std::string path = lowercaseASCII(r.path);
  // Nothing of a request with a text that is not UTF-8 is kept, nor answered back.
  if (auto refused = refusedText(r, path)) return *refused;
  // These two hash a password, which takes a while: they take the lock around their lookups.
  if (path == kRegisterPath && r.method == "POST") return registerSubmit(r);
  if (path == "/oauth2/authorize" && r.method == "POST") return authorizeSubmit(r);
  std::lock_guard<std::mutex> lock(mutex_);
  publishPostedStatuses();
  if (path.rfind("/avatar/", 0) == 0 && path.size() > 12 && path.ends_with(".png")) {
    const Json* user = userById(idOf(path.substr(8, path.size() - 12)));
    if (!user) return error(r, kErrNoSuchUser, "User does not exists!", 404);
    ServerReply reply;
    reply.contentType = "image/png";
    reply.body =
        pictures_.accountAvatarPNG(user->at("id").get<int64_t>(), user->value("screen_name", ""));
    return reply;
  }
  if (path.rfind("/pic/", 0) == 0 && path.ends_with(".jpg")) {
    size_t slash = path.rfind('/');
    auto photo = photos_.find(idOf(path.substr(slash + 1, path.size() - slash - 5)));
    if (photo == photos_.end() || !statusById(photo->first))
      return error(r, kErrNoSuchStatus, "target weibo does not exist!", 404);
    ServerReply reply;
    // The photo is served from its file as it was posted; its first bytes tell what it is.
    PostedStatus kept;
    kept.pictureFile = photo->second;
    reply.body = kept.pictureBytes();
    if (reply.body.empty()) return error(r, kErrNoSuchStatus, "target weibo does not exist!", 404);
    reply.contentType = reply.body.starts_with("\x89PNG") ? "image/png" : "image/jpeg";
    return reply;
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
    found->second.state = Token::State::Expired;
    keepState();
  }
  if (found->second.state == Token::State::Expired)
    return error(r, kErrExpiredToken, "expired_token");
  return (this->*(it->second.handler))(r, found->second.userId);
}

// ---- the content server's authors --------------------------------------------------------------

void PlatformService::addContentAuthors(const std::filesystem::path& contentDataDir) {
  const DemoData demo(contentDataDir, /*withPlatform=*/false);
  std::set<int64_t> known;
  for (auto& u : data_["users"]) known.insert(u.at("id").get<int64_t>());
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
    data_["users"].push_back(std::move(user));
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

// A refused form comes back with the address the reader typed, when it is text a page may hold
// (UTF-8, no control characters, no longer than an address may be); a password is never written
// into a page.
ServerReply PlatformService::registerPage(const RecordedRequest& r, const std::string& problem) {
  const std::string back = backAddressOf(r);
  std::string typed = r.paramOr("email");
  if (!isUTF8(typed) || typed.size() > kLongestLogin || hasControlCharacters(typed)) typed.clear();
  ServerReply reply;
  reply.contentType = "text/html; charset=utf-8";
  reply.body =
      std::string(kSignInPageHead) + "<title>注册紫扎微博</title></head><body>" +
      "<div class=\"bar\">紫扎微博</div><div class=\"card\"><h1>注册紫扎微博</h1>" +
      (problem.empty() ? std::string()
                       : "<p id=\"error\" class=\"error\">" + htmlEscape(problem) + "</p>") +
      "<form method=\"post\" action=\"/prog/wapsite/sso/register.php\">"
      "<input type=\"hidden\" name=\"backURL\" value=\"" +
      htmlEscape(back) +
      "\">"
      "<label>邮箱</label><input id=\"email\" name=\"email\" type=\"email\" value=\"" +
      htmlEscape(typed) +
      "\">"
      "<label>密码</label><input id=\"password\" name=\"password\" type=\"password\">"
      "<input type=\"submit\" value=\"立即注册\"></form>"
      "<p class=\"links\"><a href=\"" +
      htmlEscape(back) + "\">返回</a></p></div></body></html>";
  return reply;
}

ServerReply PlatformService::registerSubmit(const RecordedRequest& r) {
  std::string login = r.paramOr("email");
  std::string password = r.paramOr("password");
  size_t at = login.find('@');
  if (at == std::string::npos || at == 0 || at + 1 == login.size() ||
      login.size() > kLongestLogin || hasControlCharacters(login) ||
      login.find_first_of(" <>\"'&") != std::string::npos)
    return registerPage(r, "请输入正确的邮箱地址");
  if (password.size() < 6) return registerPage(r, "密码至少6位");
  if (password.size() > kLongestPassword || hasControlCharacters(password))
    return registerPage(r, "密码不能超过128位，也不能含有控制字符");
  // Hashed before the lock is taken: other requests go on meanwhile.
  unsigned char saltBytes[16];
  if (RAND_bytes(saltBytes, sizeof saltBytes) != 1) return registerPage(r, "注册失败，请稍后再试");
  std::string salt = hexOf(saltBytes, sizeof saltBytes);
  std::string hash = passwordHash(password, salt);
  if (hash.empty()) return registerPage(r, "注册失败，请稍后再试");
  std::lock_guard<std::mutex> lock(mutex_);
  if (userByLogin(login)) return registerPage(r, "该邮箱已注册");
  int64_t id = 0;
  for (auto& u : data_["users"]) id = std::max(id, u.at("id").get<int64_t>());
  std::string name = login.substr(0, at);
  if (userByName(name)) name += std::to_string(id + 1);
  data_["users"].push_back({{"id", id + 1},
                            {"login", login},
                            {"password_salt", salt},
                            {"password_hash", hash},
                            {"registered", true},
                            {"screen_name", name},
                            {"name", name},
                            {"gender", "n"},
                            {"location", ""},
                            {"description", ""}});
  keepState();
  if (accountListener_) accountListener_(accountOf(data_["users"].back()));
  const std::string back = backAddressOf(r);
  ServerReply reply;
  reply.contentType = "text/html; charset=utf-8";
  reply.body = std::string(kSignInPageHead) + "<title>注册成功</title></head><body>" +
               "<div class=\"bar\">紫扎微博</div><div class=\"card\"><h1 id=\"done\">注册成功</h1>"
               "<p class=\"hint\">" +
               htmlEscape(login) +
               " 已可登录，回到应用绑定帐号即可。</p>"
               "<p class=\"links\"><a href=\"" +
               htmlEscape(back) + "\">返回</a></p></div></body></html>";
  return reply;
}

// ---- OAuth2 ----------------------------------------------------------------------------------

const PlatformService::Json* PlatformService::app(const std::string& clientId) const {
  for (auto& a : data_["apps"])
    if (a.value("client_id", "") == clientId) return &a;
  return nullptr;
}

std::optional<ServerReply> PlatformService::refusedClient(const RecordedRequest& r) const {
  const Json* client = app(r.paramOr("client_id"));
  if (!client) return error(r, kErrInvalidClient, "invalid_client");
  // A code goes only to the address the app registered.
  if (client->value("redirect_uri", "") != r.paramOr("redirect_uri"))
    return error(r, kErrRedirectMismatch, "redirect_uri_mismatch");
  return std::nullopt;
}

ServerReply PlatformService::authorizePage(const RecordedRequest& r) {
  std::string clientId = r.paramOr("client_id");
  std::string redirect = r.paramOr("redirect_uri");
  if (auto refused = refusedClient(r)) return *refused;
  std::string cancel = redirect + "?error_uri=%2Foauth2%2Fauthorize&error=access_denied" +
                       "&error_description=user%20denied%20your%20request.&error_code=" +
                       std::to_string(kErrUserCancelled);
  ServerReply reply;
  reply.contentType = "text/html; charset=utf-8";
  reply.body = std::string(kSignInPageHead) + "<title>紫扎微博授权</title></head><body>" +
               "<div class=\"bar\">紫扎微博</div><div class=\"card\">"
               "<h1>授权登录</h1><p class=\"hint\">登录后，应用将可以读取你的微博并代你发布。</p>"
               "<form method=\"post\" action=\"/oauth2/authorize\">"
               "<input type=\"hidden\" name=\"client_id\" value=\"" +
               htmlEscape(clientId) +
               "\">"
               "<input type=\"hidden\" name=\"redirect_uri\" value=\"" +
               htmlEscape(redirect) +
               "\">"
               "<input type=\"hidden\" name=\"response_type\" value=\"code\">"
               "<label for=\"userId\">帐号</label>"
               "<input id=\"userId\" name=\"userId\" type=\"text\" placeholder=\"邮箱\">"
               "<label for=\"passwd\">密码</label>"
               "<input id=\"passwd\" name=\"passwd\" type=\"password\">"
               "<button type=\"submit\">登录</button>"
               "</form><p class=\"links\"><a id=\"cancel\" href=\"" +
               htmlEscape(cancel) + "\">取消</a></p></div></body></html>";
  return reply;
}

ServerReply PlatformService::authorizeSubmit(const RecordedRequest& r) {
  std::string clientId = r.paramOr("client_id");
  std::string redirect = r.paramOr("redirect_uri");
  const std::string login = r.paramOr("userId");
  auto again = [&](const char* problem) {
    ServerReply page = authorizePage(r);
    page.status = 200;
    page.body.insert(page.body.find("<form"),
                     std::string("<p id=\"error\" class=\"error\">") + problem + "</p>");
    return page;
  };
  std::optional<Json> user;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto refused = refusedClient(r)) return *refused;
    if (const Json* found = userByLogin(login)) user = *found;
    // An account that took too many wrong passwords in a row waits before the next is looked
    // at, whichever it is: guessing slows down, and the right password works once the wait
    // is over.
    if (auto t = throttles_.find(login);
        user && t != throttles_.end() && std::chrono::steady_clock::now() < t->second.until)
      return again("尝试次数过多，请稍后再试");
  }
  // The hash is worked out outside the lock: sign-ins do not wait on each other.
  bool matches = user && passwordMatches(*user, r.paramOr("passwd"));
  std::lock_guard<std::mutex> lock(mutex_);
  if (!matches) {
    if (user) {
      Throttle& t = throttles_[login];
      ++t.failures;
      t.until = std::chrono::steady_clock::now() + waitAfter(t.failures);
    }
    return again("帐号或密码错误");
  }
  throttles_.erase(login);
  std::string code = newSecret("c");
  if (code.empty()) return error(r, kErrSystem, "system error", 500);
  grants_[code] = Grant{user->at("id").get<int64_t>(), clientId, redirect};
  ServerReply reply;
  reply.status = 302;
  reply.contentType = "text/plain";
  reply.headers.emplace_back("Location", redirect + "?code=" + code);
  return reply;
}

ServerReply PlatformService::accessToken(const RecordedRequest& r) {
  const Json* client = app(r.paramOr("client_id"));
  if (!client || client->value("client_secret", "") != r.paramOr("client_secret"))
    return error(r, kErrInvalidClient, "invalid_client", 401);
  if (r.paramOr("grant_type") != "authorization_code")
    return error(r, kErrMissingParameter, "unsupported_grant_type");
  auto grant = grants_.find(r.paramOr("code"));
  if (grant == grants_.end() || grant->second.clientId != client->value("client_id", ""))
    return error(r, kErrInvalidGrant, "invalid_grant");
  if (grant->second.redirectURI != r.paramOr("redirect_uri"))
    return error(r, kErrRedirectMismatch, "redirect_uri_mismatch");
  int64_t userId = grant->second.userId;
  // A code is good for one exchange.
  grants_.erase(grant);
  std::string token = addToken(userId);
  if (token.empty()) return error(r, kErrSystem, "system error", 500);
  keepState();
  int lifetime = tokenLifetime();
  return json({{"access_token", token},
               {"remind_in", std::to_string(lifetime)},
               {"expires_in", lifetime},
               {"uid", std::to_string(userId)}});
}

std::string PlatformService::newSecret(const char* prefix) {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  return std::string("2.00") + prefix + hexOf(bytes, sizeof bytes);
}

int PlatformService::tokenLifetime() const {
  const auto& lifetime = data_["tokenLifetime"];
  return lifetime.is_number_integer() ? lifetime.get<int>() : 86400;
}

std::string PlatformService::addToken(int64_t userId) {
  std::string token = newSecret("t");
  if (!token.empty())
    tokens_[token] =
        Token{userId, Token::State::Valid, int64_t(std::time(nullptr)) + tokenLifetime()};
  return token;
}

std::string PlatformService::issueToken(int64_t userId) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string token = addToken(userId);
  if (token.empty()) throw std::runtime_error("platform: no secret could be drawn");
  keepState();
  return token;
}

void PlatformService::revokeToken(const std::string& token) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tokens_.find(token);
  if (it == tokens_.end()) return;
  it->second.state = Token::State::Revoked;
  keepState();
}

void PlatformService::expireToken(const std::string& token) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tokens_.find(token);
  if (it != tokens_.end()) it->second.state = Token::State::Expired;
  keepState();
}

int PlatformService::expireAllTokens() {
  std::lock_guard<std::mutex> lock(mutex_);
  int ended = 0;
  for (auto& [token, entry] : tokens_) {
    if (entry.state != Token::State::Valid) continue;
    entry.state = Token::State::Expired;
    ++ended;
  }
  keepState();
  return ended;
}

bool PlatformService::tokenBelongsTo(int64_t userId, const std::string& token) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tokens_.find(token);
  return it != tokens_.end() && it->second.userId == userId &&
         it->second.state == Token::State::Valid && std::time(nullptr) < it->second.expiresAt;
}

bool PlatformService::follows(int64_t followerId, int64_t followedId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return friendships_.count({followerId, followedId}) > 0;
}

// ---- what is kept ----------------------------------------------------------------------------

void PlatformService::keepIn(const std::filesystem::path& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  stateFile_ = folder / "state.json";
  std::ifstream in(stateFile_, std::ios::binary);
  if (!in) return;  // nothing kept yet
  Json state = Json::parse(in, nullptr, false);
  in.close();
  if (restoreState(state)) return;
  std::filesystem::path aside = stateFile_;
  aside += ".damaged";
  std::filesystem::rename(stateFile_, aside, ec);
  std::fprintf(stderr, "zept-server: %s does not read; set aside as %s\n", stateFile_.c_str(),
               aside.c_str());
}

void PlatformService::keepState() const {
  if (stateFile_.empty()) return;
  Json state = {{"tokens", Json::array()},   {"accounts", Json::array()},
                {"followed", Json::array()}, {"unfollowed", Json::array()},
                {"deleted", Json::array()},  {"counters_set", Json::object()}};
  for (const auto& [token, entry] : tokens_)
    state["tokens"].push_back({{"token", token},
                               {"user", entry.userId},
                               {"state", stateName(static_cast<int>(entry.state))},
                               {"expires", entry.expiresAt}});
  for (const auto& user : data_["users"])
    if (user.value("registered", false)) state["accounts"].push_back(user);
  for (const auto& pair : friendships_)
    if (!demoFriendships_.count(pair)) state["followed"].push_back({pair.first, pair.second});
  for (const auto& pair : demoFriendships_)
    if (!friendships_.count(pair)) state["unfollowed"].push_back({pair.first, pair.second});
  for (int64_t id : deletedStatuses_) state["deleted"].push_back(id);
  for (const auto& [viewer, types] : resetCounters_)
    for (const auto& [type, set] : types)
      state["counters_set"][std::to_string(viewer)].push_back(type);
  // A text that is not UTF-8 is written with replacement characters, as the content server's
  // journal is: one record never keeps the rest from being kept.
  writeOwnerOnlyFile(stateFile_, state.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
}

bool PlatformService::restoreState(const Json& state) {
  if (!state.is_object()) return false;
  try {
    std::vector<Json> accounts;
    std::set<int64_t> ids;
    std::set<std::string> logins;
    for (const auto& u : data_["users"]) {
      ids.insert(u.at("id").get<int64_t>());
      logins.insert(u.value("login", ""));
    }
    for (const auto& u : state.value("accounts", Json::array())) {
      int64_t id = u.at("id").get<int64_t>();
      std::string login = u.at("login").get<std::string>();
      u.at("screen_name").get<std::string>();
      u.at("password_hash").get<std::string>();
      u.at("password_salt").get<std::string>();
      // An account the demo data has come to hold meanwhile stays the demo's.
      if (id <= 0 || login.empty() || !ids.insert(id).second || !logins.insert(login).second)
        continue;
      Json account = u;
      account["registered"] = true;
      accounts.push_back(std::move(account));
    }
    std::map<std::string, Token> tokens;
    for (const auto& t : state.value("tokens", Json::array())) {
      std::string name = t.at("state").get<std::string>();
      // A token kept before tokens ended by time lives its full time from now.
      Token token{t.at("user").get<int64_t>(), Token::State::Valid,
                  t.contains("expires") ? t.at("expires").get<int64_t>()
                                        : int64_t(std::time(nullptr)) + tokenLifetime()};
      if (name == "revoked")
        token.state = Token::State::Revoked;
      else if (name == "expired")
        token.state = Token::State::Expired;
      else if (name != "valid")
        return false;
      if (!ids.count(token.userId)) continue;  // an account no longer there
      tokens[t.at("token").get<std::string>()] = token;
    }
    auto friendships = friendships_;
    for (const auto& f : state.value("followed", Json::array())) {
      int64_t a = f.at(0).get<int64_t>(), b = f.at(1).get<int64_t>();
      if (ids.count(a) && ids.count(b)) friendships.insert({a, b});
    }
    for (const auto& f : state.value("unfollowed", Json::array()))
      friendships.erase({f.at(0).get<int64_t>(), f.at(1).get<int64_t>()});
    std::set<int64_t> deleted;
    for (const auto& id : state.value("deleted", Json::array())) deleted.insert(id.get<int64_t>());
    std::map<int64_t, std::map<std::string, int>> counters;
    for (const auto& [viewer, types] : state.value("counters_set", Json::object()).items()) {
      int64_t id = idOf(viewer);
      if (!id) return false;
      for (const auto& type : types) counters[id][type.get<std::string>()] = 1;
    }
    for (auto& account : accounts) data_["users"].push_back(std::move(account));
    tokens_ = std::move(tokens);
    friendships_ = std::move(friendships);
    deletedStatuses_.insert(deleted.begin(), deleted.end());
    resetCounters_ = std::move(counters);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- records ----------------------------------------------------------------------------------

ServerReply PlatformService::error(const RecordedRequest& r, int code, const std::string& message,
                                   int status) const {
  return json({{"error", message}, {"error_code", code}, {"request", r.path}}, status);
}

const PlatformService::Json* PlatformService::userWhere(
    const std::function<bool(const Json&)>& matches) const {
  for (auto& u : data_["users"])
    if (matches(u)) return &u;
  return nullptr;
}

const PlatformService::Json* PlatformService::userById(int64_t id) const {
  return userWhere([&](const Json& u) { return u.at("id").get<int64_t>() == id; });
}

const PlatformService::Json* PlatformService::userByName(const std::string& screenName) const {
  return userWhere([&](const Json& u) { return u.value("screen_name", "") == screenName; });
}

const PlatformService::Json* PlatformService::userByLogin(const std::string& login) const {
  return userWhere([&](const Json& u) { return u.value("login", "") == login; });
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
  return !records_ || !fromContentServer(status) || records_->holdsStatus(id);
}

std::vector<PlatformService::Json> PlatformService::commentsOn(int64_t statusId) const {
  std::vector<Json> out;
  if (records_) {
    for (const RecordedComment& c : records_->commentsOn(statusId)) {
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
  if (records_) return records_->commentCount(statusId);
  int n = 0;
  for (auto& c : data_["comments"]) n += c.at("status").get<int64_t>() == statusId;
  return n;
}

std::vector<PlatformService::Json> PlatformService::commentsToAuthor(int64_t authorId) const {
  std::vector<int64_t> statuses;
  if (records_) {
    for (const RecordedComment& c : records_->commentsOnStatusesOf(authorId))
      statuses.push_back(c.statusId);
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
          {"favourites_count", records_ ? records_->favouritesOf(id).size() : 0},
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
  if (records_) {
    // What readers did through the content server: its likes and the viewer's favourites.
    out["likes_count"] = records_->likeCount(id);
    auto favourites = records_->favouritesOf(viewer);
    out["favorited"] = std::find(favourites.begin(), favourites.end(), id) != favourites.end();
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

// ---- REST methods -----------------------------------------------------------------------------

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
  if (!friendships_.insert({viewer, t}).second)
    return error(r, kErrAlreadyFollowing, "already followed");
  keepState();
  return json(userJson(*target, viewer));
}

ServerReply PlatformService::friendshipDestroy(const RecordedRequest& r, int64_t viewer) {
  const Json* target = namedUser(r, 0, "uid", "screen_name");
  if (!target) return error(r, kErrNoSuchUser, "User does not exists!");
  if (!friendships_.erase({viewer, target->at("id").get<int64_t>()}))
    return error(r, kErrNotFollowing, "not followed");
  keepState();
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
  // A status of the content server's is deleted there, where it is kept.
  if (records_ && fromContentServer(*status) && records_->deleteStatusOf(viewer, idIn(status)))
    return json(out);
  deletedStatuses_.insert(idIn(status));
  if (records_) records_->forgetPlatformStatus(idIn(status));
  keepState();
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
  resetCounters_[viewer][type] = 1;
  keepState();
  return json({{"result", true}});
}

}  // namespace zept::server
