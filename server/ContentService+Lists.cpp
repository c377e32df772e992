// What readers read: the status lists of channels, feeds, topics and searches, the channel
// catalogue and its update check, comments, single statuses and the article reader.
#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "server/ContentService.h"
#include "server/ServerCipher.h"
#include "server/ServiceReplies.h"

namespace zept::server {

// ---------------------------------------------------------------------------------------------
// Status lists.

namespace {

// A status's entry of a "CountInfo" list.
Json countInfoOf(const DemoData& data, const DemoStatus& s) {
  return {{"id", s.eid},
          {"closed", 0},
          {"likes", s.likes},
          {"C_rt_num", data.repostCount(s.eid)},
          {"C_cmt_num", data.commentCount(s.eid)}};
}

}  // namespace

namespace {

size_t placeAfter(const std::vector<const DemoStatus*>& list, int64_t eid) {
  return size_t(std::upper_bound(list.begin(), list.end(), eid,
                                 [](int64_t e, const DemoStatus* s) { return e < s->eid; }) -
                list.begin());
}

}  // namespace

// A page of a status list, kept oldest first by eid.  Page 1 carries the client's newest id under
// "max_id" and gets what is newer than it (everything when it is 0); later pages carry
// "since_id", the id just below the last item shown, and get what is not newer than it.  Without
// either the page number counts.  "next_cursor" is JSON null when nothing older follows the page.
// The part of the list the cursor leaves is found by halving and the page taken from its newest
// end; with `shown`, of the statuses it lets through (a search's), which are looked at one by one.
Json ContentService::statusPage(const std::vector<const DemoStatus*>& list,
                                const RecordedRequest& r,
                                const std::function<bool(const DemoStatus&)>& shown) const {
  // The statuses the cursor leaves: [begin, end), the newest last, after the newest `skip`.
  size_t begin = 0, end = list.size(), skip = 0;
  int64_t maxId = 0;
  if (auto since = r.param("since_id")) {
    end = placeAfter(list, integerOf(*since));
  } else if (auto max = r.param("max_id")) {
    maxId = integerOf(*max);
    if (maxId > 0) begin = placeAfter(list, maxId);
  } else {
    const int64_t page = std::max<int64_t>(1, integerOf(r.paramOr("page", "1")));
    const uint64_t before = uint64_t(page - 1);
    skip = before > list.size() / kPageSize ? list.size() : size_t(before) * kPageSize;
  }
  std::vector<const DemoStatus*> selected;
  size_t total = 0;
  bool older = false;
  if (!shown) {
    end -= std::min(skip, end - begin);
    total = end - begin;
    for (size_t i = end; i > begin && selected.size() < kPageSize;) selected.push_back(list[--i]);
    older = !selected.empty() && end > selected.size();
  } else {
    // Every one the cursor leaves is looked at, to count them; then, below them, one older.
    size_t i = end;
    for (; i > begin; --i) {
      if (!shown(*list[i - 1])) continue;
      if (skip > 0) {
        --skip;
        continue;
      }
      ++total;
      if (selected.size() < kPageSize)
        selected.push_back(list[i - 1]);
      else
        older = true;
    }
    for (; !older && !selected.empty() && i > 0; --i) older = shown(*list[i - 1]);
  }

  return pageJSON(selected, maxId, older, total);
}

Json ContentService::pageJSON(const std::vector<const DemoStatus*>& selected, int64_t maxId,
                              bool older, size_t total) const {
  Json j = envelope(true, "");
  Json statuses = Json::array(), counts = Json::array();
  for (auto* s : selected) {
    statuses.push_back(data_.statusJSON(*s));
    counts.push_back(countInfoOf(data_, *s));
  }
  j["statuses"] = statuses;
  j["previous_cursor"] = selected.empty() ? maxId : selected.front()->eid;
  j["next_cursor"] = older ? Json(selected.back()->eid - 1) : Json(nullptr);
  j["total_number"] = total;
  j["query_id"] = 0;
  j["CountInfo"] = counts;
  return j;
}

namespace {

// The statuses of several lists (each oldest first by eid), newest first and each once, from the
// newest below `below` on: the lists' heads merged one status at a time, so that a walk costs
// the statuses it takes (and a halving per list at its start), however long the lists are.
class NewestOfAll {
 public:
  NewestOfAll(const std::vector<const StatusList*>& lists, int64_t below) {
    for (const StatusList* list : lists) {
      const auto& statuses = list->statuses;
      const size_t end =
          size_t(std::lower_bound(statuses.begin(), statuses.end(), below,
                                  [](const DemoStatus* s, int64_t eid) { return s->eid < eid; }) -
                 statuses.begin());
      if (end > 0) heads_.push_back({&statuses, end});
    }
    std::make_heap(heads_.begin(), heads_.end(), olderHead);
  }

