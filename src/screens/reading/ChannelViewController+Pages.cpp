// The channel screen's pages: the first page of each list kind (from its cache file, then
// from the server when the update stamp says it changed), the next page, the requests that ask
// for them, and the marks of fresh items (the update stamps, the new-items picture and count).
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "core/NSConfig.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/StoredKeys.h"
#include "core/UIFilePath.h"
#include "model/NSSeminar.h"
#include "model/OriginalArticle.h"
#include "model/Status.h"
#include "net/api/NSWeiBoNet.h"
#include "screens/reading/ChannelScreenShared.h"
#include "screens/reading/ChannelViewController.h"
#include "ui/framework/NSStatusShow.h"
#include "ui/framework/PHProgressHUD.h"

using namespace channel_screen;

namespace {

// One defaults key per channel. Example: id "12" gives "CHANNEL_UPDATE_KEY_12".
std::string updateKey(const std::string& id) {
  return "CHANNEL_UPDATE_KEY_" + id;
}

// nullopt when no stamp was ever stored for the channel.
std::optional<std::string> storedStamp(const std::string& id) {
  return NSUserDefaults::standardUserDefaults()->stringForKey(updateKey(id));
}

// The stamp of the document differs from the one last shown, or one of them is missing.
bool stampChanged(const std::optional<std::string>& stamp,
                  const std::optional<std::string>& stored) {
  // Example: stamp "a" and stored "a" is unchanged. An empty stamp, or either side missing, counts
  // as changed.
  return !stamp || stamp->empty() || !stored || *stamp != *stored;
}

}  // namespace

// ---- first page

void ChannelViewController::getChannelData() {
  // With no channel nothing happens. Otherwise each first-page load resets the end flag, page
  // number and first-refresh flag before the kind-specific path runs.
  if (!currentChannel_) return;
  isEnd_ = false;
  pageNo_ = 1;
  isFirstRefresh_ = true;
  ListKind kind = listKind();
  const std::string channelId = currentChannel_->channelId();
  switch (kind) {
    case ListKind::RoDuda:
      return firstPageOfTimelineTab();
    case ListKind::FansStatusWall:
      return firstPageOfFansWall(channelId);
    case ListKind::SearchResults:
      // Search results have no cache file and need the network. Offline, only a prompt shows.
      if (!online()) {
        PHProgressHUD::showPrompt(NSLocalizedString("NetworkError"));
        return;
      }
      getSearchStatuses(1, 0);
      return;
    case ListKind::OnlineSeminar:
    case ListKind::VEZIExpo:
      return firstPageOfEvents(kind == ListKind::OnlineSeminar, channelId);
    case ListKind::HotTopicList:
      // The cache is shown only outside a refresh. The server is then always asked, from
      // previous_cursor_.
      if (!isInRefresh()) {
        if (auto text = readText(UIFilePath::getChannelFilePath(kFileTopicList, channelId, 1, 0)))
          topicCallBack(Value(*text));
      }
      setIsInRefresh(true);
      getTopicList(channelId, 1, previous_cursor_);
      recordFirstItem();
      return;
    case ListKind::TopicTimeline:
      return firstPageOfTopic();
    default:
      // Content channels, the feed, partner channels, favourites, read-later.
      return firstPageOfChannel(kind, channelId);
  }
}

// The platform timeline's chosen tab: its cache file shown (when not refreshing), and asked of
// the platform when that showed nothing.
void ChannelViewController::firstPageOfTimelineTab() {
  if (!isInRefresh()) {
    // Tab cache files: friends 0, at-me 2, comments 3, mine 4. Any other tab has no file and goes
    // straight to the server.
    int tabFile = currentSelectType_ == kTabFriends    ? 0
                  : currentSelectType_ == kTabAtMe     ? 2
                  : currentSelectType_ == kTabComments ? 3
                  : currentSelectType_ == kTabMine     ? 4
                                                       : -1;
    auto text = tabFile >= 0 ? readText(UIFilePath::localPath(tabFile)) : std::nullopt;
    if (text) {
      Value reply(*text);
      switch (currentSelectType_) {
        case kTabFriends:
          friendsStatusCallBack(reply);
          break;
        case kTabAtMe:
          atMeCallBack(reply);
          break;
        case kTabComments:
          commentsCallBack(reply);
          break;
        case kTabMine:
          myStatusCallBack(reply);
          break;
        default:
          break;
      }
    }
    // A non-empty cache that filled the list ends the load without a request. Otherwise the tab's
    // first page is asked.
    if (statusCount() > 0 && text && !text->empty()) {
      isFirstRefresh_ = false;
      return;
    }
  }
  setIsInRefresh(true);
  switch (currentSelectType_) {
    case kTabFriends:
      getFriendsStatuses(0);
      break;
    case kTabAtMe:
      getAtMe(1);
      break;
    case kTabComments:
      getCommentsToMe(1);
      break;
    case kTabMine:
      getMyStatuses(1);
      break;
    default:
      break;
  }
}

