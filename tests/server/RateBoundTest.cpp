// The pace registrations are taken at, counted by network, on a clock the test moves: strangers
// asking over and over from a few networks never keep a reader of another network out, and all
// networks together never get more than the whole allowance.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "server/RateBound.h"

namespace zept::server::testing {
namespace {

using namespace std::chrono_literals;
using BoundClock = RateBound::Clock;

constexpr RateBound::Rate kEachNetwork{100, 60}, kAllNetworks{1000, 120};

TEST(RateBoundTest, AddressesCountInTheirNetwork) {
  struct Case {
    const char* address;
    const char* network;
  };
  for (const Case& c : {Case{"127.0.1.5", "127.0.1.0/24"}, Case{"203.0.113.255", "203.0.113.0/24"},
                        Case{"::ffff:198.51.100.7", "198.51.100.0/24"},
                        Case{"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
                        Case{"2001:db8:1:2::9", "2001:db8:1:2::/64"}, Case{"::1", "0:0:0:0::/64"},
                        Case{"not an address", "not an address"}, Case{"", ""}})
    EXPECT_EQ(RateBound::networkOf(c.address), c.network) << c.address;
  // A hundred from the addresses of one network, then none from any of them.
  RateBound bound(kEachNetwork, kAllNetworks);
  const auto now = BoundClock::now();
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(bound.take("2001:db8:1:2::" + std::to_string(i % 11 + 1), now)) << i;
  EXPECT_FALSE(bound.take("2001:db8:1:2:ffff::1", now));
  EXPECT_TRUE(bound.take("2001:db8:1:3::1", now));
  EXPECT_EQ(bound.secondsUntilNext("2001:db8:1:2::77", now), 60);
}

// The reproduction over two hours: 11 addresses in each of four networks ask four times a
// second; every minute a reader from a network of its own asks once a second.
TEST(RateBoundTest, StrangersAskingFourTimesASecondFromAFewNetworksNeverKeepANewReaderOut) {
  RateBound bound(kEachNetwork, kAllNetworks);
  const auto start = BoundClock::now();
  std::vector<std::string> strangers;
  for (int network = 1; network <= 4; ++network)
    for (int host = 1; host <= 11; ++host)
      strangers.push_back("127.0." + std::to_string(network) + "." + std::to_string(host));
  int strangersTaken = 0, readersIn = 0;
  std::vector<int> asksOfEachReader;
  int asking = -1, asks = 0;  // the reader asking now, by number, and its asks so far
  for (auto t = 0ms; t < 2h; t += 250ms) {
    const auto now = start + t;
    for (const std::string& s : strangers) strangersTaken += bound.take(s, now);
    if (t % 60s == 0ms && asking < 0) {
      asking = int(t / 60s);
      asks = 0;
    }
    if (asking >= 0 && t % 1s == 0ms) {
      ++asks;
      if (bound.take("127.0." + std::to_string(100 + asking % 150) + ".9", now)) {
        ++readersIn;
        asksOfEachReader.push_back(asks);
        asking = -1;
      } else if (asks >= 30) {
        ADD_FAILURE() << "reader " << asking << " kept out for 30 s";
        asking = -1;
      }
    }
  }
  EXPECT_EQ(readersIn, 120);
  for (int n : asksOfEachReader) EXPECT_EQ(n, 1);
  // The strangers get their networks' bursts and the common part, no more.
  EXPECT_LE(strangersTaken, 4 * RateBound::kReservedTakes + 250 + 30 * 2 + 1);
  std::printf("strangers took %d in two hours; %d readers of new networks got in at once\n",
              strangersTaken, readersIn);
}

TEST(RateBoundTest, AllNetworksTogetherGetNoMoreThanTheWholeAllowance) {
  RateBound bound(kEachNetwork, kAllNetworks);
  const auto start = BoundClock::now();
  // Three thousand networks of one address each, each asking every thirty seconds for an hour:
  // the burst and an hour's pace, however many networks there are.
  int taken = 0;
  for (auto t = 0s; t < 1h; t += 30s)
    for (int n = 0; n < 3000; ++n)
      taken += bound.take("10." + std::to_string(n / 256) + "." + std::to_string(n % 256) + ".1",
                          start + t);
  EXPECT_LE(taken, 1000 + 120 + 1);
  EXPECT_GE(taken, 1000 + 120 - 2);
  // A network quiet for a day counts as new again; its allowance is whole by then.
  RateBound quiet(kEachNetwork, kAllNetworks);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(quiet.take("192.0.2.1", start));
  EXPECT_FALSE(quiet.take("192.0.2.1", start + 30s));
  EXPECT_TRUE(quiet.take("192.0.2.1", start + 25h));
}

// What is kept of each network is bounded: with allowances so wide that the whole never runs
// out, networks past the most kept are refused until the allowance of some is whole again.
TEST(RateBoundTest, NetworksPastTheMostKeptWaitUntilSomeAllowanceIsWholeAgain) {
  RateBound bound({1, 1}, {1e9, 1e9});
  const auto start = BoundClock::now();
  auto network = [](int n) {
    return "10." + std::to_string(n / 256) + "." + std::to_string(n % 256) + ".1";
  };
  int taken = 0;
  for (int n = 0; n < 5000; ++n) taken += bound.take(network(n), start);
  EXPECT_EQ(taken, int(RateBound::kMostNetworks));
  EXPECT_FALSE(bound.take(network(4999), start + 30min));
  // An hour on, the first ones' allowances are whole: they make room for others.
  EXPECT_TRUE(bound.take(network(4999), start + 61min));
}

}  // namespace
}  // namespace zept::server::testing
