// The pace registrations are taken at, counted by network, on a clock the test moves: strangers
// asking over and over from a few networks never keep a reader of another network out, and all
// networks together never get more than the whole allowance.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "server/RateBound.h"

namespace zept::server::testing {
namespace {

using namespace std::chrono_literals;
using BoundClock = RateBound::Clock;

constexpr RateBound::Rate kEachNetwork{100, 60}, kAllNetworks{1000, 120};

TEST(RateBoundTest, AddressesCountInTheirNetworkAndTheWiderOnesAroundIt) {
  struct Case {
    const char* address;
    const char* network;
    const char* wider;  // the wider networks with their shares, narrowest first
  };
  for (const Case& c : {Case{"127.0.1.5", "127.0.1.0/24", "127.0.0.0/16 64"},
                        Case{"203.0.113.255", "203.0.113.0/24", "203.0.0.0/16 64"},
                        Case{"::ffff:198.51.100.7", "198.51.100.0/24", "198.51.0.0/16 64"},
                        Case{"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64",
                             "2001:db8:1:0::/56 16 2001:db8:1::/48 32 2001:db8:0::/40 64"},
                        Case{"2001:db8:1ab:2ff::9", "2001:db8:1ab:2ff::/64",
                             "2001:db8:1ab:200::/56 16 2001:db8:1ab::/48 32 2001:db8:100::/40 64"},
                        Case{"::1", "0:0:0:0::/64", "0:0:0:0::/56 16 0:0:0::/48 32 0:0:0::/40 64"},
                        Case{"not an address", "not an address", ""}, Case{"", "", ""}}) {
    EXPECT_EQ(RateBound::networkOf(c.address), c.network) << c.address;
    std::string wider;
    for (const RateBound::WiderNetwork& w : RateBound::widerNetworksOf(c.address))
      wider += (wider.empty() ? "" : " ") + w.network + " " + std::to_string(int(w.share));
    EXPECT_EQ(wider, c.wider) << c.address;
  }
  // A hundred from the addresses of one network, then none from any of them.
  RateBound bound(kEachNetwork, kAllNetworks);
  const auto now = BoundClock::now();
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(bound.take("2001:db8:1:2::" + std::to_string(i % 11 + 1), now)) << i;
  EXPECT_FALSE(bound.take("2001:db8:1:2:ffff::1", now));
  EXPECT_TRUE(bound.take("2001:db8:1:3::1", now));
  EXPECT_EQ(bound.secondsUntilNext("2001:db8:1:2::77", now), 60);
}

// Over two hours, 11 addresses in each of four networks ask four times a second; every minute a
// reader from a network of its own (and a wider one of its own) asks once a second.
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
      if (bound.take("127." + std::to_string(100 + asking % 150) + ".0.9", now)) {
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

// A party holding hundreds of networks in a few wider ones: 400 IPv4 /24s in two /16s, or 400
// IPv6 /64s in sixteen /56s of one /48.  They register as fast as they are let, one network after
// another, then for two hours eight of them in turn ask every quarter second; every thirty seconds
// a new install of a wider network of its own asks once a second, thirty times at the most, as
// the app does.
TEST(RateBoundTest, StrangersOfHundredsOfNetworksInAFewWiderOnesNeverKeepANewInstallOut) {
  struct Case {
    const char* what;
    std::string (*stranger)(int network);
    std::string (*install)(int n);
    double shares;  // of the wider networks the strangers hold
  };
  for (const Case& c :
       {Case{"IPv4 /24s in two /16s",
             [](int n) {
               return "127." + std::to_string(1 + n % 2) + "." + std::to_string(n / 2) + ".7";
             },
             [](int n) {
               return "127." + std::to_string(10 + n % 240) + "." + std::to_string(n / 240) + ".1";
             },
             2 * RateBound::kShareOf16},
        Case{"IPv6 /64s in one /48",
             [](int n) {
               char a[48];
               std::snprintf(a, sizeof a, "2001:db8:7:%x::1", (n % 16) << 8 | n / 16);
               return std::string(a);
             },
             [](int n) {
               char a[48];
               std::snprintf(a, sizeof a, "2001:%x:1:1::1", 0x1000 + n);
               return std::string(a);
             },
             RateBound::kShareOf48}}) {
    SCOPED_TRACE(c.what);
    constexpr int kNetworks = 400;
    RateBound bound(kEachNetwork, kAllNetworks);
    const auto start = BoundClock::now();
    int strangersTaken = 0, next = 0;
    for (int refusedInARow = 0; refusedInARow < kNetworks; ++next) {
      const bool taken = bound.take(c.stranger(next % kNetworks), start);
      strangersTaken += taken;
      refusedInARow = taken ? 0 : refusedInARow + 1;
    }
    const int burst = strangersTaken;
    int installs = 0, served = 0, asking = -1, asks = 0;
    constexpr auto kTwoHours = std::chrono::duration_cast<std::chrono::milliseconds>(2h);
    for (auto t = 250ms; t <= kTwoHours; t += 250ms) {
      const auto now = start + t;
      for (int i = 0; i < 8; ++i) strangersTaken += bound.take(c.stranger(next++ % kNetworks), now);
      if (t % 30s == 0ms) {
        if (asking >= 0) ADD_FAILURE() << "install " << asking << " still out after " << asks;
        asking = installs++;
        asks = 0;
      }
      if (asking >= 0 && t % 1s == 0ms) {
        ++asks;
        if (bound.take(c.install(asking), now)) {
          ++served;
          EXPECT_EQ(asks, 1) << "install " << asking;
          asking = -1;
        } else if (asks >= 30) {
          ADD_FAILURE() << "install " << asking << " kept out for 30 s";
          asking = -1;
        }
      }
    }
    EXPECT_EQ(served, installs);
    // The strangers get their wider networks' shares and the common part, no more.
    const double common = kAllNetworks.burst * (1 - RateBound::kReservedShare);
    const double commonPace = kAllNetworks.perHour * (1 - RateBound::kReservedShare);
    EXPECT_LE(burst, c.shares + common + 1);
    EXPECT_LE(strangersTaken, c.shares * (1 + 2.0 / 24) + common + 2 * commonPace + 1);
    std::printf("%s: strangers took %d at once, %d in two hours; %d of %d installs got in\n",
                c.what, burst, strangersTaken, served, installs);
  }
}

// What a party flooding for six hours from many networks leaves the new installs that arrive
// meanwhile, one a minute from networks of their own, each asking once a second for thirty
// seconds at the most (as the app does).  The party registers as fast as it is let, one network
// after another, then asks eight times every quarter second.
struct Flooded {
  int installs = 0, served = 0, partyTook = 0;
};
Flooded floodForSixHours(const std::function<std::string(int)>& party, int networks,
                         const std::function<std::string(int)>& install) {
  RateBound bound(kEachNetwork, kAllNetworks);
  const auto start = BoundClock::now();
  Flooded f;
  int next = 0;
  for (int refusedInARow = 0; refusedInARow < networks; ++next) {
    const bool taken = bound.take(party(next % networks), start);
    f.partyTook += taken;
    refusedInARow = taken ? 0 : refusedInARow + 1;
  }
  int asking = -1, asks = 0;
  constexpr auto kSixHours = std::chrono::duration_cast<std::chrono::milliseconds>(6h);
  for (auto t = 250ms; t <= kSixHours; t += 250ms) {
    const auto now = start + t;
    for (int i = 0; i < 8; ++i) f.partyTook += bound.take(party(next++ % networks), now);
    if (t % 60s == 0ms) {
      asking = f.installs++;
      asks = 0;
    }
    if (asking >= 0 && t % 1s == 0ms) {
      ++asks;
      if (bound.take(install(asking), now)) {
        ++f.served;
        asking = -1;
      } else if (asks >= 30) {
        asking = -1;
      }
    }
  }
  return f;
}

// IPv4: a party of N /16s of 127/8, 32 /24s in each.
std::string ipv4Party(int wider, int n) {
  return "127." + std::to_string(1 + n % wider) + "." + std::to_string(n / wider) + ".7";
}
// IPv6: a party of N /48s of one /40, 16 /64s in each, each /64 in a /56 of its own.
std::string ipv6Party(int wider, int n) {
  char a[64];
  std::snprintf(a, sizeof a, "2001:db8:77%02x:%x::1", n % wider, (n / wider) << 8);
  return a;
}
// The installs come from /16s and /40s of their own.
std::string ipv4InstallOf(int n) {
  return "127." + std::to_string(200 + n % 50) + "." + std::to_string(n / 50) + ".1";
}
std::string ipv6InstallOf(int n) {
  char a[64];
  std::snprintf(a, sizeof a, "2001:%x:1:1::1", 0x1000 + n);
  return a;
}

// A party of one IPv6 /40 (256 /48s, the most one party is likely to hold) or a /44 (16 /48s, a
// small office's) draws no more than the /40's share from the part kept for newcomers, so that
// nearly every new install is served at its first asks while it floods.  IPv4 has no such wider
// network (a /8 holds whole providers): a party spread over /16s keeps most new installs out from
// 24 of them on (32 /24s in each), as the README says.
TEST(RateBoundTest, APartyOfOneIPv6Slash40FloodingForSixHoursKeepsNoNewInstallOut) {
  struct Case {
    const char* what;
    std::function<std::string(int)> party;
    int networks;
    std::function<std::string(int)> install;
    enum { All, Most, Few } served;
  };
  const Case cases[] = {
      {"IPv6, one /40", [](int n) { return ipv6Party(256, n); }, 256 * 16, ipv6InstallOf,
       Case::All},
      {"IPv6, one /44", [](int n) { return ipv6Party(16, n); }, 16 * 16, ipv6InstallOf, Case::All},
      {"IPv4, 20 /16s", [](int n) { return ipv4Party(20, n); }, 20 * 32, ipv4InstallOf, Case::Most},
      {"IPv4, 24 /16s", [](int n) { return ipv4Party(24, n); }, 24 * 32, ipv4InstallOf, Case::Few},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Flooded f = floodForSixHours(c.party, c.networks, c.install);
    std::printf("%s: the party took %d; %d of %d new installs served\n", c.what, f.partyTook,
                f.served, f.installs);
    if (c.served == Case::All) EXPECT_EQ(f.served, f.installs);
    if (c.served == Case::Most) EXPECT_GT(f.served, f.installs / 2);
    if (c.served == Case::Few) EXPECT_LT(f.served, f.installs / 2);
  }
}

TEST(RateBoundTest, AllNetworksTogetherGetNoMoreThanTheWholeAllowance) {
  RateBound bound(kEachNetwork, kAllNetworks);
  const auto start = BoundClock::now();
  // Three thousand networks of one address each, in as many wider ones as there are, each
  // asking every thirty seconds for an hour: the burst and an hour's pace, however many networks
  // there are.
  int taken = 0;
  for (auto t = 0s; t < 1h; t += 30s)
    for (int n = 0; n < 3000; ++n)
      taken += bound.take("10." + std::to_string(n % 256) + "." + std::to_string(n / 256) + ".1",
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

// What is kept of the wider networks is bounded too: a network in a wider one there is no room
// for takes from the common part alone, so that neither the memory nor the kept part goes to
// those who bring ever more wider networks; one whose share is whole again makes room.
TEST(RateBoundTest, WiderNetworksPastTheMostKeptTakeFromTheCommonPartAlone) {
  // A network's allowance comes back within a microsecond, so that only the wider networks fill
  // up; the whole allowance does not come back.
  RateBound bound({1, 3.6e9}, {8000, 0});
  const auto start = BoundClock::now();
  auto at = start;
  auto wider = [](int n) {
    return std::to_string(10 + n / 256) + "." + std::to_string(n % 256) + ".0.1";
  };
  int n = 0;
  for (; n < int(RateBound::kMostNetworks); ++n)
    ASSERT_TRUE(bound.take(wider(n), at += 1ms)) << n;  // the kept part: 6,000, 4,096 of it taken
  int common = 0;
  for (; bound.take(wider(n), at += 1ms); ++n) ++common;
  EXPECT_EQ(common, 2000);  // the common part: no room for their wider networks
  // The kept part has more, for networks of the wider ones kept.
  EXPECT_TRUE(bound.take("10.0.1.1", at += 1ms));
  EXPECT_FALSE(bound.take(wider(n + 1), at += 1ms));
  // A day on, the shares taken are whole again: such a wider network is forgotten, and makes room.
  at = start + RateBound::kRemembered + 1s;
  EXPECT_TRUE(bound.take(wider(n + 1), at));
}

// IPv6: a party of N /40s, 16 /48s in each and 16 /64s in each /48, each /64 in a /56 of its own.
std::string ipv6PartyOfWider(int wider, int n) {
  char a[64];
  std::snprintf(a, sizeof a, "2001:%x:%x:%x::1", 0x100 + n % wider, (n / wider) % 16,
                ((n / wider / 16) % 16) << 8);
  return a;
}

// The widest spread a party of a few thousand networks may hold and still leave every new
// install served while it floods: the party's wider networks draw their shares of the part kept
// for newcomers (64 a day each) before the installs do, and that part comes back at 90 an hour
// (750 at once), so eleven wider networks of 256 networks each (2,816 networks) leave it enough
// for one install a minute, twelve nearly, and sixteen (4,096 networks) keep nearly all out.
// The same for IPv6 /40s of 256 /64s.  server/README.md says why no wider spread is kept out.
TEST(RateBoundTest, APartyOfElevenWiderNetworksOfAFewThousandKeepsNoNewInstallOut) {
  struct Case {
    const char* what;
    std::function<std::string(int)> party;
    int networks;
    std::function<std::string(int)> install;
    bool allServed;
  };
  const Case cases[] = {
      {"IPv4, 11 /16s", [](int n) { return ipv4Party(11, n); }, 11 * 256, ipv4InstallOf, true},
      {"IPv4, 16 /16s", [](int n) { return ipv4Party(16, n); }, 16 * 256, ipv4InstallOf, false},
      {"IPv6, 11 /40s", [](int n) { return ipv6PartyOfWider(11, n); }, 11 * 256, ipv6InstallOf,
       true},
      {"IPv6, 16 /40s", [](int n) { return ipv6PartyOfWider(16, n); }, 16 * 256, ipv6InstallOf,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Flooded f = floodForSixHours(c.party, c.networks, c.install);
    std::printf("%s, %d networks: the party took %d; %d of %d new installs served\n", c.what,
                c.networks, f.partyTook, f.served, f.installs);
    if (c.allServed)
      EXPECT_EQ(f.served, f.installs);
    else
      EXPECT_LT(f.served, f.installs / 4);
  }
}

}  // namespace
}  // namespace zept::server::testing
