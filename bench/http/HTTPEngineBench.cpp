// The engine against plain libcurl, interleaved in one run (bench/support/SideBySide.h), on the
// same loopback servers: 1,000 small replies and one 100 MB body into memory.  The engine runs
// its requests four at a time (the width of its shared queue); libcurl runs them four at a time
// on its multi interface, and, as the plainest client would, one after another on one easy
// handle.  Every client keeps its connections alive.  The servers run in a process of their
// own, forked before anything else runs, so that the times and instruction counts of this one
// are the clients' alone:
//   scripts/bench-callgrind build/default/bench/http/http_bench Over
// Targets: small replies within 1.2 times libcurl multi by wall and 1.25 by instructions; the
// large body within 1.1 by wall and 1.5 by instructions.  A full run that misses an aim by
// wall fails (support/FullRunAim.h).
//
// Small replies: the scripted test server answers both clients alike, so the difference is the
// clients' own work per request; each side counts the replies it finished and their bytes.
// After the timing every reply of the engine's last step is held byte for byte to the text the
// server was given (only the last step timed keeps its requests for that, its freeing moved
// past the timing: support/LastTimedStep.h).
// The large body: the peer sends one buffer it keeps (a pattern that no chunk repeats in the
// same place) straight to the socket.  Both clients reserve room for the announced length and
// receive in 128 KB reads; every iteration, outside the timing, both bodies are compared byte
// for byte with the pattern, made again here.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/NSRunLoop.h"
#include "Foundation/NSURL.h"
#include "net/http/HXHTTPRequest.h"
#include "support/BenchMode.h"
#include "support/FullRunAim.h"
#include "support/LastTimedStep.h"
#include "support/SameBytes.h"
#include "support/SideBySide.h"
#include "support/TestHTTPServer.h"

namespace {

constexpr int kSmallReplies = 1000;
constexpr size_t kSmallReplyBytes = 200;
constexpr size_t kLargeBody = 100u << 20;
constexpr int kWidth = 4;

constexpr long kReceiveBuffer = 128 << 10;

// The large body: a cycle of a prime length, so that a piece lost, repeated or put in the wrong
// place shows.
std::string largeBodyPattern() {
  std::string body(kLargeBody, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + i % 251 % 26);
  return body;
}

// What the small-reply server answers every request with.
const std::string& smallReplyText() {
  static const std::string text(kSmallReplyBytes, 's');
  return text;
}

// A loopback server that answers every request on a kept-alive connection with the same large
// body, written to the socket from the one buffer it holds.
class LargeBodyServer {
 public:
  LargeBodyServer() : body_(largeBodyPattern()) {
    head_ = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
            std::to_string(body_.size()) + "\r\n\r\n";
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), length) != 0 ||
        ::listen(listen_, SOMAXCONN) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
      throw std::runtime_error("LargeBodyServer: cannot listen");
    port_ = ntohs(addr.sin_port);
    std::thread([this] {
      for (;;) {
        int fd = ::accept(listen_, nullptr, nullptr);
        if (fd >= 0) std::thread([this, fd] { serve(fd); }).detach();
      }
    }).detach();
  }

  int port() const { return port_; }

 private:
  void serve(int fd) {
    std::string request;
    char buffer[4096];
    for (;;) {
      size_t end;
      while ((end = request.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          ::close(fd);
          return;
        }
        request.append(buffer, size_t(n));
      }
      request.erase(0, end + 4);
      iovec parts[2] = {{head_.data(), head_.size()}, {body_.data(), body_.size()}};
      size_t total = head_.size() + body_.size(), sent = 0;
      while (sent < total) {
        ssize_t n = ::writev(fd, parts, 2);
        if (n <= 0) {
          ::close(fd);
          return;
        }
        sent += size_t(n);
        for (iovec& part : parts) {
          size_t used = std::min(part.iov_len, size_t(n));
          part.iov_base = static_cast<char*>(part.iov_base) + used;
          part.iov_len -= used;
          n -= ssize_t(used);
        }
      }
    }
  }

  std::string body_;
  std::string head_;
  int listen_ = -1;
  int port_ = 0;
};

