/*
 * Carries a request from send to delivery. sendRequest passes it through beginSending, which may
 * answer it from the URL cache. If not answered, it joins a mergeable loader with the same cache
 * key or gets a new ULRequestLoader. The new loader starts at once or waits in loaderQueue_ until
 * loadNextInQueue takes it. loaders_ (every loader), loaderQueue_ (those waiting) and
 * totalLoading_ (those counted as running) are shared by all methods. Each loaderDid* callback
 * removes its loader from that state before dispatching, then starts the next waiting one.
 * createNSURLRequest turns a request into the platform request a loader sends, adding
 * If-None-Match from stored ETags.
 */
#include "uilib/network/ULURLRequestQueue.h"

#include <algorithm>
#include <limits>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSTimer.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSURLError.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIImage.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/network/ULRequestLoader.h"
#include "uilib/network/ULURLCache.h"
#include "uilib/network/ULURLRequest.h"
#include "uilib/network/ULUserInfo.h"

namespace {

// Seconds between dequeue runs while loaders keep waiting.
constexpr double kDequeueDelay = 0.3;
// At most this many waiting loaders are taken per run, and fewer when the running count reaches
// kMaxConcurrentLoads first.
constexpr int kDequeueRunSize = 5;
// Passed as the expiration age when a 304 reuses the cached body, so a copy of any age is
// accepted.
constexpr double kNoMaxAge = std::numeric_limits<double>::infinity();

// Never destroyed: controllers released late in the process's exit still ask for the queue.
// Made again after a restart of the process's state.
std::shared_ptr<ULURLRequestQueue>& mainSlot() {
  static auto* queue = new ProcessState::Slot<std::shared_ptr<ULURLRequestQueue>>();
  return **queue;
}

// Only these two methods count as having a body; every other method, an empty string included,
// makes a request mergeable.
bool carriesBody(const std::string& method) {
  return method == "POST" || method == "PUT";
}

// The error's user info holds the failing URL under the platform's failing-URL key.
NSErrorPtr urlError(long code, const std::string& url) {
  auto info = makeDictionary({{std::string(NSURLErrorFailingURLStringErrorKey), Value(url)}});
  return NSError::errorWithDomain(NSURLErrorDomain, code, Value(info));
}

// The ETag's text from its first double quote to the next, quotes included; empty without a
// pair ("W/\"v1\"" gives "\"v1\"").
std::string quotedEtag(const std::string& header) {
  size_t open = header.find('"');
  if (open == std::string::npos) return {};
  size_t close = header.find('"', open + 1);
  if (close == std::string::npos) return {};
  return header.substr(open, close - open + 1);
}

template <class F>
void tellDelegates(const std::shared_ptr<ULURLRequest>& request, F&& f) {
  // Calls f once for each object the request's delegate collection yields, in that order.
  for (auto& d : request->delegates().objects()) f(*d);
}

}  // namespace

std::shared_ptr<ULURLRequestQueue> ULURLRequestQueue::mainQueue() {
  auto& queue = mainSlot();
  // Created again when the slot is empty, for example after setMainQueue(nullptr).
  if (!queue) queue = std::make_shared<ULURLRequestQueue>();
  return queue;
}

void ULURLRequestQueue::setMainQueue(std::shared_ptr<ULURLRequestQueue> queue) {
  mainSlot() = std::move(queue);
}

// ---- the cache

bool ULURLRequestQueue::loadFromCache(const std::string& url, const std::string& cacheKey,
                                      double expires, bool fromDisk, Value* data, NSErrorPtr* error,
                                      std::optional<NSDateValue>* timestamp) {
  // The image cache is checked first (memory only unless fromDisk). Next come bundle and documents
  // URLs, then the data cache by key. A false result means nothing local answered and the network
  // is needed.
  auto cache = ULURLCache::sharedCache();
  if (auto image = cache->imageForURL(url, fromDisk)) {
    *data = Value(image);
    return true;
  }
  // Without disk access only an in-memory image can answer.
  if (!fromDisk) return false;
  if (ULHasBundleScheme(url)) {
    auto bytes = loadFromBundle(url, error);
    *data = bytes ? Value::data(std::move(*bytes)) : Value();
    // A bundle or documents URL counts as answered even when the file is missing. The data is left
    // empty and *error is set, so callers deliver the failure instead of going to the network.
    return true;
  }
  if (ULHasDocumentsScheme(url)) {
    auto bytes = loadFromDocuments(url, error);
    *data = bytes ? Value::data(std::move(*bytes)) : Value();
    return true;
  }
  // The data cache applies the expiration age and fills *timestamp with the stored copy's time
  // when it has one.
  auto bytes = cache->dataForKey(cacheKey, expires, timestamp);
  if (!bytes) return false;
  *data = Value::data(std::move(*bytes));
  return true;
}

