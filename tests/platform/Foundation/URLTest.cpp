#include <gtest/gtest.h>

#include "Foundation/NSHTTPURLResponse.h"
#include "Foundation/NSURL.h"

TEST(URL, ParsesEveryPart) {
  auto url = NSURL::URLWithString("http://us%20er:p%40ss@Example.com:8080/a/b%20c/?q=1&r=%20#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "http");
  EXPECT_EQ(url->user(), "us er");
  EXPECT_EQ(url->password(), "p@ss");
  EXPECT_EQ(url->host(), "Example.com");
  EXPECT_EQ(url->port(), 8080);
  EXPECT_EQ(url->path(), "/a/b c");
  EXPECT_EQ(url->query(), "q=1&r=%20");
  EXPECT_EQ(url->fragment(), "frag");
  EXPECT_EQ(url->absoluteString(),
            "http://us%20er:p%40ss@Example.com:8080/a/b%20c/?q=1&r=%20#frag");
}

TEST(URL, AbsentPartsDifferFromEmptyOnes) {
  struct Case {
    const char* text;
    std::optional<std::string> host;
    std::optional<int> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
  };
  const Case cases[] = {
      {"http://a.m.r", "a.m.r", std::nullopt, "", std::nullopt, std::nullopt},
      {"http://a.m.r/", "a.m.r", std::nullopt, "/", std::nullopt, std::nullopt},
      {"http://a.m.r/x/", "a.m.r", std::nullopt, "/x", std::nullopt, std::nullopt},
      {"http://a:/x", "a", std::nullopt, "/x", std::nullopt, std::nullopt},
      {"http://a:0/x", "a", 0, "/x", std::nullopt, std::nullopt},
      {"https://a:8030/x?", "a", 8030, "/x", "", std::nullopt},
      {"http://a/x#", "a", std::nullopt, "/x", std::nullopt, ""},
      {"http://[::1]:8030/p", "::1", 8030, "/p", std::nullopt, std::nullopt},
      {"file:///tmp/x", std::nullopt, std::nullopt, "/tmp/x", std::nullopt, std::nullopt},
      {"/only/path?k=v", std::nullopt, std::nullopt, "/only/path", "k=v", std::nullopt},
  };
  for (const Case& c : cases) {
    auto url = NSURL::URLWithString(c.text);
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->host(), c.host) << c.text;
    EXPECT_EQ(url->port(), c.port) << c.text;
    EXPECT_EQ(url->path(), c.path) << c.text;
    EXPECT_EQ(url->query(), c.query) << c.text;
    EXPECT_EQ(url->fragment(), c.fragment) << c.text;
  }
  EXPECT_EQ(NSURL::URLWithString("/p")->scheme(), std::nullopt);
  EXPECT_EQ(NSURL::URLWithString("http://u@h/")->password(), std::nullopt);
  EXPECT_EQ(NSURL::URLWithString("http://h/")->user(), std::nullopt);
}

TEST(URL, IllegalTextGivesNoURL) {
  const char* bad[] = {
      "http://a/b c",  "http://a/\"q\"", "http://a/\u4e2d", "http://a/%zz",   "http://a/%4",
      "http://a/#x#y", "http://a/[x]",   "http://a/?q=[1]", "http://a:port/", "http://a:99999/",
      "http://a/<b>",  "http://a/{x}",   "http://a/x|y",    "http://a/\\",    "http://u[x]@h/",
      "http://[::1/",  "http://a]b/",
  };
  for (const char* text : bad) EXPECT_FALSE(NSURL::URLWithString(text)) << text;
  EXPECT_TRUE(NSURL::URLWithString("http://a/b%20c?x=%E4%B8%AD&y=!$'()*+,;=:@~"));
}

// RFC 3986 section 5.4.
TEST(URL, ResolvesReferencesByRFC3986) {
  auto base = NSURL::URLWithString("http://a/b/c/d;p?q");
  ASSERT_TRUE(base);
  struct Case {
    const char* reference;
    const char* expected;
  };
  const Case cases[] = {
      // Normal examples.
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      // Abnormal examples.
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http:g"},
  };
  for (const Case& c : cases) {
    auto url = NSURL::URLWithString(c.reference, base);
    ASSERT_TRUE(url) << c.reference;
    EXPECT_EQ(url->absoluteString(), c.expected) << c.reference;
    EXPECT_EQ(url->relativeString(), c.reference);
  }
}

TEST(URL, ADotSegmentNeverTurnsAPathIntoAHost) {
  auto base = NSURL::URLWithString("http://127.0.0.1:47000/page");
  const struct {
    const char* reference;
    const char* expected;
  } cases[] = {
      {"http:a/..//127.0.0.1:47311/x", "http:/.//127.0.0.1:47311/x"},
      {"http:/..//127.0.0.1:47311/x", "http:/.//127.0.0.1:47311/x"},
      {"http:/.//h/x?q", "http:/.//h/x?q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    auto url = NSURL::URLWithString(c.reference, base);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), c.expected);
    EXPECT_EQ(url->host(), std::nullopt);
    // Read back from its text, the URL still has no host.
    EXPECT_EQ(url->absoluteURL()->host(), std::nullopt);
    EXPECT_EQ(url->absoluteURL()->absoluteString(), c.expected);
  }
}

TEST(URL, RelativeURLAnswersForTheResolvedURL) {
  auto base = NSURL::URLWithString("http://h.m.r:8080/old/path.aspx?x=1");
  auto moved = NSURL::URLWithString("/new/place?y=2", base);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->baseURL(), base);
  EXPECT_EQ(moved->host(), "h.m.r");
  EXPECT_EQ(moved->port(), 8080);
  EXPECT_EQ(moved->path(), "/new/place");
  EXPECT_EQ(moved->query(), "y=2");
  EXPECT_EQ(moved->absoluteURL()->absoluteString(), "http://h.m.r:8080/new/place?y=2");
  EXPECT_EQ(moved->description(), "http://h.m.r:8080/new/place?y=2");
  EXPECT_EQ(NSURL::URLWithString("https://other/x", base)->absoluteString(), "https://other/x");
  EXPECT_FALSE(NSURL::URLWithString("/a b", base));
  // Without a base the text stays exactly as given.
  EXPECT_EQ(NSURL::URLWithString("http://a/b/../c")->absoluteString(), "http://a/b/../c");
}

TEST(HTTPURLResponse, StatusTexts) {
  struct Case {
    long code;
    const char* text;
  };
  const Case cases[] = {
      {200, "no error"},
      {302, "found"},
      {304, "not modified"},
      {400, "bad request"},
      {401, "unauthorized"},
      {403, "forbidden"},
      {404, "not found"},
      {408, "request timed out"},
      {500, "internal server error"},
      {502, "bad gateway"},
      {503, "service unavailable"},
      {504, "gateway timed out"},
      {418, "client error"},
      {299, "success"},
      {40302, "server error"},
      {0, "server error"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NSHTTPURLResponse::localizedStringForStatusCode(c.code), c.text) << c.code;
}
