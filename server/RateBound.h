// How many of one kind of request (a registration) the servers take from one network and from
// all of them together, so that a flood costs no more than a bound however long it goes on and
// yet neither a few parties nor one holding many small networks can shut the door on everyone
// else.
//
// A network is an IPv4 /24 or an IPv6 /64 (networkOf): one party easily holds many addresses
// of one, few parties hold many networks, so a handful of addresses counts once.  Each network
// has an allowance of `burst` that comes back at `perHour`.  All networks together have one
// too, split in two: three quarters (kReservedShare) are kept for networks that have taken few
// lately (fewer than kReservedTakes since they were last forgotten, a day after their last one
// at the least), the rest for every network (and for those too once theirs runs out).  A network
// asking over and over therefore drains its own allowance and the common quarter, never the part a
// reader from another network takes its registration from.  A request past either allowance is
// refused and takes nothing.
//
// One party may hold hundreds of networks, though: an IPv4 /16 holds 256 /24s, and an IPv6
// subscriber is given a /56 or a /48, 256 or 65,536 /64s, and a larger one a /40, 256 /48s.  So
// the wider networks around a network (widerNetworksOf: an IPv4 /16; an IPv6 /56, /48 and /40)
// each have a small share of the kept part of their own: a network draws on the kept part only
// while every wider network around it has drawn fewer than its share lately (the share comes
// back over a day).  Those hundreds of networks then draw no more from it than the few wider
// ones they lie in; the networks of one wider network that take few still find it open.  (IPv4
// has nothing as wide that one party holds alone: a party spread over many /16s still drains the
// kept part; from about 24 of them, 32 /24s in each, most newcomers wait while it floods.)
//
// What callers rely on: take() says at once whether one more may come now; the networks kept
// are at most kMostNetworks, and the wider networks as many (one whose allowance is whole again
// and whose last take is a day old is forgotten, and more such ones when room runs out; a wider
// network only once its share is whole, and while there is no room for one, a network in it
// takes from the common part alone), so requests from many networks cost no more than a bound
// either.
// Thread rule: any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zept::server {

class RateBound {
 public:
  struct Rate {
    double burst = 1;    // taken at once
    double perHour = 1;  // and then at this pace
  };
  using Clock = std::chrono::steady_clock;

  RateBound(Rate eachNetwork, Rate allNetworks);

  // Whether one more may come from the address now (or at `now`); takes it from the allowances
  // when it may.
  bool take(std::string_view address);
  bool take(std::string_view address, Clock::time_point now);
  // How long until one more may come from the address, in whole seconds (at least 1): for a
  // refusal's Retry-After.
  int secondsUntilNext(std::string_view address);
  int secondsUntilNext(std::string_view address, Clock::time_point now);

  // The network an address counts in: "a.b.c.0/24" for IPv4 (an IPv4-mapped IPv6 address
  // too), the first four groups and "::/64" for IPv6, the text itself for anything else.
  static std::string networkOf(std::string_view address);
  // The wider networks around an address's network, narrowest first, each with its share of the
  // kept part: "a.b.0.0/16" for IPv4; "g0:g1:g2:g3::/56" (the last group's low byte cleared),
  // "g0:g1:g2::/48" and "g0:g1:g2::/40" (g2's low byte cleared) for IPv6; none for anything else.
  struct WiderNetwork {
    std::string network;
    double share = 0;
  };
  static std::vector<WiderNetwork> widerNetworksOf(std::string_view address);

  // The share of the whole allowance kept for networks that have taken few lately, and how
  // many a network takes from it before it counts as seen.
  static constexpr double kReservedShare = 0.75;
  static constexpr int kReservedTakes = 4;
  // How many the networks of one wider network draw from the kept part in a day: an IPv4 /16
  // or an IPv6 /40 as many as sixteen networks that take few, an IPv6 /48 as eight, a /56 as
  // four.
  static constexpr double kShareOf16 = 64;
  static constexpr double kShareOf40 = 64;
  static constexpr double kShareOf48 = 32;
  static constexpr double kShareOf56 = 16;
  // How long a network is remembered after its last take (at the least), and how long a wider
  // network's share takes to come back whole.
  static constexpr std::chrono::hours kRemembered{24};
  // The most networks kept, and the most wider networks.
  static constexpr size_t kMostNetworks = 4096;

 private:
  struct Allowance {
    double left = 0;
    Clock::time_point at;
  };
  struct Network {
    Allowance own;
    int taken = 0;  // since the network was kept
    Clock::time_point lastTaken;
  };
  struct Wider {
    Allowance share;
    Rate rate;
  };
  // The allowance refilled up to now (with mutex_ held).
  static void refill(Allowance& a, const Rate& rate, Clock::time_point now);
  static double secondsFor(const Allowance& a, const Rate& rate);
  static Rate shareRate(double share);
  // Makes room for one more network (with mutex_ held): forgets those whose allowance is whole
  // and whose last take is old, then, when that frees nothing, those whose allowance is whole.
  // Whether there is room.
  bool makeRoom(Clock::time_point now);
  // Whether every wider network around has some of its share left (with mutex_ held); with
  // `keeping`, also that there is room to keep those not kept yet, forgetting the wider
  // networks whose share is whole to make it.
  bool widerHaveShare(const std::vector<WiderNetwork>& widers, Clock::time_point now, bool keeping);
  // One drawn from the kept part by a network in these wider ones (with mutex_ held, after
  // widerHaveShare said yes with `keeping`).
  void drawFromWider(const std::vector<WiderNetwork>& widers, Clock::time_point now);

  const Rate each_;
  Rate reservedRate_, commonRate_;
  std::mutex mutex_;
  std::map<std::string, Network, std::less<>> networks_;
  std::map<std::string, Wider, std::less<>> wider_;
  Allowance reserved_, common_;
};

}  // namespace zept::server
