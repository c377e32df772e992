/*
 * Builds and drives the pull-to-refresh strips. initWithFrame and initWithMoreFrame place two
 * labels, an arrow layer and a spinner through build, and setState moves the strip between
 * Pulling, Normal and Loading. The owner forwards scroll events: prRefreshScrollViewDidScroll
 * flips Normal and Pulling as the offset crosses 65 points past the edge,
 * prRefreshScrollViewDidEndDragging enters Loading, opens the inset and tells the delegate, and
 * the finish calls bring back the resting inset. The delegate is held weakly and locked on each
 * call, so a gone delegate reads as not loading and gives no date.
 */
#include "ui/framework/PRRefreshTableHeaderView.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSUserDefaults.h"
#include "QuartzCore/CATransaction.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScreen.h"

namespace {

// The day look: blue-grey words with a white shadow on paper.  The night look: light grey-blue
// words on the list's own dark ground.
std::shared_ptr<UIColor> stripGround(bool night) {
  // Clear at night, so the list's own dark ground shows through; the paper colour by day.
  return night ? UIColor::clearColor()
               : UIColor::colorWithRed(242.0 / 255, 240.0 / 255, 235.0 / 255, 1);
}

void lookOfLabel(UILabel& label, bool night) {
  label.setTextColor(night ? UIColor::colorWithRed(176.0 / 255, 188.0 / 255, 204.0 / 255, 1)
                           : UIColor::colorWithRed(87.0 / 255, 108.0 / 255, 137.0 / 255, 1));
  // A null shadow colour at night, so the light words get no shadow.
  label.setShadowColor(night ? nullptr : UIColor::colorWithWhite(0.9, 1));
}

std::shared_ptr<UILabel> stripLabel(CGRect frame, std::shared_ptr<UIFont> font) {
  auto label = std::make_shared<UILabel>(frame);
  label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  label->setFont(std::move(font));
  // Every label starts in the day look; setCurActivityColor switches it later.
  lookOfLabel(*label, false);
  label->setShadowOffset(CGSizeMake(0, 1));
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextAlignment(UITextAlignmentCenter);
  return label;
}

}  // namespace

PRRefreshTableHeaderView::PRRefreshTableHeaderView(CGRect frame) : UIView(frame) {}

PRRefreshTableHeaderView::~PRRefreshTableHeaderView() = default;

std::shared_ptr<PRRefreshTableHeaderView> PRRefreshTableHeaderView::initWithFrame(CGRect frame) {
  auto view = std::make_shared<PRRefreshTableHeaderView>(frame);
  // The pull-down strip sits above the content, so its pieces are placed from its bottom edge:
  // with h = 480 the status is at 432, the last-updated line at 450, the arrow at 415 and the
  // spinner at 442.
  CGFloat h = frame.size.height;
  view->build(h - 48, h - 30, CGRectMake(25, h - 65, 30, 55), "blueArrow.png",
              CGRectMake(25, h - 38, 20, 20));
  return view;
}

std::shared_ptr<PRRefreshTableHeaderView> PRRefreshTableHeaderView::initWithMoreFrame(
    CGRect frame) {
  auto view = std::make_shared<PRRefreshTableHeaderView>(frame);
  // Set before build, because build ends in setState(Normal), whose status text depends on
  // pullsUp().
  view->location_ = 1;
  // The pull-up strip is placed from its top edge, at fixed positions whatever its height.
  view->build(17, 35, CGRectMake(25, 0, 30, 55), "upblueArrow.png", CGRectMake(25, 27, 20, 20));
  return view;
}

