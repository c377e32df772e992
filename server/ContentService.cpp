#include "server/ContentService.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <stdexcept>

#include "server/ContentServer.h"
#include "server/ServerCipher.h"
#include "server/ServiceReplies.h"
#include "server/UploadedPicture.h"

namespace zept::server {

int64_t integerOf(std::string_view s) {
  std::string t(s);
  return std::strtoll(t.c_str(), nullptr, 10);
}

namespace {

// split(), stopping once there are more than `most` parts: false then.
bool splitInto(std::string_view s, std::string_view separators, size_t most,
               std::vector<std::string>& out) {
  std::string cur;
  for (char c : s) {
    if (separators.find(c) != std::string_view::npos) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
      if (out.size() > most) return false;
    } else if (c != ' ') {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out.size() <= most;
}

}  // namespace

std::vector<std::string> split(std::string_view s, std::string_view separators) {
  std::vector<std::string> out;
  splitInto(s, separators, SIZE_MAX, out);
  return out;
}

std::optional<std::vector<std::string>> listOf(std::string_view s, std::string_view separators) {
  std::vector<std::string> out;
  if (!splitInto(s, separators, kMostListedIds, out)) return std::nullopt;
  return out;
}

Json envelope(bool ok, std::string_view message) {
  Json j;
  j["ResultBoolean"] = ok;
  j["ResultCode"] = ok ? 0 : 1;
  j["ResultMsg"] = message;
  return j;
}

ServerReply jsonReply(const Json& j, int status) {
  ServerReply r;
  r.status = status;
  r.body = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  return r;
}

ServerReply failure(std::string_view message) {
  return jsonReply(envelope(false, message));
}

ServerReply logReply(bool ok, std::string_view path, std::string_view error) {
  Json j;
  j["Result"] = ok;
  j["ErrorCode"] = ok ? 0 : 1;
  j["Error"] = error;
  j["Request"] = path;
  return jsonReply(j);
}

ServerReply textReply(int status, std::string contentType, std::string body) {
  ServerReply r;
  r.status = status;
  r.contentType = std::move(contentType);
  r.body = std::move(body);
  return r;
}

std::string missing(std::string_view name) {
  return "缺少参数: " + std::string(name);
}

ServerReply tooLongAList(std::string_view name) {
  return failure("参数过长: " + std::string(name));
}

namespace {

char foldedASCII(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

}  // namespace

KeywordFinder::KeywordFinder(std::string_view keyword) : fallback_(keyword.size() + 1, 0) {
  keyword_.reserve(keyword.size());
  for (char c : keyword) keyword_ += foldedASCII(c);
  for (size_t i = 1, k = 0; i < keyword_.size(); ++i) {
    while (k > 0 && keyword_[i] != keyword_[k]) k = fallback_[k];
    if (keyword_[i] == keyword_[k]) ++k;
    fallback_[i + 1] = k;
  }
}

bool KeywordFinder::foundIn(std::string_view text) const {
  if (keyword_.empty()) return true;
  for (size_t i = 0, k = 0; i < text.size(); ++i) {
    const char c = foldedASCII(text[i]);
    while (k > 0 && c != keyword_[k]) k = fallback_[k];
    if (c == keyword_[k] && ++k == keyword_.size()) return true;
  }
  return false;
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

ServerReply notFound() {
  return textReply(404, "text/plain; charset=utf-8", "not found");
}

ServerReply redirect(std::string location) {
  ServerReply r = textReply(302, "text/html; charset=utf-8", "");
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

bool isShortCode(std::string_view s) {
  if (s.size() < 5 || s.size() > 8) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

bool isPlainName(std::string_view s) {
  if (s.empty() || s.size() > 64) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

// The article code of a short link, of an original page address or of a bare code.
std::string articleCodeOf(std::string_view link) {
  std::string s(link);
  size_t q = s.find_first_of("?#");
  if (q != std::string::npos) s.resize(q);
  while (!s.empty() && s.back() == '/') s.pop_back();
  size_t slash = s.rfind('/');
  if (slash != std::string::npos) s = s.substr(slash + 1);
  if (s.size() > 5 && s.compare(s.size() - 5, 5, ".html") == 0) s.resize(s.size() - 5);
  return s;
}

// Parses an HTTP date ("Mon, 3 Jun 2013 00:00:00 GMT"); -1 when it does not read.
int64_t parseHTTPDate(const std::string& text) {
  std::tm tm{};
  const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S", &tm);
  if (!end) return -1;
  return timegm(&tm);
}

// A member of a data object, or an empty array when it has none.
const Json& member(const Json& object, const char* key) {
  static const Json kEmpty = Json::array();
  auto it = object.find(key);
  return it == object.end() ? kEmpty : *it;
}

std::string LogUpload::field(std::string_view name) const {
  for (auto& [k, v] : fields) {
    if (k == name) return v;
  }
  return {};
}

namespace {

// The home held for the service's life; none without one.
std::optional<HomeLock> heldHome(const std::filesystem::path& home) {
  if (home.empty()) return std::nullopt;
  return std::optional<HomeLock>(std::in_place, home, "writes.lock");
}

}  // namespace

ContentService::ContentService(std::filesystem::path dataDir, std::filesystem::path clientsFile,
                               std::filesystem::path home)
    : homeHeld_(heldHome(home)),
      data_(dataDir),
      pages_(dataDir / "pages"),
      clients_(std::move(clientsFile)) {
  using C = ContentService;
  const Dialect content = Dialect::Content, log = Dialect::Log;
  const Effect reads = Effect::Reads, writes = Effect::Writes, beside = Effect::Beside,
               binds = Effect::Binds, keeps = Effect::Keeps, locksItself = Effect::LocksItself;
  routes_ = {
      // Account host.
      {"/accounts/register.aspx", {Access::Std, content, &C::registerClient, keeps}},
      {"/accounts/login.aspx", {Access::Keyed, content, &C::login, keeps}},
      {"/accounts/session.aspx", {Access::Keyed, content, &C::session, keeps}},
      {"/accounts/enablepush.aspx", {Access::Client, content, &C::enablePush, keeps}},
      {"/accounts/bind.aspx",
       {Access::Client, content, &C::bind, binds, "uid:account token:text=64"}},
      {"/appupdate.aspx", {Access::Keyed, content, &C::appUpdate}},
      // The app store's lookup service, which the app's update check asks.
      {"/lookup", {Access::Open, content, &C::appStoreLookup}},
      // Status lists.
      {"/channels/channel.aspx",
       {Access::Keyed, content, &C::channelPage, reads,
        "channel_id:channel max_id:cursor since_id:below page:page"}},
      {"/channels/channelv2.aspx",
       {Access::Keyed, content, &C::channelPage, reads,
        "channel_id:channel max_id:cursor since_id:below page:page"}},
      {"/channels/feedv2.aspx",
       {Access::Keyed, content, &C::feedV2, reads,
        "channel_id:channel max_id:cursor since_id:below page:page"}},
      {"/channels/feed.aspx",
       {Access::Keyed, content, &C::feed, reads,
        "channel_ids:ids max_id:cursor since_id:below page:page=51"}},
      {"/channels/usertimeline.aspx",
       {Access::Keyed, content, &C::areaTimeline, reads,
        "group_id:area max_id:cursor since_id:below page:page"}},
      {"/channels/topictimeline.aspx",
       {Access::Keyed, content, &C::topicTimeline, reads,
        "topicId:topic max_id:cursor since_id:below page:page"}},
      {"/channels/hotitems.aspx",
       {Access::Keyed, content, &C::hotItems, reads, "max_id:cursor since_id:below page:page"}},
      {"/channels/newproduct.aspx",
       {Access::Keyed, content, &C::newProducts, reads, "max_id:cursor since_id:below page:page"}},
      {"/channels/myitems.aspx",
       {Access::Keyed, content, &C::likedProducts, reads,
        "max_id:cursor since_id:below page:page"}},
      {"/search/search.aspx",
       {Access::Keyed, content, &C::search, reads,
        "keyword:text=1024 max_id:cursor since_id:below page:page",
        "a search reads the text of each status its cursor leaves: no list is kept per keyword"}},
      // Other reading endpoints.
      {"/trend/topiclist.aspx", {Access::Keyed, content, &C::topicList, reads, "page:page"}},
      {"/channels/channellistv2.aspx", {Access::Keyed, content, &C::channelList, locksItself}},
      {"/channels/customchannel.aspx", {Access::Keyed, content, &C::channelList, locksItself}},
      {"/unread/checkupdate.aspx",
       {Access::Keyed, content, &C::checkUpdate, reads, "channel_ids:ids"}},
      {"/channels/countinfo.aspx",
       {Access::Keyed, content, &C::countInfo, reads,
        "channel_ids:ids max_Id:cursor since_Id:cursor"}},
      {"/channels/comments.aspx",
       {Access::Keyed, content, &C::comments, reads, "blog_id:status max_id:cursor"}},
      {"/channels/show_content.aspx",
       {Access::Keyed, content, &C::showContent, reads,
        "blog_id:status iscomments:count=1 isad:count=1"}},
      {"/dialog/dialogshow_content.aspx",
       {Access::Keyed, content, &C::showContent, reads,
        "blog_id:status iscomments:count=1 isad:count=1"}},
      {"/news/newsreader.aspx", {Access::Keyed, content, &C::newsReader}},
      // A web page the app opens in its browser: it carries the key, but a browser gets a page.
      {"/go_ziza.aspx", {Access::Open, content, &C::goZiza}},
      {"/notice/getiad.aspx", {Access::Keyed, content, &C::serverMessage}},
      {"/dialog/getdialoglist.aspx", {Access::Keyed, content, &C::seminarList, reads, "page:page"}},
      {"/dialog/getdialogpost.aspx",
       {Access::Keyed, content, &C::seminarPosts, reads,
        "event_id:seminar type:count=1 max_id:cursor since_id:below"}},
      {"/dialog/getwatchdialogpost.aspx",
       {Access::Keyed, content, &C::watchedPosts, reads, "event_id:seminar"}},
      {"/dialog/getwatchdialogpostdetail.aspx",
       {Access::Keyed, content, &C::watchedPostDetail, reads,
        "event_id:seminar max_id:cursor since_id:below"}},
      {"/vezi/searchcompany.aspx",
       {Access::Keyed, content, &C::companies, reads, "keyword:text=1024 page:page"}},
      {"/vezi/getbanner.aspx", {Access::Keyed, content, &C::expo}},
      {"/search/buzzwords.aspx", {Access::Keyed, content, &C::buzzwords}},
      {"/channels/productfeedback.aspx", {Access::Keyed, content, &C::productFeedback}},
      {"/quote/realtimequotelist.aspx", {Access::Keyed, content, &C::quotes}},
      {"/certificate/certificateinquirelist.aspx", {Access::Keyed, content, &C::certificates}},
      {"/trend/trends.aspx", {Access::Keyed, content, &C::trends}},
      {"/channels/suggestionlist.aspx", {Access::Keyed, content, &C::suggestionList}},
      {"/channels/getsuggestions.aspx",
       {Access::Keyed, content, &C::suggestions, reads, "suggestid:ids page:page count:count"}},
      {"/shop/vendorlist.aspx", {Access::Keyed, content, &C::vendors}},
      // Post host.  Posting is state of a registered client.
      {"/operates/statusesupdate.aspx",
       {Access::Client, content, &C::postStatus, writes,
        "u_id:account content:text group_id:area"}},
      {"/operates/statusesupload.aspx",
       {Access::Client,
        content,
        &C::postImageStatus,
        writes,
        "u_id:account content:text group_id:area",
        {},
        "imgfile"}},
      {"/operates/channelssubscription.aspx",
       {Access::Client, content, &C::subscribe, reads, "channel_ids:ids"}},
      {"/operates/favoritescreate.aspx",
       {Access::Client, content, &C::addFavourite, writes, "u_id:account blog_id:status"}},
      {"/operates/favoritesdestroy.aspx",
       {Access::Client, content, &C::removeFavourite, writes, "u_id:account blog_id:status"}},
      {"/operates/statusesdestroy.aspx",
       {Access::Client, content, &C::destroyStatus, writes, "u_id:account blog_id:status"}},
      {"/operates/statusesrepost.aspx",
       {Access::Client, content, &C::repost, writes,
        "u_id:account blog_id:status content:text is_comment:count=1"}},
      {"/operates/statusescomment.aspx",
       {Access::Client, content, &C::comment, writes, "u_id:account blog_id:status content:text"}},
      {"/operates/statusescommentreply.aspx",
       {Access::Client, content, &C::comment, writes, "u_id:account blog_id:status content:text"}},
      {"/operates/sharetozizaweibo.aspx", {Access::Client, content, &C::share, writes}},
      {"/channels/postproductfeedback.aspx",
       {Access::Client, content, &C::postProductFeedback, writes}},
      {"/dialog/dialogpost.aspx",
       {Access::Client, content, &C::seminarPost, writes,
        "u_id:account event_id:seminar type:count=1 content:text"}},
      {"/dialog/dialogcomment.aspx", {Access::Client, content, &C::seminarComment, writes}},
      {"/dialog/dialogrepost.aspx",
       {Access::Client, content, &C::repost, writes, "u_id:account blog_id:status content:text"}},
      {"/dialog/watchdialogpost.aspx",
       {Access::Client, content, &C::watchSeminarPost, writes,
        "u_id:account event_id:seminar ziza_blog_id:status"}},
      {"/dialog/unwatchdialogpost.aspx",
       {Access::Client, content, &C::unwatchSeminarPost, writes, "u_id:account id:count=1"}},
      {"/dialog/dialogeventsubscription.aspx", {Access::Keyed, content, &C::seminarRegistration}},
      {"/profile/userindustrysectorsavev2.aspx",
       {Access::Keyed, content, &C::saveIndustryProfile, locksItself}},
      {"/profile/userguidesave.aspx", {Access::Keyed, content, &C::saveGuideStep, locksItself}},
      {"/profile/profileregister.aspx", {Access::Keyed, content, &C::registerProfile, locksItself}},
      {"/profile/userchannelsave.aspx", {Access::Keyed, content, &C::saveProfileChoice}},
      {"/profile/userprofilesave.aspx", {Access::Keyed, content, &C::saveProfileChoice}},
      {"/ad/ad_hide.aspx", {Access::Keyed, content, &C::hideAdvert, writes}},
      {"/ad/ad_show.aspx", {Access::Keyed, content, &C::showAdvert, reads, "id:ids"}},
      // Account host: likes, products and the service's own account.
      {"/operates/like.aspx",
       {Access::Client, content, &C::like, writes, "u_id:account blog_id:status"}},
      {"/operates/likeproduct.aspx", {Access::Client, content, &C::likeProduct, writes}},
      {"/operates/likeproductdestroy.aspx", {Access::Client, content, &C::unlikeProduct, writes}},
      {"/operates/trialproduct.aspx", {Access::Client, content, &C::trialProduct}},
      {"/accounts/attentioni.aspx", {Access::Client, content, &C::followService, beside}},
      {"/locate/usergroup.aspx", {Access::Keyed, content, &C::locate}},
      // Content host: records, adverts and the profile wizard.
      {"/channels/itemclick.aspx", {Access::Keyed, content, &C::itemClick}},
      {"/dialog/getbannerad.aspx", {Access::Keyed, content, &C::seminarBanners}},
      {"/ad/ad_get.aspx", {Access::Keyed, content, &C::itemAdvert}},
      {"/ad/adchannellist.aspx", {Access::Keyed, content, &C::channelAdverts}},
      {"/ad/getbannerlist.aspx", {Access::Keyed, content, &C::bannerList}},
      {"/profile/userprofileoption.aspx", {Access::Keyed, content, &C::profileOptions}},
      {"/profile/userguide.aspx", {Access::Keyed, content, &C::guideStep}},
      // Log host.  Uploads may come before the app has a key of its own, so none is required.
      {"/feedback.aspx", {Access::Std, content, &C::feedback, reads, "body:text"}},
      {"/upload.aspx", {Access::Std, log, &C::uploadLog, locksItself}},
      {"/post.aspx", {Access::Std, log, &C::postLog, reads, "Actionlogs:text=65536"}},
  };
  serviceAccount_ = data_.misc().value("serviceAccount", int64_t{0});
  openHome(std::move(home));
}

std::vector<RouteEntry> ContentService::routeTable() const {
  std::vector<RouteEntry> table;
  for (const auto& [path, route] : routes_) {
    const bool changes = route.effect == Effect::Writes || route.effect == Effect::Binds;
    table.push_back({changes ? "POST" : "GET", path, routeInputs(route.inputs),
                     std::string(route.walksTheStore)});
  }
  // The pictures and pages of the demo data (staticFile).
  for (const char* path :
       {"/pic/thumbnail/{picture}.jpg", "/pic/large/{picture}.gif", "/avatar/{account}.png",
        "/img/channel/101/icon@2x.png", "/img/banner/banner1.jpg", "/img/startup/advert.jpg",
        "/img/sample/sample.png", "/css/readability.css", "/pages/site.css", "/about/about.html",
        "/expo/register.html", "/company/{company}.html", "/news/{article}.html",
        "/video/{video}.html", "/video/{video}.gif"})
    table.push_back({"GET", path, {}, {}});
  return table;
}

ServerReply bindAgain(std::string_view message) {
  Json refused = envelope(false, message);
  refused["ResultCode"] = 21332;
  return jsonReply(refused);
}

// The most bytes the fields of one write hold together: names and values of the query and the
// form, and a file part's name, file name and type (not its content).  A composer sends a text
// of at most 4 KB with a few ids beside it; a write carrying more, in fields no handler reads,
// would otherwise go whole into the journal that every start reads back.
namespace {

constexpr size_t kMostWriteFieldBytes = 16 * 1024;

size_t fieldBytes(const RecordedRequest& r) {
  size_t n = 0;
  for (const Pairs* pairs : {&r.queryParams, &r.formParams}) {
    for (const auto& [name, value] : *pairs) n += name.size() + value.size();
  }
  for (const auto& f : r.files) n += f.name.size() + f.filename.size() + f.contentType.size();
  return n;
}

}  // namespace

ServerReply ContentService::handle(RecordedRequest& r, const std::string& base) {
  std::string path = lowercaseASCII(r.path);
  ServerReply reply;
  auto it = routes_.find(path);
  // Every text the service keeps or answers is UTF-8: a request with other bytes is refused at
  // the door, before a handler could keep any of it.
  if (it != routes_.end()) {
    if (auto field = nonUTF8Field(r)) {
      std::string message = "参数不是UTF-8文本: " + *field;
      reply = refusal(it->second, r, message);
      reply.status = 400;
      return reply;
    }
  }
  reply = it == routes_.end() ? fileReply(r, path) : routeReply(r, it->second);
  // Addresses in the data point at whatever address the client used to reach this server.
  if (reply.contentType.find("json") != std::string::npos ||
      reply.contentType.find("html") != std::string::npos) {
    reply.body = replaceAll(std::move(reply.body), kBase, base);
  }
  for (auto& [k, v] : reply.headers) {
    if (k == "Location") v = replaceAll(v, kBase, base);
  }
  return reply;
}

ServerReply ContentService::refusal(const Route& route, const RecordedRequest& r,
                                    std::string_view message) {
  return route.dialect == Dialect::Log ? logReply(false, r.path, message) : failure(message);
}

ServerReply ContentService::fileReply(const RecordedRequest& r, const std::string& lowerPath) {
  Later later;
  ServerReply reply;
  {
    locks::SharedLock<FairSharedMutex> reading(content_);
    reply = staticFile(r, lowerPath, later);
  }
  // A picture, read from its file however large or drawn however long, keeps no write waiting.
  if (later) reply = later();
  return reply;
}

ServerReply ContentService::routeReply(RecordedRequest& r, const Route& route) {
  // Reads run side by side; requests that change what others see run one at a time.
  const bool writes = route.effect == Effect::Writes;
  // Asked of the platform before the lock is taken (the lock order of the header).
  const bool bindingEnded = (writes || route.effect == Effect::Beside) && bindingTokenEnded(r);
  // A write's uploads go to disk before it takes the lock: however large, they keep no read
  // waiting.  One the disk refused refuses the write, as under the lock.
  if (writes && !r.storageRefused && !syncUploads(r)) r.storageRefused = true;
  auto refuse = [&](std::string_view message) { return refusal(route, r, message); };
  // The door reads the client registry alone, which has a lock of its own.
  std::optional<std::string> problem;
  if (route.access != Access::Open && !r.param("std")) problem = missing("std");
  if (!problem && (route.access == Access::Keyed || route.access == Access::Client)) {
    auto key = r.param("keys");
    if (!key || key->empty()) {
      problem = missing("keys");
    } else if (*key == ClientRegistry::kFallbackKey) {
      if (route.access == Access::Client) problem = "客户端未注册";
    } else if (!clients_.find(*key)) {
      problem = "客户端未注册";
    }
  }
  // A write is its client's: the account it names is the one its client bound, and none
  // other, whether another client bound that account or none did.  A write that names no
  // account is its client's bound account's (or, for likes and closed adverts, its key's).
  bool notYours = false;
  if (!problem && writes) {
    if (auto uid = r.param("u_id"); uid && !uid->empty()) {
      auto c = clients_.find(r.paramOr("keys"));
      notYours = !c || c->boundUid != *uid;
    }
  }
  if (problem) return refuse(*problem);
  if (notYours) return bindAgain(kNotYourAccount);
  if (bindingEnded) return bindAgain("微博授权已失效，请重新绑定");
  if (writes && fieldBytes(r) > kMostWriteFieldBytes) return failure("内容超过字数限制");
  // A picture is what its bytes are, whatever name and type it came with: read from its file
  // here, with no lock held, however long that takes.
  if (const RecordedRequest::FilePart* picture = route.picture ? r.file(route.picture) : nullptr;
      writes && picture && picture->size > 0 && !r.storageRefused) {
    if (auto refused = pictureRefusal(checkPicture(*picture)); !refused.empty())
      return failure(std::string(refused));
  }
  if (writes) return write(r, route);
  if (r.storageRefused) return refuse(kStorageRefused);
  if (route.effect == Effect::Reads) {
    locks::SharedLock<FairSharedMutex> reading(content_);
    return (this->*route.reader)(r);
  }
  // Beside, Binds, Keeps, LocksItself: without the service's locks (each takes what it reads
  // under).
  return (this->*route.handler)(r);
}

ServerReply ContentService::write(RecordedRequest& r, const Route& route) {
  // What a write keeps outlives the request: its files move to the uploads, and the write goes
  // to the journal that a restart replays.  Both are on disk before the handler makes the
  // write, so that what is answered as done is kept and what the disk refused is neither kept
  // nor made.  Only a write its handler accepted stays kept: a refused one leaves no file and
  // no line, which a replay would otherwise turn into a write that never was.
  // The files and the line go to disk under changeMutex_ alone: reads go on meanwhile, and see
  // the write once it is made.
  locks::MutexLock changing(changeMutex_);
  int64_t now;
  {
    locks::SharedLock<FairSharedMutex> reading(content_);
    now = data_.now();
  }
  std::optional<uintmax_t> line;
  if (r.storageRefused || !keepFiles(r) || !(line = journalWrite(r, now))) {
    dropKeptFiles(r);
    return refusal(route, r, kStorageRefused);
  }
  ServerReply reply;
  bool changedNothing = false;
  {
    locks::UniqueLock<FairSharedMutex> making(content_);
    data_.setNow(now);  // the time the journal gives the write again on a replay
    writeChangedNothing_ = false;
    reply = (this->*route.handler)(r);
    data_.setNow(0);
    changedNothing = writeChangedNothing_;
  }
  if (!acceptedWrite(reply)) {
    unjournalWrite(*line);
    dropKeptFiles(r);
  } else if (changedNothing) {
    // Nothing for a replay to do: the line goes again.
    unjournalWrite(*line);
  }
  return reply;
}

// ---------------------------------------------------------------------------------------------
// Account host.

ServerReply ContentService::registerClient(const RecordedRequest& r) {
  // What a device tells of itself is a few short lines (the app sends thirteen: its model,
  // system, carrier, vendor id, screen ...): the registry keeps no more.
  constexpr size_t kMostFields = 20, kLongestName = 32, kLongestValue = 64;
  std::map<std::string, std::string> fields;
  for (const Pairs* pairs : {&r.queryParams, &r.formParams}) {
    for (auto& [k, v] : *pairs) {
      auto plain = [](const std::string& text, size_t longest) {
        return text.size() <= longest && std::none_of(text.begin(), text.end(), [](char c) {
                 return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
               });
      };
      if (k.empty() || !plain(k, kLongestName)) return failure("注册信息有误");
      if (!plain(v, kLongestValue)) return failure("注册信息有误: " + k);
      fields.emplace(k, v);
    }
  }
  if (fields.size() > kMostFields) return failure("注册信息有误");
  if (!registrations_.take(r.remoteAddress)) {
    Json refused = envelope(false, EndpointScript::kOverLimitMessage);
    refused["ResultCode"] = 40302;
    ServerReply reply = jsonReply(refused, 429);
    reply.headers.emplace_back("Retry-After",
                               std::to_string(registrations_.secondsUntilNext(r.remoteAddress)));
    return reply;
  }
  std::string key = clients_.add(std::move(fields));
  if (key.empty()) return failure(kStorageRefused);
  Json j = envelope(true, "注册成功");
  j["ResultObj"] = key;
  return jsonReply(j);
}

std::string ContentService::channelListStamp() const {
  locks::MutexLock lock(mutex_);
  if (!channelListStampOverride_.empty()) return channelListStampOverride_;
  return data_.misc().value("/login/channelListStamp"_json_pointer, std::string());
}

Json ContentService::loginReply(const char* message, int start) const {
  Json j = envelope(true, message);
  Json switches = data_.misc().value("/login/switches"_json_pointer, Json::object());
  {
    locks::MutexLock lock(mutex_);
    for (auto& [k, v] : switchOverrides_) switches[k] = v;
  }
  for (auto& [k, v] : switches.items()) j[k] = v;
  // Update times: "others" stands for the channel list itself, then one entry per channel.
  Json up = Json::array();
  up.push_back({{"cids", "others"}, {"updt", channelListStamp()}});
  for (auto& ch : data_.channels()) {
    const StatusList* list = data_.channelList(std::to_string(ch.id));
    if (list && !list->statuses.empty())
      up.push_back({{"cids", std::to_string(ch.id)}, {"updt", DemoData::stamp(list->newest)}});
  }
  j["UpList"] = up;
  std::optional<Json> advert;
  {
    locks::MutexLock lock(mutex_);
    advert = loginAdvertOverride_;
  }
  // The demo's own advert comes on the client's second start and every few starts after it, so
  // that a reader meets it early without meeting it always.
  if (!advert && showsStartUpAdvert(start)) {
    if (auto ad = data_.misc().find("loginAdvert"); ad != data_.misc().end()) advert = *ad;
  }
  if (advert && advert->is_object()) j["adInfo"] = *advert;
  return j;
}

// A start is counted only for the start-up advert's rhythm: one the disk would not keep still
// logs the client in, without an advert.
// Both run without the service's lock (Effect::Keeps): the client's count is kept first (the
// registry syncs it), then the reply is read under the lock.
ServerReply ContentService::login(const RecordedRequest& r) {
  int start = 0;
  if (!clients_.update(r.paramOr("keys"),
                       [&](RegisteredClient& c) { start = ++c.logins + c.sessions; }))
    start = 0;
  locks::SharedLock<FairSharedMutex> reading(content_);
  return jsonReply(loginReply("登录成功", start));
}

ServerReply ContentService::session(const RecordedRequest& r) {
  int start = 0;
  if (!clients_.update(r.paramOr("keys"),
                       [&](RegisteredClient& c) { start = c.logins + ++c.sessions; }))
    start = 0;
  locks::SharedLock<FairSharedMutex> reading(content_);
  return jsonReply(loginReply("会话已恢复", start));
}

bool ContentService::showsStartUpAdvert(int start) const {
  int every = startUpAdvertEvery_.load();
  if (every <= 0 || start <= 0) return false;
  if (every == 1) return true;
  return start >= 2 && (start - 2) % every == 0;
}

void ContentService::checkBindingsWith(
    std::function<bool(int64_t userId, const std::string& token)> check) {
  locks::MutexLock lock(mutex_);
  bindingCheck_ = std::move(check);
}

void ContentService::whileLocked(const std::function<void()>& f) {
  locks::UniqueLock<FairSharedMutex> lock(content_);
  f();
}

void ContentService::setStartUpAdvertEvery(int every) {
  startUpAdvertEvery_ = std::max(every, 0);
}

ServerReply ContentService::enablePush(const RecordedRequest& r) {
  std::string token = r.paramOr("token");
  if (token.empty()) return failure(missing("token"));
  // The key is a registered one (the door checked it) and clients are never removed: a change
  // not made is one the disk refused.
  if (!clients_.update(r.paramOr("keys"), [&](RegisteredClient& c) { c.pushToken = token; }))
    return failure(kStorageRefused);
  return jsonReply(envelope(true, "推送已开启"));
}

bool ContentService::bindingTokenEnded(const RecordedRequest& r) const {
  std::function<bool(int64_t, const std::string&)> check;
  {
    locks::MutexLock lock(mutex_);
    check = bindingCheck_;
  }
  auto client = check ? clients_.find(r.paramOr("keys")) : std::nullopt;
  if (!client || client->boundUid.empty()) return false;
  return !check(integerOf(client->boundUid), client->boundToken);
}

// Runs without the service's lock (Effect::Binds): it asks the platform, and reads and changes
// only the client registry.
ServerReply ContentService::bind(const RecordedRequest& r) {
  std::string uid = r.paramOr("uid"), token = r.paramOr("token");
  if (uid.empty()) return failure(missing("uid"));
  if (token.empty()) return failure(missing("token"));
  std::function<bool(int64_t, const std::string&)> check;
  {
    locks::MutexLock lock(mutex_);
    check = bindingCheck_;
  }
  if (check && !check(integerOf(uid), token)) return bindAgain("微博授权无效，请重新绑定");
  // As for enablePush: a binding not made is one the disk refused.
  if (!clients_.update(r.paramOr("keys"), [&](RegisteredClient& c) {
        c.boundUid = uid;
        c.boundToken = token;
      }))
    return failure(kStorageRefused);
  return jsonReply(envelope(true, "绑定成功"));
}

ServerReply ContentService::appUpdate(const RecordedRequest&) const {
  return jsonReply(envelope(true, "已记录"));
}

bool ContentService::loginSwitchOn(const std::string& name) const {
  {
    locks::MutexLock lock(mutex_);
    if (auto it = switchOverrides_.find(name); it != switchOverrides_.end()) return it->second;
  }
  Json switches = data_.misc().value("/login/switches"_json_pointer, Json::object());
  auto it = switches.find(name);
  return it != switches.end() && it->is_boolean() && it->get<bool>();
}

void ContentService::setLoginSwitch(const std::string& name, bool value) {
  locks::MutexLock lock(mutex_);
  switchOverrides_[name] = value;
}

void ContentService::setLoginAdvert(const std::string& advertJson) {
  Json advert = Json::parse(advertJson, nullptr, false);
  if (!advert.is_object()) throw std::invalid_argument("a login advert is a JSON object");
  locks::MutexLock lock(mutex_);
  loginAdvertOverride_ = std::move(advert);
}

void ContentService::clearLoginAdvert() {
  locks::MutexLock lock(mutex_);
  loginAdvertOverride_ = Json();
}

void ContentService::setChannelListStamp(const std::string& stamp) {
  locks::MutexLock lock(mutex_);
  channelListStampOverride_ = stamp;
}

void ContentService::setAppStoreVersion(const std::string& version) {
  locks::MutexLock lock(mutex_);
  appStoreVersionOverride_ = version;
}

void ContentService::setChannelImageEdition(int channelId, const std::string& kind, int edition) {
  locks::MutexLock lock(mutex_);
  channelImageEditions_[{channelId, kind}] = edition;
}

std::string ContentService::channelImage(const std::string& kind, int channelId,
                                         const std::string& name, int scale) const {
  int edition = 0;
  {
    locks::MutexLock lock(mutex_);
    auto it = channelImageEditions_.find({channelId, kind});
    if (it != channelImageEditions_.end()) edition = it->second;
  }
  return pictures_.channelPNG(kind, channelId, name, scale, edition);
}

ServerReply ContentService::appStoreLookup(const RecordedRequest& r) const {
  const Json& store = data_.misc().value("appStore", Json::object());
  std::string version;
  {
    locks::MutexLock lock(mutex_);
    version = appStoreVersionOverride_;
  }
  if (version.empty()) version = store.value("version", "1.0");
  std::string id = r.paramOr("id");
  Json j;
  if (id.empty() || id != store.value("trackId", std::string())) {
    j["resultCount"] = 0;
    j["results"] = Json::array();
  } else {
    j["resultCount"] = 1;
    j["results"] = Json::array({{{"trackId", integerOf(id)},
                                 {"trackName", store.value("trackName", "")},
                                 {"version", "V" + version}}});
  }
  ServerReply reply = jsonReply(j);
  reply.contentType = "text/javascript; charset=utf-8";
  return reply;
}

// ---------------------------------------------------------------------------------------------
// Log host.

std::vector<LogUpload> ContentService::logUploads() const {
  locks::MutexLock lock(mutex_);
  return {logUploads_.begin(), logUploads_.end()};
}

void ContentService::keepLogUpload(LogUpload upload) const {
  // Cut where a character begins, so that what is kept stays text.  The log file is not cut:
  // uploadLog refuses one over its bound.
  auto cut = [](std::string& text) {
    if (text.size() <= kLongestLogText) return;
    size_t end = kLongestLogText;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
  };
  for (auto& [name, value] : upload.fields) cut(value);
  auto bytesOf = [](const LogUpload& u) {
    size_t n = u.file.size();
    for (const auto& [name, value] : u.fields) n += name.size() + value.size();
    return n;
  };
  locks::MutexLock lock(mutex_);
  logUploadBytes_ += bytesOf(upload);
  logUploads_.push_back(std::move(upload));
  while (logUploads_.size() > kMostLogUploads ||
         (logUploadBytes_ > kMostLogBytes && logUploads_.size() > 1)) {
    logUploadBytes_ -= bytesOf(logUploads_.front());
    logUploads_.pop_front();
  }
}

namespace {

LogUpload collect(const RecordedRequest& r, std::initializer_list<std::string_view> enciphered) {
  LogUpload u;
  u.path = r.path;
  auto add = [&](const std::string& k, const std::string& v) {
    bool secret = std::find(enciphered.begin(), enciphered.end(), k) != enciphered.end();
    std::optional<std::string> plain = secret ? decipherText(v) : std::nullopt;
    u.fields.emplace_back(k, plain ? *plain : v);
  };
  for (auto& [k, v] : r.queryParams) add(k, v);
  for (auto& [k, v] : r.formParams) add(k, v);
  return u;
}

}  // namespace

ServerReply ContentService::feedback(const RecordedRequest& r) const {
  if (!r.param("body")) return failure(missing("body"));
  keepLogUpload(collect(r, {"body"}));
  return jsonReply(envelope(true, "感谢您的反馈"));
}

// Runs without the service's lock (Effect::LocksItself): it reads nothing the lock guards, and a
// log over BodyLimits::inlinePart is read from the spool file it came to.
ServerReply ContentService::uploadLog(const RecordedRequest& r) {
  const RecordedRequest::FilePart* part = nullptr;
  for (auto& f : r.files) part = part ? part : &f;
  if (!part) return logReply(false, r.path, missing("log"));
  // The app drops its log once the upload is answered as taken: what is not kept whole is
  // refused, never taken in part.
  if (part->size > kLongestLogFile) return logReply(false, r.path, kLogFileTooLong);
  std::string uploaded = part->bytes();
  if (uploaded.size() != part->size) return logReply(false, r.path, kStorageRefused);
  LogUpload u = collect(r, {});
  auto plain = decipherText(uploaded);
  u.file = plain ? std::move(*plain) : std::move(uploaded);
  keepLogUpload(std::move(u));
  return logReply(true, r.path, "");
}

ServerReply ContentService::postLog(const RecordedRequest& r) const {
  if (!r.param("Actionlogs")) return logReply(false, r.path, missing("Actionlogs"));
  keepLogUpload(collect(r, {"Id", "Actionlogs"}));
  return logReply(true, r.path, "");
}

}  // namespace zept::server
