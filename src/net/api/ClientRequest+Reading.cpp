// The content-server client's reading endpoints: channel and feed lists, item pages, searches,
// topics, seminar, company, quote and certificate lists, update checks, the channel list, and
// the link builders screens use to open server pages.
#include <utility>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSString.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURL.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIFilePath.h"
#include "model/NSLoginData.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/ApplicationHelper.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/ClientPostRequest.h"
#include "net/api/ClientRequest.h"
#include "net/api/EndpointParameters.h"
#include "net/api/NSHxHttpRequest.h"
#include "net/api/ReplyRoute.h"
#include "net/api/ServerResult.h"
#include "net/api/URLHelper.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/HXNetworkQueue.h"

using namespace endpoint;

// ---- building and sending ---------------------------------------------------------------------

ValueDictionary ClientRequest::newParameters() {
  // Parameters start empty; "keys" is set only when the register client key is non-empty, and the
  // common parameters from addComParamers are added after it. Every builder in this file starts
  // from this dictionary.
  auto d = std::make_shared<NSMutableDictionary>();
  std::string key = getRegisterClientKey();
  if (!key.empty()) d->setObject(Value(key), "keys");
  addComParamers(d);
  return d;
}

// Every call resets the method and server type to 0. The flags and the time-out are set just
// before reQuestUrl reads them, so each must be in place before that call.
void ClientRequest::sendOwn(std::string_view path, const ValueDictionary& parameters, bool cached,
                            bool promptSelf, int timeOut) {
  methodType_ = 0;
  serverType_ = 0;
  // needDownload_ is raised only around this send and lowered afterwards, and only when cached is
  // true. A non-cached send made while the flag is already set, as after getCommentList, leaves it
  // set.
  if (cached) needDownload_ = true;
  // needPromptSelf_ is only ever raised here, never lowered.
  if (promptSelf) needPromptSelf_ = true;
  // A time-out of 0 or less keeps whatever timeOutSec_ already holds; getLikeCount and
  // getComtentCheck pass 60.
  if (timeOut > 0) timeOutSec_ = timeOut;
  reQuestUrl(path, parameters);
  if (cached) needDownload_ = false;
}

// Reads a GET reply from the own server straight into destination. A download check decides
// whether the written file is accepted; the request is kept in request_ and started
// asynchronously.
void ClientRequest::sendOwnToFile(std::string_view path, const ValueDictionary& parameters,
                                  const std::string& destination) {
  ApplicationHelper::increaseNetworkActivityIndicator();
  methodType_ = 0;
  serverType_ = 0;
  passBindCheck();
  // Called before the new request is built and stored in request_ at the end of this method.
  cancel();
  // The full address is the base URL plus path, with the parameters added by URLHelper; the
  // download check below captures this string.
  std::string url = URLHelper::getURL(baseURL() + std::string(path), parameters);
  auto request = HXHTTPRequest::requestWithURL(NSURL::URLWithString(url));
  request->setResponseEncoding(NSUTF8StringEncoding);
  request->setDefaultResponseEncoding(NSUTF8StringEncoding);
  // The destination's folder must exist before the request is told to write there.
  UIFilePath::makeSureFolderOf(destination);
  request->setDownloadDestinationPath(destination);
  request->setKeepsBodyWhenUnwritable(true);
  // As for every cached list: only a page replaces the one kept for reading offline.
  request->setDownloadCheck([url](const std::string& file) {
    auto bytes = dataWithContentsOfFile(file);
    // The checks short-circuit in order: the file must be readable, its bytes valid UTF-8, and
    // only then is it parsed as JSON and passed to replyIsCachedPage with the address.
    return bytes && isValidUTF8(*bytes) && replyIsCachedPage(url, objectFromJSONString(*bytes));
  });
  request->setRequestMethod("GET");
  request->setUserAgent(std::string(kUserAgent));
  setEngineCallbacks(request, false);
  request_ = request;
  request->startAsynchronous();
  // These two go back to false and 0 once the read has started, so they do not carry over to the
  // next file read.
  needAuthorize_ = false;
  dnsServerType_ = 0;
}

