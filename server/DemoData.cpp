/*
 * Loads a demo social-network world from JSON files in one folder, checks that users, channels,
 * statuses, products, comments, topics, articles and seminar posts refer to one another correctly,
 * and can merge in a platform.json snapshot. The constructor reads the files in a fixed order,
 * because later files are checked against what earlier ones loaded, then sets the id counters past
 * the newest ids. Afterwards the object answers lookups and paged comment queries, builds
 * platform-shaped JSON for users, statuses and comments, and accepts new statuses, comments,
 * feedback and seminar posts, keeping nextStatus_, nextComment_ and nextSeminarPost_ ahead of
 * every id in use. Times are held as Unix seconds and converted to and from two text forms at a
 * fixed +08:00 offset.
 */
#include "server/DemoData.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#ifndef ZEPT_SERVER_DATA_DIR
// Used when the build does not define the folder; demoDataFolder returns it as a path.
#define ZEPT_SERVER_DATA_DIR "server/data"
#endif

namespace zept::server {

namespace {

// 28800 seconds; every text time is read and written as UTC+8, with no daylight saving.
constexpr int64_t kBeijingOffset = 8 * 3600;
// Platform status ids are large numbers of their own; the demo derives them from the eid.
constexpr int64_t kPlatformIdBase = 3589120000000000;
// A comment's id is this base plus its "cid" in comments.json, so cid 5 becomes kCommentIdBase +
// 5; "reply" values are shifted the same way.
constexpr int64_t kCommentIdBase = 4000000000000000;
// How far each series of ids reaches: a status's platform id stays below the platform's own ids
// (3600000000000000 on), and a comment's id well within 64 bits.
constexpr int64_t kSeriesLength = 1000000000000;

// Counts days from 1970-01-01 to a proleptic Gregorian date by treating March as the first month,
// so a leap day falls at the end of a year. Worked example for 1970-01-01: y becomes 1969, era 4,
// yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months 11 and 12 of the year before.
  y -= m <= 2;
  // Rounds toward minus infinity so years before 0 fall in the right 400-year era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil: turns a day count from 1970-01-01 into year, month and day, again
// using March-based years and 400-year eras of 146097 days.
void civilFromDays(int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

// Reads the whole file as bytes and parses it; both a missing file and a parse error become a
// runtime_error that starts with the file's path.
Json readJSON(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    return Json::parse(ss.str());
  } catch (const std::exception& e) {
    throw std::runtime_error(file.string() + ": " + e.what());
  }
}

// Every load error the constructor reports takes this form, "file: what", as a runtime_error.
[[noreturn]] void fail(const std::string& file, const std::string& what) {
  throw std::runtime_error(file + ": " + what);
}

// A file of the demo world that holds a list.
Json readArray(const std::string& file) {
  Json list = readJSON(file);
  if (!list.is_array()) fail(file, "not an array");
  return list;
}

// Fails when the key is missing, is not a string, or does not parse with parseDemoTime.
int64_t requiredTime(const Json& j, const char* key, const std::string& file) {
  if (!j.contains(key) || !j[key].is_string()) fail(file, std::string("missing \"") + key + "\"");
  int64_t t = parseDemoTime(j[key].get<std::string>());
  if (t < 0) fail(file, "bad time " + j[key].get<std::string>());
  return t;
}

// The platform shows "source" as an HTML link; this wraps any source name the same way.
std::string sourceAnchor(const std::string& name) {
  return "<a href=\"http://app.ziza.example/\" rel=\"nofollow\">" + name + "</a>";
}

// Turns one record of statuses.json or products.json into a DemoStatus. The platform id is
// kPlatformIdBase + eid, so eid 7 gets id kPlatformIdBase + 7. parentEid starts equal to
// retweetEid, so countReposts counts the reposted status once. A missing "eid", "user" or "text",
// or a field of the wrong type, throws Json::exception, which is reported with the record. Fields
// that may be left out default to an empty picture, the default source, 0 likes, no repost, no
// channels or topics, area 0 and not hot.
DemoStatus readStatus(const Json& j, const std::string& file, bool product) {
  DemoStatus s;
  try {
    s.eid = j.at("eid").get<int64_t>();
    s.id = kPlatformIdBase + s.eid;
    s.userId = j.at("user").get<int64_t>();
    s.time = requiredTime(j, "time", file);
    s.text = j.at("text").get<std::string>();
    s.picture = j.value("pic", "");
    s.source = j.value("source", "紫扎微博");
    s.likes = j.value("likes", 0);
    s.retweetEid = j.value("retweet", int64_t{0});
    s.parentEid = s.retweetEid;
    for (auto& c : j.value("channels", Json::array())) s.channels.push_back(c.get<std::string>());
    for (auto& t : j.value("topics", Json::array())) s.topics.push_back(t.get<int64_t>());
    s.area = j.value("area", int64_t{0});
    s.hot = j.value("hot", false);
    s.product = product;
  } catch (const Json::exception& e) {
    fail(file, "status " + j.dump() + ": " + e.what());
  }
  return s;
}

}  // namespace

// Parses "YYYY-MM-DD HH:MM[:SS]" read as UTC+8 into Unix seconds. The seconds may be left out,
// because only fewer than five fields are rejected. For example, "1970-01-01 08:00" gives 0. Text
// that does not match, or has a value out of range, gives -1.
int64_t parseDemoTime(std::string_view text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  std::string t(text);
  int n = std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s);
  if (n < 5 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return -1;
  return daysFromCivil(y, unsigned(mo), unsigned(d)) * 86400 + h * 3600 + mi * 60 + s -
         kBeijingOffset;
}

// Writes seconds as "YYYY-MM-DD HH:MM:SS" in UTC+8, so 0 becomes "1970-01-01 08:00:00".
std::string formatDemoTime(int64_t seconds) {
  int64_t local = seconds + kBeijingOffset;
  // Floor division, so a moment before the epoch lands on the previous day and rest stays in
  // 0..86399.
  int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  int64_t rest = local - days * 86400;
  int y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", y, m, d, int(rest / 3600),
                int(rest / 60 % 60), int(rest % 60));
  return buf;
}

