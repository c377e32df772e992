// A program that keeps the network thread busy and returns from main meanwhile: it queues many
// requests to the address at argv[1], waits until the first of them has finished, and returns 0.
// The test that runs it checks that the process then exits cleanly.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Foundation/NSRunLoop.h"
#include "Foundation/NSURL.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/HXHTTPRequestDelegate.h"

namespace {

class FirstDone : public NSObject, public HXHTTPRequestDelegate {
 public:
  bool done = false;
  void requestFinished(const std::shared_ptr<HXHTTPRequest>&) override { done = true; }
  void requestFailed(const std::shared_ptr<HXHTTPRequest>&) override { done = true; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <base url> <request count>\n", argv[0]);
    return 2;
  }
  std::string base = argv[1];
  int count = std::atoi(argv[2]);
  auto delegate = std::make_shared<FirstDone>();
  for (int i = 0; i < count; ++i) {
    auto request =
        HXHTTPRequest::requestWithURL(NSURL::URLWithString(base + "?n=" + std::to_string(i)));
    request->setDelegate(delegate);
    request->startAsynchronous();
  }
  auto loop = NSRunLoop::mainRunLoop();
  loop->addKeepAliveSource(NSDefaultRunLoopMode);
  while (!delegate->done) loop->runInMode(NSDefaultRunLoopMode, 0.05, true);
  // Most requests are still queued or running on the network thread.
  return 0;
}
