// The channel screen's reply actions: envelope check, parsing, the merge of a new first page
// with the shown list and the cache file, later pages, paging cursors, the end of the list,
// the update stamps, the favourite and like marks, the count updates and the local paging that
// serves next pages out of the cache before the server is asked.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "Common/JXKit/NSArray+JXKitSerializing.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UITableView.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/StoredKeys.h"
#include "core/UIFilePath.h"
#include "model/Com_Ret_Count.h"
#include "model/Comment.h"
#include "model/NSCompanyItem.h"
#include "model/NSSeminar.h"
#include "model/NSStatusesInfo.h"
#include "model/NSTopic.h"
#include "model/NSVOVUrivItem.h"
#include "model/Status.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/ServerResult.h"
#include "net/http/Reachability.h"
#include "screens/reading/ChannelViewController.h"
#include "ui/framework/PHProgressHUD.h"

namespace {

// True only when the text parses to a dictionary whose next_cursor entry reads as null; later
// pages, seminar pages and local pages use it to set isEnd_ even when items did arrive.
bool jsonNullNextCursor(std::string_view text) {
  Value doc = objectFromJSONString(text);
  return doc.dictionary() && doc["next_cursor"].isNull();
}

// Empty paths and paths with no file are skipped, so callers can pass any computed cache path
// without checking first.
void removeFile(const std::string& path) {
  auto& files = NSFileManager::defaultManager();
  if (!path.empty() && files.fileExistsAtPath(path)) files.removeItemAtPath(path);
}

// A non-Status item yields 0, so a cursor derived from it as id minus one becomes -1.
int64_t vorluIdOf(const Value& item) {
  auto status = item.object<Status>();
  return status ? status->vorluId : 0;
}

}  // namespace

// ---- shared steps

void ChannelViewController::envelopeCheck(std::string_view reply) {
  // lastReplyFailed_ is set before the reachability check, so it is recorded offline too;
  // seminarCallBack's empty-list handling reads it. It is true only for result code 1 without
  // success, and the prompt shows only when a network is present.
  auto result = ServerResult::resultWithJSONString(reply);
  lastReplyFailed_ = result && result->resultCode == 1 && !result->resultSuccess;
  if (!Reachability::isConnectedToNetwork()) return;
  if (lastReplyFailed_) PHProgressHUD::showPrompt(NSLocalizedString("HomePagePrompt"));
}

// The engine's liked ids are compared by numeric value with statusId. A match sets haveLiked, and
// nothing here clears it. Items that are not a Status are ignored.
void ChannelViewController::checkHaveLiked(const std::shared_ptr<NSObject>& item) {
  auto status = std::dynamic_pointer_cast<Status>(item);
  if (!status) return;
  for (const auto& id : NSWeiBoNet::getNetEngine()->goodList()) {
    if (Value(id).longLongValue() == status->statusId) {
      status->haveLiked = true;
      return;
    }
  }
}

void ChannelViewController::markItem(const std::shared_ptr<NSObject>& item) {
  checkInsFav(item);
  checkHaveLiked(item);
}

// Replaces the shown list rather than appending. For example, if kPageSize were 20, a 25-item list
// would keep items 0 to 19, each with its favourite and like marks.
void ChannelViewController::takeFirstPage(const StatusArray& list) {
  auto page = makeArray();
  for (size_t i = 0; i < list.size() && i < size_t(kPageSize); ++i) {
    markItem(list[i]);
    page->addObject(Value(list[i]));
  }
  statuses() = page;
}

// The stamp is written only during a refresh of a channel list, never for subscriptions or search
// results. A missing or empty stamp leaves the stored value, under CHANNEL_UPDATE_KEY_ plus the
// channel id, untouched.
void ChannelViewController::storeUpdateTime() {
  ListKind kind = listKind();
  if (kind == ListKind::MySubscription || kind == ListKind::SearchResults || !isInRefresh() ||
      !currentChannel_)
    return;
  auto stamp = getChannelDate(currentChannel_->channelId());
  if (!stamp || stamp->empty()) return;
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->setObject(Value(*stamp), "CHANNEL_UPDATE_KEY_" + currentChannel_->channelId());
  defaults->synchronize();
}

