/*
 * Shows a row of pages one at a time and moves, zooms and turns them in response to up to two
 * tracked touches. Every gesture and animation ends up changing `pageEdges_`, the displacement of
 * the centre page's four edges from its aspect-fit rest frame; layoutSubviews then derives the
 * centre page's scale and position, and its neighbours' positions, from those edges. Page views
 * live in a three-slot ring keyed by `pageArrayIndex_` and are made lazily through the data source
 * during layout; pages leaving the ring go to a reuse queue. Run-loop timers drive easing
 * animations, inertia, the delayed single tap and the hold, and each captures only a weak pointer
 * to the view.
 */
#include "uilib/views/ULScrollView.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Clock.h"
#include "Foundation/NSTimer.h"
#include "UIKit/UIEvent.h"
#include "UIKit/UITouch.h"

namespace {

// Interval of the repeating animation and inertia timers; each inertia tick also applies one step
// of deceleration.
constexpr double kAnimationStep = 0.025;
// A single tap is delivered only after this delay, so that a second tap (tapCount 2 in
// touchesBegan), a drag or an animation can cancel it first.
constexpr double kTapDelay = 0.2;
// Displacement in points past which a release turns to the neighbouring page, in realPageIndex and
// flicked.
constexpr CGFloat kTurnDistance = 60;

// Rounds toward zero, so inertia counts as stopped once both speed components are under 1 point
// per step in magnitude.
CGFloat truncated(CGFloat v) {
  return std::trunc(v);
}

}  // namespace

// Three slots, matching `maxPages_`: the centre page and one neighbour on each side. Clipping
// hides the neighbours, which lie outside the bounds.
ULScrollView::ULScrollView(CGRect frame) : UIView(frame), pages_(size_t(3)) {
  setClipsToBounds(true);
  setMultipleTouchEnabled(true);
  setUserInteractionEnabled(true);
}

// Stops the three run-loop timers from firing again.
ULScrollView::~ULScrollView() {
  for (auto* timer : {&animationTimer_, &tapTimer_, &holdingTimer_})
    if (*timer) (*timer)->invalidate();
}

// Timer and animation blocks capture this weak pointer, so a pending timer does not keep the view
// alive and does nothing once the view is gone.
std::weak_ptr<ULScrollView> ULScrollView::weakSelf() {
  return std::static_pointer_cast<ULScrollView>(shared_from_this());
}

void ULScrollView::setDataSource(std::weak_ptr<ULScrollViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  reloadData();
}

// ---- geometry

CGFloat ULScrollView::pageWidth() const {
  // When landscape, a page runs along the view's height, so the page axes are the view's axes
  // swapped.
  return landscape() ? bounds().size.height : bounds().size.width;
}

CGFloat ULScrollView::pageHeight() const {
  return landscape() ? bounds().size.width : bounds().size.height;
}

// Stretched width over rest width: for example, a 320-point page with edges left -160 and right
// 160 is 640 wide, giving 2. A zero page width reports 1.
CGFloat ULScrollView::zoomFactor() const {
  CGFloat pw = pageWidth();
  return pw == 0 ? 1 : stretchedWidth() / pw;
}

// Aspect-fits the page's natural size into the view. For example, portrait 320x480 and natural
// 1000x500 give r 2 > v 0.67, so the size is 320x160, centred at origin (0, 160). In landscape the
// result is in view coordinates, with the page's width laid along the view's height.
CGRect ULScrollView::frameOfPageAtIndex(long index) {
  CGFloat W = bounds().size.width, H = bounds().size.height;
  CGSize natural{pageWidth(), pageHeight()};
  if (auto source = dataSource()) {
    CGSize s = source->scrollViewSizeOfPageAtIndex(*this, index);
    if (s.width != 0 && s.height != 0) natural = s;
  }
  // A zero side has no proportions: the page fills the view.
  if (natural.height == 0 || natural.width == 0 || H == 0) return {{0, 0}, {W, H}};
  CGFloat r = natural.width / natural.height, v = W / H;
  CGSize size;
  if (!landscape()) {
    size = r > v ? CGSize{W, W / r} : CGSize{H * r, H};
  } else {
    size = r > v ? CGSize{H / r, H} : CGSize{W, W * r};
  }
  return {{(W - size.width) / 2, (H - size.height) / 2}, size};
}

// How far a frame sticks out past the view's leading edge (top when landscape); 0 when it fits.
// Neighbours are pushed out by this much so they do not overlap a centre page wider than the view.
CGFloat ULScrollView::overflowForFrame(CGRect frame) const {
  CGFloat o = landscape() ? frame.origin.y : frame.origin.x;
  return o < 0 ? -o : 0;
}

// Maps a page-axis offset to view coordinates, swapping x and y when landscape.
CGPoint ULScrollView::offsetForOrientation(CGFloat x, CGFloat y) const {
  return landscape() ? CGPoint{y, x} : CGPoint{x, y};
}