// Writes the platform's "created_at" form, so 0 becomes "Thu Jan 01 08:00:00 +0800 1970".
std::string formatPlatformTime(int64_t seconds) {
  // The list starts with Thursday because day 0, 1970-01-01, was a Thursday; wd below is the day
  // count mod 7, kept non-negative.
  static constexpr const char* kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int64_t local = seconds + kBeijingOffset;
  int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  int64_t rest = local - days * 86400;
  int y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  int wd = static_cast<int>(((days % 7) + 7) % 7);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s %s %02u %02d:%02d:%02d +0800 %04d", kDays[wd], kMonths[m - 1],
                d, int(rest / 3600), int(rest / 60 % 60), int(rest % 60), y);
  return buf;
}

// Inverse of formatPlatformTime. The weekday is skipped and not checked, the offset must be the
// literal "+0800", and %n must show that the whole string was used, so trailing text gives -1.
int64_t parsePlatformTime(std::string_view text) {
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  char month[4] = {};
  int d = 0, h = 0, mi = 0, s = 0, y = 0, used = 0;
  std::string t(text);
  if (std::sscanf(t.c_str(), "%*3s %3s %2d %2d:%2d:%2d +0800 %4d%n", month, &d, &h, &mi, &s, &y,
                  &used) != 6 ||
      static_cast<size_t>(used) != t.size())
    return -1;
  // The month is found by its position in the joined names: "Mar" is found at 6, and 6 / 3 + 1 =
  // 3. The m % 3 test rejects matches that straddle two names, such as "anF".
  size_t m = kMonths.find(month);
  if (m == std::string_view::npos || m % 3 != 0 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59)
    return -1;
  return daysFromCivil(y, unsigned(m / 3 + 1), unsigned(d)) * 86400 + h * 3600 + mi * 60 + s -
         kBeijingOffset;
}

std::filesystem::path demoDataFolder() {
  return ZEPT_SERVER_DATA_DIR;
}

// The order of the steps matters, since each file is checked against what is already loaded.
DemoData::DemoData(const std::filesystem::path& dir, bool withPlatform) {
  // Users first: everything else refers to them.
  readUsers(dir);
  const std::set<std::string> channelIds = readChannels(dir);
  // lists_ learns the channels before any status is added to it, so statuses can be filed under
  // them.
  lists_.knowChannels(channels_);
  readStatuses(dir, channelIds);
  readProducts(dir);
  // Runs after both statuses and products are in statuses_, because a repost may point at either.
  linkReposts();
  // statuses_ is a map, so lists_ receives the statuses in ascending eid order.
  for (const auto& [eid, s] : statuses_) lists_.add(s);
  // Comments come after statuses: each must name a loaded status, and indexComment reads the owner
  // of that status.
  readComments(dir);
  readTopics(dir);
  readArticles(dir);
  // The snapshot is joined only when asked for and when the file exists. It comes after the demo
  // comments, so its comment ids are checked against theirs, and its statuses skip those the demo
  // already has.
  if (withPlatform && std::filesystem::exists(dir / "platform.json"))
    joinPlatform(dir / "platform.json");
  readCatalogueAndPages(dir);
  // Indexes each seminar post by its place in the catalogue array and moves nextSeminarPost_ past
  // the highest "Id"; a post without an Id counts as 0.
  if (const auto posts = catalogue_.find("seminarPosts");
      posts != catalogue_.end() && posts->is_array()) {
    for (size_t place = 0; place < posts->size(); ++place) {
      const Json& p = (*posts)[place];
      nextSeminarPost_ = std::max(nextSeminarPost_, p.value("Id", int64_t{0}) + 1);
      indexSeminarPost(p, place);
    }
  }
  // idsAfterNewest reuses the nextSeminarPost_ just computed and derives the status and comment
  // counters from the loaded data.
  const DemoIds after = idsAfterNewest();
  nextStatus_ = after.status;
  nextComment_ = after.comment;
}

