// The "活动介绍" tab of a seminar: the seminar's header (time, theme, introduction and
// "推荐给好友") then one row per host or guest ("向TA提问" unless the seminar has ended).  Its
// rows open no detail; a host's head opens the host's posts after the bind check (144).
// Main thread only.
#pragma once

#include "screens/seminar/UISeminarBaseView.h"

class UISActivityView : public UISeminarBaseView {
  NS_CLASS(UISActivityView, UISeminarBaseView)
 public:
  using UISeminarBaseView::UISeminarBaseView;

  // Keeps the seminar and lists it, then its hosts.
  void setSeminar(NSSeminarPtr seminar) override;
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override;
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                           const NSIndexPath& indexPath) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
                                        const NSIndexPath& indexPath) override;
  void showSemnarInfo(int row) override;
};
