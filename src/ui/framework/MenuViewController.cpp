/*
 * Builds the channel side panel: a 225-point-wide view with a tappable head and a borderless table
 * whose rows are drawn by hand from the shown channel list. The controller is its own table data
 * source and delegate, set in `viewDidLoad` after `loadView` built the table. Selecting a row does
 * one of three things. It can park the tap in `evenItem_` until the account binding notification,
 * reload the current channel screen, or switch channel by redrawing the list and posting a
 * refresh. The two notification observers are added only in `create()` and removed in the
 * destructor, so a panel made another way observes nothing.
 */
#include "ui/framework/MenuViewController.h"

#include <string>
#include <vector>

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIBkImageView.h"
#include "net/api/NSWeiBoNet.h"
#include "ui/framework/AppChannelScreen.h"
#include "ui/framework/NSStatusShow.h"

namespace {

constexpr const char* kCellIdentifier = "LeftViewTableCell";
// This is the settings flag that turns the channel-switch sound on.
constexpr int kSoundsFlag = 9;

std::shared_ptr<UIColor> grey(int level) {
  // Red, green and blue are equal, from a 0–255 level; for example, grey(74) is about 0.29 each.
  return UIColor::colorWithRed(level / 255.0, level / 255.0, level / 255.0, 1);
}

std::shared_ptr<UIView> plain(CGRect frame, int level) {
  auto view = std::make_shared<UIView>(frame);
  view->setBackgroundColor(grey(level));
  return view;
}

ChannelItemArray shownChannels() {
  // With no channel list the result is an empty array, so the table shows no rows.
  return ChannelItem::canUserChannelItemArray().value_or(ChannelItemArray{});
}

}  // namespace

std::shared_ptr<MenuViewController> MenuViewController::create() {
  auto panel = std::make_shared<MenuViewController>();
  auto weak = panel->weakSelf<MenuViewController>();
  // The observers are given a weak pointer to the panel, not an owning one.
  addObserverWithSelector(
      weak, selector(weak, &MenuViewController::bindAccountOk, "bindAccountOk:"), kBindAccountOk);
  addObserverWithSelector(
      weak, selector(weak, &MenuViewController::channelItemsDidUpdated, "channelItemsDidUpdated:"),
      kChannelsUpdate);
  return panel;
}

MenuViewController::~MenuViewController() {
  // Both names registered in `create()` are removed here.
  removeObserverWithName(weak_from_this(), kBindAccountOk);
  removeObserverWithName(weak_from_this(), kChannelsUpdate);
}

void MenuViewController::loadView() {
  CGFloat h = UIScreen::mainScreen()->bounds().size.height;
  // The view starts 20 points down, below the status bar. On a 480-point screen it is 225×460.
  setView(std::make_shared<UIView>(CGRectMake(0, 20, 225, h - 20)));
  backImgView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, 225, h - 20));
  backImgView_->setBackgroundColor(grey(74));
  view()->addSubview(backImgView_);
  auto head = std::make_shared<UIView>(CGRectMake(0, 0, 224, 44));
  head->setTag(kHeadTag);
  auto title = std::make_shared<UILabel>(CGRectMake(18, 0, 200, 44));
  title->setTag(kHeadLabelTag);
  title->setBackgroundColor(UIColor::clearColor());
  title->setTextColor(UIColor::whiteColor());
  title->setFont(UIFont::boldSystemFontOfSize(17));
  head->addSubview(title);
  view()->addSubview(head);
  // The table sits under the 44-point head. Its height h - 64 is the view's h - 20 less the head,
  // so it fills the rest.
  channelsTableView_ = std::make_shared<UITableView>(CGRectMake(0, 44, 224, h - 64));
  channelsTableView_->setBackgroundColor(UIColor::clearColor());
  channelsTableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
  view()->addSubview(channelsTableView_);
}

void MenuViewController::viewDidLoad() {
  UIBaseViewCtrl::viewDidLoad();
  // The table takes shared pointers to the controller, which `shared_from_this` can only give once
  // a `shared_ptr` owns it, as `create()` ensures.
  auto self = std::dynamic_pointer_cast<MenuViewController>(shared_from_this());
  channelsTableView_->setDataSource(self);
  channelsTableView_->setDelegate(self);
  if (auto head = view()->viewWithTag(kHeadTag)) {
    head->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        selector(weakSelf<MenuViewController>(), &MenuViewController::tapAction, "tapAction:")));
    if (auto label = std::dynamic_pointer_cast<UILabel>(head->viewWithTag(kHeadLabelTag)))
      label->setText(NSLocalizedString("SourceSubject"));
  }
  // The list is read when the view loads, not in `create()`.
  channelItems_ = shownChannels();
  CGRect f = view()->frame();
  f.size.height = UIScreen::mainScreen()->bounds().size.height - 20;
  view()->setFrame(f);
}

void MenuViewController::viewDidUnload() {
  // Both are dropped with the view; a later `loadView` and `viewDidLoad` rebuild the table and
  // reload the list.
  channelsTableView_.reset();
  channelItems_.clear();
}

void MenuViewController::setVisible(bool visible) {
  visible_ = visible;
  view()->setHidden(!visible);
}

void MenuViewController::setCurrentType(int type) {
  currentType_ = type;
  // Without a table, only the number is kept, and a later load draws the rows with it.
  if (channelsTableView_) channelsTableView_->reloadData();
}

void MenuViewController::tapAction(const Value&) {
  AppChannelScreen::perform("naviGoOut");
}

