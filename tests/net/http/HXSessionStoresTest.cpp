// The class-wide stores that outlive single requests: the persistent connection pool, the
// session credential stores, the saved credentials, the session cookies and the session.
#include <gtest/gtest.h>

#include <algorithm>

#include "CFNetwork/CFHTTPAuthentication.h"
#include "CFNetwork/CFReadStream.h"
#include "CFNetwork/NSHTTPCookie.h"
#include "CFNetwork/NSURLCredentialStorage.h"
#include "EngineTestSupport.h"
#include "Foundation/Clock.h"
#include "net/http/HXCacheDelegate.h"
#include "net/http/HXHTTPRequest.h"
#include "support/TestHTTPServer.h"

using enginetest::RecordingDelegate;
using enginetest::runMainLoopUntil;
using enginetest::url;
using testsupport::TestHTTPReply;
using testsupport::TestHTTPServer;

namespace {

// Runs a GET asynchronously with a recording delegate and spins the main loop until it is done,
// expecting it to have finished rather than failed. The request is returned even when those
// expectations fail, so callers can still read its connection info.
std::shared_ptr<HXHTTPRequest> runGet(const std::string& u) {
  auto delegate = std::make_shared<RecordingDelegate>();
  auto request = HXHTTPRequest::requestWithURL(url(u));
  request->setDelegate(delegate);
  request->startAsynchronous();
  EXPECT_TRUE(runMainLoopUntil([&] { return delegate->done(); }));
  EXPECT_TRUE(delegate->finished);
  return request;
}

// Compares shared_ptrs, so this is a lookup by identity: only the very object the request used
// counts as pooled, not one with equal contents.
bool inPool(const std::shared_ptr<HXConnectionInfo>& entry) {
  auto pool = HXHTTPRequest::persistentConnectionsPool();
  return std::find(pool.begin(), pool.end(), entry) != pool.end();
}

// Each call builds a new dictionary, so two calls with the same user and password give equal
// contents but distinct objects; the store tests below depend on that difference.
ValueDictionary credentials(const std::string& user, const std::string& password) {
  return makeDictionary({{std::string(kCFHTTPAuthenticationUsername), Value(user)},
                         {std::string(kCFHTTPAuthenticationPassword), Value(password)}});
}

// A server entry in the form the session store takes it: the credentials, the URL and the Basic
// scheme. The realm key is added only when a realm is given, so an empty argument leaves it absent
// rather than storing an empty string.
ValueDictionary serverEntry(const std::string& u, ValueDictionary creds,
                            const std::string& realm = "") {
  auto entry = makeDictionary({{"Credentials", Value(creds)},
                               {"URL", Value(url(u))},
                               {"AuthenticationScheme", Value("Basic")}});
  if (!realm.empty()) entry->setObject(Value(realm), "AuthenticationRealm");
  return entry;
}

std::shared_ptr<HXHTTPRequest> requestFor(const std::string& u) {
  return HXHTTPRequest::requestWithURL(url(u));
}

// Every cookie gets the same domain, so in the replacement test only name and path tell them
// apart.
std::shared_ptr<NSHTTPCookie> cookie(const std::string& name, const std::string& value,
                                     const std::string& path) {
  NSHTTPCookie::Properties p;
  p.name = name;
  p.value = value;
  p.domain = "a.m.r";
  p.path = path;
  return std::make_shared<NSHTTPCookie>(p);
}

// A cache delegate that never offers cached data and stores nothing; it only records each storage
// policy it is asked to clear, so a test can see what clearing the session asks of the cache.
class RecordingCache : public HXCacheDelegate {
 public:
  std::vector<int> clearedPolicies;
  int defaultCachePolicy() const override { return 0; }
  bool canUseCachedDataForRequest(const std::shared_ptr<HXHTTPRequest>&) override { return false; }
  ValueDictionary cachedResponseHeadersForURL(const std::shared_ptr<NSURL>&) override {
    return nullptr;
  }
  std::string pathToCachedResponseDataForURL(const std::shared_ptr<NSURL>&) override { return {}; }
  void updateExpiryForRequest(const std::shared_ptr<HXHTTPRequest>&, double) override {}
  void storeResponseForRequest(const std::shared_ptr<HXHTTPRequest>&, double) override {}
  void clearCachedResponsesForStoragePolicy(int policy) override {
    clearedPolicies.push_back(policy);
  }
};

}  // namespace

