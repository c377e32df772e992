/*
 * Shows busy indicators over the application's window: a translucent black box holding a spinner
 * and a short text, a free-standing spinner, a large grey spinner, and the status bar's network
 * activity indicator. All of them live in one shared set of views. createViews must fill that set
 * before any start function can show the box or the free spinner; until then those functions only
 * turn on the network indicator. The start functions place and animate the views, and
 * UIViewBusy::hide stops and removes them again. When the process state restarts, the set is let
 * go and its views are taken off the screen.
 */
#include <cmath>

#include "Foundation/NSThread.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "core/ApplicationWindow.h"
#include "ui/framework/NSObject+UIViewBusy.h"
#include "ui/framework/UIMessageView.h"

namespace {

// Made by start-up for one start of the process's state: a restart takes them off the screen
// and lets them go, and the next start makes its own.
UIViewBusy::Views& shared() {
  // One set for the whole process until a restart; its members stay null until createViews (or,
  // for the large spinner, create_UIActivityIndView) makes them.
  static UIViewBusy::Views views;
  static ProcessState::Forgetter letGo([] {
    // The views are moved out first, so shared() already holds an empty set while the old views
    // leave their superviews.
    UIViewBusy::Views gone = std::move(views);
    views = UIViewBusy::Views();
    std::shared_ptr<UIView> shown[] = {gone.cover, gone.box, gone.freeSpinner, gone.largeSpinner};
    for (const auto& view : shown)
      if (view) view->removeFromSuperview();
  });
  letGo.arm();
  return views;
}

// Sets the indicator only when it differs from the wanted state, so repeated starts or stops
// change nothing.
void setNetworkIndicator(bool on) {
  auto app = UIApplication::sharedApplication();
  if (app->isNetworkActivityIndicatorVisible() != on) app->setNetworkActivityIndicatorVisible(on);
}

CGFloat screenHeight() {
  return UIScreen::mainScreen()->bounds().size.height;
}

std::shared_ptr<UIView> createBackgroundView() {
  auto box = std::make_shared<UIView>(UIViewBusy::standardFrame());
  box->setBackgroundColor(UIColor::blackColor());
  box->setAlpha(0.8);
  return box;
}

std::shared_ptr<UIActivityIndicatorView> createActivityIndicatorView() {
  // Spinner at (10, 5), 25 points square: in the 130 by 35 box this leaves 5 points above and
  // below it and a 5-point gap before the label at x 40.
  auto spinner = std::make_shared<UIActivityIndicatorView>(CGRectMake(10, 5, 25, 25));
  spinner->setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle::White);
  spinner->setFrame(CGRectMake(10, 5, 25, 25));
  return spinner;
}

std::shared_ptr<UILabel> createLabelPrompt() {
  // Fills the rest of the box: 40 + 90 = 130, the box's width.
  auto label = std::make_shared<UILabel>(CGRectMake(40, 5, 90, 25));
  label->setBackgroundColor(UIColor::clearColor());
  label->setFont(UIFont::boldSystemFontOfSize(15));
  label->setTextColor(UIColor::whiteColor());
  label->setTextAlignment(UITextAlignmentLeft);
  return label;
}

// The box with the text at the frame, in front in the view (the window when none).
void showBox(std::string_view text, CGRect frame, std::shared_ptr<UIView> in) {
  // The network indicator comes on even before the views are made, and stays on until hide.
  setNetworkIndicator(true);
  UIViewBusy::Views& v = shared();
  if (!v.box) return;
  v.label->setText(std::string(text));
  v.box->setFrame(frame);
  // A null view means the application's window; with no window either, the box is put in no view
  // but its spinner still animates.
  if (!in) in = applicationWindow();
  if (in) {
    in->addSubview(v.box);
    in->bringSubviewToFront(v.box);
  }
  v.boxSpinner->startAnimating();
}

}  // namespace

namespace UIViewBusy {

const Views& views() {
  return shared();
}

CGRect standardFrame() {
  // Centres the 130 by 35 box across the 320-point width (95 + 65 = 160) and in the screen less
  // the 20-point status bar: on a 480-point screen y = (480 - 20 - 35) / 2 = 212.5.
  return CGRectMake(95, (screenHeight() - 20 - 35) / 2, 130, 35);
}

void createViews() {
  Views& v = shared();
  // Makes the views once; later calls keep the existing set.
  if (v.box) return;
  // A clear, full-screen cover that only startBusyAnimationCenter places, behind its spinner; hide
  // takes it away.
  v.cover = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
  v.cover->setBackgroundColor(UIColor::clearColor());
  v.box = createBackgroundView();
  v.freeSpinner = createActivityIndicatorView();
  v.boxSpinner = createActivityIndicatorView();
  v.label = createLabelPrompt();
  v.box->addSubview(v.boxSpinner);
  v.box->addSubview(v.label);
}

void hide() {
  Views& v = shared();
  // Each step checks its view, so hide before createViews only turns off the network indicator;
  // the large spinner is left as it is.
  if (v.freeSpinner) {
    v.freeSpinner->stopAnimating();
    v.freeSpinner->removeFromSuperview();
  }
  if (v.boxSpinner) v.boxSpinner->stopAnimating();
  if (v.box) v.box->removeFromSuperview();
  if (v.cover) v.cover->removeFromSuperview();
  setNetworkIndicator(false);
}

}  // namespace UIViewBusy

