// Reads and sign-ins of both local servers beside clients posting back to back on a slow disk.
//
// BM_ReadsBesidePosters/<posters>: the content server with the platform beside it (one world, as
// zept-server --platform serves them), each with a home, on a disk whose every sync takes 50 ms
// (a hook the benchmark installs: setDiskWaitHook).  Each kind of request is timed by a client of
// its own, back to back, all kinds at once: the content server's keyed channel page, a picture it
// draws and one a reader uploaded, the platform's user_timeline and users/show, the platform's
// sign-in (the form and the code's exchange) and the content server's login (the app's start).
// First alone (<kind>_alone_ms: each kind's median), then while that many clients post texts
// back to back (<kind>_ms, <kind>_longest_ms; post_ms a post's median wait): the posters stop
// once the requests beside them are answered, or after 80 posts each (20 in the short run), and
// a request asked after they stopped waited beside nothing and is left out.
// Reported per kind (channel, picture, upload, timeline, profile, sign_in, login) as the ratio of
// beside to alone (<kind>_ratio), and read_syncs: the slowest read's median beside the posters,
// in syncs of the disk.  Target: a read beside 2 and 4 posters within 3 syncs
// (read_syncs at most 3), a sign-in and a login within 3 times alone.
//
// What it checks (a wrong result fails the benchmark, in the short run too): every read beside
// the posters answers what the same read answered alone (the channel page, both pictures' bytes,
// the timeline and the profile: none of them shows the posts), and the timeline and profile
// alone show the account read as the demo has it (its names, its statuses' ids, times and
// texts, written out below), each sign-in's token is the
// reader's, each login is answered as one; every post answered as published is on its poster's
// timeline on the platform, and a content server started again on the home holds exactly the
// posts answered as published, with their texts.  A read that waited while more than
// kStarvedAfterPosts posts were answered was kept waiting by the posters: starved, which fails
// the short run (the full run reports it in its ratios and misses its aims).
//
//   build/default/bench/server/writers_bench
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PlatformSignIn.h"
#include "server/ContentServer.h"
#include "server/DiskWrites.h"
#include "server/PlatformServer.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/TemporaryFolder.h"
#include "support/WrongResult.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

constexpr auto kSync = std::chrono::milliseconds(50);
constexpr double kSyncMs = 50;
// Accounts of the content server's demo that are platform accounts too: the posters.
constexpr int64_t kPosters[] = {2010000009, 2010000010, 2010000011, 2010000012};
// The account whose timeline and profile the reader reads: one nobody posts as, whose timeline
// shows none of the posters (its statuses' counts of their posts would change as they post).
constexpr const char* kReadAccount = "3100000004";
// What a reader sees of that account (server/data/platform.json): its profile, and its statuses
// newest first, each with its id, time and text.
constexpr const char* kReadAccountName = "Zept官方微博";
struct ReadStatus {
  int64_t id;
  const char* time;
  const char* text;
};
constexpr ReadStatus kReadTimeline[] = {
    {3600000000000103, "Thu Jun 06 18:40:00 +0800 2013", "关注渠道拓展"},
    {3600000000000102, "Thu Jun 06 17:05:00 +0800 2013", "智能工厂是方向"},
    {3600000000000101, "Thu Jun 06 16:20:00 +0800 2013", "国产纸尿裤又一家拿到融资"},
    {3600000000000006, "Mon Jun 03 13:00:00 +0800 2013", "zept 新版本上线"},
};
// More posts answered while one read waited than a read takes beside posters that keep no read
// waiting, however busy the machine: each post waits for a sync of its own (writes are kept one
// at a time), so this many take 400 ms at least.
constexpr long kStarvedAfterPosts = 8;

void slowSync(int) {
  std::this_thread::sleep_for(kSync);
}

// The slow disk, for as long as the object lives: set before the servers start and cleared once
// they have ended (DiskWrites.h), so it is made before them and goes after them.
struct SlowDisk {
  SlowDisk() { zept::server::setDiskWaitHook(&slowSync); }
  ~SlowDisk() { zept::server::setDiskWaitHook(nullptr); }
};

