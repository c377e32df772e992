// The platform's TLS port: under load every request on every connection it accepts is
// answered, with idle connections open beside the busy ones; TLS 1.2 is offered with AEAD
// suites alone, in the server's order.
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RawConnections.h"
#include "server/PlatformServer.h"
#include "support/TestHTTPServer.h"

namespace zept::server::testing {
namespace {

// A TLS client that keeps one connection and sends its GETs on it one after another, reading
// each reply whole (by its Content-Length).  A request whose connection closes before its
// reply has come is lost; the next goes on a new connection.
class KeptTLSClient {
 public:
  KeptTLSClient(int port, SSL_CTX* ctx) : port_(port), ctx_(ctx) {}
  ~KeptTLSClient() { close(); }

  // The reply's status, or 0 when none came.
  int get(const std::string& target) {
    if (!ssl_ && !connect()) return 0;
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: api.ziza.example\r\n\r\n";
    if (SSL_write(ssl_, request.data(), int(request.size())) != int(request.size())) {
      close();
      return 0;
    }
    Reply reply = readReply(
        [this](char* into, size_t most) { return ssize_t(SSL_read(ssl_, into, int(most))); });
    if (reply.status == 0 || reply.closes) close();
    return reply.status;
  }
  int connections() const { return connections_; }

 private:
  bool connect() {
    fd_ = connectLoopback(port_);
    if (fd_ < 0) return false;
    ++connections_;
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    SSL_set_tlsext_host_name(ssl_, "api.ziza.example");
    if (SSL_connect(ssl_) == 1) return true;
    close();
    return false;
  }
  void close() {
    if (ssl_) SSL_free(ssl_);
    ssl_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int port_;
  SSL_CTX* ctx_;
  int fd_ = -1;
  SSL* ssl_ = nullptr;
  int connections_ = 0;
};

class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto files =
        testsupport::TestCertificateAuthority::issueServerCertificate({"api.ziza.example"});
    PlatformServer::Options options;  // its 16 threads, fewer than the clients below
    options.certificateFile = files.certificatePath;
    options.keyFile = files.keyPath;
    server = std::make_unique<PlatformServer>(options);
    port = server->start();
  }

  // The suite a client of at most `version` that offers `ciphers` (TLS 1.2 and below) agrees
  // on; empty when the handshake fails.
  std::string agreedSuite(int version, const char* ciphers) {
    SSL_CTX* ctx = testClientContext();
    SSL_CTX_set_max_proto_version(ctx, version);
    std::string agreed;
    int fd = connectLoopback(port);
    if (SSL_CTX_set_cipher_list(ctx, ciphers) == 1 && fd >= 0) {
      SSL* ssl = SSL_new(ctx);
      SSL_set_fd(ssl, fd);
      SSL_set_tlsext_host_name(ssl, "api.ziza.example");
      if (SSL_connect(ssl) == 1) agreed = SSL_get_cipher_name(ssl);
      SSL_free(ssl);
    }
    if (fd >= 0) ::close(fd);
    SSL_CTX_free(ctx);
    return agreed;
  }

  std::unique_ptr<PlatformServer> server;
  int port = 0;
};

TEST_F(TransportTest, TLS12OffersAEADSuitesAloneInTheServersOrderAndTLS13AsBefore) {
  for (const char* cbc :
       {"ECDHE-ECDSA-AES128-SHA", "ECDHE-ECDSA-AES256-SHA", "ECDHE-ECDSA-AES128-SHA256",
        "ECDHE-ECDSA-AES256-SHA384", "AES128-SHA", "AES256-SHA", "AES128-SHA256", "AES256-SHA256"})
    EXPECT_EQ("", agreedSuite(TLS1_2_VERSION, cbc)) << cbc;
  // The server chooses, whatever the client prefers.
  EXPECT_EQ("ECDHE-ECDSA-AES128-GCM-SHA256",
            agreedSuite(TLS1_2_VERSION,
                        "ECDHE-ECDSA-AES128-SHA:ECDHE-ECDSA-AES256-GCM-SHA384:"
                        "ECDHE-ECDSA-AES128-GCM-SHA256"));
  EXPECT_EQ("ECDHE-ECDSA-CHACHA20-POLY1305",
            agreedSuite(TLS1_2_VERSION, "ECDHE-ECDSA-CHACHA20-POLY1305"));
  EXPECT_EQ("", agreedSuite(TLS1_1_VERSION, "DEFAULT:@SECLEVEL=0"));
  EXPECT_EQ(0u, agreedSuite(TLS1_3_VERSION, "DEFAULT").rfind("TLS_", 0));
}

TEST_F(TransportTest, FiftyTLSClientsOfAHundredRequestsEachAreAllAnsweredBesideIdleOnes) {
  // Connections that never send a byte, open through the whole run.
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    idle.push_back(connectLoopback(port));
    ASSERT_GE(idle.back(), 0) << i;
  }
  SSL_CTX* ctx = testClientContext();
  constexpr int kClients = 50, kRequests = 100;
  std::atomic<int> answered{0}, lost{0}, connections{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&] {
      KeptTLSClient client(port, ctx);
      for (int i = 0; i < kRequests; ++i) {
        int status = client.get(
            "/oauth2/authorize?client_id=2718093456&response_type=code"
            "&redirect_uri=http%3A%2F%2Fwww.zept.example%2Fcallback.aspx&display=mobile");
        ++(status == 200 ? answered : lost);
      }
      connections += client.connections();
    });
  }
  for (auto& t : clients) t.join();
  SSL_CTX_free(ctx);
  for (int fd : idle) ::close(fd);
  EXPECT_EQ(0, lost.load());
  EXPECT_EQ(kClients * kRequests, answered.load());
  // Each client's hundred requests went on its one connection.
  EXPECT_EQ(kClients, connections.load());
}

}  // namespace
}  // namespace zept::server::testing
