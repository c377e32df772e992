// What a request tells its delegate, queue, closures and progress receivers, on the main thread,
// and the usage-log report of a failure.
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/HXHTTPRequestDelegate.h"
#include "net/http/HXHTTPRequestInternal.h"
#include "net/http/HXProgressDelegate.h"

using namespace hxrequest;

namespace {

// The URL of a failure report, without what may carry secrets: user information, query and
// fragment.
std::string reportableURL(const std::shared_ptr<NSURL>& url) {
  // A missing URL is reported as the text "(null)" rather than an empty field.
  if (!url) return "(null)";
  std::string s = url->absoluteString();
  size_t cut = s.find_first_of("?#");
  if (cut != std::string::npos) s.erase(cut);
  size_t scheme = s.find("://");
  if (scheme != std::string::npos) {
    // The authority starts right after "://"; the user information is whatever runs from there up
    // to the last '@' before the first following '/', or before the end when there is no path.
    size_t authority = scheme + 3;
    size_t end = s.find('/', authority);
    size_t at = s.rfind('@', end == std::string::npos ? s.size() : end);
    if (at != std::string::npos && at >= authority) s.erase(authority, at + 1 - authority);
  }
  return s;
}

}  // namespace

// ---- the delegate -----------------------------------------------------------------------------

bool HXHTTPRequest::delegateResponds(const Selector& selector) const {
  // A missing delegate or an empty selector name means nothing is sent.
  auto d = delegate();
  if (!d || selector.name().empty()) return false;
  // A set selector carries its own target, so it is answered by whether that target is still
  // alive, not by the delegate's type.
  if (selector.isSet()) return selector.targetAlive();
  // Without a set selector, the delegate must implement HXHTTPRequestDelegate and respond to the
  // selector's name.
  auto* protocol = dynamic_cast<HXHTTPRequestDelegate*>(d.get());
  return protocol && protocol->respondsToSelector(selector.name());
}

// A set selector receives either the request alone or an array of the request and the second
// argument; otherwise protocolCall runs against the delegate cast to HXHTTPRequestDelegate.
void HXHTTPRequest::sendToDelegate(
    const Selector& selector, const Value& secondArgument,
    const std::function<void(HXHTTPRequestDelegate&)>& protocolCall) {
  if (!delegateResponds(selector)) return;
  auto self = selfPtr();
  if (selector.isSet()) {
    // An empty Value marks a one-argument message, which is why callers pass {} when there is
    // nothing to add.
    if (secondArgument.isNil())
      selector(Value(self));
    else
      selector(Value::arrayOf({Value(self), secondArgument}));
    return;
  }
  auto d = delegate();
  if (auto* protocol = dynamic_cast<HXHTTPRequestDelegate*>(d.get())) protocolCall(*protocol);
}

// ---- steps on the main thread -----------------------------------------------------------------

void HXHTTPRequest::requestStarted() {
  // Nothing is announced once an error is set or while mainRequest() returns a request; the order
  // is delegate, then the started closure, then the queue.
  if (error() || mainRequest()) return;
  auto self = selfPtr();
  sendToDelegate(didStartSelector_, {}, [&](HXHTTPRequestDelegate& d) {
    callProtocol(d, didStartSelector_.name(), self, {});
  });
  if (auto b = block(&Blocks::started)) b();
  sendToQueue(queue(), "requestStarted:", self);
}

void HXHTTPRequest::requestRedirected() {
  if (error() || mainRequest()) return;
  auto self = selfPtr();
  // No stored selector exists for redirects, so one is built from the fixed name; there is also no
  // queue message for this step.
  Selector fixed("requestRedirected:", {}, {});
  sendToDelegate(fixed, {}, [&](HXHTTPRequestDelegate& d) { d.requestRedirected(self); });
  if (auto b = block(&Blocks::requestRedirected)) b();
}

void HXHTTPRequest::requestReceivedResponseHeaders(const ValueDictionary& headers) {
  if (error() || mainRequest()) return;
  auto self = selfPtr();
  // The headers are wrapped once and shared by the delegate and the queue, while the closure
  // receives the dictionary itself.
  Value arg(headers);
  sendToDelegate(didReceiveResponseHeadersSelector_, arg, [&](HXHTTPRequestDelegate& d) {
    callProtocol(d, didReceiveResponseHeadersSelector_.name(), self, arg);
  });
  if (auto b = block(&Blocks::headersReceived)) b(headers);
  sendToQueue(queue(), "request:didReceiveResponseHeaders:", self, arg);
}

