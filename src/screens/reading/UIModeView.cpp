/*
 * Shows a run of numbered "readMode" pictures, one at a time, then removes itself. It starts
 * transparent with picture 1 and fades in after kPause. Each animation end either schedules the
 * next picture or ends the run. The next picture slides the view up by its own height, swaps the
 * image, and slides it back down. The timed steps hold this view only weakly.
 */
#include "screens/reading/UIModeView.h"

#include <string>

#include "Foundation/NSClass.h"
#include "Foundation/NSThread.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"

std::shared_ptr<UIModeView> UIModeView::initWithFrame(CGRect frame) {
  auto view = UIRecordBaseView::initWithFrame<UIModeView>(frame);
  view->setAlpha(0);
  view->imgView_ = std::make_shared<UIImageView>(frame);
  view->imgView_->setImage(UIImage::imageNamed("readMode1"));
  view->num_ = 1;
  view->addSubview(view->imgView_);
  performSelectorAfterDelay(
      selector(view->weakSelf<UIModeView>(), &UIModeView::showMode, "showMode"), Value(), kPause);
  return view;
}

// Every step animates for kAnimation with ease-in-out, and calls stop on this view when the step
// ends.
void UIModeView::beginAnimation(void (UIModeView::*stop)(const Value&), const char* name) {
  UIView::beginAnimations("reloadContentCell");
  UIView::setAnimationDuration(kAnimation);
  UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
  UIView::setAnimationDelegate(weakSelf<UIModeView>());
  UIView::setAnimationDidStopSelector(selector(weakSelf<UIModeView>(), stop, name));
}

void UIModeView::showMode(const Value&) {
  if (auto parent = superview())
    parent->bringSubviewToFront(std::static_pointer_cast<UIView>(shared_from_this()));
  beginAnimation(&UIModeView::animatedStop, "animatedStop:");
  setAlpha(1);
  UIView::commitAnimations();
}

void UIModeView::showNext(const Value&) {
  beginAnimation(&UIModeView::startShow, "startShow");
  CGRect f = frame();
  f.origin.y -= f.size.height;
  setFrame(f);
  UIView::commitAnimations();
}

// The picture changes while the view is up out of place, and the view then comes back down with
// it.
void UIModeView::startShow(const Value&) {
  imgView_->setImage(UIImage::imageNamed("readMode" + std::to_string(num_)));
  beginAnimation(&UIModeView::animatedStop, "animatedStop:");
  CGRect f = frame();
  f.origin.y += f.size.height;
  setFrame(f);
  UIView::commitAnimations();
}

// With kPictures of 3, pictures 1, 2 and 3 each show, and the view leaves after the third.
void UIModeView::animatedStop(const Value&) {
  if (num_ < kPictures) {
    ++num_;
    performSelectorAfterDelay(selector(weakSelf<UIModeView>(), &UIModeView::showNext, "showNext"),
                              Value(), kPause);
  } else {
    removeFromSuperview();
  }
}

NS_CLASS_IMPLEMENTATION(UIModeView) {}
