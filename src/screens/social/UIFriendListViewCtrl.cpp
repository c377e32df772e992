/*
 * Runs a friend and fan picker screen: a sectioned contact table with a search bar as its header,
 * a second table for search results, pull-to-refresh, and avatar downloads that reload their row
 * when they finish. The factory initWithNibName must create the screen, because it wires the
 * notification observer and the delegates that need a shared owner; viewDidLoad then wires the
 * main table and loads the list. In friend mode, taps toggle checkmarks kept in selectPeople_, and
 * the confirm button hands "@name" mentions to selDelegate_. In the other mode, taps open a user
 * timeline, and the right button refreshes. isSearch_ switches the delegate methods between
 * sectionArray_ and filteredArray_.
 */
#include "screens/social/UIFriendListViewCtrl.h"

#include <algorithm>

#include "Common/Additions/UIImage+Additions.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "core/DayTheme.h"
#include "core/FeedbackPresenter.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/PinyinInitialOfChar.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/User.h"
#include "net/api/NSWeiBoNet.h"
#include "ui/framework/ScreenOpeners.h"

namespace {

constexpr std::string_view kContactCellIdentifier = "ContactCell";
// Prompt that the search shows through showPrompt when no row matches.
constexpr std::string_view kNoResult = "抱歉，没有找到相关的结果。";
// The plain query alphabet: a query made only of these characters is matched by prefix and by
// pinyin initials; any other character switches to substring matching.
constexpr std::string_view kIndexCharacters =
    ".qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM0123456789_-";

}  // namespace

// Builds the search bar and the result table. Their delegates are wired in initWithNibName,
// because weak_from_this is still empty while the constructor runs.
UIFriendListViewCtrl::UIFriendListViewCtrl() {
  setNeedSetBtn(true);
  resetSections();
  searchBar_ = std::make_shared<UISearchBar>(CGRectMake(0, 0, 320, 44));
  searchBar_->setAutocorrectionType(UITextAutocorrectionType::No);
  searchBar_->setAutocapitalizationType(UITextAutocapitalizationType::None);
  searchBar_->setKeyboardType(UIKeyboardType::Default);
  searchBar_->setTintColor(UIBkImageView::getTintColor());
  CGFloat height = UIScreen::mainScreen()->bounds().size.height;
  // The result table starts 88 points down and is 20 + 88 points shorter than the screen.
  filteredTable_ = std::make_shared<UITableView>(CGRectMake(0, 88, 320, height - 20 - 88),
                                                 UITableViewStyle::Plain);
  if (!isDayTheme()) {
    filteredTable_->setBackgroundColor(UIBkImageView::getBkColor());
    filteredTable_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
  }
}

UIFriendListViewCtrl::~UIFriendListViewCtrl() {
  // Undoes the registration made in initWithNibName, then drops every pending avatar download so
  // none calls back into a destroyed screen.
  removeObserverWithName(weak_from_this(), kBindAccountOk);
  cancelDownloads();
}

// ---- avatars ---------------------------------------------------------------------------------

void UIFriendListViewCtrl::downloadAvatar(const std::string& url, const std::string& path,
                                          const NSIndexPath& row) {
  // An address that NSURL cannot parse gives no download, and the row keeps its loading
  // placeholder.
  auto address = NSURL::URLWithString(url);
  if (!address) return;
  // Deduplicates by destination file, not by row, so a cell reused for the same person while its
  // file is on the way starts no second request.
  for (const auto& d : queue_)
    if (d->downloadDestinationPath() == path) return;  // already coming
  auto download = HXDownloadFile::requestWithURL(address);
  // The row is stored with the request so that finish knows which row to reload; it refers to
  // whichever table asked for the cell.
  download->setIndexPath(row);
  UIFilePath::makeSureFolderOf(path);
  download->setDownloadDestinationPath(path);
  download->setDelegate(weakSelf<NSObject>());
  // Success and failure both go to finish, which decides by whether the file landed on disk.
  download->setDidFinishSelector(
      selector(weakSelf<UIFriendListViewCtrl>(), &UIFriendListViewCtrl::finish, "finish:"));
  download->setDidFailSelector(
      selector(weakSelf<UIFriendListViewCtrl>(), &UIFriendListViewCtrl::finish, "finish:"));
  // Queued before starting, so that finish, which erases it, always finds it in queue_.
  queue_.push_back(download);
  download->startAsynchronous();
}

