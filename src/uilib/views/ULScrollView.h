// A row of pages shown one at a time: the reader drags from page to page, pinches or double-taps
// to zoom the current page, pans a zoomed page with inertia, and meets a rubber band at the
// first and last page.  It tracks up to two touches itself and keeps the current (centre) page's
// position as four edge displacements (`pageEdges`: how far each edge of the page has moved from
// where the page rests in aspect fit; all zero at rest), from which it lays out the centre page
// and its two neighbours.  At most three page views live, in a ring; the others go to a reuse
// queue that the data source draws on (dequeueReusablePage).
//
// Pages turn by displacement: a release with the page moved more than 60 points towards a
// neighbour turns to it (0.4 s), anything less springs back (0.3 s).  Motion runs on run-loop
// timers (0.025 s steps, a 0.2 s tap delay, the hold interval).  Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "UIKit/UIGeometry.h"
#include "UIKit/UIView.h"

class NSTimer;
class UITouch;
class ULScrollView;

class ULScrollViewDataSource {
 public:
  virtual ~ULScrollViewDataSource() = default;
  virtual long numberOfPagesInScrollView(ULScrollView& scrollView) = 0;
  virtual std::shared_ptr<UIView> scrollViewPageAtIndex(ULScrollView& scrollView, long index) = 0;
  // The page's natural size; a zero side means the view's page size.
  virtual CGSize scrollViewSizeOfPageAtIndex(ULScrollView& scrollView, long index) {
    return CGSizeZero;
  }
};

class ULScrollViewDelegate {
 public:
  virtual ~ULScrollViewDelegate() = default;
  virtual void scrollViewDidMoveToPageAtIndex(ULScrollView& scrollView, long index) = 0;
  virtual void scrollViewWillRotate(ULScrollView&, int orientation) {}
  virtual void scrollViewDidRotate(ULScrollView&) {}
  virtual void scrollViewWillBeginDragging(ULScrollView&) {}
  virtual void scrollViewDidEndDragging(ULScrollView&, bool willDecelerate) {}
  virtual void scrollViewWillBeginDecelerating(ULScrollView&) {}
  virtual void scrollViewDidEndDecelerating(ULScrollView&) {}
  // Nothing: not answered (zooming is allowed).
  virtual std::optional<bool> scrollViewShouldZoom(ULScrollView&) { return std::nullopt; }
  virtual void scrollViewDidBeginZooming(ULScrollView&) {}
  virtual void scrollViewDidEndZooming(ULScrollView&) {}
  virtual void scrollViewTouchedDown(ULScrollView&, const std::shared_ptr<UITouch>&) {}
  virtual void scrollViewTouchedUpInside(ULScrollView&, const std::shared_ptr<UITouch>&) {}
  virtual void scrollViewTapped(ULScrollView&, const std::shared_ptr<UITouch>&) {}
  virtual void scrollViewDidBeginHolding(ULScrollView&) {}
  virtual void scrollViewDidEndHolding(ULScrollView&) {}
};

class ULScrollView : public UIView {
 public:
  explicit ULScrollView(CGRect frame);
  ~ULScrollView() override;

  std::shared_ptr<ULScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ULScrollViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  std::shared_ptr<ULScrollViewDataSource> dataSource() const { return dataSource_.lock(); }
  // Reloads.
  void setDataSource(std::weak_ptr<ULScrollViewDataSource> dataSource);

  void reloadData();
  long centerPageIndex() const { return centerPageIndex_; }
  void setCenterPageIndex(long index);
  long numberOfPages() const;
  // The live page view of the index, or nothing (never made here).
  std::shared_ptr<UIView> pageAtIndex(long index) const;
  std::shared_ptr<UIView> centerPage();
  // The centre page and its neighbours, made as needed.
  std::map<long, std::shared_ptr<UIView>> visiblePages();
  std::shared_ptr<UIView> dequeueReusablePage();

  bool scrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  bool zoomEnabled() const { return zoomEnabled_; }
  void setZoomEnabled(bool enabled) { zoomEnabled_ = enabled; }
  bool rotateEnabled() const { return rotateEnabled_; }
  void setRotateEnabled(bool enabled) { rotateEnabled_ = enabled; }
  CGFloat pageSpacing() const { return pageSpacing_; }
  void setPageSpacing(CGFloat spacing) { pageSpacing_ = spacing; }
  int orientation() const { return orientation_; }
  void setOrientation(int orientation, bool animated = true);
  double holdsAfterTouchingForInterval() const { return holdsAfterTouchingForInterval_; }
  void setHoldsAfterTouchingForInterval(double interval) {
    holdsAfterTouchingForInterval_ = interval;
  }
  CGFloat decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(CGFloat rate) { decelerationRate_ = rate; }
  CGFloat maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(CGFloat scale) { maximumZoomScale_ = scale; }
  CGFloat zoomScale() const { return zoomFactor(); }
  void setZoomScale(CGFloat scale, bool animated = true);
  void setZoomScale(CGFloat scale, CGPoint point, bool animated);
  void zoomToFit();
  void zoomToDistance(CGFloat distance);
  bool zoomed() const { return edgesAreZoomed(pageEdges_); }
  // The last move was a two-finger pinch.
  bool zooming() const { return executingZoomGesture_; }
  bool holding() const { return holding_; }
  bool isDecelerating() const { return decelerating_; }
  void cancelTouches();

