// The channel screen's bars and what they lead to: the refresh buttons, the slides to the side
// panels, the floating bar's buttons and the tabs, the timeline and favourite tabs, the topic's
// title actions, the channel chooser, the guide pictures, the memory warning and closing.
#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSTimer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIWindow.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/NSTopic.h"
#include "model/OriginalArticle.h"
#include "model/Status.h"
#include "model/User.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "net/http/HXHTTPRequest.h"
#include "screens/reading/ChannelScreenShared.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/UIContentView.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/NSStatusShow.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/web/UIComWebViewCtrl.h"
#include "ui/widgets/UIPopView.h"

using namespace channel_screen;

// ---- bar refresh

namespace {
// Starts the spin of the refresh button (the sender, else the bar's tag-3 view); offline it
// says so, stops the spin and answers NO.
bool beginBarRefresh(const Value& sender, const std::shared_ptr<UINaviComView>& bar) {
  std::shared_ptr<UIView> button = sender.object<UIView>();
  // A nil sender falls back to the bar's tag-3 view, the same button that naviBarAction sends to
  // refresh under tag 3.
  if (!button && bar) button = std::static_pointer_cast<UIView>(bar)->viewWithTag(3);
  if (button) NSStatusShow::engine()->setViewRotAnimation(button);
  // When online the spin is left running for the request that follows; the caller stops it once
  // the page is in.
  if (online()) return true;
  PHProgressHUD::showPrompt(NSLocalizedString("NetworkError"));
  postNotification(kMainTimerAnimal);
  return false;
}
}  // namespace

// Zeroes newStatusCount_, which showCurRefresh would otherwise report in place of its own count,
// and drops the new-items picture so that a stale mark does not stay over the list.
void ChannelViewController::prepareRefresh() {
  setIsInRefresh(true);
  newStatusCount_ = 0;
  postNotification(kStartTimerAnimal);
  if (newImage_) newImage_->removeFromSuperview();
  newImage_.reset();
}

// Runs the bar check first, so offline nothing is cleared and the shown list stays. Every other
// kind goes through prepareRefresh and then getChannelData with isInRefresh set, which skips the
// cache files and asks the server.
void ChannelViewController::refresh(const Value& sender) {
  if (!beginBarRefresh(sender, naviBarView_)) return;
  ListKind kind = listKind();
  // The fans' wall takes its more-row down (removeMoreView(false)) before reloading; loadMoreData
  // puts it up again with removeMoreView(true) when it reaches page 2.
  if (kind == ListKind::FansStatusWall) removeMoreView(false);
  prepareRefresh();
  if (kind == ListKind::VEZIExpo) {
    // Nothing is asked for this list, so the mark stops at once instead of spinning on.
    stopSpinner();
    return;
  }
  // recordFirstItem is skipped for an empty list and for the topic timeline, which reloads its
  // first page whole.
  if (statusCount() > 0 && kind != ListKind::TopicTimeline) recordFirstItem();
  getChannelData();
  // Cleared after getChannelData, which always sets it true. A bar refresh therefore counts as a
  // repeat load, and showCurRefresh may then report that nothing is new.
  isFirstRefresh_ = false;
}

// Topic-timeline variant, used by naviTabSelect's tab 6. It does no list-kind checks and calls no
// recordFirstItem.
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
  // True for the plain favourites list, and for the combined favourites/read-later list only while
  // its favourites tab is chosen.
  ListKind kind = listKind();
  return kind == ListKind::MyFavorite ||
         (kind == ListKind::MyFavAndReadLater && currentSelectType_ == kTabFavorites);
}

// Mirror of isInFavorite for the read-later tab. On the combined list, at most one of the two is
// true at a time.
bool ChannelViewController::isInReadLater() const {
  ListKind kind = listKind();
  return kind == ListKind::ReadLater ||
         (kind == ListKind::MyFavAndReadLater && currentSelectType_ == kTabReadLater);
}

// True only on the subscription list when the channel built for type 5 has no channel id yet.
bool ChannelViewController::isWoDeDingYueNoChannel() const {
  return listKind() == ListKind::MySubscription &&
         Channel::initWithChannelType(5, ListKind::MySubscription)->channelId().empty();
}

