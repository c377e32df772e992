/*
 * Draws a dark rounded box over a view's bounds, holding an indicator (a spinner, a round progress
 * view or a custom view) above up to two lines of text, and fades or zooms it in and out. Property
 * setters hop to the main thread and mark the view for layout and drawing; layoutSubviews sizes
 * the box into width_ and height_, which drawRect then fills. Showing can wait out a grace time
 * and hiding a minimum show time, each through a timer that holds the HUD weakly;
 * showWhileExecuting ties both to a task run on its own thread. Static helpers build the app's
 * prompts on top: a centred text HUD in the window, one at a time, and strips that slide down from
 * the top of a view and back up.
 */
#include "ui/framework/PHProgressHUD.h"

#include <cmath>
#include <thread>

#include "CoreGraphics/CGGradient.h"
#include "Foundation/Clock.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSException.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSTimer.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIWindow.h"
#include "core/ApplicationWindow.h"
#include "core/DayTheme.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "ui/framework/PHRoundProgressView.h"

namespace {

// The gap between the indicator and each label below it.
constexpr CGFloat kPadding = 4;
constexpr double kAnimationDuration = 0.3;
// How long a window prompt stays by default, and the wait before retrying one while another is
// shown.
constexpr double kPromptSeconds = 1.0;
constexpr double kBarSlideSeconds = 0.85;
// The reused bar strip stays 1.5 s and the new bar strip 3 s, each after a 0.85 s slide.
constexpr double kBarShowSeconds = 1.5;
constexpr double kNewBarShowSeconds = 3.0;
constexpr CGFloat kPromptBarHeight = 26;
constexpr CGFloat kNewBarHeight = 44;

// The strip image and text colour of the current theme.
void applyBarTheme(UIImageView& strip, UILabel& label) {
  // The day theme uses the plain strip image and black text; otherwise the themed image and the
  // theme's font colour.
  bool day = isDayTheme();
  strip.setImage(UIImage::imageNamed(day ? "naviMsgBk" : "naviMsgBk_theme1"));
  label.setTextColor(day ? UIColor::blackColor() : UIBkImageView::getFontColor());
}

void moveToY(const std::shared_ptr<UIView>& view, CGFloat y) {
  CGRect f = view->frame();
  f.origin.y = y;
  view->setFrame(f);
}

// Slides the view to y; `ended`, when set, runs as the slide ends, unless the view has gone.
void slideToY(const std::shared_ptr<UIView>& view, CGFloat y, Selector ended = {}) {
  // The frame change happens between begin and commit, so it animates over 0.85 s.
  UIView::beginAnimations();
  UIView::setAnimationDuration(kBarSlideSeconds);
  UIView::setAnimationTransition(UIViewAnimationTransition::None, view, true);
  if (ended) {
    // The view, held weakly, is the animation delegate; `ended` is called when the slide stops.
    UIView::setAnimationDelegate(std::weak_ptr<UIView>(view));
    UIView::setAnimationDidStopSelector(std::move(ended));
  }
  moveToY(view, y);
  UIView::commitAnimations();
}

// Slides a strip up out of its view, where it hides once there: up above its view it would lie
// over whatever is above the view.  A strip called down again on its way stays shown.
void slideUpAndHide(const std::shared_ptr<UIView>& strip, CGFloat y) {
  std::weak_ptr<UIView> weak = strip;
  slideToY(strip, y, Selector("setHidden:", weak, [weak, y](const Value&) {
             // The slide set the frame to y at once, so a later call that moved the strip back
             // down leaves y at 0: e.g. a hide to -26, then showBarPrompt 0.3 s later sets 0, and
             // the strip stays shown.
             if (auto s = weak.lock(); s && s->frame().origin.y == y) s->setHidden(true);
           }));
}

// The strip of a view, or the strip itself.
std::shared_ptr<UIView> barStrip(const std::shared_ptr<UIView>& viewOrStrip) {
  // viewWithTag also matches the view itself, so passing the strip returns it unchanged.
  return viewOrStrip ? viewOrStrip->viewWithTag(PHProgressHUD::kBarPromptTag) : nullptr;
}

Selector stripSelector(const std::shared_ptr<UIView>& strip, std::string name,
                       void (*call)(const std::shared_ptr<UIView>&)) {
  std::weak_ptr<UIView> weak = strip;
  // Weak, so a delayed call after the strip is freed does nothing.
  return Selector(std::move(name), weak, [weak, call](const Value&) {
    if (auto s = weak.lock()) call(s);
  });
}

}  // namespace

