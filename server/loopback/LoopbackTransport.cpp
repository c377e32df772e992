#include "server/loopback/LoopbackTransport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "server/loopback/LoopbackHost.h"

namespace zept::loopback {

const char* const kTLS12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

// A refused request's connection is read on for this long after its answer (what comes is
// thrown away), so that the client, still sending, reads the answer before the close.
constexpr auto kDrainTime = std::chrono::seconds(2);
// At most this much is thrown away at one wake, so that the other connections are kept
// meanwhile.
constexpr size_t kDrainPerWake = size_t(1) << 20;
// A read of fewer bytes than this reads this much ahead into the connection's buffer.
constexpr size_t kReadAhead = 16 * 1024;

enum class Head { Incomplete, Complete, RequestLineTooLong, HeaderTooLong };
enum class Fill { Read, WantRead, WantWrite, Closed };

// One accepted connection: its socket (non-blocking from its accept on), its TLS session when
// secure, and the bytes read from it that the HTTP library has not taken yet.
struct Connection {
  Connection(int socket, SSL* session) : fd(socket), ssl(session) {}
  ~Connection() {
    if (ssl) {
      // A connection closed in good order says so (close_notify); the socket does not wait.
      if (handshaken && !broken && !closing) SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    ::close(fd);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  size_t buffered() const { return in.size() - taken; }
  const char* data() const { return in.data() + taken; }
  void take(size_t n) {
    taken += n;
    if (taken == in.size()) {
      in.clear();
      taken = 0;
      if (in.capacity() > 4 * kReadAhead) in.shrink_to_fit();
    }
  }
  // Moves what is not taken yet to the front (the head's scan counts from there).
  void compact() {
    if (taken == 0) return;
    in.erase(0, taken);
    taken = 0;
  }
  Head scanHead();
  void nextHead() { scanned = lineStart = 0, onRequestLine = true; }

  const int fd;
  SSL* const ssl;
  bool handshaken = false;
  bool broken = false;   // a failed exchange: no close_notify
  bool closing = false;  // answered and shut; only thrown-away reads follow
  size_t requestsLeft = 1;
  Clock::time_point since;  // accepted, or the last reply written
  std::string in;
  size_t taken = 0;
  // The head's scan, counted from `taken`: how far, where the current line began, and whether
  // it is the request line.
  size_t scanned = 0, lineStart = 0;
  bool onRequestLine = true;
};

// Looks through the buffered bytes for the end of the request's head as the HTTP library reads
// it: lines ending in "\n", the request line first, the head over at a line that is "\r\n".
Head Connection::scanHead() {
  const char* p = data();
  const size_t n = buffered();
  while (scanned < n) {
    const void* nl = std::memchr(p + scanned, '\n', n - scanned);
    size_t end = nl ? size_t(static_cast<const char*>(nl) - p) + 1 : n;
    // A line not yet ended is at least one byte longer than what came of it.
    size_t line = end - lineStart + (nl ? 0 : 1), head = end + (nl ? 0 : 1);
    if (onRequestLine && line > kLongestRequestLine) return Head::RequestLineTooLong;
    if (line > kLongestHeaderLine || head > kLongestRequestHead) return Head::HeaderTooLong;
    scanned = end;
    if (!nl) break;
    if (!onRequestLine && end - lineStart == 2 && p[lineStart] == '\r') return Head::Complete;
    onRequestLine = false;
    lineStart = end;
  }
  return Head::Incomplete;
}

bool waitFor(int fd, short events, Milliseconds timeout) {
  pollfd p{fd, events, 0};
  auto deadline = Clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
    int r = ::poll(&p, 1, int(std::max<Milliseconds::rep>(left.count(), 0)));
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

// One non-blocking read of at most `most` bytes into `to`.
Fill readSome(Connection& c, char* to, size_t most, ssize_t& got) {
  got = 0;
  if (c.ssl) {
    ERR_clear_error();
    int n = SSL_read(c.ssl, to, int(std::min<size_t>(most, INT_MAX)));
    if (n > 0) {
      got = n;
      return Fill::Read;
    }
    switch (SSL_get_error(c.ssl, n)) {
      case SSL_ERROR_WANT_READ:
        return Fill::WantRead;
      case SSL_ERROR_WANT_WRITE:
        return Fill::WantWrite;
      case SSL_ERROR_ZERO_RETURN:
        return Fill::Closed;
      default:
        c.broken = true;
        return Fill::Closed;
    }
  }
  for (;;) {
    ssize_t n = ::recv(c.fd, to, most, MSG_DONTWAIT);
    if (n > 0) {
      got = n;
      return Fill::Read;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Fill::WantRead;
    return Fill::Closed;
  }
}

// Reads what is there now, at most `most` bytes, onto the connection's buffer, which grows by
// what came only.
Fill fillAhead(Connection& c, size_t most) {
  char piece[kReadAhead];
  ssize_t got = 0;
  Fill f = readSome(c, piece, std::min(most, sizeof piece), got);
  c.compact();
  c.in.append(piece, size_t(got));
  return f;
}

// A read that waits up to `timeout` for its first byte: the bytes, 0 at the end, -1 on a
// timeout or an error.
ssize_t readWaiting(Connection& c, char* to, size_t most, Milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    ssize_t got = 0;
    Fill f = readSome(c, to, most, got);
    if (f == Fill::Read) return got;
    if (f == Fill::Closed) return c.broken ? -1 : 0;
    auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !waitFor(c.fd, f == Fill::WantWrite ? POLLOUT : POLLIN, left))
      return -1;
  }
}

bool writeAll(Connection& c, const char* p, size_t n, Milliseconds timeout) {
  while (n > 0) {
    short wanted = POLLOUT;
    if (c.ssl) {
      ERR_clear_error();
      int w = SSL_write(c.ssl, p, int(std::min<size_t>(n, INT_MAX)));
      if (w > 0) {
        p += w;
        n -= size_t(w);
        continue;
      }
      int e = SSL_get_error(c.ssl, w);
      if (e != SSL_ERROR_WANT_WRITE && e != SSL_ERROR_WANT_READ) {
        c.broken = true;
        return false;
      }
      if (e == SSL_ERROR_WANT_READ) wanted = POLLIN;
    } else {
      ssize_t w = ::send(c.fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w > 0) {
        p += w;
        n -= size_t(w);
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    }
    if (!waitFor(c.fd, wanted, timeout)) {
      c.broken = true;
      return false;
    }
  }
  return true;
}

void addressOf(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  auto* a = reinterpret_cast<sockaddr*>(&addr);
  if ((peer ? ::getpeername(fd, a, &len) : ::getsockname(fd, a, &len)) != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&addr);
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    port = ntohs(in->sin_port);
  } else if (addr.ss_family == AF_INET6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&addr);
    ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    port = ntohs(in6->sin6_port);
  }
  ip = text;
}

struct Timeouts {
  size_t keepAliveMax = 1;
  Milliseconds keepAlive{5000}, read{5000}, write{5000};
};

Milliseconds milliseconds(time_t sec, time_t usec) {
  return Milliseconds(sec * 1000 + usec / 1000);
}

// A connection as the HTTP library reads and writes it: the buffered bytes first, then the
// socket, each read and write waiting no longer than the server's timeouts.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(Connection& c, const Timeouts& t) : c_(c), t_(t) {}

