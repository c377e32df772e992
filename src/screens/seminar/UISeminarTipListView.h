// What the seminar's question, talk and registration tabs show until their lists are built:
// the tab's tip text as the one row, when the seminar has a tip for the tab.
// Main thread only.
#pragma once

#include "screens/seminar/UISeminarBaseView.h"

class UISeminarTipListView : public UISeminarBaseView {
  NS_CLASS(UISeminarTipListView, UISeminarBaseView)
 public:
  using UISeminarBaseView::UISeminarBaseView;

  void initLoadData() override;
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override;
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                           const NSIndexPath&) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
                                        const NSIndexPath& indexPath) override;
};
