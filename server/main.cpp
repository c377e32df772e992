// zept-server: the local content server as a process, for the app (scripts/run), and beside
// it the microblog platform when asked.
//
//   zept-server [--port N] [--data DIR] [--clients FILE] [--home DIR] [--threads N]
//               [--log-size N] [--max-body BYTES] [--advert-every N] [--limit PATH]...
//               [--platform DIR [--platform-port N] [--platform-site-port N]
//               [--platform-host NAME]...] | --help
//
// --home keeps what clients write (posts, comments, likes, favourites, follows, uploads) in that
// folder, so that a restarted server shows them again.  --max-body refuses larger request bodies
// with 413 (20 MB).  --advert-every N sends the demo's start-up advert on a client's second
// start and every N-th start after it (3; 1 on every start, 0 never).
// --port 0 (the default) picks a free port.  --threads bounds the threads serving connections
// (64), --log-size the requests the server's log keeps (10000).  --limit makes a path answer as
// to a client over its request limit (status 40302 and the reply envelope), to try the app's
// handling of it.  The first line written to stdout is "port N"; the server then runs until
// SIGINT or SIGTERM.
//
// --platform serves the platform too: https on --platform-port (a free one for 0, the default)
// with a certificate of the local authority kept in DIR (made there on the first start), and its
// mobile site by plain http on --platform-site-port.  The certificate is for the platform's hosts
// (--platform-host, by default the app's API and mobile hosts) and 127.0.0.1.  Lines
// "platform port N", "platform site port N", "platform authority FILE" and "platform account
// LOGIN PASSWORD" (the demo reader) follow the first.  SIGUSR1 then expires every token the
// platform issued, so that the app meets the platform's expired-token error.  The platform keeps
// its tokens (expired ones too), registered accounts and follows in DIR/state.json, so that a
// reader bound once stays bound across restarts.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/ContentServer.h"
#include "server/LocalAuthority.h"
#include "server/PlatformServer.h"

namespace {

constexpr const char* kSynopsis =
    "[--port N] [--data DIR] [--clients FILE] [--home DIR] [--threads N] [--log-size N] "
    "[--max-body BYTES] [--advert-every N] [--limit PATH]... "
    "[--platform DIR [--platform-port N] [--platform-site-port N] [--platform-host NAME]...]";

// A wrong option: the synopsis on stderr, status 2.
int usage(const char* program) {
  std::fprintf(stderr, "usage: %s %s\n(%s --help says what each option does)\n", program, kSynopsis,
               program);
  return 2;
}

// --help: what each option does, on stdout, status 0.
int help(const char* program) {
  std::printf(
      "usage: %s %s\n"
      "\n"
      "The local content server on 127.0.0.1, and beside it the microblog platform when asked.\n"
      "Its first line on stdout is \"port N\"; it runs until SIGINT or SIGTERM.\n"
      "\n"
      "  --port N              the content server's port (0, the default: a free one)\n"
      "  --data DIR            the demo data (default: the source tree's server/data)\n"
      "  --clients FILE        keeps registered clients in FILE (and FILE.journal) across runs\n"
      "  --home DIR            keeps what clients write (writes.jsonl, uploads/) across runs\n"
      "  --threads N           the most threads serving connections (64)\n"
      "  --log-size N          the requests the request log keeps (10000)\n"
      "  --max-body BYTES      refuses larger request bodies with 413 (20971520)\n"
      "  --advert-every N      the start-up advert on a client's second start and every N-th\n"
      "                        after it (3; 1 on every start, 0 never)\n"
      "  --limit PATH          PATH answers as to a client over its request limit (40302);\n"
      "                        may be given more than once\n"
      "  --platform DIR        serves the platform too, keeping its state and local authority\n"
      "                        in DIR\n"
      "  --platform-port N     the platform's https port (0: a free one)\n"
      "  --platform-site-port N  the platform's mobile site's http port (0: a free one)\n"
      "  --platform-host NAME  a host name the platform's certificate names (by default\n"
      "                        api.ziza.example and m.ziza.example); may be given more than once\n"
      "  --help                this text\n"
      "\n"
      "With --platform, SIGUSR1 expires every token the platform issued.  A folder of --home\n"
      "or --platform serves one server at a time: another over it ends at its start.\n",
      program, kSynopsis);
  return 0;
}

// The demo reader of the platform's data: its first account.
std::pair<std::string, std::string> demoAccount(const std::filesystem::path& dataFile) {
  std::ifstream in(dataFile);
  auto data = nlohmann::json::parse(in, nullptr, false);
  if (!data.is_object() || !data["users"].is_array() || data["users"].empty()) return {};
  const auto& user = data["users"][0];
  return {user.value("login", ""), user.value("password", "")};
}

}  // namespace