// The fans' wall: its cache file while the list is empty, then always the server (online).
void ChannelViewController::firstPageOfFansWall(const std::string& channelId) {
  // The cache is shown only into an empty list. Online, the server is then always asked from
  // cursor 0.
  if (statusCount() == 0) {
    if (auto text = readText(UIFilePath::getChannelFilePath(kFileChannel, channelId, 1, 0)))
      statusCallBack(Value(*text));
  }
  if (!online()) {
    PHProgressHUD::showPrompt(NSLocalizedString("NetworkError"));
    return;
  }
  getChannelStatuses(channelId, 1, 0);
}

// The seminars or the trade fair: the cache file, then the server when the list's update stamp
// changed, the list is empty, or a refresh asked.
void ChannelViewController::firstPageOfEvents(bool seminars, const std::string& channelId) {
  std::optional<std::string> text;
  if (!isInRefresh()) {
    text = readText(
        UIFilePath::getChannelFilePath(seminars ? kFileSeminar : kFileTradeFair, channelId, 1, 0));
    if (text) seminars ? seminarCallBack(Value(*text)) : veziCallBack(Value(*text));
    std::string stamp =
        seminars ? UIFilePath::getDialogUpDataTime() : UIFilePath::getVEZIUpDataTime();
    auto stored = storedStamp(channelId);
    // Goes to the server when the app's stamp is empty, none is stored, they differ, or the cache
    // left the list empty.
    if (stamp.empty() || !stored || stored->empty() || (stamp != *stored) || (statusCount() == 0))
      setIsInRefresh(true);
    // Offline with cached items, the cache is what shows. Offline without items it still goes on
    // and asks.
    if (statusCount() > 0 && text && !text->empty() && !online()) return;
    if (!isInRefresh()) return;
  }
  if (seminars)
    getSeminarStatuses(channelId, 1, previous_cursor_);
  else
    getVEZIStatuses(channelId, 1, previous_cursor_);
  recordFirstItem();
}

// A topic's statuses: the cache file, then the server.
void ChannelViewController::firstPageOfTopic() {
  const std::string id = topicId();
  if (!isInRefresh()) {
    auto text = readText(UIFilePath::getChannelFilePath(kFileTopic, id, 1, 0));
    if (text) statusCallBack(Value(*text));
    // The stamp is stored under the record's channel id, so this always asks the server
    // after the cache: kept so.
    if (stampChanged(getChannelDate(id), storedStamp(id))) setIsInRefresh(true);
    // With cached items and no refresh needed it returns. Channel type 4 on the favourites tab
    // also returns here.
    if (statusCount() > 0 && text && !text->empty()) {
      if (!isInRefresh()) return;
      if (currentChannel_->channelType() == 4 && currentSelectType_ == kTabFavorites) return;
    }
  }
  setIsInRefresh(true);
  getTopicDetail(id, 1, previous_cursor_);
  recordFirstItem();
}

