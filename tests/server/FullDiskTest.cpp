// The servers' homes on a disk that runs full (SmallDisk.h): every write is answered either as
// done or as refused for want of space, every one answered as done is there after a restart
// and no refused one is, and writing goes on as soon as there is room again.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PlatformTestFixture.h"
#include "ServerProcess.h"
#include "ServerTestFixture.h"
#include "server/PictureFactory.h"
#include "server/ServiceReplies.h"
#include "support/SmallDisk.h"

namespace zept::server::testing {
namespace {

constexpr const char* kFullDiskReader = "2010000004";
// What a nearly full disk has left: room for a few lines, not for a picture.
constexpr size_t kLeftFree = 6 * 1024;

// A content server on a home of the small disk, and a client of it.
class KeptServer {
 public:
  explicit KeptServer(const std::filesystem::path& home) {
    options_.homeDir = home;
    options_.clientsFile = home / "clients.json";
    restart();
  }
  void restart() {
    client_.reset();
    server_.reset();
    server_ = std::make_unique<ContentServer>(options_);
    server_->start();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    client_->set_read_timeout(20);
  }
  Json call(const std::string& path, const std::string& key, Params form) {
    std::string target = path + "?" + query({{"keys", key}, {"std", kStd}});
    auto r = client_->Post(target.c_str(), query(form), "application/x-www-form-urlencoded");
    EXPECT_TRUE(r && r->status == 200) << path;
    return r && r->status == 200 ? Json::parse(r->body) : Json::object();
  }
  Json postPicture(const std::string& key, const std::string& text, const std::string& jpeg) {
    httplib::MultipartFormDataItems form = {{"content", text, "", ""},
                                            {"imgfile", jpeg, "photo.jpg", "image/jpeg"}};
    auto r = client_->Post(
        ("/Operates/StatusesUpload.aspx?" + query({{"keys", key}, {"std", kStd}})).c_str(), form);
    EXPECT_TRUE(r && r->status == 200);
    return r && r->status == 200 ? Json::parse(r->body) : Json::object();
  }
  ContentServer& server() { return *server_; }

