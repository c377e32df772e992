/*
 * Puts PlatformService behind one or two loopback HTTP hosts, the API port and the optional
 * plain-http site port, both feeding Impl::handle. Each request is logged, takes the next scripted
 * reply for its path (or "*"), may wait out a delay, and is then refused, answered from the
 * script, or handed to the service. The log, the scripts, the stopping flag and the content-server
 * pointer share one mutex. Its condition variable is woken on each request and on stop, for
 * waitForRequests and the delays.
 */
#include "server/PlatformServer.h"

#include <httplib.h>

#include <algorithm>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "server/DemoData.h"
#include "server/HttplibRequest.h"
#include "server/PlatformService.h"
#include "server/ServiceReplies.h"
#include "server/loopback/LoopbackHost.h"
#include "server/loopback/LoopbackTransport.h"

namespace zept::server {

class PlatformServer::Impl {
 public:
  // The service reads the demo data; it keeps state on disk only when a home folder is given.
  explicit Impl(const Options& o) : options(o), service(o.dataFile, o.contentDataDir) {
    if (!o.homeDir.empty()) service.keepIn(o.homeDir);
  }

  // `site`: the request came to the mobile site's plain-http port.
  void handle(const httplib::Request& req, httplib::Response& res,
              const httplib::ContentReader* reader, bool site) {
    // Bodies are read up to kMaxBodyBytes; past that, or with too many parts, the flags checked
    // below are set instead.
    RecordedRequest rec = recordedRequestOf(req, reader, {.maxBody = kMaxBodyBytes});
    std::optional<EndpointScript> script;
    {
      locks::MutexLock lock(mutex);
      log.push_back(loggedRequest(rec, kLoggedBodyBytes));
      while (log.size() > std::max<size_t>(options.requestLogLimit, 1)) log.pop_front();
      // Keys are lowercased paths, so lookups ignore case; a path with no queue, or an empty one,
      // falls back to "*".
      auto it = scripts.find(lowercaseASCII(rec.path));
      if (it == scripts.end() || it->second.empty()) it = scripts.find("*");
      if (it != scripts.end() && !it->second.empty()) {
        // A copy is taken because the queue may be popped. With remaining 2, two requests get it
        // and the second pops it; with remaining 0 it is never popped and answers every request.
        script = it->second.front();
        if (it->second.front().remaining > 0 && --it->second.front().remaining == 0)
          it->second.pop_front();
      }
    }
    // Wakes waitForRequests, since the log just grew.
    cv.notify_all();
    if (script && script->delay.count() > 0) {
      const auto until = locks::ConditionVariable::Clock::now() + script->delay;
      locks::MutexLock lock(mutex);
      // Waits until the deadline; early wakes only loop back. Stop's flag ends the wait early and
      // the handler returns with nothing set on the response.
      while (!stopping && cv.waitUntil(lock, until)) {
      }
      if (stopping) return;
    }
    ServerReply reply;
    if (rec.tooLarge || rec.tooManyParts) {
      // The rest of the body is not read: the connection cannot carry another request.
      reply.status = 413;
      reply.contentType = "text/plain; charset=utf-8";
      reply.body = rec.tooLarge ? "request body too large" : "request body has too many parts";
      // The unread rest of the body would be taken as the next request, so the connection is
      // closed.
      reply.headers.emplace_back("Connection", "close");
    } else if (site && !onSite(rec.path)) {
      // Passwords, codes and tokens never travel in the clear.
      reply.status = 403;
      nlohmann::json refusal = {
          {"error", "served over https only"}, {"error_code", 10014}, {"request", rec.path}};
      reply.body = refusal.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } else if (script && (script->action == EndpointScript::Action::Fail ||
                          script->action == EndpointScript::Action::Reply)) {
      // Fail and Reply both answer the scripted status, body and type; a script with other actions
      // only delays and then falls through to the service.
      reply.status = script->status;
      reply.body = script->body;
      reply.contentType = script->contentType;
    } else {
      // Called without this mutex held; the service has its own locks.
      reply = service.handle(rec);
      // The content server's statuses, which this platform answers too, name that server's
      // address by a placeholder: the address it is reached at here.
      ContentServer* shared = nullptr;
      {
        locks::MutexLock lock(mutex);
        // Copied under the lock because shareWorldWith may set it from another thread.
        shared = content;
      }
      // Only JSON replies carry the placeholder address.
      if (shared && reply.contentType.find("json") != std::string::npos)
        reply.body = replaceAll(std::move(reply.body), kBase, shared->baseURL());
    }
    res.status = reply.status;
    for (auto& [k, v] : reply.headers) res.set_header(k.c_str(), v);
    res.set_content(reply.body, reply.contentType.c_str());
    locks::MutexLock lock(mutex);
    // The newest entry with this remote port and no status yet is this request's, even when
    // earlier requests came over the same kept-alive connection; if it was trimmed or cleared
    // meanwhile, nothing is recorded.
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
      if (it->remotePort == rec.remotePort && it->status == 0) {
        it->status = reply.status;
        break;
      }
    }
  }

