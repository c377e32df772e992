/*
 * Runs one network transfer on behalf of every ULURLRequest merged into it and reports the outcome
 * to the owning ULURLRequestQueue. load starts either an NSURLConnection or, for a data URL, a
 * short timer that decodes the URL in place, and loadSynchronously replays the same delegate steps
 * after a blocking send. The connection callbacks build up responseData_ and per-request byte
 * counts, then hand the result, a 304 or an error to the queue. The queue later calls
 * processResponse and the dispatch methods to notify each request's delegates. The connection, the
 * timer and synchronous_ together make up isLoading, and stopTransfer clears all three.
 */
#include "uilib/network/ULRequestLoader.h"

#include <algorithm>

#include "Foundation/NSString.h"
#include "Foundation/NSTimer.h"
#include "Foundation/NSURLError.h"
#include "uilib/core/NSData+ULCategory.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/network/ULURLRequest.h"
#include "uilib/network/ULURLRequestQueue.h"

namespace {

// Delay in seconds before a data URL's body is delivered, so the result arrives on a later
// run-loop turn rather than inside load.
constexpr double kDataURLDelay = 0.1;
// The most a Content-Length may make the buffer reserve ahead of the bytes themselves.
constexpr long long kMaxReserve = 1 << 20;

// Compares the scheme without regard to case, so both "data:" and "DATA:" match; a URL shorter
// than five characters never matches.
bool isDataURL(std::string_view url) {
  return url.size() >= 5 && equalsIgnoringASCIICase(url.substr(0, 5), "data:");
}

}  // namespace

// The cache key, policy and expiration age are copied from the first request and keep those values
// even when other requests join later.
ULRequestLoader::ULRequestLoader(const std::shared_ptr<ULURLRequest>& request,
                                 const std::shared_ptr<ULURLRequestQueue>& queue, bool mergeable)
    : urlPath_(request->urlPath()),
      queue_(queue),
      cacheKey_(request->cacheKey()),
      cachePolicy_(request->cachePolicy()),
      cacheExpirationAge_(request->cacheExpirationAge()),
      mergeable_(mergeable) {
  requests_.push_back(request);
}

ULRequestLoader::~ULRequestLoader() {
  // Cancels any live connection or timer and balances a network-activity count that is still open.
  stopTransfer();
}

bool ULRequestLoader::carries(const std::shared_ptr<ULURLRequest>& request) const {
  return std::find(requests_.begin(), requests_.end(), request) != requests_.end();
}

bool ULRequestLoader::isLoading() const {
  // All three sources of work count, so load refuses to start a second transfer while any of them
  // is pending.
  return connection_ || synchronous_ || dataDelivery_;
}

void ULRequestLoader::addRequest(const std::shared_ptr<ULURLRequest>& request) {
  if (!carries(request)) requests_.push_back(request);
}

void ULRequestLoader::removeRequest(const std::shared_ptr<ULURLRequest>& request) {
  // Removes every copy of the request; addRequest never adds a duplicate, so this is at most one.
  std::erase(requests_, request);
}

// ---- starting

const std::shared_ptr<NSMutableURLRequest>& ULRequestLoader::platformRequest(
    const std::string& url) {
  // Built on the first call and reused afterwards, so a retry sends the same request and the url
  // argument of later calls is ignored.
  if (!platformRequest_) {
    auto queue = queue_.lock();
    // A shared transfer is sent as none of its requests in particular.
    std::shared_ptr<ULURLRequest> only = requests_.size() == 1 ? requests_.front() : nullptr;
    // With no queue left, a bare NSMutableURLRequest is built from nullptr instead of a queue-made
    // request.
    platformRequest_ = queue ? queue->createNSURLRequest(only, url)
                             : std::make_shared<NSMutableURLRequest>(nullptr);
  }
  return platformRequest_;
}

void ULRequestLoader::load(const std::string& url) {
  if (isLoading()) return;
  if (isDataURL(url)) {
    // The timer captures only a weak reference, so a loader released before it fires simply
    // delivers nothing.
    std::weak_ptr<ULRequestLoader> weak = self<ULRequestLoader>();
    dataDelivery_ = NSTimer::scheduledTimerWithTimeInterval(
        kDataURLDelay, false, [weak, url](const std::shared_ptr<NSTimer>&) {
          if (auto self = weak.lock()) self->deliverDataResponse(url);
        });
    return;
  }
  connectToURL(url);
}

void ULRequestLoader::connectToURL(const std::string& url) {
  // Every begin sets activity_, and endActivity clears it, so the global counter is decremented
  // exactly once per transfer.
  ULNetworkActivityBegin();
  activity_ = true;
  const auto& request = platformRequest(url);
  connection_ = NSURLConnection::connectionWithRequest(
      *request, std::dynamic_pointer_cast<NSURLConnectionDelegate>(self<ULRequestLoader>()));
}

