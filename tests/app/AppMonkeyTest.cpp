// The app under a monkey: started on a fresh home against the local server, then driven for
// about a minute of real time by a seeded stream of random taps, drags, long presses, swipes,
// back presses and memory warnings anywhere on the screen, with virtual time passing between
// them and real time for the server's replies.  Nothing may throw or crash (on the sanitizer
// build, no sanitizer report either: it ends the process).  The seed is printed first, so that
// a crash that takes the process down still names it; ZEPT_MONKEY_SEED runs a seed again and
// ZEPT_MONKEY_SECONDS changes how long the monkey plays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include "AppTestSupport.h"
#include "Foundation/Clock.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UISwipeGestureRecognizer.h"
#include "support/ui/ScreenDriver.h"

using namespace apptest;

namespace {

unsigned seedToUse() {
  if (const char* given = std::getenv("ZEPT_MONKEY_SEED"))
    return unsigned(std::strtoul(given, nullptr, 10));
  return std::random_device()();
}

double secondsToPlay() {
  if (const char* given = std::getenv("ZEPT_MONKEY_SECONDS")) return std::strtod(given, nullptr);
  return 50;
}

}  // namespace

TEST_F(AppTest, AMonkeyPlayingWithTheAppForAMinuteNeverCrashesIt) {
  const unsigned seed = seedToUse();
  std::cerr << "monkey seed " << seed << " (ZEPT_MONKEY_SEED=" << seed << " plays it again)"
            << std::endl;
  SCOPED_TRACE("monkey seed " + std::to_string(seed));
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));

  std::mt19937 random(seed);
  const CGRect bounds = UIScreen::mainScreen()->bounds();
  auto anywhere = [&] {
    return CGPoint{std::uniform_real_distribution<CGFloat>(0, bounds.size.width)(random),
                   std::uniform_real_distribution<CGFloat>(0, bounds.size.height)(random)};
  };
  auto chance = [&](double from, double to) {
    return std::uniform_real_distribution<double>(from, to)(random);
  };
  const UISwipeGestureRecognizerDirection directions[] = {
      UISwipeGestureRecognizerDirectionRight, UISwipeGestureRecognizerDirectionLeft,
      UISwipeGestureRecognizerDirectionUp, UISwipeGestureRecognizerDirectionDown};

  const double until = steadySeconds() + secondsToPlay();
  int events = 0;
  std::string last;
  // The app may close itself (a menu's exit): the monkey stops there.
  for (; steadySeconds() < until && exits.empty() && events < 20000; ++events) {
    const int kind = std::uniform_int_distribution<int>(0, 99)(random);
    try {
      if (kind < 45) {
        last = "tap";
        ScreenDriver::tap(anywhere(), kind < 5 ? 2 : 1);
      } else if (kind < 60) {
        last = "drag";
        ScreenDriver::drag(anywhere(), anywhere(), chance(0.05, 0.8));
      } else if (kind < 70) {
        last = "long press";
        ScreenDriver::longPress(anywhere(), chance(0.5, 2));
      } else if (kind < 82) {
        last = "swipe";
        ScreenDriver::swipe(anywhere(),
                            directions[std::uniform_int_distribution<int>(0, 3)(random)],
                            chance(40, 300));
      } else if (kind < 95) {
        // The way back: a "返回" button where one shows, else where back buttons sit.
        last = "back";
        CGPoint at{24, 42}, shown;
        auto back = ScreenDriver::findText("返回");
        if (back && ScreenDriver::visiblePoint(back, shown)) at = shown;
        ScreenDriver::tap(at);
      } else {
        last = "memory warning";
        UIApplicationDriver::receiveMemoryWarning();
      }
      ScreenDriver::wait(chance(0, 1.5));
      // Real time for the servers' replies to arrive.
      MainLoop::runUntil([] { return false; }, 0.005);
    } catch (const std::exception& e) {
      FAIL() << "event " << events << " (" << last << ") threw: " << e.what();
    }
  }
  std::cerr << "monkey played " << events << " events" << std::endl;
  EXPECT_GT(events, 100);
  ASSERT_TRUE(app->window());
}