void MenuViewController::subcriptionAction(const Value&) {
  auto app = UIApplication::sharedApplication();
  auto delegate = app ? std::dynamic_pointer_cast<NSObject>(app->delegate()) : nullptr;
  // The message is sent only if the delegate answers to it; otherwise the action does nothing.
  if (delegate && delegate->respondsToSelector("susbscription"))
    delegate->performSelector("susbscription");
}

void MenuViewController::channelItemsDidUpdated(const Value&) {
  // The table is not reloaded here, so the new list shows at the table's next reload, for example
  // through `setCurrentType`.
  channelItems_ = shownChannels();
}

// ---- rows

long MenuViewController::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) {
  return long(channelItems_.size());
}

std::shared_ptr<UITableViewCell> MenuViewController::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  auto cell = table->dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (cell) {
    // The subview list is copied first, because removing views changes the list being walked.
    for (auto& sub : std::vector(cell->contentView()->subviews())) sub->removeFromSuperview();
  } else {
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, kCellIdentifier);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    // The panel's own background shows through the rows.
    cell->setBackgroundColor(UIColor::clearColor());
    cell->contentView()->setBackgroundColor(UIColor::clearColor());
  }
  long row = indexPath.row;
  // A row outside the list gets a bare cell instead of indexing past the end.
  if (row < 0 || size_t(row) >= channelItems_.size()) return cell;
  const auto& item = channelItems_[size_t(row)];
  auto content = cell->contentView();
  // There are three backgrounds: the selection image for the current channel, a plain grey-74 body
  // for row 0, and for any other row a light 1-point top rule (97) over a 42-point body.
  if (item->type == currentType_) {
    auto selected = std::make_shared<UIImageView>(CGRectMake(0, 0, 224, 43));
    selected->setImage(UIImage::imageNamed("menuSelect"));
    content->addSubview(selected);
  } else if (row == 0) {
    content->addSubview(plain(CGRectMake(0, 0, 224, 43), 74));
  } else {
    content->addSubview(plain(CGRectMake(0, 0, 224, 1), 97));
    content->addSubview(plain(CGRectMake(0, 1, 224, 42), 74));
  }
  // Every row gets a dark rule (44) at y 43. The last row also gets a light rule at y 44, below
  // the row's 44 points.
  content->addSubview(plain(CGRectMake(0, 43, 224, 1), 44));
  if (size_t(row) + 1 == channelItems_.size())
    content->addSubview(plain(CGRectMake(0, 44, 224, 1), 97));
  auto name = std::make_shared<UILabel>(CGRectMake(18, 3, 100, 40));
  name->setBackgroundColor(UIColor::clearColor());
  name->setFont(UIFont::systemFontOfSize(16));
  name->setTextColor(UIColor::whiteColor());
  name->setText(item->name);
  content->addSubview(name);
  return cell;
}

void MenuViewController::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                                          const NSIndexPath& indexPath) {
  long row = indexPath.row;
  if (row < 0 || size_t(row) >= channelItems_.size()) return;
  auto item = channelItems_[size_t(row)];
  // Without a login for event 155, the tap is parked as [table, row, item] for `bindAccountOk`,
  // and nothing else happens.
  if (item->type == kAccountChannel && !NSWeiBoNet::isLogined(kBindEvent)) {
    // Kept with its channel: the tap runs again only while the row still shows it.
    evenItem_ =
        Value(makeArray({Value(std::static_pointer_cast<NSObject>(table)), Value(int64_t(row)),
                         Value(std::static_pointer_cast<NSObject>(item))}));
    return;
  }
  if (item->type == currentType_) {
    AppChannelScreen::perform("reloadChannelView");
    return;
  }
  // `setCurrentType` runs before the post, so the list is redrawn with the new row highlighted
  // before observers of the refresh run.
  setCurrentType(item->type);
  postNotification(kChannelRefresh, Value(std::static_pointer_cast<NSObject>(item)),
                   kChannelRefreshType);
  // The switch sound plays only while settings flag 9 is on.
  if (UIBkImageView::getCurSelect(kSoundsFlag)) NSStatusShow::engine()->pindaoSound();
  // Only channel 5 changes the channel screen's navigation strip; when there is no strip, this
  // step is skipped.
  if (item->type == kSubscriptionChannel)
    if (auto strip = AppChannelScreen::value("naviTapView").object<NSObject>())
      strip->performSelector("setSubscriptionButton:", {Value("channelSetting")});
}

void MenuViewController::bindAccountOk(const Value& notification) {
  auto msg = NSMsgSend::fromNotification(notification);
  // The parked tap is taken and cleared before any check, so a bind notification of another type
  // still drops it.
  Value pending = std::move(evenItem_);
  evenItem_ = Value();
  if (!msg || msg->type != kBindEvent) return;
  auto list = pending.array();
  // Anything but the three-element array built on selection is ignored.
  if (!list || list->count() != 3) return;
  auto table = list->objectAtIndex(0).object<UITableView>();
  long row = long(list->objectAtIndex(1).longLongValue());
  auto item = list->objectAtIndex(2).object<ChannelItem>();
  // The tap replays only if the row still holds a channel of the same type. For example, parked
  // row 2 of type 3 replays only if row 2 is still type 3; if the list changed meanwhile, nothing
  // happens.
  bool same = row >= 0 && size_t(row) < channelItems_.size() && item &&
              channelItems_[size_t(row)]->type == item->type;
  // The replay goes through the selection path again, which checks the login again.
  if (table && same) tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(row, 0));
}

NS_CLASS_IMPLEMENTATION(MenuViewController) {}