void DemoData::checkUser(int64_t id, const std::string& file, const std::string& where) const {
  if (!userIndex_.count(id)) fail(file, where + ": unknown user " + std::to_string(id));
}

// users_ keeps each raw JSON record, and userIndex_ maps a user id to that record's place in
// users_. A record without an integer id, or a repeated id, fails the load.
void DemoData::readUsers(const std::filesystem::path& dir) {
  const std::string file = (dir / "users.json").string();
  Json users = readArray(file);
  for (auto& u : users) {
    if (!u.is_object() || !u.contains("id") || !u["id"].is_number_integer())
      fail(file, "user without an id: " + u.dump());
    int64_t id = u["id"].get<int64_t>();
    if (userIndex_.count(id)) fail(file, "duplicate user " + std::to_string(id));
    userIndex_[id] = users_.size();
    users_.push_back(u);
  }
}

// Channel numbers (as decimal strings) and sub-channel ids share one namespace: any repeat between
// or within them fails. The returned set is what readStatuses checks status channels against. Each
// channel also keeps its raw record.
std::set<std::string> DemoData::readChannels(const std::filesystem::path& dir) {
  std::set<std::string> channelIds;
  const std::string file = (dir / "channels.json").string();
  Json list = readArray(file);
  for (auto& c : list) {
    DemoChannel ch;
    try {
      ch.id = c.at("ID").get<int>();
      ch.name = c.at("Name").get<std::string>();
      ch.templateName = c.at("TemplateId").get<std::string>();
      ch.listed = c.value("Listed", true);
      for (auto& s : c.value("subChannelIds", Json::array()))
        ch.subIds.push_back(s.get<std::string>());
    } catch (const Json::exception& e) {
      fail(file, "channel " + c.dump() + ": " + e.what());
    }
    if (!channelIds.insert(std::to_string(ch.id)).second)
      fail(file, "duplicate channel " + std::to_string(ch.id));
    for (auto& s : ch.subIds) {
      if (!channelIds.insert(s).second) fail(file, "duplicate channel id " + s);
    }
    ch.record = c;
    channels_.push_back(std::move(ch));
  }
  return channelIds;
}

// Every channel a status names must be a channel number or sub-channel id from channels.json, and
// its user must already be loaded.
void DemoData::readStatuses(const std::filesystem::path& dir,
                            const std::set<std::string>& channelIds) {
  const std::string file = (dir / "statuses.json").string();
  Json list = readArray(file);
  for (auto& j : list) {
    DemoStatus s = readStatus(j, file, false);
    checkUser(s.userId, file, "status " + std::to_string(s.eid));
    for (auto& c : s.channels) {
      if (!channelIds.count(c)) fail(file, "status " + std::to_string(s.eid) + ": channel " + c);
    }
    if (!statuses_.emplace(s.eid, s).second) fail(file, "duplicate eid " + std::to_string(s.eid));
  }
}

// Products are statuses with product set, and they share the eid space with statuses.json, so an
// eid that appears in both files fails. Each "feedback" entry is rewritten into the platform's c_*
// field names.
void DemoData::readProducts(const std::filesystem::path& dir) {
  const std::string file = (dir / "products.json").string();
  Json list = readArray(file);
  for (auto& j : list) {
    DemoStatus s = readStatus(j, file, true);
    checkUser(s.userId, file, "product " + std::to_string(s.eid));
    Json feedback = Json::array();
    for (auto& f : j.value("feedback", Json::array())) {
      int64_t t = requiredTime(f, "time", file);
      Json entry;
      entry["id"] = f.value("id", int64_t{0});
      entry["c_name"] = f.value("name", "");
      // A feedback picture becomes a thumbnail URL under kBase; an entry without one gets an empty
      // string.
      entry["c_imgurl"] = f.contains("pic") ? std::string(kBase) + "/pic/thumbnail/" +
                                                  f["pic"].get<std::string>() + ".jpg"
                                            : "";
      // The first 16 characters are "YYYY-MM-DD HH:MM".
      entry["c_add_dt"] = formatDemoTime(t).substr(0, 16);
      entry["c_text"] = f.value("text", "");
      entry["c_create_dt"] = formatPlatformTime(t);
      entry["c_verified"] = f.value("verified", false);
      feedback.push_back(entry);
    }
    productFeedback_[s.eid] = feedback;
    if (!statuses_.emplace(s.eid, s).second) fail(file, "duplicate eid " + std::to_string(s.eid));
  }
}

// Every repost must point at a loaded status or product. This pass also fills the platform id to
// eid map that findStatus uses, and counts each repost once against what it reposts.
void DemoData::linkReposts() {
  for (auto& [eid, s] : statuses_) {
    if (s.retweetEid && !statuses_.count(s.retweetEid))
      fail("statuses.json", "status " + std::to_string(eid) + " reposts an unknown status");
    eidByPlatformId_[s.id] = eid;
    countReposts(s, 1);
  }
}