std::string target(const std::string& path, const std::string& key) {
  return path + "?std=2.0&keys=" + key;
}

Json jsonOf(const httplib::Result& r) {
  if (!r || r->status != 200) return Json::object();
  Json j = Json::parse(r->body, nullptr, false);
  return j.is_object() ? j : Json::object();
}

// Both servers on homes in one folder, one world, as zept-server --platform wires them.
struct World {
  explicit World(const std::filesystem::path& home) {
    zept::server::ContentServer::Options contentOptions;
    contentOptions.homeDir = home / "content";
    contentOptions.clientsFile = home / "clients.json";
    content = std::make_unique<zept::server::ContentServer>(contentOptions);
    content->start();
    auto options = zeptbench::securePlatformOptions();
    options.homeDir = home / "platform";
    platform = std::make_unique<zept::server::PlatformServer>(options);
    platform->shareWorldWith(*content);
    content->checkBindingsWith([p = platform.get()](int64_t user, const std::string& token) {
      return p->tokenBelongsTo(user, token);
    });
    platformPort = platform->start();
  }
  ~World() {
    platform.reset();
    content.reset();
  }
  httplib::Client contentClient() const {
    httplib::Client c("127.0.0.1", content->port());
    c.set_read_timeout(120);
    return c;
  }
  // A registered client of the content server, bound to the account when one is given; empty
  // when a step failed.
  std::string client(int64_t account = 0) {
    httplib::Client c = contentClient();
    auto made = c.Post(target("/Accounts/Register.aspx", ""), "imsi=9",
                       "application/x-www-form-urlencoded");
    std::string key = jsonOf(made).value("ResultObj", std::string());
    if (key.empty() || account == 0) return key;
    auto bound =
        c.Post(target("/Accounts/Bind.aspx", key),
               "uid=" + std::to_string(account) + "&token=" + platform->issueToken(account),
               "application/x-www-form-urlencoded");
    return jsonOf(bound).value("ResultBoolean", false) ? key : std::string();
  }

  std::unique_ptr<zept::server::ContentServer> content;
  std::unique_ptr<zept::server::PlatformServer> platform;
  int platformPort = 0;
};

// A post answered as published: its id and text.
struct Post {
  int64_t id = 0;
  std::string text;
  bool operator<(const Post& o) const { return id != o.id ? id < o.id : text < o.text; }
  bool operator==(const Post& o) const { return id == o.id && text == o.text; }
};

// Posts a text, or with a picture; the post answered as published, or none (id 0).
Post post(httplib::Client& c, const std::string& key, const std::string& text,
          const std::string* picture) {
  httplib::Result r =
      picture ? c.Post(target("/Operates/StatusesUpload.aspx", key),
                       httplib::MultipartFormDataItems{
                           {"content", text, "", ""}, {"imgfile", *picture, "p.jpg", "image/jpeg"}})
              : c.Post(target("/Operates/StatusesUpdate.aspx", key),
                       httplib::Params{{"content", text}});
  Json reply = jsonOf(r);
  if (!reply.value("ResultBoolean", false)) return {};
  return {reply["ResultObj"].value("id", int64_t{0}), text};
}

