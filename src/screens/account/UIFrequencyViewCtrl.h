// How often new messages are checked for: "2分钟", "5分钟", "10分钟" or "关闭", stored in the user
// default "MessageFrequency" (seconds, -1 off).  Titled "检查频率".  No screen of the app opens
// it; it is made with a plain init and pushed.
//
// What callers rely on:
// - The tick always shows the stored value; a missing (0) value ticks "5分钟", the store's
//   default.  A tap stores the row's value at once and moves the tick.
// Portrait only.  Main thread only.
#pragma once

#include <memory>

#include "UIKit/UITableView.h"
#include "ui/framework/UINavibarBaseViewCtrl.h"

class UIFrequencyViewCtrl : public UINavibarBaseViewCtrl,
                            public UITableViewDataSource,
                            public UITableViewDelegate {
  NS_CLASS(UIFrequencyViewCtrl, UINavibarBaseViewCtrl)
 public:
  static constexpr long kChoices[] = {120, 300, 600, -1};

  void loadView() override;
  void viewDidLoad() override;

  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override {
    return 4;
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                        const NSIndexPath& indexPath) override;

  const std::shared_ptr<UITableView>& frequencyTableView() const { return frequencyTableView_; }

 private:
  std::shared_ptr<UITableView> frequencyTableView_;
};