// Example: shown vorluIds 500 down to 481 give next_cursor_ 480 and temp_cursor_ 481 (the
// second-to-last, 482, minus one). previous_cursor_ is the first item's 500, without the minus
// one. An empty list leaves all three cursors as they were, and a single item leaves temp_cursor_
// as it was.
void ChannelViewController::takeCursors() {
  size_t n = statusCount();
  if (n == 0) return;
  auto& list = statuses();
  next_cursor_ = vorluIdOf(list->objectAtIndex(n - 1)) - 1;
  if (n >= 2) temp_cursor_ = vorluIdOf(list->objectAtIndex(n - 2)) - 1;
  previous_cursor_ = vorluIdOf(list->objectAtIndex(0));
}

// Runs after a delay, through a weak selector, once a first page is in place. Favourite lists keep
// their scroll position.
void ChannelViewController::setTableViewStart() {
  if (isInFavorite()) return;
  if (auto table = dataTableView()) {
    table->setContentOffset(CGPointMake(0, 0), true);
    table->scrollRectToVisible(CGRectMake(0, 0, 1, 1), true);
  }
}

// Deletes the page-1 download file, which is keyed by previous_cursor_, so this needs a positive
// cursor and a channel. Channel type 33 switches to the topic file kind and topicId, and
// favourites use their own kind. The base cache path itself is never removed.
void ChannelViewController::removeLocalFile() {
  if (previous_cursor_ <= 0 || !currentChannel_) return;
  int fileKind = kFileChannel;
  std::string id = currentChannel_->channelId();
  if (listKind() == ListKind::FansStatusWall) {
    // The area lists are not kept by this app: nothing to remove.
    return;
  } else if (currentChannel_->channelType() == 33) {
    fileKind = kFileTopic;
    id = topicId();
  } else if (listKind() == ListKind::MyFavorite) {
    fileKind = kFileFavorites;
  }
  std::string path = UIFilePath::getChannelFilePath(fileKind, id, 1, previous_cursor_);
  if (path != baseCachePath()) removeFile(path);
}

// ---- content-server lists