// What is wrong with the read account's profile or timeline as answered: the account (its id and
// names) and its statuses, in their order, each with its id, time, text and author.
std::string wrongReadAccount(const std::string& profile, const std::string& timeline) {
  const int64_t account = std::stoll(kReadAccount);
  auto wrongUser = [&](const Json& user) -> std::string {
    if (!user.is_object() || user.value("id", int64_t{0}) != account)
      return "not the account's: " + zeptbench::shownBytes(user.dump());
    for (const char* key : {"screen_name", "name"})
      if (user.value(key, std::string()) != kReadAccountName)
        return std::string(key) + " \"" + zeptbench::shownBytes(user.value(key, std::string())) +
               "\"";
    return {};
  };
  if (std::string wrong = wrongUser(Json::parse(profile, nullptr, false)); !wrong.empty())
    return "the profile: " + wrong;
  const Json page = Json::parse(timeline, nullptr, false);
  if (!page.is_object() || !page.contains("statuses") || !page["statuses"].is_array())
    return "the timeline: no statuses";
  const Json& shown = page["statuses"];
  if (shown.size() != std::size(kReadTimeline))
    return "the timeline: " + std::to_string(shown.size()) + " statuses where " +
           std::to_string(std::size(kReadTimeline)) + " are the account's";
  for (size_t i = 0; i < shown.size(); ++i) {
    const Json& status = shown[i];
    const ReadStatus& due = kReadTimeline[i];
    const std::string where = "the timeline's status " + std::to_string(i) + ": ";
    if (status.value("id", int64_t{0}) != due.id)
      return where + "id " + status.value("id", Json()).dump();
    if (status.value("created_at", std::string()) != due.time)
      return where + "time \"" + status.value("created_at", std::string()) + "\"";
    if (status.value("text", std::string()) != due.text)
      return where + "text \"" + zeptbench::shownBytes(status.value("text", std::string())) + "\"";
    if (std::string wrong = wrongUser(status.value("user", Json())); !wrong.empty())
      return where + "author " + wrong;
  }
  return {};
}

// One kind of request: what it sends and what of its answer must stay the same (empty when the
// answer is not right at all).
struct Kind {
  std::string name;
  bool read = true;  // a read, whose answer must be the same beside the posters
  std::function<std::string()> ask;
};

struct Sample {
  double ms = 0;
  long postsMeanwhile = 0;     // posts answered while it waited
  bool besidePosters = false;  // asked while posters were still posting
  std::string answer;
};