// Orientation 2 turns the page half a turn, 3 a quarter, and 4 three quarters; 1, 5 and 6 leave it
// unturned.
CGAffineTransform ULScrollView::rotateTransform(CGAffineTransform t) const {
  switch (orientation_) {
    case 2:
      return CGAffineTransformRotate(t, -M_PI);
    case 3:
      return CGAffineTransformRotate(t, M_PI / 2);
    case 4:
      return CGAffineTransformRotate(t, 3 * M_PI / 2);
    default:
      return t;
  }
}

// ---- the page ring

long ULScrollView::numberOfPages() const {
  auto source = dataSource();
  // The data source takes a non-const reference, hence the const_cast.
  return source ? source->numberOfPagesInScrollView(const_cast<ULScrollView&>(*this)) : 0;
}

// The slot for `index`, given that `reference` sits in slot `pageArrayIndex_`. Only the reference
// and its two neighbours get a slot; anything else, or an index outside the pages, gives -1. For
// example, with slot 0 for page 5, page 4 gives -1, which wraps to slot 2.
long ULScrollView::arrayIndexForPageIndex(long index, long reference) const {
  long count = numberOfPages();
  if (count <= 0 || index < 0 || index >= count || std::labs(index - reference) > 1) return -1;
  long i = pageArrayIndex_ + (index - reference);
  if (i < 0) i += maxPages_;
  if (i >= maxPages_) i -= maxPages_;
  return i;
}

std::shared_ptr<UIView> ULScrollView::pageAtIndex(long index) const {
  long slot = arrayIndexForPageIndex(index, centerPageIndex_);
  return slot < 0 ? nullptr : pages_[size_t(slot)];
}

std::shared_ptr<UIView> ULScrollView::pageAtIndex(long index, bool create) {
  long slot = arrayIndexForPageIndex(index, centerPageIndex_);
  if (slot < 0) return nullptr;
  // When the data source returns nothing, the slot stays empty, so the page is asked for again at
  // the next layout.
  if (pages_[size_t(slot)] || !create) return pages_[size_t(slot)];
  auto source = dataSource();
  auto page = source ? source->scrollViewPageAtIndex(*this, index) : nullptr;
  if (!page) return nullptr;
  page->setMultipleTouchEnabled(true);
  page->setUserInteractionEnabled(true);
  addSubview(page);
  pages_[size_t(slot)] = page;
  return page;
}

std::shared_ptr<UIView> ULScrollView::centerPage() {
  return pageAtIndex(centerPageIndex_, true);
}

std::map<long, std::shared_ptr<UIView>> ULScrollView::visiblePages() {
  std::map<long, std::shared_ptr<UIView>> pages;
  // Holds up to three entries; indices without a page are left out.
  for (long i = centerPageIndex_ - 1; i <= centerPageIndex_ + 1; ++i)
    if (auto page = pageAtIndex(i, true)) pages[i] = page;
  return pages;
}

// Hands back the most recently queued page, already removed from its superview, or nothing when
// the queue is empty.
std::shared_ptr<UIView> ULScrollView::dequeueReusablePage() {
  if (pageQueue_.empty()) return nullptr;
  auto page = pageQueue_.back();
  pageQueue_.pop_back();
  return page;
}

// The slot is computed against the current centre, so this must run before `centerPageIndex_`
// changes.
void ULScrollView::enqueuePageAtIndex(long index) {
  long slot = arrayIndexForPageIndex(index, centerPageIndex_);
  if (slot < 0 || !pages_[size_t(slot)]) return;
  auto page = std::move(pages_[size_t(slot)]);
  pages_[size_t(slot)] = nullptr;
  page->removeFromSuperview();
  pageQueue_.push_back(std::move(page));
}

void ULScrollView::enqueueAllPages() {
  for (auto& page : pages_) {
    if (!page) continue;
    page->removeFromSuperview();
    pageQueue_.push_back(std::move(page));
    page = nullptr;
  }
}

// Does nothing without a data source. Resetting `visiblePageIndex_` makes the next layout report
// the centre page to the delegate again, even when the index is unchanged; the pages themselves
// are made again lazily during that layout.
void ULScrollView::reloadData() {
  if (!dataSource()) return;
  enqueueAllPages();
  visiblePageIndex_ = -1;
  pageStartEdges_ = pageEdges_ = UIEdgeInsetsZero;
  cancelTouches();
  setNeedsLayout();
}

void ULScrollView::setCenterPageIndex(long index) {
  // While a finger is down the edges are re-based rather than reset, so the page under the finger
  // does not jump.
  moveToPageAtIndex(index, touchCount_ == 0);
}

void ULScrollView::moveToPageAtIndex(long index, bool resetEdges) {
  if (resetEdges) {
    pageStartEdges_ = pageEdges_ = UIEdgeInsetsZero;
    zooming_ = false;
    setNeedsLayout();
  } else if (index != centerPageIndex_) {
    // Must run while `centerPageIndex_` is still the old page, because it compares `index` with
    // it.
    adjustPageEdgesForPageAtIndex(index);
    zooming_ = false;
  }
  if (index == centerPageIndex_) return;
  long old = centerPageIndex_;
  // A jump of more than one page reloads. A single step queues only the page that leaves the ring:
  // moving forward frees old-1's slot, which then becomes slot new+1.
  if (std::labs(index - old) > 1) {
    reloadData();
  } else if (index > old) {
    enqueuePageAtIndex(old - 1);
  } else {
    enqueuePageAtIndex(old + 1);
  }
  // The new centre's slot is computed relative to the old centre before `centerPageIndex_` moves.
  pageArrayIndex_ = arrayIndexForPageIndex(index, old);
  centerPageIndex_ = index;
  setNeedsLayout();
}

