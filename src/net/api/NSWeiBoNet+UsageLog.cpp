// The dispatcher's services to screens and start-up: the usage log with its uploads, the
// favourite and liked lists, and the platform-account bind checks and prompts.
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSString.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIAlertView.h"
#include "core/CommentDrafts.h"
#include "core/FeedbackPresenter.h"
#include "core/NSConfig.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NSSectionItem.h"
#include "core/NotificationNames.h"
#include "core/PendingWrites.h"
#include "core/SeminarDrafts.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/ChannelItem.h"
#include "model/Comment.h"
#include "model/NSLoginData.h"
#include "model/NSStatusesInfo.h"
#include "model/Status.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/ServerResult.h"
#include "net/api/WBEngine.h"
#include "net/http/Reachability.h"

namespace {

// Usage codes with a handling of their own.
constexpr int32_t kUsageGuideButton = 16;
constexpr int32_t kUsageRequestFailure = 903;

// Actions that start an upload of the current section: at once after an event, and at the
// 60-second check.
constexpr size_t kUploadAtEvent = 10;
constexpr size_t kUploadAtTimer = 2;
// The whole log goes this much later when the start is not on Wi-Fi.
constexpr double kCellularLogDelay = 45;
// The pause before the next upload after a reply that succeeded, and after one that failed.
constexpr double kPauseAfterSuccess = 30;
constexpr double kPauseAfterFailure = 60;

// The event that waits for no binding.
constexpr int kNoEvent = ClientRequest::kNoWaitingEvent;
// The login starts a moment after the alert went, once the alert's own work is done.
constexpr double kLoginDelay = 0.01;

bool recordingAllowed() {
  auto login = NSConfig::engine()->config();
  return login && login->useBehaviorEnable;
}

bool uploadAllowed() {
  auto login = NSConfig::engine()->config();
  return login && login->useBehaviorSubmit;
}

bool logReplySucceeded(const Value& reply) {
  return reply.isString() && ServerResult::resultWithLogJSONString(reply.string())->resultSuccess;
}

bool accountValid() {
  auto account = ClientPlatformAccount::current();
  return account && account->isLoggedIn() && !account->isAuthorizeExpired();
}

void showBindAlert(const std::string& message) {
  auto alert = std::make_shared<UIAlertView>(
      "温馨提示", message, std::weak_ptr<UIAlertViewDelegate>(NSWeiBoNet::getNetEngine()), "取消",
      std::vector<std::string>{"绑定"});
  alert->show();
}

// The waiting event of a bind check that found no account.
void setWaitingEvent(int event) {
  ClientRequest::engine()->setEventType(event <= kNoEvent ? kNoEvent : event);
}

void playChannelSoundIfOn() {
  if (UIBkImageView::getCurSelect(9)) feedbackPresenter()->pindaoSound();
}

}  // namespace

// ---- recording ---------------------------------------------------------------------------------

void NSWeiBoNet::logAction(const Value& notificationOrArray) {
  int32_t code = 0;
  Value detail;
  if (notificationOrArray.isArray()) {
    code = notificationOrArray[0].intValue();
    detail = notificationOrArray;
  } else if (auto msg = NSMsgSend::fromNotification(notificationOrArray)) {
    code = msg->type;
    detail = msg->data;
  }
  switch (code) {
    case kUsageGuideButton:
      if (curSection_ && recordingAllowed()) curSection_->addActionByType(code);
      return;
    case NSSectionItem::kCloseCode:
      if (curSection_) curSection_->closeApp();
      curSection_.reset();
      UIFilePath::cleanImageCache();
      return;
    case NSSectionItem::kStartCode: {
      curSection_ = std::make_shared<NSSectionItem>();
      curSection_->startApp();
      if (!Reachability::isConnectedToNetwork() || !curSection_->startSend()) return;
      if (ClientRequest::engine()->getNetworkType() == "1")
        startSendLog();
      else
        performSelectorAfterDelay(
            selector(weakSelf<NSWeiBoNet>(), &NSWeiBoNet::startSendLog, "startSendLog"), {},
            kCellularLogDelay);
      return;
    }
    case kUsageRequestFailure:
      if (curSection_ && recordingAllowed()) curSection_->addSystemAction(detail);
      return;
    default:
      if (curSection_ && recordingAllowed()) curSection_->addAction(detail);
      startSendCurLog();
      return;
  }
}

// ---- uploads -----------------------------------------------------------------------------------

