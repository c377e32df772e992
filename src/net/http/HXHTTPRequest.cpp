// The request object: construction, starting, cancelling, the preparation of each send (main),
// the fields shared between threads, the response body for the caller, and copies.  The other
// steps live in the HXHTTPRequest+*.cpp files, by concern.
#include "net/http/HXHTTPRequest.h"

#include "CFNetwork/CFHTTPAuthentication.h"
#include "CFNetwork/CFHTTPMessage.h"
#include "CFNetwork/CFHTTPReadStream.h"
#include "CFNetwork/CFWriteStream.h"
#include "Foundation/Clock.h"
#include "Foundation/NSException.h"
#include "Foundation/NSOperation.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSTimer.h"
#include "Foundation/NSURL.h"
#include "net/http/HXCacheDelegate.h"
#include "net/http/HXDataDecompressor.h"
#include "net/http/HXHTTPRequestInternal.h"

using namespace hxrequest;

// ---- construction -----------------------------------------------------------------------------

HXHTTPRequest::HXHTTPRequest(Private, std::shared_ptr<NSURL> url)
    : blocks_(std::make_unique<Blocks>()) {
  // Every default below is set before setURL, so a request whose URL is rejected still has its
  // method, mode, timeout and selectors.
  requestMethod_ = "GET";
  runLoopMode_ = std::make_shared<const std::string>(NSDefaultRunLoopMode);
  timeOutSeconds_ = defaultTimeOutSeconds();
  // These selectors name the delegate protocol's methods and carry no target, so each goes to the
  // delegate's own method, and only while a delegate is set and alive.
  didStartSelector_ = Selector("requestStarted:", {}, {});
  didReceiveResponseHeadersSelector_ = Selector("request:didReceiveResponseHeaders:", {}, {});
  willRedirectSelector_ = Selector("request:willRedirectToURL:", {}, {});
  didFinishSelector_ = Selector("requestFinished:", {}, {});
  didFailSelector_ = Selector("requestFailed:", {}, {});
  didReceiveDataSelector_ = Selector("request:didReceiveData:", {}, {});
  // On a new request url_ is empty, so any non-null URL is taken. A null URL equals the empty
  // url_, and setURL returns early.
  setURL(std::move(url));
  // Kept as a weak pointer: downloadCache() yields nullptr once the cache's last owner lets it go.
  downloadCache_ = defaultCache();
}

HXHTTPRequest::~HXHTTPRequest() {
  // cancelLoad deletes the temporary upload files only while authenticationNeeded_ and
  // willRetryRequest_ are clear. Zeroing it here lets the destructor remove them.
  authenticationNeeded_ = 0;
  requestAuthentication_.reset();
  proxyAuthentication_.reset();
  request_.reset();
  clientCertificateIdentity_.reset();
  // The request is not complete here, so an in-memory body is dropped and download files are
  // closed and removed.
  cancelLoad();
  redirectURL_.reset();
  if (statusTimer_) statusTimer_->invalidate();
  // Closures are released on the main thread, where they were meant to run.
  if (blocks_ && !NSThread::isMainThread()) {
    // std::function needs a copyable closure, so the unique_ptr moves into a shared_ptr. On the
    // main thread, blocks_ simply dies with the request.
    auto blocks = std::make_shared<std::unique_ptr<Blocks>>(std::move(blocks_));
    toMainThread([blocks] { blocks->reset(); });
  }
}

std::shared_ptr<HXHTTPRequest> HXHTTPRequest::requestWithURL(std::shared_ptr<NSURL> url) {
  // make_shared gives the request a shared owner, which selfPtr needs: weak_from_this is empty for
  // an object no shared_ptr owns.
  return std::make_shared<HXHTTPRequest>(Private{}, std::move(url));
}

std::shared_ptr<HXHTTPRequest> HXHTTPRequest::requestWithURL(
    std::shared_ptr<NSURL> url, std::shared_ptr<HXCacheDelegate> cache) {
  // Policy 0 is replaced in main by the cache's defaultCachePolicy when the request is sent.
  return requestWithURL(std::move(url), std::move(cache), 0);
}

