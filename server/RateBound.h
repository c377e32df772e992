// How many of one kind of request (a registration) the servers take from one remote address and
// from all of them together: each has an allowance of `burst` that comes back at `perHour`, so
// that a burst of them is taken at once and a flood no faster than the rate, however long it
// goes on.  A request past either allowance is refused, and takes nothing from the other.
//
// What callers rely on: take() says at once whether one more may come now; the allowances
// kept per address are few (an address whose allowance is whole again is forgotten), so
// requests from many addresses cost no more than a bound either.
// Thread rule: any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace zept::server {

class RateBound {
 public:
  struct Rate {
    double burst = 1;    // taken at once
    double perHour = 1;  // and then at this pace
  };
  using Clock = std::chrono::steady_clock;

  RateBound(Rate eachAddress, Rate allAddresses);

  // Whether one more may come from the address now; takes it from both allowances when it may.
  bool take(std::string_view address);
  // How long until one more may come from the address, in whole seconds (at least 1): for a
  // refusal's Retry-After.
  int secondsUntilNext(std::string_view address);

  // The most addresses whose allowance is kept while not whole; beyond them, an address not
  // kept yet is refused.
  static constexpr size_t kMostAddresses = 4096;

 private:
  struct Allowance {
    double left = 0;
    Clock::time_point at;
  };
  // The allowance refilled up to now (with mutex_ held).
  static void refill(Allowance& a, const Rate& rate, Clock::time_point now);
  static double secondsFor(const Allowance& a, const Rate& rate);
  // Forgets the addresses whose allowance is whole again (with mutex_ held).
  void forgetWholeAllowances(Clock::time_point now);

  const Rate each_, all_;
  std::mutex mutex_;
  std::map<std::string, Allowance, std::less<>> byAddress_;
  Allowance everyone_;
};

}  // namespace zept::server