void NSWeiBoNet::logTime(const Value&) {
  sendCurrentSection(kUploadAtTimer);
}

void NSWeiBoNet::startSendCurLog() {
  sendCurrentSection(kUploadAtEvent);
}

void NSWeiBoNet::sendCurrentSection(size_t threshold) {
  if (isSubmiteLog_ || !curSection_ || curSection_->actionsArray().size() < threshold ||
      !uploadAllowed())
    return;
  auto client = ClientRequest::engine();
  client->setPostAction(
      selector(weakSelf<NSWeiBoNet>(), &NSWeiBoNet::logCurCallBack, "logCurCallBack:"),
      weakSelf<NSObject>());
  sentSection_ = curSection_;
  sentActions_ = curSection_->actionsArray().size();
  client->postCurActionLogs(curSection_);
  isSubmiteLog_ = true;
}

void NSWeiBoNet::startSendLog() {
  if (isSubmiteLog_ || !uploadAllowed()) return;
  auto client = ClientRequest::engine();
  client->setPostAction(
      selector(weakSelf<NSWeiBoNet>(), &NSWeiBoNet::logSendCallBack, "logSendCallBack:"),
      weakSelf<NSObject>());
  std::string path = UIFilePath::getLogFilePath();
  sentLog_ = dataWithContentsOfFile(path);
  client->postLog(path);
  isSubmiteLog_ = true;
}

void NSWeiBoNet::logSendCallBack(const Value& reply) {
  bool ok = logReplySucceeded(reply);
  // Sections stored while the upload was on its way did not go with it: a log that changed
  // meanwhile is kept whole and goes again with the next upload.
  if (ok && sentLog_ && dataWithContentsOfFile(UIFilePath::getLogFilePath()) == sentLog_)
    NSSectionItem::clearSections();
  sentLog_.reset();
  submitFinished(ok);
}

void NSWeiBoNet::logCurCallBack(const Value& reply) {
  bool ok = logReplySucceeded(reply);
  // Only what went up is dropped, and only from the section that is still current (a closed
  // section was stored with its actions and goes again with the log file).
  auto sent = sentSection_.lock();
  if (ok && sent && sent == curSection_) curSection_->clearActions(sentActions_);
  sentSection_.reset();
  sentActions_ = 0;
  submitFinished(ok);
}

void NSWeiBoNet::submitFinished(bool succeeded) {
  performSelectorAfterDelay(
      selector(weakSelf<NSWeiBoNet>(), &NSWeiBoNet::setSubmiteStatus, "setSubmiteStatus"), {},
      succeeded ? kPauseAfterSuccess : kPauseAfterFailure);
}

void NSWeiBoNet::setSubmiteStatus() {
  isSubmiteLog_ = false;
}

// ---- favourite and liked lists -----------------------------------------------------------------

void NSWeiBoNet::readLocalData() {
  favoriteList_ = UIFilePath::readArrayFile().value_or(std::vector<std::string>());
  goodList_.clear();
  if (auto liked = UIFilePath::readLikeArray(); liked && !liked->empty()) goodList_ = *liked;
}

void NSWeiBoNet::addFavorite(const std::string& statusId) {
  if (std::find(favoriteList_.begin(), favoriteList_.end(), statusId) != favoriteList_.end())
    return;
  favoriteList_.push_back(statusId);
  UIFilePath::saveFileByArray(favoriteList_);
}

void NSWeiBoNet::removeFavorite(const std::string& statusId) {
  auto found = std::find(favoriteList_.begin(), favoriteList_.end(), statusId);
  if (found == favoriteList_.end()) return;
  favoriteList_.erase(found);
  UIFilePath::saveFileByArray(favoriteList_);
}

namespace {

// The ids of the catalogue's favourites channels, whose pages list the account's favourites.
std::vector<std::string> favouriteChannelIds() {
  std::vector<std::string> ids;
  for (const auto& channel : ChannelItem::getChannelList()) {
    if (listKindIn(channel->templateId, {ListKind::MyFavorite, ListKind::MyFavAndReadLater}))
      ids.push_back(std::to_string(channel->type));
  }
  return ids;
}

}  // namespace

