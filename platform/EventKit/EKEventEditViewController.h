// The system's event editor, presented modally over the app: it shows the event it is given
// (title, notes, start and end) for the user to save, delete or cancel.  The user's answer
// comes from completeWithAction (the window's buttons, or a test); a test may also script the
// answer of the next editor that appears (scriptNextAction), which it then gives on its own as
// soon as it is shown.  The edit delegate is told the action; saving the event in the store
// and dismissing the editor are the delegate's job.
// Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "EventKit/EKEventStore.h"
#include "UIKit/UINavigationController.h"

enum class EKEventEditViewAction { Canceled = 0, Saved = 1, Deleted = 2 };

class EKEventEditViewController;

class EKEventEditViewDelegate {
 public:
  virtual ~EKEventEditViewDelegate() = default;
  virtual void eventEditViewControllerDidCompleteWithAction(
      const std::shared_ptr<EKEventEditViewController>& controller,
      EKEventEditViewAction action) = 0;
};

class EKEventEditViewController : public UINavigationController {
  NS_CLASS(EKEventEditViewController, UINavigationController)
 public:
  EKEventEditViewController();

  // The store it edits in; setting it gives the editor a new event of that store.
  const std::shared_ptr<EKEventStore>& eventStore() const { return eventStore_; }
  void setEventStore(std::shared_ptr<EKEventStore> store);
  const std::shared_ptr<EKEvent>& event() const { return event_; }
  void setEvent(std::shared_ptr<EKEvent> event) { event_ = std::move(event); }
  // Not retained.
  void setEditViewDelegate(std::weak_ptr<EKEventEditViewDelegate> delegate) {
    editViewDelegate_ = std::move(delegate);
  }

  void completeWithAction(EKEventEditViewAction action);
  static void scriptNextAction(std::optional<EKEventEditViewAction> action);

  void viewDidAppear(bool animated) override;

 private:
  std::shared_ptr<EKEventStore> eventStore_;
  std::shared_ptr<EKEvent> event_;
  std::weak_ptr<EKEventEditViewDelegate> editViewDelegate_;
};
