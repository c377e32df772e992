/*
 * Scrolls a clipped view by moving its bounds origin, driven four ways: a finger through its own
 * pan recogniser, a wheel burst through wheelDrag, a deceleration or page spring after either
 * ends, and animated offset or zoom changes. Every offset change goes through setOffsetInternal,
 * which tells the delegate. The end of a drag picks a target and may hand over to startMotion,
 * whose repeating timer calls step until finishMotion reports the end. motion_, dragging_ and
 * tracking_ are shared by the recognisers, the wheel and the timer. A second recogniser delays the
 * content's touches and swallows the tap that stops a moving view.
 */
#include "UIKit/UIScrollView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Foundation/Clock.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSTimer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIPanGestureRecognizer.h"
#include "UIKit/UIPinchGestureRecognizer.h"
#include "UIKit/UIWindow.h"

namespace {

// Period of the motion timer, 60 steps a second; deceleration and springs advance only in whole
// steps of this length.
constexpr double kStep = 1.0 / 60;
// Below this speed (points a second) a deceleration stops; a release slower than it does not
// decelerate at all.
constexpr CGFloat kStopSpeed = 10;
// The spring that brings an overshoot back to the edge, or the content to its page: critically
// damped, settling in about 0.4 s.
constexpr CGFloat kSpring = 15;

// When lo exceeds hi, lo wins: clampTo(5, 10, 0) gives max(10, min(5, 0)) = 10.
CGFloat clampTo(CGFloat v, CGFloat lo, CGFloat hi) {
  return std::max(lo, std::min(v, hi));
}

// Smooth start and end for animated offset changes.
double ease(double t) {
  // Smoothstep: 0.25 gives 0.0625 * 2.5 = 0.15625 and 0.5 gives 0.5; times outside [0, 1] are held
  // at the ends.
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

}  // namespace

// ---- the scroll view's own recognisers

namespace {

// The scroll view a recogniser is attached to, or null once it is gone.
std::shared_ptr<UIScrollView> scrollViewOf(const UIGestureRecognizer& r) {
  // Relies on the recogniser being attached only to a scroll view; a detached recogniser yields
  // null.
  return std::static_pointer_cast<UIScrollView>(r.view());
}

// An action that reaches the scroll view through its recogniser (the recogniser owns the
// selector, so the raw pointer cannot dangle).
Selector recognizerSelector(const char* name, const UIGestureRecognizer& r,
                            void (*handler)(UIScrollView&, const Value&)) {
  // The handler runs only while the recogniser still has a view, so an action after the scroll
  // view is gone does nothing.
  return freeSelector(name, [r = &r, handler](const Value& v) {
    if (auto sv = scrollViewOf(*r)) handler(*sv, v);
  });
}

}  // namespace

// Sets tracking_ while a finger is down. It begins only on movement along an axis the view can
// scroll, and only if the content's touches may be cancelled.
class UIScrollViewPanGestureRecognizer : public UIPanGestureRecognizer {
 public:
  UIScrollViewPanGestureRecognizer() : UIPanGestureRecognizer(Selector{}) {}
  NS_CLASS(UIScrollViewPanGestureRecognizer, UIPanGestureRecognizer)
 public:
  void touchesBegan(const UITouchSet& touches, UIEvent* event) override {
    setTracking(true);
    UIPanGestureRecognizer::touchesBegan(touches, event);
  }
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override {
    // Tracking ends only when the last tracked touches lift: with two fingers down and one
    // lifting, 2 > 1 keeps it on.
    if (trackedTouches().size() <= touches.count()) setTracking(false);
    UIPanGestureRecognizer::touchesEnded(touches, event);
  }
  void touchesCancelled(const UITouchSet& touches, UIEvent* event) override {
    setTracking(false);
    UIPanGestureRecognizer::touchesCancelled(touches, event);
  }
  // A recogniser that failed (another one took the touch) hears no more of its touches: its
  // reset is the end of the finger on the content.
  void reset() override {
    setTracking(false);
    UIPanGestureRecognizer::reset();
  }