// The session stores belong to the process: every test starts without what others left there,
// as the process's state restarts between tests.
class HXSessionStores : public ::testing::Test {};

TEST_F(HXSessionStores, IdleConnectionsPastTheirTimeAreClosedAndDroppedButBusyOnesStay) {
  TestHTTPServer server;
  server.on("/a", TestHTTPReply::text("a"));
  // The finished GET leaves its connection in the pool with its stream still open.
  auto first = runGet(server.url("/a"));
  auto idle = first->connectionInfo();
  ASSERT_TRUE(idle && inPool(idle));
  auto stream = idle->stream;
  ASSERT_TRUE(stream);
  EXPECT_NE(stream->status(), CFStreamStatus::Closed);

  // Still in time: kept.
  HXHTTPRequest::expirePersistentConnections();
  // Expiring while the entry's time is still ahead keeps it.
  EXPECT_TRUE(inPool(idle));
  // Setting the expiry one second into the past makes the entry due without waiting; expiring then
  // both removes it from the pool and closes its stream.
  idle->expires = realClock()->now() - 1;
  HXHTTPRequest::expirePersistentConnections();
  EXPECT_FALSE(inPool(idle));
  EXPECT_EQ(stream->status(), CFStreamStatus::Closed);

  // With the first connection dropped, a second GET opens a new one, as its different id shows.
  auto second = runGet(server.url("/a"));
  auto busy = second->connectionInfo();
  ASSERT_TRUE(busy && inPool(busy));
  EXPECT_NE(busy->id, idle->id);
  // Any value in request marks the entry busy: even with its time past it stays pooled, and only
  // once the field is reset does the next expiry drop it.
  busy->request = 12345;
  busy->expires = realClock()->now() - 1;
  HXHTTPRequest::expirePersistentConnections();
  EXPECT_TRUE(inPool(busy));
  busy->request.reset();
  HXHTTPRequest::expirePersistentConnections();
  EXPECT_FALSE(inPool(busy));
}