int main(int argc, char** argv) {
  zept::server::ContentServer::Options options;
  options.startUpAdvertEvery = 3;
  int port = 0;
  std::vector<std::string> limited;
  std::optional<std::filesystem::path> platformHome;
  int platformPort = 0, platformSitePort = 0;
  std::vector<std::string> platformHosts;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--help" || arg == "-h") {
      return help(argv[0]);
    } else if (arg == "--port" || arg == "--platform-port" || arg == "--platform-site-port") {
      const char* v = value();
      char* end = nullptr;
      long p = v ? std::strtol(v, &end, 10) : -1;
      if (!v || !*v || *end || p < 0 || p > 65535) return usage(argv[0]);
      (arg == "--port"            ? port
       : arg == "--platform-port" ? platformPort
                                  : platformSitePort) = static_cast<int>(p);
    } else if (arg == "--platform") {
      const char* v = value();
      if (!v || !*v) return usage(argv[0]);
      platformHome = v;
    } else if (arg == "--platform-host") {
      const char* v = value();
      if (!v || !*v || std::strpbrk(v, ", /;:")) return usage(argv[0]);
      platformHosts.emplace_back(v);
    } else if (arg == "--data") {
      const char* v = value();
      if (!v) return usage(argv[0]);
      options.dataDir = v;
    } else if (arg == "--clients") {
      const char* v = value();
      if (!v) return usage(argv[0]);
      options.clientsFile = v;
    } else if (arg == "--threads" || arg == "--log-size") {
      const char* v = value();
      char* end = nullptr;
      long n = v ? std::strtol(v, &end, 10) : 0;
      if (!v || *end || n < 1 || n > 1000000) return usage(argv[0]);
      (arg == "--threads" ? options.connectionThreads : options.requestLogLimit) = size_t(n);
    } else if (arg == "--home") {
      const char* v = value();
      if (!v || !*v) return usage(argv[0]);
      options.homeDir = v;
    } else if (arg == "--max-body" || arg == "--advert-every") {
      const char* v = value();
      char* end = nullptr;
      long long n = v ? std::strtoll(v, &end, 10) : -1;
      bool body = arg == "--max-body";
      if (!v || *end || n < (body ? 1 : 0) || n > (body ? (1LL << 40) : 1000))
        return usage(argv[0]);
      if (body)
        options.maxBodyBytes = size_t(n);
      else
        options.startUpAdvertEvery = int(n);
    } else if (arg == "--limit") {
      const char* v = value();
      if (!v) return usage(argv[0]);
      limited.emplace_back(v);
    } else {
      return usage(argv[0]);
    }
  }

  // Wait for the end signals synchronously; block them (and SIGPIPE) before threads start.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    // Each folder is this server's alone while it runs: the services hold them (HomeLock)
    // before they read or write anything there, and the platform's is held before its authority
    // files are opened.
    zept::server::ContentServer server(options);
    for (const std::string& path : limited)
      server.script(path, zept::server::EndpointScript::overLimit());
    int bound = server.start(port);

    // The ready lines are said once every port listens: a server that cannot start its platform
    // ends having said none of them.
    std::unique_ptr<zept::server::PlatformServer> platform;
    std::vector<std::string> platformLines;
    if (platformHome) {
      if (platformHosts.empty()) platformHosts = {"api.ziza.example", "m.ziza.example"};
      using zept::server::LocalAuthority;
      zept::server::PlatformServer::Options platformOptions;
      platformOptions.contentDataDir = options.dataDir;
      platformOptions.certificateFile = LocalAuthority::serverCertificateFileIn(*platformHome);
      platformOptions.keyFile = LocalAuthority::serverKeyFileIn(*platformHome);
      platformOptions.homeDir = *platformHome;
      // The platform's demo data beside the content server's, one world.
      if (std::filesystem::exists(options.dataDir / "platform.json"))
        platformOptions.dataFile = options.dataDir / "platform.json";
      // Made first, so that its folder is held before the authority writes there; the
      // certificate is read only once it starts.
      platform = std::make_unique<zept::server::PlatformServer>(platformOptions);
      auto authority = LocalAuthority::open(*platformHome, platformHosts);
      if (std::string kept = authority.issueServerCertificate(platformHosts); !kept.empty())
        std::fprintf(stderr, "zept-server: %s\n", kept.c_str());
      platform->shareWorldWith(server);
      server.checkBindingsWith([p = platform.get()](int64_t user, const std::string& token) {
        return p->tokenBelongsTo(user, token);
      });
      platformLines.push_back("platform port " + std::to_string(platform->start(platformPort)));
      platformLines.push_back("platform site port " +
                              std::to_string(platform->startSite(platformSitePort)));
      platformLines.push_back("platform authority " + authority.certificateFile().string());
      auto [login, password] = demoAccount(platformOptions.dataFile);
      platformLines.push_back("platform account " + login + " " + password);
    }
    std::printf("port %d\n", bound);
    std::printf("serving %s from %s\n", server.baseURL().c_str(), options.dataDir.c_str());
    for (const std::string& line : platformLines) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    int sig = 0;
    for (;;) {
      sigwait(&signals, &sig);
      if (sig == SIGINT || sig == SIGTERM) break;
      if (sig == SIGUSR1 && platform) {
        if (int expired = platform->expireAllTokens(); expired >= 0)
          std::printf("platform: %d tokens expired\n", expired);
        else
          std::printf("platform: no token expired: the disk refused to keep it\n");
        std::fflush(stdout);
      }
    }
    if (platform) platform->stop();
    server.stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zept-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