void ChannelViewController::statusCallBack(const Value& replyValue) {
  // refreshMoreView and doneLoadingAllTableViewData run first, whatever the reply turns out to
  // hold. Search results skip the ad callback.
  const std::string reply = replyValue.description();
  ListKind kind = listKind();
  refreshMoreView();
  doneLoadingAllTableViewData();
  if (kind != ListKind::SearchResults) adInfoChannelCallBack(replyValue);
  envelopeCheck(reply);
  auto info = ZizaJsonStatusParser::parseDicToNormalStatusesInfo(reply);

  // The result count label is only set for a first search page with a nonzero otherInfo. The
  // search cache file for this keyword and page is deleted on every search reply.
  if (kind == ListKind::SearchResults) {
    if (info && info->otherInfo.longLongValue() != 0 && pageNo_ == 1) {
      if (navigationView_) {
        if (auto label =
                std::dynamic_pointer_cast<UILabel>(std::static_pointer_cast<UIView>(navigationView_)
                                                       ->viewWithTag(kSearchCountLabelTag)))
          label->setText("(共" + std::to_string(info->total_number) + "结果)");
      }
      NSGlobe::getEngine()->setSourceInfo("search");
      NSGlobe::getEngine()->setSourceIds(std::to_string(info->otherInfo.longLongValue()));
    }
    removeFile(UIFilePath::getChannelFilePath(kFileSearch, keyWord_, pageNo_, 0));
  }

  auto table = dataTableView();
  auto reload = [&] {
    if (table) table->reloadData();
  };

  // A parse failure, as distinct from an empty list. The fans wall falls back to the first page of
  // its cached channel file, and offline favourites show the guide.
  if (!info || !info->statuses) {
    if (pageNo_ == 1) stopSpinner();
    if (kind == ListKind::FansStatusWall) {
      auto text = readText(UIFilePath::getChannelFilePath(kFileChannel, getChannelId(), 1, 0));
      auto cached = text ? ZizaJsonStatusParser::parseDicToStatuses(*text) : std::nullopt;
      if (cached) {
        takeFirstPage(*cached);
        stopSpinner();
        reload();
      }
    } else if (isInFavorite() && !Reachability::isConnectedToNetwork()) {
      reload();
      addGuideView("favoriteHelp");
    }
    if (kind != ListKind::SearchResults) channelCountInfo(replyValue);
    doneMoreLocalTableView();
    stopActivityIndicatorViewAnimation();
    return;
  }

  const StatusArray& news = *info->statuses;
  // Favourites fall through here so that the guide and end handling below cover them. Other lists
  // stamp and drop the download on page 1, or step pageNo_ back and mark the end on later pages.
  if (news.empty() && !isInFavorite()) {
    if (pageNo_ == 1) {
      showCurRefresh();
      storeUpdateTime();
      removeLocalFile();
    } else {
      --pageNo_;
      isEnd_ = true;
      reload();
    }
    if (kind == ListKind::SearchResults) channelCountInfo(replyValue);
    stopSpinner();
    doneMoreLocalTableView();
    return;
  }

  stopSpinner();
  if (pageNo_ == 1) {
    // Favourites with nothing from the server and nothing shown get the help guide in place of a
    // table.
    if (isInFavorite() && news.empty() && statusCount() == 0) {
      reload();
      addGuideView("favoriteHelp");
      doneMoreLocalTableView();
      return;
    }
    storeUpdateTime();
    // Merging happens only when something is already shown, and never for the fans wall or search.
    // A full page replaces the shown list; a shorter one goes ahead of it. For example, if
    // kPageSize were 20, 5 new items and 20 shown would become the 5 new ones plus the first 15
    // old ones. Duplicates are not removed.
    if (statusCount() > 0 && kind != ListKind::FansStatusWall && kind != ListKind::SearchResults) {
      std::vector<Value> work;
      if (news.size() != size_t(kPageSize)) work = statuses()->toVector();
      std::vector<Value> merged;
      for (const auto& status : news) {
        markItem(status);
        merged.push_back(Value(status));
      }
      merged.insert(merged.end(), work.begin(), work.end());
      if (merged.size() > size_t(kPageSize)) merged.resize(kPageSize);
      statuses() = makeArray(std::move(merged));
      auto [fileKind, id] = cacheFileKey();
      std::string base = UIFilePath::getChannelFilePath(fileKind, id, 1, 0);
      std::optional<std::string> old;
      // Only a short page is merged with the old base file text; a full page is written without
      // it.
      if (news.size() < size_t(kPageSize)) old = readText(base);
      if (old)
        ZizaJsonStatusParser::addInArray(base, std::string_view(*old), reply, true);
      else
        ZizaJsonStatusParser::addInArray(base, std::nullopt, reply, true);
      // The download of this refresh went to its own file; the base file now holds it.
      std::string download = UIFilePath::getChannelFilePath(fileKind, id, 1, previous_cursor_);
      if (download != base) removeFile(download);
    } else {
      takeFirstPage(news);
    }
    showCurRefresh();
    // newStatusCount_ is set only for a pull-to-refresh, so plain first loads keep the previous
    // count.
    if (isInRefresh()) newStatusCount_ = info->total_number;
    // Cursors are taken from the merged list, so previous_cursor_ becomes the newest item's
    // vorluId.
    takeCursors();
    channelCountInfo(replyValue);
    performSelectorAfterDelay(
        selector(weakSelf<ChannelViewController>(), &ChannelViewController::setTableViewStart,
                 "setTableViewStart"),
        Value(), kTableStartDelay);
    showCurRefresh();
  } else {
    if (news.empty()) {  // favourites only
      --pageNo_;
      isEnd_ = true;
      channelCountInfo(replyValue);
      reload();
      doneMoreLocalTableView();
      return;
    }
    // The cursor this page was requested under is kept so its download file can still be found
    // after next_cursor_ moves.
    int64_t heldNext = next_cursor_;
    for (const auto& status : news) {
      markItem(status);
      statuses()->addObject(Value(status));
    }
    size_t n = statusCount();
    // The list has at least one item here, because the news list is non-empty.
    next_cursor_ = vorluIdOf(statuses()->objectAtIndex(n - 1)) - 1;
    if (jsonNullNextCursor(reply)) isEnd_ = true;
    if (n >= 2) temp_cursor_ = vorluIdOf(statuses()->objectAtIndex(n - 2)) - 1;
    auto [fileKind, id] = cacheFileKey();
    removeFile(UIFilePath::getChannelFilePathSinceId(fileKind, id, pageNo_, heldNext));
  }

  // The engine's favourite list is rebuilt from every shown item only when it is empty. Those
  // items are marked favorited, and the ids are saved.
  if (isInFavorite() && statusCount() > 0) {
    auto& favorites = NSWeiBoNet::getNetEngine()->favoriteList();
    if (favorites.empty()) {
      for (const auto& item : *statuses()) {
        if (auto status = item.object<Status>()) {
          favorites.push_back(std::to_string(status->statusId));
          status->favorited = true;
        }
      }
      UIFilePath::saveFileByArray(favorites);
    }
  }
  // Page 1 already called channelCountInfo above, so here it runs only for later pages outside
  // search.
  if (kind != ListKind::SearchResults && pageNo_ != 1) channelCountInfo(replyValue);
  reload();
}

