// The comments to a reader and the unread counters, on a platform beside a content server whose
// journal holds 50,000 statuses of two authors and 22,050 comments: 20,000 of the second author's
// on the first's statuses (half of them on one), 2,050 of the first's on the second's (50 of them
// on one).  So the first author has 20,000 comments to them and the second 2,050, in one world.
// The short mode (ZEPT_BENCH_SHORT) builds the same world a tenth its size and less.
//
// Each request is timed, and its CPU time in the whole process (the servers' threads and the
// client's: process_cpu_ms), which the aims judge (the median of three runs), as the machine's
// other load sways it less.
// BM_CommentsToMe/<reader>/<page>/<count>: a page of /2/comments/to_me (reader 0 the first
// author, 1 the second; page 0 the last).  Aims: a page of 20 to the reader of 20,000 comments
// within 1.5 times the same page to the reader of 2,050, the last page within 1.5 times the
// first, and a page of 200 within 10 times a page of 20 (a page costs its size).
// BM_CommentsShow/<status>/<count>: a page of /2/comments/show of the status with 10,000
// comments (0) or of the one with 50 (1).  Aim: 0 within 1.5 times 1.
// BM_UnreadCount/<reader>: /2/remind/unread_count.  Aim: the first author's within 1.5 times the
// second's (the counters do not grow with the comments).
// BM_BesideReaders/<page>: 16 readers ask for the first author's page back to back (0: comments
// to_me, page 1 of 20; 1: unread_count); in rounds, a read (the first author's user_timeline of
// 20, by the second) and a sign-in (the editor's login form and code exchange) are timed while
// the readers wait and while they read, the two taking turns.  Counters: each one's median
// alone and beside the readers in milliseconds, their ratios (read_ratio, signin_ratio) and the
// readers' median page.  Aim: signin_ratio at most 3.  The read waits for one of the platform's
// 16 connection threads, which the readers keep busy, and for the cores they share: its ratio
// is for the record.
//
// Every page is checked against what the benchmark wrote, in the order it wrote it (a plain
// list of the comments, newest first): each comment's text, author (id and screen name), time,
// and the status it is on (id, text, author), the page's total, and the counters; the author's
// timeline read beside the readers the same way, status by status.  The times are made here
// from the seconds written, the names are the demo's, fixed below.  A page that differs fails
// the benchmark, in the short mode too.
//
//   build/default/bench/server/comments_to_reader_bench
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "PlatformSignIn.h"
#include "PlatformTime.h"
#include "TimedGets.h"
#include "server/ContentServer.h"
#include "server/DemoDataFolder.h"
#include "server/PlatformServer.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/TemporaryFolder.h"
#include "support/WrongResult.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
// A client of the platform for the benchmarks: a kept connection, waiting as long as a page
// takes beside the readers.
std::unique_ptr<httplib::SSLClient> platformClient(int port) {
  auto client = zeptbench::platformClient(port);
  client->set_read_timeout(300);
  client->set_keep_alive(true);
  return client;
}

