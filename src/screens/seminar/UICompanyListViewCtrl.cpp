/*
 * Runs a category's company list. viewDidLoad lays out the bar, the optional search bar, the table
 * and the floating tool bar, then loads data. getChannelData chooses between a cached page file
 * and a server request by the refresh and load-more flags; both routes end in statusCallBack,
 * which replaces, appends to or keeps dataInfo_ and reloads the table. pageNo_ counts the pages
 * held, isLoadMoreIng_ marks a load-more that went to the server, and companyCount() bounds every
 * row lookup. A search pushes a new list of the same class carrying the word; a row opens the
 * company's web page, whose 官方微博 button leads back to rightAction.
 */
#include "screens/seminar/UICompanyListViewCtrl.h"

#include <algorithm>

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableViewCell.h"
#include "core/DayTheme.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/User.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/NSWeiBoNet.h"
#include "net/http/Reachability.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/NSObject+UIViewBusy.h"
#include "ui/framework/NSStatusShow.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/web/UIComWebViewCtrl.h"

NS_CLASS_IMPLEMENTATION(UICompanyListViewCtrl) {}

namespace {

// A company's account for its official microblog.
constexpr int kOfficialAccountEvent = 174;

// A reply counts as companies only with a non-empty list; a load-more or plain-load reply without
// one changes nothing.
bool holdsCompanies(const NSComInfo& info) {
  return info.statuses && !info.statuses->empty();
}

CGFloat screenHeight() {
  return UIScreen::mainScreen()->bounds().size.height;
}

}  // namespace

// dataInfo_ starts non-null, so loadMoreData can read totalPage before any reply has come.
UICompanyListViewCtrl::UICompanyListViewCtrl() : dataInfo_(std::make_shared<NSComInfo>()) {}

void UICompanyListViewCtrl::viewDidLoad() {
  UIScrollViewCtrl::viewDidLoad();
  auto root = view();
  // At night the list lies on the night background under the night bar, as the other lists do.
  const bool day = isDayTheme();
  root->setBackgroundColor(day ? UIColor::whiteColor() : UIBkImageView::getBkColor());
  auto self = weakSelf<UICompanyListViewCtrl>();
  const CGFloat H = screenHeight();

  // With isSearch_ the search bar sits under the top bar and pushes the table down by 44.
  if (isSearch_) {
    searchBar_ = std::make_shared<UISearchBar>(CGRectMake(0, 44, 320, 44));
    searchBar_->setDelegate(weakSelf<UISearchBarDelegate>());
    // At night the bar takes the night tint, as the status search's does.
    searchBar_->setTintColor(day ? UIColor::colorWithRed(239.0 / 255, 239.0 / 255, 239.0 / 255, 1)
                                 : UIBkImageView::getTintColor());
    searchBar_->setPlaceholder("搜索公司名称、产品或品牌");
    root->addSubview(searchBar_);
  }

  auto bar = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 44));
  bar->setImage(UIImage::imageNamed(day ? "channelTopBar.png" : "topBar_theme1"));
  naviTitle_ = std::make_shared<UILabel>(CGRectMake(0, 0, 320, 30));
  naviTitle_->setTextAlignment(UITextAlignmentCenter);
  naviTitle_->setBackgroundColor(UIColor::clearColor());
  if (!day) naviTitle_->setTextColor(UIBkImageView::getFontColor());
  bar->addSubview(naviTitle_);
  naviDetail_ = std::make_shared<UILabel>(CGRectMake(0, 30, 320, 13));
  naviDetail_->setTextAlignment(UITextAlignmentCenter);
  naviDetail_->setBackgroundColor(UIColor::clearColor());
  naviDetail_->setFont(UIFont::systemFontOfSize(13));
  if (!day) naviDetail_->setTextColor(UIBkImageView::getFontColor());
  bar->addSubview(naviDetail_);
  root->addSubview(bar);
  // A pushed search list shows its word; a category list shows the category's name, and the
  // company count below it only with isSearch_.
  if (isInSearch_) {
    naviTitle_->setText(serachWord_);
  } else if (companyInfo_) {
    naviTitle_->setText(companyInfo_->itemName);
    if (isSearch_) setDetailTitle(companyInfo_->numOfCompany);
  }

  naviBarView_ = UINaviComView::initWithComAction(
      selector(self, &UICompanyListViewCtrl::toolBarAction, "toolBarAction:"));
  naviBarView_->setFrame(CGRectMake(0, H - 64, 320, 44));

  const CGFloat top = searchBar_ ? 88 : 44;
  if (auto table = dataTableView()) {
    table->setFrame(CGRectMake(0, top, 320, H - 64 - (searchBar_ ? 44 : 0)));
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    if (!day) table->setBackgroundColor(UIColor::clearColor());
  }
  // The tool bar floats over the table's last rows: they scroll clear of it.
  setTableBottomInset(top + dataTableView()->frame().size.height - (H - 64));
  root->addSubview(naviBarView_);

  // A fresh empty holder on every load, so nothing from an earlier load is shown.
  dataInfo_ = std::make_shared<NSComInfo>();
  // For a search list with a cached first page, getChannelData fills the table from the file and
  // leaves refresh off, so the lines below still ask the server for page 1; otherwise it has
  // already set refresh and sent the request, and no second one goes out.
  getChannelData();
  if (!isInRefresh()) {
    setIsInRefresh(true);
    getChannelStatuses(1);
  }
}