void UIFriendListViewCtrl::cancelDownloads() {
  // std::exchange empties queue_ before the loop, so the loop walks a moved-out copy and queue_ is
  // already empty if a cancelled request calls back.
  for (const auto& d : std::exchange(queue_, {})) d->clearDelegatesAndCancel();
}

void UIFriendListViewCtrl::finish(const Value& value) {
  auto download = std::dynamic_pointer_cast<HXDownloadFile>(value.object());
  if (!download) return;
  // Removing the request from the queue lets a later cell ask again for the same path.
  std::erase(queue_, download);
  const std::string& path = download->downloadDestinationPath();
  // A missing file means the download failed; the row keeps its placeholder until it is drawn
  // again.
  if (!NSFileManager::defaultManager().fileExistsAtPath(path)) return;
  auto image = UIImage::imageWithContentsOfFile(path);
  if (!image) {
    // Not a picture: gone, so that the row asks again the next time it shows.
    NSFileManager::defaultManager().removeItemAtPath(path);
    return;
  }
  pressHeadImage(image, path);
  // The row is checked against the table shown now, since the list may have reloaded or search may
  // have swapped tables while the download ran; an index past the end is skipped rather than
  // reloaded.
  auto table = shownTable();
  const NSIndexPath& row = download->indexPath();
  if (!table || row.section < 0 || row.section >= table->numberOfSections() || row.row < 0 ||
      row.row >= table->numberOfRowsInSection(row.section))
    return;
  table->reloadRowsAtIndexPaths({row}, UITableViewRowAnimation::None);
}

std::shared_ptr<UIFriendListViewCtrl> UIFriendListViewCtrl::initWithNibName(std::string_view) {
  auto screen = std::make_shared<UIFriendListViewCtrl>();
  // Registers for kBindAccountOk through weak references, so the center never keeps the screen
  // alive; the destructor removes it.
  addObserverWithSelector(screen->weak_from_this(),
                          selector(screen->weakSelf<UIFriendListViewCtrl>(),
                                   &UIFriendListViewCtrl::bindAccountOk, "bindAccountOk:"),
                          kBindAccountOk);
  // Weak delegates: the views never own the screen.
  screen->searchBar_->setDelegate(std::weak_ptr<UISearchBarDelegate>(screen));
  screen->filteredTable_->setDelegate(std::weak_ptr<UITableViewDelegate>(screen));
  screen->filteredTable_->setDataSource(std::weak_ptr<UITableViewDataSource>(screen));
  return screen;
}

std::shared_ptr<UIFriendListViewCtrl> UIFriendListViewCtrl::initWithNibName(
    std::string_view nibName, int listType) {
  auto screen = initWithNibName(nibName);
  // Sets the list type after the shared setup, so both overloads build the screen the same way.
  screen->listType_ = listType;
  return screen;
}

// ---- the views -------------------------------------------------------------------------------

void UIFriendListViewCtrl::loadView() {
  // Builds the view in code: an image bar 44 points high with back, title and right buttons, over
  // a table that fills the rest. The tags let upDataTheme and upDataName find these views again.
  CGFloat height = UIScreen::mainScreen()->applicationFrame().size.height;
  auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, height));
  auto bar = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 44));
  bar->setImage(UIImage::imageNamed("topBar"));
  bar->setTag(kBarTag);
  bar->setUserInteractionEnabled(true);
  // Tapping the bar scrolls whichever table is shown back to its top.
  bar->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(selector(
      weakSelf<UIFriendListViewCtrl>(), &UIFriendListViewCtrl::naviTapAction, "naviTapAction:")));
  auto backButton = std::make_shared<UIButton>(CGRectMake(5, 6, 56, 32));
  backButton->setTag(kBackTag);
  backButton->setBackgroundImage(UIImage::imageNamed("leftBtn"), UIControlStateNormal);
  backButton->setTitle(std::string("返回"), UIControlStateNormal);
  backButton->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  backButton->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  backButton->addTarget(
      selector(weakSelf<UIFriendListViewCtrl>(), &UIFriendListViewCtrl::back, "back:"),
      UIControlEventTouchUpInside);
  auto title = std::make_shared<UILabel>(CGRectMake(70, 0, 180, 44));
  title->setTag(kTitleTag);
  title->setBackgroundColor(UIColor::clearColor());
  title->setTextColor(UIColor::blackColor());
  title->setFont(UIFont::boldSystemFontOfSize(18));
  title->setTextAlignment(UITextAlignmentCenter);
  auto right = std::make_shared<UIButton>(CGRectMake(259, 6, 56, 32));
  right->setTag(kRightTag);
  right->setBackgroundImage(UIImage::imageNamed("sendBtn"), UIControlStateNormal);
  right->setTitle(std::string("确定"), UIControlStateNormal);
  right->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  right->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  right->addTarget(selector(weakSelf<UIFriendListViewCtrl>(), &UIFriendListViewCtrl::save, "save:"),
                   UIControlEventTouchUpInside);
  bar->addSubview(backButton);
  bar->addSubview(title);
  bar->addSubview(right);
  DataTable_ =
      std::make_shared<UITableView>(CGRectMake(0, 44, 320, height - 44), UITableViewStyle::Plain);
  root->addSubview(DataTable_);
  // The bar is added after the table so it is drawn above it.
  root->addSubview(bar);
  setView(root);
}

