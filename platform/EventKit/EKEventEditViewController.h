// The system's event editor ("添加事件"), presented modally over the app: a navigation
// controller whose screen shows the event it edits as the reader meets it: its title and place
// in two fields the reader can change ("标题", "位置"), its start and end ("开始", "结束") and its
// notes ("备注"), with "取消" and "存储" on its bar.  "存储" puts the fields' texts into the
// event and answers the edit delegate with Saved; "取消" answers with Canceled and leaves the
// event as it was.  Saving the event in the store and dismissing the editor are the delegate's
// job; a test may also answer through completeWithAction.  The screen shows the event as it is
// when the editor appears, so a caller fills the event in before presenting it.
// Main thread only.
#pragma once

#include <memory>

#include "EventKit/EKEventStore.h"
#include "UIKit/UINavigationController.h"

enum class EKEventEditViewAction { Canceled = 0, Saved = 1, Deleted = 2 };

class EKEventEditViewController;
class UILabel;
class UITextField;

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
  ~EKEventEditViewController() override;

  // The store it edits in; setting it gives the editor a new event of that store.
  const std::shared_ptr<EKEventStore>& eventStore() const { return eventStore_; }
  void setEventStore(std::shared_ptr<EKEventStore> store);
  const std::shared_ptr<EKEvent>& event() const { return event_; }
  void setEvent(std::shared_ptr<EKEvent> event);
  // Not retained.
  void setEditViewDelegate(std::weak_ptr<EKEventEditViewDelegate> delegate) {
    editViewDelegate_ = std::move(delegate);
  }

  // The reader's answer: Saved takes the fields' texts into the event first.
  void completeWithAction(EKEventEditViewAction action);

  void viewWillAppear(bool animated) override;

 private:
  void showEvent();
  std::shared_ptr<EKEventStore> eventStore_;
  std::shared_ptr<EKEvent> event_;
  std::weak_ptr<EKEventEditViewDelegate> editViewDelegate_;
  std::shared_ptr<UITextField> title_;
  std::shared_ptr<UITextField> location_;
  std::shared_ptr<UILabel> start_;
  std::shared_ptr<UILabel> end_;
  std::shared_ptr<UILabel> notes_;
};