 protected:
  // The larger component of the movement picks the axis: (3, -8) must be scrollable vertically.
  bool canBeginWithMovement(CGPoint m) const override {
    auto owner = scrollViewOf(*this);
    if (!owner) return false;
    UIScrollView& sv = *owner;
    if (!sv.scrollEnabled_) return false;
    bool across = std::fabs(m.x) > std::fabs(m.y);
    if (across ? !sv.canScrollHorizontally() : !sv.canScrollVertically()) return false;
    // Content that has the touch keeps it unless it may be taken away.
    for (const auto& t : trackedTouches()) {
      if (!t->isWithView()) continue;
      // With the default touchesShouldCancelInContentView, a finger on a UIControl keeps the pan
      // from beginning.
      if (!sv.canCancelContentTouches_ || !sv.touchesShouldCancelInContentView(t->view()))
        return false;
    }
    return true;
  }

 private:
  void setTracking(bool tracking) {
    // Writes straight into the view's tracking_, which wheelDrag and setContentInset read.
    if (auto sv = scrollViewOf(*this)) sv->tracking_ = tracking;
  }
};

// Holds the content's touches back for a moment (it never recognises, except to swallow the
// tap that stops a moving view).
class UIScrollViewDelayGestureRecognizer : public UIGestureRecognizer {
 public:
  // Touches reach the content only once this recogniser fails, after kContentTouchDelay or when
  // the finger lifts. Its touches are not cancelled in the view unless it swallows a tap.
  UIScrollViewDelayGestureRecognizer() {
    setDelaysTouchesBegan(true);
    setDelaysTouchesEnded(false);
    setCancelsTouchesInView(false);
  }
  NS_CLASS_NAMED(UIScrollViewDelayGestureRecognizer, UIGestureRecognizer,
                 "UIScrollViewDelayedTouchesBeganGestureRecognizer")
 public:
  void touchesBegan(const UITouchSet&, UIEvent*) override {
    // Once the delay is running or a tap is being swallowed, further fingers change nothing.
    if (state() != UIGestureRecognizerState::Possible || timerRunning() || swallowing_) return;
    auto sv = scrollViewOf(*this);
    if (sv && sv->motion_ != UIScrollView::Motion::None) {
      // The finger stops the motion and does not reach the content.
      sv->stopMotion();
      swallowing_ = true;
      return;
    }
    // Failing on the timer releases the held touches to the content.
    startTimer(UIScrollView::kContentTouchDelay,
               [this] { setState(UIGestureRecognizerState::Failed); });
  }
  void touchesEnded(const UITouchSet& touches, UIEvent*) override {
    // Waits until every tracked touch has ended.
    if (trackedTouches().size() > touches.count()) return;
    if (swallowing_) {
      // Recognising with cancelsTouchesInView makes the held touches end as cancelled in the
      // content instead of as a tap; reset turns this back off.
      setCancelsTouchesInView(true);
      setState(UIGestureRecognizerState::Recognized);
    } else {
      setState(UIGestureRecognizerState::Failed);
    }
  }
  void touchesCancelled(const UITouchSet&, UIEvent*) override {
    setState(UIGestureRecognizerState::Failed);
  }
  void reset() override {
    swallowing_ = false;
    setCancelsTouchesInView(false);
  }
  bool canPreventGestureRecognizer(const UIGestureRecognizer&) const override {
    // Only a swallowed tap blocks other recognisers.
    return swallowing_;
  }