// ---- microblog platform timelines

void ChannelViewController::platformTimelineReply(const Value& replyValue, int tab) {
  // One handler serves the four platform tabs. The comments tab parses comments, the others parse
  // statuses, and a failed parse is told apart from an empty list by the parsed flag.
  const std::string reply = replyValue.description();
  doneLoadingAllTableViewData();
  stopActivityIndicatorViewAnimation();
  envelopeCheck(reply);
  bool comments = tab == kTabComments;
  std::vector<Value> items;
  bool parsed = false;
  if (comments) {
    if (auto list = ZizaJsonStatusParser::parseDicToComments(reply)) {
      parsed = true;
      for (auto& c : *list) items.push_back(Value(c));
    }
  } else if (auto list = ZizaJsonStatusParser::parseDicToStatuses(reply)) {
    parsed = true;
    for (auto& s : *list) items.push_back(Value(s));
  }
  if (!parsed) {
    if (pageNo_ == 1) stopSpinner();
    return;
  }
  // Plays the new-items sound when a previous top item is known and the newest item differs from
  // it and is newer. The at-me tab then zeroes lastCreateAt_, so later at-me replies skip this
  // check while it stays 0.
  if ((tab == kTabAtMe || comments) && lastStateId_ != 0 && lastCreateAt_ != 0 && !items.empty()) {
    int64_t id = 0, created = 0;
    if (auto s = items.front().object<Status>()) {
      id = s->statusId;
      created = s->createdAt;
    } else if (auto c = items.front().object<Comment>()) {
      id = c->commentId;
      created = c->createdAt;
    }
    if (id != lastStateId_ && created > lastCreateAt_) playNewItemsSound();
    if (tab == kTabAtMe) lastCreateAt_ = 0;
  }
  // Statuses flagged delected are never shown; comments never match this check.
  auto deleted = [](const Value& v) {
    auto s = v.object<Status>();
    return s && s->delected;
  };
  // The cache slot is 0 for friends, 4 for mine, 2 for at-me, and 3 for any other tab, which is
  // the comments tab.
  int cacheIndex = tab == kTabFriends ? 0 : tab == kTabMine ? 4 : tab == kTabAtMe ? 2 : 3;
  std::string cachePath = UIFilePath::localPath(cacheIndex);
  auto table = dataTableView();
  if (pageNo_ == 1) {
    // An empty first page keeps the shown list only on the friends tab. Other tabs replace the
    // list even when it is empty.
    if (tab == kTabFriends && items.empty()) {
      stopSpinner();
    } else {
      auto list = makeArray();
      for (size_t i = 0; i < items.size() && i < size_t(kPageSize); ++i) {
        if (deleted(items[i])) continue;
        markItem(items[i].object());
        list->addObject(items[i]);
      }
      statuses() = list;
      performSelectorAfterDelay(
          selector(weakSelf<ChannelViewController>(), &ChannelViewController::setTableViewStart,
                   "setTableViewStart"),
          Value(), kTableStartDelay);
      // The tab's cache file is written from a first page only during a refresh.
      if (isInRefresh()) UIFilePath::saveToFile(reply, cachePath);
      stopSpinner();
      if (table) table->reloadData();
    }
    // Friends and mine show the refresh result, while at-me and comments reset their unread
    // counter under the matching key.
    if (isInRefresh()) {
      if (tab == kTabFriends || tab == kTabMine)
        showCurRefresh();
      else
        resetMessageCount(tab == kTabAtMe ? "mention_status" : "cmt");
    }
  } else if (items.empty()) {
    --pageNo_;
    isEnd_ = true;
    if (table) table->reloadData();
  } else {
    for (auto& item : items) {
      if (deleted(item)) continue;
      markItem(item.object());
      statuses()->addObject(item);
    }
    // Later pages are merged into the tab's cache file together with its current text.
    auto old = readText(cachePath);
    std::optional<std::string_view> oldView;
    if (old) oldView = *old;
    if (comments)
      ZizaJsonStatusParser::addInZizaComment(cachePath, oldView, reply, false);
    else
      ZizaJsonStatusParser::addInZizaArray(cachePath, oldView, reply, false);
    if (table) table->reloadData();
  }
}