void UIFriendListViewCtrl::viewDidLoad() {
  UIViewCtrl::viewDidLoad();
  view()->setBackgroundColor(UIBkImageView::getBkColor());
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
  upDataName(NSLocalizedString("Friend"));
  auto self = std::static_pointer_cast<UIFriendListViewCtrl>(shared_from_this());
  // The main table is wired here and not in initWithNibName, because it only exists once loadView
  // has run.
  DataTable_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
  DataTable_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
  DataTable_->setTableHeaderView(searchBar_);
  DataTable_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
  DataTable_->setBackgroundColor(UIColor::clearColor());
  searchBar_->setPlaceholder("搜索帐户");
  // Guarded so a second viewDidLoad does not stack a second header.
  if (!refreshHeaderView_) {
    CGRect bounds = DataTable_->bounds();
    // The header sits one table height above the content, so it only shows when the list is pulled
    // down past its top.
    refreshHeaderView_ = PRRefreshTableHeaderView::initWithFrame(
        CGRectMake(0, -bounds.size.height, bounds.size.width, bounds.size.height));
    refreshHeaderView_->setDelegate(std::weak_ptr<PRRefreshTableHeaderDelegate>(self));
    DataTable_->addSubview(refreshHeaderView_);
  }
  loadList();
  upDataTheme();
}

void UIFriendListViewCtrl::viewWillDisappear(bool animated) {
  UIViewCtrl::viewWillDisappear(animated);
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
}

// The right button title is set before the theme check, so day and night both get it. Only the
// night theme changes images and colors; day keeps what loadView set.
void UIFriendListViewCtrl::upDataTheme() {
  // Without a loaded view, the tagged subviews do not exist yet.
  if (!isViewLoaded()) return;
  auto right = std::dynamic_pointer_cast<UIButton>(view()->viewWithTag(kRightTag));
  if (!friendMode() && right) right->setTitle(std::string("刷新"), UIControlStateNormal);
  if (isDayTheme()) return;
  if (auto bar = std::dynamic_pointer_cast<UIImageView>(view()->viewWithTag(kBarTag)))
    bar->setImage(UIImage::imageNamed("topBar_theme1"));
  if (auto backButton = std::dynamic_pointer_cast<UIButton>(view()->viewWithTag(kBackTag))) {
    backButton->setBackgroundImage(UIImage::imageNamed("leftBtn_theme1"), UIControlStateNormal);
    backButton->setTitleColor(UIBkImageView::getFontColor(), UIControlStateNormal);
  }
  if (auto title = std::dynamic_pointer_cast<UILabel>(view()->viewWithTag(kTitleTag)))
    title->setTextColor(UIBkImageView::getFontColor());
  if (right) {
    right->setBackgroundImage(UIImage::imageNamed("sendBtn_theme1"), UIControlStateNormal);
    right->setTitleColor(UIBkImageView::getFontColor(), UIControlStateNormal);
  }
  DataTable_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
}

void UIFriendListViewCtrl::upDataName(const std::string& name) {
  if (auto title = std::dynamic_pointer_cast<UILabel>(view()->viewWithTag(kTitleTag)))
    title->setText(name);
}

// ---- buttons ---------------------------------------------------------------------------------