void PRRefreshTableHeaderView::attachToTable(UITableView& table,
                                             std::weak_ptr<PRRefreshTableHeaderDelegate> list,
                                             std::shared_ptr<PRRefreshTableHeaderView>& header,
                                             std::shared_ptr<PRRefreshTableHeaderView>& footer,
                                             CGFloat footerY, CGFloat footerHeight) {
  CGRect bounds = table.bounds();
  CGRect frame = table.frame();
  // Only a missing strip is made; an existing one keeps its frame and delegate.
  if (!header) {
    header =
        initWithFrame(CGRectMake(0, -bounds.size.height, frame.size.width, bounds.size.height));
    header->setDelegate(list);
    table.addSubview(header);
  }
  if (!footer) {
    footer = initWithMoreFrame(CGRectMake(0, footerY, 320, footerHeight));
    footer->setDelegate(list);
    table.addSubview(footer);
    CGRect more = footer->frame();
    // A short list ends above the table's foot. For example, footerY 200 in a 480-point table
    // moves the strip to y 480, so it stays out of sight until pulled.
    if (more.origin.y < frame.size.height) {
      more.origin.y = frame.size.height;
      footer->setFrame(more);
    }
  }
}

void PRRefreshTableHeaderView::build(CGFloat statusY, CGFloat lastUpdatedY, CGRect arrowFrame,
                                     std::string_view arrowName, CGRect spinnerFrame) {
  CGFloat w = frame().size.width;
  setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  // A paper ground of its own until the owner says the list is dark.
  setBackgroundColor(stripGround(false));
  lastUpdatedLabel_ = stripLabel(CGRectMake(0, lastUpdatedY, w, 20), UIFont::systemFontOfSize(12));
  addSubview(lastUpdatedLabel_);
  statusLabel_ = stripLabel(CGRectMake(0, statusY, w, 20), UIFont::boldSystemFontOfSize(13));
  addSubview(statusLabel_);

  arrowImage_ = std::make_shared<CALayer>();
  arrowImage_->setFrame(arrowFrame);
  arrowImage_->setContentsGravity(kCAGravityResizeAspect);
  auto image = UIImage::imageNamed(arrowName);
  // A missing image leaves the layer empty instead of failing.
  arrowImage_->setContents(image ? image->CGImage() : nullptr);
  // Matches the screen's scale, so the image is drawn at full resolution on denser screens.
  arrowImage_->setContentsScale(UIScreen::mainScreen()->scale());
  layer()->addSublayer(arrowImage_);

  activityView_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
  activityView_->setFrame(spinnerFrame);
  addSubview(activityView_);
  // state_ starts as Pulling, so this first reset runs the turn-back branch once and fills in the
  // text and the date.
  setState(PRState::Normal);
}

void PRRefreshTableHeaderView::setState(PRState state) {
  switch (state) {
    case PRState::Pulling:
      statusLabel_->setText(NSLocalizedString("Release to refresh..."));
      CATransaction::begin();
      CATransaction::setAnimationDuration(kArrowTurnSeconds);
      arrowImage_->setTransform(CATransform3DMakeRotation(M_PI, 0, 0, 1));
      CATransaction::commit();
      break;
    case PRState::Normal:
      // Only a return from Pulling turns the arrow back with animation; from Loading the arrow is
      // simply reset below.
      if (state_ == PRState::Pulling) {
        CATransaction::begin();
        CATransaction::setAnimationDuration(kArrowTurnSeconds);
        arrowImage_->setTransform(CATransform3DIdentity);
        CATransaction::commit();
      }
      statusLabel_->setText(
          NSLocalizedString(pullsUp() ? "Pull up to refresh..." : "Pull down to refresh..."));
      activityView_->stopAnimating();
      CATransaction::begin();
      // Actions are disabled, so the hiding and the reset happen at once, without the layer's
      // implicit animation.
      CATransaction::setDisableActions(true);
      arrowImage_->setHidden(false);
      arrowImage_->setTransform(CATransform3DIdentity);
      CATransaction::commit();
      refreshLastUpdatedDate();
      break;
    case PRState::Loading:
      statusLabel_->setText(NSLocalizedString("Loading..."));
      activityView_->startAnimating();
      CATransaction::begin();
      CATransaction::setDisableActions(true);
      arrowImage_->setHidden(true);
      CATransaction::commit();
      break;
  }
  // Stored after the switch, so the Normal case can still see the state it came from.
  state_ = state;
}