// A content channel, the feed, a partner channel, the favourites or read-later: the cache file
// (read-later's is not shown), then the server when the update stamp changed or nothing showed.
void ChannelViewController::firstPageOfChannel(ListKind kind, const std::string& channelId) {
  bool readLater = isInReadLater();
  bool favorites = isInFavorite();
  bool wasInRefresh = isInRefresh();
  if (!wasInRefresh) {
    auto text = readText(UIFilePath::getChannelFilePath(
        kind == ListKind::MySubscription ? kFileFeed : kFileChannel, channelId, 1, 0));
    // The cache is read for read-later too, but only shown for the other lists.
    if (text && !readLater) statusCallBack(Value(*text));
    if (stampChanged(getChannelDate(channelId), storedStamp(channelId))) setIsInRefresh(true);
    // An empty list or cache forces a request even when the stamp is unchanged.
    if (statusCount() == 0 || !text || text->empty()) setIsInRefresh(true);
    if (statusCount() > 0 && text && !text->empty() && !isInRefresh()) return;
  }
  if (kind == ListKind::MySubscription) {
    // The feed is asked only with a channel id, and only when this load did not start already
    // refreshing or the new-items picture is still on screen. Otherwise the refresh ends quietly.
    bool request =
        !channelId.empty() && (!wasInRefresh || (newImage_ && newImage_->superview() != nullptr));
    if (!request) {
      setIsInRefresh(false);
      stopActivityIndicatorViewAnimation();
      if (newImage_) newImage_->removeFromSuperview();
      newImage_.reset();
      return;
    }
  }
  setIsInRefresh(true);
  if (readLater) {
    getLaterReadStatuses(1);
  } else if (favorites) {
    getFavorityStatuses(channelId, 1, previous_cursor_);
  } else if (kind == ListKind::MySubscription) {
    getFeedStatuses(channelId, 1, previous_cursor_);
  } else if (kind == ListKind::ThirdParty) {
    getThirdPartyChannelStatuses(channelId, 1, previous_cursor_);
  } else if (channelId != "0") {
    getChannelStatuses(channelId, 1, previous_cursor_);
  }
  // Once a request is out, the new-items picture goes.
  if (newImage_) newImage_->removeFromSuperview();
  newImage_.reset();
  recordFirstItem();
}

// ---- next page

void ChannelViewController::loadMoreData() {
  isFirstRefresh_ = false;
  ListKind kind = listKind();
  const std::string channelId = currentChannel_ ? currentChannel_->channelId() : std::string();
  // These lists load in one page, so the more-row is just closed.
  if (listKindIn(kind, {ListKind::OnlineSeminar, ListKind::HotTopicList, ListKind::VEZIExpo})) {
    doneMoreLocalTableView();
    return;
  }
  if (kind == ListKind::FansStatusWall) {
    // The fans' wall stops at three pages: at page 2 the more-row is removed and page 3 asked, and
    // at page 3 nothing more goes out.
    if (pageNo_ >= 3) {
      doneMoreLocalTableView();
      return;
    }
    if (pageNo_ == 2) removeMoreView(true);
  }
  if (isEnd_) {
    PHProgressHUD::showPrompt("已经是最后一页了");
    doneMoreLocalTableView();
    return;
  }
  if (statusCount() == 0) {
    doneMoreLocalTableView();
    return;
  }
  if (kind == ListKind::RoDuda) {
    int tabFile = currentSelectType_ == kTabFriends    ? 0
                  : currentSelectType_ == kTabAtMe     ? 2
                  : currentSelectType_ == kTabComments ? 3
                                                       : 4;
    // When statusLocal answers true for the tab's cache text, the page is taken as served locally
    // and nothing is asked.
    if (statusLocal(readText(UIFilePath::localPath(tabFile)))) {
      doneMoreLocalTableView();
      return;
    }
    switch (currentSelectType_) {
      case kTabFriends: {
        ++pageNo_;
        auto last = statuses()->lastObject().object<Status>();
        // Friends pages by max id, one below the last shown item so it is not repeated. Example:
        // last id 1000 asks from 999. An empty or non-Status last item asks from 0.
        getFriendsStatuses(last ? last->statusId - 1 : 0);
        break;
      }
      case kTabAtMe:
        getAtMe(++pageNo_);
        break;
      case kTabComments:
        getCommentsToMe(++pageNo_);
        break;
      default:
        getMyStatuses(++pageNo_);
        break;
    }
    return;
  }
  if (kind == ListKind::TopicTimeline) {
    if (statusLocal(readText(UIFilePath::getChannelFilePath(kFileTopic, topicId(), 1, 0)))) {
      doneMoreLocalTableView();
      return;
    }
    getTopicDetail(topicId(), ++pageNo_, next_cursor_);
    stopActivityIndicatorViewAnimation();
    return;
  }
  if (kind == ListKind::SearchResults) {
    getSearchStatuses(++pageNo_, next_cursor_);
    stopActivityIndicatorViewAnimation();
    return;
  }
  // The common cache path is checked before the network, and offline the more-row is just closed.
  if (statusLocal(readText(baseCachePath()))) {
    doneMoreLocalTableView();
    return;
  }
  if (!online()) {
    doneMoreLocalTableView();
    return;
  }
  if (kind == ListKind::MySubscription) {
    getFeedStatuses(channelId, ++pageNo_, next_cursor_);
  } else if (isInReadLater()) {
    getLaterReadStatuses(++pageNo_);
  } else if (isInFavorite()) {
    getFavorityStatuses(channelId, ++pageNo_, next_cursor_);
  } else if (channelId != "0") {
    getChannelStatuses(channelId, ++pageNo_, next_cursor_);
  }
  stopActivityIndicatorViewAnimation();
}

