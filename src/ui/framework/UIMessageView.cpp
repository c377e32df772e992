/*
 * A shared toast: a rounded, semi-transparent black strip with a centred white label, added to the
 * application window by showWithMessage. It is removed by a one-shot timer or by hideMessageView
 * and hideMessageViewWing. isShow_ guards against removing it twice, and timer_ tells whether a
 * hide is already scheduled.
 */
#include "ui/framework/UIMessageView.h"

#include "Foundation/LockedShared.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSTimer.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIColor.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIWindow.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/ApplicationWindow.h"

std::shared_ptr<UIMessageView> UIMessageView::sharedMessageView() {
  return LockedSingleton<UIMessageView>::shared([] { LockedSingleton<UIMessageView>::alloc(); });
}

UIMessageView::UIMessageView() : UIView(CGRectZero) {
  backgroundView_ = std::make_shared<UIView>(CGRectZero);
  backgroundView_->setBackgroundColor(UIColor::blackColor());
  backgroundView_->setAlpha(0.8);
  backgroundView_->layer()->setBorderWidth(1);
  backgroundView_->layer()->setCornerRadius(5);
  labelMsg_ = std::make_shared<UILabel>(CGRectZero);
  labelMsg_->setTextColor(UIColor::whiteColor());
  labelMsg_->setBackgroundColor(UIColor::clearColor());
  labelMsg_->setTextAlignment(UITextAlignmentCenter);
  backgroundView_->addSubview(labelMsg_);
}

void UIMessageView::showWithMessage(const std::string& message) {
  // The default frame is a 320 by 30 strip just under the navigation bar.
  showWithMessage(message, CGRectMake(0, kNaviBarHeight, 320, 30));
}

void UIMessageView::showWithMessage(const std::string& message, CGRect frame) {
  backgroundView_->setFrame(frame);
  labelMsg_->setFrame(CGRectMake(0, 0, frame.size.width, frame.size.height));
  labelMsg_->setText(message);
  // Without a window the text is still set and isShow_ still turns true, so the timer still runs
  // its hide.
  if (auto window = applicationWindow()) window->addSubview(backgroundView_);
  isShow_ = true;
  // A message shown while another is up keeps the first timer, so the new text hides when that
  // timer fires, not kShowSeconds after it was shown.
  if (timer_) return;
  // The timer holds only a weak pointer, so it does not keep this view alive.
  std::weak_ptr<UIMessageView> weak = std::static_pointer_cast<UIMessageView>(shared_from_this());
  timer_ = NSTimer::scheduledTimerWithTimeInterval(kShowSeconds, false,
                                                   [weak](const std::shared_ptr<NSTimer>&) {
                                                     if (auto self = weak.lock())
                                                       self->hideMessageView(Value());
                                                   });
}

void UIMessageView::hideMessageView(const Value&) {
  if (!isShow_) return;
  // Dropping the timer lets the next showWithMessage schedule a new one.
  timer_.reset();
  backgroundView_->removeFromSuperview();
  isShow_ = false;
}

void UIMessageView::hideMessageViewWing() {
  if (!isShow_) return;
  // An early hide invalidates the pending timer before hideMessageView drops it.
  if (timer_) timer_->invalidate();
  hideMessageView(Value());
}

void UIMessageView::stopMessage() {
  stopActivityIndicatorViewAnimation();
}

NS_CLASS_IMPLEMENTATION(UIMessageView) {
  c.method("stopMessage", &UIMessageView::stopMessage);
}
