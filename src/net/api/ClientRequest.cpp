/*
 * Sends the content-server client's HTTP requests and routes their replies back. Callers set
 * one-shot fields (methodType_, serverType_, needDownload_, needAuthorize_, noNeedPromptLoad_,
 * timeOutSec_, dnsServerType_) on the main thread just before a send. sendSingle then builds a GET
 * or POST on one of three base URLs and runs it in the single slot request_, while reQueueUrl and
 * reQueueNormalUrl put it on the shared queue_ with a per-request route. Single-slot replies go to
 * delegate_ through action_, actionString_ or a ClientReplyReceiver loader; queued replies follow
 * the route stored on their request. GETs flagged for download are written to cache files that are
 * replaced only by text recognised as a page of the endpoint's list.
 */
#include "net/api/ClientRequest.h"

#include <string_view>
#include <vector>

#include "Common/Additions/NSDictionary+Values.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/MainThread.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSHTTPURLResponse.h"
#include "Foundation/NSString.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURL.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIApplication.h"
#include "core/FeedbackPresenter.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/StorageFailure.h"
#include "core/UIFilePath.h"
#include "model/ChannelItem.h"
#include "net/api/ApplicationHelper.h"
#include "net/api/ClientDownload.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/ClientPostRequest.h"
#include "net/api/NSAsiFormDataRequest.h"
#include "net/api/NSHxHttpRequest.h"
#include "net/api/ReplyRoute.h"
#include "net/api/ServerResult.h"
#include "net/api/URLHelper.h"
#include "net/http/HXFormDataRequest.h"
#include "net/http/HXNetworkQueue.h"
#include "net/http/Reachability.h"

namespace {

// The engine's text for a cancelled request.
constexpr std::string_view kCancelledDescription = "The request was cancelled";

// The wrappers' own cancel clears their reply route first.
void clearAndCancel(const std::shared_ptr<HXHTTPRequest>& request) {
  // Tries NSHxHttpRequest first, then NSAsiFormDataRequest, and falls back to the base engine's
  // own clearDelegatesAndCancel.
  if (auto r = std::dynamic_pointer_cast<NSHxHttpRequest>(request))
    r->clearDelegatesAndCancel();
  else if (auto f = std::dynamic_pointer_cast<NSAsiFormDataRequest>(request))
    f->clearDelegatesAndCancel();
  else
    request->clearDelegatesAndCancel();
}

// Operations that are neither wrapper have no mtag, so removeQueueActionByTag never matches them.
std::optional<int> mtagOf(const std::shared_ptr<NSOperation>& op) {
  if (auto r = std::dynamic_pointer_cast<NSHxHttpRequest>(op)) return r->mtag();
  if (auto f = std::dynamic_pointer_cast<NSAsiFormDataRequest>(op)) return f->mtag();
  return std::nullopt;
}

// A plain HXHTTPRequest gets no mtag here; enqueue sets the engine's own tag separately.
void setMtag(const std::shared_ptr<HXHTTPRequest>& request, int tag) {
  if (auto r = std::dynamic_pointer_cast<NSHxHttpRequest>(request))
    r->setMtag(tag);
  else if (auto f = std::dynamic_pointer_cast<NSAsiFormDataRequest>(request))
    f->setMtag(tag);
}

// Where the records of a cached list stand in its reply, by the endpoint's path (lower case):
// the keys of an object that may hold them (any one), or none for a reply that is itself the
// list.  A reply that holds no such list is no page whatever else it holds.
struct CachedList {
  // Matched as a suffix of the request URL's path after lower-casing.
  std::string_view path;
  // Empty means the reply itself must be the array of records.
  std::vector<std::string_view> keys;
  bool textRecords = false;  // records are names (texts or numbers), not objects
};

// The first entry whose path is a suffix of the URL's path decides; URLs that match no entry fall
// to the generic rules of the two callers.
const std::vector<CachedList>& cachedLists() {
  static const std::vector<CachedList> lists = {
      {"/channels/channel.aspx", {"statuses"}},
      {"/channels/channelv2.aspx", {"statuses"}},
      {"/channels/feedv2.aspx", {"statuses"}},
      {"/channels/feed.aspx", {"statuses"}},
      {"/channels/usertimeline.aspx", {"statuses"}},
      {"/channels/topictimeline.aspx", {"statuses"}},
      {"/channels/hotitems.aspx", {"statuses"}},
      {"/channels/newproduct.aspx", {"statuses"}},
      {"/channels/myitems.aspx", {"statuses"}},
      {"/search/search.aspx", {"statuses"}},
      {"/dialog/getdialogpost.aspx", {"statuses"}},
      {"/dialog/getwatchdialogpostdetail.aspx", {"statuses"}},
      {"/trend/topiclist.aspx", {"TopicList"}},
      {"/vezi/searchcompany.aspx", {"cbmexpocompanys"}},
      {"/vezi/getbanner.aspx", {"cbmexpobanners", "cbmexopcategories", "cbmexpoitems"}},
      {"/channels/suggestionlist.aspx", {"channels"}},
      {"/shop/vendorlist.aspx", {"ShopBrandList"}},
      {"/dialog/getdialoglist.aspx", {}},
      {"/dialog/getwatchdialogpost.aspx", {}},
      {"/channels/getsuggestions.aspx", {}},
      {"/search/buzzwords.aspx", {}},
      {"/quote/realtimequotelist.aspx", {}},
      {"/certificate/certificateinquirelist.aspx", {}},
      {"/trend/trends.aspx", {}, true},
      {"/channels/productfeedback.aspx", {}},
  };
  return lists;
}

// A page of the paged lists (the server's page is 20 records): their records are statuses,
// comments, topics and companies, a few KB each with their authors and reposted statuses, so
// that a page is never more than a few hundred KB.  Ten times that leaves a wide margin, while
// a reply beyond it, which would cost the app about ten times its size as records, is refused.
constexpr uint64_t kMostPageBytes = 4ull << 20;

// The paths (lower case) of the paged lists.  The seminar list and the other lists of the
// catalogue come whole, in one reply of any length: the engine's cap bounds them.
constexpr std::string_view kPagedLists[] = {
    "/channels/channel.aspx",
    "/channels/channelv2.aspx",
    "/channels/feedv2.aspx",
    "/channels/feed.aspx",
    "/channels/usertimeline.aspx",
    "/channels/topictimeline.aspx",
    "/channels/hotitems.aspx",
    "/channels/newproduct.aspx",
    "/channels/myitems.aspx",
    "/channels/comments.aspx",
    "/search/search.aspx",
    "/dialog/getdialogpost.aspx",
    "/dialog/getwatchdialogpostdetail.aspx",
    "/trend/topiclist.aspx",
    "/vezi/searchcompany.aspx",
};

// Any non-array is rejected, and an empty array counts as a list because no member fails. Example:
// [{"id":1},{"id":2}] fits object records, while [1,"a"] fits only text records.
bool isRecordList(const Value& list, bool textRecords) {
  if (!list.isArray()) return false;
  for (const Value& record : *list.array()) {
    bool fits = textRecords ? record.isString() || record.isNumber() : record.isDictionary();
    if (!fits) return false;
  }
  return true;
}

}  // namespace

