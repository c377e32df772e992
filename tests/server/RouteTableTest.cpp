// Every route of both servers, read from their route tables, asked with the largest input its
// bounds allow in a world of 1,000 readers' posts and in one of 10,000: a route whose work or
// memory grows with what the store holds, rather than with the page it answers, costs ten times
// more in the larger world and fails.  A route added to either table is asked without being
// named here.
//
// Cost is the process's CPU time for the request (client and server threads; the least of a few
// runs), memory the bytes allocated while it is answered (this program counts every operator
// new), each larger-world figure against the smaller world's in the same run.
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
  double cpu = 1e9;             // seconds, the least of the runs
  uint64_t bytes = UINT64_MAX;  // allocated, the least of the runs
  size_t answered = 0;          // bytes of the answer
  int status = 0;
};

Cost costOf(RouteWorld& world, const AskedRoute& asked, int runs) {
  Cost cost;
  world.ask(asked);  // once before, for what a first request sets up
  for (int i = 0; i < runs; ++i) {
    const uint64_t before = allocated.load();
    const double start = processCpuSeconds();
    const testsupport::Answer answer = world.ask(asked);
    cost.cpu = std::min(cost.cpu, processCpuSeconds() - start);
    cost.bytes = std::min(cost.bytes, allocated.load() - before);
    cost.answered = answer.body.size();
    cost.status = answer.status;
  }
  return cost;
}

class RouteTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    small = new RouteWorld(1000, "small");
    large = new RouteWorld(10000, "large");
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
    const Cost inSmall = costOf(*small, asked, 5), inLarge = costOf(*large, asked, 5);
    std::printf("%-60s %8.3f ms %8.3f ms %9llu B %9llu B answer %zu B\n", asked.what().c_str(),
                inSmall.cpu * 1e3, inLarge.cpu * 1e3, (unsigned long long)inSmall.bytes,
                (unsigned long long)inLarge.bytes, inLarge.answered);
    EXPECT_EQ(inSmall.status, inLarge.status);
    // A millisecond beside the ratio for the machine's other load: a walk of 10,000 statuses
    // costs several.
    EXPECT_LT(inLarge.cpu, 3 * inSmall.cpu + 1e-3);
    EXPECT_LT(inLarge.bytes, 3 * inSmall.bytes + 64 * 1024);
  }
  // The search alone reads the store by design (its table entry says why).
  EXPECT_EQ(std::set<std::string>{"/search/search.aspx"}, walking);
}

}  // namespace
