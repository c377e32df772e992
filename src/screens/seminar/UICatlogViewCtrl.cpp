/*
 * Builds the catalogue screen's view in loadView: a themed top bar holding the title label and two
 * look-alike back buttons, over a table of category rows. setCatlogInfo fills catlogInfo_, which
 * drives the row count, the cells and selection; selecting a row pushes a company list for that
 * category. setShowType must come before the view loads, since viewDidLoad reads it once to choose
 * which back button shows.
 */
#include "screens/seminar/UICatlogViewCtrl.h"

#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSClass.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableViewCell.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "screens/seminar/UICompanyListViewCtrl.h"
#include "ui/feed/UIHomeViewCell.h"

NS_CLASS_IMPLEMENTATION(UICatlogViewCtrl) {}

namespace {

// Both back buttons come from here, alike in frame, image and title; only which one is hidden
// tells them apart.
std::shared_ptr<UIButton> barButton(const std::string& image) {
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setFrame(CGRectMake(5, 6, 56, 32));
  button->setBackgroundImage(UIImage::imageNamed(image), UIControlStateNormal);
  button->setTitle(std::string("返回"), UIControlStateNormal);
  button->setTitleColor(UIBkImageView::getFontColor(), UIControlStateNormal);
  button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  return button;
}

}  // namespace

std::shared_ptr<UICatlogViewCtrl> UICatlogViewCtrl::initWithNibName(std::string) {
  return std::make_shared<UICatlogViewCtrl>();
}

void UICatlogViewCtrl::loadView() {
  // The root takes the application frame's height, and the table fills what the 44-point bar
  // leaves below it.
  CGFloat height = UIScreen::mainScreen()->applicationFrame().size.height;
  auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, height));
  const bool day = NSGlobe::getEngine()->getCurThemeSelect() == 1;
  // At night the list lies on the night background, as the other lists do.
  root->setBackgroundColor(day ? UIColor::whiteColor() : UIBkImageView::getBkColor());
  auto bar = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 44));
  bar->setImage(UIImage::imageNamed(day ? "topBar" : "topBar_theme1"));
  bar->setUserInteractionEnabled(true);
  root->addSubview(bar);
  naviTitle_ = std::make_shared<UILabel>(CGRectMake(65, 0, 190, 44));
  naviTitle_->setBackgroundColor(UIColor::clearColor());
  naviTitle_->setTextAlignment(UITextAlignmentCenter);
  naviTitle_->setFont(UIFont::boldSystemFontOfSize(18));
  if (!day) naviTitle_->setTextColor(UIColor::whiteColor());
  bar->addSubview(naviTitle_);
  auto self = weakSelf<UICatlogViewCtrl>();
  returnBtn_ = barButton(day ? "leftBtn" : "leftBtn_theme1");
  backBtn_ = barButton(day ? "leftBtn" : "leftBtn_theme1");
  backBtn_->setHidden(true);
  // Both buttons pop the navigation, so showType 1 changes only which of two identical buttons is
  // visible.
  for (const auto& b : {returnBtn_, backBtn_}) {
    b->addTarget(selector(self, &UICatlogViewCtrl::returnAction, "returnAction:"),
                 UIControlEventTouchUpInside);
    bar->addSubview(b);
  }
  catlogTableView_ = std::make_shared<UITableView>(CGRectMake(0, 44, 320, height - 44));
  catlogTableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
  if (!day) catlogTableView_->setBackgroundColor(UIColor::clearColor());
  catlogTableView_->setDataSource(weakSelf<UITableViewDataSource>());
  catlogTableView_->setDelegate(weakSelf<UITableViewDelegate>());
  root->addSubview(catlogTableView_);
  setView(root);
}

void UICatlogViewCtrl::viewDidLoad() {
  UIBaseViewCtrl::viewDidLoad();
  // Only showType 1 swaps the buttons; a type set after the view loads leaves the bar as it is.
  if (showType_ == 1) {
    returnBtn_->setHidden(true);
    backBtn_->setHidden(false);
  }
}

void UICatlogViewCtrl::setCatlogInfo(const Value& info) {
  // Cleared first, so a value that is not an array leaves the list empty; while the table does not
  // exist yet the reload is skipped and the rows are read when it first loads.
  catlogInfo_.clear();
  if (auto array = info.array())
    for (const auto& v : array->toVector())
      if (auto item = v.object<NSCompanyItem>()) catlogInfo_.push_back(item);
  if (catlogTableView_) catlogTableView_->reloadData();
}

void UICatlogViewCtrl::returnAction(const Value&) {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

long UICatlogViewCtrl::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) {
  return long(catlogInfo_.size());
}

std::shared_ptr<UITableViewCell> UICatlogViewCtrl::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  auto cell = tableView->dequeueReusableCellWithIdentifier("Cell");
  if (!cell) {
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "Cell");
  } else {
    cell->textLabel()->setText("");
    // A reused cell may still hold the previous row's company view; the removal walks a copy
    // because removing changes the subview list.
    for (auto v : std::vector(cell->contentView()->subviews())) v->removeFromSuperview();
  }
  // An out-of-range row gets the cleared cell and nothing more.
  if (indexPath.row < 0 || size_t(indexPath.row) >= catlogInfo_.size()) return cell;
  cell->contentView()->addSubview(
      UIHomeViewCell::initWithCompanyItem(catlogInfo_[size_t(indexPath.row)], {}, indexPath));
  cell->setBackgroundColor(UIColor::colorWithPatternImage(imageFileNamed(
      NSGlobe::getEngine()->getCurThemeSelect() == 1 ? "mysubcribe" : "mysubcribe_theme1")));
  cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
  return cell;
}

void UICatlogViewCtrl::tableViewDidSelectRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  if (auto cell = tableView->cellForRowAtIndexPath(indexPath))
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
  if (indexPath.row < 0 || size_t(indexPath.row) >= catlogInfo_.size()) return;
  auto category = catlogInfo_[size_t(indexPath.row)];
  // The new mark is cleared in the model and the row redrawn before the list opens, so the mark
  // stays gone when the reader comes back.
  if (category->isShowNew) {
    category->isShowNew = false;
    tableView->reloadRowsAtIndexPaths({indexPath}, UITableViewRowAnimation::Automatic);
  }
  auto list = std::make_shared<UICompanyListViewCtrl>();
  list->setCompanyInfo(category);
  // With isSearch_ set, the list shows its search bar and the company count under the title, and
  // reads its cached page files before asking the server.
  list->setIsSearch(true);
  if (auto navigation = navigationController()) navigation->pushViewController(list, true);
}
