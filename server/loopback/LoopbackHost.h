// Runs a cpp-httplib server on 127.0.0.1: the host under the local content server and the
// tests' scripted servers.
//
// What both rely on: a thread of its own for each accepted connection while threads remain (a
// held or delayed reply never holds up another request; by default there is no limit, and
// with one a flood of connections waits in the queue instead of costing a thread each), the
// accepted connections counted, a listen queue wide enough for a burst
// of connections, idle connections closed while others wait for a thread, SIGPIPE blocked on every
// server thread (a client that goes away mid-reply must not end the process), and a stop that also
// closes the open connections, so that threads waiting on idle keep-alive connections return at
// once.  A server of plainServer() or secureServer() (LoopbackTransport.h), as the local servers
// use, keeps its connections between requests without a thread instead: its threads serve only
// connections with something to read, and no idle connection is closed for others.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <thread>

#include "server/locks/Locks.h"

namespace httplib {
class Server;
class ContentReader;
class TaskQueue;
struct Request;
struct Response;
}  // namespace httplib

namespace zept::loopback {

class ConnectionKeeper;

class LoopbackHost {
 public:
  // Takes the server with its routes and options; start() adds the thread-per-connection queue
  // and the socket options.
  explicit LoopbackHost(std::unique_ptr<httplib::Server> server);
  ~LoopbackHost();
  LoopbackHost(const LoopbackHost&) = delete;
  LoopbackHost& operator=(const LoopbackHost&) = delete;

  httplib::Server& server() { return *server_; }

  // At most `threads` connections served at once (0, the default: no limit).  Set before
  // start().
  void setConnectionLimit(size_t threads) { connectionLimit_ = threads; }
  // Told the port once it is bound, before the first request is handled (a request may come as
  // soon as the port is bound: one on a port given beforehand need not wait for start() to
  // return).  Set before start().
  void setBoundListener(std::function<void(int port)> listener) {
    boundListener_ = std::move(listener);
  }

  // Listens on 127.0.0.1, on the port or on a free one (0), and returns once the server
  // accepts; the port, or -1 when it cannot be bound (bindError() says why: EADDRINUSE when
  // another socket listens there already, as no two servers ever share a port).  A host starts
  // once.
  int start(int port = 0);
  int bindError() const { return bindError_; }
  // Stops accepting, closes the open connections and waits for the server's threads.
  void stop();
  bool isRunning() const;
  int port() const { return port_; }
  size_t acceptedConnections() const { return accepted_.load(); }

  // Closes the accepted connections on `port` (all of them, or the one from the peer port
  // `peerPort`) without a reply.
  static void shutdownConnections(int port, int peerPort = -1);
  // The local port of a socket; -1 when it has none.
  static int localPort(int fd);
  static void blockSigpipeOnThisThread();

  // What the local servers share: every GET and POST of `server` goes to `handle` (a POST
  // with its body reader, a GET with none), and a host for it is started on `port` (0: a free
  // one) with at most `connectionLimit` connections at once (0: no limit).  Throws
  // std::runtime_error naming `what` when the port cannot be bound ("<what>: cannot listen on
  // 127.0.0.1:N: in use" when another socket listens there).  `bound`, when given, is told the
  // port before the first request is handled (setBoundListener).
  using RequestHandler = std::function<void(const httplib::Request&, httplib::Response&,
                                            const httplib::ContentReader*)>;
  static std::unique_ptr<LoopbackHost> serveAll(std::unique_ptr<httplib::Server> server,
                                                RequestHandler handle, size_t connectionLimit,
                                                int port, std::string_view what,
                                                std::function<void(int port)> bound = {});

  // How often a host whose threads are all taken looks for idle connections to close; one
  // found idle at two looks in a row is closed.
  static constexpr std::chrono::milliseconds kIdleLook{100};

 private:
  void exchangeBegins(int peerPort);
  void exchangeEnds(int peerPort);
  void reapIdleConnections();
  // Why binding 127.0.0.1:port fails, as an errno value.
  static int bindErrorOn(int port);

  // Taken before the connection pool's own lock (the reaper asks the pool under it).
  struct Reaping {
    locks::Mutex mutex;
    locks::ConditionVariable cv;
    bool stopping GUARDED_BY(mutex) = false;
    // The connection pool, when there is a limit.
    httplib::TaskQueue* pool GUARDED_BY(mutex) = nullptr;
    std::map<int, int> busy GUARDED_BY(mutex);  // peer port -> exchanges under way
  };
  Reaping reaping_;
  std::thread reaper_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<size_t> accepted_{0};
  size_t connectionLimit_ = 0;
  std::function<void(int port)> boundListener_;
  // The server's own keeping of connections between requests (LoopbackTransport.h), when it
  // has one: no idle connection holds a thread then, and none is closed for others.
  ConnectionKeeper* keeper_ = nullptr;
  int listenFd_ = -1;
  int port_ = -1;
  int bindError_ = 0;
};

}  // namespace zept::loopback