void NSWeiBoNet::favouriteAnswered(const std::string& statusId, bool adding, const Value& reply) {
  auto result = ServerResult::resultWithJSONString(reply.description());
  if (!result || !result->resultSuccess || statusId.empty()) return;
  if (adding) {
    addFavorite(statusId);
    return;
  }
  removeFavorite(statusId);
  const int64_t id = Value(statusId).longLongValue();
  if (UIFilePath::hasChannelPages()) {
    for (const auto& channel : favouriteChannelIds()) {
      const std::string page = UIFilePath::getChannelFilePath(0, channel, 1, 0);
      if (auto text = dataWithContentsOfFile(page))
        ZizaJsonStatusParser::removeStatusInArray(page, *text, id);
    }
  }
  postNotification(kFavoriteRemoved, Value(statusId), RequestType::RemoveFavorite);
}

namespace {

// What a binding learns of the account's favourites: as many as the favourites channel's kept
// copy can hold, over at most as many pages as that takes, so that neither a page crowded with
// favourites nor pages that never end can grow the list or keep the reading going.
constexpr size_t kMostFavourites = 1000;
constexpr int kMostFavouritesPages = 50;

}  // namespace

void NSWeiBoNet::learnFavourites() {
  const uint64_t round = ++favouritesRound_;
  auto channels = favouriteChannelIds();
  // Every favourites channel lists the same favourites: one is enough.
  if (channels.empty() || !isLoginedNoPrompt()) return;
  askFavouritesPage(round, channels.front(), 1, 0);
}

namespace {

// How far the device's clock may run ahead of the platform's and a post still count as made after
// the draft was saved as it was sent: the platform stamps whole seconds, and two clocks set by
// the network differ by a few.
constexpr double kDraftClockSlack = 5;
// The reader's latest posts asked for.
constexpr int kPublishedDraftPosts = 20;

bool blankDraft(std::string_view text) {
  return stringByTrimmingCharactersInSet(text, NSCharacterSet::whitespaceAndNewlineCharacterSet())
      .empty();
}

// Whether the post's text is what the post composer sends for the draft: the draft itself, or,
// from a topic's composer, "#<topic># " before it (the topic is not kept with the draft).
bool sentFrom(std::string_view posted, std::string_view draft) {
  if (posted == draft) return true;
  if (posted.size() <= draft.size() || !posted.ends_with(draft) || !posted.starts_with("#"))
    return false;
  std::string_view head = posted.substr(0, posted.size() - draft.size());
  if (!head.ends_with("# ")) return false;
  std::string_view topic = head.substr(1, head.size() - 3);
  return !topic.empty() && topic.find('#') == std::string_view::npos;
}

// Whether the post's text is what a seminar composer sends for the draft under the key: the
// write screen's recommendation or question is sent as kept; the question tab and the ask
// screen keep what follows their prefix ("#<seminar title># 提问：" or "观点：", then the host
// chosen), which the post ends with.
bool sentFromSeminarDraft(std::string_view posted, std::string_view key, std::string_view draft) {
  std::string_view rest = key.substr(kSeminarDraftKeyPrefix.size());
  if (rest.find('_') != std::string_view::npos) return posted == draft;
  const std::string prefix = "#" + NSLocalizedString("SeminarTitle") + "# ";
  return posted.size() > prefix.size() + draft.size() && posted.starts_with(prefix) &&
         posted.ends_with(draft);
}

// The seminar a seminar draft's key names ("write_seminar_id_is_" and its id, then "_" and the
// rest or nothing); empty when it names none.
std::string seminarOfDraftKey(std::string_view key) {
  if (!key.starts_with(kSeminarDraftKeyPrefix)) return {};
  std::string_view rest = key.substr(kSeminarDraftKeyPrefix.size());
  rest = rest.substr(0, rest.find('_'));
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) return {};
  return std::string(rest);
}

// A seminar draft whose text the reader posted since, and the posts of it.
struct PostedSeminarDraft {
  NSWeiBoNet::AskedDraft draft;
  std::vector<int64_t> posts;
};

// The seminar's newest posts, as the content server lists them: a draft of that seminar whose
// post is among them went out, and goes, if it is still as it was asked about.  A reply that
// lists none of them (another seminar's post of the same words, a failure) leaves it.
void seminarPostsAnswered(const std::vector<PostedSeminarDraft>& drafts, const Value& reply) {
  std::unordered_set<int64_t> listed;
  Value statuses = objectFromJSONString(textOf(reply))["statuses"];
  for (size_t i = 0; statuses.isArray() && i < statuses.count(); ++i)
    if (Value id = statuses[i]["c_ziza_blog_Id"]; id.isNumber()) listed.insert(id.longLongValue());
  for (const PostedSeminarDraft& posted : drafts) {
    const NSWeiBoNet::AskedDraft& draft = posted.draft;
    if (std::none_of(posted.posts.begin(), posted.posts.end(),
                     [&](int64_t post) { return listed.contains(post); }))
      continue;
    // Only as it was asked about: one written since stays.
    if (SeminarDrafts::text(draft.key) == draft.text &&
        SeminarDrafts::changedAt(draft.key) == draft.changedAt)
      SeminarDrafts::keep(draft.key, "");
  }
}