// Each kind asked `count` times back to back by a thread of its own, all kinds at once, while
// `posting` posters post (0: alone); `posts` counts the posts answered.
std::map<std::string, std::vector<Sample>> askAll(const std::vector<Kind>& kinds, int count,
                                                  const std::atomic<long>& posts,
                                                  const std::atomic<int>& posting) {
  std::map<std::string, std::vector<Sample>> samples;
  std::mutex mutex;
  std::vector<std::thread> threads;
  for (const Kind& kind : kinds) {
    threads.emplace_back([&, kind] {
      std::vector<Sample> mine;
      for (int i = 0; i < count; ++i) {
        const long before = posts;
        const bool beside = posting > 0;
        const auto start = Clock::now();
        std::string answer = kind.ask();
        mine.push_back({std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                        posts - before, beside, std::move(answer)});
      }
      std::lock_guard<std::mutex> lock(mutex);
      samples[kind.name] = std::move(mine);
    });
  }
  for (auto& t : threads) t.join();
  return samples;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_ReadsBesidePosters(benchmark::State& state) {
  const int posters = int(state.range(0));
  const int samples = int(zeptbench::iterations(15));
  // Enough posts that the posters go on well past the reads beside them (which stop them),
  // unless the reads wait for the posters to end: then they wait through many more than
  // kStarvedAfterPosts, in the short run too.
  const int postsEach = zeptbench::shortMode() ? 20 : 80;
  for (auto _ : state) {
    const std::filesystem::path home = zeptbench::temporaryFolder("zept-writers-bench");
    SlowDisk disk;
    std::vector<Post> posted;
    std::map<std::string, std::vector<Sample>> alone, beside;
    std::string wrong;
    {
      World world(home);
      const std::string readerKey = world.client();
      std::vector<std::string> posterKeys;
      for (int i = 0; i < posters; ++i) posterKeys.push_back(world.client(kPosters[i]));
      const std::string token = world.platform->issueToken(zeptbench::kPlatformReader);
      httplib::Client setup = world.contentClient();
      auto photo = setup.Get("/pic/thumbnail/writers.jpg");
      if (readerKey.empty() || std::count(posterKeys.begin(), posterKeys.end(), "") > 0 || !photo ||
          photo->status != 200) {
        state.SkipWithError("the clients or the picture could not be made");
        return;
      }
      const std::string picture = photo->body;
      const Post uploaded = post(setup, posterKeys[0], "读者上传的图", &picture);
      const auto withUpload = world.content->postedStatuses();
      if (uploaded.id == 0 || withUpload.empty()) {
        state.SkipWithError("the picture post failed");
        return;
      }
      const std::string uploadAddress =
          "/pic/large/" + withUpload.back().pictureFile.filename().string() + ".jpg";
      posted.push_back(uploaded);

      // Each kind on a connection of its own, kept across its requests (as the app keeps them).
      auto contentGet = [&](std::string path, std::function<bool(const httplib::Result&)> right) {
        auto c = std::make_shared<httplib::Client>("127.0.0.1", world.content->port());
        c->set_read_timeout(300);
        return [c, path, right]() -> std::string {
          auto r = c->Get(path);
          return right(r) ? r->body : std::string();
        };
      };
      auto pictureRight = [](const httplib::Result& r) { return r && r->status == 200; };
      auto envelopeRight = [](const httplib::Result& r) {
        return jsonOf(r).value("ResultBoolean", false);
      };
      auto platformGet = [&](std::string path) {
        std::shared_ptr<httplib::SSLClient> c = zeptbench::platformClient(world.platformPort);
        c->set_read_timeout(300);
        return [c, path]() -> std::string {
          auto r = c->Get(path);
          Json j = jsonOf(r);
          return j.contains("error_code") || j.empty() ? std::string() : r->body;
        };
      };
      const std::vector<Kind> kinds = {
          {"channel", true,
           contentGet(target("/Channels/Channel.aspx", readerKey) + "&channel_id=101&max_id=0",
                      envelopeRight)},
          {"picture", true, contentGet("/pic/large/writers.jpg", pictureRight)},
          {"upload", true, contentGet(uploadAddress, pictureRight)},
          {"timeline", true,
           platformGet("/2/statuses/user_timeline.json?uid=" + std::string(kReadAccount) +
                       "&count=20&access_token=" + token)},
          {"profile", true,
           platformGet("/2/users/show.json?uid=" + std::string(kReadAccount) +
                       "&access_token=" + token)},
          {"sign_in", false,
           [&world] {
             std::string t = zeptbench::readerSignIn(world.platformPort);
             return world.platform->tokenBelongsTo(zeptbench::kPlatformReader, t) ? "signed in"
                                                                                  : "";
           }},
          {"login", false, contentGet(target("/Accounts/Login.aspx", readerKey), envelopeRight)},
      };

      std::atomic<long> posts{0};
      std::atomic<int> posting{0}, started{0};
      alone = askAll(kinds, samples, posts, posting);

      std::atomic<bool> stop{false};
      posting = posters;
      std::mutex postedMutex;
      std::vector<std::vector<double>> postWaits(static_cast<size_t>(posters));
      std::vector<std::thread> posterThreads;
      for (int p = 0; p < posters; ++p) {
        posterThreads.emplace_back([&, p] {
          httplib::Client c = world.contentClient();
          for (int i = 0; i < postsEach && !stop; ++i) {
            const auto start = Clock::now();
            const Post made =
                post(c, posterKeys[size_t(p)],
                     "第" + std::to_string(p) + "位的第" + std::to_string(i) + "条", nullptr);
            postWaits[size_t(p)].push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (made.id == 0) {
              std::lock_guard<std::mutex> lock(postedMutex);
              if (wrong.empty()) wrong = "a post was refused";
              break;
            }
            {
              std::lock_guard<std::mutex> lock(postedMutex);
              posted.push_back(made);
            }
            ++posts;
            if (i == 0) ++started;
          }
          --posting;
        });
      }
      // Every poster under way before the reads beside them begin.
      while (started < posters && posting == posters)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      beside = askAll(kinds, samples, posts, posting);
      stop = true;
      for (auto& t : posterThreads) t.join();
      std::vector<double> allPostWaits;
      for (auto& waits : postWaits)
        allPostWaits.insert(allPostWaits.end(), waits.begin(), waits.end());
      state.counters["post_ms"] = median(allPostWaits);
      state.counters["posts"] = double(posts);

      // Every answer right, the reads' the same as alone.
      for (const Kind& kind : kinds) {
        const std::string expected = alone[kind.name].front().answer;
        if (wrong.empty() && expected.empty()) wrong = kind.name + ": not answered alone";
        for (const auto* side : {&alone, &beside})
          for (const Sample& s : side->at(kind.name)) {
            if (!wrong.empty()) break;
            if (s.answer.empty())
              wrong = kind.name + ": not answered" + (side == &beside ? " beside the posters" : "");
            else if (kind.read && s.answer != expected)
              wrong =
                  zeptbench::differingBytes(kind.name + " beside the posters", expected, s.answer);
          }
      }
      // The account read shown as it is.
      if (wrong.empty())
        wrong = wrongReadAccount(alone["profile"].front().answer, alone["timeline"].front().answer);
      // Every post answered as published is on its poster's timeline.
      for (int p = 0; p < posters && wrong.empty(); ++p) {
        auto c = zeptbench::platformClient(world.platformPort);
        auto timeline =
            c->Get("/2/statuses/user_timeline.json?count=200&uid=" + std::to_string(kPosters[p]) +
                   "&access_token=" + token);
        std::set<int64_t> shown;
        for (const Json& s : jsonOf(timeline).value("statuses", Json::array()))
          shown.insert(s.value("id", int64_t{0}));
        const std::string mark = "第" + std::to_string(p) + "位的";
        for (const Post& made : posted)
          if (made.text.starts_with(mark) && !shown.count(made.id))
            wrong = "post " + std::to_string(made.id) + " is not on its poster's timeline";
      }
    }
    // A content server started again on the home holds exactly the posts answered as published.
    if (wrong.empty()) {
      zept::server::setDiskWaitHook(nullptr);
      zept::server::ContentServer::Options options;
      options.homeDir = home / "content";
      options.clientsFile = home / "clients.json";
      zept::server::ContentServer again(options);
      std::vector<Post> kept;
      for (const auto& p : again.postedStatuses()) kept.push_back({p.id, p.content});
      std::sort(kept.begin(), kept.end());
      std::sort(posted.begin(), posted.end());
      wrong = zeptbench::differingItems("the posts kept", posted, kept, [](const Post& p) {
        return std::to_string(p.id) + " \"" + zeptbench::shownBytes(p.text) + "\"";
      });
    }
    std::filesystem::remove_all(home);
    if (zeptbench::failOnWrongResult(state, wrong)) return;

    double slowestRead = 0;
    long starved = 0;
    std::string starvedKind;
    for (auto& [name, list] : beside) {
      std::vector<double> before, besides;
      for (const Sample& s : alone[name]) before.push_back(s.ms);
      double longest = 0;
      for (const Sample& s : list) {
        // One asked once the posters had ended waited beside nothing.
        if (!s.besidePosters) continue;
        besides.push_back(s.ms);
        longest = std::max(longest, s.ms);
        if (s.postsMeanwhile > kStarvedAfterPosts && s.postsMeanwhile > starved) {
          starved = s.postsMeanwhile;
          starvedKind = name;
        }
      }
      const double a = median(before), b = median(besides);
      state.counters[name + "_alone_ms"] = a;
      state.counters[name + "_ms"] = b;
      state.counters[name + "_longest_ms"] = longest;
      state.counters[name + "_ratio"] = a > 0 ? b / a : 0;
      if (name != "sign_in" && name != "login") slowestRead = std::max(slowestRead, b);
    }
    state.counters["read_syncs"] = slowestRead / kSyncMs;
    state.counters["posters"] = posters;
    if (zeptbench::shortMode() && starved > 0)
      zeptbench::failOnWrongResult(state, starvedKind + " starved: " + std::to_string(starved) +
                                              " posts were answered while one waited");
  }
}
BENCHMARK(BM_ReadsBesidePosters)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const zeptbench::Aims kWritersAims{
    {"BM_ReadsBesidePosters", "read_syncs", zeptbench::atMost(3)},
    {"BM_ReadsBesidePosters", "sign_in_ratio", zeptbench::atMost(3)},
    {"BM_ReadsBesidePosters", "login_ratio", zeptbench::atMost(3)},
};

}  // namespace
