/*
 * Drives the gesture recognisers with simulated touches on a full-screen view that logs its own
 * touches, and checks the order of recogniser actions and view callbacks in one shared log. Each
 * test builds a GestureStage, attaches recognisers made by logging() or given their own action,
 * and feeds touches through ScreenDriver or UIEventDriver. A "view.cancelled" line marks the
 * moment a recogniser takes the touch from the view. The expected logs pin down how failure
 * requirements, delegates, delaysTouchesBegan, buttons and removing or disabling a recogniser
 * mid-touch change that.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UIKit/UIButton.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UILongPressGestureRecognizer.h"
#include "UIKit/UIPanGestureRecognizer.h"
#include "UIKit/UIPinchGestureRecognizer.h"
#include "UIKit/UISwipeGestureRecognizer.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKitTestSupport.h"
#include "support/ui/ScreenDriver.h"

namespace {

using UIGestureRecognizerTest = UIKitTest;

// Maps each state to the word used in the log lines, so expected logs can be written as plain
// strings.
const char* recognizerStateName(UIGestureRecognizerState s) {
  switch (s) {
    case UIGestureRecognizerState::Possible:
      return "possible";
    case UIGestureRecognizerState::Began:
      return "began";
    case UIGestureRecognizerState::Changed:
      return "changed";
    case UIGestureRecognizerState::Ended:
      return "ended";
    case UIGestureRecognizerState::Cancelled:
      return "cancelled";
    case UIGestureRecognizerState::Failed:
      return "failed";
  }
  // Reached only for a value outside the six listed states.
  return "?";
}

// A recogniser whose action logs "<name>:<state>@<time since the test began>".
template <class R>
std::shared_ptr<R> logging(const std::string& name, std::shared_ptr<Log> log) {
  // The clock is read once, when the recogniser is made, so every logged time counts from that
  // moment; for example, a tap lifted 0.05 s after creation logs "@0.05".
  double t0 = MainLoop::now();
  // The lambda keeps its own copy of the log pointer, so the log stays alive as long as the
  // recogniser does, even after the stage is gone.
  return std::make_shared<R>(freeSelector(name + ":", [name, log, t0](const Value& v) {
    auto r = v.object<UIGestureRecognizer>();
    char when[32];
    // Two decimals keep the expected strings stable against tiny clock differences.
    std::snprintf(when, sizeof when, "@%.2f", MainLoop::now() - t0);
    log->push_back(name + ":" + recognizerStateName(r->state()) + when);
  }));
}

// Fields are built in declaration order, and the view needs the log, so log must stay declared
// before view.
struct GestureStage {
  std::shared_ptr<UIWindow> window = showWindow();
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<TouchLogView> view =
      std::make_shared<TouchLogView>("view", CGRectMake(0, 0, 320, 480), log);
  GestureStage() { window->addSubview(view); }
};

TEST_F(UIGestureRecognizerTest, ATapIsRecognisedAtLiftAndTakesTheTouchFromTheView) {
  GestureStage s;
  auto tap = logging<UITapGestureRecognizer>("tap", s.log);
  s.view->addGestureRecognizer(tap);
  EXPECT_EQ(tap->view(), s.view);
  ScreenDriver::tap(CGPointMake(100, 100));
  // The recogniser ends the gesture at the lift and only then is the view's touch cancelled, so
  // "view.cancelled" follows the action.
  EXPECT_EQ(*s.log, (Log{"view.began", "tap:ended@0.05", "view.cancelled"}));
  EXPECT_EQ(tap->state(), UIGestureRecognizerState::Possible);  // reset for the next one
  EXPECT_EQ(tap->locationInView(s.view), CGPointMake(100, 100));

  s.log->clear();
  tap->setCancelsTouchesInView(false);
  ScreenDriver::wait(1);
  ScreenDriver::tap(CGPointMake(100, 100));
  // After the first tap at 0.05 and a 1 s wait, the clock reads 1.05; the second tap lifts 0.05 s
  // later, at 1.10. With cancelsTouchesInView off the view ends its touch normally.
  EXPECT_EQ(*s.log, (Log{"view.began", "tap:ended@1.10", "view.ended"}));

  s.log->clear();
  // Thirty points of movement is beyond what a tap allows, so the recogniser fails quietly and the
  // view sees every move and a normal end.
  ScreenDriver::drag(CGPointMake(100, 100), CGPointMake(100, 130));  // moved too far
  EXPECT_EQ(*s.log, (Log{"view.began", "view.moved", "view.moved", "view.moved", "view.moved",
                         "view.moved", "view.moved", "view.moved", "view.moved", "view.moved",
                         "view.moved", "view.moved", "view.moved", "view.moved", "view.moved",
                         "view.moved", "view.moved", "view.moved", "view.moved", "view.ended"}));
}

TEST_F(UIGestureRecognizerTest, ASingleTapWaitsForTheDoubleTapToFail) {
  GestureStage s;
  auto single = logging<UITapGestureRecognizer>("single", s.log);
  auto twice = logging<UITapGestureRecognizer>("double", s.log);
  twice->setNumberOfTapsRequired(2);
  // The single tap may not end until the double tap has failed, so a lone tap is held back.
  single->requireGestureRecognizerToFail(twice);
  s.view->addGestureRecognizer(single);
  s.view->addGestureRecognizer(twice);

  ScreenDriver::tap(CGPointMake(100, 100));
  EXPECT_EQ(*s.log, Log{"view.began"});  // the end waits with the undecided double tap
  ScreenDriver::wait(0.5);
  // The double tap gives up 0.35 s after the lift; the single tap then takes the touch.
  EXPECT_EQ(*s.log, (Log{"view.began", "single:ended@0.40", "view.cancelled"}));

  // Two taps: the double tap takes both touches, the single tap fails.
  s.log->clear();
  // 0.05 for the first tap, plus the 0.5 s wait, plus this 1 s wait gives 1.55.
  ScreenDriver::wait(1);  // at 1.55
  ScreenDriver::tap(CGPointMake(100, 100), 2);
  ScreenDriver::wait(1);
  // Both touch-downs reach the view, and only the double tap's success cancels the second one; the
  // single tap, still waiting on it, fails.
  EXPECT_EQ(*s.log, (Log{"view.began", "view.began", "double:ended@1.75", "view.cancelled"}));
}

TEST_F(UIGestureRecognizerTest, ALongPressBeginsOnceWhenItsTimeIsUpAndStopsTheTap) {
  GestureStage s;
  auto press = logging<UILongPressGestureRecognizer>("press", s.log);
  auto tap = logging<UITapGestureRecognizer>("tap", s.log);
  s.view->addGestureRecognizer(press);
  s.view->addGestureRecognizer(tap);
  UIEventDriver::touchDown({100, 100});
  // Just under the press's time: nothing but the touch-down is logged yet.
  ScreenDriver::wait(0.49);
  EXPECT_EQ(*s.log, Log{"view.began"});
  // Crossing 0.50 s makes the press begin, which cancels the view's touch; the later move and lift
  // at 0.51 only report changed and ended, and the tap gets nothing.
  ScreenDriver::wait(0.02);
  UIEventDriver::touchMove({100, 150});
  UIEventDriver::touchUp({100, 150});
  EXPECT_EQ(*s.log, (Log{"view.began", "press:began@0.50", "view.cancelled", "press:changed@0.51",
                         "press:ended@0.51"}));
  // Lifting early, or moving away first, is no long press.
  s.log->clear();
  // A 0.3 s hold lifts before the press's time, and the drag moves away, so neither may log any
  // "press:" line.
  ScreenDriver::longPress(CGPointMake(100, 100), 0.3);
  ScreenDriver::wait(1);
  ScreenDriver::drag(CGPointMake(100, 100), CGPointMake(100, 200), 1.0);
  for (const auto& line : *s.log) EXPECT_EQ(line.find("press:"), std::string::npos) << line;
}

TEST_F(UIGestureRecognizerTest, SwipesAreRecognisedInTheirDirectionsOnly) {
  struct Case {
    UISwipeGestureRecognizerDirection allowed;
    UISwipeGestureRecognizerDirection swiped;
    CGFloat distance;
    double duration;
    bool recognised;
  };
  // Each case sets which directions are allowed, the swipe actually made, and its length and time;
  // the last two cases are in the right direction but fail on distance or duration.
  const std::vector<Case> cases = {
      {UISwipeGestureRecognizerDirectionRight, UISwipeGestureRecognizerDirectionRight, 100, 0.15,
       true},
      {UISwipeGestureRecognizerDirectionRight, UISwipeGestureRecognizerDirectionLeft, 100, 0.15,
       false},
      {UISwipeGestureRecognizerDirectionLeft | UISwipeGestureRecognizerDirectionRight,
       UISwipeGestureRecognizerDirectionLeft, 100, 0.15, true},
      {UISwipeGestureRecognizerDirectionUp, UISwipeGestureRecognizerDirectionUp, 100, 0.15, true},
      {UISwipeGestureRecognizerDirectionDown, UISwipeGestureRecognizerDirectionUp, 100, 0.15,
       false},
      {UISwipeGestureRecognizerDirectionRight, UISwipeGestureRecognizerDirectionRight, 30, 0.15,
       false},  // too short
      {UISwipeGestureRecognizerDirectionRight, UISwipeGestureRecognizerDirectionRight, 100, 1.5,
       false},  // too slow
  };
  for (const auto& c : cases) {
    // Each case starts from a reset application and a fresh stage, so a recogniser or log left
    // from the previous case cannot affect it.
    UIApplicationDriver::reset();
    GestureStage s;
    auto swipe = logging<UISwipeGestureRecognizer>("swipe", s.log);
    swipe->setDirection(c.allowed);
    s.view->addGestureRecognizer(swipe);
    ScreenDriver::swipe(CGPointMake(160, 240), c.swiped, c.distance, c.duration);
    // Recognised means exactly one "swipe:ended" line; two would count as a failure too.
    bool seen = std::count_if(s.log->begin(), s.log->end(),
                              [](const auto& l) { return l.rfind("swipe:ended", 0) == 0; }) == 1;
    EXPECT_EQ(seen, c.recognised) << c.allowed << " " << c.swiped << " " << c.distance;
  }
}

TEST_F(UIGestureRecognizerTest, APanReportsItsTranslationAndVelocity) {
  GestureStage s;
  std::vector<std::tuple<UIGestureRecognizerState, CGPoint, CGPoint>> seen;
  auto pan = std::make_shared<UIPanGestureRecognizer>(freeSelector("pan:", [&](const Value& v) {
    auto p = v.object<UIPanGestureRecognizer>();
    seen.push_back({p->state(), p->translationInView(s.view), p->velocityInView(s.view)});
  }));
  s.view->addGestureRecognizer(pan);
  // 300 points up in 0.5 s is the 600 points a second checked below.
  ScreenDriver::drag(CGPointMake(100, 300), CGPointMake(100, 0), 0.5);  // 600 points a second
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(std::get<0>(seen.front()), UIGestureRecognizerState::Began);
  // The pan fires first only after the finger has travelled, so its first translation is already
  // 20 points, not zero.
  EXPECT_EQ(std::get<1>(seen.front()), CGPointMake(0, -20));  // two frames of 10 points
  auto [state, translation, velocity] = seen.back();
  EXPECT_EQ(state, UIGestureRecognizerState::Ended);
  EXPECT_EQ(translation, CGPointMake(0, -300));
  // Velocity is measured, so it is compared within one point a second; x never moves and must be
  // almost exactly zero.
  EXPECT_NEAR(velocity.y, -600, 1);
  EXPECT_NEAR(velocity.x, 0, 1e-9);
  // A finger that rests before lifting leaves no speed.
  seen.clear();
  UIEventDriver::touchDown({100, 300});
  // Ten frames of 5 points each: the finger ends 50 points up, at y = 250.
  for (int i = 1; i <= 10; ++i) {
    ScreenDriver::wait(ScreenDriver::kFrame);
    UIEventDriver::touchMove({100, 300 - 5.0 * i});
  }
  // Resting 0.2 s before the lift, so the velocity reported at the end is zero while the
  // translation stays -50.
  ScreenDriver::wait(0.2);
  UIEventDriver::touchUp({100, 250});
  EXPECT_EQ(std::get<1>(seen.back()), CGPointMake(0, -50));
  EXPECT_EQ(std::get<2>(seen.back()), CGPointZero);
}

// Each answer comes from a field the test can set; an unset function means yes, and simultaneous
// recognition is off until switched on.
class Delegate : public UIGestureRecognizerDelegate {
 public:
  std::function<bool(const std::shared_ptr<UIGestureRecognizer>&)> shouldBegin;
  std::function<bool(const std::shared_ptr<UITouch>&)> shouldReceive;
  bool simultaneous = false;
  bool gestureRecognizerShouldBegin(const std::shared_ptr<UIGestureRecognizer>& r) override {
    // An empty std::function is false, so the recogniser is allowed to begin.
    return shouldBegin ? shouldBegin(r) : true;
  }
  bool gestureRecognizerShouldReceiveTouch(const std::shared_ptr<UIGestureRecognizer>&,
                                           const std::shared_ptr<UITouch>& t) override {
    return shouldReceive ? shouldReceive(t) : true;
  }
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      const std::shared_ptr<UIGestureRecognizer>&,
      const std::shared_ptr<UIGestureRecognizer>&) override {
    return simultaneous;
  }
};

TEST_F(UIGestureRecognizerTest, TheDelegateDecidesWhatBeginsAndWhatIsSeen) {
  GestureStage s;
  auto delegate = std::make_shared<Delegate>();
  // The channel screen's rule: a pan begins only when it goes more across than down.
  delegate->shouldBegin = [](const std::shared_ptr<UIGestureRecognizer>& r) {
    // The cast holds only because this delegate is given to a pan recogniser alone.
    auto pan = std::static_pointer_cast<UIPanGestureRecognizer>(r);
    CGPoint t = pan->translationInView(pan->view());
    return std::fabs(t.x) > std::fabs(t.y);
  };
  auto pan = logging<UIPanGestureRecognizer>("pan", s.log);
  pan->setDelegate(delegate);
  s.view->addGestureRecognizer(pan);
  // 10 across and 100 down: the rule says no, so the pan never begins and the view keeps its touch
  // to the end.
  ScreenDriver::drag(CGPointMake(100, 100), CGPointMake(110, 200));
  EXPECT_EQ(std::count(s.log->begin(), s.log->end(), "view.cancelled"), 0);
  EXPECT_EQ(s.log->back(), "view.ended");
  s.log->clear();
  // 100 across and 10 down: the pan begins as the third entry, after the view's began and one
  // move, and the view's touch is cancelled right after.
  ScreenDriver::drag(CGPointMake(100, 100), CGPointMake(200, 110));
  EXPECT_EQ((*s.log)[0], "view.began");
  EXPECT_EQ((*s.log)[2].substr(0, 10), "pan:began@");
  EXPECT_EQ((*s.log)[3], "view.cancelled");
  EXPECT_EQ(s.log->back().substr(0, 10), "pan:ended@");
  // A touch the delegate turns away never reaches the recogniser.
  s.log->clear();
  // Turning every touch away leaves the pan blind: no "pan:" line, and the view ends normally.
  delegate->shouldReceive = [](const std::shared_ptr<UITouch>&) { return false; };
  ScreenDriver::drag(CGPointMake(100, 100), CGPointMake(200, 110));
  EXPECT_EQ(s.log->back(), "view.ended");
  EXPECT_EQ(std::count_if(s.log->begin(), s.log->end(),
                          [](const auto& l) { return l.rfind("pan:", 0) == 0; }),
            0);
}

TEST_F(UIGestureRecognizerTest, RecognisersOfOneTouchExcludeEachOtherUnlessAllowed) {
  GestureStage s;
  auto pan = logging<UIPanGestureRecognizer>("pan", s.log);
  auto swipe = logging<UISwipeGestureRecognizer>("swipe", s.log);
  // The swipe is added before the pan, yet the pan still wins, so adding order does not decide who
  // gets the touch.
  s.view->addGestureRecognizer(swipe);
  s.view->addGestureRecognizer(pan);
  ScreenDriver::swipe(CGPointMake(100, 100), UISwipeGestureRecognizerDirectionRight);
  // The pan begins first (10 points) and the swipe, sharing the touch, fails.
  EXPECT_EQ(std::count_if(s.log->begin(), s.log->end(),
                          [](const auto& l) { return l.rfind("swipe:", 0) == 0; }),
            0);
  s.log->clear();
  auto delegate = std::make_shared<Delegate>();
  // Allowing simultaneous recognition on the swipe lets both end: one "swipe:ended", and the pan's
  // end is logged last.
  delegate->simultaneous = true;
  swipe->setDelegate(delegate);
  ScreenDriver::wait(1);
  ScreenDriver::swipe(CGPointMake(100, 100), UISwipeGestureRecognizerDirectionRight);
  EXPECT_EQ(std::count_if(s.log->begin(), s.log->end(),
                          [](const auto& l) { return l.rfind("swipe:ended", 0) == 0; }),
            1);
  EXPECT_EQ(s.log->back().substr(0, 10), "pan:ended@");
}

TEST_F(UIGestureRecognizerTest, AButtonKeepsItsTapFromATapRecogniserAbove) {
  GestureStage s;
  auto tap = logging<UITapGestureRecognizer>("tap", s.log);
  s.view->addGestureRecognizer(tap);
  auto button = std::make_shared<UIButton>(CGRectMake(100, 100, 80, 40));
  s.view->addSubview(button);
  int pressed = 0;
  button->addTarget(freeSelector("pressed:", [&](const Value&) { ++pressed; }),
                    UIControlEventTouchUpInside);
  // The button inside the view gets the tap and the recogniser on its parent logs nothing, not
  // even the view's own touch lines.
  ScreenDriver::tap(button);
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(s.log->empty());
  ScreenDriver::tap(CGPointMake(10, 10));  // elsewhere the recogniser has it
  EXPECT_EQ(pressed, 1);
  // Away from the button the view's touch-down is entry 0 and the tap's end is entry 1.
  EXPECT_EQ(s.log->at(1).substr(0, 10), "tap:ended@");
  // A long press over the button still takes the touch from it.
  auto press = logging<UILongPressGestureRecognizer>("press", s.log);
  s.view->addGestureRecognizer(press);
  s.log->clear();
  // A long press, unlike the tap, beats the button: the button's action count stays at one.
  ScreenDriver::longPress(button, 1.0);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(s.log->at(0).substr(0, 12), "press:began@");
}

TEST_F(UIGestureRecognizerTest, DelayedTouchesReachTheViewOnlyWhenTheRecogniserFails) {
  GestureStage s;
  auto press = logging<UILongPressGestureRecognizer>("press", s.log);
  // With delaysTouchesBegan the view's touch-down is held until the press decides.
  press->setDelaysTouchesBegan(true);
  s.view->addGestureRecognizer(press);
  UIEventDriver::touchDown({100, 100});
  ScreenDriver::wait(0.1);
  EXPECT_TRUE(s.log->empty());
  // Lifting at 0.1 s makes the press fail, and only then are the held touch-down and the lift
  // delivered together.
  UIEventDriver::touchUp({100, 100});  // the press fails: the view gets both, late
  EXPECT_EQ(*s.log, (Log{"view.began", "view.ended"}));
  s.log->clear();
  // When the press succeeds, the held touch is never delivered, so the log has just the press's
  // two lines.
  ScreenDriver::longPress(CGPointMake(100, 100), 1.0);  // the press wins: the view sees nothing
  EXPECT_EQ(s.log->size(), 2u);
  EXPECT_EQ(s.log->at(0).substr(0, 12), "press:began@");
  EXPECT_EQ(s.log->at(1).substr(0, 12), "press:ended@");
}

TEST_F(UIGestureRecognizerTest, APinchScalesWithTheFingersSpread) {
  GestureStage s;
  std::vector<CGFloat> scales;
  UIGestureRecognizerState last = UIGestureRecognizerState::Possible;
  auto pinch =
      std::make_shared<UIPinchGestureRecognizer>(freeSelector("pinch:", [&](const Value& v) {
        auto p = v.object<UIPinchGestureRecognizer>();
        scales.push_back(p->scale());
        last = p->state();
      }));
  s.view->addGestureRecognizer(pinch);
  // Fingers spread from 100 to 200 points apart over 0.5 s, so the final scale is 200 / 100 = 2.
  ASSERT_TRUE(ScreenDriver::pinch(CGPointMake(160, 240), 100, 200, 0.5));
  ASSERT_FALSE(scales.empty());
  EXPECT_EQ(last, UIGestureRecognizerState::Ended);
  EXPECT_DOUBLE_EQ(scales.back(), 2.0);
  // The scale only grows during a spreading pinch; any dip would break the sorted order.
  EXPECT_TRUE(std::is_sorted(scales.begin(), scales.end()));
  // No finger may be left down to leak into the next test.
  EXPECT_EQ(UIEventDriver::fingersDown(), 0u);
}

TEST_F(UIGestureRecognizerTest, RemovingOrDisablingARecogniserMidGestureEndsIt) {
  GestureStage s;
  auto pan = logging<UIPanGestureRecognizer>("pan", s.log);
  s.view->addGestureRecognizer(pan);
  UIEventDriver::touchDown({100, 100});
  UIEventDriver::touchMove({100, 150});
  // Disabling after the pan has begun reports cancelled, and no later move revives it.
  pan->setEnabled(false);
  UIEventDriver::touchMove({100, 200});
  UIEventDriver::touchUp({100, 200});
  ASSERT_GE(s.log->size(), 2u);
  EXPECT_EQ(s.log->at(1).substr(0, 10), "pan:began@");
  EXPECT_EQ(s.log->back().substr(0, 14), "pan:cancelled@");
  s.log->clear();
  pan->setEnabled(true);
  UIEventDriver::touchDown({100, 100});
  // Removed while the finger is down: the view then sees the whole touch, and the recogniser is
  // detached from it.
  s.view->removeGestureRecognizer(pan);
  UIEventDriver::touchMove({100, 150});
  UIEventDriver::touchUp({100, 150});
  EXPECT_EQ(*s.log, (Log{"view.began", "view.moved", "view.ended"}));
  EXPECT_EQ(pan->view(), nullptr);
  EXPECT_TRUE(s.view->gestureRecognizers().empty());
}

TEST_F(UIGestureRecognizerTest, ATapThatTakesItselfOffItsViewInItsActionStillTakesTheTouch) {
  GestureStage s;
  std::shared_ptr<UITapGestureRecognizer> tap;
  // The action captures tap by reference, so the variable must exist before it is assigned the
  // recogniser.
  tap = std::make_shared<UITapGestureRecognizer>(freeSelector("tap:", [&](const Value&) {
    s.log->push_back("tap");
    s.view->removeGestureRecognizer(tap);
  }));
  s.view->addGestureRecognizer(tap);
  ScreenDriver::tap(CGPointMake(100, 100));
  // Removing itself inside its own action still cancels the view's touch, as with any recognised
  // tap.
  EXPECT_EQ(*s.log, (Log{"view.began", "tap", "view.cancelled"}));
  EXPECT_EQ(tap->view(), nullptr);
}

}  // namespace
