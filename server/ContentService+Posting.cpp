// What clients write: statuses, reposts, comments, favourites and likes, product feedback,
// seminar posts and follows, shares, trial requests and records, the profile wizard's choices
// and the reader's location; and the advert and wizard lists that go with them.  Everything a
// later read shows is kept in the demo data or in the reader's activity.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <string_view>

#include "server/ContentService.h"
#include "server/ServiceReplies.h"
#include "server/UploadedPicture.h"

namespace zept::server {

namespace {

// The microblog platform's code for a status that is gone; the content host answers posts
// about such a status with it too.
constexpr int kStatusGone = 20101;
constexpr const char* kStatusGoneMessage = "该微博已被作者删除";
// The platform's code for a comment that is gone.
constexpr int kCommentGone = 20204;

// A platform error reply, as the comment endpoints answer in the platform's own dialect.
ServerReply platformError(const RecordedRequest& r, int code, std::string_view error) {
  return jsonReply({{"request", r.path}, {"error_code", code}, {"error", error}});
}

ServerReply statusGone() {
  Json j = envelope(false, kStatusGoneMessage);
  j["ResultCode"] = kStatusGone;
  return jsonReply(j);
}

// The topics a text names between "#" marks ("#奶粉新政# ..."), as the topic composer sends a
// post that takes part: the post joins their lists and counts.
std::vector<int64_t> topicsNamedIn(const std::string& text, const std::vector<Json>& topics) {
  std::vector<int64_t> named;
  for (const Json& t : topics) {
    std::string name = t.value("c_topic_name", "");
    if (!name.empty() && text.find("#" + name + "#") != std::string::npos)
      named.push_back(t.value("Id", int64_t{0}));
  }
  return named;
}

ServerReply done(std::string_view message, Json object = nullptr) {
  Json j = envelope(true, message);
  if (!object.is_null()) j["ResultObj"] = std::move(object);
  return jsonReply(j);
}

constexpr const char* kBindFirst = "请先绑定微博账号";

// The most bytes of a text a reader writes: the longest a composer sends (a comment of 420,
// a repost with the text it reposts) is well under it, line breaks and all.
constexpr size_t kMostTextBytes = 4096;

// A character the composers take for white space or a line break (the platform's
// whitespace-and-newline set: the space separators, tab, LF to CR, NEL, LS and PS).
bool isBlankCharacter(char32_t c) {
  return c == ' ' || c == '\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Whether the (UTF-8) text holds nothing a reader sees: white space, line breaks and invisible
// characters alone, which a composer would show as an empty post.
bool isBlankText(std::string_view text) {
  return everyCharacter(text,
                        [](char32_t c) { return isBlankCharacter(c) || isInvisibleCharacter(c); });
}

// A control character other than a line break (CR, LF, NEL): C0, DEL or C1.  No composer types
// one, and a text's length counts them for nothing.
bool hasControlCharacter(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n' && c != '\r') || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F && next != 0x85) return true;
    }
  }
  return false;
}

// The refusal of a text no composer sends: more bytes than any, a control character, or (where
// the text is what is posted) blanks alone; none for a text that may be kept.  A replayed write
// was taken once and is taken again as it was.
std::optional<ServerReply> refusedText(std::string_view text, bool blankRefused) {
  if (text.size() > kMostTextBytes) return failure("内容超过字数限制");
  if (hasControlCharacter(text)) return failure("内容含有无效字符");
  if (blankRefused && isBlankText(text)) return failure("内容不能为空");
  return std::nullopt;
}

// The status a write names under the key: nothing with a refusal when the key is missing or the
// status is gone.
struct NamedStatus {
  const DemoStatus* status = nullptr;
  ServerReply refusal;
};

NamedStatus namedStatus(const DemoData& data, const RecordedRequest& r,
                        std::string_view key = "blog_id") {
  std::string id = r.paramOr(key);
  if (id.empty()) return {nullptr, failure(missing(key))};
  const DemoStatus* s = data.findStatus(integerOf(id));
  if (!s) return {nullptr, statusGone()};
  return {s, {}};
}

// The lists of the demo data's "misc.json" that go with writing: adverts and the wizard.
const Json& section(const Json& misc, const char* key) {
  static const Json kNone = Json::object();
  auto it = misc.find(key);
  return it == misc.end() || !it->is_object() ? kNone : *it;
}

}  // namespace

