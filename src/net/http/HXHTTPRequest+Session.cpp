// What outlives single requests: the persistent connection pool, the session cookies and
// credentials, the saved credentials, the default cache, reachability and bandwidth; and the
// request's authentication steps, which use them.
#include <algorithm>

#include "CFNetwork/CFHTTPAuthentication.h"
#include "CFNetwork/CFHTTPMessage.h"
#include "CFNetwork/CFReadStream.h"
#include "CFNetwork/NSHTTPCookie.h"
#include "CFNetwork/NSURLCredentialStorage.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURL.h"
#include "net/http/HXCacheDelegate.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/HXHTTPRequestInternal.h"
#include "net/http/Reachability.h"

using namespace hxrequest;

// ---- persistent connections -------------------------------------------------------------------

void HXHTTPRequest::expirePersistentConnections() {
  // Streams of expired entries are gathered here and closed only after connectionsLock is
  // released, so no stream is closed while the pool lock is held.
  std::vector<std::shared_ptr<CFReadStream>> closing;
  {
    std::lock_guard<std::mutex> lock(cls().connectionsLock);
    double current = poolNow();
    std::erase_if(cls().pool, [&](const std::shared_ptr<HXConnectionInfo>& entry) {
      // An entry stays in the pool while a request is using it, when it has no expiry, or when its
      // expiry is still later than now. With expires 100.0, an entry stays at current 99.5 but is
      // removed at exactly 100.0.
      if (entry->request || !entry->expires || *entry->expires > current) return false;
      // An expired entry without a stream is still removed; it just has nothing to close.
      if (entry->stream) closing.push_back(entry->stream);
      return true;
    });
  }
  for (auto& stream : closing) stream->close();
}

// Hands back a copy of the pool's vector, taken under the lock. The HXConnectionInfo objects are
// shared with the pool, not copied.
std::vector<std::shared_ptr<HXConnectionInfo>> HXHTTPRequest::persistentConnectionsPool() {
  std::lock_guard<std::mutex> lock(cls().connectionsLock);
  return cls().pool;
}

// connectionsLock guards each request's connectionInfo_ and requestID_ as well as the class-wide
// pool. The result is nullopt while no connection is attached.
std::optional<int64_t> HXHTTPRequest::connectionID() const {
  std::lock_guard<std::mutex> lock(cls().connectionsLock);
  if (!connectionInfo_) return std::nullopt;
  return connectionInfo_->id;
}

std::shared_ptr<HXConnectionInfo> HXHTTPRequest::connectionInfo() const {
  std::lock_guard<std::mutex> lock(cls().connectionsLock);
  return connectionInfo_;
}

void HXHTTPRequest::setConnectionInfo(std::shared_ptr<HXConnectionInfo> info) {
  std::lock_guard<std::mutex> lock(cls().connectionsLock);
  connectionInfo_ = std::move(info);
}

std::optional<int64_t> HXHTTPRequest::requestID() const {
  std::lock_guard<std::mutex> lock(cls().connectionsLock);
  return requestID_;
}

void HXHTTPRequest::setRequestID(std::optional<int64_t> v) {
  std::lock_guard<std::mutex> lock(cls().connectionsLock);
  requestID_ = v;
}

// ---- session cookies and the default cache ----------------------------------------------------

HXHTTPRequest::Cookies HXHTTPRequest::sessionCookies() {
  // Reading arms the reset too, because it may create the list; the reset clears the session,
  // these cookies included.
  armClassSettingsForgetter();
  std::lock_guard<std::mutex> lock(cls().sessionCookiesLock);
  // The list is created empty on first use, or after setSessionCookies(nullopt), so this never
  // fails for lack of a list.
  if (!cls().sessionCookies) cls().sessionCookies = Cookies();
  return *cls().sessionCookies;
}

void HXHTTPRequest::setSessionCookies(std::optional<Cookies> cookies) {
  armClassSettingsForgetter();
  std::lock_guard<std::mutex> lock(cls().sessionCookiesLock);
  // Each cookie of the old list is deleted from the shared cookie storage before the list is
  // replaced. The new cookies are not added to that storage here.
  if (cls().sessionCookies)
    for (auto& c : *cls().sessionCookies)
      NSHTTPCookieStorage::sharedHTTPCookieStorage().deleteCookie(c);
  // Passing nullopt leaves the list unset; the next read or add creates an empty one.
  cls().sessionCookies = std::move(cookies);
}

