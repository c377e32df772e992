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

}  // namespace zept::server
