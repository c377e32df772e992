// The threads of the engine: the state every request shares, the network thread with its
// hand-over to the main thread, the shared queue and the activity indicator.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CFNetwork/CFReadStream.h"
#include "Foundation/Clock.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSOperation.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUUID.h"
#include "Foundation/ProcessState.h"
#include "Foundation/WorkInFlight.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIDevice.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/HXHTTPRequestDelegate.h"
#include "net/http/HXHTTPRequestInternal.h"

namespace hxrequest {

void listRequestsInFlight(std::vector<WorkInFlight::Piece>& out, bool describe);

ClassState::ClassState() {
  sharedQueue = std::make_shared<NSOperationQueue>();
  sharedQueue->setMaxConcurrentOperationCount(4);
  auto error = [](long code, const char* text) {
    return NSError::withDescription(kHXHTTPRequestErrorDomain, code, text);
  };
  requestTimedOutError = error(HXRequestTimedOutErrorType, "The request timed out");
  authenticationError = error(HXAuthenticationErrorType, "Authentication needed");
  requestCancelledError = error(HXRequestCancelledErrorType, "The request was cancelled");
  unableToCreateRequestError =
      error(HXUnableToCreateRequestErrorType, "Unable to create request (bad url?)");
  tooMuchRedirectionError = error(HXTooMuchRedirectionErrorType,
                                  "The request failed because it redirected too many times");
  WorkInFlight::addProbe(listRequestsInFlight);
}

// The asynchronous requests on their way: those started and not finished, and those waiting
// for a place in a queue that runs (the shared one, or a network queue that ran one of them).
// A finished request's callbacks are on the main loop's queue already.
void listRequestsInFlight(std::vector<WorkInFlight::Piece>& out, bool describe) {
  std::vector<std::shared_ptr<HXHTTPRequest>> alive;
  {
    std::lock_guard<std::mutex> lock(cls().startedLock);
    for (const auto& weak : cls().started)
      if (auto request = weak.lock()) alive.push_back(std::move(request));
  }
  std::vector<const HXHTTPRequest*> listed;
  auto add = [&](const std::shared_ptr<HXHTTPRequest>& request) {
    if (!request || request->isFinished() ||
        std::find(listed.begin(), listed.end(), request.get()) != listed.end())
      return;
    listed.push_back(request.get());
    std::string what;
    if (describe) {
      auto url = request->url();
      what = request->requestMethod() + " " + (url ? url->absoluteString() : std::string("?"));
    }
    out.push_back({request, std::move(what)});
  };
  std::vector<std::shared_ptr<NSOperationQueue>> queues{cls().sharedQueue};
  for (const auto& request : alive) {
    add(request);
    auto queue = std::dynamic_pointer_cast<NSOperationQueue>(request->queue());
    if (queue && !queue->isSuspended() &&
        std::find(queues.begin(), queues.end(), queue) == queues.end())
      queues.push_back(std::move(queue));
  }
  for (const auto& queue : queues)
    for (const auto& operation : queue->operations())
      add(std::dynamic_pointer_cast<HXHTTPRequest>(operation));
}

ClassState& cls() {
  static ClassState* state = new ClassState;
  return *state;
}

void armClassSettingsForgetter() {
  static ProcessState::Forgetter putBack([] {
    // No request of the last start runs on into the next, measuring its bandwidth or using its
    // session: each still running is cancelled without a word to its delegates, which belong to
    // what ended.
    std::vector<std::weak_ptr<HXHTTPRequest>> started;
    {
      std::lock_guard<std::mutex> lock(cls().startedLock);
      started.swap(cls().started);
    }
    for (const auto& weak : started)
      if (auto request = weak.lock(); request && !request->isFinished())
        request->clearDelegatesAndCancel();
    HXHTTPRequest::clearSession();
    // Which the session's clearing keeps: a proxy's credentials.
    HXHTTPRequest::sessionProxyCredentialsStore()->removeAllObjects();
    HXHTTPRequest::setShouldThrottleBandwidthForWWAN(false);
    {
      std::lock_guard<std::mutex> lock(cls().bandwidthThrottlingLock);
      cls().bandwidthUsedInLastSecond = 0;
      cls().bandwidthMeasurementDate.reset();
      cls().bandwidthUsageTracker.clear();
      cls().averageBandwidthUsedPerSecond = 0;
      cls().throttleWakeUpTime.reset();
    }
    std::shared_ptr<HXCacheDelegate> cache;  // let go outside the lock
    {
      std::lock_guard<std::mutex> lock(cls().classLock);
      cache = std::move(cls().defaultCache);
      cls().userAgentBuilt = false;
      cls().defaultUserAgent.reset();
    }
    cls().defaultTimeOutSeconds = ClassState::kDefaultTimeOutSeconds;
    // A new process has no connection open: those kept for reuse close (closed outside the
    // lock, as their expiry closes them).
    std::vector<std::shared_ptr<HXConnectionInfo>> kept;
    {
      std::lock_guard<std::mutex> lock(cls().connectionsLock);
      cls().shouldUpdateNetworkActivityIndicator = true;
      kept.swap(cls().pool);
    }
    for (const auto& entry : kept)
      if (entry->stream) entry->stream->close();
    // Nor is the indicator shown: its hide, queued on the main loop or waiting there for its
    // half second, went unrun with the loop's queue and timers.  It is hidden whatever the count
    // says: the requests cancelled above end on their own thread, later, and each still counts
    // until then.
    HXHTTPRequest::hideNetworkActivityIndicator();
  });
  putBack.arm();
}

std::optional<std::string> headerValue(const ValueDictionary& headers, std::string_view name) {
  if (!headers) return std::nullopt;
  Value v = headers->objectForKey(name);
  if (v.isString()) return std::string(v.string());
  std::optional<std::string> found;
  headers->enumerate([&](const std::string& key, const Value& value) {
    if (!found && equalsIgnoringASCIICase(key, name)) found = value.description();
  });
  return found;
}

double poolNow() {
  return realClock()->now();
}

std::string pathBeside(const std::string& path) {
  if (path.empty())
    return stringByAppendingPathComponent(NSTemporaryDirectory(), NSUUID::createString());
  return stringByAppendingPathComponent(
      stringByDeletingLastPathComponent(path),
      "." + lastPathComponent(path) + "." + NSUUID::createString() + ".part");
}

bool sameURL(const std::shared_ptr<NSURL>& a, const std::shared_ptr<NSURL>& b) {
  if (!a || !b) return a == b;
  return a->absoluteString() == b->absoluteString();
}

bool fileExists(const std::string& path) {
  return !path.empty() && NSFileManager::defaultManager().fileExistsAtPath(path);
}

void callProtocol(HXHTTPRequestDelegate& d, std::string_view name,
                  const std::shared_ptr<HXHTTPRequest>& request, const Value& argument) {
  if (name == "requestStarted:")
    d.requestStarted(request);
  else if (name == "request:didReceiveResponseHeaders:")
    d.requestDidReceiveResponseHeaders(request, argument.dictionary());
  else if (name == "request:willRedirectToURL:")
    d.requestWillRedirectToURL(request, argument.object<NSURL>());
  else if (name == "requestFinished:")
    d.requestFinished(request);
  else if (name == "requestFailed:")
    d.requestFailed(request);
  else if (name == "requestRedirected:")
    d.requestRedirected(request);
  else if (name == "request:didReceiveData:")
    d.requestDidReceiveData(request, std::string(argument.bytes()));
  else if (name == "authenticationNeededForRequest:")
    d.authenticationNeededForRequest(request);
  else if (name == "proxyAuthenticationNeededForRequest:")
    d.proxyAuthenticationNeededForRequest(request);
}

void sendToQueue(const std::shared_ptr<NSObject>& queue, std::string_view name,
                 const std::shared_ptr<HXHTTPRequest>& request, const Value& argument) {
  auto* protocol = dynamic_cast<HXHTTPRequestDelegate*>(queue.get());
  if (protocol && protocol->respondsToSelector(name))
    callProtocol(*protocol, name, request, argument);
}

bool queueResponds(const std::shared_ptr<NSObject>& queue, std::string_view name) {
  auto* protocol = dynamic_cast<HXHTTPRequestDelegate*>(queue.get());
  return protocol && protocol->respondsToSelector(name);
}

namespace {

// What the network thread hands to the main thread while it is busy waits in a batch, in
// order, and goes out in one hand-over when the network thread is about to wait, or once the
// oldest block has waited kLongestWait.  Waking the main thread costs the network thread more
// than a small request's own work; a busy network thread would otherwise pay it per callback.
class MainThreadBatch {
 public:
  static constexpr double kLongestWait = 0.001;

