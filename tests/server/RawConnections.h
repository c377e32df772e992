// Connections a test opens by hand to the servers on 127.0.0.1, below any HTTP client: for
// requests no client would send, and for counting what happens on one connection.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <string>

namespace zept::server::testing {

// A connected socket to 127.0.0.1:port, or -1; from another loopback address (such as
// "127.0.0.2") when one is given, as another client machine would come.
inline int connectLoopback(int port, const char* from = nullptr) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && from) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (::inet_pton(AF_INET, from, &local.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      ::close(fd);
      return -1;
    }
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// One reply read whole (by its Content-Length) through `readSome` (a read of at most that many
// bytes: how many came, 0 or less at the end): its status (0 when the connection ended first),
// whether it said "Connection: close", and its body.
struct Reply {
  int status = 0;
  bool closes = false;
  std::string body;
};
Reply readReply(const std::function<ssize_t(char*, size_t)>& readSome);

// A plain-http connection kept for one request after another, each sent in one piece and its
// reply read whole by its Content-Length.  It acknowledges what comes at once (no delayed
// acknowledgement), so that a server's reply written in two pieces costs no wait: its times are
// the server's own.
class KeptConnection {
 public:
  explicit KeptConnection(int port, std::string from = {}) : port_(port), from_(std::move(from)) {}
  ~KeptConnection();
  KeptConnection(const KeptConnection&) = delete;
  KeptConnection& operator=(const KeptConnection&) = delete;

  // The reply's status (0 when none came) and body; a new connection when the last one closed.
  int send(const std::string& request, std::string* body = nullptr);

 private:
  void close();
  int port_;
  std::string from_;
  int fd_ = -1;
};

// A TLS client context that checks the server against the test authority (or the given
// authority file).
SSL_CTX* testClientContext(const std::string& authorityFile = {});

// What became of a request sent in pieces: the status of the answer (0 when none came) and
// how many of its bytes were sent before the answer came or the connection closed.
struct PiecewiseResult {
  int status = 0;
  size_t sent = 0;
};

// Sends `start`, then `fill` bytes of `unit` over and over ("a" by default), then `end`, over
// plain TCP or, with a context, TLS; stops sending as soon as an answer comes.
PiecewiseResult sendInPieces(int port, SSL_CTX* tls, const std::string& start, size_t fill,
                             const std::string& end, const std::string& unit = "a");

}  // namespace zept::server::testing
