/*
 * Shows a grouped, non-scrolling table of four message-check intervals and keeps the tick on the
 * one stored under the "MessageFrequency" user default. loadView builds the table and viewDidLoad
 * wires the controller in as its data source and delegate, so loadView must have run first. Each
 * cell is drawn from the stored value, and a tap writes the row's value from kChoices and reloads,
 * so the tick follows the store. Night theme draws its own row dividers, which reused cells have
 * to shed.
 */
#include "screens/account/UIFrequencyViewCtrl.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIColor.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITableViewCell.h"
#include "core/DayTheme.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"

NS_CLASS_IMPLEMENTATION(UIFrequencyViewCtrl) {}

namespace {

constexpr const char* kFrequencyCellIdentifier = "Cell";
constexpr std::string_view kFrequencyKey = "MessageFrequency";
constexpr const char* kTitles[] = {"2分钟", "5分钟", "10分钟", "关闭"};

}  // namespace

void UIFrequencyViewCtrl::loadView() {
  UINavibarBaseViewCtrl::loadView();
  // Placed at y 54 under the navigation bar, 320 by 240, enough for the four rows without
  // scrolling.
  frequencyTableView_ =
      std::make_shared<UITableView>(CGRectMake(0, 54, 320, 240), UITableViewStyle::Grouped);
  frequencyTableView_->setBackgroundColor(UIBkImageView::getBkColor());
  frequencyTableView_->setBackgroundView(nullptr);
  frequencyTableView_->setScrollEnabled(false);
  frequencyTableView_->setSeparatorColor(isDayTheme() ? UIColor::lightGrayColor()
                                                      : UIColor::colorWithRed(0, 0, 0, 1.0));
  view()->addSubview(frequencyTableView_);
}

void UIFrequencyViewCtrl::viewDidLoad() {
  UINavibarBaseViewCtrl::viewDidLoad();
  setTitle("检查频率");
  // shared_from_this needs the controller to be owned by a shared_ptr by this point. The table
  // gets weak references, so it does not keep its controller alive.
  auto self = std::static_pointer_cast<UIFrequencyViewCtrl>(shared_from_this());
  frequencyTableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
  frequencyTableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
  frequencyTableView_->reloadData();
}

std::shared_ptr<UITableViewCell> UIFrequencyViewCtrl::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  auto cell = table->dequeueReusableCellWithIdentifier(kFrequencyCellIdentifier);
  if (!cell) {
    cell =
        std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, kFrequencyCellIdentifier);
  } else {
    cell->textLabel()->setText("");
    // Clears what an earlier row added, such as the night divider, so dividers do not pile up on
    // reuse. The loop walks a copy, because removeFromSuperview changes the list it would
    // otherwise walk.
    for (const auto& sub : std::vector<std::shared_ptr<UIView>>(cell->contentView()->subviews()))
      if (sub != cell->textLabel() && sub != cell->detailTextLabel() && sub != cell->imageView())
        sub->removeFromSuperview();
  }
  cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
  long row = indexPath.row;
  // kTitles and kChoices have four entries each, so any other row gets a blank cell rather than
  // reading past them.
  if (row < 0 || row >= 4) return cell;
  cell->textLabel()->setText(kTitles[row]);
  long current = NSUserDefaults::standardUserDefaults()->integerForKey(kFrequencyKey);
  // A missing default reads as 0, which ticks row 1 (300). For example, a stored 600 ticks row 2,
  // and a stored -1 ticks row 3.
  bool ticked = current == kChoices[row] || (row == 1 && current == 0);
  cell->setAccessoryType(ticked ? UITableViewCellAccessoryType::Checkmark
                                : UITableViewCellAccessoryType::None);
  if (isDayTheme()) {
    cell->textLabel()->setTextColor(UIColor::blackColor());
    // Compares the engine's system version with 4.2: below it the day cell is white, otherwise
    // clear.
    bool old = NSConfig::engine()->systemVersion() < 4.2f;
    cell->setBackgroundColor(old ? UIColor::whiteColor() : UIColor::clearColor());
  } else {
    cell->textLabel()->setTextColor(UIBkImageView::getFontColor());
    cell->setBackgroundColor(UIColor::colorWithRed(25 / 255.0, 28 / 255.0, 33 / 255.0, 1));
    if (row != 0) {
      // A one-point line across the top of every row but the first gives the night theme its
      // separators.
      auto line = std::make_shared<UIView>(CGRectMake(0, 0, 300, 1));
      line->setBackgroundColor(UIColor::colorWithRed(71 / 255.0, 73 / 255.0, 77 / 255.0, 1));
      cell->contentView()->addSubview(line);
    }
  }
  return cell;
}

void UIFrequencyViewCtrl::tableViewDidSelectRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  if (indexPath.row < 0 || indexPath.row >= 4) return;
  auto defaults = NSUserDefaults::standardUserDefaults();
  // Stores the row's value, for example -1 for row 3. The reload re-runs
  // tableViewCellForRowAtIndexPath, which reads it back and moves the tick.
  defaults->setInteger(kChoices[indexPath.row], kFrequencyKey);
  defaults->synchronize();
  table->reloadData();
}
