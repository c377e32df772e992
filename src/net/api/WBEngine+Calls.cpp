// The platform client's REST calls under "/2/": the operations, the common sender and the
// reply path with its token-error check.
#include <cstdint>

#include "Foundation/NSBundle.h"
#include "Foundation/NSURL.h"
#include "core/FeedbackPresenter.h"
#include "core/NSConfig.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "net/api/ApplicationHelper.h"
#include "net/api/ReplyRoute.h"
#include "net/api/ServerResult.h"
#include "net/api/URLHelper.h"
#include "net/api/WBEngine.h"
#include "net/http/HXFormDataRequest.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/HXNetworkQueue.h"
#include "net/http/Reachability.h"

namespace {

// Sixty seconds. Once set, the value survives later GETs and listURL, which reset only other
// values to kDefaultTimeOutSec; finished() and failed() bring it back to the default after each
// reply.
constexpr int kLongTimeOutSec = 60;
// getCommentCounts sends at most this many ids and silently drops the rest.
constexpr size_t kMostCountedIds = 20;
// A failure with this error code counts as handled: nothing is delivered to the receiver, and only
// the offline prompt can still appear.
constexpr long kAuthenticationCancelled = -1012;
// Compared with the failure's localized description to recognise a cancel that carries no cancel
// flag, so that no "RequestError" prompt follows.
constexpr std::string_view kPlatformCancelledDescription = "The request was cancelled";

// Nil values are left out, so an omitted optional argument sends no key at all; for example, a nil
// page gives a query without "page".
void put(const ValueDictionary& d, const char* key, const Value& value) {
  if (!value.isNil()) d->setObject(value, key);
}

}  // namespace

// Rebuilt on every call from the configured host; each operation appends its method path to it,
// e.g. "statuses/show.json".
std::string WBEngine::apiBaseURL() {
  return "https://" + NSConfig::platformApiHost() + "/2/";
}

std::string WBEngine::getErrorJsonString() {
  return ServerResult::getErrorJsonString();
}

void WBEngine::setAction(Selector action, std::weak_ptr<NSObject> delegate) {
  action_ = std::move(action);
  delegate_ = std::move(delegate);
}

// A fresh dictionary on every call, holding only "access_token", and empty when no token is
// stored.
ValueDictionary WBEngine::tokenParameters() {
  auto d = std::make_shared<NSMutableDictionary>();
  if (accessToken_) d->setObject(Value(*accessToken_), "access_token");
  return d;
}

// ---- operations -------------------------------------------------------------------------------

void WBEngine::getMyStatuses(const Value& count, const Value& page) {
  // Without a stored user id the uid is nil, so put leaves it out of the query.
  getUserStatuses(userID_ ? Value(*userID_) : Value(), count, page);
}

void WBEngine::getUserStatuses(const Value& userId, const Value& count, const Value& page) {
  auto d = tokenParameters();
  put(d, "uid", userId);
  put(d, "count", count);
  put(d, "page", page);
  // Marks a timeline call: if it fails while the network is up, failed() delivers the error text
  // and then returns before any prompt, clearing this flag.
  needPromptSelf_ = true;
  loadRequestWithMethodName("statuses/user_timeline.json", "GET", d);
}

void WBEngine::getUserStatusesByName(const Value& screenName, const Value& count,
                                     const Value& page) {
  auto d = tokenParameters();
  put(d, "screen_name", screenName);
  put(d, "count", count);
  put(d, "page", page);
  needPromptSelf_ = true;
  loadRequestWithMethodName("statuses/user_timeline.json", "GET", d);
}

// The same request as getUserStatuses.
void WBEngine::getUserStatusesById(const Value& userId, const Value& count, const Value& page) {
  getUserStatuses(userId, count, page);
}

void WBEngine::getMentionsStatuses(const Value& page, const Value& count) {
  auto d = tokenParameters();
  put(d, "page", page);
  put(d, "count", count);
  needPromptSelf_ = true;
  loadRequestWithMethodName("statuses/mentions.json", "GET", d);
}

void WBEngine::getFriendsStatuses(const Value& maxId, const Value& count) {
  auto d = tokenParameters();
  put(d, "max_id", maxId);
  put(d, "count", count);
  needPromptSelf_ = true;
  loadRequestWithMethodName("statuses/friends_timeline.json", "GET", d);
}

