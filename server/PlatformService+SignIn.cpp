// The platform's OAuth2 sign-in: the login page and its form, the code's exchange for a token,
// and the tokens themselves as they are issued, checked and ended.
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>

#include "server/DemoData.h"
#include "server/PlatformReplies.h"
#include "server/PlatformService.h"
#include "server/ServerRequest.h"

namespace zept::server {

namespace {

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

}  // namespace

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

ServerReply PlatformService::authorizePage(const RecordedRequest& r, std::string_view problem) {
  std::string clientId = r.paramOr("client_id");
  std::string redirect = r.paramOr("redirect_uri");
  if (auto refused = refusedClient(r)) return *refused;
  std::string cancel = redirect + "?error_uri=%2Foauth2%2Fauthorize&error=access_denied" +
                       "&error_description=user%20denied%20your%20request.&error_code=" +
                       std::to_string(kErrUserCancelled);
  return signInPage(
      "紫扎微博授权",
      "<h1>授权登录</h1><p class=\"hint\">登录后，应用将可以读取你的微博并代你发布。</p>" +
          refusalOf(problem) +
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
          htmlEscape(cancel) + "\">取消</a></p>");
}

ServerReply PlatformService::authorizeSubmit(const RecordedRequest& r) {
  auto again = [&](const char* problem) REQUIRES(mutex_) {
    ServerReply page = authorizePage(r, problem);
    page.status = 200;
    return page;
  };
  std::optional<Json> user;
  std::string throttle;
  {
    locks::MutexLock lock(mutex_);
    if (auto refused = refusedClient(r)) return *refused;
    if (const Json* found = userByLogin(r.paramOr("userId"))) user = *found;
    if (user) {
      // After too many wrong passwords in a row the next waits, whichever it is: guessing slows
      // down, and the right password works once the wait is over.  Each password is counted
      // before it is looked at, so that passwords sent side by side are no exception.
      Throttle& t = throttleFor(r, idIn(*user), &throttle);
      const auto now = std::chrono::steady_clock::now();
      if (now < t.until) return again("尝试次数过多，请稍后再试");
      ++t.failures;
      t.until = now + waitAfter(t.failures);
    }
  }
  // The hash is worked out outside the lock: sign-ins do not wait on each other.
  bool matches = user && passwordMatches(*user, r.paramOr("passwd"));
  locks::MutexLock changing(changeMutex_);  // the device it remembers
  locks::MutexLock lock(mutex_);
  if (!matches) return again("帐号或密码错误");
  throttles_.erase(throttle);
  return grantCode(r, idIn(*user), lock);
}

PlatformService::Throttle& PlatformService::throttleFor(const RecordedRequest& r, int64_t userId,
                                                        std::string* key) {
  const std::string device = deviceOf(r);
  auto known = devices_.find(userId);
  bool knows = !device.empty() && known != devices_.end() &&
               std::any_of(known->second.begin(), known->second.end(),
                           [&](const KnownDevice& d) { return d.id == device; });
  // A device that signed in to the account before counts its own wrong passwords: someone
  // else's guesses never hold it.
  *key = knows ? "d:" + std::to_string(userId) + ":" + device : "u:" + std::to_string(userId);
  return throttles_[*key];
}

std::string PlatformService::deviceOf(const RecordedRequest& r) {
  const std::string name = std::string(kDeviceCookie) + "=";
  for (const auto& [field, value] : r.headers) {
    if (!equalsIgnoringASCIICase(field, "Cookie")) continue;
    for (size_t start = 0; start < value.size();) {
      size_t end = value.find(';', start);
      if (end == std::string::npos) end = value.size();
      std::string_view pair = std::string_view(value).substr(start, end - start);
      while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
      if (pair.starts_with(name)) {
        std::string_view id = pair.substr(name.size());
        // Only what this platform hands out: "2.00d" and 32 hex digits.
        if (id.size() == 37 && id.starts_with("2.00d") &&
            id.find_first_not_of("0123456789abcdef", 5) == std::string_view::npos)
          return std::string(id);
      }
      start = end + 1;
    }
  }
  return {};
}

ServerReply PlatformService::grantCode(const RecordedRequest& r, int64_t userId,
                                       locks::MutexLock& held) {
  std::string code = newSecret("c");
  if (code.empty()) return error(r, kErrSystem, "system error", 500);
  // The device is known to the account from now on, by the cookie it came with (one it was given
  // at another account's sign-in, perhaps), else by a new one.
  std::string device = deviceOf(r);
  if (device.empty()) device = newSecret("d");
  if (device.empty()) return error(r, kErrSystem, "system error", 500);
  if (!rememberDevice(userId, device, std::time(nullptr), held)) {
    ServerReply page = authorizePage(r, kStorageRefused);
    page.status = 200;
    return page;
  }
  const std::string redirect = r.paramOr("redirect_uri");
  keepGrant(code, Grant{userId, r.paramOr("client_id"), redirect, device,
                        std::chrono::steady_clock::now() + codeLifetime()});
  ServerReply reply;
  reply.status = 302;
  reply.contentType = "text/plain";
  reply.headers.emplace_back("Location", redirect + "?code=" + code);
  // The sign-in pages alone read it; it lasts a year from the device's latest sign-in.
  reply.headers.emplace_back("Set-Cookie", std::string(kDeviceCookie) + "=" + device +
                                               "; Path=/oauth2; Max-Age=31536000; Secure; "
                                               "HttpOnly");
  return reply;
}

bool PlatformService::rememberDevice(int64_t userId, const std::string& device, int64_t now,
                                     locks::MutexLock& held) {
  if (!keep(held, {{"device", {{"user", userId}, {"id", device}, {"seen", now}}}})) return false;
  auto& list = devices_[userId];
  std::erase_if(list, [&](const KnownDevice& d) { return d.id == device; });
  list.push_back({device, now});
  if (list.size() > kMostDevicesPerAccount) list.erase(list.begin());
  return true;
}

ServerReply PlatformService::accessToken(const RecordedRequest& r, locks::MutexLock& held) {
  const Json* client = app(r.paramOr("client_id"));
  if (!client || client->value("client_secret", "") != r.paramOr("client_secret"))
    return error(r, kErrInvalidClient, "invalid_client", 401);
  if (r.paramOr("grant_type") != "authorization_code")
    return error(r, kErrMissingParameter, "unsupported_grant_type");
  auto grant = grants_.find(r.paramOr("code"));
  // A code whose time is over is gone, as one exchanged before.
  if (grant != grants_.end() && std::chrono::steady_clock::now() >= grant->second.expires) {
    dropGrant(grant);
    grant = grants_.end();
  }
  if (grant == grants_.end() || grant->second.clientId != client->value("client_id", ""))
    return error(r, kErrInvalidGrant, "invalid_grant");
  if (grant->second.redirectURI != r.paramOr("redirect_uri"))
    return error(r, kErrRedirectMismatch, "redirect_uri_mismatch");
  int64_t userId = grant->second.userId;
  std::string token = newSecret("t");
  if (token.empty()) return error(r, kErrSystem, "system error", 500);
  // The code stays good for another try when the token could not be kept.
  if (!addToken(userId, token, held)) return error(r, kErrSystem, kStorageRefused, 500);
  // A code is good for one exchange.
  dropGrant(grant);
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

// A lifetime the data may set, in seconds.  Looked up with find(): the data is const here, and
// a missing member must not be read through operator[].
int PlatformService::lifetimeIn(const char* name, int otherwise) const {
  auto lifetime = data_.find(name);
  return lifetime != data_.end() && lifetime->is_number_integer() ? lifetime->get<int>()
                                                                  : otherwise;
}

std::chrono::seconds PlatformService::codeLifetime() const {
  return std::chrono::seconds(lifetimeIn("codeLifetime", 300));
}

void PlatformService::dropGrant(std::map<std::string, Grant>::iterator grant) {
  auto codes = grantsOf_.find(grant->second.userId);
  if (codes != grantsOf_.end()) {
    std::erase(codes->second, grant->first);
    if (codes->second.empty()) grantsOf_.erase(codes);
  }
  grants_.erase(grant);
}

void PlatformService::keepGrant(const std::string& code, Grant grant) {
  const auto now = std::chrono::steady_clock::now();
  // Codes nobody exchanged go once their time is over: all of them now and then, the account's
  // own at each of its sign-ins.
  if (now >= nextGrantSweep_) {
    for (auto it = grants_.begin(); it != grants_.end();) {
      auto next = std::next(it);
      if (now >= it->second.expires) dropGrant(it);
      it = next;
    }
    nextGrantSweep_ = now + std::chrono::minutes(1);
  }
  // The oldest of the device's codes, or else of the account's, makes way for the new one.
  std::vector<std::string> codes = grantsOf_[grant.userId];
  std::vector<std::string> ofDevice;
  for (const std::string& c : codes) {
    auto kept = grants_.find(c);
    if (now >= kept->second.expires)
      dropGrant(kept);
    else if (kept->second.device == grant.device)
      ofDevice.push_back(c);
  }
  if (ofDevice.size() >= kMostCodesPerDevice)
    dropGrant(grants_.find(ofDevice.front()));
  else if (grantsOf_[grant.userId].size() >= kMostCodesPerAccount)
    dropGrant(grants_.find(grantsOf_[grant.userId].front()));
  grantsOf_[grant.userId].push_back(code);
  grants_[code] = std::move(grant);
}

int PlatformService::tokenLifetime() const {
  return lifetimeIn("tokenLifetime", 86400);
}

bool PlatformService::addToken(int64_t userId, const std::string& token, locks::MutexLock& held) {
  const Token entry{userId, Token::State::Valid, int64_t(std::time(nullptr)) + tokenLifetime()};
  if (!keep(held, {{"token", tokenRecord(token, entry)}})) return false;
  tokens_[token] = entry;
  return true;
}

std::string PlatformService::issueToken(int64_t userId) {
  std::string token = newSecret("t");
  if (token.empty()) throw std::runtime_error("platform: no secret could be drawn");
  bool kept;
  {
    locks::MutexLock changing(changeMutex_);
    locks::MutexLock lock(mutex_);
    kept = addToken(userId, token, lock);
  }
  if (!kept) throw std::runtime_error("platform: the disk refused to keep a token");
  writeStateIfDue();
  return token;
}

void PlatformService::endToken(const std::string& token, Token::State state) {
  {
    locks::MutexLock changing(changeMutex_);
    locks::MutexLock lock(mutex_);
    auto it = tokens_.find(token);
    if (it == tokens_.end()) return;
    Token ended = it->second;
    ended.state = state;
    if (!ended.endedAt) ended.endedAt = std::time(nullptr);
    if (!keep(lock, {{"token", tokenRecord(token, ended)}})) return;
    // Found again: the lock was let go while the change went to disk.
    tokens_[token] = ended;
  }
  writeStateIfDue();
}

void PlatformService::revokeToken(const std::string& token) {
  endToken(token, Token::State::Revoked);
}

void PlatformService::expireToken(const std::string& token) {
  endToken(token, Token::State::Expired);
}

int PlatformService::expireAllTokens() {
  int ended = 0;
  {
    locks::MutexLock changing(changeMutex_);
    locks::MutexLock lock(mutex_);
    const int64_t now = std::time(nullptr);
    if (!keep(lock, {{"tokens_expired", now}})) return -1;
    for (auto& [token, entry] : tokens_) {
      if (entry.state != Token::State::Valid) continue;
      entry.state = Token::State::Expired;
      entry.endedAt = now;
      ++ended;
    }
  }
  writeStateIfDue();
  return ended;
}

bool PlatformService::tokenBelongsTo(int64_t userId, const std::string& token) const {
  locks::MutexLock lock(mutex_);
  auto it = tokens_.find(token);
  return it != tokens_.end() && it->second.userId == userId &&
         it->second.state == Token::State::Valid && std::time(nullptr) < it->second.expiresAt;
}

bool PlatformService::follows(int64_t followerId, int64_t followedId) const {
  locks::MutexLock lock(mutex_);
  return friendships_.count({followerId, followedId}) > 0;
}

}  // namespace zept::server
