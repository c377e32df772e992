// The test clock stands while the engine's requests are on their way (tests/support/MainLoop.h,
// the probe the engine installs): a timer of the app never overtakes a reply, however long the
// server takes in real time, nor the requests the reply sends in turn, nor those waiting for
// their turn in a queue; under a ClockRunsOn it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSThread.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/HXNetworkQueue.h"
#include "support/MainLoop.h"
#include "support/TestHTTPServer.h"

namespace {

using testsupport::TestHTTPReply;
using testsupport::TestHTTPServer;

// A server whose replies take a third of a second of real time, far longer than the clock's
// steps take to run.
class TestClockHoldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    TestHTTPReply slow = TestHTTPReply::text("late");
    slow.delaySeconds = 0.3;
    server.on("/slow", slow);
    TestHTTPReply silent;
    silent.silent = true;
    server.on("/silent", silent);
  }
  void TearDown() override { server.releaseSilent(); }

  // A request started now, noting its answer (or failure) with its name; `then` runs after.
  std::shared_ptr<HXHTTPRequest> send(const std::string& path, const std::string& name,
                                      std::function<void()> then = {}) {
    auto request = HXHTTPRequest::requestWithURL(NSURL::URLWithString(server.url(path)));
    std::weak_ptr<HXHTTPRequest> weak = request;
    auto heard = [this, weak, name, then] {
      auto r = weak.lock();
      seen.push_back(name + (r && r->responseStatusCode() == 200 ? "" : " failed"));
      if (then) then();
    };
    request->setCompletionBlock(heard);
    request->setFailedBlock(heard);
    return request;
  }
  // What the app's timer due `after` seconds from now finds.
  void noteAt(double after) {
    performAfterDelay([this] { seen.push_back("timer"); }, after);
  }

  TestHTTPServer server;
  std::vector<std::string> seen;
};

TEST_F(TestClockHoldTest, AReplyAndWhatItSendsInTurnComeBeforeTheClockMoves) {
  std::shared_ptr<HXHTTPRequest> second;
  auto first = send("/slow", "first", [&] {
    second = send("/slow", "second");
    second->startAsynchronous();
  });
  first->startAsynchronous();
  noteAt(0.1);
  MainLoop::advance(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "timer"}));

  // A jump, what the loop sees after sleeping, waits for them as well.
  seen.clear();
  send("/slow", "third")->startAsynchronous();
  noteAt(60);
  MainLoop::jump(3600);
  EXPECT_EQ(seen, (std::vector<std::string>{"third", "timer"}));
}

TEST_F(TestClockHoldTest, RequestsWaitingForTheirTurnInAQueueHoldTheClockToo) {
  // Twice the shared queue's width.
  for (int i = 0; i < 8; ++i) send("/slow", "shared")->startAsynchronous();
  // A network queue of one at a time.
  auto queue = HXNetworkQueue::queue();
  queue->setMaxConcurrentOperationCount(1);
  for (int i = 0; i < 3; ++i) queue->addOperation(send("/slow", "queued"));
  queue->go();
  noteAt(0.1);
  MainLoop::advance(1);
  ASSERT_EQ(seen.size(), 12u);
  EXPECT_EQ(seen.back(), "timer");
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "shared"), 8);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "queued"), 3);
}

TEST_F(TestClockHoldTest, SettlingTakesTheRepliesInWithoutMovingTheClock) {
  const double before = MainLoop::now();
  send("/slow", "reply")->startAsynchronous();
  MainLoop::settle();
  EXPECT_EQ(seen, std::vector<std::string>{"reply"});
  EXPECT_EQ(MainLoop::now(), before);
}

// What a reader sees while a server keeps its answer: the app's timer, then the answer once the
// server lets it go; a cancelled request holds nothing.
TEST_F(TestClockHoldTest, UnderClockRunsOnTheAppsTimeGoesOnWhileTheServerKeepsItsAnswer) {
  send("/silent", "reply")->startAsynchronous();
  ASSERT_TRUE(server.waitForRequests(1));
  noteAt(0.1);
  {
    MainLoop::ClockRunsOn silentServer;
    MainLoop::advance(1);
  }
  EXPECT_EQ(seen, std::vector<std::string>{"timer"});
  server.releaseSilent();
  MainLoop::advance(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"timer", "reply failed"}));

  auto cancelled = send("/silent", "cancelled");
  cancelled->startAsynchronous();
  ASSERT_TRUE(server.waitForRequests(2));
  cancelled->clearDelegatesAndCancel();
  noteAt(0.1);
  MainLoop::advance(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"timer", "reply failed", "timer"}));
}

}  // namespace