namespace {

std::optional<std::string> readLocal(const std::string& path, NSErrorPtr* error) {
  auto bytes = dataWithContentsOfFile(path);
  // The error is written only when the caller passed somewhere to put it.
  if (!bytes && error) {
    auto info = makeDictionary({{std::string(NSFilePathErrorKey), Value(path)}});
    *error = NSError::errorWithDomain(NSCocoaErrorDomain, NSFileReadNoSuchFileError, Value(info));
  }
  return bytes;
}

bool isFile(const std::string& path) {
  bool dir = false;
  // A directory at the path does not count as data.
  return NSFileManager::defaultManager().fileExistsAtPath(path, &dir) && !dir;
}

}  // namespace

std::optional<std::string> ULURLRequestQueue::loadFromBundle(const std::string& url,
                                                             NSErrorPtr* error) {
  return readLocal(ULBundleResourcePath(std::string_view(url).substr(9)), error);
}

std::optional<std::string> ULURLRequestQueue::loadFromDocuments(const std::string& url,
                                                                NSErrorPtr* error) {
  return readLocal(ULDocumentsResourcePath(std::string_view(url).substr(12)), error);
}

bool ULURLRequestQueue::dataExistsInBundle(const std::string& url) {
  return isFile(ULBundleResourcePath(std::string_view(url).substr(9)));
}

bool ULURLRequestQueue::dataExistsInDocuments(const std::string& url) {
  return isFile(ULDocumentsResourcePath(std::string_view(url).substr(12)));
}

// Same lookup order as loadFromCache, but only checks presence without reading.
bool ULURLRequestQueue::cacheDataExists(const std::string& url, const std::string& cacheKey,
                                        double expires, bool fromDisk) {
  auto cache = ULURLCache::sharedCache();
  if (cache->hasImageForURL(url, fromDisk)) return true;
  if (!fromDisk) return false;
  if (ULHasBundleScheme(url)) return dataExistsInBundle(url);
  if (ULHasDocumentsScheme(url)) return dataExistsInDocuments(url);
  return cache->hasDataForKey(cacheKey, expires);
}

bool ULURLRequestQueue::loadRequestFromCache(const std::shared_ptr<ULURLRequest>& request) {
  // The key is stored on the request, so later merging in sendRequest and cache lookups compare
  // the same string.
  if (request->cacheKey().empty())
    request->setCacheKey(ULURLCache::sharedCache()->keyForURL(request->urlPath()));
  int policy = request->cachePolicy();
  // ETag policies always go to the server so it can revalidate, and a policy with neither the
  // memory nor the disk bit never reads the cache.
  if (ULCachePolicyUsesEtag(policy) || !(policy & (ULCachePolicyBitMemory | ULCachePolicyBitDisk)))
    return false;
  Value data;
  NSErrorPtr error;
  std::optional<NSDateValue> timestamp;
  // While suspended the pre-send check reads memory only.
  bool fromDisk = !suspended_ && (policy & ULCachePolicyBitDisk);
  if (!loadFromCache(request->urlPath(), request->cacheKey(), request->cacheExpirationAge(),
                     fromDisk, &data, &error, &timestamp))
    return false;
  request->setIsLoading(false);
  // A read error, such as a missing bundle file, skips the processor; otherwise it runs with no
  // HTTP response, and its error turns the hit into a failure.
  if (!error && request->response())
    error = request->response()->requestProcessResponse(request, nullptr, data);
  if (!error) {
    // A cache copy without a stored time is stamped with the current time.
    request->setTimestamp(timestamp ? *timestamp : NSDate::date());
    request->setRespondedFromCache(true);
    tellDelegates(request, [&](ULURLRequestDelegate& d) { d.requestDidFinishLoad(request); });
  } else {
    tellDelegates(request,
                  [&](ULURLRequestDelegate& d) { d.requestDidFailLoadWithError(request, error); });
  }
  return true;
}

// ---- sending