// Reply targets are checked only after every comment is loaded, so a reply may appear in the file
// before the comment it answers.
void DemoData::readComments(const std::filesystem::path& dir) {
  const std::string file = (dir / "comments.json").string();
  Json list = readArray(file);
  for (auto& j : list) {
    DemoComment c;
    try {
      c.id = kCommentIdBase + j.at("cid").get<int64_t>();
      c.statusEid = j.at("status").get<int64_t>();
      c.userId = j.at("user").get<int64_t>();
      c.text = j.at("text").get<std::string>();
      // replyTo 0 means the comment answers no other comment.
      c.replyTo = j.contains("reply") ? kCommentIdBase + j["reply"].get<int64_t>() : 0;
    } catch (const Json::exception& e) {
      fail(file, "comment " + j.dump() + ": " + e.what());
    }
    c.time = requiredTime(j, "time", file);
    checkUser(c.userId, file, "comment");
    if (!statuses_.count(c.statusEid))
      fail(file, "comment on unknown status " + std::to_string(c.statusEid));
    if (!comments_.emplace(c.id, c).second) fail(file, "duplicate comment id");
    indexComment(c);
  }
  for (auto& [id, c] : comments_) {
    if (c.replyTo && !comments_.count(c.replyTo)) fail(file, "reply to an unknown comment");
  }
}

// Topics stay as raw JSON; only being an object with an "Id" is checked.
void DemoData::readTopics(const std::filesystem::path& dir) {
  const std::string file = (dir / "topics.json").string();
  Json list = readArray(file);
  for (auto& t : list) {
    if (!t.is_object() || !t.contains("Id")) fail(file, "topic without an Id");
    topics_.push_back(t);
  }
}

// "paragraphs" is required and each entry must be a string; "author" and "pic" may be left out.
void DemoData::readArticles(const std::filesystem::path& dir) {
  const std::string file = (dir / "articles.json").string();
  Json list = readArray(file);
  for (auto& j : list) {
    DemoArticle a;
    try {
      a.code = j.at("code").get<std::string>();
      a.title = j.at("title").get<std::string>();
      a.site = j.at("site").get<std::string>();
      a.author = j.value("author", "");
      a.summary = j.at("summary").get<std::string>();
      for (auto& p : j.at("paragraphs")) a.paragraphs.push_back(p.get<std::string>());
      a.picture = j.value("pic", "");
    } catch (const Json::exception& e) {
      fail(file, "article " + j.dump() + ": " + e.what());
    }
    a.time = requiredTime(j, "time", file);
    articles_.push_back(std::move(a));
  }
}

// Both JSON files must hold objects. The stylesheet is read as raw bytes and kept as text.
void DemoData::readCatalogueAndPages(const std::filesystem::path& dir) {
  catalogue_ = readJSON(dir / "catalogue.json");
  misc_ = readJSON(dir / "misc.json");
  if (!catalogue_.is_object()) fail((dir / "catalogue.json").string(), "not an object");
  if (!misc_.is_object()) fail((dir / "misc.json").string(), "not an object");

  std::ifstream css(dir / "readability.css", std::ios::binary);
  if (!css) fail((dir / "readability.css").string(), "cannot be read");
  std::stringstream ss;
  ss << css.rdbuf();
  stylesheet_ = ss.str();
}