void ULRequestLoader::deliverDataResponse(const std::string& url) {
  dataDelivery_.reset();
  auto queue = queue_.lock();
  if (!queue) return;
  // Holds a strong reference so the loader outlives the queue callback, even if the queue drops it
  // there.
  auto self = this->self<ULRequestLoader>();
  // Everything after "data:" is split at commas; "data:text/plain,hi" gives ["text/plain", "hi"],
  // while a body containing another comma gives three parts and is treated as a bad URL.
  std::vector<std::string> parts =
      componentsSeparatedByString(std::string_view(url).substr(5), ",");
  if (parts.size() != 2) {
    auto info = makeDictionary({{std::string(NSLocalizedDescriptionKey), Value("bad URL")},
                                {std::string(NSURLErrorFailingURLStringErrorKey), Value(url)}});
    queue->loaderDidFailLoadWithError(
        self, NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorBadURL, Value(info)));
    return;
  }
  // Base64 that does not decode gives no data at all.
  Value data;
  // The header part decides the encoding: "text/plain" keeps "hi" as raw bytes, while ";base64"
  // sends the body through the decoder.
  if (parts[0].find("base64") == std::string::npos)
    data = Value::data(parts[1]);
  else if (auto decoded = dataWithBase64EncodedString(parts[1]))
    data = Value::data(std::move(*decoded));
  // A data URL has no HTTP response, so processResponse later sees status 0 and treats the body as
  // a success.
  queue->loaderDidLoadResponse(self, nullptr, data);
}

void ULRequestLoader::loadSynchronously(const std::string& url) {
  auto self = this->self<ULRequestLoader>();
  ULNetworkActivityBegin();
  activity_ = true;
  // synchronous_ doubles as a cancellation flag, because stopTransfer clears it if cancel runs
  // while the send or a callback is in progress.
  synchronous_ = true;
  std::shared_ptr<NSURLResponse> response;
  NSErrorPtr error;
  std::optional<std::string> body =
      NSURLConnection::sendSynchronousRequest(*platformRequest(url), &response, &error);
  if (!synchronous_) return;  // cancelled meanwhile
  // A failed send discards any partial state and reports the platform's error straight to the
  // queue, with no retry.
  if (!body) {
    endActivity();
    synchronous_ = false;
    responseData_.clear();
    if (auto queue = queue_.lock()) queue->loaderDidFailLoadWithError(self, error);
    return;
  }
  // The same steps as an asynchronous transfer; a cancel on the way ends them.
  connectionDidReceiveResponse(nullptr, response);
  if (!synchronous_) return;
  connectionDidReceiveData(nullptr, *body);
  if (!synchronous_) return;
  connectionDidFinishLoading(nullptr);
}

// ---- cancelling

bool ULRequestLoader::cancel(const std::shared_ptr<ULURLRequest>& request) {
  // A request that the loader does not carry is skipped, but the rest of the method still runs.
  if (carries(request)) {
    request->setIsLoading(false);
    for (auto& d : request->delegates().objects()) d->requestDidCancelLoad(request);
    removeRequest(request);
  }
  // true means other requests still share the transfer, so it keeps running for them.
  if (!requests_.empty()) return true;
  // Read before stopTransfer, which clears the connection, timer and flag that isLoading checks.
  bool wasLoading = isLoading();
  stopTransfer();
  if (auto queue = queue_.lock()) queue->loaderDidCancel(self<ULRequestLoader>(), wasLoading);
  return false;
}

void ULRequestLoader::cancel() {
  // Keeps the loader alive while loaderDidCancel lets the queue drop it; requests() is a copy, so
  // the removals inside cancel don't disturb the loop.
  auto keep = self<ULRequestLoader>();
  for (auto& request : requests()) cancel(request);
}

void ULRequestLoader::endActivity() {
  if (!activity_) return;
  activity_ = false;
  ULNetworkActivityEnd();
}

void ULRequestLoader::stopTransfer() {
  endActivity();
  if (connection_) connection_->cancel();
  connection_.reset();
  if (dataDelivery_) dataDelivery_->invalidate();
  dataDelivery_.reset();
  synchronous_ = false;
  responseData_.clear();
}

// ---- results

NSErrorPtr ULRequestLoader::processResponse(const std::shared_ptr<NSHTTPURLResponse>& response,
                                            const Value& data) {
  for (auto& request : requests()) {
    const auto& processor = request->response();
    // Status 0 stands for "no HTTP response" and takes the success branch below.
    long status = response ? response->statusCode() : 0;
    NSErrorPtr error;
    // 2xx and 304 are successes; for example a 404 goes to the error processor, and with no
    // processor error it becomes an NSURLErrorDomain error with code 404 carrying the body under
    // "responsedata".
    if (!response || (status >= 200 && status <= 299) || status == 304) {
      if (processor) error = processor->requestProcessResponse(request, response, data);
    } else {
      if (processor) error = processor->requestProcessErrorResponse(request, response, data);
      if (!error) {
        auto info = makeDictionary({{"responsedata", data}});
        error = NSError::errorWithDomain(NSURLErrorDomain, status, Value(info));
      }
    }
    // The first request that produces an error stops the loop, so processors of later requests are
    // not run.
    if (error) return error;
  }
  return nullptr;
}

