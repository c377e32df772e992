/*
 * An operation queue that accepts only HXHTTPRequest operations. It counts them, sums their upload
 * and download sizes and passes what each request reports on to the delegate's chosen selectors
 * and to the upload and download progress receivers. A new queue runs four operations at once and
 * stays suspended until go(). With accurate progress on, a GET added while the queue is suspended
 * gets a HEAD request that must finish first; with it off, each request counts as one unit each
 * way. When the request count drops to zero, the queue-finished selector is sent. Delegates,
 * selectors and user info are read and written under mutex_.
 */
#include "net/http/HXNetworkQueue.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSException.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURL.h"
#include "net/http/HXHTTPRequest.h"

namespace {

constexpr std::string_view kInvalidRequestReason =
    "Attempted to add an object that was not an HXHTTPRequest to an HXNetworkQueue";

// Above the platform's highest named priority, so that a HEAD request runs first.
constexpr int kHEADRequestPriority = 10;

// A selector counts as set when it is bound or at least names a protocol method; sendToDelegate
// tries the bound form first.
bool isSet(const Selector& s) {
  return s.isSet() || !s.name().empty();
}

// The delegate's protocol method named by a selector.
void callQueueProtocol(HXHTTPRequestDelegate& d, std::string_view name,
                       const std::shared_ptr<HXHTTPRequest>& request, const Value& second) {
  // Any name not listed here, such as the byte and size messages, is dropped.
  if (name == "requestStarted:")
    d.requestStarted(request);
  else if (name == "request:didReceiveResponseHeaders:")
    d.requestDidReceiveResponseHeaders(request, second.dictionary());
  else if (name == "request:willRedirectToURL:")
    d.requestWillRedirectToURL(request, second.object<NSURL>());
  else if (name == "requestFinished:")
    d.requestFinished(request);
  else if (name == "requestFailed:")
    d.requestFailed(request);
  else if (name == "authenticationNeededForRequest:")
    d.authenticationNeededForRequest(request);
  else if (name == "proxyAuthenticationNeededForRequest:")
    d.proxyAuthenticationNeededForRequest(request);
}

}  // namespace

// What its requests tell it, which it passes on to its delegate's selectors.
NS_CLASS_IMPLEMENTATION(HXNetworkQueue) {
  // These are answered through NSObject::respondsToSelector; authentication, proxy authentication
  // and redirect are decided case by case in the override below.
  c.answers("requestStarted:", &HXNetworkQueue::requestStarted)
      .answers("request:didReceiveResponseHeaders:",
               &HXNetworkQueue::requestDidReceiveResponseHeaders)
      .answers("requestFinished:", &HXNetworkQueue::requestFinished)
      .answers("requestFailed:", &HXNetworkQueue::requestFailed)
      .answers("request:didReceiveBytes:", &HXNetworkQueue::requestDidReceiveBytes)
      .answers("request:didSendBytes:", &HXNetworkQueue::requestDidSendBytes)
      .answers("request:incrementDownloadSizeBy:", &HXNetworkQueue::requestIncrementDownloadSizeBy)
      .answers("request:incrementUploadSizeBy:", &HXNetworkQueue::requestIncrementUploadSizeBy);
}

HXNetworkQueue::HXNetworkQueue() {
  setMaxConcurrentOperationCount(4);
  // Suspended from the start, so requests can be added and sized before any of them runs.
  setSuspended(true);
}

std::shared_ptr<HXNetworkQueue> HXNetworkQueue::queue() {
  return std::make_shared<HXNetworkQueue>();
}

void HXNetworkQueue::go() {
  setSuspended(false);
}

