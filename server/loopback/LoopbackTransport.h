// The local servers' own connection handling under the HTTP library: how a connection's bytes
// are read, bounded and kept between requests, for plain http and for https alike.
//
// What callers rely on:
// - A request line or header block is read no further than its bound: past it the request is
//   answered at once (414 for a request line, 431 for a header line or the whole head) and the
//   connection closed, so a refused request costs no more memory than the bound.
// - A connection waiting for its next request (or for the rest of a head, or of a TLS
//   handshake) holds no thread: it waits in one poller and goes back to the host's threads
//   when bytes come, so every accepted connection gets its answer however many others are
//   open, idle or slow.  It is closed once its keep-alive time passes with nothing sent.
// - https speaks TLS 1.2 with AEAD suites only, in the server's order, and TLS 1.3.
// Thread rule: the servers are driven by LoopbackHost (server/loopback/LoopbackHost.h), which
// starts and stops their keeping with the host.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>

namespace httplib {
class Server;
}

namespace zept::loopback {

// The longest request line and header line (each with its CRLF, as the HTTP library counts
// them) and the longest head, request line and blank line included.
inline constexpr size_t kLongestRequestLine = 8192;
inline constexpr size_t kLongestHeaderLine = 8192;
inline constexpr size_t kLongestRequestHead = 32 * 1024;

// A plain-http server with the connection handling above; routes and options are set on it as
// on any server of the library.
std::unique_ptr<httplib::Server> plainServer();

// An https server of the certificate (chain) and key in PEM files; null when they do not load.
std::unique_ptr<httplib::Server> secureServer(const std::filesystem::path& certificate,
                                              const std::filesystem::path& key);

// The TLS 1.2 suites an https server offers, best first: ECDHE with AES-GCM or ChaCha20-Poly1305.
extern const char* const kTLS12Ciphers;

// What a server of plainServer() or secureServer() is to its host: the host hands it the way to
// run work on the host's threads before it listens, and stops the keeping before it stops the
// server (every kept connection is closed then).
class ConnectionKeeper {
 public:
  using Schedule = std::function<void(std::function<void()>)>;
  virtual ~ConnectionKeeper() = default;
  virtual void startKeeping(Schedule schedule) = 0;
  virtual void stopKeeping() = 0;
};

}  // namespace zept::loopback
