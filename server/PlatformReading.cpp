/*
 * Builds the platform's JSON answers outside its lock, keeping what each visit returns: status,
 * repost and account facts in known_, and the record's counts in counts_, counted_ and
 * favourites_. learn gathers everything a list needs into one facts visit and one records read.
 * The per-item lookups (statusById, account, countsOf and the others) then find it already kept
 * and visit alone only for what is still missing. statusList and commentList call learn before
 * building their items; that order is what keeps a page to a few visits.
 */
#include "server/PlatformReading.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "server/PlatformReplies.h"
#include "server/ServiceReplies.h"

namespace zept::server {

namespace {

// A reply_to key appears only when the comment answers another (non-zero replyTo).
nlohmann::json commentRecord(const RecordedComment& c) {
  nlohmann::json comment = {{"id", c.id},       {"status", c.statusId},
                            {"user", c.userId}, {"created_at", formatPlatformTime(c.time)},
                            {"time", c.time},   {"text", c.text}};
  if (c.replyTo) comment["reply_to"] = c.replyTo;
  return comment;
}

// Values from `from` overwrite those already in `into` and are moved out, so `from` is left
// holding moved-from values.
template <typename Key, typename Value>
void takeIn(std::map<Key, Value>& into, std::map<Key, Value>& from) {
  for (auto& [key, value] : from) into.insert_or_assign(key, std::move(value));
}

// Sorts ascending and removes duplicates, so a visit never asks for an id twice.
void dropRepeats(std::vector<int64_t>& ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace

// `other` is taken by value so its maps can be moved from.
void PlatformFacts::add(PlatformFacts other) {
  takeIn(statuses, other.statuses);
  takeIn(reposts, other.reposts);
  takeIn(accounts, other.accounts);
}

PlatformReading::PlatformReading(FactsOf facts, ReaderRecords& records, bool shared, int64_t viewer,
                                 std::string pictureAddress, PlatformFacts known)
    : facts_(std::move(facts)),
      records_(records),
      shared_(shared),
      viewer_(viewer),
      pictureAddress_(std::move(pictureAddress)),
      known_(std::move(known)) {}

void PlatformReading::learn(const std::vector<StatusRef>& statuses, std::vector<int64_t> ids,
                            std::vector<int64_t> accounts) {
  FactsWanted wanted;
  auto lookUp = [&](int64_t id) {
    if (!known_.statuses.count(id)) wanted.statuses.push_back(id);
  };
  auto meet = [&](int64_t id) {
    if (!known_.accounts.count(id)) wanted.accounts.push_back(id);
  };
  for (int64_t id : ids) lookUp(id);
  for (const StatusRef& s : statuses) {
    // Its reposts, the status it shows and its author.
    if (!known_.reposts.count(s->id)) wanted.statuses.push_back(s->id);
    if (s->shows) lookUp(s->shows);
    meet(s->author);
  }
  for (int64_t id : accounts) meet(id);
  dropRepeats(wanted.statuses);
  dropRepeats(wanted.accounts);
  // The platform's lock is visited only when something is new.
  if (!wanted.statuses.empty() || !wanted.accounts.empty()) known_.add(facts_(wanted));

  // Then what the content server counts of all of them.
  std::vector<int64_t> counted;
  // Counts a status and, when the original it shows is known to exist, that original too.
  auto withOriginal = [&](const StatusEntry& s) {
    counted.push_back(s.id);
    if (!s.shows) return;
    auto original = known_.statuses.find(s.shows);
    if (original != known_.statuses.end() && original->second)
      counted.push_back(original->second->id);
  };
  for (const StatusRef& s : statuses) withOriginal(*s);
  // Every known status is passed each time. count skips those already in counted_, so repeated
  // calls read only the new ones.
  for (const auto& [id, s] : known_.statuses)
    if (s) withOriginal(*s);
  std::vector<int64_t> people;
  for (const auto& [id, facts] : known_.accounts)
    if (facts) people.push_back(id);
  count(counted, people);
}

// counted_ records a status before the read, even if the record then returns nothing, so it is
// never asked twice. Accounts are filtered by favourites_ instead, and may repeat, hence
// dropRepeats.
void PlatformReading::count(const std::vector<int64_t>& statuses,
                            const std::vector<int64_t>& accounts) {
  RecordsQuery query;
  query.viewer = viewer_;
  for (int64_t id : statuses)
    if (counted_.insert(id).second) query.statuses.push_back(id);
  for (int64_t id : accounts)
    if (!favourites_.count(id)) query.accounts.push_back(id);
  dropRepeats(query.accounts);
  if (query.statuses.empty() && query.accounts.empty()) return;
  RecordsView view = records_.read(query);
  takeIn(counts_, view.statuses);
  // Each account asked gets an entry, zero included, so it is not asked again.
  for (int64_t id : query.accounts) favourites_[id] = view.favouriteCount(id);
}

// Null when the record gave no counts for the status.
const RecordsView::Counts* PlatformReading::countsOf(int64_t statusId) {
  if (!counted_.count(statusId)) count({statusId}, {});
  auto found = counts_.find(statusId);
  return found == counts_.end() ? nullptr : &found->second;
}

StatusRef PlatformReading::statusById(int64_t id) {
  // operator[] stores a null when the visit told nothing of the id, so a missing status costs one
  // visit only.
  if (!known_.statuses.count(id)) known_.add(facts_({{id}, {}}));
  return known_.statuses[id];
}

size_t PlatformReading::repostCount(int64_t statusId) {
  if (!known_.reposts.count(statusId)) known_.add(facts_({{statusId}, {}}));
  // As above: an unreported status counts 0 reposts and is not asked again.
  return known_.reposts[statusId];
}

PlatformReading::Comments PlatformReading::commentsOf(const CommentPage& page) {
  Comments out;
  for (const RecordedComment& c : page.comments) out.comments.push_back(commentRecord(c));
  for (const RecordedComment& c : page.answered) out.answered.push_back(commentRecord(c));
  out.total = page.total;
  out.next = page.next;
  return out;
}

// Reads the record directly; the page is not kept.
PlatformReading::Comments PlatformReading::commentsOn(const CommentsWanted& wanted) const {
  RecordsQuery query;
  query.commentsOn = wanted;
  return commentsOf(records_.read(query).commentsOn);
}

int PlatformReading::commentCount(int64_t statusId) {
  const RecordsView::Counts* counts = countsOf(statusId);
  return counts ? counts->comments : 0;
}

PlatformReading::Comments PlatformReading::commentsTo(const CommentsWanted& wanted) {
  RecordsQuery query;
  query.commentsTo = wanted;
  // total and next stay as the record gave them, so after the filter below the page may hold fewer
  // comments than asked.
  Comments page = commentsOf(records_.read(query).commentsTo);
  // The statuses of the page's comments, learnt in one visit.
  std::vector<int64_t> statuses;
  for (const Json& c : page.comments) statuses.push_back(c.at("status").get<int64_t>());
  // Passed as ids, the statuses are fetched in one visit before statusById is used per comment.
  learn({}, statuses);
  std::erase_if(page.comments, [&](const Json& c) {
    const StatusRef status = statusById(c.at("status").get<int64_t>());
    // Dropped are comments on a status gone or no longer the author's, and the author's own
    // comments.
    return !status || status->author != wanted.of || c.at("user").get<int64_t>() == wanted.of;
  });
  return page;
}

size_t PlatformReading::commentCountTo(int64_t authorId) const {
  RecordsQuery query;
  // Every field but the author is zero, and only the total of the answer is read.
  query.commentsTo = {authorId, 0, 0, 0};
  return records_.read(query).commentsTo.total;
}

const UserFacts* PlatformReading::account(int64_t id) {
  if (!known_.accounts.count(id)) known_.add(facts_({{}, {id}}));
  // An unreported account becomes an empty optional, so it is looked up once.
  auto& facts = known_.accounts[id];
  return facts ? &*facts : nullptr;
}

PlatformReading::Json PlatformReading::userJson(const UserFacts& facts) {
  const Json& user = facts.user;
  const int64_t id = user.at("id").get<int64_t>();
  size_t favourites = 0;
  // Favourite counts exist only in a shared record; otherwise 0 is shown without a read.
  if (shared_) {
    if (!favourites_.count(id)) count({}, {id});
    favourites = favourites_[id];
  }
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
          {"statuses_count", facts.statuses},
          {"favourites_count", favourites},
          {"following", facts.following},
          {"follow_me", facts.followMe},
          {"verified", user.value("verified", false)}};
}

// At depth 0 a repost's original is embedded once at depth 1, which embeds nothing further; this
// stops repost chains after one level.
PlatformReading::Json PlatformReading::statusJson(const StatusEntry& status, int depth) {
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
  // Likes and favourited are added only when the content server's record is shared; otherwise the
  // keys are absent.
  if (shared_) {
    // What readers did through the content server: its likes and the viewer's favourites.
    const RecordsView::Counts* counts = countsOf(id);
    out["likes_count"] = counts ? counts->likes : 0;
    out["favorited"] = counts && counts->favourite;
  }
  // A status with a photo gets thumbnail, bmiddle and large addresses, all named by its id.
  if (record.value("photo", false)) {
    std::string pic = pictureAddress_ + "/pic/";
    out["thumbnail_pic"] = pic + "thumbnail/" + std::to_string(id) + ".jpg";
    out["bmiddle_pic"] = pic + "bmiddle/" + std::to_string(id) + ".jpg";
    out["original_pic"] = pic + "large/" + std::to_string(id) + ".jpg";
  }
  if (const UserFacts* user = account(status.author)) out["user"] = userJson(*user);
  if (depth == 0 && status.shows) {
    if (const StatusRef original = statusById(status.shows))
      out["retweeted_status"] = statusJson(*original, depth + 1);
  }
  return out;
}

PlatformReading::Json PlatformReading::commentJson(const Json& comment,
                                                   const std::vector<Json>& answered) {
  Json out = {{"created_at", comment.value("created_at", "")},
              {"id", comment.at("id").get<int64_t>()},
              {"idstr", std::to_string(comment.at("id").get<int64_t>())},
              {"text", comment.value("text", "")},
              {"source", "zept"}};
  if (const UserFacts* user = account(comment.at("user").get<int64_t>()))
    out["user"] = userJson(*user);
  if (const StatusRef status = statusById(comment.at("status").get<int64_t>()))
    out["status"] = statusJson(*status, 1);
  // The answered comment is built with no answered list of its own, so replies nest one level
  // only.
  if (int64_t answers = comment.value("reply_to", int64_t{0}); answers) {
    for (const Json& c : answered)
      if (idIn(c) == answers) out["reply_comment"] = commentJson(c);
  }
  return out;
}

PlatformReading::Json PlatformReading::statusList(const std::vector<StatusRef>& statuses) {
  learn(statuses);
  Json list = Json::array();
  for (const StatusRef& s : statuses) list.push_back(statusJson(*s));
  return list;
}

// Answered comments are on the same status as the comments, so only their authors need learning.
PlatformReading::Json PlatformReading::commentList(const std::vector<Json>& comments,
                                                   const std::vector<Json>& answered) {
  std::vector<int64_t> statuses, accounts;
  for (const Json& c : comments) {
    accounts.push_back(c.at("user").get<int64_t>());
    statuses.push_back(c.at("status").get<int64_t>());
  }
  for (const Json& c : answered) accounts.push_back(c.at("user").get<int64_t>());
  learn({}, statuses, accounts);
  Json list = Json::array();
  for (const Json& c : comments) list.push_back(commentJson(c, answered));
  return list;
}

// (page − 1) × count, or the largest size_t when that product would overflow. Example: page 3 with
// count 20 gives 2 × 20 = 40.
size_t PlatformReading::skippedBy(const RecordedRequest& r) {
  const size_t count = size_t(countOf(r));
  const size_t before = size_t(pageOf(r.param("page")) - 1);
  return before > std::numeric_limits<size_t>::max() / count ? std::numeric_limits<size_t>::max()
                                                             : before * count;
}

}  // namespace zept::server