void WBEngine::getCommentsToMe(const Value& page, const Value& count) {
  auto d = tokenParameters();
  put(d, "page", page);
  put(d, "count", count);
  needPromptSelf_ = true;
  loadRequestWithMethodName("comments/to_me.json", "GET", d);
}

// Joins the ids as comma-separated decimals: [5, 7] gives "5,7", and 25 ids send only the first
// 20. Unlike the timeline calls, it does not set needPromptSelf_.
void WBEngine::getCommentCounts(const Value& ids) {
  std::string joined;
  for (size_t i = 0; i < ids.count() && i < kMostCountedIds; ++i) {
    if (i > 0) joined += ',';
    joined += std::to_string(static_cast<int64_t>(ids[i].longLongValue()));
  }
  auto d = std::make_shared<NSMutableDictionary>();
  d->setObject(Value(appKey_), "source");
  d->setObject(Value(joined), "ids");
  if (accessToken_) d->setObject(Value(*accessToken_), "access_token");
  loadRequestWithMethodName("statuses/count.json", "GET", d);
}

void WBEngine::getFriends(const Value& userId, const Value& count, const Value& cursor) {
  auto d = tokenParameters();
  put(d, "uid", userId);
  put(d, "count", count);
  put(d, "cursor", cursor);
  loadRequestWithMethodName("friendships/friends.json", "GET", d);
}

void WBEngine::getUserInfo(const Value& userId) {
  auto d = tokenParameters();
  d->setObject(Value(appKey_), "source");
  put(d, "uid", userId);
  loadRequestWithMethodName("users/show.json", "GET", d);
}

void WBEngine::getUserInfoByName(const Value& screenName) {
  auto d = tokenParameters();
  d->setObject(Value(appKey_), "source");
  put(d, "screen_name", screenName);
  loadRequestWithMethodName("users/show.json", "GET", d);
}

void WBEngine::getUserRelationship(const Value& targetScreenName) {
  auto d = tokenParameters();
  put(d, "source_id", userID_ ? Value(*userID_) : Value());
  put(d, "target_screen_name", targetScreenName);
  loadRequestWithMethodName("friendships/show.json", "GET", d);
}

void WBEngine::getUserRelationshipById(const Value& targetId) {
  auto d = tokenParameters();
  put(d, "source_id", userID_ ? Value(*userID_) : Value());
  put(d, "target_id", targetId);
  loadRequestWithMethodName("friendships/show.json", "GET", d);
}

// true selects create and false selects destroy; being a POST, the call always runs with the
// 60-second timeout.
void WBEngine::attendUser(const Value& userId, bool attend) {
  auto d = tokenParameters();
  d->setObject(Value(appKey_), "source");
  put(d, "uid", userId);
  loadRequestWithMethodName(attend ? "friendships/create.json" : "friendships/destroy.json", "POST",
                            d);
}

void WBEngine::attendUserWithName(const Value& screenName, bool attend) {
  auto d = tokenParameters();
  d->setObject(Value(appKey_), "source");
  put(d, "screen_name", screenName);
  loadRequestWithMethodName(attend ? "friendships/create.json" : "friendships/destroy.json", "POST",
                            d);
}

void WBEngine::reloadStatue(const Value& statusId) {
  auto d = tokenParameters();
  d->setObject(Value(appKey_), "source");
  put(d, "id", statusId);
  loadRequestWithMethodName("statuses/show.json", "GET", d);
}

void WBEngine::deletdOdoZu(const Value& statusId) {
  auto d = tokenParameters();
  d->setObject(Value(appKey_), "source");
  put(d, "id", statusId);
  loadRequestWithMethodName("statuses/destroy.json", "POST", d);
}

// Set before sending so that the GET path keeps 60 seconds instead of resetting to the default.
void WBEngine::checkMessageUpdate() {
  timeOutSec_ = kLongTimeOutSec;
  auto d = tokenParameters();
  put(d, "uid", userID_ ? Value(*userID_) : Value());
  loadRequestWithMethodName("remind/unread_count.json", "GET", d);
}

void WBEngine::resetMessageCount(const Value& type) {
  auto d = tokenParameters();
  put(d, "type", type);
  loadRequestWithMethodName("remind/set_count.json", "POST", d);
}