uint64_t ClientRequest::mostReplyBytes(std::string_view url) {
  std::string path;
  if (auto parsed = NSURL::URLWithString(url)) path = lowercaseASCIIString(parsed->path());
  for (std::string_view paged : kPagedLists)
    if (path.ends_with(paged)) return kMostPageBytes;
  return HXHTTPRequest::kDefaultMaxResponseSize;
}

// Text whose first non-blank character is not '[' is parsed whole and judged by replyIsCachedPage.
// Arrays are judged member by member through forEachJSONArrayMember, whose result is taken as
// whether the text is an array at all.
bool ClientRequest::replyTextIsCachedPage(std::string_view url, std::string_view text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || text[first] != '[')
    return replyIsCachedPage(url, objectFromJSONString(text));
  // An array: no refusal envelope; a list's page when every member is one of its records.
  std::string path;
  if (auto parsed = NSURL::URLWithString(url)) path = lowercaseASCIIString(parsed->path());
  const CachedList* list = nullptr;
  for (const CachedList& known : cachedLists())
    if (path.ends_with(known.path)) {
      list = &known;
      break;
    }
  // An endpoint of no known list takes any array; one whose records lie under keys, none.
  if (!list) return forEachJSONArrayMember(text, [](const Value&) {});
  // A keyed list's records live inside an object, so a bare array is never its page.
  if (!list->keys.empty()) return false;
  // Stays true for an empty array, so "[]" is a page of a list whose reply is itself the list.
  bool records = true;
  bool isArray = forEachJSONArrayMember(text, [&](const Value& record) {
    records = records &&
              (list->textRecords ? record.isString() || record.isNumber() : record.isDictionary());
  });
  return isArray && records;
}

bool ClientRequest::replyIsCachedPage(std::string_view url, const Value& reply) {
  // The refusal envelope is no page, whatever else it holds.
  if (reply.isDictionary() && !reply.dictionary()->objectForKey("ResultBoolean").isNil() &&
      !getBoolValueForKey(reply, "ResultBoolean", false))
    return false;
  std::string path;
  if (auto parsed = NSURL::URLWithString(url)) path = lowercaseASCIIString(parsed->path());
  for (const CachedList& list : cachedLists()) {
    if (!path.ends_with(list.path)) continue;
    if (list.keys.empty()) return isRecordList(reply, list.textRecords);
    if (!reply.isDictionary()) return false;
    // Any one key holding a list of the right records is enough, e.g. cbmexpoitems alone for the
    // banner endpoint.
    for (std::string_view key : list.keys)
      if (isRecordList(reply.dictionary()->objectForKey(key), list.textRecords)) return true;
    return false;
  }
  // An endpoint of no known list: an array, or an object with something in it.
  if (reply.isArray()) return true;
  return reply.isDictionary() && reply.count() > 0;
}

