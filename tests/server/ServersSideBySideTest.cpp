// The content server and the platform beside it ask each other while they answer: a binding
// asks the platform whether its token is good, a write whether its client's binding still is, a
// registration names its account to the content server, the platform's timelines and counts
// read the content server's comments, likes and favourites, and a delete through the platform
// deletes there.  No mix of them stops either server: all of them side by side for seconds leave
// every port answering, and while one server's lock is held the other goes on answering.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PlatformTestFixture.h"
#include "ServerProcess.h"
#include "ServerTestFixture.h"
#include "server/DiskWrites.h"
#include "server/PlatformServer.h"

namespace zept::server::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int64_t kSideReader = 3100000001;  // the platform's demo reader
constexpr const char* kSidePassword = "reader-pass";
// How long a request may take before it counts as unanswered: far beyond what any answers in
// on a busy machine, short enough that a server that stopped answering fails the test in time.
constexpr auto kAnswerWithin = 10s;

std::string contentTarget(const std::string& path, const std::string& key) {
  return path + "?" + query({{"keys", key}, {"std", kStd}});
}

std::unique_ptr<httplib::Client> plainClient(int port) {
  auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
  c->set_connection_timeout(kAnswerWithin);
  c->set_read_timeout(kAnswerWithin);
  c->set_write_timeout(kAnswerWithin);
  return c;
}

std::unique_ptr<httplib::SSLClient> secureClient(int port, const std::string& authority) {
  auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
  c->set_ca_cert_path(authority.c_str());
  c->enable_server_certificate_verification(true);
  c->set_connection_timeout(kAnswerWithin);
  c->set_read_timeout(kAnswerWithin);
  c->set_write_timeout(kAnswerWithin);
  return c;
}

// A reply's JSON object; an empty one for any other reply.
Json jsonOf(const httplib::Result& r) {
  if (!r || r->status != 200) return Json::object();
  Json j = Json::parse(r->body, nullptr, false);
  return j.is_object() ? j : Json::object();
}

// A client of the content server registered through its endpoint; empty when none came.
std::string registeredClient(httplib::Client& content) {
  auto r = content.Post(contentTarget("/Accounts/Register.aspx", ""), query({{"imsi", "9"}}),
                        "application/x-www-form-urlencoded");
  return jsonOf(r).value("ResultObj", std::string());
}

httplib::Result bindWith(httplib::Client& content, const std::string& key, int64_t uid,
                         const std::string& token) {
  return content.Post(contentTarget("/Accounts/Bind.aspx", key),
                      query({{"uid", std::to_string(uid)}, {"token", token}}),
                      "application/x-www-form-urlencoded");
}

// The reader's token, through the sign-in form and the code's exchange; empty when none came.
std::string signedInToken(httplib::SSLClient& platform, const std::string& login,
                          const std::string& password) {
  auto signIn =
      platform.Post("/oauth2/authorize", httplib::Params{{"client_id", platformtest::kClient},
                                                         {"redirect_uri", platformtest::kRedirect},
                                                         {"userId", login},
                                                         {"passwd", password}});
  if (!signIn || signIn->status != 302) return {};
  std::string location = signIn->get_header_value("Location");
  size_t code = location.find("code=");
  if (code == std::string::npos) return {};
  auto exchange =
      platform.Post("/oauth2/access_token?client_id=" + std::string(platformtest::kClient) +
                        "&client_secret=" + platformtest::kSecret +
                        "&grant_type=authorization_code&redirect_uri=http%3A%2F%2Fwww.zept."
                        "example%2Fcallback.aspx&code=" +
                        location.substr(code + 5),
                    "", "application/x-www-form-urlencoded");
  return jsonOf(exchange).value("access_token", std::string());
}

// What one kind of request came to in a run: how many were answered as they should be, how many
// were answered otherwise or not at all, and the longest wait for one.
struct Tally {
  std::atomic<int> answered{0};
  std::atomic<int> wrong{0};
  std::atomic<int> unanswered{0};
  std::atomic<long> longestMs{0};
  std::string firstWrong;  // under `mutex`
  std::mutex mutex;

  enum class Outcome { Right, Wrong, None };
  void count(Outcome outcome, Clock::duration took, const std::string& what) {
    long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
    for (long seen = longestMs; ms > seen && !longestMs.compare_exchange_weak(seen, ms);) {
    }
    if (outcome == Outcome::Right) {
      ++answered;
    } else {
      ++(outcome == Outcome::Wrong ? wrong : unanswered);
      std::lock_guard<std::mutex> lock(mutex);
      if (firstWrong.empty()) firstWrong = what;
    }
  }
};

// A request's outcome: none for no reply, else whether `right` holds of it.
Tally::Outcome outcomeOf(const httplib::Result& r, const std::function<bool(const Json&)>& right) {
  if (!r) return Tally::Outcome::None;
  return right(jsonOf(r)) ? Tally::Outcome::Right : Tally::Outcome::Wrong;
}

std::string describe(const httplib::Result& r) {
  if (!r) return "no reply (" + httplib::to_string(r.error()) + ")";
  return std::to_string(r->status) + " " + r->body.substr(0, 200);
}

// Ends the process: asked to end, then killed when it does not within a few seconds (a server
// that stopped answering may not stop either).  Whether it ended when asked, with status 0.
bool endProcess(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  for (auto deadline = Clock::now() + 10s; Clock::now() < deadline;) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return false;
}

