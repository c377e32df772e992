// The platform's back-off on wrong passwords: guessing stays slow, while a device that signed
// in to an account before (its device cookie) is never held by someone else's guesses, and
// passwords sent side by side get no more looked at than the back-off allows.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "PlatformTestFixture.h"

namespace {

using namespace std::chrono_literals;
using platformtest::PlatformServerTest;
using platformtest::TestFolder;

// The cookie by which the platform knows a device that signed in before.
constexpr const char* kDeviceCookie = "device_id";
constexpr const char* kWrongPassword = "帐号或密码错误";
constexpr const char* kHeldBack = "尝试次数过多，请稍后再试";

class PlatformSignInTest : public PlatformServerTest {
 protected:
  // What a sign-in came to: "signed in", one of the two refusals, or what else came.
  static std::string outcome(const httplib::Result& res) {
    if (!res) return "(no answer)";
    if (res->status == 302) return "signed in";
    for (const char* text : {kWrongPassword, kHeldBack})
      if (res->body.find(text) != std::string::npos) return text;
    return res->body;
  }
  // The "Cookie" field that sends back the device cookie a sign-in set; empty when none.
  static std::string deviceCookieOf(const httplib::Result& res) {
    if (!res) return {};
    std::string set = res->get_header_value("Set-Cookie");
    return set.substr(0, set.find(';'));
  }
  // The same wrong password for the account from `count` clients at once, each on a connection
  // of its own; how many answers of each kind came.
  std::map<std::string, int> guessesAtOnce(const std::string& account, int count) {
    std::vector<std::unique_ptr<httplib::SSLClient>> clients;
    for (int i = 0; i < count; ++i) clients.push_back(newClient());
    std::vector<std::string> outcomes(count);
    std::barrier start(count);
    std::vector<std::thread> guessers;
    for (int i = 0; i < count; ++i) {
      guessers.emplace_back([&, i] {
        start.arrive_and_wait();
        outcomes[i] = outcome(
            login(account, "not-the-password", platformtest::kRedirect, {}, clients[i].get()));
      });
    }
    for (auto& t : guessers) t.join();
    std::map<std::string, int> counted;
    for (const auto& o : outcomes) ++counted[o];
    return counted;
  }
};

TEST_F(PlatformSignInTest, TheOwnersSignInsGoThroughWhileSomeoneElseGuessesEveryHalfSecond) {
  const std::string owner = "editor@zept.example", password = "editor-pass";
  auto first = login(owner, password);
  ASSERT_EQ(outcome(first), "signed in");
  const std::string cookie = deviceCookieOf(first);
  ASSERT_EQ(cookie.rfind(std::string(kDeviceCookie) + "=", 0), 0u)
      << first->get_header_value("Set-Cookie");
  // The sign-in pages alone read it, and only over https.
  const std::string set = first->get_header_value("Set-Cookie");
  for (const char* attribute : {"Path=/oauth2", "Secure", "HttpOnly", "Max-Age="})
    EXPECT_NE(set.find(attribute), std::string::npos) << set;

  // Someone else sends a wrong password every half second, five at once to begin with.
  std::atomic<bool> stop{false};
  std::atomic<int> looked{0}, held{0};
  std::thread guesser([&] {
    auto other = newClient();
    for (int i = 0; !stop; ++i) {
      std::string o = outcome(
          login(owner, "guess-" + std::to_string(i), platformtest::kRedirect, {}, other.get()));
      (o == kWrongPassword ? looked : held)++;
      if (i >= 4) std::this_thread::sleep_for(500ms);
    }
  });
  while (looked < 5) std::this_thread::sleep_for(10ms);
  // A device the account does not know waits, the right password too.
  auto stranger = newClient();
  EXPECT_EQ(outcome(login(owner, password, platformtest::kRedirect, {}, stranger.get())),
            kHeldBack);
  // The owner's device is known: four sign-ins in two seconds, each through at once.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(outcome(login(owner, password, platformtest::kRedirect, cookie)), "signed in") << i;
    std::this_thread::sleep_for(500ms);
  }
  stop = true;
  guesser.join();
  // Guessing stayed slow: after the first five, the waits let at most two more be looked at.
  EXPECT_LE(looked.load(), 7);
  EXPECT_GE(held.load(), 2);
  // The owner's device has a count of its own: its own wrong passwords hold it, the account
  // not, and a cookie this platform never gave is a stranger's.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(outcome(login(owner, "typo", platformtest::kRedirect, cookie)), kWrongPassword);
  EXPECT_EQ(outcome(login(owner, password, platformtest::kRedirect, cookie)), kHeldBack);
  EXPECT_EQ(outcome(login(owner, password, platformtest::kRedirect,
                          "device_id=2.00d0123456789abcdef0123456789abcdef")),
            kHeldBack);
}

