// NTLM end to end on loopback: a server (401) and a forward proxy (407) that challenge on the
// connection the negotiate message came on and check the answer against the password they know;
// the domain as the engine finds it, a post's handshake on a connection of its own, and the two
// tries after which a refused answer fails.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "CommonCrypto/CCBase64.h"
#include "EngineTestSupport.h"
#include "Foundation/NSString.h"
#include "net/http/HXHTTPRequest.h"
#include "support/NTLMPeer.h"
#include "support/TestHTTPServer.h"

using enginetest::bodyOr;
using enginetest::Exchange;
using testsupport::NTLMPeer;
using testsupport::TestRawHTTPServer;

namespace {

// A gate that takes one account of one domain, as a server or as a forward proxy.
class NTLMGate {
 public:
  // What the gate received, request by request.
  struct Seen {
    size_t connection = 0;
    int type = 0;  // the NTLM message's type; 0 without one
    bool proved = false;
    std::string method, body;
  };

  NTLMGate(bool proxy, std::string user, std::string password, std::string domain)
      : proxy_(proxy),
        user_(std::move(user)),
        password_(std::move(password)),
        domain_(std::move(domain)),
        server_([this](const std::string& raw, size_t connection) {
          return answer(raw, connection);
        }) {}

  int port() const { return server_.port(); }
  size_t connectionCount() const { return server_.connectionCount(); }
  std::string url(std::string_view path) const { return server_.url(path); }
  std::vector<Seen> seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  TestRawHTTPServer::RawReply answer(const std::string& raw, size_t connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    Seen s;
    s.connection = connection;
    s.method = raw.substr(0, raw.find(' '));
    size_t head = raw.find("\r\n\r\n");
    if (head != std::string::npos) s.body = raw.substr(head + 4);
    std::string message =
        NTLMPeer::token(header(raw, proxy_ ? "Proxy-Authorization" : "Authorization")).value_or("");
    s.type = NTLMPeer::messageType(message);
    std::string challenge = "NTLM";
    if (s.type == 1) {
      // A challenge of this connection's own.
      std::array<uint8_t, 8> server = {
          uint8_t(connection), 0x5a, 0x17, 0x42, 0x99, 0x03, 0xc4, 0x6e};
      challenges_[connection] = server;
      challenge += " " + CCBase64Encode(NTLMPeer::challengeMessage(server));
    } else if (s.type == 3) {
      auto found = challenges_.find(connection);
      auto sent = NTLMPeer::readAuthenticateMessage(message);
      s.proved = found != challenges_.end() && sent &&
                 NTLMPeer::proves(*sent, found->second, password_, user_, domain_);
      if (found != challenges_.end()) challenges_.erase(found);  // a challenge answers once
    }
    seen_.push_back(s);
    if (s.proved) return reply(200, "", proxy_ ? "via proxy" : "welcome");
    return reply(proxy_ ? 407 : 401,
                 (proxy_ ? "Proxy-Authenticate: " : "WWW-Authenticate: ") + challenge + "\r\n",
                 "who are you?");
  }

  static TestRawHTTPServer::RawReply reply(int status, const std::string& headers,
                                           const std::string& body) {
    TestRawHTTPServer::RawReply r;
    r.bytes = "HTTP/1.1 " + std::to_string(status) + " X\r\n" + headers +
              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    r.closeAfter = false;  // the handshake needs the connection kept
    return r;
  }

  // The value of a header field of a raw request (case-insensitive name); empty when absent.
  static std::string header(const std::string& raw, std::string_view name) {
    for (size_t at = raw.find("\r\n"); at != std::string::npos && at + 2 < raw.size();) {
      size_t end = raw.find("\r\n", at + 2);
      std::string line = raw.substr(at + 2, end - at - 2);
      size_t colon = line.find(':');
      if (colon != std::string::npos && equalsIgnoringASCIICase(line.substr(0, colon), name))
        return std::string(trimmedASCII(line.substr(colon + 1)));
      at = end;
    }
    return {};
  }

  const bool proxy_;
  const std::string user_, password_, domain_;
  mutable std::mutex mutex_;
  std::map<size_t, std::array<uint8_t, 8>> challenges_;
  std::vector<Seen> seen_;
  TestRawHTTPServer server_;  // last: it calls answer() until it stops
};

std::string withUserInfo(const std::string& url, const std::string& userInfo) {
  return "http://" + userInfo + "@" + url.substr(7);
}

// A request for ann of CORP through the gate: to it as a server (the credentials in the URL), or
// through it as a proxy (the request's proxy credentials) to a host it never reaches.
Exchange throughGate(const NTLMGate& gate, bool proxied, const std::string& path,
                     const std::string& password) {
  Exchange e(proxied ? "http://127.0.0.1:9" + path
                     : withUserInfo(gate.url(path), "CORP%5Cann:" + password));
  if (proxied) {
    e.request->setProxyHost("127.0.0.1");
    e.request->setProxyPort(gate.port());
    e.request->setProxyUsername("CORP\\ann");
    e.request->setProxyPassword(password);
  }
  return e;
}

}  // namespace

TEST(HXNTLM, AServerIsAnsweredOnOneConnectionWithTheDomainTheEngineFinds) {
  struct Case {
    const char* name;
    std::string userInfo;  // in the URL
    std::string domain;    // the request's own
  } cases[] = {
      {"a domain before a backslash", "CORP%5Cann:s3cret", ""},
      {"the request's domain", "ann:s3cret", "CORP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NTLMGate gate(false, "ann", "s3cret", "CORP");
    Exchange e(withUserInfo(gate.url("/intranet"), c.userInfo));
    e.request->setDomain(c.domain);
    e.run();
    ASSERT_TRUE(e.delegate->finished) << e.request->error()->localizedDescription();
    EXPECT_EQ(bodyOr(e.request->responseString()), "welcome");
    EXPECT_EQ(e.request->authenticationScheme(), "NTLM");
    auto seen = gate.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].type, 0);
    EXPECT_EQ(seen[1].type, 1);
    EXPECT_EQ(seen[2].type, 3);
    EXPECT_TRUE(seen[2].proved);
    EXPECT_EQ(seen[1].connection, seen[2].connection);
  }
}