// The issue's mix on a zept-server run with its platform: binders with made-up tokens, platform
// registrations, timeline readers of both servers, posters and deletes through both servers, all
// at once for several seconds; then a request to each of the three ports at once is answered.
TEST(ServersSideBySideRunTest,
     EveryPortAnswersAfterBindingsRegistrationsReadsPostsAndDeletesSideBySide) {
  auto home =
      std::filesystem::temp_directory_path() / ("zept-side-by-side-" + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  // The server ends, and its home goes, however the test ends.
  struct Run {
    Process p;
    std::filesystem::path home;
    bool ended = false;
    ~Run() {
      if (!ended) endProcess(p.pid);
      close(p.out);
      std::filesystem::remove_all(home);
    }
  } run{spawnServer({"--port", "0", "--home", (home / "content").string(), "--clients",
                     (home / "clients.json").string(), "--platform", (home / "platform").string()}),
        home};
  auto said = startedRun(run.p);
  ASSERT_TRUE(said.count("port") && said.count("platform port") &&
              said.count("platform site port") && said.count("platform authority") &&
              said.count("platform account"));
  const int contentPort = std::stoi(said["port"]), platformPort = std::stoi(said["platform port"]),
            sitePort = std::stoi(said["platform site port"]);
  const std::string authority = said["platform authority"];

  auto setupContent = plainClient(contentPort);
  auto setupPlatform = secureClient(platformPort, authority);
  const std::string token = signedInToken(*setupPlatform, "reader@zept.example", kSidePassword);
  ASSERT_FALSE(token.empty());
  // Clients bound with the reader's token post and delete; the binders' stay unbound.
  constexpr int kBinders = 8, kRegistrars = 3, kContentReaders = 4, kPlatformReaders = 2,
                kPosters = 2;
  std::vector<std::string> posters, binders;
  for (int i = 0; i < kPosters + 1; ++i) {
    posters.push_back(registeredClient(*setupContent));
    ASSERT_EQ(jsonOf(bindWith(*setupContent, posters.back(), kSideReader, token))
                  .value("ResultBoolean", false),
              true);
  }
  for (int i = 0; i < kBinders; ++i) {
    binders.push_back(registeredClient(*setupContent));
    ASSERT_FALSE(binders.back().empty());
  }

  // The statuses posted and not deleted yet, for the deletes.
  std::mutex postedMutex;
  std::deque<int64_t> posted;
  auto takePosted = [&]() -> int64_t {
    std::lock_guard<std::mutex> lock(postedMutex);
    if (posted.empty()) return 0;
    int64_t id = posted.front();
    posted.pop_front();
    return id;
  };

  std::atomic<bool> stop{false};
  std::atomic<int> registrationsMade{0};
  std::map<std::string, Tally> tallies;
  for (const char* kind : {"binding with a made-up token", "platform registration",
                           "content timeline", "platform timeline", "post",
                           "delete through the content server", "delete through the platform"})
    tallies[kind];
  // Runs `once` over and over until the run ends; `once` answers for its request.
  auto loop = [&](const char* kind, std::function<void(Tally&)> once) {
    return std::thread([&, kind, once] {
      Tally& tally = tallies.at(kind);
      while (!stop) once(tally);
    });
  };
  auto timed = [](Tally& tally, const std::function<httplib::Result()>& send,
                  const std::function<bool(const Json&)>& right) {
    auto start = Clock::now();
    httplib::Result r = send();
    tally.count(outcomeOf(r, right), Clock::now() - start, describe(r));
  };

  std::vector<std::thread> workers;
  for (int i = 0; i < kBinders; ++i) {
    std::shared_ptr<httplib::Client> c = plainClient(contentPort);
    workers.push_back(loop("binding with a made-up token", [&, c, i, n = 0](Tally& t) mutable {
      const std::string madeUp = "2.00made-up-" + std::to_string(i) + "-" + std::to_string(n++);
      timed(
          t, [&] { return bindWith(*c, binders[size_t(i)], kSideReader, madeUp); },
          [](const Json& j) { return j.value("ResultCode", 0) == 21332; });
    }));
  }
  for (int i = 0; i < kRegistrars; ++i) {
    std::shared_ptr<httplib::Client> c = plainClient(sitePort);
    workers.push_back(loop("platform registration", [&, c, i, n = 0](Tally& t) mutable {
      const std::string login =
          "side" + std::to_string(i) + "-" + std::to_string(n++) + "@zept.example";
      auto start = Clock::now();
      auto r = c->Post("/prog/wapsite/sso/register.php",
                       httplib::Params{{"email", login}, {"password", "side-by-side"}});
      // Made, or refused for coming too often: answered either way.
      const bool made = r && r->status == 200 && r->body.find("注册成功") != std::string::npos;
      const bool right = made || (r && r->status == 429);
      registrationsMade += made;
      t.count(!r      ? Tally::Outcome::None
              : right ? Tally::Outcome::Right
                      : Tally::Outcome::Wrong,
              Clock::now() - start, describe(r));
    }));
  }
  for (int i = 0; i < kContentReaders; ++i) {
    std::shared_ptr<httplib::Client> c = plainClient(contentPort);
    const std::string target = contentTarget("/Channels/Channel.aspx", binders[size_t(i)]) +
                               "&max_id=0&channel_id=" + (i % 2 ? "2" : "101");
    workers.push_back(loop("content timeline", [&, c, target](Tally& t) {
      timed(
          t, [&] { return c->Get(target); },
          [](const Json& j) { return j.value("ResultBoolean", true) && j.contains("statuses"); });
    }));
  }
  for (int i = 0; i < kPlatformReaders; ++i) {
    std::shared_ptr<httplib::SSLClient> c = secureClient(platformPort, authority);
    workers.push_back(loop("platform timeline", [&, c, n = i](Tally& t) mutable {
      static const char* const kReads[] = {
          "/2/statuses/friends_timeline.json?count=20&", "/2/comments/to_me.json?count=20&",
          "/2/remind/unread_count.json?", "/2/users/show.json?uid=3100000001&"};
      const std::string target = kReads[n++ % 4] + ("access_token=" + token);
      timed(
          t, [&] { return c->Get(target); },
          [](const Json& j) { return j.is_object() && !j.contains("error_code"); });
    }));
  }
  for (int i = 0; i < kPosters; ++i) {
    std::shared_ptr<httplib::Client> c = plainClient(contentPort);
    workers.push_back(loop("post", [&, c, i, n = 0](Tally& t) mutable {
      const std::string text = "side by side " + std::to_string(i) + "-" + std::to_string(n++);
      auto start = Clock::now();
      auto r = c->Post(contentTarget("/Operates/StatusesUpdate.aspx", posters[size_t(i)]),
                       query({{"content", text}}), "application/x-www-form-urlencoded");
      Json j = jsonOf(r);
      int64_t id = j.value("ResultBoolean", false) && j["ResultObj"].is_object()
                       ? j["ResultObj"].value("id", int64_t{0})
                       : 0;
      t.count(!r   ? Tally::Outcome::None
              : id ? Tally::Outcome::Right
                   : Tally::Outcome::Wrong,
              Clock::now() - start, describe(r));
      if (id) {
        std::lock_guard<std::mutex> lock(postedMutex);
        posted.push_back(id);
      }
    }));
  }
  std::shared_ptr<httplib::Client> contentDeletes = plainClient(contentPort);
  workers.push_back(loop("delete through the content server", [&, c = contentDeletes](Tally& t) {
    const int64_t id = takePosted();
    if (!id) {
      std::this_thread::sleep_for(20ms);
      return;
    }
    timed(
        t,
        [&] {
          return c->Post(contentTarget("/Operates/StatusesDestroy.aspx", posters[kPosters]),
                         query({{"blog_id", std::to_string(id)}}),
                         "application/x-www-form-urlencoded");
        },
        [](const Json& j) { return j.value("ResultBoolean", false); });
  }));
  std::shared_ptr<httplib::SSLClient> platformDeletes = secureClient(platformPort, authority);
  workers.push_back(loop("delete through the platform", [&, c = platformDeletes](Tally& t) {
    const int64_t id = takePosted();
    if (!id) {
      std::this_thread::sleep_for(20ms);
      return;
    }
    timed(
        t,
        [&] {
          return c->Post("/2/statuses/destroy.json",
                         httplib::Params{{"id", std::to_string(id)}, {"access_token", token}});
        },
        [id](const Json& j) { return j.value("id", int64_t{0}) == id; });
  }));

  std::this_thread::sleep_for(5s);
  stop = true;
  // Each worker's last request ends within its bound, answered or not.
  for (auto& w : workers) w.join();

  // Then every port answers, all three at once.
  auto contentProbe = std::async(
      std::launch::async, [&] { return plainClient(contentPort)->Get("/lookup?id=586471234"); });
  auto platformProbe = std::async(std::launch::async, [&] {
    return secureClient(platformPort, authority)
        ->Get("/2/users/show.json?uid=3100000001&access_token=" + token);
  });
  auto siteProbe = std::async(std::launch::async, [&] {
    return plainClient(sitePort)->Get("/prog/wapsite/sso/register.php?backURL=x");
  });
  for (auto* probe : {&contentProbe, &platformProbe, &siteProbe}) {
    httplib::Result r = probe->get();
    EXPECT_TRUE(r && r->status == 200) << describe(r);
  }

  int answered = 0;
  long longest = 0;
  for (auto& [kind, tally] : tallies) {
    std::printf("%-34s %5d answered, %d otherwise, %d unanswered, longest wait %ld ms\n",
                kind.c_str(), tally.answered.load(), tally.wrong.load(), tally.unanswered.load(),
                tally.longestMs.load());
    answered += tally.answered;
    longest = std::max(longest, tally.longestMs.load());
    EXPECT_GT(tally.answered, 0) << kind;
    EXPECT_EQ(tally.wrong, 0) << kind << ": " << tally.firstWrong;
    EXPECT_EQ(tally.unanswered, 0) << kind << ": " << tally.firstWrong;
  }
  std::printf(
      "side by side for 5 s: %d requests answered (%d accounts registered), the longest "
      "wait %ld ms\n",
      answered, registrationsMade.load(), longest);
  EXPECT_GT(registrationsMade, 0);
  run.ended = true;
  EXPECT_TRUE(endProcess(run.p.pid)) << "the server did not end when asked";
}

// Both servers in this process, one world, as zept-server --platform wires them, and a way to
// hold either one's lock from another thread.
class ServersSideBySideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ContentServer::Options contentOptions;
    contentOptions.homeDir = folder.path / "content";
    contentOptions.clientsFile = folder.path / "clients.json";
    content = std::make_unique<ContentServer>(contentOptions);
    content->start();
    auto files =
        testsupport::TestCertificateAuthority::issueServerCertificate({"api.ziza.example"});
    PlatformServer::Options options;
    options.certificateFile = files.certificatePath;
    options.keyFile = files.keyPath;
    options.homeDir = folder.path / "platform";
    platform = std::make_unique<PlatformServer>(options);
    platform->shareWorldWith(*content);
    content->checkBindingsWith([p = platform.get()](int64_t user, const std::string& token) {
      return p->tokenBelongsTo(user, token);
    });
    platformPort = platform->start();
    sitePort = platform->startSite();
    contentClient = plainClient(content->port());
  }
  void TearDown() override {
    platform.reset();
    content.reset();
  }

  std::unique_ptr<httplib::SSLClient> platformClient() const {
    return secureClient(platformPort,
                        testsupport::TestCertificateAuthority::shared().caCertificatePath);
  }

  // Holds a lock through `whileLocked` on a thread of its own until it goes out of scope.
  class Held {
   public:
    explicit Held(std::function<void(const std::function<void()>&)> whileLocked) {
      std::promise<void> taken;
      auto isTaken = taken.get_future();
      thread_ = std::thread([this, whileLocked, taken = std::move(taken)]() mutable {
        whileLocked([&] {
          taken.set_value();
          std::unique_lock<std::mutex> lock(mutex_);
          released_.wait(lock, [&] { return release_; });
        });
      });
      isTaken.wait();
    }
    ~Held() {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        release_ = true;
      }
      released_.notify_all();
      thread_.join();
    }

   private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::thread thread_;
  };

  // Sends on a thread of its own; the reply comes through the future.
  static std::future<httplib::Result> sent(std::function<httplib::Result()> send) {
    return std::async(std::launch::async, std::move(send));
  }
  // A request sent while the lock is held has reached the server, and had time to get as far
  // as it can.
  static void settle() { std::this_thread::sleep_for(200ms); }

  platformtest::TestFolder folder;
  std::unique_ptr<ContentServer> content;
  std::unique_ptr<PlatformServer> platform;
  std::unique_ptr<httplib::Client> contentClient;
  int platformPort = 0, sitePort = 0;
};

