// Challenges read from responses, and credentials applied to requests with them.
#include <gtest/gtest.h>

#include "CFNetwork/CFHTTPAuthentication.h"
#include "CFNetwork/CFHTTPMessage.h"
#include "support/Md5Hex.h"

using testsupport::md5Hex;

namespace {

std::shared_ptr<CFHTTPMessage> response(int status, std::vector<std::string> challenges,
                                        std::string_view field = "WWW-Authenticate") {
  auto m = CFHTTPMessage::createEmptyResponse();
  m->setStatusLine("HTTP/1.1 " + std::to_string(status) + " X");
  for (auto& c : challenges) m->appendHeaderLine(field, c);
  m->setHeaderComplete();
  return m;
}

ValueDictionary credentials(const std::string& user, const std::string& password) {
  return makeDictionary({{std::string(kCFHTTPAuthenticationUsername), Value(user)},
                         {std::string(kCFHTTPAuthenticationPassword), Value(password)}});
}

}  // namespace

TEST(CFHTTPAuthentication, ChallengesAreReadWithTheirParameters) {
  auto cs = CFHTTPAuthentication::parseChallenges(
      "Newauth realm=\"apps\", type=1, title=\"Login to \\\"apps\\\"\", Basic realm=\"simple\","
      " Bearer abc123==");
  ASSERT_EQ(cs.size(), 3u);
  EXPECT_EQ(cs[0].scheme, "Newauth");
  EXPECT_EQ(cs[0].param("realm"), "apps");
  EXPECT_EQ(cs[0].param("TYPE"), "1");
  EXPECT_EQ(cs[0].param("title"), "Login to \"apps\"");
  EXPECT_EQ(cs[1].scheme, "Basic");
  EXPECT_EQ(cs[1].param("realm"), "simple");
  EXPECT_EQ(cs[2].scheme, "Bearer");
  EXPECT_EQ(cs[2].param(""), "abc123==");
  EXPECT_TRUE(CFHTTPAuthentication::parseChallenges("").empty());
  EXPECT_EQ(CFHTTPAuthentication::parseChallenges("NTLM")[0].scheme, "NTLM");
  // A token68 needs no padding.
  auto unpadded = CFHTTPAuthentication::parseChallenges("NTLM TlRMTVNTUAACAAAA, Basic realm=r");
  ASSERT_EQ(unpadded.size(), 2u);
  EXPECT_EQ(unpadded[0].param(""), "TlRMTVNTUAACAAAA");
  EXPECT_EQ(unpadded[1].param("realm"), "r");
}

