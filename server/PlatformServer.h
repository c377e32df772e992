// The local microblog platform: the platform's OAuth2 endpoints ("/oauth2/authorize",
// "/oauth2/access_token") and the "/2/" REST methods the app calls, answered on 127.0.0.1 from
// the demo accounts, timelines, comments and friendships of data/platform.json, joined by the
// content server's demo authors (data/users.json, their statuses as their timelines).  It also
// stands for the platform's mobile site: "/prog/wapsite/sso/register.php" answers a small
// registration page, and "/", where its 返回 leads, the site's home page.
//
// It speaks https when given a certificate and key (PEM files; tests make them with their own
// certificate authority, valid for the platform's API host), else plain http.  Tests read the
// request log, script replies per path as on the content server (EndpointScript: replyWith,
// failWith, delayed), and end tokens (revokeToken, expireToken) to see the app's handling of
// the platform's token errors.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/ContentServer.h"
#include "server/DemoDataFolder.h"
#include "server/ServerRequest.h"

namespace zept::server {

class PlatformService;

class PlatformServer {
 public:
  struct Options {
    std::filesystem::path dataFile = demoDataFolder() / "platform.json";
    // The content server's data, whose authors are platform accounts too (none when empty).
    std::filesystem::path contentDataDir = demoDataFolder();
    // Both set: https with this certificate (chain) and private key.
    std::filesystem::path certificateFile;
    std::filesystem::path keyFile;
    size_t connectionThreads = 16;
    // Where the platform keeps its tokens, registered accounts and follows, so that a server
    // started again on the same folder still knows them (PlatformService::keepIn); nothing is
    // kept when empty.
    std::filesystem::path homeDir;
    // The address clients reach the API at, which avatar and photo addresses begin with: the
    // app reaches the API host's port 443 (mapped to this server); empty for this server's own
    // loopback address and port.
    std::string pictureAddress = "https://api.ziza.example";
    // The request log keeps the newest this many requests, each with no more than the first
    // kLoggedBodyBytes of its body and fields, and no secret (loggedSecret in its place).
    size_t requestLogLimit = 10000;
  };
  // What the request log keeps of a request's path, query, each header, parameter and field,
  // and of its body (a form's fields together).  The app's requests to the platform (the
  // sign-in and registration forms, the token exchange, the "/2/" queries) are a few hundred
  // bytes: a kilobyte shows each whole, and keeps the log of 10,000 requests of long addresses or
  // large forms a quarter of what the content server's 4 KB would.
  static constexpr size_t kLoggedBodyBytes = 1024;

  // Reads the demo data; throws std::runtime_error when it is missing or malformed.
  PlatformServer();
  explicit PlatformServer(Options options);
  ~PlatformServer();
  PlatformServer(const PlatformServer&) = delete;
  PlatformServer& operator=(const PlatformServer&) = delete;

  // Listens on 127.0.0.1 (the port, or a free one for 0); returns the port.  Throws when the
  // port cannot be bound or the certificate does not load.
  int start(int port = 0);
  // Also serves the platform's mobile site over plain http on 127.0.0.1 (the port, or a free
  // one for 0): its registration page, which the app opens by http; returns the port.  The
  // sign-in, tokens and the API are answered over https alone: the site refuses them (403).
  // Call after start().
  int startSite(int port = 0);
  int sitePort() const;
  void stop();
  int port() const;
  bool isSecure() const;

  std::vector<RecordedRequest> requests() const;
  // Requests to one path (compared without regard to case).
  std::vector<RecordedRequest> requests(std::string_view path) const;
  void clearRequests();
  bool waitForRequests(std::string_view path, size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  void script(std::string_view path, EndpointScript script);
  void clearScripts();

  // A token for the account, as a login would bring (tests that start bound).
  // The statuses posted through the content server beside it, published on their posters'
  // timelines: the source gives those from the one numbered `first` on, oldest first
  // (ContentServer::postedStatusesFrom).
  void publishPostsOf(std::function<std::vector<PostedStatus>(size_t first)> source);

  // Names every account to the listener (the content server beside it: ContentServer::
  // knowAccount), now and as accounts are registered, so that what a bound reader writes there
  // carries the platform's name.
  void tellAccountsTo(std::function<void(const PlatformAccount&)> listener);

  // The content server beside this platform and the platform are one demo world, as
  // zept-server --platform serves them: the platform publishes the content server's posts
  // (publishPostsOf), names its accounts to it (tellAccountsTo), answers comments, counts, likes
  // and favourites from the content server's record of them (PlatformService::shareRecordsWith),
  // and takes the follow of the service's own account that the content server makes at binding.
  // The content server must outlive the platform; the platform lets go of it when it goes.
  void shareWorldWith(ContentServer& content);

  // Every route the platform answers, with what each takes (PlatformService::routeTable).
  std::vector<RouteEntry> routeTable() const;

  std::string issueToken(int64_t userId);
  // Later calls with the token answer error 21332 (revoked) or 21327 (expired).
  void revokeToken(const std::string& token);
  void expireToken(const std::string& token);
  // Every token issued so far answers as expired; returns how many were still valid (-1, with
  // none ended, when the disk refused to keep it).
  int expireAllTokens();
  // Whether the token is one this platform gave the account and is still good.
  bool tokenBelongsTo(int64_t userId, const std::string& token) const;
  // Who follows whom now.
  bool follows(int64_t followerId, int64_t followedId) const;
  // Runs `f` on the calling thread holding the platform's lock: a test's way to show what goes
  // on meanwhile (the content server beside it goes on answering).  `f` must not call the
  // platform.
  void whileLocked(const std::function<void()>& f);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zept::server