  // The platform's forms are small: a larger body is refused without being read on.
  static constexpr size_t kMaxBodyBytes = 1 << 20;

  // The mobile site's pages: what the plain-http port serves.
  static bool onSite(const std::string& path) {
    // "/" must match exactly; the registration path matches in any case.
    return path == "/" || lowercaseASCII(path) == "/prog/wapsite/sso/register.php";
  }

  const Options options;
  PlatformService service;
  // The controlling thread's: start(), stop() and the accessors.
  std::unique_ptr<loopback::LoopbackHost> host;
  std::unique_ptr<loopback::LoopbackHost> site;
  int port = 0;
  int sitePort = 0;
  // The request log, the scripts and the waits for them, and the content server beside; taken
  // for moments, with no other lock.
  mutable locks::Mutex mutex;
  mutable locks::ConditionVariable cv;
  bool stopping GUARDED_BY(mutex) = false;
  std::deque<RecordedRequest> log GUARDED_BY(mutex);
  std::map<std::string, std::deque<EndpointScript>> scripts GUARDED_BY(mutex);
  ContentServer* content GUARDED_BY(mutex) = nullptr;  // sharing the world with this platform
};

PlatformServer::PlatformServer() : PlatformServer(Options{}) {}

PlatformServer::PlatformServer(Options options) : impl_(std::make_unique<Impl>(options)) {}

PlatformServer::~PlatformServer() {
  // Hosts stop first so no handler is running, then the content server drops its follow callback,
  // which points into this service.
  stop();
  ContentServer* content;
  {
    locks::MutexLock lock(impl_->mutex);
    content = impl_->content;
  }
  if (content) content->followOnPlatformWith(nullptr);
}

bool PlatformServer::isSecure() const {
  // https needs both files; one alone serves plain http.
  return !impl_->options.certificateFile.empty() && !impl_->options.keyFile.empty();
}

