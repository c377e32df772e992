#include "server/loopback/LoopbackHost.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/loopback/LoopbackTransport.h"

namespace zept::loopback {

namespace {

// One thread per accepted connection, counted.
class ThreadPerConnection : public httplib::TaskQueue {
 public:
  explicit ThreadPerConnection(std::atomic<size_t>& accepted) : accepted_(accepted) {}
  void enqueue(std::function<void()> fn) override {
    accepted_.fetch_add(1);
    locks::MutexLock lock(mutex_);
    threads_.emplace_back([fn = std::move(fn)] {
      LoopbackHost::blockSigpipeOnThisThread();
      fn();
    });
  }
  void shutdown() override {
    std::vector<std::thread> threads;
    {
      locks::MutexLock lock(mutex_);
      threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
  }

 private:
  std::atomic<size_t>& accepted_;
  locks::Mutex mutex_;
  std::vector<std::thread> threads_ GUARDED_BY(mutex_);
};

// Connections served by at most `limit` threads, started as connections come and none idle: a
// silent or delayed reply holds up only its own connection while threads remain, and a flood
// of connections waits in the queue instead of costing a thread each.
class ConnectionPool : public httplib::TaskQueue {
 public:
  ConnectionPool(std::atomic<size_t>& accepted, size_t limit)
      : accepted_(accepted), limit_(std::max<size_t>(limit, 1)) {}

  void enqueue(std::function<void()> fn) override EXCLUDES(mutex_) {
    accepted_.fetch_add(1);
    resume(std::move(fn));
  }

  // More work of a connection accepted before: one kept between requests that has more to read.
  void resume(std::function<void()> fn) EXCLUDES(mutex_) {
    locks::MutexLock lock(mutex_);
    jobs_.push_back(std::move(fn));
    // Idle threads not yet woken count as taken: each queued connection needs one.
    if (jobs_.size() > idle_ && threads_.size() < limit_) threads_.emplace_back([this] { work(); });
    cv_.notify_one();
  }

  // Connections wait for a thread while every thread is taken.
  bool isStarved() {
    locks::MutexLock lock(mutex_);
    return !jobs_.empty() && idle_ < jobs_.size() && threads_.size() >= limit_;
  }

  // Runs what is queued (the host has shut the connections down, so that ends at once), then
  // waits for the threads.
  void shutdown() override EXCLUDES(mutex_) {
    std::vector<std::thread> threads;
    {
      locks::MutexLock lock(mutex_);
      stopping_ = true;
      // Joined outside the lock, which the threads take as they end.  No thread starts from
      // now on: work comes from the accepting thread (this one) and from the keeper's poller,
      // stopped before the host stops accepting.
      threads.swap(threads_);
    }
    cv_.notify_all();
    for (auto& t : threads) t.join();
  }