namespace {

// The reply lands in the cache file of its URL; read back as UTF-8 unless the server names
// another character set.
void writeToCacheFile(const std::shared_ptr<HXHTTPRequest>& request, const std::string& url) {
  // The response and default encodings are both UTF-8 here, so replyTextOfRequest's fast path
  // applies to these files.
  request->setResponseEncoding(NSUTF8StringEncoding);
  request->setDefaultResponseEncoding(NSUTF8StringEncoding);
  if (auto path = UIFilePath::getFilePath(url)) {
    // The engine moves the reply into the file when it is complete: its folder must be there,
    // also when another hand removed it since the layout last saw it.
    UIFilePath::makeSureFolderOf(*path);
    request->setDownloadDestinationPath(*path);
    // A reply the disk will not take is still the reply: read from memory, and said.
    request->setKeepsBodyWhenUnwritable(true);
    // Only a page replaces the cached one: anything else (a proxy's page, a body cut where its
    // length could not tell, the service's refusal, an object or array without the list's
    // records) is delivered but keeps the last good page for reading offline.
    request->setDownloadCheck([url](const std::string& file) {
      // The check runs on the completed file. An unreadable file, or text that is not a page,
      // answers false, and the previous cached page stays in place.
      auto bytes = dataWithContentsOfFile(file);
      if (!bytes) return false;
      // Bytes that are not valid UTF-8 are decoded as GB18030; if that decoding fails too, the
      // reply is no page.
      auto text = isValidUTF8(*bytes) ? std::optional<std::string>(std::move(*bytes))
                                      : stringWithData(*bytes, NSGB18030StringEncoding);
      return text && ClientRequest::replyTextIsCachedPage(url, *text);
    });
  }
}

// The engine's cancel flag, or a failure whose description equals the engine's cancel text, counts
// as a cancel.
bool isCancelledFailure(const std::shared_ptr<HXHTTPRequest>& request) {
  auto error = request->error();
  return request->isCanceledRequest() ||
         (error && error->localizedDescription() == kCancelledDescription);
}

}  // namespace

// Error code -1012 alone is taken as the authentication cancel; both failure handlers then record
// 401 and stop without delivering or prompting.
bool isAuthenticationCancel(const std::shared_ptr<HXHTTPRequest>& request) {
  auto error = request->error();
  return error && error->code() == -1012;
}

// ---- set-up ------------------------------------------------------------------------------------

std::shared_ptr<ClientRequest> ClientRequest::engine() {
  // Made once per start of the process's state: it reads the configuration and the client's key
  // when made.
  static ProcessState::Slot<std::shared_ptr<ClientRequest>> shared;
  // create() runs init, so the first call in a process state builds the post sender, the
  // downloader and the queue.
  if (!*shared) *shared = create();
  return *shared;
}

std::shared_ptr<ClientRequest> ClientRequest::create() {
  auto c = std::make_shared<ClientRequest>();
  c->init();
  return c;
}

void ClientRequest::init() {
  // The post sender, the downloader and the shared queue are made once here and kept for the
  // client's lifetime; changeNetWork resizes all three.
  postQueue_ = ClientPostRequest::create();
  downloadQueue_ = ClientDownload::create();
  queue_ = HXNetworkQueue::queue();
  // A failed request leaves the other queued requests running.
  queue_->setShouldCancelAllRequestsOnFailure(false);
  timeOutSec_ = kDefaultTimeOutSec;
}

ClientRequest::~ClientRequest() {
  // Queued operations are cancelled, and the single request goes through clearAndCancel so that
  // its callbacks are cleared before the cancel.
  if (queue_) queue_->cancelAllOperations();
  if (request_) clearAndCancel(request_);
}

// ---- receivers ---------------------------------------------------------------------------------

void ClientRequest::setAction(Selector action, std::weak_ptr<NSObject> delegate) {
  // Every setter clears needDownload_, so a caller that wants the reply cached must set that flag
  // after registering its receiver. setAction and setStringAction exclude each other: setting one
  // clears the other.
  needDownload_ = false;
  action_ = std::move(action);
  delegate_ = std::move(delegate);
  actionString_ = Selector();
}

void ClientRequest::setStringAction(Selector actionString, std::weak_ptr<NSObject> delegate) {
  needDownload_ = false;
  actionString_ = std::move(actionString);
  delegate_ = std::move(delegate);
  action_ = Selector();
}

// Registers on the post sender, not on delegate_, and still clears needDownload_ here.
void ClientRequest::setPostAction(Selector action, std::weak_ptr<NSObject> delegate) {
  needDownload_ = false;
  postQueue_->setPostAction(std::move(action), std::move(delegate));
}

void ClientRequest::setDownloadAction(Selector action, std::weak_ptr<NSObject> delegate, int tag) {
  needDownload_ = false;
  downloadQueue_->setPostAction(std::move(action), std::move(delegate), tag);
}

void ClientRequest::setDownloadFinish(Selector selector, std::weak_ptr<NSObject> queueDelegate) {
  needDownload_ = false;
  downloadQueue_->setQueueFinish(std::move(selector), std::move(queueDelegate));
}

// ---- sends -------------------------------------------------------------------------------------

std::string ClientRequest::baseURL() const {
  // serverType_ 1 selects the post server, 2 the account server, and any other value the main
  // server.
  auto config = NSConfig::engine();
  if (serverType_ == 1) return config->postServerURL();
  if (serverType_ == 2) return config->accountServerURL();
  return config->serverURL();
}

