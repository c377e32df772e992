/*
 * Tests the view animation clock. Block animations and begin/commit animations apply their end
 * values at once. Their completion handlers or did-stop selectors fire only when MainLoop::advance
 * moves the virtual clock past delay plus duration. The tests also cover nested blocks, setters
 * called outside a block, delegates and selector targets released before the end, animations
 * switched off, and a completion that ends the process through the terminate hook.
 */
#include <gtest/gtest.h>

#include "UIKit/UIApplication.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"
#include "UIKitTestSupport.h"

namespace {

using UIViewAnimationTest = UIKitTest;

// Records each did-stop call's animation ID, with "(nil)" for an unnamed animation, so tests can
// compare which animations stopped and in what order.
class StopListener : public NSObject {
 public:
  void didStop(const Value& animationID) {
    stops.push_back(animationID.isNil() ? std::string("(nil)") : std::string(animationID.string()));
  }
  std::vector<std::string> stops;
};

TEST_F(UIViewAnimationTest, BlockAnimationSetsEndValuesAtOnceAndCompletesOnTheClock) {
  auto view = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
  std::vector<bool> finished;
  UIView::animateWithDuration(
      0.3, [&] { view->setAlpha(0); }, [&](bool f) { finished.push_back(f); });
  // The end value is set inside the call, before any time passes on the clock.
  EXPECT_EQ(view->alpha(), 0);
  // 0.29 s stays just short of the 0.3 s end; the next 0.02 s takes the clock to 0.31 s, past it.
  MainLoop::advance(0.29);
  EXPECT_TRUE(finished.empty());
  MainLoop::advance(0.02);
  EXPECT_EQ(finished, std::vector<bool>{true});

  // The delay comes first.
  finished.clear();
  UIView::animateWithDuration(
      0.2, 0.5, UIViewAnimationOptionCurveLinear, [&] { view->setAlpha(1); },
      [&](bool f) { finished.push_back(f); });
  ASSERT_EQ(UIView::runningAnimations().size(), 1u);
  UIViewAnimationRecord r = UIView::runningAnimations()[0];
  EXPECT_EQ(r.curve, UIViewAnimationCurve::Linear);
  // The 0.5 s delay plus the 0.2 s duration puts the end 0.7 s after commit.
  EXPECT_NEAR(r.endTime - r.commitTime, 0.7, 1e-6);
  MainLoop::advance(0.69);
  EXPECT_TRUE(finished.empty());
  MainLoop::advance(0.02);
  EXPECT_EQ(finished.size(), 1u);
  EXPECT_TRUE(UIView::runningAnimations().empty());
}

TEST_F(UIViewAnimationTest, NamedAnimationReportsItsNameToTheDidStopSelector) {
  auto listener = std::make_shared<StopListener>();
  auto splash = std::make_shared<UIView>(CGRectMake(0, 20, 320, 460));
  UIView::beginAnimations("rawReadAnimation");
  UIView::setAnimationDuration(0.85);
  UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
  UIView::setAnimationDelegate(listener);
  UIView::setAnimationDidStopSelector(
      selector(listener, &StopListener::didStop, "animationDidStop:finished:context:"));
  splash->setFrame(CGRectMake(-320, 20, 320, 460));
  UIView::commitAnimations();
  // The frame set inside the open block already holds its final value right after commit.
  EXPECT_EQ(splash->frame().origin.x, -320);

  auto running = UIView::runningAnimations();
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(running[0].animationID, "rawReadAnimation");
  EXPECT_DOUBLE_EQ(running[0].duration, 0.85);

  MainLoop::advance(0.84);
  EXPECT_TRUE(listener->stops.empty());
  MainLoop::advance(0.02);
  EXPECT_EQ(listener->stops, std::vector<std::string>{"rawReadAnimation"});

  // Unnamed, with the default duration of 0.2 s.
  UIView::beginAnimations();
  UIView::setAnimationDidStopSelector(selector(listener, &StopListener::didStop, "stop:"));
  UIView::commitAnimations();
  // 0.21 s passes the default 0.2 s duration.
  MainLoop::advance(0.21);
  EXPECT_EQ(listener->stops.back(), "(nil)");
}

TEST_F(UIViewAnimationTest, NestedBlocksEndSeparatelyAndSettersOutsideBlocksAreIgnored) {
  auto listener = std::make_shared<StopListener>();
  UIView::setAnimationDuration(5);  // no open block: ignored
  UIView::beginAnimations("outer");
  UIView::setAnimationDuration(1.0);
  UIView::setAnimationDidStopSelector(selector(listener, &StopListener::didStop, "s:"));
  UIView::beginAnimations("inner");
  UIView::setAnimationDuration(0.3);
  UIView::setAnimationDelay(0.1);
  UIView::setAnimationDidStopSelector(selector(listener, &StopListener::didStop, "s:"));
  UIView::commitAnimations();
  UIView::commitAnimations();
  UIView::commitAnimations();  // unbalanced: ignored
  // Inner ends at its 0.1 s delay plus 0.3 s, which is 0.4 s, so only it stops by 0.41 s. Outer
  // ends at 1.0 s, because the earlier 5 s was ignored, and needs another 0.6 s.
  MainLoop::advance(0.41);
  EXPECT_EQ(listener->stops, std::vector<std::string>{"inner"});
  MainLoop::advance(0.6);
  EXPECT_EQ(listener->stops, (std::vector<std::string>{"inner", "outer"}));
}

TEST_F(UIViewAnimationTest, AGoneDelegateIsNotCalled) {
  auto listener = std::make_shared<StopListener>();
  auto other = std::make_shared<StopListener>();
  UIView::beginAnimations("a");
  UIView::setAnimationDelegate(other);
  UIView::setAnimationDidStopSelector(selector(listener, &StopListener::didStop, "s:"));
  UIView::commitAnimations();
  // The delegate is released before the end, so no stop is reported even though the selector's
  // target still lives.
  other.reset();
  MainLoop::advance(1);
  EXPECT_TRUE(listener->stops.empty());

  // Nor a gone selector target.
  UIView::beginAnimations("b");
  UIView::setAnimationDidStopSelector(selector(listener, &StopListener::didStop, "s:"));
  UIView::commitAnimations();
  std::weak_ptr<StopListener> weak = listener;
  // The expired weak pointer shows the pending animation holds no strong reference to its selector
  // target.
  listener.reset();
  MainLoop::advance(1);
  EXPECT_TRUE(weak.expired());
}

TEST_F(UIViewAnimationTest, WithAnimationsOffBlocksEndOnTheNextPass) {
  UIView::setAnimationsEnabled(false);
  EXPECT_FALSE(UIView::areAnimationsEnabled());
  int completions = 0;
  UIView::animateWithDuration(
      10, [] {}, [&](bool) { ++completions; });
  EXPECT_EQ(completions, 0);  // never inside the call
  // A single pass of the loop delivers the deferred completion.
  MainLoop::pump();
  EXPECT_EQ(completions, 1);
  // Sets the global switch back on.
  UIView::setAnimationsEnabled(true);
}

TEST_F(UIViewAnimationTest, ShrinkingTheWindowThenEndingTheProcess) {
  std::vector<int> exits;
  // The hook records the exit status instead of ending the test process.
  UIApplication::setTerminateHook([&](int status) { exits.push_back(status); });
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->makeKeyAndVisible();

  UIView::animateWithDuration(
      1.0,
      [&] { window->setTransform(CGAffineTransformScale(CGAffineTransformIdentity, 0.01, 0.01)); },
      [](bool) { UIApplication::exitProcess(0); });
  // A scale of 0.01 on the 320-point width gives 3.2 points at once.
  EXPECT_NEAR(window->frame().size.width, 3.2, 1e-9);
  MainLoop::advance(0.99);
  EXPECT_TRUE(exits.empty());
  MainLoop::advance(0.02);
  EXPECT_EQ(exits, std::vector<int>{0});
  // Clears the hook, whose lambda refers to the local exits vector.
  UIApplication::setTerminateHook({});
}

}  // namespace
