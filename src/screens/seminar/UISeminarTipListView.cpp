/*
 * Shows the seminar tab's tip text as a single table row, or no rows when hasTip() is false. The
 * row height and the label's frame both come from measuring textInfo() with the engine's text font
 * in a box kTipWidth wide, so the row and its label agree. The cell comes from the base view, and
 * the label is added to the cell's content view. Selecting the row only deselects it.
 */
#include "screens/seminar/UISeminarTipListView.h"

#include "Foundation/NSClass.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableViewCell.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"

NS_CLASS_IMPLEMENTATION(UISeminarTipListView) {}

namespace {

// Width the tip is measured and laid out in; the label starts 15 points in, so it ends at x 305.
constexpr CGFloat kTipWidth = 290;

}  // namespace

void UISeminarTipListView::initLoadData() {
  UISeminarBaseView::initLoadData();
  // Reloads after the base has loaded, so the row count follows hasTip() as it is now.
  if (ctableView()) ctableView()->reloadData();
}

long UISeminarTipListView::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&,
                                                          long) {
  return hasTip() ? 1 : 0;
}

CGFloat UISeminarTipListView::tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                                               const NSIndexPath&) {
  if (!hasTip()) return 0;
  // Adds 10 points above the label (its y of 10) and 10 below it: a tip measuring 36 high gives a
  // 56-point row.
  return sizeWithFont(*textInfo(), NSGlobe::getEngine()->textFont(), CGSizeMake(kTipWidth, 10000))
             .height +
         20;
}

std::shared_ptr<UITableViewCell> UISeminarTipListView::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  auto cell = UISeminarBaseView::tableViewCellForRowAtIndexPath(tableView, indexPath);
  if (!hasTip()) return cell;
  auto font = NSGlobe::getEngine()->textFont();
  CGFloat h = sizeWithFont(*textInfo(), font, CGSizeMake(kTipWidth, 10000)).height;
  auto tip = std::make_shared<UILabel>(CGRectMake(15, 10, kTipWidth, h));
  tip->setBackgroundColor(UIColor::clearColor());
  tip->setNumberOfLines(0);
  tip->setFont(font);
  // Only themes other than 1 colour the text with the theme font colour; theme 1 keeps the label's
  // default colour.
  if (NSGlobe::getEngine()->getCurThemeSelect() != 1)
    tip->setTextColor(UIBkImageView::getFontColor());
  tip->setText(*textInfo());
  cell->contentView()->addSubview(tip);
  return cell;
}

void UISeminarTipListView::tableViewDidSelectRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  // The tip is no post: it opens nothing.
  tableView->deselectRowAtIndexPath(indexPath, true);
}
