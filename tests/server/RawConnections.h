// Connections a test opens by hand to the servers on 127.0.0.1, below any HTTP client: for
// requests no client would send, and for counting what happens on one connection.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace zept::server::testing {

// A connected socket to 127.0.0.1:port, or -1.
inline int connectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// A TLS client context that checks the server against the test authority (or the given
// authority file).
SSL_CTX* testClientContext(const std::string& authorityFile = {});

// What became of a request sent in pieces: the status of the answer (0 when none came) and
// how many of its bytes were sent before the answer came or the connection closed.
struct PiecewiseResult {
  int status = 0;
  size_t sent = 0;
};

// Sends `start`, then `fill` bytes of "a", then `end`, over plain TCP or, with a context, TLS;
// stops sending as soon as an answer comes.
PiecewiseResult sendInPieces(int port, SSL_CTX* tls, const std::string& start, size_t fill,
                             const std::string& end);

}  // namespace zept::server::testing
