/*
 * Gives server tests hand-made client connections: a TLS client context, a reader that frames one
 * HTTP reply by its head and Content-Length, a plain connection kept for request after request,
 * and a sender that streams a long request in nonblocking pieces. KeptConnection::send feeds
 * readReply a recv callback and opens a new socket whenever the last one was closed. sendInPieces
 * instead alternates its own readOnce and writeOnce steps with poll, for at most sixty seconds.
 */
#include "RawConnections.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "support/TestHTTPServer.h"

namespace zept::server::testing {

SSL_CTX* testClientContext(const std::string& authorityFile) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  // An empty file name falls back to the shared test authority's certificate.
  std::string authority = authorityFile.empty()
                              ? testsupport::TestCertificateAuthority::shared().caCertificatePath
                              : authorityFile;
  SSL_CTX_load_verify_locations(ctx, authority.c_str(), nullptr);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  // Partial writes let SSL_write take part of a piece, and a moving buffer lets it be retried
  // after `pending` was erased from and so may have moved.
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  return ctx;
}

Reply readReply(const std::function<ssize_t(char*, size_t)>& readSome) {
  Reply out;
  std::string reply;
  size_t headEnd = std::string::npos, length = 0;
  // Reads until the head is found and the body is whole: a head ending at 100 with Content-Length
  // 20 needs 124 bytes.
  while (headEnd == std::string::npos || reply.size() < headEnd + 4 + length) {
    char buf[16384];
    ssize_t n = readSome(buf, sizeof buf);
    // A connection ending before the reply is whole leaves status 0.
    if (n <= 0) return out;
    reply.append(buf, size_t(n));
    if (headEnd == std::string::npos && (headEnd = reply.find("\r\n\r\n")) != std::string::npos) {
      auto at = reply.find("Content-Length: ");
      // A Content-Length after the head's end is ignored; with none, the body is taken as empty.
      length = at < headEnd ? std::stoul(reply.substr(at + 16)) : 0;
    }
  }
  if (reply.rfind("HTTP/1.", 0) != 0) return out;
  // The three digits after "HTTP/1.x ", as in "HTTP/1.1 200 OK" giving 200.
  out.status = std::stoi(reply.substr(9, 3));
  out.closes = reply.find("Connection: close") < headEnd;
  out.body = reply.substr(headEnd + 4, length);
  return out;
}

KeptConnection::~KeptConnection() {
  close();
}

void KeptConnection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int KeptConnection::send(const std::string& request, std::string* body) {
  if (fd_ < 0) {
    fd_ = connectLoopback(port_, from_.empty() ? nullptr : from_.c_str());
    // A failed connect reports status 0 and leaves fd_ at -1, so the next send tries again.
    if (fd_ < 0) return 0;
    int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  // A short send counts as failure; closing makes the next send reconnect.
  if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
    close();
    return 0;
  }
  Reply reply = readReply([this](char* into, size_t most) {
    int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    return ::recv(fd_, into, most, 0);
  });
  // With no reply or "Connection: close" the socket is spent, and the next send opens another.
  if (reply.status == 0 || reply.closes) close();
  if (body) *body = std::move(reply.body);
  return reply.status;
}

namespace {

// Done moved bytes, Wait would block, and Over means the peer closed or an error came.
enum class Step { Done, Wait, Over };

// One read or write on the connection, without waiting.
Step readOnce(int fd, SSL* ssl, std::string& into) {
  char buf[4096];
  ssize_t n;
  if (ssl) {
    ERR_clear_error();
    n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) return SSL_get_error(ssl, int(n)) == SSL_ERROR_WANT_READ ? Step::Wait : Step::Over;
  } else {
    n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Step::Wait;
    if (n <= 0) return Step::Over;
  }
  into.append(buf, size_t(n));
  return Step::Done;
}

Step writeOnce(int fd, SSL* ssl, const std::string& bytes, size_t& wrote) {
  if (ssl) {
    ERR_clear_error();
    int n = SSL_write(ssl, bytes.data(), int(bytes.size()));
    if (n > 0) {
      wrote = size_t(n);
      return Step::Done;
    }
    int e = SSL_get_error(ssl, n);
    // A TLS write may first need to read from the peer, so WANT_READ also means wait.
    return e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ ? Step::Wait : Step::Over;
  }
  ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n > 0) {
    wrote = size_t(n);
    return Step::Done;
  }
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Step::Wait : Step::Over;
}

}  // namespace

PiecewiseResult sendInPieces(int port, SSL_CTX* tls, const std::string& start, size_t fill,
                             const std::string& end, const std::string& unit) {
  PiecewiseResult result;
  int fd = connectLoopback(port);
  if (fd < 0) return result;
  SSL* ssl = nullptr;
  if (tls) {
    ssl = SSL_new(tls);
    SSL_set_fd(ssl, fd);
    SSL_set_tlsext_host_name(ssl, "api.ziza.example");
    if (SSL_connect(ssl) != 1) {
      SSL_free(ssl);
      ::close(fd);
      return result;
    }
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  const size_t total = start.size() + fill + end.size();
  // The bytes of the request from `offset` on, at most `most` of them.
  auto piece = [&](size_t offset, size_t most) {
    std::string out;
    for (; out.size() < most && offset < total; ++offset)
      out += offset < start.size()          ? start[offset]
             : offset < start.size() + fill ? unit[(offset - start.size()) % unit.size()]
                                            : end[offset - start.size() - fill];
    return out;
  };
  std::string reply, pending;
  bool sending = true;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The first CRLF means the status line is in, which is all the result needs.
  while (reply.find("\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    Step read = readOnce(fd, ssl, reply);
    // Reading comes first, so an early answer stops sending before more is written.
    if (read == Step::Done) continue;
    if (read == Step::Over) break;
    if (sending && result.sent < total) {
      // `pending` keeps unwritten bytes across retries, as a TLS write must be retried with the
      // same bytes.
      if (pending.empty()) pending = piece(result.sent, 64 * 1024);
      size_t wrote = 0;
      Step write = writeOnce(fd, ssl, pending, wrote);
      if (write == Step::Done) {
        result.sent += wrote;
        pending.erase(0, wrote);
        continue;
      }
      // The server closed its side: what it answered may still be there to read.
      if (write == Step::Over) sending = false;
    }
    // Writability is asked for only while bytes remain; the one-second timeout lets the deadline
    // be checked again.
    pollfd p{fd, short(POLLIN | (sending && result.sent < total ? POLLOUT : 0)), 0};
    ::poll(&p, 1, 1000);
  }
  if (reply.rfind("HTTP/1.", 0) == 0 && reply.size() >= 12)
    result.status = std::stoi(reply.substr(9, 3));
  if (ssl) SSL_free(ssl);
  ::close(fd);
  return result;
}

}  // namespace zept::server::testing
