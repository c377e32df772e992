#include "screens/reading/ChannelViewController.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "Common/Additions/UIImage+Resize.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSTimer.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIWindow.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/Comment.h"
#include "model/NSLoginData.h"
#include "model/NSSeminar.h"
#include "model/NSTopic.h"
#include "model/OriginalArticle.h"
#include "model/Status.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/Reachability.h"
#include "screens/reading/ChannelScreenShared.h"
#include "screens/reading/UIContentView.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/NSStatusShow.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/web/UIComWebViewCtrl.h"
#include "ui/widgets/UINaviComView.h"
#include "ui/widgets/UINaviTabView.h"
#include "ui/widgets/UIPopView.h"

using namespace channel_screen;

namespace {

std::string updateKey(const std::string& id) {
  return "CHANNEL_UPDATE_KEY_" + id;
}

std::optional<std::string> storedStamp(const std::string& id) {
  return NSUserDefaults::standardUserDefaults()->stringForKey(updateKey(id));
}

// The stamp of the document differs from the one last shown, or one of them is missing.
bool stampChanged(const std::optional<std::string>& stamp,
                  const std::optional<std::string>& stored) {
  return !stamp || stamp->empty() || !stored || *stamp != *stored;
}

}  // namespace

ChannelViewController::ChannelViewController() = default;

ChannelViewController::~ChannelViewController() {
  if (updateTimer_) updateTimer_->invalidate();
}

// ---- creation

void ChannelViewController::observeBindAndClearBadge() {
  addObserverWithSelector(weakSelf<ChannelViewController>(),
                          selector(weakSelf<ChannelViewController>(),
                                   &ChannelViewController::bindAccountOk, "bindAccountOk:"),
                          kBindAccountOk);
  UIApplication::sharedApplication()->setApplicationIconBadgeNumber(0);
}

std::shared_ptr<ChannelViewController> ChannelViewController::initWithChannelType(
    int channelType, ListKind actionType, const Value& item) {
  auto screen = std::make_shared<ChannelViewController>();
  screen->selfItem_ = item;
  if (actionType != ListKind::TopicTimeline) {
    screen->observeBindAndClearBadge();
  }
  screen->setCurrentChannel(Channel::initWithChannelType(channelType, actionType));
  return screen;
}

std::shared_ptr<ChannelViewController> ChannelViewController::initWithChannelItem(
    const ChannelItemPtr& item) {
  auto screen = std::make_shared<ChannelViewController>();
  screen->channelItem_ = item;
  screen->observeBindAndClearBadge();
  // A catalogue channel's screen follows the channel chosen in the left-hand panel.
  addObserverWithSelector(screen->weakSelf<ChannelViewController>(),
                          selector(screen->weakSelf<ChannelViewController>(),
                                   &ChannelViewController::channelRefresh, "channelRefresh:"),
                          kChannelRefresh);
  screen->setCurrentChannel(item ? Channel::initWithChannelItem(item) : Channel::init());
  return screen;
}

void ChannelViewController::channelRefresh(const Value& notification) {
  auto msg = NSMsgSend::fromNotification(notification);
  if (!msg || msg->type != kChannelRefreshType) return;
  auto item = msg->data.object<ChannelItem>();
  if (!item) return;
  channelItem_ = item;
  setCurrentChannel(Channel::initWithChannelItem(item));
}

std::shared_ptr<ChannelViewController> ChannelViewController::initWithChannelType(
    int channelType, ListKind actionType) {
  auto screen = std::make_shared<ChannelViewController>();
  screen->observeBindAndClearBadge();
  screen->setCurrentChannel(Channel::initWithChannelType(channelType, actionType));
  return screen;
}

std::shared_ptr<ChannelViewController> ChannelViewController::initWithKeyWord(
    const std::string& keyWord, ListKind actionType) {
  auto screen = std::make_shared<ChannelViewController>();
  screen->keyWord_ = keyWord;
  screen->observeBindAndClearBadge();
  screen->setCurrentChannel(Channel::initWithChannelType(0, actionType));
  return screen;
}

void ChannelViewController::setCurrentChannel(const ChannelPtr& channel) {
  currentChannel_ = channel ? channel : Channel::init();
  setActionType(currentChannel_->actionType());
  needShowRet_ = true;
  ListKind kind = listKind();
  if (!listKindIn(kind, {ListKind::EditorSuggestion, ListKind::FansStatusWall, ListKind::RoDuda}) &&
      updateTimer_) {
    updateTimer_->invalidate();
    updateTimer_.reset();
  }
  setIsInRefresh(false);
  lastStateId_ = lastCreateAt_ = 0;
  previous_cursor_ = next_cursor_ = temp_cursor_ = 0;
  currentChannel_->setChannelStatuses(makeArray());
  // The view (and its table) is built here when it was not yet.
  view();
  if (auto table = dataTableView()) {
    table->scrollRectToVisible(CGRectMake(0, 0, 1, 1), false);
    table->setContentOffset(CGPointMake(0, 0));
    table->reloadData();
  }
  initView();
  if (isWoDeDingYueNoChannel()) {
    openChannelList(false);
  } else if (channelView_) {
    channelView_->view()->removeFromSuperview();
    channelView_.reset();
  }
  if (naviBarView_) {
    if (auto button = std::static_pointer_cast<UIView>(naviBarView_)->viewWithTag(3))
      NSStatusShow::engine()->setViewRotAnimation(button);
  }
  getChannelData();
  if (listKindIn(kind, {ListKind::OnlineSeminar, ListKind::HotTopicList, ListKind::VEZIExpo})) {
    removeMoreView(true);
    if (kind == ListKind::VEZIExpo) removeRefreshView(true);
  } else {
    removeMoreView(false);
  }
  auto msg = std::make_shared<NSMsgSend>();
  msg->sender = weakSelf<NSObject>();
  msg->type = int32_t(RequestType::SeminarChannelOpened);
  msg->data = makeArray({Value(listKindNumber(kind)), Value(currentChannel_->channelType())});
  postNotificationObject(kSeminarHasRequest, msg);
}

// ---- small helpers

ListKind ChannelViewController::listKind() const {
  return currentChannel_ ? currentChannel_->actionType() : ListKind::EditorSuggestion;
}

ValueArray& ChannelViewController::statuses() {
  static ValueArray none;
  if (!currentChannel_) {
    none = makeArray();
    return none;
  }
  if (!currentChannel_->channelStatuses() || !currentChannel_->channelStatuses()->isMutable())
    currentChannel_->setChannelStatuses(currentChannel_->channelStatuses()
                                            ? currentChannel_->channelStatuses()->mutableCopy()
                                            : makeArray());
  return const_cast<ValueArray&>(currentChannel_->channelStatuses());
}