  void add(std::function<void()> block) {
    if (blocks_.empty()) since_ = steadySeconds();
    blocks_.push_back(std::move(block));
  }
  bool due() const { return !blocks_.empty() && steadySeconds() - since_ >= kLongestWait; }
  void flush() {
    if (blocks_.empty()) return;
    auto blocks = std::make_shared<std::vector<std::function<void()>>>(std::move(blocks_));
    blocks_.clear();
    ::performOnMainThread([blocks] { runAll(blocks, 0); }, false);
  }

 private:
  static void runAll(const std::shared_ptr<std::vector<std::function<void()>>>& blocks,
                     size_t from) {
    for (size_t i = from; i < blocks->size(); ++i) {
      try {
        (*blocks)[i]();
      } catch (...) {
        // The rest still run, as a hand-over of their own.
        if (i + 1 < blocks->size())
          ::performOnMainThread([blocks, i] { runAll(blocks, i + 1); }, false);
        throw;
      }
    }
  }

  std::vector<std::function<void()>> blocks_;
  double since_ = 0;
};

// Set on the network thread only.
thread_local MainThreadBatch* tMainThreadBatch = nullptr;

// The network thread never ends.  At exit it is parked in a block of its own, so that it does
// not run into the process's statics while they are destroyed.  The park must come before any
// static the thread uses is destroyed, and an atexit handler alone does not do that: statics
// built after it was registered (a function's first call, on any thread) are destroyed before
// it runs.  The thread that calls exit destroys its thread_local objects before any static,
// though, so the main thread holds one whose destructor parks the network thread; the atexit
// handler stays for a program that exits from another thread.
//
// The park waits for as long as the thread takes to reach the block (under load, many queued
// sources may come first).  Only a thread stuck for good ends the wait: then the process ends at
// once, without running further destructors, and says so on stderr with a failure status.
constexpr auto kStuckNetworkThreadWait = std::chrono::seconds(60);

// The process that made the network thread: a forked child has none to park.
std::atomic<pid_t> networkThreadProcess{0};

void parkNetworkThread() {
  static std::atomic<bool> asked{false};
  if (asked.exchange(true)) return;
  const std::shared_ptr<NSThread>* made = cls().networkThreadMade.load();
  if (!made || networkThreadProcess.load() != getpid()) return;
  std::shared_ptr<NSThread> thread = *made;
  struct Park {
    std::mutex mutex;
    std::condition_variable cv;
    bool parked = false;
  };
  auto* park = new Park;  // never freed: the parked thread waits on it until the process ends
  performOnThread(thread,
                  [park] {
                    std::unique_lock<std::mutex> lock(park->mutex);
                    park->parked = true;
                    park->cv.notify_all();
                    park->cv.wait(lock, [] { return false; });
                  },
                  false, {std::string(NSDefaultRunLoopMode)});
  std::unique_lock<std::mutex> lock(park->mutex);
  if (park->cv.wait_for(lock, kStuckNetworkThreadWait, [park] { return park->parked; })) return;
  std::fputs("The network thread did not stop at exit; ending the process now.\n", stderr);
  std::fflush(nullptr);
  std::_Exit(EXIT_FAILURE);
}

struct MainThreadExitPark {
  ~MainThreadExitPark() { parkNetworkThread(); }
};

// Called on the main thread once the network thread exists.
void armMainThreadExitPark() {
  thread_local MainThreadExitPark park;
  (void)park;
}

}  // namespace

void toMainThread(std::function<void()> block) {
  if (tMainThreadBatch) {
    tMainThreadBatch->add(std::move(block));
    return;
  }
  ::performOnMainThread(std::move(block), NSThread::isMainThread());
}

void runNetworkThread() {
  auto loop = NSRunLoop::currentRunLoop();
  // Something to wait on, so that the loop never runs out of sources.
  loop->addKeepAliveSource(NSDefaultRunLoopMode);
  MainThreadBatch batch;
  tMainThreadBatch = &batch;
  for (;;) {
    // Busy: one source at a time without waiting; the main thread's batch goes out when it is
    // old enough.
    if (loop->runInMode(NSDefaultRunLoopMode, 0, true) == CFRunLoopRunResult::HandledSource) {
      if (batch.due()) batch.flush();
      continue;
    }
    // Nothing to do: the main thread gets its batch before this thread waits.
    batch.flush();
    loop->runInMode(NSDefaultRunLoopMode, 1.0e10, true);
  }
}

}  // namespace hxrequest