std::shared_ptr<HXHTTPRequest> HXHTTPRequest::requestWithURL(std::shared_ptr<NSURL> url,
                                                             std::shared_ptr<HXCacheDelegate> cache,
                                                             int cachePolicy) {
  auto r = requestWithURL(std::move(url));
  r->setDownloadCache(cache);
  r->setCachePolicy(cachePolicy);
  return r;
}

std::shared_ptr<HXHTTPRequest> HXHTTPRequest::newRequestOfSameClass(
    std::shared_ptr<NSURL> url) const {
  // HEADRequest and copyWithZone build through this virtual, so a subclass can make copies of its
  // own type.
  return requestWithURL(std::move(url));
}

std::shared_ptr<HXHTTPRequest> HXHTTPRequest::selfPtr() {
  // The cast is needed because weak_from_this gives the base type. The result is nullptr inside
  // the destructor or without a shared owner, and callers then return early.
  return std::static_pointer_cast<HXHTTPRequest>(weak_from_this().lock());
}

double HXHTTPRequest::now() const {
  // The clock of the calling thread's loop, unlike the bandwidth measurement, which reads the real
  // clock.
  return NSRunLoop::currentRunLoop()->clock()->now();
}

// ---- starting and stopping --------------------------------------------------------------------

void HXHTTPRequest::startAsynchronous() {
  isStarted_ = true;
  isCanceledRequest_ = false;
  // With no shared owner nothing is queued, although isStarted_ is already set.
  auto self = selfPtr();
  if (!self) return;
  try {
    sharedQueue()->addOperation(self);
  } catch (const NSException&) {
    // A request is used once: starting it again changes nothing.
  }
}

void HXHTTPRequest::start() {
  isStarted_ = true;
  isCanceledRequest_ = false;
  inProgress_ = true;
  setExecuting(true);
  auto self = selfPtr();
  if (!self) return;
  armClassSettingsForgetter();  // which cancels it, should it still run then
  {
    // Expired weak entries are pruned on each start, so the list holds only requests still alive
    // plus this one.
    std::lock_guard<std::mutex> lock(cls().startedLock);
    std::erase_if(cls().started, [](const auto& r) { return r.expired(); });
    cls().started.push_back(self);
  }
  // The network thread's loop runs in the default mode only; the common modes include it.
  performOnThread(
      threadForRequest(self), [self] { self->main(); }, false);
}

void HXHTTPRequest::startSynchronous() {
  isStarted_ = true;
  isCanceledRequest_ = false;
  // The private mode lets the loop below serve only this request's sources.
  setRunLoopMode(std::string(HXHTTPRequestRunLoopMode));
  {
    // From here on, steps handed to the request's thread run on this one.
    std::lock_guard<std::mutex> lock(mutex_);
    isSynchronous_ = true;
    synchronousThread_ = NSThread::currentThread();
  }
  inProgress_ = true;
  // A request cancelled or completed before this call skips main but still goes through the
  // cleanup below.
  if (!isCancelled() && !complete_) {
    // main may complete the request at once (an earlier error, a cached response). Otherwise the
    // loop runs one source at a time until complete_ is set.
    main();
    auto loop = NSRunLoop::currentRunLoop();
    while (!complete_) loop->runInMode(runLoopMode(), NSRunLoop::kDistantFuture, true);
  }
  inProgress_ = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // From here on, hand-overs no longer target this thread.
    synchronousThread_.reset();
  }
  // The private mode will not run again for this request: its timer goes now.
  setStatusTimer(nullptr);
}

void HXHTTPRequest::cancel() {
  // Work is queued on the request's thread, so the cancellation runs after the step running there
  // now, never in the middle of it.
  performOnRequestThread([](HXHTTPRequest& r) { r.cancelOnRequestThread(); });
}

void HXHTTPRequest::cancelOnRequestThread() {
  // The strong reference keeps the request alive until this method returns, even if a callback
  // fired by failWithError lets go of it.
  auto self = selfPtr();
  isCanceledRequest_ = true;
  // A second cancel, or one after completion, only sets the application's cancel mark.
  if (cancelled_ || complete_) return;
  // cancelled_ is set last, so isCancelled() is still false while the failure is reported.
  failWithError(cls().requestCancelledError);
  complete_ = true;
  cancelLoad();
  cancelled_ = true;
}