// Each wrapper routes its reply to the shared timeline handler with its own tab.
void ChannelViewController::friendsStatusCallBack(const Value& reply) {
  platformTimelineReply(reply, kTabFriends);
}
void ChannelViewController::myStatusCallBack(const Value& reply) {
  platformTimelineReply(reply, kTabMine);
}
void ChannelViewController::atMeCallBack(const Value& reply) {
  platformTimelineReply(reply, kTabAtMe);
}
void ChannelViewController::commentsCallBack(const Value& reply) {
  platformTimelineReply(reply, kTabComments);
}

// ---- topic list

void ChannelViewController::topicCallBack(const Value& replyValue) {
  // Topics take their cursors from the reply itself, not from item ids as the status lists do.
  const std::string reply = replyValue.description();
  refreshMoreView();
  envelopeCheck(reply);
  auto info = ZizaJsonStatusParser::parseDicToTopicList(reply);
  adInfoChannelCallBack(replyValue);
  auto storeTopicTime = [&] {
    std::string stamp = UIFilePath::getTopicDate();
    // The topic stamp is stored only during a refresh, and only when it is non-empty.
    if (!isInRefresh() || stamp.empty()) return;
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(stamp), kTopicUpdateKey);
    defaults->synchronize();
  };
  auto table = dataTableView();
  if (!info || !info->topics) {
    if (pageNo_ == 1) stopSpinner();
    stopActivityIndicatorViewAnimation();
    return;
  }
  if (info->topics->empty()) {
    showCurRefresh();
    if (pageNo_ == 1) {
      storeTopicTime();
    } else {
      --pageNo_;
      isEnd_ = true;
      if (table) table->reloadData();
    }
    stopSpinner();
    return;
  }
  stopSpinner();
  // A first topic page keeps every topic the server sent, with no kPageSize cap, and nothing is
  // written to a cache file.
  if (pageNo_ == 1) {
    storeTopicTime();
    auto list = makeArray();
    for (auto& topic : *info->topics) list->addObject(Value(topic));
    statuses() = list;
    if (isInRefresh()) newStatusCount_ = info->total_number;
    next_cursor_ = info->next_cursor;
    previous_cursor_ = info->previous_cursor;
    showCurRefresh();
  } else {
    for (auto& topic : *info->topics) statuses()->addObject(Value(topic));
    if (isInRefresh()) newStatusCount_ = info->total_number;
    next_cursor_ = info->next_cursor;
    // A zero next_cursor from the server marks the end of the topic list.
    if (next_cursor_ == 0) isEnd_ = true;
  }
  if (table) table->reloadData();
}

// ---- seminar list

