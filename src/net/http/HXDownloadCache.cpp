/*
 * Keeps HTTP responses on disk under a storage folder that holds two stores: a session store
 * (storage policy 0), emptied whenever a storage path is set, and a permanent store (any other
 * policy). Each URL maps to an uppercase hex MD5 key, and a response is kept as a property-list
 * headers file "<key>.cachedheaders" plus a body file "<key>.<extension>"; lookups search the
 * session store first. storeResponseForRequest writes both files and adds an expiry time and the
 * status code to the stored headers. canUseCachedDataForRequest and isCachedDataCurrentForRequest
 * later read those files to decide whether a request may use the stored copy. Every member takes
 * one recursive lock, so the methods can call each other while holding it, and folder errors are
 * thrown only after that lock is released.
 */
#include "net/http/HXDownloadCache.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

#include "CommonCrypto/CommonDigest.h"
#include "Foundation/Clock.h"
#include "Foundation/NSException.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSPropertyList.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "Foundation/ProcessState.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/HXHTTPRequestInternal.h"

using namespace hxrequest;

namespace {

// Folder names under the storage path; storeFolder maps storage policy 0 to the first and every
// other value to the second.
constexpr std::string_view kSessionStore = "SessionStore";
constexpr std::string_view kPermanentStore = "PermanentStore";
// Extra entries written into a stored header dictionary next to the server's own headers; the
// expiry is read back as seconds and compared with ClockNow().
constexpr std::string_view kExpiresKey = "X-HXHTTPRequest-Expires";
constexpr std::string_view kStatusKey = "X-HXHTTPRequest-Response-Status-Code";

// Server pages: their bodies are stored as "html".
bool isServerPageExtension(const std::string& extension) {
  // The extension is lowercased before the match, so "PHP" counts as well as "php".
  static const std::array<std::string_view, 8> kExtensions = {"asp", "aspx", "jsp", "php",
                                                              "rb",  "py",   "pl",  "cgi"};
  return std::find(kExtensions.begin(), kExtensions.end(), lowercaseASCIIString(extension)) !=
         kExtensions.end();
}

// Picks the body file's extension from the URL path: "/a/report.pdf" gives "pdf", while
// "/index.php" and "/dir/" give "html". A kept extension keeps its case, so "/p.JPG" gives "JPG".
std::string dataExtension(const std::shared_ptr<NSURL>& url) {
  std::string extension = std::filesystem::path(url->path()).extension().string();
  // std::filesystem returns the extension with its leading dot (".pdf"), so the dot is dropped.
  if (!extension.empty()) extension.erase(0, 1);
  return extension.empty() || isServerPageExtension(extension) ? "html" : extension;
}

std::string storeFolder(const std::string& root, int storagePolicy) {
  return root + "/" + std::string(storagePolicy == 0 ? kSessionStore : kPermanentStore);
}

// Folder troubles are raised once the lock is let go.
struct PendingException {
  // Only the first trouble is kept and later ones in the same call are dropped, so the caller sees
  // a single exception.
  std::optional<NSException> exception;
  void set(std::string_view name, std::string reason) {
    if (!exception) exception.emplace(std::string(name), std::move(reason));
  }
  void raiseIfAny() {
    if (exception) throw *exception;
  }
};

void makeFolder(const std::string& path, PendingException& pending) {
  auto& fm = NSFileManager::defaultManager();
  bool isDirectory = false;
  // An existing directory is left as it is; a plain file already at the path is recorded as an
  // error and nothing is created.
  if (fm.fileExistsAtPath(path, &isDirectory)) {
    if (!isDirectory)
      pending.set("FileExistsAtCachePath",
                  stringWithFormat("Cannot create a directory for the cache at '%@', because a "
                                   "file already exists",
                                   path));
    return;
  }
  // A failed creation is recorded rather than thrown, so the remaining folders are still
  // attempted.
  if (!fm.createDirectoryAtPath(path, true))
    pending.set("FailedToCreateCacheDirectory",
                stringWithFormat("Failed to create a directory for the cache at '%@'", path));
}

// Removes each entry of the folder but keeps the folder itself; a missing folder counts as already
// empty.
void emptyFolder(const std::string& path, PendingException& pending) {
  auto& fm = NSFileManager::defaultManager();
  if (!fm.fileExistsAtPath(path)) return;
  auto items = fm.contentsOfDirectoryAtPath(path);
  if (!items) {
    pending.set("FailedToTraverseCacheDirectory",
                stringWithFormat("Listing cache directory failed at path '%@'", path));
    return;
  }
  for (const auto& item : *items) {
    std::string itemPath = path + "/" + item;
    // A failed removal is recorded and the loop goes on, so one stuck file does not keep the rest
    // in place.
    if (!fm.removeItemAtPath(itemPath))
      pending.set("FailedToRemoveCacheFile",
                  stringWithFormat("Failed to remove cached data at path '%@'", itemPath));
  }
}

}  // namespace

