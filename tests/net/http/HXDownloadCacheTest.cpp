// The download cache on disk: what it stores and where, answers from disk without the network,
// revalidation with the stored validators, the policy bits, and its folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EngineTestSupport.h"
#include "Foundation/NSException.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "net/http/HXDownloadCache.h"
#include "support/TestHTTPServer.h"

using enginetest::bodyOr;
using enginetest::Exchange;
using enginetest::url;
using testsupport::TestHTTPReply;
using testsupport::TestHTTPRequest;
using testsupport::TestHTTPServer;

namespace {

// Expires values for the tests: one far in the future, so a stored copy stays current, and one in
// the past, so a copy is expired as soon as it is stored.
constexpr const char* kFarFuture = "Thu, 01 Jan 2037 00:00:00 GMT";
constexpr const char* kPast = "Thu, 01 Jan 2004 00:00:00 GMT";

// Each cache gets its own folder under the temporary directory. Setting the storage path also
// clears its session store, as a later test shows, so files from an earlier run do not carry over.
std::shared_ptr<HXDownloadCache> freshCache(const std::string& name = "cache") {
  auto cache = std::make_shared<HXDownloadCache>();
  cache->setStoragePath(NSTemporaryDirectory() + name);
  return cache;
}

TestHTTPReply page(std::string body, testsupport::HeaderList headers) {
  TestHTTPReply r = TestHTTPReply::text(std::move(body));
  r.headers = std::move(headers);
  return r;
}

// One request through the cache; "failed" when it failed.
std::string fetch(const std::shared_ptr<HXDownloadCache>& cache, const std::string& u,
                  int policy = 0, bool* fromCache = nullptr) {
  // A failed exchange returns the marker "failed", which no body in these tests equals, so callers
  // compare a single string.
  Exchange e(u);
  e.request->setDownloadCache(cache);
  e.request->setCachePolicy(policy);
  e.run();
  if (fromCache) *fromCache = e.request->didUseCachedResponse();
  return e.delegate->failed ? "failed" : bodyOr(e.request->responseString());
}

}  // namespace