void HXNetworkQueue::reset() {
  // Also zeroes the four byte totals through the override below.
  cancelAllOperations();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    delegate_.reset();
    uploadProgressDelegate_.reset();
    downloadProgressDelegate_.reset();
    requestDidStartSelector_ = Selector();
    requestDidReceiveResponseHeadersSelector_ = Selector();
    requestDidFailSelector_ = Selector();
    requestDidFinishSelector_ = Selector();
    queueDidFinishSelector_ = Selector();
  }
  // Suspended again, so anything added afterwards waits for go().
  setSuspended(true);
}

void HXNetworkQueue::cancelAllOperations() {
  bytesUploadedSoFar_ = 0;
  totalBytesToUpload_ = 0;
  bytesDownloadedSoFar_ = 0;
  totalBytesToDownload_ = 0;
  NSOperationQueue::cancelAllOperations();
}

void HXNetworkQueue::addOperation(const std::shared_ptr<NSOperation>& operation) {
  auto request = std::dynamic_pointer_cast<HXHTTPRequest>(operation);
  // Anything that is not a request raises before any count changes.
  if (!request)
    NSException::raise(kHXAttemptToAddInvalidRequest, std::string(kInvalidRequestReason));
  // Counted before the add, and taken back in the catch if the add throws.
  ++requestsCount_;

  uint64_t uploadAmount;
  if (showAccurateProgress_) {
    // The body is built now so that its length is known.
    request->buildPostBody();
    // A GET added to a queue that is already running gets no HEAD request.
    if (request->requestMethod() == "GET" && isSuspended()) {
      // The HEAD request learns the download's size before the download itself runs.
      auto head = request->HEADRequest();
      addHEADOperation(head);
      // The download waits until the HEAD request has finished.
      request->addDependency(head);
      if (request->shouldResetDownloadProgress()) {
        resetProgressDelegate(Receiver::Download);
        request->setShouldResetDownloadProgress(false);
      }
    }
    request->buildPostBody();
    // The upload total grows by the body's length; a 2,048-byte body adds 2,048 to
    // totalBytesToUpload_.
    uploadAmount = request->postLength();
  } else {
    // Each request adds one to both totals, so three requests give totals of 3 and 3.
    requestIncrementDownloadSizeBy(nullptr, 1);
    uploadAmount = 1;
  }
  // The same call the requests make; a null request because none is reporting.
  requestIncrementUploadSizeBy(nullptr, int64_t(uploadAmount));

  if (request->shouldResetUploadProgress()) {
    resetProgressDelegate(Receiver::Upload);
    request->setShouldResetUploadProgress(false);
  }
  // Kept so the request can be put back if the base queue refuses it.
  auto previousQueue = request->queue();
  // The request follows the queue's accurate-progress setting, so its reports match the totals
  // summed here.
  request->setShowAccurateProgress(showAccurateProgress_);
  request->setQueue(self<NSObject>());
  try {
    NSOperationQueue::addOperation(request);
  } catch (const NSException&) {
    // A request that is already queued, running or done stays where it was and out of the
    // counts.
    request->setQueue(previousQueue);
    --requestsCount_;
    // Only the one-unit case raised the download total in this method, so only that case takes it
    // back.
    totalBytesToUpload_ -= uploadAmount;
    if (!showAccurateProgress_) totalBytesToDownload_ -= 1;
    throw;
  }
}

void HXNetworkQueue::addOperations(const std::vector<std::shared_ptr<NSOperation>>& operations,
                                   bool waitUntilFinished) {
  // Each goes through addOperation, so a non-request raises partway and leaves the earlier ones
  // queued.
  for (const auto& op : operations) addOperation(op);
  if (waitUntilFinished)
    for (const auto& op : operations) op->waitUntilFinished();
}

// Goes straight to the base queue: the HEAD request is not counted and adds nothing to the upload
// total.
void HXNetworkQueue::addHEADOperation(const std::shared_ptr<NSOperation>& operation) {
  auto request = std::dynamic_pointer_cast<HXHTTPRequest>(operation);
  // A non-request is dropped without any exception.
  if (!request) return;
  request->setRequestMethod("HEAD");
  request->setQueuePriority(kHEADRequestPriority);
  request->setShowAccurateProgress(true);
  request->setQueue(self<NSObject>());
  NSOperationQueue::addOperation(request);
}

