/*
 * The reader's subscription list screen. It builds its own view: a bar with a title, back and done
 * buttons, over a table of channels. It themes them by the day/night setting, and each tapped row
 * toggles that channel's subscription in channelItemsArray_. Toggles stay in memory until "done"
 * writes every record to local storage and posts the subscription codes as a global request.
 * Leaving goes through the view delegate when one is still alive, otherwise through the navigation
 * controller.
 */
#include "screens/reading/ChannelListViewController.h"

#include <vector>

#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSClass.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableViewCell.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"

NS_CLASS_IMPLEMENTATION(ChannelListViewController) {}

namespace {

constexpr const char* kCellIdentifier = "Cell";
constexpr CGFloat kBarHeight = 44;

// Only theme selection 1 counts as day; any other value takes the night images and colours.
bool isDay() {
  return UIBkImageView::getCurThemeSelect() == 1;
}

}  // namespace

// Only the name is stored; loadView builds every view in code, so no nib is read here.
std::shared_ptr<ChannelListViewController> ChannelListViewController::initWithNibName(
    std::string nibName) {
  auto screen = std::make_shared<ChannelListViewController>();
  screen->nibName_ = std::move(nibName);
  return screen;
}

// The nib's views: the bar (1) with the title (4), back (2) and done (3), and the table.
void ChannelListViewController::loadView() {
  // The width is fixed at 320 points; heights follow the application frame so the table reaches
  // the bottom.
  CGRect bounds = UIScreen::mainScreen()->applicationFrame();
  auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, bounds.size.height));
  auto bar = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, kBarHeight));
  bar->setTag(kBarTag);
  bar->setUserInteractionEnabled(true);
  root->addSubview(bar);
  auto title = std::make_shared<UILabel>(CGRectMake(80, 0, 160, kBarHeight));
  title->setTag(kTitleTag);
  title->setText("我的订阅");
  title->setTextAlignment(UITextAlignmentCenter);
  title->setFont(UIFont::boldSystemFontOfSize(18));
  title->setBackgroundColor(UIColor::clearColor());
  root->addSubview(title);
  auto self = weakSelf<ChannelListViewController>();
  auto back = UIButton::buttonWithType(UIButtonType::Custom);
  back->setFrame(CGRectMake(5, 6, 56, 32));
  back->setTag(kBackTag);
  back->setTitle("返回", UIControlStateNormal);
  back->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  back->addTarget(selector(self, &ChannelListViewController::cancel, "cancel"),
                  UIControlEventTouchUpInside);
  root->addSubview(back);
  auto done = UIButton::buttonWithType(UIButtonType::Custom);
  done->setFrame(CGRectMake(259, 6, 56, 32));
  done->setTag(kDoneTag);
  done->setTitle("完成", UIControlStateNormal);
  done->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  done->addTarget(selector(self, &ChannelListViewController::finish, "finish"),
                  UIControlEventTouchUpInside);
  root->addSubview(done);
  // The table starts under the 44-point bar and takes the rest, e.g. 460 - 44 = 416 points high
  // for a frame 460 high.
  channelItemsTable_ = std::make_shared<UITableView>(
      CGRectMake(0, kBarHeight, 320, bounds.size.height - kBarHeight), UITableViewStyle::Plain);
  channelItemsTable_->setDataSource(self);
  channelItemsTable_->setDelegate(self);
  root->addSubview(channelItemsTable_);
  setView(root);
}

void ChannelListViewController::viewDidLoad() {
  UIBaseViewCtrl::viewDidLoad();
  setTheme();
}

void ChannelListViewController::setTheme() {
  auto root = view();
  root->setBackgroundColor(UIBkImageView::getBkColor());
  // Views are looked up by tag, so the theme can be applied again at any time; a view that is not
  // found is skipped.
  auto bar = std::dynamic_pointer_cast<UIImageView>(root->viewWithTag(kBarTag));
  auto title = std::dynamic_pointer_cast<UILabel>(root->viewWithTag(kTitleTag));
  auto back = std::dynamic_pointer_cast<UIButton>(root->viewWithTag(kBackTag));
  auto done = std::dynamic_pointer_cast<UIButton>(root->viewWithTag(kDoneTag));
  bool day = isDay();
  auto ink = day ? UIColor::blackColor() : UIBkImageView::getFontColor();
  if (bar) bar->setImage(imageFileNamed(day ? "channelTopBar" : "topBar_theme1"));
  if (title) title->setTextColor(ink);
  if (back) {
    back->setTitleColor(ink, UIControlStateNormal);
    back->setBackgroundImage(imageFileNamed(day ? "leftBtn" : "leftBtn_theme1"),
                             UIControlStateNormal);
  }
  if (done) {
    done->setTitleColor(ink, UIControlStateNormal);
    done->setBackgroundImage(imageFileNamed(day ? "sendBtn" : "sendBtn_theme1"),
                             UIControlStateNormal);
  }
  // The table is null before loadView ran, and then only the bar and buttons are themed.
  if (channelItemsTable_) {
    // Below the last row the screen's own background shows: a plain table is white, a pale band
    // under the dark rows at night.
    channelItemsTable_->setBackgroundColor(day ? UIColor::whiteColor() : UIColor::clearColor());
    channelItemsTable_->setSeparatorStyle(day ? UITableViewCellSeparatorStyle::SingleLine
                                              : UITableViewCellSeparatorStyle::None);
    // Reloading makes the visible cells redraw with the new text colour, night lines and row
    // background.
    channelItemsTable_->reloadData();
  }
}

long ChannelListViewController::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&,
                                                               long) {
  // The section index is ignored: every section reports all channels.
  return long(channelItemsArray_.size());
}

