#include "WebCore/WebPageWorker.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Foundation/NSRunLoop.h"

struct WebPageWorker::State {
  std::mutex mutex;
  std::condition_variable wake;
  Make pending;
  Done pendingDone;
  uint64_t generation = 0;  // of the newest request; what an older one made is dropped
  bool ending = false;
  bool busy = false;  // a request is waiting, being made, or on its way to the run loop
  std::shared_ptr<std::atomic<bool>> stopRunning;  // the flag of the page being made
  std::thread thread;

  void stopCurrent() {
    if (stopRunning) stopRunning->store(true);
  }
  void run(const std::shared_ptr<State>& self);
};

void WebPageWorker::State::run(const std::shared_ptr<State>& self) {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    wake.wait(lock, [&] { return ending || pending; });
    if (ending) return;
    Make job = std::move(pending);
    Done done = std::move(pendingDone);
    pending = nullptr;
    pendingDone = nullptr;
    uint64_t request = generation;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    stopRunning = stop;
    lock.unlock();
    WebPage::Budget budget;
    budget.stop = stop;
    std::shared_ptr<WebPage> page = job(budget);
    job = nullptr;
    lock.lock();
    stopRunning.reset();
    if (ending || request != generation) continue;
    // The run loop lives as long as the process; the block checks again on the main thread that
    // nothing newer came and the worker did not end.
    NSRunLoop::mainRunLoop()->performBlock(
        [self, request, page = std::move(page), done = std::move(done)]() mutable {
          {
            std::lock_guard<std::mutex> guard(self->mutex);
            if (self->ending || request != self->generation) return;
            self->busy = false;
          }
          done(std::move(page));
        });
  }
}

WebPageWorker::~WebPageWorker() {
  if (!state_) return;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->ending = true;
    state_->stopCurrent();
  }
  state_->wake.notify_all();
  if (state_->thread.joinable()) state_->thread.join();
}

void WebPageWorker::make(Make make, Done done) {
  if (!state_) state_ = std::make_shared<State>();
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->generation;
    state_->stopCurrent();
    state_->pending = std::move(make);
    state_->pendingDone = std::move(done);
    state_->busy = true;
  }
  if (!state_->thread.joinable())
    state_->thread = std::thread([state = state_] { state->run(state); });
  state_->wake.notify_all();
}

void WebPageWorker::cancel() {
  if (!state_) return;
  std::lock_guard<std::mutex> lock(state_->mutex);
  ++state_->generation;
  state_->stopCurrent();
  state_->pending = nullptr;
  state_->pendingDone = nullptr;
  state_->busy = false;
}

bool WebPageWorker::isBusy() const {
  if (!state_) return false;
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->busy;
}
