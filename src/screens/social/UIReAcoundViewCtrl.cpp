/*
 * Lists categories of recommended accounts and opens the friend picker for the one tapped.
 * viewDidLoad wires the table, applies the theme and fills channelItemsArray_ from the stored
 * channels. refresh asks the server, and reAccoundCallBack replaces that list and sorts it by
 * sortOrder. channelItemsArray_ is the single state that the row count, the cells, the selection
 * and both loaders share. Each cell's icon comes from getImageByName, which falls back through
 * downloaded and bundled images.
 */
#include "screens/social/UIReAcoundViewCtrl.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableViewCell.h"
#include "core/DayTheme.h"
#include "core/NSGlobe.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/ChannelItem.h"
#include "model/ZizaJsonStatusParser.h"
#include "screens/social/UIFriendListViewCtrl.h"

NS_CLASS_IMPLEMENTATION(UIReAcoundViewCtrl) {}

namespace {

constexpr const char* kAccountCellIdentifier = "Cell";
// Side length, in points, that icons are redrawn to.
constexpr CGFloat kSmallIcon = 40;

}  // namespace

// The interface file's layout, in code.
void UIReAcoundViewCtrl::loadView() {
  // applicationFrame leaves out the status bar, so the custom bar starts at y 0.
  CGFloat height = UIScreen::mainScreen()->applicationFrame().size.height;
  auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, height));
  auto bar = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 44));
  // The tags let setTheme find these views again through viewWithTag.
  bar->setTag(kBarTag);
  root->addSubview(bar);
  auto back = UIButton::buttonWithType(UIButtonType::Custom);
  back->setFrame(CGRectMake(5, 6, 56, 32));
  back->setTag(kBackTag);
  back->setTitle(std::string("返回"), UIControlStateNormal);
  back->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  back->addTarget(selector(weakSelf<UIReAcoundViewCtrl>(), &UIReAcoundViewCtrl::cancel, "cancel"),
                  UIControlEventTouchUpInside);
  root->addSubview(back);
  auto title = std::make_shared<UILabel>(CGRectMake(70, 0, 180, 44));
  title->setTag(kTitleTag);
  title->setText("推荐帐号");
  title->setFont(UIFont::boldSystemFontOfSize(18));
  title->setTextAlignment(UITextAlignmentCenter);
  title->setBackgroundColor(UIColor::clearColor());
  root->addSubview(title);
  // The table fills the space below the 44-high bar.
  channelItemsTable_ =
      std::make_shared<UITableView>(CGRectMake(0, 44, 320, height - 44), UITableViewStyle::Plain);
  root->addSubview(channelItemsTable_);
  setView(root);
}

void UIReAcoundViewCtrl::viewDidLoad() {
  UIBaseViewCtrl::viewDidLoad();
  // The navigation bar is hidden because this view draws its own bar and back button.
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
  // The table holds its data source and delegate weakly.
  auto self = std::static_pointer_cast<UIReAcoundViewCtrl>(shared_from_this());
  channelItemsTable_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
  channelItemsTable_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
  // setTheme runs before the rows are read, and both reload the table.
  setTheme();
  readLocalFirst();
}

void UIReAcoundViewCtrl::setTheme() {
  auto root = view();
  root->setBackgroundColor(UIBkImageView::getBkColor());
  auto bar = std::dynamic_pointer_cast<UIImageView>(root->viewWithTag(kBarTag));
  auto back = std::dynamic_pointer_cast<UIButton>(root->viewWithTag(kBackTag));
  auto title = std::dynamic_pointer_cast<UILabel>(root->viewWithTag(kTitleTag));
  // Day uses black text; night uses the background's font colour. The bar image, the back button
  // image and the separators switch with the theme too.
  auto colour = isDayTheme() ? UIColor::blackColor() : UIBkImageView::getFontColor();
  if (bar) bar->setImage(UIImage::imageNamed(isDayTheme() ? "channelTopBar.png" : "topBar_theme1"));
  if (title) title->setTextColor(colour);
  if (back) {
    back->setTitleColor(colour, UIControlStateNormal);
    back->setBackgroundImage(UIImage::imageNamed(isDayTheme() ? "leftBtn" : "leftBtn_theme1"),
                             UIControlStateNormal);
  }
  // Separators only show in day theme; at night each cell draws its own lines.
  channelItemsTable_->setSeparatorStyle(isDayTheme() ? UITableViewCellSeparatorStyle::SingleLine
                                                     : UITableViewCellSeparatorStyle::None);
  channelItemsTable_->reloadData();
}