// Queues a GET with a receiver and action, instead of running it as the client's single request.
// The QueuedGet fields choose the address form, the tag, a download file, the UTF-8 decoding, a
// time-out and the platform-list finish handler.
void ClientRequest::queueGet(const QueuedGet& get, std::weak_ptr<NSObject> receiver,
                             Selector action) {
  ApplicationHelper::increaseNetworkActivityIndicator();
  // The busy animation starts unless a caller has raised noNeedPromptLoad_, as the quiet queued
  // reads do.
  if (!noNeedPromptLoad_) startBusyAnimation();
  // For a full URL the path is empty and pathOrURL stands as the base; otherwise pathOrURL is a
  // path under the own server's base URL.
  std::shared_ptr<NSHxHttpRequest> request =
      get.fullURL ? NSHxHttpRequest::initRequestDNS("", get.parameters, get.pathOrURL, 0)
                  : NSHxHttpRequest::initRequestDNS(get.pathOrURL, get.parameters, baseURL(), 0);
  request->setRequestMethod("GET");
  if (get.utf8) {
    request->setResponseEncoding(NSUTF8StringEncoding);
    request->setDefaultResponseEncoding(NSUTF8StringEncoding);
  }
  if (get.destination) {
    UIFilePath::makeSureFolderOf(*get.destination);
    request->setDownloadDestinationPath(*get.destination);
    request->setKeepsBodyWhenUnwritable(true);
  }
  // The client's user agent goes only with requests to its own server, never with full outside
  // URLs.
  if (!get.fullURL) request->setUserAgent(std::string(kUserAgent));
  setEngineCallbacks(request, true);
  // Set after setEngineCallbacks, so this finish selector overrides any that call installed;
  // platform-list replies then end in requestCommentFinished.
  if (get.platformList) {
    request->setDidFinishSelector(selector(weakSelf<ClientRequest>(),
                                           &ClientRequest::onRequestCommentFinished,
                                           "requestCommentFinished:"));
  }
  // A time-out of 0 or less leaves the request's own default in place.
  if (get.timeOut > 0) request->setTimeOutSeconds(get.timeOut);
  enqueue(request, std::move(receiver), std::move(action), get.tag, true);
}

// Parameters go in this order: page, then the cursor worked out from page and cursor, then each
// extra in the order given.
ValueDictionary ClientRequest::pageParameters(
    const Value& page, const Value& cursor,
    std::initializer_list<std::pair<std::string_view, Value>> extras) {
  auto d = newParameters();
  put(d, "page", page);
  putCursor(d, page, cursor);
  for (const auto& [key, value] : extras) put(d, key, value);
  return d;
}

// Every paged list read is cached and prompts for itself, with the time-out left as it stands.
void ClientRequest::sendPage(std::string_view path, const Value& page, const Value& cursor,
                             std::initializer_list<std::pair<std::string_view, Value>> extras) {
  sendOwn(path, pageParameters(page, cursor, extras), true, true);
}

// ---- channel and feed lists -------------------------------------------------------------------

void ClientRequest::getStatusWithChannelId(const Value& channelId, const Value& page,
                                           const Value& maxId, const Value& tempId) {
  sendPage("/Channels/Channel.aspx", page, maxId,
           {{"channel_id", channelId}, {"temp_id", ifGiven(tempId)}});
}

// Favourites use the channel list with the platform user's id; without a platform user, u_id is an
// empty Value.
ValueDictionary ClientRequest::favouritesParameters(const Value& channelId, const Value& page,
                                                    const Value& cursor, const Value& tempId) {
  auto uid = platformUserId();
  return pageParameters(page, cursor,
                        {{"channel_id", channelId},
                         {"u_id", uid ? Value(*uid) : Value()},
                         {"temp_id", ifGiven(tempId)}});
}

// Same endpoint as getStatusWithChannelId; only the added u_id separates a favourites read.
void ClientRequest::getFavorityWithChannelId(const Value& channelId, const Value& page,
                                             const Value& maxId, const Value& tempId) {
  sendOwn("/Channels/Channel.aspx", favouritesParameters(channelId, page, maxId, tempId), true,
          true);
}