void HXHTTPRequest::clearDelegatesAndCancel() {
  // A fresh, empty Blocks is swapped in rather than null, so closure setters called later still
  // store their closure.
  auto released = std::make_shared<std::unique_ptr<Blocks>>(std::make_unique<Blocks>());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    delegate_.reset();
    queue_.reset();
    uploadProgressDelegate_.reset();
    downloadProgressDelegate_.reset();
    std::swap(*released, blocks_);
  }
  // The closures are released on the main thread, where they were meant to run.
  performOnMainThread([released] { released->reset(); });
  // The delegates and closures are cleared before the cancellation, so the failure it reports
  // reaches none of them.
  cancel();
}

void HXHTTPRequest::cancelLoad() {
  cancelPACFetch();
  destroyReadStream();
  if (postBodyReadStream_) {
    postBodyReadStream_->close();
    postBodyReadStream_.reset();
  }
  // Without a destination, the in-memory body is dropped unless the request completed.
  if (downloadDestinationPath_.empty()) {
    if (!complete_) rawResponseData_.reset();
  } else {
    // A completed transfer has moved its file already.
    discardDownloadFiles();
  }
  // A request waiting for credentials or about to retry keeps its body file for the next send.
  if (!authenticationNeeded_ && !willRetryRequest_ && didCreateTemporaryPostDataFile_) {
    if (postBodyWriteStream_) postBodyWriteStream_->close();
    postBodyWriteStream_.reset();
    removeTemporaryUploadFile();
    removeTemporaryCompressedUploadFile();
    didCreateTemporaryPostDataFile_ = false;
  }
}

// A transfer torn down before its end leaves nothing behind, unless it may resume later.
void HXHTTPRequest::discardDownloadFiles() {
  if (fileDownloadOutputStream_) fileDownloadOutputStream_->close();
  if (inflatedFileDownloadOutputStream_) inflatedFileDownloadOutputStream_->close();
  fileDownloadOutputStream_.reset();
  inflatedFileDownloadOutputStream_.reset();
  // A resumable download keeps its partial file, so a later request can continue from it. The
  // inflated copy always goes.
  if (!allowResumeForFileDownloads_) removeTemporaryDownloadFile();
  removeTemporaryUncompressedDownloadFile();
}

// ---- preparing each send ----------------------------------------------------------------------