void UICompanyListViewCtrl::setDetailTitle(int64_t count) {
  // A reply may give any total: one below zero says no more than the companies at hand.
  if (count < 0)
    count = dataInfo_ && dataInfo_->statuses ? int64_t(dataInfo_->statuses->size()) : 0;
  if (naviDetail_) naviDetail_->setText("共" + std::to_string(count) + "个结果");
}

std::string UICompanyListViewCtrl::pageFile(int page) const {
  // Cached pages are named by category id and page number.
  return UIFilePath::getChannelFilePath(9, std::to_string(categoryId()), page, 0);
}

void UICompanyListViewCtrl::feedPageFile(int page) {
  auto text = NSFileManager::defaultManager().contentsAtPath(pageFile(page));
  // The file's text, or an empty value when the file is missing, goes through statusCallBack at
  // once, so the flags decide what it does just as for a server reply.
  statusCallBack(text ? Value(*text) : Value());
}

std::size_t UICompanyListViewCtrl::companyCount() const {
  return dataInfo_ && dataInfo_->statuses ? dataInfo_->statuses->size() : 0;
}

void UICompanyListViewCtrl::getChannelData() {
  // The order matters: refresh first, then load-more, then a plain first load.
  if (isInRefresh()) {
    getChannelStatuses(pageNo_);
    return;
  }
  if (isLoadMore()) {
    if (isSearch_) {
      const int before = pageNo_;
      // A search list tries the next page's file first; if it held companies, statusCallBack has
      // already moved pageNo_ on and nothing is fetched.
      feedPageFile(pageNo_ + 1);
      if (pageNo_ != before) return;
    }
    // Marks a load-more that went to the server, so statusCallBack calls doneMoreLocalTableView
    // only for these.
    isLoadMoreIng_ = true;
    getChannelStatuses(pageNo_ + 1);
    return;
  }
  if (pageNo_ == 0) pageNo_ = 1;
  if (isSearch_) {
    feedPageFile(pageNo_);
    // A cached page with companies is enough; an empty or missing one falls through to a server
    // request.
    if (companyCount() > 0) return;
  }
  setIsInRefresh(true);
  getChannelStatuses(pageNo_);
}

