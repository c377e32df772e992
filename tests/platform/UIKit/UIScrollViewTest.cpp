/*
 * Drives UIScrollView with simulated touches, pinches, status-bar taps and wheel events, and
 * checks the resulting offsets, zoom scales and delegate callback order. ScrollLog records
 * delegate calls as a Log, folding back-to-back did-scroll and did-zoom calls into one entry so
 * expected sequences stay short, while still counting every did-scroll. Scroller builds a shown
 * window holding a 320 by 480 scroll view wired to a fresh ScrollLog. Tests that loop over cases
 * call UIApplicationDriver::reset before each Scroller, so every pass starts from a fresh screen.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UIKit/UIButton.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UIPanGestureRecognizer.h"
#include "UIKit/UIPinchGestureRecognizer.h"
#include "UIKit/UIScrollView.h"
#include "UIKitTestSupport.h"
#include "support/ui/ScreenDriver.h"

namespace {

using UIScrollViewTest = UIKitTest;

// Logs the delegate calls, runs of did-scroll as one "scroll".
class ScrollLog : public UIScrollViewDelegate {
 public:
  // Counts every call, but adds "scroll" to the log only when the previous entry is something
  // else, so a run of frames between two other callbacks shows as a single entry.
  void scrollViewDidScroll(const std::shared_ptr<UIScrollView>&) override {
    ++scrolls;
    if (log.empty() || log.back() != "scroll") log.push_back("scroll");
  }
  void scrollViewWillBeginDragging(const std::shared_ptr<UIScrollView>&) override {
    log.push_back("willBeginDragging");
  }
  // Keeps the release velocity and the target the scroll view proposed before any change, then
  // writes retarget through the pointer when it is set, so the deceleration heads there instead.
  void scrollViewWillEndDraggingWithVelocityTargetContentOffset(
      const std::shared_ptr<UIScrollView>&, CGPoint v, CGPoint* target) override {
    log.push_back("willEndDragging");
    velocity = v;
    proposedTarget = *target;
    if (retarget) *target = *retarget;
  }
  // Checks that isDragging is already false when this callback arrives.
  void scrollViewDidEndDraggingWillDecelerate(const std::shared_ptr<UIScrollView>& sv,
                                              bool decelerate) override {
    log.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    EXPECT_FALSE(sv->isDragging());
  }
  void scrollViewWillBeginDecelerating(const std::shared_ptr<UIScrollView>&) override {
    log.push_back("willBeginDecelerating");
  }
  // The decelerating flag must likewise be cleared before the end callback.
  void scrollViewDidEndDecelerating(const std::shared_ptr<UIScrollView>& sv) override {
    log.push_back("didEndDecelerating");
    EXPECT_FALSE(sv->isDecelerating());
  }
  void scrollViewDidEndScrollingAnimation(const std::shared_ptr<UIScrollView>&) override {
    log.push_back("didEndScrollingAnimation");
  }
  // The scroll view asks for the view to scale and gets whatever the test stored in zoomed.
  std::shared_ptr<UIView> viewForZoomingInScrollView(
      const std::shared_ptr<UIScrollView>&) override {
    return zoomed;
  }
  void scrollViewWillBeginZoomingWithView(const std::shared_ptr<UIScrollView>&,
                                          const std::shared_ptr<UIView>&) override {
    log.push_back("willBeginZooming");
  }
  void scrollViewDidZoom(const std::shared_ptr<UIScrollView>&) override {
    if (log.empty() || log.back() != "zoom") log.push_back("zoom");
  }
  void scrollViewDidEndZoomingWithViewAtScale(const std::shared_ptr<UIScrollView>&,
                                              const std::shared_ptr<UIView>& v,
                                              CGFloat scale) override {
    log.push_back("didEndZooming");
    EXPECT_EQ(v, zoomed);
    endScale = scale;
  }
  // Always allows the move, so the status-bar test sees the scroll happen.
  bool scrollViewShouldScrollToTop(const std::shared_ptr<UIScrollView>&) override {
    log.push_back("shouldScrollToTop");
    return true;
  }
  void scrollViewDidScrollToTop(const std::shared_ptr<UIScrollView>&) override {
    log.push_back("didScrollToTop");
  }
  // Callback names in order, with did-scroll and did-zoom runs merged.
  Log log;
  // Unmerged did-scroll count, used to show an animation moved over many frames.
  int scrolls = 0;
  // Both hold the values from the last willEndDragging; proposedTarget is read before retarget
  // replaces it.
  CGPoint velocity, proposedTarget;
  std::optional<CGPoint> retarget;
  std::shared_ptr<UIView> zoomed;
  // Scale passed to the last didEndZooming.
  CGFloat endScale = 0;
};

// A 320 by 480 frame over 320 by 2000 of content gives vertical offsets from 0 to 2000 - 480 =
// 1520, which several tests rely on.
struct Scroller {
  std::shared_ptr<UIWindow> window = showWindow();
  std::shared_ptr<UIScrollView> scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
  std::shared_ptr<ScrollLog> delegate = std::make_shared<ScrollLog>();
  explicit Scroller(CGSize content = {320, 2000}) {
    scroll->setContentSize(content);
    scroll->setDelegate(delegate);
    window->addSubview(scroll);
  }
};

// The finger travels 300 points in 0.3 s, so the release offset is 300 and the velocity 300 / 300
// ms = 1 point per ms. The proposed target lies 1000 / 2.002, about 499.5 points, past the
// release. The seven entries are the five checked at release, one merged "scroll" for the whole
// deceleration, and "didEndDecelerating".
TEST_F(UIScrollViewTest, AFlickScrollsDeceleratesOnTheClockAndComesToRest) {
  Scroller s;
  ScreenDriver::drag(CGPointMake(160, 400), CGPointMake(160, 100), 0.3);
  CGFloat released = s.scroll->contentOffset().y;
  // The move before the drag began counts too: the content went as far as the finger.
  EXPECT_NEAR(released, 300, 1e-9);
  EXPECT_EQ(s.delegate->log, (Log{"willBeginDragging", "scroll", "willEndDragging",
                                  "didEndDragging(decelerate)", "willBeginDecelerating"}));
  EXPECT_NEAR(s.delegate->velocity.y, 1.0, 0.01);  // points per millisecond
  EXPECT_TRUE(s.scroll->isDecelerating());
  ScreenDriver::wait(1);
  CGFloat later = s.scroll->contentOffset().y;
  // After one more second the content has gone over 300 points further and is still moving.
  EXPECT_GT(later, released + 300);
  EXPECT_TRUE(s.scroll->isDecelerating());
  ScreenDriver::wait(3);
  EXPECT_FALSE(s.scroll->isDecelerating());
  CGFloat rest = s.scroll->contentOffset().y;
  // It stops about where the speed runs out, where it told the delegate it would.
  EXPECT_NEAR(rest, s.delegate->proposedTarget.y, 15);
  EXPECT_NEAR(s.delegate->proposedTarget.y, released + 1000 / 2.002, 1);
  EXPECT_EQ(s.delegate->log.back(), "didEndDecelerating");
  EXPECT_EQ(s.delegate->log.size(), 7u);
}

// Twenty frames of 10 points move the content exactly 200. The 0.3 s pause before lifting leaves
// no speed, so dragging ends without deceleration and the offset stays at exactly 200.
TEST_F(UIScrollViewTest, ADragThatRestsBeforeLettingGoDoesNotDecelerate) {
  Scroller s;
  UIEventDriver::touchDown({160, 400});
  for (int i = 1; i <= 20; ++i) {
    ScreenDriver::wait(ScreenDriver::kFrame);
    UIEventDriver::touchMove({160, 400 - 10.0 * i});
  }
  ScreenDriver::wait(0.3);
  UIEventDriver::touchUp({160, 200});
  EXPECT_EQ(s.delegate->log,
            (Log{"willBeginDragging", "scroll", "willEndDragging", "didEndDragging"}));
  EXPECT_EQ(s.scroll->contentOffset(), CGPointMake(0, 200));
  EXPECT_FALSE(s.scroll->isDecelerating());
}

// Touch delivery keeps the recognisers a finger engaged; the scroll view they served may be
// gone before the finger lifts (a screen closed under the finger).
TEST_F(UIScrollViewTest, AScrollViewLetGoUnderAFingerHearsNothingMoreOfIt) {
  // Runs once with a drag under way and once with the finger only held down, destroying the scroll
  // view while the finger is still down.
  for (bool dragging : {true, false}) {
    UIApplicationDriver::reset();
    Scroller s;
    UIEventDriver::touchDown({160, 400});
    if (dragging) {
      for (int i = 1; i <= 5; ++i) {
        ScreenDriver::wait(ScreenDriver::kFrame);
        UIEventDriver::touchMove({160, 400 - 10.0 * i});
      }
    }
    Log before = s.delegate->log;
    std::weak_ptr<UIScrollView> gone = s.scroll;
    s.scroll->removeFromSuperview();
    s.scroll.reset();
    // Proves nothing else keeps the scroll view alive, so later moves and the lift cannot reach a
    // live view.
    ASSERT_TRUE(gone.expired());
    for (int i = 1; i <= 5; ++i) {
      ScreenDriver::wait(ScreenDriver::kFrame);
      UIEventDriver::touchMove({160, 350 - 10.0 * i});
    }
    UIEventDriver::touchUp({160, 300});
    ScreenDriver::wait(1);
    // Scroller still owns the delegate after the view is gone, so any late callback would show up
    // in this log.
    EXPECT_EQ(s.delegate->log, before) << (dragging ? "dragging" : "held");
  }
}

// The finger moves 200 points down from the top. With bounces the content follows at half speed to
// -100; without it the offset stays at 0. On release the bouncing case springs back through a
// deceleration, and the other just ends dragging.
TEST_F(UIScrollViewTest, PastAnEdgeTheContentFollowsAtHalfSpeedAndSpringsBack) {
  for (bool bounces : {true, false}) {
    UIApplicationDriver::reset();
    Scroller s;
    s.scroll->setBounces(bounces);
    UIEventDriver::touchDown({160, 100});
    for (int i = 1; i <= 20; ++i) {
      ScreenDriver::wait(ScreenDriver::kFrame);
      UIEventDriver::touchMove({160, 100 + 10.0 * i});
    }
    EXPECT_EQ(s.scroll->contentOffset().y, bounces ? -100 : 0) << bounces;
    ScreenDriver::wait(0.3);
    UIEventDriver::touchUp({160, 300});
    EXPECT_EQ(s.delegate->log.back(), bounces ? "willBeginDecelerating" : "didEndDragging");
    ScreenDriver::wait(1);
    EXPECT_EQ(s.scroll->contentOffset().y, 0) << bounces;
    EXPECT_FALSE(s.scroll->isDecelerating());
  }
}

// Three 320-wide pages; each case drags leftwards from x = 250 and checks the proposed target and
// the final offset against a page boundary.
TEST_F(UIScrollViewTest, PagingSettlesOnTheNearestPageOrTheNextWhenFlicked) {
  struct Case {
    const char* what;
    CGFloat distance;  // leftwards
    double duration;
    bool rest;  // rests before lifting
    CGFloat page;
  };
  // The middle of a 320 page is 160: a 100-point drag returns to 0, while 200 and exactly 160 go
  // on to 320. An 80-point flick in 0.1 s carries enough speed to go on.
  const std::vector<Case> cases = {
      {"a short slow drag goes back", 100, 0.5, true, 0},
      {"past the middle goes on", 200, 0.5, true, 320},
      {"half a page, the way before the drag began included, goes on", 160, 0.5, true, 320},
      {"a short flick goes on", 80, 0.1, false, 320},
  };
  for (const auto& c : cases) {
    UIApplicationDriver::reset();
    Scroller s({320 * 3, 480});
    s.scroll->setPagingEnabled(true);
    if (c.rest) {
      // Spreads the distance evenly over as many frames as fit the duration, then pauses 0.2 s so
      // the release has no speed and distance alone picks the page.
      int frames = int(std::lround(c.duration / ScreenDriver::kFrame));
      UIEventDriver::touchDown({250, 240});
      for (int i = 1; i <= frames; ++i) {
        ScreenDriver::wait(ScreenDriver::kFrame);
        UIEventDriver::touchMove({250 - c.distance * i / frames, 240});
      }
      ScreenDriver::wait(0.2);
      UIEventDriver::touchUp({250 - c.distance, 240});
    } else {
      ScreenDriver::drag(CGPointMake(250, 240), CGPointMake(250 - c.distance, 240), c.duration);
    }
    EXPECT_EQ(s.delegate->proposedTarget.x, c.page) << c.what;
    ScreenDriver::wait(2);
    EXPECT_EQ(s.scroll->contentOffset().x, c.page) << c.what;
    EXPECT_EQ(s.delegate->log.back(), "didEndDecelerating") << c.what;
  }
}

// The delegate's 600 replaces the proposed target, and the deceleration ends there exactly.
TEST_F(UIScrollViewTest, TheDelegateMayMoveTheTargetOfADeceleration) {
  Scroller s;
  s.delegate->retarget = CGPointMake(0, 600);
  ScreenDriver::drag(CGPointMake(160, 400), CGPointMake(160, 200), 0.2);
  ScreenDriver::wait(3);
  EXPECT_EQ(s.scroll->contentOffset().y, 600);
}

TEST_F(UIScrollViewTest, AnAnimatedOffsetMovesFrameByFrameAndReportsItsEnd) {
  Scroller s;
  s.scroll->setContentOffset(CGPointMake(0, 300), true);
  // An animated set leaves the offset unchanged at first; it moves over the following frames and
  // arrives by 0.35 s.
  EXPECT_EQ(s.scroll->contentOffset().y, 0);
  ScreenDriver::wait(0.15);
  EXPECT_GT(s.scroll->contentOffset().y, 0);
  EXPECT_LT(s.scroll->contentOffset().y, 300);
  ScreenDriver::wait(0.2);
  EXPECT_EQ(s.scroll->contentOffset().y, 300);
  // Each animation frame called did-scroll, but the log merges them into one entry; the scrolls
  // count shows more than ten.
  EXPECT_EQ(s.delegate->log, (Log{"scroll", "didEndScrollingAnimation"}));
  EXPECT_GT(s.delegate->scrolls, 10);
  // Showing a rectangle scrolls the least, within the content.
  s.delegate->log.clear();
  // Showing y 900 to 1000 in a 480-high view puts the rectangle's bottom at the view's bottom:
  // 1000 - 480 = 520.
  s.scroll->scrollRectToVisible(CGRectMake(0, 900, 10, 100), false);
  EXPECT_EQ(s.scroll->contentOffset().y, 520);
  // This rectangle runs to 2090, past the 2000 of content, so the offset is clamped to the maximum
  // of 1520.
  s.scroll->scrollRectToVisible(CGRectMake(0, 1990, 10, 100), false);
  EXPECT_EQ(s.scroll->contentOffset().y, 1520);
  s.scroll->scrollRectToVisible(CGRectMake(0, 1600, 10, 100), false);
  EXPECT_EQ(s.scroll->contentOffset().y, 1520);  // already shows
  // The moves are not animated, so no didEndScrollingAnimation follows the merged "scroll".
  EXPECT_EQ(s.delegate->log, Log{"scroll"});
}

TEST_F(UIScrollViewTest, ButtonsInsideTakeTapsButADragScrollsInstead) {
  Scroller s;
  auto button = std::make_shared<UIButton>(CGRectMake(60, 200, 200, 80));
  s.scroll->addSubview(button);
  Log events;
  button->addTarget(freeSelector("up:", [&](const Value&) { events.push_back("up"); }),
                    UIControlEventTouchUpInside);
  button->addTarget(freeSelector("down:", [&](const Value&) { events.push_back("down"); }),
                    UIControlEventTouchDown);
  button->addTarget(freeSelector("cancel:", [&](const Value&) { events.push_back("cancel"); }),
                    UIControlEventTouchCancel);
  // A quick tap reaches the button when the finger lifts.
  UIEventDriver::touchDown({160, 240});
  // The button does not get touch-down at once, leaving time for a drag to claim the finger; a
  // quick tap delivers both events on lift.
  EXPECT_TRUE(events.empty());
  ScreenDriver::wait(0.05);
  UIEventDriver::touchUp({160, 240});
  EXPECT_EQ(events, (Log{"down", "up"}));
  // A drag that starts on it scrolls and never touches it.
  events.clear();
  ScreenDriver::wait(1);
  ScreenDriver::drag(CGPointMake(160, 240), CGPointMake(160, 100), 0.1);
  EXPECT_TRUE(events.empty());
  ScreenDriver::wait(5);
  // The drag covers 140 points and deceleration carries it further, so it passes 100.
  EXPECT_GT(s.scroll->contentOffset().y, 100);
  // A finger held on it long enough is the button's: dragging then does not scroll.
  s.scroll->setContentOffset(CGPointZero);
  UIEventDriver::touchDown({160, 240});
  // Holding still for 0.2 s gives the finger to the button, which reports down; after that the
  // scroll view ignores the finger's moves.
  ScreenDriver::wait(0.2);
  EXPECT_EQ(events, Log{"down"});
  for (int i = 1; i <= 10; ++i) {
    ScreenDriver::wait(ScreenDriver::kFrame);
    UIEventDriver::touchMove({160, 240 - 10.0 * i});
  }
  UIEventDriver::touchUp({160, 140});
  EXPECT_EQ(s.scroll->contentOffset().y, 0);
  EXPECT_EQ(events, (Log{"down", "up"}));  // lifted within reach of the button
}

// The drag leaves the view decelerating. The tap that follows stops it, and the content view logs
// nothing for that tap.
TEST_F(UIScrollViewTest, ATouchOnAMovingViewStopsItAndTouchesNothing) {
  Scroller s;
  auto log = std::make_shared<Log>();
  s.scroll->addSubview(std::make_shared<TouchLogView>("content", CGRectMake(0, 0, 320, 2000), log));
  ScreenDriver::drag(CGPointMake(160, 400), CGPointMake(160, 100), 0.2);
  // Drops the touches the content logged during the drag itself.
  log->clear();
  ScreenDriver::wait(0.2);
  ASSERT_TRUE(s.scroll->isDecelerating());
  ScreenDriver::tap(CGPointMake(160, 240));
  CGFloat stopped = s.scroll->contentOffset().y;
  ScreenDriver::wait(1);
  // A second later the offset is unchanged, so the tap ended the deceleration rather than pausing
  // it.
  EXPECT_EQ(s.scroll->contentOffset().y, stopped);
  EXPECT_TRUE(log->empty());
  ScreenDriver::tap(CGPointMake(160, 240));  // now it is still: the content gets the tap
  EXPECT_EQ(*log, (Log{"content.began", "content.ended"}));
}

TEST_F(UIScrollViewTest, ADragAlongAWayTheViewCannotScrollIsLeftToTheViewsAbove) {
  // A horizontal pager holding a vertical list on its first page.
  Scroller s({320 * 2, 480});
  s.scroll->setPagingEnabled(true);
  auto inner = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
  inner->setContentSize({320, 3000});
  s.scroll->addSubview(inner);
  // A vertical drag inside the list: the pager cannot scroll vertically, so the list takes the
  // move and the pager stays at x = 0.
  ScreenDriver::drag(CGPointMake(160, 400), CGPointMake(160, 200), 0.5);
  ScreenDriver::wait(3);
  EXPECT_GT(inner->contentOffset().y, 150);
  EXPECT_EQ(s.scroll->contentOffset().x, 0);
  // A 200-point sideways drag is more than half a 320 page. The list cannot scroll across, so the
  // pager goes to the second page at x = 320.
  ScreenDriver::drag(CGPointMake(250, 240), CGPointMake(50, 240), 0.3);
  ScreenDriver::wait(3);
  EXPECT_EQ(s.scroll->contentOffset().x, 320);
  // Nothing to scroll at all: no dragging.
  Scroller flat({320, 480});
  // Raising the window level puts this window above the first, so the next drags land on it.
  flat.window->setWindowLevel(UIWindowLevelAlert);
  ScreenDriver::drag(CGPointMake(160, 400), CGPointMake(160, 200), 0.3);
  // With content no larger than the bounds there is nothing to scroll, so no drag begins.
  // alwaysBounceVertical then makes the view draggable anyway.
  EXPECT_TRUE(flat.delegate->log.empty());
  flat.scroll->setAlwaysBounceVertical(true);
  ScreenDriver::drag(CGPointMake(160, 400), CGPointMake(160, 200), 0.3);
  EXPECT_EQ(flat.delegate->log.front(), "willBeginDragging");
}

TEST_F(UIScrollViewTest, TwoFingersZoomTheViewWithinItsLimits) {
  Scroller s({320, 480});
  auto picture = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
  s.scroll->addSubview(picture);
  s.delegate->zoomed = picture;
  s.scroll->setMinimumZoomScale(1);
  s.scroll->setMaximumZoomScale(2);
  ASSERT_TRUE(s.scroll->pinchGestureRecognizer());
  // The fingers spread from 100 to 300 apart, three times the spread, about the point 160, 240.
  ASSERT_TRUE(ScreenDriver::pinch(CGPointMake(160, 240), 100, 300, 0.3));
  // Three times the spread, held at two and a half beyond the limit of two.
  EXPECT_DOUBLE_EQ(s.scroll->zoomScale(), 2.5);
  EXPECT_TRUE(s.scroll->isZoomBouncing());
  // After release the scale springs back to the maximum of 2 within half a second.
  ScreenDriver::wait(0.5);
  EXPECT_DOUBLE_EQ(s.scroll->zoomScale(), 2);
  // Content size and the zoomed view's frame are both the 320 by 480 view scaled by two.
  EXPECT_EQ(s.scroll->contentSize(), CGSizeMake(640, 960));
  EXPECT_EQ(picture->frame(), CGRectMake(0, 0, 640, 960));
  // Zoomed about the fingers' middle: the middle stays in the middle.
  EXPECT_NEAR(s.scroll->contentOffset().x, 160, 1e-9);
  EXPECT_NEAR(s.scroll->contentOffset().y, 240, 1e-9);
  EXPECT_EQ(s.delegate->log.front(), "willBeginZooming");
  EXPECT_EQ(s.delegate->log.back(), "didEndZooming");
  EXPECT_DOUBLE_EQ(s.delegate->endScale, 2);
  // A scale below the minimum is clamped to 1, and the content returns to its unscaled size.
  s.scroll->setZoomScale(0.2);
  EXPECT_DOUBLE_EQ(s.scroll->zoomScale(), 1);
  EXPECT_EQ(s.scroll->contentSize(), CGSizeMake(320, 480));
}

TEST_F(UIScrollViewTest, AShrinkingInsetPullsAnOffsetAtRestBackButNotOneUnderAFinger) {
  Scroller s;
  // Held open above the content (a refresh strip in sight), then let go of.
  s.scroll->setContentInset(UIEdgeInsetsMake(60, 0, 0, 0));
  s.scroll->setContentOffset(CGPointMake(0, -60));
  s.delegate->log.clear();
  // Without the 60-point top inset, -60 is no longer a resting offset, so it is pulled to 0 with a
  // single did-scroll.
  s.scroll->setContentInset(UIEdgeInsets{});
  EXPECT_EQ(s.scroll->contentOffset().y, 0);
  EXPECT_EQ(s.delegate->log, (Log{"scroll"}));
  // Past the end: back to the last offset the content allows.
  s.scroll->setContentInset(UIEdgeInsetsMake(0, 0, 65, 0));
  // 2000 - 480 + 65 = 1585 is the farthest offset the bottom inset allows; removing the inset
  // pulls it back to 1520.
  s.scroll->setContentOffset(CGPointMake(0, 2000 - 480 + 65));
  s.scroll->setContentInset(UIEdgeInsets{});
  EXPECT_EQ(s.scroll->contentOffset().y, 2000 - 480);
  // An offset inside the content stays.
  s.scroll->setContentOffset(CGPointMake(0, 700));
  s.scroll->setContentInset(UIEdgeInsetsMake(60, 0, 0, 0));
  s.scroll->setContentInset(UIEdgeInsets{});
  EXPECT_EQ(s.scroll->contentOffset().y, 700);

  // Under a finger the offset is the finger's; the spring brings it back after the release.
  s.scroll->setContentOffset(CGPointMake(0, 0));
  UIEventDriver::touchDown({160, 100});
  for (int i = 1; i <= 10; ++i) {
    ScreenDriver::wait(ScreenDriver::kFrame);
    UIEventDriver::touchMove({160, 100 + 10.0 * i});
  }
  CGFloat pulled = s.scroll->contentOffset().y;
  ASSERT_LT(pulled, 0);
  // During the drag the inset change does not move the offset; only after the lift does the spring
  // bring it back to 0.
  s.scroll->setContentInset(UIEdgeInsetsMake(10, 0, 0, 0));
  s.scroll->setContentInset(UIEdgeInsets{});
  EXPECT_EQ(s.scroll->contentOffset().y, pulled);
  UIEventDriver::touchUp({160, 200});
  ScreenDriver::wait(1);
  EXPECT_EQ(s.scroll->contentOffset().y, 0);
}

TEST_F(UIScrollViewTest, ATapOnTheStatusBarScrollsTheOneScrollViewToTheTop) {
  Scroller s;
  // With a top inset of 44, the top of the content sits at offset -44, not 0.
  s.scroll->setContentInset(UIEdgeInsetsMake(44, 0, 0, 0));
  s.scroll->setContentOffset(CGPointMake(0, 900));
  s.delegate->log.clear();
  ASSERT_TRUE(ScreenDriver::tapStatusBar());
  ScreenDriver::wait(0.5);
  EXPECT_EQ(s.scroll->contentOffset().y, -44);
  EXPECT_EQ(s.delegate->log, (Log{"shouldScrollToTop", "scroll", "didScrollToTop"}));
  // With two candidates, neither moves.
  auto other = std::make_shared<UIScrollView>(CGRectMake(0, 0, 10, 10));
  s.window->addSubview(other);
  EXPECT_FALSE(UIScrollView::scrollToTopFromStatusBar());
  other->setScrollsToTop(false);
  EXPECT_TRUE(UIScrollView::scrollToTopFromStatusBar());
}

}  // namespace

// ---- the desktop's wheel

TEST_F(UIScrollViewTest, TheWheelDragsTheScrollViewUnderThePointerUntilItRests) {
  // Two wheel deltas of -40 move the offset 80 into the content. The wheel counts as a drag until
  // kWheelRest passes with no further wheel event.
  Scroller s;
  EXPECT_TRUE(UIEventDriver::scrollWheel({100, 100}, {0, -40}));
  EXPECT_TRUE(UIEventDriver::scrollWheel({100, 100}, {0, -40}));
  EXPECT_EQ(s.scroll->contentOffset(), CGPointMake(0, 80));
  EXPECT_TRUE(s.scroll->isDragging());
  EXPECT_EQ(s.delegate->log, (Log{"willBeginDragging", "scroll"}));

  // Resting ends the drag without speed: nothing decelerates.
  MainLoop::advance(UIScrollView::kWheelRest + 0.01);
  EXPECT_FALSE(s.scroll->isDragging());
  EXPECT_EQ(s.delegate->log,
            (Log{"willBeginDragging", "scroll", "willEndDragging", "didEndDragging"}));
  EXPECT_EQ(s.scroll->contentOffset(), CGPointMake(0, 80));
}

TEST_F(UIScrollViewTest, TheWheelPullsPastTheTopAtHalfSpeedAndTheContentSpringsBack) {
  Scroller s;
  // Up at the top: the content follows at half speed (a pull to refresh, say).
  UIEventDriver::scrollWheel({100, 100}, {0, 80});
  UIEventDriver::scrollWheel({100, 100}, {0, 80});
  EXPECT_EQ(s.scroll->contentOffset(), CGPointMake(0, -80));
  // Ending a wheel drag past the edge starts a deceleration that springs the content back to 0.
  MainLoop::advance(UIScrollView::kWheelRest + 0.01);
  EXPECT_EQ(s.delegate->log, (Log{"willBeginDragging", "scroll", "willEndDragging",
                                  "didEndDragging(decelerate)", "willBeginDecelerating"}));
  MainLoop::advance(2);
  EXPECT_EQ(s.scroll->contentOffset(), CGPointMake(0, 0));
  EXPECT_EQ(s.delegate->log.back(), "didEndDecelerating");
}

// A sideways pan of a view above the list (a screen slid aside) takes the finger from the list:
// once the finger is up the list is not held, and the wheel scrolls it again.
TEST_F(UIScrollViewTest, AFingerTakenByAPanAboveTheListLeavesTheListFreeForTheWheel) {
  // The pan recogniser sits on screen, which contains the list, so a mostly sideways drag goes to
  // the pan instead of the list.
  Scroller s;
  auto screen = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
  s.window->addSubview(screen);
  auto list = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
  list->setContentSize({320, 2000});
  screen->addSubview(list);
  int slides = 0;
  screen->addGestureRecognizer(std::make_shared<UIPanGestureRecognizer>(
      freeSelector("slide:", [&](const Value&) { ++slides; })));

  // 180 points across and only 2 down.
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(290, 300), CGPointMake(110, 302), 0.4));
  MainLoop::advance(1);
  EXPECT_GT(slides, 0);
  EXPECT_EQ(list->contentOffset(), CGPointMake(0, 0));
  // The list neither moved nor stays tracking, so a wheel over it scrolls it at once by 40.
  EXPECT_FALSE(list->isTracking());
  EXPECT_TRUE(UIEventDriver::scrollWheel({100, 300}, {0, -40}));
  EXPECT_EQ(list->contentOffset(), CGPointMake(0, 40));
}

TEST_F(UIScrollViewTest, TheWheelGoesToTheInnermostScrollViewThatScrollsItsWay) {
  Scroller outer;  // scrolls down
  auto rowLog = std::make_shared<ScrollLog>();
  // A row of pictures inside it that scrolls across.
  auto row = std::make_shared<UIScrollView>(CGRectMake(0, 100, 320, 100));
  row->setContentSize({1000, 100});
  row->setDelegate(rowLog);
  outer.scroll->addSubview(row);

  // At y 150 the pointer is over the row, which can scroll across its 1000-wide content, so the
  // horizontal delta goes to it.
  EXPECT_TRUE(UIEventDriver::scrollWheel({100, 150}, {-40, 0}));
  EXPECT_EQ(row->contentOffset(), CGPointMake(40, 0));
  // A vertical delta at the same point passes over the row, which cannot scroll that way, and
  // reaches outer; moving to outer ends the row's wheel drag without deceleration.
  EXPECT_TRUE(UIEventDriver::scrollWheel({100, 150}, {0, -40}));
  EXPECT_EQ(outer.scroll->contentOffset(), CGPointMake(0, 40));
  // The row's drag ended when the wheel moved on to the other view.
  EXPECT_EQ(rowLog->log.back(), "didEndDragging");
  EXPECT_TRUE(outer.scroll->isDragging());

  // Nothing under the pointer scrolls across there.
  MainLoop::advance(1);
  // At y 300 only outer is under the pointer, and its content is no wider than its bounds, so a
  // horizontal delta finds no taker and returns false. Any delta does once outer scrolling is
  // disabled, and so does a zero delta.
  EXPECT_FALSE(UIEventDriver::scrollWheel({100, 300}, {-40, 0}));
  outer.scroll->setScrollEnabled(false);
  EXPECT_FALSE(UIEventDriver::scrollWheel({100, 300}, {0, -40}));
  EXPECT_FALSE(UIEventDriver::scrollWheel({100, 300}, {0, 0}));
}