 private:
  bool swallowing_ = false;
};

// ---- the scroll view

UIScrollView::UIScrollView(CGRect frame) : UIView(frame) {
  // Scrolling moves the bounds origin, so clipping keeps content past the visible box from being
  // drawn.
  setClipsToBounds(true);
  setMultipleTouchEnabled(true);
  // The recognisers may outlive the view (touch delivery keeps the ones a finger engaged), so
  // they reach it through the view they are attached to, which is gone once the view is.
  pan_ = std::make_shared<UIScrollViewPanGestureRecognizer>();
  pan_->addTarget(recognizerSelector("handlePan:", *pan_,
                                     [](UIScrollView& sv, const Value& r) { sv.panned(r); }));
  addGestureRecognizer(pan_);
  delay_ = std::make_shared<UIScrollViewDelayGestureRecognizer>();
  addGestureRecognizer(delay_);
}

// Stops the run loop from keeping the timers alive; their blocks already hold only weak
// references.
UIScrollView::~UIScrollView() {
  if (timer_) timer_->invalidate();
  if (wheelTimer_) wheelTimer_->invalidate();
}

std::shared_ptr<UIScrollView> UIScrollView::selfPtr() {
  // Null when the view is not owned by a shared_ptr. Callers keep the result so the view outlives
  // the delegate calls they make.
  return std::static_pointer_cast<UIScrollView>(weak_from_this().lock());
}

// ---- geometry

CGPoint UIScrollView::minimumContentOffset() const {
  // An inset widens the range before zero: a top inset of 20 allows y down to -20.
  return {-contentInset_.left, -contentInset_.top};
}

// Content 1000 tall with bounds 400 and no bottom inset gives 600. Content shorter than the bounds
// gives the minimum, never less.
CGPoint UIScrollView::maximumContentOffset() const {
  CGSize b = bounds().size;
  CGPoint lo = minimumContentOffset();
  return {std::max(lo.x, contentSize_.width + contentInset_.right - b.width),
          std::max(lo.y, contentSize_.height + contentInset_.bottom - b.height)};
}

bool UIScrollView::canScrollHorizontally() const {
  // alwaysBounce allows dragging even when the content fits, so it can overshoot and spring back.
  return alwaysBounceHorizontal_ ||
         contentSize_.width + contentInset_.left + contentInset_.right > bounds().size.width;
}

bool UIScrollView::canScrollVertically() const {
  return alwaysBounceVertical_ ||
         contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().size.height;
}

void UIScrollView::setOffsetInternal(CGPoint offset) {
  CGRect b = bounds();
  // Leaves unchanged offsets alone, so scrollViewDidScroll fires only on a real change.
  if (b.origin == offset) return;
  // Held before setBounds so a delegate that drops the view cannot destroy it mid-call.
  auto keep = selfPtr();
  b.origin = offset;
  setBounds(b);
  contentOffsetDidChange();
  if (auto d = delegate_.lock()) d->scrollViewDidScroll(keep);
}

void UIScrollView::setContentOffset(CGPoint offset) {
  // A direct offset ends any deceleration, animation or zoom already running.
  stopMotion();
  setOffsetInternal(offset);
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
  // Jumps at once when not animated or already at the offset; no animation delegate call follows.
  if (!animated || offset == contentOffset()) {
    setContentOffset(offset);
    return;
  }
  stopMotion();
  // step() interpolates from here to target_ over kScrollAnimationDuration, eased.
  animFrom_ = contentOffset();
  target_ = offset;
  animStart_ = ClockNow();
  startMotion(Motion::Animating);
}

void UIScrollView::setContentSize(CGSize size) {
  contentSize_ = size;
}

void UIScrollView::setContentInset(UIEdgeInsets insets) {
  contentInset_ = insets;
  // An offset at rest that the new inset no longer allows comes back inside it (a refresh
  // strip that stops holding the list open lets it close); under a finger, or on its way
  // somewhere, the offset is left to the drag or the motion.
  if (tracking_ || dragging_ || motion_ != Motion::None) return;
  // Example: minimum y -20, maximum 600 and offset -64 at rest become -20.
  CGPoint o = contentOffset();
  CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
  CGPoint inside = {clampTo(o.x, lo.x, hi.x), clampTo(o.y, lo.y, hi.y)};
  if (!(inside == o)) setOffsetInternal(inside);
}

// Moves the least needed. Bounds x 0 wide 320 and rect x 400 wide 100 give 500 - 320 = 180; 400 is
// not below 180, so x stays 180. A rect wider than the bounds shows its left edge.
void UIScrollView::scrollRectToVisible(CGRect rect, bool animated) {
  CGRect b = bounds();
  CGPoint o = b.origin;
  if (CGRectGetMaxX(rect) > CGRectGetMaxX(b)) o.x = CGRectGetMaxX(rect) - b.size.width;
  if (rect.origin.x < o.x) o.x = rect.origin.x;
  if (CGRectGetMaxY(rect) > CGRectGetMaxY(b)) o.y = CGRectGetMaxY(rect) - b.size.height;
  if (rect.origin.y < o.y) o.y = rect.origin.y;
  CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
  o = {clampTo(o.x, lo.x, hi.x), clampTo(o.y, lo.y, hi.y)};
  setContentOffset(o, animated);
}

void UIScrollView::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  // The pan is disabled too, and canBeginWithMovement checks the flag again.
  pan_->setEnabled(enabled);
}