TEST_F(HXSessionStores, StoringTheSameCredentialObjectReplacesItsEntryAndEqualContentsDoNot) {
  // Storing the same credentials object again under another URL replaces the first entry instead
  // of adding one, so one entry remains and it carries the later URL.
  auto creds = credentials("ann", "secret");
  HXHTTPRequest::storeAuthenticationCredentialsInSessionStore(
      serverEntry("https://a.m.r/one", creds));
  HXHTTPRequest::storeAuthenticationCredentialsInSessionStore(
      serverEntry("https://a.m.r/two", creds));
  auto store = HXHTTPRequest::sessionCredentialsStore();
  ASSERT_EQ(store->count(), 1u);
  EXPECT_EQ(store->objectAtIndex(0)["URL"].object<NSURL>()->absoluteString(), "https://a.m.r/two");

  // A separate object with equal contents counts as different and gets its own entry.
  auto twin = credentials("ann", "secret");
  HXHTTPRequest::storeAuthenticationCredentialsInSessionStore(
      serverEntry("https://a.m.r/three", twin));
  EXPECT_EQ(store->count(), 2u);

  // Removal goes by the object too.
  HXHTTPRequest::removeAuthenticationCredentialsFromSessionStore(credentials("ann", "secret"));
  // Removing with a freshly built equal dictionary removes nothing; only the stored object itself
  // removes its entry, leaving the twin's.
  EXPECT_EQ(store->count(), 2u);
  HXHTTPRequest::removeAuthenticationCredentialsFromSessionStore(creds);
  ASSERT_EQ(store->count(), 1u);
  EXPECT_EQ(store->objectAtIndex(0)["Credentials"].dictionary(), twin);

  // The proxy store is a list of its own.
  auto proxyCreds = credentials("proxy", "pw");
  // Proxy entries are keyed by Host and Port instead of a URL.
  auto proxyEntry = makeDictionary({{"Credentials", Value(proxyCreds)},
                                    {"Host", Value("proxy.a.m.r")},
                                    {"Port", Value(8080)},
                                    {"AuthenticationScheme", Value("Basic")}});
  HXHTTPRequest::storeProxyAuthenticationCredentialsInSessionStore(proxyEntry);
  EXPECT_EQ(HXHTTPRequest::sessionProxyCredentialsStore()->count(), 1u);
  EXPECT_EQ(store->count(), 1u);
  auto viaProxy = requestFor("http://a.m.r/x");
  viaProxy->setProxyHost("proxy.a.m.r");
  viaProxy->setProxyPort(8080);
  // The lookup matches the request's proxy host and port: the same host on another port finds
  // nothing.
  EXPECT_EQ(viaProxy->findSessionProxyAuthenticationCredentials(), proxyEntry);
  viaProxy->setProxyPort(8081);
  EXPECT_FALSE(viaProxy->findSessionProxyAuthenticationCredentials());
  HXHTTPRequest::removeProxyAuthenticationCredentialsFromSessionStore(proxyCreds);
  EXPECT_EQ(HXHTTPRequest::sessionProxyCredentialsStore()->count(), 0u);
}

TEST_F(HXSessionStores, SessionCredentialsAreFoundForTheURLOrTheSameSchemeHostAndPort) {
  // Three entries share the host: plain http, https on port 8443, and https on the default port
  // with realm zept; the cases test against the last one.
  auto other = serverEntry("https://a.m.r/other/path", credentials("ann", "secret"), "zept");
  HXHTTPRequest::storeAuthenticationCredentialsInSessionStore(
      serverEntry("http://a.m.r/other/path", credentials("plain", "pw")));
  HXHTTPRequest::storeAuthenticationCredentialsInSessionStore(
      serverEntry("https://a.m.r:8443/other/path", credentials("port", "pw")));
  HXHTTPRequest::storeAuthenticationCredentialsInSessionStore(other);

  // An empty realm, user or password means the request leaves that field unset.
  struct Case {
    std::string url;
    std::string realm, user, password;
    bool found;
  } cases[] = {
      {"https://a.m.r/wanted", "", "", "", true},            // same scheme, host, no port
      {"https://a.m.r/wanted", "zept", "", "", true},        // realms agree
      {"https://a.m.r/wanted", "elsewhere", "", "", false},  // realms differ
      {"https://a.m.r/wanted", "", "ann", "secret", true},   // credentials agree
      {"https://a.m.r/wanted", "", "bob", "secret", false},
      {"https://a.m.r/wanted", "", "bob", "", true},  // a user name alone is no test
      {"https://b.m.r/wanted", "", "", "", false},
  };
  // A given realm must equal the entry's; a user name with a password must match both stored
  // values, while a user name without a password does not rule the entry out.
  for (auto& c : cases) {
    auto r = requestFor(c.url);
    r->setAuthenticationRealm(c.realm);
    r->setUsername(c.user);
    r->setPassword(c.password);
    // A case passes when the lookup returns exactly the stored object, compared by pointer.
    EXPECT_EQ(r->findSessionAuthenticationCredentials() == other, c.found)
        << c.url << " " << c.realm << " " << c.user;
  }
  // Plain http on the same host finds the entry stored for plain http, not the https one; an
  // explicit other port finds only its own.
  auto plain = requestFor("http://a.m.r/wanted")->findSessionAuthenticationCredentials();
  // The plain http request finds the entry stored under http, so the scheme takes part in the
  // match.
  ASSERT_TRUE(plain);
  EXPECT_EQ(Value(plain)["Credentials"][kCFHTTPAuthenticationUsername].string(), "plain");
  // Port 8443 is named explicitly, so only the entry stored with that port matches, not the
  // default-port https one.
  auto port = requestFor("https://a.m.r:8443/x")->findSessionAuthenticationCredentials();
  ASSERT_TRUE(port);
  EXPECT_EQ(Value(port)["Credentials"][kCFHTTPAuthenticationUsername].string(), "port");

  // An exact URL wins over an earlier candidate.
  auto exact = serverEntry("https://a.m.r/wanted", credentials("exact", "pw"));
  // The exact-URL entry is stored after the host-wide one and still wins.
  HXHTTPRequest::storeAuthenticationCredentialsInSessionStore(exact);
  EXPECT_EQ(requestFor("https://a.m.r/wanted")->findSessionAuthenticationCredentials(), exact);
}

