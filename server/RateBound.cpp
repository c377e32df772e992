#include "server/RateBound.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace zept::server {

RateBound::RateBound(Rate eachNetwork, Rate allNetworks)
    : each_(eachNetwork),
      reservedRate_{allNetworks.burst * kReservedShare, allNetworks.perHour * kReservedShare},
      commonRate_{allNetworks.burst - reservedRate_.burst,
                  allNetworks.perHour - reservedRate_.perHour} {
  const auto now = Clock::now();
  reserved_ = {reservedRate_.burst, now};
  common_ = {commonRate_.burst, now};
}

std::string RateBound::networkOf(std::string_view address) {
  const std::string text(address);
  unsigned char bytes[16];
  if (::inet_pton(AF_INET, text.c_str(), bytes) == 1) {
    char out[32];
    std::snprintf(out, sizeof out, "%u.%u.%u.0/24", bytes[0], bytes[1], bytes[2]);
    return out;
  }
  if (::inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
    static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(bytes, kMapped, sizeof kMapped) == 0) {
      char out[32];
      std::snprintf(out, sizeof out, "%u.%u.%u.0/24", bytes[12], bytes[13], bytes[14]);
      return out;
    }
    char out[48];
    std::snprintf(out, sizeof out, "%x:%x:%x:%x::/64", (bytes[0] << 8) | bytes[1],
                  (bytes[2] << 8) | bytes[3], (bytes[4] << 8) | bytes[5],
                  (bytes[6] << 8) | bytes[7]);
    return out;
  }
  return text;
}

void RateBound::refill(Allowance& a, const Rate& rate, Clock::time_point now) {
  const double hours = std::chrono::duration<double, std::ratio<3600>>(now - a.at).count();
  a.left = std::min(rate.burst, a.left + std::max(hours, 0.0) * rate.perHour);
  a.at = std::max(a.at, now);
}

double RateBound::secondsFor(const Allowance& a, const Rate& rate) {
  if (a.left >= 1) return 0;
  return rate.perHour > 0 ? (1 - a.left) * 3600 / rate.perHour : 3600;
}

bool RateBound::makeRoom(Clock::time_point now) {
  // Networks gone quiet for a day first; when none is, those whose allowance is whole: such a
  // network asking again counts as new, which costs no more than its few reserved takes.
  for (bool quietOnly : {true, false}) {
    for (auto it = networks_.begin(); it != networks_.end();) {
      refill(it->second.own, each_, now);
      const bool whole = it->second.own.left >= each_.burst;
      const bool quiet = now - it->second.lastTaken >= kRemembered;
      it = whole && (quiet || !quietOnly) ? networks_.erase(it) : std::next(it);
    }
    if (networks_.size() < kMostNetworks) return true;
  }
  return false;
}

bool RateBound::take(std::string_view address) {
  return take(address, Clock::now());
}

bool RateBound::take(std::string_view address, Clock::time_point now) {
  const std::string network = networkOf(address);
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
  const Allowance own = it != networks_.end() ? it->second.own : Allowance{each_.burst, now};
  const bool few = it == networks_.end() || it->second.taken < kReservedTakes;
  Allowance* pool = few && reserved_.left >= 1 ? &reserved_ : &common_;
  if (own.left < 1 || pool->left < 1) return false;
  if (it == networks_.end()) {
    if (networks_.size() >= kMostNetworks && !makeRoom(now)) return false;
    it = networks_.emplace(network, Network{}).first;
  }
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
  std::lock_guard<std::mutex> lock(mutex_);
  refill(reserved_, reservedRate_, now);
  refill(common_, commonRate_, now);
  double seconds = secondsFor(common_, commonRate_);
  auto it = networks_.find(network);
  if (it == networks_.end() || it->second.taken < kReservedTakes)
    seconds = std::min(seconds, secondsFor(reserved_, reservedRate_));
  if (it != networks_.end()) {
    refill(it->second.own, each_, now);
    seconds = std::max(seconds, secondsFor(it->second.own, each_));
  }
  return std::max(1, int(std::ceil(seconds)));
}

}  // namespace zept::server