// The editor signs in: the milliseconds it took, or -1.  The token it was given goes to `tokens`.
double editorSignInMilliseconds(int port, std::vector<std::string>& tokens) {
  const auto start = Clock::now();
  std::string token = zeptbench::signIn(port, "editor@zept.example", "editor-pass");
  if (token.empty()) return -1;
  tokens.push_back(std::move(token));
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Two authors of the content server's demo, platform accounts too, whom no demo comment is to,
// with their screen names there (server/data/users.json).
constexpr int64_t kFirstAuthor = 2010000005;
constexpr int64_t kSecondAuthor = 2010000006;
const char* screenNameOf(int64_t author) {
  return author == kFirstAuthor ? "童品渠道研究" : "小鹿优选";
}

// A status or a comment as a reader sees it: its text, author and time, and for a comment the
// status it is on.
struct Shown {
  std::string text;
  int64_t author = 0;
  std::string time;
  int64_t statusId = 0;
  std::string statusText;
  int64_t statusAuthor = 0;
  bool operator==(const Shown&) const = default;
};

std::string shownItem(const Shown& c) {
  std::string out =
      "\"" + zeptbench::shownBytes(c.text) + "\" by " + std::to_string(c.author) + " at " + c.time;
  if (c.statusId)
    out += " on " + std::to_string(c.statusId) + " (\"" + zeptbench::shownBytes(c.statusText) +
           "\" by " + std::to_string(c.statusAuthor) + ")";
  return out;
}

// Statuses or comments as written, oldest first.
using Listed = std::vector<Shown>;

struct World {
  World();
  ~World() {
    platform.reset();
    content.reset();
  }
  int statuses = 0;
  Listed toFirst, toSecond;  // the comments to each author
  Listed onBusy, onSmall;    // those on the status with many, and on the one with 50
  Listed firstTimeline;      // the first author's statuses
  size_t demoOfFirst = 0;    // and the demo's of the first author
  int64_t busy = 0, small = 0;
  std::unique_ptr<zept::server::ContentServer> content;
  std::unique_ptr<zept::server::PlatformServer> platform;
  int port = 0;
  std::string tokenFirst, tokenSecond;
};

Json line(int64_t time, const char* path, int64_t author, Json form) {
  Json query = Json::array({Json::array({"keys", "ZBENCH"}), Json::array({"std", "2.0"}),
                            Json::array({"u_id", std::to_string(author)})});
  return {{"time", time},
          {"path", path},
          {"query", std::move(query)},
          {"bound", std::to_string(author)},
          {"form", std::move(form)},
          {"files", Json::array()}};
}

World::World() {
  const bool small = zeptbench::shortMode();
  statuses = small ? 5000 : 50000;
  const int toFirstCount = small ? 2000 : 20000, toSecondCount = small ? 200 : 2000;
  const std::filesystem::path home = zeptbench::temporaryFolder("zept-comments-bench");
  const std::filesystem::path contentHome = home / "content";
  std::filesystem::create_directories(contentHome);
  // The statuses first, each author's in turn; the server numbers them as it replays them.
  {
    std::ofstream journal(contentHome / "writes.jsonl");
    for (int i = 0; i < statuses; ++i) {
      Json form = Json::array({Json::array({"content", "第" + std::to_string(i) + "条状态"})});
      journal << line(1600000000 + i, "/Operates/StatusesUpdate.aspx",
                      i % 2 ? kSecondAuthor : kFirstAuthor, std::move(form))
                     .dump()
              << "\n";
    }
  }
  std::vector<int64_t> first, second;  // each author's statuses' ids, oldest first
  std::map<int64_t, Shown> statusesById;
  {
    zept::server::ContentServer::Options options;
    options.homeDir = contentHome;
    zept::server::ContentServer replayed(options);
    for (const auto& posted : replayed.postedStatuses())
      (posted.uid == std::to_string(kFirstAuthor) ? first : second).push_back(posted.id);
  }
  // The statuses as written: the i-th the first author's (2k) or the second's (2k + 1).
  for (size_t k = 0; k < first.size() || k < second.size(); ++k)
    for (int64_t author : {kFirstAuthor, kSecondAuthor}) {
      const auto& ids = author == kFirstAuthor ? first : second;
      if (k >= ids.size()) continue;
      const int64_t i = int64_t(2 * k) + (author == kSecondAuthor);
      statusesById[ids[k]] = {"第" + std::to_string(i) + "条状态", author,
                              zeptbench::platformTime(1600000000 + i)};
    }
  for (int64_t id : first) firstTimeline.push_back(statusesById[id]);
  {
    std::ifstream demo(zept::server::demoDataFolder() / "statuses.json");
    for (const Json& status : Json::parse(demo, nullptr, false))
      demoOfFirst += status.is_object() && status.value("user", int64_t{0}) == kFirstAuthor;
  }
  busy = first.back();
  this->small = second.back();
  // Then the comments, each a second after the one before.
  {
    std::ofstream journal(contentHome / "writes.jsonl", std::ios::app);
    int64_t time = 1700000000;
    auto comment = [&](int64_t author, int64_t status, Listed& to, Listed* on) {
      std::string text = "评论" + std::to_string(time);
      Json form = Json::array(
          {Json::array({"blog_id", std::to_string(status)}), Json::array({"content", text})});
      journal << line(time, "/Operates/StatusesComment.aspx", author, std::move(form)).dump()
              << "\n";
      const Shown& onStatus = statusesById[status];
      Shown shown{std::move(text), author,        zeptbench::platformTime(time++),
                  status,          onStatus.text, onStatus.author};
      to.push_back(shown);
      if (on) on->push_back(std::move(shown));
    };
    for (int j = 0; j < toFirstCount; ++j) {
      if (j % 2 == 0)
        comment(kSecondAuthor, busy, toFirst, &onBusy);
      else
        comment(kSecondAuthor, first[size_t(j / 2) % (first.size() - 1)], toFirst, nullptr);
    }
    for (int j = 0; j < toSecondCount; ++j)
      comment(kFirstAuthor, second[size_t(j) % (second.size() - 1)], toSecond, nullptr);
    for (int j = 0; j < 50; ++j) comment(kFirstAuthor, this->small, toSecond, &onSmall);
  }
  zept::server::ContentServer::Options contentOptions;
  contentOptions.homeDir = contentHome;
  content = std::make_unique<zept::server::ContentServer>(contentOptions);
  content->start();
  auto platformOptions = zeptbench::securePlatformOptions();
  platformOptions.homeDir = home / "platform";
  platform = std::make_unique<zept::server::PlatformServer>(platformOptions);
  platform->shareWorldWith(*content);
  port = platform->start();
  tokenFirst = platform->issueToken(kFirstAuthor);
  tokenSecond = platform->issueToken(kSecondAuthor);
  // The first request publishes the content server's statuses on the platform.
  platformClient(port)->Get("/2/statuses/user_timeline.json?count=1&access_token=" + tokenFirst);
}

World& world() {
  static World made;
  return made;
}

// An id of a reply (a number), or 0.
int64_t idIn(const Json& item) {
  return item.is_object() && item.contains("id") && item["id"].is_number_integer()
             ? item["id"].get<int64_t>()
             : 0;
}
std::string textIn(const Json& item, const char* key) {
  return item.is_object() && item.contains(key) && item[key].is_string()
             ? item[key].get<std::string>()
             : std::string();
}

// A status or comment of a reply as it is shown; its author's screen name must be the author's.
Shown shownIn(const Json& item, std::string& wrongName) {
  Shown out;
  out.text = textIn(item, "text");
  out.time = textIn(item, "created_at");
  const Json user = item.is_object() ? item.value("user", Json()) : Json();
  out.author = idIn(user);
  if (wrongName.empty() && out.author && textIn(user, "screen_name") != screenNameOf(out.author))
    wrongName = "the screen name of " + std::to_string(out.author) + " is \"" +
                zeptbench::shownBytes(textIn(user, "screen_name")) + "\"";
  if (const Json status = item.is_object() ? item.value("status", Json()) : Json();
      status.is_object()) {
    out.statusId = idIn(status);
    out.statusText = textIn(status, "text");
    out.statusAuthor = idIn(status.value("user", Json()));
  }
  return out;
}

// What is wrong with a list of a reply (`key`): its items against the `count` after the first
// `skip` of `expected`, newest first, and its total against all of them and `older` more (the
// demo's, older than all).
std::string wrongList(const std::string& body, const char* key, const Listed& expected, size_t skip,
                      size_t count, size_t older = 0) {
  const Json page = Json::parse(body, nullptr, false);
  if (!page.is_object() || !page.contains(key) || !page[key].is_array())
    return std::string("no ") + key + " in the reply: " + body.substr(0, 200);
  if (page.value("total_number", int64_t{-1}) != int64_t(expected.size() + older))
    return "total_number " + page["total_number"].dump() + " where " +
           std::to_string(expected.size() + older) + " were written";
  Listed made, wanted;
  std::string wrongName;
  for (const Json& c : page[key]) made.push_back(shownIn(c, wrongName));
  for (size_t i = skip; i < expected.size() && wanted.size() < count; ++i)
    wanted.push_back(expected[expected.size() - 1 - i]);
  const std::string wrong =
      zeptbench::differingItems(std::string("the page's ") + key, wanted, made, shownItem);
  return wrong.empty() ? wrongName : wrong;
}
std::string wrongPage(const std::string& body, const Listed& expected, size_t skip, size_t count) {
  return wrongList(body, "comments", expected, skip, count);
}

const Listed& commentsTo(int reader) {
  return reader == 0 ? world().toFirst : world().toSecond;
}
const std::string& tokenOf(int reader) {
  return reader == 0 ? world().tokenFirst : world().tokenSecond;
}

// GETs the target once per iteration (TimedGets.h).
std::optional<std::string> timedGets(benchmark::State& state, const std::string& target) {
  auto client = platformClient(world().port);
  return zeptbench::timedGets(state, *client, target);
}

void BM_CommentsToMe(benchmark::State& state) {
  const int reader = int(state.range(0));
  const Listed& expected = commentsTo(reader);
  const size_t count = size_t(state.range(2));
  const size_t page =
      state.range(1) > 0 ? size_t(state.range(1)) : (expected.size() + count - 1) / count;
  const std::string target = "/2/comments/to_me.json?page=" + std::to_string(page) +
                             "&count=" + std::to_string(count) + "&access_token=" + tokenOf(reader);
  auto body = timedGets(state, target);
  if (!body) return;
  state.counters["comments"] = double(expected.size());
  zeptbench::failOnWrongResult(state, "to_me page " + std::to_string(page),
                               wrongPage(*body, expected, (page - 1) * count, count));
}
BENCHMARK(BM_CommentsToMe)
    ->Args({0, 1, 20})
    ->Args({1, 1, 20})
    ->Args({0, 0, 20})
    ->Args({0, 1, 200})
    ->Iterations(zeptbench::iterations(30))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CommentsShow(benchmark::State& state) {
  const bool busy = state.range(0) == 0;
  const Listed& expected = busy ? world().onBusy : world().onSmall;
  const size_t count = size_t(state.range(1));
  const std::string target =
      "/2/comments/show.json?id=" + std::to_string(busy ? world().busy : world().small) +
      "&count=" + std::to_string(count) + "&access_token=" + world().tokenFirst;
  auto body = timedGets(state, target);
  if (!body) return;
  state.counters["comments"] = double(expected.size());
  zeptbench::failOnWrongResult(state, "comments/show", wrongPage(*body, expected, 0, count));
}
BENCHMARK(BM_CommentsShow)
    ->Args({0, 20})
    ->Args({1, 20})
    ->Iterations(zeptbench::iterations(30))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What is wrong with the counters: the comments to the reader, as many as were written.
std::string wrongCounters(const std::string& body, size_t comments) {
  const Json counters = Json::parse(body, nullptr, false);
  if (!counters.is_object()) return "the counters do not read: " + body.substr(0, 200);
  if (counters.value("cmt", int64_t{-1}) != int64_t(comments))
    return "cmt " + counters.value("cmt", Json()).dump() + " where " + std::to_string(comments) +
           " comments were written";
  return {};
}

void BM_UnreadCount(benchmark::State& state) {
  const int reader = int(state.range(0));
  auto body = timedGets(state, "/2/remind/unread_count.json?access_token=" + tokenOf(reader));
  if (!body) return;
  state.counters["comments"] = double(commentsTo(reader).size());
  zeptbench::failOnWrongResult(state, "unread_count",
                               wrongCounters(*body, commentsTo(reader).size()));
}
BENCHMARK(BM_UnreadCount)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(zeptbench::iterations(30))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A connection to the platform kept from one request to the next, and made anew after it was
// idle for longer than the server keeps such a connection (its Keep-Alive timeout, 5 seconds).
class KeptClient {
 public:
  httplib::Result get(const std::string& target) {
    if (!client_ || Clock::now() - used_ > std::chrono::seconds(4))
      client_ = platformClient(world().port);
    auto reply = client_->Get(target);
    used_ = Clock::now();
    return reply;
  }

 private:
  std::unique_ptr<httplib::SSLClient> client_;
  Clock::time_point used_;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Readers asking for one page back to back while told to read; each page they get is checked.
class Readers {
 public:
  Readers(int count, std::string target, std::function<std::string(const std::string&)> wrong)
      : target_(std::move(target)), wrong_(std::move(wrong)) {
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { read(); });
  }
  ~Readers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (auto& t : threads_) t.join();
  }
  // Starts them reading, or has them stop and waits until none is asking.
  void reading(bool on) {
    std::unique_lock<std::mutex> lock(mutex_);
    reading_ = on;
    changed_.notify_all();
    if (!on) changed_.wait(lock, [this] { return asking_ == 0; });
  }
  std::vector<double> pageTimes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return times_;
  }
  std::string wrong() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return wrongSeen_;
  }

 private:
  void read() {
    KeptClient client;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || reading_; });
      if (stop_) return;
      ++asking_;
      lock.unlock();
      const auto start = Clock::now();
      auto reply = client.get(target_);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      std::string wrong =
          !reply ? "no answer: " + httplib::to_string(reply.error()) : wrong_(reply->body);
      lock.lock();
      times_.push_back(ms);
      if (!wrong.empty() && wrongSeen_.empty()) wrongSeen_ = wrong;
      --asking_;
      changed_.notify_all();
    }
  }

  const std::string target_;
  const std::function<std::string(const std::string&)> wrong_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool reading_ = false, stop_ = false;
  int asking_ = 0;
  std::vector<double> times_;
  std::string wrongSeen_;
  std::vector<std::thread> threads_;
};