// The newest comments of a post, as the content server answered: whether one is the reader's
// of the draft's text, made late enough to have been sent from the draft as it is (as madeFrom
// for a post).  It ends with the text: a reply may be put after what it answers.
bool sentCommentListed(const Value& reply, const std::string& reader,
                       const CommentDrafts::Draft& draft) {
  auto found = ZizaJsonStatusParser::parseDicToComments(textOf(reply));
  return found && std::any_of(found->begin(), found->end(), [&](const CommentPtr& c) {
           const bool late = draft.sentAt
                                 ? double(c->createdAt) + kDraftClockSlack >= *draft.sentAt
                                 : double(c->createdAt) >= std::floor(draft.changedAt.value_or(0));
           return c && c->user && std::to_string(c->user->userId) == reader && late &&
                  std::string_view(c->text).ends_with(draft.text);
         });
}

// The reader's own post, made late enough to have been sent from the draft as it is.
bool madeFrom(const Status& post, const NSWeiBoNet::AskedDraft& draft) {
  if (draft.sentAt) return double(post.createdAt) + kDraftClockSlack >= *draft.sentAt;
  // (the platform's stamp is of the whole second the post was made in)
  return double(post.createdAt) >= std::floor(draft.changedAt);
}

}  // namespace

void NSWeiBoNet::forgetPublishedDraft() {
  if (!weiboEngine_ || !isLoginedNoPrompt() || !Reachability::isConnectedToNetwork()) return;
  forgetSentComments();
  std::vector<AskedDraft> drafts;
  auto defaults = NSUserDefaults::standardUserDefaults();
  const std::string post = defaults->stringForKey(kWriteTextKey).value_or("");
  const Value changed = defaults->objectForKey(kWriteTextTimeKey);
  if (!blankDraft(post) && changed.isNumber()) {
    const Value sent = defaults->objectForKey(kWriteTextSentTimeKey);
    drafts.push_back({"", post, changed.doubleValue(),
                      sent.isNumber() ? std::optional(sent.doubleValue()) : std::nullopt});
  }
  SeminarDrafts::all()->enumerate([&](const std::string& key, const Value& text) {
    if (auto when = SeminarDrafts::changedAt(key); when && !blankDraft(textOf(text)))
      drafts.push_back({key, textOf(text), *when, std::nullopt});
  });
  // (a repost is a post of the reader's too)
  for (const auto& [post, draft] : CommentDrafts::timed())
    if (!blankDraft(draft.text))
      drafts.push_back({"", draft.text, *draft.changedAt, draft.sentAt, post});
  if (drafts.empty()) return;
  draftEngine_ = WBEngine::create();
  draftEngine_->takeAccountOf(*weiboEngine_);
  auto self = weakSelf<NSWeiBoNet>();
  draftEngine_->setAction(Selector("publishedDraftAnswered:", self,
                                   [self, drafts](const Value& reply) {
                                     if (auto net = self.lock())
                                       net->publishedDraftAnswered(drafts, reply);
                                   }),
                          self);
  draftEngine_->getMyStatuses(Value(std::to_string(kPublishedDraftPosts)), Value("1"));
}

void NSWeiBoNet::forgetSentComments() {
  const std::string reader = weiboEngine_->userID();
  auto self = weakSelf<NSWeiBoNet>();
  for (const auto& timed : CommentDrafts::timed()) {
    const int64_t post = timed.first;
    const CommentDrafts::Draft draft = timed.second;
    if (blankDraft(draft.text)) continue;  // (a switch alone: no words to find)
    ClientRequest::engine()->getCommentsQueued(
        Value(std::to_string(post)), self,
        Selector("sentCommentListed:", self, [post, draft, reader](const Value& reply) {
          if (!sentCommentListed(reply, reader, draft)) return;
          auto kept = CommentDrafts::of(post);
          if (kept && kept->text == draft.text && kept->changedAt == draft.changedAt &&
              kept->sentAt == draft.sentAt)
            CommentDrafts::forget(post);
        }));
  }
}