// ---- who writes -------------------------------------------------------------------------------

std::string ContentService::posterOf(const RecordedRequest& r) {
  std::string uid = r.paramOr("u_id");
  if (uid.empty()) uid = boundAccountOf(r);
  if (integerOf(uid) <= 0) return {};
  data_.addUser(integerOf(uid));
  return uid;
}

void ContentService::knowAccount(const PlatformAccount& account) {
  // The demo data changes: as a write makes its change.
  locks::MutexLock changing(changeMutex_);
  locks::UniqueLock<FairSharedMutex> lock(content_);
  data_.knowAccount({{"id", account.id},
                     {"name", account.name},
                     {"screen_name", account.screenName},
                     {"gender", account.gender},
                     {"location", account.location},
                     {"description", account.description},
                     {"verified", account.verified}});
}

std::string ContentService::ownerOf(const RecordedRequest& r) const {
  std::string uid = r.paramOr("u_id");
  if (!uid.empty()) return "u:" + uid;
  if (std::string bound = boundAccountOf(r); !bound.empty()) return "u:" + bound;
  return "k:" + r.paramOr("keys");
}

std::string ContentService::boundAccountOf(const RecordedRequest& r) const {
  if (replayedBinding_) return *replayedBinding_;
  auto c = clients_.find(r.paramOr("keys"));
  return c ? c->boundUid : std::string();
}

ContentService::Activity& ContentService::activityOf(const RecordedRequest& r) {
  return activity_[ownerOf(r)];
}

bool ContentService::namesAnotherReader(const RecordedRequest& r) const {
  if (replayedBinding_) return false;
  auto uid = r.param("u_id");
  return uid && !uid->empty() && *uid != boundAccountOf(r);
}

const ContentService::Activity* ContentService::findActivity(const RecordedRequest& r) const {
  // Another reader's records are not read through a client that did not bind that reader.
  if (namesAnotherReader(r)) return nullptr;
  auto it = activity_.find(ownerOf(r));
  return it == activity_.end() ? nullptr : &it->second;
}

std::optional<ServerReply> ContentService::checkedText(std::string_view text,
                                                       bool blankRefused) const {
  if (replaying_) return std::nullopt;
  return refusedText(text, blankRefused);
}

std::vector<std::string> ContentService::postChannels() const {
  // Readers' posts go on the status wall.
  for (auto& ch : data_.channels()) {
    if (ch.templateName == "FansStatusWall") return {std::to_string(ch.id)};
  }
  return {};
}

// ---- statuses ---------------------------------------------------------------------------------

ServerReply ContentService::postStatus(const RecordedRequest& r) {
  return acceptPost(r, nullptr);
}

ServerReply ContentService::postImageStatus(const RecordedRequest& r) {
  const RecordedRequest::FilePart* picture = r.file("imgfile");
  // A replayed post whose picture's file is gone is kept without it (replayLine).
  if (replaying_ && picture && picture->spooled.empty()) return acceptPost(r, nullptr);
  if (!picture || picture->size == 0) return failure(missing("imgfile"));
  return acceptPost(r, picture);
}

// A picture is served from the file the upload was kept in (see keepFiles).
ServerReply ContentService::acceptPost(const RecordedRequest& r,
                                       const RecordedRequest::FilePart* picture) {
  std::string uid = posterOf(r);
  if (uid.empty()) return failure(kBindFirst);
  std::string content = r.paramOr("content");
  if (content.empty()) return failure(missing("content"));
  // A photo may go with blanks alone: its composer counts them nothing.
  if (auto refused = checkedText(content, picture == nullptr)) return *refused;
  if (weightedLength(content) > kLongestPost) return failure("内容超过字数限制");
  // The picture was checked before the write took its locks (the route's `picture`); a replayed
  // one was taken once.
  DemoStatus status;
  status.userId = integerOf(uid);
  status.text = content;
  status.channels = postChannels();
  status.topics = topicsNamedIn(content, data_.topics());
  status.area = integerOf(r.paramOr("group_id"));
  std::filesystem::path file;
  if (picture && !picture->spooled.empty()) {
    file = picture->spooled;
    status.picture = file.filename().string();
    uploadedPictures_[status.picture] = file;
  }
  const DemoStatus& posted = data_.addStatus(std::move(status));
  {
    locks::MutexLock lock(mutex_);
    postedStatuses_.push_back({r.paramOr("keys"), uid, content, file, posted.id, 0, posted.time});
  }
  return done("发布成功", {{"id", posted.id}, {"eid", posted.eid}});
}