 private:
  void work() EXCLUDES(mutex_) {
    LoopbackHost::blockSigpipeOnThisThread();
    locks::MutexLock lock(mutex_);
    for (;;) {
      ++idle_;
      while (!stopping_ && jobs_.empty()) cv_.wait(lock);
      --idle_;
      if (jobs_.empty()) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::atomic<size_t>& accepted_;
  const size_t limit_;
  locks::Mutex mutex_;
  locks::ConditionVariable cv_;
  std::deque<std::function<void()>> jobs_ GUARDED_BY(mutex_);
  std::vector<std::thread> threads_ GUARDED_BY(mutex_);
  size_t idle_ GUARDED_BY(mutex_) = 0;
  bool stopping_ GUARDED_BY(mutex_) = false;
};

}  // namespace

LoopbackHost::LoopbackHost(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {}

LoopbackHost::~LoopbackHost() {
  stop();
}

int LoopbackHost::start(int port) {
  if (thread_.joinable()) return port_;
  keeper_ = dynamic_cast<ConnectionKeeper*>(server_.get());
  server_->new_task_queue = [this]() -> httplib::TaskQueue* {
    if (keeper_) {
      // Connections waiting between requests hold no thread: the pool's threads serve the
      // connections with something to read, however many are open.
      auto* pool =
          new ConnectionPool(accepted_, connectionLimit_ > 0 ? connectionLimit_ : SIZE_MAX);
      keeper_->startKeeping([pool](std::function<void()> fn) { pool->resume(std::move(fn)); });
      return pool;
    }
    if (connectionLimit_ > 0) {
      auto* pool = new ConnectionPool(accepted_, connectionLimit_);
      locks::MutexLock lock(reaping_.mutex);
      reaping_.pool = pool;
      return pool;
    }
    return new ThreadPerConnection(accepted_);
  };
  // The library's own options add SO_REUSEPORT, with which a second server binds a port that
  // one already listens on and the kernel shares the connections out between the two.
  // SO_REUSEADDR alone lets a restart take its port back from connections still closing.
  server_->set_socket_options([this](int sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listenFd_ = sock;
  });
  int bound = port;
  if (port == 0)
    bound = server_->bind_to_any_port("127.0.0.1");
  else if (!server_->bind_to_port("127.0.0.1", port))
    bound = -1;
  if (bound <= 0) {
    bindError_ = bindErrorOn(port);
    return -1;
  }
  // The library listens with a queue of five: a burst of connections beyond it loses SYNs
  // and waits a second for their retransmission.  Listening again only widens the queue.
  if (listenFd_ >= 0) ::listen(listenFd_, SOMAXCONN);
  port_ = bound;
  if (boundListener_) boundListener_(bound);
  thread_ = std::thread([s = server_.get()] {
    blockSigpipeOnThisThread();
    s->listen_after_bind();
  });
  // listen_after_bind has bound already; wait until it accepts.
  for (int i = 0; i < 5000 && !server_->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (connectionLimit_ > 0 && !keeper_) reaper_ = std::thread([this] { reapIdleConnections(); });
  return bound;
}

void LoopbackHost::stop() {
  if (!thread_.joinable()) return;
  // The kept connections close first, so that none goes back to the threads as they stop.
  if (keeper_) keeper_->stopKeeping();
  if (reaper_.joinable()) {
    {
      locks::MutexLock lock(reaping_.mutex);
      reaping_.stopping = true;
    }
    reaping_.cv.notify_all();
    reaper_.join();
  }
  server_->stop();
  shutdownConnections(port_);
  thread_.join();
}

void LoopbackHost::exchangeBegins(int peerPort) {
  locks::MutexLock lock(reaping_.mutex);
  ++reaping_.busy[peerPort];
}

void LoopbackHost::exchangeEnds(int peerPort) {
  locks::MutexLock lock(reaping_.mutex);
  auto it = reaping_.busy.find(peerPort);
  if (it != reaping_.busy.end() && --it->second == 0) reaping_.busy.erase(it);
}

// While connections wait for a thread, those that sat idle through two looks in a row (no
// exchange under way, nothing to read) are closed, as a server under load closes idle
// keep-alive connections: otherwise each holds a thread until its keep-alive time runs out,
// and a crowd of idle connections starves the requests queued behind them.
void LoopbackHost::reapIdleConnections() {
  blockSigpipeOnThisThread();
  std::set<std::pair<int, int>> idleBefore;  // (descriptor, peer port)
  locks::MutexLock lock(reaping_.mutex);
  for (;;) {
    const auto until = locks::ConditionVariable::Clock::now() + kIdleLook;
    while (!reaping_.stopping && reaping_.cv.waitUntil(lock, until)) {
    }
    if (reaping_.stopping) return;
    auto* pool = static_cast<ConnectionPool*>(reaping_.pool);
    if (!pool || !pool->isStarved()) {
      idleBefore.clear();
      continue;
    }
    std::set<std::pair<int, int>> idle;
    std::set<int> connected;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) continue;
    while (dirent* e = readdir(dir)) {
      int fd = std::atoi(e->d_name);
      if (fd <= 2 || fd == dirfd(dir) || localPort(fd) != port_) continue;
      sockaddr_in peer{};
      socklen_t len = sizeof peer;
      if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
      int peerPort = ntohs(peer.sin_port);
      connected.insert(peerPort);
      int pending = 0;
      if (reaping_.busy.count(peerPort) || ioctl(fd, FIONREAD, &pending) != 0 || pending > 0)
        continue;
      idle.emplace(fd, peerPort);
      if (idleBefore.count({fd, peerPort})) shutdown(fd, SHUT_RDWR);
    }
    closedir(dir);
    idleBefore = std::move(idle);
    // An exchange whose reply could not be written ends without the logger: its connection is
    // gone by now.
    std::erase_if(reaping_.busy, [&](const auto& entry) { return !connected.count(entry.first); });
  }
}

int LoopbackHost::bindErrorOn(int port) {
  // The library says only that it failed: a socket bound as the server's would be tells why.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int error = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno;
  if (error == 0 && ::listen(fd, 1) != 0) error = errno;
  ::close(fd);
  // Free a moment later (the other went away): the library's failure was all there is to say.
  return error != 0 ? error : EADDRNOTAVAIL;
}

bool LoopbackHost::isRunning() const {
  return thread_.joinable() && server_->is_running();
}

int LoopbackHost::localPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
  if (addr.sin_family != AF_INET) return -1;
  return ntohs(addr.sin_port);
}

void LoopbackHost::shutdownConnections(int port, int peerPort) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    int fd = std::atoi(e->d_name);
    if (fd <= 2 || fd == dirfd(dir)) continue;
    if (localPort(fd) != port) continue;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
    if (peerPort >= 0 && ntohs(peer.sin_port) != peerPort) continue;
    shutdown(fd, SHUT_RDWR);
  }
  closedir(dir);
}

void LoopbackHost::blockSigpipeOnThisThread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

std::unique_ptr<LoopbackHost> LoopbackHost::serveAll(std::unique_ptr<httplib::Server> server,
                                                     RequestHandler handle, size_t connectionLimit,
                                                     int port, std::string_view what,
                                                     std::function<void(int port)> bound) {
  auto shared = std::make_shared<RequestHandler>(std::move(handle));
  auto* raw = server.get();
  auto host = std::make_unique<LoopbackHost>(std::move(server));
  // An exchange lasts from its handler until its reply is written (the logger runs then): a
  // held, delayed or paced reply is never an idle connection.
  LoopbackHost* self = host.get();
  raw->Get(".*", [shared, self](const httplib::Request& req, httplib::Response& res) {
    self->exchangeBegins(req.remote_port);
    (*shared)(req, res, nullptr);
  });
  raw->Post(".*", [shared, self](const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& reader) {
    self->exchangeBegins(req.remote_port);
    (*shared)(req, res, &reader);
  });
  raw->set_logger([self](const httplib::Request& req, const httplib::Response&) {
    self->exchangeEnds(req.remote_port);
  });
  host->setConnectionLimit(connectionLimit);
  host->setBoundListener(std::move(bound));
  if (host->start(port) <= 0) {
    const int error = host->bindError();
    throw std::runtime_error(std::string(what) +
                             ": cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                             (error == EADDRINUSE ? std::string("in use") : std::strerror(error)));
  }
  return host;
}

}  // namespace zept::loopback