void UIFriendListViewCtrl::save(const Value& sender) {
  // The same right button confirms the selection in friend mode and reloads the list otherwise.
  if (friendMode())
    saveSetting(sender);
  else
    refresh(sender);
}

void UIFriendListViewCtrl::saveSetting(const Value&) {
  // Holds a strong reference so the screen outlives the pop below.
  auto keep = shared_from_this();
  std::string names;
  // One "@name " per selected person, in selection order: selecting A then B sends " @A @B ". With
  // nothing selected the delegate gets a single space.
  for (const auto& person : selectPeople_) names += "@" + person->name + " ";
  if (auto d = selDelegate_.lock()) d->selectTopic(" " + names);
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void UIFriendListViewCtrl::back(const Value& sender) {
  cancelButtonPushed(sender);
}

void UIFriendListViewCtrl::cancelButtonPushed(const Value& sender) {
  auto keep = shared_from_this();
  // Stops the avatar downloads before the screen leaves.
  cancelDownloads();
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
  UIViewCtrl::cancelButtonPushed(sender);
}

void UIFriendListViewCtrl::naviTapAction(const Value&) {
  auto table = shownTable();
  if (table) table->scrollRectToVisible(CGRectMake(0, 0, 1, 1), true);
}

// ---- tables ----------------------------------------------------------------------------------

long UIFriendListViewCtrl::numberOfSectionsInTableView(const std::shared_ptr<UITableView>& table) {
  // The main table always reports kSections sections, empty ones included; the result table has
  // one.
  return table == DataTable_ ? long(kSections) : 1;
}

long UIFriendListViewCtrl::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>& table,
                                                          long section) {
  // The result table has one section, so the section number is ignored.
  if (table != DataTable_) return long(filteredArray_.size());
  if (section < 0 || size_t(section) >= sectionArray_.size()) return 0;
  return long(sectionArray_[size_t(section)].size());
}

std::string UIFriendListViewCtrl::tableViewTitleForHeaderInSection(
    const std::shared_ptr<UITableView>& table, long section) {
  // Empty sections get no header. Section 0 holds recent users, and every other section is titled
  // by its kIndex character.
  if (table != DataTable_ || tableViewNumberOfRowsInSection(table, section) == 0) return {};
  if (section == 0) return NSLocalizedString("TableRecentUser");
  return std::string(1, kIndex[size_t(section)]);
}

std::vector<std::string> UIFriendListViewCtrl::sectionIndexTitlesForTableView(
    const std::shared_ptr<UITableView>& table) {
  // No index strip while searching or for the result table.
  if (table != DataTable_ || isSearch_) return {};
  // The first entry is the search symbol, followed by one character per non-empty section.
  std::vector<std::string> titles{std::string(UITableViewIndexSearch)};
  for (size_t i = 0; i < sectionArray_.size() && i < kSections; ++i)
    if (!sectionArray_[i].empty()) titles.emplace_back(1, kIndex[i]);
  return titles;
}

long UIFriendListViewCtrl::tableViewSectionForSectionIndexTitleAtIndex(
    const std::shared_ptr<UITableView>& table, const std::string& title, long) {
  if (table != DataTable_) return -1;
  // The search symbol scrolls the search bar into view; returning -1 moves to no section.
  if (title == UITableViewIndexSearch) {
    DataTable_->scrollRectToVisible(searchBar_->frame(), false);
    return -1;
  }
  // Index titles are made from kIndex at their section number, so finding the character in kIndex
  // gives the section back.
  size_t at = title.empty() ? std::string_view::npos : kIndex.find(title[0]);
  return at == std::string_view::npos ? -1 : long(at);
}

std::shared_ptr<NSPeopleItem> UIFriendListViewCtrl::rowAt(const std::shared_ptr<UITableView>& table,
                                                          const NSIndexPath& indexPath) const {
  // Bounds-checked lookup: any index outside the array for that table gives null instead of
  // reading past the end.
  if (indexPath.row < 0) return nullptr;
  size_t row = size_t(indexPath.row);
  if (table != DataTable_) return row < filteredArray_.size() ? filteredArray_[row] : nullptr;
  if (indexPath.section < 0 || size_t(indexPath.section) >= sectionArray_.size()) return nullptr;
  const auto& rows = sectionArray_[size_t(indexPath.section)];
  return row < rows.size() ? rows[row] : nullptr;
}