// ---- life

PHProgressHUD::PHProgressHUD(CGRect frame)
    : UIView(frame),
      label_(std::make_shared<UILabel>(CGRectMake(0, 0, frame.size.width, frame.size.height))),
      detailsLabel_(
          std::make_shared<UILabel>(CGRectMake(0, 0, frame.size.width, frame.size.height))),
      labelFont_(UIFont::boldSystemFontOfSize(16)),
      detailsLabelFont_(UIFont::boldSystemFontOfSize(12)) {
  // Flexible margins keep the HUD's size as its parent resizes.
  setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                      UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
  // Clear and not opaque, so only the box drawn in drawRect shows; alpha 0 keeps the HUD invisible
  // until it is shown.
  setOpaque(false);
  setBackgroundColor(UIColor::clearColor());
  setAlpha(0);
  // Zero lines lets the main label wrap.
  label_->setNumberOfLines(0);
  updateIndicators();
}

PHProgressHUD::~PHProgressHUD() {
  // The timers hold the HUD only weakly, but they are invalidated here so none fires later.
  if (observing_) NSNotificationCenter::defaultCenter()->removeObserver(weak_from_this());
  if (graceTimer_) graceTimer_->invalidate();
  if (minShowTimer_) minShowTimer_->invalidate();
}

std::shared_ptr<PHProgressHUD> PHProgressHUD::initWithView(const std::shared_ptr<UIView>& view) {
  // A null view raises; on a window the rotation for the status bar's orientation is applied at
  // once.
  if (!view)
    NSException::raise(PHProgressHUDViewIsNillException,
                       "The view used in the PHProgressHUD initializer is nil.");
  auto hud = std::make_shared<PHProgressHUD>(view->bounds());
  if (std::dynamic_pointer_cast<UIWindow>(view)) hud->setTransformForCurrentOrientation(false);
  hud->observeOrientation();
  return hud;
}

std::shared_ptr<PHProgressHUD> PHProgressHUD::initWithWindow(
    const std::shared_ptr<UIWindow>& window) {
  return initWithView(window);
}

void PHProgressHUD::observeOrientation() {
  // The observer holds the HUD weakly; the destructor removes it once observing_ is set.
  std::weak_ptr<PHProgressHUD> weak = weakSelf<PHProgressHUD>();
  NSNotificationCenter::defaultCenter()->addObserver(
      weak,
      [weak](const NSNotificationPtr&) {
        if (auto self = weak.lock()) self->deviceOrientationDidChange();
      },
      UIDeviceOrientationDidChangeNotification);
  observing_ = true;
}

void PHProgressHUD::onMain(std::function<void()> step) {
  // On the main thread the step runs now; from any other thread it is posted without waiting, with
  // a strong reference keeping the HUD alive until it runs.
  if (NSThread::isMainThread()) {
    step();
    return;
  }
  auto keep = weak_from_this().lock();
  performOnMainThread([keep, step = std::move(step)] { step(); }, false);
}

// ---- properties

void PHProgressHUD::setMode(PHProgressHUDMode mode) {
  onMain([this, mode] {
    // Setting the same mode again changes nothing, except Indeterminate, which always rebuilds its
    // spinner.
    if (mode_ != PHProgressHUDMode::Indeterminate && mode_ == mode) return;
    mode_ = mode;
    updateIndicators();
    setNeedsLayout();
    setNeedsDisplay();
  });
}

void PHProgressHUD::setLabelText(std::string text) {
  onMain([this, text = std::move(text)] {
    labelText_ = text;
    setNeedsLayout();
    setNeedsDisplay();
  });
}

void PHProgressHUD::setDetailsLabelText(std::string text) {
  onMain([this, text = std::move(text)] {
    detailsLabelText_ = text;
    setNeedsLayout();
    setNeedsDisplay();
  });
}

void PHProgressHUD::setProgress(float progress) {
  onMain([this, progress] {
    // Stored in any mode; only a determinate HUD passes it on to its round progress view.
    progress_ = progress;
    if (mode_ != PHProgressHUDMode::Determinate) return;
    if (auto pie = std::dynamic_pointer_cast<PHRoundProgressView>(indicator_))
      pie->setProgress(progress);
    setNeedsDisplay();
  });
}

