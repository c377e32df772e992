// The engine's hand-offs without the network: 1,000 concurrent operations through a queue four
// wide, each started on a queue worker, handed to a loop thread that finishes it, and reported
// to the main loop, as a request travels queue worker -> network thread -> main thread.  What
// this costs per operation is the floor under the engine's small-request time.
// Peer: none; the number is read against the engine's small-reply time in http_bench, of which
// it is the part that no network can explain.  After the timing every operation of the last
// round must have reported once, on the main thread, handed over by the loop thread: none
// lost, none twice, none that skipped a thread.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSOperation.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSThread.h"

namespace {

constexpr int kOperations = 1000;
constexpr int kHandOffWidth = 4;

std::shared_ptr<NSThread> loopThread() {
  static auto* thread = [] {
    auto* t = new std::shared_ptr<NSThread>(std::make_shared<NSThread>([] {
      auto loop = NSRunLoop::currentRunLoop();
      loop->addKeepAliveSource(NSDefaultRunLoopMode);
      for (;;) loop->runInMode(NSDefaultRunLoopMode, NSRunLoop::kDistantFuture, true);
    }));
    (*t)->start();
    return t;
  }();
  return *thread;
}

// An operation's report: the count of all reports it adds to, how often it came, and the
// threads it passed (read after the timing).  The main thread's block takes it alone, as the
// block took the count alone before there were reports: a larger capture would cost the
// block an allocation.
struct Report {
  int* finished = nullptr;
  int times = 0;
  pthread_t loop{};
  pthread_t main{};
};

class HandOff : public NSOperation {
 public:
  explicit HandOff(Report* report) : report_(report) {}
  bool isConcurrent() const override { return true; }
  void start() override {
    setExecuting(true);
    auto self = this->self<HandOff>();
    performOnThread(
        loopThread(),
        [self] {
          Report* report = self->report_;
          report->loop = pthread_self();
          performOnMainThread(
              [report] {
                ++*report->finished;
                ++report->times;
                report->main = pthread_self();
              },
              false);
          self->setExecuting(false);
          self->setFinished(true);
        },
        false);
  }

 private:
  Report* report_;
};

// Empty when every operation reported once, from the one loop thread onto this (the main)
// thread; else the first that did not.
std::string reportsDifference(const std::vector<Report>& reports) {
  for (size_t i = 0; i < reports.size(); ++i) {
    const Report& r = reports[i];
    const std::string operation = "operation " + std::to_string(i);
    if (r.times != 1) return operation + " reported " + std::to_string(r.times) + " times";
    if (!pthread_equal(r.main, pthread_self()))
      return operation + " reported on another thread than the main one";
    if (!pthread_equal(r.loop, reports.front().loop) || pthread_equal(r.loop, r.main))
      return operation + " was not handed over by the loop thread";
  }
  return {};
}

void BM_QueueLoopMainHandOff(benchmark::State& state) {
  auto queue = std::make_shared<NSOperationQueue>();
  queue->setMaxConcurrentOperationCount(kHandOffWidth);
  auto loop = NSRunLoop::mainRunLoop();
  auto keepAlive = loop->addKeepAliveSource(NSDefaultRunLoopMode);
  loopThread();
  // After the timing every operation must have reported once: none lost, none twice.
  int finished = 0;
  std::vector<Report> reports(kOperations);
  for (auto _ : state) {
    finished = 0;
    reports.assign(kOperations, Report{&finished});
    for (int i = 0; i < kOperations; ++i)
      queue->addOperation(std::make_shared<HandOff>(&reports[size_t(i)]));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (finished < kOperations && std::chrono::steady_clock::now() < deadline)
      loop->runInMode(NSDefaultRunLoopMode, 1.0, true);
    queue->waitUntilAllOperationsAreFinished();
    if (finished != kOperations) break;
  }
  // A report still on its way to the main loop arrives now.
  loop->runInMode(NSDefaultRunLoopMode, 0.05, false);
  keepAlive->invalidate();
  if (finished != kOperations)
    state.SkipWithError(("operations reported " + std::to_string(finished) + " times").c_str());
  else if (std::string d = reportsDifference(reports); !d.empty())
    state.SkipWithError(d.c_str());
  state.SetItemsProcessed(state.iterations() * kOperations);
}

}  // namespace

BENCHMARK(BM_QueueLoopMainHandOff)->Unit(benchmark::kMillisecond)->UseRealTime();
