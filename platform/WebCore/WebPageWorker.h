// A thread of its own that makes pages for one owner (a web view): a page too costly to make
// within a frame on the main thread is made here, and the main thread goes on meanwhile.
//
// What callers rely on:
// - make() hands the page's recipe over and returns at once; the page is made on the worker
//   with the budget it is given (its `stop` flag set when the work is no longer wanted) and
//   handed to `done` on the main run loop.  Only the newest request counts: a newer make() or a
//   cancel() stops the page under way and drops what an older request made, even a page already
//   on its way to the main run loop.
// - The thread is the worker's own: made on the first request, joined when the worker ends.  The
//   end stops the page under way first (its budget is checked every step), so the owner waits
//   for no layout.  Nothing reaches `done` after the worker ended, and the thread hands nothing
//   to the run loop once it is joined.
//
// Main thread only (make, cancel, the end); `make` runs on the worker.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "WebCore/WebPage.h"

class WebPageWorker {
 public:
  using Make = std::function<std::shared_ptr<WebPage>(const WebPage::Budget& budget)>;
  using Done = std::function<void(std::shared_ptr<WebPage> page)>;

  WebPageWorker() = default;
  ~WebPageWorker();
  WebPageWorker(const WebPageWorker&) = delete;
  WebPageWorker& operator=(const WebPageWorker&) = delete;

  void make(Make make, Done done);
  void cancel();
  // Whether a page is being made or waits to be handed over.
  bool isBusy() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};
