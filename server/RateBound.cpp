/*
 * Bounds requests per network and across all networks with allowances that refill continuously as
 * time passes and are capped at their burst. take and secondsUntilNext reduce an address to its
 * network and wider networks before taking the lock. Under mutex_ they refill the reserved and
 * common pools, the network's own allowance and the wider shares, then decide. take deducts only
 * after every check has passed; secondsUntilNext changes balances only by refilling them. makeRoom
 * and widerHaveShare keep networks_ and wider_ within kMostNetworks by forgetting entries whose
 * allowance is whole.
 */
#include "server/RateBound.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace zept::server {

// The reserved and common rates add up to allNetworks, so burst 100 gives 75 kept and 25 common.
// Both pools start full.
RateBound::RateBound(Rate eachNetwork, Rate allNetworks)
    : each_(eachNetwork),
      reservedRate_{allNetworks.burst * kReservedShare, allNetworks.perHour * kReservedShare},
      commonRate_{allNetworks.burst - reservedRate_.burst,
                  allNetworks.perHour - reservedRate_.perHour} {
  const auto now = Clock::now();
  reserved_ = {reservedRate_.burst, now};
  common_ = {commonRate_.burst, now};
}

namespace {

// How many bytes of an address count: 4 for IPv4 (an IPv4-mapped IPv6 address too, its last
// four put first), 16 for IPv6, 0 for anything else.
size_t addressBytesOf(std::string_view address, unsigned char (&bytes)[16]) {
  const std::string text(address);
  // inet_pton fills only the first 4 bytes for IPv4. An IPv4-mapped IPv6 address has its last four
  // bytes moved to the front, so it counts like the plain IPv4 address.
  if (::inet_pton(AF_INET, text.c_str(), bytes) == 1) return 4;
  if (::inet_pton(AF_INET6, text.c_str(), bytes) != 1) return 0;
  static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(bytes, kMapped, sizeof kMapped) != 0) return 16;
  std::memmove(bytes, bytes + 12, 4);
  return 4;
}

unsigned ipv6Group(const unsigned char* bytes, int n) {
  // Group n is the big-endian 16-bit value at bytes 2n and 2n+1.
  return (bytes[2 * n] << 8) | bytes[2 * n + 1];
}

}  // namespace

std::string RateBound::networkOf(std::string_view address) {
  unsigned char bytes[16];
  char out[48];
  switch (addressBytesOf(address, bytes)) {
    case 4:
      std::snprintf(out, sizeof out, "%u.%u.%u.0/24", bytes[0], bytes[1], bytes[2]);
      return out;
    case 16:
      // %x drops leading zeros, so 2001:db8:0:5::1 gives "2001:db8:0:5::/64".
      std::snprintf(out, sizeof out, "%x:%x:%x:%x::/64", ipv6Group(bytes, 0), ipv6Group(bytes, 1),
                    ipv6Group(bytes, 2), ipv6Group(bytes, 3));
      return out;
    default:
      return std::string(address);
  }
}

std::vector<RateBound::WiderNetwork> RateBound::widerNetworksOf(std::string_view address) {
  unsigned char bytes[16];
  char out[48];
  switch (addressBytesOf(address, bytes)) {
    case 4:
      std::snprintf(out, sizeof out, "%u.%u.0.0/16", bytes[0], bytes[1]);
      return {{out, kShareOf16}};
    case 16: {
      std::vector<WiderNetwork> wider;
      std::snprintf(out, sizeof out, "%x:%x:%x:%x::/56", ipv6Group(bytes, 0), ipv6Group(bytes, 1),
                    ipv6Group(bytes, 2), ipv6Group(bytes, 3) & 0xFF00);
      wider.push_back({out, kShareOf56});
      std::snprintf(out, sizeof out, "%x:%x:%x::/48", ipv6Group(bytes, 0), ipv6Group(bytes, 1),
                    ipv6Group(bytes, 2));
      wider.push_back({out, kShareOf48});
      std::snprintf(out, sizeof out, "%x:%x:%x::/40", ipv6Group(bytes, 0), ipv6Group(bytes, 1),
                    ipv6Group(bytes, 2) & 0xFF00);
      wider.push_back({out, kShareOf40});
      return wider;
    }
    default:
      return {};
  }
}

void RateBound::refill(Allowance& a, const Rate& rate, Clock::time_point now) {
  // Time before a.at counts as none and a.at never moves back, so an earlier `now` adds nothing.
  // With burst 5, perHour 2 and 1 left, 1.5 hours later gives min(5, 1+3) = 4.
  const double hours = std::chrono::duration<double, std::ratio<3600>>(now - a.at).count();
  a.left = std::min(rate.burst, a.left + std::max(hours, 0.0) * rate.perHour);
  a.at = std::max(a.at, now);
}

double RateBound::secondsFor(const Allowance& a, const Rate& rate) {
  if (a.left >= 1) return 0;
  // This is the time for left to reach 1: 0.5 left at 2 an hour waits 900 seconds. A zero rate
  // never refills, so it reports an hour instead.
  return rate.perHour > 0 ? (1 - a.left) * 3600 / rate.perHour : 3600;
}

bool RateBound::makeRoom(Clock::time_point now) {
  // Networks gone quiet for a day first; when none is, those whose allowance is whole: such a
  // network asking again counts as new, which costs no more than its few reserved takes.
  for (bool quietOnly : {true, false}) {
    for (auto it = networks_.begin(); it != networks_.end();) {
      // The network is refilled first so that `whole` reflects now rather than its last take.
      refill(it->second.own, each_, now);
      const bool whole = it->second.own.left >= each_.burst;
      const bool quiet = now - it->second.lastTaken >= kRemembered;
      it = whole && (quiet || !quietOnly) ? networks_.erase(it) : std::next(it);
    }
    // Returns after the quiet pass if that freed enough, so active networks with whole allowances
    // are dropped only when needed.
    if (networks_.size() < kMostNetworks) return true;
  }
  return false;
}