// A binding waits for the platform's answer on its token; the content server's writes and reads
// go on meanwhile.
TEST_F(ServersSideBySideTest, TheContentServerAnswersWhileThePlatformsLockIsHeld) {
  const std::string token = platform->issueToken(kSideReader);
  const std::string binding = registeredClient(*contentClient);
  const std::string liker = registeredClient(*contentClient);
  ASSERT_FALSE(binding.empty());
  ASSERT_FALSE(liker.empty());
  std::future<httplib::Result> bound;
  {
    Held held([&](const std::function<void()>& f) { platform->whileLocked(f); });
    bound = sent([&] {
      auto c = plainClient(content->port());
      return bindWith(*c, binding, kSideReader, token);
    });
    ASSERT_TRUE(content->waitForRequests("/Accounts/Bind.aspx", 1, 10s));
    settle();
    // A like of an unbound client (a write, which asks the platform nothing) and a read.
    auto liked = sent([&] {
      return plainClient(content->port())
          ->Post(contentTarget("/Operates/Like.aspx", liker),
                 query({{"blog_id", "3589120000010087"}}), "application/x-www-form-urlencoded");
    });
    auto read = sent([&] {
      return plainClient(content->port())
          ->Get(contentTarget("/Channels/Channel.aspx", liker) + "&channel_id=101&max_id=0");
    });
    for (auto* reply : {&liked, &read}) {
      httplib::Result r = reply->get();
      ASSERT_TRUE(r) << describe(r);
      EXPECT_EQ(200, r->status);
      EXPECT_EQ(jsonOf(r).value("ResultBoolean", false), true) << describe(r);
    }
    EXPECT_EQ(std::future_status::timeout, bound.wait_for(0s));
  }
  // Once the platform's lock is let go, the binding is answered.
  httplib::Result r = bound.get();
  EXPECT_EQ(jsonOf(r).value("ResultBoolean", false), true) << describe(r);
}