std::shared_ptr<UITableViewCell> UIFriendListViewCtrl::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  auto cell = table->dequeueReusableCellWithIdentifier(kContactCellIdentifier);
  if (!cell) {
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default,
                                             std::string(kContactCellIdentifier));
  } else {
    // Iterates over a copy, because removing views changes the list of subviews. The built-in text
    // label and image view stay, and everything added on an earlier use goes.
    for (const auto& sub : std::vector<std::shared_ptr<UIView>>(cell->contentView()->subviews()))
      if (sub != cell->textLabel() && sub != cell->imageView()) sub->removeFromSuperview();
    cell->textLabel()->setText("");
  }
  bool night = !isDayTheme();
  // Friend rows show no arrow and non-friend rows show a disclosure arrow; a selected row's
  // checkmark replaces either.
  cell->setAccessoryType(friendMode() ? UITableViewCellAccessoryType::None
                                      : UITableViewCellAccessoryType::DisclosureIndicator);
  if (!night) {
    auto background = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, kRowHeight));
    background->setImage(UIImage::imageNamed("cellAttendList"));
    cell->contentView()->addSubview(background);
  } else {
    // At night, a black line just above the cell and a faint white line at its top stand in for
    // the separator.
    auto dark = std::make_shared<UIView>(CGRectMake(0, -1, 320, 1));
    dark->setBackgroundColor(UIColor::blackColor());
    auto light = std::make_shared<UIView>(CGRectMake(0, 0, 320, 1));
    light->setBackgroundColor(UIColor::colorWithWhite(1, 0.2));
    cell->contentView()->addSubview(dark);
    cell->contentView()->addSubview(light);
  }
  auto row = rowAt(table, indexPath);
  // An index with no person gives only the bare background cell.
  if (!row) return cell;
  if (row->select) cell->setAccessoryType(UITableViewCellAccessoryType::Checkmark);

  auto name = std::make_shared<UILabel>(CGRectMake(60, 0, 260, kRowHeight));
  name->setBackgroundColor(UIColor::clearColor());
  name->setText(row->name);
  if (night) name->setTextColor(UIBkImageView::getFontColor());
  cell->contentView()->addSubview(name);
  if (!friendMode()) {
    // Outside friend mode the name takes the top 30 points and the counts take the line below.
    name->setFrame(CGRectMake(60, 0, 240, 30));
    if (row->verified) {
      CGSize size = sizeWithFont(row->name, UIFont::systemFontOfSize(UIFont::labelFontSize()),
                                 CGSizeMake(240, 30));
      // The verified mark starts 5 points after the measured width of the name, which itself
      // starts at x = 60.
      auto mark = std::make_shared<UIImageView>(CGRectMake(size.width + 65, 8, 15, 12));
      mark->setImage(UIImage::imageNamed("zizaVarify.png"));
      mark->setClipsToBounds(true);
      cell->contentView()->addSubview(mark);
    }
    auto counts = std::make_shared<UILabel>(CGRectMake(60, 30, 260, 27));
    counts->setBackgroundColor(UIColor::clearColor());
    counts->setTextColor(UIColor::grayColor());
    counts->setFont(UIFont::systemFontOfSize(12));
    counts->setText("粉丝数:" + std::to_string(row->followersC) +
                    "        微博数:" + std::to_string(row->statusesC));
    cell->contentView()->addSubview(counts);
  }
  if (night) cell->textLabel()->setTextColor(NSGlobe::getEngine()->getThemeColor());

  auto frame = std::make_shared<UIView>(CGRectMake(10, 10, 37, 37));
  frame->setBackgroundColor(UIColor::whiteColor());
  frame->layer()->setBorderWidth(1);
  frame->layer()->setBorderColor(UIColor::colorWithWhite(158.0 / 255, 1)->CGColor());
  auto avatar = std::make_shared<UIImageView>(CGRectMake(2, 2, 33, 33));
  std::shared_ptr<UIImage> picture;
  // A person with no cache path gets the placeholder and no download.
  auto path = UIFilePath::getImageWithPath(row->url, weiBoType_);
  if (path && NSFileManager::defaultManager().fileExistsAtPath(*path))
    if (auto file = UIImage::imageWithContentsOfFile(*path)) picture = getHeadImage(file);
  if (picture) {
    avatar->setImage(picture);
  } else {
    avatar->setImage(UIImage::imageNamed("loading.png"));
    if (path) downloadAvatar(row->url, *path, indexPath);
  }
  frame->addSubview(avatar);
  cell->contentView()->addSubview(frame);
  return cell;
}

