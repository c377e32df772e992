// The platform's back-off on wrong passwords: guessing stays slow, while a device that signed
// in to an account before (its device cookie) is never held by someone else's guesses, and
// passwords sent side by side get no more looked at than the back-off allows.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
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

using Clock = std::chrono::steady_clock;

// The wait after the n-th wrong password in a row: none for the first four, a second after the
// fifth, doubling with each, a minute at most.
Clock::duration backOffAfter(int failures) {
  if (failures < 5) return Clock::duration::zero();
  return std::chrono::seconds(std::min(60, 1 << std::min(failures - 5, 6)));
}

// What a test knows of one count of wrong passwords (an account's, or one device's): how many in
// a row were looked at, and when the wait the last one began ends at the earliest (its back-off
// from when it was sent) and at the latest (from when it was answered).  A sign-in answered
// before the earliest end was held back, however slow the machine.
struct WrongPasswords {
  int failures = 0;
  Clock::time_point earliestEnd{}, latestEnd{};

  void lookedAt(Clock::time_point sent, Clock::time_point answered) {
    ++failures;
    earliestEnd = sent + backOffAfter(failures);
    latestEnd = answered + backOffAfter(failures);
  }
};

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
  // What guesses sent at once came to: how many answers of each kind, and the time from the
  // first one sent to the last one answered.
  struct AtOnce {
    std::map<std::string, int> counted;
    Clock::duration took{};
  };
  // The same wrong password for the account from `count` clients at once, each on a connection
  // of its own.
  AtOnce guessesAtOnce(const std::string& account, int count) {
    std::vector<std::unique_ptr<httplib::SSLClient>> clients;
    for (int i = 0; i < count; ++i) clients.push_back(newClient());
    std::vector<std::string> outcomes(count);
    std::vector<Clock::time_point> sent(count), answered(count);
    std::barrier start(count);
    std::vector<std::thread> guessers;
    for (int i = 0; i < count; ++i) {
      guessers.emplace_back([&, i] {
        start.arrive_and_wait();
        sent[i] = Clock::now();
        outcomes[i] = outcome(
            login(account, "not-the-password", platformtest::kRedirect, {}, clients[i].get()));
        answered[i] = Clock::now();
      });
    }
    for (auto& t : guessers) t.join();
    AtOnce out;
    for (const auto& o : outcomes) ++out.counted[o];
    out.took = *std::max_element(answered.begin(), answered.end()) -
               *std::min_element(sent.begin(), sent.end());
    return out;
  }
  // The most wrong passwords sent at once that the back-off lets be looked at, when `failures`
  // came before them (the last one's wait over) and the last was answered `took` after the
  // first was sent: each one more is looked at no sooner than the waits before it allow.
  static int mostLookedAt(int failures, Clock::duration took) {
    int looked = 0;
    for (Clock::duration waited{}; waited <= took;) waited += backOffAfter(failures + ++looked);
    return looked;
  }
  // The account's right password, from a device with `cookie`, while the wrong passwords of
  // `count` (sent from a device with `guessCookie`, which counts in it too) hold it back.  A
  // sign-in answered after the wait could have ended tells nothing (a slow machine): it went
  // through, and the count starts again, so the next try makes a wait twice as long first.
  void expectHeldBack(const std::string& account, const std::string& password,
                      const std::string& guessCookie, const std::string& cookie,
                      WrongPasswords& count) {
    auto guesser = newClient();
    for (int longer = 0; longer < 4; ++longer) {
      // Wrong passwords until a wait of 2^longer seconds at least has begun and is not over;
      // each once the last one's wait is, so that it is looked at.
      while (count.failures < 5 + longer || Clock::now() >= count.earliestEnd) {
        std::this_thread::sleep_until(count.latestEnd);
        const auto sent = Clock::now();
        const std::string o =
            outcome(login(account, "a-guess", platformtest::kRedirect, guessCookie, guesser.get()));
        ASSERT_EQ(o, kWrongPassword) << "past the wait of the wrong passwords before";
        count.lookedAt(sent, Clock::now());
      }
      const std::string o =
          outcome(login(account, password, platformtest::kRedirect, cookie, newClient().get()));
      if (o == kHeldBack) return;
      ASSERT_GE(Clock::now(), count.earliestEnd) << "answered within the wait: " << o;
      ASSERT_EQ(o, "signed in");
      count = {};
    }
    ADD_FAILURE() << "no sign-in was answered within a wait of eight seconds";
  }
};