// A platform timeline waits for the content server's record, a registration for naming its
// account there; the platform's sign-in, its pages and its pictures go on meanwhile.
TEST_F(ServersSideBySideTest, ThePlatformAnswersWhileTheContentServersLockIsHeld) {
  const std::string token = platform->issueToken(kSideReader);
  std::future<httplib::Result> timeline, registration;
  {
    Held held([&](const std::function<void()>& f) { content->whileLocked(f); });
    timeline = sent([&] {
      return platformClient()->Get("/2/statuses/friends_timeline.json?access_token=" + token);
    });
    registration = sent([&] {
      return plainClient(sitePort)->Post(
          "/prog/wapsite/sso/register.php",
          httplib::Params{{"email", "held@zept.example"}, {"password", "held-pass"}});
    });
    ASSERT_TRUE(platform->waitForRequests("/2/statuses/friends_timeline.json", 1, 10s));
    ASSERT_TRUE(platform->waitForRequests("/prog/wapsite/sso/register.php", 1, 10s));
    settle();
    // A sign-in and its exchange, the sign-in page, an avatar.
    auto c = platformClient();
    EXPECT_FALSE(signedInToken(*c, "editor@zept.example", "editor-pass").empty());
    auto page = c->Get("/oauth2/authorize?client_id=" + std::string(platformtest::kClient) +
                       "&redirect_uri=" + platformtest::kRedirect);
    EXPECT_TRUE(page && page->status == 200) << describe(page);
    auto avatar = c->Get("/avatar/3100000001.png");
    EXPECT_TRUE(avatar && avatar->status == 200) << describe(avatar);
    EXPECT_EQ(std::future_status::timeout, timeline.wait_for(0s));
  }
  // Once the content server's lock is let go, both are answered.
  httplib::Result read = timeline.get();
  EXPECT_TRUE(read && read->status == 200 && jsonOf(read).contains("statuses")) << describe(read);
  httplib::Result made = registration.get();
  EXPECT_TRUE(made && made->status == 200 && made->body.find("注册成功") != std::string::npos)
      << describe(made);
}