void ClientRequest::getFavouritesPage(const Value& channelId, const Value& page, const Value& maxId,
                                      std::weak_ptr<NSObject> receiver, Selector action) {
  methodType_ = 0;
  serverType_ = 0;
  // Read behind the screens: no busy overlay, and tag 0, so that a screen that leaves (and
  // cancels its own queued requests) lets it finish.
  const bool quiet = std::exchange(noNeedPromptLoad_, true);
  // Passing false as the last argument is the one change from getADInfo's queued read.
  reQueueUrl("/Channels/Channel.aspx", favouritesParameters(channelId, page, maxId, Value()),
             std::move(receiver), std::move(action), 0, false);
  // The previous value comes back from std::exchange, so a caller that had already raised the flag
  // keeps it raised.
  noNeedPromptLoad_ = quiet;
}

// The fourth argument is ignored; ptype carries the profile type instead.
void ClientRequest::getStatusWithChannelIdV2(const Value& channelId, const Value& page,
                                             const Value& maxId, const Value&) {
  sendPage("/Channels/ChannelV2.aspx", page, maxId,
           {{"channel_id", channelId}, {"ptype", Value(profileType())}});
}

void ClientRequest::getStatusWithChannelIdAll(const Value& channelId, const Value& page,
                                              const Value& maxId, const Value&) {
  // Same parameters as getStatusWithChannelIdV2, sent to the feed endpoint.
  sendPage("/Channels/FeedV2.aspx", page, maxId,
           {{"channel_id", channelId}, {"ptype", Value(profileType())}});
}

void ClientRequest::getStatusWithChannelIds(const Value& channelIds, const Value& page,
                                            const Value& maxId) {
  sendPage("/Channels/Feed.aspx", page, maxId, {{"channel_ids", channelIds}});
}

// The first argument is ignored; the area id goes in as group_id.
void ClientRequest::getStatusWithChannelIdAreaId(const Value&, const Value& page,
                                                 const Value& maxId, const Value& areaId) {
  sendPage("/Channels/UserTimeline.aspx", page, maxId, {{"group_id", ifGiven(areaId)}});
}

void ClientRequest::getTopicDetailWithChannelId(const Value& topicId, const Value& page,
                                                const Value& maxId) {
  sendPage("/Channels/TopicTimeline.aspx", page, maxId, {{"topicId", topicId}});
}

void ClientRequest::getTopicListWithChannelId(const Value&, const Value& page, const Value& maxId) {
  sendPage("/Trend/TopicList.aspx", page, maxId);
}

void ClientRequest::getTuiJianWithChannelId(const Value&, const Value& page, const Value& maxId) {
  sendPage("/Channels/HotItems.aspx", page, maxId, {{"is2x", Value(is2x())}});
}

// The same content as a sendPage call with is2x, but the cursor is put before the page.
void ClientRequest::getNewProductWithChannelId(const Value&, const Value& page,
                                               const Value& maxId) {
  auto d = newParameters();
  putCursor(d, page, maxId);
  put(d, "page", page);
  d->setObject(Value(is2x()), "is2x");
  sendOwn("/Channels/NewProduct.aspx", d, true, true);
}

void ClientRequest::getLikeProductWithChannelId(const Value&, const Value& page,
                                                const Value& maxId) {
  sendPage("/Channels/MyItems.aspx", page, maxId, {{"is2x", Value(is2x())}});
}

void ClientRequest::getSearchWithKeyword(const Value& keyword, const Value& page,
                                         const Value& maxId) {
  // Without a keyword nothing is sent, and no reply or callback follows.
  if (!isGiven(keyword)) return;
  auto d = newParameters();
  putCursor(d, page, maxId);
  put(d, "keyword", keyword);
  sendOwn("/Search/Search.aspx", d, true, true);
}

void ClientRequest::getSeminiarWithChannelId(const Value&, const Value& page, const Value& maxId) {
  // Lowered before the send; sendOwn does not raise it again.
  needAuthorize_ = false;
  sendPage("/Dialog/GetDialogList.aspx", page, maxId);
}

void ClientRequest::getDialogWithType(const Value& type, const Value& page, const Value& maxId,
                                      const Value& eventId) {
  auto d = newParameters();
  put(d, "page", page);
  put(d, "event_id", eventId);
  putCursor(d, page, maxId);
  put(d, "type", type);
  sendOwn("/Dialog/GetDialogPost.aspx", d, true, true);
}

