/*
 * Feeds simulated input into the UI. Touch calls become single-finger changes for UITouchDelivery.
 * Text calls reach the first responder only when it takes key input. The scroll wheel walks up
 * from the view hit in the topmost window and keeps one scroll view as its target until another
 * accepts the movement. shake sends three accelerometer samples, then motion began and ended.
 * reset clears touch delivery and the wheel target.
 */
#include "UIKit/UIEventDriver.h"

#include <algorithm>

#include "Foundation/Clock.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIAccelerometer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIEvent.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITextInput.h"
#include "UIKit/UIWindow.h"

bool UIEventDriver::touchDown(CGPoint point, int finger) {
  // The finger number keeps simultaneous fingers apart; each call delivers one change.
  return touches({{finger, UITouchPhase::Began, point}});
}

bool UIEventDriver::touchMove(CGPoint point, int finger) {
  return touches({{finger, UITouchPhase::Moved, point}});
}

bool UIEventDriver::touchUp(CGPoint point, int finger) {
  return touches({{finger, UITouchPhase::Ended, point}});
}

bool UIEventDriver::touchCancel(int finger) {
  // A cancel carries no location, so the point is zero.
  return touches({{finger, UITouchPhase::Cancelled, {}}});
}

bool UIEventDriver::touches(const std::vector<UITouchInput>& changes) {
  return UITouchDelivery::deliver(changes);
}

size_t UIEventDriver::fingersDown() {
  return UITouchDelivery::activeTouchCount();
}

namespace {

std::shared_ptr<UIResponder> typingResponder(UIKeyInput*& input) {
  auto r = UIResponder::firstResponder();
  // Succeeds only when the first responder adopts UIKeyInput; input receives the cast pointer as a
  // side result.
  input = dynamic_cast<UIKeyInput*>(r.get());
  return input ? r : nullptr;
}

}  // namespace

bool UIEventDriver::insertText(std::string_view text) {
  UIKeyInput* input = nullptr;
  // keep holds the responder alive while the raw input pointer is used.
  auto keep = typingResponder(input);
  if (!keep) return false;
  input->insertText(text);
  return true;
}

bool UIEventDriver::deleteBackward() {
  UIKeyInput* input = nullptr;
  auto keep = typingResponder(input);
  if (!keep) return false;
  input->deleteBackward();
  return true;
}

bool UIEventDriver::pressReturn() {
  // Return is delivered as a newline through the same path as typed text.
  return insertText("\n");
}

bool UIEventDriver::moveInsertionPoint(long offset) {
  UIKeyInput* input = nullptr;
  auto keep = typingResponder(input);
  // Fails when there is no typing responder or it does not adopt UITextInput; a cast of null
  // yields null.
  auto text = dynamic_cast<UITextInput*>(input);
  if (!text) return false;
  NSRange r = text->selectedRange();
  // Moving left starts from the selection's start and moving right from its end. With a selection
  // {5, 3}, +1 gives 9 and -1 gives 4, collapsing the selection.
  long from = offset < 0 ? long(r.location) : long(r.location + r.length);
  // The insertion point stays between 0 and the text length.
  long to = std::clamp<long>(from + offset, 0, long(text->textLength()));
  text->setSelectedRange(NSMakeRange(size_t(to), 0));
  return true;
}

namespace {

// The scroll view the wheel is dragging.
std::weak_ptr<UIView>& wheelTarget() {
  static ProcessState::Slot<std::weak_ptr<UIView>> target;
  return *target;
}

}  // namespace

bool UIEventDriver::scrollWheel(CGPoint point, CGPoint moved) {
  // Zero movement does nothing and keeps the current target.
  if (moved.x == 0 && moved.y == 0) return false;
  std::shared_ptr<UIView> hit;
  auto windows = UIApplication::sharedApplication()->windows();
  // Windows are tried from the last in the list back, with the point shifted by each window's
  // frame origin, until one hit is found.
  for (auto it = windows.rbegin(); it != windows.rend() && !hit; ++it) {
    CGRect f = (*it)->frame();
    hit = (*it)->hitTest(CGPointMake(point.x - f.origin.x, point.y - f.origin.y), nullptr);
  }
  for (auto v = hit; v; v = v->superview()) {
    auto scrollView = std::dynamic_pointer_cast<UIScrollView>(v);
    if (!scrollView) continue;
    auto previous = std::static_pointer_cast<UIScrollView>(wheelTarget().lock());
    if (previous == scrollView) {
      // The current target keeps the drag while it accepts; if it refuses, enclosing scroll views
      // get the movement.
      if (scrollView->wheelDrag(moved)) return true;
      continue;
    }
    if (!scrollView->wheelDrag(moved)) continue;
    // A new target ends the previous one's wheel drag before taking over.
    if (previous) previous->endWheelDrag();
    wheelTarget() = scrollView;
    return true;
  }
  // Nothing took the movement; the previous target is left as it was.
  return false;
}

void UIEventDriver::accelerate(double x, double y, double z) {
  UIAccelerometer::sharedAccelerometer()->deliverSample(x, y, z);
}

bool UIEventDriver::shake() {
  accelerate(0, 0, -1);
  accelerate(1, 0, 0);
  accelerate(1, 0, 0);
  std::shared_ptr<UIResponder> target = UIResponder::firstResponder();
  // Falls back to the key window when no responder is first.
  if (!target) target = UIApplication::sharedApplication()->keyWindow();
  if (!target) return false;
  // Began and ended each get their own event stamped with the current clock.
  UIEvent began(UIEventType::Motion, UIEventSubtype::MotionShake, ClockNow());
  target->motionBegan(UIEventSubtype::MotionShake, &began);
  UIEvent ended(UIEventType::Motion, UIEventSubtype::MotionShake, ClockNow());
  target->motionEnded(UIEventSubtype::MotionShake, &ended);
  return true;
}

bool UIEventDriver::tapStatusBar() {
  return UIScrollView::scrollToTopFromStatusBar();
}

void UIEventDriver::reset() {
  UITouchDelivery::reset();
  // Forgets the wheel target, so the next wheel movement picks its scroll view afresh.
  wheelTarget().reset();
}