std::shared_ptr<HXNetworkQueue> HXNetworkQueue::copyWithZone() const {
  // Starts from a fresh queue, suspended and four wide; no counts or operations carry over.
  auto copy = queue();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copy was just made and no other thread can reach it, so holding both locks cannot
    // deadlock.
    std::lock_guard<std::mutex> copyLock(copy->mutex_);
    copy->delegate_ = delegate_;
    copy->requestDidStartSelector_ = requestDidStartSelector_;
    copy->requestDidReceiveResponseHeadersSelector_ = requestDidReceiveResponseHeadersSelector_;
    copy->requestWillRedirectSelector_ = requestWillRedirectSelector_;
    copy->requestDidFinishSelector_ = requestDidFinishSelector_;
    copy->requestDidFailSelector_ = requestDidFailSelector_;
    copy->queueDidFinishSelector_ = queueDidFinishSelector_;
    copy->uploadProgressDelegate_ = uploadProgressDelegate_;
    copy->downloadProgressDelegate_ = downloadProgressDelegate_;
    Value info = userInfo_;
    // A dictionary or array user info is copied with its copy(); any other value is assigned as it
    // is.
    if (info.isDictionary())
      info = Value(info.dictionary()->copy());
    else if (info.isArray())
      info = Value(info.array()->copy());
    copy->userInfo_ = info;
  }
  copy->shouldCancelAllRequestsOnFailure_ = bool(shouldCancelAllRequestsOnFailure_);
  copy->showAccurateProgress_ = bool(showAccurateProgress_);
  return copy;
}

// ---- the delegate ------------------------------------------------------------------------------

bool HXNetworkQueue::delegateAnswers(std::string_view selectorName) const {
  // Answers by name only when the delegate implements the request protocol and says it responds.
  auto* protocol = dynamic_cast<HXHTTPRequestDelegate*>(delegate().get());
  return protocol && protocol->respondsToSelector(selectorName);
}

bool HXNetworkQueue::delegateAnswers(const Selector& selector) const {
  if (!delegate()) return false;
  // A bound selector answers while its target lives; an unbound one needs a name that the delegate
  // answers.
  if (selector.isSet()) return selector.targetAlive();
  return !selector.name().empty() && delegateAnswers(selector.name());
}

void HXNetworkQueue::sendToDelegate(const Selector& selector,
                                    const std::shared_ptr<HXHTTPRequest>& request,
                                    const Value& second) {
  auto d = delegate();
  // With no delegate nothing is sent, even through a bound selector.
  if (!d || !isSet(selector)) return;
  if (selector.isSet()) {
    // One argument is passed alone, two go as an array; headers arrive as [request, headers].
    selector(second.isNil() ? Value(request) : Value::arrayOf({Value(request), second}));
    return;
  }
  if (auto* protocol = dynamic_cast<HXHTTPRequestDelegate*>(d.get()))
    callQueueProtocol(*protocol, selector.name(), request, second);
}

bool HXNetworkQueue::respondsToSelector(std::string_view name) const {
  // The queue claims these messages only when its delegate would take them, so it passes on
  // nothing for a request when the delegate cannot answer.
  if (name == "authenticationNeededForRequest:" || name == "proxyAuthenticationNeededForRequest:")
    return delegateAnswers(name);
  if (name == "request:willRedirectToURL:") {
    // Redirect needs a set selector that the delegate answers.
    Selector s = requestWillRedirectSelector();
    return isSet(s) && delegateAnswers(s);
  }
  return NSObject::respondsToSelector(name);
}

void HXNetworkQueue::requestStarted(const std::shared_ptr<HXHTTPRequest>& request) {
  sendToDelegate(requestDidStartSelector(), request);
}