bool ULURLRequestQueue::beginSending(const std::shared_ptr<ULURLRequest>& request, bool* answered) {
  *answered = false;
  // A null request is neither answered nor sent.
  if (!request) return false;
  // Cache answers skip requestDidStartLoad entirely.
  if (loadRequestFromCache(request)) {
    *answered = true;
    return false;
  }
  tellDelegates(request, [&](ULURLRequestDelegate& d) { d.requestDidStartLoad(request); });
  // An empty URL fails only after delegates have heard requestDidStartLoad, so they see start then
  // failure.
  if (request->urlPath().empty()) {
    NSErrorPtr error = urlError(NSURLErrorBadURL, request->urlPath());
    tellDelegates(request,
                  [&](ULURLRequestDelegate& d) { d.requestDidFailLoadWithError(request, error); });
    return false;
  }
  request->setIsLoading(true);
  return true;
}

bool ULURLRequestQueue::sendRequest(const std::shared_ptr<ULURLRequest>& request) {
  auto self = this->self<ULURLRequestQueue>();
  bool answered;
  // Here beginSending's false means either answered from cache (return true) or failed at once
  // (return false).
  if (!beginSending(request, &answered)) return answered;
  const bool mergeable = !carriesBody(request->httpMethod());
  if (mergeable) {
    for (auto& loader : loaders_) {
      // Joins only a loader that is itself mergeable and has the same cache key, whether that
      // loader is running or waiting.
      if (loader->isMergeable() && loader->cacheKey() == request->cacheKey()) {
        loader->addRequest(request);
        return false;
      }
    }
  }
  auto loader = std::make_shared<ULRequestLoader>(request, self, mergeable);
  loaders_.push_back(loader);
  // Suspended or at the cap, the loader waits. Example: with five running, a sixth goes to
  // loaderQueue_ and starts when one of them ends.
  if (suspended_ || totalLoading_ >= kMaxConcurrentLoads) {
    loaderQueue_.push_back(loader);
  } else {
    ++totalLoading_;
    loader->load(request->urlPath());
  }
  return false;
}

bool ULURLRequestQueue::sendSynchronousRequest(const std::shared_ptr<ULURLRequest>& request) {
  auto self = this->self<ULURLRequestQueue>();
  bool answered;
  if (!beginSending(request, &answered)) return answered;
  // Its own transfer, registered so that it can be cancelled, never shared.
  auto loader = std::make_shared<ULRequestLoader>(request, self, false);
  loaders_.push_back(loader);
  // Counted as running even when five are already running; removeLoader later balances the count.
  ++totalLoading_;
  loader->loadSynchronously(request->urlPath());
  return false;
}

// ---- the waiting line

void ULURLRequestQueue::executeLoader(const std::shared_ptr<ULRequestLoader>& loader) {
  int policy = loader->cachePolicy();
  // A queued loader may find its data cached by a transfer that ended while it waited. Here the
  // disk is read according to the policy bit alone, regardless of suspension.
  if (policy & (ULCachePolicyBitMemory | ULCachePolicyBitDisk)) {
    // Another transfer may have stored the data meanwhile.
    Value data;
    NSErrorPtr error;
    std::optional<NSDateValue> timestamp;
    if (loadFromCache(loader->urlPath(), loader->cacheKey(), loader->cacheExpirationAge(),
                      policy & ULCachePolicyBitDisk, &data, &error, &timestamp)) {
      // The loader was never counted as running, so it is only erased from loaders_ and
      // totalLoading_ is left as is.
      forget(loader);
      if (!error) error = loader->processResponse(nullptr, data);
      if (!error)
        loader->dispatchLoaded(timestamp);
      else
        loader->dispatchError(error);
      return;
    }
  }
  // Cache miss: counted and sent.
  ++totalLoading_;
  loader->load(loader->urlPath());
}

void ULURLRequestQueue::loadNextInQueueDelayed() {
  // Only one pending delayed run exists at a time.
  if (loaderQueueTimer_) return;
  // The timer captures a weak reference, so a pending run does not keep the queue alive.
  std::weak_ptr<ULURLRequestQueue> weak = self<ULURLRequestQueue>();
  loaderQueueTimer_ = NSTimer::scheduledTimerWithTimeInterval(
      kDequeueDelay, false, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto self = weak.lock()) self->loadNextInQueue();
      });
}

void ULURLRequestQueue::loadNextInQueue() {
  auto self = this->self<ULURLRequestQueue>();
  // Cleared first so the run can schedule the next delayed run at its end.
  loaderQueueTimer_.reset();
  // Example: eight waiting and two running gives three started (two, three, four, reaching five),
  // five still waiting, and a delayed run scheduled. Cache hits in executeLoader do not raise the
  // count, so more of the line can drain in one run.
  for (int i = 0;
       i < kDequeueRunSize && totalLoading_ < kMaxConcurrentLoads && !loaderQueue_.empty(); ++i) {
    auto loader = loaderQueue_.front();
    loaderQueue_.pop_front();
    executeLoader(loader);
  }
  if (!loaderQueue_.empty() && !suspended_) loadNextInQueueDelayed();
}

