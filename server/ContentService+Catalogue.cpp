// The seminar, trade-fair and company catalogues and the small reading lists beside them
// (hot words, quotes, certificates, trends, suggested accounts, vendors).
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "server/ContentService.h"
#include "server/ServiceReplies.h"

namespace zept::server {

// Returns an empty array for any page above 1, so only the first request gets seminars. A page of
// 0 or a value that is not a number still gets the full list.
ServerReply ContentService::seminarList(const RecordedRequest& r) const {
  // The seminar list is one page.
  if (integerOf(r.paramOr("page", "1")) > 1) return jsonReply(Json::array());
  Json seminars = data_.catalogue().value("seminars", Json::array());
  // Hosts carry their microblog profile.
  for (auto& seminar : seminars) {
    // Seminars with no host list, or a host that is not an array, are passed on as the catalogue
    // has them.
    if (!seminar.contains("host") || !seminar["host"].is_array()) continue;
    for (auto& h : seminar["host"]) {
      if (!h.contains("c_ziza_usercontent")) {
        // A host without "c_ziza_Id" is looked up as user 0. When no user is found, the host stays
        // without a profile and is not dropped.
        Json u = data_.userJSON(h.value("c_ziza_Id", int64_t{0}));
        if (!u.is_null()) h["c_ziza_usercontent"] = u;
      }
    }
  }
  return jsonReply(seminars);
}

ServerReply ContentService::seminarPosts(const RecordedRequest& r) const {
  // "event_id" is required. "type" is optional: when it is empty, nullopt is passed and posts of
  // every type are listed; otherwise only posts of that type are listed.
  std::string event = r.paramOr("event_id");
  if (event.empty()) return failure(missing("event_id"));
  std::string type = r.paramOr("type");
  return jsonReply(seminarPostPage(
      integerOf(event), r,
      data_.seminarPostIds(integerOf(event),
                           type.empty() ? std::nullopt : std::optional(integerOf(type)))));
}

// A page of a seminar's posts, newest first: the same cursor rule as the status lists, counted
// in post ids, picked from `ids` (oldest first) by halving.
Json ContentService::seminarPostPage(int64_t eventId, const RecordedRequest& r,
                                     const std::vector<int64_t>& ids) const {
  // The ids the cursor leaves: [begin, end), the newest last.
  size_t begin = 0, end = ids.size();
  // Stays 0 when "since_id" is given, so an empty page then reports previous_cursor 0.
  int64_t maxId = 0;
  // "since_id" wins over "max_id". It keeps ids up to and including it: with ids {3,5,8}, since_id
  // 5 gives end 2, leaving {3,5}. With max_id 5 instead, begin becomes 2, leaving {8}.
  if (auto since = r.param("since_id")) {
    end = size_t(std::upper_bound(ids.begin(), ids.end(), integerOf(*since)) - ids.begin());
  } else {
    maxId = integerOf(r.paramOr("max_id"));
    if (maxId > 0) begin = size_t(std::upper_bound(ids.begin(), ids.end(), maxId) - ids.begin());
  }
  // The total counts the whole window, including ids whose post is missing from the data and gets
  // skipped below.
  const size_t total = end - begin;
  Json list = Json::array();
  int64_t first = 0, last = 0;
  // Walks from the newest id down and stops once the page holds kPageSize posts. Skipped ids take
  // no room on the page.
  for (size_t i = end; i > begin && list.size() < kPageSize; --i) {
    const Json* p = data_.seminarPost(ids[i - 1]);
    if (!p) continue;
    // When the post's status is not found, the user and blog ids are 0 and "c_ziza_blogcontent" is
    // left out.
    const DemoStatus* s = data_.statusByEid(p->value("status", int64_t{0}));
    Json post;
    post["Id"] = p->value("Id", int64_t{0});
    post["c_event_Id"] = eventId;
    post["c_ziza_Id"] = s ? s->userId : 0;
    post["c_ziza_blog_Id"] = s ? s->id : 0;
    post["c_type"] = p->value("type", 0);
    post["c_postType"] = p->value("postType", 1);
    post["c_isPin"] = p->value("pin", false);
    post["c_user_id"] = s ? s->userId : 0;
    if (s) post["c_ziza_blogcontent"] = data_.statusJSON(*s);
    // first is the newest id on the page and last is the oldest.
    if (list.empty()) first = ids[i - 1];
    last = ids[i - 1];
    list.push_back(post);
  }
  Json j = envelope(true, "");
  j["statuses"] = list;
  j["previous_cursor"] = list.empty() ? maxId : first;
  // A next cursor is only given when the page holds fewer posts than the window. If the oldest id
  // shown is 40, it is 39. Skipped missing posts also make the page shorter than the total.
  bool older = !list.empty() && list.size() < total;
  j["next_cursor"] = older ? Json(last - 1) : Json(nullptr);
  j["total_number"] = total;
  return j;
}

ServerReply ContentService::watchedPosts(const RecordedRequest& r) const {
  std::string event = r.paramOr("event_id");
  if (event.empty()) return failure(missing("event_id"));
  Json list = Json::array();
  // When findActivity finds nothing for the reader, the reply is an empty array. Watches are only
  // compared by their "c_event_id".
  if (const Activity* a = findActivity(r)) {
    for (auto& w : a->watches) {
      if (w.value("c_event_id", int64_t{0}) == integerOf(event)) list.push_back(w);
    }
  }
  return jsonReply(list);
}

// The posts of the seminar the reader follows, from the reader's follows (their own list), not
// from every post of the seminar.
ServerReply ContentService::watchedPostDetail(const RecordedRequest& r) const {
  std::string event = r.paramOr("event_id");
  if (event.empty()) return failure(missing("event_id"));
  std::vector<int64_t> ids;
  if (const Activity* a = findActivity(r)) {
    for (auto& w : a->watches) {
      const DemoStatus* s = data_.findStatus(w.value("c_ziza_blog_Id", int64_t{0}));
      // An id of 0 means the watched status shows no seminar post, and that watch is passed over.
      const int64_t id = s ? data_.seminarPostShowing(s->eid) : 0;
      const Json* post = id ? data_.seminarPost(id) : nullptr;
      if (post && post->value("event", int64_t{0}) == integerOf(event)) ids.push_back(id);
    }
  }
  // seminarPostPage searches with upper_bound, so it needs ascending ids. Two watches of the same
  // post would otherwise list it twice.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return jsonReply(seminarPostPage(integerOf(event), r, ids));
}

ServerReply ContentService::companies(const RecordedRequest& r) const {
  int64_t category = integerOf(r.paramOr("categoryId"));
  std::string_view keyword = paramView(r, "keyword");
  // An over-long keyword is refused before any search. An empty keyword matches every company.
  if (keyword.size() > kLongestKeyword) return failure(kKeywordTooLong);
  const KeywordFinder finder(keyword);
  auto found = [&](const Json& company, const char* field) {
    const Json& text = member(company, field);
    return text.is_string() && finder.foundIn(text.get_ref<const std::string&>());
  };
  std::vector<const Json*> list;
  for (auto& c : member(data_.catalogue(), "companies")) {
    // A category of 0 or below, or a missing one, lists every category.
    if (category > 0 && c.value("category", int64_t{0}) != category) continue;
    if (!keyword.empty() && !found(c, "c_company_name") && !found(c, "c_company_brand") &&
        !found(c, "c_category_product"))
      continue;
    list.push_back(&c);
  }
  // The page is at least 1. The page count rounds up: 45 companies at 20 per page make 3 pages. A
  // page past the end gets no items but still gets the totals.
  int64_t page = std::max<int64_t>(1, integerOf(r.paramOr("page", "1")));
  size_t pages = (list.size() + kPageSize - 1) / kPageSize;
  Json items = Json::array();
  for (size_t i = static_cast<size_t>(page - 1) * kPageSize;
       i < list.size() && i < static_cast<size_t>(page) * kPageSize; ++i) {
    Json c = *list[i];
    // "category" is only used for filtering and is removed from the copy that is sent.
    c.erase("category");
    items.push_back(c);
  }
  Json j = envelope(true, "");
  j["totalpage"] = pages;
  j["totalcount"] = list.size();
  j["pageindex"] = page;
  j["cbmexpocompanys"] = items;
  return jsonReply(j);
}

ServerReply ContentService::expo(const RecordedRequest&) const {
  Json j = envelope(true, "");
  // The expo object's members are copied into the envelope and overwrite any envelope field of the
  // same name. When there is no expo object, only the envelope is sent.
  if (const Json& e = member(data_.catalogue(), "expo"); e.is_object()) {
    for (auto& [k, v] : e.items()) j[k] = v;
  }
  return jsonReply(j);
}

ServerReply ContentService::buzzwords(const RecordedRequest&) const {
  return jsonReply(data_.misc().value("buzzwords", Json::array()));
}

ServerReply ContentService::productFeedback(const RecordedRequest& r) const {
  std::string id = r.paramOr("product_id");
  if (id.empty()) return failure(missing("product_id"));
  // The product is found by its status id, but its feedback is read by the status's eid. A status
  // that is not a product is refused like a missing one.
  const DemoStatus* p = data_.findStatus(integerOf(id));
  if (!p || !p->product) return failure("产品不存在: " + id);
  return jsonReply(data_.productFeedback(p->eid));
}

ServerReply ContentService::quotes(const RecordedRequest&) const {
  return jsonReply(data_.misc().value("quotes", Json::array()));
}

ServerReply ContentService::certificates(const RecordedRequest&) const {
  return jsonReply(data_.misc().value("certificates", Json::array()));
}

ServerReply ContentService::trends(const RecordedRequest&) const {
  return jsonReply(data_.misc().value("trends", Json::array()));
}

ServerReply ContentService::suggestionList(const RecordedRequest&) const {
  Json channels = Json::array();
  // Missing fields of a suggestion come out as empty text or 0.
  for (auto& c : data_.catalogue().value("suggestions", Json::array())) {
    channels.push_back({{"description", c.value("description", "")},
                        {"id", c.value("id", 0)},
                        {"name", c.value("name", "")},
                        {"sortOrder", c.value("sortOrder", 0)}});
  }
  Json j = envelope(true, "");
  j["channels"] = channels;
  return jsonReply(j);
}

ServerReply ContentService::suggestions(const RecordedRequest& r) const {
  std::string_view ids = paramView(r, "suggestid");
  if (ids.empty()) return failure(missing("suggestid"));
  // Ids are taken in the order given. A repeated id gives its group twice.
  auto listed = listOf(ids, ",");
  if (!listed) return tooLongAList("suggestid");
  int64_t page = std::max<int64_t>(1, integerOf(r.paramOr("page", "1")));
  int64_t count = integerOf(r.paramOr("count", "20"));
  // A count of 0, a negative count or one that is not a number falls back to 20.
  if (count <= 0) count = 20;
  Json groups = Json::array();
  for (auto& id : *listed) {
    for (auto& c : data_.catalogue().value("suggestions", Json::array())) {
      // The ids are compared as text, so "07" does not match id 7.
      if (std::to_string(c.value("id", 0)) != id) continue;
      Json users = Json::array();
      auto all = c.value("users", Json::array());
      // The window is counted in the group's user list: page 2 with count 20 covers entries 20 to
      // 39. Users that are not found are skipped, so a page can come out shorter.
      for (size_t i = static_cast<size_t>((page - 1) * count);
           i < all.size() && i < static_cast<size_t>(page * count); ++i) {
        int64_t uid = all[i].get<int64_t>();
        Json u = data_.userJSON(uid);
        if (u.is_null()) continue;
        users.push_back({{"id", uid},
                         {"name", u["name"]},
                         {"screen_name", u["screen_name"]},
                         {"profile_image_url", u["profile_image_url"]},
                         {"followers_count", u["followers_count"]},
                         {"verified", u["verified"]},
                         {"channelid", c.value("id", 0)},
                         {"description", u["description"]},
                         {"statuses_count", u["statuses_count"]}});
      }
      // Each matching group is sent even when its page of users is empty.
      groups.push_back({{"id", c.value("id", 0)}, {"name", c.value("name", "")}, {"user", users}});
    }
  }
  return jsonReply(groups);
}

ServerReply ContentService::vendors(const RecordedRequest&) const {
  Json j = envelope(true, "");
  // Same as expo: the vendors object's members are merged into the envelope when it is an object.
  if (const Json& v = member(data_.catalogue(), "vendors"); v.is_object()) {
    for (auto& [k, x] : v.items()) j[k] = x;
  }
  return jsonReply(j);
}

}  // namespace zept::server