void UIFriendListViewCtrl::tableViewDidSelectRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  // Holds a strong reference while selection may push another screen.
  auto keep = shared_from_this();
  table->deselectRowAtIndexPath(indexPath, false);
  auto row = rowAt(table, indexPath);
  if (!row) return;
  if (!friendMode()) {
    // Without a login, the person is kept in curSelectPeople_, and bindAccountOk opens the
    // timeline once the account is bound.
    if (NSWeiBoNet::isLogined(kBindEvent))
      openTimeline(row);
    else
      curSelectPeople_ = row;
    return;
  }
  auto defaults = NSUserDefaults::standardUserDefaults();
  // The tapped person is written to the user defaults whether the tap checks or unchecks the row.
  defaults->setObject(Value(row->nick), getDefaultNameKey());
  defaults->setObject(Value(row->name), getDefaultKey());
  defaults->setObject(Value(row->url), getDefaultPhotoKey());
  bool check = !row->select;
  // The visible cell gets its new mark at once; the reload below then redraws every row from the
  // model.
  if (auto cell = table->cellForRowAtIndexPath(indexPath))
    cell->setAccessoryType(check ? UITableViewCellAccessoryType::Checkmark
                                 : UITableViewCellAccessoryType::None);
  selectRow(indexPath, check);
  // The same person may show in other rows (under "*" and their letter): they follow.
  table->reloadData();
}

void UIFriendListViewCtrl::selectRow(const NSIndexPath& indexPath, bool check) {
  std::shared_ptr<NSPeopleItem> row;
  // While searching, the index refers to the result list, which has one section.
  if (isSearch_) {
    if (indexPath.row < 0 || size_t(indexPath.row) >= filteredArray_.size()) return;
    row = filteredArray_[size_t(indexPath.row)];
  } else {
    row = rowAt(DataTable_, indexPath);
  }
  if (!row) return;
  // The recent-user row and the letter row of a person change together.
  for (auto& rows : sectionArray_) {
    for (auto& other : rows) {
      if (other->nick == row->nick) {
        other->select = check;
        break;
      }
    }
  }
  row->select = check;
  auto same = [&](const std::shared_ptr<NSPeopleItem>& p) { return p->nick == row->nick; };
  auto found = std::find_if(selectPeople_.begin(), selectPeople_.end(), same);
  if (!check) {
    if (found != selectPeople_.end()) selectPeople_.erase(found);
    return;
  }
  // selectPeople_ holds one entry per nick; checking a person already there adds nothing, and
  // unchecking one not there changes nothing.
  if (found == selectPeople_.end()) selectPeople_.push_back(row);
}

void UIFriendListViewCtrl::openTimeline(const std::shared_ptr<NSPeopleItem>& row) {
  auto user = std::make_shared<User>();
  user->screenName = row->name;
  user->profileImageUrl = row->url;
  // The counts are narrowed to 32 bits for the User fields.
  user->followersCount = int32_t(row->followersC);
  user->statusesCount = int32_t(row->statusesC);
  user->verified = row->verified;
  user->userId = row->userId;
  openScreen(self<UIViewController>(), OpenUserTimeline{.user = user});
}

void UIFriendListViewCtrl::bindAccountOk(const Value& notification) {
  auto msg = NSMsgSend::fromNotification(notification);
  // Acts only on a bind event while a tapped person is waiting; other notifications are ignored.
  if (!msg || msg->type != kBindEvent || !curSelectPeople_) return;
  // The timeline opens one second later, through openSuggestionView.
  performSelectorAfterDelay(
      selector(weakSelf<UIFriendListViewCtrl>(), &UIFriendListViewCtrl::openSuggestionView,
               "openSuggestionView"),
      Value(), 1.0);
}

void UIFriendListViewCtrl::openSuggestionView() {
  // std::exchange clears the pending person first, so one tap opens at most one timeline.
  if (auto row = std::exchange(curSelectPeople_, nullptr)) openTimeline(row);
}

// ---- search ----------------------------------------------------------------------------------

bool UIFriendListViewCtrl::isNormalString(std::string_view query) {
  // True when the query holds any character outside kIndexCharacters: "ab1" gives false, while a
  // query with a CJK character gives true. An empty query gives false.
  return query.find_first_not_of(kIndexCharacters) != std::string_view::npos;
}