  // The next status, null once every list is walked.
  const DemoStatus* next() {
    if (heads_.empty()) return nullptr;
    const DemoStatus* newest = heads_.front().status();
    // A status on several of the lists is taken once: each list's head that is it moves on.
    while (!heads_.empty() && heads_.front().status() == newest) {
      std::pop_heap(heads_.begin(), heads_.end(), olderHead);
      if (--heads_.back().end == 0)
        heads_.pop_back();
      else
        std::push_heap(heads_.begin(), heads_.end(), olderHead);
    }
    return newest;
  }

 private:
  struct Head {
    const std::vector<const DemoStatus*>* statuses;
    size_t end;  // the head is the one before it
    const DemoStatus* status() const { return (*statuses)[end - 1]; }
  };
  static bool olderHead(const Head& a, const Head& b) { return a.status()->eid < b.status()->eid; }
  std::vector<Head> heads_;
};

// The lists a request's channel ids name, each once however often it is named; none for an id
// that names nothing.
std::vector<const StatusList*> listsNamed(const DemoData& data,
                                          const std::vector<std::string>& ids) {
  std::vector<const StatusList*> lists;
  for (const std::string& id : ids) {
    if (const StatusList* list = data.channelList(id);
        list && std::find(lists.begin(), lists.end(), list) == lists.end())
      lists.push_back(list);
  }
  return lists;
}

}  // namespace

std::optional<Json> ContentService::joinedPage(const std::vector<const StatusList*>& lists,
                                               const RecordedRequest& r) const {
  // The statuses the cursor leaves: below `below`, above `maxId`, after the newest `skip`.
  int64_t below = std::numeric_limits<int64_t>::max(), maxId = 0;
  size_t skip = 0;
  if (auto since = r.param("since_id")) {
    const int64_t sinceId = integerOf(*since);
    below = sinceId < std::numeric_limits<int64_t>::max() ? sinceId + 1 : sinceId;
  } else if (auto max = r.param("max_id")) {
    maxId = integerOf(*max);
  } else {
    const int64_t page = std::max<int64_t>(1, integerOf(r.paramOr("page", "1")));
    if (uint64_t(page - 1) > kMostJoinedCounted / kPageSize) return std::nullopt;
    skip = size_t(page - 1) * kPageSize;
  }
  NewestOfAll walk(lists, below);
  const DemoStatus* s = walk.next();
  for (; s && skip > 0; --skip) s = walk.next();
  std::vector<const DemoStatus*> selected;
  size_t total = 0;
  for (; s && s->eid > maxId && selected.size() < kPageSize; s = walk.next(), ++total)
    selected.push_back(s);
  const bool older = !selected.empty() && s;
  // The rest is counted as far as kMostJoinedCounted.
  for (; s && s->eid > maxId && total < kMostJoinedCounted; s = walk.next()) ++total;
  return pageJSON(selected, maxId, older, total);
}

namespace {

// A list of statuses by their eids, oldest first, each once.
std::vector<const DemoStatus*> byEid(std::vector<const DemoStatus*> list) {
  std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->eid < b->eid; });
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

}  // namespace