void PHProgressHUD::updateIndicators() {
  // The old indicator leaves the view first; CustomView without a custom view falls back to the
  // large white spinner.
  if (indicator_) indicator_->removeFromSuperview();
  if (mode_ == PHProgressHUDMode::CustomView && customView_) {
    indicator_ = customView_;
  } else if (mode_ == PHProgressHUDMode::Determinate) {
    indicator_ = std::make_shared<PHRoundProgressView>();
  } else {
    auto spinner =
        std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
    spinner->startAnimating();
    indicator_ = spinner;
  }
  addSubview(indicator_);
}

// ---- layout and drawing

void PHProgressHUD::layoutSubviews() {
  CGRect frame = bounds();
  // W and H are the HUD's bounds; M is the margin around the indicator and text inside the box.
  CGFloat W = frame.size.width, H = frame.size.height, M = margin_;
  CGRect ind = indicator_ ? indicator_->bounds() : CGRectZero;
  // The box starts as the indicator alone plus a margin on each side; the labels then widen and
  // heighten it.
  width_ = float(ind.size.width + 2 * M);
  height_ = float(ind.size.height + 2 * M);
  ind.origin.x = std::floor((W - ind.size.width) / 2) + xOffset_;
  ind.origin.y = std::floor((H - ind.size.height) / 2) + yOffset_;
  if (indicator_) indicator_->setFrame(ind);

  // Without main text the box holds the indicator only, and the details text is ignored too.
  if (labelText_.empty()) return;
  CGSize text = sizeWithFont(labelText_, labelFont_);
  // E.g. M 20, a 37-point spinner and text 100 by 20 in W 320: lw is 100, width_ grows from 77 to
  // 140, height_ from 77 to 101, and the spinner rises 12 so spinner and text sit centred
  // together.
  CGFloat lw = text.width <= W - 2 * M ? text.width : W - 4 * M;
  CGFloat th = text.height;
  label_->setFont(labelFont_);
  label_->setAdjustsFontSizeToFitWidth(false);
  label_->setTextAlignment(UITextAlignmentCenter);
  label_->setOpaque(false);
  label_->setBackgroundColor(UIColor::clearColor());
  label_->setTextColor(UIColor::whiteColor());
  label_->setText(labelText_);
  if (width_ < lw + 2 * M) width_ = float(lw + 2 * M);
  height_ += float(th + kPadding);
  ind.origin.y -= std::floor(th / 2 + kPadding / 2);
  if (indicator_) indicator_->setFrame(ind);
  CGRect labelFrame =
      CGRectMake(std::floor((W - lw) / 2) + xOffset_, CGRectGetMaxY(ind) + kPadding, lw, th);
  label_->setFrame(labelFrame);
  // Added once; later layouts only move it.
  if (label_->superview().get() != this) addSubview(label_);

  if (detailsLabelText_.empty()) return;
  CGSize details = sizeWithFont(detailsLabelText_, detailsLabelFont_);
  CGFloat dw = details.width <= W - 2 * M ? details.width : W - 4 * M;
  CGFloat dh = details.height;
  detailsLabel_->setFont(detailsLabelFont_);
  detailsLabel_->setAdjustsFontSizeToFitWidth(false);
  detailsLabel_->setTextAlignment(UITextAlignmentCenter);
  detailsLabel_->setOpaque(false);
  detailsLabel_->setBackgroundColor(UIColor::clearColor());
  detailsLabel_->setTextColor(UIColor::whiteColor());
  detailsLabel_->setText(detailsLabelText_);
  if (width_ < dw + 2 * M) width_ = float(dw + 2 * M);
  height_ += float(dh + kPadding);
  // Each details line moves the indicator and the label up by half its height plus half the
  // padding, so all three stay centred as one block.
  CGFloat up = std::floor(dh / 2 + kPadding / 2);
  ind.origin.y -= up;
  if (indicator_) indicator_->setFrame(ind);
  labelFrame.origin.y -= up;
  label_->setFrame(labelFrame);
  detailsLabel_->setFrame(CGRectMake(std::floor((W - dw) / 2) + xOffset_,
                                     CGRectGetMaxY(labelFrame) + kPadding, dw, dh));
  if (detailsLabel_->superview().get() != this) addSubview(detailsLabel_);
}

