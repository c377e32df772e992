// The channel screen's item getters and item actions.  The actions that need the like panel, the
// sheets, the composers and the profile are not built yet: they do nothing, and a seminar opens
// through the screen openers.
#include <cinttypes>
#include <cstdio>

#include "core/NSObject+notification.h"
#include "model/NSSeminar.h"
#include "model/Status.h"
#include "screens/reading/ChannelViewController.h"
#include "ui/framework/ScreenOpeners.h"

std::shared_ptr<NSObject> ChannelViewController::getCurSelectItem(
    const NSIndexPath& indexPath) const {
  long row = getCurSelectIndex(indexPath);
  if (row < 0 || row >= long(statusCount())) return nullptr;
  return currentChannel_->channelStatuses()->objectAtIndex(size_t(row)).object();
}

long ChannelViewController::getCurSelectIndex(const NSIndexPath& indexPath) const {
  return advertRowShown() ? indexPath.row - 1 : indexPath.row;
}

NSIndexPath ChannelViewController::getNextIndexPath(const NSIndexPath&, long number) const {
  long section = curPressPath() ? curPressPath()->section : 0;
  return NSIndexPath::indexPathForRow(advertRowShown() ? number + 1 : number, section);
}

std::string ChannelViewController::getCurrentItemEid() {
  if (!curPressPath()) return "0";
  auto status = std::dynamic_pointer_cast<Status>(getCurSelectItem(*curPressPath()));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%" PRId64, status ? status->vorluId : int64_t(0));
  return buf;
}

void ChannelViewController::recordLinkRead() {
  if (listKind() == ListKind::VEZIExpo || !curPressPath()) return;
  auto status = std::dynamic_pointer_cast<Status>(getCurSelectItem(*curPressPath()));
  if (!status) return;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%" PRId64, status->statusId);
  recordeUserInfo(Value(std::string(buf)), 9);
}

void ChannelViewController::goodAction(const NSIndexPath&) {}

void ChannelViewController::longPressAction(const std::string&) {}

void ChannelViewController::LongPress(const Value&) {}

void ChannelViewController::readPress(const Value&) {}

void ChannelViewController::showInfo() {}

void ChannelViewController::OriginalAction(int) {}

void ChannelViewController::openSeminarViewCtrl(int index) {
  if (index < 0 || size_t(index) >= statusCount()) return;
  auto seminar = statuses()->objectAtIndex(size_t(index)).object<NSSeminar>();
  if (!seminar) return;
  OpenSeminar request;
  request.toolBarType = seminar->status;
  request.seminar = seminar;
  openScreen(self<UIViewController>(), std::move(request));
}

void ChannelViewController::refreshStatues(const StatusPtr& fresh) {
  if (!fresh || !curPressPath()) return;
  auto item = std::dynamic_pointer_cast<Status>(getCurSelectItem(*curPressPath()));
  if (!item) return;
  item->favorited = fresh->favorited;
  item->commentsCount = fresh->commentsCount;
  item->retweetsCount = fresh->retweetsCount;
  if (item->retweetedStatus && fresh->retweetedStatus) {
    item->retweetedStatus->commentsCount = fresh->retweetedStatus->commentsCount;
    item->retweetedStatus->retweetsCount = fresh->retweetedStatus->retweetsCount;
  }
}

void ChannelViewController::refreshFavoriteStatues(bool) {}

void ChannelViewController::articleDidDeleted(const Value&) {}

std::shared_ptr<UIHomeViewCell> ChannelViewController::getNextPage(bool) {
  return nullptr;
}

// No action of this screen waits for an account yet.
void ChannelViewController::bindAccountOk(const Value&) {}
