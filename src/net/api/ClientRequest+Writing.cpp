// The content-server client's writing endpoints: favourites, deleting, reposting, posting text
// and pictures, commenting and replying, likes, following the service's own account, product
// likes, trial requests and feedback, shares to the microblog platform, the item-click record
// and the location report.
#include "Foundation/NSUserDefaults.h"
#include "core/NSConfig.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/PendingWrites.h"
#include "core/StoredKeys.h"
#include "net/api/ApplicationHelper.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/ClientPostRequest.h"
#include "net/api/ClientRequest.h"
#include "net/api/EndpointParameters.h"
#include "net/api/NSAsiFormDataRequest.h"
#include "net/api/ServerResult.h"
#include "net/http/HXNetworkQueue.h"

using namespace endpoint;

namespace {

// The long timeout of the writing operations that go on the client's own request.
constexpr int kWriteTimeOutSec = 60;

}  // namespace

// ---- building and sending ---------------------------------------------------------------------

ValueDictionary ClientRequest::newPostParameters() {
  // Builds the parameters of a send to the post sender: the registered client key under "keys"
  // only when it is non-empty, the platform user id, and the common "std" field that
  // addComParamers adds.
  auto d = std::make_shared<NSMutableDictionary>();
  std::string key = getRegisterClientKey();
  if (!key.empty()) d->setObject(Value(key), "keys");
  putPlatformUserId(d);
  addComParamers(d);
  return d;
}

// Sets the one-shot fields for one send on this client's single slot: POST, the post server
// (serverType_ 1), the long timeout and the given authorization. Afterwards it puts methodType_
// and serverType_ back to 0, so the next send defaults to GET on the main server.
void ClientRequest::sendOwnPost(std::string_view path, const ValueDictionary& parameters,
                                bool authorize) {
  methodType_ = 1;
  serverType_ = 1;
  timeOutSec_ = kWriteTimeOutSec;
  needAuthorize_ = authorize;
  // sendSingle cancels whatever request still sits in request_, so an earlier single-slot send
  // does not survive this one.
  reQuestUrl(path, parameters);
  methodType_ = 0;
  serverType_ = 0;
}

// A GET on the account server (serverType_ 2). methodType_ is already 0, so only serverType_ needs
// resetting afterwards.
void ClientRequest::sendAccountGet(std::string_view path, const ValueDictionary& parameters) {
  methodType_ = 0;
  serverType_ = 2;
  timeOutSec_ = kWriteTimeOutSec;
  reQuestUrl(path, parameters);
  serverType_ = 0;
}

// ---- statuses ---------------------------------------------------------------------------------

void ClientRequest::updateSubscription(const Value& channelIds) {
  // Built from newParameters rather than newPostParameters, and sent without authorization.
  auto d = newParameters();
  put(d, "channel_ids", channelIds);
  sendOwnPost("/Operates/ChannelsSubscription.aspx", d, false);
}

namespace {

// The favourite and delete operations' own parameters: the status and the account.
ValueDictionary withStatusOfAccount(const ValueDictionary& d, const Value& blogId) {
  // Fills in the dictionary it is given and returns that same dictionary.
  put(d, "blog_id", blogId);
  putPlatformUserId(d);
  return d;
}

}  // namespace

// With authorization asked for, a reader with no usable platform account gets the bind prompt, and
// the request waits in request_ until engineDidLogIn starts it.
void ClientRequest::collectionStatus(const Value& blogId) {
  sendOwnPost("/Operates/FavoritesCreate.aspx", withStatusOfAccount(newParameters(), blogId), true);
}

void ClientRequest::uncollectionStatus(const Value& blogId) {
  sendOwnPost("/Operates/FavoritesDestroy.aspx", withStatusOfAccount(newParameters(), blogId),
              true);
}

void ClientRequest::deleteStatus(const Value& blogId) {
  sendOwnPost("/Operates/StatusesDestroy.aspx", withStatusOfAccount(newParameters(), blogId), true);
}

// Forwards an empty Value as the area id.
void ClientRequest::repostStatus(const Value& blogId, const Value& text, const Value& isComment) {
  repostStatus(blogId, text, isComment, Value());
}

void ClientRequest::repostStatus(const Value& blogId, const Value& text, const Value& isComment,
                                 const Value& areaId) {
  // Goes through postQueue_ rather than this client's own slot, so the reply reaches the handlers
  // registered on the post sender.
  auto d = newPostParameters();
  put(d, "blog_id", blogId);
  put(d, "is_comment", isComment);
  auto content = textIfAny(text);
  // The default text "转发微博" replaces the content only when text is present and empty; otherwise
  // text is passed on exactly as given.
  put(d, "content", content && content->empty() ? Value("转发微博") : text);
  put(d, "group_id", areaId);
  d->setObject(Value(currentChannelId()), "channelID");
  postQueue_->reQuestUrl("/Operates/StatusesRepost.aspx", d);
}