void ULURLRequestQueue::removeLoader(const std::shared_ptr<ULRequestLoader>& loader) {
  // Only for loaders counted in totalLoading_; waiting ones that never started go through forget.
  --totalLoading_;
  forget(loader);
}

void ULURLRequestQueue::forget(const std::shared_ptr<ULRequestLoader>& loader) {
  // Erases every entry equal to the loader.
  std::erase(loaders_, loader);
}

void ULURLRequestQueue::setSuspended(bool suspended) {
  suspended_ = suspended;
  if (suspended) {
    // Suspension stops the delayed runs only; running transfers go on.
    if (loaderQueueTimer_) loaderQueueTimer_->invalidate();
    loaderQueueTimer_.reset();
  } else {
    // Resuming runs the waiting line at once rather than after the delay.
    loadNextInQueue();
  }
}

// ---- the platform request

std::shared_ptr<NSMutableURLRequest> ULURLRequestQueue::createNSURLRequest(
    const std::shared_ptr<ULURLRequest>& request, const std::optional<std::string>& url) {
  // An explicit URL wins over the request's path; with neither, the URL text is empty.
  std::string text = url ? *url : request ? request->urlPath() : std::string();
  double timeout = defaultTimeout_;
  // A negative request timeout means the queue's default.
  if (request && request->timeoutInterval() >= 0) timeout = request->timeoutInterval();
  auto platform = NSMutableURLRequest::requestWithURL(
      NSURL::URLWithString(text), NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData, timeout);
  if (!userAgent_.empty()) platform->setValueForHTTPHeaderField(userAgent_, "User-Agent");
  if (!request) return platform;

  platform->setHTTPShouldHandleCookies(request->shouldHandleCookies());
  if (!request->httpMethod().empty()) platform->setHTTPMethod(request->httpMethod());
  std::string type = request->contentType();
  if (!type.empty()) platform->setValueForHTTPHeaderField(type, "Content-Type");
  if (auto body = request->httpBody()) platform->setHTTPBody(std::move(body));
  // Custom headers are set after Content-Type, so a "Content-Type" among them replaces the
  // request's content type.
  request->headers()->enumerate([&](const std::string& field, const Value& value) {
    platform->setValueForHTTPHeaderField(value.description(), field);
  });

  auto cache = ULURLCache::sharedCache();
  int policy = request->cachePolicy();
  if (!cache->disableDiskCache() && ULCachePolicyUsesEtag(policy)) {
    auto etag = cache->etagForKey(request->cacheKey());
    bool fromDisk = !suspended_ && (policy & ULCachePolicyBitDisk);
    // If-None-Match is sent only when a non-empty ETag is stored and its cached body still exists.
    // Otherwise a 304 would leave nothing to deliver.
    if (etag && !etag->empty() &&
        cacheDataExists(request->urlPath(), request->cacheKey(), request->cacheExpirationAge(),
                        fromDisk))
      platform->setValueForHTTPHeaderField(*etag, "If-None-Match");
  }
  return platform;
}

// ---- what the loaders report

void ULURLRequestQueue::loaderDidLoadResponse(const std::shared_ptr<ULRequestLoader>& loader,
                                              const std::shared_ptr<NSHTTPURLResponse>& response,
                                              const Value& data) {
  auto self = this->self<ULURLRequestQueue>();
  // keep holds the loader after removeLoader erases loaders_'s reference; self keeps the queue
  // alive through dispatch.
  auto keep = loader;
  removeLoader(loader);
  // A processing error is delivered as failure and nothing is stored.
  if (NSErrorPtr error = loader->processResponse(response, data)) {
    loader->dispatchError(error);
  } else {
    int policy = loader->cachePolicy();
    // With the no-store bit neither the ETag nor the body is kept.
    if (!(policy & ULCachePolicyBitNoStore)) {
      auto cache = ULURLCache::sharedCache();
      if (!cache->disableDiskCache() && ULCachePolicyUsesEtag(policy) && response) {
        auto header = response->allHeaderFields();
        Value etag = header->objectForKey("ETag");
        // Both capitalisations are tried, the first that holds a string winning.
        if (!etag.isString()) etag = header->objectForKey("Etag");
        std::string quoted =
            quotedEtag(etag.isString() ? std::string(etag.string()) : std::string());
        if (!quoted.empty()) cache->storeEtagForKey(quoted, loader->cacheKey());
      }
      // Only a data body is written to the data cache.
      if (data.isData()) cache->storeDataForKey(data.bytes(), loader->cacheKey());
    }
    loader->dispatchLoaded(NSDate::date());
  }
  // Whatever the outcome, the freed slot goes to the next waiting loader.
  loadNextInQueue();
}