bool ClientRequest::platformAccountUsable() const {
  auto account = ClientPlatformAccount::current();
  return account && account->isLoggedIn() && !account->isAuthorizeExpired();
}

// The only refusal is a send needing authorization without a logged-in, unexpired account. The
// busy animation starts only on a pass, unless noNeedPromptLoad_ suppresses it.
bool ClientRequest::passBindCheck() {
  if (needAuthorize_ && !platformAccountUsable()) return false;
  if (!noNeedPromptLoad_) startBusyAnimation();
  return true;
}

// The message key depends on whether the account has timed out. This client is the alert's
// delegate, so the "绑定" button leads to alertViewDidDismissWithButtonIndex and the login.
void ClientRequest::showBindPrompt() {
  auto account = ClientPlatformAccount::current();
  bool timedOut = account && account->isAccountTimeOut();
  auto alert = std::make_shared<UIAlertView>(
      "温馨提示", NSLocalizedString(timedOut ? "BandTimeOutPrompt" : "BandPrompt"),
      std::weak_ptr<UIAlertViewDelegate>(self<ClientRequest>()), "取消",
      std::vector<std::string>{"绑定"});
  alert->show();
}

void ClientRequest::setEngineCallbacks(const std::shared_ptr<HXHTTPRequest>& request, bool queued) {
  // Every send passes here; its one-shot settings are plain fields of the main thread.
  assertMainThread("ClientRequest send");
  auto self = weakSelf<ClientRequest>();
  // The delegate is always this client; queued means the two selectors that also end with
  // queuedRequestEnded.
  request->setDelegate(weakSelf<NSObject>());
  if (queued) {
    request->setDidFinishSelector(
        selector(self, &ClientRequest::onRequestQueueFinished, "requestQueueFinished:"));
    request->setDidFailSelector(
        selector(self, &ClientRequest::onRequestQueueFailed, "requestQueueFailed:"));
  } else {
    request->setDidFinishSelector(
        selector(self, &ClientRequest::onRequestFinished, "requestFinished:"));
    request->setDidFailSelector(selector(self, &ClientRequest::onRequestFailed, "requestFailed:"));
  }
  request->setTimeOutSeconds(timeOutSec_);
  // The reply cap is chosen from the full URL: paged lists get kMostPageBytes, everything else the
  // engine default.
  if (auto url = request->url()) request->setMaxResponseSize(mostReplyBytes(url->absoluteString()));
}

void ClientRequest::reQuestUrl(std::string_view path, const ValueDictionary& parameters) {
  sendSingle(path, parameters, true);
}

void ClientRequest::sendSingle(std::string_view path, const ValueDictionary& parameters,
                               bool formFields) {
  ApplicationHelper::increaseNetworkActivityIndicator();
  // The bind check runs before the earlier request is cancelled, but a refused send is still built
  // and held in request_ for engineDidLogIn.
  bool sendNow = passBindCheck();
  cancel();
  // The post server always gets a POST, whatever methodType_ says.
  if (serverType_ == 1) methodType_ = 1;
  std::string base = baseURL();
  std::shared_ptr<HXHTTPRequest> request;
  if (methodType_ == 1) {
    // formFields picks formPost; otherwise the request is built by initRequestDNS and then
    // switched to POST.
    if (formFields) {
      request = NSAsiFormDataRequest::formPost(path, parameters, base, dnsServerType_);
    } else {
      request = NSAsiFormDataRequest::initRequestDNS(path, parameters, base, dnsServerType_);
      request->setRequestMethod("POST");
    }
  } else {
    // GET parameters travel in the URL, and the cache file is named by that full URL. In
    // sendSingle only a GET can write a cache file.
    std::string url = URLHelper::getURL(base + std::string(path), parameters);
    request = HXHTTPRequest::requestWithURL(NSURL::URLWithString(url));
    if (needDownload_) writeToCacheFile(request, url);
    request->setRequestMethod("GET");
  }
  request->setUserAgent(std::string(kUserAgent));
  setEngineCallbacks(request, false);
  // Held before starting, so the finish and fail handlers can tell whether the reply is the
  // current single request.
  request_ = request;
  if (sendNow)
    request->startAsynchronous();
  else
    showBindPrompt();  // the request waits in request_ for a binding
  // needAuthorize_ and dnsServerType_ clear after every send, refused or not. methodType_,
  // serverType_ and needDownload_ are left for the caller to reset.
  needAuthorize_ = false;
  dnsServerType_ = 0;
}

void ClientRequest::enqueue(const std::shared_ptr<HXHTTPRequest>& request,
                            std::weak_ptr<NSObject> receiver, Selector action, int tag,
                            bool promptSelf) {
  // The route stored on the request is what requestQueueFinished and requestQueueFailed later
  // perform.
  setRouteOfRequest(request, std::move(receiver), std::move(action));
  setMtag(request, tag);
  request->setTag(tag);
  request->setNeedPromptSelf(promptSelf);
  // Raised on every enqueue; the next failure while the network is reachable clears it and skips
  // its prompt.
  needPromptSelf_ = true;
  queue_->addOperation(request);
  queue_->go();
  needAuthorize_ = false;
  dnsServerType_ = 0;
}