void UIScrollView::setDelaysContentTouches(bool delays) {
  delaysContentTouches_ = delays;
  delay_->setDelaysTouchesBegan(delays);
}

bool UIScrollView::touchesShouldCancelInContentView(const std::shared_ptr<UIView>& view) {
  // Controls keep their touches; any other view's touch may be taken by the pan.
  return !std::dynamic_pointer_cast<UIControl>(view);
}

// ---- dragging

void UIScrollView::panned(const Value&) {
  auto keep = selfPtr();
  switch (pan_->state()) {
    case UIGestureRecognizerState::Began: {
      // A pan ends any wheel burst and motion first. lockedAxis_ is 0 with no lock, 1 horizontal,
      // 2 vertical, from the first translation.
      endWheelDrag();
      stopMotion();
      dragging_ = true;
      dragStart_ = contentOffset();
      CGPoint t = pan_->translationInView(nullptr);
      lockedAxis_ = !directionalLock_ ? 0 : std::fabs(t.x) > std::fabs(t.y) ? 1 : 2;
      if (auto d = delegate_.lock()) d->scrollViewWillBeginDragging(keep);
      // The content catches up with the finger: the way it came before the drag began counts,
      // however coarse the moves (a mouse's steps are larger than a finger's), so a drag of
      // half a page moves the content half a page.
      setOffsetInternal(draggedOffset(dragStart_, t));
      break;
    }
    case UIGestureRecognizerState::Changed:
      setOffsetInternal(draggedOffset(dragStart_, pan_->translationInView(nullptr)));
      break;
    case UIGestureRecognizerState::Ended: {
      CGPoint v = pan_->velocityInView(nullptr);
      // Negated because the content moves against the finger; an axis that cannot scroll or is
      // locked out gets no speed.
      CGPoint speed{canScrollHorizontally() && lockedAxis_ != 2 ? -v.x : 0,
                    canScrollVertically() && lockedAxis_ != 1 ? -v.y : 0};
      endDragging(speed);
      break;
    }
    case UIGestureRecognizerState::Cancelled:
      // No speed, but endDragging still springs an overshoot back.
      endDragging(CGPointZero);
      break;
    default:
      break;
  }
}

// Past an edge the content follows at half the rate when bouncing: minimum 0, start 0, finger down
// 40 gives p = -40, then 0 - 40 / 2 = -20.
CGPoint UIScrollView::draggedOffset(CGPoint start, CGPoint moved) const {
  CGPoint o = contentOffset();
  CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
  auto follow = [&](CGFloat from, CGFloat by, CGFloat min, CGFloat max) {
    CGFloat p = from - by;
    if (p < min) return bounces_ ? min - (min - p) / 2 : min;
    if (p > max) return bounces_ ? max + (p - max) / 2 : max;
    return p;
  };
  if (canScrollHorizontally() && lockedAxis_ != 2) o.x = follow(start.x, moved.x, lo.x, hi.x);
  if (canScrollVertically() && lockedAxis_ != 1) o.y = follow(start.y, moved.y, lo.y, hi.y);
  return o;
}

// ---- the wheel

bool UIScrollView::wheelDrag(CGPoint moved) {
  // Refused while a finger holds the content, so a wheel cannot fight a drag.
  bool across = std::fabs(moved.x) > std::fabs(moved.y);
  if (!scrollEnabled_ || tracking_ || (across ? !canScrollHorizontally() : !canScrollVertically()))
    return false;
  auto keep = selfPtr();
  // The first event of a burst begins a drag; each later one only restarts the kWheelRest timer,
  // after which endWheelDrag ends it.
  if (!wheelTimer_) {
    stopMotion();
    dragging_ = true;
    dragStart_ = contentOffset();
    wheelMoved_ = CGPointZero;
    lockedAxis_ = 0;
    if (auto d = delegate_.lock()) d->scrollViewWillBeginDragging(keep);
  } else {
    wheelTimer_->invalidate();
  }
  std::weak_ptr<NSObject> weak = weak_from_this();
  wheelTimer_ = NSTimer::timerWithTimeInterval(kWheelRest, false, [weak](const auto&) {
    if (auto self = std::static_pointer_cast<UIScrollView>(weak.lock())) self->endWheelDrag();
  });
  NSRunLoop::mainRunLoop()->addTimer(wheelTimer_, NSRunLoopCommonModes);
  // The summed wheel steps act as a pan translation, so a wheel overshoot is rubber-banded the
  // same way.
  wheelMoved_ = {wheelMoved_.x + moved.x, wheelMoved_.y + moved.y};
  setOffsetInternal(draggedOffset(dragStart_, wheelMoved_));
  return true;
}