// Re-expresses the displacement relative to the new centre, so the neighbour becoming the centre
// stays where it is drawn. For example, unflipped, with width 320, spacing 40, no overflow and
// edges 200/200, moving to c-1 gives shift 360 and edges -160/-160.
void ULScrollView::adjustPageEdgesForPageAtIndex(long index) {
  CGFloat s = index < centerPageIndex_ ? 1 : -1;
  if (flipped()) s = -s;
  CGFloat shift = s * (pageWidth() + pageSpacing_ +
                       overflowForFrame(frameOfPageAtIndex(centerPageIndex_)) * zoomFactor() +
                       overflowForFrame(frameOfPageAtIndex(index)));
  const UIEdgeInsets& e = pageEdges_;
  UIEdgeInsets n;
  // When both old edges lie on one side of zero, both new edges come from one old edge, so the new
  // centre starts unzoomed and only shifted.
  if (!flipped()) {
    n.left = (e.left > 0 ? e.left : e.right) - shift;
    n.right = (e.right >= 0 ? e.left : e.right) - shift;
  } else {
    n.left = (e.right <= 0 ? e.left : e.right) - shift;
    n.right = (e.left < 0 ? e.left : e.right) - shift;
  }
  pageStartEdges_ = pageEdges_ = n;
}

// ---- layout

void ULScrollView::layoutSubviews() {
  layoutPage();
  layoutAdjacentPages();
  // The move is reported once per new centre, and only after the centre page view exists.
  if (centerPageIndex_ != visiblePageIndex_ && centerPage()) {
    visiblePageIndex_ = centerPageIndex_;
    if (auto d = delegate()) d->scrollViewDidMoveToPageAtIndex(*this, centerPageIndex_);
  }
}

// The shown rect is the rest frame scaled by the zoom and offset by the left and top edges. For
// example, z 2, rest origin (0, 160) and edges left -320, top -160 give origin (-320, 160) and
// double the rest size.
void ULScrollView::layoutPage() {
  auto page = centerPage();
  if (!page) return;
  CGPoint o = offsetForOrientation(pageEdges_.left, pageEdges_.top);
  CGRect f = frameOfPageAtIndex(centerPageIndex_);
  CGFloat z = zoomed() ? zoomFactor() : 1;
  CGRect shown{{o.x + z * f.origin.x, o.y + z * f.origin.y}, {z * f.size.width, z * f.size.height}};
  // The page keeps its own size and is scaled (and turned) about its centre, so that what it
  // draws is zoomed rather than laid out again.
  page->setTransform(rotateTransform(CGAffineTransformMakeScale(z, z)));
  // In landscape the bounds take the page's own proportions, and the quarter-turn transform lays
  // them back along the view.
  CGSize own = landscape() ? CGSize{f.size.height, f.size.width} : f.size;
  page->setBounds({{0, 0}, own});
  page->setCenter({CGRectGetMidX(shown), CGRectGetMidY(shown)});
}

// A neighbour is placed one step (page width plus spacing) away, plus both overflows, and then
// follows the centre edge facing it: the previous page follows the left edge and the next the
// right (swapped when flipped), so it stays flush with a stretched centre. For example, unflipped
// with c 5, i 4, step 360 and left edge 100, x is -260.
void ULScrollView::layoutAdjacentPages() {
  long count = numberOfPages();
  long c = centerPageIndex_;
  CGFloat step = pageWidth() + pageSpacing_;
  CGFloat base = overflowForFrame(frameOfPageAtIndex(c)) * zoomFactor();
  for (long i : {c - 1, c + 1}) {
    if (i < 0 || i >= count) continue;
    auto page = pageAtIndex(i, true);
    if (!page) continue;
    CGRect f = frameOfPageAtIndex(i);
    CGFloat sum = base + overflowForFrame(f);
    CGFloat x;
    if (i < c) {
      x = flipped() ? (c - i) * step + pageEdges_.right + sum
                    : (i - c) * step + pageEdges_.left - sum;
    } else {
      x = flipped() ? (c - i) * step + pageEdges_.left - sum
                    : (i - c) * step + pageEdges_.right + sum;
    }
    CGPoint o = offsetForOrientation(x, 0);
    page->setTransform(rotateTransform(CGAffineTransformIdentity));
    CGSize own = landscape() ? CGSize{f.size.height, f.size.width} : f.size;
    page->setBounds({{0, 0}, own});
    page->setCenter({CGRectGetMidX(f) + o.x, CGRectGetMidY(f) + o.y});
    // Neighbours are hidden while the centre is shrunk below its rest size.
    page->setHidden(pinched());
  }
}

void ULScrollView::didMoveToSuperview() {
  // Removal from the window ends any animation and returns the page to rest.
  if (!superview()) stopAnimation(true);
}

