// The one list screen of the app: every list the reader opens (a content channel, the subscribed
// feed, a partner channel, the microblog timelines, favourites, read-later, the seminar list,
// the trade-fair list, the topic list, one topic's timeline, search results) is this class with
// a different `Channel`, whose `actionType` is the list kind.
//
// What callers rely on:
// - The creators build the `Channel` and switch to it with setCurrentChannel; the view is built
//   on first use, so a screen made and never shown still loads its list (cache, then server).
// - Opening a list shows the cached reply file first; the server is asked only when the
//   update-date document's stamp for the channel differs from the one last shown
//   ("CHANNEL_UPDATE_KEY_<channelId>") or the cache is missing or empty.  A pull-down, the bar's
//   refresh button or a tab goes to the server at once.
// - Every request goes on the bus ("globe_request") with one of the screen's reply actions; the
//   reply handlers parse, merge with the shown list and the cache file, hold the paging cursors
//   and end the list when the server reports no further page.
// - The list is at most 20 items after a refresh; load-more pages come from the cache file
//   while it holds whole pages, then from the server (max id `next_cursor`).
// - cancelButtonPushed (the back action) stops every request, takes the gestures off the view
//   (the screen takes no pan after it) and leaves the screen; AppDelegate and the home screen
//   call it, refreshTableView, isInFavorite and isInReadLater.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSIndexPath.h"
#include "Foundation/Value.h"
#include "UIKit/UIActionSheet.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIGestureRecognizer.h"
#include "core/RequestType.h"
#include "model/Channel.h"
#include "model/ChannelItem.h"
#include "model/ListKind.h"
#include "model/NSAdInfo.h"
#include "model/Status.h"
#include "screens/reading/ChannelListViewController.h"
#include "screens/reading/UIChannelBaseViewCtrl.h"
#include "ui/widgets/UINaviComView.h"
#include "ui/widgets/UINaviTabView.h"

class NSTimer;
class UIButton;
class UIHomeViewCell;
class UIImage;
class UIImageView;
class UILabel;
class UINaviComView;
class UINaviTabView;
class UIPanGestureRecognizer;
class UIView;
class UITextView;
class UITextViewDelegate;
class UIViewController;
class UIZMTextView;

