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
#include <random>
#include <stdexcept>

#include "server/DemoData.h"
#include "server/ServerRequest.h"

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
constexpr int kAvatarSize = 50;
constexpr int kMostCount = 200;
// The platform's own error codes.
constexpr int kErrAuthFailed = 21301;
constexpr int kErrInvalidClient = 21324;
constexpr int kErrInvalidGrant = 21325;
constexpr int kErrExpiredToken = 21327;
constexpr int kErrRedirectMismatch = 21322;
constexpr int kErrRevokedToken = 21332;
constexpr int kErrUserCancelled = 21330;
constexpr int kErrMissingParameter = 10016;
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
  reply.body = body.dump();
  return reply;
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
  for (const PostedStatus& posted : postedStatuses_()) {
    if (!publishedPosts_.insert(posted.id).second) continue;
    int64_t author = idOf(posted.uid);
    if (!author || !userById(author)) continue;
    // The platform gives the status an id of its own, newer than every other.
    int64_t id = 0;
    for (auto& s : data_["statuses"]) id = std::max(id, s.at("id").get<int64_t>());
    Json status = {
        {"id", id + 1},
        {"user", author},
        {"created_at", formatPlatformTime(posted.time ? posted.time : std::time(nullptr))},
        {"text", posted.content}};
    if (posted.repostOf && statusById(posted.repostOf))
      status["retweeted_status"] = posted.repostOf;
    if (!posted.picture.empty()) {
      photos_[id + 1] = posted.picture;
      status["photo"] = true;
    }
    data_["statuses"].push_back(std::move(status));
  }
}

ServerReply PlatformService::handle(const RecordedRequest& r) {
  std::lock_guard<std::mutex> lock(mutex_);
  publishPostedStatuses();
  std::string path = lowercaseASCII(r.path);
  std::string host = r.header("Host");
  if (size_t colon = host.find(':'); colon != std::string::npos) host.resize(colon);
  if (!host.empty() &&
      host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-") == std::string::npos)
    pictureHost_ = host;
  if (path.rfind("/avatar/", 0) == 0 && path.size() > 12 && path.ends_with(".png")) {
    const Json* user = userById(idOf(path.substr(8, path.size() - 12)));
    if (!user) return error(r, kErrNoSuchUser, "User does not exists!", 404);
    ServerReply reply;
    reply.contentType = "image/png";
    reply.body = pictures_.avatarPNG("platform-" + std::to_string(user->at("id").get<int64_t>()),
                                     user->value("screen_name", ""), kAvatarSize);
    return reply;
  }
  if (path.rfind("/pic/", 0) == 0 && path.ends_with(".jpg")) {
    size_t slash = path.rfind('/');
    auto photo = photos_.find(idOf(path.substr(slash + 1, path.size() - slash - 5)));
    if (photo == photos_.end() || deletedStatuses_.count(photo->first))
      return error(r, kErrNoSuchStatus, "target weibo does not exist!", 404);
    ServerReply reply;
    // The photo is served as it was posted; its first bytes tell what it is.
    reply.contentType = photo->second.starts_with("\x89PNG") ? "image/png" : "image/jpeg";
    reply.body = photo->second;
    return reply;
  }
  if (path == "/prog/wapsite/sso/register.php")
    return r.method == "POST" ? registerSubmit(r) : registerPage(r);
  if (path == "/oauth2/authorize")
    return r.method == "POST" ? authorizeSubmit(r) : authorizePage(r);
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
  if (found->second.state == Token::State::Expired)
    return error(r, kErrExpiredToken, "expired_token");
  return (this->*(it->second.handler))(r, found->second.userId);
}

// ---- the content server's authors --------------------------------------------------------------

void PlatformService::addContentAuthors(const std::filesystem::path& contentDataDir) {
  const DemoData demo(contentDataDir);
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
    Json status = {{"id", s->id},
                   {"user", s->userId},
                   {"created_at", formatPlatformTime(s->time)},
                   {"text", s->text}};
    // A demo repost is a repost on the platform too, so the reposts a status lists are the
    // ones it counts.
    if (s->retweetEid)
      if (const DemoStatus* reposted = demo.findStatus(s->retweetEid))
        status["retweeted_status"] = reposted->id;
    data_["statuses"].push_back(std::move(status));
  }
}

