// The process's state: what is recorded is let go at the next restart, once however often it was
// used, and is recorded again when used in the next start.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/LockedShared.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSThread.h"
#include "Foundation/ProcessState.h"
#include "Foundation/QueuedOnce.h"
#include "support/MainLoop.h"

namespace {

TEST(ProcessStateTest, AForgetterUsedOftenForgetsOncePerRestartAndAgainAfterIt) {
  static int forgotten;
  forgotten = 0;
  static ProcessState::Forgetter forgetter([] { ++forgotten; });
  for (int life = 1; life <= 3; ++life) {
    for (int use = 0; use < 1000; ++use) forgetter.arm();
    ProcessState::restart();
    EXPECT_EQ(forgotten, life);
  }
  ProcessState::restart();  // not used in this start: nothing to forget
  EXPECT_EQ(forgotten, 3);
}

TEST(ProcessStateTest, AForgetterArmedFromManyThreadsAtOnceForgetsOnce) {
  static int forgotten;
  forgotten = 0;
  static ProcessState::Forgetter forgetter([] { ++forgotten; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([] {
      for (int use = 0; use < 1000; ++use) forgetter.arm();
    });
  for (auto& t : threads) t.join();
  ProcessState::restart();
  EXPECT_EQ(forgotten, 1);
}

TEST(ProcessStateTest, ASlotIsEmptyAfterEveryRestart) {
  static ProcessState::Slot<std::shared_ptr<std::string>> slot;
  for (int life = 0; life < 3; ++life) {
    auto made = std::make_shared<std::string>("life " + std::to_string(life));
    std::weak_ptr<std::string> watch = made;
    *slot = std::move(made);
    ProcessState::restart();
    EXPECT_EQ(*slot, nullptr) << life;
    EXPECT_TRUE(watch.expired()) << life;
  }
}

struct Shared {
  int uses = 0;
};

// Each kind of state the platform's Foundation keeps, made again in each of several starts.
TEST(ProcessStateTest, TheFoundationsStateIsLetGoAtEveryRestartAndWorksAgain) {
  MainLoop::install();
  for (int life = 0; life < 3; ++life) {
    SCOPED_TRACE("life " + std::to_string(life));
    // A locked singleton.
    using One = LockedSingleton<Shared>;
    auto one = One::shared([] { One::alloc(); });
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->uses++, 0);
    EXPECT_EQ(One::alloc(), nullptr);
    std::weak_ptr<Shared> oneWatch = one;
    one.reset();

    // The main bundle.
    std::weak_ptr<NSBundle> bundle = NSBundle::mainBundle();
    EXPECT_FALSE(bundle.expired());

    // The default centre's observers.
    int heard = 0;
    auto observer = std::make_shared<int>(0);
    NSNotificationCenter::defaultCenter()->addObserver(
        observer, [&heard](const NSNotificationPtr&) { ++heard; }, "ProcessStateTestNote");
    NSNotificationCenter::defaultCenter()->postNotificationName("ProcessStateTestNote");
    EXPECT_EQ(heard, 1);

    // The main loop's delayed performs, and the targets they keep alive.
    auto target = std::make_shared<NSObject>();
    std::weak_ptr<NSObject> targetWatch = target;
    bool performed = false;
    performSelectorAfterDelay(
        Selector("note:", target, [&performed](const Value&) { performed = true; }), Value(), 1);
    target.reset();

    ProcessState::restart();
    EXPECT_TRUE(oneWatch.expired());
    EXPECT_TRUE(bundle.expired());
    NSNotificationCenter::defaultCenter()->postNotificationName("ProcessStateTestNote");
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(targetWatch.expired());
    MainLoop::advance(2);
    EXPECT_FALSE(performed);
  }
}

// A long-lived "queued" flag whose work a restart dropped unrun lets the next request queue
// again; while work waits, a request queues nothing more, and one made while it runs does.
TEST(ProcessStateTest, AQueuedFlagWhoseWorkARestartDroppedQueuesAgain) {
  MainLoop::install();
  static QueuedOnce queued;
  int runs = 0;
  auto request = [&] {
    if (auto work = queued.take([&] { ++runs; }))
      NSRunLoop::mainRunLoop()->performBlock(std::move(work));
  };
  request();
  request();
  EXPECT_TRUE(queued.isQueued());
  ProcessState::restart();
  EXPECT_FALSE(queued.isQueued());
  request();
  request();
  MainLoop::pump();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(queued.isQueued());

  QueuedOnce again;
  int rounds = 0;
  std::function<void()> more = [&] {
    if (++rounds < 3)
      if (auto work = again.take(more)) NSRunLoop::mainRunLoop()->performBlock(std::move(work));
  };
  NSRunLoop::mainRunLoop()->performBlock(again.take(more));
  EXPECT_TRUE(MainLoop::runUntil([&] { return rounds == 3; }, 2));
}

// A step of a restart that makes again what an earlier step let go, or queues work behind the
// queue an earlier step emptied, leaves nothing of it to the next start.
TEST(ProcessStateTest, WhatAStepOfARestartMakesAgainIsLetGoByTheSameRestart) {
  MainLoop::install();
  static ProcessState::Slot<std::shared_ptr<int>> made;
  static bool queueing = false;
  static ProcessState::Forgetter remakes([] {
    *made = std::make_shared<int>(1);
    if (queueing) NSRunLoop::mainRunLoop()->performBlock([] { ADD_FAILURE() << "ran"; });
  });
  // Recorded before the slot and the main loop's queue, so let go after them.
  remakes.arm();
  *made = std::make_shared<int>(0);
  NSRunLoop::mainRunLoop()->performBlock([] {});
  queueing = true;
  ProcessState::restart();
  queueing = false;
  EXPECT_EQ(*made, nullptr);
  MainLoop::pump();
}

// One that only touches its own state as it lets go is done in one round, and lets go again at
// the next restart.
TEST(ProcessStateTest, AForgetterTouchingItsOwnStateAsItForgetsForgetsOncePerRestart) {
  static int forgotten;
  forgotten = 0;
  static ProcessState::Forgetter self([] {
    ++forgotten;
    self.arm();
  });
  self.arm();
  ProcessState::restart();
  EXPECT_EQ(forgotten, 1);
  ProcessState::restart();
  EXPECT_EQ(forgotten, 2);
}

}  // namespace
