/*
 * Sends form posts, image and log uploads and plain GET requests to the configured servers through
 * one network queue, and hands each reply or failure to the receiver registered for that request.
 * setPostAction stores a receiver and selector that the next send attaches to its request and then
 * clears, so each setPostAction serves exactly one send. The send methods configure an
 * HXHTTPRequest and pass it to send(), which wires the engine callbacks and queues it. The
 * callbacks turn the outcome into the reply text, a status description or nil and perform the
 * request's route. Posts also drive a status bar (sending, result, delayed removal), and
 * successful status and feedback posts remove their saved drafts.
 */
#include "net/api/ClientPostRequest.h"

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSHTTPURLResponse.h"
#include "Foundation/NSString.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "core/DraftNotice.h"
#include "core/FeedbackPresenter.h"
#include "core/NSConfig.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/PendingWrites.h"
#include "core/UIBkImageView.h"
#include "net/api/ApplicationHelper.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSAsiFormDataRequest.h"
#include "net/api/NSHxHttpRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/ReplyRoute.h"
#include "net/api/ServerResult.h"
#include "net/api/URLHelper.h"
#include "net/http/HXFormDataRequest.h"
#include "net/http/HXNetworkQueue.h"

namespace {

// Every request sent through send() gets this timeout.
constexpr double kPostTimeOutSeconds = 60;

// Nil when the request has no response text.
Value replyTextOf(const std::shared_ptr<HXHTTPRequest>& request) {
  auto text = request->responseString();
  return text ? Value(*text) : Value();
}

// Statuses after which nothing but the reply text itself goes to the receiver.
bool isPlainReplyStatus(int status) {
  // Any other status, e.g. 500, makes the finish callbacks also pass the localized status
  // description; 304 is handled separately by the callers.
  return status == 200 || status == 400 || status == 401 || status == 403 || status == 40302;
}

std::string errorDescriptionOf(const std::shared_ptr<HXHTTPRequest>& request) {
  auto error = request->error();
  // An empty string when the request carries no error.
  return error ? error->localizedDescription() : std::string();
}

bool replySucceeded(const Value& text) {
  // Success is decided by ServerResult from the reply's JSON; a non-string value is checked as an
  // empty text.
  return ServerResult::resultWithJSONString(text.isString() ? std::string(text.string())
                                                            : std::string())
      ->resultSuccess;
}

// A draft that went out goes, also from storage that refuses it now: the defaults forget it at
// once and write that as soon as the storage takes it.
void forgetDefaults(std::initializer_list<std::string_view> keys) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  for (std::string_view key : keys) defaults->removeObjectForKey(key);
  PendingWrites::synchronizeDefaults();
}

// Whether the saved post draft is the one this status was sent from: saved as it went out and
// unchanged since (a changed text or picture loses the sent mark), and its text, when it has
// one, ends the sent content (the topic composer puts its topic before it).
bool isStillTheSentDraft(const std::shared_ptr<HXHTTPRequest>& request) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  // Without a numeric sent mark, there is no sent draft to forget.
  if (!defaults->objectForKey(kWriteTextSentTimeKey).isNumber()) return false;
  const std::string draft = defaults->stringForKey(kWriteTextKey).value_or("");
  // A draft with no text matches any status sent while the mark is set.
  if (draft.empty()) return true;
  // A request that is not a form request, or has no post fields, cannot be compared and keeps the
  // draft.
  auto form = std::dynamic_pointer_cast<HXFormDataRequest>(request);
  const auto fields = form ? form->postData() : std::nullopt;
  if (!fields) return false;
  // Only the first "content" field decides. For example, sent content "#topic#hello" with the
  // draft "hello" matches.
  for (const auto& field : *fields)
    if (field.key == "content") return field.value.ends_with(draft);
  return false;
}

// A post or feedback that did not go out leaves its draft as the one copy of the text: storage
// that will not keep it yet is said now (the draft waits in memory and is written once the
// storage takes it).
void tellUnkeptDraft() {
  tellIfDraftUnkept(PendingWrites::synchronizeDefaults);
}

}  // namespace

std::shared_ptr<ClientPostRequest> ClientPostRequest::create() {
  // Builds the object on the heap and runs init, which creates the queue and status bar that every
  // other method uses.
  auto p = std::make_shared<ClientPostRequest>();
  p->init();
  return p;
}