  bool is_readable() const override {
    return c_.buffered() > 0 || (c_.ssl && SSL_pending(c_.ssl) > 0) ||
           waitFor(c_.fd, POLLIN, t_.read);
  }
  bool is_writable() const override { return waitFor(c_.fd, POLLOUT, t_.write); }

  ssize_t read(char* ptr, size_t size) override {
    if (size == 0) return 0;
    if (c_.buffered() == 0) {
      if (size >= kReadAhead) return readWaiting(c_, ptr, size, t_.read);
      c_.in.resize(kReadAhead);
      ssize_t got = readWaiting(c_, c_.in.data(), kReadAhead, t_.read);
      c_.in.resize(size_t(std::max<ssize_t>(got, 0)));
      c_.taken = 0;
      if (got <= 0) return got;
    }
    size_t n = std::min(size, c_.buffered());
    std::memcpy(ptr, c_.data(), n);
    c_.take(n);
    return ssize_t(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    noteReplyHead(std::string_view(ptr, size));
    return writeAll(c_, ptr, size, t_.write) ? ssize_t(size) : -1;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    addressOf(c_.fd, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    addressOf(c_.fd, false, ip, port);
  }
  socket_t socket() const override { return c_.fd; }

  // A reply that said "Connection: close" (a refused body, a handler's choice) ends the
  // connection, whatever the request asked for.
  bool replySaidClose() const { return replySaidClose_; }

 private:
  // The library writes a reply's status line and headers in one piece.
  void noteReplyHead(std::string_view bytes) {
    if (!bytes.starts_with("HTTP/1.")) return;
    std::string head(bytes.substr(0, bytes.find("\r\n\r\n")));
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    if (head.find("\r\nconnection: close") != std::string::npos) replySaidClose_ = true;
  }

  Connection& c_;
  const Timeouts& t_;
  bool replySaidClose_ = false;
};

// Where connections wait without a thread: one poller over their sockets, each with the time
// it may wait; a socket that becomes ready goes back to the host's threads, one whose time
// passes is closed.  A refused request's connection is drained here until its time ends.
class ParkingLot {
 public:
  enum class Wait { Readable, Writable, Drain };
  using Resume = std::function<void(std::shared_ptr<Connection>)>;

  ~ParkingLot() { stop(); }

  void start(Resume resume, ConnectionKeeper::Schedule schedule) {
    locks::MutexLock lock(mutex_);
    if (started_) return;
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wake_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
    resume_ = std::move(resume);
    schedule_ = std::move(schedule);
    started_ = true;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
  }

  // Closes every connection waiting here; later ones are closed as they come.
  void stop() {
    {
      locks::MutexLock lock(mutex_);
      if (!started_ || stopping_) return;
      stopping_ = true;
    }
    uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    thread_.join();
    std::map<int, Parked> left;
    {
      locks::MutexLock lock(mutex_);
      left.swap(parked_);
    }
    // Closed on the stopping thread, which may not block SIGPIPE: without a closing alert.
    for (auto& [fd, p] : left) p.connection->broken = true;
    left.clear();
    ::close(epoll_);
    ::close(wake_);
  }

  // Keeps the connection until its socket is ready or the deadline passes.  A connection that
  // cannot be kept (the host stops) is closed with its last reference.
  void park(std::shared_ptr<Connection> c, Wait wait, Clock::time_point deadline) {
    locks::MutexLock lock(mutex_);
    if (!started_ || stopping_) return;
    const int fd = c->fd;
    epoll_event ev{};
    ev.events = wait == Wait::Writable ? EPOLLOUT : EPOLLIN;
    ev.data.fd = fd;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) return;
    parked_[fd] = {std::move(c), wait, deadline};
  }

 private:
  struct Parked {
    std::shared_ptr<Connection> connection;
    Wait wait = Wait::Readable;
    Clock::time_point deadline;
  };

  void run() {
    LoopbackHost::blockSigpipeOnThisThread();
    epoll_event events[64];
    auto nextSweep = Clock::now();
    for (;;) {
      int n = ::epoll_wait(epoll_, events, 64, 100);
      std::vector<Parked> ready, expired;
      {
        locks::MutexLock lock(mutex_);
        if (stopping_) return;
        for (int i = 0; i < n; ++i) {
          auto it = parked_.find(events[i].data.fd);
          if (it == parked_.end()) continue;
          ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->first, nullptr);
          ready.push_back(std::move(it->second));
          parked_.erase(it);
        }
        auto now = Clock::now();
        if (now >= nextSweep) {
          nextSweep = now + Milliseconds(100);
          for (auto it = parked_.begin(); it != parked_.end();) {
            if (it->second.deadline > now) {
              ++it;
              continue;
            }
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->first, nullptr);
            expired.push_back(std::move(it->second));
            it = parked_.erase(it);
          }
        }
      }
      for (auto& r : ready) {
        if (r.wait == Wait::Drain) {
          if (drain(*r.connection) && Clock::now() < r.deadline)
            park(std::move(r.connection), Wait::Drain, r.deadline);
          continue;
        }
        schedule_([resume = resume_, c = std::move(r.connection)]() mutable { resume(c); });
      }
      // `expired` closes its connections as it goes.
    }
  }