ServerReply ContentService::channelPage(const RecordedRequest& r) const {
  std::string id = r.paramOr("channel_id");
  if (id.empty()) return failure(missing("channel_id"));
  const StatusList* list = data_.channelList(id);
  if (!list) return failure("频道不存在: " + id);
  // The favourites channel lists the reader's favourites, newest status first (the list pages
  // by the same cursors as every other); so does the channel of favourites and read-later, whose
  // favourites tab asks under its own id (its read-later tab the app keeps itself).
  const DemoChannel* ch = data_.channel(static_cast<int>(integerOf(id)));
  Json page;
  if (ch && (ch->templateName == "MyFavorite" || ch->templateName == "MyFavAndReadLater")) {
    // A reader's favourites are read by the clients bound to that reader alone.
    if (namesAnotherReader(r)) return bindAgain(kNotYourAccount);
    std::vector<const DemoStatus*> favourites;
    if (const Activity* a = findActivity(r)) {
      for (int64_t eid : a->favourites) {
        if (const DemoStatus* s = data_.statusByEid(eid)) favourites.push_back(s);
      }
    }
    page = statusPage(byEid(std::move(favourites)), r);
  } else {
    page = statusPage(list->statuses, r);
  }
  if (Json ad = channelAdvertOf(r, id); !ad.is_null()) page["adInfo"] = std::move(ad);
  return jsonReply(page);
}

ServerReply ContentService::feedV2(const RecordedRequest& r) const {
  std::string id = r.paramOr("channel_id", "0");
  if (id.empty() || id == "0") return jsonReply(statusPage(data_.lists().feed().statuses, r));
  return channelPage(r);
}

ServerReply ContentService::feed(const RecordedRequest& r) const {
  std::string_view ids = paramView(r, "channel_ids");
  if (ids.empty()) return failure(missing("channel_ids"));
  // The subscribed feed joins its channels with "-", other callers with ",".
  auto listed = listOf(ids, "-,");
  if (!listed) return tooLongAList("channel_ids");
  const std::vector<const StatusList*> lists = listsNamed(data_, *listed);
  // One channel's list is kept as it is; several are joined a page at a time.
  if (lists.size() == 1) return jsonReply(statusPage(lists.front()->statuses, r));
  std::optional<Json> page = joinedPage(lists, r);
  if (!page) return failure(kPageTooDeep);
  return jsonReply(*page);
}

ServerReply ContentService::areaTimeline(const RecordedRequest& r) const {
  if (auto group = r.param("group_id"); group && !group->empty())
    return jsonReply(statusPage(data_.lists().area(integerOf(*group)).statuses, r));
  return jsonReply(statusPage(data_.lists().feed().statuses, r));
}

ServerReply ContentService::topicTimeline(const RecordedRequest& r) const {
  std::string id = r.paramOr("topicId");
  if (id.empty()) return failure(missing("topicId"));
  int64_t topic = integerOf(id);
  bool known = std::any_of(data_.topics().begin(), data_.topics().end(),
                           [&](const Json& t) { return t.value("Id", int64_t{0}) == topic; });
  if (!known) return failure("话题不存在: " + id);
  return jsonReply(statusPage(data_.lists().topic(topic).statuses, r));
}

ServerReply ContentService::hotItems(const RecordedRequest& r) const {
  return jsonReply(statusPage(data_.lists().hot().statuses, r));
}

ServerReply ContentService::newProducts(const RecordedRequest& r) const {
  return jsonReply(statusPage(data_.lists().products().statuses, r));
}

ServerReply ContentService::likedProducts(const RecordedRequest& r) const {
  std::vector<const DemoStatus*> list;
  if (const Activity* a = findActivity(r)) {
    for (int64_t eid : a->likedProducts) {
      if (const DemoStatus* p = data_.statusByEid(eid)) list.push_back(p);
    }
  }
  return jsonReply(statusPage(byEid(std::move(list)), r));
}

// A search reads the text of every status of the feed the cursor leaves (and its author's name),
// each in time linear in it: no list is kept per keyword.
ServerReply ContentService::search(const RecordedRequest& r) const {
  std::string_view keyword = paramView(r, "keyword");
  if (keyword.empty()) return failure("请输入搜索关键词");
  if (keyword.size() > kLongestKeyword) return failure(kKeywordTooLong);
  const KeywordFinder finder(keyword);
  // Called by statusPage, under the lock this handler holds.
  Json j = statusPage(
      data_.lists().feed().statuses, r, [&](const DemoStatus& s) REQUIRES_SHARED(content_) {
        if (finder.foundIn(s.text)) return true;
        const Json* u = data_.user(s.userId);
        const Json* name = u ? &member(*u, "screen_name") : nullptr;
        return name && name->is_string() && finder.foundIn(name->get_ref<const std::string&>());
      });
  // The query id names this search in the app's usage records; it stays the same for a keyword.
  uint32_t h = 2166136261u;
  for (unsigned char c : lowercaseASCII(keyword)) h = (h ^ c) * 16777619u;
  j["query_id"] = 100000 + h % 900000;
  return jsonReply(j);
}