// Merges a platform snapshot: accounts first, then statuses, their reposts, and comments. Platform
// statuses keep their platform id as their eid and live in platformStatuses_, apart from the
// demo's statuses_.
void DemoData::joinPlatform(const std::filesystem::path& path) {
  const std::string file = path.string();
  Json platform = readJSON(path);
  if (!platform.is_object()) fail(file, "not an object");
  // Each of "users", "statuses" and "comments" must be present as an array, or the load fails.
  auto list = [&](const char* key) -> const Json& {
    if (!platform.contains(key) || !platform[key].is_array()) fail(file, std::string("no ") + key);
    return platform[key];
  };
  // Their names as the platform shows them; nothing secret.
  for (auto& u : list("users")) {
    if (!u.is_object() || !u.contains("id") || !u["id"].is_number_integer())
      fail(file, "user without an id: " + u.dump());
    // Only these fields are kept, with defaults such as gender "n". knowAccount also renames any
    // placeholder user already created for this id.
    knowAccount({{"id", u["id"]},
                 {"name", u.value("name", "")},
                 {"screen_name", u.value("screen_name", "")},
                 {"gender", u.value("gender", "n")},
                 {"location", u.value("location", "")},
                 {"description", u.value("description", "")},
                 {"verified", u.value("verified", false)}});
  }
  auto timeOf = [&](const Json& j, const std::string& what) {
    int64_t t = parsePlatformTime(j.value("created_at", ""));
    if (t < 0) fail(file, what + ": bad created_at");
    return t;
  };
  // Reposts are resolved only after every platform status is in, so a repost may come before what
  // it reposts.
  std::vector<std::pair<int64_t, int64_t>> reposts;  // platform ids: repost, reposted
  for (auto& j : list("statuses")) {
    DemoStatus s;
    try {
      s.id = j.at("id").get<int64_t>();
      s.userId = j.at("user").get<int64_t>();
      s.text = j.at("text").get<std::string>();
    } catch (const Json::exception& e) {
      fail(file, "status " + j.dump() + ": " + e.what());
    }
    // A status both servers have is the content server's.
    if (eidByPlatformId_.count(s.id) || platformStatuses_.count(s.id)) continue;
    // A platform status is keyed by its platform id in both fields.
    s.eid = s.id;
    s.time = timeOf(j, "status " + std::to_string(s.id));
    s.source = "紫扎微博";
    if (j.contains("retweeted_status"))
      reposts.emplace_back(s.id, j.value("retweeted_status", int64_t{0}));
    // Gives the author a user record if none exists yet: the known account, or else a placeholder.
    addUser(s.userId);
    platformStatuses_.emplace(s.id, std::move(s));
  }
  for (auto [repost, reposted] : reposts) {
    // findStatus accepts a platform id or an eid, so a platform repost may point at a demo status.
    const DemoStatus* original = findStatus(reposted);
    if (!original) fail(file, "status " + std::to_string(repost) + " reposts an unknown status");
    DemoStatus& s = platformStatuses_.at(repost);
    // Both fields are set to the same eid, so countReposts adds one to that status only.
    s.retweetEid = s.parentEid = original->eid;
    countReposts(s, 1);
  }
  for (auto& j : list("comments")) {
    DemoComment c;
    try {
      c.id = j.at("id").get<int64_t>();
      c.userId = j.at("user").get<int64_t>();
      c.text = j.at("text").get<std::string>();
      // The status may be a demo status, named by its platform id, or a platform status.
      const DemoStatus* s = findStatus(j.at("status").get<int64_t>());
      if (!s) fail(file, "comment " + std::to_string(c.id) + " on an unknown status");
      c.statusEid = s->eid;
    } catch (const Json::exception& e) {
      fail(file, "comment " + j.dump() + ": " + e.what());
    }
    c.time = timeOf(j, "comment " + std::to_string(c.id));
    addUser(c.userId);
    // Platform comment ids are used as they are and must not clash with the demo's shifted ids.
    if (!comments_.emplace(c.id, c).second) fail(file, "duplicate comment id");
    indexComment(c);
  }
}

