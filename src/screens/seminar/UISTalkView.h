// The "我要提问" tab of an upcoming seminar: one fixed, non-scrolling row holding the seminar
// question composer (UIWriteView, tag 100) addressed to the seminar's guest, its text kept per
// seminar.  The screen's "发送" button sends it (sendText: the text is kept, then sent).
// Main thread only.
#pragma once

#include <memory>

#include "screens/seminar/UISeminarBaseView.h"

class UIWriteView;

class UISTalkView : public UISeminarBaseView {
  NS_CLASS(UISTalkView, UISeminarBaseView)
 public:
  static constexpr long kWriteTag = 100;
  static constexpr CGFloat kRowHeight = 372;

  using UISeminarBaseView::UISeminarBaseView;

  void initLoadData() override;
  void saveStatus();
  void sendText() override;
  void cancelViewCtrl() override;

  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>& tableView,
                                      long section) override;
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                           const NSIndexPath&) override {
    return kRowHeight;
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) override;

  // The composer of the row; null until the row is built.
  std::shared_ptr<UIWriteView> writeView() const;
};