// A refused form comes back with the address the reader typed; a password is never written
// into a page.
ServerReply PlatformService::registerPage(const RecordedRequest& r, const std::string& problem) {
  std::string back = r.param("backURL").value_or("/");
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
      htmlEscape(r.paramOr("email")) +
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
      login.find_first_of(" <>\"'&") != std::string::npos)
    return registerPage(r, "请输入正确的邮箱地址");
  if (password.size() < 6) return registerPage(r, "密码至少6位");
  if (userByLogin(login)) return registerPage(r, "该邮箱已注册");
  int64_t id = 0;
  for (auto& u : data_["users"]) id = std::max(id, u.at("id").get<int64_t>());
  std::string name = login.substr(0, at);
  if (userByName(name)) name += std::to_string(id + 1);
  unsigned char saltBytes[16];
  if (RAND_bytes(saltBytes, sizeof saltBytes) != 1) return registerPage(r, "注册失败，请稍后再试");
  std::string salt = hexOf(saltBytes, sizeof saltBytes);
  data_["users"].push_back({{"id", id + 1},
                            {"login", login},
                            {"password_salt", salt},
                            {"password_hash", passwordHash(password, salt)},
                            {"registered", true},
                            {"screen_name", name},
                            {"name", name},
                            {"gender", "n"},
                            {"location", ""},
                            {"description", ""}});
  keepState();
  if (accountListener_) accountListener_(accountOf(data_["users"].back()));
  std::string back = r.param("backURL").value_or("/");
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
  if (auto refused = refusedClient(r)) return *refused;
  const Json* user = userByLogin(r.paramOr("userId"));
  if (!user || !passwordMatches(*user, r.paramOr("passwd"))) {
    ServerReply again = authorizePage(r);
    again.status = 200;
    again.body.insert(again.body.find("<form"),
                      "<p id=\"error\" class=\"error\">帐号或密码错误</p>");
    return again;
  }
  std::string code = newSecret("c");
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
  std::string token = newSecret("t");
  tokens_[token] = Token{userId};
  keepState();
  int lifetime = data_.value("tokenLifetime", 86400);
  return json({{"access_token", token},
               {"remind_in", std::to_string(lifetime)},
               {"expires_in", lifetime},
               {"uid", std::to_string(userId)}});
}

std::string PlatformService::newSecret(const char* prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  char text[40];
  std::snprintf(text, sizeof text, "2.00%s%016llx%04llx", prefix,
                static_cast<unsigned long long>(random()),
                static_cast<unsigned long long>(++serial_ & 0xFFFF));
  return text;
}

std::string PlatformService::issueToken(int64_t userId) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string token = newSecret("t");
  tokens_[token] = Token{userId};
  keepState();
  return token;
}

void PlatformService::revokeToken(const std::string& token) {
  std::lock_guard<std::mutex> lock(mutex_);
  tokens_[token].state = Token::State::Revoked;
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
                               {"state", stateName(static_cast<int>(entry.state))}});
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
  writeOwnerOnlyFile(stateFile_, state.dump() + "\n");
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
      Token token{t.at("user").get<int64_t>()};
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
  if (deletedStatuses_.count(id)) return nullptr;
  for (auto& s : data_["statuses"])
    if (s.at("id").get<int64_t>() == id) return &s;
  return nullptr;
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
  int followers = 0, friends = 0, statuses = 0;
  followers = user.value("followers_base", 0);
  for (auto& [a, b] : friendships_) {
    if (b == id) ++followers;
    if (a == id) ++friends;
  }
  for (auto& s : data_["statuses"])
    if (s.at("user").get<int64_t>() == id && !deletedStatuses_.count(s.at("id").get<int64_t>()))
      ++statuses;
  return {
      {"id", id},
      {"idstr", std::to_string(id)},
      {"screen_name", user.value("screen_name", "")},
      {"name", user.value("name", "")},
      {"location", user.value("location", "")},
      {"description", user.value("description", "")},
      {"gender", user.value("gender", "n")},
      {"profile_image_url", "https://" + pictureHost_ + "/avatar/" + std::to_string(id) + ".png"},
      {"followers_count", followers},
      {"friends_count", friends},
      {"statuses_count", statuses},
      {"favourites_count", 0},
      {"following", friendships_.count({viewer, id}) > 0},
      {"follow_me", friendships_.count({id, viewer}) > 0},
      {"verified", user.value("verified", false)}};
}