// The servers' process: forked while this program is still one thread (before main), it serves
// until this process ends (its end of the pipe closes).
struct ServerProcess {
  int smallPort = 0;
  int largePort = 0;

  ServerProcess() {
    int ports[2], alive[2];
    if (pipe(ports) != 0 || pipe(alive) != 0) return;
    const pid_t pid = fork();
    if (pid < 0) return;
    if (pid == 0) {
      close(ports[0]);
      close(alive[1]);
      auto* small = new testsupport::TestHTTPServer;
      small->on("/small", testsupport::TestHTTPReply::text(smallReplyText()));
      auto* large = new LargeBodyServer;
      int found[2] = {small->port(), large->port()};
      if (write(ports[1], found, sizeof found) != ssize_t(sizeof found)) _exit(1);
      char ignored;
      while (read(alive[0], &ignored, 1) > 0) {
      }
      _exit(0);
    }
    close(ports[1]);
    close(alive[0]);  // alive[1] stays open until this process ends
    int found[2] = {0, 0};
    if (read(ports[0], found, sizeof found) == ssize_t(sizeof found)) {
      smallPort = found[0];
      largePort = found[1];
    }
    close(ports[0]);
  }
};

const ServerProcess gServers;

std::string smallURL() {
  return "http://127.0.0.1:" + std::to_string(gServers.smallPort) + "/small";
}
std::string largeURL() {
  return "http://127.0.0.1:" + std::to_string(gServers.largePort) + "/large";
}

void pumpMainLoopUntil(const std::function<bool()>& done) {
  auto loop = NSRunLoop::mainRunLoop();
  static auto keepAlive = loop->addKeepAliveSource(NSDefaultRunLoopMode);
  while (!done()) loop->runInMode(NSDefaultRunLoopMode, 1.0, true);
}

// Nanoseconds each thread of the process has run, from the scheduler's own account.
std::map<std::string, uint64_t> threadRunTimes() {
  std::map<std::string, uint64_t> times;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return times;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/schedstat");
    uint64_t ns = 0;
    if (in >> ns) times[e->d_name] = ns;
  }
  closedir(dir);
  return times;
}

// The busiest thread's CPU time in each step of a side, per request: the thread that bounds
// how fast a client can go, measured apart from the wall clock's noise.  Fed by the steps'
// untimed `before`; reports ours over the peer's, the medians.
class BusiestThread {
 public:
  void beforeStep(bool oursNext) {
    auto now = threadRunTimes();
    if (!last_.empty()) record(now);
    last_ = std::move(now);
    lastWasOurs_ = oursNext;
  }
  void report(benchmark::State& state) {
    if (!last_.empty()) record(threadRunTimes());
    if (ours_.empty() || peer_.empty()) return;
    double ours = zeptbench::median(ours_), peer = zeptbench::median(peer_);
    state.counters["busiest_thread_us_per_request_ours"] = ours / 1e3 / kSmallReplies;
    state.counters["busiest_thread_us_per_request_peer"] = peer / 1e3 / kSmallReplies;
    state.counters["busiest_thread_ratio"] = ours / peer;
  }

 private:
  void record(const std::map<std::string, uint64_t>& now) {
    uint64_t busiest = 0;
    for (const auto& [tid, ns] : now) {
      auto it = last_.find(tid);
      busiest = std::max(busiest, ns - (it == last_.end() ? 0 : it->second));
    }
    (lastWasOurs_ ? ours_ : peer_).push_back(double(busiest));
  }

  std::map<std::string, uint64_t> last_;
  bool lastWasOurs_ = false;
  std::vector<double> ours_, peer_;
};

// What a side of the small replies did: the replies it finished well and their bytes.
struct Replies {
  int finished = 0;
  size_t bytes = 0;
  bool operator==(const Replies&) const = default;
};