void HXHTTPRequest::addSessionCookie(const std::shared_ptr<NSHTTPCookie>& cookie) {
  armClassSettingsForgetter();
  std::lock_guard<std::mutex> lock(cls().sessionCookiesLock);
  if (!cls().sessionCookies) cls().sessionCookies = Cookies();
  auto& list = *cls().sessionCookies;
  // A cookie's identity here is domain, path and name, so a cookie that matches on all three
  // replaces the earlier one. Only the first match is removed.
  auto same = std::find_if(list.begin(), list.end(), [&](const auto& c) {
    return c->domain() == cookie->domain() && c->path() == cookie->path() &&
           c->name() == cookie->name();
  });
  if (same != list.end()) list.erase(same);
  // The new or replacing cookie always goes to the end of the list.
  list.push_back(cookie);
}

std::shared_ptr<HXCacheDelegate> HXHTTPRequest::defaultCache() {
  // Reading the cache does not arm the reset; only setting it does, and the reset then takes the
  // cache away.
  std::lock_guard<std::mutex> lock(cls().classLock);
  return cls().defaultCache;
}

void HXHTTPRequest::setDefaultCache(std::shared_ptr<HXCacheDelegate> cache) {
  armClassSettingsForgetter();
  std::lock_guard<std::mutex> lock(cls().classLock);
  cls().defaultCache = std::move(cache);
}

// ---- session credential stores, saved credentials and the session -----------------------------

namespace {
// Under sessionCredentialsLock.
ValueArray& credentialsStore(bool proxy) {
  // The caller must hold sessionCredentialsLock. The store is created lazily and returned by
  // reference into the class state, so the caller edits the stored array itself.
  armClassSettingsForgetter();
  auto& store = proxy ? cls().sessionProxyCredentialsStore : cls().sessionCredentialsStore;
  if (!store) store = makeArray();
  return store;
}

// Removes the first entry whose "Credentials" is this very dictionary.
void removeCredentials(ValueArray& store, const ValueDictionary& credentials) {
  // With a null credentials dictionary nothing is removed.
  if (!credentials) return;
  for (size_t i = 0; i < store->count(); ++i) {
    ValueDictionary entry = store->objectAtIndex(i).dictionary();
    // Entries that are not dictionaries are skipped.
    if (entry && entry->objectForKey("Credentials").dictionary() == credentials) {
      store->removeObjectAtIndex(i);
      return;
    }
  }
}

// A null entry is ignored. Otherwise any earlier entry holding the same Credentials dictionary is
// removed first, and the new entry goes last.
void storeCredentials(bool proxy, const ValueDictionary& entry) {
  if (!entry) return;
  std::lock_guard<std::mutex> lock(cls().sessionCredentialsLock);
  auto& store = credentialsStore(proxy);
  removeCredentials(store, entry->objectForKey("Credentials").dictionary());
  store->addObject(Value(entry));
}

// Saving, looking up and removing all build the same kind of space, so a lookup finds a credential
// only with the same host, port, protocol and realm it was saved with.
NSURLProtectionSpace serverSpace(const std::string& host, int port, const std::string& protocol,
                                 const std::string& realm) {
  return NSURLProtectionSpace::forServer(host, port, protocol, realm,
                                         std::string(NSURLAuthenticationMethodDefault));
}

// Proxy spaces are always of the HTTP proxy type and carry no protocol.
NSURLProtectionSpace proxySpace(const std::string& host, int port, const std::string& realm) {
  return NSURLProtectionSpace::forProxy(host, port, std::string(NSURLProtectionSpaceHTTPProxy),
                                        realm, std::string(NSURLAuthenticationMethodDefault));
}

// Nothing is removed unless a default credential exists for the space.
void removeDefaultCredential(const NSURLProtectionSpace& space) {
  auto& storage = NSURLCredentialStorage::sharedCredentialStorage();
  if (auto credential = storage.defaultCredentialForProtectionSpace(space))
    storage.removeCredential(credential, space);
}
}  // namespace

ValueArray HXHTTPRequest::sessionCredentialsStore() {
  std::lock_guard<std::mutex> lock(cls().sessionCredentialsLock);
  return credentialsStore(false);
}

