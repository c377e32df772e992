#include "server/RateBound.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zept::server {

RateBound::RateBound(Rate eachAddress, Rate allAddresses) : each_(eachAddress), all_(allAddresses) {
  everyone_ = {all_.burst, Clock::now()};
}

void RateBound::refill(Allowance& a, const Rate& rate, Clock::time_point now) {
  const double hours = std::chrono::duration<double, std::ratio<3600>>(now - a.at).count();
  a.left = std::min(rate.burst, a.left + std::max(hours, 0.0) * rate.perHour);
  a.at = now;
}

double RateBound::secondsFor(const Allowance& a, const Rate& rate) {
  if (a.left >= 1) return 0;
  return rate.perHour > 0 ? (1 - a.left) * 3600 / rate.perHour : 3600;
}

void RateBound::forgetWholeAllowances(Clock::time_point now) {
  for (auto it = byAddress_.begin(); it != byAddress_.end();) {
    refill(it->second, each_, now);
    it = it->second.left >= each_.burst ? byAddress_.erase(it) : std::next(it);
  }
}

bool RateBound::take(std::string_view address) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = Clock::now();
  refill(everyone_, all_, now);
  auto it = byAddress_.find(address);
  if (it == byAddress_.end()) {
    if (byAddress_.size() >= kMostAddresses) forgetWholeAllowances(now);
    if (byAddress_.size() >= kMostAddresses) return false;
    it = byAddress_.emplace(std::string(address), Allowance{each_.burst, now}).first;
  }
  Allowance& mine = it->second;
  refill(mine, each_, now);
  if (mine.left < 1 || everyone_.left < 1) return false;
  mine.left -= 1;
  everyone_.left -= 1;
  return true;
}

int RateBound::secondsUntilNext(std::string_view address) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = Clock::now();
  refill(everyone_, all_, now);
  double seconds = secondsFor(everyone_, all_);
  if (auto it = byAddress_.find(address); it != byAddress_.end()) {
    refill(it->second, each_, now);
    seconds = std::max(seconds, secondsFor(it->second, each_));
  }
  return std::max(1, int(std::ceil(seconds)));
}

}  // namespace zept::server