void ClientRequest::getSeminarPostsQueued(const Value& eventId, std::weak_ptr<NSObject> receiver,
                                          Selector action) {
  auto d = newParameters();
  // Always the first page, read quietly and decoded as UTF-8.
  put(d, "page", Value("1"));
  put(d, "event_id", eventId);
  const bool quiet = std::exchange(noNeedPromptLoad_, true);
  queueGet({.pathOrURL = "/Dialog/GetDialogPost.aspx", .parameters = d, .utf8 = true},
           std::move(receiver), std::move(action));
  noNeedPromptLoad_ = quiet;
}

void ClientRequest::getCommentsQueued(const Value& statusId, std::weak_ptr<NSObject> receiver,
                                      Selector action) {
  auto d = newParameters();
  // A max_id of "0" asks for the newest comments.
  put(d, "max_id", Value("0"));
  put(d, "blog_id", statusId);
  const bool quiet = std::exchange(noNeedPromptLoad_, true);
  queueGet({.pathOrURL = "/Channels/Comments.aspx", .parameters = d, .utf8 = true},
           std::move(receiver), std::move(action));
  noNeedPromptLoad_ = quiet;
}

void ClientRequest::getAttendList(const Value& eventId, const Value& userId) {
  auto d = newParameters();
  put(d, "event_id", eventId);
  put(d, "u_id", userId);
  sendOwn("/Dialog/GetWatchDialogPost.aspx", d, true, true);
}

void ClientRequest::getGenZongWenTi(const Value& eventId, const Value& userId, const Value& maxId,
                                    const Value& pageNo) {
  auto d = newParameters();
  put(d, "event_id", eventId);
  put(d, "u_id", userId);
  putCursor(d, pageNo, maxId);
  sendOwn("/Dialog/GetWatchDialogPostDetail.aspx", d, true, true);
}

void ClientRequest::getCompanyList(const Value& categoryId, const Value& keyWord,
                                   const Value& pageNo) {
  auto d = newParameters();
  put(d, "categoryId", categoryId);
  put(d, "page", pageNo);
  bool withKeyword = isGiven(keyWord);
  if (withKeyword) put(d, "keyword", keyWord);
  // Only the plain category list is cached. A keyword search is sent uncached, so it never
  // replaces the kept list; for example, an empty keyword gives cached = true.
  sendOwn("/VEZI/SearchCompany.aspx", d, !withKeyword, true);
}

void ClientRequest::getVEZIData() {
  sendOwn("/VEZI/GetBanner.aspx", newParameters(), true, true);
}

void ClientRequest::getHotSearchList() {
  sendOwn("/Search/Buzzwords.aspx", newParameters(), true, true);
}

void ClientRequest::getFanKuiList(const Value& productId) {
  auto d = newParameters();
  d->setObject(Value(is2x()), "is2x");
  put(d, "product_id", productId);
  // sendOwnToFile takes no prompt argument, so the flag is raised here directly.
  needPromptSelf_ = true;
  sendOwnToFile("/Channels/ProductFeedback.aspx", d,
                UIFilePath::cacheProductPath(textIfAny(productId).value_or("")));
}

void ClientRequest::getRealTimeQuotes() {
  sendOwn("/Quote/RealTimeQuoteList.aspx", newParameters(), true, true);
}

void ClientRequest::getCerSearch() {
  sendOwn("/Certificate/CertificateInquireList.aspx", newParameters(), true, true);
}

// ---- other single-request reading operations --------------------------------------------------

void ClientRequest::getDaylyTrends() {
  sendOwn("/Trend/Trends.aspx", newParameters(), true, false);
}

void ClientRequest::getThirdAccoundList() {
  sendOwn("/Channels/SuggestionList.aspx", newParameters(), true, false);
}

void ClientRequest::getThirdAccoundData(const Value& suggestId, const Value& pageNo,
                                        const Value& pageCount) {
  auto d = newParameters();
  put(d, "suggestid", suggestId);
  put(d, "page", pageNo);
  put(d, "count", pageCount);
  sendOwn("/Channels/GetSuggestions.aspx", d, true, false);
}

void ClientRequest::getLikeCount(const Value& channelIds, const Value& maxId,
                                 const Value& sinceId) {
  auto d = newParameters();
  put(d, "channel_ids", channelIds);
  put(d, "max_Id", maxId);
  put(d, "since_Id", sinceId);
  // Counts are neither cached nor prompted, and wait up to 60 seconds.
  sendOwn("/Channels/CountInfo.aspx", d, false, false, 60);
}