void NSWeiBoNet::publishedDraftAnswered(const std::vector<AskedDraft>& drafts, const Value& reply) {
  // (released once the engine's callback has returned)
  performOnMainThread([keep = std::exchange(draftEngine_, nullptr)] {}, false);
  auto parsed = ZizaJsonStatusParser::parseDicToStatuses(textOf(reply));
  if (!parsed) return;
  // The reader's own posts: a repost of another's words is no post of a draft.
  const std::string reader = weiboEngine_ ? weiboEngine_->userID() : std::string();
  std::vector<StatusPtr> posts, reposts;
  for (const auto& post : *parsed)
    if (post && (!post->user || reader.empty() || std::to_string(post->user->userId) == reader))
      (post->retweetedStatus ? reposts : posts).push_back(post);
  auto defaults = NSUserDefaults::standardUserDefaults();
  // A seminar's post says nothing of its seminar: the content server is asked which seminar's
  // posts the ones of a seminar draft's words are (the same words asked on another seminar are
  // no send of this draft).
  std::map<std::string, std::vector<PostedSeminarDraft>> bySeminar;
  for (const AskedDraft& draft : drafts) {
    if (draft.commentedPost) {
      // A repost of that post, of the draft's words (what it reposts follows them).
      const bool reposted = std::any_of(reposts.begin(), reposts.end(), [&](const StatusPtr& r) {
        return r->retweetedStatus->statusId == draft.commentedPost && madeFrom(*r, draft) &&
               std::string_view(r->text).starts_with(draft.text);
      });
      auto kept = CommentDrafts::of(draft.commentedPost);
      if (reposted && kept && kept->text == draft.text && kept->changedAt == draft.changedAt &&
          kept->sentAt == draft.sentAt)
        CommentDrafts::forget(draft.commentedPost);
      continue;
    }
    auto sent = [&](const StatusPtr& post) {
      if (!madeFrom(*post, draft)) return false;
      return draft.key.empty()
                 ? sentFrom(std::string_view(post->text), draft.text)
                 : sentFromSeminarDraft(std::string_view(post->text), draft.key, draft.text);
    };
    auto found = std::find_if(posts.begin(), posts.end(), sent);
    if (found == posts.end()) continue;
    if (!draft.key.empty()) {
      const std::string seminar = seminarOfDraftKey(draft.key);
      if (seminar.empty()) continue;
      PostedSeminarDraft posted{draft, {}};
      for (auto it = found; it != posts.end(); ++it)
        if (sent(*it)) posted.posts.push_back((*it)->statusId);
      bySeminar[seminar].push_back(std::move(posted));
      continue;
    }
    if (defaults->stringForKey(kWriteTextKey).value_or("") != draft.text ||
        !(defaults->objectForKey(kWriteTextTimeKey) == Value(draft.changedAt)))
      continue;
    // Its picture went with it only when the post has one.
    const Status& post = **found;
    for (auto key : {kWriteTextKey, kWriteTextTimeKey, kWriteTextSentTimeKey})
      defaults->removeObjectForKey(key);
    if (!post.originalPic.empty() || !post.bmiddlePic.empty() || !post.thumbnailPic.empty())
      defaults->removeObjectForKey(kWriteImageKey);
    PendingWrites::synchronizeDefaults();
  }
  auto self = weakSelf<NSWeiBoNet>();
  for (auto& [seminar, posted] : bySeminar)
    ClientRequest::engine()->getSeminarPostsQueued(
        Value(seminar), self,
        Selector("seminarPostsAnswered:", self, [posted = std::move(posted)](const Value& reply) {
          seminarPostsAnswered(posted, reply);
        }));
}

void NSWeiBoNet::askFavouritesPage(uint64_t round, const std::string& channelId, int page,
                                   int64_t cursor) {
  auto self = weakSelf<NSWeiBoNet>();
  Selector answered("favouritesPageAnswered:", self,
                    [self, round, channelId, page](const Value& reply) {
                      if (auto net = self.lock())
                        net->favouritesPageAnswered(round, channelId, page, reply);
                    });
  ClientRequest::engine()->getFavouritesPage(Value(channelId), Value(std::to_string(page)),
                                             Value(std::to_string(cursor)), self,
                                             std::move(answered));
}

