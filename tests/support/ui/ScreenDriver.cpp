/*
 * Carries out ScreenDriver's calls. The finders walk the shown windows front to back, and each
 * view tree depth first with the front subview first, skipping hidden or nearly transparent
 * branches. visiblePoint turns a found view into the middle of its unclipped part in screen
 * points. Gestures feed touches to UIEventDriver and let the virtual clock run in between through
 * wait. View-based calls go through pointOf, which records a non-fatal failure and returns false,
 * so a test keeps running after a miss.
 */
#include "support/ui/ScreenDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIWindow.h"
#include "support/MainLoop.h"
#include "support/ui/ShownText.h"

// A text field with no text reports its placeholder. A button without a current title, like any
// view of another kind, reports nothing, so findText never matches it.
bool shownText(const UIView& v, std::string& text) {
  if (auto label = dynamic_cast<const UILabel*>(&v)) {
    text = label->text();
    return true;
  }
  if (auto field = dynamic_cast<const UITextField*>(&v)) {
    text = field->text().empty() ? field->placeholder() : field->text();
    return true;
  }
  if (auto textView = dynamic_cast<const UITextView*>(&v)) {
    text = textView->text();
    return true;
  }
  if (auto button = dynamic_cast<const UIButton*>(&v)) {
    auto title = button->currentTitle();
    if (!title) return false;
    text = *title;
    return true;
  }
  return false;
}

