/*
 * Keeps a per-process stack of open transactions, each holding an animation duration, an actions
 * switch and a shared completion group. begin copies the parent's settings, and the setters change
 * only the innermost transaction; with none open they do nothing. Animations join a group through
 * currentGroup and report back through animationEnded. The completion runs once, after the group
 * is committed and none of its animations is pending.
 */
#include "QuartzCore/CATransaction.h"

#include <vector>

#include "Foundation/NSRunLoop.h"
#include "Foundation/ProcessState.h"

struct CATransaction::Group {
  std::function<void()> completion;
  int pending = 0;
  bool committed = false;
  bool ran = false;

  // The ran flag and the moved-out block make the completion run at most once.
  void runIfDone() {
    if (!committed || pending > 0 || ran || !completion) return;
    ran = true;
    auto block = std::move(completion);
    block();
  }
};

namespace {

struct Open {
  double duration = 0.25;
  bool disableActions = false;
  std::shared_ptr<CATransaction::Group> group = std::make_shared<CATransaction::Group>();
};

// Main thread only.  A transaction a life of the app left open goes with it.
std::vector<Open>& stack() {
  static ProcessState::Slot<std::vector<Open>> s;
  return *s;
}

}  // namespace

void CATransaction::begin() {
  Open o;
  if (!stack().empty()) {
    // Nested transactions start from their parent's settings.
    o.duration = stack().back().duration;
    o.disableActions = stack().back().disableActions;
  }
  stack().push_back(std::move(o));
}

void CATransaction::commit() {
  if (stack().empty()) return;
  auto group = stack().back().group;
  stack().pop_back();
  group->committed = true;
  // With nothing pending, the completion runs later from the main run loop, not inside commit.
  if (group->completion && group->pending == 0) {
    NSRunLoop::mainRunLoop()->performBlock([group] { group->runIfDone(); });
  }
}

double CATransaction::animationDuration() {
  return stack().empty() ? 0.25 : stack().back().duration;
}

void CATransaction::setAnimationDuration(double duration) {
  if (!stack().empty()) stack().back().duration = duration;
}

bool CATransaction::disableActions() {
  return !stack().empty() && stack().back().disableActions;
}

void CATransaction::setDisableActions(bool disable) {
  if (!stack().empty()) stack().back().disableActions = disable;
}

void CATransaction::setCompletionBlock(std::function<void()> block) {
  if (!stack().empty()) stack().back().group->completion = std::move(block);
}

std::shared_ptr<CATransaction::Group> CATransaction::currentGroup() {
  if (stack().empty()) return nullptr;
  auto group = stack().back().group;
  // Each call counts one pending animation, so it must be paired with one animationEnded.
  ++group->pending;
  return group;
}

void CATransaction::animationEnded(const std::shared_ptr<Group>& group) {
  if (!group) return;
  --group->pending;
  group->runIfDone();
}