void UIScrollView::endWheelDrag() {
  // Does nothing unless a wheel burst is under way.
  if (!wheelTimer_) return;
  wheelTimer_->invalidate();
  wheelTimer_.reset();
  endDragging(CGPointZero);
}

CGPoint UIScrollView::decelerationTarget(CGPoint v) const {
  // Where the speed runs out: the distance is v / ln(1 / rate) per millisecond.
  CGFloat k = -std::log(decelerationRate_) * 1000;
  CGPoint o = contentOffset();
  CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
  return {clampTo(o.x + v.x / k, lo.x, hi.x), clampTo(o.y + v.y / k, lo.y, hi.y)};
}

CGPoint UIScrollView::pageTarget(CGPoint v) const {
  // A page is the bounds' size. Width 320, offset 500 at rest: 1.5625 rounds to page 2, 640; at
  // speed 400 floor + 1 is also 2; at -400 ceil - 1 gives page 1, 320.
  CGSize page = bounds().size;
  CGPoint o = contentOffset();
  CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
  auto settle = [](CGFloat offset, CGFloat speed, CGFloat size, CGFloat min, CGFloat max) {
    if (size <= 0) return offset;
    CGFloat index = std::round(offset / size);
    // Half-way between two pages, the one the content moves toward: a half-page drag turns
    // back as it turns forward.
    if (std::abs(offset / size - std::floor(offset / size) - 0.5) < 1e-6 && speed < 0)
      index = std::floor(offset / size);
    // A flick goes on to the next page in its direction.
    if (speed > 300) index = std::floor(offset / size) + 1;
    if (speed < -300) index = std::ceil(offset / size) - 1;
    return clampTo(index * size, min, max);
  };
  return {settle(o.x, v.x, page.width, lo.x, hi.x), settle(o.y, v.y, page.height, lo.y, hi.y)};
}

void UIScrollView::endDragging(CGPoint velocity) {
  auto keep = selfPtr();
  CGPoint target = pagingEnabled_ ? pageTarget(velocity) : decelerationTarget(velocity);
  CGPoint proposed = target;
  if (auto d = delegate_.lock())
    d->scrollViewWillEndDraggingWithVelocityTargetContentOffset(
        keep, {velocity.x / 1000, velocity.y / 1000}, &target);
  CGPoint o = contentOffset();
  CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
  bool outside = o.x < lo.x || o.x > hi.x || o.y < lo.y || o.y > hi.y;
  bool moving = std::hypot(velocity.x, velocity.y) >= kStopSpeed;
  // aimed_ makes step spring to target_ rather than coast: paging always, otherwise only when the
  // delegate changed the target.
  aimed_ = pagingEnabled_ || !(target == proposed);
  // Motion starts when the content is past an edge, when an aimed target is not yet reached, or on
  // an unaimed release of at least kStopSpeed.
  bool decelerate = outside || (aimed_ ? !(target == o) : moving);
  dragging_ = false;
  if (auto d = delegate_.lock()) d->scrollViewDidEndDraggingWillDecelerate(keep, decelerate);
  if (!decelerate) return;
  velocity_ = velocity;
  target_ = target;
  if (auto d = delegate_.lock()) d->scrollViewWillBeginDecelerating(keep);
  decelerating_ = true;
  startMotion(Motion::Decelerating);
}

// ---- motion on the clock

void UIScrollView::startMotion(Motion motion) {
  motion_ = motion;
  // Reset so the first step counts time from now; a running timer is reused.
  lastStep_ = ClockNow();
  if (timer_ && timer_->isValid()) return;
  std::weak_ptr<NSObject> weak = weak_from_this();
  timer_ = NSTimer::timerWithTimeInterval(kStep, true, [weak](const std::shared_ptr<NSTimer>&) {
    if (auto self = std::static_pointer_cast<UIScrollView>(weak.lock())) self->step();
  });
  NSRunLoop::mainRunLoop()->addTimer(timer_, NSRunLoopCommonModes);
}