namespace {

// Every shown window, frontmost first.
std::vector<std::shared_ptr<UIWindow>> shownWindows() {
  // The application's list is walked from its end so the result runs frontmost first; hidden
  // windows are left out.
  auto all = UIApplication::sharedApplication()->windows();
  std::vector<std::shared_ptr<UIWindow>> out;
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (!(*it)->isHidden()) out.push_back(*it);
  return out;
}

bool shows(const UIView& v) {
  // Alpha under 0.01 counts as not shown, and search stops at such a view, so nothing inside a
  // hidden or faded-out view is ever found.
  return !v.isHidden() && v.alpha() >= 0.01;
}

template <class Match>
std::shared_ptr<UIView> search(const std::shared_ptr<UIView>& v, const Match& match) {
  if (!shows(*v)) return nullptr;
  // The view itself (a button rather than its title label), then its subviews front first.
  if (match(*v)) return v;
  const auto& subviews = v->subviews();
  // Later subviews are drawn above earlier ones, so the walk starts from the last and the first
  // match is the frontmost.
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
    if (auto found = search(*it, match)) return found;
  return nullptr;
}

template <class Match>
std::shared_ptr<UIView> find(const Match& match) {
  for (const auto& w : shownWindows()) {
    // Laying out first brings frames and subviews up to date before they are searched.
    w->layoutIfNeeded();
    if (auto found = search(w, match)) return found;
  }
  return nullptr;
}

bool touchAt(CGPoint p, int finger, UITouchPhase phase) {
  return UIEventDriver::touches({{finger, phase, p}});
}

CGPoint lerp(CGPoint a, CGPoint b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace

std::shared_ptr<UIView> ScreenDriver::findTag(long tag) {
  return find([tag](const UIView& v) { return v.tag() == tag; });
}

std::shared_ptr<UIView> ScreenDriver::findText(std::string_view text) {
  return find([text](const UIView& v) {
    std::string shown;
    return shownText(v, shown) && shown == text;
  });
}

std::shared_ptr<UIView> ScreenDriver::findLabel(std::string_view label) {
  // An empty label matches nothing, so views without one cannot be found by asking for "".
  return find(
      [label](const UIView& v) { return !label.empty() && v.accessibilityLabel() == label; });
}

std::shared_ptr<UIView> ScreenDriver::findIdentifier(std::string_view identifier) {
  return find([identifier](const UIView& v) {
    return !identifier.empty() && v.accessibilityIdentifier() == identifier;
  });
}

bool ScreenDriver::visiblePoint(const std::shared_ptr<UIView>& view, CGPoint& point) {
  if (!view) return false;
  auto window = view->window();
  if (!window || window->isHidden()) return false;
  window->layoutIfNeeded();
  // The view's rect in window coordinates is cut by every clipping superview and by the window
  // itself. A hidden or faded ancestor means false.
  CGRect r = view->convertRectToView(view->bounds(), window);
  for (auto v = view->superview(); v; v = v->superview()) {
    if (!shows(*v)) return false;
    if (v->clipsToBounds() || v == window)
      r = CGRectIntersection(r, v->convertRectToView(v->bounds(), window));
  }
  if (!shows(*view) || CGRectIsNull(r) || CGRectIsEmpty(r)) return false;
  CGRect f = window->frame();
  // Adding the window's origin turns window coordinates into screen points: a rect (10, 10, 100,
  // 40) in a window at (0, 20) gives (60, 50).
  point = {CGRectGetMidX(r) + f.origin.x, CGRectGetMidY(r) + f.origin.y};
  return true;
}

namespace {

// ADD_FAILURE does not end the test. Returning false lets callers chain the lookup and the gesture
// with &&.
bool pointOf(const std::shared_ptr<UIView>& view, CGPoint& p, const char* what) {
  if (!view) {
    ADD_FAILURE() << what << ": no such view on screen";
    return false;
  }
  if (!ScreenDriver::visiblePoint(view, p)) {
    ADD_FAILURE() << what << ": " << view->className() << " does not show on screen";
    return false;
  }
  return true;
}

}  // namespace

bool ScreenDriver::tap(CGPoint point, int taps) {
  for (int i = 0; i < taps; ++i) {
    // Each tap after the first starts 0.1 s after the previous lift, and every finger stays down
    // for kTapDuration.
    if (i > 0) wait(0.1);
    if (!touchAt(point, 0, UITouchPhase::Began)) {
      ADD_FAILURE() << "tap at (" << point.x << ", " << point.y << "): no view takes touches";
      return false;
    }
    wait(kTapDuration);
    touchAt(point, 0, UITouchPhase::Ended);
  }
  return true;
}

bool ScreenDriver::tap(const std::shared_ptr<UIView>& view, int taps) {
  CGPoint p;
  return pointOf(view, p, "tap") && tap(p, taps);
}

bool ScreenDriver::tapTag(long tag, int taps) {
  CGPoint p;
  // The message is a temporary that lives to the end of the full expression, long enough for
  // pointOf to use its c_str.
  return pointOf(findTag(tag), p, ("tap tag " + std::to_string(tag)).c_str()) && tap(p, taps);
}

bool ScreenDriver::tapText(std::string_view text, int taps) {
  CGPoint p;
  return pointOf(findText(text), p, ("tap \"" + std::string(text) + "\"").c_str()) && tap(p, taps);
}

bool ScreenDriver::tapLabel(std::string_view label, int taps) {
  CGPoint p;
  return pointOf(findLabel(label), p, ("tap label \"" + std::string(label) + "\"").c_str()) &&
         tap(p, taps);
}

bool ScreenDriver::tapIdentifier(std::string_view identifier, int taps) {
  CGPoint p;
  return pointOf(findIdentifier(identifier), p,
                 ("tap identifier \"" + std::string(identifier) + "\"").c_str()) &&
         tap(p, taps);
}

bool ScreenDriver::touchDown(CGPoint point) {
  if (touchAt(point, 0, UITouchPhase::Began)) return true;
  ADD_FAILURE() << "touch at (" << point.x << ", " << point.y << "): no view takes touches";
  return false;
}

bool ScreenDriver::touchUp(CGPoint point) {
  if (touchAt(point, 0, UITouchPhase::Ended)) return true;
  ADD_FAILURE() << "lift at (" << point.x << ", " << point.y << "): no finger is down";
  return false;
}

bool ScreenDriver::longPress(CGPoint point, double duration) {
  if (!touchAt(point, 0, UITouchPhase::Began)) {
    ADD_FAILURE() << "long press at (" << point.x << ", " << point.y << "): no view takes touches";
    return false;
  }
  wait(duration);
  touchAt(point, 0, UITouchPhase::Ended);
  return true;
}

bool ScreenDriver::longPress(const std::shared_ptr<UIView>& view, double duration) {
  CGPoint p;
  return pointOf(view, p, "long press") && longPress(p, duration);
}

bool ScreenDriver::drag(CGPoint from, CGPoint to, double duration) {
  if (!touchAt(from, 0, UITouchPhase::Began)) {
    ADD_FAILURE() << "drag from (" << from.x << ", " << from.y << "): no view takes touches";
    return false;
  }
  // There is one move per screen frame: 0.3 s gives 18 steps of 1/60 s, with at least one step
  // even for a zero duration. The last step has t = 1, so the final move lands on `to` before the
  // lift.
  int steps = std::max(1, int(std::lround(duration / kFrame)));
  for (int i = 1; i <= steps; ++i) {
    wait(duration / steps);
    touchAt(lerp(from, to, double(i) / steps), 0, UITouchPhase::Moved);
  }
  touchAt(to, 0, UITouchPhase::Ended);
  return true;
}

bool ScreenDriver::drag(const std::shared_ptr<UIView>& view, CGPoint offset, double duration) {
  CGPoint p;
  return pointOf(view, p, "drag") && drag(p, {p.x + offset.x, p.y + offset.y}, duration);
}

namespace {

CGPoint towards(CGPoint from, UISwipeGestureRecognizerDirection direction, CGFloat distance) {
  switch (direction) {
    case UISwipeGestureRecognizerDirectionLeft:
      return {from.x - distance, from.y};
    case UISwipeGestureRecognizerDirectionUp:
      return {from.x, from.y - distance};
    case UISwipeGestureRecognizerDirectionDown:
      return {from.x, from.y + distance};
    // Right, and any value that is not one of the other three, moves rightward.
    default:
      return {from.x + distance, from.y};
  }
}

}  // namespace

bool ScreenDriver::swipe(CGPoint from, UISwipeGestureRecognizerDirection direction,
                         CGFloat distance, double duration) {
  return drag(from, towards(from, direction, distance), duration);
}

bool ScreenDriver::swipe(const std::shared_ptr<UIView>& view,
                         UISwipeGestureRecognizerDirection direction, CGFloat distance,
                         double duration) {
  CGPoint p;
  return pointOf(view, p, "swipe") && swipe(p, direction, distance, duration);
}

bool ScreenDriver::pinch(CGPoint center, CGFloat fromDistance, CGFloat toDistance,
                         double duration) {
  // Finger 0 sits left of the centre and finger 1 right, each half the distance away: centre (100,
  // 100) at distance 50 puts them at (75, 100) and (125, 100).
  auto at = [&](CGFloat d, int side) { return CGPointMake(center.x + side * d / 2, center.y); };
  if (!UIEventDriver::touches({{0, UITouchPhase::Began, at(fromDistance, -1)},
                               {1, UITouchPhase::Began, at(fromDistance, 1)}})) {
    ADD_FAILURE() << "pinch at (" << center.x << ", " << center.y << "): no view takes touches";
    return false;
  }
  int steps = std::max(1, int(std::lround(duration / kFrame)));
  CGFloat d = fromDistance;
  for (int i = 1; i <= steps; ++i) {
    wait(duration / steps);
    d = fromDistance + (toDistance - fromDistance) * CGFloat(i) / CGFloat(steps);
    UIEventDriver::touches(
        {{0, UITouchPhase::Moved, at(d, -1)}, {1, UITouchPhase::Moved, at(d, 1)}});
  }
  // d holds the last step's distance, which is toDistance because steps is at least one.
  UIEventDriver::touches({{0, UITouchPhase::Ended, at(d, -1)}, {1, UITouchPhase::Ended, at(d, 1)}});
  return true;
}

bool ScreenDriver::typeText(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    // One UTF-8 sequence at a time.
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte sets the length: 0x41 gives 1 byte, é's 0xC3 gives 2, 中's 0xE4 gives 3, and
    // 0xF0 or above gives 4. substr stops at the text's end if a sequence is cut short.
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (!UIEventDriver::insertText(text.substr(i, n))) {
      ADD_FAILURE() << "typing \"" << text << "\": nothing on screen takes text";
      return false;
    }
    i += n;
  }
  return true;
}

bool ScreenDriver::commitText(std::string_view text) {
  if (UIEventDriver::insertText(text)) return true;
  ADD_FAILURE() << "typing \"" << text << "\": nothing on screen takes text";
  return false;
}

bool ScreenDriver::pressReturn() {
  if (UIEventDriver::pressReturn()) return true;
  ADD_FAILURE() << "return: nothing on screen takes text";
  return false;
}

bool ScreenDriver::deleteBackward(int times) {
  // Stops at the first refused backspace; zero times presses nothing and returns true.
  for (int i = 0; i < times; ++i)
    if (!UIEventDriver::deleteBackward()) {
      ADD_FAILURE() << "backspace: nothing on screen takes text";
      return false;
    }
  return true;
}

bool ScreenDriver::shake() {
  if (UIEventDriver::shake()) return true;
  ADD_FAILURE() << "shake: no responder and no key window";
  return false;
}

bool ScreenDriver::tapStatusBar() {
  if (UIEventDriver::tapStatusBar()) return true;
  ADD_FAILURE() << "status bar: no single scroll view scrolls to top";
  return false;
}

void ScreenDriver::wait(double seconds) {
  // Time passes only on the virtual clock, with the main loop running what falls due.
  MainLoop::advance(seconds);
}