TEST_F(HXSessionStores, BasicCredentialsSentAheadAreRememberedOnceTheServerTakesThem) {
  TestHTTPServer server;
  server.on("/private", TestHTTPReply::text("welcome"));
  // Both runs set user, password and the Basic scheme up front, and each run's Authorization
  // header is checked; the route only answers with text, so the credentials go out without any
  // challenge.
  for (int i = 0; i < 2; ++i) {
    auto delegate = std::make_shared<RecordingDelegate>();
    auto request = HXHTTPRequest::requestWithURL(url(server.url("/private")));
    request->setDelegate(delegate);
    request->setUsername("ann");
    request->setPassword("secret");
    request->setAuthenticationScheme("Basic");
    request->startAsynchronous();
    ASSERT_TRUE(runMainLoopUntil([&] { return delegate->done(); }));
    EXPECT_EQ(server.lastRequest().header("Authorization"), "Basic YW5uOnNlY3JldA==");
  }
  auto store = HXHTTPRequest::sessionCredentialsStore();
  // Two accepted runs leave a single entry, keyed by the request URL and holding the scheme, user
  // and password as sent.
  ASSERT_EQ(store->count(), 1u);
  auto entry = store->objectAtIndex(0);
  EXPECT_EQ(entry["URL"].object<NSURL>()->absoluteString(), server.url("/private"));
  EXPECT_EQ(entry["AuthenticationScheme"].string(), "Basic");
  EXPECT_EQ(entry["Credentials"][kCFHTTPAuthenticationUsername].string(), "ann");
  EXPECT_EQ(entry["Credentials"][kCFHTTPAuthenticationPassword].string(), "secret");
}

TEST_F(HXSessionStores, SavedCredentialsLiveInTheSharedStorageByProtectionSpace) {
  auto ann =
      NSURLCredential::credentialWithUser("ann", "secret", NSURLCredentialPersistence::Permanent);
  // The credential is saved under host, port, protocol and realm; a lookup that differs in
  // protocol or realm alone finds nothing.
  HXHTTPRequest::saveCredentialsForHost(ann, "a.m.r", 443, "https", "zept");
  EXPECT_EQ(HXHTTPRequest::savedCredentialsForHost("a.m.r", 443, "https", "zept"), ann);
  EXPECT_FALSE(HXHTTPRequest::savedCredentialsForHost("a.m.r", 443, "http", "zept"));
  EXPECT_FALSE(HXHTTPRequest::savedCredentialsForHost("a.m.r", 443, "https", "other"));
  // A proxy space is another space, whatever protocol is asked for.
  EXPECT_FALSE(HXHTTPRequest::savedCredentialsForProxy("a.m.r", 443, "https", "zept"));
  auto proxy =
      NSURLCredential::credentialWithUser("p", "pw", NSURLCredentialPersistence::Permanent);
  // Saved with an empty realm, the proxy credential is found whatever protocol string the lookup
  // passes.
  HXHTTPRequest::saveCredentialsForProxy(proxy, "proxy.a.m.r", 8080, "");
  EXPECT_EQ(HXHTTPRequest::savedCredentialsForProxy("proxy.a.m.r", 8080, "anything", ""), proxy);

  // Removal takes the same keys as saving; removing what is already gone does nothing.
  HXHTTPRequest::removeCredentialsForHost("a.m.r", 443, "https", "zept");
  EXPECT_FALSE(HXHTTPRequest::savedCredentialsForHost("a.m.r", 443, "https", "zept"));
  HXHTTPRequest::removeCredentialsForProxy("proxy.a.m.r", 8080, "");
  EXPECT_FALSE(HXHTTPRequest::savedCredentialsForProxy("proxy.a.m.r", 8080, "", ""));
  // Nothing to remove: nothing happens.
  HXHTTPRequest::removeCredentialsForHost("a.m.r", 443, "https", "zept");
}