std::vector<PostedStatus> ContentService::postedStatusesFrom(size_t first) const {
  locks::MutexLock lock(mutex_);
  if (first >= postedStatuses_.size()) return {};
  return {postedStatuses_.begin() + long(first), postedStatuses_.end()};
}

std::string PostedStatus::pictureBytes() const {
  if (pictureFile.empty()) return {};
  RecordedRequest::FilePart kept;
  kept.spooled = pictureFile;
  return kept.bytes();
}

ServerReply ContentService::subscribe(const RecordedRequest& r) const {
  if (!r.param("channel_ids")) return failure(missing("channel_ids"));
  return done("订阅已保存");
}

ServerReply ContentService::addFavourite(const RecordedRequest& r) {
  auto [s, refusal] = namedStatus(data_, r);
  if (!s) return refusal;
  auto& favourites = activityOf(r).favourites;
  if (std::find(favourites.begin(), favourites.end(), s->eid) == favourites.end())
    favourites.push_back(s->eid);
  else
    writeChangedNothing_ = true;
  return done("收藏成功");
}

ServerReply ContentService::removeFavourite(const RecordedRequest& r) {
  auto [s, refusal] = namedStatus(data_, r);
  if (!s) return refusal;
  // Taking away what was never there is no write: refused, and so not journaled.
  if (std::erase(activityOf(r).favourites, s->eid) == 0) return failure("未收藏该微博");
  return done("已取消收藏");
}

ServerReply ContentService::destroyStatus(const RecordedRequest& r) {
  auto [s, refusal] = namedStatus(data_, r);
  if (!s) return refusal;
  std::string uid = posterOf(r);
  if (uid.empty()) return failure(kBindFirst);
  if (s->userId != integerOf(uid)) return failure("只能删除自己发布的微博");
  const int64_t platformId = s->id;
  data_.removeStatus(s->eid);
  {
    // The platform beside the service takes it off its lists (removedFrom).
    locks::MutexLock lock(mutex_);
    removedStatuses_.push_back({platformId, postedStatuses_.size()});
  }
  return done("删除成功");
}

ServerReply ContentService::repost(const RecordedRequest& r) {
  return repostStatus(r, lowercaseASCII(r.path).starts_with("/dialog/"));
}

ServerReply ContentService::repostStatus(const RecordedRequest& r, bool seminar) {
  if (!r.param("blog_id")) return failure(missing("blog_id"));
  // A repost may say nothing of its own.
  if (auto refused = checkedText(r.paramOr("content"), false)) return *refused;
  std::string uid = posterOf(r);
  if (uid.empty()) return failure(kBindFirst);
  auto [original, refusal] = namedStatus(data_, r);
  if (!original) return refusal;
  // A repost of a repost shows the first status, as the platform does.  Once that one is
  // deleted it shows none, as the repost it was made of does, and is a repost of that one alone:
  // kept, counted and published like any other, so that both servers list it.
  const DemoStatus* shown =
      original->retweetEid ? data_.statusByEid(original->retweetEid) : original;
  const int64_t root = shown ? shown->eid : 0, rootId = shown ? shown->id : 0;
  int64_t originalEid = original->eid, originalId = original->id;
  std::string content = r.paramOr("content");
  DemoStatus status;
  status.userId = integerOf(uid);
  status.text = content;
  status.retweetEid = root;
  status.parentEid = originalEid;
  // A seminar repost goes to the platform only.
  if (!seminar) {
    status.channels = postChannels();
    status.topics = topicsNamedIn(content, data_.topics());
  }
  status.area = integerOf(r.paramOr("group_id"));
  const DemoStatus& posted = data_.addStatus(std::move(status));
  {
    PostedStatus out{r.paramOr("keys"), uid, content, {}, posted.id, rootId, posted.time};
    out.repostParent = originalId;
    locks::MutexLock lock(mutex_);
    postedStatuses_.push_back(std::move(out));
  }
  if (r.paramOr("is_comment") == "1" && !content.empty()) {
    DemoComment c;
    c.statusEid = originalEid;
    c.userId = integerOf(uid);
    c.text = content;
    data_.addComment(std::move(c));
  }
  return done("转发成功", data_.statusJSON(posted));
}