void PHProgressHUD::drawRect(CGRect) {
  auto ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  CGRect b = bounds();
  if (dimBackground_) {
    // Two RGBA stops: clear black at the centre to 75% black at radius min(width, height), painted
    // beyond the end as well.
    std::vector<CGFloat> components = {0, 0, 0, 0, 0, 0, 0, 0.75};
    auto gradient = CGGradient::createWithColorComponents(CGColorSpace::createDeviceRGB(),
                                                          components, {0, 1}, 2);
    CGPoint centre = CGPointMake(b.size.width / 2, b.size.height / 2);
    CGFloat radius = std::min(b.size.width, b.size.height);
    ctx->drawRadialGradient(gradient, centre, 0, centre, radius, kCGGradientDrawsAfterEndLocation);
  }
  // A box of width_ by height_ from the last layout, centred in the bounds, moved by the offsets
  // and rounded to whole points.
  CGRect box = CGRectMake(std::round((b.size.width - width_) / 2) + xOffset_,
                          std::round((b.size.height - height_) / 2) + yOffset_, width_, height_);
  ctx->setGrayFillColor(0, opacity_);
  CGFloat r = 10;
  ctx->beginPath();
  // A rounded rectangle with corner radius 10: a line along the top, then a quarter arc at each
  // corner, clockwise from the top right.
  ctx->moveToPoint(CGRectGetMinX(box) + r, CGRectGetMinY(box));
  ctx->addArc(CGRectGetMaxX(box) - r, CGRectGetMinY(box) + r, r, 3 * M_PI / 2, 0, false);
  ctx->addArc(CGRectGetMaxX(box) - r, CGRectGetMaxY(box) - r, r, 0, M_PI / 2, false);
  ctx->addArc(CGRectGetMinX(box) + r, CGRectGetMaxY(box) - r, r, M_PI / 2, M_PI, false);
  ctx->addArc(CGRectGetMinX(box) + r, CGRectGetMinY(box) + r, r, M_PI, 3 * M_PI / 2, false);
  ctx->closePath();
  ctx->fillPath();
}

// ---- showing and hiding

void PHProgressHUD::show(bool animated) {
  useAnimation_ = animated;
  // With a grace time the HUD waits; handleGraceTimer shows it only if taskInProgress_ is still
  // set, and only showWhileExecuting sets it.
  if (graceTime_ > 0) {
    std::weak_ptr<PHProgressHUD> weak = weakSelf<PHProgressHUD>();
    graceTimer_ = NSTimer::scheduledTimerWithTimeInterval(graceTime_, false,
                                                          [weak](const std::shared_ptr<NSTimer>&) {
                                                            if (auto self = weak.lock())
                                                              self->handleGraceTimer();
                                                          });
    return;
  }
  setNeedsDisplay();
  showUsingAnimation(useAnimation_);
}

void PHProgressHUD::handleGraceTimer() {
  graceTimer_ = nullptr;
  // The task finished within the grace time, so nothing is shown.
  if (!taskInProgress_) return;
  setNeedsDisplay();
  showUsingAnimation(useAnimation_);
}

void PHProgressHUD::showUsingAnimation(bool animated) {
  setAlpha(0);
  // Zoom starts at 1.5 times the size, over the orientation rotation, and shrinks back to it while
  // fading in over 0.3 s.
  if (animated && animationType_ == PHProgressHUDAnimation::Zoom)
    setTransform(CGAffineTransformConcat(rotationTransform_, CGAffineTransformMakeScale(1.5, 1.5)));
  // The show time, which hide uses to wait out minShowTime_.
  showStarted_ = ClockNow();
  if (!animated) {
    setAlpha(1);
    return;
  }
  UIView::beginAnimations();
  UIView::setAnimationDuration(kAnimationDuration);
  setAlpha(1);
  if (animationType_ == PHProgressHUDAnimation::Zoom) setTransform(rotationTransform_);
  UIView::commitAnimations();
}