std::shared_ptr<HXHTTPRequest> ClientRequest::reQueueUrl(std::string_view path,
                                                         const ValueDictionary& parameters,
                                                         std::weak_ptr<NSObject> receiver,
                                                         Selector action, int tag, bool isNeed) {
  // The network activity indicator is raised only for requests that asked for it (isNeed).
  if (isNeed) ApplicationHelper::increaseNetworkActivityIndicator();
  // A refused queued send is not kept for after the login, unlike sendSingle: it shows the prompt,
  // clears the one-shot fields and returns null.
  if (!passBindCheck()) {
    showBindPrompt();
    needAuthorize_ = false;
    dnsServerType_ = 0;
    return nullptr;
  }
  if (serverType_ == 1) methodType_ = 1;
  std::string base = baseURL();
  std::shared_ptr<HXHTTPRequest> request;
  if (methodType_ == 1) {
    request = NSAsiFormDataRequest::formPost(path, parameters, base, dnsServerType_);
  } else {
    // GETs use the NSHxHttpRequest wrapper, which carries the mtag that cacelAll and
    // removeQueueActionByTag look for.
    request = NSHxHttpRequest::initRequestDNS(path, parameters, base, dnsServerType_);
    request->setRequestMethod("GET");
  }
  // Here the cache file applies to POSTs too; it is named by the URL with the parameters appended.
  if (needDownload_)
    writeToCacheFile(request, URLHelper::getURL(base + std::string(path), parameters));
  request->setUserAgent(std::string(kUserAgent));
  setEngineCallbacks(request, true);
  enqueue(request, std::move(receiver), std::move(action), tag, isNeed);
  return request;
}

// Takes a complete URL: there is no bind check and serverType_ is ignored, and the DNS type is
// always 0.
void ClientRequest::reQueueNormalUrl(std::string_view url, const ValueDictionary& parameters,
                                     std::weak_ptr<NSObject> receiver, Selector action, int tag,
                                     bool isNeedR) {
  ApplicationHelper::increaseNetworkActivityIndicator();
  if (!noNeedPromptLoad_) startBusyAnimation();
  std::shared_ptr<HXHTTPRequest> request;
  if (methodType_ == 1) {
    request = NSAsiFormDataRequest::formPost("", parameters, url, 0);
  } else {
    request = NSHxHttpRequest::initRequestDNS("", parameters, url, 0);
    request->setRequestMethod("GET");
  }
  if (needDownload_) writeToCacheFile(request, URLHelper::getURL(url, parameters));
  setEngineCallbacks(request, true);
  enqueue(request, std::move(receiver), std::move(action), tag, isNeedR);
}

// ---- cancelling --------------------------------------------------------------------------------

void ClientRequest::cancel() {
  if (request_) {
    // request_ is emptied before the engine's cancel runs, so the held request is gone by the time
    // that cancel's effects run. The timeout resets only when there was a request to drop.
    auto dropped = std::move(request_);
    request_.reset();
    clearAndCancel(dropped);
    timeOutSec_ = kDefaultTimeOutSec;
  }
  // Lowers the network activity indicator on every call, whether or not a request was dropped.
  ApplicationHelper::decreaseNetworkActivityIndicator();
}

void ClientRequest::cancelAction() {
  needDownload_ = false;
  delegate_.reset();
  action_ = Selector();
  actionString_ = Selector();
}

void ClientRequest::cacelAll(const std::shared_ptr<HXHTTPRequest>& goingOn) {
  // The request now reporting is not cancelled under itself; only the indicator is lowered for it.
  if (goingOn && goingOn == request_)
    ApplicationHelper::decreaseNetworkActivityIndicator();
  else
    cancel();
  cancelAction();
  // Only queued NSHxHttpRequests with an mtag above 0 are cleared and cancelled; those tagged 0
  // and form posts keep running.
  for (const auto& op : queue_->operations()) {
    auto request = std::dynamic_pointer_cast<NSHxHttpRequest>(op);
    if (request && request->mtag() > 0) request->clearDelegatesAndCancel();
  }
}

void ClientRequest::removeQueueActionByTag(int tag) {
  for (const auto& op : queue_->operations()) {
    // Cancels only the first operation with that mtag, using its plain cancel rather than
    // clearDelegatesAndCancel.
    if (mtagOf(op) == tag) {
      op->cancel();
      return;
    }
  }
}

// Both removers act on the downloader's registered actions, not on queue_.
void ClientRequest::removeAllAction() {
  downloadQueue_->removeAllAction();
}

void ClientRequest::removeActionByTag(int tag) {
  downloadQueue_->removeActionByTag(tag);
}

void ClientRequest::stopNetWorkActivity() {
  // Hides the indicator outright, without touching the counter that increase and decrease keep.
  UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false);
}

// ---- downloads ---------------------------------------------------------------------------------

void ClientRequest::addRequestInQueue(const std::shared_ptr<HXHTTPRequest>& request) {
  // The download overloads below forward to the downloader unchanged.
  downloadQueue_->addRequestInQueue(request);
}

void ClientRequest::startDownloadFile(std::string_view url, const std::string& destination) {
  downloadQueue_->startDownloadFile(url, destination);
}