// A comment, or with "cid" a reply to a comment, answered in the platform's dialect: the new
// comment, or the platform's error.
ServerReply ContentService::comment(const RecordedRequest& r) {
  std::string blog = r.paramOr("blog_id"), content = r.paramOr("content");
  if (blog.empty()) return failure(missing("blog_id"));
  if (content.empty()) return failure(missing("content"));
  if (auto refused = checkedText(content, true)) return *refused;
  if (weightedLength(content) > kLongestComment) return failure("内容超过字数限制");
  std::string uid = posterOf(r);
  if (uid.empty()) return failure(kBindFirst);
  const DemoStatus* s = data_.findStatus(integerOf(blog));
  if (!s) return platformError(r, kStatusGone, "target weibo does not exist!");
  DemoComment c;
  c.statusEid = s->eid;
  c.userId = integerOf(uid);
  c.text = content;
  if (auto cid = r.param("cid")) {
    const DemoComment* answered = data_.comment(integerOf(*cid));
    if (!answered || answered->statusEid != s->eid)
      return platformError(r, kCommentGone, "target weibo comment does not exist!");
    c.replyTo = answered->id;
  }
  const DemoComment& added = data_.addComment(std::move(c));
  Json j = data_.commentJSON(added);
  j["status"] = data_.statusJSON(*s, false);
  return jsonReply(j);
}

ServerReply ContentService::share(const RecordedRequest& r) {
  if (posterOf(r).empty()) return failure(kBindFirst);
  if (auto product = r.param("pro_id")) {
    const DemoStatus* p = data_.findStatus(integerOf(*product));
    if (!p || !p->product) return failure("产品不存在: " + *product);
  } else if (r.paramOr("later_url").empty()) {
    return failure(missing("later_url"));
  }
  return done("分享成功");
}

// ---- products ---------------------------------------------------------------------------------

ServerReply ContentService::postProductFeedback(const RecordedRequest& r) {
  std::string id = r.paramOr("product_id"), content = r.paramOr("content");
  if (id.empty()) return failure(missing("product_id"));
  if (content.empty()) return failure(missing("content"));
  if (auto refused = checkedText(content, true)) return *refused;
  const DemoStatus* p = data_.findStatus(integerOf(id));
  if (!p || !p->product) return failure("产品不存在: " + id);
  int64_t uid = integerOf(r.paramOr("u_id"));
  const Json* user = uid > 0 ? data_.user(uid) : nullptr;
  int64_t now = data_.now();
  Json entry;
  entry["id"] = static_cast<int64_t>(data_.productFeedback(p->eid).size()) + 1;
  entry["c_name"] = user ? user->value("screen_name", user->value("name", "")) : "匿名用户";
  entry["c_imgurl"] = "";
  entry["c_add_dt"] = formatDemoTime(now).substr(0, 16);
  entry["c_text"] = content;
  entry["c_create_dt"] = formatPlatformTime(now);
  entry["c_verified"] = false;
  data_.addProductFeedback(p->eid, std::move(entry));
  return done("感谢您的反馈");
}

namespace {

const DemoStatus* productOf(const DemoData& data, const RecordedRequest& r) {
  const DemoStatus* p = data.findStatus(integerOf(r.paramOr("pro_id")));
  return p && p->product ? p : nullptr;
}

}  // namespace

ServerReply ContentService::like(const RecordedRequest& r) {
  auto [s, refusal] = namedStatus(data_, r);
  if (!s) return refusal;
  // One like per reader.
  if (activityOf(r).likedStatuses.insert(s->eid).second)
    data_.countLike(s->eid, 1);
  else
    writeChangedNothing_ = true;
  return done("已赞", {{"id", s->eid}, {"likes", s->likes}});
}

ServerReply ContentService::likeProduct(const RecordedRequest& r) {
  const DemoStatus* p = productOf(data_, r);
  if (!p) return failure("产品不存在: " + r.paramOr("pro_id"));
  auto& liked = activityOf(r).likedProducts;
  if (std::find(liked.begin(), liked.end(), p->eid) == liked.end()) {
    liked.push_back(p->eid);
    data_.countLike(p->eid, 1);
  } else {
    writeChangedNothing_ = true;
  }
  return done("已喜欢", {{"id", p->eid}, {"likes", p->likes}});
}