class ChannelViewController : public UIChannelBaseViewCtrl,
                              public UIGestureRecognizerDelegate,
                              public UINaviTabViewDelegate,
                              public UINaviComViewDelegate,
                              public UIActionSheetDelegate,
                              public UIAlertViewDelegate,
                              public ChannelListViewDelegate {
  NS_CLASS(ChannelViewController, UIChannelBaseViewCtrl)
 public:
  // Tabs (`currentSelectType`).
  enum SelectType : int {
    kTabFriends = 1,
    kTabAtMe = 2,
    kTabComments = 3,
    kTabMine = 4,
    kTabFavorites = 5,
    kTabReadLater = 6,
  };
  static constexpr int kPageSize = 20;
  static constexpr int kNewImageTag = 300;
  static constexpr int kAtMeBadgeTag = 301;
  static constexpr int kCommentBadgeTag = 302;
  static constexpr int kSearchCountLabelTag = 323;
  static constexpr int kGuideTag = 299;
  // The message of an empty list, across the table.
  static constexpr long kEmptyMessageTag = 297;
  static constexpr int kHelpTag = 298;
  static constexpr int kTitleViewTag = 251;
  static constexpr int kTouchCatcherTag = 10086;
  static constexpr const char* kUpdateKeyFormat = "CHANNEL_UPDATE_KEY_%@";
  static constexpr const char* kTopicUpdateKey = "CHANNEL_UPDATE_KEY_TOPIC";
  // The new-items sound follows the bar prompt by this much.
  static constexpr double kNewItemsSoundDelay = 0.5;
  static constexpr double kTableStartDelay = 0.4;

  ChannelViewController();
  ~ChannelViewController() override;

  // ---- creation
  static std::shared_ptr<ChannelViewController> initWithChannelType(int channelType,
                                                                    ListKind actionType,
                                                                    const Value& item);
  static std::shared_ptr<ChannelViewController> initWithChannelItem(const ChannelItemPtr& item);
  static std::shared_ptr<ChannelViewController> initWithChannelType(int channelType,
                                                                    ListKind actionType);
  static std::shared_ptr<ChannelViewController> initWithKeyWord(const std::string& keyWord,
                                                                ListKind actionType);
  void setCurrentChannel(const ChannelPtr& channel);

  // ---- loading and paging
  void getChannelData();
  void loadMoreData() override;
  void getChannelStatuses(const std::string& channelId, int pageIndex, int64_t maxId);
  void getThirdPartyChannelStatuses(const std::string& channelId, int pageIndex, int64_t maxId);
  void getFeedStatuses(const std::string& channelId, int pageIndex, int64_t maxId);
  void getFavorityStatuses(const std::string& channelId, int pageIndex, int64_t maxId);
  void getSeminarStatuses(const std::string& channelId, int pageIndex, int64_t maxId);
  void getVEZIStatuses(const std::string& channelId, int pageIndex, int64_t maxId);
  void getTopicList(const std::string& channelId, int pageIndex, int64_t maxId);
  void getTopicDetail(const std::string& topicId, int pageIndex, int64_t maxId);
  void getSearchStatuses(int pageIndex, int64_t maxId);
  void getFriendsStatuses(int64_t maxId);
  void getMyStatuses(int pageIndex);
  void getAtMe(int pageIndex);
  void getCommentsToMe(int pageIndex);
  void getLaterReadStatuses(int pageIndex);
  // The "updt" of the update-date document's channel entry; "" when none matches, nullopt
  // when the document is missing or not an object.
  static std::optional<std::string> getChannelDate(const std::string& channelId);
  void channelHasNew(const Value& notification);
  void checkSubscriptionUpdateTimeCallback(const Value& reply);
  void subscriptionUpdateTimeFirstCallback(const Value& reply);
  void subscriptionUpdateTimeCallback(const Value& reply);
  // The new-items prompt after a refresh.
  void showCurRefresh();

  // ---- replies
  void statusCallBack(const Value& reply);
  void friendsStatusCallBack(const Value& reply);
  void myStatusCallBack(const Value& reply);
  void atMeCallBack(const Value& reply);
  void commentsCallBack(const Value& reply);
  void topicCallBack(const Value& reply);
  void seminarCallBack(const Value& reply);
  void veziCallBack(const Value& reply);
  void channelCountInfo(const Value& reply);
  void likeCountCallback(const Value& reply);
  void RrComCountAction(const Value& reply);
  void checkHaveLiked(const std::shared_ptr<NSObject>& item);
  void setTableViewStart();
  void removeLocalFile();
  bool statusLocal(const std::optional<std::string>& text);
  bool seminarLocal(const std::optional<std::string>& text);
  // A picture of a row finished: reloads the row (YES), or queues it while a detail view is
  // open (NO); NO for rows outside the list.
  bool reloadDownloadedRow(const NSIndexPath& indexPath);
  // A row reports a finished picture, a tapped heart, a tapped author, the original's comment
  // or repost, a long-pressed link and a seminar's button only to a screen that says it takes
  // them (its class answers for them): this one takes them all.
  void DownloadOver(const NSIndexPath& indexPath) override { reloadDownloadedRow(indexPath); }

  // ---- table and rows
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>& tableView,
                                      long section) override;
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
                                           const NSIndexPath& indexPath) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
                                        const NSIndexPath& indexPath) override;
  void scrollViewWillBeginDragging(const std::shared_ptr<UIScrollView>& scrollView) override;
  void scrollViewDidEndDecelerating(const std::shared_ptr<UIScrollView>& scrollView) override;
  // A drag let go without speed (a finger that stopped, the wheel) ends the scroll as a
  // deceleration does: the rows built meanwhile fetch their pictures.
  void scrollViewDidEndDraggingWillDecelerate(const std::shared_ptr<UIScrollView>& scrollView,
                                              bool decelerate) override;
  // The one "advert row shown" rule: an advert whose picture is on disk, in a list that draws
  // advert rows (not the comment tab, read-later, the seminar and trade-fair lists).  The disk is
  // asked once per reload of the table, not for every row height and cell.
  bool advertRowShown() const;

  // ---- item actions
  //
  // The item acted on is the one at curPressPath.  A reply acts on the item it was sent for,
  // found again by its status id (a refresh may have moved the rows meanwhile); an item no
  // longer listed gets only the prompt.
  static constexpr int kMaxCommentLength = 140;
  static constexpr long kGoodRepostBoxTag = 311;
  static constexpr long kClearTextAlertTag = 320;
  static constexpr long kDeleteAlertTag = 321;
  // Like: offline only "NetworkError"; else the count goes up in the row and the cache, type 40
  // goes out, and with a bound account the like panel opens once its delay (0.1 s, 1.0 s when
  // built before) is over and the server has taken the like: a like refused or never answered
  // opens none.  The server's answer also sets the count to the server's (goodCallBack).
  void goodAction(const NSIndexPath& indexPath) override;
  // The like's answer for the status liked when it had `before` likes: a like taken sets the
  // count the answer carries ("likes" of its object), a refused one puts `before` back; the row,
  // an open detail of the status and the kept page show it.  A reply that is no answer changes
  // nothing.
  void goodCallBack(int64_t statusId, int before, const Value& reply);
  // Shows the status's like count in its row, in an open detail of it and in the kept page.
  void showLikeCount(const Status& status);
  // The like panel: a comment (and repost) that starts with "👍".
  void showGoodCommentView();
  void checkText();
  void goodRepostCheck(const Value& sender);
  void goodBack(const Value& sender);
  void goodSend(const Value& sender);
  void goodClear(const Value& sender);
  void textViewDidChangeSelection(const std::shared_ptr<UITextView>& textView);
  const std::shared_ptr<UIView>& goodCommentView() const { return goodCommentView_; }
  const std::shared_ptr<UIView>& emptyView() const { return emptyView_; }
  bool goodRepost() const { return bGoodRepost_; }
  // 1 closes the detail, 2 reposts, 3 comments, 4 writes, 6 a tip-off, 8 deletes an own post
  // (after an alert), 9 a query, 10 shares by mail, 16 joins.
  void contentAction(int code) override;
  void longPressAction(const std::string& link) override;
  void LongPress(const Value& recognizer);
  void readPress(const Value& recognizer);
  void actionSheetClickedButtonAtIndex(const std::shared_ptr<UIActionSheet>& sheet,
                                       long buttonIndex) override;
  void alertViewDidDismissWithButtonIndex(const std::shared_ptr<UIAlertView>& alert,
                                          long buttonIndex) override;
  // The reply of a favourite added (`adding`) or removed for the status.
  void favCallBack(int64_t statusId, bool adding, const Value& reply);
  void deleteCallBack(int64_t statusId, const Value& reply);
  void shareArticleCallback(const Value& reply);
  // In the favourites list, a status that is no favourite any more leaves the list and its kept
  // first page.
  void refreshFavoriteStatues(bool favorited, int64_t statusId) override;
  void refreshStatues(const StatusPtr& fresh) override;
  // Removes the row of the status, and the status from the own-timeline cache.
  void reFreshDeleRow(int64_t statusId);
  // Takes the status out of the list's kept first page.
  void removeWriteFav(int64_t statusId);
  // "favorite_removed": a favourites list drops the status as the favourite reply does, unless
  // its open detail shows it (the detail has the row go once it has closed).
  void favouriteRemoved(const Value& notification);
  void articleDidDeleted(const Value& notification);
  // The neighbouring item's view for the detail's swipe; null (with a prompt) past either end.
  std::shared_ptr<UIHomeViewCell> getNextPage(bool previous) override;
  void showInfo() override;
  void openSeminarViewCtrl(int index);
  void seminarAction(const Value& sender) override;
  void bindAccountOk(const Value& notification);
  void recordLinkRead() override;
  void recordReadLater(int code);
  void returnAction(const Value& sender) override;

  // ---- set-up, bars, help, gestures
  void viewDidLoad() override;
  void initView();
  void addSearchNavigationView();
  void addNavigationView();
  void addFevReadNavigationView();
  void checkForHelp();
  void closeHelp(const Value& sender);
  void changeTheme();
  bool gestureRecognizerShouldReceiveTouch(const Value& recognizer, const Value& touch);
  bool gestureRecognizerShouldBegin(const Value& recognizer);
  void userPinned(const Value& recognizer);
  // The pan's delegate calls, handed to the two above.
  bool gestureRecognizerShouldReceiveTouch(const std::shared_ptr<UIGestureRecognizer>& recognizer,
                                           const std::shared_ptr<UITouch>& touch) override;
  bool gestureRecognizerShouldBegin(
      const std::shared_ptr<UIGestureRecognizer>& recognizer) override;

  // ---- navigation and bar actions
  // The slides of the navigation controller's view (keeping its y and size): aside by 225
  // points in 0.2 s with a touch catcher (tag 10086) on the key window that brings it back,
  // back in 0.3 s, out by 320 points and in again.
  void moveToLeftSide();
  void moveToRightSide();
  void animateHomeViewToSide(CGRect frame);
  void restoreViewLocation();
  void restoreViewLocationWithNoAnimation();
  void pushViewOutRight();
  void pushViewOutLeft();
  void popViewIn();
  // Back home, then leaves the screen 0.3 s later.
  void naviGoOut();
  // "channel_refresh" of type 105 with a catalogue channel: the screen switches to it.
  void channelRefresh(const Value& notification);
  static constexpr int kChannelRefreshType = 105;
  // Out to the side the view leans to, and in again 0.5 s later.
  void reloadChannelView();
  // The floating bar's buttons, by the sender's tag: 1 leaves, 2 writes a post (bound), 3
  // refreshes, 4 the detail's action 6 (bound), 5 and 6 a web page, 12 the company of the first
  // item, 13 a talk with its author (bound), 14 the sample request; any other ends the detail.
  void naviBarAction(const Value& sender);
  // The tab strip: 5 and 11 leave, 6 refreshes, 7 opens the channel list; 1 to 4 choose the
  // channel's sub-type and load it afresh.
  void naviTabSelect(long index) override;
  // The channel list: pushed (YES) or laid over the screen (NO, once); either reloads the feed
  // when the list posts "feed_channels_change".
  void openChannelList(bool push);
  void feedChannelChange(const Value& notification);
  void feedChannelChangeView(const Value& notification);
  // Asks for the feed once the content server's single request is answered (a tenth of a
  // second at a time, for at most as long as a write may take).
  void loadFeedAfterSubscription(int stepsLeft);
  static constexpr double kSubscriptionWaitStep = 0.1;
  static constexpr int kSubscriptionWaitSteps = 600;
  // The laid-over list's answer: YES leaves the screen, NO takes the list away.
  void popViewCtrl(bool leave) override;
  void firstSubscriptionUpdate() {}
  void friendsStatusDidSelect(const Value& sender);
  void atMeDidSelect(const Value& sender);
  void myCommentDidSelect(const Value& sender);
  void myStatusDidSelect(const Value& sender);
  // Tab 5 favourites or 6 read-later, by the button's tag; the shown tab does nothing.
  void favReadAction(const Value& sender);
  // The title bar (UINaviComViewDelegate): a tap scrolls the list to its top; a topic's header
  // takes part in the topic and shows its introduction.
  void naviTapAction(const Value& sender) override { UIScrollViewCtrl::naviTapAction(sender); }
  void joinTopic() override;
  void showTopicDetail() override;
  void openVEZIUrl(const std::string& address);
  void cancelRequest();
  void setDataNull();
  // 1 (YES) reposts the reposted status, 0 comments on it.
  void OriginalAction(int repost) override;
  // The bundle picture of the name (tag 299) on the table, in place of an earlier one.
  void addGuideView(const std::string& name);
  void removeGuideView();
  // The back action: stops every request and leaves the navigation stack.  The sender may be
  // nil.
  void cancelButtonPushed(const Value& sender = {}) override;
  void cancelView();
  std::shared_ptr<NSObject> getCurSelectItem(const NSIndexPath& indexPath) const;
  long getCurSelectIndex(const NSIndexPath& indexPath) const;
  NSIndexPath getNextIndexPath(const NSIndexPath& path, long number) const;
  std::string getChannelId() override;
  std::string getCurrentItemEid() override;
  // The channel's title picture: the one downloaded for its type, else the bundle's; null when
  // neither exists.
  std::shared_ptr<UIImage> getCurNaviTitle() const;
  // Where a partner channel's downloaded title picture lies.
  std::string getThirdPartyChannelTitle() const;
  bool isWoDeDingYueNoChannel() const;
  bool isInFavorite() const;
  bool isInReadLater() const;
  // The views are built again as they were, and an open item detail is opened again on its row.
  void didReceiveMemoryWarning() override;

  // ---- adverts, badges and refresh
  //
  // The list advert heads the list (row 0) once its picture is on disk; after the reader closes
  // one, no list shows or asks for an advert again this run.
  void refreshBarner();
  void loadBarnerFromDB();
  // Takes the advert out of a list reply (or of the advert request's).
  void adInfoChannelCallBack(const Value& reply);
  void adImgCallBack(const Value& request);
  void showAdOk();
  void showAdOkList(const std::vector<std::string>& ids);
  void adCloseAction(const Value& sender);
  void adTapAction(const Value& sender);
  void stopRequest();
  // The unread badges of the mentions and comments tabs.
  void checkMessage(const Value& timer);
  void checkMessageCallback(const Value& reply);
  // A red badge with the count (1-9, 10-99, "N" from 100) on either tab button; none for "",
  // "0" or below.
  void updateButton(const std::shared_ptr<UIButton>& button, const std::string& badge);
  const std::shared_ptr<UIButton>& atMeButton() const { return atMeButton_; }
  const std::shared_ptr<UIButton>& myCommentButton() const { return myCommentButton_; }
  void resetMessageCount(const std::string& key) { (void)key; }
  // Bar refresh, also the pull-down's; the sender is the spinning button or nil.
  void refresh(const Value& sender) override;
  void refreshByButton(const Value& sender);

  // ---- fields
  const ChannelPtr& currentChannel() const { return currentChannel_; }
  // The catalogue record the screen was made for; null otherwise.
  const ChannelItemPtr& channelItem() const { return channelItem_; }
  const std::shared_ptr<NSTimer>& updateTimer() const { return updateTimer_; }
  void setUpdateTimer(std::shared_ptr<NSTimer> timer) { updateTimer_ = std::move(timer); }
  bool isFirstRefresh() const { return isFirstRefresh_; }
  bool needShowRet() const { return needShowRet_; }
  const std::shared_ptr<UIViewController>& channelView() const { return channelView_; }
  const std::shared_ptr<UINaviComView>& naviBarView() const { return naviBarView_; }
  void setNaviBarView(std::shared_ptr<UINaviComView> view) { naviBarView_ = std::move(view); }
  const Value& selfItem() const { return selfItem_; }
  void setSelfItem(Value item) { selfItem_ = std::move(item); }
  const NSAdInfoPtr& adInfo() const { return adInfo_; }
  void setAdInfo(NSAdInfoPtr ad) {
    adInfo_ = std::move(ad);
    // A new advert (a reply) looks at the disk again: its picture may have landed meanwhile.
    adPictureOnDisk_.reset();
  }
  const NSAdInfoPtr& lastAdInfo() const { return lastAdInfo_; }
  void setLastAdInfo(NSAdInfoPtr ad) { lastAdInfo_ = std::move(ad); }
  const std::shared_ptr<UINaviTabView>& naviTapView() const { return naviTapView_; }
  void setNaviTapView(std::shared_ptr<UINaviTabView> view) { naviTapView_ = std::move(view); }
  const std::shared_ptr<UIImageView>& newImage() const { return newImage_; }
  const std::shared_ptr<UIImageView>& navigationView() const { return navigationView_; }
  bool isRefreshBar() const { return isRefreshBar_; }
  int currentSelectType() const { return currentSelectType_; }
  void setCurrentSelectType(int type) { currentSelectType_ = type; }
  const std::string& keyWord() const { return keyWord_; }
  void setKeyWord(std::string word) { keyWord_ = std::move(word); }
  bool homeViewIsOutOfStage() const { return homeViewIsOutOfStage_; }

  // ---- paging state of the list (kept here for the channel screens)
  int pageNo() const { return pageNo_; }
  void setPageNo(int page) { pageNo_ = page; }
  bool isEnd() const { return isEnd_; }
  // The end row ("已经是最后一页") closes the list.
  bool listHasEnded() const override { return isEnd_ && statusCount() > 0; }
  void setIsEnd(bool end) { isEnd_ = end; }
  int64_t lastStateId() const { return lastStateId_; }
  int64_t lastCreateAt() const { return lastCreateAt_; }
  int newStatusCount() const { return newStatusCount_; }
  int64_t next_cursor() const { return next_cursor_; }
  int64_t previous_cursor() const { return previous_cursor_; }
  int64_t temp_cursor() const { return temp_cursor_; }

  // Stands in for "the list's items": the loaded records of the current channel.
  ValueArray& statuses();
  size_t statusCount() const;

 protected:
  // Kinds of the cache files (UIFilePath::getChannelFilePath).
  enum FileKind : int {
    kFileChannel = 0,
    kFileFeed = 1,
    kFileSeminar = 2,
    kFileTopicList = 5,
    kFileTopic = 6,
    kFileTradeFair = 8,
    kFileSearch = 10,
    kFileArea = 13,
    kFileFavorites = 14,
  };
  ListKind listKind() const;
  // The topic id of a topic timeline ("%lld" of selfItem's topic), "" otherwise.
  std::string topicId() const;
  // The file kind and id of the list's base cache (file kind 1 for the feed, 6 with the topic
  // id for a topic timeline, else 0 with the channel id).
  std::pair<int, std::string> cacheFileKey() const;
  std::string baseCachePath() const;
  static std::optional<std::string> readText(const std::string& path);
  void postRequest(int type, Value data, Selector action);
  // Posts a list page's request with its reply handler; a later page (above 1) stops the list's
  // load-more indicator at once.
  using ReplyHandler = void (ChannelViewController::*)(const Value&);
  void postPage(RequestType type, Value data, ReplyHandler handler, const char* handlerName,
                int pageIndex);
  // The usual page parameters: the id, the page number and the max id, then the temporary
  // cursor when given, as texts.
  static Value pageParams(const std::string& id, int pageIndex, int64_t maxId,
                          std::optional<int64_t> tempCursor = std::nullopt);
  // A first page is a refresh: the bar's refresh button turns until the reply.
  void refreshingFirstPage(int pageIndex);
  void spin();
  void stopSpinner();
  void storeUpdateTime();
  void recordFirstItem();
  void envelopeCheck(std::string_view reply);
  void markItem(const std::shared_ptr<NSObject>& item);
  // The shown list becomes the first kPageSize of the statuses, each marked.
  void takeFirstPage(const StatusArray& list);
  void takeCursors();
  void showNewImage(CGFloat y);
  void playNewItemsSound();
  void platformTimelineReply(const Value& reply, int tab);
  // Hears an account bound and a favourite removed on the bus, and clears the app's badge.
  void observeAccountAndClearBadge();
  // The favourites list without the status: its row, its place in the kept first page, the
  // dispatcher's favourite list made again from the rows left, the refresh cursor.
  void dropFavourite(int64_t statusId);
  // The flags every bar refresh sets before it loads.
  void prepareRefresh();
  // An empty list says so across the upper middle of the table (tag 297): that nothing came, that
  // the load failed, or that no channel is subscribed.  It shows once the list's last request has
  // been answered (or none is out, or the network is down) and neither items nor a guide picture
  // show, and goes when items come or a guide shows.
  void updateEmptyMessage();
  std::shared_ptr<UIView> homeView() const;
  // Forgets the platform timeline's paging marks, cancels its requests, scrolls to the top.
  void cancelEngine();
  void selectTimelineTab(int tab);
  void stopRowRequests();
  // The lists that take an advert from their replies.
  bool listTakesAdverts() const;
  // Puts the reply's advert into the list's base cache file.
  void rewriteAdvertCache(const std::string& reply);
  // Moves the navigation controller's view to x (at once for no time).
  void slideHomeView(CGFloat x, double seconds, std::function<void()> completion);

 private:
  // The first page's steps by list kind (getChannelData).
  void firstPageOfTimelineTab();
  void firstPageOfFansWall(const std::string& channelId);
  void firstPageOfEvents(bool seminars, const std::string& channelId);
  void firstPageOfTopic();
  void firstPageOfChannel(ListKind kind, const std::string& channelId);
  // The view's build steps (initView).
  void dropBars();
  CGFloat fitTableToView();
  void keepRoomForBar();
  void placeTableUnderTopBar();
  void addTabStrip(ListKind kind, long chosenTab, bool settingButton, CGFloat screen);
  void addBottomBar(ListKind kind, CGFloat screen);
  void addTitle(ListKind kind);

  ChannelPtr currentChannel_;
  ChannelItemPtr channelItem_;
  std::shared_ptr<NSTimer> updateTimer_;
  bool isFirstRefresh_ = false;
  bool needShowRet_ = false;
  std::shared_ptr<UIViewController> channelView_;
  std::shared_ptr<UINaviComView> naviBarView_;
  Value selfItem_;
  NSAdInfoPtr adInfo_;
  // Whether the picture of the advert address `first` was on disk when last looked up.  The
  // rest of the advert row rule is read afresh on every ask; only the disk is remembered, and
  // forgotten on a new advert and on every reload of the table (the advert picture's download
  // tells the screen nothing: a landed picture shows from the next reload, as a reply or refresh
  // makes one).
  mutable std::optional<std::pair<std::string, bool>> adPictureOnDisk_;
  NSAdInfoPtr lastAdInfo_;
  std::shared_ptr<UINaviTabView> naviTapView_;
  std::shared_ptr<UIImageView> newImage_;
  std::shared_ptr<UIView> goodCommentView_;
  std::shared_ptr<UIView> emptyView_;
  // The like whose panel waits for its delay and for the server's yes; the panel opens when
  // both are there, and never once the like failed.
  struct PendingGoodPanel {
    int64_t statusId = 0;
    bool delayOver = false;
    bool taken = false;
  };
  std::optional<PendingGoodPanel> pendingGoodPanel_;
  void goodPanelDelayOver(int64_t statusId);
  void goodPanelAnswered(int64_t statusId, bool taken);
  std::shared_ptr<UIImageView> navigationView_;
  std::shared_ptr<UIButton> myStatusButton_;
  std::shared_ptr<UIButton> atMeButton_;
  std::shared_ptr<UIButton> myCommentButton_;
  bool isRefreshBar_ = false;
  int currentSelectType_ = 0;
  std::shared_ptr<UIButton> friendsStatusButton_;
  std::string keyWord_;
  CGPoint panPoint_{0, 0};
  std::shared_ptr<UIZMTextView> inputView_;
  std::shared_ptr<UITextViewDelegate> inputDelegate_;
  bool bGoodRepost_ = false;
  std::shared_ptr<UILabel> countLabel_;
  CGPoint touchBeganPoint_{0, 0};
  bool homeViewIsOutOfStage_ = false;

  int pageNo_ = 1;
  bool isEnd_ = false;
  int64_t lastStateId_ = 0;
  int64_t lastCreateAt_ = 0;
  int newStatusCount_ = 0;
  int64_t next_cursor_ = 0;
  int64_t previous_cursor_ = 0;
  int64_t temp_cursor_ = 0;
  // Held around the row-height computation.
  std::recursive_mutex heightLock_;
  // The number of the last request sent, and of the last whose reply was handled.
  int requestSerial_ = 0;
  int answeredSerial_ = 0;
  // The last list reply was the server's refusal or the engine's failure text.
  bool lastReplyFailed_ = false;
  bool emptyCheckDue_ = false;
};