size_t appendBody(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

using Requests = std::vector<std::shared_ptr<HXHTTPRequest>>;

// The requests end (and go) with the step, unless `kept` takes them.
Replies engineSmallReplies(const std::shared_ptr<NSURL>& url, Requests* kept) {
  Replies replies;
  int ended = 0;
  Requests requests;
  requests.reserve(kSmallReplies);
  for (int i = 0; i < kSmallReplies; ++i) {
    auto r = HXHTTPRequest::requestWithURL(url);
    HXHTTPRequest* raw = r.get();
    r->setCompletionBlock([&replies, &ended, raw] {
      if (auto body = raw->rawResponseData()) replies.bytes += body->size();
      ++replies.finished;
      ++ended;
    });
    r->setFailedBlock([&ended] { ++ended; });
    requests.push_back(r);
    r->startAsynchronous();
  }
  pumpMainLoopUntil([&] { return ended == kSmallReplies; });
  if (kept) *kept = std::move(requests);
  return replies;
}

// libcurl's multi interface, four transfers at a time on handles that keep their connections.
class CurlMulti {
 public:
  CurlMulti() : multi_(curl_multi_init()), bodies_(kWidth) {
    const std::string url = smallURL();
    for (int i = 0; i < kWidth; ++i) {
      CURL* e = curl_easy_init();
      curl_easy_setopt(e, CURLOPT_URL, url.c_str());
      curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &appendBody);
      curl_easy_setopt(e, CURLOPT_WRITEDATA, &bodies_[size_t(i)]);
      curl_easy_setopt(e, CURLOPT_PRIVATE, &bodies_[size_t(i)]);
      handles_.push_back(e);
    }
  }
  ~CurlMulti() {
    for (CURL* e : handles_) curl_easy_cleanup(e);
    curl_multi_cleanup(multi_);
  }

  Replies run() {
    Replies replies;
    int started = 0, ended = 0;
    for (CURL* e : handles_) {
      curl_multi_add_handle(multi_, e);
      ++started;
    }
    while (ended < kSmallReplies) {
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        ++ended;
        CURL* e = m->easy_handle;
        std::string* body;
        curl_easy_getinfo(e, CURLINFO_PRIVATE, reinterpret_cast<char**>(&body));
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        if (m->data.result == CURLE_OK && status == 200) {
          ++replies.finished;
          replies.bytes += body->size();
        }
        body->clear();
        curl_multi_remove_handle(multi_, e);
        if (started < kSmallReplies) {
          curl_multi_add_handle(multi_, e);
          ++started;
        }
      }
      if (ended < kSmallReplies) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    return replies;
  }

 private:
  CURLM* multi_;
  std::vector<CURL*> handles_;
  std::vector<std::string> bodies_;
};

// libcurl's easy interface, one request after another on one handle.
class CurlOneByOne {
 public:
  CurlOneByOne() : easy_(curl_easy_init()) {
    url_ = smallURL();
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
  }
  ~CurlOneByOne() { curl_easy_cleanup(easy_); }

  Replies run() {
    Replies replies;
    for (int i = 0; i < kSmallReplies; ++i) {
      body_.clear();
      long status = 0;
      if (curl_easy_perform(easy_) == CURLE_OK &&
          curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200) {
        ++replies.finished;
        replies.bytes += body_.size();
      }
    }
    return replies;
  }

 private:
  CURL* easy_;
  std::string url_;
  std::string body_;
};

// Empty when every request finished with the server's text; else the first that did not.
std::string repliesDifference(const Requests& requests) {
  if (requests.size() != size_t(kSmallReplies))
    return std::to_string(requests.size()) + " requests where " + std::to_string(kSmallReplies) +
           " were made";
  for (size_t i = 0; i < requests.size(); ++i) {
    const auto& r = *requests[i];
    const std::string where = "reply " + std::to_string(i) + ": ";
    if (r.responseStatusCode() != 200)
      return where + "status " + std::to_string(r.responseStatusCode());
    const HXHTTPRequest::Body body = r.rawResponseData();
    if (!body) return where + "no body";
    if (std::string d = zeptbench::bytesDifference(*body, smallReplyText()); !d.empty())
      return where + d;
  }
  return {};
}

