/*
 * Shows a seminar's activity tab as one table. setSeminar flattens the seminar and its hosts into
 * mutiArray, with row 0 the seminar and each later row a host. The height and cell callbacks
 * branch on row 0 to size and build either a detail item or a host item with UIHomeViewCell.
 * showSemnarInfo, registered as this tab's row call, opens a host's timeline when the reader is
 * logged in. Selecting a row only clears the highlight.
 */
#include "screens/seminar/UISActivityView.h"

#include "Foundation/NSClass.h"
#include "UIKit/UITableViewCell.h"
#include "model/NSSHost.h"
#include "net/api/NSWeiBoNet.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/ScreenOpeners.h"

// A host row's head picture: the one row call of this tab alone.
NS_CLASS_IMPLEMENTATION(UISActivityView) {
  c.answers("showSemnarInfo:", &UISActivityView::showSemnarInfo);
}

void UISActivityView::setSeminar(NSSeminarPtr seminar) {
  // The base class gets the seminar first; the rows are then rebuilt, so a null seminar leaves an
  // empty list.
  UISeminarBaseView::setSeminar(seminar);
  std::vector<Value> rows;
  if (seminar) {
    rows.emplace_back(seminar);
    if (seminar->hostList)
      for (const auto& host : *seminar->hostList)
        if (host) rows.emplace_back(host);
  }
  setMutiArray(makeArray(std::move(rows)));
  // The reload happens only once the table exists; before that the rows wait in mutiArray.
  if (ctableView()) ctableView()->reloadData();
}

long UISActivityView::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) {
  return mutiArray() ? long(mutiArray()->count()) : 0;
}

CGFloat UISActivityView::tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                                          const NSIndexPath& indexPath) {
  // A row outside the list gets height 0 instead of reading past the array.
  if (!mutiArray() || indexPath.row >= long(mutiArray()->count())) return 0;
  auto record = mutiArray()->objectAtIndex(size_t(indexPath.row)).object<NSObject>();
  return indexPath.row == 0 ? UIHomeViewCell::getHeightWithDetailSeminar(record)
                            : UIHomeViewCell::getHeightWithHost(record);
}

std::shared_ptr<UITableViewCell> UISActivityView::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  // The base class supplies the cell; an out-of-range row gets it back unchanged, and any other
  // row gets a freshly built item added to its content view.
  auto cell = UISeminarBaseView::tableViewCellForRowAtIndexPath(tableView, indexPath);
  if (!mutiArray() || indexPath.row >= long(mutiArray()->count())) return cell;
  auto record = mutiArray()->objectAtIndex(size_t(indexPath.row)).object<NSObject>();
  auto delegate = weakSelf<UIHomeViewCellDelegate>();
  auto item = indexPath.row == 0
                  ? UIHomeViewCell::initWithDetailItem(record, delegate)
                  : UIHomeViewCell::initWithHost(record, delegate, indexPath, toolBarType());
  cell->contentView()->addSubview(item);
  resetMoveView();
  return cell;
}

void UISActivityView::tableViewDidSelectRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
}

void UISActivityView::showSemnarInfo(int row) {
  if (!NSWeiBoNet::isLogined(kBindInfo) || !mutiArray() || row < 0 ||
      row >= long(mutiArray()->count()))
    return;
  auto host = mutiArray()->objectAtIndex(size_t(row)).object<NSSHost>();
  // A row whose record yields no host ends here without opening anything.
  if (!host) return;
  openScreen(viewCtrl(), OpenUserTimeline{.user = host->c_ziza_usercontent});
}