void NSWeiBoNet::favouritesPageAnswered(uint64_t round, const std::string& channelId, int page,
                                        const Value& reply) {
  // A log-out, or a binding since, makes this page another account's or an older answer.
  if (round != favouritesRound_ || !isLoginedNoPrompt()) return;
  auto result = ServerResult::resultWithJSONString(reply.description());
  if (!result || !result->resultSuccess) return;
  auto info = ZizaJsonStatusParser::parseDicToNormalStatusesInfo(reply.description());
  if (!info || !info->statuses || info->statuses->empty()) return;
  std::unordered_set<std::string> known(favoriteList_.begin(), favoriteList_.end());
  bool added = false;
  for (const auto& status : *info->statuses) {
    if (favoriteList_.size() >= kMostFavourites) break;
    if (!status || status->statusId == 0) continue;
    std::string id = std::to_string(status->statusId);
    if (!known.insert(id).second) continue;
    favoriteList_.push_back(std::move(id));
    added = true;
  }
  if (added) UIFilePath::saveFileByArray(favoriteList_);
  if (favoriteList_.size() < kMostFavourites && info->next_cursor > 0 &&
      page < kMostFavouritesPages)
    askFavouritesPage(round, channelId, page + 1, info->next_cursor);
}

void NSWeiBoNet::forgetAccountData() {
  favoriteList_.clear();
  ++favouritesRound_;
  // What is not there is not touched: a first start, which logs out too, writes nothing here.
  if (UIFilePath::hasChannelPages()) {
    for (const auto& channel : favouriteChannelIds()) UIFilePath::removeChannelPages(channel);
  }
  // The likes were the account's at the server once it was bound: the next account has none of
  // them.
  if (!goodList_.empty()) {
    goodList_.clear();
    keepGoodList();
  }
  // The friend picked last, of the account's friends.  Storage that refuses the change now takes
  // it as soon as it can: nothing comes back.
  auto defaults = NSUserDefaults::standardUserDefaults();
  bool changed = false;
  for (std::string_view key : {kRecentFriendKey, kRecentFriendNameKey, kRecentFriendPhotoKey}) {
    if (defaults->objectForKey(key).isNil()) continue;
    defaults->removeObjectForKey(key);
    changed = true;
  }
  if (changed) PendingWrites::synchronizeDefaults();
}

void NSWeiBoNet::keepGoodList() {
  auto write = [] {
    const auto& likes = getNetEngine()->goodList();
    return likes.empty() ? UIFilePath::removeLikeArray() : UIFilePath::saveLikeArray(likes);
  };
  if (!write()) PendingWrites::keepWriting("likes", write);
}

void NSWeiBoNet::addGood(const std::string& itemId) {
  if (std::find(goodList_.begin(), goodList_.end(), itemId) == goodList_.end())
    goodList_.push_back(itemId);
}

// ---- bind checks -------------------------------------------------------------------------------

bool NSWeiBoNet::isLoginedNoPrompt() {
  return accountValid();
}

bool NSWeiBoNet::isLogined(int event) {
  if (accountValid()) return true;
  if (event == 0) {
    ClientRequest::engine()->setEventType(kNoEvent);
    return false;
  }
  auto account = ClientPlatformAccount::current();
  showBindAlert(NSLocalizedString(account && account->isAccountTimeOut() ? "BandTimeOutPrompt"
                                                                         : "BandPrompt"));
  setWaitingEvent(event);
  playChannelSoundIfOn();
  return false;
}

bool NSWeiBoNet::isStartBind(int event) {
  if (accountValid()) return true;
  setWaitingEvent(event);
  if (event != 0) playChannelSoundIfOn();
  getNetEngine()->startLoginWeiBoSoon();
  return false;
}

void NSWeiBoNet::showPromptBind() {
  showBindAlert(NSLocalizedString("AcoundTokenTime"));
}

bool NSWeiBoNet::weiboBindProcess(std::string_view reply) {
  if (!ServerResult::isPlatformTokenError(ServerResult::resultWithJSONString(reply)->resultCode))
    return false;
  if (auto account = ClientPlatformAccount::current()) account->logOut();
  showPromptBind();
  return true;
}

void NSWeiBoNet::alertViewDidDismissWithButtonIndex(const std::shared_ptr<UIAlertView>& alertView,
                                                    long buttonIndex) {
  if (!alertView) return;
  if (buttonIndex == alertView->cancelButtonIndex())
    ClientRequest::engine()->setEventType(kNoEvent);
  else
    startLoginWeiBoSoon();
}

void NSWeiBoNet::startLoginWeiBoSoon() {
  performSelectorAfterDelay(
      selector(weakSelf<NSWeiBoNet>(), &NSWeiBoNet::startLoginWeiBo, "startLoginWeiBo"), {},
      kLoginDelay);
}