void UIReAcoundViewCtrl::readLocalFirst() {
  // Clearing first lets this run again without duplicating rows.
  channelItemsArray_.clear();
  // With no stored channels, only the all-accounts row is left.
  if (auto channels = ChannelItem::canInTuiJianChannelItems()) {
    for (const auto& channel : *channels) {
      auto item = std::make_shared<NSReChannelItem>();
      item->name = channel->name;
      item->setChannelid(channel->type);
      item->imgName = channel->iconImage;
      channelItemsArray_.push_back(item);
    }
  }
  // This row always comes last, with id kAllAccounts and no image name. Its icon therefore comes
  // from the downloaded tile, channeliconID1000 or the channeliconID1 fallback.
  auto all = std::make_shared<NSReChannelItem>();
  all->name = "全部帐号";
  all->setChannelid(kAllAccounts);
  all->imgName.clear();
  channelItemsArray_.push_back(all);
  channelItemsTable_->reloadData();
}

void UIReAcoundViewCtrl::refresh() {
  // The request carries no payload; its reply arrives at reAccoundCallBack.
  postNotification(kGlobeRequest, Value(), RequestType::SuggestionCategories,
                   selector(weakSelf<UIReAcoundViewCtrl>(), &UIReAcoundViewCtrl::reAccoundCallBack,
                            "reAccoundCallBack:"),
                   weakSelf<NSObject>());
}

void UIReAcoundViewCtrl::reAccoundCallBack(const Value& reply) {
  auto list = ZizaJsonStatusParser::parseToChannelArray(textOf(reply));
  // A reply that is no category list leaves the rows the reader sees.
  if (!list) return;
  // The server's list replaces every row, including the local all-accounts row.
  channelItemsArray_ = std::move(*list);
  sortArray();
  if (channelItemsTable_) channelItemsTable_->reloadData();
}

// Sorts in place by ascending sortOrder, swapping whenever a later item has a lower value.
// Example: orders 3, 1, 2 become 1, 3, 2 at i 0, then 1, 2, 3 at i 1. Equal orders can change
// places, as with 2a, 2b, 1, which becomes 1, 2b, 2a.
void UIReAcoundViewCtrl::sortArray() {
  auto& items = channelItemsArray_;
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t j = i + 1; j < items.size(); ++j)
      if (items[j]->sortOrder < items[i]->sortOrder) std::swap(items[i], items[j]);
}

std::shared_ptr<UIImage> UIReAcoundViewCtrl::getImageByName(const std::string& imgName,
                                                            int channelId) {
  // Lookup order: the downloaded tile for the theme, then the bundled "channel" + imgName, then
  // channeliconID plus the id, then channeliconID1.
  std::shared_ptr<UIImage> icon;
  std::string tile = isDayTheme() ? UIFilePath::getNewChannelImageTuiJian(channelId)
                                  : UIFilePath::getNewChannelImageTuiJian_Theme1(channelId);
  if (NSFileManager::defaultManager().fileExistsAtPath(tile))
    icon = UIImage::imageWithContentsOfFile(tile);
  if (!icon && !imgName.empty()) {
    std::string name = imgName;
    if (!isDayTheme()) {
      // At night "news.png" becomes "news_theme1", so the bundled lookup uses
      // "channelnews_theme1".
      if (name.size() > 4 && name.ends_with(".png")) name.resize(name.size() - 4);
      name += "_theme1";
    }
    icon = UIImage::imageNamed("channel" + name);
  }
  if (!icon) icon = UIImage::imageNamed("channeliconID" + std::to_string(channelId));
  if (!icon) icon = UIImage::imageNamed("channeliconID1");
  // Every icon is redrawn to 40 by 40 unless isIphone4 says otherwise.
  if (icon && !NSGlobe::getEngine()->isIphone4()) {
    UIGraphicsBeginImageContext(CGSizeMake(kSmallIcon, kSmallIcon));
    icon->drawInRect(CGRectMake(0, 0, kSmallIcon, kSmallIcon));
    icon = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
  }
  return icon;
}