void ClientRequest::startDownloadFile(std::string_view url, const std::string& destination,
                                      int requestTimes) {
  downloadQueue_->startDownloadFile(url, destination, requestTimes);
}

void ClientRequest::startDownloadFile(std::string_view url, const std::string& destination, int tag,
                                      Value localData) {
  downloadQueue_->startDownloadFile(url, destination, tag, std::move(localData));
}

// ---- channel images ----------------------------------------------------------------------------

void ClientRequest::downloadChannelImage(int channel, const std::string& source,
                                         const std::string& destination, int kind,
                                         const Value& localData) {
  if (NSThread::isMainThread()) {
    startChannelImageDownload(channel, source, destination, kind, localData);
    return;
  }
  // The catalogue stages a new list on a worker thread; the downloader is the main thread's.
  performOnMainThread(
      [weak = weakSelf<ClientRequest>(), channel, source, destination, kind, localData] {
        if (auto client = weak.lock())
          client->startChannelImageDownload(channel, source, destination, kind, localData);
      },
      false);
}

void ClientRequest::startChannelImageDownload(int channel, const std::string& source,
                                              const std::string& destination, int kind,
                                              const Value& localData) {
  // The channel goes as the action's tag, and kind as the tag of the download itself.
  setDownloadAction(
      selector(weakSelf<ClientRequest>(), &ClientRequest::onImageAllFinish, "imageAllFinish:"),
      weakSelf<NSObject>(), channel);
  startDownloadFile(source, destination, kind, localData);
}

void ClientRequest::downloadNewChannelImages(
    const std::vector<std::pair<std::string, std::string>>& downloads) {
  // Clears the per-download action (tag -1) so that only the queue-finish selector reports. An
  // empty list starts nothing.
  setDownloadAction(Selector(), {}, -1);
  setDownloadFinish(
      selector(weakSelf<ClientRequest>(), &ClientRequest::onChannelImagesFinished, "imageFinish:"),
      weakSelf<NSObject>());
  for (const auto& [source, destination] : downloads) startDownloadFile(source, destination);
}

void ClientRequest::onChannelImagesFinished(const Value& queue) {
  ChannelItem::imageFinish(queue);
}

void ClientRequest::onImageAllFinish(const Value& request) {
  imageAllFinish(request.object<HXHTTPRequest>());
}

std::shared_ptr<NSThread> ClientRequest::imageAllFinish(
    const std::shared_ptr<HXHTTPRequest>& request) {
  if (!request) return nullptr;
  ChannelImageDownload download;
  // The fields are copied on the calling thread, so the worker never touches the request; mtag and
  // localInfo come only from an NSHxHttpRequest.
  download.downloadDestinationPath = request->downloadDestinationPath();
  download.tag = request->tag();
  if (auto wrapper = std::dynamic_pointer_cast<NSHxHttpRequest>(request)) {
    download.mtag = wrapper->mtag();
    download.localInfo = wrapper->localInfo();
  }
  return NSThread::detachNewThread([lock = imgCondition_, download = std::move(download)] {
    // imgCondition_ serialises ChannelItem::imageAllFinish across the detached threads. The
    // returned thread is null only for a null request.
    std::lock_guard guard(*lock);
    ChannelItem::imageAllFinish(download);
  });
}

// ---- network type ------------------------------------------------------------------------------

std::string ClientRequest::getNetworkType() const {
  // Maps curNetStatus 1 to "1", 2 to "0" and 0 to "-1"; any other status gives "".
  switch (NSGlobe::getEngine()->curNetStatus()) {
    case 1:
      return "1";
    case 2:
      return "0";
    case 0:
      return "-1";
    default:
      return "";
  }
}

void ClientRequest::changeNetWork() {
  // "1" makes all three queues run one request at a time, and "0" gives them the system default.
  // Anything else leaves their widths as they were.
  int type = Value(getNetworkType()).intValue();
  long width;
  if (type == 1)
    width = 1;
  else if (type == 0)
    width = NSOperationQueue::NSOperationQueueDefaultMaxConcurrentOperationCount;
  else
    return;
  queue_->setMaxConcurrentOperationCount(width);
  postQueue_->queue()->setMaxConcurrentOperationCount(width);
  downloadQueue_->queue()->setMaxConcurrentOperationCount(width);
}

ValueDictionary ClientRequest::addComParamers(const ValueDictionary& parameters) {
  // A null dictionary passes through unchanged.
  if (parameters) parameters->setObject(Value(NSLocalizedString("SERVER_VERSION")), "std");
  return parameters;
}

std::string ClientRequest::getErrorJsonString() {
  return ServerResult::getErrorJsonString();
}

// ---- replies -----------------------------------------------------------------------------------

