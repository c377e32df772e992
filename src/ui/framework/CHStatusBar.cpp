/*
 * Builds a window over the status bar's frame and drives its parts from the show and hide calls.
 * The parts are a stretched background, a spinner, a centred label, a thin loading line near the
 * bottom edge and an ok icon that starts hidden. Every show call passes through
 * `showWithStatusMessage`, which makes the window visible and starts at most one repeating 1 s
 * timer. Each tick slides the loading line across, and a tick on a hidden window ends the timer.
 * The delayed hides and the timer block hold the bar only weakly, so a bar released in the
 * meantime is skipped.
 */
#include "ui/framework/CHStatusBar.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSTimer.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

NS_CLASS_IMPLEMENTATION(CHStatusBar) {}

std::shared_ptr<CHStatusBar> CHStatusBar::create() {
  return std::make_shared<CHStatusBar>();
}

CHStatusBar::CHStatusBar() : UIWindow(UIApplication::sharedApplication()->statusBarFrame()) {
  setWindowLevel(UIWindowLevelStatusBar + 1);
  const CGRect frame = this->frame();
  const CGFloat h = frame.size.height;

  auto background = std::make_shared<UIImageView>(frame);
  if (auto image = UIImage::imageNamed("statusbar_background.png"))
    background->setImage(image->stretchableImageWithLeftCapWidth(2, 0));
  addSubview(background);

  indicator_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
  // The spinner is sized from the bar height: for a 20-point bar it is 10×10 at (2,3).
  indicator_->setFrame(CGRectMake(2, 3, h - 10, h - 10));
  indicator_->setHidesWhenStopped(true);
  addSubview(indicator_);

  // The label starts one bar height in, past the square used by the spinner or the ok icon. For a
  // 20-point bar it starts at x 20.
  lblStatus_ = std::make_shared<UILabel>(CGRectMake(h, 0, 300, h));
  lblStatus_->setTextAlignment(UITextAlignmentCenter);
  lblStatus_->setBackgroundColor(UIColor::clearColor());
  lblStatus_->setTextColor(UIColor::blackColor());
  lblStatus_->setFont(UIFont::systemFontOfSize(15));
  addSubview(lblStatus_);

  auto line = UIImage::imageNamed("networkload");
  netload_ = std::make_shared<UIImageView>(line);
  // With no image the line has zero size, so the slide moves nothing visible.
  CGSize lineSize = line ? line->size() : CGSizeMake(0, 0);
  netload_->setFrame(CGRectMake(0, h - 2, lineSize.width, lineSize.height));
  addSubview(netload_);

  loadOk_ = std::make_shared<UIImageView>(UIImage::imageNamed("okicon"));
  loadOk_->setFrame(CGRectMake(0, 0, h, h));
  loadOk_->setHidden(true);
  addSubview(loadOk_);
}

CHStatusBar::~CHStatusBar() {
  // The timer repeats, so it must be invalidated here or it would keep firing after the bar is
  // gone.
  if (timer_) timer_->invalidate();
}

void CHStatusBar::showWithStatusMessage(std::optional<std::string> text) {
  loadOk_->setHidden(true);
  if (!text) return;
  lblStatus_->setText(*text);
  indicator_->startAnimating();
  setHidden(false);
  // This does nothing while a timer already runs, so repeated messages never stack timers.
  startAnimalByTime();
}

void CHStatusBar::showWithStatusOk(std::optional<std::string> text) {
  showWithStatusMessage(text);
  // This runs after `showWithStatusMessage` hid the icon, so the icon ends up shown. With no text
  // the label and visibility are left as they were, but the icon still shows and the spinner
  // stops.
  loadOk_->setHidden(false);
  indicator_->stopAnimating();
}

void CHStatusBar::showWithStatusFailed(std::optional<std::string> text) {
  showWithStatusMessage(text);
  indicator_->stopAnimating();
}

void CHStatusBar::showStatusOkOneTime(std::optional<std::string> text) {
  showWithStatusOk(std::move(text));
  std::weak_ptr<CHStatusBar> weak = weakSelf<CHStatusBar>();
  // The weak capture lets the bar be released before the 1.0 s hide fires.
  performAfterDelay(
      [weak] {
        if (auto bar = weak.lock()) bar->hide();
      },
      1.0);
}

void CHStatusBar::hide() {
  if (timer_) timer_->invalidate();
  // Clearing the timer lets the next message start a fresh slide.
  timer_.reset();
  indicator_->stopAnimating();
  std::weak_ptr<CHStatusBar> weak = weakSelf<CHStatusBar>();
  performAfterDelay(
      [weak] {
        if (auto bar = weak.lock()) bar->waitHide();
      },
      0.5);
}

void CHStatusBar::waitHide() {
  setHidden(true);
}

void CHStatusBar::startAnimalByTime() {
  if (timer_) return;
  std::weak_ptr<CHStatusBar> weak = weakSelf<CHStatusBar>();
  timer_ =
      NSTimer::scheduledTimerWithTimeInterval(1.0, true, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto bar = weak.lock()) bar->startAnimal();
      });
}

void CHStatusBar::startAnimal() {
  // On a hidden window the repeating timer would keep firing with nothing to show, so it is ended
  // here.
  if (isHidden()) {
    if (timer_) timer_->invalidate();
    timer_.reset();
    return;
  }
  const CGRect frame = this->frame();
  const CGFloat h = frame.size.height;
  CGRect line = netload_->frame();
  // The line is put back at the left edge without animation, so every tick restarts the slide from
  // x 0.
  line.origin = CGPointMake(0, h - 2);
  netload_->setFrame(line);
  UIView::beginAnimations("rawReadAnimation");
  UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
  UIView::setAnimationDuration(1.0);
  // The line ends at x = window width, so it slides fully out. On a 320-point-wide bar it moves
  // from 0 to 320 in 1.0 s.
  line.origin = CGPointMake(frame.size.width, h - 2);
  netload_->setFrame(line);
  UIView::commitAnimations();
}

void CHStatusBar::stopAnimal() {
  // This runs one slide step only on a visible window and never touches the timer.
  if (!isHidden()) startAnimal();
}

std::string CHStatusBar::text() const {
  return lblStatus_->text();
}

bool CHStatusBar::isSpinning() const {
  return indicator_->isAnimating();
}

bool CHStatusBar::isOkShown() const {
  return !loadOk_->isHidden();
}