void HXNetworkQueue::requestDidReceiveResponseHeaders(const std::shared_ptr<HXHTTPRequest>& request,
                                                      const ValueDictionary& responseHeaders) {
  sendToDelegate(requestDidReceiveResponseHeadersSelector(), request, Value(responseHeaders));
}

void HXNetworkQueue::requestWillRedirectToURL(const std::shared_ptr<HXHTTPRequest>& request,
                                              const std::shared_ptr<NSURL>& newURL) {
  sendToDelegate(requestWillRedirectSelector(), request, Value(newURL));
}

void HXNetworkQueue::requestFinished(const std::shared_ptr<HXHTTPRequest>& request) {
  // Decremented before the delegate hears, so the queue's finish follows the last request's own
  // message.
  int left = --requestsCount_;
  sendToDelegate(requestDidFinishSelector(), request);
  if (left == 0) sendQueueDidFinish();
}

void HXNetworkQueue::requestFailed(const std::shared_ptr<HXHTTPRequest>& request) {
  int left = --requestsCount_;
  sendToDelegate(requestDidFailSelector(), request);
  if (left == 0) sendQueueDidFinish();
  // The cancelled requests fail in turn and come back here, so the queue's finish is sent once,
  // after the last of them.
  if (shouldCancelAllRequestsOnFailure_ && requestsCount_ > 0) cancelAllOperations();
}

void HXNetworkQueue::sendQueueDidFinish() {
  Selector selector = queueDidFinishSelector();
  auto d = delegate();
  if (!d || !isSet(selector)) return;
  // Nothing in the request protocol takes a queue: only a bound selector can receive it.
  selector(Value(self<HXNetworkQueue>()));
}

void HXNetworkQueue::authenticationNeededForRequest(const std::shared_ptr<HXHTTPRequest>& request) {
  if (!delegateAnswers("authenticationNeededForRequest:")) return;
  if (auto* d = dynamic_cast<HXHTTPRequestDelegate*>(delegate().get()))
    d->authenticationNeededForRequest(request);
}

void HXNetworkQueue::proxyAuthenticationNeededForRequest(
    const std::shared_ptr<HXHTTPRequest>& request) {
  if (!delegateAnswers("proxyAuthenticationNeededForRequest:")) return;
  if (auto* d = dynamic_cast<HXHTTPRequestDelegate*>(delegate().get()))
    d->proxyAuthenticationNeededForRequest(request);
}

// ---- progress ----------------------------------------------------------------------------------

std::shared_ptr<NSObject> HXNetworkQueue::progressReceiver(Receiver which) const {
  // Receivers are held weakly; a released one reads as null.
  std::lock_guard<std::mutex> lock(mutex_);
  return (which == Receiver::Upload ? uploadProgressDelegate_ : downloadProgressDelegate_).lock();
}

void HXNetworkQueue::updateProgress(Receiver which, uint64_t progress, uint64_t total) {
  // The receiver is looked up again on the main thread: one cleared meanwhile hears nothing.
  std::weak_ptr<HXNetworkQueue> weak = weakSelf<HXNetworkQueue>();
  HXHTTPRequest::updateProgressIndicator(
      [weak, which]() -> std::shared_ptr<NSObject> {
        auto q = weak.lock();
        return q ? q->progressReceiver(which) : nullptr;
      },
      progress, total);
}

void HXNetworkQueue::resetProgressDelegate(Receiver which) {
  // Progress 0 of 1 puts the receiver back at the start.
  updateProgress(which, 0, 1);
}

void HXNetworkQueue::requestIncrementDownloadSizeBy(const std::shared_ptr<HXHTTPRequest>&,
                                                    int64_t newLength) {
  // A negative length wraps when converted, so the unsigned sum goes down: a total of 100 plus
  // uint64_t(-20) is 80.
  totalBytesToDownload_ += uint64_t(newLength);
}