TEST_F(PlatformSignInTest, ADeviceIsKnownToTheAccountsItSignedInToAndAfterARestart) {
  TestFolder home;
  options.homeDir = home.path;
  startServer();
  const std::string cookie = deviceCookieOf(login("reader@zept.example", "reader-pass"));
  ASSERT_FALSE(cookie.empty());
  // The same device signs in to another account: it keeps its cookie, and both know it.
  auto second = login("editor@zept.example", "editor-pass", platformtest::kRedirect, cookie);
  ASSERT_EQ(outcome(second), "signed in");
  EXPECT_EQ(deviceCookieOf(second), cookie);
  startServer();
  for (const char* account : {"reader@zept.example", "editor@zept.example"}) {
    SCOPED_TRACE(account);
    for (int i = 0; i < 6; ++i) login(account, "guess", platformtest::kRedirect);
    EXPECT_EQ(outcome(login(account, "guess", platformtest::kRedirect)), kHeldBack);
    const std::string password = account[0] == 'r' ? "reader-pass" : "editor-pass";
    EXPECT_EQ(outcome(login(account, password, platformtest::kRedirect, cookie)), "signed in");
  }
  // A device known to one account is a stranger to the others.
  for (int i = 0; i < 6; ++i) login("maker@zept.example", "guess", platformtest::kRedirect);
  EXPECT_EQ(outcome(login("maker@zept.example", "maker-pass", platformtest::kRedirect, cookie)),
            kHeldBack);
}

// A code nobody exchanges is not kept for ever: its time runs out, and an account keeps only its
// newest few, of one device and of all its devices together (a sign-in without a cookie counts
// as a device of its own).
TEST_F(PlatformSignInTest, ACodeRunsOutAndAnAccountKeepsOnlyItsNewestFew) {
  TestFolder folder;
  useCodeLifetime(1, folder.path);
  startServer();
  auto codeOf = [](const httplib::Result& res) {
    std::string location = res ? res->get_header_value("Location") : "";
    size_t at = location.find("code=");
    return at == std::string::npos ? std::string() : location.substr(at + 5);
  };
  auto exchanged = [&](const std::string& code) {
    auto res = exchange(code);
    if (!res) return std::string("(no answer)");
    if (res->status == 200) return std::string("token");
    return std::to_string(Json::parse(res->body).value("error_code", 0));
  };
  // In time, a code is good for one exchange; past its time it is refused as a used one.
  EXPECT_EQ("token", exchanged(codeOf(login("reader@zept.example", "reader-pass"))));
  const std::string late = codeOf(login("reader@zept.example", "reader-pass"));
  ASSERT_FALSE(late.empty());
  std::this_thread::sleep_for(1100ms);
  EXPECT_EQ("21325", exchanged(late));

  useCodeLifetime(300, folder.path);
  startServer();
  // A device's fourth code drops its first.
  auto first = login("editor@zept.example", "editor-pass");
  const std::string cookie = deviceCookieOf(first);
  std::vector<std::string> codes = {codeOf(first)};
  for (int i = 0; i < 3; ++i)
    codes.push_back(
        codeOf(login("editor@zept.example", "editor-pass", platformtest::kRedirect, cookie)));
  EXPECT_EQ("21325", exchanged(codes[0]));
  EXPECT_EQ("token", exchanged(codes[1]));
  // Sign-ins without a cookie: of the account's codes, the newest eight are kept.
  std::vector<std::string> anonymous;
  for (int i = 0; i < 10; ++i)
    anonymous.push_back(codeOf(login("editor@zept.example", "editor-pass")));
  EXPECT_EQ("21325", exchanged(codes[2]));
  EXPECT_EQ("21325", exchanged(anonymous[1]));
  for (int i = 2; i < 10; ++i) EXPECT_EQ("token", exchanged(anonymous[i])) << i;
  // Another account keeps its own.
  EXPECT_EQ("token", exchanged(codeOf(login("maker@zept.example", "maker-pass"))));
}

TEST_F(PlatformSignInTest, GuessesSentSideBySideGetNoMoreLookedAtThanTheBackOffAllows) {
  // A registered account's password is kept as a slow hash: looking at one takes a while.
  registerAccount("guarded@zept.example", "guarded-pass");
  // Five wrong passwords in a row are looked at; the sixth waits a second.
  auto counted = guessesAtOnce("guarded@zept.example", 64);
  EXPECT_EQ(counted[kWrongPassword], 5);
  EXPECT_EQ(counted[kHeldBack], 59);
  // Once the second is over, one more is looked at, and the next waits two.
  std::this_thread::sleep_for(1100ms);
  counted = guessesAtOnce("guarded@zept.example", 64);
  EXPECT_EQ(counted[kWrongPassword], 1);
  EXPECT_EQ(counted[kHeldBack], 63);
}

}  // namespace