void ULScrollView::setOrientation(int orientation, bool animated) {
  // Accepts 1 to 6 and ignores the current orientation.
  if (orientation == orientation_ || orientation < 1 || orientation > 6) return;
  if (auto d = delegate()) d->scrollViewWillRotate(*this, orientation);
  orientation_ = orientation;
  if (animated) {
    auto weak = weakSelf();
    UIView::animateWithDuration(
        0.3,
        [weak] {
          // Laying out inside the animation block animates the centre page's turn and frame; the
          // delegate hears of the end in the completion.
          if (auto self = weak.lock()) self->layoutPage();
        },
        [weak](bool) {
          if (auto self = weak.lock()) self->rotationDidStop();
        });
  } else {
    rotationDidStop();
    setNeedsLayout();
  }
}

void ULScrollView::rotationDidStop() {
  if (auto d = delegate()) d->scrollViewDidRotate(*this);
}

// ---- touches

void ULScrollView::acquireTouch(const std::shared_ptr<UITouch>& touch) {
  if (!touch1_) {
    touch1_ = touch;
  } else if (!touch2_) {
    touch2_ = touch;
  } else {
    return;
  }
  ++touchCount_;
}

// Returns the other tracked touch (possibly nothing) so the caller can carry on with it. An
// untracked touch returns nothing and leaves the count unchanged.
std::shared_ptr<UITouch> ULScrollView::removeTouch(const std::shared_ptr<UITouch>& touch) {
  if (touch && touch == touch1_) {
    touch1_ = nullptr;
    --touchCount_;
    return touch2_;
  }
  if (touch && touch == touch2_) {
    touch2_ = nullptr;
    --touchCount_;
    return touch1_;
  }
  return nullptr;
}

// Drops tracked touches that reached Ended without being removed, so stale ones do not fill both
// slots.
void ULScrollView::ensureTouches() {
  if (touch1_ && touch1_->phase() == UITouchPhase::Ended) removeTouch(touch1_);
  if (touch2_ && touch2_->phase() == UITouchPhase::Ended) removeTouch(touch2_);
}

// Grows a bounding box of touch points stored in inset fields: top and left take the minimum,
// bottom and right the maximum, and zero counts as unset. From zero, (100, 200) then (50, 300)
// give top 200, left 50, bottom 300, right 100.
UIEdgeInsets ULScrollView::stretchTouchEdges(UIEdgeInsets e, CGPoint p) {
  if (p.y < e.top || e.top == 0) e.top = p.y;
  if (p.x < e.left || e.left == 0) e.left = p.x;
  if (p.y > e.bottom || e.bottom == 0) e.bottom = p.y;
  if (p.x > e.right || e.right == 0) e.right = p.x;
  return e;
}

CGPoint ULScrollView::touchLocation(const std::shared_ptr<UITouch>& touch) const {
  CGPoint p = touch->locationInView(this);
  return landscape() ? CGPoint{p.y, p.x} : p;
}

void ULScrollView::cancelTimer(std::shared_ptr<NSTimer>& timer) {
  if (timer) timer->invalidate();
  timer = nullptr;
}

void ULScrollView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  UIView::touchesBegan(touches, event);
  ensureTouches();
  // A third finger is ignored entirely.
  if (touchCount_ >= 2) return;
  // A touch catches a moving page where it is, turning it if already past the threshold.
  stopAnimation(false);
  for (const auto& touch : touches) {
    acquireTouch(touch);
    // The second finger widens the box, and the drag restarts from here, so later moves are
    // measured against both fingers.
    if (touchCount_ == 2 && scrollEnabled_ && !holding_) {
      touchEdges_ = stretchTouchEdges(touchEdges_, touchLocation(touch));
      touchStartEdges_ = touchEdges_;
      pageStartEdges_ = pageEdges_;
    } else if (touchCount_ == 1) {
      if (auto d = delegate()) d->scrollViewTouchedDown(*this, touch);
      if (holdsAfterTouchingForInterval_ != 0) {
        auto weak = weakSelf();
        cancelTimer(holdingTimer_);
        holdingTimer_ = NSTimer::scheduledTimerWithTimeInterval(
            holdsAfterTouchingForInterval_, false, [weak](const std::shared_ptr<NSTimer>&) {
              if (auto self = weak.lock()) self->beginHolding();
            });
      }
      if (scrollEnabled_ && !holding_) {
        touchEdges_ = touchStartEdges_ = stretchTouchEdges(UIEdgeInsetsZero, touchLocation(touch));
        pageStartEdges_ = pageEdges_;
        renewPosition_ = {touchEdges_.left, touchEdges_.top};
      }
    }
    // A double tap cancels the pending single tap.
    if (touch->tapCount() == 2) cancelTimer(tapTimer_);
  }
  // Zeroing makes the first pinch measurement compare the distance with itself (scale unchanged).
  // The fingers' centre, fixed at touch-down, anchors the pinch.
  actualDistanceBetweenFingers_ = 0;
  if (touchCount_ == 2 && touch1_ && touch2_) {
    CGPoint a = touchLocation(touch1_), b = touchLocation(touch2_);
    centerOfFingers_ = {(a.x + b.x) / 2, (a.y + b.y) / 2};
  }
}