size_t ChannelViewController::statusCount() const {
  if (!currentChannel_ || !currentChannel_->channelStatuses()) return 0;
  return currentChannel_->channelStatuses()->count();
}

std::string ChannelViewController::topicId() const {
  auto topic = selfItem_.object<NSTopic>();
  return topic ? std::to_string(topic->topicId) : std::string();
}

std::pair<int, std::string> ChannelViewController::cacheFileKey() const {
  ListKind kind = listKind();
  if (kind == ListKind::MySubscription) return {kFileFeed, currentChannel_->channelId()};
  if (kind == ListKind::TopicTimeline) return {kFileTopic, topicId()};
  return {kFileChannel, currentChannel_ ? currentChannel_->channelId() : std::string()};
}

std::string ChannelViewController::baseCachePath() const {
  auto [fileKind, id] = cacheFileKey();
  return UIFilePath::getChannelFilePath(fileKind, id, 1, 0);
}

std::optional<std::string> ChannelViewController::readText(const std::string& path) {
  if (path.empty()) return std::nullopt;
  return NSFileManager::defaultManager().contentsAtPath(path);
}

void ChannelViewController::postRequest(int type, Value data, Selector action) {
  if (auto target = action.target(); target && _reloading()) {
    // A list asked for by a pull-down keeps its strip loading until the reply is in.
    holdRefreshUntilReply();
    auto screen = weakSelf<ChannelViewController>();
    std::string name = action.name();
    action = Selector(std::move(name), std::weak_ptr<void>(target),
                      [screen, handler = std::move(action)](const Value& reply) {
                        handler(reply);
                        if (auto s = screen.lock()) s->refreshReplyArrived();
                      });
  }
  auto msg = std::make_shared<NSMsgSend>();
  msg->sender = weakSelf<NSObject>();
  msg->type = type;
  msg->data = std::move(data);
  // The reply goes to its handler, then tells whether the list is settled.
  int serial = ++requestSerial_;
  auto self = weakSelf<ChannelViewController>();
  std::string name = action.name();
  msg->action = Selector(name, self, [self, serial, action](const Value& reply) {
    action(reply);
    if (auto screen = self.lock()) {
      screen->answeredSerial_ = std::max(screen->answeredSerial_, serial);
      screen->updateEmptyMessage();
    }
  });
  postNotificationObject(kGlobeRequest, msg);
}

void ChannelViewController::spin() {
  if (!naviTapView_ || !online()) return;
  if (auto button = std::static_pointer_cast<UIView>(naviTapView_)->viewWithTag(6))
    NSStatusShow::engine()->setViewRotAnimation(button);
}

void ChannelViewController::stopSpinner() {
  postNotification(kMainTimerAnimal);
}

void ChannelViewController::recordFirstItem() {
  if (statusCount() == 0) return;
  Value first = statuses()->objectAtIndex(0);
  if (listKind() == ListKind::OnlineSeminar) {
    if (auto seminar = first.object<NSSeminar>()) lastStateId_ = seminar->seminarId;
    return;
  }
  if (auto status = first.object<Status>()) {
    lastStateId_ = status->statusId;
    lastCreateAt_ = status->createdAt;
  } else if (auto comment = first.object<Comment>()) {
    lastStateId_ = comment->commentId;
    lastCreateAt_ = comment->createdAt;
  }
}

std::optional<std::string> ChannelViewController::getChannelDate(const std::string& channelId) {
  auto text = readText(UIFilePath::updateDatePath());
  if (!text) return std::nullopt;
  Value doc = objectFromJSONString(*text);
  if (!doc.dictionary()) return std::nullopt;
  Value channels = doc["channels"];
  if (auto list = channels.array()) {
    for (const auto& entry : *list) {
      Value cids = entry["cids"];
      if (!cids || cids.isNull() || cids.description() != channelId) continue;
      Value stamp = entry["updt"];
      return !stamp || stamp.isNull() ? std::string() : stamp.description();
    }
  }
  return std::string();
}

// ---- first page