int PlatformServer::start(int port) {
  // A second call while running returns the bound port and starts nothing.
  if (impl_->host && impl_->host->isRunning()) return impl_->port;
  // Request heads bounded, idle connections kept without a thread, TLS 1.2 with AEAD suites
  // only (LoopbackTransport.h).
  std::unique_ptr<httplib::Server> server =
      isSecure() ? loopback::secureServer(impl_->options.certificateFile, impl_->options.keyFile)
                 : loopback::plainServer();
  // secureServer returns null when the certificate or key fails to load.
  if (!server) throw std::runtime_error("platform server: the certificate or key does not load");
  server->set_keep_alive_max_count(100);
  {
    locks::MutexLock lock(impl_->mutex);
    // Cleared so delayed scripts wait again after a restart.
    impl_->stopping = false;
  }
  Impl* impl = impl_.get();
  auto host = loopback::LoopbackHost::serveAll(
      std::move(server),
      [impl](const httplib::Request& req, httplib::Response& res,
             const httplib::ContentReader* reader) { impl->handle(req, res, reader, false); },
      impl_->options.connectionThreads, port, "platform server",
      // The addresses of pictures name the port before the first request is answered.
      [impl, secure = isSecure()](int bound) {
        // Runs once the port is bound, before any request, so picture addresses name the actual
        // port unless an address was configured.
        impl->service.setPictureAddress(
            !impl->options.pictureAddress.empty()
                ? impl->options.pictureAddress
                : (secure ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(bound));
      });
  int bound = host->port();
  impl_->port = bound;
  impl_->host = std::move(host);
  return bound;
}

int PlatformServer::startSite(int port) {
  if (impl_->site && impl_->site->isRunning()) return impl_->sitePort;
  // The site is always plain http; its handler passes site = true so only onSite paths are served.
  auto server = loopback::plainServer();
  server->set_keep_alive_max_count(100);
  Impl* impl = impl_.get();
  auto site = loopback::LoopbackHost::serveAll(
      std::move(server),
      [impl](const httplib::Request& req, httplib::Response& res,
             const httplib::ContentReader* reader) { impl->handle(req, res, reader, true); },
      impl_->options.connectionThreads, port, "platform site");
  impl_->sitePort = site->port();
  impl_->site = std::move(site);
  return impl_->sitePort;
}

int PlatformServer::sitePort() const {
  return impl_->sitePort;
}

void PlatformServer::stop() {
  // Without an API host nothing is stopped, the site included.
  if (!impl_ || !impl_->host) return;
  {
    locks::MutexLock lock(impl_->mutex);
    // The flag and the notify come before the hosts stop, so handlers in a delay return instead of
    // holding up shutdown.
    impl_->stopping = true;
  }
  impl_->cv.notify_all();
  impl_->host->stop();
  impl_->host.reset();
  if (impl_->site) {
    impl_->site->stop();
    impl_->site.reset();
  }
}

int PlatformServer::port() const {
  return impl_->port;
}

std::vector<RecordedRequest> PlatformServer::requests() const {
  locks::MutexLock lock(impl_->mutex);
  return {impl_->log.begin(), impl_->log.end()};
}

std::vector<RecordedRequest> PlatformServer::requests(std::string_view path) const {
  // Lowercased to match handle's case-blind keys.
  std::string wanted = lowercaseASCII(path);
  locks::MutexLock lock(impl_->mutex);
  std::vector<RecordedRequest> out;
  for (auto& r : impl_->log)
    if (lowercaseASCII(r.path) == wanted) out.push_back(r);
  return out;
}

void PlatformServer::clearRequests() {
  locks::MutexLock lock(impl_->mutex);
  impl_->log.clear();
}

bool PlatformServer::waitForRequests(std::string_view path, size_t count,
                                     std::chrono::milliseconds timeout) const {
  std::string wanted = lowercaseASCII(path);
  const auto until = locks::ConditionVariable::Clock::now() + timeout;
  locks::MutexLock lock(impl_->mutex);
  // The first pass counts without waiting; each later pass follows a wait, and late means the
  // deadline passed, after which one last count decides. A count of 0 returns true at once.
  for (bool late = false;; late = !impl_->cv.waitUntil(lock, until)) {
    size_t n = 0;
    for (auto& r : impl_->log)
      if (lowercaseASCII(r.path) == wanted) ++n;
    if (n >= count) return true;
    if (late) return false;
  }
}

void PlatformServer::script(std::string_view path, EndpointScript script) {
  locks::MutexLock lock(impl_->mutex);
  // "*" is kept as typed; other paths are lowercased so handle's lookup finds them. Scripts for
  // one path are used in the order added.
  impl_->scripts[path == "*" ? std::string("*") : lowercaseASCII(path)].push_back(
      std::move(script));
}

void PlatformServer::clearScripts() {
  locks::MutexLock lock(impl_->mutex);
  impl_->scripts.clear();
}

void PlatformServer::tellAccountsTo(std::function<void(const PlatformAccount&)> listener) {
  impl_->service.tellAccountsTo(std::move(listener));
}

void PlatformServer::publishPostsOf(std::function<std::vector<PostedStatus>(size_t first)> source) {
  impl_->service.setPostedStatuses(std::move(source));
}

void PlatformServer::shareWorldWith(ContentServer& content) {
  // Both callbacks hold the content server by reference, so it must outlive the platform.
  publishPostsOf([&content](size_t first) { return content.postedStatusesFrom(first); });
  tellAccountsTo([&content](const PlatformAccount& a) { content.knowAccount(a); });
  PlatformService* service = &impl_->service;
  service->shareRecordsWith(&content.records());
  // The raw service pointer is safe only until the destructor detaches this callback.
  content.followOnPlatformWith([service](int64_t follower, int64_t followed) {
    return service->follow(follower, followed);
  });
  locks::MutexLock lock(impl_->mutex);
  // Set last, after every callback is in place, so handle rewrites addresses only once the world
  // is joined.
  impl_->content = &content;
}

std::vector<RouteEntry> PlatformServer::routeTable() const {
  return impl_->service.routeTable();
}

std::string PlatformServer::issueToken(int64_t userId) {
  return impl_->service.issueToken(userId);
}

void PlatformServer::revokeToken(const std::string& token) {
  impl_->service.revokeToken(token);
}

void PlatformServer::expireToken(const std::string& token) {
  impl_->service.expireToken(token);
}

int PlatformServer::expireAllTokens() {
  return impl_->service.expireAllTokens();
}

bool PlatformServer::tokenBelongsTo(int64_t userId, const std::string& token) const {
  return impl_->service.tokenBelongsTo(userId, token);
}

bool PlatformServer::follows(int64_t followerId, int64_t followedId) const {
  return impl_->service.follows(followerId, followedId);
}

void PlatformServer::whileLocked(const std::function<void()>& f) {
  // The platform's lock is held for the whole of f, so requests to the service wait until it
  // returns.
  impl_->service.whileLocked(f);
}

}  // namespace zept::server
