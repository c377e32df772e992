/*
 * Shows a one-row tab that does not scroll; its only cell holds a UIWriteView for a question to
 * the seminar's hosts. writeView finds the editor again through row 0's cell and its tag, so
 * saveStatus, sendText and initLoadData reach it only while that cell exists.
 */
#include "screens/seminar/UISTalkView.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "UIKit/UITableViewCell.h"
#include "net/api/NSWeiBoNet.h"
#include "screens/seminar/UIWriteView.h"

NS_CLASS_IMPLEMENTATION(UISTalkView) {}

// Null when there is no table, no visible row 0 or no view with the tag.
std::shared_ptr<UIWriteView> UISTalkView::writeView() const {
  auto table = ctableView();
  auto cell = table ? table->cellForRowAtIndexPath(NSIndexPath{0, 0}) : nullptr;
  return cell ? std::dynamic_pointer_cast<UIWriteView>(cell->contentView()->viewWithTag(kWriteTag))
              : nullptr;
}

void UISTalkView::initLoadData() {
  UISeminarBaseView::initLoadData();
  if (ctableView()) ctableView()->reloadData();
  // A reader who is not logged in does not get a keyboard.
  if (!NSWeiBoNet::isLogined(1))
    if (auto write = writeView()) write->hideKeyboard();
}

void UISTalkView::saveStatus() {
  // Told once while the tab shows: leaving it holds nothing back, the text waits in memory.
  if (auto write = writeView()) write->draftNotice().keep();
}

void UISTalkView::sendText() {
  if (auto write = writeView()) write->keepAndSend();
}

void UISTalkView::cancelViewCtrl() {
  // The unsent text outlives the tab.
  saveStatus();
  UISeminarBaseView::cancelViewCtrl();
}

long UISTalkView::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>& tableView,
                                                 long) {
  // Scrolling is turned off each time the table counts its rows.
  tableView->setScrollEnabled(false);
  return 1;
}

std::shared_ptr<UITableViewCell> UISTalkView::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  auto cell = UISeminarBaseView::tableViewCellForRowAtIndexPath(tableView, indexPath);
  // Every build adds a new editor, seeded with the seminar id, hosts and body text.
  auto write = UIWriteView::initWithFrame(CGRectMake(0, 0, 320, kRowHeight));
  write->setTag(kWriteTag);
  write->setWriteType(0);
  write->setEventId(seminar() ? seminar()->seminarId : 0);
  // The body starts with the seminar title tag.
  write->initBodyText("#" + NSLocalizedString("SeminarTitle") + "# 提问：");
  if (seminar() && seminar()->hostList) write->setHostList(*seminar()->hostList);
  write->setLastStr();
  cell->contentView()->addSubview(write);
  return cell;
}