HXDownloadCache::HXDownloadCache() = default;

std::shared_ptr<HXDownloadCache> HXDownloadCache::sharedCache() {
  // Function statics are initialised once, on the first call; the mutex guards both creation and
  // the forgetter's reset.
  static std::mutex lock;
  static std::shared_ptr<HXDownloadCache> shared;
  // Once armed, the forgetter's callback resets the pointer under the same mutex, so the next call
  // builds and configures a new cache.
  static ProcessState::Forgetter forget([] {
    std::lock_guard<std::mutex> again(lock);
    shared.reset();
  });
  std::lock_guard<std::mutex> guard(lock);
  if (!shared) {
    shared = std::make_shared<HXDownloadCache>();
    // Setting the path creates both stores and empties the session store, so a new shared cache
    // starts with no session entries; a folder failure here is thrown out of sharedCache.
    shared->setStoragePath(NSCachesDirectory() + "/HXHTTPRequestCache");
    forget.arm();
  }
  return shared;
}

std::optional<std::string> HXDownloadCache::keyForURL(const std::shared_ptr<NSURL>& url) {
  std::string text = url ? url->absoluteString() : std::string();
  if (!text.empty() && text.back() == '/') text.pop_back();
  if (text.empty()) return std::nullopt;
  unsigned char digest[CC_MD5_DIGEST_LENGTH];
  CC_MD5(text.data(), CC_LONG(text.size()), digest);
  std::string key;
  char hex[3];
  for (unsigned char byte : digest) {
    // Each digest byte becomes two uppercase hex digits; hex holds those two digits plus the
    // terminator.
    std::snprintf(hex, sizeof hex, "%02X", byte);
    key += hex;
  }
  return key;
}

bool HXDownloadCache::serverAllowsResponseCachingForRequest(const HXHTTPRequest& request) {
  const ValueDictionary& headers = request.responseHeaders();
  std::string cacheControl =
      lowercaseASCIIString(headerValue(headers, "Cache-Control").value_or(""));
  std::string pragma = lowercaseASCIIString(headerValue(headers, "Pragma").value_or(""));
  return cacheControl != "no-cache" && cacheControl != "no-store" && pragma != "no-cache";
}

std::optional<std::string> HXDownloadCache::storagePath() const {
  std::lock_guard<std::recursive_mutex> lock(accessLock_);
  return storagePath_;
}

void HXDownloadCache::setStoragePath(const std::string& path) {
  PendingException pending;
  {
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    // The old location's session store is emptied before the switch, while its permanent store is
    // kept.
    if (storagePath_) emptyFolder(storeFolder(*storagePath_, 0), pending);
    storagePath_ = path;
    // The root is created first so that the two store folders have a parent.
    for (const std::string& folder : {path, storeFolder(path, 0), storeFolder(path, 1)})
      makeFolder(folder, pending);
    // Session entries never outlive a call to this method: even when the path is unchanged, the
    // session store is cleared.
    emptyFolder(storeFolder(path, 0), pending);
  }
  pending.raiseIfAny();
}

int HXDownloadCache::defaultCachePolicy() const {
  std::lock_guard<std::recursive_mutex> lock(accessLock_);
  return defaultCachePolicy_;
}

void HXDownloadCache::setDefaultCachePolicy(int policy) {
  std::lock_guard<std::recursive_mutex> lock(accessLock_);
  // A policy of 0 is not kept: setting 0 stores 4, so defaultCachePolicy() never returns 0 after a
  // set.
  defaultCachePolicy_ = policy == 0 ? 4 : policy;
}

bool HXDownloadCache::shouldRespectCacheControlHeaders() const {
  std::lock_guard<std::recursive_mutex> lock(accessLock_);
  return shouldRespectCacheControlHeaders_;
}

void HXDownloadCache::setShouldRespectCacheControlHeaders(bool respect) {
  std::lock_guard<std::recursive_mutex> lock(accessLock_);
  shouldRespectCacheControlHeaders_ = respect;
}