std::shared_ptr<UITableViewCell> UIReAcoundViewCtrl::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  // A reused cell loses the subviews added earlier, such as the night lines, but keeps its
  // built-in label, detail label and image view. The subviews are copied first because removing
  // them changes the list being walked.
  auto cell = table->dequeueReusableCellWithIdentifier(kAccountCellIdentifier);
  if (!cell) {
    cell =
        std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, kAccountCellIdentifier);
  } else {
    cell->textLabel()->setText("");
    for (const auto& sub : std::vector<std::shared_ptr<UIView>>(cell->contentView()->subviews()))
      if (sub != cell->textLabel() && sub != cell->detailTextLabel() && sub != cell->imageView())
        sub->removeFromSuperview();
  }
  // A row outside the list gets a blank cell.
  if (indexPath.row < 0 || size_t(indexPath.row) >= channelItemsArray_.size()) return cell;
  const auto& item = channelItemsArray_[size_t(indexPath.row)];
  cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
  cell->textLabel()->setText(item->name);
  // Only night sets the text colour; day keeps the cell's default.
  if (!isDayTheme()) cell->textLabel()->setTextColor(UIBkImageView::getFontColor());
  cell->imageView()->setImage(getImageByName(item->imgName, item->channelid()));
  cell->setBackgroundColor(UIColor::colorWithPatternImage(
      UIImage::imageNamed(isDayTheme() ? "mysubcribe" : "mysubcribe_theme1")));
  if (!isDayTheme()) {
    // At night a black line at y -1 and a 20% white line at y 0 stand in for the separator that is
    // turned off.
    auto dark = std::make_shared<UIView>(CGRectMake(0, -1, 320, 1));
    dark->setBackgroundColor(UIColor::blackColor());
    cell->contentView()->addSubview(dark);
    auto light = std::make_shared<UIView>(CGRectMake(0, 0, 320, 1));
    light->setBackgroundColor(UIColor::colorWithWhite(1, 0.2));
    cell->contentView()->addSubview(light);
  }
  return cell;
}

void UIReAcoundViewCtrl::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                                          const NSIndexPath& indexPath) {
  // An out-of-range row, or a screen with no navigation controller, does nothing.
  if (indexPath.row < 0 || size_t(indexPath.row) >= channelItemsArray_.size()) return;
  auto navigation = navigationController();
  if (!navigation) return;
  const auto& item = channelItemsArray_[size_t(indexPath.row)];
  // The row's id picks the picker's mode.
  auto picker = UIFriendListViewCtrl::initWithNibName("UIFriendListViewCtrl", item->channelid());
  if (item->channelid() == kAllAccounts) {
    // For all accounts, every row is passed as a category, this row included.
    std::vector<FriendCategory> all;
    for (const auto& entry : channelItemsArray_)
      all.push_back(FriendCategory{entry->channelid(), entry->name});
    picker->setChannelItemsArray(std::move(all));
  }
  // The name is set after the push.
  navigation->pushViewController(picker, true);
  picker->upDataName(item->name);
}

void UIReAcoundViewCtrl::cancel(const Value&) {
  // Without a navigation controller, the back button does nothing.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