void ClientRequest::postStatus(const Value& content) {
  auto d = newPostParameters();
  put(d, "content", content);
  postQueue_->reQuestUrl("/Operates/StatusesUpdate.aspx", d);
}

void ClientRequest::postStatus(const Value& content, const Value& areaId) {
  auto d = newPostParameters();
  put(d, "group_id", areaId);
  put(d, "content", content);
  postQueue_->reQuestUrl("/Operates/StatusesUpdate.aspx", d);
}

// Forwards an empty Value as the area id.
void ClientRequest::postImageStatus(const Value& text, const Value& imageData) {
  postImageStatus(text, imageData, Value());
}

void ClientRequest::postImageStatus(const Value& text, const Value& imageData,
                                    const Value& areaId) {
  auto d = newPostParameters();
  auto content = textIfAny(text);
  // As with reposts, "分享图片" stands in only for present but empty text.
  put(d, "content", content && content->empty() ? Value("分享图片") : text);
  // Only data or a string becomes "imgfile"; any other value leaves the field out.
  if (imageData.isData() || imageData.isString()) d->setObject(imageData, "imgfile");
  put(d, "group_id", areaId);
  postQueue_->postImage("/Operates/StatusesUpload.aspx", d);
}

void ClientRequest::commentWeibo(const Value& blogId, const Value& content) {
  commentWeibo(blogId, content, Value());
}

// Adds the area under "group_id"; replyCommentWeibo adds the replied comment's id under "cid"
// instead.
void ClientRequest::commentWeibo(const Value& blogId, const Value& content, const Value& areaId) {
  sendComment("/Operates/StatusesComment.aspx", blogId, content, {"group_id", areaId});
}

void ClientRequest::replyCommentWeibo(const Value& blogId, const Value& content,
                                      const Value& replyId) {
  sendComment("/Operates/StatusesCommentReply.aspx", blogId, content, {"cid", replyId});
}

// Shared body of comments and replies: the extra pair is one more field, and channelID is the
// channel current at the time of sending.
void ClientRequest::sendComment(std::string_view path, const Value& blogId, const Value& content,
                                std::pair<std::string_view, Value> extra) {
  auto d = newPostParameters();
  put(d, "blog_id", blogId);
  put(d, "content", content);
  put(d, extra.first, extra.second);
  d->setObject(Value(currentChannelId()), "channelID");
  postQueue_->reQuestUrl(path, d);
}

void ClientRequest::shareToZizaWeibo(const Value& productId, const Value& laterId,
                                     const Value& laterTitle, const Value& laterURL) {
  auto d = newPostParameters();
  // A given product id makes this a product share and drops the later_* fields entirely. Otherwise
  // the three later_* values go instead.
  if (isGiven(productId)) {
    put(d, "pro_id", productId);
  } else {
    put(d, "later_id", laterId);
    put(d, "later_title", laterTitle);
    put(d, "later_url", laterURL);
  }
  d->setObject(Value(currentChannelId()), "channelID");
  postQueue_->reQuestUrl("/operates/ShareToZizaWeibo.aspx", d);
}

void ClientRequest::feedToZizaWeibo(const Value& productId, const Value& content) {
  auto d = newPostParameters();
  // Without a product id neither pro_id nor content is sent, so only the common post parameters
  // reach the share endpoint.
  if (isGiven(productId)) {
    put(d, "pro_id", productId);
    put(d, "content", content);
  }
  postQueue_->reQuestUrl("/operates/ShareToZizaWeibo.aspx", d);
}

void ClientRequest::userFeedProductBack(const Value& productId, const Value& content) {
  auto d = newParameters();
  // Every field is filled even when empty: is_open is always "0", and the user id, content and
  // product id each fall back to "".
  d->setObject(Value("0"), "is_open");
  d->setObject(Value(platformUserId().value_or("")), "u_id");
  d->setObject(textOr(content, ""), "content");
  d->setObject(textOr(productId, ""), "product_id");
  postQueue_->reQuestUrl("/Channels/PostProductFeedback.aspx", d);
}

// ---- likes, products and records --------------------------------------------------------------

void ClientRequest::goodStatus(const Value& blogId, const Value& channelId) {
  // Likes, product likes and trials are account-server GETs through sendAccountGet, sent without
  // authorization.
  auto d = newParameters();
  put(d, "blog_id", blogId);
  put(d, "channelID", channelId);
  sendAccountGet("/Operates/Like.aspx", d);
}