void UICompanyListViewCtrl::getChannelStatuses(int page) {
  std::string keyword = isInSearch_ ? serachWord_ : std::string();
  // The request carries the category id, the page and the keyword, all as strings; the keyword is
  // empty unless this list is a pushed search.
  auto data =
      makeArray({Value(std::to_string(categoryId())), Value(std::to_string(page)), Value(keyword)});
  postNotification(kGlobeRequest, Value(data), RequestType::CompanyList,
                   selector(weakSelf<UICompanyListViewCtrl>(),
                            &UICompanyListViewCtrl::statusCallBack, "statusCallBack:"),
                   weakSelf<NSObject>());
  if (page > 1) stopActivityIndicatorViewAnimation();
  if (naviBarView_ && Reachability::isConnectedToNetwork())
    NSStatusShow::engine()->setViewRotAnimation(naviBarView_->viewWithTag(3));
}

// Runs for server replies and for cached page files alike.
void UICompanyListViewCtrl::statusCallBack(const Value& reply) {
  refreshMoreView();
  postNotification(kMainTimerAnimal);
  stopActivityIndicatorViewAnimation();
  if (isInRefresh() || isLoadMore()) doneLoadingAllTableViewData();

  // A reply that is not a string is parsed as empty text.
  std::string text = reply.isString() ? textOf(reply) : std::string();
  auto r = ZizaJsonStatusParser::praseToCompanyList(text);
  if (isInRefresh()) {
    // A list, even an empty one, is the server's answer (a search that found nothing shows
    // its count of 0); a reply that is no list keeps what is shown.
    if (r->statuses) {
      dataInfo_ = r;
      setDetailTitle(r->total_number);
    }
    setIsInRefresh(false);
    if (isSearch_) {
      // Every later page is fetched anew; one that is not there does not stop the rest.
      for (int page = 2; page <= r->totalPage; ++page)
        NSFileManager::defaultManager().removeItemAtPath(pageFile(page));
    }
  } else if (isLoadMore()) {
    // Only a page with companies moves pageNo_ on and ends load-more; an empty page leaves
    // load-more set.
    if (holdsCompanies(*r)) {
      ++pageNo_;
      if (!dataInfo_->statuses) dataInfo_->statuses.emplace();
      dataInfo_->statuses->insert(dataInfo_->statuses->end(), r->statuses->begin(),
                                  r->statuses->end());
      dataInfo_->pageNo = r->pageNo;
      setIsLoadMore(false);
    }
    if (isLoadMoreIng_) {
      doneMoreLocalTableView();
      isLoadMoreIng_ = false;
    }
  } else if (holdsCompanies(*r)) {
    pageNo_ = 1;
    dataInfo_ = r;
    setDetailTitle(r->total_number);
  }
  if (auto table = dataTableView()) table->reloadData();
  refreshMoreView();
}

void UICompanyListViewCtrl::refresh(const Value& sender) {
  auto spinning = sender.object<UIView>();
  // The spinning view is the sender, or else the tool bar's view tagged 3.
  if (!spinning && naviBarView_) spinning = naviBarView_->viewWithTag(3);
  if (spinning) NSStatusShow::engine()->setViewRotAnimation(spinning);
  if (!Reachability::isConnectedToNetwork()) {
    PHProgressHUD::showPrompt(NSLocalizedString("NetworkError"));
    postNotification(kMainTimerAnimal);
    return;
  }
  if (auto table = dataTableView()) table->setContentOffset(CGPointMake(0, 0), false);
  setIsInRefresh(true);
  isEnd_ = false;
  postNotification(kStartTimerAnimal);
  setIsLoadMore(false);
  pageNo_ = 1;
  // The companies shown stay until a page 1 with companies replaces them.
  getChannelData();
}

void UICompanyListViewCtrl::loadMoreData() {
  // E.g. with pageNo_ 2 and totalPage 3, page 3 is asked for; at 3 of 3 the reader is told this is
  // the last page and nothing is fetched.
  if (pageNo_ < dataInfo_->totalPage) {
    isEnd_ = false;
    setIsInRefresh(false);
    setIsLoadMore(true);
    getChannelData();
    return;
  }
  isEnd_ = true;
  PHProgressHUD::showPrompt(NSLocalizedString("已经是最后一页了"));
  doneMoreLoadingTableViewDataNoAnimations();
}

