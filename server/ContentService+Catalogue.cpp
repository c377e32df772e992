// The seminar, trade-fair and company catalogues and the small reading lists beside them
// (hot words, quotes, certificates, trends, suggested accounts, vendors).
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "server/ContentService.h"
#include "server/ServiceReplies.h"

namespace zept::server {

ServerReply ContentService::seminarList(const RecordedRequest& r) const {
  // The seminar list is one page.
  if (integerOf(r.paramOr("page", "1")) > 1) return jsonReply(Json::array());
  Json seminars = data_.catalogue().value("seminars", Json::array());
  // Hosts carry their microblog profile.
  for (auto& seminar : seminars) {
    if (!seminar.contains("host") || !seminar["host"].is_array()) continue;
    for (auto& h : seminar["host"]) {
      if (!h.contains("c_ziza_usercontent")) {
        Json u = data_.userJSON(h.value("c_ziza_Id", int64_t{0}));
        if (!u.is_null()) h["c_ziza_usercontent"] = u;
      }
    }
  }
  return jsonReply(seminars);
}

ServerReply ContentService::seminarPosts(const RecordedRequest& r) const {
  std::string event = r.paramOr("event_id");
  if (event.empty()) return failure(missing("event_id"));
  std::string type = r.paramOr("type");
  return jsonReply(seminarPostPage(integerOf(event), r, [&](const Json& p) {
    return type.empty() || p.value("type", 0) == integerOf(type);
  }));
}

// A page of a seminar's posts, newest first: the same cursor rule as the status lists, counted
// in post ids.
Json ContentService::seminarPostPage(int64_t eventId, const RecordedRequest& r,
                                     const std::function<bool(const Json&)>& keep) const {
  std::vector<Json> posts;
  for (auto& p : data_.catalogue().value("seminarPosts", Json::array())) {
    if (p.value("event", int64_t{0}) == eventId && keep(p)) posts.push_back(p);
  }
  std::sort(posts.begin(), posts.end(), [](const Json& a, const Json& b) {
    return a.value("Id", int64_t{0}) > b.value("Id", int64_t{0});
  });
  std::vector<const Json*> selected;
  int64_t maxId = 0;
  if (auto since = r.param("since_id")) {
    for (auto& p : posts) {
      if (p.value("Id", int64_t{0}) <= integerOf(*since)) selected.push_back(&p);
    }
  } else {
    maxId = integerOf(r.paramOr("max_id"));
    for (auto& p : posts) {
      if (maxId <= 0 || p.value("Id", int64_t{0}) > maxId) selected.push_back(&p);
    }
  }
  size_t total = selected.size();
  if (selected.size() > kPageSize) selected.resize(kPageSize);
  Json list = Json::array();
  for (auto* p : selected) {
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
    list.push_back(post);
  }
  Json j = envelope(true, "");
  j["statuses"] = list;
  j["previous_cursor"] = selected.empty() ? maxId : selected.front()->value("Id", int64_t{0});
  bool older = !selected.empty() && selected.size() < total;
  j["next_cursor"] = older ? Json(selected.back()->value("Id", int64_t{0}) - 1) : Json(nullptr);
  j["total_number"] = total;
  return j;
}

ServerReply ContentService::watchedPosts(const RecordedRequest& r) const {
  std::string event = r.paramOr("event_id");
  if (event.empty()) return failure(missing("event_id"));
  Json list = Json::array();
  if (const Activity* a = findActivity(r)) {
    for (auto& w : a->watches) {
      if (w.value("c_event_id", int64_t{0}) == integerOf(event)) list.push_back(w);
    }
  }
  return jsonReply(list);
}

ServerReply ContentService::watchedPostDetail(const RecordedRequest& r) const {
  std::string event = r.paramOr("event_id");
  if (event.empty()) return failure(missing("event_id"));
  std::set<int64_t> watched;
  if (const Activity* a = findActivity(r)) {
    for (auto& w : a->watches) watched.insert(w.value("c_ziza_blog_Id", int64_t{0}));
  }
  // Called by seminarPostPage, under the lock this handler holds.
  return jsonReply(
      seminarPostPage(integerOf(event), r, [&](const Json& p) REQUIRES_SHARED(content_) {
        const DemoStatus* s = data_.statusByEid(p.value("status", int64_t{0}));
        return s && watched.count(s->id) > 0;
      }));
}

ServerReply ContentService::companies(const RecordedRequest& r) const {
  int64_t category = integerOf(r.paramOr("categoryId"));
  std::string_view keyword = paramView(r, "keyword");
  if (keyword.size() > kLongestKeyword) return failure(kKeywordTooLong);
  const KeywordFinder finder(keyword);
  auto found = [&](const Json& company, const char* field) {
    const Json& text = member(company, field);
    return text.is_string() && finder.foundIn(text.get_ref<const std::string&>());
  };
  std::vector<const Json*> list;
  for (auto& c : member(data_.catalogue(), "companies")) {
    if (category > 0 && c.value("category", int64_t{0}) != category) continue;
    if (!keyword.empty() && !found(c, "c_company_name") && !found(c, "c_company_brand") &&
        !found(c, "c_category_product"))
      continue;
    list.push_back(&c);
  }
  int64_t page = std::max<int64_t>(1, integerOf(r.paramOr("page", "1")));
  size_t pages = (list.size() + kPageSize - 1) / kPageSize;
  Json items = Json::array();
  for (size_t i = static_cast<size_t>(page - 1) * kPageSize;
       i < list.size() && i < static_cast<size_t>(page) * kPageSize; ++i) {
    Json c = *list[i];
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
  auto listed = listOf(ids, ",");
  if (!listed) return tooLongAList("suggestid");
  int64_t page = std::max<int64_t>(1, integerOf(r.paramOr("page", "1")));
  int64_t count = integerOf(r.paramOr("count", "20"));
  if (count <= 0) count = 20;
  Json groups = Json::array();
  for (auto& id : *listed) {
    for (auto& c : data_.catalogue().value("suggestions", Json::array())) {
      if (std::to_string(c.value("id", 0)) != id) continue;
      Json users = Json::array();
      auto all = c.value("users", Json::array());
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
      groups.push_back({{"id", c.value("id", 0)}, {"name", c.value("name", "")}, {"user", users}});
    }
  }
  return jsonReply(groups);
}

ServerReply ContentService::vendors(const RecordedRequest&) const {
  Json j = envelope(true, "");
  if (const Json& v = member(data_.catalogue(), "vendors"); v.is_object()) {
    for (auto& [k, x] : v.items()) j[k] = x;
  }
  return jsonReply(j);
}

}  // namespace zept::server