void ClientRequest::goodProduct(const Value& productId) {
  auto d = newParameters();
  put(d, "pro_id", productId);
  sendAccountGet("/Operates/LikeProduct.aspx", d);
}

void ClientRequest::cancelGoodProduct(const Value& productId) {
  auto d = newParameters();
  put(d, "pro_id", productId);
  sendAccountGet("/Operates/LikeProductDestroy.aspx", d);
}

// Fields are positional and at least three are expected: 0 product, 1 tel, 2 toziza. Example: a
// three-field form sends only those; a seven-field form also sends 3 name, 4 gender, 5 birthday, 6
// address.
void ClientRequest::TrialProduct(const Value& fields) {
  auto d = newParameters();
  put(d, "pro_id", fields[0]);
  put(d, "tel", fields[1]);
  put(d, "toziza", fields[2]);
  // The contact details come only with the long form.
  if (fields.count() > 6) {
    put(d, "name", fields[3]);
    put(d, "gender", fields[4]);
    put(d, "birthday", fields[5]);
    put(d, "address", fields[6]);
  }
  sendAccountGet("/Operates/TrialProduct.aspx", d);
}

// A queued GET on the account server with no busy animation. The returned request is kept in
// followingServiceAccount_ so that queuedRequestEnded can recognise its end; it is null when the
// bind check refused the send.
void ClientRequest::attendServerUser() {
  methodType_ = 0;
  serverType_ = 2;
  timeOutSec_ = kWriteTimeOutSec;
  noNeedPromptLoad_ = true;
  followingServiceAccount_ =
      reQueueUrl("/Accounts/AttentionI.aspx", newParameters(), weakSelf<NSObject>(),
                 selector(weakSelf<ClientRequest>(), &ClientRequest::attendServerUserCallBack,
                          "attendServerUserCallBack:"),
                 0, true);
  noNeedPromptLoad_ = false;
  serverType_ = 0;
}

void ClientRequest::attendServerUserCallBack(const Value& reply) {
  // The account followed is the official one the seminar composers offer to follow: the reader
  // who follows it now is not offered it again (and a composer open meanwhile asks no more).
  auto result = ServerResult::resultWithJSONString(reply.isString() ? std::string(reply.string())
                                                                    : std::string());
  // The user id is stored only on a successful result with a logged account whose id is non-empty;
  // any other outcome leaves the stored key as it was.
  auto account = ClientPlatformAccount::current();
  if (result && result->resultSuccess && account && !account->userID().empty()) {
    NSUserDefaults::standardUserDefaults()->setObject(Value(account->userID()), kAttendUserIdKey);
    // Flushes the defaults so that the stored id outlasts the process.
    PendingWrites::synchronizeDefaults();
  }
}

void ClientRequest::queuedRequestEnded(const std::shared_ptr<HXHTTPRequest>& request) {
  // (after its answer, if any, was read: attendServerUserCallBack)
  if (!request || request != followingServiceAccount_) return;
  // Cleared before the notification, so observers already see no follow request pending. The end
  // of any other queued request is ignored.
  followingServiceAccount_.reset();
  postNotification(kOfficialFollowEnded);
}

void ClientRequest::recordProduct(const Value& itemId) {
  auto d = newParameters();
  put(d, "id", itemId);
  // A POST built on the base URL of the current server type, queued with no receiver, no action
  // and tag 0, so its reply goes nowhere.
  auto request = NSAsiFormDataRequest::initRequestDNS("/channels/itemclick.aspx", d, baseURL(), 0);
  request->setRequestMethod("POST");
  request->setUserAgent(std::string(kUserAgent));
  setEngineCallbacks(request, true);
  enqueue(request, {}, Selector(), 0, false);
}

// The location report is a queued POST on the account server whose reply is written to the cache
// file of its URL (needDownload_).
void ClientRequest::uploadLocation() {
  auto d = newParameters();
  putLocation(d);
  // The receiver registered on the post sender goes with this request, and only this one.
  std::weak_ptr<NSObject> receiver = postQueue_->clientdelegateRef();
  Selector action = postQueue_->actionString();
  // Cleared on the post sender so that a later post does not report to the location receiver; the
  // taken pair becomes this request's own route.
  postQueue_->setPostAction(Selector(), {});
  methodType_ = 1;
  serverType_ = 2;
  needDownload_ = true;
  noNeedPromptLoad_ = true;
  reQueueUrl("/Locate/UserGroup.aspx", d, std::move(receiver), std::move(action), 0, true);
  // Restores all four one-shot fields to their defaults, so the next send is a plain GET on the
  // main server.
  methodType_ = 0;
  serverType_ = 0;
  needDownload_ = false;
  noNeedPromptLoad_ = false;
}