// ---------------------------------------------------------------------------------------------
// Other reading endpoints.

ServerReply ContentService::topicList(const RecordedRequest& r) const {
  Json topics = Json::array();
  // One page holds every topic.
  if (integerOf(r.paramOr("page", "1")) <= 1) {
    for (auto& t : data_.topics()) {
      int64_t id = t.value("Id", int64_t{0});
      topics.push_back({{"Id", id},
                        {"c_topic_name", t.value("c_topic_name", "")},
                        {"c_note", t.value("c_note", "")},
                        {"c_cnt_read", t.value("c_cnt_read", 0)},
                        {"c_cnt", data_.lists().topic(id).statuses.size()},
                        {"c_img", t.contains("pic") ? std::string(kBase) + "/pic/thumbnail/" +
                                                          t["pic"].get<std::string>() + ".jpg"
                                                    : ""},
                        {"c_intro", t.value("c_intro", "")}});
    }
  }
  Json j = envelope(true, "");
  j["TopicList"] = topics;
  j["previous_cursor"] = 0;
  j["next_cursor"] = 0;
  j["total_number"] = topics.size();
  return jsonReply(j);
}

// The channel catalogue: channels numbered 100 and above carry pictures served here, with the
// MD5 sums of exactly the files served; the others use the app's own pictures.  Runs without the
// service's lock (Effect::LocksItself): the channels are copied under it, and their images, which
// the first list after a start draws, are drawn once it is let go.
ServerReply ContentService::channelList(const RecordedRequest& r) {
  bool retina = r.paramOr("is2x") == "1";
  int scale = retina ? 2 : 1;
  std::vector<DemoChannel> channels;
  {
    locks::SharedLock<FairSharedMutex> reading(content_);
    for (auto& ch : data_.channels())
      if (ch.listed) channels.push_back(ch);
  }
  Json list = Json::array();
  for (auto& ch : channels) {
    const Json& rec = ch.record;
    Json c;
    c["ID"] = ch.id;
    c["Name"] = ch.name;
    c["ApiAddress"] = "/Channels/Channel.aspx?channel_id=" + std::to_string(ch.id);
    std::map<std::string, std::pair<std::string, std::string>> images;  // kind -> url, md5
    if (ch.id >= 100) {
      for (const char* kind : {"icon", "background", "navigation", "tuijian", "tuijian_theme1"}) {
        std::string url = std::string(kBase) + "/img/channel/" + std::to_string(ch.id) + "/" +
                          kind + (retina ? "@2x.png" : ".png");
        std::string md5 = md5Hex(channelImage(kind, ch.id, ch.name, scale));
        for (char& x : md5) x = static_cast<char>(std::toupper(static_cast<unsigned char>(x)));
        images[kind] = {url, md5};
      }
    }
    auto image = [&](const char* kind, const char* field) -> Json {
      auto it = images.find(kind);
      if (it != images.end()) return it->second.first;
      return rec.value(field, "");
    };
    auto md5 = [&](const char* kind) -> Json {
      auto it = images.find(kind);
      return it == images.end() ? std::string() : it->second.second;
    };
    c["Logo"] = image("icon", "Logo");
    c["Background"] = image("background", "Background");
    c["NaviTitle"] = image("navigation", "NaviTitle");
    c["ChannelTitle"] = image("tuijian", "ChannelTitle");
    c["LogoMD5"] = md5("icon");
    c["BackMD5"] = md5("background");
    c["NaviMD5"] = md5("navigation");
    c["ChannelMD5"] = md5("tuijian");
    c["Index"] = rec.value("Index", 0);
    c["IsSubscribe"] = rec.value("IsSubscribe", false);
    c["Fixed"] = rec.value("Fixed", false);
    c["IsLike"] = rec.value("IsLike", false);
    c["Enabled"] = rec.value("Enabled", true);
    c["IsRecommended"] = rec.value("IsRecommended", true);
    c["Visible"] = rec.value("Visible", true);
    c["NightImg"] = image("tuijian_theme1", "NightImg");
    c["NightMD5"] = md5("tuijian_theme1");
    c["TemplateId"] = ch.templateName;
    if (rec.contains("subChannelNames")) c["subChannelNames"] = rec["subChannelNames"];
    if (rec.contains("subChannelIds")) c["subChannelIds"] = rec["subChannelIds"];
    list.push_back(c);
  }
  return jsonReply(list);
}