void PHProgressHUD::hide(bool animated) {
  useAnimation_ = animated;
  // E.g. minShowTime_ 1.0 with the HUD shown for 0.3 s: the hide runs 0.7 s later from
  // handleMinShowTimer. A negative start time skips the wait.
  if (minShowTime_ > 0 && showStarted_ >= 0) {
    double shown = ClockNow() - showStarted_;
    if (shown < minShowTime_) {
      std::weak_ptr<PHProgressHUD> weak = weakSelf<PHProgressHUD>();
      minShowTimer_ = NSTimer::scheduledTimerWithTimeInterval(
          minShowTime_ - shown, false, [weak](const std::shared_ptr<NSTimer>&) {
            if (auto self = weak.lock()) self->handleMinShowTimer();
          });
      return;
    }
  }
  hideUsingAnimation(useAnimation_);
}

void PHProgressHUD::handleMinShowTimer() {
  minShowTimer_ = nullptr;
  hideUsingAnimation(useAnimation_);
}

void PHProgressHUD::hide(bool animated, double afterDelay) {
  auto self = weakSelf<PHProgressHUD>();
  // The flag travels as the selector's argument; the weak reference makes the delayed call do
  // nothing once the HUD is freed.
  performSelectorAfterDelay(Selector("hide:", self,
                                     [self](const Value& animatedFlag) {
                                       if (auto hud = self.lock())
                                         hud->hide(animatedFlag.boolValue());
                                     }),
                            Value(animated), afterDelay);
}

void PHProgressHUD::hideUsingAnimation(bool animated) {
  if (!animated) {
    setAlpha(0);
    done();
    return;
  }
  std::weak_ptr<PHProgressHUD> weak = weakSelf<PHProgressHUD>();
  UIView::animateWithDuration(
      kAnimationDuration,
      [this] {
        if (animationType_ == PHProgressHUDAnimation::Zoom)
          setTransform(
              CGAffineTransformConcat(rotationTransform_, CGAffineTransformMakeScale(0.5, 0.5)));
        // Fades to 0.02 rather than 0, and done() sets alpha 0 once the animation ends; Zoom
        // shrinks to half size.
        setAlpha(0.02);
      },
      [weak](bool) {
        if (auto self = weak.lock()) self->done();
      });
}

void PHProgressHUD::done() {
  // A strong reference for the call, since removeFromSuperview may release the last owner while
  // done() still runs.
  auto keep = weakSelf<PHProgressHUD>().lock();
  isFinished_ = true;
  setAlpha(0);
  // The delegate hears of the hide before the HUD leaves its superview.
  if (auto delegate = delegate_.lock()) delegate->hudWasHidden(*this);
  if (removeFromSuperViewOnHide_) removeFromSuperview();
}

void PHProgressHUD::showWhileExecuting(Selector method, Value object, bool animated) {
  methodForExecution_ = std::move(method);
  targetForExecution_ = methodForExecution_.target();
  objectForExecution_ = std::move(object);
  taskInProgress_ = true;
  auto self = weakSelf<PHProgressHUD>().lock();
  Selector task = methodForExecution_;
  Value argument = objectForExecution_;
  // The task runs on a detached thread that holds the HUD strongly, so the HUD lives until cleanUp
  // runs on the main thread.
  std::thread([self, task, argument] {
    task(argument);
    performOnMainThread([self] { self->cleanUp(); }, false);
  }).detach();
  // Showing after the thread starts lets a grace time see whether the task is still running.
  show(animated);
}

void PHProgressHUD::cleanUp() {
  taskInProgress_ = false;
  indicator_ = nullptr;
  targetForExecution_ = nullptr;
  objectForExecution_ = Value();
  // Hides with the animation choice made when it was shown.
  hide(useAnimation_);
}

// ---- orientation

void PHProgressHUD::deviceOrientationDidChange() {
  // Only a HUD whose superview is a window follows the device's orientation.
  if (std::dynamic_pointer_cast<UIWindow>(superview())) setTransformForCurrentOrientation(true);
}