void ClientPostRequest::init() {
  queue_ = HXNetworkQueue::queue();
  // One failed request must not cancel the other queued posts.
  queue_->setShouldCancelAllRequestsOnFailure(false);
  // This one bar shows the progress and results of all of this sender's posts.
  statuL_ = feedbackPresenter()->createStatusBar();
}

ClientPostRequest::~ClientPostRequest() {
  // Destroying the sender cancels everything still queued on its own queue.
  if (queue_) queue_->cancelAllOperations();
}

std::shared_ptr<HXHTTPRequest> ClientPostRequest::asRequest(const Value& v) {
  return v.object<HXHTTPRequest>();
}

void ClientPostRequest::setPostAction(Selector action, std::weak_ptr<NSObject> receiver) {
  actionString_ = std::move(action);
  // The receiver is held weakly and is used by the next send, not by this call.
  clientdelegate_ = std::move(receiver);
}

// ---- feedback ----------------------------------------------------------------------------------

void ClientPostRequest::showStatusBar() {
  statuL_->showWithStatusMessage(NSBundle::mainBundle()->localizedStringForKey("StartSend"));
}

void ClientPostRequest::showFinishStatusBar(const std::string& text) {
  statuL_->showStatusOkOneTime(text);
}

void ClientPostRequest::postFinish(const Value& replyText) {
  // finishShown_ tells requestFailed that a result is on screen. finishUp_ marks the bar as
  // showing a result. finishes_ numbers this showing so that only its own delayed removeView hides
  // it.
  finishShown_ = true;
  finishUp_ = true;
  ++finishes_;
  std::string text = replyText.isString() ? std::string(replyText.string()) : std::string();
  // A message that is neither a string nor nil/null, e.g. the number 5, is shown as its
  // description "5".
  Value message = objectFromJSONString(text)["ResultMsg"];
  std::string shown;
  if (message.isString())
    shown = message.string();
  else if (!message.isNil() && !message.isNull())
    shown = message.description();
  auto bundle = NSBundle::mainBundle();
  // The default text is chosen by the same ServerResult success test that picks the ok or failed
  // bar.
  const bool sent = ServerResult::resultWithJSONString(text)->resultSuccess;
  if (sent) {
    if (shown.empty()) shown = bundle->localizedStringForKey("SendOk");
    statuL_->showWithStatusOk(shown);
    if (UIBkImageView::getCurSelect(9)) feedbackPresenter()->playAudio(true);
  } else {
    if (shown.empty()) shown = bundle->localizedStringForKey("SendFail");
    // The send is over: a spinner beside its failure would say it still runs.
    statuL_->showWithStatusFailed(shown);
  }
  // The bar goes 1 second after a success and kFailureShownSeconds after a failure. The current
  // finishes_ travels with the call so removeView can tell whether a later finish has replaced
  // this one.
  performSelectorAfterDelay(
      selector(weakSelf<ClientPostRequest>(), &ClientPostRequest::removeView, "removeView:"),
      Value(finishes_), sent ? 1.0 : kFailureShownSeconds);
}

void ClientPostRequest::removeView(const Value& finish) {
  // A numbered call hides the bar only if no later postFinish has run: if finish 3 is scheduled
  // and finish 4 is then shown, the call carrying 3 returns. An unnumbered call, as requestFailed
  // schedules, hides only while no result is showing.
  if (finish.isNumber() ? finish.longLongValue() != finishes_ : finishUp_) return;
  finishUp_ = false;
  statuL_->hide();
  // If other requests are still queued, the sending message comes back.
  if (queue_->requestsCount() > 0) showStatusBar();
}

// ---- sends -------------------------------------------------------------------------------------

std::string ClientPostRequest::baseURLOfServerType() const {
  auto config = NSConfig::engine();
  // serverType_ picks the base URL: 1 is the post server, 2 is the account server, and any other
  // value is the main server.
  if (serverType_ == 1) return config->postServerURL();
  if (serverType_ == 2) return config->accountServerURL();
  return config->serverURL();
}