ServerReply ContentService::checkUpdate(const RecordedRequest& r) const {
  std::string_view ids = paramView(r, "channel_ids", "all");
  // Counted with the channels of subscribed feeds ("120-150") too: each is looked up.
  if (!listOf(ids, ",-")) return tooLongAList("channel_ids");
  std::vector<std::string> wanted;
  if (ids.empty() || ids == "all") {
    for (auto& ch : data_.channels()) {
      wanted.push_back(std::to_string(ch.id));
      wanted.insert(wanted.end(), ch.subIds.begin(), ch.subIds.end());
    }
  } else {
    wanted = split(ids, ",");
  }
  Json channels = Json::array();
  for (auto& id : wanted) {
    // A subscribed-feed id ("120-150") stamps the newest of its channels.
    int64_t newest = -1;
    bool known = false;
    for (auto& part : split(id, "-")) {
      if (const StatusList* list = data_.channelList(part)) {
        known = true;
        newest = std::max(newest, list->newest);
      }
    }
    if (known) channels.push_back({{"cids", id}, {"updt", DemoData::stamp(newest)}});
  }
  int64_t topical = -1;
  for (auto& t : data_.topics())
    topical = std::max(topical, data_.lists().topic(t.value("Id", int64_t{0})).newest);
  const Json stamps = data_.misc().value("stamps", Json::object());
  Json others = Json::array();
  others.push_back({{"cids", "others"}, {"updt", channelListStamp()}});
  others.push_back({{"cids", "topics"}, {"updt", DemoData::stamp(topical)}});
  // A client shows a new service message at its next start and then passes over that start's
  // advert: the message is announced only to a client whose next start brings none.
  int starts = 0;
  if (auto c = clients_.find(r.paramOr("keys"))) starts = c->logins + c->sessions;
  const bool advertNext = showsStartUpAdvert(starts + 1);
  for (const char* kind : {"bannerdt", "dialog", "vezi", "iad"}) {
    if (advertNext && std::string_view(kind) == "iad") continue;
    if (stamps.contains(kind)) others.push_back({{"cids", kind}, {"updt", stamps[kind]}});
  }
  Json j = envelope(true, "");
  j["channels"] = channels;
  j["otherchannels"] = others;
  return jsonReply(j);
}

ServerReply ContentService::countInfo(const RecordedRequest& r) const {
  std::string_view ids = paramView(r, "channel_ids");
  if (ids.empty()) return failure(missing("channel_ids"));
  const int64_t maxId = integerOf(r.paramOr("max_Id")), sinceId = integerOf(r.paramOr("since_Id"));
  auto listed = listOf(ids, ",-");
  if (!listed) return tooLongAList("channel_ids");
  // The counts of the newest kCountsAPage statuses from max_Id down to since_Id (both included);
  // "next_cursor" is the max_Id of the page after, null when none follows.
  NewestOfAll walk(listsNamed(data_, *listed),
                   maxId > 0 && maxId < std::numeric_limits<int64_t>::max()
                       ? maxId + 1
                       : std::numeric_limits<int64_t>::max());
  Json counts = Json::array();
  Json next = nullptr;
  for (const DemoStatus* s = walk.next(); s && (sinceId <= 0 || s->eid >= sinceId);
       s = walk.next()) {
    if (counts.size() == kCountsAPage) {
      next = counts.back()["id"].get<int64_t>() - 1;
      break;
    }
    counts.push_back(countInfoOf(data_, *s));
  }
  Json j = envelope(true, "");
  j["CountInfo"] = counts;
  j["next_cursor"] = next;
  return jsonReply(j);
}