 private:
  ContentServer::Options options_;
  std::unique_ptr<ContentServer> server_;
  std::unique_ptr<httplib::Client> client_;
};

// What became of the writes: the names of those answered as done, and of those refused.  A
// reply is one or the other; a refusal says why.
struct Outcomes {
  std::vector<std::string> done, refused;
  void add(const std::string& name, const Json& reply) {
    if (reply.value("ResultBoolean", false)) {
      done.push_back(name);
    } else {
      EXPECT_EQ(reply.value("ResultMsg", ""), kStorageRefused) << name << ": " << reply.dump();
      refused.push_back(name);
    }
  }
};

TEST(FullDiskTest, EveryPostAnsweredAsPublishedOutlivesARestartAndTheOthersWereRefused) {
  testsupport::SmallDisk disk;
  if (disk.ranElsewhere()) return;
  const auto home = disk.folder() / "server";
  KeptServer kept(home);
  const std::string key = kept.call("/Accounts/Register.aspx", "", {{"imsi", "9"}})["ResultObj"];
  ASSERT_EQ(kept.call("/Accounts/Bind.aspx", key, {{"uid", kFullDiskReader}, {"token", "t"}})
                .value("ResultBoolean", false),
            true);
  PictureFactory pictures;
  // One kept in memory as it comes, one streamed to a spool file; neither fits in what is left.
  const std::string small = pictures.photoJPEG("small", 1200, 900);
  const std::string large = pictures.photoJPEG("large", 3200, 2400);
  ASSERT_GT(small.size(), 2 * kLeftFree);
  ASSERT_LT(small.size(), 64u * 1024);
  ASSERT_GT(large.size(), 64u * 1024);
  Outcomes posts;
  auto post = [&](const std::string& text) {
    posts.add(text, kept.call("/Operates/StatusesUpdate.aspx", key, {{"content", text}}));
  };
  post("满盘之前");
  ASSERT_EQ(posts.done.size(), 1u);

  disk.leaveFree(kLeftFree);
  // Neither picture fits, and neither leaves a file behind.
  for (const std::string* picture : {&small, &large}) {
    Json reply = kept.postPicture(key, "放不下的图", *picture);
    EXPECT_EQ(reply.value("ResultBoolean", true), false);
    EXPECT_EQ(reply.value("ResultMsg", ""), kStorageRefused);
  }
  EXPECT_EQ(filesIn(home / "uploads"), 0u);
  EXPECT_EQ(filesIn(home / "spool"), 0u);
  for (int i = 1; i <= 60; ++i) post("满盘第" + std::to_string(i) + "条");
  EXPECT_FALSE(posts.refused.empty()) << "the disk never ran full";

  disk.freeAll();
  for (int i = 1; i <= 10; ++i) {
    post("腾出之后第" + std::to_string(i) + "条");
    EXPECT_EQ(posts.done.back(), "腾出之后第" + std::to_string(i) + "条");
  }
  EXPECT_EQ(kept.postPicture(key, "有地方了", large).value("ResultBoolean", false), true);
  posts.done.push_back("有地方了");

  kept.restart();
  std::vector<std::string> published;
  for (const PostedStatus& p : kept.server().postedStatuses()) published.push_back(p.content);
  EXPECT_EQ(published, posts.done);
  const auto& after = kept.server().postedStatuses();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.back().pictureBytes(), large);
}

TEST(FullDiskTest, EveryClientAndBindingAnsweredAsKeptIsKnownAfterARestart) {
  testsupport::SmallDisk disk;
  if (disk.ranElsewhere()) return;
  KeptServer kept(disk.folder() / "server");
  // The registry's file is written at its first change; later ones go to its journal.
  ASSERT_FALSE(kept.call("/Accounts/Register.aspx", "", {{"imsi", "9"}})["ResultObj"].empty());

  disk.leaveFree(kLeftFree);
  Outcomes registrations, bindings;
  std::vector<std::string> keys;
  for (int i = 0; i < 20; ++i) {
    Json reply = kept.call("/Accounts/Register.aspx", "",
                           {{"imsi", "9"}, {"model", "iPhone4,1"}, {"ver", std::to_string(i)}});
    registrations.add(std::to_string(i), reply);
    if (!reply.value("ResultBoolean", false)) continue;
    keys.push_back(reply["ResultObj"]);
    bindings.add(keys.back(), kept.call("/Accounts/Bind.aspx", keys.back(),
                                        {{"uid", kFullDiskReader}, {"token", "t"}}));
  }
  EXPECT_FALSE(registrations.refused.empty() && bindings.refused.empty())
      << "the disk never ran full";

  disk.freeAll();
  Json after = kept.call("/Accounts/Register.aspx", "", {{"imsi", "9"}});
  ASSERT_EQ(after.value("ResultBoolean", false), true);
  keys.push_back(after["ResultObj"]);

  kept.restart();
  EXPECT_EQ(kept.server().clients().size(), 1 + registrations.done.size() + 1);
  for (const std::string& key : keys) EXPECT_TRUE(kept.server().client(key)) << key;
  for (const std::string& key : bindings.done)
    EXPECT_EQ(kept.server().client(key)->boundUid, kFullDiskReader) << key;
  for (const std::string& key : bindings.refused)
    EXPECT_EQ(kept.server().client(key)->boundUid, "") << key;
}

// The program with its platform, stopped and started again on a disk with no byte free: it
// starts, with the certificate of its earlier start (and says so), answers every read, and takes
// each write as a running server does when its disk runs full: kept, while the last page of its
// file has room, or refused saying so.  Once there is room again, a third start holds every write
// answered as done and none of those refused.
TEST(FullDiskTest, ARunRestartedWithNoByteFreeAnswersReadsAndRefusesWrites) {
  testsupport::SmallDisk disk;
  if (disk.ranElsewhere()) return;
  const auto home = disk.folder() / "run";
  const std::vector<std::string> args = {"--port",     "0",
                                         "--home",     (home / "content").string(),
                                         "--clients",  (home / "clients.json").string(),
                                         "--platform", (home / "platform").string()};
  const std::string oauth =
      "client_id=2718093456&redirect_uri=http%3A%2F%2Fwww.zept.example%2F"
      "callback.aspx";
  std::string key, token;
  Outcomes posts, registrations, accounts;
  std::vector<std::string> keys;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : run == 1 ? "on the full disk" : "with room again");
    if (run == 1) disk.leaveFree(0);
    if (run == 2) disk.freeAll();
    Process p = spawnServer(args);
    StartOutcome outcome = startOutcome(p);
    if (!outcome.started) {
      ::close(p.out);
      FAIL() << "did not start (" << outcome.exitStatus << "):\n" << outcome.said;
    }
    auto& said = outcome.named;
    httplib::Client content("127.0.0.1", std::stoi(said["port"]));
    httplib::SSLClient api("127.0.0.1", std::stoi(said["platform port"]));
    api.set_ca_cert_path(said["platform authority"].c_str());
    api.enable_server_certificate_verification(true);
    httplib::Client site("127.0.0.1", std::stoi(said["platform site port"]));
    auto write = [&](const std::string& path, Params form) {
      auto r = content.Post((path + "?" + query({{"keys", key}, {"std", kStd}})).c_str(),
                            query(form), "application/x-www-form-urlencoded");
      EXPECT_TRUE(r && r->status == 200) << path;
      return r && r->status == 200 ? Json::parse(r->body) : Json::object();
    };
    // The account page's answer in the envelope Outcomes reads.
    auto registerAccount = [&](const std::string& login) {
      auto page = site.Post("/prog/wapsite/sso/register.php",
                            httplib::Params{{"email", login}, {"password", "full-pass"}});
      const std::string body = page ? page->body : std::string();
      if (body.find("注册成功") != std::string::npos) return Json{{"ResultBoolean", true}};
      return Json{
          {"ResultBoolean", false},
          {"ResultMsg",
           body.find(kStorageRefused) != std::string::npos ? std::string(kStorageRefused) : body}};
    };
    auto wall = [&] {
      auto r = content.Get(
          ("/Channels/Channel.aspx?" + query({{"keys", key}, {"std", kStd}, {"channel_id", "2"}}))
              .c_str());
      return r ? r->body : std::string();
    };
    auto signsIn = [&](const std::string& login, const std::string& password) {
      auto r = api.Post("/oauth2/authorize?" + oauth,
                        httplib::Params{{"userId", login}, {"passwd", password}});
      return r && r->status == 302 ? r->get_header_value("Location") : std::string();
    };
    if (run == 0) {
      key = write("/Accounts/Register.aspx", {{"imsi", "9"}}).value("ResultObj", "");
      const std::string location = signsIn("reader@zept.example", "reader-pass");
      ASSERT_FALSE(location.empty());
      auto exchange = api.Post("/oauth2/access_token?" + oauth +
                                   "&client_secret=5e1f0a9c3b7d2468ace013579bdf2468&grant_type="
                                   "authorization_code&code=" +
                                   location.substr(location.find("code=") + 5),
                               "", "text/plain");
      ASSERT_TRUE(exchange);
      token = Json::parse(exchange->body).value("access_token", "");
      ASSERT_FALSE(token.empty()) << exchange->body;
      EXPECT_EQ(write("/Accounts/Bind.aspx", {{"uid", "3100000001"}, {"token", token}})
                    .value("ResultBoolean", false),
                true);
      posts.add("满盘之前写下的",
                write("/Operates/StatusesUpdate.aspx", {{"content", "满盘之前写下的"}}));
      accounts.add("before@full.example", registerAccount("before@full.example"));
      ASSERT_EQ(posts.done.size() + accounts.done.size(), 2u);
    } else {
      // Reads: the client's login, the wall with its posts, the platform's account by its
      // token, the registration page.
      auto login = content.Get(("/Accounts/Login.aspx?std=2.0&keys=" + key).c_str());
      ASSERT_TRUE(login);
      EXPECT_EQ(Json::parse(login->body).value("ResultBoolean", false), true) << login->body;
      // The wall's first page: the newest twenty, among which the refused ones would be.
      const std::string shown = wall();
      for (size_t i = posts.done.size() > 15 ? posts.done.size() - 15 : 0; i < posts.done.size();
           ++i)
        EXPECT_NE(shown.find(posts.done[i]), std::string::npos) << posts.done[i];
      for (const std::string& text : posts.refused)
        EXPECT_EQ(shown.find(text), std::string::npos) << text;
      auto me = api.Get(("/2/users/show.json?uid=3100000001&access_token=" + token).c_str());
      ASSERT_TRUE(me);
      EXPECT_EQ(me->status, 200) << me->body;
      auto page = site.Get("/prog/wapsite/sso/register.php");
      ASSERT_TRUE(page);
      EXPECT_EQ(page->status, 200);
    }
    if (run == 1) {
      EXPECT_NE(outcome.said.find("serving the certificate of an earlier start"), std::string::npos)
          << outcome.said;
      struct statvfs free {};
      ASSERT_EQ(0, ::statvfs(disk.folder().c_str(), &free));
      EXPECT_EQ(free.f_bavail, 0u);
      // Writes: each kept or refused saying why; the files' last pages soon run out.
      for (int i = 1; i <= 40; ++i) {
        const std::string text =
            "满盘之后第" + std::to_string(i) + "条，写得长一些好让页尾的空处早些用完";
        posts.add(text, write("/Operates/StatusesUpdate.aspx", {{"content", text}}));
        const Json registered = write("/Accounts/Register.aspx", {{"imsi", std::to_string(i)}});
        registrations.add(std::to_string(i), registered);
        if (registered.value("ResultBoolean", false)) keys.push_back(registered["ResultObj"]);
        const std::string login = "full" + std::to_string(i) + "@full.example";
        accounts.add(login, registerAccount(login));
      }
      for (const Outcomes* o : {&posts, &registrations, &accounts})
        EXPECT_FALSE(o->refused.empty()) << "the disk took every write";
      std::printf(
          "with no byte free: %zu posts, %zu client keys and %zu accounts kept in the "
          "files' last pages, %zu, %zu and %zu refused\n",
          posts.done.size() - 1, registrations.done.size(), accounts.done.size() - 1,
          posts.refused.size(), registrations.refused.size(), accounts.refused.size());
      // Nothing half-written is left of the certificate it could not write.
      EXPECT_FALSE(std::filesystem::exists(home / "platform" / "platform-key.pem.new"));
      EXPECT_FALSE(std::filesystem::exists(home / "platform" / "platform.pem.new"));
    }
    if (run == 2) {
      for (const std::string& k : keys) {
        auto r = content.Get(("/Accounts/Login.aspx?std=2.0&keys=" + k).c_str());
        EXPECT_TRUE(r && Json::parse(r->body).value("ResultBoolean", false)) << k;
      }
      for (const std::string& login : accounts.done)
        EXPECT_FALSE(signsIn(login, "full-pass").empty()) << login;
      for (const std::string& login : accounts.refused)
        EXPECT_TRUE(signsIn(login, "full-pass").empty()) << login;
    }
    ::kill(p.pid, SIGTERM);
    EXPECT_EQ(0, waitExit(p.pid));
    ::close(p.out);
  }
}

}  // namespace
}  // namespace zept::server::testing