ServerReply ContentService::unlikeProduct(const RecordedRequest& r) {
  const DemoStatus* p = productOf(data_, r);
  if (!p) return failure("产品不存在: " + r.paramOr("pro_id"));
  auto& liked = activityOf(r).likedProducts;
  if (std::erase(liked, p->eid) > 0)
    data_.countLike(p->eid, -1);
  else
    writeChangedNothing_ = true;
  return done("已取消喜欢", {{"id", p->eid}, {"likes", p->likes}});
}

ServerReply ContentService::trialProduct(const RecordedRequest& r) const {
  if (!productOf(data_, r)) return failure("产品不存在: " + r.paramOr("pro_id"));
  if (r.paramOr("tel").empty()) return failure(missing("tel"));
  return done("申请已提交");
}

// Runs without the service's lock (Effect::Beside): it reads only the client registry and the
// demo data's fixed lists.
ServerReply ContentService::followService(const RecordedRequest& r) {
  auto client = clients_.find(r.paramOr("keys"));
  int64_t reader = client ? integerOf(client->boundUid) : 0;
  if (reader <= 0) return failure(kBindFirst);
  const int64_t account = serviceAccount_;
  locks::MutexLock lock(besideMutex_);
  if (account > 0 && account != reader && followOnPlatform_ && !followOnPlatform_(reader, account))
    return failure(kStorageRefused);
  return done("关注成功");
}

void ContentService::followOnPlatformWith(PlatformFollow follow) {
  locks::MutexLock lock(besideMutex_);
  followOnPlatform_ = std::move(follow);
}

ServerReply ContentService::itemClick(const RecordedRequest& r) const {
  if (r.paramOr("id").empty()) return failure(missing("id"));
  return done("");
}

// The area group nearest to the reader, which the area timeline lists.
ServerReply ContentService::locate(const RecordedRequest& r) const {
  auto lon = r.param("lon"), lat = r.param("lat");
  if (!lon) return failure(missing("lon"));
  if (!lat) return failure(missing("lat"));
  double x = std::atof(lon->c_str()), y = std::atof(lat->c_str());
  const Json areas = data_.misc().value("areas", Json::array());
  const Json* nearest = nullptr;
  double best = std::numeric_limits<double>::infinity();
  for (auto& area : areas) {
    double d = std::hypot(area.value("lon", 0.0) - x, area.value("lat", 0.0) - y);
    if (d < best) {
      best = d;
      nearest = &area;
    }
  }
  if (!nearest) return failure("无法定位");
  return done("",
              {{"group_id", nearest->value("id", 0)}, {"group_name", nearest->value("name", "")}});
}

// ---- seminars ---------------------------------------------------------------------------------

namespace {

bool seminarExists(const DemoData& data, int64_t eventId) {
  for (auto& s : data.catalogue().value("seminars", Json::array())) {
    if (s.value("Id", int64_t{0}) == eventId) return true;
  }
  return false;
}

}  // namespace

ServerReply ContentService::seminarPost(const RecordedRequest& r) {
  std::string event = r.paramOr("event_id"), content = r.paramOr("content");
  if (event.empty()) return failure(missing("event_id"));
  if (content.empty()) return failure(missing("content"));
  if (auto refused = checkedText(content, true)) return *refused;
  if (!seminarExists(data_, integerOf(event))) return failure("研讨不存在: " + event);
  std::string uid = posterOf(r);
  if (uid.empty()) return failure(kBindFirst);
  DemoStatus status;
  status.userId = integerOf(uid);
  status.text = content;
  const DemoStatus& posted = data_.addStatus(std::move(status));
  {
    // The question goes out on the platform too, where its comments are read.
    locks::MutexLock lock(mutex_);
    postedStatuses_.push_back({r.paramOr("keys"), uid, content, {}, posted.id, 0, posted.time});
  }
  Json post = data_.addSeminarPost({{"event", integerOf(event)},
                                    {"status", posted.eid},
                                    {"type", integerOf(r.paramOr("type", "1"))},
                                    {"postType", 1}});
  return done("发送成功", {{"Id", post["Id"]}, {"c_ziza_blog_Id", posted.id}});
}

