#include <gtest/gtest.h>

#include <map>
#include <string>

#include "CFNetwork/NSHTTPCookie.h"
#include "Foundation/Clock.h"
#include "Foundation/NSURL.h"
#include "Foundation/ProcessState.h"

namespace {
std::vector<std::shared_ptr<NSHTTPCookie>> parseCookies(const std::string& setCookie,
                                                        const std::string& url) {
  return NSHTTPCookie::cookiesWithResponseHeaderFields({{"Set-Cookie", setCookie}},
                                                       *NSURL::URLWithString(url));
}
}  // namespace

TEST(NSHTTPCookie, AttributesDecideDomainPathAndLifetime) {
  auto a = parseCookies("a=1", "http://www.a.m.r/news/item.html");
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]->domain(), "www.a.m.r");
  EXPECT_EQ(a[0]->path(), "/news");
  EXPECT_TRUE(a[0]->isSessionOnly());

  auto b = parseCookies("b=2; Domain=.a.m.r; Path=/; Secure; HttpOnly; Max-Age=60",
                        "https://www.a.m.r/x");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0]->domain(), ".a.m.r");
  EXPECT_TRUE(b[0]->isSecure());
  EXPECT_TRUE(b[0]->isHTTPOnly());
  EXPECT_NEAR(b[0]->expiresDate().value_or(0), ClockNow() + 60, 2);
  EXPECT_TRUE(b[0]->matchesURL(*NSURL::URLWithString("https://img.a.m.r/p")));
  EXPECT_FALSE(b[0]->matchesURL(*NSURL::URLWithString("http://img.a.m.r/p")));

  // A domain the URL does not belong to is refused.
  EXPECT_TRUE(parseCookies("c=3; Domain=other.r", "http://www.a.m.r/").empty());
  // Several cookies in one field, one with a date holding a comma.
  auto two = parseCookies("d=4; Expires=Wed, 09 Jun 2100 10:18:14 GMT, e=5", "http://a.m.r/");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0]->expiresDate().value_or(0), 4116219494.0);
  EXPECT_EQ(two[1]->name(), "e");
}

TEST(NSHTTPCookie, TheStoreReplacesByNameDomainAndPathAndMatchesPaths) {
  auto& store = NSHTTPCookieStorage::sharedHTTPCookieStorage();
  store.deleteAllCookies();
  auto url = NSURL::URLWithString("http://a.m.r/app/page");
  store.setCookies(parseCookies("s=1; Path=/app", "http://a.m.r/"), url.get(), nullptr);
  store.setCookies(parseCookies("s=2; Path=/app", "http://a.m.r/"), url.get(), nullptr);
  store.setCookies(parseCookies("s=3; Path=/", "http://a.m.r/"), url.get(), nullptr);
  auto sent = store.cookiesForURL(*url);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]->value(), "2");  // the longer path first
  EXPECT_EQ(sent[1]->value(), "3");
  EXPECT_EQ(store.cookiesForURL(*NSURL::URLWithString("http://a.m.r/application")).size(), 1u);
  // An expired cookie deletes its namesake.
  store.setCookies(parseCookies("s=gone; Path=/app; Max-Age=0", "http://a.m.r/"), url.get(),
                   nullptr);
  EXPECT_EQ(store.cookiesForURL(*url).size(), 1u);
}

// A cookie goes back out in a "Cookie" field: one whose name or value holds a control character
// (a carriage return from a bare CR in the reply, a NUL, DEL) would make every later request
// to its host fail to build, so it is refused; tabs are text.
TEST(NSHTTPCookie, ControlCharactersRefuseTheCookie) {
  const std::string url = "http://a.m.r/";
  const std::string refused[] = {"a=b\rc",  "a=b\nc", std::string("a=b\0c", 5), "a=b\x01",
                                 "a\x7f=b", "a\rb=c", "a=b\x1f; Path=/"};
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(parseCookies(text, url).empty());
  }
  auto tab = parseCookies("a=b\tc", url);
  ASSERT_EQ(tab.size(), 1u);
  EXPECT_EQ(tab[0]->value(), "b\tc");
  // The other cookies of the field stay.
  auto two = parseCookies("a=b\x01, c=d", url);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0]->name(), "c");
}

// A cookie with an expiry date outlives the process, as the platform keeps it in the app's
// Library; a session cookie ends with it, and one deleted or expired is not back.
TEST(NSHTTPCookie, CookiesWithAnExpiryOutliveTheProcessAndSessionCookiesDoNot) {
  auto& store = NSHTTPCookieStorage::sharedHTTPCookieStorage();
  store.deleteAllCookies();
  auto url = NSURL::URLWithString("https://a.m.r/oauth2/authorize");
  store.setCookies(parseCookies("kept=1; Path=/oauth2; Max-Age=3600; Secure; HttpOnly",
                                "https://a.m.r/oauth2/authorize"),
                   url.get(), nullptr);
  store.setCookies(parseCookies("session=2; Path=/", "https://a.m.r/"), url.get(), nullptr);
  store.setCookies(parseCookies("gone=3; Path=/; Max-Age=3600", "https://a.m.r/"), url.get(),
                   nullptr);
  store.setCookies(parseCookies("brief=4; Path=/; Max-Age=10", "https://a.m.r/"), url.get(),
                   nullptr);
  for (auto& c : store.cookies())
    if (c->name() == "gone") store.deleteCookie(c);
  ASSERT_EQ(store.cookiesForURL(*url).size(), 3u);

  // The process ends; a new one finds the kept cookie as it was set, and the brief one while it
  // lasts.
  ProcessState::restart();
  std::map<std::string, std::shared_ptr<NSHTTPCookie>> found;
  for (auto& c : store.cookies()) found[c->name()] = c;
  ASSERT_EQ(found.size(), 2u);
  ASSERT_TRUE(found.count("kept") && found.count("brief"));
  const auto& kept = *found["kept"];
  EXPECT_EQ(kept.value(), "1");
  EXPECT_EQ(kept.domain(), "a.m.r");
  EXPECT_EQ(kept.path(), "/oauth2");
  EXPECT_TRUE(kept.isSecure());
  EXPECT_TRUE(kept.isHTTPOnly());
  EXPECT_NEAR(kept.expiresDate().value_or(0), ClockNow() + 3600, 2);
  EXPECT_EQ(store.cookiesForURL(*url).size(), 2u);
  // Secure: over https only.
  EXPECT_EQ(store.cookiesForURL(*NSURL::URLWithString("http://a.m.r/oauth2/authorize")).size(), 1u);

  // Deleted, none comes back.
  store.deleteAllCookies();
  ProcessState::restart();
  EXPECT_TRUE(store.cookies().empty());
}