void ClientPostRequest::send(const std::shared_ptr<HXHTTPRequest>& request,
                             void (ClientPostRequest::*finish)(const Value&),
                             std::string finishName, void (ClientPostRequest::*fail)(const Value&),
                             std::string failName) {
  auto self = weakSelf<ClientPostRequest>();
  request->setTimeOutSeconds(kPostTimeOutSeconds);
  request->setUserAgent(std::string(ClientRequest::kUserAgent));
  // The engine calls back on this object by selector name, so the names passed in must match the
  // callback methods below.
  request->setDelegate(weakSelf<NSObject>());
  request->setDidFinishSelector(selector(self, finish, std::move(finishName)));
  request->setDidFailSelector(selector(self, fail, std::move(failName)));
  // The pending receiver goes with this request only.
  setRouteOfRequest(request, clientdelegate_, actionString_);
  // Cleared so that a later send without a new setPostAction delivers to nobody instead of to the
  // previous receiver.
  clientdelegate_.reset();
  actionString_ = Selector();
  queue_->addOperation(request);
  queue_->go();
}

void ClientPostRequest::reQuestUrl(std::string_view path, const ValueDictionary& parameters) {
  auto request =
      NSAsiFormDataRequest::formPost(path, parameters, NSConfig::engine()->postServerURL(), 2);
  send(request, &ClientPostRequest::onRequestFinished,
       "requestFinished:", &ClientPostRequest::onRequestFailed, "requestFailed:");
  // The sending bar shows for every post, also while earlier posts are still queued.
  showStatusBar();
}

void ClientPostRequest::postImage(std::string_view path, const ValueDictionary& parameters) {
  auto request = HXFormDataRequest::requestWithURL(
      NSURL::URLWithString(NSConfig::engine()->postServerURL() + std::string(path)));
  request->setRequestMethod("POST");
  if (parameters) {
    parameters->enumerate([&](const std::string& key, const Value& value) {
      // The "imgfile" entry becomes file data (a string is converted to data); every other entry
      // becomes a plain form field.
      if (key == "imgfile")
        request->setData(value.isData() ? value : Value::data(value.string()), key);
      else
        request->setPostValue(value, key);
    });
  }
  // Builds the multipart body from the fields set above, before the request is queued.
  request->buildPostBody();
  send(request, &ClientPostRequest::onRequestFinished,
       "requestFinished:", &ClientPostRequest::onRequestFailed, "requestFailed:");
  showStatusBar();
}

void ClientPostRequest::postInfo(std::string_view path, const ValueDictionary& parameters,
                                 std::string_view body) {
  std::string url =
      URLHelper::getURL(NSConfig::engine()->logServerURL() + std::string(path), parameters);
  auto request = HXFormDataRequest::requestWithURL(NSURL::URLWithString(url));
  request->setRequestMethod("POST");
  request->setPostValue(Value(body), "body");
  request->buildPostBody();
  // A timeout is retried once before requestNormalFailed runs.
  request->setNumberOfTimesToRetryOnTimeout(1);
  // The reply goes to requestNormalInfoFinished, which also clears the saved feedback draft when
  // the post succeeds.
  send(request, &ClientPostRequest::onRequestNormalInfoFinished,
       "requestNormalInfoFinished:", &ClientPostRequest::onRequestNormalFailed,
       "requestNormalFailed:");
}

void ClientPostRequest::postFile(std::string_view path, const ValueDictionary& parameters) {
  auto request = HXFormDataRequest::requestWithURL(
      NSURL::URLWithString(NSConfig::engine()->logServerURL() + std::string(path)));
  request->setRequestMethod("POST");
  if (parameters) {
    parameters->enumerate([&](const std::string& key, const Value& value) {
      // The "file" entry is attached through addFile with its description as the first argument;
      // every other entry is a form field.
      if (key == "file")
        request->addFile(value.description(), "log", "txt", "log");
      else
        request->setPostValue(value, key);
    });
  }
  request->buildPostBody();
  request->setNumberOfTimesToRetryOnTimeout(1);
  send(request, &ClientPostRequest::onRequestNormalLogFinished,
       "requestNormalLogFinished:", &ClientPostRequest::onRequestNormalFailed,
       "requestNormalFailed:");
}