// Gives one uppercased pinyin initial per UTF-16 unit of the UTF-8 text, so the result lines up
// with what PinyinInitialOfChar expects.
std::string UIFriendListViewCtrl::initialsOf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto add = [&out](char16_t unit) {
    char c = PinyinInitialOfChar(unit);
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  };
  // One pass over the UTF-16 units: a character outside the basic plane gives its two halves.
  for (size_t offset = 0; offset < text.size();) {
    size_t length = 1;
    char32_t c = codePointAtByteOffset(text, offset, &length);
    // Splits into a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which gives 0xD83D and
    // 0xDE00, and adds two characters to the result.
    if (c > 0xFFFF) {
      c -= 0x10000;
      add(char16_t(0xD800 + (c >> 10)));
      add(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
      add(char16_t(c));
    }
    // Steps at least one byte, so a zero length from the decoder cannot stall the loop.
    offset += std::max<size_t>(length, 1);
  }
  return out;
}

bool UIFriendListViewCtrl::beginsWith(std::string_view candidate, std::string_view query) {
  // ASCII against ASCII is compared here, and a CJK character (or a kana, or a CJK sign) never
  // folds to ASCII.  Anything else goes to the full case-insensitive comparison.
  auto ascii = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x80; });
  };
  // An empty query always goes to TTimer::searchResult.
  if (!query.empty() && ascii(query)) {
    if (candidate.size() >= query.size() && ascii(candidate.substr(0, query.size())))
      return std::equal(query.begin(), query.end(), candidate.begin(), [](char a, char b) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        return lower(a) == lower(b);
      });
    // A name that starts in U+3000 to U+9FFF (lead bytes E3 to E9).
    const unsigned char lead = candidate.empty() ? 0 : (unsigned char)candidate[0];
    // An ASCII query against a name starting with such a character gives false without calling
    // TTimer::searchResult.
    if (lead >= 0xE3 && lead <= 0xE9) return false;
  }
  return TTimer::searchResult(candidate, query);
}

bool UIFriendListViewCtrl::searchBarShouldBeginEditing(const std::shared_ptr<UISearchBar>&) {
  // No search can start while a refresh is running.
  return !isInRefresh();
}

void UIFriendListViewCtrl::searchBarTextDidBeginEditing(const std::shared_ptr<UISearchBar>& bar) {
  // The main table reloads so its index strip hides, and it stops scrolling while the result table
  // lies over it.
  isSearch_ = true;
  DataTable_->setScrollEnabled(false);
  DataTable_->reloadData();
  view()->addSubview(filteredTable_);
  bar->setShowsCancelButton(true);
  // The cancel button is looked up as the first subview of the bar; a bar whose first subview is
  // not a button stays as it is.
  if (auto cancel = std::dynamic_pointer_cast<UIButton>(bar->subviews().front()))
    cancel->setTitleColor(UIColor::colorWithWhite(100.0 / 255, 1), UIControlStateNormal);
}

void UIFriendListViewCtrl::searchBarSearchButtonClicked(const std::shared_ptr<UISearchBar>& bar) {
  bar->setShowsCancelButton(false);
  filteredArray_.clear();
  std::string query = bar->text();
  // other selects substring matching for queries with characters outside the index set; otherwise
  // the pinyin initials of the query are matched.
  bool other = isNormalString(query);
  std::string queryInitials = other ? std::string() : initialsOf(query);
  // The initials of a candidate, when asked (given, or worked out).
  auto matches = [&](const std::string& candidate, const std::string* initials) {
    if (beginsWith(candidate, query)) return true;
    if (other) return TTimer::searchContain(candidate, query);
    if (initials) return initials->find(queryInitials) != std::string::npos;
    return initialsOf(candidate).find(queryInitials) != std::string::npos;
  };
  if (!friendMode()) {
    // Outside friend mode every section is searched by display name, recent users included.
    for (const auto& rows : sectionArray_)
      for (const auto& row : rows)
        if (matches(row->name, nullptr)) filteredArray_.push_back(row);
  } else if (dataArray_) {
    // The friends' initials are worked out once per list (the pages only ever add to it).
    if (initialsList_.lock() != dataArray_) initials_.clear();
    initialsList_ = dataArray_;
    const auto& info = dataArray_->info;
    // Only new entries are worked out: with 20 cached and 30 in the list, 10 are added, and index
    // i of initials_ stays matched to index i of info.
    while (initials_.size() < info.size())
      initials_.push_back(initialsOf(info[initials_.size()]->nick));
    for (size_t i = 0; i < info.size(); ++i) {
      const auto& user = info[i];
      if (!matches(user->nick, &initials_[i])) continue;
      // Each match gets a fresh row, so selectRow links it to the section rows by nick.
      auto row = std::make_shared<NSPeopleItem>();
      row->url = user->head;
      row->name = user->nick;
      row->nick = user->name;
      row->userId = user->userId;
      filteredArray_.push_back(row);
    }
  }
  // The prompt shows, but the result table still reloads, now empty.
  if (filteredArray_.empty()) showPrompt(kNoResult);
  filteredTable_->reloadData();
  bar->resignFirstResponder();
}