// Only the delegate and the queue hear of the coming redirect; no closure is called for it.
void HXHTTPRequest::requestWillRedirectToURL(const std::shared_ptr<NSURL>& newURL) {
  if (error() || mainRequest()) return;
  auto self = selfPtr();
  Value arg(newURL);
  sendToDelegate(willRedirectSelector_, arg, [&](HXHTTPRequestDelegate& d) {
    callProtocol(d, willRedirectSelector_.name(), self, arg);
  });
  sendToQueue(queue(), "request:willRedirectToURL:", self, arg);
}

// There is no error or mainRequest() guard and no queue message here; the closure gets the raw
// bytes, and the delegate gets them wrapped as data.
void HXHTTPRequest::passOnReceivedData(const std::string& data) {
  auto self = selfPtr();
  Value arg = Value::data(data);
  sendToDelegate(didReceiveDataSelector_, arg, [&](HXHTTPRequestDelegate& d) {
    callProtocol(d, didReceiveDataSelector_.name(), self, arg);
  });
  if (auto b = block(&Blocks::dataReceived)) b(data);
}

// Unlike the step notices, finishing is reported without any guard on error() or mainRequest().
void HXHTTPRequest::reportFinished() {
  auto self = selfPtr();
  sendToDelegate(didFinishSelector_, {}, [&](HXHTTPRequestDelegate& d) {
    callProtocol(d, didFinishSelector_.name(), self, {});
  });
  if (auto b = block(&Blocks::completion)) b();
  sendToQueue(queue(), "requestFinished:", self);
}

void HXHTTPRequest::reportFailure() {
  auto self = selfPtr();
  sendToDelegate(didFailSelector_, {}, [&](HXHTTPRequestDelegate& d) {
    callProtocol(d, didFailSelector_.name(), self, {});
  });
  if (auto b = block(&Blocks::failure)) b();
  // A cancelled request, by either flag, is still reported to its receivers but is not logged as a
  // failure.
  if (!isCancelled() && !isCanceledRequest_) {
    NSErrorPtr e = error();
    // An empty reason and a missing error are both formatted as an empty Value instead of a
    // string.
    std::string reason = e ? e->localizedFailureReason() : std::string();
    recordURLFail(stringWithFormat("url:%@ Reason:%@ des:%@", reportableURL(url()),
                                   reason.empty() ? Value() : Value(reason),
                                   e ? Value(e->localizedDescription()) : Value()));
  }
  sendToQueue(queue(), "requestFailed:", self);
}

// The event constant is both the message type and the first element of its data array, with the
// text second; the message is posted under kLogAction.
void HXHTTPRequest::recordURLFail(const std::string& text) {
  auto message = std::make_shared<NSMsgSend>();
  message->type = kHXRequestFailureLogEvent;
  message->data = Value::arrayOf({Value(kHXRequestFailureLogEvent), Value(text)});
  postNotificationObject(kLogAction, message);
}

// ---- progress ---------------------------------------------------------------------------------

std::shared_ptr<NSObject> HXHTTPRequest::progressTarget(ProgressTarget target) const {
  // The three receivers are weak references read under mutex_; lock() yields null once a receiver
  // is gone.
  std::lock_guard<std::mutex> lock(mutex_);
  switch (target) {
    case ProgressTarget::Queue:
      return queue_.lock();
    case ProgressTarget::UploadDelegate:
      return uploadProgressDelegate_.lock();
    case ProgressTarget::DownloadDelegate:
      return downloadProgressDelegate_.lock();
  }
  // Reached only for a value outside the three enumerators.
  return nullptr;
}