void ULScrollView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
  UIView::touchesMoved(touches, event);
  // Any movement cancels a pending hold.
  cancelTimer(holdingTimer_);
  if (!scrollEnabled_ || holding_ || touchCount_ == 0 || animationTimer_) return;
  if (!dragging_) {
    dragging_ = true;
    cancelTimer(tapTimer_);
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
  }
  // The box is rebuilt from the tracked touches only, in page axes.
  touchEdges_ = UIEdgeInsetsZero;
  const UITouchSet& all = event ? event->allTouches() : touches;
  for (const auto& t : all)
    if (t == touch1_ || t == touch2_)
      touchEdges_ = stretchTouchEdges(touchEdges_, touchLocation(t));

  UIEdgeInsets candidate = pageEdges_;
  candidate.left = pageStartEdges_.left + (touchEdges_.left - touchStartEdges_.left);
  candidate.right = pageStartEdges_.right + (touchEdges_.right - touchStartEdges_.right);
  // The page moves vertically only for two fingers or when zoomed; otherwise top and bottom stay
  // at the current edges.
  if ((touchCount_ == 2 || zoomed()) && zoomEnabled_ && !holding_) {
    candidate.top = pageStartEdges_.top + (touchEdges_.top - touchStartEdges_.top);
    candidate.bottom = pageStartEdges_.bottom + (touchEdges_.bottom - touchStartEdges_.bottom);
  }
  UIEdgeInsets edges;
  if (touchCount_ == 1) {
    edges = resistPageEdges(candidate);
    executingZoomGesture_ = false;
  } else if (zoomEnabled_) {
    edges = resistPageEdges(
        squareEdgesUsingZoomScale(calculateZoomScaleUsingFingerDistances(), centerOfFingers_));
    executingZoomGesture_ = true;
  } else {
    edges = UIEdgeInsetsZero;
  }
  // Inertia speed is the box corner's movement since the last event.
  inertiaSpeed_ = {touchEdges_.left - renewPosition_.x, touchEdges_.top - renewPosition_.y};
  renewPosition_ = {touchEdges_.left, touchEdges_.top};
  // A refused zoom leaves the edges unchanged.
  if (edgesAreZoomed(edges) && !canZoom()) return;
  pageEdges_ = edges;
  updateZooming(edges);
  setNeedsLayout();
}

void ULScrollView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  UIView::touchesEnded(touches, event);
  cancelTimer(holdingTimer_);
  if (holding_) endHolding();
  for (const auto& touch : touches) {
    if (touch != touch1_ && touch != touch2_) continue;
    auto other = removeTouch(touch);
    if (touchCount_ == 0) {
      // A tap without dragging is reported at once as touched up and, after the tap delay, as
      // tapped.
      if (touch->tapCount() == 1 && !dragging_) {
        executingZoomGesture_ = false;
        if (auto d = delegate()) d->scrollViewTouchedUpInside(*this, touch);
        startTapTimer(touch);
      } else if (touch->tapCount() == 2 && canZoom()) {
        if (zoomed()) {
          zoomToFit();
        } else {
          // A double tap on an unzoomed page zooms in around the tap point to the maximum over 1.3
          // (about 3.08 with the default of 4).
          setZoomScale(maximumZoomScale_ / 1.3, touchLocation(touch), true);
        }
      }
      // Inertia runs only when zoomed and both speed components are at least 1. For example, speed
      // (0.6, 5) truncates x to 0, so there is none.
      if (scrollEnabled_ && zoomed() && std::abs(truncated(inertiaSpeed_.x)) >= 1 &&
          std::abs(truncated(inertiaSpeed_.y)) >= 1) {
        inertiaSpeed_.x *= 1.5;
        inertiaSpeed_.y *= 1.5;
        pageStartEdges_ = pageEdges_;
        if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
        if (!animationTimer_) {
          decelerating_ = true;
          cancelTimer(tapTimer_);
          auto weak = weakSelf();
          animationTimer_ = NSTimer::scheduledTimerWithTimeInterval(
              kAnimationStep, true, [weak](const std::shared_ptr<NSTimer>&) {
                if (auto self = weak.lock()) self->inertiaAnimator();
              });
        }
      }
      stopDragging(true);
    } else if (touchCount_ == 1 && other) {
      // One finger remains, so the drag restarts from it and the page does not jump.
      touchEdges_ = touchStartEdges_ = stretchTouchEdges(UIEdgeInsetsZero, touchLocation(other));
      pageStartEdges_ = pageEdges_;
      renewPosition_ = {touchEdges_.left, touchEdges_.top};
      executingZoomGesture_ = false;
    }
    // Runs for each released touch; startAnimationTo ignores repeats while a timer runs.
    animateReleaseIfNeeded();
  }
}

void ULScrollView::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
  UIView::touchesCancelled(touches, event);
  cancelTimer(holdingTimer_);
  for (const auto& touch : touches) removeTouch(touch);
  // Once every finger is gone the page returns to rest immediately, without animation.
  if (touchCount_ == 0) {
    stopAnimation(true);
    stopDragging(false);
    updateZooming(UIEdgeInsetsZero);
    pageEdges_ = UIEdgeInsetsZero;
    setNeedsLayout();
  }
}