Value ClientRequest::replyTextOfRequest(const std::shared_ptr<HXHTTPRequest>& request) {
  // The cache file decides, not the client's download flag: the reply went to the file
  // whenever the request had one, and only the file holds it then.  An error status (400 and
  // above) or a reply the cache refused never replaces the file: the engine keeps that body in
  // memory.
  // A reply the cache refused is read the same way from memory.
  std::string path = request->downloadDestinationPath();
  // The file is read only for statuses below 400, which are the only replies that can have
  // replaced it.
  if (!path.empty() && request->responseStatusCode() < 400) {
    // A body the engine kept in memory (unwritable disk or a refused page) wins over the file,
    // which then still holds the older page.
    auto kept = request->responseData();
    std::optional<Value> read;
    if (!kept) read = textWithContentsOfFile(path);
    if (kept || read) {
      const std::string_view bytes = kept ? std::string_view(*kept) : read->string();
      // UTF-8 bytes read from the file are the text already, read into the reply's value: a
      // long reply is held once.
      if (read && !bytes.empty() && request->responseEncoding() == NSUTF8StringEncoding &&
          isValidUTF8(bytes))
        return std::move(*read);
      auto text = stringWithData(bytes, request->responseEncoding());
      // Decodes with the response's encoding, and falls back to GB18030 when that fails or yields
      // empty text.
      if (!text || text->empty()) text = stringWithData(bytes, NSGB18030StringEncoding);
      if (text) return Value(*text);
    }
  }
  // Otherwise the engine's response string is used, or an empty Value when there is none.
  if (auto text = request->responseString()) return Value(*text);
  return Value();
}

bool ClientRequest::deliverTo(const Selector& selector, const Value& text) {
  // Answers false when the receiver is gone or lacks the selector, so callers chain tries with ||.
  if (!receiverResponds(delegate_, selector)) return false;
  performOnReceiver(delegate_, selector, text);
  return true;
}

bool ClientRequest::deliverToLoader(const Value& text) {
  auto receiver = delegate_.lock();
  // A receiver of the ClientReplyReceiver kind gets the text through URLConnectionDidFinishLoading
  // instead of a selector.
  auto* loader = dynamic_cast<ClientReplyReceiver*>(receiver.get());
  if (!loader) return false;
  loader->URLConnectionDidFinishLoading(text);
  return true;
}

void ClientRequest::onRequestFinished(const Value& r) {
  requestFinished(r.object<HXHTTPRequest>());
}

void ClientRequest::onRequestFailed(const Value& r) {
  requestFailed(r.object<HXHTTPRequest>());
}

void ClientRequest::onRequestQueueFinished(const Value& r) {
  auto request = r.object<HXHTTPRequest>();
  // The reply handler runs first, then queuedRequestEnded; the failure path below keeps the same
  // order.
  requestQueueFinished(request);
  queuedRequestEnded(request);
}

void ClientRequest::onRequestQueueFailed(const Value& r) {
  auto request = r.object<HXHTTPRequest>();
  requestQueueFailed(request);
  queuedRequestEnded(request);
}

void ClientRequest::requestFinished(const std::shared_ptr<HXHTTPRequest>& request) {
  if (!request) return;
  stopActivityIndicatorViewAnimation();
  timeOutSec_ = kDefaultTimeOutSec;
  Value text = replyTextOfRequest(request);
  int status = request->responseStatusCode();
  statusCode_ = status;
  // Warns about a cache file the disk would not take before the reply is delivered.
  sayWhenReplyNotKept(request);
  bool dropAfterwards = true;
  // 200, 400, 403 and 40302 keep the request and its registration. 304 also tries actionString_
  // and is then dropped, and 401 delivers nothing. Any other status gives action_ the body, or
  // actionString_ the status's localized text.
  switch (status) {
    case 200:
    case 400:
      deliverTo(action_, text) || deliverToLoader(text);
      dropAfterwards = false;
      break;
    case 403:
    case 40302:
      hasError_ = true;
      deliverTo(action_, text) || deliverToLoader(text);
      dropAfterwards = false;
      break;
    case 304:
      deliverTo(action_, text) || deliverTo(actionString_, text) || deliverToLoader(text);
      break;
    case 401:
      hasError_ = true;
      break;
    default:
      hasError_ = true;
      deliverTo(action_, text) ||
          deliverTo(actionString_,
                    Value(NSHTTPURLResponse::localizedStringForStatusCode(status))) ||
          deliverToLoader(text);
      break;
  }
  // A receiver that sent a new request from its action keeps it and its registration.
  if (dropAfterwards && request_ == request) {
    cancel();
    cancelAction();
  }
}

void ClientRequest::sayWhenReplyNotKept(const std::shared_ptr<HXHTTPRequest>& request) {
  // The prompt depends on the kind of storage failure: a full disk gets one message, anything else
  // the locked-storage one.
  const NSErrorPtr& error = request->downloadWriteError();
  if (!error) return;
  showPrompt(NSLocalizedString(storageFailureOf(error) == StorageFailure::OutOfSpace
                                   ? "ListNotSavedStorageFull"
                                   : "ListNotSavedStorageLocked"));
}

void ClientRequest::showFailurePrompt(bool cancelled) {
  // Offline always gets the network message; online, a cancelled failure stays silent.
  if (!Reachability::isConnectedToNetwork())
    showPrompt(NSLocalizedString("NetworkError"));
  else if (!cancelled)
    showPrompt(NSLocalizedString("RequestError"));
}