RateBound::Rate RateBound::shareRate(double share) {
  // The share refills over kRemembered: 64 comes back at about 2.67 an hour, from empty to whole
  // in a day.
  return {share, share / std::chrono::duration<double, std::ratio<3600>>(kRemembered).count()};
}

bool RateBound::widerHaveShare(const std::vector<WiderNetwork>& widers, Clock::time_point now,
                               bool keeping) {
  // A wider network that is not kept yet would start whole, so it never refuses; it is counted
  // only to check that it fits.
  size_t unkept = 0;
  for (const WiderNetwork& w : widers) {
    auto it = wider_.find(w.network);
    if (it == wider_.end()) {
      ++unkept;
      continue;
    }
    refill(it->second.share, it->second.rate, now);
    if (it->second.share.left < 1) return false;
  }
  // Without `keeping`, as from secondsUntilNext, room is not checked and nothing is forgotten.
  if (!keeping || wider_.size() + unkept <= kMostNetworks) return true;
  // Only those whose share is whole are forgotten: one forgotten comes back as it was.  With no
  // room, the network takes from the common part, never past a share.
  for (auto it = wider_.begin(); it != wider_.end();) {
    refill(it->second.share, it->second.rate, now);
    it = it->second.share.left >= it->second.rate.burst ? wider_.erase(it) : std::next(it);
  }
  return wider_.size() + unkept <= kMostNetworks;
}

void RateBound::drawFromWider(const std::vector<WiderNetwork>& widers, Clock::time_point now) {
  for (const WiderNetwork& w : widers) {
    auto it = wider_.find(w.network);
    if (it == wider_.end()) {
      const Rate rate = shareRate(w.share);
      // A new wider network starts whole, so this first draw leaves share - 1.
      it = wider_.emplace(w.network, Wider{{rate.burst, now}, rate}).first;
    }
    it->second.share.left -= 1;
  }
}

bool RateBound::take(std::string_view address) {
  return take(address, Clock::now());
}

bool RateBound::take(std::string_view address, Clock::time_point now) {
  // Parsing and formatting touch no member, so they run before the lock.
  const std::string network = networkOf(address);
  const std::vector<WiderNetwork> widers = widerNetworksOf(address);
  std::lock_guard<std::mutex> lock(mutex_);
  refill(reserved_, reservedRate_, now);
  refill(common_, commonRate_, now);
  auto it = networks_.find(network);
  if (it != networks_.end()) {
    refill(it->second.own, each_, now);
    // Quiet for a day with its allowance whole again: as new.
    if (now - it->second.lastTaken >= kRemembered && it->second.own.left >= each_.burst) {
      networks_.erase(it);
      it = networks_.end();
    }
  }
  // Copied so a network seen for the first time is tested at a full allowance and stored only if
  // the request passes.
  const Allowance own = it != networks_.end() ? it->second.own : Allowance{each_.burst, now};
  // Short-circuits so widerHaveShare, which may forget wider networks, runs only for a network
  // that could use the kept part. If reserved_ is empty or a wider share is spent, the request
  // falls to common_.
  const bool few = (it == networks_.end() || it->second.taken < kReservedTakes) &&
                   reserved_.left >= 1 && widerHaveShare(widers, now, true);
  Allowance* pool = few ? &reserved_ : &common_;
  if (own.left < 1 || pool->left < 1) return false;
  if (it == networks_.end()) {
    // makeRoom runs only while `it` is end(), so its erasing invalidates no iterator held here.
    if (networks_.size() >= kMostNetworks && !makeRoom(now)) return false;
    it = networks_.emplace(network, Network{}).first;
  }
  // Drawn after every refusal check, so a refused request spends no wider share; widerHaveShare
  // with keeping already made room for new entries.
  if (few) drawFromWider(widers, now);
  Network& mine = it->second;
  mine.own = own;
  mine.own.left -= 1;
  mine.lastTaken = now;
  ++mine.taken;
  pool->left -= 1;
  return true;
}

int RateBound::secondsUntilNext(std::string_view address) {
  return secondsUntilNext(address, Clock::now());
}

int RateBound::secondsUntilNext(std::string_view address, Clock::time_point now) {
  const std::string network = networkOf(address);
  const std::vector<WiderNetwork> widers = widerNetworksOf(address);
  std::lock_guard<std::mutex> lock(mutex_);
  refill(reserved_, reservedRate_, now);
  refill(common_, commonRate_, now);
  // The kept wait can only shorten the common wait, and the network's own wait can only lengthen
  // it. For example, common 900, kept 0 and own 120 give 120.
  double seconds = secondsFor(common_, commonRate_);
  auto it = networks_.find(network);
  if ((it == networks_.end() || it->second.taken < kReservedTakes) &&
      widerHaveShare(widers, now, false))
    seconds = std::min(seconds, secondsFor(reserved_, reservedRate_));
  if (it != networks_.end()) {
    refill(it->second.own, each_, now);
    seconds = std::max(seconds, secondsFor(it->second.own, each_));
  }
  // Rounded up, so a wait of 0.2 or 0 seconds reports 1.
  return std::max(1, int(std::ceil(seconds)));
}

}  // namespace zept::server