ServerReply ContentService::seminarComment(const RecordedRequest& r) {
  std::string content = r.paramOr("content");
  if (content.empty()) return failure(missing("content"));
  if (auto refused = checkedText(content, true)) return *refused;
  std::string uid = posterOf(r);
  if (uid.empty()) return failure(kBindFirst);
  auto [s, refusal] = namedStatus(data_, r);
  if (!s) return refusal;
  DemoComment c;
  c.statusEid = s->eid;
  c.userId = integerOf(uid);
  c.text = content;
  const DemoComment& added = data_.addComment(std::move(c));
  return done("评论成功", data_.commentJSON(added));
}

ServerReply ContentService::watchSeminarPost(const RecordedRequest& r) {
  std::string event = r.paramOr("event_id");
  if (event.empty()) return failure(missing("event_id"));
  if (r.paramOr("u_id").empty()) return failure(missing("u_id"));
  auto [s, refusal] = namedStatus(data_, r, "ziza_blog_id");
  if (!s) return refusal;
  Json& watches = activityOf(r).watches;
  for (auto& w : watches) {
    if (w.value("c_ziza_blog_Id", int64_t{0}) == s->id) {
      writeChangedNothing_ = true;
      return done("已关注", w);
    }
  }
  const int64_t next = nextWatch_++;
  Json entry = {{"c_id", next},
                {"Id", next},
                {"c_event_id", integerOf(event)},
                {"c_ziza_Id", s->userId},
                {"c_ziza_blog_Id", s->id}};
  watches.push_back(entry);
  return done("关注成功", entry);
}

ServerReply ContentService::unwatchSeminarPost(const RecordedRequest& r) {
  std::string id = r.paramOr("id");
  if (id.empty()) return failure(missing("id"));
  // The id is the post's, as the follow list shows it ("Id"): the entry is the follow of the
  // post's status.
  const Json* post = data_.seminarPost(integerOf(id));
  const DemoStatus* status = post ? data_.statusByEid(post->value("status", int64_t{0})) : nullptr;
  if (!status) return failure("问题不存在: " + id);
  Json& watches = activityOf(r).watches;
  for (auto it = watches.begin(); it != watches.end(); ++it) {
    if (it->value("c_ziza_blog_Id", int64_t{0}) == status->id) {
      watches.erase(it);
      return done("已取消关注");
    }
  }
  return failure("未关注该问题");
}

ServerReply ContentService::seminarRegistration(const RecordedRequest& r) const {
  std::string event = r.paramOr("event_id");
  if (event.empty()) return failure(missing("event_id"));
  if (!seminarExists(data_, integerOf(event))) return failure("研讨不存在: " + event);
  if (r.paramOr("email").empty() && r.paramOr("u_id").empty()) return failure("请留下联系方式");
  return done("预约成功");
}

ServerReply ContentService::seminarBanners(const RecordedRequest&) const {
  return jsonReply(data_.catalogue().value("seminarBanners", Json::array()));
}

// ---- the profile wizard -----------------------------------------------------------------------

// The choices go with the channel list the app then shows.
ServerReply ContentService::saveIndustryProfile(const RecordedRequest& r) {
  if (r.paramOr("industrySector").empty() && r.paramOr("jobtitle").empty() &&
      r.paramOr("businesstype").empty())
    return failure("请选择您的行业");
  return channelList(r);
}

ServerReply ContentService::registerProfile(const RecordedRequest& r) {
  if (r.paramOr("interest").empty()) return failure(missing("interest"));
  return channelList(r);
}

// A saved industry step answers with the channel list that follows from it, as the wizard's
// choice does; the other steps with the envelope alone.
ServerReply ContentService::saveGuideStep(const RecordedRequest& r) {
  if (!r.param("profile")) return failure(missing("profile"));
  std::string type = r.paramOr("type");
  if (type.empty()) return failure(missing("type"));
  if (type == "industry") return channelList(r);
  return done("保存成功");
}

ServerReply ContentService::saveProfileChoice(const RecordedRequest& r) const {
  if (r.paramOr("profileId").empty() && r.paramOr("interest").empty())
    return failure(missing("profileId"));
  return done("保存成功");
}