using namespace hxrequest;

void HXHTTPRequest::performOnMainThread(std::function<void()> block) {
  toMainThread(std::move(block));
}

void HXHTTPRequest::performOnMain(void (HXHTTPRequest::*step)()) {
  auto self = selfPtr();
  if (!self) return;
  performOnMainThread([self, step] { ((*self).*step)(); });
}

void HXHTTPRequest::performOnRequestThread(std::function<void(HXHTTPRequest&)> step) {
  auto self = selfPtr();
  if (!self) return;
  std::shared_ptr<NSThread> synchronous;
  bool wasSynchronous;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    synchronous = synchronousThread_;
    wasSynchronous = isSynchronous_;
  }
  if (synchronous) {
    // The caller's loop runs the request's private mode until the request is complete; a step
    // that arrives later runs when the thread runs its default mode.
    performOnThread(synchronous, [self, step] { step(*self); }, false,
                    {std::string(HXHTTPRequestRunLoopMode), std::string(NSDefaultRunLoopMode)});
  } else if (wasSynchronous) {
    // A synchronous request that ran: nothing runs its steps any more, so this thread may.
    step(*self);
  } else {
    // The network thread's loop runs in the default mode only; the common modes include it.
    performOnThread(
        threadForRequest(self), [self, step] { step(*self); }, false);
  }
}