// The call is only wrapped for the main thread once there is somebody to call.
template <class F>
void HXHTTPRequest::performProgress(const std::shared_ptr<HXHTTPRequest>& request,
                                    ProgressTarget target, F&& call) {
  // The target is checked twice: here, so no main-thread hop is queued when nobody listens, and
  // again when the call runs.
  if (!request) return;
  auto t = request->progressTarget(target);
  if (!dynamic_cast<HXProgressDelegate*>(t.get())) return;
  // The closure holds request by shared pointer, so the request outlives the hop to the main
  // thread.
  request->performOnMainThread([request, target, call = std::forward<F>(call)] {
    // A receiver cleared in the meantime hears nothing.
    auto current = request->progressTarget(target);
    if (auto* p = dynamic_cast<HXProgressDelegate*>(current.get())) call(*p);
  });
}

void HXHTTPRequest::updateProgressIndicator(const std::shared_ptr<HXHTTPRequest>& request,
                                            ProgressTarget target, uint64_t progress,
                                            uint64_t total) {
  // The class-wide progressLock serialises computing the fraction and queuing its delivery across
  // all requests.
  std::lock_guard<std::mutex> lock(cls().progressLock);
  // A zero total gives 0 instead of a division by zero; for example, 50 of 200 bytes gives 0.25.
  float value = total == 0 ? 0.0f : float(double(progress) / double(total));
  performProgress(request, target, [value](HXProgressDelegate& p) { p.setProgress(value); });
}

void HXHTTPRequest::updateProgressIndicator(std::function<std::shared_ptr<NSObject>()> indicator,
                                            uint64_t progress, uint64_t total) {
  // indicator() is called once here to check for a progress delegate and again on the main thread,
  // so an indicator cleared in between receives nothing.
  if (!indicator || !dynamic_cast<HXProgressDelegate*>(indicator().get())) return;
  std::lock_guard<std::mutex> lock(cls().progressLock);
  float value = total == 0 ? 0.0f : float(double(progress) / double(total));
  toMainThread([indicator = std::move(indicator), value] {
    if (auto* p = dynamic_cast<HXProgressDelegate*>(indicator().get())) p->setProgress(value);
  });
}

void HXHTTPRequest::updateProgressIndicators() {
  if (mainRequest()) return;
  // The update runs either with accurate progress, or once when the request has completed without
  // any coarse update having been given yet.
  if (!showAccurateProgress_ && !(complete_ && !updatedProgress_)) return;
  updateUploadProgress();
  updateDownloadProgress();
}

void HXHTTPRequest::updateDownloadProgress() {
  auto self = selfPtr();
  // Nothing is reported before response headers arrive, while a redirect is pending, or while the
  // length is unknown (0) and the request is incomplete.
  if (!self || !responseHeaders_ || needsRedirect_ || (contentLength_ == 0 && !complete_)) return;
  // Bytes read in this response are added to partialDownloadSize_, so the count and the total
  // below both include that earlier part.
  uint64_t soFar = totalBytesRead_ + partialDownloadSize_;
  int64_t value;
  // In accurate mode the delta since the last call is sent: soFar 3000 after lastBytesRead_ 1000
  // sends 2000, and a zero delta sends nothing.
  if (showAccurateProgress_ && contentLength_ > 0) {
    value = int64_t(soFar) - int64_t(lastBytesRead_);
    if (value == 0) return;
  } else {
    // Without accurate progress a single unit is sent, and updatedProgress_ stops
    // updateProgressIndicators from repeating this at completion.
    value = 1;
    updatedProgress_ = true;
  }
  performProgress(self, ProgressTarget::Queue,
                  [self, value](HXProgressDelegate& p) { p.requestDidReceiveBytes(self, value); });
  performProgress(self, ProgressTarget::DownloadDelegate,
                  [self, value](HXProgressDelegate& p) { p.requestDidReceiveBytes(self, value); });
  updateProgressIndicator(self, ProgressTarget::DownloadDelegate, soFar,
                          contentLength_ + partialDownloadSize_);
  if (auto b = block(&Blocks::bytesReceived)) {
    uint64_t total = contentLength_ + partialDownloadSize_;
    performOnMainThread([b, value, total] { b(uint64_t(value), total); });
  }
  // Stored only after every receiver is served, so the next call's delta starts from here.
  lastBytesRead_ = soFar;
}

