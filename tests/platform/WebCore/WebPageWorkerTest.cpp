// The thread a web view makes costly pages on: pages made there and handed over on the main
// thread, only the newest request counting, and the thread stopped and joined with its owner.
#include <gtest/gtest.h>

#include <thread>

#include "Foundation/NSThread.h"
#include "WebCore/WebPageWorker.h"
#include "support/MainLoop.h"

namespace {

// A page that takes the worker a long while: tens of thousands of paragraphs.
std::string longPage() {
  std::string html;
  for (int i = 0; i < 30000; ++i) html += "<p>第" + std::to_string(i) + "段 <b>粗</b> 字</p>";
  return html;
}

// Waits for another thread without running the main loop, so that nothing is handed over
// meanwhile.
bool waitWithoutTheMainLoop(const std::function<bool()>& done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done())
    if (std::chrono::steady_clock::now() > end)
      return false;
    else
      std::this_thread::yield();
  return true;
}

struct Made {
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> stopped{false};
  std::thread::id thread;
};

WebPageWorker::Make making(std::string html, Made& made) {
  return [html = std::move(html), &made](const WebPage::Budget& budget) {
    made.thread = std::this_thread::get_id();
    made.started = true;
    WebPage::Environment environment;
    environment.budget = budget;
    auto page = std::make_shared<WebPage>(html, environment);
    if (!page->isTooLarge()) page->layout(320);
    made.stopped = page->outgrewBudget();
    made.finished = true;
    return page;
  };
}

TEST(WebPageWorkerTest, APageIsMadeOnTheWorkerAndHandedOverOnTheMainThread) {
  MainLoop::install();
  WebPageWorker worker;
  Made made;
  std::shared_ptr<WebPage> handed;
  bool onMain = false;
  worker.make(making("<title>页</title><p>一段</p>", made), [&](std::shared_ptr<WebPage> page) {
    onMain = NSThread::isMainThread();
    handed = std::move(page);
  });
  EXPECT_TRUE(worker.isBusy());
  ASSERT_TRUE(MainLoop::runUntil([&] { return handed != nullptr; }));
  EXPECT_TRUE(onMain);
  EXPECT_NE(made.thread, std::this_thread::get_id());
  EXPECT_EQ(handed->title(), "页");
  EXPECT_EQ(handed->text(), "一段");
  EXPECT_FALSE(worker.isBusy());
}

TEST(WebPageWorkerTest, OnlyTheNewestRequestCountsAndTheOneUnderWayIsStopped) {
  MainLoop::install();
  WebPageWorker worker;
  Made first, second;
  std::vector<std::string> handed;
  auto keep = [&](std::shared_ptr<WebPage> page) { handed.push_back(page->text()); };
  worker.make(making(longPage(), first), keep);
  ASSERT_TRUE(MainLoop::runUntil([&] { return first.started.load(); }));
  worker.make(making("<p>新的一页</p>", second), keep);
  ASSERT_TRUE(MainLoop::runUntil([&] { return !handed.empty(); }));
  EXPECT_EQ(handed, std::vector<std::string>{"新的一页"});
  EXPECT_TRUE(first.stopped);
  // What a request made is dropped when another comes after it, even on its way.
  Made third, fourth;
  worker.make(making("<p>三</p>", third), keep);
  ASSERT_TRUE(waitWithoutTheMainLoop([&] { return third.finished.load(); }));
  worker.make(making("<p>四</p>", fourth), keep);
  ASSERT_TRUE(MainLoop::runUntil([&] { return handed.size() == 2; }));
  EXPECT_EQ(handed.back(), "四");
  MainLoop::pump();
  EXPECT_EQ(handed.size(), 2u);
  // A cancelled request hands nothing over.
  Made fifth;
  worker.make(making("<p>五</p>", fifth), keep);
  worker.cancel();
  ASSERT_TRUE(MainLoop::runUntil([&] { return !worker.isBusy(); }));
  MainLoop::pump();
  EXPECT_EQ(handed.size(), 2u);
}

TEST(WebPageWorkerTest, ItsEndStopsThePageUnderWayJoinsTheThreadAndHandsNothingOver) {
  MainLoop::install();
  Made made;
  bool handed = false;
  {
    WebPageWorker worker;
    worker.make(making(longPage(), made), [&](std::shared_ptr<WebPage>) { handed = true; });
    ASSERT_TRUE(MainLoop::runUntil([&] { return made.started.load(); }));
  }
  // The end returned only once the thread was done with the page.
  EXPECT_TRUE(made.finished);
  EXPECT_TRUE(made.stopped);
  MainLoop::pump();
  EXPECT_FALSE(handed);
}

}  // namespace