PlatformService::Json PlatformService::statusJson(const Json& status, int64_t viewer,
                                                  int depth) const {
  int64_t id = status.at("id").get<int64_t>();
  int comments = 0, reposts = 0;
  for (auto& c : data_["comments"])
    if (c.at("status").get<int64_t>() == id) ++comments;
  for (auto& s : data_["statuses"])
    if (s.value("retweeted_status", int64_t(0)) == id) ++reposts;
  Json out = {{"created_at", status.value("created_at", "")},
              {"id", id},
              {"idstr", std::to_string(id)},
              {"mid", std::to_string(id)},
              {"text", status.value("text", "")},
              {"source", "zept"},
              {"reposts_count", reposts},
              {"comments_count", comments}};
  if (status.value("photo", false)) {
    std::string pic = "https://" + pictureHost_ + "/pic/";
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

PlatformService::Json PlatformService::commentJson(const Json& comment, int64_t viewer) const {
  Json out = {{"created_at", comment.value("created_at", "")},
              {"id", comment.at("id").get<int64_t>()},
              {"idstr", std::to_string(comment.at("id").get<int64_t>())},
              {"text", comment.value("text", "")},
              {"source", "zept"}};
  if (const Json* user = userById(comment.at("user").get<int64_t>()))
    out["user"] = userJson(*user, viewer);
  if (const Json* status = statusById(comment.at("status").get<int64_t>()))
    out["status"] = statusJson(*status, viewer, 1);
  return out;
}

PlatformService::Json PlatformService::page(std::vector<const Json*> statuses,
                                            const RecordedRequest& r, int64_t viewer,
                                            bool byMaxId) const {
  std::sort(statuses.begin(), statuses.end(), [](const Json* a, const Json* b) {
    return a->at("id").get<int64_t>() > b->at("id").get<int64_t>();
  });
  size_t total = statuses.size();
  const int count = countOf(r);
  if (byMaxId) {
    int64_t maxId = idOf(r.param("max_id"));
    if (maxId > 0)
      statuses.erase(
          std::remove_if(statuses.begin(), statuses.end(),
                         [&](const Json* s) { return s->at("id").get<int64_t>() > maxId; }),
          statuses.end());
  } else {
    int64_t pageNumber = std::max<int64_t>(1, idOf(r.param("page")));
    size_t skip = std::min<size_t>(statuses.size(), size_t(pageNumber - 1) * size_t(count));
    statuses.erase(statuses.begin(), statuses.begin() + long(skip));
  }
  if (statuses.size() > size_t(count)) statuses.resize(size_t(count));
  Json list = Json::array();
  for (auto* s : statuses) list.push_back(statusJson(*s, viewer));
  return {{"statuses", list}, {"total_number", total}};
}

// ---- REST methods -----------------------------------------------------------------------------

ServerReply PlatformService::userTimeline(const RecordedRequest& r, int64_t viewer) {
  const Json* user = namedUser(r, viewer, "uid", "screen_name");
  if (!user) return error(r, kErrNoSuchUser, "User does not exists!");
  int64_t id = user->at("id").get<int64_t>();
  std::vector<const Json*> mine;
  for (auto& s : data_["statuses"])
    if (s.at("user").get<int64_t>() == id && statusById(s.at("id").get<int64_t>()))
      mine.push_back(&s);
  return json(page(mine, r, viewer, false));
}

ServerReply PlatformService::mentions(const RecordedRequest& r, int64_t viewer) {
  std::string at = "@" + userById(viewer)->value("screen_name", "");
  std::vector<const Json*> found;
  for (auto& s : data_["statuses"])
    if (s.value("text", "").find(at) != std::string::npos && statusById(s.at("id").get<int64_t>()))
      found.push_back(&s);
  return json(page(found, r, viewer, false));
}

ServerReply PlatformService::friendsTimeline(const RecordedRequest& r, int64_t viewer) {
  std::vector<const Json*> found;
  for (auto& s : data_["statuses"]) {
    int64_t author = s.at("user").get<int64_t>();
    if ((author == viewer || friendships_.count({viewer, author})) &&
        statusById(s.at("id").get<int64_t>()))
      found.push_back(&s);
  }
  return json(page(found, r, viewer, true));
}

ServerReply PlatformService::commentsToMe(const RecordedRequest& r, int64_t viewer) {
  Json list = Json::array();
  for (auto& c : data_["comments"]) {
    const Json* status = statusById(c.at("status").get<int64_t>());
    if (status && status->at("user").get<int64_t>() == viewer &&
        c.at("user").get<int64_t>() != viewer)
      list.push_back(commentJson(c, viewer));
  }
  return json({{"comments", list}, {"total_number", list.size()}});
}

ServerReply PlatformService::commentsShow(const RecordedRequest& r, int64_t viewer) {
  int64_t id = idOf(r.param("id"));
  if (!statusById(id)) return error(r, kErrNoSuchStatus, "target weibo does not exist!");
  int64_t maxId = idOf(r.param("max_id"));
  Json list = Json::array();
  for (auto& c : data_["comments"]) {
    int64_t cid = c.at("id").get<int64_t>();
    if (c.at("status").get<int64_t>() == id && (maxId <= 0 || cid <= maxId))
      list.push_back(commentJson(c, viewer));
  }
  if (list.size() > size_t(countOf(r))) list.erase(list.begin() + countOf(r), list.end());
  return json({{"comments", list}, {"total_number", list.size()}});
}

ServerReply PlatformService::repostTimeline(const RecordedRequest& r, int64_t viewer) {
  int64_t id = idOf(r.param("id"));
  if (!statusById(id)) return error(r, kErrNoSuchStatus, "target weibo does not exist!");
  std::vector<const Json*> reposts;
  for (auto& s : data_["statuses"])
    if (s.value("retweeted_status", int64_t(0)) == id && statusById(s.at("id").get<int64_t>()))
      reposts.push_back(&s);
  // Newest first, `count` a page from `max_id` on (inclusive); `next_cursor` is the max_id of
  // the page after, 0 when none follows.
  std::sort(reposts.begin(), reposts.end(), [](const Json* a, const Json* b) {
    return a->at("id").get<int64_t>() > b->at("id").get<int64_t>();
  });
  size_t total = reposts.size();
  int64_t maxId = idOf(r.param("max_id"));
  if (maxId > 0)
    reposts.erase(std::remove_if(reposts.begin(), reposts.end(),
                                 [&](const Json* s) { return s->at("id").get<int64_t>() > maxId; }),
                  reposts.end());
  const size_t count = size_t(countOf(r));
  int64_t next = reposts.size() > count ? reposts[count]->at("id").get<int64_t>() : 0;
  if (reposts.size() > count) reposts.resize(count);
  Json list = Json::array();
  for (auto* s : reposts) list.push_back(statusJson(*s, viewer));
  return json({{"reposts", list}, {"next_cursor", next}, {"total_number", total}});
}

ServerReply PlatformService::counts(const RecordedRequest& r, int64_t viewer) {
  Json list = Json::array();
  std::string ids = r.paramOr("ids");
  size_t start = 0;
  while (start <= ids.size() && !ids.empty()) {
    size_t comma = ids.find(',', start);
    int64_t id =
        idOf(ids.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (const Json* s = statusById(id)) {
      Json one = statusJson(*s, viewer);
      list.push_back(
          {{"id", id}, {"comments", one["comments_count"]}, {"reposts", one["reposts_count"]}});
    }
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
  const Json* newest = nullptr;
  for (auto& s : data_["statuses"])
    if (s.at("user") == user->at("id") && statusById(s.at("id").get<int64_t>()) &&
        (!newest || s.at("id").get<int64_t>() > newest->at("id").get<int64_t>()))
      newest = &s;
  if (newest) out["status"] = statusJson(*newest, viewer, 1);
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
  deletedStatuses_.insert(status->at("id").get<int64_t>());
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
    if (!statusById(s.at("id").get<int64_t>())) continue;
    if (s.value("text", "").find(at) != std::string::npos) ++mentionsCount;
    if (friendships_.count({viewer, s.at("user").get<int64_t>()})) ++statusCount;
  }
  for (auto& c : data_["comments"]) {
    const Json* status = statusById(c.at("status").get<int64_t>());
    if (status && status->at("user").get<int64_t>() == viewer &&
        c.at("user").get<int64_t>() != viewer)
      ++commentsCount;
  }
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