// Forgets both touches but leaves the edges; reloadData resets them itself.
void ULScrollView::cancelTouches() {
  stopAnimation(true);
  stopDragging(false);
  updateZooming(UIEdgeInsetsZero);
  touch1_ = touch2_ = nullptr;
  touchCount_ = 0;
}

void ULScrollView::animateReleaseIfNeeded() {
  // A shrunk page springs back even with a finger down; a pulled page only once all fingers are
  // up. A turn takes 0.4 s and a spring-back 0.3 s.
  if ((pinched() || (touchCount_ == 0 && pulled())) && scrollEnabled_)
    startAnimationTo(pageEdgesForAnimation(), flicked() ? 0.4 : 0.3);
}

void ULScrollView::stopDragging(bool willDecelerate) {
  if (!dragging_) return;
  dragging_ = false;
  if (auto d = delegate()) d->scrollViewDidEndDragging(*this, willDecelerate);
}

void ULScrollView::startTapTimer(const std::shared_ptr<UITouch>& touch) {
  cancelTimer(tapTimer_);
  auto weak = weakSelf();
  // The touch is captured so the delegate receives it after the delay.
  tapTimer_ = NSTimer::scheduledTimerWithTimeInterval(
      kTapDelay, false, [weak, touch](const std::shared_ptr<NSTimer>&) {
        auto self = weak.lock();
        if (!self) return;
        self->tapTimer_ = nullptr;
        if (auto d = self->delegate()) d->scrollViewTapped(*self, touch);
      });
}

void ULScrollView::beginHolding() {
  // The one-shot timer has fired, so it is only forgotten. While holding, drags and zooms are
  // ignored.
  holdingTimer_ = nullptr;
  holding_ = true;
  if (auto d = delegate()) d->scrollViewDidBeginHolding(*this);
}

void ULScrollView::endHolding() {
  holding_ = false;
  if (auto d = delegate()) d->scrollViewDidEndHolding(*this);
}

// ---- resistance and zoom

CGFloat ULScrollView::resist(CGFloat from, CGFloat to, CGFloat max) {
  if (max == 0) return from;
  CGFloat f = std::clamp((1 - std::abs(to) / max) * 0.15, 0.0, 1.0);
  return from + (to - from) * f;
}

UIEdgeInsets ULScrollView::resistPageEdges(UIEdgeInsets e) const {
  const UIEdgeInsets& cur = pageEdges_;
  CGFloat PW = pageWidth(), PH = pageHeight(), z = zoomFactor();
  // A page shrunk below rest is resisted on all four edges against the zoomed page size.
  if (e.right - e.left < 0 || e.bottom - e.top < 0) {
    e.left = resist(cur.left, e.left, PW * z);
    e.right = resist(cur.right, e.right, PW * z);
    e.top = resist(cur.top, e.top, PH * z);
    e.bottom = resist(cur.bottom, e.bottom, PH * z);
    return e;
  }
  bool two = touchCount_ == 2;
  if (two || zoomed()) {
    // Vertical overshoot is resisted. With one finger the opposite edge moves by the same amount,
    // keeping the height; with two it keeps the fingers' value.
    if (e.top > 0) {
      CGFloat top = resist(cur.top, e.top, PH);
      e.bottom = (two ? e.bottom : cur.bottom) + (top - cur.top);
      e.top = top;
    } else if (e.bottom < 0) {
      CGFloat bottom = resist(cur.bottom, e.bottom, PH);
      e.top = (two ? e.top : cur.top) + (bottom - cur.bottom);
      e.bottom = bottom;
    }
    if (PH != 0) {
      // Half the gap between the width matching the stretched height's aspect and the stretched
      // width, moved to each side. The vertical pass at 650 does the same from the width.
      CGFloat m = ((PW / PH) * (PH - e.top + e.bottom) - (e.right + PW - e.left)) / 2;
      e.right += m;
      e.left -= m;
    }
  }
  // Unzoomed, the rubber band applies only past the first or last page (sides swapped when
  // flipped); between pages the drag is free.
  if (!zoomed()) {
    long last = numberOfPages() - 1;
    bool pastFirst = flipped() ? e.left < 0 : e.left > 0;
    bool pastLast = flipped() ? e.right > 0 : e.right < 0;
    bool atFirst = flipped() ? centerPageIndex_ >= last : centerPageIndex_ <= 0;
    bool atLast = flipped() ? centerPageIndex_ <= 0 : centerPageIndex_ >= last;
    if (pastFirst && atFirst) {
      CGFloat left = resist(cur.left, e.left, PW);
      e.right = (two ? e.right : cur.right) + (left - cur.left);
      e.left = left;
    } else if (pastLast && atLast) {
      CGFloat right = resist(cur.right, e.right, PW);
      e.left = (two ? e.left : cur.left) + (right - cur.right);
      e.right = right;
    }
    if (PW != 0) {
      CGFloat m = ((PH / PW) * (PW - e.left + e.right) - (PH - e.top + e.bottom)) / 2;
      e.bottom += m;
      e.top -= m;
    }
  }
  return e;
}