void ClientRequest::getYingTongDian() {
  auto d = newParameters();
  d->setObject(Value(is2x()), "is2x");
  putLocation(d);
  // The busy overlay is suppressed only for this send, and the flag is then lowered outright
  // rather than restored.
  noNeedPromptLoad_ = true;
  needAuthorize_ = false;
  sendOwn("/Shop/VendorList.aspx", d, true, false);
  noNeedPromptLoad_ = false;
}

void ClientRequest::getComtentCheck(const Value& channelIds) {
  auto d = newParameters();
  put(d, "channel_ids", channelIds);
  sendOwn("/UnRead/CheckUpdate.aspx", d, false, false, 60);
  // The activity indicator is lowered right after the send is issued, and hidden later through
  // hideActivityIndicatorLater.
  ApplicationHelper::decreaseNetworkActivityIndicator();
  hideActivityIndicatorLater(self<ClientRequest>());
}

// ---- queued reading operations ----------------------------------------------------------------

void ClientRequest::getStatusComments(const Value& statusId, const Value& param, const Value& maxid,
                                      std::weak_ptr<NSObject> receiver, Selector action) {
  // The lambda captures by reference but runs, if at all, inside queuePlatformList, and only for
  // the first page.
  queuePlatformList(
      param, maxid, [&] { return UIFilePath::cacheCommentPath(textIfAny(statusId).value_or("")); },
      std::move(receiver), std::move(action));
}

void ClientRequest::getStatusRetweet(const Value& statusId, const Value& param, const Value& maxid,
                                     std::weak_ptr<NSObject> receiver, Selector action) {
  queuePlatformList(
      param, maxid, [&] { return UIFilePath::cacheRetweetPath(textIfAny(statusId).value_or("")); },
      std::move(receiver), std::move(action));
}

// param[0] holds the full URL and param[1] the time-out in seconds. Fewer than two elements, or a
// non-text URL, sends nothing.
void ClientRequest::queuePlatformList(const Value& param, const Value& maxid,
                                      const std::function<std::string()>& firstPageFile,
                                      std::weak_ptr<NSObject> receiver, Selector action) {
  if (param.count() < 2) return;
  auto url = textIfAny(param[0]);
  if (!url) return;
  std::optional<std::string> file;
  // Only the first page (maxid "0") is written to the cache file; later pages are read into memory
  // only.
  if (textIfAny(maxid) == "0") file = firstPageFile();
  queueGet({.pathOrURL = *url,
            .fullURL = true,
            .tag = 5,
            .destination = file,
            .utf8 = true,
            .timeOut = param[1].intValue(),
            .platformList = true},
           std::move(receiver), std::move(action));
}

void ClientRequest::getCommentList(const Value& statusId, const Value&, const Value& maxid,
                                   std::weak_ptr<NSObject> receiver, Selector action) {
  auto d = newParameters();
  put(d, "max_id", maxid);
  put(d, "blog_id", statusId);
  // Every comment page, whatever its max_id, is downloaded to the status's comment cache file
  // under tag 5.
  queueGet({.pathOrURL = "/Channels/Comments.aspx",
            .parameters = d,
            .tag = 5,
            .destination = UIFilePath::cacheCommentPath(textIfAny(statusId).value_or("")),
            .utf8 = true},
           std::move(receiver), std::move(action));
  // The screens that page comments count on the flag staying set.
  needDownload_ = true;
}

void ClientRequest::showContent(const Value& eventId, const Value& blogId, const Value& channelId,
                                std::weak_ptr<NSObject> receiver, Selector action,
                                const Value& isShowCommont, const Value& isShowAd) {
  auto d = newParameters();
  put(d, "isad", isShowAd);
  put(d, "iscomments", isShowCommont);
  put(d, "blog_id", blogId);
  put(d, "eid", eventId);
  put(d, "channelid", channelId);
  putSource(d);
  std::optional<std::string> file;
  // The cache file is chosen by needDownload_, which getCommentList leaves raised; with no file,
  // the reply keeps the request's default encoding.
  if (needDownload_) file = UIFilePath::cacheCommentPath(textIfAny(blogId).value_or(""));
  queueGet({.pathOrURL = "/Channels/Show_Content.aspx",
            .parameters = d,
            .tag = 5,
            .destination = file,
            .utf8 = file.has_value()},
           std::move(receiver), std::move(action));
}