void UICompanyListViewCtrl::toolBarAction(const Value& sender) {
  auto button = sender.object<UIView>();
  if (!button) return;
  // Tag 1 leaves, 3 refreshes, and 5 and 6 open the category's expoScheduleUrl and expoImgUrl
  // pages, which need a category.
  switch (button->tag()) {
    case 1:
      cancelButtonPushed(Value());
      break;
    case 5:
      if (companyInfo_) openWebPage(companyInfo_->expoScheduleUrl);
      break;
    case 6:
      if (companyInfo_) openWebPage(companyInfo_->expoImgUrl);
      break;
    case 3:
      refresh(Value());
      break;
    default:
      break;
  }
}

void UICompanyListViewCtrl::openWebPage(const std::string& address) {
  auto web = std::make_shared<UIComWebViewCtrl>();
  web->initWithNavigatorString(address);
  if (auto navigation = navigationController()) navigation->pushViewController(web, true);
}

void UICompanyListViewCtrl::cancelButtonPushed(const Value& sender) {
  if (auto table = dataTableView()) {
    for (long row = 0; row < long(companyCount()); ++row) {
      // Only rows on screen give a cell; each company view found in one has its requests stopped
      // before the screen goes.
      auto cell = table->cellForRowAtIndexPath(NSIndexPath{0, row});
      if (!cell) continue;
      for (const auto& v : cell->contentView()->subviews())
        if (auto item = std::dynamic_pointer_cast<UIHomeViewCell>(v)) item->stopAllRequest();
    }
  }
  postNotification(kMainTimerAnimal);
  UIScrollViewCtrl::cancelButtonPushed(sender);
}

void UICompanyListViewCtrl::rightAction(const Value&) {
  // The row comes from curPressPath, stored when a row was selected, so this acts on the company
  // whose web page was opened; a path past the list (after a refresh shortened it) does nothing.
  auto path = curPressPath();
  if (!path || path->row < 0 || size_t(path->row) >= companyCount()) return;
  auto company = (*dataInfo_->statuses)[size_t(path->row)];
  // A company with userId 0 gets the prompt instead of a profile.
  if (company->userId == 0) {
    PHProgressHUD::showPrompt(NSLocalizedString("真遗憾，该公司还没有开通官方微博哦！"));
    return;
  }
  // Without a login this returns here; the login check is given kOfficialAccountEvent.
  if (!NSWeiBoNet::isLogined(kOfficialAccountEvent)) return;
  auto user = std::make_shared<User>();
  user->userId = company->userId;
  openScreen(self<UIViewController>(), OpenUserProfile{.user = user});
}

// ---- search -----------------------------------------------------------------------------------

bool UICompanyListViewCtrl::searchBarShouldBeginEditing(const std::shared_ptr<UISearchBar>&) {
  // The search bar cannot take focus while a refresh is in progress.
  return !isInRefresh();
}

void UICompanyListViewCtrl::searchBarTextDidBeginEditing(const std::shared_ptr<UISearchBar>& bar) {
  if (auto table = dataTableView()) table->setScrollEnabled(false);
  bar->setShowsCancelButton(true);
  bar->cancelButton()->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  // The cover is added only once; it lies over the table area from 88 down to 20 above the
  // screen's bottom.
  if (view()->viewWithTag(kSearchCoverTag)) return;
  auto cover = std::make_shared<UIImageView>(CGRectMake(0, 88, 320, screenHeight() - 108));
  cover->setImage(UIImage::imageNamed("readBKdraw.png"));
  cover->setTag(kSearchCoverTag);
  cover->setUserInteractionEnabled(true);
  view()->addSubview(cover);
}