void ClientPostRequest::reQuestNormalUrl(std::string_view path, const ValueDictionary& parameters) {
  // This overload always raises the activity count; the overload below raises it only when a
  // prompt is wanted.
  ApplicationHelper::increaseNetworkActivityIndicator();
  auto request =
      NSHxHttpRequest::initRequestDNS(path, parameters, baseURLOfServerType(), dnsServerType_);
  request->setRequestMethod("GET");
  // Replies without a declared charset are read as GB18030.
  request->setDefaultResponseEncoding(NSGB18030StringEncoding);
  send(request, &ClientPostRequest::onRequestNormalFinished,
       "requestNormalFinished:", &ClientPostRequest::onRequestNormalFailed, "requestNormalFailed:");
  // dnsServerType_ covers one request only. It is reset after each normal GET, so a caller must
  // set it right before the call.
  dnsServerType_ = 0;
}

void ClientPostRequest::reQuestNormalUrl(std::string_view path, const ValueDictionary& parameters,
                                         bool needPrompt) {
  if (needPrompt) ApplicationHelper::increaseNetworkActivityIndicator();
  auto request =
      NSHxHttpRequest::initRequestDNS(path, parameters, baseURLOfServerType(), dnsServerType_);
  request->setRequestMethod("GET");
  request->setDefaultResponseEncoding(NSGB18030StringEncoding);
  // The flag travels with the request so that the finish and fail callbacks stop the spinner only
  // for prompted requests.
  request->setNeedPromptSelf(needPrompt);
  send(request, &ClientPostRequest::onRequestNormalFinished,
       "requestNormalFinished:", &ClientPostRequest::onRequestNormalFailed, "requestNormalFailed:");
  dnsServerType_ = 0;
}

void ClientPostRequest::checkChannelUpdate(std::string_view path,
                                           const ValueDictionary& parameters) {
  // Update checks always go to the main server and never show the sending bar or touch the
  // activity count.
  auto request =
      NSHxHttpRequest::initRequestDNS(path, parameters, NSConfig::engine()->serverURL(), 1);
  request->setRequestMethod("GET");
  send(request, &ClientPostRequest::onCheckFinished,
       "checkFinished:", &ClientPostRequest::onCheckFailed, "checkFailed:");
}

// ---- engine callbacks --------------------------------------------------------------------------

void ClientPostRequest::requestFinished(const std::shared_ptr<HXHTTPRequest>& request) {
  if (!request) return;
  stopActivityIndicatorViewAnimation();
  Value text = replyTextOf(request);
  // Every post reply is first passed to the platform-binding handler, whatever its route.
  NSWeiBoNet::weiboBindProcess(text.isString() ? std::string(text.string()) : std::string());
  RequestRoute route = routeOfRequest(request);
  int status = request->responseStatusCode();
  // For a status outside the plain list, the receiver first gets the localized status text (nil
  // for 304); without a receiver, postFinish shows the reply.
  if (!isPlainReplyStatus(status)) {
    Value first =
        status == 304 ? Value() : Value(NSHTTPURLResponse::localizedStringForStatusCode(status));
    if (route.responds())
      route.perform(first);
    else
      postFinish(text);
  }
  // The outcome of every post reaches the status bar here.
  postFinish(text);
  // A status post's reply text is not performed on its route; only its saved draft is settled
  // here.
  if (route.action.name() == "postStatusCallback:") {
    // The composer has closed by now: a status that went out takes its saved draft with it,
    // unless the reader has written another since (in a composer opened while it went).
    if (replySucceeded(text)) {
      // Example: the sent content "#t#hi", the draft "hi" and a set sent mark remove all four
      // draft keys.
      if (isStillTheSentDraft(request))
        forgetDefaults({kWriteTextKey, kWriteImageKey, kWriteTextTimeKey, kWriteTextSentTimeKey});
    } else
      tellUnkeptDraft();
    return;
  }
  route.perform(text);
}

