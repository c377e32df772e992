/*
 * Runs an optional process-wide rewrite function on the downloaded file once a download finishes
 * with no error and has no main request, then tells the delegate and the queue on the main thread.
 * The function sits in one static guarded by gRecompressorMutex. It is installed through
 * setRecompressor, which arms a forgetter so that a restart of the process's state installs an
 * empty one.
 */
#include "net/http/HXImageDownload.h"

#include <mutex>

#include "Foundation/NSThread.h"
#include "Foundation/ProcessState.h"
#include "net/http/HXHTTPRequestDelegate.h"

namespace {
std::mutex gRecompressorMutex;
HXImageDownload::Recompressor& recompressor() {
  // Allocated once and never deleted, so it stays usable while other statics are being destroyed.
  static auto* r = new HXImageDownload::Recompressor;
  return *r;
}
}  // namespace

std::shared_ptr<HXImageDownload> HXImageDownload::requestWithURL(std::shared_ptr<NSURL> url) {
  return std::make_shared<HXImageDownload>(Private{}, std::move(url));
}

void HXImageDownload::setRecompressor(Recompressor r) {
  // Start-up's, for one start of the process's state.
  static ProcessState::Forgetter uninstall([] { setRecompressor(nullptr); });
  // The forgetter is made once, and each install arms it again.
  uninstall.arm();
  std::lock_guard<std::mutex> lock(gRecompressorMutex);
  recompressor() = std::move(r);
}

std::shared_ptr<HXHTTPRequest> HXImageDownload::newRequestOfSameClass(
    std::shared_ptr<NSURL> url) const {
  return requestWithURL(std::move(url));
}

void HXImageDownload::requestFinished() {
  // A failed request, or one with a main request, neither rewrites the file nor reports here.
  if (error() || mainRequest()) return;
  Recompressor rewrite;
  {
    // The function is copied under the lock and run after it is released, so setRecompressor never
    // waits on file work.
    std::lock_guard<std::mutex> lock(gRecompressorMutex);
    rewrite = recompressor();
  }
  std::string path = downloadDestinationPath();
  // An empty path means nothing is on disk to rewrite.
  if (rewrite && !path.empty()) rewrite(path);

  auto self = std::static_pointer_cast<HXImageDownload>(shared_from_this());
  bool toDelegate = delegateResponds(didFinishSelector());
  if (toDelegate) {
    Selector selector = didFinishSelector();
    performOnMainThread([self, selector] {
      // The delegate is asked again on the main thread, because it may have changed or gone since
      // the hand-over.
      if (!self->delegateResponds(selector)) return;
      // A bound selector gets the request as its argument; an unbound one is delivered only when
      // it names the protocol's requestFinished: method.
      if (selector.isSet()) {
        selector(Value(std::static_pointer_cast<HXHTTPRequest>(self)));
      } else if (auto* d = dynamic_cast<HXHTTPRequestDelegate*>(self->delegate().get())) {
        if (selector.name() == "requestFinished:") d->requestFinished(self);
      }
    });
  }
  // The queue hears separately from the delegate, and only if it answers requestFinished:.
  auto queue = std::dynamic_pointer_cast<HXHTTPRequestDelegate>(self->queue());
  if (queue && queue->respondsToSelector("requestFinished:")) {
    performOnMainThread([self, queue] { queue->requestFinished(self); });
  }
}