void ClientRequest::showDialogContent(const Value& eventId, const Value& blogId,
                                      std::weak_ptr<NSObject> receiver, Selector action,
                                      const Value& isShowCommont) {
  auto d = newParameters();
  put(d, "iscomments", isShowCommont);
  put(d, "blog_id", blogId);
  put(d, "eventid", eventId);
  std::optional<std::string> file;
  if (needDownload_) file = UIFilePath::cacheCommentPath(textIfAny(blogId).value_or(""));
  queueGet({.pathOrURL = "/Dialog/DialogShow_Content.aspx",
            .parameters = d,
            .tag = 5,
            .destination = file,
            .utf8 = file.has_value()},
           std::move(receiver), std::move(action));
}

void ClientRequest::getFullArticle(const Value& article, std::weak_ptr<NSObject> receiver,
                                   Selector action) {
  auto d = newParameters();
  static constexpr const char* kKeys[] = {"c_url", "channelID", "weiboId", "eId"};
  // Keys are matched to the article's elements by position, up to four; a two-element article
  // gives only c_url and channelID.
  for (size_t i = 0; i < std::size(kKeys) && i < article.count(); ++i) put(d, kKeys[i], article[i]);
  std::optional<std::string> file;
  // The page file is named after the article link; a non-text link downloads into memory.
  if (auto link = textIfAny(article[0])) file = UIFilePath::localHTMLFilePath(*link);
  // The page comes into a bounded store: trimmed first, so that it holds at most the bound's
  // pages with this one.
  UIFilePath::removeLocalHTMLFile();
  queueGet({.pathOrURL = "/News/NewsReader.aspx",
            .parameters = d,
            .tag = 2,
            .destination = file,
            .utf8 = true},
           std::move(receiver), std::move(action));
}

void ClientRequest::onRequestCommentFinished(const Value& r) {
  // Unwraps the request carried in the Value and hands it on.
  requestCommentFinished(r.object<HXHTTPRequest>());
}

// Finishes each platform-list request: a null request is ignored. A platform token error logs the
// platform account out and posts a bind prompt, and the reply text then goes to the request's
// route.
void ClientRequest::requestCommentFinished(const std::shared_ptr<HXHTTPRequest>& request) {
  if (!request) return;
  stopActivityIndicatorViewAnimation();
  Value text = replyTextOfRequest(request);
  // A reply that is not a string is parsed as an empty string.
  auto result = ServerResult::resultWithZizaJSONString(text.isString() ? text.string() : "");
  if (ServerResult::isPlatformTokenError(result->resultCode)) {
    if (auto account = ClientPlatformAccount::current()) account->logOut();
    postNotification(kGlobeRequest, Value(), RequestType::BindPrompt);
  }
  // After each platform-list reply the client's time-out goes back to the default.
  timeOutSec_ = kDefaultTimeOutSec;
  statusCode_ = request->responseStatusCode();
  // hasError_ is only raised here, on any status other than 200, and never lowered.
  if (statusCode_ != 200) hasError_ = true;
  sayWhenReplyNotKept(request);
  // The route is performed last, after the status code and error flag are recorded, so the
  // receiver sees them.
  routeOfRequest(request).perform(text);
}

// ---- through the post sender ------------------------------------------------------------------

void ClientRequest::checkForChannelUpdate(const Value& channelIds) {
  auto d = newParameters();
  auto ids = textIfAny(channelIds);
  // An absent or empty id list asks about all channels, as "all".
  d->setObject(Value(ids && !ids->empty() ? *ids : std::string("all")), "channel_ids");
  // The post sender is shared, so each call sets its server type again before sending.
  postQueue_->setServerType(0);
  postQueue_->checkChannelUpdate("/UnRead/CheckUpdate.aspx", d);
  hideActivityIndicatorLater(self<ClientRequest>());
}

void ClientRequest::getNewMessage() {
  postQueue_->setServerType(0);
  postQueue_->reQuestNormalUrl("/Notice/GetIAD.aspx", newParameters());
}