namespace {

// A page of comments, newest first, from "max_id" (the kept list's page: DemoData::commentsOn);
// "next_cursor" is the id the next page starts at, 0 at the end of the list.
Json commentPage(const DemoData& data, int64_t statusEid, int64_t maxId) {
  const DemoData::CommentPage kept = data.commentsOn(statusEid, maxId, 0, kPageSize);
  Json page;
  Json list = Json::array();
  for (const DemoComment* c : kept.comments) list.push_back(data.commentJSON(*c));
  page["comments"] = list;
  page["previous_cursor"] = kept.comments.empty() ? 0 : kept.comments.front()->id;
  page["next_cursor"] = kept.next;
  page["total_number"] = kept.total;
  return page;
}

}  // namespace

ServerReply ContentService::comments(const RecordedRequest& r) const {
  std::string blog = r.paramOr("blog_id");
  if (blog.empty()) return failure(missing("blog_id"));
  const DemoStatus* s = data_.findStatus(integerOf(blog));
  if (!s) return failure("微博不存在: " + blog);
  Json j = envelope(true, "");
  Json page = commentPage(data_, s->eid, integerOf(r.paramOr("max_id")));
  for (auto& [k, v] : page.items()) j[k] = v;
  return jsonReply(j);
}

ServerReply ContentService::showContent(const RecordedRequest& r) const {
  std::string blog = r.paramOr("blog_id");
  if (blog.empty()) return failure(missing("blog_id"));
  const DemoStatus* s = data_.findStatus(integerOf(blog));
  if (!s) return failure("微博不存在: " + blog);
  Json j = envelope(true, "");
  if (r.paramOr("iscomments", "1") == "1") j["zizacomments"] = commentPage(data_, s->eid, 0);
  // The item's advert above the detail, unless the reader closed it.
  if (r.paramOr("isad", "0") == "1") {
    Json ad = itemAdvertOf(r);
    if (!ad.empty()) j["adinfo"] = ad;
  }
  return jsonReply(j);
}

ServerReply ContentService::newsReader(const RecordedRequest& r) const {
  std::string link = r.paramOr("c_url");
  if (link.empty()) return failure(missing("c_url"));
  const DemoArticle* a = data_.article(articleCodeOf(link));
  if (!a) return failure("文章不存在");
  // The page the app's reader keeps: title, site and summary where it looks for them, the
  // stylesheet it swaps for its local copy, and the element its night style targets.
  std::string html;
  html += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\" />\n";
  html += "<title>" + htmlEscape(a->title) + "</title>\n";
  html += "<meta name=\"host\" content=\"" + htmlEscape(a->site) + "\" />\n";
  html += "<meta name=\"description\" content=\"" + htmlEscape(a->summary) + "\" />\n";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n";
  html += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + std::string(kBase) +
          "/css/readability.css\" />\n</head>\n<body>\n";
  html += "<div id=\"readOverlay\" class=\"style-newspaper\">\n<div id=\"readInner\">\n";
  html += "<h1>" + htmlEscape(a->title) + "</h1>\n";
  html += "<div class=\"byline\">" + htmlEscape(a->site);
  if (!a->author.empty()) html += " · " + htmlEscape(a->author);
  html += " · " + formatDemoTime(a->time).substr(0, 16) + "</div>\n";
  if (!a->picture.empty())
    html += "<div class=\"picture\"><img src=\"" + std::string(kBase) + "/pic/bmiddle/" +
            a->picture + ".jpg\" /></div>\n";
  for (auto& p : a->paragraphs) html += "<p>" + htmlEscape(p) + "</p>\n";
  html += "<div class=\"origin\"><a href=\"" + std::string(kBase) + "/news/" + a->code +
          ".html\">阅读原文</a></div>\n";
  html += "</div>\n</div>\n</body>\n</html>\n";
  return textReply(200, "text/html; charset=utf-8", html);
}

ServerReply ContentService::goZiza(const RecordedRequest& r) const {
  std::string link = r.paramOr("c_url");
  const DemoArticle* a = link.empty() ? nullptr : data_.article(articleCodeOf(link));
  if (!a) return notFound();
  return redirect(std::string(kBase) + "/news/" + a->code + ".html");
}

ServerReply ContentService::serverMessage(const RecordedRequest&) const {
  Json message = data_.misc().value("message", Json::object());
  return jsonReply(message);
}

}  // namespace zept::server