void startActivityIndicatorAnimation() {
  startBusyAnimationWithString(UIViewBusy::kDownloadingText);
}

void startBusyAnimationWithString(std::string_view text, CGRect frame) {
  showBox(text, frame, nullptr);
}

void startBusyAnimationWithString(std::optional<std::string_view> text, double offsetY) {
  // Without text the requesting text is shown; offsetY is used as given, whereas
  // startAutoAnimationWithString truncates it.
  showBox(text ? *text : UIViewBusy::kRequestingText, CGRectMake(95, offsetY, 130, 35), nullptr);
}

void startBusyAnimationWithString(std::string_view text, CGRect frame,
                                  const std::shared_ptr<UIView>& view) {
  showBox(text, frame, view);
}

void startBusyAnimationInView(const std::shared_ptr<UIView>& view) {
  showBox(UIViewBusy::kLoadingText, UIViewBusy::standardFrame(), view);
}

namespace {

// Schedules the shared message strip's stopMessage for one second from now.
void stopMessageSoon() {
  auto strip = UIMessageView::sharedMessageView();
  performSelectorAfterDelay(selector(strip, &UIMessageView::stopMessage, "stopMessage"), {}, 1.0);
}

}  // namespace

void startAutoAnimationWithString(std::string_view text) {
  stopMessageSoon();
  startBusyAnimationWithString(text);
}

void startAutoAnimationWithString(std::string_view text, double offsetY) {
  stopMessageSoon();
  // The offset is truncated toward zero, e.g. 212.5 becomes 212.
  showBox(text, CGRectMake(95, std::trunc(offsetY), 130, 35), nullptr);
}

void startBusyAnimationCenter() {
  setNetworkIndicator(true);
  UIViewBusy::Views& v = shared();
  if (!v.freeSpinner) return;
  // The 30-point spinner is centred: x 145 + 15 = 160, and on a 480-point screen y = (480 - 20 -
  // 30) / 2 = 215.
  v.freeSpinner->setFrame(CGRectMake(145, (screenHeight() - 20 - 30) / 2, 30, 30));
  if (auto window = applicationWindow()) {
    // The cover goes in first, so the spinner, added after it and brought forward, lies on top.
    window->addSubview(v.cover);
    window->addSubview(v.freeSpinner);
    window->bringSubviewToFront(v.freeSpinner);
  }
  v.freeSpinner->startAnimating();
}

void startBusyAnimationByCenter(CGPoint point) {
  setNetworkIndicator(true);
  UIViewBusy::Views& v = shared();
  if (!v.freeSpinner) return;
  // The point becomes the 25-point spinner's top-left corner, not its centre.
  v.freeSpinner->setFrame(CGRectMake(point.x, point.y, 25, 25));
  if (auto window = applicationWindow()) {
    window->addSubview(v.freeSpinner);
    window->bringSubviewToFront(v.freeSpinner);
  }
  v.freeSpinner->startAnimating();
}

void startBusyAnimationWithFrame(CGRect frame) {
  setNetworkIndicator(true);
  UIViewBusy::Views& v = shared();
  // Only moves and animates the box spinner; the box itself is not shown here.
  if (!v.boxSpinner) return;
  v.boxSpinner->setFrame(frame);
  v.boxSpinner->startAnimating();
}

void create_UIActivityIndView(CGPoint point) {
  UIViewBusy::Views& v = shared();
  // (0, 0) stands for the default position (15, 980).
  if (point.x == 0 && point.y == 0) point = CGPointMake(15, 980);
  if (!v.largeSpinner) {
    // The 200-point frame is made on first use only; the sizeToFit below replaces its size.
    v.largeSpinner =
        std::make_shared<UIActivityIndicatorView>(CGRectMake(point.x, point.y, 200, 200));
  } else {
    CGRect f = v.largeSpinner->frame();
    v.largeSpinner->setFrame(CGRectMake(point.x, point.y, f.size.width, f.size.height));
  }
  v.largeSpinner->startAnimating();
  v.largeSpinner->setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle::Gray);
  v.largeSpinner->sizeToFit();
  // Sizing keeps the middle: the point is where the spinner's corner goes.
  CGRect sized = v.largeSpinner->frame();
  v.largeSpinner->setFrame(CGRectMake(point.x, point.y, sized.size.width, sized.size.height));
  // Flexible margins keep the spinner's size when its superview resizes; only the margins stretch.
  v.largeSpinner->setAutoresizingMask(
      UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
      UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
  // Unlike the other start functions, this one leaves the network indicator alone.
  if (auto window = applicationWindow()) window->addSubview(v.largeSpinner);
}

// Only the status bar's network indicator, with no view.
void startActivityIndicatorAnimationNOView() {
  setNetworkIndicator(true);
}

void stopActivityIndicatorViewAnimationNOView() {
  setNetworkIndicator(false);
}