// The scale changes by the ratio to the previous event's distance and is capped at the maximum,
// with no minimum. For example, 100 to 120 points at zoom 1 gives 1.2.
CGFloat ULScrollView::calculateZoomScaleUsingFingerDistances() {
  if (!touch1_ || !touch2_) return zoomFactor();
  CGPoint a = touchLocation(touch1_), b = touchLocation(touch2_);
  CGFloat d = std::hypot(a.x - b.x, a.y - b.y);
  distanceBetweenFingers_ = d;
  CGFloat previous = actualDistanceBetweenFingers_ == 0 ? d : actualDistanceBetweenFingers_;
  actualDistanceBetweenFingers_ = d;
  // Fingers at one point keep the zoom.
  if (previous == 0) return zoomFactor();
  return std::min(d / previous * zoomFactor(), maximumZoomScale_);
}

// Scales the page to s × its rest size (floored), keeping the page point under the anchor in
// place. For example, with width 320, s 2, unzoomed and anchor x 160, g is 160, giving edges left
// -160 and right 160.
UIEdgeInsets ULScrollView::squareEdgesUsingZoomScale(CGFloat s, CGPoint a) const {
  CGFloat PW = pageWidth(), PH = pageHeight();
  CGFloat sw = stretchedWidth(), sh = stretchedHeight();
  if (sw == 0 || sh == 0) return pageEdges_;
  CGFloat Wn = std::floor(PW * s), Hn = std::floor(PH * s);
  CGFloat g = Wn * (a.x - pageEdges_.left) / sw - a.x;
  CGFloat h = Hn * (a.y - pageEdges_.top) / sh - a.y;
  return {-h, -g, Hn - PH - h, Wn - PW - g};
}

void ULScrollView::setZoomScale(CGFloat scale, bool animated) {
  setZoomScale(scale, CGPoint{pageWidth() / 2, pageHeight() / 2}, animated);
}

// A scale above the maximum is ignored, not clamped. The animated path hands the edges to
// startAnimationTo without resistance or the canZoom check.
void ULScrollView::setZoomScale(CGFloat scale, CGPoint point, bool animated) {
  if (scale > maximumZoomScale_ || !zoomEnabled_) return;
  UIEdgeInsets e = squareEdgesUsingZoomScale(scale, point);
  if (animated) {
    startAnimationTo(e, 0.3);
    return;
  }
  e = resistPageEdges(e);
  if (edgesAreZoomed(e) && !canZoom()) return;
  pageEdges_ = e;
  updateZooming(e);
  setNeedsLayout();
}

void ULScrollView::zoomToFit() {
  // The change is the negated edges, so the animation ends with all edges at zero (rest).
  startAnimationTo({-pageEdges_.top, -pageEdges_.left, -pageEdges_.bottom, -pageEdges_.right}, 0.3);
}

void ULScrollView::zoomToDistance(CGFloat d) {
  // Each side moves d inward, so the width shrinks by 2d: a positive d shrinks the page and a
  // negative d enlarges it.
  startAnimationTo({d, d, -d, -d}, 0.3);
}

bool ULScrollView::canZoom() {
  if (!zoomEnabled_ || holding_) return false;
  // Once zooming has started it stays allowed; the delegate is asked only before it begins, and no
  // answer allows it.
  if (zooming_) return true;
  if (auto d = delegate())
    if (auto answer = d->scrollViewShouldZoom(*this)) return *answer;
  return true;
}

// Zooming begins when the current or the given edges are zoomed, but ends only when the current
// edges are unzoomed. While zooming, the centre page takes no touches.
void ULScrollView::updateZooming(const UIEdgeInsets& edges) {
  if (!zooming_ && (zoomed() || edgesAreZoomed(edges))) {
    zooming_ = true;
    if (auto page = pageAtIndex(centerPageIndex_)) page->setUserInteractionEnabled(false);
    if (auto d = delegate()) d->scrollViewDidBeginZooming(*this);
  } else if (zooming_ && !zoomed()) {
    zooming_ = false;
    if (auto page = pageAtIndex(centerPageIndex_)) page->setUserInteractionEnabled(true);
    if (auto d = delegate()) d->scrollViewDidEndZooming(*this);
  }
}

// ---- animations

void ULScrollView::startAnimationTo(UIEdgeInsets change, double duration) {
  // Ignored while another animation or inertia runs. `change` is an offset added to the starting
  // edges, not a target.
  if (animationTimer_) return;
  pageStartEdges_ = pageEdges_;
  updateZooming(change);
  cancelTimer(tapTimer_);
  animateEdges_ = change;
  animationDuration_ = duration;
  animationStartTime_ = ClockNow();
  auto weak = weakSelf();
  animationTimer_ = NSTimer::scheduledTimerWithTimeInterval(
      kAnimationStep, true, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto self = weak.lock()) self->animator();
      });
}

