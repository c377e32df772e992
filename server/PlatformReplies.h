// The pieces the platform's answers are built from, shared by the files of PlatformService: its
// reply and error forms, its page look and the readers of its parameters.  Internal to the
// server.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/DemoData.h"
#include "server/ServerRequest.h"
#include "server/ServiceReplies.h"

namespace zept::server {

inline constexpr const char* kJson = "application/json; charset=utf-8";

// The look of the platform's sign-in and registration pages, as a phone shows them.
inline constexpr const char* kSignInPageHead =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
    "<style>"
    "body { margin: 0; background: #eef1f5; color: #333; font-size: 15px; }"
    ".bar { background: #e8541e; color: #fff; font-size: 18px; font-weight: bold;"
    " padding: 10px 16px; }"
    ".card { background: #fff; margin: 14px 12px; padding: 6px 16px 14px;"
    " border: 1px solid #d8dde3; border-radius: 6px; }"
    "h1 { font-size: 18px; margin: 10px 0 6px; }"
    ".hint { color: #666; font-size: 13px; margin: 0 0 12px; }"
    ".error { color: #d02020; font-size: 14px; margin: 8px 0; }"
    "label { display: block; color: #666; font-size: 13px; margin: 10px 0 4px; }"
    "input[type=text], input[type=password], input[type=email] { width: 100%; height: 36px; }"
    "button, input[type=submit] { display: block; width: 100%; height: 40px; margin-top: 18px;"
    " box-sizing: border-box; }"
    ".links { text-align: center; font-size: 14px; margin: 14px 0 0; }"
    "a { color: #2a6fb0; text-decoration: none; }"
    "</style>";

// A page of the sign-in and registration site: its title, the site's bar, and `card` (made of
// escaped text) in the one card.
inline ServerReply signInPage(std::string_view title, const std::string& card) {
  ServerReply reply;
  reply.contentType = "text/html; charset=utf-8";
  reply.body = std::string(kSignInPageHead) + "<title>" + std::string(title) +
               "</title></head><body><div class=\"bar\">紫扎微博</div><div class=\"card\">" + card +
               "</div></body></html>";
  return reply;
}

// Why a form was refused, above the form; nothing when it was not.
inline std::string refusalOf(std::string_view problem) {
  return problem.empty() ? std::string()
                         : "<p id=\"error\" class=\"error\">" + htmlEscape(problem) + "</p>";
}

inline constexpr int kDefaultCount = 20;
inline constexpr int kMostCount = 200;
// The platform's own error codes.
inline constexpr int kErrAuthFailed = 21301;
inline constexpr int kErrInvalidClient = 21324;
inline constexpr int kErrInvalidGrant = 21325;
inline constexpr int kErrExpiredToken = 21327;
inline constexpr int kErrRedirectMismatch = 21322;
inline constexpr int kErrRevokedToken = 21332;
inline constexpr int kErrUserCancelled = 21330;
inline constexpr int kErrSystem = 10001;
inline constexpr int kErrMissingParameter = 10016;
inline constexpr int kErrInvalidParameter = 10017;
inline constexpr int kErrNoSuchUser = 20003;
inline constexpr int kErrNoSuchStatus = 20101;
inline constexpr int kErrNotAuthor = 20112;
inline constexpr int kErrAlreadyFollowing = 20506;
inline constexpr int kErrNotFollowing = 20522;

// A decimal id; 0 when the text is none.
inline int64_t idOf(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  try {
    size_t used = 0;
    long long v = std::stoll(*text, &used);
    return used == text->size() ? v : 0;
  } catch (...) {
    return 0;
  }
}

// A page number (from 1): 1 when the text is none or no number, the largest when it is a number
// too large to read (a page past every list, never the first).
inline int64_t pageOf(const std::optional<std::string>& text) {
  if (text && !text->empty() &&
      std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; }) &&
      idOf(text) == 0 && text->find_first_not_of('0') != std::string::npos)
    return std::numeric_limits<int64_t>::max();
  return std::max<int64_t>(1, idOf(text));
}

inline int countOf(const RecordedRequest& r) {
  int64_t n = idOf(r.param("count"));
  if (n <= 0) return kDefaultCount;
  return static_cast<int>(std::min<int64_t>(n, kMostCount));
}

inline ServerReply json(const nlohmann::json& body, int status = 200) {
  ServerReply reply;
  reply.status = status;
  reply.contentType = kJson;
  reply.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return reply;
}

inline int64_t idIn(const nlohmann::json& record) {
  return record.at("id").get<int64_t>();
}
inline int64_t idIn(const nlohmann::json* record) {
  return idIn(*record);
}

// A status of the content server's as the platform keeps it.
inline nlohmann::json contentStatusRecord(int64_t id, int64_t author, int64_t time,
                                          const std::string& text) {
  return {{"id", id},     {"user", author}, {"created_at", formatPlatformTime(time)},
          {"time", time}, {"text", text},   {"content", true}};
}

inline constexpr const char* kRegisterPath = "/prog/wapsite/sso/register.php";

// The mobile site's root, where the registration pages' 返回 leads.
inline ServerReply siteHomePage() {
  return signInPage(
      "紫扎微博",
      "<h1>紫扎微博</h1><p class=\"hint\">回到应用，绑定帐号即可阅读、评论和转发。</p>");
}

// Lowercase hex of the bytes.
std::string hexOf(const unsigned char* bytes, size_t size);
// Whether the password is the account's: the demo accounts' are in the data as typed, those
// registered here as a salted hash (worked out slowly on purpose: call it outside the lock).
bool passwordMatches(const nlohmann::json& user, const std::string& given);

}  // namespace zept::server