// A disk that is slow for some files, as a busy one is: each sync of a file whose path holds the
// pattern waits until the disk is let go (or the object goes), while syncs of other files go on.
class SlowDisk {
 public:
  explicit SlowDisk(std::string pattern) {
    Gate& g = gate();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.pattern = std::move(pattern);
    g.held = 0;
    g.released = false;
    setDiskWaitHook(&SlowDisk::wait);
  }
  ~SlowDisk() {
    letGo();
    setDiskWaitHook(nullptr);
  }
  // Whether a sync of such a file came and is being held.
  bool holdsOne() {
    Gate& g = gate();
    std::unique_lock<std::mutex> lock(g.mutex);
    return g.changed.wait_for(lock, kAnswerWithin, [&] { return g.held > 0; });
  }
  // How many syncs of such files came while the disk was held.
  int held() {
    Gate& g = gate();
    std::lock_guard<std::mutex> lock(g.mutex);
    return g.held;
  }
  void letGo() {
    Gate& g = gate();
    {
      std::lock_guard<std::mutex> lock(g.mutex);
      g.released = true;
    }
    g.changed.notify_all();
  }

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    std::string pattern;
    int held = 0;
    bool released = false;
  };
  static Gate& gate() {
    static Gate g;
    return g;
  }
  static void wait(int fd) {
    std::error_code ec;
    const std::string path =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
    Gate& g = gate();
    std::unique_lock<std::mutex> lock(g.mutex);
    if (g.released || path.find(g.pattern) == std::string::npos) return;
    ++g.held;
    g.changed.notify_all();
    g.changed.wait(lock, [&] { return g.released; });
  }
};

// While one request waits for the disk, what it does not hold back is answered: each request
// here is sent on a thread of its own and must be answered well within kAnswerWithin.
constexpr auto kMeanwhile = 5s;

bool answeredMeanwhile(std::future<httplib::Result>& reply) {
  return reply.wait_for(kMeanwhile) == std::future_status::ready;
}

// A follow's line goes to the platform's change file with the platform's lock let go: the
// platform's pages and profiles are read meanwhile, and the follow is answered once it is on
// disk, kept in the change file.
TEST_F(ServersSideBySideTest, APlatformChangeWaitingForTheDiskKeepsNoPlatformReadWaiting) {
  const std::string token = platform->issueToken(kSideReader);
  // Declared before the slow disk, which lets go first, whatever fails.
  std::future<httplib::Result> follow, page, profile;
  {
    SlowDisk disk("state-changes-");
    follow = sent([&] {
      return platformClient()->Post(
          "/2/friendships/create.json",
          httplib::Params{{"access_token", token},
                          {"uid", std::to_string(platformtest::kOfficial)}});
    });
    ASSERT_TRUE(disk.holdsOne());
    page = sent([&] {
      return platformClient()->Get("/2/statuses/user_timeline.json?count=100&access_token=" +
                                   token);
    });
    profile = sent([&] {
      return platformClient()->Get("/2/users/show.json?uid=3100000004&access_token=" + token);
    });
    EXPECT_TRUE(answeredMeanwhile(page));
    EXPECT_TRUE(answeredMeanwhile(profile));
    // The follow is not made before it is kept.
    EXPECT_FALSE(jsonOf(profile.get()).value("following", true));
    EXPECT_TRUE(jsonOf(page.get()).contains("statuses"));
    EXPECT_EQ(std::future_status::timeout, follow.wait_for(0s));
  }
  httplib::Result followed = follow.get();
  EXPECT_TRUE(jsonOf(followed).value("following", false)) << describe(followed);
  EXPECT_TRUE(platform->follows(kSideReader, platformtest::kOfficial));
  std::string changes;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path / "platform"))
    if (entry.path().filename().string().starts_with("state-changes-"))
      changes += platformtest::textOf(entry.path());
  EXPECT_NE(changes.find("{\"follow\":[3100000001,3100000004]}"), std::string::npos) << changes;
}

// A picture the platform serves is read from its file with the platform's lock let go: a file
// slow to read (here a pipe nobody writes yet) keeps no other platform request waiting.
TEST_F(ServersSideBySideTest, APlatformPictureSlowToReadKeepsNoPlatformReadWaiting) {
  const std::string token = platform->issueToken(kSideReader);
  const std::string key = registeredClient(*contentClient);
  ASSERT_TRUE(
      jsonOf(bindWith(*contentClient, key, kSideReader, token)).value("ResultBoolean", false));
  auto photo = contentClient->Get("/pic/large/probe.jpg");
  ASSERT_TRUE(photo && photo->status == 200) << describe(photo);
  auto posted = contentClient->Post(
      contentTarget("/Operates/StatusesUpload.aspx", key),
      httplib::MultipartFormDataItems{{"content", "慢图", "", ""},
                                      {"imgfile", photo->body, "p.jpg", "image/jpeg"}});
  ASSERT_TRUE(jsonOf(posted).value("ResultBoolean", false)) << describe(posted);
  const PostedStatus picture = content->postedStatuses().back();
  ASSERT_FALSE(picture.pictureFile.empty());
  // The file becomes a pipe: reading it waits until someone writes the picture into it.
  std::filesystem::remove(picture.pictureFile);
  ASSERT_EQ(0, ::mkfifo(picture.pictureFile.c_str(), 0600));
  auto served = sent(
      [&] { return platformClient()->Get("/pic/large/" + std::to_string(picture.id) + ".jpg"); });
  ASSERT_TRUE(
      platform->waitForRequests("/pic/large/" + std::to_string(picture.id) + ".jpg", 1, 10s));
  settle();
  auto profile =
      sent([&] { return platformClient()->Get("/2/users/show.json?access_token=" + token); });
  EXPECT_TRUE(answeredMeanwhile(profile));
  EXPECT_EQ(std::future_status::timeout, served.wait_for(0s));
  {
    std::ofstream pipe(picture.pictureFile, std::ios::binary);
    pipe << photo->body;
  }
  httplib::Result picturesBytes = served.get();
  ASSERT_TRUE(picturesBytes && picturesBytes->status == 200) << describe(picturesBytes);
  EXPECT_EQ(photo->body, picturesBytes->body);
  EXPECT_TRUE(jsonOf(profile.get()).contains("screen_name"));
}