void HXHTTPRequest::main() {
  auto self = selfPtr();
  try {
    beginBackgroundTask();
    // An error recorded before the send (for example, while building) finishes the request at
    // once, and nothing goes out.
    if (error_) {
      complete_ = true;
      markAsFinished();
      return;
    }
    // Reset for every send, since a redirect or retry runs main again on the same request.
    complete_ = false;
    didUseCachedResponse_ = false;
    // A URL without a host (a redirect's "http:/.//h/x") names no peer: the transport would
    // guess one from the text, unseen by everything that goes by the host (credentials,
    // connection reuse).
    if (!url_ || !url_->host()) {
      failWithError(cls().unableToCreateRequestError);
      return;
    }
    // A HEAD request made for a main request skips building a body. Any method other than GET
    // drops the cache, so the cache is neither consulted nor used.
    if (!mainRequest()) {
      buildPostBody();
      if (error_) return;
      if (requestMethod_ != "GET") downloadCache_.reset();
    }
    // 1.0 only when useHTTPVersionOne is set; otherwise 1.1.
    request_ =
        CFHTTPMessage::createRequest(requestMethod_, url_->absoluteString(),
                                     useHTTPVersionOne_ ? kCFHTTPVersion1_0 : kCFHTTPVersion1_1);
    if (!request_) {
      failWithError(cls().unableToCreateRequestError);
      return;
    }
    // For a HEAD made by HEADRequest, the main request's headers are built before this one's.
    if (auto main = mainRequest()) main->buildRequestHeaders();
    buildRequestHeaders();
    if (error_) return;
    if (reapplyCookieHeader_) {
      // The flag is cleared first, so the new URL's cookies are applied once per redirect.
      reapplyCookieHeader_ = false;
      applyCookieHeader();
    }

    if (auto cache = downloadCache()) {
      // Example: requestWithURL(url, cache) passes 0, so the cache's default policy is used from
      // the first send on.
      if (cachePolicy_ == 0) cachePolicy_ = cache->defaultCachePolicy();
      // A usable cached copy answers the request without opening a connection.
      if (cache->canUseCachedDataForRequest(self)) {
        useDataFromCache();
        return;
      }
      // With either policy bit, the cached Etag and Last-Modified make the request conditional.
      if ((cachePolicy_ & 4) || (cachePolicy_ & 8)) {
        if (auto cached = cache->cachedResponseHeadersForURL(url_)) {
          if (auto etag = headerValue(cached, "Etag")) addRequestHeader("If-None-Match", *etag);
          if (auto modified = headerValue(cached, "Last-Modified"))
            addRequestHeader("If-Modified-Since", *modified);
        }
      }
    }

    applyAuthorizationHeader();
    // A line break in a header would end its line on the wire and start another.
    if (std::string name = headerBreakingTheMessage(); !name.empty()) {
      failWithError(NSError::withDescription(
          kHXHTTPRequestErrorDomain, HXInternalErrorWhileBuildingRequestType,
          stringWithFormat("Unable to create request: the header '%@' holds a line break", name)));
      return;
    }
    // The headers go into the HTTP message only after the line-break check has passed them all.
    if (requestHeaders_) {
      requestHeaders_->enumerate([this](const std::string& k, const Value& v) {
        request_->setHeaderFieldValue(k, v.description());
      });
    }
    // configureProxies returns NO while a PAC script is fetched (the fetch starts the request
    // later) or when the request failed.
    if (!configureProxies()) return;
    startRequest();
  } catch (const NSException& e) {
    // An NSException becomes an HXUnhandledExceptionError: its name and reason become the
    // description, and its userInfo is wrapped as the underlying error.
    auto info =
        makeDictionary({{std::string(NSLocalizedDescriptionKey), Value(e.name())},
                        {std::string(NSLocalizedFailureReasonErrorKey), Value(e.reason())}});
    info->setObject(Value(NSError::errorWithDomain(kHXHTTPRequestErrorDomain,
                                                   HXUnhandledExceptionError, e.userInfo())),
                    NSUnderlyingErrorKey);
    failWithError(NSError::errorWithDomain(kHXHTTPRequestErrorDomain, HXUnhandledExceptionError,
                                           Value(info)));
  } catch (const std::exception& e) {
    // A standard exception carries only its what() text as the failure reason.
    auto info = makeDictionary({{std::string(NSLocalizedDescriptionKey), Value("std::exception")},
                                {std::string(NSLocalizedFailureReasonErrorKey), Value(e.what())}});
    failWithError(NSError::errorWithDomain(kHXHTTPRequestErrorDomain, HXUnhandledExceptionError,
                                           Value(info)));
  }
}

// ---- fields shared between threads ------------------------------------------------------------

std::shared_ptr<NSURL> HXHTTPRequest::url() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return url_;
}

void HXHTTPRequest::setURL(std::shared_ptr<NSURL> newURL) {
  // The same pointer or the same absolute string changes nothing and keeps the authentication
  // state.
  if (newURL == url_ || (newURL && url_ && newURL->absoluteString() == url_->absoluteString()))
    return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    url_ = std::move(newURL);
  }
  // What belonged to the old URL goes.
  requestAuthentication_.reset();
  // Only url_ needs the lock. The fields reset below belong to the request's thread.
  proxyAuthentication_.reset();
  request_.reset();
  redirectURL_.reset();
}

std::string HXHTTPRequest::requestMethod() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requestMethod_;
}

void HXHTTPRequest::setRequestMethod(std::string method) {
  // The compare reads without the lock: the field's only writer is its owner, who reads it
  // unlocked.
  if (requestMethod_ == method) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requestMethod_ = std::move(method);
  }
  bool hasBody = (postBody_ && !postBody_->empty()) || !postBodyFilePath_.empty();
  // This only ever turns persistent connections off. Example: PUT then GET leaves them off.
  if (requestMethod_ == "POST" || requestMethod_ == "PUT" || hasBody)
    shouldAttemptPersistentConnection_ = false;
}