  // Throws away what came; false once the peer has closed.
  static bool drain(Connection& c) {
    char sink[16384];
    for (size_t thrown = 0; thrown < kDrainPerWake;) {
      ssize_t n = ::recv(c.fd, sink, sizeof sink, MSG_DONTWAIT);
      if (n > 0) {
        thrown += size_t(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
  }

  locks::Mutex mutex_;
  std::map<int, Parked> parked_ GUARDED_BY(mutex_);
  bool started_ GUARDED_BY(mutex_) = false;
  bool stopping_ GUARDED_BY(mutex_) = false;
  // Set by start() before the poller's thread begins, and the same until stop() has joined it.
  int epoll_ = -1, wake_ = -1;
  std::thread thread_;
  Resume resume_;
  ConnectionKeeper::Schedule schedule_;
};

// What both servers share: accepting a connection, reading each request's head within its
// bounds, handing the request to the library, and keeping the connection between requests.
class Keeper : public ConnectionKeeper {
 public:
  void startKeeping(Schedule schedule) override {
    stopping_ = false;
    lot_.start([this](std::shared_ptr<Connection> c) { serve(std::move(c)); }, std::move(schedule));
  }
  void stopKeeping() override {
    stopping_ = true;
    lot_.stop();
  }

 protected:
  // The library's processing of one request on the stream; `last` asks it to close.
  virtual bool runRequest(httplib::Stream& stream, bool last, bool& closed, SSL* ssl) = 0;
  virtual Timeouts timeouts() const = 0;

  void acceptConnection(int fd, SSL_CTX* tls) {
    int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    // A reply goes out as soon as it is written, not held back for the client's acknowledgement
    // of the previous segment (head and body are written apart).
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    SSL* ssl = nullptr;
    if (tls) {
      ssl = SSL_new(tls);
      if (!ssl || SSL_set_fd(ssl, fd) != 1) {
        if (ssl) SSL_free(ssl);
        ::close(fd);
        return;
      }
    }
    auto c = std::make_shared<Connection>(fd, ssl);
    c->requestsLeft = std::max<size_t>(timeouts().keepAliveMax, 1);
    c->since = Clock::now();
    serve(std::move(c));
  }

 private:
  void serve(std::shared_ptr<Connection> c) {
    const Timeouts t = timeouts();
    for (;;) {
      if (stopping_) return;
      if (c->ssl && !c->handshaken && !handshake(c, t)) return;
      Head head = c->scanHead();
      while (head == Head::Incomplete) {
        Fill f = fillAhead(*c, kLongestRequestHead + 1 - c->buffered());
        if (f == Fill::Closed) return;
        if (f != Fill::Read) {
          // Nothing of the next request yet: it may come within the keep-alive time, and the
          // connection waits with no buffer; a head begun goes on within the read timeout.
          auto deadline = c->buffered() == 0 ? c->since + t.keepAlive : Clock::now() + t.read;
          if (c->buffered() == 0) {
            std::string().swap(c->in);
            c->taken = 0;
          }
          lot_.park(std::move(c),
                    f == Fill::WantWrite ? ParkingLot::Wait::Writable : ParkingLot::Wait::Readable,
                    deadline);
          return;
        }
        head = c->scanHead();
      }
      if (head != Head::Complete) {
        refuse(std::move(c), head == Head::RequestLineTooLong ? 414 : 431, t);
        return;
      }
      ConnectionStream stream(*c, t);
      bool last = c->requestsLeft <= 1, closed = false;
      bool ok = runRequest(stream, last, closed, c->ssl);
      // A reply that closes may leave the rest of a refused body unread: the client, still
      // sending it, gets the answer before the close.
      if (ok && stream.replySaidClose()) closeAfterDraining(std::move(c));
      if (!ok || closed || last || stream.replySaidClose()) return;
      --c->requestsLeft;
      c->since = Clock::now();
      c->nextHead();
    }
  }

  // Goes on with the TLS handshake; false when the connection waits or is done with.
  bool handshake(std::shared_ptr<Connection>& c, const Timeouts& t) {
    ERR_clear_error();
    int r = SSL_accept(c->ssl);
    if (r == 1) {
      c->handshaken = true;
      return true;
    }
    int e = SSL_get_error(c->ssl, r);
    if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
      c->broken = true;
      return false;
    }
    auto deadline = c->since + t.read;
    lot_.park(std::move(c),
              e == SSL_ERROR_WANT_WRITE ? ParkingLot::Wait::Writable : ParkingLot::Wait::Readable,
              deadline);
    return false;
  }

  // Answers a head past its bounds at once, and drains the connection for a while before it
  // closes, so that the client, still sending, gets the answer.
  void refuse(std::shared_ptr<Connection> c, int status, const Timeouts& t) {
    std::string body = status == 414 ? "request line too long\n" : "request header too large\n";
    std::string reply = "HTTP/1.1 " + std::to_string(status) +
                        (status == 414 ? " URI Too Long" : " Request Header Fields Too Large") +
                        "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // What came of the head is not needed any more.
    std::string().swap(c->in);
    c->taken = 0;
    if (!writeAll(*c, reply.data(), reply.size(), t.write)) return;
    closeAfterDraining(std::move(c));
  }

  // Closes the connection's sending side and throws away what still comes for a while before
  // it closes: a client still sending reads what was answered instead of a reset.
  void closeAfterDraining(std::shared_ptr<Connection> c) {
    std::string().swap(c->in);
    c->taken = 0;
    if (c->ssl) SSL_shutdown(c->ssl);
    c->closing = true;
    ::shutdown(c->fd, SHUT_WR);
    lot_.park(std::move(c), ParkingLot::Wait::Drain, Clock::now() + kDrainTime);
  }

  std::atomic<bool> stopping_{false};
  ParkingLot lot_;
};

Timeouts timeoutsOf(size_t keepAliveMax, time_t keepAliveSec, time_t readSec, time_t readUsec,
                    time_t writeSec, time_t writeUsec) {
  Timeouts t;
  t.keepAliveMax = keepAliveMax;
  t.keepAlive = milliseconds(keepAliveSec, 0);
  t.read = milliseconds(readSec, readUsec);
  t.write = milliseconds(writeSec, writeUsec);
  return t;
}

class PlainServer final : public httplib::Server, public Keeper {
 public:
  ~PlainServer() override { stopKeeping(); }

 private:
  bool process_and_close_socket(socket_t sock) override {
    acceptConnection(sock, nullptr);
    return true;
  }
  bool runRequest(httplib::Stream& stream, bool last, bool& closed, SSL*) override {
    return process_request(stream, last, closed, nullptr);
  }
  Timeouts timeouts() const override {
    return timeoutsOf(keep_alive_max_count_, keep_alive_timeout_sec_, read_timeout_sec_,
                      read_timeout_usec_, write_timeout_sec_, write_timeout_usec_);
  }
};

class SecureServer final : public httplib::SSLServer, public Keeper {
 public:
  SecureServer(const std::filesystem::path& certificate, const std::filesystem::path& key)
      : httplib::SSLServer(certificate.c_str(), key.c_str()) {
    if (SSL_CTX* ctx = ssl_context()) configure(ctx);
  }
  ~SecureServer() override { stopKeeping(); }

 private:
  // TLS 1.2 with AEAD suites alone, the server choosing; TLS 1.3 as the library offers it.
  static void configure(SSL_CTX* ctx) {
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_cipher_list(ctx, kTLS12Ciphers);
    SSL_CTX_set_options(ctx, SSL_OP_CIPHER_SERVER_PREFERENCE);
    // A connection waiting for its next request keeps no record buffers.
    SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
  }
  bool process_and_close_socket(socket_t sock) override {
    acceptConnection(sock, ssl_context());
    return true;
  }
  bool runRequest(httplib::Stream& stream, bool last, bool& closed, SSL* ssl) override {
    return process_request(stream, last, closed, [ssl](httplib::Request& req) { req.ssl = ssl; });
  }
  Timeouts timeouts() const override {
    return timeoutsOf(keep_alive_max_count_, keep_alive_timeout_sec_, read_timeout_sec_,
                      read_timeout_usec_, write_timeout_sec_, write_timeout_usec_);
  }
};

}  // namespace

std::unique_ptr<httplib::Server> plainServer() {
  return std::make_unique<PlainServer>();
}

std::unique_ptr<httplib::Server> secureServer(const std::filesystem::path& certificate,
                                              const std::filesystem::path& key) {
  auto server = std::make_unique<SecureServer>(certificate, key);
  if (!server->is_valid()) return nullptr;
  return server;
}

}  // namespace zept::loopback