// A post's picture goes to disk before the post takes the content server's lock: while the disk
// is slow for it, the content server's reads and another client's write are answered.
TEST_F(ServersSideBySideTest, AnUploadWaitingForTheDiskKeepsNoContentReadWaiting) {
  const std::string token = platform->issueToken(kSideReader);
  const std::string poster = registeredClient(*contentClient);
  const std::string liker = registeredClient(*contentClient);
  ASSERT_TRUE(
      jsonOf(bindWith(*contentClient, poster, kSideReader, token)).value("ResultBoolean", false));
  auto photo = contentClient->Get("/pic/large/probe.jpg");
  ASSERT_TRUE(photo && photo->status == 200) << describe(photo);
  // Large enough to go to a spool file as it comes.
  const std::string picture = photo->body + std::string(200 * 1024, 'x');
  std::future<httplib::Result> posted, read, liked;
  {
    SlowDisk disk("/spool/");
    posted = sent([&] {
      return plainClient(content->port())
          ->Post(contentTarget("/Operates/StatusesUpload.aspx", poster),
                 httplib::MultipartFormDataItems{{"content", "慢盘", "", ""},
                                                 {"imgfile", picture, "p.jpg", "image/jpeg"}});
    });
    ASSERT_TRUE(disk.holdsOne());
    read = sent([&] {
      return plainClient(content->port())
          ->Get(contentTarget("/Channels/Channel.aspx", liker) + "&channel_id=101&max_id=0");
    });
    liked = sent([&] {
      return plainClient(content->port())
          ->Post(contentTarget("/Operates/Like.aspx", liker),
                 query({{"blog_id", "3589120000010087"}}), "application/x-www-form-urlencoded");
    });
    EXPECT_TRUE(answeredMeanwhile(read));
    EXPECT_TRUE(answeredMeanwhile(liked));
    EXPECT_TRUE(jsonOf(read.get()).value("ResultBoolean", false));
    EXPECT_TRUE(jsonOf(liked.get()).value("ResultBoolean", false));
    EXPECT_EQ(std::future_status::timeout, posted.wait_for(0s));
  }
  httplib::Result made = posted.get();
  EXPECT_TRUE(jsonOf(made).value("ResultBoolean", false)) << describe(made);
  const std::vector<PostedStatus> kept = content->postedStatuses();
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(picture, kept.back().pictureBytes());
}

// A login's count goes to the client registry's journal without the content server's lock: while
// the disk is slow for it, a write and the reads behind it are answered.
TEST_F(ServersSideBySideTest, AClientRecordWaitingForTheDiskKeepsNoContentRequestWaiting) {
  const std::string starting = registeredClient(*contentClient);
  const std::string liker = registeredClient(*contentClient);
  std::future<httplib::Result> login, read, liked;
  {
    SlowDisk disk("clients.json.journal");
    login = sent([&] {
      return plainClient(content->port())->Get(contentTarget("/Accounts/Login.aspx", starting));
    });
    ASSERT_TRUE(disk.holdsOne());
    liked = sent([&] {
      return plainClient(content->port())
          ->Post(contentTarget("/Operates/Like.aspx", liker),
                 query({{"blog_id", "3589120000010087"}}), "application/x-www-form-urlencoded");
    });
    settle();  // the write waits before the read, were it to wait at all
    read = sent([&] {
      return plainClient(content->port())
          ->Get(contentTarget("/Channels/Channel.aspx", liker) + "&channel_id=101&max_id=0");
    });
    EXPECT_TRUE(answeredMeanwhile(liked));
    EXPECT_TRUE(answeredMeanwhile(read));
    EXPECT_TRUE(jsonOf(liked.get()).value("ResultBoolean", false));
    EXPECT_TRUE(jsonOf(read.get()).value("ResultBoolean", false));
    EXPECT_EQ(std::future_status::timeout, login.wait_for(0s));
  }
  httplib::Result started = login.get();
  EXPECT_TRUE(jsonOf(started).value("ResultBoolean", false)) << describe(started);
  for (const RegisteredClient& c : content->clients())
    if (c.key == starting) EXPECT_EQ(1, c.logins);
}