ValueArray HXHTTPRequest::sessionProxyCredentialsStore() {
  std::lock_guard<std::mutex> lock(cls().sessionCredentialsLock);
  return credentialsStore(true);
}

void HXHTTPRequest::storeAuthenticationCredentialsInSessionStore(const ValueDictionary& entry) {
  storeCredentials(false, entry);
}

void HXHTTPRequest::storeProxyAuthenticationCredentialsInSessionStore(
    const ValueDictionary& entry) {
  storeCredentials(true, entry);
}

void HXHTTPRequest::removeAuthenticationCredentialsFromSessionStore(
    const ValueDictionary& credentials) {
  std::lock_guard<std::mutex> lock(cls().sessionCredentialsLock);
  removeCredentials(credentialsStore(false), credentials);
}

void HXHTTPRequest::removeProxyAuthenticationCredentialsFromSessionStore(
    const ValueDictionary& credentials) {
  std::lock_guard<std::mutex> lock(cls().sessionCredentialsLock);
  removeCredentials(credentialsStore(true), credentials);
}

ValueDictionary HXHTTPRequest::findSessionAuthenticationCredentials() const {
  auto requestURL = url();
  if (!requestURL) return nullptr;
  const std::string& realm = authenticationRealm_;
  const std::string& user = username_;
  const std::string& pass = password_;
  auto passes = [&](const ValueDictionary& entry) {
    std::string entryRealm = stringOf(entry, "AuthenticationRealm");
    // The realm rules an entry out only when both realms are set and differ; an empty realm on
    // either side matches any realm.
    if (!realm.empty() && !entryRealm.empty() && realm != entryRealm) return false;
    // Username and password are compared only when the request has both; with just one of them
    // set, any credentials pass.
    if (!user.empty() && !pass.empty()) {
      ValueDictionary credentials = entry->objectForKey("Credentials").dictionary();
      if (stringOf(credentials, kCFHTTPAuthenticationUsername) != user ||
          stringOf(credentials, kCFHTTPAuthenticationPassword) != pass)
        return false;
    }
    return true;
  };
  std::lock_guard<std::mutex> lock(cls().sessionCredentialsLock);
  ValueDictionary candidate;
  for (const Value& v : *credentialsStore(false)) {
    ValueDictionary entry = v.dictionary();
    if (!entry) continue;
    // Entries without a URL object are skipped.
    auto entryURL = entry->objectForKey("URL").object<NSURL>();
    if (!entryURL) continue;
    if (sameURL(entryURL, requestURL)) {
      // An exact-URL entry that fails the filter is skipped entirely and never becomes the
      // fallback.
      if (passes(entry)) return entry;
    } else if (!candidate && entryURL->host() == requestURL->host() &&
               entryURL->port() == requestURL->port() &&
               entryURL->scheme() == requestURL->scheme() && passes(entry)) {
      // Only the first host, port and scheme match is kept as the fallback.
      candidate = entry;
    }
  }
  return candidate;
}

// The first entry whose Host string and numeric Port equal the request's proxy is returned. A Port
// that is not a number never matches.
ValueDictionary HXHTTPRequest::findSessionProxyAuthenticationCredentials() const {
  std::lock_guard<std::mutex> lock(cls().sessionCredentialsLock);
  for (const Value& v : *credentialsStore(true)) {
    ValueDictionary entry = v.dictionary();
    if (!entry) continue;
    Value entryPort = entry->objectForKey("Port");
    if (stringOf(entry, "Host") == proxyHost_ && entryPort.isNumber() &&
        entryPort.intValue() == proxyPort_)
      return entry;
  }
  return nullptr;
}

void HXHTTPRequest::saveCredentialsForHost(const std::shared_ptr<NSURLCredential>& credentials,
                                           const std::string& host, int port,
                                           const std::string& protocol, const std::string& realm) {
  // Setting the default credential replaces any earlier default for the same server space.
  NSURLCredentialStorage::sharedCredentialStorage().setDefaultCredential(
      credentials, serverSpace(host, port, protocol, realm));
}