  // The displacement of the centre page's edges (see the header comment).
  const UIEdgeInsets& pageEdges() const { return pageEdges_; }
  // The centre page's frame at rest (aspect fit).
  CGRect frameOfPageAtIndex(long index);

  void layoutSubviews() override;
  void didMoveToSuperview() override;
  void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
  void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
  void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

 private:
  bool landscape() const { return orientation_ == 3 || orientation_ == 4; }
  bool flipped() const { return orientation_ == 2 || orientation_ == 4; }
  CGFloat pageWidth() const;
  CGFloat pageHeight() const;
  CGFloat stretchedWidth() const { return pageWidth() - pageEdges_.left + pageEdges_.right; }
  CGFloat stretchedHeight() const { return pageHeight() - pageEdges_.top + pageEdges_.bottom; }
  CGFloat zoomFactor() const;
  static bool edgesAreZoomed(const UIEdgeInsets& e) {
    return e.left != e.right || e.top != e.bottom;
  }
  bool pinched() const { return pageEdges_.right - pageEdges_.left < 0; }
  bool pulled() const {
    return pageEdges_.left > 0 || pageEdges_.top > 0 || pageEdges_.right < 0 ||
           pageEdges_.bottom < 0;
  }
  CGFloat overflowForFrame(CGRect frame) const;
  CGPoint offsetForOrientation(CGFloat x, CGFloat y) const;
  CGAffineTransform rotateTransform(CGAffineTransform t) const;

  long arrayIndexForPageIndex(long index, long reference) const;
  std::shared_ptr<UIView> pageAtIndex(long index, bool create);
  void enqueuePageAtIndex(long index);
  void enqueueAllPages();
  void moveToPageAtIndex(long index, bool resetEdges);
  void adjustPageEdgesForPageAtIndex(long index);
  void layoutPage();
  void layoutAdjacentPages();
  void rotationDidStop();

  // Gestures.
  void acquireTouch(const std::shared_ptr<UITouch>& touch);
  std::shared_ptr<UITouch> removeTouch(const std::shared_ptr<UITouch>& touch);
  void ensureTouches();
  static UIEdgeInsets stretchTouchEdges(UIEdgeInsets edges, CGPoint point);
  CGPoint touchLocation(const std::shared_ptr<UITouch>& touch) const;
  static CGFloat resist(CGFloat from, CGFloat to, CGFloat max);
  UIEdgeInsets resistPageEdges(UIEdgeInsets edges) const;
  CGFloat calculateZoomScaleUsingFingerDistances();
  UIEdgeInsets squareEdgesUsingZoomScale(CGFloat scale, CGPoint anchor) const;
  bool canZoom();
  void updateZooming(const UIEdgeInsets& edges);
  void startAnimationTo(UIEdgeInsets change, double duration);
  void animator();
  void inertiaAnimator();
  void stopAnimation(bool resetEdges);
  void stopDragging(bool willDecelerate);
  long realPageIndex() const;
  bool flicked() const;
  UIEdgeInsets pageEdgesForAnimation();
  void animateReleaseIfNeeded();
  void startTapTimer(const std::shared_ptr<UITouch>& touch);
  void cancelTimer(std::shared_ptr<NSTimer>& timer);
  void beginHolding();
  void endHolding();
  std::weak_ptr<ULScrollView> weakSelf();

  std::weak_ptr<ULScrollViewDelegate> delegate_;
  std::weak_ptr<ULScrollViewDataSource> dataSource_;
  long centerPageIndex_ = 0;
  long visiblePageIndex_ = -1;
  long maxPages_ = 3;
  std::vector<std::shared_ptr<UIView>> pages_;
  long pageArrayIndex_ = 0;
  std::vector<std::shared_ptr<UIView>> pageQueue_;
  CGFloat pageSpacing_ = 40;
  int orientation_ = 1;
  bool scrollEnabled_ = true, zoomEnabled_ = true, rotateEnabled_ = true;
  CGFloat decelerationRate_ = 0.9;
  CGFloat maximumZoomScale_ = 4.0;
  double holdsAfterTouchingForInterval_ = 0;

  UIEdgeInsets pageEdges_, pageStartEdges_, touchEdges_, touchStartEdges_, animateEdges_;
  std::shared_ptr<UITouch> touch1_, touch2_;
  unsigned touchCount_ = 0;
  CGPoint centerOfFingers_;
  CGFloat distanceBetweenFingers_ = 0, actualDistanceBetweenFingers_ = 0;
  CGPoint inertiaSpeed_, renewPosition_;
  std::shared_ptr<NSTimer> animationTimer_, tapTimer_, holdingTimer_;
  double animationStartTime_ = 0, animationDuration_ = 0;
  bool dragging_ = false, decelerating_ = false, zooming_ = false, executingZoomGesture_ = false,
       holding_ = false;
};