// A post's journal line, and a picture post's upload, go to disk with the content server's
// reads let go, the posts queued behind it waiting their turn: while the disk holds the first
// post's line (or the sync of the uploads folder its picture went to), a reader of either server
// who came after both posters is answered, before the next post's write begins, and sees
// neither post, which is made only once it is kept.
TEST_F(ServersSideBySideTest, ReadersOfBothServersAreAnsweredWhilePostsQueueForASlowDisk) {
  const int64_t kOtherPoster = platformtest::kEditor;
  const std::string readerToken = platform->issueToken(kSideReader);
  const std::string first = registeredClient(*contentClient);
  const std::string second = registeredClient(*contentClient);
  const std::string reader = registeredClient(*contentClient);
  ASSERT_TRUE(jsonOf(bindWith(*contentClient, first, kSideReader, readerToken))
                  .value("ResultBoolean", false));
  ASSERT_TRUE(
      jsonOf(bindWith(*contentClient, second, kOtherPoster, platform->issueToken(kOtherPoster)))
          .value("ResultBoolean", false));
  auto photo = contentClient->Get("/pic/large/probe.jpg");
  ASSERT_TRUE(photo && photo->status == 200) << describe(photo);
  auto shows = [](const httplib::Result& page, const std::string& text) {
    return page && page->body.find(text) != std::string::npos;
  };
  const std::string wallPage =
      contentTarget("/Channels/Channel.aspx", reader) + "&channel_id=2&max_id=0";
  const std::string timeline =
      "/2/statuses/user_timeline.json?count=100&access_token=" + readerToken;
  struct Case {
    const char* held;  // the file whose sync the disk holds
    bool picture;
    std::string firstText, secondText;
  };
  const Case cases[] = {
      {"writes.jsonl", false, "慢盘上的第一条", "慢盘上的第二条"},
      {"content/uploads", true, "慢盘上的第一张图", "慢盘上的第二张图"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    const std::string path =
        c.picture ? "/Operates/StatusesUpload.aspx" : "/Operates/StatusesUpdate.aspx";
    auto postBy = [&](const std::string& key, const std::string& text) {
      return sent([&, key, text] {
        auto client = plainClient(content->port());
        if (c.picture)
          return client->Post(
              contentTarget(path, key),
              httplib::MultipartFormDataItems{{"content", text, "", ""},
                                              {"imgfile", photo->body, "p.jpg", "image/jpeg"}});
        return client->Post(contentTarget(path, key), query({{"content", text}}),
                            "application/x-www-form-urlencoded");
      });
    };
    std::future<httplib::Result> firstPost, secondPost, wall, picture, page, profile;
    {
      SlowDisk disk(c.held);
      firstPost = postBy(first, c.firstText);
      ASSERT_TRUE(disk.holdsOne());
      secondPost = postBy(second, c.secondText);
      ASSERT_TRUE(content->waitForRequests(path, 2, kAnswerWithin));
      wall = sent([&] { return plainClient(content->port())->Get(wallPage); });
      picture = sent([&] { return plainClient(content->port())->Get("/pic/large/probe.jpg"); });
      page = sent([&] { return platformClient()->Get(timeline); });
      profile = sent([&] {
        return platformClient()->Get("/2/users/show.json?uid=3100000004&access_token=" +
                                     readerToken);
      });
      for (auto* read : {&wall, &picture, &page, &profile}) EXPECT_TRUE(answeredMeanwhile(*read));
      // Answered before the second post's write began, and without either post.
      EXPECT_EQ(1, disk.held());
      httplib::Result shownWall = wall.get(), shownPage = page.get();
      EXPECT_TRUE(jsonOf(shownWall).value("ResultBoolean", false)) << describe(shownWall);
      EXPECT_FALSE(shows(shownWall, c.firstText));
      EXPECT_TRUE(jsonOf(shownPage).contains("statuses")) << describe(shownPage);
      EXPECT_FALSE(shows(shownPage, c.firstText));
      httplib::Result drawn = picture.get(), shownProfile = profile.get();
      EXPECT_TRUE(drawn && drawn->status == 200) << describe(drawn);
      EXPECT_TRUE(jsonOf(shownProfile).contains("screen_name")) << describe(shownProfile);
      EXPECT_EQ(std::future_status::timeout, firstPost.wait_for(0s));
      EXPECT_EQ(std::future_status::timeout, secondPost.wait_for(0s));
    }
    for (auto* post : {&firstPost, &secondPost}) {
      httplib::Result made = post->get();
      EXPECT_TRUE(jsonOf(made).value("ResultBoolean", false)) << describe(made);
    }
    auto shownWall = plainClient(content->port())->Get(wallPage);
    EXPECT_TRUE(shows(shownWall, c.firstText));
    EXPECT_TRUE(shows(shownWall, c.secondText));
    EXPECT_TRUE(shows(platformClient()->Get(timeline), c.firstText));
    const std::string journal = platformtest::textOf(folder.path / "content" / "writes.jsonl");
    EXPECT_NE(journal.find(c.firstText), std::string::npos);
    EXPECT_NE(journal.find(c.secondText), std::string::npos);
  }
}

// A delete through the platform goes into the content server's journal the same way: while the
// disk holds its line, both servers' reads are answered, and the status is gone once it is kept.
TEST_F(ServersSideBySideTest, ReadersOfBothServersAreAnsweredWhileAPlatformDeleteWaitsForTheDisk) {
  const std::string token = platform->issueToken(kSideReader);
  const std::string poster = registeredClient(*contentClient);
  ASSERT_TRUE(
      jsonOf(bindWith(*contentClient, poster, kSideReader, token)).value("ResultBoolean", false));
  httplib::Result posted =
      contentClient->Post(contentTarget("/Operates/StatusesUpdate.aspx", poster),
                          query({{"content", "待删的一条"}}), "application/x-www-form-urlencoded");
  const int64_t id = jsonOf(posted)["ResultObj"].value("id", int64_t{0});
  ASSERT_NE(0, id) << describe(posted);
  const std::string wallPage =
      contentTarget("/Channels/Channel.aspx", poster) + "&channel_id=2&max_id=0";
  std::future<httplib::Result> deleted, wall, page;
  {
    SlowDisk disk("writes.jsonl");
    deleted = sent([&] {
      return platformClient()->Post(
          "/2/statuses/destroy.json",
          httplib::Params{{"id", std::to_string(id)}, {"access_token", token}});
    });
    ASSERT_TRUE(disk.holdsOne());
    wall = sent([&] { return plainClient(content->port())->Get(wallPage); });
    page = sent([&] {
      return platformClient()->Get("/2/statuses/user_timeline.json?count=100&access_token=" +
                                   token);
    });
    EXPECT_TRUE(answeredMeanwhile(wall));
    EXPECT_TRUE(answeredMeanwhile(page));
    // Not deleted before it is kept.
    httplib::Result shown = wall.get();
    EXPECT_NE(shown ? shown->body.find("待删的一条") : std::string::npos, std::string::npos)
        << describe(shown);
    EXPECT_TRUE(jsonOf(page.get()).contains("statuses"));
    EXPECT_EQ(std::future_status::timeout, deleted.wait_for(0s));
  }
  httplib::Result gone = deleted.get();
  EXPECT_EQ(id, jsonOf(gone).value("id", int64_t{0})) << describe(gone);
  httplib::Result shown = plainClient(content->port())->Get(wallPage);
  EXPECT_EQ(shown ? shown->body.find("待删的一条") : 0, std::string::npos) << describe(shown);
}

// An uploaded picture is read from its file with the content server's lock let go: a file slow
// to read (here a pipe that gives its bytes only when the test writes them) keeps no write, and
// so no read behind a write, waiting.
TEST_F(ServersSideBySideTest, AnUploadedPictureSlowToReadKeepsNoContentWriteWaiting) {
  const std::string token = platform->issueToken(kSideReader);
  const std::string poster = registeredClient(*contentClient);
  const std::string liker = registeredClient(*contentClient);
  ASSERT_TRUE(
      jsonOf(bindWith(*contentClient, poster, kSideReader, token)).value("ResultBoolean", false));
  auto photo = contentClient->Get("/pic/large/probe.jpg");
  ASSERT_TRUE(photo && photo->status == 200) << describe(photo);
  auto posted = contentClient->Post(
      contentTarget("/Operates/StatusesUpload.aspx", poster),
      httplib::MultipartFormDataItems{{"content", "慢读的图", "", ""},
                                      {"imgfile", photo->body, "p.jpg", "image/jpeg"}});
  ASSERT_TRUE(jsonOf(posted).value("ResultBoolean", false)) << describe(posted);
  const PostedStatus picture = content->postedStatuses().back();
  ASSERT_FALSE(picture.pictureFile.empty());
  std::filesystem::remove(picture.pictureFile);
  ASSERT_EQ(0, ::mkfifo(picture.pictureFile.c_str(), 0600));
  const std::string address = "/pic/large/" + picture.pictureFile.filename().string() + ".jpg";
  auto served = sent([&] { return plainClient(content->port())->Get(address); });
  // The pipe's other end opens once the server is reading it.
  int pipe = -1;
  for (auto deadline = Clock::now() + kAnswerWithin; pipe < 0 && Clock::now() < deadline;) {
    pipe = ::open(picture.pictureFile.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (pipe < 0) std::this_thread::sleep_for(1ms);
  }
  ASSERT_GE(pipe, 0) << "the server never read the picture";
  auto liked = sent([&] {
    return plainClient(content->port())
        ->Post(contentTarget("/Operates/Like.aspx", liker),
               query({{"blog_id", "3589120000010087"}}), "application/x-www-form-urlencoded");
  });
  auto read = sent([&] {
    return plainClient(content->port())
        ->Get(contentTarget("/Channels/Channel.aspx", liker) + "&channel_id=101&max_id=0");
  });
  EXPECT_TRUE(answeredMeanwhile(liked));
  EXPECT_TRUE(answeredMeanwhile(read));
  EXPECT_EQ(std::future_status::timeout, served.wait_for(0s));
  ::fcntl(pipe, F_SETFL, 0);
  for (size_t at = 0; at < photo->body.size();) {
    ssize_t n = ::write(pipe, photo->body.data() + at, photo->body.size() - at);
    if (n <= 0) break;
    at += size_t(n);
  }
  ::close(pipe);
  httplib::Result bytes = served.get();
  ASSERT_TRUE(bytes && bytes->status == 200) << describe(bytes);
  EXPECT_EQ(photo->body, bytes->body);
  EXPECT_TRUE(jsonOf(liked.get()).value("ResultBoolean", false));
  EXPECT_TRUE(jsonOf(read.get()).value("ResultBoolean", false));
}

// The platform writes its whole state again once the changes have outgrown it, and only a
// request that may have kept a change does so: a read never waits for the disk, also when a
// rewrite fell due while the one before was being written (here: tokens issued meanwhile).
TEST_F(ServersSideBySideTest, APlatformReadNeverWritesTheWholeStateAgain) {
  const std::string token = platform->issueToken(kSideReader);
  {
    // Tokens until one of them has the state written again, which the disk holds.
    SlowDisk disk("state.json.tmp");
    std::atomic<int> issued{0};
    std::thread issuing([&] {
      while (disk.held() == 0) {
        platform->issueToken(kSideReader);
        ++issued;
      }
    });
    ASSERT_TRUE(disk.holdsOne());
    // More changes than that state holds, while it is being written.
    for (int i = 0; i < 2 * issued + 100; ++i) platform->issueToken(kSideReader);
    disk.letGo();
    issuing.join();
  }
  std::future<httplib::Result> profile, follow;
  {
    SlowDisk disk("state.json.tmp");
    profile = sent([&] {
      return platformClient()->Get("/2/users/show.json?uid=3100000004&access_token=" + token);
    });
    EXPECT_TRUE(answeredMeanwhile(profile));
    EXPECT_EQ(0, disk.held());
    // The next change writes it.
    follow = sent([&] {
      return platformClient()->Post(
          "/2/friendships/create.json",
          httplib::Params{{"access_token", token},
                          {"uid", std::to_string(platformtest::kOfficial)}});
    });
    EXPECT_TRUE(disk.holdsOne());
  }
  EXPECT_TRUE(jsonOf(profile.get()).contains("screen_name"));
  httplib::Result followed = follow.get();
  EXPECT_TRUE(jsonOf(followed).value("following", false)) << describe(followed);
}

}  // namespace
}  // namespace zept::server::testing