void ULURLRequestQueue::loaderDidLoadUnmodifiedResponse(
    const std::shared_ptr<ULRequestLoader>& loader,
    const std::shared_ptr<NSHTTPURLResponse>& response) {
  auto self = this->self<ULURLRequestQueue>();
  auto keep = loader;
  removeLoader(loader);
  Value data;
  NSErrorPtr error;
  bool fromDisk = !suspended_ && (loader->cachePolicy() & ULCachePolicyBitDisk);
  // No timestamp is wanted here; delivery is stamped with the current time.
  if (loadFromCache(loader->urlPath(), loader->cacheKey(), kNoMaxAge, fromDisk, &data, &error,
                    nullptr)) {
    if (!error) error = loader->processResponse(response, data);
    if (!error) {
      // Every request merged into the transfer is marked as answered from cache.
      for (auto& request : loader->requests()) request->setRespondedFromCache(true);
      loader->dispatchLoaded(NSDate::date());
    }
  } else {
    // Not modified, but the copy it refers to is gone: there is nothing to deliver.
    auto info = makeDictionary(
        {{std::string(NSURLErrorFailingURLStringErrorKey), Value(loader->urlPath())}});
    error = NSError::errorWithDomain(NSURLErrorDomain, 304, Value(info));
  }
  if (error) loader->dispatchError(error);
  loadNextInQueue();
}

void ULURLRequestQueue::loaderDidFailLoadWithError(const std::shared_ptr<ULRequestLoader>& loader,
                                                   const NSErrorPtr& error) {
  auto self = this->self<ULURLRequestQueue>();
  auto keep = loader;
  removeLoader(loader);
  loader->dispatchError(error);
  loadNextInQueue();
}

bool ULURLRequestQueue::loaderDidReceiveAuthenticationChallenge(
    const std::shared_ptr<ULRequestLoader>& loader,
    const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) {
  auto self = this->self<ULURLRequestQueue>();
  auto keep = loader;
  // The loader stays registered and counted; the transfer continues after the challenge is
  // answered.
  return loader->dispatchAuthenticationChallenge(challenge);
}

void ULURLRequestQueue::loaderDidCancel(const std::shared_ptr<ULRequestLoader>& loader,
                                        bool wasLoading) {
  auto self = this->self<ULURLRequestQueue>();
  auto keep = loader;
  // Removed from the waiting line in case it had not started yet.
  std::erase(loaderQueue_, loader);
  // Only a loader that was running holds a slot to free and a reason to start the next one.
  if (wasLoading) {
    removeLoader(loader);
    loadNextInQueue();
  } else {
    forget(loader);
  }
}

// ---- cancelling

std::shared_ptr<ULRequestLoader> ULURLRequestQueue::loaderOf(
    const std::shared_ptr<ULURLRequest>& request) const {
  for (auto& loader : loaders_)
    if (loader->carries(request)) return loader;
  return nullptr;
}

void ULURLRequestQueue::cancelRequest(const std::shared_ptr<ULURLRequest>& request) {
  if (!request) return;
  if (auto loader = loaderOf(request)) loader->cancel(request);
}

void ULURLRequestQueue::cancelRequestsWithDelegate(const std::weak_ptr<const void>& delegate) {
  auto same = [&](const auto& other) {
    // Two weak references are the same owner when neither orders before the other.
    return !other.owner_before(delegate) && !delegate.owner_before(other);
  };
  // No object at all names nothing (empty references would all look alike).
  if (same(std::weak_ptr<const void>())) return;
  // Matches are all collected before any is cancelled, so the walk over the loaders and their
  // requests finishes before cancellation runs.
  std::vector<std::shared_ptr<ULURLRequest>> doomed;
  for (auto& loader : loaders_) {
    for (auto& request : loader->requests()) {
      bool match = request->delegates().containsOwner(delegate);
      if (!match) {
        auto info = request->userInfo().object<ULUserInfo>();
        match = info && same(info->weakRef());
      }
      if (match) doomed.push_back(request);
    }
  }
  for (auto& request : doomed) cancelRequest(request);
}

void ULURLRequestQueue::cancelAllRequests() {
  // Walks a copy, so loaders leaving loaders_ as they are cancelled do not disturb the loop.
  auto loaders = loaders_;
  for (auto& loader : loaders)
    for (auto& request : loader->requests()) cancelRequest(request);
}
