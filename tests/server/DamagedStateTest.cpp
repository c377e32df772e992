// A platform whose kept state is damaged loses nothing that an intact file holds: with
// "state.json" cut at half, emptied, or holding one token record of an unknown state, every
// account (those of the snapshot and those the change file alone holds) still signs in, its
// token still works and the content server's client bound with it still writes; the damaged
// file is set aside, and a second damaged start sets its own copy aside beside the first.
#include <gtest/gtest.h>
#include <httplib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "PlatformTestFixture.h"
#include "ServerTestFixture.h"
#include "server/ContentServer.h"

namespace {

using platformtest::PlatformServerTest;
using platformtest::TestFolder;
using platformtest::textOf;

// A reader of the platform, bound at the content server.
struct BoundReader {
  std::string login, token, key;
};

class DamagedStateTest : public PlatformServerTest {
 protected:
  void TearDown() override { stopBoth(); }

  // Both servers on their homes (again), one world, the content server asking the platform
  // whether a binding's token is good, as zept-server --platform runs them.
  void startBoth() {
    stopBoth();
    zept::server::ContentServer::Options contentOptions;
    contentOptions.homeDir = home.path / "content";
    contentOptions.clientsFile = home.path / "content" / "clients.json";
    content = std::make_unique<zept::server::ContentServer>(contentOptions);
    content->start();
    options.homeDir = home.path / "platform";
    startServer();
    server->shareWorldWith(*content);
    content->checkBindingsWith([p = server.get()](int64_t user, const std::string& token) {
      return p->tokenBelongsTo(user, token);
    });
  }
  void stopBoth() {
    if (content) content->checkBindingsWith(nullptr);
    client.reset();
    server.reset();
    content.reset();
  }
  Json contentCall(const std::string& path, const std::string& key, const httplib::Params& form) {
    httplib::Client c("127.0.0.1", content->port());
    auto r = c.Post(path + "?keys=" + key + "&std=2.0", form);
    EXPECT_TRUE(r && r->status == 200) << path;
    return r && r->status == 200 ? Json::parse(r->body) : Json::object();
  }
  // A new account, signed in, and a client of the content server bound to it.
  BoundReader newReader(const std::string& login) {
    BoundReader reader{login};
    registerAccount(login, "damaged-pass");
    reader.token = signIn(login, "damaged-pass");
    EXPECT_FALSE(reader.token.empty()) << login;
    reader.key = contentCall("/Accounts/Register.aspx", "", {{"imsi", "9"}}).value("ResultObj", "");
    const Json me = get("/2/users/show.json?access_token=" + reader.token);
    Json bound =
        contentCall("/Accounts/Bind.aspx", reader.key,
                    {{"uid", std::to_string(me.value("id", int64_t{0}))}, {"token", reader.token}});
    EXPECT_EQ(bound.value("ResultBoolean", false), true) << bound.dump();
    return reader;
  }
  // The reader signs in, its token works, and its bound client writes.
  void expectWhole(const BoundReader& reader) {
    SCOPED_TRACE(reader.login);
    EXPECT_FALSE(signIn(reader.login, "damaged-pass").empty());
    EXPECT_EQ(get("/2/users/show.json?access_token=" + reader.token).value("screen_name", ""),
              reader.login.substr(0, reader.login.find('@')));
    Json posted = contentCall("/Operates/StatusesUpdate.aspx", reader.key,
                              {{"content", "状态坏了之后还能发"}});
    EXPECT_EQ(posted.value("ResultBoolean", false), true) << posted.dump();
  }

  TestFolder home;
  std::unique_ptr<zept::server::ContentServer> content;
};

TEST_F(DamagedStateTest, EveryAccountAnIntactFileHoldsSignsInAndItsBoundClientWrites) {
  struct Damage {
    const char* what;
    std::function<std::string(const std::string& state)> damage;
  };
  const Damage damages[] = {
      {"cut at half", [](const std::string& state) { return state.substr(0, state.size() / 2); }},
      {"emptied", [](const std::string&) { return std::string(); }},
      {"one token record of an unknown state",
       [](const std::string& state) {
         Json kept = Json::parse(state);
         kept["tokens"].push_back({{"token", "2.00tpaused"},
                                   {"user", platformtest::kPlatformReader},
                                   {"state", "paused"},
                                   {"expires", std::time(nullptr) + 3600}});
         return kept.dump();
       }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    stopBoth();
    std::filesystem::remove_all(home.path);
    startBoth();
    // Five readers the snapshot holds after a restart, two that only the change file holds.
    std::vector<BoundReader> readers;
    for (int i = 1; i <= 5; ++i)
      readers.push_back(newReader("kept" + std::to_string(i) + "@x.example"));
    startBoth();
    const std::string before = textOf(home.path / "platform" / "state.json");
    for (int i = 1; i <= 5; ++i)
      ASSERT_NE(before.find("kept" + std::to_string(i) + "@x.example"), std::string::npos);
    for (int i = 6; i <= 7; ++i)
      readers.push_back(newReader("new" + std::to_string(i) + "@x.example"));
    stopBoth();

    const std::string damaged = damage.damage(textOf(home.path / "platform" / "state.json"));
    std::ofstream(home.path / "platform" / "state.json", std::ios::trunc) << damaged;
    startBoth();
    for (const BoundReader& reader : readers) expectWhole(reader);
    EXPECT_EQ(textOf(home.path / "platform" / "state.json.damaged"), damaged);
  }
}

// The content server's clients file damaged the same ways: every client it or its journal holds
// is known again, its binding with it, and writes.
TEST_F(DamagedStateTest, EveryBoundClientAnIntactFileOrJournalHoldsWritesAfterItsFileIsDamaged) {
  const std::function<std::string(const std::string&)> damages[] = {
      [](const std::string& kept) { return kept.substr(0, kept.size() / 2); },
      [](const std::string&) { return std::string(); },
      [](const std::string&) { return std::string("\x89PNG\r\n\x1A\n\xFF\xFF"); },
  };
  for (const auto& damage : damages) {
    stopBoth();
    std::filesystem::remove_all(home.path);
    startBoth();
    std::vector<BoundReader> readers;
    for (int i = 1; i <= 4; ++i)
      readers.push_back(newReader("client" + std::to_string(i) + "@x.example"));
    startBoth();
    for (int i = 5; i <= 7; ++i)
      readers.push_back(newReader("client" + std::to_string(i) + "@x.example"));
    stopBoth();
    const auto file = home.path / "content" / "clients.json";
    const std::string damaged = damage(textOf(file));
    SCOPED_TRACE(damaged.substr(0, 16));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
    startBoth();
    for (const BoundReader& reader : readers) expectWhole(reader);
    EXPECT_TRUE(textOf(home.path / "content" / "clients.json.damaged") == damaged);
  }
}

TEST_F(DamagedStateTest, ASecondDamagedStartSetsItsOwnCopyAsideBesideTheFirst) {
  startBoth();
  std::vector<BoundReader> readers = {newReader("first@x.example")};
  startBoth();
  readers.push_back(newReader("second@x.example"));
  const auto state = home.path / "platform" / "state.json";
  for (const char* damaged : {"{\"tokens\":[{\"tok", "{\"accounts\":"}) {
    stopBoth();
    std::ofstream(state, std::ios::trunc) << damaged;
    startBoth();
  }
  EXPECT_EQ(textOf(home.path / "platform" / "state.json.damaged"), "{\"tokens\":[{\"tok");
  EXPECT_EQ(textOf(home.path / "platform" / "state.json.damaged.1"), "{\"accounts\":");
  for (const BoundReader& reader : readers) expectWhole(reader);
}

}  // namespace
