// The trade fair's catalogue: one row per company category of an expo entry (its logo, name,
// "new" mark and company count), 70 high.  A row opens the category's company list; a category
// marked new loses its mark as it opens.  Built from the layout of its interface file: the bar
// with the title (naviTitle) and the "返回" button (returnBtn, or backBtn for showType 1),
// then the table.  Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"
#include "model/NSCompanyItem.h"
#include "ui/framework/UIBaseViewCtrl.h"

class UICatlogViewCtrl : public UIBaseViewCtrl,
                         public UITableViewDataSource,
                         public UITableViewDelegate {
  NS_CLASS(UICatlogViewCtrl, UIBaseViewCtrl)
 public:
  static constexpr CGFloat kRowHeight = 70;

  static std::shared_ptr<UICatlogViewCtrl> initWithNibName(std::string nibName);

  void loadView() override;
  void viewDidLoad() override;

  // The categories: an array of NSCompanyItem (anything else in it is left out).
  void setCatlogInfo(const Value& info);
  const std::vector<NSCompanyItemPtr>& catlogInfo() const { return catlogInfo_; }
  const std::shared_ptr<UILabel>& naviTitle() const { return naviTitle_; }
  const std::shared_ptr<UITableView>& catlogTableView() const { return catlogTableView_; }
  int showType() const { return showType_; }
  void setShowType(int type) { showType_ = type; }

  void returnAction(const Value& sender);

  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override;
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                           const NSIndexPath&) override {
    return kRowHeight;
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
                                        const NSIndexPath& indexPath) override;

 private:
  std::shared_ptr<UILabel> naviTitle_;
  std::shared_ptr<UITableView> catlogTableView_;
  int showType_ = 0;
  std::vector<NSCompanyItemPtr> catlogInfo_;
  std::shared_ptr<UIButton> returnBtn_;
  std::shared_ptr<UIButton> backBtn_;
};