NSErrorPtr HXHTTPRequest::error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

void HXHTTPRequest::setError(NSErrorPtr error) {
  std::lock_guard<std::mutex> lock(mutex_);
  error_ = std::move(error);
}

std::shared_ptr<NSObject> HXHTTPRequest::delegate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A delegate gone meanwhile yields nullptr, and callers then skip their callback.
  return delegate_.lock();
}

void HXHTTPRequest::setDelegate(std::weak_ptr<NSObject> d) {
  std::lock_guard<std::mutex> lock(mutex_);
  delegate_ = std::move(d);
}

std::shared_ptr<NSObject> HXHTTPRequest::queue() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.lock();
}

void HXHTTPRequest::setQueue(std::shared_ptr<NSObject> q) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_ = std::move(q);
}

std::shared_ptr<NSObject> HXHTTPRequest::uploadProgressDelegate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return uploadProgressDelegate_.lock();
}

void HXHTTPRequest::setUploadProgressDelegate(std::weak_ptr<NSObject> d) {
  std::lock_guard<std::mutex> lock(mutex_);
  uploadProgressDelegate_ = std::move(d);
}

std::shared_ptr<NSObject> HXHTTPRequest::downloadProgressDelegate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return downloadProgressDelegate_.lock();
}

void HXHTTPRequest::setDownloadProgressDelegate(std::weak_ptr<NSObject> d) {
  std::lock_guard<std::mutex> lock(mutex_);
  downloadProgressDelegate_ = std::move(d);
}

// The setter drops the closure only while blocks_ is null, which happens only once the destructor
// has moved the closures out.
#define HX_CLOSURE_SETTER(Setter, Type, field)  \
  void HXHTTPRequest::Setter(Type b) {          \
    std::lock_guard<std::mutex> lock(mutex_);   \
    if (blocks_) blocks_->field = std::move(b); \
  }

HX_CLOSURE_SETTER(setStartedBlock, BasicBlock, started)
HX_CLOSURE_SETTER(setHeadersReceivedBlock, HeadersBlock, headersReceived)
HX_CLOSURE_SETTER(setCompletionBlock, BasicBlock, completion)
HX_CLOSURE_SETTER(setFailedBlock, BasicBlock, failure)
HX_CLOSURE_SETTER(setBytesReceivedBlock, ProgressBlock, bytesReceived)
HX_CLOSURE_SETTER(setBytesSentBlock, ProgressBlock, bytesSent)
HX_CLOSURE_SETTER(setDownloadSizeIncrementedBlock, SizeBlock, downloadSizeIncremented)
HX_CLOSURE_SETTER(setUploadSizeIncrementedBlock, SizeBlock, uploadSizeIncremented)
HX_CLOSURE_SETTER(setDataReceivedBlock, DataBlock, dataReceived)
HX_CLOSURE_SETTER(setAuthenticationNeededBlock, BasicBlock, authenticationNeeded)
HX_CLOSURE_SETTER(setProxyAuthenticationNeededBlock, BasicBlock, proxyAuthenticationNeeded)
HX_CLOSURE_SETTER(setRequestRedirectedBlock, BasicBlock, requestRedirected)

#undef HX_CLOSURE_SETTER

void HXHTTPRequest::setRunLoopMode(std::string mode) {
  // A new shared string on each call: whoever holds the old pointer keeps a valid mode.
  runLoopMode_ = std::make_shared<const std::string>(std::move(mode));
}

// ---- the body for the caller ------------------------------------------------------------------

void HXHTTPRequest::setRawResponseData(std::shared_ptr<std::string> data) {
  // The raw body is an exchange field and needs no lock. The bodies derived from it are cleared
  // under the lock, so none made from the old data is handed out.
  rawResponseData_ = std::move(data);
  std::lock_guard<std::mutex> lock(mutex_);
  inflatedResponseData_.reset();
  responseString_.reset();
}