TEST(CFHTTPAuthentication, TheSchemeThatCanBeAnsweredIsChosenAndOthersAreNotValid) {
  struct Case {
    int status;
    std::vector<std::string> challenges;
    std::string method;
    bool valid;
    bool proxy;
  };
  const std::vector<Case> cases = {
      {401, {"NTLM", "Basic realm=\"a\""}, "Basic", true, false},
      {401, {"Basic realm=\"a\", Digest realm=\"b\", nonce=\"n\""}, "Digest", true, false},
      {407, {"NTLM"}, "NTLM", true, true},
      {401, {"Negotiate"}, "Negotiate", false, false},
      {401, {"Digest realm=\"b\", nonce=\"n\", algorithm=SHA-512"}, "Digest", false, false},
      {401, {"Digest realm=\"b\", nonce=\"n\", qop=\"auth-int\""}, "Digest", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.challenges[0]);
    auto a = CFHTTPAuthentication::createFromResponse(
        *response(c.status, c.challenges, c.proxy ? "Proxy-Authenticate" : "WWW-Authenticate"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->copyMethod(), c.method);
    long error = 0;
    EXPECT_EQ(a->isValid(&error), c.valid);
    if (!c.valid) {
      EXPECT_EQ(error, kCFStreamErrorHTTPAuthenticationTypeUnsupported);
    }
    EXPECT_EQ(a->isProxy(), c.proxy);
  }
  EXPECT_FALSE(CFHTTPAuthentication::createFromResponse(*response(401, {})));
  EXPECT_FALSE(CFHTTPAuthentication::createFromResponse(*response(200, {"Basic realm=\"a\""})));
  auto ntlm = CFHTTPAuthentication::createFromResponse(*response(401, {"NTLM"}));
  EXPECT_TRUE(ntlm->requiresAccountDomain());
  EXPECT_FALSE(ntlm->copyRealm());
}

TEST(CFHTTPAuthentication, BasicAndDigestHeadersAreComputed) {
  auto request =
      CFHTTPMessage::createRequest("GET", "http://h.test/dir/index.html?x=1", "HTTP/1.1");
  auto basic =
      CFHTTPAuthentication::createFromResponse(*response(401, {"Basic realm=\"WallyWorld\""}));
  ASSERT_TRUE(CFHTTPMessageApplyCredentialDictionary(*request, basic,
                                                     credentials("Aladdin", "open sesame")));
  EXPECT_EQ(request->headerFieldValue("Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");

  auto digest = CFHTTPAuthentication::createFromResponse(
      *response(401, {"Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
                      "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                      "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""}));
  for (const char* nc : {"00000001", "00000002"}) {
    ASSERT_TRUE(CFHTTPMessageApplyCredentialDictionary(*request, digest,
                                                       credentials("Mufasa", "Circle Of Life")));
    auto header = request->headerFieldValue("Authorization").value_or("");
    auto sent = CFHTTPAuthentication::parseChallenges(header);
    ASSERT_EQ(sent.size(), 1u) << header;
    auto p = [&](const char* n) { return sent[0].param(n).value_or("?"); };
    EXPECT_EQ(p("uri"), "/dir/index.html?x=1");
    EXPECT_EQ(p("nc"), nc);
    EXPECT_EQ(p("opaque"), "5ccc069c403ebaf9f0171e9517f40e41");
    std::string ha1 = md5Hex("Mufasa:testrealm@host.com:Circle Of Life");
    std::string ha2 = md5Hex("GET:/dir/index.html?x=1");
    EXPECT_EQ(p("response"), md5Hex(ha1 + ":dcd98b7102dd2f0e8b11d0f600bfb0c093:" + nc + ":" +
                                    p("cnonce") + ":auth:" + ha2));
  }
}

TEST(CFHTTPAuthentication, ARefusalInvalidatesButAStaleNonceIsRenewedOnce) {
  auto request = CFHTTPMessage::createRequest("GET", "http://h.test/", "HTTP/1.1");
  auto basic = CFHTTPAuthentication::createFromResponse(*response(401, {"Basic realm=\"r\""}));
  basic->responseReceived(*response(200, {}));
  EXPECT_TRUE(basic->isValid());
  basic->responseReceived(*response(401, {"Basic realm=\"r\""}));
  long error = 0;
  EXPECT_FALSE(basic->isValid(&error));
  EXPECT_EQ(error, kCFStreamErrorHTTPAuthenticationBadPassword);
  EXPECT_FALSE(CFHTTPMessageApplyCredentialDictionary(*request, basic, credentials("a", "b")));

  auto stale = [](const char* nonce) {
    return response(401, {std::string("Digest realm=\"r\", nonce=\"") + nonce + "\", stale=true"});
  };
  auto digest =
      CFHTTPAuthentication::createFromResponse(*response(401, {"Digest realm=\"r\", nonce=\"1\""}));
  digest->responseReceived(*stale("2"));
  EXPECT_TRUE(digest->isValid());
  ASSERT_TRUE(CFHTTPMessageApplyCredentialDictionary(*request, digest, credentials("a", "b")));
  EXPECT_NE(request->headerFieldValue("Authorization")->find("nonce=\"2\""), std::string::npos);
  digest->responseReceived(*stale("3"));  // stale again without a success between
  EXPECT_FALSE(digest->isValid());

  auto renewed =
      CFHTTPAuthentication::createFromResponse(*response(401, {"Digest realm=\"r\", nonce=\"1\""}));
  renewed->responseReceived(*stale("2"));
  renewed->responseReceived(*response(200, {}));
  renewed->responseReceived(*stale("3"));
  EXPECT_TRUE(renewed->isValid());
}