namespace {

using platformtest::PlatformServerTest;

// Accounts registered on the platform's site while its disk is full, and signed in to.
class FullPlatformDiskTest : public PlatformServerTest {};

TEST_F(FullPlatformDiskTest, EveryAccountAnsweredAsRegisteredSignsInAfterARestart) {
  testsupport::SmallDisk disk;
  if (disk.ranElsewhere()) return;
  options.homeDir = disk.folder() / "platform";
  startServer();
  httplib::Client site("127.0.0.1", server->startSite());
  auto registers = [&](const std::string& login) {
    auto page = site.Post("/prog/wapsite/sso/register.php",
                          httplib::Params{{"email", login}, {"password", "full-pass"}});
    EXPECT_TRUE(page && page->status == 200);
    if (!page) return false;
    const bool done = page->body.find("注册成功") != std::string::npos;
    EXPECT_TRUE(done || page->body.find(zept::server::kStorageRefused) != std::string::npos)
        << page->body;
    return done;
  };

  disk.leaveFree(zept::server::testing::kLeftFree);
  std::vector<std::string> registered, refused, tokens;
  for (int i = 0; i < 20; ++i) {
    const std::string login = "full" + std::to_string(i) + "@zept.example";
    (registers(login) ? registered : refused).push_back(login);
    // A sign-in the disk did not keep gives no token.
    if (std::string token = signIn(login, "full-pass"); !token.empty()) tokens.push_back(token);
  }
  EXPECT_FALSE(refused.empty()) << "the disk never ran full";
  EXPECT_FALSE(registered.empty());

  disk.freeAll();
  ASSERT_TRUE(registers("after@zept.example"));
  registered.push_back("after@zept.example");

  startServer();
  for (const std::string& login : registered)
    EXPECT_FALSE(signIn(login, "full-pass").empty()) << login;
  for (const std::string& login : refused) EXPECT_TRUE(signIn(login, "full-pass").empty()) << login;
  for (const std::string& token : tokens)
    EXPECT_EQ(get("/2/users/show.json?access_token=" + token).value("error_code", 0), 0);
}

}  // namespace