void ULRequestLoader::dispatchLoaded(std::optional<NSDateValue> timestamp) {
  for (auto& request : requests()) {
    request->setTimestamp(timestamp);
    request->setIsLoading(false);
    for (auto& d : request->delegates().objects()) d->requestDidFinishLoad(request);
  }
}

void ULRequestLoader::dispatchError(const NSErrorPtr& error) {
  for (auto& request : requests()) {
    request->setIsLoading(false);
    for (auto& d : request->delegates().objects()) d->requestDidFailLoadWithError(request, error);
  }
}

bool ULRequestLoader::dispatchAuthenticationChallenge(
    const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) {
  bool taken = false;
  for (auto& request : requests())
    for (auto& d : request->delegates().objects())
      taken = d->requestDidReceiveAuthenticationChallenge(request, challenge) || taken;
  return taken;
}

void ULRequestLoader::dispatchLoadedBytes(long long written, long long expected) {
  for (auto& request : requests()) {
    request->setTotalBytesLoaded(written);
    request->setTotalBytesExpected(expected);
    for (auto& d : request->delegates().objects()) d->requestDidUploadData(request);
  }
}

// ---- the connection's events

void ULRequestLoader::connectionDidReceiveResponse(const std::shared_ptr<NSURLConnection>&,
                                                   const std::shared_ptr<NSURLResponse>& response) {
  response_ = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
  long long length = 0;
  if (response_)
    length = Value(response_->allHeaderFields()->objectForKey("Content-Length")).longLongValue();
  auto queue = queue_.lock();
  unsigned long long limit = queue ? queue->maxContentLength() : 0;
  // A limit of 0 means no limit; above the limit every request is cancelled and the body is never
  // read.
  if (limit && (unsigned long long)length > limit) {
    cancel();
    return;
  }
  responseData_.clear();
  // The reservation is capped at kMaxReserve: a Content-Length of 5,000,000 reserves 1,048,576
  // bytes, and the string grows past that as data arrives.
  if (length > 0) responseData_.reserve(size_t(std::min(length, kMaxReserve)));
  for (auto& request : requests()) request->setTotalContentLength(length);
}

void ULRequestLoader::connectionDidReceiveData(const std::shared_ptr<NSURLConnection>&,
                                               const std::string& data) {
  responseData_ += data;
  // Each request keeps its own running total, adding the size of every chunk.
  for (auto& request : requests())
    request->setTotalBytesDownloaded(request->totalBytesDownloaded() + (long long)data.size());
}

void ULRequestLoader::connectionDidSendBodyData(const std::shared_ptr<NSURLConnection>&, long long,
                                                long long totalBytesWritten,
                                                long long totalBytesExpectedToWrite) {
  dispatchLoadedBytes(totalBytesWritten, totalBytesExpectedToWrite);
}

void ULRequestLoader::connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>&) {
  auto self = this->self<ULRequestLoader>();
  endActivity();
  // Copied into locals before the fields are cleared, so the queue callback is not affected by
  // state that a restart would overwrite.
  auto response = response_;
  Value data = Value::data(std::move(responseData_));
  // Leaves the moved-from buffer explicitly empty for any later transfer.
  responseData_.clear();
  connection_.reset();
  synchronous_ = false;
  auto queue = queue_.lock();
  if (!queue) return;
  // A 304 carries no new body, so the queue gets only the response through its unmodified path.
  if (response && response->statusCode() == 304)
    queue->loaderDidLoadUnmodifiedResponse(self, response);
  else
    queue->loaderDidLoadResponse(self, response, data);
}

void ULRequestLoader::connectionDidFailWithError(const std::shared_ptr<NSURLConnection>&,
                                                 const NSErrorPtr& error) {
  auto self = this->self<ULRequestLoader>();
  endActivity();
  responseData_.clear();
  // Clearing the connection first makes isLoading false, so the load call below is not turned away
  // by its own guard.
  connection_.reset();
  synchronous_ = false;
  if (error && error->domain() == NSURLErrorDomain && error->code() == NSURLErrorCannotFindHost &&
      retriesLeft_ > 0) {
    --retriesLeft_;
    load(urlPath_);
    return;
  }
  if (auto queue = queue_.lock()) queue->loaderDidFailLoadWithError(self, error);
}

bool ULRequestLoader::connectionDidReceiveAuthenticationChallenge(
    const std::shared_ptr<NSURLConnection>&,
    const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) {
  auto self = this->self<ULRequestLoader>();
  auto queue = queue_.lock();
  // Returns false when the queue is gone, so the challenge goes unanswered here.
  return queue && queue->loaderDidReceiveAuthenticationChallenge(self, challenge);
}