std::shared_ptr<NSThread> HXHTTPRequest::threadForRequest(const std::shared_ptr<HXHTTPRequest>&) {
  // A forked child has no network thread: the parent's did not come with it, so the child
  // makes one of its own.
  const bool ours = networkThreadProcess.load() == getpid();
  if (const std::shared_ptr<NSThread>* made = cls().networkThreadMade.load(); made && ours) {
    if (NSThread::isMainThread()) armMainThreadExitPark();
    return *made;
  }
  std::lock_guard<std::mutex> lock(cls().classLock);
  if (!cls().networkThread || networkThreadProcess.load() != getpid()) {
    // The parent's thread object is kept as it is: its thread does not run here to be ended.
    if (cls().networkThread) new std::shared_ptr<NSThread>(std::move(cls().networkThread));
    // What the thread's loop reads exists before the exit hook, so it is destroyed after it.
    realClock();
    processClock();
    UIApplication::sharedApplication();  // the activity indicator's owner
    auto thread = std::make_shared<NSThread>([] { runNetworkThread(); });
    networkThreadProcess = getpid();
    thread->start();
    cls().networkThread = thread;
    cls().networkThreadMade.store(&cls().networkThread);
    std::atexit(parkNetworkThread);
    // The main thread's exit park: armed here, or by the main thread's loop soon.
    if (NSThread::isMainThread())
      armMainThreadExitPark();
    else
      ::performOnMainThread([] { armMainThreadExitPark(); }, false);
  }
  return cls().networkThread;
}

std::shared_ptr<NSOperationQueue> HXHTTPRequest::sharedQueue() {
  return cls().sharedQueue;
}

void HXHTTPRequest::changeSharedQueueWidthBy(long delta) {
  std::lock_guard<std::mutex> lock(cls().queueWidthLock);
  auto queue = sharedQueue();
  queue->setMaxConcurrentOperationCount(std::max(1L, queue->maxConcurrentOperationCount() + delta));
}