void ChannelViewController::seminarCallBack(const Value& replyValue) {
  // The reply's own text, not a copy of it: a list reply may be tens of megabytes.
  const std::string described = replyValue.isString() ? std::string() : replyValue.description();
  // Both sources outlive every use of the view in this function: the view points into replyValue's
  // own string or into described.
  const std::string_view reply = replyValue.isString() ? replyValue.string() : described;
  refreshMoreView();
  doneLoadingAllTableViewData();
  // Must run before showEmpty, which reads the lastReplyFailed_ flag set here.
  envelopeCheck(reply);
  // A first page shows the first page's worth; only those are made of the reply.
  auto seminars = ZizaJsonStatusParser::parseToSeminar(
      reply, pageNo_ == 1 ? size_t(kPageSize) : std::numeric_limits<size_t>::max());
  auto table = dataTableView();
  auto reload = [&] {
    if (table) table->reloadData();
  };
  // The list is the server's now: the stamp its request was sent under is the one the reader
  // has seen, and the home screen's seminar tile stays unmarked until the server's changes.
  auto updateDue = [&] {
    if (!isInRefresh()) return;
    NSConfig::setCacheValueFormTemp(kSeminarUpdateDateKey);
    if (!UIFilePath::getDialogUpDataTime().empty()) postNotification(kSeminarHasRequest);
  };
  // Taken before the list changes. It holds only for the first page of an online seminar list
  // while nothing is shown yet.
  bool firstOfList = pageNo_ == 1 && listKind() == ListKind::OnlineSeminar && statusCount() == 0;
  // A list that could not load is no list without seminars: the table says the load failed
  // (updateEmptyMessage) instead of the guide.
  auto showEmpty = [&] {
    if (lastReplyFailed_ || !Reachability::isConnectedToNetwork())
      removeGuideView();
    else
      addGuideView("dialogGuide");
  };
  // Unlike the other handlers, a failed parse on a later page steps pageNo_ back and marks the end
  // of the list.
  if (!seminars) {
    if (pageNo_ == 1) stopSpinner();
    stopActivityIndicatorViewAnimation();
    if (firstOfList) {
      reload();
      showEmpty();
    } else if (pageNo_ > 1) {
      --pageNo_;
      isEnd_ = true;
      reload();
    }
    return;
  }
  if (seminars->empty()) {
    if (pageNo_ == 1) {
      updateDue();
    } else {
      --pageNo_;
      isEnd_ = true;
      reload();
    }
    showCurRefresh();
    stopSpinner();
    if (firstOfList) {
      reload();
      showEmpty();
    }
    return;
  }
  // A first seminar page sets no cursor and writes no cache file; it only replaces the shown list.
  if (pageNo_ == 1) {
    updateDue();
    auto list = makeArray();
    for (size_t i = 0; i < seminars->size() && i < size_t(kPageSize); ++i)
      list->addObject(Value((*seminars)[i]));
    statuses() = list;
    stopSpinner();
    showCurRefresh();
    reload();
    return;
  }
  stopSpinner();
  int64_t heldNext = next_cursor_;
  for (auto& seminar : *seminars) statuses()->addObject(Value(seminar));
  // next_cursor_ becomes the last seminar's id minus one; the page is then merged into the base
  // seminar file, and its download file, keyed by the held cursor, is removed.
  next_cursor_ = seminars->back()->seminarId - 1;
  if (jsonNullNextCursor(reply)) isEnd_ = true;
  std::string base = UIFilePath::getChannelFilePath(kFileSeminar, getChannelId(), 1, 0);
  auto old = readText(base);
  std::optional<std::string_view> oldView;
  if (old) oldView = *old;
  ZizaJsonStatusParser::addInArray(base, oldView, reply, false);
  removeFile(
      UIFilePath::getChannelFilePathSinceId(kFileSeminar, getChannelId(), pageNo_, heldNext));
  reload();
}

// ---- trade-fair channel

