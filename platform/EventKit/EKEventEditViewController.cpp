#include "EventKit/EKEventEditViewController.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSThread.h"

NS_CLASS_IMPLEMENTATION(EKEventEditViewController) {}

namespace {

std::optional<EKEventEditViewAction>& scripted() {
  static std::optional<EKEventEditViewAction> action;
  return action;
}

}  // namespace

EKEventEditViewController::EKEventEditViewController()
    : UINavigationController(std::make_shared<UIViewController>()) {}

void EKEventEditViewController::setEventStore(std::shared_ptr<EKEventStore> store) {
  eventStore_ = std::move(store);
  event_ = EKEvent::eventWithEventStore(eventStore_);
}

void EKEventEditViewController::completeWithAction(EKEventEditViewAction action) {
  if (auto delegate = editViewDelegate_.lock())
    delegate->eventEditViewControllerDidCompleteWithAction(
        std::static_pointer_cast<EKEventEditViewController>(shared_from_this()), action);
}

void EKEventEditViewController::scriptNextAction(std::optional<EKEventEditViewAction> action) {
  scripted() = action;
}

void EKEventEditViewController::viewDidAppear(bool animated) {
  UINavigationController::viewDidAppear(animated);
  auto action = scripted();
  if (!action) return;
  scripted().reset();
  // Answers once the presentation that showed it is over, as a user would.
  std::weak_ptr<EKEventEditViewController> weak =
      std::static_pointer_cast<EKEventEditViewController>(shared_from_this());
  performSelectorAfterDelay(Selector("completeWithAction:", weak,
                                     [weak, a = *action](const Value&) {
                                       if (auto self = weak.lock()) self->completeWithAction(a);
                                     }),
                            Value(), 0);
}