// Each check of the back-off holds on a machine of any speed: what was answered before a wait
// could have ended was held back, and what came later is not counted against the platform.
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

  // The owner's device has a count of its own: its own wrong passwords hold it, the account
  // not; once its wait is over, the right password works as before.
  WrongPasswords device;
  expectHeldBack(owner, password, cookie, cookie, device);
  auto stranger = newClient();
  EXPECT_EQ(outcome(login(owner, password, platformtest::kRedirect, {}, stranger.get())),
            "signed in");
  std::this_thread::sleep_until(device.latestEnd);
  EXPECT_EQ(outcome(login(owner, password, platformtest::kRedirect, cookie)), "signed in");

  // Someone else sends a wrong password every half second, five at once to begin with.
  struct Guess {
    Clock::time_point sent, answered;
    std::string outcome;
  };
  std::vector<Guess> guesses;  // the guesser's own until it ends
  std::atomic<bool> stop{false};
  std::atomic<int> looked{0};
  std::thread guesser([&] {
    auto other = newClient();
    for (int i = 0; !stop; ++i) {
      const auto sent = Clock::now();
      std::string o = outcome(
          login(owner, "guess-" + std::to_string(i), platformtest::kRedirect, {}, other.get()));
      guesses.push_back({sent, Clock::now(), o});
      if (o == kWrongPassword) ++looked;
      if (i >= 4) std::this_thread::sleep_for(500ms);
    }
  });
  while (looked < 5) std::this_thread::sleep_for(10ms);
  // The owner's device is known: four sign-ins in two seconds, each through at once.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(outcome(login(owner, password, platformtest::kRedirect, cookie)), "signed in") << i;
    std::this_thread::sleep_for(500ms);
  }
  stop = true;
  guesser.join();
  // Guessing stayed slow: a guess answered before the wait of the last one looked at could end
  // was held back.
  WrongPasswords account;
  int held = 0;
  for (size_t i = 0; i < guesses.size(); ++i) {
    const Guess& g = guesses[i];
    if (g.outcome == kWrongPassword) {
      EXPECT_TRUE(account.failures < 5 || g.answered >= account.earliestEnd)
          << "guess " << i << " was looked at within the wait of the one before";
      account.lookedAt(g.sent, g.answered);
    } else {
      EXPECT_EQ(g.outcome, kHeldBack) << i;
      ++held;
    }
  }
  std::printf("%zu guesses: %d looked at, %d held back\n", guesses.size(), account.failures, held);
  // A device the account does not know waits, the right password too, and so does one with a
  // cookie this platform never gave.
  expectHeldBack(owner, password, {}, {}, account);
  expectHeldBack(owner, password, {}, "device_id=2.00d0123456789abcdef0123456789abcdef", account);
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
    const std::string password = account[0] == 'r' ? "reader-pass" : "editor-pass";
    WrongPasswords guessed;
    expectHeldBack(account, password, {}, {}, guessed);
    EXPECT_EQ(outcome(login(account, password, platformtest::kRedirect, cookie)), "signed in");
  }
  // A device known to one account is a stranger to the others.
  WrongPasswords guessed;
  expectHeldBack("maker@zept.example", "maker-pass", {}, cookie, guessed);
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
  // Five wrong passwords in a row are looked at; the sixth waits a second (on a machine too
  // slow to send all 64 within it, the sixth may come after it).
  AtOnce first = guessesAtOnce("guarded@zept.example", 64);
  const int looked = first.counted[kWrongPassword];
  EXPECT_GE(looked, 5);
  EXPECT_LE(looked, mostLookedAt(0, first.took));
  EXPECT_EQ(first.counted[kHeldBack], 64 - looked);
  // Once the wait is over, one more is looked at, and the next waits twice as long.
  std::this_thread::sleep_for(backOffAfter(looked) + 100ms);
  AtOnce second = guessesAtOnce("guarded@zept.example", 64);
  EXPECT_GE(second.counted[kWrongPassword], 1);
  EXPECT_LE(second.counted[kWrongPassword], mostLookedAt(looked, second.took));
  EXPECT_EQ(second.counted[kHeldBack], 64 - second.counted[kWrongPassword]);
}

}  // namespace
