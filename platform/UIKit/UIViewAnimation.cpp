// The animation class methods of UIView.  Changes made inside an animation block take effect
// at once and are drawn in their final state, with no frames in between: a committed animation
// is a timer on the main run loop that reports its end when its duration has passed.
#include <algorithm>

#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSTimer.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIView.h"

namespace {

// One begun block not yet committed. The setters change only the last block in the open list.
// hasDelegate tells "no delegate set" apart from "a delegate set and since destroyed": in the
// second case commitAnimations skips the did-stop call.
struct OpenBlock {
  UIViewAnimationRecord record;
  std::weak_ptr<void> delegate;
  bool hasDelegate = false;
  Selector didStop;
};

// A committed animation. The id lets its timer find and remove this entry, whatever has been added
// to or removed from the running list since.
struct Running {
  uint64_t id;
  UIViewAnimationRecord record;
  std::shared_ptr<NSTimer> timer;
};

// Main thread only.
struct AnimationState {
  bool enabled = true;
  // Stack of nested begun blocks; commitAnimations takes the last one.
  std::vector<OpenBlock> open;
  std::vector<Running> running;
  uint64_t nextId = 1;
};

// The state is made on first call, and endAll is armed on every call.
AnimationState& animationState() {
  static AnimationState s;
  // Animations belong to this start of the process's state: a restart ends them without their
  // completions, as a new process has none running.
  static ProcessState::Forgetter endAll([] {
    // The running list is moved out before the reset, so the fresh state is in place while the old
    // timers are invalidated. Their end callbacks then never run.
    auto ended = std::move(s.running);
    s = AnimationState{};
    for (auto& r : ended)
      if (r.timer) r.timer->invalidate();
  });
  endAll.arm();
  return s;
}

constexpr double kDefaultDuration = 0.2;

// Takes bits 16 and 17 of the options, ignoring every other bit; for example options 0x20000 give
// curve 2.
UIViewAnimationCurve curveOf(UIViewAnimationOptions options) {
  return UIViewAnimationCurve((options >> 16) & 3);
}

// Schedules the end of a committed animation; `ended` runs once the clock passes its end.
void schedule(UIViewAnimationRecord record, std::function<void()> ended) {
  AnimationState& s = animationState();
  auto loop = NSRunLoop::mainRunLoop();
  record.commitTime = loop->clock()->now();
  // Negative values count as 0, so delay -1 with duration 0.2 waits 0.2, and delay 0.1 with
  // duration 0.2 waits 0.3. With animations disabled the wait is 0, and the end comes on the next
  // timer firing.
  double wait = s.enabled ? std::max(0.0, record.delay) + std::max(0.0, record.duration) : 0;
  record.endTime = record.commitTime + wait;
  uint64_t id = s.nextId++;
  auto timer = NSTimer::timerWithTimeInterval(
      wait, false, [id, ended = std::move(ended)](const std::shared_ptr<NSTimer>&) {
        auto& list = animationState().running;
        // The entry is removed before ended() runs, so a runningAnimations call from inside the
        // callback no longer lists it.
        std::erase_if(list, [id](const Running& r) { return r.id == id; });
        ended();
      });
  s.running.push_back(Running{id, std::move(record), timer});
  loop->addTimer(timer, NSRunLoopCommonModes);
}

}  // namespace

void UIView::animateWithDuration(double duration, std::function<void()> animations,
                                 std::function<void(bool)> completion) {
  // Delay 0 and options 0, so the curve is 0.
  animateWithDuration(duration, 0, 0, std::move(animations), std::move(completion));
}

void UIView::animateWithDuration(double duration, double delay, UIViewAnimationOptions options,
                                 std::function<void()> animations,
                                 std::function<void(bool)> completion) {
  UIViewAnimationRecord record;
  record.duration = duration;
  record.delay = delay;
  record.curve = curveOf(options);
  // The changes are made synchronously before scheduling, so they hold at once. The completion
  // always receives true.
  if (animations) animations();
  schedule(std::move(record), [completion = std::move(completion)] {
    if (completion) completion(true);
  });
}

void UIView::beginAnimations(std::string_view animationID, Value context) {
  OpenBlock block;
  block.record.animationID = std::string(animationID);
  block.record.context = std::move(context);
  block.record.duration = kDefaultDuration;
  animationState().open.push_back(std::move(block));
}

void UIView::commitAnimations() {
  AnimationState& s = animationState();
  // A commit without a matching begin does nothing.
  if (s.open.empty()) return;
  OpenBlock block = std::move(s.open.back());
  s.open.pop_back();
  // An empty ID reaches the did-stop selector as an empty Value.
  Value id = block.record.animationID.empty() ? Value() : Value(block.record.animationID);
  schedule(std::move(block.record), [id, delegate = block.delegate, hasDelegate = block.hasDelegate,
                                     didStop = block.didStop] {
    // If no delegate was ever set, the selector is still called. If one was set and has been
    // destroyed, nothing is called.
    if (hasDelegate && delegate.expired()) return;
    if (didStop) didStop(id);
  });
}

void UIView::setAnimationDuration(double duration) {
  // Like each setter below, this acts only inside a begun block, on the innermost one. Outside a
  // block the call is ignored.
  if (!animationState().open.empty()) animationState().open.back().record.duration = duration;
}

void UIView::setAnimationDelay(double delay) {
  if (!animationState().open.empty()) animationState().open.back().record.delay = delay;
}

void UIView::setAnimationCurve(UIViewAnimationCurve curve) {
  if (!animationState().open.empty()) animationState().open.back().record.curve = curve;
}

// The view and bool arguments are ignored; only the transition kind is recorded.
void UIView::setAnimationTransition(UIViewAnimationTransition transition,
                                    const std::shared_ptr<UIView>&, bool) {
  if (!animationState().open.empty()) animationState().open.back().record.transition = transition;
}

void UIView::setAnimationDelegate(std::weak_ptr<void> delegate) {
  if (animationState().open.empty()) return;
  OpenBlock& block = animationState().open.back();
  block.delegate = std::move(delegate);
  block.hasDelegate = true;
}

void UIView::setAnimationDidStopSelector(Selector selector) {
  if (!animationState().open.empty()) animationState().open.back().didStop = std::move(selector);
}

bool UIView::areAnimationsEnabled() {
  return animationState().enabled;
}

void UIView::setAnimationsEnabled(bool enabled) {
  animationState().enabled = enabled;
}

// Copies, including the commitTime and endTime filled in by schedule.
std::vector<UIViewAnimationRecord> UIView::runningAnimations() {
  std::vector<UIViewAnimationRecord> out;
  for (const auto& r : animationState().running) out.push_back(r.record);
  return out;
}
