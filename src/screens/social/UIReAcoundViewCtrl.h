// The recommended accounts (interface file "UIReAcoundViewCtrl"): one 70-high row per category of
// recommended platform accounts, with its channel icon, and a last row "全部帐号".  A row opens
// the friend picker in its category mode (the row's id) or, for "全部帐号" (id 1000), in its
// all-categories mode with the whole list.
//
// What callers rely on:
// - Made with a plain init and pushed (home menu item 4); it hides the navigation bar and draws
//   its own, whose back button pops.
// - The list comes from the stored channels marked as recommended when the view loads.  refresh
//   asks the server for the categories (bus type 42); a reply that is not a category list keeps
//   the list shown.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "UIKit/UIImage.h"
#include "UIKit/UITableView.h"
#include "model/NSReChannelItem.h"
#include "ui/framework/UIBaseViewCtrl.h"

class UIReAcoundViewCtrl : public UIBaseViewCtrl,
                           public UITableViewDataSource,
                           public UITableViewDelegate {
  NS_CLASS(UIReAcoundViewCtrl, UIBaseViewCtrl)
 public:
  static constexpr long kBarTag = 1, kBackTag = 2, kTitleTag = 4;
  static constexpr int kAllAccounts = 1000;
  static constexpr CGFloat kRowHeight = 70;

  UIReAcoundViewCtrl() = default;

  void loadView() override;
  void viewDidLoad() override;
  void setTheme();
  void readLocalFirst();
  void refresh();
  void reAccoundCallBack(const Value& reply);
  void sortArray();
  std::shared_ptr<UIImage> getImageByName(const std::string& imgName, int channelId);
  void cancel(const Value& sender);

  const std::vector<std::shared_ptr<NSReChannelItem>>& channelItemsArray() const {
    return channelItemsArray_;
  }
  void setChannelItemsArray(std::vector<std::shared_ptr<NSReChannelItem>> items) {
    channelItemsArray_ = std::move(items);
  }
  const std::shared_ptr<UITableView>& channelItemsTable() const { return channelItemsTable_; }

  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override {
    return long(channelItemsArray_.size());
  }
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                           const NSIndexPath&) override {
    return kRowHeight;
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                        const NSIndexPath& indexPath) override;

 private:
  std::vector<std::shared_ptr<NSReChannelItem>> channelItemsArray_;
  std::shared_ptr<UITableView> channelItemsTable_;
};
