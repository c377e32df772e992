#include "Foundation/WorkInFlight.h"

#include <mutex>
#include <utility>

namespace WorkInFlight {

namespace {

struct Probes {
  std::mutex lock;
  std::vector<std::shared_ptr<const Probe>> all;
};

// Made once and never released: a probe may be asked from a thread that outlives main's end.
Probes& probes() {
  static Probes* made = new Probes;
  return *made;
}

}  // namespace

void addProbe(Probe probe) {
  auto held = std::make_shared<const Probe>(std::move(probe));
  std::lock_guard<std::mutex> lock(probes().lock);
  probes().all.push_back(std::move(held));
}

std::vector<Piece> list(bool describe) {
  std::vector<std::shared_ptr<const Probe>> asked;
  {
    std::lock_guard<std::mutex> lock(probes().lock);
    asked = probes().all;
  }
  // Asked outside the lock: a probe takes its own part's locks.
  std::vector<Piece> out;
  for (const auto& probe : asked) (*probe)(out, describe);
  return out;
}

}  // namespace WorkInFlight