void UIFriendListViewCtrl::searchBarCancelButtonClicked(const std::shared_ptr<UISearchBar>& bar) {
  // Returns to the main table: index strip and scrolling come back, and the result table is
  // removed.
  isSearch_ = false;
  DataTable_->setScrollEnabled(true);
  DataTable_->reloadData();
  bar->setShowsCancelButton(false);
  filteredTable_->removeFromSuperview();
  bar->setText("");
  bar->setPrompt("");
  // The bar gets its size back and is set as the header again, so the header layout is rebuilt
  // around it.
  bar->setFrame(CGRectMake(0, 0, 320, 44));
  DataTable_->setTableHeaderView(bar);
  bar->resignFirstResponder();
}

// ---- pull to refresh -------------------------------------------------------------------------

void UIFriendListViewCtrl::scrollViewDidScroll(const std::shared_ptr<UIScrollView>& scrollView) {
  // Pull-to-refresh reacts only on the main table and only outside a search.
  if (!isSearch_ && scrollView == DataTable_ && refreshHeaderView_)
    refreshHeaderView_->prRefreshScrollViewDidScroll(*scrollView);
}

void UIFriendListViewCtrl::scrollViewDidEndDraggingWillDecelerate(
    const std::shared_ptr<UIScrollView>& scrollView, bool) {
  if (!isSearch_ && scrollView == DataTable_ && refreshHeaderView_)
    refreshHeaderView_->prRefreshScrollViewDidEndDragging(*scrollView);
}

void UIFriendListViewCtrl::prRefreshTableHeaderDidTriggerRefresh(PRRefreshTableHeaderView&) {
  reloadTableViewDataSource();
}

std::optional<NSDateValue> UIFriendListViewCtrl::prRefreshTableHeaderDataSourceLastUpdated(
    PRRefreshTableHeaderView&) {
  // Always reports the current time as the last update.
  return NSDate::date();
}

void UIFriendListViewCtrl::reloadTableViewDataSource() {
  // reloading_ stays set until doneLoadingTableViewData, one second later, tells the header to
  // collapse.
  reloading_ = true;
  refresh({});
  stopActivityIndicatorViewAnimation();
  performSelectorAfterDelay(
      selector(weakSelf<UIFriendListViewCtrl>(), &UIFriendListViewCtrl::doneLoadingTableViewData,
               "doneLoadingTableViewData"),
      Value(), 1.0);
}

void UIFriendListViewCtrl::doneLoadingTableViewData() {
  reloading_ = false;
  if (refreshHeaderView_ && DataTable_)
    refreshHeaderView_->prRefreshScrollViewDataSourceDidFinishedLoading(*DataTable_);
}

NS_CLASS_IMPLEMENTATION(UIFriendListViewCtrl) {
  // Maps these selector names to methods, so that targets and callbacks that name a selector as a
  // string can find them.
  c.method("refresh:", &UIFriendListViewCtrl::refresh);
  c.method("save:", &UIFriendListViewCtrl::save);
  c.method("back:", &UIFriendListViewCtrl::back);
  c.method("requestFansOk:", &UIFriendListViewCtrl::requestFansOk);
  c.method("requestMoreFansOk:", &UIFriendListViewCtrl::requestMoreFansOk);
  c.method("requestUserCallBack:", &UIFriendListViewCtrl::requestUserCallBack);
  c.method("requestUserAllCallBack:", &UIFriendListViewCtrl::requestUserAllCallBack);
}