void ClientRequest::requestFailed(const std::shared_ptr<HXHTTPRequest>& request) {
  if (!request) return;
  stopActivityIndicatorViewAnimation();
  ApplicationHelper::decreaseNetworkActivityIndicator();
  timeOutSec_ = kDefaultTimeOutSec;
  statusCode_ = request->responseStatusCode();
  hasError_ = true;
  // An authentication cancel records 401 and returns before any delivery or prompt.
  if (isAuthenticationCancel(request)) {
    statusCode_ = 401;
    return;
  }
  // Receivers get the client's error envelope rather than the failed reply.
  Value reply(getErrorJsonString());
  bool taken = deliverTo(action_, reply) || deliverToLoader(reply);
  // The first failure after an enqueue while reachable only clears needPromptSelf_ and skips the
  // prompt.
  if (needPromptSelf_ && Reachability::isConnectedToNetwork()) {
    needPromptSelf_ = false;
    return;
  }
  // An undelivered envelope counts as a cancel, so it gets no request-error prompt.
  bool cancelled = !taken || isCancelledFailure(request);
  // Only the held request's failure forgets the receiver and actions.
  if (request_ == request) cancelAction();
  showFailurePrompt(cancelled);
}

void ClientRequest::requestQueueFinished(const std::shared_ptr<HXHTTPRequest>& request) {
  if (!request) return;
  // The busy animation stops only for requests that asked for it.
  if (request->needPromptSelf()) stopActivityIndicatorViewAnimation();
  timeOutSec_ = kDefaultTimeOutSec;
  Value text = replyTextOfRequest(request);
  int status = request->responseStatusCode();
  statusCode_ = status;
  // A 401 runs no route at all.
  if (status == 401) {
    hasError_ = true;
    return;
  }
  // Any other status marks the error but is still delivered to the route.
  if (status != 200 && status != 304 && status != 400) hasError_ = true;
  sayWhenReplyNotKept(request);
  routeOfRequest(request).perform(text);
}

void ClientRequest::requestQueueFailed(const std::shared_ptr<HXHTTPRequest>& request) {
  if (!request) return;
  if (request->needPromptSelf()) stopActivityIndicatorViewAnimation();
  ApplicationHelper::decreaseNetworkActivityIndicator();
  timeOutSec_ = kDefaultTimeOutSec;
  statusCode_ = request->responseStatusCode();
  hasError_ = true;
  if (isAuthenticationCancel(request)) {
    statusCode_ = 401;
    return;
  }
  bool cancelledRequest = isCancelledFailure(request);
  bool taken = false;
  // Cancelled requests get no error envelope, and routes that do not respond are skipped.
  if (!cancelledRequest) {
    RequestRoute route = routeOfRequest(request);
    if (route.responds()) taken = route.perform(Value(getErrorJsonString()));
  }
  // Tag 8 runs failToLogin and tag 9 failToOpen, whether or not a route took the error.
  if (request->tag() == 8) failToLogin(request);
  if (request->tag() == 9) failToOpen(request);
  if (needPromptSelf_ && Reachability::isConnectedToNetwork()) {
    needPromptSelf_ = false;
    return;
  }
  showFailurePrompt(cancelledRequest || !taken);
}

// ---- platform account --------------------------------------------------------------------------

void ClientRequest::logIn() {
  auto account = ClientPlatformAccount::current();
  if (!account) return;
  // An account of the WBEngine kind reports back here, through engineDidLogIn and
  // engineDidFailToLogIn.
  if (auto engine = std::dynamic_pointer_cast<WBEngine>(account))
    engine->setDelegate(weakSelf<NSObject>());
  account->logIn();
}

// Target of the delayed selector that alertViewDidDismissWithButtonIndex schedules.
void ClientRequest::onLogIn() {
  logIn();
}

void ClientRequest::engineDidLogIn() {
  // Only a request that never went out: one that already ran is not sent twice.
  if (request_ && !request_->isInRequest()) {
    // The local copy keeps the request alive while it runs synchronously.
    auto held = request_;
    held->startSynchronous();
  }
}

void ClientRequest::engineDidFailToLogIn(bool withError) {
  // Drops the waiting request; the prompt is skipped when no error came or eventType_ is 129.
  cancel();
  if (withError && eventType_ != 129) showPrompt("帐号绑定不成功，无法执行该操作！");
  // The action that waited for this login is not done (the prompt says so): a later binding,
  // started elsewhere, does not resume it.
  eventType_ = kNoWaitingEvent;
}

void ClientRequest::failToLogin(const std::shared_ptr<HXHTTPRequest>&) {
  // Marks the login as not granted before the notification, so its observers read the new state.
  loginGranted_ = false;
  postNotification(kLoginClientCallBack);
}

void ClientRequest::failToOpen(const std::shared_ptr<HXHTTPRequest>&) {
  postNotification(kOpenClientCallBack);
}

void ClientRequest::alertViewDidDismissWithButtonIndex(
    const std::shared_ptr<UIAlertView>& alertView, long buttonIndex) {
  // Any button but cancel schedules logIn after 0.01 s instead of calling it at once.
  if (!alertView || buttonIndex == alertView->cancelButtonIndex()) return;
  performSelectorAfterDelay(selector(weakSelf<ClientRequest>(), &ClientRequest::onLogIn, "logIn"),
                            {}, 0.01);
}
