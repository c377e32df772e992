// The left-hand side panel: the reader's shown channels (those without template 50) for quick
// switching, behind the main navigation stack.  Its head (tag 100, the product's name in its
// label tag 1) slides the channel screen back on a tap.  A tap on a channel switches the
// application's channel screen to it by posting the channel on "channel_refresh" (type 105);
// on the channel already shown it reloads the screen instead.  A channel that needs the platform
// account (number 3) waits while the account is bound and is opened after "bind_account_ok"
// (type 155), only while its row still holds that channel.  "channels_update" refreshes the
// list.  Nothing in the application makes this panel yet.
// Portrait only.  Main thread only.
#pragma once

#include <memory>

#include "UIKit/UITableView.h"
#include "model/ChannelItem.h"
#include "ui/framework/UIBaseViewCtrl.h"

class UIImageView;

class MenuViewController : public UIBaseViewCtrl,
                           public UITableViewDataSource,
                           public UITableViewDelegate {
  NS_CLASS(MenuViewController, UIBaseViewCtrl)
 public:
  static constexpr long kHeadTag = 100;
  static constexpr long kHeadLabelTag = 1;
  static constexpr CGFloat kRowHeight = 44;
  // The channel that needs the platform account, and the one with the subscription button.
  static constexpr int kAccountChannel = 3;
  static constexpr int kSubscriptionChannel = 5;
  static constexpr int kBindEvent = 155;
  static constexpr int kChannelRefreshType = 105;

  // initWithNibName:bundle:: observes the account binding and the channel list's updates.
  static std::shared_ptr<MenuViewController> create();
  ~MenuViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidUnload();
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientation::Portrait;
  }

  void setVisible(bool visible);
  bool isVisible() const { return visible_; }
  // The number of the channel on screen; reloads the list.
  void setCurrentType(int type);
  int currentType() const { return currentType_; }

  void tapAction(const Value& sender);
  void subcriptionAction(const Value& sender);
  void channelItemsDidUpdated(const Value& notification);
  void bindAccountOk(const Value& notification);

  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>& table,
                                      long section) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) override;
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                           const NSIndexPath&) override {
    return kRowHeight;
  }
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                        const NSIndexPath& indexPath) override;

  const std::shared_ptr<UITableView>& channelsTableView() const { return channelsTableView_; }
  const ChannelItemArray& channelItems() const { return channelItems_; }
  const Value& evenItem() const { return evenItem_; }
  const std::shared_ptr<UIImageView>& backImgView() const { return backImgView_; }

 private:
  std::shared_ptr<UITableView> channelsTableView_;
  int currentType_ = 0;
  ChannelItemArray channelItems_;
  Value evenItem_;
  std::shared_ptr<UIImageView> backImgView_;
  bool visible_ = true;
};