void UICompanyListViewCtrl::searchBarSearchButtonClicked(const std::shared_ptr<UISearchBar>& bar) {
  std::string word = bar->text();
  if (word.empty()) {
    PHProgressHUD::showPrompt(NSLocalizedString("请输入要查询的内容！"));
    return;
  }
  // The bar is reset first; the new list gets the word, the in-search flag and the same category,
  // and asks the server with the word as its keyword.
  endSearch();
  auto list = std::make_shared<UICompanyListViewCtrl>();
  list->setSerachWord(word);
  list->setIsInSearch(true);
  list->setCompanyInfo(companyInfo_);
  if (auto navigation = navigationController()) navigation->pushViewController(list, true);
}

void UICompanyListViewCtrl::searchBarCancelButtonClicked(const std::shared_ptr<UISearchBar>&) {
  endSearch();
}

void UICompanyListViewCtrl::endSearch() {
  if (auto table = dataTableView()) table->setScrollEnabled(true);
  if (!searchBar_) return;
  searchBar_->setShowsCancelButton(false);
  searchBar_->searchField()->resignFirstResponder();
  searchBar_->setText("");
  if (auto cover = view()->viewWithTag(kSearchCoverTag)) cover->removeFromSuperview();
}

// ---- table ------------------------------------------------------------------------------------

long UICompanyListViewCtrl::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&,
                                                           long) {
  return long(companyCount());
}

CGFloat UICompanyListViewCtrl::tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                                                const NSIndexPath& indexPath) {
  // Rows past the list are 0 high.
  if (indexPath.row < 0 || size_t(indexPath.row) >= companyCount()) return 0;
  return UIHomeViewCell::getHeightWithCompanyDetailItem(
      (*dataInfo_->statuses)[size_t(indexPath.row)]);
}

std::shared_ptr<UITableViewCell> UICompanyListViewCtrl::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  auto cell = tableView->dequeueReusableCellWithIdentifier("CompanyDetailCell");
  if (!cell) {
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "CompanyDetailCell");
  } else {
    for (auto v : std::vector(cell->contentView()->subviews())) v->removeFromSuperview();
  }
  cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
  cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
  // An out-of-range row gets the cleared cell with no company view and no rule.
  if (indexPath.row < 0 || size_t(indexPath.row) >= companyCount()) return cell;
  auto company = (*dataInfo_->statuses)[size_t(indexPath.row)];
  cell->contentView()->addSubview(
      UIHomeViewCell::initWithCompanyDetailItem(company, {}, indexPath));
  const CGFloat height = UIHomeViewCell::getHeightWithCompanyDetailItem(company);
  // The rule under the row: light grey over white by day, black over a faint light line at
  // night, as the night lists part their rows.
  const bool day = isDayTheme();
  // The two lines are placed by the height the company view reports, one at its last point and one
  // just after.
  auto grey = std::make_shared<UIView>(CGRectMake(10, height - 1, 300, 1));
  grey->setBackgroundColor(day ? UIColor::lightGrayColor() : UIColor::blackColor());
  cell->contentView()->addSubview(grey);
  auto white = std::make_shared<UIView>(CGRectMake(10, height, 300, 1));
  white->setBackgroundColor(day ? UIColor::whiteColor() : UIColor::colorWithWhite(1, 0.2));
  cell->contentView()->addSubview(white);
  return cell;
}

void UICompanyListViewCtrl::tableViewDidSelectRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  if (indexPath.row < 0 || size_t(indexPath.row) >= companyCount()) return;
  // Stored for rightAction, which reads the company from this path.
  setCurPressPath(indexPath);
  tableView->deselectRowAtIndexPath(indexPath, true);
  auto company = (*dataInfo_->statuses)[size_t(indexPath.row)];
  auto web = std::make_shared<UIComWebViewCtrl>();
  web->initWithNavigatorString(company->companyUrl);
  // The 官方微博 button is added only for companies with an account; rightAction checks userId again.
  if (company->userId != 0)
    web->setRightBtn("官方微博", selector(weakSelf<UICompanyListViewCtrl>(),
                                          &UICompanyListViewCtrl::rightAction, "rightAction:"));
  if (auto navigation = navigationController()) navigation->pushViewController(web, true);
}