// ---- senders

void ChannelViewController::postPage(RequestType type, Value data, ReplyHandler handler,
                                     const char* handlerName, int pageIndex) {
  // The reply goes to the named handler on a weak self. Pages after the first stop the spinner at
  // once, since their loading shows in the more-row.
  postRequest(int(type), std::move(data),
              selector(weakSelf<ChannelViewController>(), handler, handlerName));
  if (pageIndex > 1) stopActivityIndicatorViewAnimation();
}

// All values go as strings. Example: ("12", 2, 0, 5) gives ["12","2","0","5"]. Without tempCursor
// the list has three entries.
Value ChannelViewController::pageParams(const std::string& id, int pageIndex, int64_t maxId,
                                        std::optional<int64_t> tempCursor) {
  std::vector<Value> params{Value(id), Value(std::to_string(pageIndex)),
                            Value(std::to_string(maxId))};
  if (tempCursor) params.push_back(Value(std::to_string(*tempCursor)));
  return makeArray(std::move(params));
}

// Only first pages mark the bar refresh and start the spinner.
void ChannelViewController::refreshingFirstPage(int pageIndex) {
  if (pageIndex != 1) return;
  isRefreshBar_ = true;
  spin();
}

void ChannelViewController::getChannelStatuses(const std::string& channelId, int pageIndex,
                                               int64_t maxId) {
  // Channel and favourite pages also carry temp_cursor_ as a fourth value. The feed, seminar,
  // topic and search pages do not.
  postPage(RequestType::ChannelStatuses, pageParams(channelId, pageIndex, maxId, temp_cursor_),
           &ChannelViewController::statusCallBack, "statusCallBack:", pageIndex);
  refreshingFirstPage(pageIndex);
}

void ChannelViewController::getThirdPartyChannelStatuses(const std::string& channelId,
                                                         int pageIndex, int64_t maxId) {
  postPage(RequestType::ChannelStatuses, pageParams(channelId, pageIndex, maxId, temp_cursor_),
           &ChannelViewController::statusCallBack, "statusCallBack:", pageIndex);
}

void ChannelViewController::getFeedStatuses(const std::string& channelId, int pageIndex,
                                            int64_t maxId) {
  postPage(RequestType::FeedStatuses, pageParams(channelId, pageIndex, maxId),
           &ChannelViewController::statusCallBack, "statusCallBack:", pageIndex);
}

void ChannelViewController::getFavorityStatuses(const std::string& channelId, int pageIndex,
                                                int64_t maxId) {
  // Without a login no request goes out: the table is emptied and the favourites guide shows.
  if (!NSWeiBoNet::isLoginedNoPrompt()) {
    if (auto table = dataTableView()) table->reloadData();
    addGuideView("favoriteHelp");
    return;
  }
  postPage(RequestType::FavoriteStatuses, pageParams(channelId, pageIndex, maxId, temp_cursor_),
           &ChannelViewController::statusCallBack, "statusCallBack:", pageIndex);
  spin();
}

void ChannelViewController::getSeminarStatuses(const std::string& channelId, int pageIndex,
                                               int64_t maxId) {
  // The seminars' stamp the first page is asked under is kept aside: it becomes the app's own
  // when the reply is in (seminarCallBack), and the update poll compares it with the server's.
  // Before any poll has answered there is none: the empty one then says that the list was seen
  // before a stamp was known, and the poll takes the first stamp it brings as the one seen.
  if (pageIndex == 1)
    NSConfig::setCacheTempValue(Value(UIFilePath::getDialogUpDataTime()), kSeminarUpdateDateKey);
  postPage(RequestType::SeminarList, pageParams(channelId, pageIndex, maxId),
           &ChannelViewController::seminarCallBack, "seminarCallBack:", pageIndex);
  spin();
}