ServerReply ContentService::profileOptions(const RecordedRequest&) const {
  Json options = section(data_.misc(), "profile");
  options["enable"] = true;
  return jsonReply(options);
}

// The questionnaire: the industries first, then the job titles.
ServerReply ContentService::guideStep(const RecordedRequest& r) const {
  const Json& profile = section(data_.misc(), "profile");
  bool job = r.paramOr("type") == "job";
  Json step;
  step["enable"] = true;
  step["type"] = job ? "job" : "industry";
  step["hasnext"] = !job;
  step["nexttype"] = job ? "none" : "job";
  const char* list = job ? "jobtitlelist" : "industrysectorlist";
  step[list] = profile.value(list, Json::array());
  return jsonReply(step);
}

// ---- adverts ----------------------------------------------------------------------------------

namespace {

// The adverts of a list without those the reader closed.
Json withoutHidden(const Json& adverts, const std::set<int64_t>* hidden) {
  Json out = Json::array();
  for (auto& ad : adverts) {
    if (!hidden || !hidden->count(ad.value("c_id", int64_t{0}))) out.push_back(ad);
  }
  return out;
}

}  // namespace

Json ContentService::itemAdvertOf(const RecordedRequest& r) const {
  const Activity* a = findActivity(r);
  Json item = withoutHidden(section(data_.misc(), "adverts").value("item", Json::array()),
                            a ? &a->hiddenAdverts : nullptr);
  return item.empty() ? Json::object() : item.front();
}

ServerReply ContentService::itemAdvert(const RecordedRequest& r) const {
  return jsonReply(itemAdvertOf(r));
}

Json ContentService::channelAdvertOf(const RecordedRequest& r, const std::string& channelId) const {
  if (!loginSwitchOn("isShowChannelListAd")) return nullptr;
  const Json& channels = section(data_.misc(), "adverts").value("channels", Json::object());
  const Activity* a = findActivity(r);
  Json open =
      withoutHidden(channels.value(channelId, Json::array()), a ? &a->hiddenAdverts : nullptr);
  return open.empty() ? Json(nullptr) : open.front();
}

// The channel's adverts the reader has not closed; while list adverts are switched on, the
// first of them as the list's "adInfo" (none left: no "adInfo").
ServerReply ContentService::channelAdverts(const RecordedRequest& r) const {
  std::string channel = r.paramOr("channelid");
  if (channel.empty()) return failure(missing("channelid"));
  if (loginSwitchOn("isShowChannelListAd")) {
    Json reply = Json::object();
    if (Json ad = channelAdvertOf(r, channel); !ad.is_null()) reply["adInfo"] = std::move(ad);
    return jsonReply(reply);
  }
  const Json& channels = section(data_.misc(), "adverts").value("channels", Json::object());
  const Activity* a = findActivity(r);
  return jsonReply(
      withoutHidden(channels.value(channel, Json::array()), a ? &a->hiddenAdverts : nullptr));
}

ServerReply ContentService::bannerList(const RecordedRequest&) const {
  return jsonReply(section(data_.misc(), "adverts").value("banners", Json::array()));
}

ServerReply ContentService::hideAdvert(const RecordedRequest& r) {
  std::string id = r.paramOr("id");
  if (id.empty()) return failure(missing("id"));
  // Only the item and channel adverts are shown again unless closed: an id of another is taken
  // and kept nowhere, so that closing made-up ids keeps nothing either.
  const int64_t advert = integerOf(id);
  const Json& adverts = section(data_.misc(), "adverts");
  bool shown = false;
  for (const Json& ad : adverts.value("item", Json::array()))
    shown = shown || ad.value("c_id", int64_t{0}) == advert;
  const Json channels = adverts.value("channels", Json::object());
  for (const auto& [channel, list] : channels.items()) {
    for (const Json& ad : list) shown = shown || ad.value("c_id", int64_t{0}) == advert;
  }
  if (!shown || !activityOf(r).hiddenAdverts.insert(advert).second) writeChangedNothing_ = true;
  return done("");
}

ServerReply ContentService::showAdvert(const RecordedRequest& r) const {
  // One id, or a list that begins with a comma.
  auto ids = listOf(paramView(r, "id"), ",");
  if (!ids) return tooLongAList("id");
  if (ids->empty()) return failure(missing("id"));
  return done("");
}

}  // namespace zept::server
