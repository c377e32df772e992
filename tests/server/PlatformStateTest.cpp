// What the platform keeps in its home: each change a line appended to a change file, the whole
// state written again only once the changes outgrow it, read back in order after a restart
// (a line cut short by a crash passed over, a state of an earlier server taken as it is), and
// tokens forgotten once they have been over for as long as a token lives.
#include <gtest/gtest.h>
#include <httplib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PlatformTestFixture.h"

namespace {

using namespace std::chrono_literals;
using platformtest::kEditor;
using platformtest::kOfficial;
using platformtest::kPlatformReader;
using platformtest::PlatformServerTest;
using platformtest::TestFolder;
using platformtest::textOf;

constexpr int64_t kMaker = 3100000003;

class PlatformStateTest : public PlatformServerTest {
 protected:
  void SetUp() override {
    PlatformServerTest::SetUp();
    options.homeDir = home.path;
    startServer();
  }
  // The change files in the home, by name.
  std::set<std::string> changeFiles() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home.path)) {
      std::string name = entry.path().filename().string();
      if (name.starts_with("state-changes-")) names.insert(name);
    }
    return names;
  }
  std::string everyChange() const {
    std::string all;
    for (const std::string& name : changeFiles()) all += textOf(home.path / name);
    return all;
  }
  // How many tokens the kept state names.
  size_t keptTokens() const {
    return Json::parse(textOf(home.path / "state.json")).value("tokens", Json::array()).size();
  }
  int errorOf(const std::string& token) {
    auto res = client->Get(("/2/users/show.json?access_token=" + token).c_str());
    return res ? Json::parse(res->body).value("error_code", 0) : -1;
  }

  TestFolder home;
};

TEST_F(PlatformStateTest, AChangeIsALineAppendedAndLeavesTheKeptStateAsItWas) {
  const std::string before = textOf(home.path / "state.json");
  ASSERT_FALSE(before.empty());
  registerAccount("kept@zept.example", "kept-pass");
  const std::string token = signIn("kept@zept.example", "kept-pass");
  ASSERT_FALSE(token.empty());
  ASSERT_EQ(post("/2/friendships/create.json",
                 {{"access_token", token}, {"uid", std::to_string(kOfficial)}})["id"],
            kOfficial);
  server->revokeToken(server->issueToken(kEditor));
  // Nothing of it rewrote the state: each change went to the change file, a line each.
  EXPECT_EQ(textOf(home.path / "state.json"), before);
  const std::string changes = everyChange();
  for (const char* kept : {"\"account\"", "kept@zept.example", "\"device\"", "\"follow\"",
                           "\"revoked\"", token.c_str()})
    EXPECT_NE(changes.find(kept), std::string::npos) << kept;
  EXPECT_EQ(changes.find("kept-pass"), std::string::npos);
  for (const std::string& name : changeFiles())
    EXPECT_EQ(std::filesystem::status(home.path / name).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // A new server reads it all back.
  startServer();
  Json kept = get("/2/users/show.json?access_token=" + token);
  EXPECT_EQ(kept["screen_name"], "kept");
  EXPECT_TRUE(server->follows(kept.value("id", int64_t{0}), kOfficial));
  EXPECT_FALSE(signIn("kept@zept.example", "kept-pass").empty());
}

TEST_F(PlatformStateTest, TheChangeFilesAreReadBackInOrderAndALineCutShortIsPassedOver) {
  registerAccount("kept@zept.example", "kept-pass");
  const std::string token = signIn("kept@zept.example", "kept-pass");
  ASSERT_FALSE(token.empty());
  std::string account, issued;
  std::istringstream lines(everyChange());
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"account\"") != std::string::npos) account = line;
    if (line.find(token) != std::string::npos) issued = line;
  }
  ASSERT_FALSE(account.empty());
  ASSERT_FALSE(issued.empty());
  server.reset();
  for (const std::string& name : changeFiles()) std::filesystem::remove(home.path / name);
  // A snapshot whose changes start at the seventh file, an older file it holds already, and two
  // after it, the last cut short by a crash as it was written.
  auto pair = [](int64_t a, int64_t b) { return Json::array({a, b}).dump(); };
  std::ofstream(home.path / "state.json")
      << Json{{"generation", 7},
              {"followed", Json::array({Json::array({kPlatformReader, kMaker})})}}
             .dump();
  std::ofstream(home.path / "state-changes-6.jsonl")
      << "{\"unfollow\":" << pair(kPlatformReader, kMaker) << "}\n";
  std::ofstream(home.path / "state-changes-7.jsonl")
      << account << "\nnot a change\n[1,2]\n{\"what\":1}\n"
      << issued << "\n";
  std::ofstream(home.path / "state-changes-8.jsonl")
      << "{\"unfollow\":" << pair(kPlatformReader, kEditor) << "}\n"
      << "{\"follow\":[3100000001,31000";
  startServer();
  EXPECT_TRUE(server->follows(kPlatformReader, kMaker));
  EXPECT_FALSE(server->follows(kPlatformReader, kEditor));
  EXPECT_EQ(get("/2/users/show.json?access_token=" + token)["screen_name"], "kept");
  // Taken back, it is kept as one state again; the one it was taken from stays beside it as
  // the state before, with the change files after that one (a copy of the file with lines that
  // did not read set aside), and the change files before that one are gone.
  auto generationOf = [&](const char* file) {
    return Json::parse(textOf(home.path / file)).value("generation", 0);
  };
  EXPECT_EQ(generationOf("state.json"), 9);
  EXPECT_EQ(generationOf("state.json.prev"), 7);
  EXPECT_EQ(changeFiles(),
            (std::set<std::string>{"state-changes-7.jsonl", "state-changes-7.jsonl.damaged",
                                   "state-changes-8.jsonl", "state-changes-9.jsonl"}));
  startServer();
  EXPECT_TRUE(server->follows(kPlatformReader, kMaker));
  EXPECT_FALSE(server->follows(kPlatformReader, kEditor));
  EXPECT_EQ(get("/2/users/show.json?access_token=" + token)["screen_name"], "kept");
  EXPECT_EQ(changeFiles(),
            (std::set<std::string>{"state-changes-7.jsonl.damaged", "state-changes-9.jsonl",
                                   "state-changes-10.jsonl"}));
}