void PHProgressHUD::setTransformForCurrentOrientation(bool animated) {
  // Starts from the parent's bounds. Landscape swaps them (320 by 480 becomes 480 by 320) and
  // turns the HUD -90 degrees for LandscapeLeft or 90 for LandscapeRight; upside-down turns it
  // 180.
  if (auto parent = superview()) setBounds(parent->bounds());
  UIInterfaceOrientation o = UIApplication::sharedApplication()->statusBarOrientation();
  CGFloat degrees = 0;
  if (o == UIInterfaceOrientation::LandscapeLeft || o == UIInterfaceOrientation::LandscapeRight) {
    CGRect b = bounds();
    setBounds(CGRectMake(0, 0, b.size.height, b.size.width));
    degrees = o == UIInterfaceOrientation::LandscapeLeft ? -90 : 90;
  } else if (o == UIInterfaceOrientation::PortraitUpsideDown) {
    degrees = 180;
  }
  rotationTransform_ = CGAffineTransformMakeRotation(degrees * M_PI / 180);
  if (animated) UIView::beginAnimations();
  setTransform(rotationTransform_);
  if (animated) UIView::commitAnimations();
}

// ---- the app's prompts

void PHProgressHUD::showPrompt(std::string_view text) {
  showPrompt(text, kPromptSeconds);
}

void PHProgressHUD::showPrompt(std::string_view text, double seconds) {
  auto window = applicationWindow();
  // Without a window there is nowhere to show it (the app always has one).
  if (!window) return;
  // One prompt at a time: while one is shown, the text is retried 1 s later with its own duration,
  // and retried again for as long as a prompt is still there.
  if (auto shown = window->viewWithTag(kPromptTag)) {
    std::string next(text);
    // The box is kept until the retry runs.
    performSelectorAfterDelay(
        Selector("showNextPrompt:", std::weak_ptr<UIView>(shown),
                 [shown, seconds](const Value& v) { showNextPrompt(v.string(), seconds); }),
        Value(next), kPromptSeconds);
    return;
  }
  auto hud = initWithView(window);
  window->addSubview(hud);
  hud->setTag(kPromptTag);
  // An empty image view is the indicator, so the box holds just the text.
  hud->setCustomView(std::make_shared<UIImageView>(CGRectZero));
  hud->setMode(PHProgressHUDMode::CustomView);
  // Removed on hide, so the tag is free for the next prompt.
  hud->setRemoveFromSuperViewOnHide(true);
  hud->setLabelText(std::string(text));
  hud->show(true);
  hud->hide(true, seconds);
}

void PHProgressHUD::showNextPrompt(std::string_view text, double seconds) {
  showPrompt(text, seconds);
}

void PHProgressHUD::initBarPrompt(const std::shared_ptr<UIView>& view) {
  // One strip per view: a view that already has one is left as it is.
  if (!view || view->viewWithTag(kBarPromptTag)) return;
  // The strip spans the full 320-point width, 26 high, and sits just above the view so it can
  // slide down to y 0.
  auto strip =
      std::make_shared<UIImageView>(CGRectMake(0, -kPromptBarHeight, 320, kPromptBarHeight));
  strip->setTag(kBarPromptTag);
  // Up above its view it would lie over whatever is above the view (the status strip).
  strip->setHidden(true);
  view->addSubview(strip);
  auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 320, kPromptBarHeight));
  label->setBackgroundColor(UIColor::clearColor());
  label->setTag(kBarPromptLabelTag);
  label->setTextAlignment(UITextAlignmentCenter);
  strip->addSubview(label);
  applyBarTheme(*strip, *label);
}

void PHProgressHUD::showBarPrompt(std::string_view text, const std::shared_ptr<UIView>& view) {
  if (!view) return;
  // Made on first use for the view, then reused.
  auto strip = barStrip(view);
  if (!strip) {
    initBarPrompt(view);
    strip = barStrip(view);
  }
  if (auto parent = strip->superview()) parent->bringSubviewToFront(strip);
  if (auto label = std::dynamic_pointer_cast<UILabel>(strip->viewWithTag(kBarPromptLabelTag)))
    label->setText(std::string(text));
  strip->setHidden(false);
  slideToY(strip, 0);
  // Hides 1.5 s later; hideBar(strip, false) cancels this call by the same selector name and
  // argument.
  performSelectorAfterDelay(
      stripSelector(strip, "hideBar:", [](const std::shared_ptr<UIView>& s) { hideBar(s); }),
      Value(std::static_pointer_cast<NSObject>(strip)), kBarShowSeconds);
}

