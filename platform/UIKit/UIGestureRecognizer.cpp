/*
 * Base gesture recogniser: it holds its target actions, the touches it tracks and its state.
 * Requested state changes go through UITouchDelivery::requestState, which decides when they take
 * effect. Timers run on the main run loop, hold only a weak reference and settle touch delivery
 * after firing. resetState returns the recogniser to Possible, clears its touches and, if it was
 * engaged, has delivery forget it before calling reset().
 */
#include "UIKit/UIGestureRecognizer.h"

#include <algorithm>

#include "Foundation/NSTimer.h"
#include "UIKit/UITouchDelivery.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

UIGestureRecognizer::UIGestureRecognizer(Selector action) {
  // A null selector adds no target.
  if (action) targets_.push_back({std::move(action)});
}

UIGestureRecognizer::~UIGestureRecognizer() {
  if (timer_) timer_->invalidate();
}

void UIGestureRecognizer::addTarget(Selector action) {
  if (!action) return;
  // The same action is never added twice.
  for (const auto& t : targets_)
    if (t.action == action) return;
  targets_.push_back({std::move(action)});
}

void UIGestureRecognizer::removeTarget(const void* target, std::string_view actionName) {
  std::erase_if(targets_, [&](const Target& t) {
    // A null target or an empty name matches anything, so passing both removes every target.
    bool targetMatches = !target || t.action.hasTarget(target);
    bool actionMatches = actionName.empty() || t.action.name() == actionName;
    return targetMatches && actionMatches;
  });
}

void UIGestureRecognizer::sendActions() {
  // Touch delivery may still hold a recogniser whose view is gone: its targets belonged to it.
  if (!view_) return;
  // self keeps the recogniser alive while actions run and is passed to them as the sender.
  auto self = std::static_pointer_cast<UIGestureRecognizer>(weak_from_this().lock());
  auto targets = targets_;  // an action may change the list
  for (const auto& t : targets) t.action(Value(std::static_pointer_cast<NSObject>(self)));
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
  // state_ is not written here; touch delivery applies the request.
  UITouchDelivery::requestState(*this, state);
}

void UIGestureRecognizer::setEnabled(bool enabled) {
  // Setting the same value does nothing.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (enabled) return;
  // Disabling cancels a gesture under way and fails one still possible while engaged; enabling
  // sends nothing.
  if (state_ == UIGestureRecognizerState::Began || state_ == UIGestureRecognizerState::Changed) {
    setState(UIGestureRecognizerState::Cancelled);
  } else if (state_ == UIGestureRecognizerState::Possible && engaged_) {
    setState(UIGestureRecognizerState::Failed);
  }
}

std::shared_ptr<UIView> UIGestureRecognizer::view() const {
  if (!view_) return nullptr;
  // Null once the view is no longer held by a shared pointer.
  return std::static_pointer_cast<UIView>(view_->weak_from_this().lock());
}

void UIGestureRecognizer::requireGestureRecognizerToFail(
    const std::shared_ptr<UIGestureRecognizer>& other) {
  // Null is ignored; duplicates are not checked.
  if (other) requiredToFail_.push_back(other);
}

CGPoint UIGestureRecognizer::locationInView(const UIView* view) const {
  // With no touches left, the last stored location is reported.
  CGPoint p = lastLocation_;
  if (!touches_.empty()) {
    p = {0, 0};
    for (const auto& t : touches_) {
      CGPoint q = t->locationInView(nullptr);
      p.x += q.x;
      p.y += q.y;
    }
    // The centroid of the touches: touches at (0, 0) and (10, 20) give (5, 10), in window
    // coordinates.
    p.x /= CGFloat(touches_.size());
    p.y /= CGFloat(touches_.size());
  }
  // Without a target view, or without an attached view, the point stays in window coordinates.
  if (!view || !view_) return p;
  auto w = view_->window();
  return view->convertPointFromView(p, w.get());
}

CGPoint UIGestureRecognizer::locationOfTouch(size_t index, const UIView* view) const {
  // An index past the tracked touches gives the zero point.
  if (index >= touches_.size()) return CGPointZero;
  return touches_[index]->locationInView(view);
}

void UIGestureRecognizer::ignoreTouch(const std::shared_ptr<UITouch>& touch, UIEvent*) {
  // Only drops the touch from the tracked list.
  std::erase(touches_, touch);
}

void UIGestureRecognizer::startTimer(double seconds, std::function<void()> fire) {
  // Only one timer runs at a time; starting another replaces it.
  stopTimer();
  // Weak, so a pending timer does not keep the recogniser alive.
  std::weak_ptr<NSObject> weak = weak_from_this();
  timer_ = NSTimer::timerWithTimeInterval(
      seconds, false, [weak, fire = std::move(fire)](const std::shared_ptr<NSTimer>&) {
        auto self = std::static_pointer_cast<UIGestureRecognizer>(weak.lock());
        if (!self) return;
        // Cleared before fire runs, so fire can start a new timer and timerRunning reports false
        // inside it.
        self->timer_.reset();
        fire();
        // Settles afterwards, so state requests made in fire take effect.
        UITouchDelivery::settle();
      });
  NSRunLoop::mainRunLoop()->addTimer(timer_, NSRunLoopCommonModes);
}

void UIGestureRecognizer::stopTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

bool UIGestureRecognizer::timerRunning() const {
  return timer_ && timer_->isValid();
}

void UIGestureRecognizer::resetState() {
  // Holds the recogniser alive, since forgetting it in delivery may drop the last other reference.
  auto keep = weak_from_this().lock();
  stopTimer();
  touches_.clear();
  seen_.clear();
  pending_ = UIGestureRecognizerState::Possible;
  state_ = UIGestureRecognizerState::Possible;
  if (engaged_) {
    engaged_ = false;
    // Only an engaged recogniser is known to touch delivery, so only it is forgotten.
    UITouchDelivery::forget(*this);
  }
  // Runs after the base state is cleared, so reset() sees Possible and no touches.
  reset();
}