// Sends nothing: it returns a two-element array of the full GET URL and the timeout as text, for
// the caller to load. When not logged in, it tells the delegate and returns nil.
Value WBEngine::listURL(std::string_view methodName, const ValueDictionary& params) {
  if (!isLoggedIn()) {
    tellDelegate([this](WBEngineDelegate& d) { d.engineNotAuthorized(*this); });
    return {};
  }
  // A 60 left over from an earlier call is kept, so the array may read "60" rather than the
  // default.
  if (timeOutSec_ != kLongTimeOutSec) timeOutSec_ = kDefaultTimeOutSec;
  std::string url = URLHelper::getURL(apiBaseURL() + std::string(methodName), params);
  return Value::arrayOf({Value(url), Value(std::to_string(timeOutSec_))});
}

Value WBEngine::getCommentParameDic(const Value& statusId, const Value& maxId, const Value& count) {
  auto d = tokenParameters();
  put(d, "id", statusId);
  put(d, "count", count);
  put(d, "max_id", maxId);
  return listURL("comments/show.json", d);
}

// Builds its own dictionary so that "source" is sent next to the token, which getCommentParameDic
// does not send.
Value WBEngine::getRetweetParameDic(const Value& statusId, const Value& maxId, const Value& count) {
  auto d = std::make_shared<NSMutableDictionary>();
  d->setObject(Value(appKey_), "source");
  if (accessToken_) d->setObject(Value(*accessToken_), "access_token");
  put(d, "id", statusId);
  put(d, "count", count);
  put(d, "max_id", maxId);
  return listURL("statuses/repost_timeline.json", d);
}

// ---- sending ----------------------------------------------------------------------------------

void WBEngine::loadRequestWithMethodName(std::string_view methodName, std::string_view httpMethod,
                                         const ValueDictionary& params) {
  if (!isLoggedIn()) {
    tellDelegate([this](WBEngineDelegate& d) { d.engineNotAuthorized(*this); });
    return;
  }
  std::string url = apiBaseURL() + std::string(methodName);
  // Cancels any unqueued request still running, before request_ is replaced.
  disconnect();
  if (httpMethod == "GET") {
    auto target = NSURL::URLWithString(URLHelper::getURL(url, params));
    // A URL that fails to parse drops the call without telling anyone; the earlier request has
    // already been cancelled.
    if (!target) return;
    request_ = HXHTTPRequest::requestWithURL(target);
    if (timeOutSec_ != kLongTimeOutSec) timeOutSec_ = kDefaultTimeOutSec;
  } else {
    // POST parameters go into the form body, not the query string.
    auto form = HXFormDataRequest::requestWithURL(NSURL::URLWithString(url));
    form->setRequestMethod("POST");
    if (params)
      params->enumerate(
          [&](const std::string& key, const Value& v) { form->setPostValue(v, key); });
    request_ = form;
    timeOutSec_ = kLongTimeOutSec;
  }
  startConnect();
}

void WBEngine::startConnect() {
  if (!request_) return;
  auto request = request_;
  auto self = weakSelf<WBEngine>();
  // The engine is the request's delegate on both paths; the selectors below decide where the reply
  // goes.
  request->setDelegate(weakSelf<NSObject>());
  request->setTimeOutSeconds(timeOutSec_);
  // needAddToQueue_ applies to one send only. The queued request is taken out of request_, so a
  // later disconnect() does not cancel it.
  if (needAddToQueue_) {
    // A queued request outlives the engine's next call: its reply belongs to whoever asked
    // for it, not to the receiver set at the moment it arrives.
    auto receiver = delegate_;
    auto action = action_;
    request->setDidFinishSelector(
        Selector("requestFinished:", self, [self, receiver, action](const Value& r) {
          if (auto s = self.lock()) s->finished(r.object<HXHTTPRequest>(), receiver, action);
        }));
    request->setDidFailSelector(
        Selector("requestFailed:", self, [self, receiver, action](const Value& r) {
          if (auto s = self.lock()) s->failed(r.object<HXHTTPRequest>(), receiver, action);
        }));
    taskQueue_->addOperation(request);
    taskQueue_->go();
    request_ = nullptr;
    needAddToQueue_ = false;
    return;
  }
  // An unqueued reply goes to delegate_ and action_ as they stand when it arrives, not as they
  // stood at sending.
  request->setDidFinishSelector(Selector("requestFinished:", self, [self](const Value& r) {
    if (auto s = self.lock()) s->requestFinished(r.object<HXHTTPRequest>());
  }));
  request->setDidFailSelector(Selector("requestFailed:", self, [self](const Value& r) {
    if (auto s = self.lock()) s->requestFailed(r.object<HXHTTPRequest>());
  }));
  request->startAsynchronous();
}