// Clears every motion flag without telling the delegate; only finishMotion reports an end.
void UIScrollView::stopMotion() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  motion_ = Motion::None;
  decelerating_ = false;
  zoomBouncing_ = false;
  scrollingToTop_ = false;
}

void UIScrollView::step() {
  auto keep = selfPtr();
  double now = ClockNow();
  if (motion_ == Motion::Animating || motion_ == Motion::Zooming) {
    double t = (now - animStart_) / kScrollAnimationDuration;
    if (motion_ == Motion::Animating) {
      double e = ease(t);
      setOffsetInternal(t >= 1 ? target_
                               : CGPointMake(animFrom_.x + (target_.x - animFrom_.x) * e,
                                             animFrom_.y + (target_.y - animFrom_.y) * e));
    } else {
      double e = ease(t);
      applyZoom(t >= 1 ? zoomTo_ : zoomFrom_ + (zoomTo_ - zoomFrom_) * CGFloat(e), zoomAnchor_);
      if (auto d = delegate_.lock()) d->scrollViewDidZoom(keep);
    }
    if (t >= 1) finishMotion();
    return;
  }
  // Decelerating: fixed steps, however far the clock jumped.
  int steps = std::clamp(int(std::lround((now - lastStep_) / kStep)), 1, 600);
  lastStep_ = now;
  CGPoint o = contentOffset();
  CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
  bool settledX = false, settledY = false;
  auto axis = [&](CGFloat& pos, CGFloat& vel, CGFloat min, CGFloat max, CGFloat aim,
                  bool& settled) {
    // Springs when aimed, or, unaimed, toward the nearest edge from an overshoot.
    bool springing = aimed_ || pos < min || pos > max;
    if (springing) {
      CGFloat goal = aimed_ ? aim : clampTo(pos, min, max);
      if (!bounces_ && !aimed_) {
        pos = goal;
        vel = 0;
      } else {
        // Critically damped spring, acceleration -k²x - 2kv, velocity first and then position;
        // without bounces an unaimed overshoot snaps to the edge.
        vel += CGFloat(kStep) * (-kSpring * kSpring * (pos - goal) - 2 * kSpring * vel);
        pos += vel * CGFloat(kStep);
      }
      // Settles within half a point and below kStopSpeed, then lands exactly on the goal.
      if (std::fabs(pos - goal) < 0.5 && std::fabs(vel) < kStopSpeed) {
        pos = goal;
        vel = 0;
        settled = true;
      }
      return;
    }
    // One step's decay: 0.998 raised to 16.67 ms is about 0.967.
    vel *= std::pow(decelerationRate_, CGFloat(kStep * 1000));
    pos += vel * CGFloat(kStep);
    if ((pos < min || pos > max) && !bounces_) {
      pos = clampTo(pos, min, max);
      vel = 0;
    }
    // A bouncing overshoot keeps going; the next step finds it outside and springs it back.
    if (std::fabs(vel) < kStopSpeed && pos >= min && pos <= max) {
      vel = 0;
      settled = true;
    }
  };
  // Both flags are reset every step, so they describe the last step; the loop stops early once
  // both axes are still.
  for (int i = 0; i < steps && !(settledX && settledY); ++i) {
    settledX = settledY = false;
    axis(o.x, velocity_.x, lo.x, hi.x, target_.x, settledX);
    axis(o.y, velocity_.y, lo.y, hi.y, target_.y, settledY);
  }
  setOffsetInternal(o);
  if (settledX && settledY) finishMotion();
}

void UIScrollView::finishMotion() {
  auto keep = selfPtr();
  // Read before stopMotion clears them, to pick the delegate call.
  Motion motion = motion_;
  bool toTop = scrollingToTop_;
  stopMotion();
  auto d = delegate_.lock();
  if (!d) return;
  switch (motion) {
    case Motion::Decelerating:
      d->scrollViewDidEndDecelerating(keep);
      break;
    case Motion::Animating:
      if (toTop) {
        d->scrollViewDidScrollToTop(keep);
      } else {
        d->scrollViewDidEndScrollingAnimation(keep);
      }
      break;
    case Motion::Zooming:
      d->scrollViewDidEndZoomingWithViewAtScale(keep, viewForZooming(), zoomScale_);
      break;
    case Motion::None:
      break;
  }
}

