// The small screen on which the reader ticks the channels of the subscribed feed: one 70-point
// row per subscribable channel with its icon, its name and a check mark (tag 309) on the ticked
// ones.  The channel screen opens it pushed, or lays its view over itself when no channel is
// subscribed.
//
// What callers rely on:
// - The opener gives it the channels (channelItemsArray, ChannelItem canSubscribeChannelItems)
//   and, laid over a screen, that screen as its viewDelegate.  A row tap only toggles the
//   channel in memory.
// - Done (tag 3, finish) stores every channel's choice in the catalogue and sends the
//   subscription as one code string (bus type 7), then: with a channel ticked the list closes
//   (popViewCtrl NO to the delegate, else a pop) and "feed_channels_change" is posted; with none
//   the delegate is asked popViewCtrl YES (the channel screen leaves), else the stack pops to
//   its root.
// - Back (tag 2, cancel) stores and sends nothing.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UITableView.h"
#include "model/ChannelItem.h"
#include "ui/framework/UIBaseViewCtrl.h"

class UIButton;

// What the channel screen answers for the list it laid over itself.
class ChannelListViewDelegate {
 public:
  virtual ~ChannelListViewDelegate() = default;
  // YES: leave the channel screen; NO: take the list away.
  virtual void popViewCtrl(bool leave) = 0;
};

class ChannelListViewController : public UIBaseViewCtrl,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate {
  NS_CLASS(ChannelListViewController, UIBaseViewCtrl)
 public:
  static constexpr long kBarTag = 1;
  static constexpr long kBackTag = 2;
  static constexpr long kDoneTag = 3;
  static constexpr long kTitleTag = 4;
  static constexpr long kCheckTag = 309;
  static constexpr CGFloat kRowHeight = 70;

  static std::shared_ptr<ChannelListViewController> initWithNibName(
      std::string nibName = "ChannelListViewController");

  void loadView() override;
  void viewDidLoad() override;
  void setTheme();

  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>& tableView,
                                      long section) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) override;
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
                                           const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
                                        const NSIndexPath& indexPath) override;

  void cancel(const Value& sender = {});
  void finish(const Value& sender = {});
  void updateSubscriptionInLocal();
  // Sends the codes of the ticked channels ("211-212-213-214-221-..."), even when there are
  // none; YES when there were some.
  bool updateSubscriptionToServer();
  // The code string of the ticked channels: four codes per channel, type then 1 to 4.
  static std::string subscriptionString(const ChannelItemArray& channels);

  const ChannelItemArray& channelItemsArray() const { return channelItemsArray_; }
  void setChannelItemsArray(ChannelItemArray items) { channelItemsArray_ = std::move(items); }
  const std::shared_ptr<UITableView>& channelItemsTable() const { return channelItemsTable_; }
  std::weak_ptr<ChannelListViewDelegate> viewDelegate() const { return viewDelegate_; }
  void setViewDelegate(std::weak_ptr<ChannelListViewDelegate> d) { viewDelegate_ = std::move(d); }

 private:
  // The check mark of a ticked row, in its content view.
  static void setChecked(const std::shared_ptr<UITableViewCell>& cell, bool checked);
  void close();

  std::string nibName_ = "ChannelListViewController";
  ChannelItemArray channelItemsArray_;
  std::shared_ptr<UITableView> channelItemsTable_;
  std::weak_ptr<ChannelListViewDelegate> viewDelegate_;
};