// Linear search by number; nullptr when no channel has it.
const DemoChannel* DemoData::channel(int id) const {
  for (auto& c : channels_) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

namespace {

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Direct lookup comes first. Otherwise the last digit picks the list: for channel 12, "120" is the
// whole channel and "123" is its third sub-channel id. When channel 12 has only two sub-channels,
// "123" gives nullptr.
const StatusList* DemoData::channelList(std::string_view id) const {
  if (const StatusList* list = lists_.channel(std::string(id))) return list;
  // A channel number and one digit: 0 the whole channel, 1 to 9 its sub-channel of that place in
  // its list.  A place past the list names nothing: it is never the whole channel, whose
  // statuses would show under a tab of another's.
  if (id.size() < 2 || !allDigits(id)) return nullptr;
  const std::string number(id.substr(0, id.size() - 1));
  const int sub = id.back() - '0';
  for (auto& ch : channels_) {
    if (std::to_string(ch.id) != number) continue;
    if (sub == 0) return lists_.channel(number);
    if (static_cast<size_t>(sub) <= ch.subIds.size())
      return lists_.channel(ch.subIds[size_t(sub) - 1]);
    return nullptr;
  }
  return nullptr;
}

namespace {

// Reverses the list's stored order, so the status added last comes first.
std::vector<const DemoStatus*> newestFirst(const StatusList& list) {
  return {list.statuses.rbegin(), list.statuses.rend()};
}

}  // namespace

// nullopt means no such channel; an empty vector means a known channel with no statuses.
std::optional<std::vector<const DemoStatus*>> DemoData::statusesForChannelId(
    std::string_view id) const {
  const StatusList* list = channelList(id);
  if (!list) return std::nullopt;
  return newestFirst(*list);
}

std::vector<const DemoStatus*> DemoData::allStatuses() const {
  return newestFirst(lists_.feed());
}

// In ascending eid order, covering statuses_ only (demo statuses and products), not the
// platform's.
std::vector<const DemoStatus*> DemoData::everyStatus() const {
  std::vector<const DemoStatus*> out;
  for (const auto& [eid, status] : statuses_) out.push_back(&status);
  return out;
}

std::vector<const DemoStatus*> DemoData::products() const {
  return newestFirst(lists_.products());
}

// Demo statuses win over platform statuses that share the number.
const DemoStatus* DemoData::statusByEid(int64_t eid) const {
  if (auto it = statuses_.find(eid); it != statuses_.end()) return &it->second;
  auto platform = platformStatuses_.find(eid);
  return platform == platformStatuses_.end() ? nullptr : &platform->second;
}

// A platform id is tried first, so kPlatformIdBase + 7 resolves to eid 7; any other number is
// looked up as an eid.
const DemoStatus* DemoData::findStatus(int64_t anyId) const {
  auto p = eidByPlatformId_.find(anyId);
  if (p != eidByPlatformId_.end()) return statusByEid(p->second);
  return statusByEid(anyId);
}

// The pointer refers into users_, which addUser may grow and reallocate.
const Json* DemoData::user(int64_t id) const {
  auto it = userIndex_.find(id);
  return it == userIndex_.end() ? nullptr : &users_[it->second];
}

// Files the comment under its status and its author, and under the status's owner as recipient;
// for a product or an unknown status the recipient is 0.
void DemoData::indexComment(const DemoComment& c) {
  const DemoStatus* s = statusByEid(c.statusEid);
  commentIndex_.add({c.id, c.time, c.statusEid}, c.userId, s && !s->product ? s->userId : 0);
}

namespace {

// Turns a page of ids from the index into comment pointers; at() throws for any id missing from
// comments.
DemoData::CommentPage commentsOf(const std::map<int64_t, DemoComment>& comments,
                                 CommentIndex::Page page) {
  DemoData::CommentPage out{{}, page.total, page.next};
  out.comments.reserve(page.ids.size());
  for (int64_t id : page.ids) out.comments.push_back(&comments.at(id));
  return out;
}

}  // namespace

DemoData::CommentPage DemoData::commentsOn(int64_t statusEid, int64_t maxId, size_t skip,
                                           size_t count) const {
  return commentsOf(comments_, commentIndex_.pageOn(statusEid, maxId, skip, count));
}

DemoData::CommentPage DemoData::commentsTo(int64_t userId, size_t skip, size_t count) const {
  return commentsOf(comments_, commentIndex_.pageTo(userId, skip, count));
}

const DemoComment* DemoData::comment(int64_t id) const {
  auto it = comments_.find(id);
  return it == comments_.end() ? nullptr : &it->second;
}

int DemoData::commentCount(int64_t statusEid) const {
  return int(commentIndex_.countOn(statusEid));
}

size_t DemoData::commentCountTo(int64_t userId) const {
  return commentIndex_.countTo(userId);
}

int DemoData::repostCount(int64_t statusEid) const {
  auto it = repostCounts_.find(statusEid);
  return it == repostCounts_.end() ? 0 : it->second;
}

// Adds change (+1 or -1) to the reposted status, and also to the parent when that is a different
// status, so one status is never counted twice for the same repost.
void DemoData::countReposts(const DemoStatus& s, int change) {
  if (s.retweetEid) repostCounts_[s.retweetEid] += change;
  if (s.parentEid && s.parentEid != s.retweetEid) repostCounts_[s.parentEid] += change;
}

const DemoArticle* DemoData::article(std::string_view code) const {
  for (auto& a : articles_) {
    if (a.code == code) return &a;
  }
  return nullptr;
}

// Unknown products share one static empty array.
const Json& DemoData::productFeedback(int64_t productEid) const {
  static const Json kEmpty = Json::array();
  auto it = productFeedback_.find(productEid);
  return it == productFeedback_.end() ? kEmpty : it->second;
}

// A negative newest means nothing to stamp and gives an empty string.
std::string DemoData::stamp(int64_t newest) {
  return newest < 0 ? std::string() : formatDemoTime(newest);
}

// ---- what clients post ------------------------------------------------------------------------

int64_t DemoData::now() const {
  // A nonzero fixedNow_ replaces the clock.
  return fixedNow_ ? fixedNow_ : static_cast<int64_t>(std::time(nullptr));
}

DemoIds DemoData::nextIds() const {
  return {nextStatus_, nextComment_, nextSeminarPost_};
}

// The next status eid follows the highest loaded one, or is 1 when there are none. The comment id
// is at least kCommentIdBase + 1, even with no comments or with only lower platform ids, and a
// higher platform comment id pushes it further.
DemoIds DemoData::idsAfterNewest() const {
  return {statuses_.empty() ? 1 : statuses_.rbegin()->first + 1,
          std::max(kCommentIdBase, comments_.empty() ? 0 : comments_.rbegin()->first) + 1,
          nextSeminarPost_};
}

// Each id must be 0 (unset) or lie in its series: status and seminar-post ids from 1, comment ids
// from kCommentIdBase + 1, each fewer than kSeriesLength long.
bool DemoData::idsInSeries(const DemoIds& ids) {
  auto within = [](int64_t id, int64_t first) {
    return id == 0 || (id >= first && id < first + kSeriesLength);
  };
  return within(ids.status, 1) && within(ids.comment, kCommentIdBase + 1) &&
         within(ids.seminarPost, 1);
}

// Counters only ever rise: seeing comment id N makes the next at least N + 1.
void DemoData::passIds(const DemoIds& seen) {
  nextStatus_ = std::max(nextStatus_, seen.status + 1);
  nextComment_ = std::max(nextComment_, seen.comment + 1);
  nextSeminarPost_ = std::max(nextSeminarPost_, seen.seminarPost + 1);
}

// Names the first of the given ids that is already taken, checking the status, then the comment,
// then the seminar post; an empty string when none is taken.
std::string DemoData::heldId(const DemoIds& ids) const {
  if (ids.status && statusByEid(ids.status)) return "status " + std::to_string(ids.status);
  if (ids.comment && comments_.count(ids.comment)) return "comment " + std::to_string(ids.comment);
  if (ids.seminarPost && seminarPost(ids.seminarPost))
    return "seminar post " + std::to_string(ids.seminarPost);
  return {};
}

// A given id in givenIds_ is used once, since std::exchange clears it, and only when it is
// positive and free; otherwise the counter supplies the eid. Either way the counter moves past the
// eid used. A time of 0 becomes now().
const DemoStatus& DemoData::addStatus(DemoStatus status) {
  status.eid = nextStatus_;
  if (const int64_t given = givenIds_ ? std::exchange(givenIds_->status, 0) : 0;
      given > 0 && !statusByEid(given))
    status.eid = given;
  nextStatus_ = std::max(nextStatus_, status.eid + 1);
  status.id = kPlatformIdBase + status.eid;
  if (status.time == 0) status.time = now();
  if (status.source.empty()) status.source = "紫扎微博";
  eidByPlatformId_[status.id] = status.eid;
  countReposts(status, 1);
  const DemoStatus& added = statuses_.emplace(status.eid, std::move(status)).first->second;
  lists_.add(added);
  return added;
}

// Removes a demo or platform status with its repost counts and, through the comment index, every
// comment on it; false when no status has this eid.
bool DemoData::removeStatus(int64_t eid) {
  // It no longer counts for what it reposted; its own reposts stay, and stay counted.
  if (auto it = statuses_.find(eid); it != statuses_.end()) {
    countReposts(it->second, -1);
    lists_.remove(it->second);
    eidByPlatformId_.erase(it->second.id);
    statuses_.erase(it);
  } else if (auto p = platformStatuses_.find(eid); p != platformStatuses_.end()) {
    countReposts(p->second, -1);
    platformStatuses_.erase(p);
  } else {
    return false;
  }
  for (int64_t id : commentIndex_.removeOn(eid)) comments_.erase(id);
  return true;
}

// When both maps hold the eid the platform status is changed; likes never drop below 0, and an
// unknown eid is ignored.
void DemoData::countLike(int64_t eid, int change) {
  DemoStatus* s = nullptr;
  if (auto it = statuses_.find(eid); it != statuses_.end()) s = &it->second;
  if (auto it = platformStatuses_.find(eid); it != platformStatuses_.end()) s = &it->second;
  if (s) s->likes = std::max(0, s->likes + change);
}

// Takes its id the same way addStatus takes an eid: a free, positive given id once, otherwise
// nextComment_.
const DemoComment& DemoData::addComment(DemoComment comment) {
  comment.id = nextComment_;
  if (const int64_t given = givenIds_ ? std::exchange(givenIds_->comment, 0) : 0;
      given > 0 && !comments_.count(given))
    comment.id = given;
  nextComment_ = std::max(nextComment_, comment.id + 1);
  if (comment.time == 0) comment.time = now();
  const DemoComment& added = comments_.emplace(comment.id, std::move(comment)).first->second;
  indexComment(added);
  return added;
}

// Does nothing for a known user. Otherwise it takes the platform account when one is known, or a
// placeholder named from the id, which namedById_ records so knowAccount can replace it later.
void DemoData::addUser(int64_t id) {
  if (userIndex_.count(id)) return;
  userIndex_[id] = users_.size();
  if (auto account = platformAccounts_.find(id); account != platformAccounts_.end()) {
    users_.push_back(account->second);
    return;
  }
  std::string name = "微博用户" + std::to_string(id);
  users_.push_back({{"id", id}, {"name", name}, {"screen_name", name}});
  namedById_.insert(id);
}

void DemoData::knowAccount(const Json& account) {
  // Records that are not objects with an integer "id" are ignored.
  if (!account.is_object() || !account.contains("id") || !account["id"].is_number_integer()) return;
  int64_t id = account["id"].get<int64_t>();
  platformAccounts_[id] = account;
  // A reader who wrote before the platform was known (a journal replayed at start) takes the
  // platform's name now.
  if (namedById_.erase(id)) users_[userIndex_.at(id)] = account;
}

// New feedback goes first, in front of what the product already has.
void DemoData::addProductFeedback(int64_t productEid, Json entry) {
  Json& list = productFeedback_[productEid];
  if (!list.is_array()) list = Json::array();
  list.insert(list.begin(), std::move(entry));
}

// Appends to the catalogue's "seminarPosts" array, creating it if needed, and indexes the post at
// its new place; returns the post with its assigned "Id".
Json DemoData::addSeminarPost(Json post) {
  Json& posts = catalogue_["seminarPosts"];
  if (!posts.is_array()) posts = Json::array();
  int64_t id = nextSeminarPost_;
  if (const int64_t given = givenIds_ ? std::exchange(givenIds_->seminarPost, 0) : 0;
      given > 0 && !seminarPost(given))
    id = given;
  post["Id"] = id;
  nextSeminarPost_ = std::max(nextSeminarPost_, id + 1);
  posts.push_back(post);
  indexSeminarPost(post, posts.size() - 1);
  return post;
}

// Keeps per-event and per-(event, type) id lists sorted by inserting at upper_bound. It also links
// a post to the status it names, and that link is kept only for the first post naming that status.
void DemoData::indexSeminarPost(const Json& post, size_t place) {
  const int64_t id = post.value("Id", int64_t{0});
  if (!seminarPostPlaces_.emplace(id, place).second) return;  // the first of an id stands
  const int64_t event = post.value("event", int64_t{0});
  for (auto* ids : {&seminarPostsOfEvent_[event],
                    &seminarPostsOfType_[{event, post.value("type", int64_t{0})}]})
    ids->insert(std::upper_bound(ids->begin(), ids->end(), id), id);
  if (const int64_t status = post.value("status", int64_t{0}))
    seminarPostOfStatus_.emplace(status, id);
}

// Looks the post up through its stored place in the catalogue array.
const Json* DemoData::seminarPost(int64_t id) const {
  auto found = seminarPostPlaces_.find(id);
  return found == seminarPostPlaces_.end() ? nullptr
                                           : &catalogue_.at("seminarPosts").at(found->second);
}

// With no type, returns every post id of the event; an unknown key gives a shared empty vector.
const std::vector<int64_t>& DemoData::seminarPostIds(int64_t event,
                                                     std::optional<int64_t> type) const {
  static const std::vector<int64_t> kNone;
  if (!type) {
    auto found = seminarPostsOfEvent_.find(event);
    return found == seminarPostsOfEvent_.end() ? kNone : found->second;
  }
  auto found = seminarPostsOfType_.find({event, *type});
  return found == seminarPostsOfType_.end() ? kNone : found->second;
}

// 0 when no seminar post names this status.
int64_t DemoData::seminarPostShowing(int64_t statusEid) const {
  auto found = seminarPostOfStatus_.find(statusEid);
  return found == seminarPostOfStatus_.end() ? 0 : found->second;
}

// A null Json for an unknown user. Otherwise the platform user shape: screen_name falls back to
// name, the avatar URL is built from the id, and following is always false.
Json DemoData::userJSON(int64_t id) const {
  const Json* u = user(id);
  if (!u) return Json();
  Json out;
  out["id"] = id;
  out["name"] = u->value("name", "");
  out["screen_name"] = u->value("screen_name", u->value("name", ""));
  out["provice"] = u->value("provice", "");  // the platform's own spelling
  out["city"] = u->value("city", "");
  out["location"] = u->value("location", "");
  out["description"] = u->value("description", "");
  out["profile_image_url"] = std::string(kBase) + "/avatar/" + std::to_string(id) + ".png";
  out["gender"] = u->value("gender", "n");
  out["followers_count"] = u->value("followers_count", 0);
  out["friends_count"] = u->value("friends_count", 0);
  out["statuses_count"] = u->value("statuses_count", 0);
  out["favourites_count"] = u->value("favourites_count", 0);
  out["following"] = false;
  out["verified"] = u->value("verified", false);
  return out;
}

// Comment and repost counts are computed when called. A reposted status is embedded one level
// deep, since the inner call passes false.
Json DemoData::statusJSON(const DemoStatus& s, bool withRetweet) const {
  Json out;
  out["id"] = s.id;
  out["eid"] = s.eid;
  out["created_at"] = formatPlatformTime(s.time);
  out["text"] = s.text;
  out["source"] = sourceAnchor(s.source);
  out["favorited"] = false;
  out["truncated"] = false;
  if (!s.picture.empty()) {
    // A picture named with ".gif" is the animated form; others are JPEG photos.
    bool animated = s.picture.size() > 4 && s.picture.substr(s.picture.size() - 4) == ".gif";
    std::string tail = "/" + s.picture + (animated ? "" : ".jpg");
    out["thumbnail_pic"] = std::string(kBase) + "/pic/thumbnail" + tail;
    out["bmiddle_pic"] = std::string(kBase) + "/pic/bmiddle" + tail;
    out["original_pic"] = std::string(kBase) + "/pic/large" + tail;
  }
  out["comments_count"] = commentCount(s.eid);
  out["reposts_count"] = repostCount(s.eid);
  out["likes_count"] = s.likes;
  out["user"] = userJSON(s.userId);
  if (withRetweet && s.retweetEid) {
    if (const DemoStatus* r = statusByEid(s.retweetEid))
      out["retweeted_status"] = statusJSON(*r, false);
  }
  return out;
}

// The comment being answered is embedded one level deep, and only when it still exists.
Json DemoData::commentJSON(const DemoComment& c, bool withReply) const {
  Json out;
  out["id"] = c.id;
  out["created_at"] = formatPlatformTime(c.time);
  out["text"] = c.text;
  out["source"] = sourceAnchor("紫扎微博");
  out["user"] = userJSON(c.userId);
  if (withReply && c.replyTo) {
    if (const DemoComment* r = comment(c.replyTo)) out["reply_comment"] = commentJSON(*r, false);
  }
  return out;
}

}  // namespace zept::server