// Returns the first existing file, searching the session store before the permanent one. An empty
// string means no stored file or no storage path; the recursive lock lets callers that already
// hold it call this.
std::string HXDownloadCache::pathToStoredFile(const std::string& fileName) {
  std::lock_guard<std::recursive_mutex> lock(accessLock_);
  if (!storagePath_) return {};
  for (int policy : {0, 1}) {
    std::string path = storeFolder(*storagePath_, policy) + "/" + fileName;
    if (fileExists(path)) return path;
  }
  return {};
}

std::string HXDownloadCache::pathToCachedResponseHeadersForURL(const std::shared_ptr<NSURL>& url) {
  auto key = keyForURL(url);
  return key ? pathToStoredFile(*key + ".cachedheaders") : std::string();
}

std::string HXDownloadCache::pathToCachedResponseDataForURL(const std::shared_ptr<NSURL>& url) {
  auto key = keyForURL(url);
  return key ? pathToStoredFile(*key + "." + dataExtension(url)) : std::string();
}

ValueDictionary HXDownloadCache::cachedResponseHeadersForURL(const std::shared_ptr<NSURL>& url) {
  std::lock_guard<std::recursive_mutex> lock(accessLock_);
  std::string path = pathToCachedResponseHeadersForURL(url);
  // A missing headers file gives a null dictionary, which canUseCachedDataForRequest and
  // isCachedDataCurrentForRequest treat as nothing cached.
  return path.empty() ? nullptr : dictionaryWithContentsOfFile(path);
}

std::optional<std::string> HXDownloadCache::cachedResponseDataForURL(
    const std::shared_ptr<NSURL>& url) {
  std::lock_guard<std::recursive_mutex> lock(accessLock_);
  std::string path = pathToCachedResponseDataForURL(url);
  if (path.empty()) return std::nullopt;
  return dataWithContentsOfFile(path);
}

// Tests bits of the request's cache policy in a fixed order. Bit 1 refuses, bit 32 accepts before
// any file is looked at, and the rest need both stored files. Bit 16, or bit 64 on a completed
// request, accepts without a freshness check, while bit 4, or bit 8 once response headers are in,
// defers to isCachedDataCurrentForRequest. Example: policy 4 with both files present returns the
// freshness verdict, and policy 0 returns false.
bool HXDownloadCache::canUseCachedDataForRequest(const std::shared_ptr<HXHTTPRequest>& request) {
  std::lock_guard<std::recursive_mutex> lock(accessLock_);
  int policy = request->cachePolicy();
  if (policy & 1) return false;
  if (policy & 32) return true;
  auto url = request->url();
  if (!cachedResponseHeadersForURL(url) || pathToCachedResponseDataForURL(url).empty())
    return false;
  if ((policy & 16) || ((policy & 64) && request->complete())) return true;
  if ((policy & 4) || ((policy & 8) && request->responseHeaders()))
    return isCachedDataCurrentForRequest(request);
  return false;
}

bool HXDownloadCache::isCachedDataCurrentForRequest(const std::shared_ptr<HXHTTPRequest>& request) {
  std::lock_guard<std::recursive_mutex> lock(accessLock_);
  if (!storagePath_) return false;
  auto url = request->url();
  ValueDictionary stored = cachedResponseHeadersForURL(url);
  if (!stored || pathToCachedResponseDataForURL(url).empty()) return false;
  // A 304 reply confirms the stored copy, so no further check is made.
  if (request->responseStatusCode() == 304) return true;
  const ValueDictionary& fresh = request->responseHeaders();
  // Validators are compared only once the new response is complete and has headers.
  if (fresh && request->complete()) {
    // The server's copy changed when its validators did (one gone counts as a change).
    for (std::string_view validator : {"Etag", "Last-Modified"})
      if (headerValue(fresh, validator) != headerValue(stored, validator)) return false;
  }
  // When cache-control is respected, the stored expiry must exist and lie in the future, so a
  // response stored without an expiry is never current. Otherwise, having both files is enough.
  if (shouldRespectCacheControlHeaders_) {
    const Value& expires = Value(stored)[kExpiresKey];
    return expires.isNumber() && expires.doubleValue() > ClockNow();
  }
  return true;
}