void PRRefreshTableHeaderView::refreshLastUpdatedDate() {
  auto delegate = delegate_.lock();
  std::optional<NSDateValue> date;
  if (delegate) date = delegate->prRefreshTableHeaderDataSourceLastUpdated(*this);
  // With no delegate or no date the line is emptied, and nothing is written to the defaults.
  if (!date) {
    lastUpdatedLabel_->setText({});
    return;
  }
  NSDateFormatter formatter;
  formatter.setAMSymbol("AM");
  formatter.setPMSymbol("PM");
  formatter.setDateFormat("MM/dd/yyyy hh:mm:a");
  std::string text = NSLocalizedString("LastUpdated") + ": " + formatter.stringFromDate(*date);
  lastUpdatedLabel_->setText(text);
  auto defaults = NSUserDefaults::standardUserDefaults();
  // Each reset to Normal with a date rewrites this key and syncs it at once.
  defaults->setObject(Value(text), kLastRefreshKey);
  defaults->synchronize();
}

UIEdgeInsets PRRefreshTableHeaderView::resting() const {
  return UIEdgeInsetsMake(0, 0, restingBottom_, 0);
}

bool PRRefreshTableHeaderView::sourceIsLoading() {
  auto delegate = delegate_.lock();
  if (!delegate) return false;
  // Each strip asks its own question; the pull-up one defaults to false in the delegate.
  return pullsUp() ? delegate->prMoreRefreshTableHeaderDataSourceIsLoading(*this)
                   : delegate->prRefreshTableHeaderDataSourceIsLoading(*this);
}

void PRRefreshTableHeaderView::followTable(const UIScrollView& scrollView) {
  if (!pullsUp()) return;
  // No room kept for a bar (or none any more): nothing to lie behind.
  if (restingBottom_ <= 0) {
    if (alpha() == 0) setAlpha(1);
    return;
  }
  CGFloat shownEnd = scrollView.contentOffset().y + scrollView.frame().size.height;
  // For example, offset 1000, height 480 and restingBottom_ 50 give a visible end of 1430 above
  // the bar. A strip at y 1400 shows, and one at 1440 hides unless it is loading.
  bool aboveBar = shownEnd - restingBottom_ > frame().origin.y;
  setAlpha(state_ == PRState::Loading || aboveBar ? 1 : 0);
}

void PRRefreshTableHeaderView::prRefreshScrollViewDidScroll(UIScrollView& scrollView) {
  followTable(scrollView);
  CGFloat y = scrollView.contentOffset().y;
  CGFloat H = scrollView.frame().size.height;
  // The end of the content as a pull sees it: past the room kept for a floating bar.
  CGFloat C = scrollView.contentSize().height + restingBottom_;
  if (state_ == PRState::Loading) {
    if (pullsUp()) {
      // While loading, every scroll reapplies the open inset, so the strip stays in sight.
      scrollView.setContentInset(UIEdgeInsetsMake(0, 0, restingBottom_ + kThreshold, 0));
    } else {
      // For example, y = -30 gives a top of 30 and y = -100 gives 60. Any y of 0 or more gives 0,
      // so content scrolled down gets no padding.
      CGFloat top = std::clamp<CGFloat>(-y, 0, kLoadingTop);
      scrollView.setContentInset(UIEdgeInsetsMake(top, 0, restingBottom_, 0));
    }
    return;
  }
  // States change only under the finger; deceleration after a fling flips nothing.
  if (!scrollView.isDragging()) return;
  bool loading = sourceIsLoading();
  if (!pullsUp()) {
    // For example, y = -70 turns Normal into Pulling, and going back to -40 turns it Normal again.
    if (state_ == PRState::Pulling && y > -kThreshold && y < 0 && !loading)
      setState(PRState::Normal);
    else if (state_ == PRState::Normal && y < -kThreshold && !loading)
      setState(PRState::Pulling);
    // Here a top inset left over, as by the no-animation finish, goes back to rest on the next
    // drag.
    if (scrollView.contentInset().top != 0) scrollView.setContentInset(resting());
  } else {
    if (state_ == PRState::Pulling && y + H < C + kThreshold && y > 0 && !loading)
      setState(PRState::Normal);
    else if (state_ == PRState::Normal && y + H > C + kThreshold && !loading)
      setState(PRState::Pulling);
    if (scrollView.contentInset().bottom != restingBottom_) scrollView.setContentInset(resting());
  }
}