HXHTTPRequest::Body HXHTTPRequest::responseData() {
  Body raw = rawResponseData_;
  // The raw body is returned when there is none, when it is not compressed, or when it was
  // inflated as it arrived.
  if (!raw || !isResponseCompressed() || !shouldWaitToInflateCompressedResponses_) return raw;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!inflatedResponseData_) {
    // Inflation stops at maxResponseSize_. A failure caches nothing, so the next call tries again.
    auto inflated = HXDataDecompressor::uncompressData(*raw, nullptr, maxResponseSize_);
    if (!inflated) return nullptr;
    inflatedResponseData_ = std::make_shared<const std::string>(std::move(*inflated));
  }
  return inflatedResponseData_;
}

HXHTTPRequest::Body HXHTTPRequest::responseString() {
  // Called before taking the lock, because responseData locks the same non-recursive mutex.
  Body data = responseData();
  if (!data) return nullptr;
  const NSStringEncoding encoding = responseEncoding_;
  std::lock_guard<std::mutex> lock(mutex_);
  // One cached string per encoding. Example: a change of responseEncoding_ decodes the body again.
  if (responseString_ && responseStringEncoding_ == encoding) return responseString_;
  if (encoding == NSUTF8StringEncoding && isValidUTF8(*data)) {
    // Already the text: the body itself is handed out.
    responseString_ = data;
  } else {
    auto text = stringWithData(*data, encoding);
    // A failed decode leaves the earlier string and its encoding cached.
    if (!text) return nullptr;
    responseString_ = std::make_shared<const std::string>(std::move(*text));
  }
  responseStringEncoding_ = encoding;
  return responseString_;
}

// ---- copies -----------------------------------------------------------------------------------

std::shared_ptr<HXHTTPRequest> HXHTTPRequest::HEADRequest() {
  // url_ is read without the lock, as its owner may.
  auto head = newRequestOfSameClass(url_);
  head->setRequestMethod("HEAD");
  // The weak link makes main() skip building a body for the HEAD request.
  head->setMainRequest(selfPtr());
  // The HEAD request gets its own header dictionary. It carries no body, delegate or destination.
  if (requestHeaders_) head->setRequestHeaders(requestHeaders_->mutableCopy());
  head->setRequestCookies(requestCookies_);
  head->setUseCookiePersistence(useCookiePersistence_);
  head->setUseKeychainPersistence(useKeychainPersistence_);
  head->setUseSessionPersistence(useSessionPersistence_);
  head->setAllowCompressedResponse(allowCompressedResponse_);
  head->setUsername(username_);
  head->setPassword(password_);
  head->setDomain(domain_);
  head->setProxyUsername(proxyUsername_);
  head->setProxyPassword(proxyPassword_);
  head->setProxyDomain(proxyDomain_);
  head->setProxyHost(proxyHost_);
  head->setProxyPort(proxyPort_);
  head->setProxyType(proxyType_);
  head->setShouldPresentAuthenticationDialog(shouldPresentAuthenticationDialog_);
  head->setShouldPresentProxyAuthenticationDialog(shouldPresentProxyAuthenticationDialog_);
  head->setTimeOutSeconds(timeOutSeconds_);
  head->setUseHTTPVersionOne(useHTTPVersionOne_);
  head->setValidatesSecureCertificate(validatesSecureCertificate_);
  head->setClientCertificateIdentity(clientCertificateIdentity_);
  head->setClientCertificates(clientCertificates_);
  head->setPACurl(PACurl_);
  head->setShouldPresentCredentialsBeforeChallenge(shouldPresentCredentialsBeforeChallenge_);
  head->setNumberOfTimesToRetryOnTimeout(numberOfTimesToRetryOnTimeout_);
  head->setShouldUseRFC2616RedirectBehaviour(shouldUseRFC2616RedirectBehaviour_);
  head->setShouldAttemptPersistentConnection(shouldAttemptPersistentConnection_);
  head->setPersistentConnectionTimeoutSeconds(persistentConnectionTimeoutSeconds_);
  return head;
}