void ClientPostRequest::requestFailed(const std::shared_ptr<HXHTTPRequest>& request) {
  if (!request) return;
  stopActivityIndicatorViewAnimation();
  // Lowers the network activity count; the count stops at zero.
  ApplicationHelper::decreaseNetworkActivityIndicator();
  // Cleared so the check at the end knows whether postFinish ran for this failure.
  finishShown_ = false;
  // A request cancelled for authentication gets no message and no draft note.
  if (!isAuthenticationCancel(request)) {
    Value description(errorDescriptionOf(request));
    RequestRoute route = routeOfRequest(request);
    // A receiver handles the error text itself; otherwise postFinish shows the outcome and sets
    // finishShown_.
    if (route.responds())
      route.perform(description);
    else
      postFinish(description);
  }
  // A post that failed is over: its "StartSend" ends now, also where its receiver says nothing
  // (a repost without a comment, a seminar post) or nothing is delivered.  (On the next turn:
  // the queue counts the request until this returns, and the bar comes back while others run.)
  if (!isAuthenticationCancel(request) &&
      routeOfRequest(request).action.name() == "postStatusCallback:")
    tellUnkeptDraft();
  // When no result was shown, the sending bar is taken down on the next turn by an unnumbered
  // removeView, which leaves a result bar alone.
  if (!finishShown_)
    performSelectorAfterDelay(
        selector(weakSelf<ClientPostRequest>(), &ClientPostRequest::removeView, "removeView:"), {},
        0);
}

void ClientPostRequest::requestNormalFinished(const std::shared_ptr<HXHTTPRequest>& request) {
  if (!request) return;
  // Only prompted requests started the spinner.
  if (request->needPromptSelf()) stopActivityIndicatorViewAnimation();
  Value text = replyTextOf(request);
  int status = request->responseStatusCode();
  RequestRoute route = routeOfRequest(request);
  // The receiver gets the reply text for plain statuses, nil for 304, and otherwise the localized
  // status text, e.g. the text for 404.
  if (isPlainReplyStatus(status))
    route.perform(text);
  else if (status == 304)
    route.perform(Value());
  else
    route.perform(Value(NSHTTPURLResponse::localizedStringForStatusCode(status)));
}

void ClientPostRequest::requestNormalFailed(const std::shared_ptr<HXHTTPRequest>& request) {
  if (!request) return;
  if (request->needPromptSelf()) stopActivityIndicatorViewAnimation();
  ApplicationHelper::decreaseNetworkActivityIndicator();
  // A cancelled authentication delivers nothing to the receiver.
  if (isAuthenticationCancel(request)) return;
  RequestRoute route = routeOfRequest(request);
  route.perform(Value(errorDescriptionOf(request)));
  // The feedback composer has left as after any send: feedback that never reached the server
  // says so, as its success does (its draft stays).
  if (route.action.name() == "postStatusCallback:") {
    // A failure JSON built by ServerResult makes postFinish show the failed bar with its message
    // or the SendFail text.
    postFinish(Value(ServerResult::getJsonStringIsOk(false)));
    tellUnkeptDraft();
  }
}

void ClientPostRequest::requestNormalInfoFinished(const std::shared_ptr<HXHTTPRequest>& request) {
  if (!request) return;
  // Handled first as a post reply (bar and route); the feedback draft is then removed only when
  // the server reports success.
  requestFinished(request);
  if (replySucceeded(replyTextOf(request))) forgetDefaults({kWriteTextKeyUserFeedBack});
}

void ClientPostRequest::requestNormalLogFinished(const std::shared_ptr<HXHTTPRequest>& request) {
  if (!request) return;
  stopActivityIndicatorViewAnimation();
  Value text = replyTextOf(request);
  int status = request->responseStatusCode();
  RequestRoute route = routeOfRequest(request);
  // For a log upload, the receiver gets nil for 304 or the status text for other non-plain
  // statuses, then the reply text.
  if (status == 304)
    route.perform(Value());
  else if (!isPlainReplyStatus(status))
    route.perform(Value(NSHTTPURLResponse::localizedStringForStatusCode(status)));
  route.perform(text);
}

void ClientPostRequest::checkFinished(const std::shared_ptr<HXHTTPRequest>& request) {
  if (!request) return;
  // The update check hands its reply text to the receiver as it is, whatever the status.
  routeOfRequest(request).perform(replyTextOf(request));
}

// A failed update check reaches no receiver and shows nothing.
void ClientPostRequest::checkFailed(const std::shared_ptr<HXHTTPRequest>&) {}