// Acts only when exactly one visible scroll view in the shown key window has scrollsToTop_; hidden
// or almost transparent subtrees are skipped. At the top already, the delegate hears of it at
// once.
bool UIScrollView::scrollToTopFromStatusBar() {
  auto window = UIApplication::sharedApplication()->keyWindow();
  if (!window || window->isHidden()) return false;
  std::vector<std::shared_ptr<UIScrollView>> found;
  std::function<void(const std::shared_ptr<UIView>&)> walk = [&](const std::shared_ptr<UIView>& v) {
    if (v->isHidden() || v->alpha() < 0.01) return;
    if (auto sv = std::dynamic_pointer_cast<UIScrollView>(v); sv && sv->scrollsToTop_)
      found.push_back(sv);
    for (const auto& s : v->subviews()) walk(s);
  };
  walk(window);
  if (found.size() != 1) return false;
  auto sv = found.front();
  if (auto d = sv->delegate_.lock(); d && !d->scrollViewShouldScrollToTop(sv)) return false;
  CGPoint top{sv->contentOffset().x, -sv->contentInset_.top};
  if (top == sv->contentOffset()) {
    if (auto d = sv->delegate_.lock()) d->scrollViewDidScrollToTop(sv);
    return true;
  }
  sv->setContentOffset(top, true);
  // Set after setContentOffset, whose stopMotion would clear it; finishMotion then reports
  // scrollViewDidScrollToTop instead of the animation end.
  sv->scrollingToTop_ = true;
  return true;
}

// ---- zooming

void UIScrollView::setMinimumZoomScale(CGFloat s) {
  minimumZoomScale_ = s;
  updateZooming();
}

void UIScrollView::setMaximumZoomScale(CGFloat s) {
  maximumZoomScale_ = s;
  updateZooming();
}

void UIScrollView::updateZooming() {
  // A pinch recogniser exists only while the maximum zoom exceeds the minimum.
  bool zoomable = maximumZoomScale_ > minimumZoomScale_;
  if (zoomable && !pinch_) {
    pinch_ = std::make_shared<UIPinchGestureRecognizer>(Selector{});
    pinch_->addTarget(recognizerSelector("handlePinch:", *pinch_,
                                         [](UIScrollView& sv, const Value& r) { sv.pinched(r); }));
    addGestureRecognizer(pinch_);
  } else if (!zoomable && pinch_) {
    removeGestureRecognizer(pinch_);
    pinch_.reset();
  }
}

std::shared_ptr<UIView> UIScrollView::viewForZooming() {
  auto d = delegate_.lock();
  return d ? d->viewForZoomingInScrollView(selfPtr()) : nullptr;
}

void UIScrollView::applyZoom(CGFloat scale, CGPoint anchor) {
  auto v = viewForZooming();
  if (!v || scale <= 0) return;
  CGPoint o = contentOffset();
  CGFloat old = zoomScale_;
  // anchor is measured from the offset, so the point under it stays put: offset 0, anchor (100,
  // 100), 1 to 2 gives fixed (100, 100) and a new offset of 200 - 100 = 100.
  CGPoint fixed{(o.x + anchor.x) / old, (o.y + anchor.y) / old};  // in the view's own units
  zoomScale_ = scale;
  v->setTransform(CGAffineTransformMakeScale(scale, scale));
  CGSize size = v->bounds().size;
  // Centres the scaled view so its frame starts at the content's origin; contentSize follows the
  // scaled bounds.
  v->setCenter({size.width * scale / 2, size.height * scale / 2});
  contentSize_ = {size.width * scale, size.height * scale};
  CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
  setOffsetInternal({clampTo(fixed.x * scale - anchor.x, lo.x, hi.x),
                     clampTo(fixed.y * scale - anchor.y, lo.y, hi.y)});
}