void HXDownloadCache::storeResponseForRequest(const std::shared_ptr<HXHTTPRequest>& request,
                                              double maxAge) {
  std::lock_guard<std::recursive_mutex> lock(accessLock_);
  const ValueDictionary& headers = request->responseHeaders();
  // Nothing is stored for a failed request, one without headers, or one whose cache policy has bit
  // 2, nor when no storage path is set.
  if (request->error() || !headers || (request->cachePolicy() & 2) || !storagePath_) return;
  int status = request->responseStatusCode();
  // Only these statuses are kept; every other code, 304 included, returns here.
  if (status != 200 && status != 301 && status != 302 && status != 303 && status != 307) return;
  if (shouldRespectCacheControlHeaders_ && !serverAllowsResponseCachingForRequest(*request)) return;
  auto url = request->url();
  auto key = keyForURL(url);
  if (!key) return;

  auto stored = headers->mutableCopy();
  // The body kept is the inflated one.
  if (request->isResponseCompressed()) stored->removeObjectForKey("Content-Encoding");
  // When expiryDateForRequest gives no date, the expiry key is left out, which
  // isCachedDataCurrentForRequest treats as expired when cache-control is respected.
  if (auto expires = HXHTTPRequest::expiryDateForRequest(*request, maxAge))
    stored->setObject(Value(*expires), kExpiresKey);
  stored->setObject(Value(status == 304 ? 200 : status), kStatusKey);

  // The folder follows the request's storage policy, but lookups search both stores, so a key in
  // the session store shadows a permanent copy of the same URL.
  std::string folder = storeFolder(*storagePath_, request->cacheStoragePolicy());
  // The headers file goes in first; both files share the key and differ only in extension.
  writePropertyListToFile(Value(stored), folder + "/" + *key + ".cachedheaders");
  std::string dataPath = folder + "/" + *key + "." + dataExtension(url);
  if (HXHTTPRequest::Body body = request->responseData()) {
    // A download's body kept in memory (refused by its check, or not taken by the disk) is
    // this response's: the destination still holds the last one.
    writeToFile(dataPath, *body, true);
  } else if (!request->downloadDestinationPath().empty()) {
    // A download written straight into the cache file is already in place; otherwise the old body
    // file is removed first so that the copy has a free destination.
    if (request->downloadDestinationPath() != dataPath) {
      auto& fm = NSFileManager::defaultManager();
      fm.removeItemAtPath(dataPath);
      fm.copyItemAtPath(request->downloadDestinationPath(), dataPath);
    }
  }
}

void HXDownloadCache::updateExpiryForRequest(const std::shared_ptr<HXHTTPRequest>& request,
                                             double maxAge) {
  std::lock_guard<std::recursive_mutex> lock(accessLock_);
  std::string path = pathToCachedResponseHeadersForURL(request->url());
  if (path.empty()) return;
  // Only the expiry entry changes, and the other stored headers and the body file stay as they
  // were. Nothing is written when the file cannot be read or no expiry date results.
  ValueDictionary stored = dictionaryWithContentsOfFile(path);
  auto expires = HXHTTPRequest::expiryDateForRequest(*request, maxAge);
  if (!stored || !expires) return;
  auto updated = stored->mutableCopy();
  updated->setObject(Value(*expires), kExpiresKey);
  writePropertyListToFile(Value(updated), path);
}

void HXDownloadCache::removeCachedDataForURL(const std::shared_ptr<NSURL>& url) {
  PendingException pending;
  {
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    // Both files are tried even when the first removal fails; the first failure is thrown after
    // the lock is released.
    for (const std::string& path :
         {pathToCachedResponseHeadersForURL(url), pathToCachedResponseDataForURL(url)}) {
      if (!path.empty() && !NSFileManager::defaultManager().removeItemAtPath(path))
        pending.set("FailedToRemoveCacheFile",
                    stringWithFormat("Failed to remove cached data at path '%@'", path));
    }
  }
  pending.raiseIfAny();
}

void HXDownloadCache::removeCachedDataForRequest(const std::shared_ptr<HXHTTPRequest>& request) {
  removeCachedDataForURL(request->url());
}

void HXDownloadCache::clearCachedResponsesForStoragePolicy(int storagePolicy) {
  PendingException pending;
  {
    std::lock_guard<std::recursive_mutex> lock(accessLock_);
    // Without a storage path there is nothing to clear, and no exception is thrown.
    if (!storagePath_) return;
    // Any nonzero storage policy clears the permanent store.
    emptyFolder(storeFolder(*storagePath_, storagePolicy), pending);
  }
  pending.raiseIfAny();
}