void ULScrollView::animator() {
  double t = ClockNow() - animationStartTime_, d = animationDuration_;
  double p = 1;
  if (t <= 0) {
    p = 0;
  } else if (d > 0 && t < d) {
    // Ease-out cubic: for d 0.3 and t 0.15, p = (−0.5)³ + 1 = 0.875.
    p = std::min(1.0, std::pow(t / d - 1, 3) + 1);
  }
  pageEdges_ = {pageStartEdges_.top + p * animateEdges_.top,
                pageStartEdges_.left + p * animateEdges_.left,
                pageStartEdges_.bottom + p * animateEdges_.bottom,
                pageStartEdges_.right + p * animateEdges_.right};
  setNeedsLayout();
  if (p >= 1) {
    // The final frame is applied before stopAnimation may turn to another page; the delegate hears
    // the end of decelerating after every animation.
    layoutIfNeeded();
    stopAnimation(false);
    if (auto dl = delegate()) dl->scrollViewDidEndDecelerating(*this);
  }
}

// Each step scales the speed by the rate, and halves it while the page is pulled past rest. With
// rate 0.9, a speed of 10 falls under 1 after 22 steps (about 0.55 s). All four edges move
// together, so the zoom is unchanged.
void ULScrollView::inertiaAnimator() {
  CGFloat rate = decelerationRate_;
  CGPoint v = inertiaSpeed_;
  if (pulled()) {
    v.x /= 2;
    v.y /= 2;
  }
  v.x *= rate;
  v.y *= rate;
  inertiaSpeed_ = v;
  UIEdgeInsets e = pageEdges_;
  e.left += v.x;
  e.right += v.x;
  e.top += v.y;
  e.bottom += v.y;
  pageEdges_ = e;
  updateZooming(e);
  setNeedsLayout();
  if (truncated(v.x) == 0 && truncated(v.y) == 0) {
    stopAnimation(false);
    decelerating_ = false;
    inertiaSpeed_ = {0, 0};
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
    animateReleaseIfNeeded();
  }
}

// Without a running timer nothing happens, not even a reset. Afterwards the view turns to the page
// the displacement points at; when shrunk and resetting, it returns the page to rest.
void ULScrollView::stopAnimation(bool resetEdges) {
  if (!animationTimer_) return;
  cancelTimer(animationTimer_);
  updateZooming(UIEdgeInsetsZero);
  long real = realPageIndex();
  if (real != centerPageIndex_ || pinched()) moveToPageAtIndex(real, resetEdges);
}

// The neighbour the page has been moved more than 60 points towards, if it exists. For example,
// unflipped with left edge 80 and centre 3, this is page 2. Flipping reverses the directions.
long ULScrollView::realPageIndex() const {
  if (pinched()) return centerPageIndex_;
  long c = centerPageIndex_, last = numberOfPages() - 1;
  if (!flipped()) {
    if (pageEdges_.left > kTurnDistance && c > 0) return c - 1;
    if (pageEdges_.right < -kTurnDistance && c < last) return c + 1;
  } else {
    if (pageEdges_.left > kTurnDistance && c < last) return c + 1;
    if (pageEdges_.right < -kTurnDistance && c > 0) return c - 1;
  }
  return c;
}

bool ULScrollView::flicked() const {
  long c = centerPageIndex_, last = numberOfPages() - 1;
  if (!flipped())
    return (pageEdges_.left > kTurnDistance && c > 0) ||
           (pageEdges_.right < -kTurnDistance && c < last);
  return (pageEdges_.left > kTurnDistance && c < last) ||
         (pageEdges_.right < -kTurnDistance && c > 0);
}

// Returns the change handed to startAnimationTo. For a flick it shifts both edges so the neighbour
// comes to rest. For example, unflipped edges of -100 give x = -260, ending at -360, which
// stopAnimation turns into page c+1 with zero edges.
UIEdgeInsets ULScrollView::pageEdgesForAnimation() {
  const UIEdgeInsets& e = pageEdges_;
  if (pinched()) return {-e.top, -e.left, -e.bottom, -e.right};
  if (flicked()) {
    long c = centerPageIndex_;
    CGFloat base = overflowForFrame(frameOfPageAtIndex(c)) * zoomFactor();
    CGFloat x;
    if (e.left < 0) {
      long neighbour = flipped() ? c - 1 : c + 1;
      CGFloat o = base + overflowForFrame(frameOfPageAtIndex(neighbour));
      CGFloat edge = std::abs(pageStartEdges_.left) >= std::abs(e.right) ? e.right : e.left;
      x = -(pageWidth() + pageSpacing_ + edge + o);
    } else {
      long neighbour = flipped() ? c + 1 : c - 1;
      CGFloat o = base + overflowForFrame(frameOfPageAtIndex(neighbour));
      CGFloat edge = std::abs(e.left) >= std::abs(e.right) ? e.right : e.left;
      x = pageWidth() + pageSpacing_ - edge + o;
    }
    return {0, x, 0, x};
  }
  // Otherwise a pulled page springs back: the overshooting edge returns to zero, and both sides
  // move by the same amount so the zoom is kept.
  CGFloat dx = e.left > 0 ? -e.left : (e.right < 0 ? -e.right : 0);
  CGFloat dy = e.top > 0 ? -e.top : (e.bottom < 0 ? -e.bottom : 0);
  return {dy, dx, dy, dx};
}