void BM_BesideReaders(benchmark::State& state) {
  const bool counters = state.range(0) == 1;
  const Listed& expected = world().toFirst;
  const std::string page =
      counters ? "/2/remind/unread_count.json?access_token=" + world().tokenFirst
               : "/2/comments/to_me.json?page=1&count=20&access_token=" + world().tokenFirst;
  const int rounds = zeptbench::shortMode() ? 1 : 10;
  for (auto _ : state) {
    Readers readers(16, page, [&](const std::string& body) {
      return counters ? wrongCounters(body, expected.size()) : wrongPage(body, expected, 0, 20);
    });
    KeptClient reader;
    const std::string read =
        "/2/statuses/user_timeline.json?count=20&uid=" + std::to_string(kFirstAuthor) +
        "&access_token=" + world().tokenSecond;
    std::vector<double> readAlone, readBeside, signInAlone, signInBeside;
    std::vector<std::string> tokens;
    std::string wrong;
    auto timedRead = [&](std::vector<double>& into) {
      const auto start = Clock::now();
      auto reply = reader.get(read);
      into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      // The author's last 20 statuses of the journal, newest first.
      const std::string wrongTimeline =
          reply ? wrongList(reply->body, "statuses", world().firstTimeline, 0, 20,
                            world().demoOfFirst)
                : "no answer: " + httplib::to_string(reply.error());
      if (!wrongTimeline.empty() && wrong.empty())
        wrong = "the author's timeline: " + wrongTimeline;
    };
    auto timedSignIn = [&](std::vector<double>& into) {
      const double ms = editorSignInMilliseconds(world().port, tokens);
      if (ms < 0) wrong = "a sign-in failed";
      into.push_back(ms);
    };
    for (int round = 0; round < rounds && wrong.empty(); ++round) {
      // Alone and beside the readers in turns, the first side alternating.
      for (int side = 0; side < 2; ++side) {
        const bool beside = (side + round) % 2 == 1;
        readers.reading(beside);
        if (beside) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int i = 0; i < 3; ++i) timedRead(beside ? readBeside : readAlone);
        timedSignIn(beside ? signInBeside : signInAlone);
        readers.reading(false);
      }
    }
    readers.reading(false);
    if (wrong.empty()) wrong = readers.wrong();
    for (const std::string& token : tokens)
      if (wrong.empty() && !world().platform->tokenBelongsTo(3100000002, token))
        wrong = "a sign-in's token is not the editor's";
    if (zeptbench::failOnWrongResult(state, wrong)) return;
    state.counters["page_ms"] = median(readers.pageTimes());
    state.counters["read_alone_ms"] = median(readAlone);
    state.counters["read_beside_ms"] = median(readBeside);
    state.counters["read_ratio"] = median(readBeside) / median(readAlone);
    state.counters["signin_alone_ms"] = median(signInAlone);
    state.counters["signin_beside_ms"] = median(signInBeside);
    state.counters["signin_ratio"] = median(signInBeside) / median(signInAlone);
  }
}
BENCHMARK(BM_BesideReaders)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr const char* kCpu = zeptbench::kProcessCpuMs;
const zeptbench::Aims kCommentAims{
    {"BM_CommentsToMe/0/1/20", kCpu, zeptbench::atMost(1.5), "BM_CommentsToMe/1/1/20"},
    {"BM_CommentsToMe/0/0/20", kCpu, zeptbench::atMost(1.5), "BM_CommentsToMe/0/1/20"},
    {"BM_CommentsToMe/0/1/200", kCpu, zeptbench::atMost(10), "BM_CommentsToMe/0/1/20"},
    {"BM_CommentsShow/0/20", kCpu, zeptbench::atMost(1.5), "BM_CommentsShow/1/20"},
    {"BM_UnreadCount/0", kCpu, zeptbench::atMost(1.5), "BM_UnreadCount/1"},
    {"BM_BesideReaders", "signin_ratio", zeptbench::atMost(3)},
};

}  // namespace