void ChannelViewController::veziCallBack(const Value& replyValue) {
  const std::string reply = replyValue.description();
  refreshMoreView();
  doneLoadingAllTableViewData();
  envelopeCheck(reply);
  ValueArray fresh = ZizaJsonStatusParser::parseToVEZI(reply);

  // Companies whose count changed since the shown list get the new mark.
  auto companiesOf = [](const ValueArray& list) -> std::vector<Value> {
    if (!list) return {};
    for (const auto& item : *list) {
      auto expo = item.object<NSVOVUrivItem>();
      if (expo && expo->expo_type == 1 && expo->dataInfo.array())
        return expo->dataInfo.array()->toVector();
    }
    return {};
  };
  std::vector<Value> old =
      companiesOf(currentChannel_ ? currentChannel_->channelStatuses() : nullptr);
  for (auto& entry : companiesOf(fresh)) {
    auto company = entry.object<NSCompanyItem>();
    if (!company) continue;
    // Each old company is matched at most once, because it is erased when found. The new mark
    // needs both update stamps non-empty and different, and the company counts different too.
    for (auto it = old.begin(); it != old.end(); ++it) {
      auto before = it->object<NSCompanyItem>();
      if (!before || before->itemID != company->itemID) continue;
      if (!before->updataTime.empty() && !company->updataTime.empty() &&
          before->updataTime != company->updataTime &&
          before->numOfCompany != company->numOfCompany)
        company->isShowNew = true;
      old.erase(it);
      break;
    }
  }
  // A single-entry reply counts as empty only if that entry is an empty array. Only replies of two
  // or more entries replace the shown list.
  bool empty = !fresh || fresh->count() == 0;
  if (fresh && fresh->count() == 1) {
    Value only = fresh->objectAtIndex(0);
    empty = only.array() && only.count() == 0;
  } else if (fresh && fresh->count() >= 2) {
    statuses() = fresh->mutableCopy();
  }
  stopSpinner();
  stopActivityIndicatorViewAnimation();
  showCurRefresh();
  if (auto table = dataTableView()) table->reloadData();
  // The guide is added unless the only shown entry is a non-empty array.
  if (empty && statusCount() <= 1) {
    bool nonEmptyArray = statusCount() == 1 && statuses()->objectAtIndex(0).array() &&
                         statuses()->objectAtIndex(0).count() > 0;
    if (!nonEmptyArray) addGuideView("veziGuide");
  }
}

// ---- counts

void ChannelViewController::channelCountInfo(const Value& reply) {
  // Takes the CountInfo array out of a dictionary reply and hands it, serialized again, to
  // likeCountCallback. A missing or empty array does nothing.
  Value doc = objectFromJSONString(reply.description());
  if (!doc.dictionary()) return;
  Value counts = doc["CountInfo"];
  if (!counts.array() || counts.count() == 0) return;
  likeCountCallback(JSONString(counts.array()));
}

void ChannelViewController::likeCountCallback(const Value& reply) {
  Value entries = objectFromJSONString(reply.description());
  // A reply that is not an array is read as a result envelope, and its message is shown as a bar
  // prompt.
  if (!entries.array()) {
    auto result = ServerResult::resultWithJSONString(reply.description());
    if (result) PHProgressHUD::showBarPrompt(result->resultMsg.description(), view());
    return;
  }
  size_t count = entries.count();
  if (count == 0) return;
  // The first entry's id is the upper bound and the last entry's id the lower one, so the range
  // matches only when entries come highest first. For example, ids 900 down to 880 check shown
  // statuses with vorluId 880 to 900.
  int64_t high = entries[size_t(0)]["id"].longLongValue();
  int64_t low = entries[count - 1]["id"].longLongValue();
  auto& list = statuses();
  // The index advances only when nothing was removed, so the item that moves into a removed slot
  // is checked too. Entries with closed set to 1 remove their status; the others update the three
  // counts.
  for (size_t i = 0; i < list->count();) {
    auto status = list->objectAtIndex(i).object<Status>();
    if (status && status->vorluId >= low && status->vorluId <= high) {
      bool removed = false;
      for (size_t e = 0; e < count; ++e) {
        Value entry = entries[e];
        if (entry["id"].longLongValue() != status->vorluId) continue;
        if (entry["closed"].intValue() == 1) {
          list->removeObjectAtIndex(i);
          removed = true;
        } else {
          status->likeCount = entry["likes"].intValue();
          status->retweetsCount = entry["C_rt_num"].intValue();
          status->commentsCount = entry["C_cmt_num"].intValue();
        }
        break;
      }
      if (removed) continue;
    }
    ++i;
  }
  // The base cache file gets the same counts, so a later read of the cache shows them.
  UIFilePath::updateLikeCount(reply.description(), baseCachePath());
  if (auto table = dataTableView()) table->reloadData();
}