TEST_F(PlatformStateTest, TheStateIsWrittenAgainOnceItsChangesOutgrowIt) {
  std::vector<std::string> tokens;
  for (int i = 0; i < 1200; ++i) tokens.push_back(server->issueToken(kPlatformReader));
  // Written again along the way: the state holds most of the tokens, the change file the rest
  // (and the one before it, which the state before holds, stays with that state).
  EXPECT_GE(keptTokens(), 500u);
  EXPECT_EQ(changeFiles().size(), 2u);
  startServer();
  for (size_t i = 0; i < tokens.size(); i += 97)
    EXPECT_EQ(get("/2/users/show.json?access_token=" + tokens[i])["id"], kPlatformReader) << i;
  EXPECT_EQ(keptTokens(), tokens.size());
}

TEST_F(PlatformStateTest, AStateOfAnEarlierServerIsReadBack) {
  server.reset();
  const int64_t later = std::time(nullptr) + 3600;
  std::ofstream(home.path / "state.json") << Json{
      {"tokens",
       {{{"token", "2.00tearlier"},
         {"user", kPlatformReader},
         {"state", "valid"},
         {"expires", later}},
        {{"token", "2.00tearliest"}, {"user", kEditor}, {"state", "valid"}},
        {{"token", "2.00tgone"}, {"user", kEditor}, {"state", "expired"}, {"expires", later}}}},
      {"accounts", Json::array()},
      {"followed", {{kPlatformReader, kMaker}}},
      {"unfollowed", Json::array()},
      {"deleted", Json::array()},
      {"counters_set", Json::object()}}.dump();
  startServer();
  EXPECT_EQ(get("/2/users/show.json?access_token=2.00tearlier")["id"], kPlatformReader);
  EXPECT_EQ(get("/2/users/show.json?access_token=2.00tearliest")["id"], kEditor);
  EXPECT_EQ(errorOf("2.00tgone"), 21327);
  EXPECT_TRUE(server->follows(kPlatformReader, kMaker));
}

TEST_F(PlatformStateTest, ATokenIsForgottenOnceItHasBeenOverForAsLongAsATokenLives) {
  useTokenLifetime(2, home.path);
  startServer();
  const std::string signedIn = signIn("reader@zept.example", "reader-pass");
  const std::string expired = server->issueToken(kEditor);
  const std::string revoked = server->issueToken(kMaker);
  server->expireToken(expired);
  server->revokeToken(revoked);
  ASSERT_FALSE(signedIn.empty());
  // Over, each still answers as it ended for a while, and is kept.
  startServer();
  EXPECT_EQ(keptTokens(), 3u);
  EXPECT_EQ(errorOf(expired), 21327);
  EXPECT_EQ(errorOf(revoked), 21332);
  // Once over for a token's lifetime more, none is kept nor known.
  std::this_thread::sleep_for(4100ms);
  startServer();
  EXPECT_EQ(keptTokens(), 0u);
  for (const std::string& token : {signedIn, expired, revoked}) EXPECT_EQ(errorOf(token), 21332);
  EXPECT_EQ(textOf(home.path / "state.json").find(signedIn), std::string::npos);
  EXPECT_EQ(everyChange().find(signedIn), std::string::npos);
}

}  // namespace