// Clears the receiver and action while the request is cancelled, so nothing reached through them
// during the cancel sees the current receiver; both are then restored. tempDel_ is not restored.
void WBEngine::disconnect() {
  if (!request_) return;
  auto delegate = delegate_;
  auto action = action_;
  delegate_.reset();
  action_ = Selector();
  tempDel_.reset();
  request_->clearDelegatesAndCancel();
  request_ = nullptr;
  delegate_ = delegate;
  action_ = action;
}

// ---- replies ----------------------------------------------------------------------------------

void WBEngine::requestFinished(const std::shared_ptr<HXHTTPRequest>& request) {
  finished(request, delegate_, action_);
}

void WBEngine::requestFailed(const std::shared_ptr<HXHTTPRequest>& request) {
  failed(request, delegate_, action_);
}

void WBEngine::deliver(const std::weak_ptr<NSObject>& receiver, const Selector& action,
                       const std::string& text) {
  if (receiverResponds(receiver, action)) performOnReceiver(receiver, action, Value(text));
}

void WBEngine::finished(const std::shared_ptr<HXHTTPRequest>& request,
                        std::weak_ptr<NSObject> receiver, Selector action) {
  // Holds the engine alive through the reply, in case the receiver drops its last reference to it.
  auto keep = shared_from_this();
  auto body = request ? request->responseString() : nullptr;
  std::string text = body ? *body : std::string();
  // Parsed only to check the result code; the receiver gets the raw text.
  auto result = ServerResult::resultWithZizaJSONString(text);
  // A token error logs out and posts the bind prompt before the receiver gets the reply, so the
  // receiver already sees the engine logged out.
  if (ServerResult::isPlatformTokenError(result->resultCode)) {
    logOut();
    postNotification(kGlobeRequest, Value(), RequestType::BindPrompt);
  }
  deliver(receiver, action, text);
  timeOutSec_ = kDefaultTimeOutSec;
}

void WBEngine::failed(const std::shared_ptr<HXHTTPRequest>& request,
                      std::weak_ptr<NSObject> receiver, Selector action) {
  auto keep = shared_from_this();
  // Only the failure path lowers the network activity indicator and stops the spinner.
  ApplicationHelper::decreaseNetworkActivityIndicator();
  stopActivityIndicatorViewAnimation();
  timeOutSec_ = kDefaultTimeOutSec;
  auto error = request ? request->error() : nullptr;
  bool handled = false;
  // An authentication-cancelled error is handled silently; if the device is offline, the
  // "NetworkError" prompt below still shows.
  if (error && error->code() == kAuthenticationCancelled) {
    handled = true;
  } else {
    // A receiver that answers the action gets the error JSON in place of a reply. If none answers,
    // the failure counts as handled and no "RequestError" prompt appears.
    if (receiverResponds(receiver, action))
      deliver(receiver, action, getErrorJsonString());
    else
      handled = true;
    // When online, a flagged timeline failure ends here with no prompt; when offline, it falls
    // through to the "NetworkError" prompt.
    if (needPromptSelf_ && Reachability::isConnectedToNetwork()) {
      needPromptSelf_ = false;
      return;
    }
  }
  if ((request && request->isCanceledRequest()) ||
      (!handled && error && error->localizedDescription() == kPlatformCancelledDescription))
    handled = true;
  // Offline, "NetworkError" shows whatever happened above. Online, "RequestError" shows only when
  // a receiver got the error text and no cancel was seen, e.g. a failed users/show with a
  // responding receiver.
  if (Reachability::isConnectedToNetwork()) {
    if (!handled) showPrompt(NSLocalizedString("RequestError"));
  } else {
    showPrompt(NSLocalizedString("NetworkError"));
  }
}