void ChannelViewController::getVEZIStatuses(const std::string& channelId, int pageIndex, int64_t) {
  // Sends only the channel id. The page index only decides whether the spinner stops early, and
  // maxId is unused.
  postPage(RequestType::ExpoBanners, makeArray({Value(channelId)}),
           &ChannelViewController::veziCallBack, "veziCallBack:", pageIndex);
  spin();
}

void ChannelViewController::getTopicList(const std::string& channelId, int pageIndex,
                                         int64_t maxId) {
  postPage(RequestType::TopicList, pageParams(channelId, pageIndex, maxId),
           &ChannelViewController::topicCallBack, "topicCallBack:", pageIndex);
  refreshingFirstPage(pageIndex);
}

void ChannelViewController::getTopicDetail(const std::string& topicId, int pageIndex,
                                           int64_t maxId) {
  postPage(RequestType::TopicTimeline, pageParams(topicId, pageIndex, maxId),
           &ChannelViewController::statusCallBack, "statusCallBack:", pageIndex);
  refreshingFirstPage(pageIndex);
}

void ChannelViewController::getSearchStatuses(int pageIndex, int64_t maxId) {
  postPage(RequestType::Search, pageParams(keyWord_, pageIndex, maxId),
           &ChannelViewController::statusCallBack, "statusCallBack:", pageIndex);
  // Search marks the bar refresh on its first page but does not spin.
  if (pageIndex == 1) isRefreshBar_ = true;
}

void ChannelViewController::getFriendsStatuses(int64_t maxId) {
  startBusyAnimation();
  // Sends the max id and a count of 20. pageNo_ stands in as the page index, so from page 2 on the
  // spinner stops at once.
  postPage(RequestType::PlatformFriendsTimeline,
           makeArray({Value(std::to_string(maxId)), Value("20")}),
           &ChannelViewController::friendsStatusCallBack, "friendsStatusCallBack:", pageNo_);
}

void ChannelViewController::getMyStatuses(int pageIndex) {
  startBusyAnimation();
  // Count comes before page here, unlike mentions and comments. Going through postRequest
  // directly, it never stops the spinner early.
  postRequest(int(RequestType::PlatformMyStatuses),
              makeArray({Value("20"), Value(std::to_string(pageIndex))}),
              selector(weakSelf<ChannelViewController>(), &ChannelViewController::myStatusCallBack,
                       "myStatusCallBack:"));
}

void ChannelViewController::getAtMe(int pageIndex) {
  startBusyAnimation();
  postPage(RequestType::PlatformMentions,
           makeArray({Value(std::to_string(pageIndex)), Value("20")}),
           &ChannelViewController::atMeCallBack, "atMeCallBack:", pageIndex);
}

void ChannelViewController::getCommentsToMe(int pageIndex) {
  startBusyAnimation();
  postPage(RequestType::PlatformCommentsToMe,
           makeArray({Value(std::to_string(pageIndex)), Value("20")}),
           &ChannelViewController::commentsCallBack, "commentsCallBack:", pageIndex);
}

void ChannelViewController::getLaterReadStatuses(int pageIndex) {
  // Read-later pages come from the local article store, with no request. Page 1 replaces the list,
  // and later pages append.
  auto items = OriginalArticle::articleItemsWithPage(pageIndex);
  stopSpinner();
  if (items && !items->empty()) {
    if (pageIndex == 1) statuses() = makeArray();
    for (auto& item : *items) statuses()->addObject(Value(item));
  } else if (pageIndex == 1) {
    if (auto table = dataTableView()) table->reloadData();
    addGuideView("readLaterHelp");
  } else {
    isEnd_ = true;
  }
  if (auto table = dataTableView()) table->reloadData();
  doneMoreLocalTableView();
}

// ---- freshness

void ChannelViewController::showNewImage(CGFloat y) {
  // At most one picture: a view with kNewImageTag already there blocks another. It sits at x 288,
  // 30x18.
  if (view()->viewWithTag(kNewImageTag)) return;
  newImage_ = std::make_shared<UIImageView>(UIImage::imageNamed("channelNew"));
  newImage_->setFrame(CGRectMake(288, y, 30, 18));
  newImage_->setTag(kNewImageTag);
  view()->addSubview(newImage_);
}