void HXHTTPRequest::saveCredentialsForProxy(const std::shared_ptr<NSURLCredential>& credentials,
                                            const std::string& host, int port,
                                            const std::string& realm) {
  NSURLCredentialStorage::sharedCredentialStorage().setDefaultCredential(
      credentials, proxySpace(host, port, realm));
}

std::shared_ptr<NSURLCredential> HXHTTPRequest::savedCredentialsForHost(const std::string& host,
                                                                        int port,
                                                                        const std::string& protocol,
                                                                        const std::string& realm) {
  return NSURLCredentialStorage::sharedCredentialStorage().defaultCredentialForProtectionSpace(
      serverSpace(host, port, protocol, realm));
}

// The protocol argument is ignored, since a proxy space has no protocol.
std::shared_ptr<NSURLCredential> HXHTTPRequest::savedCredentialsForProxy(const std::string& host,
                                                                         int port,
                                                                         const std::string&,
                                                                         const std::string& realm) {
  return NSURLCredentialStorage::sharedCredentialStorage().defaultCredentialForProtectionSpace(
      proxySpace(host, port, realm));
}

void HXHTTPRequest::removeCredentialsForHost(const std::string& host, int port,
                                             const std::string& protocol,
                                             const std::string& realm) {
  removeDefaultCredential(serverSpace(host, port, protocol, realm));
}

void HXHTTPRequest::removeCredentialsForProxy(const std::string& host, int port,
                                              const std::string& realm) {
  removeDefaultCredential(proxySpace(host, port, realm));
}

void HXHTTPRequest::clearSession() {
  {
    // The lock is scoped so it is released before setSessionCookies takes the cookie lock.
    std::lock_guard<std::mutex> lock(cls().sessionCredentialsLock);
    // Only the server store is emptied. Proxy session credentials and credentials saved in
    // NSURLCredentialStorage are kept.
    credentialsStore(false)->removeAllObjects();
  }
  // Deletes the session cookies from the shared storage and leaves the list unset.
  setSessionCookies(std::nullopt);
  // The cache is cleared only when one is set.
  if (auto cache = defaultCache()) cache->clearCachedResponsesForStoragePolicy(0);
}

// ---- network reachability and bandwidth -------------------------------------------------------

void HXHTTPRequest::registerForNetworkReachabilityNotifications() {
  armClassSettingsForgetter();
  // A null result is still stored below, replacing any earlier Reachability.
  auto reachability = Reachability::reachabilityForInternetConnection();
  if (reachability) reachability->startNotifer();
  {
    // Kept, so that it goes on notifying; a second registration replaces it.
    std::lock_guard<std::mutex> lock(cls().reachabilityLock);
    cls().reachability = reachability;
  }
  auto center = NSNotificationCenter::defaultCenter();
  // Removing the observer before adding it keeps repeated registrations from adding a second
  // observer.
  std::weak_ptr<void> observer = cls().reachabilityObserver;
  center->removeObserver(observer, kReachabilityChangedNotification);
  center->addObserver(
      observer, [](const NSNotificationPtr& n) { reachabilityChanged(n); },
      kReachabilityChangedNotification);
}

void HXHTTPRequest::unsubscribeFromNetworkReachabilityNotifications() {
  NSNotificationCenter::defaultCenter()->removeObserver(
      std::weak_ptr<void>(cls().reachabilityObserver), kReachabilityChangedNotification);
  // Released outside the lock.
  std::shared_ptr<Reachability> dropped;
  {
    std::lock_guard<std::mutex> lock(cls().reachabilityLock);
    // Moving out leaves cls().reachability empty, so a later registration starts afresh.
    dropped = std::move(cls().reachability);
  }
}

bool HXHTTPRequest::isNetworkReachableViaWWAN() {
  // A fresh Reachability is made for each query; the stored one is not used. The result is false
  // when none can be made.
  auto reachability = Reachability::reachabilityForInternetConnection();
  return reachability && reachability->currentReachabilityStatus() == ReachableViaWWAN;
}

void HXHTTPRequest::reachabilityChanged(const std::shared_ptr<NSNotification>&) {
  // The notification's contents are ignored; the status is queried again before the throttling
  // lock is taken.
  bool viaWWAN = isNetworkReachableViaWWAN();
  std::lock_guard<std::mutex> lock(cls().bandwidthThrottlingLock);
  cls().isThrottlingWWAN = viaWWAN;
}