void ClientRequest::getNewChannels() {
  auto d = newParameters();
  d->setObject(Value(is2x()), "is2x");
  postQueue_->setServerType(0);
  // The reply action must be set before reQuestNormalUrl, for the reply to reach
  // getAllNewChannelsCallback.
  postQueue_->setPostAction(
      selector(weakSelf<ClientRequest>(), &ClientRequest::getAllNewChannelsCallback,
               "getAllNewChannelsCallback:"),
      weakSelf<NSObject>());
  // Passes false as the third argument, as getBannerList does; getAllChannels leaves the default.
  postQueue_->reQuestNormalUrl("/Channels/ChannelListV2.aspx", d, false);
  hideActivityIndicatorLater(self<ClientRequest>());
}

void ClientRequest::getAllChannels() {
  auto d = newParameters();
  d->setObject(Value(is2x()), "is2x");
  postQueue_->setServerType(0);
  postQueue_->setPostAction(
      selector(weakSelf<ClientRequest>(), &ClientRequest::getAllChannelsCallback,
               "getAllChannelsCallback:"),
      weakSelf<NSObject>());
  postQueue_->reQuestNormalUrl("/Channels/CustomChannel.aspx", d);
}

void ClientRequest::getStatusWithChannelIdWithQueue(const Value& channelId, const Value& page,
                                                    const Value& maxid) {
  auto d = newParameters();
  put(d, "page", page);
  put(d, "max_id", maxid);
  put(d, "channel_id", channelId);
  postQueue_->setServerType(0);
  postQueue_->reQuestNormalUrl("/Channels/Channel.aspx", d);
}

// ---- cache paths and links --------------------------------------------------------------------

std::optional<std::string> ClientRequest::getRequestLocalPath(RequestType type,
                                                              const Value& param) {
  // Without a register client key no path is given.
  if (isNullRegisterClientKey()) return std::nullopt;
  std::string key = getRegisterClientKey();
  std::string base = NSConfig::engine()->serverURL();
  std::string url;
  // The path is derived from a URL built by hand. With param ["3", "1", "20"] the URL ends
  // "GetSuggestions.aspx?keys=" followed by the key and "&suggestid=3&page=1&count=20"; missing
  // elements become empty.
  if (type == RequestType::Suggestions) {
    url = base + "/Channels/GetSuggestions.aspx?keys=" + key +
          "&suggestid=" + textIfAny(param[0]).value_or("") +
          "&page=" + textIfAny(param[1]).value_or("") +
          "&count=" + textIfAny(param[2]).value_or("");
  } else if (type == RequestType::SuggestionCategories) {
    url = base + "/Channels/SuggestionList.aspx?keys=" + key;
  } else {
    // Only these two request types have a local path.
    return std::nullopt;
  }
  return UIFilePath::getFilePath(url);
}

namespace {

// The part of a short link after its host and slash; nothing for any other link.
std::optional<std::string> shortLinkPath(const Value& link) {
  auto text = textIfAny(link);
  if (!text) return std::nullopt;
  std::string marker = std::string(ClientRequest::kPlatformShortLinkHost) + "/";
  // The marker may occur anywhere in the text; the first occurrence counts. With the host followed
  // by "/x1", the result is "x1".
  size_t at = text->find(marker);
  if (at == std::string::npos) return std::nullopt;
  return text->substr(at + marker.size());
}

// "%@/go_ziza.aspx?c_url=%@&keys=%@&std=%@".  The tail is escaped: an "&" or "=" of the link
// must stay inside c_url rather than add or replace parameters of the page address.
std::string goZizaLink(const std::string& rest) {
  return NSConfig::engine()->serverURL() + "/go_ziza.aspx?c_url=" + URLHelper::encodeString(rest) +
         "&keys=" + ClientRequest::engine()->getRegisterClientKey() +
         "&std=" + NSBundle::mainBundle()->localizedStringForKey("SERVER_VERSION");
}

}  // namespace

Value ClientRequest::getWebHttp(const Value& link) {
  auto rest = shortLinkPath(link);
  // A link that is not a short link, or not text at all, is returned unchanged.
  if (!rest) return link;
  return Value(goZizaLink(*rest));
}

Value ClientRequest::getWebHttp(const Value& link, const Value& eid, const Value& channelID) {
  auto rest = shortLinkPath(link);
  if (!rest) return link;
  // eid and channelid are always appended, empty when absent, after the short-link address.
  return Value(goZizaLink(*rest) + "&eid=" + textIfAny(eid).value_or("") +
               "&channelid=" + textIfAny(channelID).value_or(""));
}