void ChannelViewController::channelHasNew(const Value&) {
  // Skipped on the fans' wall, during a refresh or without a channel.
  if (listKind() == ListKind::FansStatusWall || isInRefresh() || !currentChannel_) return;
  auto stamp = getChannelDate(currentChannel_->channelId());
  auto stored = storedStamp(currentChannel_->channelId());
  // Shown when the channel's stamp is non-empty and differs from the stored one. Example: on a
  // 480-point screen the picture sits at y 418.
  if (stamp && !stamp->empty() && (!stored || *stored != *stamp))
    showNewImage(UIScreen::mainScreen()->bounds().size.height - 62);
}

namespace {
// The first channel's non-empty "updt" of an update-time reply.
std::optional<std::string> replyStamp(const Value& reply) {
  // Parses the reply's text as JSON. Anything without a "channels" array whose first entry is a
  // dictionary with a non-empty "updt" gives nullopt.
  Value doc = objectFromJSONString(reply.description());
  Value channels = doc["channels"];
  if (!channels.array() || channels.count() == 0 || !channels[0].dictionary()) return std::nullopt;
  Value stamp = channels[0]["updt"];
  if (!stamp || stamp.isNull() || stamp.description().empty()) return std::nullopt;
  return stamp.description();
}
}  // namespace

// Stores a new stamp without showing anything. An unchanged or missing stamp leaves the defaults
// as they are.
void ChannelViewController::subscriptionUpdateTimeFirstCallback(const Value& reply) {
  auto stamp = replyStamp(reply);
  if (!stamp || !currentChannel_) return;
  auto stored = storedStamp(currentChannel_->channelId());
  if (stored && *stored == *stamp) return;
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->setObject(Value(*stamp), updateKey(currentChannel_->channelId()));
  defaults->synchronize();
}

// Same as the first callback, but a new stamp also puts up the new-items picture at y 418.
void ChannelViewController::subscriptionUpdateTimeCallback(const Value& reply) {
  auto stamp = replyStamp(reply);
  if (!stamp || !currentChannel_) return;
  auto stored = storedStamp(currentChannel_->channelId());
  if (stored && *stored == *stamp) return;
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->setObject(Value(*stamp), updateKey(currentChannel_->channelId()));
  defaults->synchronize();
  showNewImage(418);
}

// The reply is ignored. The feed's first page is asked as a refresh from previous_cursor_.
void ChannelViewController::checkSubscriptionUpdateTimeCallback(const Value&) {
  setIsInRefresh(true);
  recordFirstItem();
  getFeedStatuses(currentChannel_ ? currentChannel_->channelId() : std::string(), 1,
                  previous_cursor_);
}

void ChannelViewController::playNewItemsSound() {
  NSStatusShow::engine()->playAudio(false);
}

void ChannelViewController::showCurRefresh() {
  // Nothing is reported for favourites, offline, or outside a refresh.
  if (isInFavorite() || !online() || !isInRefresh()) return;
  int n = 0;
  // Without a first item remembered there is nothing to count against.
  if (lastCreateAt_ != 0) {
    // Counts items ahead of the remembered first item that are not older than it. Example: ids
    // 105, 104, 103 with lastStateId_ 103 gives 2. The count stops early at a non-Status item.
    for (const auto& item : *statuses()) {
      auto status = item.object<Status>();
      if (!status) return;
      if (status->statusId == lastStateId_) break;
      if (status->createdAt >= lastCreateAt_) ++n;
    }
  }
  if (n > 0) {
    // A newStatusCount_ of 1 or more overrides the count, except on the fans' wall.
    if (newStatusCount_ >= 1 && listKind() != ListKind::FansStatusWall) n = newStatusCount_;
    PHProgressHUD::showBarPrompt(std::to_string(n) + "条新微博", view());
    // The sound plays after kNewItemsSoundDelay. The count and the remembered time are cleared, so
    // the same items are not reported twice.
    performSelectorAfterDelay(
        selector(weakSelf<ChannelViewController>(), &ChannelViewController::playNewItemsSound,
                 "playNewItemsSound"),
        Value(), kNewItemsSoundDelay);
    newStatusCount_ = 0;
    lastCreateAt_ = 0;
    isFirstRefresh_ = false;
  } else if (lastStateId_ != 0 && lastCreateAt_ != 0 && !isFirstRefresh_) {
    PHProgressHUD::showBarPrompt(NSLocalizedString("没有新微博"), view());
  } else if (isFirstRefresh_) {
    isFirstRefresh_ = false;
  }
  // Both marks clear on every path that gets this far, so the next load starts without a
  // remembered time.
  lastCreateAt_ = 0;
  isFirstRefresh_ = false;
}
