/*
 * Keeps the app id, read from the bundle's first URL scheme, in a function-local static guarded by
 * a mutex. An opened URL counts as a reply only when its scheme matches that id, ignoring ASCII
 * case. While no id is set, every URL is refused.
 */
#include "screens/social/LMEngine.h"

#include <mutex>

#include "Foundation/NSBundle.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"

namespace {

struct State {
  std::mutex mutex;
  std::string appId;
};

State& state() {
  static State s;
  return s;
}

// The first URL scheme the bundle declares.
std::string firstURLScheme() {
  Value types = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleURLTypes");
  // When the value at this path is not a string, the id stays empty and handleOpenURL refuses
  // every URL.
  Value first = types[0]["CFBundleURLSchemes"][0];
  return first.isString() ? std::string(first.string()) : std::string();
}

}  // namespace

void LMEngine::registerEngine() {
  // The bundle is read outside the lock; only the store into the shared state is guarded.
  std::string id = firstURLScheme();
  std::lock_guard lock(state().mutex);
  state().appId = std::move(id);
}

bool LMEngine::handleOpenURL(const std::shared_ptr<NSURL>& url,
                             const std::weak_ptr<LMApiDelegate>& delegate) {
  if (!url) return false;
  std::string appId = registeredAppId();
  // For example, id "lm1" accepts a URL whose scheme is "LM1".
  if (appId.empty() || !equalsIgnoringASCIICase(url->scheme().value_or(""), appId)) return false;
  // A delegate that is already gone still leaves the URL counted as handled.
  if (auto d = delegate.lock()) d->onResp(Value(url->absoluteString()));
  return true;
}

void LMEngine::onReq(const Value&) {}

// Share results are neither shown nor logged.
void LMEngine::onResp(const Value&) {}

std::string LMEngine::registeredAppId() {
  std::lock_guard lock(state().mutex);
  return state().appId;
}