// Each record is used for at most one status, since it is erased on its first match. The table
// reloads even when parsing fails or no channel is set.
void ChannelViewController::RrComCountAction(const Value& reply) {
  auto records = ZizaJsonStatusParser::parseToCD_Count(reply.description());
  if (records && currentChannel_) {
    for (const auto& item : *statuses()) {
      auto status = item.object<Status>();
      if (!status) continue;
      for (auto it = records->begin(); it != records->end(); ++it) {
        if ((*it)->statusId != status->statusId) continue;
        status->retweetsCount = int32_t((*it)->retNum);
        status->commentsCount = int32_t((*it)->comNum);
        records->erase(it);
        break;
      }
    }
  }
  if (auto table = dataTableView()) table->reloadData();
}

// ---- local paging

bool ChannelViewController::statusLocal(const std::optional<std::string>& text) {
  if (!text) return false;
  bool commentsTab = listKind() == ListKind::RoDuda && currentSelectType_ == kTabComments;
  std::vector<Value> cached;
  if (commentsTab) {
    if (auto list = ZizaJsonStatusParser::parseDicToComments(*text))
      for (auto& c : *list) cached.push_back(Value(c));
  } else if (auto list = ZizaJsonStatusParser::parseDicToStatuses(*text)) {
    for (auto& s : *list) cached.push_back(Value(s));
  }
  long c = long(cached.size());
  if (commentsTab) {
    // Example, if kPageSize were 20: with 45 cached items, non-comment lists serve pageNo_ 1
    // (45/20 = 2, which is at least 2) as items 20 to 39. At pageNo_ 2, 2 is below 3, so the
    // server is asked. The integer division means a partial last page is never served from the
    // cache here.
    if (c / kPageSize < pageNo_ || long(pageNo_) * kPageSize >= c) return false;
  } else if (c / kPageSize < pageNo_ + 1) {
    return false;
  }
  // The comments tab continues from the shown count, and other lists continue from pageNo_ times
  // kPageSize.
  size_t first = commentsTab ? statusCount() : size_t(pageNo_) * kPageSize;
  for (size_t i = first; i < cached.size() && i < first + size_t(kPageSize); ++i) {
    // Items are marked before the delected check, so deleted statuses get their marks but are not
    // added.
    markItem(cached[i].object());
    auto status = cached[i].object<Status>();
    if (status && status->delected) continue;
    statuses()->addObject(cached[i]);
  }
  size_t n = statusCount();
  if (n > 0) next_cursor_ = vorluIdOf(statuses()->objectAtIndex(n - 1)) - 1;
  if (jsonNullNextCursor(*text)) isEnd_ = true;
  if (n >= 2) temp_cursor_ = vorluIdOf(statuses()->objectAtIndex(n - 2)) - 1;
  // pageNo_ advances only when a page was served, matching the server path's page numbering.
  ++pageNo_;
  if (auto table = dataTableView()) table->reloadData();
  return true;
}

bool ChannelViewController::seminarLocal(const std::optional<std::string>&) {
  // Always returns false, so later seminar pages always come from the server.
  return false;
}

bool ChannelViewController::reloadDownloadedRow(const NSIndexPath& indexPath) {
  auto table = dataTableView();
  if (!table) return false;
  // A row outside either the table's rows or the shown list is not reloaded.
  if (indexPath.row >= table->numberOfRowsInSection(indexPath.section) ||
      indexPath.row >= long(statusCount()))
    return false;
  // While contentView is present, the row is queued through addInReFreshArray and false is
  // returned instead of reloading now.
  if (contentView()) {
    addInReFreshArray(indexPath);
    return false;
  }
  table->reloadRowsAtIndexPaths({indexPath}, UITableViewRowAnimation::Fade);
  return true;
}