namespace {

// Side slide in points. Part of the home view stays on screen and the window's touch catcher
// covers it.
constexpr CGFloat kSideOffset = 225;
// Farther than the side slide, used by pushViewOutLeft and pushViewOutRight before popViewIn
// brings the view back.
constexpr CGFloat kPushOutOffset = 320;
// Durations in seconds for UIView animations. kRestoreSeconds also times naviGoOut's delayed
// leave, so the leave comes once the slide back is done.
constexpr double kSlideSeconds = 0.2;
constexpr double kRestoreSeconds = 0.3;
// Longer than kSlideSeconds, so reloadChannelView's push-out has finished before popViewIn starts.
constexpr double kPopInDelay = 0.5;

}  // namespace

// The navigation controller's view, so the whole stack slides together. It is null when the screen
// is not in a navigation controller, and every slide then does nothing.
std::shared_ptr<UIView> ChannelViewController::homeView() const {
  auto navigation = navigationController();
  return navigation ? navigation->view() : nullptr;
}

// Only origin.x changes. With seconds of zero or less the frame is set and the completion runs at
// once, before this returns.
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
  // The completion is moved into the finish block, and the finished flag is ignored, so it runs
  // the same either way.
  UIView::animateWithDuration(
      seconds, [home, frame] { home->setFrame(frame); },
      [completion = std::move(completion)](bool) {
        if (completion) completion();
      });
}

namespace {
// Loops because viewWithTag returns one view per call: every catcher in the key window goes, not
// just the first.
void removeTouchCatcher() {
  auto window = UIApplication::sharedApplication()->keyWindow();
  if (!window) return;
  while (auto catcher = window->viewWithTag(ChannelViewController::kTouchCatcherTag))
    catcher->removeFromSuperview();
}
}  // namespace

