// The channel screen: its creation for each kind of list, the small helpers its other files
// share, the request it posts, the adverts of a list and the unread badges of the timeline tabs.
#include "screens/reading/ChannelViewController.h"

#include <algorithm>

#include "Common/Additions/UIImage+Resize.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSTimer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIFilePath.h"
#include "model/Comment.h"
#include "model/NSSeminar.h"
#include "model/NSTopic.h"
#include "model/Status.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/ClientRequest.h"
#include "screens/reading/ChannelScreenShared.h"
#include "ui/framework/NSStatusShow.h"

using namespace channel_screen;

ChannelViewController::ChannelViewController() = default;

ChannelViewController::~ChannelViewController() {
  if (updateTimer_) updateTimer_->invalidate();
}

// ---- creation

void ChannelViewController::observeAccountAndClearBadge() {
  auto self = weakSelf<ChannelViewController>();
  addObserverWithSelector(self,
                          selector(self, &ChannelViewController::bindAccountOk, "bindAccountOk:"),
                          kBindAccountOk);
  addObserverWithSelector(
      self, selector(self, &ChannelViewController::favouriteRemoved, "favouriteRemoved:"),
      kFavoriteRemoved);
  UIApplication::sharedApplication()->setApplicationIconBadgeNumber(0);
}

std::shared_ptr<ChannelViewController> ChannelViewController::initWithChannelType(
    int channelType, ListKind actionType, const Value& item) {
  auto screen = std::make_shared<ChannelViewController>();
  screen->selfItem_ = item;
  if (actionType != ListKind::TopicTimeline) {
    screen->observeAccountAndClearBadge();
  }
  screen->setCurrentChannel(Channel::initWithChannelType(channelType, actionType));
  return screen;
}

std::shared_ptr<ChannelViewController> ChannelViewController::initWithChannelItem(
    const ChannelItemPtr& item) {
  auto screen = std::make_shared<ChannelViewController>();
  screen->channelItem_ = item;
  screen->observeAccountAndClearBadge();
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
  screen->observeAccountAndClearBadge();
  screen->setCurrentChannel(Channel::initWithChannelType(channelType, actionType));
  return screen;
}

std::shared_ptr<ChannelViewController> ChannelViewController::initWithKeyWord(
    const std::string& keyWord, ListKind actionType) {
  auto screen = std::make_shared<ChannelViewController>();
  screen->keyWord_ = keyWord;
  screen->observeAccountAndClearBadge();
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
  // The optional calls of the rows this screen takes, besides its base's.
  c.answers("DownloadOver:", &ChannelViewController::DownloadOver)
      .answers("goodAction:", &ChannelViewController::goodAction)
      .answers("showInfo", &ChannelViewController::showInfo)
      .answers("OriginalAction:", &ChannelViewController::OriginalAction)
      .answers("longPressAction:", &ChannelViewController::longPressAction)
      .answers("seminarAction:", &ChannelViewController::seminarAction);
}