CGFloat ChannelListViewController::tableViewHeightForRowAtIndexPath(
    const std::shared_ptr<UITableView>&, const NSIndexPath&) {
  return kRowHeight;
}

void ChannelListViewController::setChecked(const std::shared_ptr<UITableViewCell>& cell,
                                           bool checked) {
  // Any old mark is removed first, so repeated calls leave one mark when checked and none when
  // unchecked; a null cell (an off-screen row) does nothing.
  if (!cell) return;
  auto content = cell->contentView();
  if (auto old = content->viewWithTag(kCheckTag)) old->removeFromSuperview();
  if (!checked) return;
  auto check = std::make_shared<UIImageView>(CGRectMake(270, 30, 13, 9));
  check->setImage(imageFileNamed("channelCheck"));
  check->setTag(kCheckTag);
  check->setAccessibilityLabel("已订阅");
  content->addSubview(check);
}

std::shared_ptr<UITableViewCell> ChannelListViewController::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  // A reused cell is emptied of all content subviews, because each call adds the check and night
  // lines anew; the subviews are copied first so removing them does not disturb the loop.
  auto cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (cell) {
    for (const auto& sub : std::vector<std::shared_ptr<UIView>>(cell->contentView()->subviews()))
      sub->removeFromSuperview();
    cell->textLabel()->setText("");
  } else {
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, kCellIdentifier);
  }
  // A row outside the list gets the blank cell.
  if (indexPath.row < 0 || size_t(indexPath.row) >= channelItemsArray_.size()) return cell;
  const auto& channel = channelItemsArray_[size_t(indexPath.row)];
  bool day = isDay();
  cell->textLabel()->setTextColor(day ? UIColor::blackColor() : UIBkImageView::getFontColor());
  cell->textLabel()->setText(channel->name);
  cell->imageView()->setImage(UIFilePath::getImageByName(channel->iconImage, channel->type));
  setChecked(cell, channel->hasSubscribed);
  // At night the separators are off, so each row draws its own: a black line just above its top
  // edge and a faint white one at its top.
  if (!day) {
    auto dark = std::make_shared<UIView>(CGRectMake(0, -1, 320, 1));
    dark->setBackgroundColor(UIColor::blackColor());
    cell->contentView()->addSubview(dark);
    auto light = std::make_shared<UIView>(CGRectMake(0, 0, 320, 1));
    light->setBackgroundColor(UIColor::colorWithWhite(1, 0.2));
    cell->contentView()->addSubview(light);
  }
  cell->setBackgroundColor(
      UIColor::colorWithPatternImage(imageFileNamed(day ? "mysubcribe" : "mysubcribe_theme1")));
  return cell;
}

void ChannelListViewController::tableViewDidSelectRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  // Out-of-range rows are ignored, so a tap on a stale row changes nothing.
  if (indexPath.row < 0 || size_t(indexPath.row) >= channelItemsArray_.size()) return;
  auto& channel = channelItemsArray_[size_t(indexPath.row)];
  // Only the in-memory record changes; nothing is stored until finish.
  channel->hasSubscribed = !channel->hasSubscribed;
  setChecked(tableView->cellForRowAtIndexPath(indexPath), channel->hasSubscribed);
  // The check mark says what the tap did; the row does not stay highlighted over it.
  tableView->deselectRowAtIndexPath(indexPath, true);
}

void ChannelListViewController::cancel(const Value&) {
  // Through the delegate the pop is animated here but not in close; through the navigation
  // controller both animate.
  if (auto d = viewDelegate_.lock()) {
    d->popViewCtrl(true);
    return;
  }
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void ChannelListViewController::close() {
  if (auto d = viewDelegate_.lock()) {
    d->popViewCtrl(false);
    return;
  }
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void ChannelListViewController::finish(const Value&) {
  // The list may be taken away below: it stays alive to the end of the call.
  auto keep = self<ChannelListViewController>();
  // Local records are written before the request, so they are kept whichever way the screen
  // closes.
  updateSubscriptionInLocal();
  // With at least one channel subscribed, the screen closes and kFeedChannelsChange is posted.
  // With none, the delegate pops it, or without one the navigation goes back to its root, and no
  // change is posted.
  if (updateSubscriptionToServer()) {
    close();
    postNotification(kFeedChannelsChange);
    return;
  }
  if (auto d = viewDelegate_.lock()) {
    d->popViewCtrl(true);
  } else if (auto navigation = navigationController()) {
    navigation->popToRootViewControllerAnimated(true);
  }
}

void ChannelListViewController::updateSubscriptionInLocal() {
  for (const auto& channel : channelItemsArray_) ChannelItem::updateChannelItem(channel);
}

// Each subscribed channel gives four codes, its type followed by 1 to 4, all joined by "-". E.g.
// subscribed types 3 and 7 give "31-32-33-34-71-72-73-74". Unsubscribed channels are skipped, and
// none subscribed gives an empty string.
std::string ChannelListViewController::subscriptionString(const ChannelItemArray& channels) {
  std::string codes;
  for (const auto& channel : channels) {
    if (!channel->hasSubscribed) continue;
    for (int j = 1; j <= 4; ++j) {
      if (!codes.empty()) codes += "-";
      codes += std::to_string(channel->type) + std::to_string(j);
    }
  }
  return codes;
}

// The request is posted even when the codes are empty; the result only tells whether any channel
// was subscribed.
bool ChannelListViewController::updateSubscriptionToServer() {
  std::string codes = subscriptionString(channelItemsArray_);
  auto msg = std::make_shared<NSMsgSend>();
  msg->type = int(RequestType::UpdateSubscription);
  msg->data = Value(makeArray({Value(codes)}));
  postNotificationObject(kGlobeRequest, msg);
  return !codes.empty();
}