TEST(HXNTLM, TheNextRequestOpensWithItsNegotiateMessage) {
  NTLMGate gate(false, "ann", "s3cret", "CORP");
  Exchange first(withUserInfo(gate.url("/intranet"), "CORP%5Cann:s3cret"));
  first.run();
  ASSERT_TRUE(first.delegate->finished);

  // The session keeps the credentials: no bare request, the handshake at once.
  Exchange second(gate.url("/intranet/next"));
  second.run();
  ASSERT_TRUE(second.delegate->finished) << second.request->error()->localizedDescription();
  EXPECT_EQ(bodyOr(second.request->responseString()), "welcome");
  auto seen = gate.seen();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[3].type, 1);
  EXPECT_EQ(seen[4].type, 3);
  EXPECT_TRUE(seen[4].proved);
}

TEST(HXNTLM, AProxyIsAnsweredWithTheProxyCredentials) {
  NTLMGate proxy(true, "gatekeeper", "open sesame", "EDGE");
  Exchange e("http://127.0.0.1:9/page");  // never reached: the proxy answers
  e.request->setProxyHost("127.0.0.1");
  e.request->setProxyPort(proxy.port());
  e.request->setProxyUsername("gatekeeper");
  e.request->setProxyPassword("open sesame");
  e.request->setProxyDomain("EDGE");
  e.run();
  ASSERT_TRUE(e.delegate->finished) << e.request->error()->localizedDescription();
  EXPECT_EQ(bodyOr(e.request->responseString()), "via proxy");
  EXPECT_EQ(e.request->proxyAuthenticationScheme(), "NTLM");
  auto seen = proxy.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].type, 1);
  EXPECT_TRUE(seen[2].proved);
  EXPECT_EQ(seen[1].connection, seen[2].connection);
}

// A post shares no connection with other requests, yet its handshake keeps one: the bare post,
// the negotiate message and the answer go on one connection of its own, each with the body (the
// peer refuses the first two without acting on what they carry), and none of it is left in the
// pool.  Nor does a post take the connection a get left there.  A server and a proxy alike.
TEST(HXNTLM, APostsHandshakeIsMadeOnOneConnectionOfItsOwn) {
  for (bool proxied : {false, true}) {
    SCOPED_TRACE(proxied ? "proxy" : "server");
    NTLMGate gate(proxied, "ann", "s3cret", "CORP");
    auto send = [&](bool post) {
      Exchange e = throughGate(gate, proxied, "/form", "s3cret");
      if (post) {
        e.request->setRequestMethod("POST");
        e.request->appendPostData("q=1");
        EXPECT_FALSE(e.request->shouldAttemptPersistentConnection());
      }
      e.run();
      EXPECT_TRUE(e.delegate->finished) << e.request->error()->localizedDescription();
      EXPECT_EQ(bodyOr(e.request->responseString()), proxied ? "via proxy" : "welcome");
      return e;
    };
    Exchange first = send(true);
    auto seen = gate.seen();
    ASSERT_EQ(seen.size(), 3u);
    const int types[] = {0, 1, 3};  // bare, negotiate, authenticate
    for (size_t i = 0; i < seen.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(seen[i].type, types[i]);
      EXPECT_EQ(seen[i].connection, 1u);
      EXPECT_EQ(seen[i].method, "POST");
      EXPECT_EQ(seen[i].body, "q=1");
    }
    EXPECT_TRUE(seen[2].proved);
    EXPECT_EQ(gate.connectionCount(), 1u);
    // Nothing of it is left for other requests to take.
    const int urlPort = first.request->url()->port().value_or(0);
    for (const auto& entry : HXHTTPRequest::persistentConnectionsPool())
      EXPECT_NE(entry->port, urlPort);

    // The session's credentials open the next two with their negotiate message: a get, whose
    // connection stays in the pool, then a post, which makes a handshake of its own anew.
    send(false);
    send(true);
    seen = gate.seen();
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[3].type, 1);
    EXPECT_EQ(seen[4].connection, 2u);
    EXPECT_EQ(seen[5].type, 1);
    EXPECT_EQ(seen[5].method, "POST");
    EXPECT_EQ(seen[5].connection, 3u);
    EXPECT_EQ(seen[6].connection, 3u);
    EXPECT_TRUE(seen[6].proved);
  }
}

// A refused answer is tried once more (a new handshake), then the request fails with code 3.
TEST(HXNTLM, AWrongPasswordFailsAfterTwoTries) {
  for (bool proxied : {false, true}) {
    SCOPED_TRACE(proxied ? "proxy" : "server");
    NTLMGate gate(proxied, "ann", "s3cret", "CORP");
    Exchange e = throughGate(gate, proxied, "/intranet", "wrong");
    e.run();
    ASSERT_TRUE(e.delegate->failed);
    EXPECT_EQ(e.request->error()->code(), 3);
    EXPECT_EQ(e.request->error()->localizedDescription(), "Authentication needed");
    std::vector<int> types;
    for (auto& s : gate.seen()) {
      types.push_back(s.type);
      EXPECT_FALSE(s.proved);
    }
    EXPECT_EQ(types, (std::vector<int>{0, 1, 3}));
  }
}