TEST(HXDownloadCache, KeysIgnoreOneTrailingSlashAndServerPagesAreStoredAsHtml) {
  // A key is 32 uppercase hexadecimal characters. "/list" and "/list/" share one, while "/list//"
  // loses only one slash and keeps a key of its own.
  auto key = HXDownloadCache::keyForURL(url("http://a.m.r/list"));
  ASSERT_TRUE(key);
  EXPECT_EQ(key->size(), 32u);
  EXPECT_EQ(key->find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(key, HXDownloadCache::keyForURL(url("http://a.m.r/list/")));
  EXPECT_NE(key, HXDownloadCache::keyForURL(url("http://a.m.r/list//")));
  // No URL gives no key.
  EXPECT_FALSE(HXDownloadCache::keyForURL(nullptr));

  TestHTTPServer server;
  auto cache = freshCache();
  struct Case {
    const char* path;
    const char* extension;
  } cases[] = {{"/index.php", "html"},
               {"/Page.ASPX", "html"},
               {"/plain", "html"},
               {"/logo.png", "png"},
               {"/data.json", "json"}};
  // Each path is served with a far-off Expires so its body is stored. The file's extension is
  // .html for server-script pages, whatever their case, and for a path without one; otherwise the
  // path's own extension is kept.
  for (const auto& c : cases) {
    server.on(c.path, page("body", {{"Expires", kFarFuture}}));
    ASSERT_EQ(fetch(cache, server.url(c.path)), "body");
    std::string stored = cache->pathToCachedResponseDataForURL(url(server.url(c.path)));
    EXPECT_EQ(std::filesystem::path(stored).extension().string(), std::string(".") + c.extension)
        << c.path;
    // With no storage policy set, responses go to the session store.
    EXPECT_NE(stored.find("/SessionStore/"), std::string::npos);
  }
}

TEST(HXDownloadCache, ACurrentCopyAnswersFromDiskAndAnExpiredOneIsRevalidated) {
  TestHTTPServer server;
  server.on("/fresh", page("fresh body", {{"Expires", kFarFuture}}));
  // Answers 304 only to a request carrying the stored Etag. Any other request gets the full page
  // with a past Expires, so the stored copy is expired at once.
  server.on("/stale", [](const TestHTTPRequest& r) {
    if (r.header("If-None-Match") == "\"v1\"") {
      TestHTTPReply unchanged = TestHTTPReply::text("", 304);
      unchanged.headers = {{"Etag", "\"v1\""}, {"Cache-Control", "max-age=600"}};
      return unchanged;
    }
    return page("stale body", {{"Etag", "\"v1\""}, {"Expires", kPast}});
  });
  auto cache = freshCache();

  bool fromCache = true;
  EXPECT_EQ(fetch(cache, server.url("/fresh"), 0, &fromCache), "fresh body");
  EXPECT_FALSE(fromCache);
  EXPECT_EQ(fetch(cache, server.url("/fresh"), 0, &fromCache), "fresh body");
  EXPECT_TRUE(fromCache);
  // One request for two fetches: the second was served from disk.
  EXPECT_EQ(server.requestCount(), 1u);
  ValueDictionary headers = cache->cachedResponseHeadersForURL(url(server.url("/fresh")));
  ASSERT_TRUE(headers);
  // The stored headers carry the response status under an extra key the cache adds.
  EXPECT_EQ(Value(headers)["X-HXHTTPRequest-Response-Status-Code"].intValue(), 200);

  EXPECT_EQ(fetch(cache, server.url("/stale"), 0, &fromCache), "stale body");
  EXPECT_FALSE(fromCache);
  // Expired: asked again with the stored validator; the 304 answers from disk and renews the
  // stored expiry.
  EXPECT_EQ(fetch(cache, server.url("/stale"), 0, &fromCache), "stale body");
  EXPECT_TRUE(fromCache);
  EXPECT_EQ(server.lastRequest().header("If-None-Match"), "\"v1\"");
  EXPECT_EQ(fetch(cache, server.url("/stale"), 0, &fromCache), "stale body");
  EXPECT_TRUE(fromCache);
  // Traced: /fresh cost one request. /stale cost one for its first fetch and a 304 for its second.
  // Its third was served from disk because the 304's max-age made the copy current, so three in
  // all.
  EXPECT_EQ(server.requestCount(), 3u);
}

TEST(HXDownloadCache, ThePolicyBitsDecideWhenTheNetworkIsAsked) {
  TestHTTPServer server;
  int served = 0;
  // Each network hit returns the next version (v1, v2 and so on), already expired, so the version
  // a fetch returns shows whether the network was asked.
  server.on("/n", [&served](const TestHTTPRequest&) {
    return page("v" + std::to_string(++served), {{"Expires", kPast}});
  });
  auto cache = freshCache();
  ASSERT_EQ(fetch(cache, server.url("/n")), "v1");
  struct Case {
    int policy;
    const char* expected;  // the body: "v1" from disk, a later version from the network
  } cases[] = {
      {4, "v2"},                  // expired: the network
      {16, "v2"},                 // any stored copy
      {32, "v2"},                 // no check at all
      {1, "v3"},                  // never from the cache, but stored
      {1 | 2, "v4"}, {16, "v3"},  // the copy of policy 1; policy 2 stored nothing
  };
  // The cases share one cache and run in order, so each expected body depends on what earlier
  // cases stored.
  for (const auto& c : cases)
    EXPECT_EQ(fetch(cache, server.url("/n"), c.policy), c.expected) << "policy " << c.policy;

  // Once the network fails, policy 64 falls back on the stored copy.
  std::string address = server.url("/n");
  // Once stopped, the server no longer answers. Policy 4 alone, finding an expired copy, asks the
  // network and fails. Adding 64 serves the copy the last storing fetch left, v3.
  server.stop();
  EXPECT_EQ(fetch(cache, address, 4), "failed");
  EXPECT_EQ(fetch(cache, address, 4 | 64), "v3");
}

TEST(HXDownloadCache, OnlyCacheableAnswersAreStored) {
  TestHTTPServer server;
  struct Case {
    const char* path;
    int status;
    testsupport::HeaderList headers;
    bool stored;
  } cases[] = {
      {"/ok", 200, {}, true},
      {"/missing", 404, {}, false},
      {"/no-cache", 200, {{"Cache-Control", "No-Cache"}}, false},
      {"/no-store", 200, {{"Cache-Control", "no-store"}}, false},
      {"/pragma", 200, {{"Pragma", "no-cache"}}, false},
      // A whole-value comparison: a list that names no-cache is stored.
      {"/listed", 200, {{"Cache-Control", "no-cache, max-age=60"}}, true},
  };
  // One cache for all cases; a case counts as stored when a cached data path exists for its URL.
  auto cache = freshCache();
  for (const auto& c : cases) {
    TestHTTPReply r = TestHTTPReply::text("x", c.status);
    r.headers = c.headers;
    server.on(c.path, r);
    // The fetch's result is not checked, only what it left in the cache.
    fetch(cache, server.url(c.path));
    EXPECT_EQ(!cache->pathToCachedResponseDataForURL(url(server.url(c.path))).empty(), c.stored)
        << c.path;
  }
  // Not respecting the headers stores them all.
  cache->setShouldRespectCacheControlHeaders(false);
  fetch(cache, server.url("/no-store"));
  EXPECT_FALSE(cache->pathToCachedResponseDataForURL(url(server.url("/no-store"))).empty());

  // A compressed answer is kept inflated, without its encoding.
  TestHTTPReply gz = TestHTTPReply::text("inflated text");
  // The server compresses this body. The cache keeps the inflated bytes and drops
  // Content-Encoding, so what it serves later needs no inflating.
  gz.gzip = true;
  server.on("/gz", gz);
  EXPECT_EQ(fetch(cache, server.url("/gz")), "inflated text");
  EXPECT_EQ(cache->cachedResponseDataForURL(url(server.url("/gz"))), "inflated text");
  EXPECT_TRUE(Value(cache->cachedResponseHeadersForURL(url(server.url("/gz"))))["Content-Encoding"]
                  .isNil());
}

TEST(HXDownloadCache, TheSessionStoreIsClearedWithEachStoragePathButThePermanentOneStays) {
  TestHTTPServer server;
  server.on("/s", page("session", {{"Expires", kFarFuture}}));
  server.on("/p", page("permanent", {{"Expires", kFarFuture}}));
  auto cache = freshCache("stores");
  fetch(cache, server.url("/s"));
  Exchange permanent(server.url("/p"));
  permanent.request->setDownloadCache(cache);
  // Storage policy 1 puts this response under PermanentStore instead of the session store.
  permanent.request->setCacheStoragePolicy(1);
  permanent.run();
  EXPECT_NE(cache->pathToCachedResponseDataForURL(url(server.url("/p"))).find("/PermanentStore/"),
            std::string::npos);

  // Setting the same storage path again empties the session store but leaves the permanent one.
  cache->setStoragePath(NSTemporaryDirectory() + "stores");
  EXPECT_TRUE(cache->pathToCachedResponseDataForURL(url(server.url("/s"))).empty());
  EXPECT_FALSE(cache->pathToCachedResponseDataForURL(url(server.url("/p"))).empty());
  // Only the permanent store is emptied here.
  cache->clearCachedResponsesForStoragePolicy(1);
  EXPECT_TRUE(cache->pathToCachedResponseDataForURL(url(server.url("/p"))).empty());

  // A default policy of 0 reads back as 4; 16 is kept as given.
  cache->setDefaultCachePolicy(0);
  EXPECT_EQ(cache->defaultCachePolicy(), 4);
  cache->setDefaultCachePolicy(16);
  EXPECT_EQ(cache->defaultCachePolicy(), 16);
}

TEST(HXDownloadCache, AFileWhereAFolderBelongsRaisesAfterTheLockIsLetGo) {
  std::string root = NSTemporaryDirectory() + "blocked";
  // A plain file takes the name the cache's permanent folder needs, so creating that folder must
  // fail.
  std::filesystem::create_directories(root);
  std::ofstream(root + "/PermanentStore") << "a file";
  auto cache = std::make_shared<HXDownloadCache>();
  try {
    cache->setStoragePath(root);
    // Reached only if setStoragePath returned without raising.
    FAIL() << "no exception";
  } catch (const NSException& e) {
    EXPECT_EQ(e.name(), "FileExistsAtCachePath");
    EXPECT_EQ(e.reason(), "Cannot create a directory for the cache at '" + root +
                              "/PermanentStore', because a file already exists");
  }
  // The lock is free again.
  EXPECT_EQ(cache->storagePath(), root);
}

// A download whose body stayed in memory (its check refused it, or the disk would not take it)
// is stored as that body, not as what its destination held before.
TEST(HXDownloadCache, ADownloadKeptInMemoryIsStoredAsItsOwnBody) {
  TestHTTPServer server;
  server.on("/list", page("the new list", {{"Expires", kFarFuture}}));
  auto cache = freshCache("kept");
  const std::string destination = NSTemporaryDirectory() + "kept-list.txt";
  ASSERT_TRUE(writeToFile(destination, "the old list", false));
  Exchange e(server.url("/list"));
  e.request->setDownloadCache(cache);
  e.request->setDownloadDestinationPath(destination);
  // The check refuses every download, so the new body is never written to the destination and
  // stays in memory.
  e.request->setDownloadCheck([](const std::string&) { return false; });
  e.run();
  ASSERT_FALSE(e.delegate->failed);
  // The destination still holds what was written before the request.
  EXPECT_EQ(dataWithContentsOfFile(destination).value_or(""), "the old list");
  bool fromCache = false;
  // Served from disk as the body the server sent, not the destination's old text.
  EXPECT_EQ(fetch(cache, server.url("/list"), 0, &fromCache), "the new list");
  EXPECT_TRUE(fromCache);
}