std::shared_ptr<HXHTTPRequest> HXHTTPRequest::copyWithZone() const {
  // url() takes mutex_ itself, so it runs before the locked block. The delegates are passed as
  // weak pointers, so the copy does not keep them alive.
  auto copy = newRequestOfSameClass(url());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    copy->setDelegate(delegate_);
    copy->setUploadProgressDelegate(uploadProgressDelegate_);
    copy->setDownloadProgressDelegate(downloadProgressDelegate_);
  }
  // Outside the block, because requestMethod() locks mutex_ again.
  copy->setRequestMethod(requestMethod());
  copy->setPostBody(postBody_);
  copy->setShouldStreamPostDataFromDisk(shouldStreamPostDataFromDisk_);
  copy->setPostBodyFilePath(postBodyFilePath_);
  if (requestHeaders_) copy->setRequestHeaders(requestHeaders_->mutableCopy());
  copy->setRequestCookies(requestCookies_);
  copy->setUseCookiePersistence(useCookiePersistence_);
  copy->setUseKeychainPersistence(useKeychainPersistence_);
  copy->setUseSessionPersistence(useSessionPersistence_);
  copy->setAllowCompressedResponse(allowCompressedResponse_);
  copy->setDownloadDestinationPath(downloadDestinationPath_);
  copy->setDownloadCheck(downloadCheck_);
  copy->setKeepsBodyWhenUnwritable(keepsBodyWhenUnwritable_);
  copy->setTemporaryFileDownloadPath(temporaryFileDownloadPath_);
  copy->setUsername(username_);
  copy->setPassword(password_);
  copy->setDomain(domain_);
  copy->setProxyUsername(proxyUsername_);
  copy->setProxyPassword(proxyPassword_);
  copy->setProxyDomain(proxyDomain_);
  copy->setProxyHost(proxyHost_);
  copy->setProxyPort(proxyPort_);
  copy->setProxyType(proxyType_);
  copy->setShouldPresentAuthenticationDialog(shouldPresentAuthenticationDialog_);
  copy->setShouldPresentProxyAuthenticationDialog(shouldPresentProxyAuthenticationDialog_);
  copy->setPostLength(postLength_);
  copy->setHaveBuiltPostBody(haveBuiltPostBody_);
  copy->setDidStartSelector(didStartSelector_);
  copy->setDidFinishSelector(didFinishSelector_);
  copy->setDidFailSelector(didFailSelector_);
  copy->setTimeOutSeconds(timeOutSeconds_);
  copy->setShouldResetDownloadProgress(shouldResetDownloadProgress_);
  copy->setShouldResetUploadProgress(shouldResetUploadProgress_);
  copy->setShowAccurateProgress(showAccurateProgress_);
  copy->setDefaultResponseEncoding(defaultResponseEncoding_);
  copy->setAllowResumeForFileDownloads(allowResumeForFileDownloads_);
  copy->setMaxResponseSize(maxResponseSize_);
  // A dictionary or array is replaced by its copy(). Any other value is passed on as it is.
  Value info = userInfo_;
  if (info.isDictionary())
    info = Value(info.dictionary()->copy());
  else if (info.isArray())
    info = Value(info.array()->copy());
  copy->setUserInfo(info);
  copy->setTag(tag_);
  copy->setUseHTTPVersionOne(useHTTPVersionOne_);
  copy->setShouldRedirect(shouldRedirect_);
  copy->setValidatesSecureCertificate(validatesSecureCertificate_);
  copy->setClientCertificateIdentity(clientCertificateIdentity_);
  // The copy gets its own certificate array, made only when there is one.
  if (clientCertificates_) copy->setClientCertificates(clientCertificates_->copy());
  copy->setPACurl(PACurl_);
  copy->setShouldPresentCredentialsBeforeChallenge(shouldPresentCredentialsBeforeChallenge_);
  copy->setNumberOfTimesToRetryOnTimeout(numberOfTimesToRetryOnTimeout_);
  copy->setShouldUseRFC2616RedirectBehaviour(shouldUseRFC2616RedirectBehaviour_);
  copy->setShouldAttemptPersistentConnection(shouldAttemptPersistentConnection_);
  copy->setPersistentConnectionTimeoutSeconds(persistentConnectionTimeoutSeconds_);
  copy->setAuthenticationScheme(authenticationScheme_);
  return copy;
}
