// The small pieces the services' endpoints build their answers from: the reply envelopes of the
// content and log hosts, JSON and text replies, the readers of parameter texts and the paging
// of lists.  Internal to the server.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/DemoData.h"
#include "server/ServerRequest.h"

namespace zept::server {

// The leading decimal number of a text, as the app's own readers take it; 0 when there is none.
int64_t integerOf(std::string_view s);
// The parts between the separators, blanks dropped, empty parts skipped.
std::vector<std::string> split(std::string_view s, std::string_view separators);
// A parameter's text where the request keeps it (`fallback` when absent), without a copy: for a
// reader that refuses a long one, which it looks at while it holds what writes need.
inline std::string_view paramView(const RecordedRequest& r, std::string_view name,
                                  std::string_view fallback = {}) {
  const std::string* text = r.paramText(name);
  return text ? std::string_view(*text) : fallback;
}
// The most ids a list parameter names ("channel_ids", "suggestid", an advert's "id"): the service
// has a few dozen channels.  Every id of a list costs a read its lookups while it holds what
// writes need, so a longer list is refused before any is looked up.
inline constexpr size_t kMostListedIds = 256;
// The ids of a list parameter, as split() gives them; none when there are more than
// kMostListedIds.
std::optional<std::vector<std::string>> listOf(std::string_view s, std::string_view separators);
// The refusal of a list parameter with too many ids.
ServerReply tooLongAList(std::string_view name);

// {"ResultBoolean", "ResultCode" (0 or 1), "ResultMsg"}
Json envelope(bool ok, std::string_view message);
ServerReply jsonReply(const Json& j, int status = 200);
// Application errors travel in the reply envelope with status 200, as the original hosts did.
ServerReply failure(std::string_view message);
// The log host's envelope: "Result", "ErrorCode", "Error", "Request".
ServerReply logReply(bool ok, std::string_view path, std::string_view error);
ServerReply textReply(int status, std::string contentType, std::string body);
std::string missing(std::string_view name);
// A refusal with the platform's code for a token that is no good (21332): the app logs its
// account out and asks its reader to bind again, which tells this server whom the app writes as.
ServerReply bindAgain(std::string_view message);
// Why a request that names another account than its client bound is refused.
inline constexpr const char* kNotYourAccount = "只能以本机绑定的微博帐号操作";
// Why a write is refused when the disk did not take it (full, failing or read-only): nothing of
// it was kept nor made, and the app shows this as the write's failure.
inline constexpr const char* kStorageRefused = "存储空间不足，未能保存，请稍后再试";
ServerReply notFound();
ServerReply redirect(std::string location);

// One page of every list is 20 items, as the app's list screens and caches count.
inline constexpr size_t kPageSize = 20;

// A page of a newest-first list, by "max_id": `count` entries from the one `maxId` names (from
// the first for 0; for an entry no longer listed, from the first numbered below it: the
// platform's entries and the content server's are numbered apart, so the place counts, not the
// number), and the id the next page starts at (0 at the end).  `idOf` reads an entry's id.
template <typename Entry, typename IdOf>
std::pair<std::vector<Entry>, int64_t> pageFrom(const std::vector<Entry>& all, int64_t maxId,
                                                size_t count, IdOf idOf) {
  auto start = all.begin();
  if (maxId > 0) {
    start = std::find_if(all.begin(), all.end(), [&](const Entry& e) { return idOf(e) == maxId; });
    if (start == all.end())
      start =
          std::find_if(all.begin(), all.end(), [&](const Entry& e) { return idOf(e) <= maxId; });
  }
  size_t left = static_cast<size_t>(all.end() - start);
  std::vector<Entry> page(start, start + static_cast<long>(std::min(left, count)));
  int64_t next = left > count ? idOf(*(start + static_cast<long>(count))) : 0;
  return {std::move(page), next};
}
// The stylesheet never changes within a release of the demo data.
inline constexpr const char* kStylesheetDate = "Mon, 03 Jun 2013 00:00:00 GMT";

// The most bytes of a search keyword: a search bar's line.  A longer one is refused with
// kKeywordTooLong before anything is searched.
inline constexpr size_t kLongestKeyword = 1024;
inline constexpr const char* kKeywordTooLong = "搜索关键词过长，请缩短后再试";
// A keyword looked for in texts without regard to ASCII case, in time linear in the keyword's
// length and in a text's, whatever they hold, and without copying the text.
class KeywordFinder {
 public:
  explicit KeywordFinder(std::string_view keyword);
  bool foundIn(std::string_view text) const;

 private:
  std::string keyword_;  // folded to lower case
  // For each length of keyword matched, the longest proper prefix that is also a suffix of it.
  std::vector<size_t> fallback_;
};
std::string replaceAll(std::string s, std::string_view from, std::string_view to);
// An article's short-link code: five to eight letters and digits.
bool isShortCode(std::string_view s);
// A name safe to use in a file or picture address: letters, digits, "_" and "-".
bool isPlainName(std::string_view s);
// The article code of a short link, of an original page address or of a bare code.
std::string articleCodeOf(std::string_view link);
// Parses an HTTP date ("Mon, 3 Jun 2013 00:00:00 GMT"); -1 when it does not read.
int64_t parseHTTPDate(const std::string& text);
// A member of a data object, or an empty array when it has none.
const Json& member(const Json& object, const char* key);

}  // namespace zept::server