void PHProgressHUD::hideBar(const std::shared_ptr<UIView>& viewOrStrip) {
  auto strip = barStrip(viewOrStrip);
  if (!strip) return;
  slideUpAndHide(strip, -kPromptBarHeight);
}

void PHProgressHUD::hideBar(const std::shared_ptr<UIView>& viewOrStrip, bool animated) {
  if (animated) {
    hideBar(viewOrStrip);
    return;
  }
  auto strip = barStrip(viewOrStrip);
  if (!strip) return;
  // Cancels a pending slide-up from showBarPrompt, matched by target, name and the strip as
  // argument.
  cancelPreviousPerformRequestsWithTarget(
      strip, "hideBar:", Value(std::static_pointer_cast<NSObject>(strip)));
  moveToY(strip, -kPromptBarHeight);
  strip->setHidden(true);
}

void PHProgressHUD::changeTheme() {
  auto window = applicationWindow();
  if (!window) return;
  // Rebuilds only the window's strip in the current theme; strips in other views keep the theme
  // they were made with.
  if (auto strip = window->viewWithTag(kBarPromptTag)) strip->removeFromSuperview();
  initBarPrompt(window);
}

void PHProgressHUD::showNewBarPrompt(std::string_view text, const std::shared_ptr<UIView>& view) {
  if (!view) return;
  // A new strip on every call, never reused, 44 high and placed just above the view.
  auto strip = std::make_shared<UIImageView>(CGRectMake(0, -kNewBarHeight, 320, kNewBarHeight));
  strip->setTag(kNewBarPromptTag);
  view->addSubview(strip);
  auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 320, kNewBarHeight));
  label->setNumberOfLines(0);
  label->setFont(UIFont::systemFontOfSize(14));
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextAlignment(UITextAlignmentCenter);
  label->setText(std::string(text));
  strip->addSubview(label);
  applyBarTheme(*strip, *label);
  view->bringSubviewToFront(strip);
  slideToY(strip, 0);
  // The selector holds the strip, so no argument is passed; the strip slides up after 3 s.
  performSelectorAfterDelay(
      stripSelector(strip, "hideNewBar:", [](const std::shared_ptr<UIView>& s) { hideNewBar(s); }),
      {}, kNewBarShowSeconds);
}

void PHProgressHUD::hideNewBar(const std::shared_ptr<UIView>& strip) {
  if (!strip) return;
  slideUpAndHide(strip, -kNewBarHeight);
  // Removed 1 s after the 0.85 s slide-up begins, so after the slide ends.
  performSelectorAfterDelay(
      stripSelector(strip,
                    "stopHideNewBar:", [](const std::shared_ptr<UIView>& s) { stopHideNewBar(s); }),
      {}, 1.0);
}

void PHProgressHUD::stopHideNewBar(const std::shared_ptr<UIView>& strip) {
  if (strip) strip->removeFromSuperview();
}

void PHProgressHUD::showHUDAddedToText(const std::shared_ptr<UIView>& view, std::string_view text) {
  auto hud = initWithView(view);
  view->addSubview(hud);
  hud->setCustomView(std::make_shared<UIImageView>(CGRectZero));
  hud->setMode(PHProgressHUDMode::CustomView);
  // Empty text shows the localized SendOk string; the HUD hides after 1 s.
  hud->setLabelText(text.empty() ? NSLocalizedString("SendOk") : std::string(text));
  hud->show(true);
  hud->hide(true, 1.0);
}

std::shared_ptr<PHProgressHUD> PHProgressHUD::showHUDAddedTo(const std::shared_ptr<UIView>& view,
                                                             bool animated) {
  // Returned so the caller can hide it, for instance with hideHUDForView.
  auto hud = initWithView(view);
  view->addSubview(hud);
  hud->show(animated);
  return hud;
}

bool PHProgressHUD::hideHUDForView(const std::shared_ptr<UIView>& view, bool animated) {
  if (!view) return false;
  const auto& subviews = view->subviews();
  // Searching from the last subview, the frontmost, the first HUD found is hidden and removed; the
  // function returns false when the view has none.
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (auto hud = std::dynamic_pointer_cast<PHProgressHUD>(*it)) {
      hud->setRemoveFromSuperViewOnHide(true);
      hud->hide(animated);
      return true;
    }
  }
  return false;
}

NS_CLASS_IMPLEMENTATION(PHProgressHUD) {}