// Holds the screen weakly, so a pending slide does not keep a closed screen alive. The completion
// then does nothing if the screen, window or home view is gone.
void ChannelViewController::animateHomeViewToSide(CGRect frame) {
  auto self = weakSelf<ChannelViewController>();
  slideHomeView(frame.origin.x, kSlideSeconds, [self] {
    auto screen = self.lock();
    auto window = UIApplication::sharedApplication()->keyWindow();
    auto home = screen ? screen->homeView() : nullptr;
    if (!screen || !window || !home) return;
    // A tap anywhere on the slid view brings it back.
    removeTouchCatcher();
    // The catcher takes the home view's frame after the slide and sits in the window, above the
    // moved view. A touch-down on it calls restoreViewLocation.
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

// The out-of-stage flag is set before the slide starts, so it is already true while the animation
// runs. With no home view nothing changes.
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

// The flag clears at once, but the catcher only goes when the slide back completes, so taps keep
// landing on it during the animation.
void ChannelViewController::restoreViewLocation() {
  homeViewIsOutOfStage_ = false;
  slideHomeView(0, kRestoreSeconds, [] { removeTouchCatcher(); });
}

// Sets the frame synchronously through slideHomeView's zero-second path, then clears the flag.
void ChannelViewController::restoreViewLocationWithNoAnimation() {
  slideHomeView(0, 0, {});
  homeViewIsOutOfStage_ = false;
}

// The catcher is removed after the push, since the view is no longer reachable under it.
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

// Slides back first and leaves after kRestoreSeconds. The static_cast picks the cancelButtonPushed
// overload that takes a Value, because a parameterless one is also called in this file.
void ChannelViewController::naviGoOut() {
  restoreViewLocation();
  homeViewIsOutOfStage_ = false;
  performSelectorAfterDelay(selector(weakSelf<ChannelViewController>(),
                                     static_cast<void (ChannelViewController::*)(const Value&)>(
                                         &ChannelViewController::cancelButtonPushed),
                                     "cancelButtonPushed:"),
                            Value(), kRestoreSeconds);
}

// Pushes out on the side the view is already on. Example: after moveToLeftSide x is -225, so it
// goes to -320, and after kPopInDelay popViewIn brings it to 0. At x = 0 it goes right.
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

// The sender's tag chooses the action. A missing sender reads as tag 0 and falls to the default
// case, which ends the detail animation.
void ChannelViewController::naviBarAction(const Value& sender) {
  auto button = sender.object<UIView>();
  long tag = button ? button->tag() : 0;
  auto self = selfPtr();
  // Evaluated only when used. Gives null on an empty list or when the first item is not a Status.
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
      // The login check runs with the bar's write event, and the composer opens only when it
      // passes.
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
      // Opens the company profile for the first item's author. With an empty list the user passed
      // is null.
      openScreen(self, OpenCompanyProfile{.user = status ? status->user : nullptr});
      break;
    }
    case 13: {
      auto status = firstStatus();
      if (!status || !NSWeiBoNet::isLogined(kBarTalkEvent)) break;
      // Pre-fills the composer with "@" and the first author's screen name followed by a space.
      // Without a user, the name is empty.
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

// Indices 5 and 11 leave the screen, 6 refreshes, and 7 pushes the channel chooser. All other
// indices change the channel's sub-type and reload.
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
      // The tab-6 view of the tap bar spins and is passed as the sender, so beginBarRefresh spins
      // the same view rather than the nav bar's tag-3 button.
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
  // Indices 1 to 4 map to sub-types 1,3,2,4, or 1,2,3,4 on the business-management list. Example:
  // index 2 gives 3 normally and 2 there. Choosing the current sub-type does nothing. Any other
  // index becomes the sub-type as is and always reloads.
  if (index >= 1 && index <= 4) {
    bool swapped = listKind() == ListKind::BusinessManagement;
    const int types[] = {1, swapped ? 2 : 3, swapped ? 3 : 2, 4};
    subType = types[index - 1];
    if (channel->subType() == subType) return;
  }
  // The list and table are emptied and in-flight net requests cancelled before the sub-type
  // changes, so rows or replies of the old sub-type do not show under the new one.
  channel->setChannelStatuses(makeArray());
  if (auto table = dataTableView()) table->reloadData();
  PHProgressHUD::hideBar(view(), false);
  NSWeiBoNet::getNetEngine()->cancel();
  channel->setSubType(subType);
  if (UIBkImageView::getCurSelect(9)) NSStatusShow::engine()->pindaoSound();
  adInfo_.reset();
  lastAdInfo_.reset();
  isRefreshBar_ = false;
  // Cursors are zeroed and the refresh flag cleared, so getChannelData reads the new sub-type's
  // cache file and asks for its first page from the start.
  previous_cursor_ = next_cursor_ = temp_cursor_ = 0;
  setIsInRefresh(false);
  newStatusCount_ = 0;
  getChannelData();
  firstSubscriptionUpdate();
}

// Zeroing lastCreateAt_ and lastStateId_ makes showCurRefresh count nothing after the switch. The
// table also scrolls to the top without animation.
void ChannelViewController::cancelEngine() {
  lastCreateAt_ = lastStateId_ = 0;
  NSWeiBoNet::getNetEngine()->cancelEngine();
  if (auto table = dataTableView()) table->setContentOffset(CGPointMake(0, 0), false);
}

void ChannelViewController::selectTimelineTab(int tab) {
  cancelEngine();
  // cancelEngine runs even when the tab is unchanged, so tapping the current tab still scrolls to
  // the top and cancels requests.
  if (currentSelectType_ == tab) return;
  currentSelectType_ = tab;
  if (currentChannel_) currentChannel_->setChannelStatuses(makeArray());
  if (auto table = dataTableView()) table->reloadData();
  bool day = UIBkImageView::getCurThemeSelect() == 1;
  if (navigationView_) navigationView_->setImage(imageFileNamed(day ? "topBar" : "topBar_theme1"));
  struct Tab {
    int number;
    // A reference to the member button, so the table of tabs copies no pointers. A tab whose
    // button is null is skipped.
    const std::shared_ptr<UIButton>& button;
    const char* name;
  } tabs[] = {{kTabFriends, friendsStatusButton_, "friendsStatus"},
              {kTabAtMe, atMeButton_, "atMe"},
              {kTabComments, myCommentButton_, "myComment"},
              {kTabMine, myStatusButton_, "myStatus"}};
  for (const auto& t : tabs) {
    if (!t.button) continue;
    // Example: choosing the at-me tab with theme 2 gives "atMeSelect" for it and
    // "friendsStatusNormal_theme1" for the friends tab. With theme 1 the unselected names carry no
    // suffix.
    std::string image = std::string(t.name) + (t.number == tab ? "Select" : "Normal");
    if (t.number != tab && !day) image += "_theme1";
    t.button->setImage(imageFileNamed(image), UIControlStateNormal);
  }
  setIsInRefresh(false);
  // getChannelData reads the tab's cache file first. If that showed nothing it has already started
  // a request and set isInRefresh, and the badge check below then stands down.
  getChannelData();
  // A tab that shows an unread badge loads its first page from the platform.
  if (tab != kTabAtMe && tab != kTabComments) return;
  const auto& button = tab == kTabAtMe ? atMeButton_ : myCommentButton_;
  long badge = tab == kTabAtMe ? kAtMeBadgeTag : kCommentBadgeTag;
  // A request goes out only when nothing is loading and the tab's button still carries its badge
  // view.
  if (isInRefresh() || !button || !button->viewWithTag(badge)) return;
  setIsInRefresh(true);
  if (tab == kTabAtMe)
    getAtMe(1);
  else
    getCommentsToMe(1);
  // Set after the request call, so the next-page counter starts from page 1 for this tab.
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
  // The button's tag is the tab number. A null sender or the tab already shown is ignored, after
  // cancelEngine has already scrolled to the top.
  if (!button || button->tag() == currentSelectType_) return;
  if (currentChannel_) currentChannel_->setChannelStatuses(makeArray());
  if (auto table = dataTableView()) table->reloadData();
  // Looked up by the old currentSelectType_ before it changes, so it finds the tab being left.
  auto other =
      navigationView_
          ? std::dynamic_pointer_cast<UIButton>(navigationView_->viewWithTag(currentSelectType_))
          : nullptr;
  auto globe = NSGlobe::getEngine();
  // Only the move from favourites to read-later resets the cursors and page number. Every other
  // case takes the favourites branch.
  if (currentSelectType_ == kTabFavorites && button->tag() == kTabReadLater) {
    currentSelectType_ = kTabReadLater;
    previous_cursor_ = next_cursor_ = temp_cursor_ = 0;
    pageNo_ = 1;
    // The chosen tab gets its selected image for normal and its unselected one for highlighted,
    // and the other tab the reverse.
    button->setImage(imageFileNamed("myReadSel"), UIControlStateNormal);
    button->setImage(imageFileNamed("myReadUsel"), UIControlStateHighlighted);
    if (other) {
      other->setImage(imageFileNamed("myFavUsel"), UIControlStateNormal);
      other->setImage(imageFileNamed("myFavSel"), UIControlStateHighlighted);
    }
    // The detail view and the favourite marks read the list kind of the shown tab: read-later's
    // own here, the favourites' (as the tab strip first set it) on the way back.  Swapped, the
    // favourites tab would keep open, and listed, an item the reader took out of it.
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
  // Cleared refresh flag, so getChannelData shows the new tab's cache (favourites only;
  // read-later's is not shown) before asking.
  setIsInRefresh(false);
  getChannelData();
}

void ChannelViewController::joinTopic() {
  // The login check runs with the join-topic event, and nothing opens without it.
  if (!NSWeiBoNet::isLogined(kJoinTopicEvent)) return;
  // The topic is taken from selfItem_. Without one the composer's default text is empty.
  auto topic = selfItem_.object<NSTopic>();
  // The topic composer puts the topic in front of what is typed when it sends.
  openScreen(selfPtr(), OpenStatusComposer{.type = 3,
                                           .title = "参与话题",
                                           .defaultText = topic ? topic->name : std::string()});
}

void ChannelViewController::showTopicDetail() {
  auto topic = selfItem_.object<NSTopic>();
  // Nothing is shown when selfItem_ is not a topic or its intro is empty. Otherwise the intro pops
  // up over the screen's view.
  if (!topic || topic->c_intro.empty()) return;
  view()->addSubview(UIPopView::initPopWithText(topic->c_intro));
}

void ChannelViewController::openVEZIUrl(const std::string& address) {
  auto web = std::make_shared<UIComWebViewCtrl>();
  // The web screen is pushed only when there is a navigation controller. Otherwise the screen is
  // built and dropped.
  web->initWithNavigatorString(address);
  if (auto navigation = navigationController()) navigation->pushViewController(web, true);
}

namespace {
// The page that led the reader here (a search and its query id) is named in every item and
// advert request while the reader stays; once the screen is left it leads nowhere any more.
void forgetSearchSource() {
  auto globe = NSGlobe::getEngine();
  globe->setSourceInfo("");
  globe->setSourceIds("");
}
}  // namespace

// Forgets the search source and stops the visible rows' requests and the screen's own request,
// then cancels the content server's pending one.
void ChannelViewController::cancelRequest() {
  forgetSearchSource();
  stopRowRequests();
  stopRequest();
  ClientRequest::engine()->cancel();
}

void ChannelViewController::stopRowRequests() {
  auto table = dataTableView();
  if (!table) return;
  // Only visible cells are reached, through the UIHomeViewCell subviews of their content views.
  for (const auto& cell : table->visibleCells())
    for (const auto& sub : cell->contentView()->subviews())
      if (auto item = std::dynamic_pointer_cast<UIHomeViewCell>(sub)) item->stopAllRequest();
}

// Puts the list back to the state of a first load: first-refresh flag on, cursors and first-item
// marks zeroed, adverts dropped and the table emptied.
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
  // Called synchronously below, so capturing by reference is enough. Both branches observe
  // kFeedChannelsChange, with different handlers.
  auto observe = [&](void (ChannelViewController::*handler)(const Value&), const char* name) {
    addObserverWithSelector(self, selector(self, handler, name), kFeedChannelsChange);
  };
  if (push) {
    // The full-screen chooser is pushed. Its change notification goes to feedChannelChange, which
    // leaves the pushed screen where it is.
    auto list = ChannelListViewController::initWithNibName("ChannelListViewController");
    list->setChannelItemsArray(
        ChannelItem::canSubscribeChannelItems().value_or(ChannelItemArray{}));
    if (auto navigation = navigationController()) navigation->pushViewController(list, true);
    observe(&ChannelViewController::feedChannelChange, "feedChannelChange:");
    return;
  }
  // Only one inline chooser at a time. channelView_ stays set until popViewCtrl removes it.
  if (channelView_) return;
  auto list = ChannelListViewController::initWithNibName("ChannelListViewController");
  list->setChannelItemsArray(ChannelItem::canSubscribeChannelItems().value_or(ChannelItemArray{}));
  list->setViewDelegate(self);
  // The inline chooser reports to this screen as its delegate, and feedChannelChangeView takes it
  // down after a change.
  channelView_ = list;
  view()->addSubview(list->view());
  observe(&ChannelViewController::feedChannelChangeView, "feedChannelChangeView:");
}

void ChannelViewController::feedChannelChange(const Value&) {
  // The observer is dropped first, so each opening of the chooser yields at most one reload.
  // openChannelList adds it again next time.
  NSNotificationCenter::defaultCenter()->removeObserver(weakSelf<NSObject>(), kFeedChannelsChange);
  if (!currentChannel_) return;
  // Setting the sub-type joins the channel codes of the new subscription into the feed's id.
  currentChannel_->setSubType(currentChannel_->subType() == 0 ? 1 : currentChannel_->subType());
  loadFeedAfterSubscription(kSubscriptionWaitSteps);
  firstSubscriptionUpdate();
}

// Waits up to stepsLeft steps of kSubscriptionWaitStep while the content server's request is
// pending. Then it asks the feed's first page from cursor 0, whether or not the request finished.
void ChannelViewController::loadFeedAfterSubscription(int stepsLeft) {
  // The subscription has just gone out on the content server's single request, which the next
  // request would cancel: the feed is asked for once the subscription is answered.
  auto pending = ClientRequest::engine()->request();
  if (stepsLeft > 0 && pending && !pending->isFinished() && !pending->isCancelled()) {
    // Weak, so the wait stops quietly if the screen is gone. Each retry counts one step down, and
    // at zero the feed is asked at once.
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
  // The reload goes out first, then the inline chooser comes down.
  feedChannelChange(notification);
  popViewCtrl(false);
}

void ChannelViewController::popViewCtrl(bool leave) {
  if (leave) {
    // Leaving the screen takes the parameterless cancelButtonPushed.
    cancelButtonPushed();
    return;
  }
  // Removes the inline chooser's view and lets it go, so openChannelList can build a new one.
  if (channelView_) channelView_->view()->removeFromSuperview();
  channelView_.reset();
}

std::string ChannelViewController::getChannelId() {
  // Empty when no channel is set.
  return currentChannel_ ? currentChannel_->channelId() : std::string();
}

std::shared_ptr<UIImage> ChannelViewController::getCurNaviTitle() const {
  if (!currentChannel_) return nullptr;
  int type = currentChannel_->channelType();
  // A downloaded navigation image for the channel type wins. Otherwise the bundled image that
  // Channel::getCurNaviTitle names for that type is used.
  if (auto downloaded =
          UIImage::imageWithContentsOfFile(UIFilePath::getNewChannelImageNavigation(type)))
    return downloaded;
  return imageFileNamed(Channel::getCurNaviTitle(type));
}

std::string ChannelViewController::getThirdPartyChannelTitle() const {
  int type = currentChannel_ ? currentChannel_->channelType() : 0;
  // Example: type 7 gives libraryPath + "/NewChannelImages/7/navigation.png". Without a channel,
  // type 0 is used.
  return UIFilePath::libraryPath() + "/NewChannelImages/" + std::to_string(type) +
         "/navigation.png";
}

void ChannelViewController::addGuideView(const std::string& name) {
  auto table = dataTableView();
  if (!table) return;
  // Any earlier guide and the empty-list message are removed, so only the new guide shows.
  if (auto old = table->viewWithTag(kGuideTag)) old->removeFromSuperview();
  if (auto message = table->viewWithTag(kEmptyMessageTag)) message->removeFromSuperview();
  // A 278x358 picture at x 21, centred vertically. Example: on a 480-point-high screen y is (480 −
  // 358) / 2 = 61.
  auto guide = std::make_shared<UIImageView>(
      CGRectMake(21, (UIScreen::mainScreen()->bounds().size.height - 358) / 2, 278, 358));
  guide->setImage(
      UIImage::imageWithContentsOfFile(NSBundle::mainBundle()->pathForResource(name, "png")));
  guide->setTag(kGuideTag);
  table->addSubview(guide);
}

// Looks in both the table and the screen's view, since a guide may sit in either.
void ChannelViewController::removeGuideView() {
  if (auto table = dataTableView())
    if (auto guide = table->viewWithTag(kGuideTag)) guide->removeFromSuperview();
  if (auto guide = view()->viewWithTag(kGuideTag)) guide->removeFromSuperview();
}

// Stops the open detail's request and the spinner, posts a cancel message on kGlobeRequest, clears
// the content server's string action and cancels the net engine.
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
  // initView rebuilds the bars and the title, and the separator style below gives the rows their
  // look again.
  initView();
  auto table = dataTableView();
  if (!table) return;
  table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
  // The inline channel chooser stays over the list.
  if (channelView_) view()->addSubview(channelView_->view());
  // Without an open detail there is nothing more to restore.
  if (!isInDetail()) return;

  // The open detail went with the old views: it opens again on its row, with its article.
  auto old = contentView();
  forgetOpenDetail();
  OriginalArticlePtr article;
  if (old) {
    if (const auto& url = old->originalURL()) {
      // A stored article for the URL is reused. Otherwise one is built from the saved local HTML
      // page, when there is one, and tied to the status id of the cell's item.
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
  // Scrolls the pressed row to the middle and selects it, which builds a new detail. The saved
  // article is then handed to that detail. Without a pressed row the detail stays closed.
  table->scrollToRowAtIndexPath(*path, UITableViewScrollPosition::Middle, false);
  tableViewDidSelectRowAtIndexPath(table, *path);
  if (auto detail = contentView()) {
    detail->setArticle(article);
    detail->reloadContentCell();
  }
}

void ChannelViewController::cancelButtonPushed(const Value& sender) {
  forgetSearchSource();
  // Invalidated before release, so the timer cannot fire into a screen that is leaving.
  if (updateTimer_) updateTimer_->invalidate();
  updateTimer_.reset();
  stopRowRequests();
  stopSpinner();
  // The application delegate lets go of the screen it steers (a topic's timeline never took
  // its place): kept there, the screen and all it shows would outlive the leaving.
  if (listKind() != ListKind::TopicTimeline) {
    auto app = UIApplication::sharedApplication();
    auto delegate = app ? std::dynamic_pointer_cast<NSObject>(app->delegate()) : nullptr;
    if (delegate && delegate->respondsToSelector("setChannelViewController:"))
      delegate->performSelector("setChannelViewController:", {Value()});
  }
  // The pan that leaves the screen goes on over its view: the rest of it must not uncover the
  // settings panel over the screen the reader went back to.
  if (isViewLoaded()) {
    auto root = view();
    // Iterates over a copy, because removing a recognizer changes the view's own list.
    for (const auto& recognizer :
         std::vector<std::shared_ptr<UIGestureRecognizer>>(root->gestureRecognizers()))
      root->removeGestureRecognizer(recognizer);
  }
  stopRequest();
  // The base leave runs last, after timers, row requests, the spinner and the screen's request are
  // all stopped.
  UIViewCtrl::cancelButtonPushed(sender);
}