TEST_F(HXSessionStores, SessionCookiesAreReplacedByDomainPathAndNameAndCanBeForgotten) {
  auto& storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
  auto a = cookie("session", "1", "/");
  auto b = cookie("session", "2", "/");
  auto c = cookie("session", "3", "/shop");
  // Each cookie goes into both the shared storage and the session list, in the order a, b, c.
  for (auto& k : {a, b, c}) {
    storage.setCookie(k);
    HXHTTPRequest::addSessionCookie(k);
  }
  auto list = HXHTTPRequest::sessionCookies();
  // a and b share domain, path and name, so b takes a's place in the list and in the storage; c
  // differs by path and stays.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], b);
  EXPECT_EQ(list[1], c);
  ASSERT_EQ(storage.cookies().size(), 2u);

  // Setting the session cookies to nullopt empties the list and also deletes those cookies from
  // the shared storage.
  HXHTTPRequest::setSessionCookies(std::nullopt);
  EXPECT_TRUE(storage.cookies().empty());
  EXPECT_TRUE(HXHTTPRequest::sessionCookies().empty());
}

TEST_F(HXSessionStores, ClearingTheSessionForgetsServerCredentialsCookiesAndSessionResponses) {
  auto cache = std::make_shared<RecordingCache>();
  HXHTTPRequest::setDefaultCache(cache);
  HXHTTPRequest::storeAuthenticationCredentialsInSessionStore(
      serverEntry("https://a.m.r/x", credentials("ann", "secret")));
  auto proxyEntry = makeDictionary({{"Credentials", Value(credentials("p", "pw"))},
                                    {"Host", Value("proxy.a.m.r")},
                                    {"Port", Value(8080)}});
  HXHTTPRequest::storeProxyAuthenticationCredentialsInSessionStore(proxyEntry);
  auto k = cookie("session", "1", "/");
  NSHTTPCookieStorage::sharedHTTPCookieStorage().setCookie(k);
  HXHTTPRequest::addSessionCookie(k);

  // Clearing the session empties the server credential store, the session cookie list and the
  // shared cookie storage, and asks the cache to clear storage policy 0 once, while the proxy
  // credential store keeps its entry.
  HXHTTPRequest::clearSession();
  EXPECT_EQ(HXHTTPRequest::sessionCredentialsStore()->count(), 0u);
  EXPECT_EQ(HXHTTPRequest::sessionProxyCredentialsStore()->count(), 1u);
  EXPECT_TRUE(HXHTTPRequest::sessionCookies().empty());
  EXPECT_TRUE(NSHTTPCookieStorage::sharedHTTPCookieStorage().cookies().empty());
  EXPECT_EQ(cache->clearedPolicies, (std::vector<int>{0}));
  // The default cache is set back to none once the checks are done.
  HXHTTPRequest::setDefaultCache(nullptr);
}