void HXNetworkQueue::requestIncrementUploadSizeBy(const std::shared_ptr<HXHTTPRequest>&,
                                                  int64_t newLength) {
  totalBytesToUpload_ += uint64_t(newLength);
}

void HXNetworkQueue::requestDidReceiveBytes(const std::shared_ptr<HXHTTPRequest>&, int64_t bytes) {
  // soFar is the total after this addition; progress is sent only when a download receiver is
  // present.
  uint64_t soFar = bytesDownloadedSoFar_ += uint64_t(bytes);
  if (progressReceiver(Receiver::Download))
    updateProgress(Receiver::Download, soFar, totalBytesToDownload_);
}

void HXNetworkQueue::requestDidSendBytes(const std::shared_ptr<HXHTTPRequest>&, int64_t bytes) {
  uint64_t soFar = bytesUploadedSoFar_ += uint64_t(bytes);
  if (progressReceiver(Receiver::Upload))
    updateProgress(Receiver::Upload, soFar, totalBytesToUpload_);
}

// ---- properties --------------------------------------------------------------------------------

std::shared_ptr<NSObject> HXNetworkQueue::delegate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return delegate_.lock();
}

// Held weakly: the queue does not keep its delegate alive.
void HXNetworkQueue::setDelegate(std::weak_ptr<NSObject> delegate) {
  std::lock_guard<std::mutex> lock(mutex_);
  delegate_ = std::move(delegate);
}

// Each selector gets a getter and a setter, both under mutex_.
#define HX_QUEUE_SELECTOR(getter, Setter, member) \
  Selector HXNetworkQueue::getter() const {       \
    std::lock_guard<std::mutex> lock(mutex_);     \
    return member;                                \
  }                                               \
  void HXNetworkQueue::Setter(Selector s) {       \
    std::lock_guard<std::mutex> lock(mutex_);     \
    member = std::move(s);                        \
  }

HX_QUEUE_SELECTOR(requestDidStartSelector, setRequestDidStartSelector, requestDidStartSelector_)
HX_QUEUE_SELECTOR(requestDidReceiveResponseHeadersSelector,
                  setRequestDidReceiveResponseHeadersSelector,
                  requestDidReceiveResponseHeadersSelector_)
HX_QUEUE_SELECTOR(requestWillRedirectSelector, setRequestWillRedirectSelector,
                  requestWillRedirectSelector_)
HX_QUEUE_SELECTOR(requestDidFinishSelector, setRequestDidFinishSelector, requestDidFinishSelector_)
HX_QUEUE_SELECTOR(requestDidFailSelector, setRequestDidFailSelector, requestDidFailSelector_)
HX_QUEUE_SELECTOR(queueDidFinishSelector, setQueueDidFinishSelector, queueDidFinishSelector_)

#undef HX_QUEUE_SELECTOR

std::shared_ptr<NSObject> HXNetworkQueue::uploadProgressDelegate() const {
  return progressReceiver(Receiver::Upload);
}

void HXNetworkQueue::setUploadProgressDelegate(std::weak_ptr<NSObject> delegate) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    uploadProgressDelegate_ = std::move(delegate);
  }
  // A new receiver is reset to zero at once, so it does not show stale progress.
  resetProgressDelegate(Receiver::Upload);
}

std::shared_ptr<NSObject> HXNetworkQueue::downloadProgressDelegate() const {
  return progressReceiver(Receiver::Download);
}

void HXNetworkQueue::setDownloadProgressDelegate(std::weak_ptr<NSObject> delegate) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    downloadProgressDelegate_ = std::move(delegate);
  }
  resetProgressDelegate(Receiver::Download);
}

Value HXNetworkQueue::userInfo() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return userInfo_;
}

void HXNetworkQueue::setUserInfo(Value v) {
  std::lock_guard<std::mutex> lock(mutex_);
  userInfo_ = std::move(v);
}