void smallRepliesSideBySide(benchmark::State& state, const std::function<Replies()>& peer,
                            double aim) {
  auto url = NSURL::URLWithString(smallURL());
  BusiestThread busiest;
  Requests requests;
  zeptbench::LastTimedStep steps(state);
  bool whole = true;
  zeptbench::sideBySide(
      state,
      [&] {
        Replies r = engineSmallReplies(url, steps.next() ? &requests : nullptr);
        whole &= r.finished == kSmallReplies && r.bytes == kSmallReplies * kSmallReplyBytes;
        return r;
      },
      peer, [&](bool oursNext) { busiest.beforeStep(oursNext); });
  busiest.report(state);
  if (!whole) state.SkipWithError("short replies");
  if (std::string d = repliesDifference(requests); !d.empty())
    state.SkipWithError(("the engine's replies differ from the server's text: " + d).c_str());
  if (aim > 0) zeptbench::holdToAim(state, "wall_ratio", aim);
  state.SetItemsProcessed(state.iterations() * kSmallReplies);
}

void BM_SmallRepliesEngineOverCurlMulti(benchmark::State& state) {
  if (!gServers.smallPort) return state.SkipWithError("no server");
  CurlMulti curl;
  smallRepliesSideBySide(
      state, [&] { return curl.run(); }, 1.2);
}

void BM_SmallRepliesEngineOverCurlOneByOne(benchmark::State& state) {
  if (!gServers.smallPort) return state.SkipWithError("no server");
  CurlOneByOne curl;
  // No aim against the plainest client: it is there to be read beside the multi one.
  smallRepliesSideBySide(
      state, [&] { return curl.run(); }, 0);
}

// A body as a side received it.  Two are the same when both are the pattern, byte for byte.
struct LargeBody {
  std::shared_ptr<const std::string> bytes;

  static const std::string& expected() {
    static const std::string pattern = largeBodyPattern();
    return pattern;
  }
  std::string difference() const {
    return bytes ? zeptbench::bytesDifference(*bytes, expected()) : "no body";
  }
  bool operator==(const LargeBody& other) const {
    return difference().empty() && other.difference().empty();
  }
  friend std::string differenceOf(const LargeBody& ours, const LargeBody& peer) {
    if (std::string d = ours.difference(); !d.empty()) return "the engine's body: " + d;
    return "libcurl's body: " + peer.difference();
  }
};

void BM_LargeBodyEngineOverCurl(benchmark::State& state) {
  if (!gServers.largePort) return state.SkipWithError("no server");
  auto url = NSURL::URLWithString(largeURL());
  const std::string curlURL = largeURL();
  CURL* e = curl_easy_init();
  curl_easy_setopt(e, CURLOPT_URL, curlURL.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &appendBody);
  std::string failure;
  zeptbench::sideBySide(
      state,
      [&] {
        bool done = false;
        auto r = HXHTTPRequest::requestWithURL(url);
        // The body is larger than a request takes by default.
        r->setMaxResponseSize(kLargeBody);
        r->setCompletionBlock([&done] { done = true; });
        r->setFailedBlock([&done] { done = true; });
        r->startAsynchronous();
        pumpMainLoopUntil([&] { return done; });
        HXHTTPRequest::Body body = r->rawResponseData();
        if ((!body || body->size() != kLargeBody) && failure.empty()) {
          failure = "engine: short body: " + std::to_string(body ? body->size() : 0) + " bytes";
          if (auto error = r->error()) failure += ", " + error->localizedDescription();
        }
        return LargeBody{body};
      },
      [&] {
        auto body = std::make_shared<std::string>();
        body->reserve(kLargeBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, body.get());
        curl_easy_perform(e);
        if (body->size() != kLargeBody && failure.empty())
          failure = "curl: short body: " + std::to_string(body->size()) + " bytes";
        return LargeBody{std::move(body)};
      });
  curl_easy_cleanup(e);
  if (!failure.empty()) state.SkipWithError(failure.c_str());
  zeptbench::holdToAim(state, "wall_ratio", 1.1);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeBody));
}

}  // namespace

BENCHMARK(BM_SmallRepliesEngineOverCurlMulti)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(zeptbench::iterations(21));
BENCHMARK(BM_SmallRepliesEngineOverCurlOneByOne)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(zeptbench::iterations(11));
BENCHMARK(BM_LargeBodyEngineOverCurl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(zeptbench::iterations(11));