void UIScrollView::setZoomScale(CGFloat scale, bool animated) {
  scale = clampTo(scale, minimumZoomScale_, maximumZoomScale_);
  // Without a zoom view only the clamped scale is stored.
  if (!viewForZooming() || scale == zoomScale_) {
    zoomScale_ = scale;
    return;
  }
  CGPoint middle{bounds().size.width / 2, bounds().size.height / 2};
  if (!animated) {
    stopMotion();
    applyZoom(scale, middle);
    if (auto d = delegate_.lock()) d->scrollViewDidZoom(selfPtr());
    return;
  }
  stopMotion();
  zoomFrom_ = zoomScale_;
  zoomTo_ = scale;
  zoomAnchor_ = middle;
  animStart_ = ClockNow();
  startMotion(Motion::Zooming);
}

void UIScrollView::zoomToRect(CGRect rect, bool) {
  if (rect.size.width <= 0 || rect.size.height <= 0) return;
  CGSize b = bounds().size;
  // The largest scale at which the rect fits the bounds, clamped; the rect's origin, scaled,
  // becomes the offset.
  CGFloat scale = clampTo(std::min(b.width / rect.size.width, b.height / rect.size.height),
                          minimumZoomScale_, maximumZoomScale_);
  setZoomScale(scale, false);
  CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
  setContentOffset(
      {clampTo(rect.origin.x * scale, lo.x, hi.x), clampTo(rect.origin.y * scale, lo.y, hi.y)});
}

void UIScrollView::pinched(const Value&) {
  auto keep = selfPtr();
  auto v = viewForZooming();
  if (!v) return;
  CGPoint anchor = pinch_->locationInView(this);
  // Turned into a point measured from the offset, as applyZoom expects.
  anchor = {anchor.x - contentOffset().x, anchor.y - contentOffset().y};
  switch (pinch_->state()) {
    case UIGestureRecognizerState::Began:
      stopMotion();
      zooming_ = true;
      pinchStartScale_ = zoomScale_;
      if (auto d = delegate_.lock()) d->scrollViewWillBeginZoomingWithView(keep, v);
      // The first Began callback also applies the pinch's current scale.
      [[fallthrough]];
    case UIGestureRecognizerState::Changed: {
      CGFloat s = pinchStartScale_ * pinch_->scale();
      // Beyond the limits the view follows the fingers at half the rate, or not at all.
      if (s > maximumZoomScale_)
        s = bouncesZoom_ ? maximumZoomScale_ + (s - maximumZoomScale_) / 2 : maximumZoomScale_;
      if (s < minimumZoomScale_)
        s = bouncesZoom_ ? minimumZoomScale_ - (minimumZoomScale_ - s) / 2 : minimumZoomScale_;
      applyZoom(s, anchor);
      if (auto d = delegate_.lock()) d->scrollViewDidZoom(keep);
      break;
    }
    case UIGestureRecognizerState::Ended:
    case UIGestureRecognizerState::Cancelled: {
      zooming_ = false;
      // A pinch released past a limit animates back to it from the fingers' last point;
      // zoomBouncing_ marks that.
      CGFloat inside = clampTo(zoomScale_, minimumZoomScale_, maximumZoomScale_);
      if (inside != zoomScale_) {
        zoomBouncing_ = true;
        zoomFrom_ = zoomScale_;
        zoomTo_ = inside;
        zoomAnchor_ = anchor;
        animStart_ = ClockNow();
        startMotion(Motion::Zooming);
      } else if (auto d = delegate_.lock()) {
        d->scrollViewDidEndZoomingWithViewAtScale(keep, v, zoomScale_);
      }
      break;
    }
    default:
      break;
  }
}

void UIScrollView::describeAttributes(std::string& line) const {
  auto num = [](CGFloat v) {
    char buf[32];
    // Turns -0 into 0, so "%g" never prints "-0".
    std::snprintf(buf, sizeof buf, "%g", v == 0 ? 0.0 : v);
    return std::string(buf);
  };
  CGPoint o = contentOffset();
  // Only non-zero offset and content size are added, keeping descriptions of idle views short.
  if (o != CGPointZero) line += " offset=(" + num(o.x) + " " + num(o.y) + ")";
  if (contentSize_ != CGSizeZero)
    line += " contentSize=(" + num(contentSize_.width) + " " + num(contentSize_.height) + ")";
}

// Registers the three classes with the NS class system.
NS_CLASS_IMPLEMENTATION(UIScrollView) {}
NS_CLASS_IMPLEMENTATION(UIScrollViewPanGestureRecognizer) {}
NS_CLASS_IMPLEMENTATION(UIScrollViewDelayGestureRecognizer) {}