void PRRefreshTableHeaderView::prRefreshScrollViewDidEndDragging(UIScrollView& scrollView) {
  bool loading = sourceIsLoading();
  CGFloat y = scrollView.contentOffset().y;
  CGFloat H = scrollView.frame().size.height;
  CGFloat C = scrollView.contentSize().height + restingBottom_;
  // Only the offset at release counts, not the state: a pull-down needs y at or below -65, and a
  // pull-up needs y + H beyond C + 65.
  if (pullsUp() ? y + H <= C + kThreshold : y > -kThreshold) return;
  // A source that is already loading gets no second trigger.
  if (loading) return;
  // The strip shows it is loading before the owner hears of it: an owner that has nothing to
  // load finishes at once, and its finish must be the last word.
  setState(PRState::Loading);
  // A pull-up strip hidden behind a bar shows again now that it is loading.
  followTable(scrollView);
  UIEdgeInsets open = pullsUp() ? UIEdgeInsetsMake(0, 0, restingBottom_ + kThreshold, 0)
                                : UIEdgeInsetsMake(kLoadingTop, 0, restingBottom_, 0);
  // shared_from_this needs the scroll view to be owned by a shared_ptr; the copy keeps it alive
  // for the animation block.
  auto keep = std::static_pointer_cast<UIScrollView>(scrollView.shared_from_this());
  UIView::animateWithDuration(kInsetOpenSeconds, [keep, open] { keep->setContentInset(open); });
  auto delegate = delegate_.lock();
  // With no delegate the strip stays in Loading, with the inset open, until a finish call comes.
  if (!delegate) return;
  if (pullsUp())
    delegate->prMoreRefreshTableHeaderDidTriggerRefresh(*this);
  else
    delegate->prRefreshTableHeaderDidTriggerRefresh(*this);
}

void PRRefreshTableHeaderView::prRefreshScrollViewDataSourceDidFinishedLoading(
    UIScrollView& scrollView) {
  auto keep = std::static_pointer_cast<UIScrollView>(scrollView.shared_from_this());
  UIView::animateWithDuration(kInsetCloseSeconds,
                              [keep, rest = resting()] { keep->setContentInset(rest); });
  setState(PRState::Normal);
  // The table goes back to rest: the strip behind a bar with it.
  if (!scrollView.isDragging() && pullsUp() && restingBottom_ > 0) setAlpha(0);
}

void PRRefreshTableHeaderView::prRefreshScrollViewDataSourceDidFinishedLoadingNoAnimations() {
  // Only the state changes; the inset is reset by the next drag's scroll.
  setState(PRState::Normal);
}

void PRRefreshTableHeaderView::setCurActivityColor(const std::shared_ptr<UIColor>& color) {
  // The shared_ptrs are compared by address, so this is true only when color is the very object
  // whiteColor() returned.
  const bool night = color == UIColor::whiteColor();
  activityView_->setActivityIndicatorViewStyle(night ? UIActivityIndicatorViewStyle::White
                                                     : UIActivityIndicatorViewStyle::Gray);
  setBackgroundColor(stripGround(night));
  lookOfLabel(*statusLabel_, night);
  lookOfLabel(*lastUpdatedLabel_, night);
}

NS_CLASS_IMPLEMENTATION(PRRefreshTableHeaderView) {
  // Registers these two methods under their names, so they can also be called by selector.
  c.method("refreshLastUpdatedDate", &PRRefreshTableHeaderView::refreshLastUpdatedDate);
  c.method("prRefreshScrollViewDataSourceDidFinishedLoadingNoAnimations",
           &PRRefreshTableHeaderView::prRefreshScrollViewDataSourceDidFinishedLoadingNoAnimations);
}