bool HXHTTPRequest::isMultitaskingSupported() {
  return UIDevice::currentDevice()->isMultitaskingSupported();
}

// ---- the background task -----------------------------------------------------------------------

// The application keeps its tasks on the main thread: the request asks there, and its
// hand-overs keep their order, so a task is begun before it is ended however quickly the
// request ends.
void HXHTTPRequest::beginBackgroundTask() {
  if (!shouldContinueWhenAppEntersBackground_ || !isMultitaskingSupported()) return;
  auto self = selfPtr();
  if (!self) return;
  performOnMainThread([self] {
    if (self->backgroundTask_ != UIBackgroundTaskInvalid) return;
    self->backgroundTask_ =
        UIApplication::sharedApplication()->beginBackgroundTaskWithExpirationHandler([self] {
          // Time is up: the task ends and the request with it.
          dispatchAsyncMain([self] {
            if (self->backgroundTask_ == UIBackgroundTaskInvalid) return;
            UIApplication::sharedApplication()->endBackgroundTask(self->backgroundTask_);
            self->backgroundTask_ = UIBackgroundTaskInvalid;
            self->cancel();
          });
        });
  });
}

void HXHTTPRequest::endBackgroundTask() {
  if (!shouldContinueWhenAppEntersBackground_ || !isMultitaskingSupported()) return;
  auto self = selfPtr();
  if (!self) return;
  performOnMainThread([self] {
    if (self->backgroundTask_ == UIBackgroundTaskInvalid) return;
    UIApplication::sharedApplication()->endBackgroundTask(self->backgroundTask_);
    self->backgroundTask_ = UIBackgroundTaskInvalid;
  });
}

// ---- the activity indicator -------------------------------------------------------------------

bool HXHTTPRequest::isNetworkInUse() {
  std::lock_guard<std::mutex> lock(cls().connectionsLock);
  return cls().runningRequestCount > 0;
}

void HXHTTPRequest::setShouldUpdateNetworkActivityIndicator(bool shouldUpdate) {
  armClassSettingsForgetter();
  std::lock_guard<std::mutex> lock(cls().connectionsLock);
  cls().shouldUpdateNetworkActivityIndicator = shouldUpdate;
}

namespace {
// The application's indicator is user interface: it is set on the main thread, to whatever the
// engine wants by the time the main thread gets there.
void syncApplicationIndicator() {
  if (NSThread::isMainThread()) {
    UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(
        cls().networkActivityIndicatorVisible);
    return;
  }
  // Every attached stream asks again: when the application shows what the engine wants already,
  // or a waiting block will bring it in line, the main thread is spared a wake-up.
  if (!cls().indicatorSync.isQueued() &&
      UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible() ==
          cls().networkActivityIndicatorVisible)
    return;
  // A block dropped unrun (a restart empties the main loop's queue) lets the next change queue
  // another.
  if (auto sync = cls().indicatorSync.take([] {
        UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(
            cls().networkActivityIndicatorVisible);
      }))
    toMainThread(std::move(sync));
}
}  // namespace

void HXHTTPRequest::showNetworkActivityIndicator() {
  armClassSettingsForgetter();  // which hides it again
  cls().networkActivityIndicatorVisible = true;
  syncApplicationIndicator();
}

void HXHTTPRequest::hideNetworkActivityIndicator() {
  cls().networkActivityIndicatorVisible = false;
  syncApplicationIndicator();
}

bool HXHTTPRequest::networkActivityIndicatorVisible() {
  return cls().networkActivityIndicatorVisible;
}

void HXHTTPRequest::hideNetworkActivityIndicatorAfterDelay() {
  // A restart drops the wait with the main loop's timers, and hides the indicator itself.
  performAfterDelay([] { hideNetworkActivityIndicatorIfNeeeded(); }, 0.5);
}

void HXHTTPRequest::hideNetworkActivityIndicatorIfNeeeded() {
  // Under the lock, so that a stream attached meanwhile shows it after this hides it.
  std::lock_guard<std::mutex> lock(cls().connectionsLock);
  if (cls().runningRequestCount == 0) hideNetworkActivityIndicator();
}