void HXHTTPRequest::updateUploadProgress() {
  auto self = selfPtr();
  // Nothing is reported after cancellation or before the first byte has been sent.
  if (!self || isCancelled() || totalBytesSent_ == 0) return;
  // On the first report that is not the whole body, the bytes counted so far become
  // uploadBufferSize_ and are taken off the receivers' upload size; for example, postLength_ 10000
  // with 4000 sent sets the buffer to 4000 and sends -4000.
  if (uploadBufferSize_ == 0 && totalBytesSent_ != postLength_) {
    uploadBufferSize_ = totalBytesSent_;
    incrementUploadSizeBy(-int64_t(uploadBufferSize_));
  }
  int64_t value;
  if (showAccurateProgress_) {
    // In accurate mode, nothing is sent while lastBytesSent_ is 0 unless the whole body has gone.
    if (totalBytesSent_ != postLength_ && lastBytesSent_ == 0) return;
    value = int64_t(totalBytesSent_) - int64_t(lastBytesSent_);
  } else {
    value = 1;
    updatedProgress_ = true;
  }
  if (value == 0) return;
  performProgress(self, ProgressTarget::Queue,
                  [self, value](HXProgressDelegate& p) { p.requestDidSendBytes(self, value); });
  performProgress(self, ProgressTarget::UploadDelegate,
                  [self, value](HXProgressDelegate& p) { p.requestDidSendBytes(self, value); });
  // The indicator leaves the buffer out of both sides: 7000 sent of 10000 with a 4000 buffer shows
  // 3000/6000 = 0.5.
  updateProgressIndicator(self, ProgressTarget::UploadDelegate, totalBytesSent_ - uploadBufferSize_,
                          postLength_ - uploadBufferSize_);
  if (auto b = block(&Blocks::bytesSent)) {
    // The closure, unlike the indicator, gets the full postLength_ as its total.
    uint64_t total = postLength_;
    performOnMainThread([b, value, total] { b(uint64_t(value), total); });
  }
}

// The same signed length goes to the queue, the upload delegate and the closure, so a negative
// value shrinks the expected upload everywhere.
void HXHTTPRequest::incrementUploadSizeBy(int64_t length) {
  auto self = selfPtr();
  if (!self) return;
  performProgress(self, ProgressTarget::Queue, [self, length](HXProgressDelegate& p) {
    p.requestIncrementUploadSizeBy(self, length);
  });
  performProgress(self, ProgressTarget::UploadDelegate, [self, length](HXProgressDelegate& p) {
    p.requestIncrementUploadSizeBy(self, length);
  });
  if (auto b = block(&Blocks::uploadSizeIncremented))
    performOnMainThread([b, length] { b(length); });
}

// The download counterpart of incrementUploadSizeBy, sent to the download delegate instead of the
// upload delegate.
void HXHTTPRequest::incrementDownloadSizeBy(int64_t length) {
  auto self = selfPtr();
  if (!self) return;
  performProgress(self, ProgressTarget::Queue, [self, length](HXProgressDelegate& p) {
    p.requestIncrementDownloadSizeBy(self, length);
  });
  performProgress(self, ProgressTarget::DownloadDelegate, [self, length](HXProgressDelegate& p) {
    p.requestIncrementDownloadSizeBy(self, length);
  });
  if (auto b = block(&Blocks::downloadSizeIncremented))
    performOnMainThread([b, length] { b(length); });
}

void HXHTTPRequest::removeUploadProgressSoFar() {
  auto self = selfPtr();
  if (!self) return;
  // The bytes already counted are sent back negated so receivers withdraw them, and the indicator
  // is reset to 0 of postLength_.
  int64_t value = -int64_t(totalBytesSent_);
  performProgress(self, ProgressTarget::Queue,
                  [self, value](HXProgressDelegate& p) { p.requestDidSendBytes(self, value); });
  performProgress(self, ProgressTarget::UploadDelegate,
                  [self, value](HXProgressDelegate& p) { p.requestDidSendBytes(self, value); });
  updateProgressIndicator(self, ProgressTarget::UploadDelegate, 0, postLength_);
  if (auto b = block(&Blocks::bytesSent)) {
    uint64_t total = postLength_;
    performOnMainThread([b, value, total] { b(uint64_t(value), total); });
  }
}