void ChannelViewController::getChannelData() {
  if (!currentChannel_) return;
  isEnd_ = false;
  pageNo_ = 1;
  isFirstRefresh_ = true;
  ListKind kind = listKind();
  const std::string channelId = currentChannel_->channelId();

  if (kind == ListKind::RoDuda) {
    if (!isInRefresh()) {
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
    return;
  }

  if (kind == ListKind::FansStatusWall) {
    if (statusCount() == 0) {
      if (auto text = readText(UIFilePath::getChannelFilePath(kFileChannel, channelId, 1, 0)))
        statusCallBack(Value(*text));
    }
    if (!online()) {
      PHProgressHUD::showPrompt(NSLocalizedString("NetworkError"));
      return;
    }
    getChannelStatuses(channelId, 1, 0);
    return;
  }

  if (kind == ListKind::SearchResults) {
    if (!online()) {
      PHProgressHUD::showPrompt(NSLocalizedString("NetworkError"));
      return;
    }
    getSearchStatuses(1, 0);
    return;
  }

  if (kind == ListKind::OnlineSeminar || kind == ListKind::VEZIExpo) {
    bool seminars = kind == ListKind::OnlineSeminar;
    std::optional<std::string> text;
    if (!isInRefresh()) {
      text = readText(UIFilePath::getChannelFilePath(seminars ? kFileSeminar : kFileTradeFair,
                                                     channelId, 1, 0));
      if (text) seminars ? seminarCallBack(Value(*text)) : veziCallBack(Value(*text));
      std::string stamp =
          seminars ? UIFilePath::getDialogUpDataTime() : UIFilePath::getVEZIUpDataTime();
      auto stored = storedStamp(channelId);
      if (stamp.empty() || !stored || stored->empty() || (stamp != *stored) || (statusCount() == 0))
        setIsInRefresh(true);
      if (statusCount() > 0 && text && !text->empty() && !online()) return;
      if (!isInRefresh()) return;
    }
    if (seminars)
      getSeminarStatuses(channelId, 1, previous_cursor_);
    else
      getVEZIStatuses(channelId, 1, previous_cursor_);
    recordFirstItem();
    return;
  }

  if (kind == ListKind::HotTopicList) {
    if (!isInRefresh()) {
      if (auto text = readText(UIFilePath::getChannelFilePath(kFileTopicList, channelId, 1, 0)))
        topicCallBack(Value(*text));
    }
    setIsInRefresh(true);
    getTopicList(channelId, 1, previous_cursor_);
    recordFirstItem();
    return;
  }

  if (kind == ListKind::TopicTimeline) {
    const std::string id = topicId();
    if (!isInRefresh()) {
      auto text = readText(UIFilePath::getChannelFilePath(kFileTopic, id, 1, 0));
      if (text) statusCallBack(Value(*text));
      // The stamp is stored under the record's channel id, so this always asks the server
      // after the cache: kept so.
      if (stampChanged(getChannelDate(id), storedStamp(id))) setIsInRefresh(true);
      if (statusCount() > 0 && text && !text->empty()) {
        if (!isInRefresh()) return;
        if (currentChannel_->channelType() == 4 && currentSelectType_ == kTabFavorites) return;
      }
    }
    setIsInRefresh(true);
    getTopicDetail(id, 1, previous_cursor_);
    recordFirstItem();
    return;
  }

  // Content channels, the feed, partner channels, favourites, read-later.
  bool readLater = isInReadLater();
  bool favorites = isInFavorite();
  bool wasInRefresh = isInRefresh();
  if (!wasInRefresh) {
    auto text = readText(UIFilePath::getChannelFilePath(
        kind == ListKind::MySubscription ? kFileFeed : kFileChannel, channelId, 1, 0));
    if (text && !readLater) statusCallBack(Value(*text));
    if (stampChanged(getChannelDate(channelId), storedStamp(channelId))) setIsInRefresh(true);
    if (statusCount() == 0 || !text || text->empty()) setIsInRefresh(true);
    if (statusCount() > 0 && text && !text->empty() && !isInRefresh()) return;
  }
  if (kind == ListKind::MySubscription) {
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
  if (newImage_) newImage_->removeFromSuperview();
  newImage_.reset();
  recordFirstItem();
}

// ---- next page

void ChannelViewController::loadMoreData() {
  isFirstRefresh_ = false;
  ListKind kind = listKind();
  const std::string channelId = currentChannel_ ? currentChannel_->channelId() : std::string();
  if (listKindIn(kind, {ListKind::OnlineSeminar, ListKind::HotTopicList, ListKind::VEZIExpo})) {
    doneMoreLocalTableView();
    return;
  }
  if (kind == ListKind::FansStatusWall) {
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
    if (statusLocal(readText(UIFilePath::localPath(tabFile)))) {
      doneMoreLocalTableView();
      return;
    }
    switch (currentSelectType_) {
      case kTabFriends: {
        ++pageNo_;
        auto last = statuses()->lastObject().object<Status>();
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
  postRequest(int(type), std::move(data),
              selector(weakSelf<ChannelViewController>(), handler, handlerName));
  if (pageIndex > 1) stopActivityIndicatorViewAnimation();
}

Value ChannelViewController::pageParams(const std::string& id, int pageIndex, int64_t maxId,
                                        std::optional<int64_t> tempCursor) {
  std::vector<Value> params{Value(id), Value(std::to_string(pageIndex)),
                            Value(std::to_string(maxId))};
  if (tempCursor) params.push_back(Value(std::to_string(*tempCursor)));
  return makeArray(std::move(params));
}

void ChannelViewController::refreshingFirstPage(int pageIndex) {
  if (pageIndex != 1) return;
  isRefreshBar_ = true;
  spin();
}

void ChannelViewController::getChannelStatuses(const std::string& channelId, int pageIndex,
                                               int64_t maxId) {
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
  postPage(RequestType::SeminarList, pageParams(channelId, pageIndex, maxId),
           &ChannelViewController::seminarCallBack, "seminarCallBack:", pageIndex);
  spin();
}

void ChannelViewController::getVEZIStatuses(const std::string& channelId, int pageIndex, int64_t) {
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
  if (pageIndex == 1) isRefreshBar_ = true;
}

void ChannelViewController::getFriendsStatuses(int64_t maxId) {
  startBusyAnimation();
  postPage(RequestType::PlatformFriendsTimeline,
           makeArray({Value(std::to_string(maxId)), Value("20")}),
           &ChannelViewController::friendsStatusCallBack, "friendsStatusCallBack:", pageNo_);
}

void ChannelViewController::getMyStatuses(int pageIndex) {
  startBusyAnimation();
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
  if (view()->viewWithTag(kNewImageTag)) return;
  newImage_ = std::make_shared<UIImageView>(UIImage::imageNamed("channelNew"));
  newImage_->setFrame(CGRectMake(288, y, 30, 18));
  newImage_->setTag(kNewImageTag);
  view()->addSubview(newImage_);
}

void ChannelViewController::channelHasNew(const Value&) {
  if (listKind() == ListKind::FansStatusWall || isInRefresh() || !currentChannel_) return;
  auto stamp = getChannelDate(currentChannel_->channelId());
  auto stored = storedStamp(currentChannel_->channelId());
  if (stamp && !stamp->empty() && (!stored || *stored != *stamp))
    showNewImage(UIScreen::mainScreen()->bounds().size.height - 62);
}

namespace {
// The first channel's non-empty "updt" of an update-time reply.
std::optional<std::string> replyStamp(const Value& reply) {
  Value doc = objectFromJSONString(reply.description());
  Value channels = doc["channels"];
  if (!channels.array() || channels.count() == 0 || !channels[0].dictionary()) return std::nullopt;
  Value stamp = channels[0]["updt"];
  if (!stamp || stamp.isNull() || stamp.description().empty()) return std::nullopt;
  return stamp.description();
}
}  // namespace

void ChannelViewController::subscriptionUpdateTimeFirstCallback(const Value& reply) {
  auto stamp = replyStamp(reply);
  if (!stamp || !currentChannel_) return;
  auto stored = storedStamp(currentChannel_->channelId());
  if (stored && *stored == *stamp) return;
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->setObject(Value(*stamp), updateKey(currentChannel_->channelId()));
  defaults->synchronize();
}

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
  if (isInFavorite() || !online() || !isInRefresh()) return;
  int n = 0;
  // Without a first item remembered there is nothing to count against.
  if (lastCreateAt_ != 0) {
    for (const auto& item : *statuses()) {
      auto status = item.object<Status>();
      if (!status) return;
      if (status->statusId == lastStateId_) break;
      if (status->createdAt >= lastCreateAt_) ++n;
    }
  }
  if (n > 0) {
    if (newStatusCount_ >= 1 && listKind() != ListKind::FansStatusWall) n = newStatusCount_;
    PHProgressHUD::showBarPrompt(std::to_string(n) + "条新微博", view());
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
  lastCreateAt_ = 0;
  isFirstRefresh_ = false;
}

// ---- bar refresh

namespace {
// Starts the spin of the refresh button (the sender, else the bar's tag-3 view); offline it
// says so, stops the spin and answers NO.
bool beginBarRefresh(const Value& sender, const std::shared_ptr<UINaviComView>& bar) {
  std::shared_ptr<UIView> button = sender.object<UIView>();
  if (!button && bar) button = std::static_pointer_cast<UIView>(bar)->viewWithTag(3);
  if (button) NSStatusShow::engine()->setViewRotAnimation(button);
  if (online()) return true;
  PHProgressHUD::showPrompt(NSLocalizedString("NetworkError"));
  postNotification(kMainTimerAnimal);
  return false;
}
}  // namespace

void ChannelViewController::prepareRefresh() {
  setIsInRefresh(true);
  newStatusCount_ = 0;
  postNotification(kStartTimerAnimal);
  if (newImage_) newImage_->removeFromSuperview();
  newImage_.reset();
}

void ChannelViewController::refresh(const Value& sender) {
  if (!beginBarRefresh(sender, naviBarView_)) return;
  ListKind kind = listKind();
  if (kind == ListKind::FansStatusWall) removeMoreView(false);
  prepareRefresh();
  if (kind == ListKind::VEZIExpo) {
    // Nothing is asked for this list, so the mark stops at once instead of spinning on.
    stopSpinner();
    return;
  }
  if (statusCount() > 0 && kind != ListKind::TopicTimeline) recordFirstItem();
  getChannelData();
  isFirstRefresh_ = false;
}

void ChannelViewController::refreshByButton(const Value& sender) {
  if (!beginBarRefresh(sender, naviBarView_)) return;
  prepareRefresh();
  // The topic timeline always reloads its first page whole.
  previous_cursor_ = 0;
  getChannelData();
  isFirstRefresh_ = false;
}

// ---- navigation and bar actions
//
// The slides, the bar's buttons and tabs and the channel chooser come with the side panels and
// the screens they open; until then they do nothing.

bool ChannelViewController::isInFavorite() const {
  ListKind kind = listKind();
  return kind == ListKind::MyFavorite ||
         (kind == ListKind::MyFavAndReadLater && currentSelectType_ == kTabFavorites);
}

bool ChannelViewController::isInReadLater() const {
  ListKind kind = listKind();
  return kind == ListKind::ReadLater ||
         (kind == ListKind::MyFavAndReadLater && currentSelectType_ == kTabReadLater);
}

bool ChannelViewController::isWoDeDingYueNoChannel() const {
  return listKind() == ListKind::MySubscription &&
         Channel::initWithChannelType(5, ListKind::MySubscription)->channelId().empty();
}

namespace {

constexpr CGFloat kSideOffset = 225;
constexpr CGFloat kPushOutOffset = 320;
constexpr double kSlideSeconds = 0.2;
constexpr double kRestoreSeconds = 0.3;
constexpr double kPopInDelay = 0.5;

}  // namespace

std::shared_ptr<UIView> ChannelViewController::homeView() const {
  auto navigation = navigationController();
  return navigation ? navigation->view() : nullptr;
}

void ChannelViewController::slideHomeView(CGFloat x, double seconds,
                                          std::function<void()> completion) {
  auto home = homeView();
  if (!home) return;
  CGRect frame = home->frame();
  frame.origin.x = x;
  if (seconds <= 0) {
    home->setFrame(frame);
    if (completion) completion();
    return;
  }
  UIView::animateWithDuration(
      seconds, [home, frame] { home->setFrame(frame); },
      [completion = std::move(completion)](bool) {
        if (completion) completion();
      });
}

namespace {
void removeTouchCatcher() {
  auto window = UIApplication::sharedApplication()->keyWindow();
  if (!window) return;
  while (auto catcher = window->viewWithTag(ChannelViewController::kTouchCatcherTag))
    catcher->removeFromSuperview();
}
}  // namespace

void ChannelViewController::animateHomeViewToSide(CGRect frame) {
  auto self = weakSelf<ChannelViewController>();
  slideHomeView(frame.origin.x, kSlideSeconds, [self] {
    auto screen = self.lock();
    auto window = UIApplication::sharedApplication()->keyWindow();
    auto home = screen ? screen->homeView() : nullptr;
    if (!screen || !window || !home) return;
    // A tap anywhere on the slid view brings it back.
    removeTouchCatcher();
    auto catcher = std::make_shared<UIControl>(home->frame());
    catcher->setBackgroundColor(UIColor::clearColor());
    catcher->setTag(kTouchCatcherTag);
    catcher->setAccessibilityLabel("返回频道");
    catcher->addTarget(
        selector(self, &ChannelViewController::restoreViewLocation, "restoreViewLocation"),
        UIControlEventTouchDown);
    window->addSubview(catcher);
  });
}

void ChannelViewController::moveToLeftSide() {
  auto home = homeView();
  if (!home) return;
  homeViewIsOutOfStage_ = true;
  CGRect frame = home->frame();
  frame.origin.x = -kSideOffset;
  animateHomeViewToSide(frame);
}

void ChannelViewController::moveToRightSide() {
  auto home = homeView();
  if (!home) return;
  homeViewIsOutOfStage_ = true;
  CGRect frame = home->frame();
  frame.origin.x = kSideOffset;
  animateHomeViewToSide(frame);
}

void ChannelViewController::restoreViewLocation() {
  homeViewIsOutOfStage_ = false;
  slideHomeView(0, kRestoreSeconds, [] { removeTouchCatcher(); });
}

void ChannelViewController::restoreViewLocationWithNoAnimation() {
  slideHomeView(0, 0, {});
  homeViewIsOutOfStage_ = false;
}

void ChannelViewController::pushViewOutRight() {
  homeViewIsOutOfStage_ = true;
  slideHomeView(kPushOutOffset, kSlideSeconds, [] { removeTouchCatcher(); });
}

void ChannelViewController::pushViewOutLeft() {
  homeViewIsOutOfStage_ = true;
  slideHomeView(-kPushOutOffset, kSlideSeconds, [] { removeTouchCatcher(); });
}

void ChannelViewController::popViewIn() {
  homeViewIsOutOfStage_ = false;
  slideHomeView(0, kSlideSeconds, {});
}

void ChannelViewController::naviGoOut() {
  restoreViewLocation();
  homeViewIsOutOfStage_ = false;
  performSelectorAfterDelay(selector(weakSelf<ChannelViewController>(),
                                     static_cast<void (ChannelViewController::*)(const Value&)>(
                                         &ChannelViewController::cancelButtonPushed),
                                     "cancelButtonPushed:"),
                            Value(), kRestoreSeconds);
}

void ChannelViewController::reloadChannelView() {
  auto home = homeView();
  if (!home) return;
  if (home->frame().origin.x < 0)
    pushViewOutLeft();
  else
    pushViewOutRight();
  performSelectorAfterDelay(
      selector(weakSelf<ChannelViewController>(), &ChannelViewController::popViewIn, "popViewIn"),
      Value(), kPopInDelay);
}

namespace {
// The bind event of joining a topic, replayed once an account is bound.
constexpr int kJoinTopicEvent = 175;
}  // namespace

void ChannelViewController::naviBarAction(const Value& sender) {
  auto button = sender.object<UIView>();
  long tag = button ? button->tag() : 0;
  auto self = selfPtr();
  auto firstStatus = [&]() -> StatusPtr {
    return statusCount()
               ? std::dynamic_pointer_cast<Status>(statuses()->objectAtIndex(0).object<NSObject>())
               : nullptr;
  };
  switch (tag) {
    case 1:
      cancelButtonPushed(sender);
      break;
    case 2:
      if (NSWeiBoNet::isLogined(kBarWriteEvent)) openScreen(self, OpenStatusComposer{.type = 0});
      break;
    case 3:
      refresh(sender);
      break;
    case 4:
      if (NSWeiBoNet::isLogined(kBarContentEvent)) contentAction(6);
      break;
    case 5:
    case 6: {
      auto web = std::make_shared<UIComWebViewCtrl>();
      web->initWithNavigatorString("");
      if (auto navigation = navigationController()) navigation->pushViewController(web, true);
      break;
    }
    case 12: {
      auto status = firstStatus();
      openScreen(self, OpenCompanyProfile{.user = status ? status->user : nullptr});
      break;
    }
    case 13: {
      auto status = firstStatus();
      if (!status || !NSWeiBoNet::isLogined(kBarTalkEvent)) break;
      std::string name = status->user ? status->user->screenName : std::string();
      openScreen(self, OpenStatusComposer{.type = 10, .title = "对话", .text = "@" + name + " "});
      break;
    }
    case 14:
      openScreen(self, OpenSampleRequest{});
      break;
    default:
      endDetailAnimation();
      break;
  }
}

void ChannelViewController::naviTabSelect(long index) {
  auto channel = currentChannel_;
  switch (index) {
    case 5:
    case 11:
      cancelButtonPushed(Value());
      return;
    case 6: {
      std::shared_ptr<UIView> button =
          naviTapView_ ? std::static_pointer_cast<UIView>(naviTapView_)->viewWithTag(6) : nullptr;
      if (button) NSStatusShow::engine()->setViewRotAnimation(button);
      Value sender = button ? Value(std::static_pointer_cast<NSObject>(button)) : Value();
      if (listKind() == ListKind::TopicTimeline)
        refreshByButton(sender);
      else
        refresh(sender);
      return;
    }
    case 7:
      openChannelList(true);
      return;
    default:
      break;
  }
  if (!channel) return;
  int subType = int(index);
  if (index >= 1 && index <= 4) {
    bool swapped = listKind() == ListKind::BusinessManagement;
    const int types[] = {1, swapped ? 2 : 3, swapped ? 3 : 2, 4};
    subType = types[index - 1];
    if (channel->subType() == subType) return;
  }
  channel->setChannelStatuses(makeArray());
  if (auto table = dataTableView()) table->reloadData();
  PHProgressHUD::hideBar(view(), false);
  NSWeiBoNet::getNetEngine()->cancel();
  channel->setSubType(subType);
  if (UIBkImageView::getCurSelect(9)) NSStatusShow::engine()->pindaoSound();
  adInfo_.reset();
  lastAdInfo_.reset();
  isRefreshBar_ = false;
  previous_cursor_ = next_cursor_ = temp_cursor_ = 0;
  setIsInRefresh(false);
  newStatusCount_ = 0;
  getChannelData();
  firstSubscriptionUpdate();
}

void ChannelViewController::cancelEngine() {
  lastCreateAt_ = lastStateId_ = 0;
  NSWeiBoNet::getNetEngine()->cancelEngine();
  if (auto table = dataTableView()) table->setContentOffset(CGPointMake(0, 0), false);
}

void ChannelViewController::selectTimelineTab(int tab) {
  cancelEngine();
  if (currentSelectType_ == tab) return;
  currentSelectType_ = tab;
  if (currentChannel_) currentChannel_->setChannelStatuses(makeArray());
  if (auto table = dataTableView()) table->reloadData();
  bool day = UIBkImageView::getCurThemeSelect() == 1;
  if (navigationView_) navigationView_->setImage(imageFileNamed(day ? "topBar" : "topBar_theme1"));
  struct Tab {
    int number;
    const std::shared_ptr<UIButton>& button;
    const char* name;
  } tabs[] = {{kTabFriends, friendsStatusButton_, "friendsStatus"},
              {kTabAtMe, atMeButton_, "atMe"},
              {kTabComments, myCommentButton_, "myComment"},
              {kTabMine, myStatusButton_, "myStatus"}};
  for (const auto& t : tabs) {
    if (!t.button) continue;
    std::string image = std::string(t.name) + (t.number == tab ? "Select" : "Normal");
    if (t.number != tab && !day) image += "_theme1";
    t.button->setImage(imageFileNamed(image), UIControlStateNormal);
  }
  setIsInRefresh(false);
  getChannelData();
  // A tab that shows an unread badge loads its first page from the platform.
  if (tab != kTabAtMe && tab != kTabComments) return;
  const auto& button = tab == kTabAtMe ? atMeButton_ : myCommentButton_;
  long badge = tab == kTabAtMe ? kAtMeBadgeTag : kCommentBadgeTag;
  if (isInRefresh() || !button || !button->viewWithTag(badge)) return;
  setIsInRefresh(true);
  if (tab == kTabAtMe)
    getAtMe(1);
  else
    getCommentsToMe(1);
  pageNo_ = 1;
}

void ChannelViewController::friendsStatusDidSelect(const Value&) {
  selectTimelineTab(kTabFriends);
}

void ChannelViewController::atMeDidSelect(const Value&) {
  selectTimelineTab(kTabAtMe);
}

void ChannelViewController::myCommentDidSelect(const Value&) {
  selectTimelineTab(kTabComments);
}

void ChannelViewController::myStatusDidSelect(const Value&) {
  selectTimelineTab(kTabMine);
}

void ChannelViewController::favReadAction(const Value& sender) {
  cancelEngine();
  auto button = sender.object<UIButton>();
  if (!button || button->tag() == currentSelectType_) return;
  if (currentChannel_) currentChannel_->setChannelStatuses(makeArray());
  if (auto table = dataTableView()) table->reloadData();
  auto other =
      navigationView_
          ? std::dynamic_pointer_cast<UIButton>(navigationView_->viewWithTag(currentSelectType_))
          : nullptr;
  auto globe = NSGlobe::getEngine();
  if (currentSelectType_ == kTabFavorites && button->tag() == kTabReadLater) {
    currentSelectType_ = kTabReadLater;
    previous_cursor_ = next_cursor_ = temp_cursor_ = 0;
    pageNo_ = 1;
    button->setImage(imageFileNamed("myReadSel"), UIControlStateNormal);
    button->setImage(imageFileNamed("myReadUsel"), UIControlStateHighlighted);
    if (other) {
      other->setImage(imageFileNamed("myFavUsel"), UIControlStateNormal);
      other->setImage(imageFileNamed("myFavSel"), UIControlStateHighlighted);
    }
    // The detail view reads the list kind of the shown tab.
    setActionType(ListKind::ReadLater);
    globe->setCurChannel("4");
  } else {
    globe->setCurChannel("13");
    setActionType(ListKind::MyFavorite);
    currentSelectType_ = kTabFavorites;
    button->setImage(imageFileNamed("myFavSel"), UIControlStateNormal);
    button->setImage(imageFileNamed("myFavUsel"), UIControlStateHighlighted);
    if (other) {
      other->setImage(imageFileNamed("myReadUsel"), UIControlStateNormal);
      other->setImage(imageFileNamed("myReadSel"), UIControlStateHighlighted);
    }
  }
  // As every tab switch does: the advert of the other tab goes with it.
  adInfo_.reset();
  lastAdInfo_.reset();
  setIsInRefresh(false);
  getChannelData();
}

void ChannelViewController::joinTopic() {
  if (!NSWeiBoNet::isLogined(kJoinTopicEvent)) return;
  auto topic = selfItem_.object<NSTopic>();
  openScreen(selfPtr(), OpenStatusComposer{.type = 3,
                                           .title = "参与话题",
                                           .text = topic ? topic->name : std::string(),
                                           .defaultText = topic ? topic->name : std::string()});
}

void ChannelViewController::showTopicDetail() {
  auto topic = selfItem_.object<NSTopic>();
  if (!topic || topic->c_intro.empty()) return;
  view()->addSubview(UIPopView::initPopWithText(topic->c_intro));
}

void ChannelViewController::openVEZIUrl(const std::string& address) {
  auto web = std::make_shared<UIComWebViewCtrl>();
  web->initWithNavigatorString(address);
  if (auto navigation = navigationController()) navigation->pushViewController(web, true);
}

void ChannelViewController::cancelRequest() {
  stopRowRequests();
  stopRequest();
  ClientRequest::engine()->cancel();
}

void ChannelViewController::stopRowRequests() {
  auto table = dataTableView();
  if (!table) return;
  for (const auto& cell : table->visibleCells())
    for (const auto& sub : cell->contentView()->subviews())
      if (auto item = std::dynamic_pointer_cast<UIHomeViewCell>(sub)) item->stopAllRequest();
}

void ChannelViewController::setDataNull() {
  isFirstRefresh_ = true;
  setIsInRefresh(false);
  lastStateId_ = lastCreateAt_ = 0;
  previous_cursor_ = next_cursor_ = temp_cursor_ = 0;
  adInfo_.reset();
  lastAdInfo_.reset();
  if (currentChannel_) currentChannel_->setChannelStatuses(makeArray());
  if (auto table = dataTableView()) table->reloadData();
}

void ChannelViewController::openChannelList(bool push) {
  auto self = weakSelf<ChannelViewController>();
  auto observe = [&](void (ChannelViewController::*handler)(const Value&), const char* name) {
    addObserverWithSelector(self, selector(self, handler, name), kFeedChannelsChange);
  };
  if (push) {
    auto list = ChannelListViewController::initWithNibName("ChannelListViewController");
    list->setChannelItemsArray(
        ChannelItem::canSubscribeChannelItems().value_or(ChannelItemArray{}));
    if (auto navigation = navigationController()) navigation->pushViewController(list, true);
    observe(&ChannelViewController::feedChannelChange, "feedChannelChange:");
    return;
  }
  if (channelView_) return;
  auto list = ChannelListViewController::initWithNibName("ChannelListViewController");
  list->setChannelItemsArray(ChannelItem::canSubscribeChannelItems().value_or(ChannelItemArray{}));
  list->setViewDelegate(self);
  channelView_ = list;
  view()->addSubview(list->view());
  observe(&ChannelViewController::feedChannelChangeView, "feedChannelChangeView:");
}

void ChannelViewController::feedChannelChange(const Value&) {
  NSNotificationCenter::defaultCenter()->removeObserver(weakSelf<NSObject>(), kFeedChannelsChange);
  if (!currentChannel_) return;
  // Setting the sub-type joins the channel codes of the new subscription into the feed's id.
  currentChannel_->setSubType(currentChannel_->subType() == 0 ? 1 : currentChannel_->subType());
  loadFeedAfterSubscription(kSubscriptionWaitSteps);
  firstSubscriptionUpdate();
}

void ChannelViewController::loadFeedAfterSubscription(int stepsLeft) {
  // The subscription has just gone out on the content server's single request, which the next
  // request would cancel: the feed is asked for once the subscription is answered.
  auto pending = ClientRequest::engine()->request();
  if (stepsLeft > 0 && pending && !pending->isFinished() && !pending->isCancelled()) {
    auto self = weakSelf<ChannelViewController>();
    performSelectorAfterDelay(Selector("loadFeedAfterSubscription", self,
                                       [self, stepsLeft](const Value&) {
                                         if (auto s = self.lock())
                                           s->loadFeedAfterSubscription(stepsLeft - 1);
                                       }),
                              Value(), kSubscriptionWaitStep);
    return;
  }
  if (currentChannel_) getFeedStatuses(currentChannel_->channelId(), 1, 0);
}

void ChannelViewController::feedChannelChangeView(const Value& notification) {
  feedChannelChange(notification);
  popViewCtrl(false);
}

void ChannelViewController::popViewCtrl(bool leave) {
  if (leave) {
    cancelButtonPushed();
    return;
  }
  if (channelView_) channelView_->view()->removeFromSuperview();
  channelView_.reset();
}

std::string ChannelViewController::getChannelId() {
  return currentChannel_ ? currentChannel_->channelId() : std::string();
}

std::shared_ptr<UIImage> ChannelViewController::getCurNaviTitle() const {
  if (!currentChannel_) return nullptr;
  int type = currentChannel_->channelType();
  if (auto downloaded =
          UIImage::imageWithContentsOfFile(UIFilePath::getNewChannelImageNavigation(type)))
    return downloaded;
  return imageFileNamed(Channel::getCurNaviTitle(type));
}

std::string ChannelViewController::getThirdPartyChannelTitle() const {
  int type = currentChannel_ ? currentChannel_->channelType() : 0;
  return UIFilePath::libraryPath() + "/NewChannelImages/" + std::to_string(type) +
         "/navigation.png";
}

void ChannelViewController::addGuideView(const std::string& name) {
  auto table = dataTableView();
  if (!table) return;
  if (auto old = table->viewWithTag(kGuideTag)) old->removeFromSuperview();
  if (auto message = table->viewWithTag(kEmptyMessageTag)) message->removeFromSuperview();
  auto guide = std::make_shared<UIImageView>(
      CGRectMake(21, (UIScreen::mainScreen()->bounds().size.height - 358) / 2, 278, 358));
  guide->setImage(
      UIImage::imageWithContentsOfFile(NSBundle::mainBundle()->pathForResource(name, "png")));
  guide->setTag(kGuideTag);
  table->addSubview(guide);
}

void ChannelViewController::removeGuideView() {
  if (auto table = dataTableView())
    if (auto guide = table->viewWithTag(kGuideTag)) guide->removeFromSuperview();
  if (auto guide = view()->viewWithTag(kGuideTag)) guide->removeFromSuperview();
}

void ChannelViewController::cancelView() {
  if (auto detail = contentView()) detail->stopRequest();
  stopActivityIndicatorViewAnimation();
  auto msg = std::make_shared<NSMsgSend>();
  msg->type = int(RequestType::Cancel);
  postNotificationObject(kGlobeRequest, msg);
  ClientRequest::engine()->setStringAction(Selector(), {});
  NSWeiBoNet::getNetEngine()->cancel();
}

void ChannelViewController::didReceiveMemoryWarning() {
  // The base has put a new table in an emptied view: the bars, the title and the rows' look
  // come back as they were.
  UIChannelBaseViewCtrl::didReceiveMemoryWarning();
  initView();
  auto table = dataTableView();
  if (!table) return;
  table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
  // The inline channel chooser stays over the list.
  if (channelView_) view()->addSubview(channelView_->view());
  if (!isInDetail()) return;

  // The open detail went with the old views: it opens again on its row, with its article.
  auto old = contentView();
  forgetOpenDetail();
  OriginalArticlePtr article;
  if (old) {
    if (const auto& url = old->originalURL()) {
      article = OriginalArticle::articleWithURL(*url);
      if (!article) {
        article = OriginalArticle::initWithURL(*url);
        auto page = UIFilePath::localHTMLFilePath(*url);
        if (auto text = page ? readText(*page) : std::nullopt) article->parseHTML(*text);
        auto item = old->contentCell();
        if (auto status = item ? std::dynamic_pointer_cast<Status>(item->weiboitem()) : nullptr)
          article->statusId = status->statusId;
      }
    }
    old->removeAllView();
  }
  auto path = curPressPath();
  if (!path) return;
  table->scrollToRowAtIndexPath(*path, UITableViewScrollPosition::Middle, false);
  tableViewDidSelectRowAtIndexPath(table, *path);
  if (auto detail = contentView()) {
    detail->setArticle(article);
    detail->reloadContentCell();
  }
}

void ChannelViewController::cancelButtonPushed(const Value& sender) {
  if (updateTimer_) updateTimer_->invalidate();
  updateTimer_.reset();
  stopRowRequests();
  stopSpinner();
  stopRequest();
  UIViewCtrl::cancelButtonPushed(sender);
}

// ---- adverts, badges and refresh

namespace {

constexpr int kAdDownloadTag = 7;
constexpr int kAdDownloadAttempts = 2;

bool listAdvertsOn() {
  auto config = NSConfig::engine()->config();
  return config && config->isShowListAd;
}

bool advertClosed() {
  return NSGlobe::getEngine()->isAdClose();
}

bool pictureLoads(const std::string& address) {
  auto file = UIFilePath::getImageWithPath(address, 0);
  return file && UIImage::imageWithContentsOfFile(*file);
}

}  // namespace

bool ChannelViewController::listTakesAdverts() const {
  return !listKindIn(listKind(),
                     {ListKind::RoDuda, ListKind::OnlineSeminar, ListKind::ExpoCompanyList,
                      ListKind::VEZIExpo, ListKind::Recommendation});
}

void ChannelViewController::refreshBarner() {
  if (isRefreshBar_ || !listAdvertsOn()) return;
  if (listKindIn(listKind(), {ListKind::FansStatusWall, ListKind::RoDuda, ListKind::OnlineSeminar,
                              ListKind::ExpoCompanyList, ListKind::VEZIExpo,
                              ListKind::Recommendation, ListKind::TopicTimeline}))
    return;
  if (advertClosed()) return;
  loadBarnerFromDB();
  if (!online()) return;
  isRefreshBar_ = true;
  postRequest(int(RequestType::ChannelAdverts), makeArray({Value(getChannelId())}),
              selector(weakSelf<ChannelViewController>(),
                       &ChannelViewController::adInfoChannelCallBack, "adInfoChannelCallBack:"));
  NSNotificationCenter::defaultCenter()->removeObserver(weakSelf<NSObject>(), kCommentCallback);
}

void ChannelViewController::loadBarnerFromDB() {
  auto stored = NSAdInfo::readFromDB(int(Value(getChannelId()).longLongValue()));
  if (!stored || stored->c_img.empty() || !pictureLoads(stored->c_img)) return;
  stored->isImgExit = true;
  setAdInfo(stored);
  if (auto table = dataTableView()) table->reloadData();
  showAdOk();
}

void ChannelViewController::adInfoChannelCallBack(const Value& reply) {
  bool rewrite = isRefreshBar_;
  isRefreshBar_ = false;
  if (!listAdvertsOn() || !listTakesAdverts() || advertClosed()) return;
  std::string text = textOf(reply);
  auto advert = ZizaJsonStatusParser::parseToStatueAdInfo(text);
  auto table = dataTableView();
  if (!advert || advert->c_img.empty()) {
    if (advert && rewrite) {
      setAdInfo(advert);
      if (table) table->reloadData();
      rewriteAdvertCache(text);
    }
    return;
  }
  setAdInfo(advert);
  if (!pictureLoads(advert->c_img)) {
    // The row shows once a later reply finds the picture on disk.
    auto file = UIFilePath::getImageWithPath(advert->c_img, 0);
    if (file) {
      std::string url =
          advert->c_img + (NSGlobe::getEngine()->isIphone4() ? std::string() : "_290x60");
      ClientRequest::engine()->startDownloadFile(url, *file, kAdDownloadAttempts);
    }
    if (table) table->reloadData();
    return;
  }
  advert->isImgExit = true;
  if (table) table->reloadData();
  if (isInRefresh()) {
    if (lastAdInfo_)
      showAdOkList({std::to_string(advert->adId), std::to_string(lastAdInfo_->adId)});
    else
      showAdOk();
    lastAdInfo_.reset();
  } else {
    lastAdInfo_ = advert;
  }
  if (rewrite) rewriteAdvertCache(text);
}

void ChannelViewController::rewriteAdvertCache(const std::string& reply) {
  int fileKind = kFileChannel;
  std::string id = getChannelId();
  ListKind kind = listKind();
  if (kind == ListKind::MySubscription) {
    fileKind = kFileFeed;
  } else if (kind == ListKind::HotTopicList) {
    fileKind = kFileTopicList;
  } else if (kind == ListKind::TopicTimeline) {
    fileKind = kFileTopic;
    id = topicId();
  }
  std::string path = UIFilePath::getChannelFilePath(fileKind, id, 1, 0);
  ZizaJsonStatusParser::modifyAdInfo(path, readText(path), reply);
}

void ChannelViewController::adImgCallBack(const Value&) {
  if (adInfo_) pictureLoads(adInfo_->c_img);
}

void ChannelViewController::showAdOk() {
  if (!adInfo_) return;
  postRequest(int(RequestType::AdvertShown), makeArray({Value(std::to_string(adInfo_->adId))}),
              Selector());
}

void ChannelViewController::showAdOkList(const std::vector<std::string>& ids) {
  auto list = makeArray();
  for (const auto& id : ids) list->addObject(Value(id));
  postRequest(int(RequestType::AdvertsShown), Value(list), Selector());
}

void ChannelViewController::adCloseAction(const Value&) {
  if (!adInfo_) return;
  int64_t closed = adInfo_->adId;
  adInfo_->isImgExit = false;
  setAdInfo(nullptr);
  // No list shows or asks for an advert again this run.
  NSGlobe::getEngine()->setIsAdClose(true);
  if (auto table = dataTableView()) table->reloadData();
  postRequest(int(RequestType::CloseAdvert), makeArray({Value(std::to_string(closed))}),
              Selector());
}

void ChannelViewController::adTapAction(const Value&) {
  if (!adInfo_ || adInfo_->c_link_url.empty()) return;
  openURLWeb(ClientRequest::addParameToUrl(adInfo_->c_link_url, adInfo_, Value(getChannelId())));
}

void ChannelViewController::stopRequest() {
  if (adInfo_ && !adInfo_->isImgExit)
    ClientRequest::engine()->removeQueueActionByTag(kAdDownloadTag);
}

// ---- unread badges

void ChannelViewController::checkMessage(const Value&) {
  if (online() && updateTimer_) {
    postRequest(int(RequestType::PlatformUnreadCount), Value(),
                selector(weakSelf<ChannelViewController>(),
                         &ChannelViewController::checkMessageCallback, "checkMessageCallback:"));
    return;
  }
  updateButton(atMeButton_, "");
  updateButton(myCommentButton_, "");
}

void ChannelViewController::checkMessageCallback(const Value& reply) {
  Value doc = reply.isDictionary() ? reply : objectFromJSONString(textOf(reply));
  auto counts = doc.dictionary();
  if (!counts || !counts->objectForKey("error").isNil()) return;
  updateButton(atMeButton_, std::to_string(doc["mention_status"].intValue()));
  updateButton(myCommentButton_, std::to_string(doc["cmt"].intValue()));
}

void ChannelViewController::updateButton(const std::shared_ptr<UIButton>& button,
                                         const std::string& badge) {
  if (!button || (button != atMeButton_ && button != myCommentButton_)) return;
  long tag = button == atMeButton_ ? kAtMeBadgeTag : kCommentBadgeTag;
  if (auto old = button->viewWithTag(tag)) old->removeFromSuperview();
  int count = int(Value(badge).longLongValue());
  if (badge.empty() || count < 1) return;
  bool twoDigits = count >= 10 && count <= 99;
  auto mark = std::make_shared<UIImageView>(CGRectMake(twoDigits ? 52 : 55, 5, 30, 21));
  mark->setImage(imageFileNamed(twoDigits ? "redCircle2" : "redCircle"));
  mark->setTag(tag);
  auto label = std::make_shared<UILabel>(CGRectMake(5, 0, 20, 16));
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextColor(UIColor::whiteColor());
  label->setTextAlignment(UITextAlignmentCenter);
  label->setFont(UIFont::systemFontOfSize(12));
  label->setText(count >= 100 ? "N" : std::to_string(count));
  mark->addSubview(label);
  button->addSubview(mark);
}

NS_CLASS_IMPLEMENTATION(ChannelViewController) {
  c.initializer("initWithChannelItem:", &ChannelViewController::initWithChannelItem);
  // Asked by name with the kind's number.
  c.initializer("initWithChannelType:actionType:", [](int channelType, int actionType) {
    return ChannelViewController::initWithChannelType(channelType, listKindFromNumber(actionType));
  });
  c.method("cancelButtonPushed:", &ChannelViewController::cancelButtonPushed);
  c.method("refreshTableView", &ChannelViewController::refreshTableView);
  c.method("refresh:", &ChannelViewController::refresh);
  c.method("statusCallBack:", &ChannelViewController::statusCallBack);
  c.method("getChannelData", &ChannelViewController::getChannelData);
  c.method("loadMoreData", &ChannelViewController::loadMoreData);
  // What the side panels ask of the application's channel screen.
  c.method("naviGoOut", &ChannelViewController::naviGoOut);
  c.method("reloadChannelView", &ChannelViewController::reloadChannelView);
  c.method("changeTheme", &ChannelViewController::changeTheme);
  c.property("naviTapView", &ChannelViewController::naviTapView);
}
