// Every route of both servers, read from their route tables, asked with the largest input its
// bounds allow in a world of 2,000 readers' posts and in one of 20,000: a route whose work or
// memory grows with what the store holds, rather than with the page it answers, costs up to ten
// times more in the larger world and fails.  A route added to either table is asked without being
// named here.
//
// Cost is the process's CPU time for the request (client and server threads; the median of nine
// runs, the worlds asked in turn), memory the bytes allocated while it is answered (this program
// counts every operator new), each larger-world figure against the smaller world's in the same
// run.
#include <gtest/gtest.h>
#include <httplib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "server/ContentServer.h"
#include "server/PlatformServer.h"
#include "server/RouteTable.h"
#include "support/PostedWorld.h"
#include "support/RouteAsking.h"

namespace {

std::atomic<uint64_t> allocated{0};

}  // namespace

// The allocation meter: every byte this program's operator new hands out.
void* operator new(std::size_t size) {
  allocated.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using testsupport::AskedRoute;
using testsupport::RouteWorld;

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Cost {
  double cpu = 0;               // seconds, the median of the runs
  uint64_t bytes = UINT64_MAX;  // allocated, the least of the runs
  size_t answered = 0;          // bytes of the answer
  int status = 0;
};

// The route asked in both worlds in turn, `runs` times each (after once each for what a first
// request sets up), so that both see the machine alike: the median of each world's CPU times
// (a rare reading far below the rest, or far above, moves it not) and the least of its bytes.
std::pair<Cost, Cost> costsOf(RouteWorld& small, RouteWorld& large, const AskedRoute& asked,
                              int runs) {
  Cost costs[2];
  std::vector<double> times[2];
  RouteWorld* worlds[2] = {&small, &large};
  for (RouteWorld* world : worlds) world->ask(asked);
  for (int i = 0; i < runs; ++i) {
    for (int w = 0; w < 2; ++w) {
      Cost& cost = costs[w];
      const uint64_t before = allocated.load();
      const double start = processCpuSeconds();
      const testsupport::Answer answer = worlds[w]->ask(asked);
      times[w].push_back(processCpuSeconds() - start);
      cost.bytes = std::min(cost.bytes, allocated.load() - before);
      cost.answered = answer.body.size();
      cost.status = answer.status;
    }
  }
  for (int w = 0; w < 2; ++w) {
    std::sort(times[w].begin(), times[w].end());
    costs[w].cpu = times[w][times[w].size() / 2];
  }
  return {costs[0], costs[1]};
}

class RouteTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    small = new RouteWorld(2000, "small");
    large = new RouteWorld(20000, "large");
  }
  static void TearDownTestSuite() {
    delete small;
    delete large;
  }
  static RouteWorld* small;
  static RouteWorld* large;
};

RouteWorld* RouteTableTest::small = nullptr;
RouteWorld* RouteTableTest::large = nullptr;

TEST_F(RouteTableTest, EveryRouteCostsWhatItAnswersHoweverLargeTheStore) {
  // Reads first, then writes, in the tables' order, each route at both sizes in turn.
  const std::vector<AskedRoute> routes = small->everyRoute();
  ASSERT_GT(routes.size(), 100u);
  std::set<std::string> walking;
  for (const AskedRoute& asked : routes) {
    SCOPED_TRACE(asked.what());
    if (!asked.entry.walksTheStore.empty()) {
      walking.insert(asked.entry.path);
      continue;
    }
    // The machine's other load sways a median now and then (a page of a few tenths of a
    // millisecond measured at one in one world): a route over its bound is asked again, twice
    // at most, and its best round stands.  A walk of the store is over it every time.
    auto beyond = [](const Cost& small, const Cost& large) { return large.cpu - 2 * small.cpu; };
    auto [inSmall, inLarge] = costsOf(*small, *large, asked, 9);
    for (int again = 0; again < 2 && beyond(inSmall, inLarge) >= 0.5e-3; ++again) {
      const auto [small2, large2] = costsOf(*small, *large, asked, 9);
      if (beyond(small2, large2) < beyond(inSmall, inLarge)) {
        inSmall = small2;
        inLarge = large2;
      }
    }
    std::printf("%-60s %8.3f ms %8.3f ms %5.2f %9llu B %9llu B answer %zu B\n",
                asked.what().c_str(), inSmall.cpu * 1e3, inLarge.cpu * 1e3,
                inLarge.cpu / inSmall.cpu, (unsigned long long)inSmall.bytes,
                (unsigned long long)inLarge.bytes, inLarge.answered);
    EXPECT_EQ(inSmall.status, inLarge.status);
    // Asked in turn, the two worlds' figures of a route that does not walk the store are within
    // a few tenths of each other; half a millisecond beside the ratio for a route that costs
    // a few tenths of one.  A walk that costs as much as the route's own page fails it; one
    // cheaper than that (a count of 18,000 statuses' ids without a copy: +0.5 ms beside a page
    // of 2 ms) passes, and shows in the benchmark's figures.
    EXPECT_LT(inLarge.cpu, 2 * inSmall.cpu + 0.5e-3);
    EXPECT_LT(inLarge.bytes, 3 * inSmall.bytes + 64 * 1024);
  }
  // The search alone reads the store by design (its table entry says why).
  EXPECT_EQ(std::set<std::string>{"/search/search.aspx"}, walking);
}

}  // namespace
