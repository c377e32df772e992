/*
 * The home screen's controller. It lays out a background picture, a two-column paged launcher of
 * channel tiles built from the stored channel items, a menu bar and an activity indicator.
 * Notifications rebuild the tiles or set and clear their new-items marks. The launcher's delegate
 * callbacks set needToSave_, which decides whether ending an edit writes the pages back. A shake
 * cycles the background picture while the screen is visible, and channels open through the screen
 * openers, with each opened screen passed to an optional recorder.
 */
#include "screens/home/varimostaViewController.h"

#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "ui/framework/NSStatusShow.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/ScreenOpeners.h"
#include "uilib/views/CustomerLauncherItem.h"

namespace {

// Shake settings and sound setting numbers of the settings store.
constexpr int kShakeSetting = 8;
constexpr int kSoundSetting = 9;
// The composer's event when it asks for a bound platform account.
constexpr int kComposerBindEvent = 130;
// Message types that arrive with kNewChannelsAdded: one from the channel editor, whose data starts
// with a page index, and one from the catalogue.
constexpr int kNewChannelsFromEditor = 84;
constexpr int kNewChannelsFromCatalogue = 125;
// The kSeminarHasRequest message type that updateOnlineTime acts on, sent when a channel is
// opened.
constexpr int kChannelOpened = 85;

// Start-up's, for one start of the process's state.
varimostaViewController::ChannelScreenRecorder& channelScreenRecorder() {
  // One recorder is kept per process-state slot, shared by every home controller.
  static ProcessState::Slot<varimostaViewController::ChannelScreenRecorder> recorder;
  return *recorder;
}

std::shared_ptr<UIImage> backgroundPicture() {
  std::string name = UIBkImageView::mainBackgroundImage();
  // Bundle picture names resolve through imageFileNamed; when that fails, the name is treated as a
  // file path.
  auto image = imageFileNamed(name);
  // The reader's own picture is a full path.
  if (!image) image = UIImage::imageWithContentsOfFile(name);
  return image;
}

ChannelItemPtr channelOf(const ULLauncherItemPtr& tile) {
  // Tiles that are not CustomerLauncherItem objects have no channel.
  auto carrier = std::dynamic_pointer_cast<CustomerLauncherItem>(tile);
  return carrier ? carrier->channelItem() : nullptr;
}

}  // namespace

void varimostaViewController::setChannelScreenRecorder(ChannelScreenRecorder recorder) {
  channelScreenRecorder() = std::move(recorder);
}

std::shared_ptr<varimostaViewController> varimostaViewController::initWithNibName(
    const std::string& nibName) {
  auto home = std::make_shared<varimostaViewController>();
  home->setNibName(nibName);
  // Account observers are registered at creation, so login and bind messages arrive before the
  // view loads.
  home->observeAccountNotifications();
  return home;
}

void varimostaViewController::observeAccountNotifications() {
  // The guard makes the registration happen once, however often this is called.
  if (observingAccount_) return;
  observingAccount_ = true;
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
  auto weak = weakSelf<varimostaViewController>();
  addObserverWithSelector(
      weak, selector(weak, &varimostaViewController::weiboDidLogin, "weiboDidLogin:"), kWeiboLogin);
  addObserverWithSelector(weak,
                          selector(weak, &varimostaViewController::bindAccountOk, "bindAccountOk:"),
                          kBindAccountOk);
}

varimostaViewController::~varimostaViewController() {
  removeObserver(weak_from_this());
  // The launcher and the menu bar may outlive the controller, so their delegates are cleared.
  if (launcherView_) launcherView_->setDelegate({});
  if (menuBar_) menuBar_->setBarDelegate({});
}

// ---- the view
// ------------------------------------------------------------------------------------

void varimostaViewController::viewDidLoad() {
  ULViewController::viewDidLoad();
  auto weak = weakSelf<varimostaViewController>();
  // The accelerometer helper reports to this controller, which is what drives shake.
  AccelerometerHelper::sharedInstance()->setDelegate(
      std::static_pointer_cast<varimostaViewController>(selfPtr()));
  setTitle("主页");
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);

  CGFloat height = UIScreen::mainScreen()->bounds().size.height;
  auto root = view();
  if (!bgImageView_) {
    bgImageView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, height));
    // The bundle's pictures are 320 x 480: on a taller screen, as with the reader's own photo,
    // the picture keeps its proportions and loses a little at the sides instead of stretching.
    bgImageView_->setContentMode(UIViewContentMode::ScaleAspectFill);
    bgImageView_->setClipsToBounds(true);
    bgImageView_->setImage(backgroundPicture());
    root->addSubview(bgImageView_);
  }
  if (!launcherView_) {
    // A tall screen places the launcher at y 25, and other screens at y 5. The launcher's height
    // is the screen height minus 20 minus y: 523 on a 568-point screen, 455 on a 480-point one.
    CGFloat y = NSGlobe::getEngine()->isIphone5() ? 25 : 5;
    launcherView_ = std::make_shared<ULLauncherView>(CGRectMake(0, y, 320, height - 20 - y));
    launcherView_->setDelegate(weak);
    launcherView_->setColumnCount(2);
    root->addSubview(launcherView_);
    // Scrolling stays off until enableScroll runs after kScrollOffSeconds.
    refresh();
    launcherView_->scrollEnabled(false);
    performSelectorAfterDelay(
        selector(weak, &varimostaViewController::enableScroll, "enableScroll"), {},
        kScrollOffSeconds);
  }
  if (!menuBar_) {
    menuBar_ = UIMenuBar::initWithPoint(CGPointMake(262, 12));
    root->addSubview(menuBar_);
    menuBar_->setBarDelegate(weak);
  }
  if (!indicatorView_) {
    indicatorView_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    indicatorView_->setCenter(CGPointMake(160, 240));
    root->addSubview(indicatorView_);
  }
  // Each observer is removed before it is added again, so a viewDidLoad after viewDidUnload does
  // not register it twice.
  auto observe = [&weak](std::string_view name, Selector action) {
    removeObserverWithName(weak, name);
    addObserverWithSelector(weak, std::move(action), name);
  };
  observe(kNewChannelsAdded,
          selector(weak, &varimostaViewController::refreshLaunchView, "refreshLaunchView:"));
  observe(kSeminarHasUpdated,
          selector(weak, &varimostaViewController::seminarUpdated, "seminarUpdated:"));
  observe(kSeminarHasRequest,
          selector(weak, &varimostaViewController::updateOnlineTime, "updateOnlineTime:"));
}

void varimostaViewController::viewWillAppear(bool animated) {
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
  ULViewController::viewWillAppear(animated);
  // isStartShake_ doubles as a block on shaking: false while the screen is visible, true once it
  // starts to disappear.
  isStartShake_ = false;
}

void varimostaViewController::viewWillDisappear(bool animated) {
  ULViewController::viewWillDisappear(animated);
  isStartShake_ = true;
}

void varimostaViewController::viewDidUnload() {
  ULViewController::viewDidUnload();
  // The views are released here so the null checks in viewDidLoad rebuild them on the next load.
  if (launcherView_) {
    launcherView_->removeFromSuperview();
    launcherView_->setDelegate({});
    launcherView_.reset();
  }
  for (std::shared_ptr<UIView> v :
       {std::shared_ptr<UIView>(bgImageView_), std::shared_ptr<UIView>(menuBar_),
        std::shared_ptr<UIView>(indicatorView_)})
    if (v) v->removeFromSuperview();
  bgImageView_.reset();
  if (menuBar_) menuBar_->setBarDelegate({});
  menuBar_.reset();
  indicatorView_.reset();
}

// ---- the tiles
// -----------------------------------------------------------------------------------

void varimostaViewController::refresh() {
  initLaucherViewPages(launcherView_);
}

void varimostaViewController::initLaucherViewPages(
    const std::shared_ptr<ULLauncherView>& launcher) {
  auto stored = ChannelItem::userChannelItems();
  // With no stored pages, the current tiles and channelItemsArray_ are left untouched.
  if (!stored || stored->empty()) return;
  channelItemsArray_.clear();
  ULLauncherPages pages;
  for (const auto& page : *stored) {
    std::vector<ULLauncherItemPtr> tiles;
    for (const auto& channel : page) {
      // Null channels are skipped, so a page may end up with fewer tiles than stored entries.
      if (!channel) continue;
      channelItemsArray_.push_back(channel);
      tiles.push_back(CustomerLauncherItem::initWithChannelItem(channel, false));
    }
    pages.push_back(std::move(tiles));
  }
  if (launcher) launcher->setPages(pages);
}

void varimostaViewController::markTile(const ULLauncherItemPtr& tile, bool shown) {
  if (auto channel = channelOf(tile)) channel->isShowNews = shown;
  // recreateButtons makes the launcher draw the changed mark.
  if (launcherView_) launcherView_->recreateButtons();
}

void varimostaViewController::refreshLaunchView(const Value& notification) {
  // The tiles are rebuilt first, so the marks below are set on the new tile objects.
  refresh();
  postNotification(kChannelsUpdate);
  auto msg = NSMsgSend::fromNotification(notification);
  if (!msg || !launcherView_) return;
  // Marks every tile of the listed channels, then rebuilds the buttons once.
  auto markAll = [this](const Value& ids) {
    auto list = ids.array();
    if (!list) return;
    bool marked = false;
    for (const Value& id : *list) {
      long type = id.intValue();
      for (const auto& page : launcherView_->pages())
        for (const auto& tile : page)
          if (auto channel = channelOf(tile); channel && channel->type == type) {
            channel->isShowNews = true;
            marked = true;
          }
    }
    if (marked) launcherView_->recreateButtons();
  };
  auto data = msg->data.array();
  if (msg->type == kNewChannelsFromEditor) {
    // The page defaults to 0. For example, data [2, ids] makes the menu bar show page 3, scrolls
    // to page 2 if it is not current, then marks the tiles whose channel types are in ids.
    long page = data && data->count() > 0 ? data->objectAtIndex(0).intValue() : 0;
    launcherViewUpdatePage(*launcherView_, page);
    if (page >= 0 && page != launcherView_->currentPageIndex())
      launcherView_->scrollToPage(page, true);
    if (data && data->count() > 1) markAll(data->objectAtIndex(1));
  } else if (msg->type == kNewChannelsFromCatalogue) {
    if (data && data->count() > 0) markAll(data->objectAtIndex(0));
  }
}

void varimostaViewController::seminarUpdated(const Value& notification) {
  auto note = notification.object<NSNotification>();
  Value object = note ? note->object() : Value();
  // A notification whose object is an empty string changes nothing.
  if (object.isString() && object.string().empty()) return;
  if (!launcherView_) return;
  // The break leaves only the inner loop: each page's first online-seminar tile is marked if it
  // was not already, and later pages are still checked.
  for (const auto& page : launcherView_->pages()) {
    for (const auto& tile : page) {
      auto channel = channelOf(tile);
      if (!channel || channel->templateId != ListKind::OnlineSeminar) continue;
      if (!channel->isShowNews) markTile(tile, true);
      break;
    }
  }
}

void varimostaViewController::updateOnlineTime(const Value& notification) {
  auto msg = NSMsgSend::fromNotification(notification);
  if (!msg || msg->type != kChannelOpened || !launcherView_) return;
  auto data = msg->data.array();
  // The opened channel's type is the second data entry; the first shown tile of that type loses
  // its mark, and the search stops there.
  if (!data || data->count() < 2) return;
  long type = data->objectAtIndex(1).intValue();
  for (const auto& page : launcherView_->pages()) {
    for (const auto& tile : page) {
      auto channel = channelOf(tile);
      if (channel && channel->isShowNews && channel->type == type) {
        markTile(tile, false);
        return;
      }
    }
  }
}

void varimostaViewController::enableScroll() {
  if (launcherView_) launcherView_->scrollEnabled(true);
}

// ---- menu, shake, background, guide
// --------------------------------------------------------------

void varimostaViewController::touchMenuItem(long item) {
  auto self = selfPtr();
  switch (item) {
    case 0:
      // Item 0 ends any launcher editing and clears the editing flag.
      if (launcherView_) launcherView_->endEditing();
      isEditing_ = false;
      break;
    case 3:
      openScreen(self, OpenSettings{});
      break;
    case 4:
      openScreen(self, OpenRecommendedAccounts{});
      break;
    case 5:
      openScreen(self, OpenHelp{});
      break;
    case 6:
      // Without a login for kComposerBindEvent nothing opens here; bindAccountOk calls this item
      // again once that bind succeeds.
      if (NSWeiBoNet::isLogined(kComposerBindEvent))
        openScreen(self, OpenStatusComposer{.type = 0});
      break;
    case 7:
      openScreen(self, OpenProfileForm{});
      break;
    case 8:
      openScreen(self, OpenStatusSearch{});
      break;
    default:
      break;
  }
}

void varimostaViewController::shake() {
  // Nothing happens when the shake setting is off, when a shake is in progress, or while the
  // screen is not visible.
  if (!UIBkImageView::getCurSelect(kShakeSetting) || isStartShake_) return;
  isStartShake_ = true;
  if (UIBkImageView::getCurSelect(kSoundSetting)) NSStatusShow::engine()->playSound();
  long current = NSUserDefaults::standardUserDefaults()->integerForKey(kMainBackgroundImageKey);
  // The picture number cycles from 1 to kBackgroundPictures: a stored value equal to
  // kBackgroundPictures wraps round to 1.
  int next = int(current % kBackgroundPictures) + 1;
  UIBkImageView::setMainBackgroundImage(next);
  UIBkImageView::setMainNavigationImage(next);
  changeOk();
  isStartShake_ = false;
}

void varimostaViewController::changeOk() {
  if (bgImageView_) bgImageView_->setImage(backgroundPicture());
}

void varimostaViewController::loadGuideView() {
  Value shown = NSConfig::readCacheValueWithKey(kLoadGuideHomeKey);
  // The guide opens once: a cached "1" or a network status of 0 skips it, and the key is written
  // before the screen opens.
  if ((shown.isString() && shown.string() == "1") || NSGlobe::getEngine()->curNetStatus() == 0)
    return;
  NSConfig::setCacheValue(Value("1"), kLoadGuideHomeKey);
  openScreen(selfPtr(), OpenQuestionnaire{});
}

// ---- opening channels
// ----------------------------------------------------------------------------

void varimostaViewController::openChannel(OpenChannel request) {
  auto screen = openScreen(selfPtr(), std::move(request));
  if (!screen) return;
  // The recorder sees only screens that actually opened.
  if (auto& record = channelScreenRecorder()) record(screen);
}

void varimostaViewController::openChannelViewControllerWithItem(const ChannelItemPtr& item) {
  // The subscription flag follows the channel's template.
  openChannel({.item = item, .subscription = item && item->templateId == ListKind::MySubscription});
}

void varimostaViewController::openChannelViewController(int channelType, ListKind actionType) {
  openChannel({.channelType = channelType,
               .actionType = actionType,
               .subscription = actionType == ListKind::MySubscription});
}

void varimostaViewController::openFeedChannel(const Value&) {
  auto weak = weakSelf<varimostaViewController>();
  // The lambda holds the controller weakly, so a controller that is gone by the delay's end opens
  // nothing.
  performAfterDelay(
      [weak] {
        if (auto self = weak.lock()) self->openFeedChannel();
      },
      kFeedChannelDelay);
  // The observer is removed at once, so the feed opens for the first change only.
  removeObserverWithName(weak, kFeedChannelsChange);
}

void varimostaViewController::openFeedChannel() {
  openChannelViewController(5, ListKind::MySubscription);
}

void varimostaViewController::overAnimating() {
  isStartShake_ = false;
}

// ---- the platform account
// ------------------------------------------------------------------------

void varimostaViewController::logIn() {
  auto engine = NSWeiBoNet::getNetEngine()->weiboEngine();
  if (!engine) return;
  // The delegate is set before logging in so engineDidLogIn and engineDidFailToLogInWithError
  // reach this controller.
  engine->setDelegate(weakSelf<NSObject>());
  engine->logIn();
}

void varimostaViewController::engineDidLogIn(WBEngine&) {
  if (indicatorView_) indicatorView_->stopAnimating();
  // A successful login goes on to open the channel that needed it.
  openChannelViewController(3, ListKind::RoDuda);
}

void varimostaViewController::engineDidFailToLogInWithError(WBEngine&, const NSErrorPtr&) {
  if (indicatorView_) indicatorView_->stopAnimating();
}

void varimostaViewController::weiboDidLogin(const Value& notification) {
  auto note = notification.object<NSNotification>();
  auto engine = note ? note->object().object<WBEngine>() : nullptr;
  if (engine) {
    // The engine that reported the login replaces the shared one, and the account is then bound
    // with its user ID and token.
    NSWeiBoNet::getNetEngine()->setWeiboEngine(engine);
    ClientRequest::engine()->bindAccountWithUId(engine->userID(), engine->accessToken());
  }
  stopActivityIndicatorViewAnimation();
}

void varimostaViewController::bindAccountOk(const Value& notification) {
  auto msg = NSMsgSend::fromNotification(notification);
  if (msg && msg->type == kComposerBindEvent) touchMenuItem(6);
}

void varimostaViewController::alertViewDidDismissWithButtonIndex(
    const std::shared_ptr<UIAlertView>& alert, long buttonIndex) {
  // Cancelling reports that no account is bound; any other button starts a login after
  // kLoginDelay.
  if (alert && buttonIndex == alert->cancelButtonIndex()) {
    PHProgressHUD::showPrompt("没有绑定微博帐号，无法执行该操作！");
    return;
  }
  performSelectorAfterDelay(
      selector(weakSelf<varimostaViewController>(), &varimostaViewController::logIn, "logIn"), {},
      kLoginDelay);
}

// ---- the launcher's delegate
// ---------------------------------------------------------------------

void varimostaViewController::launcherViewDidSelectItem(ULLauncherView&,
                                                        const ULLauncherItemPtr& item) {
  auto channel = channelOf(item);
  if (!channel) return;
  switch (channel->templateId) {
    case ListKind::RoDuda: {
      auto engine = NSWeiBoNet::getNetEngine()->weiboEngine();
      // A missing, logged-out or expired engine starts a login after kLoginDelay instead of
      // opening the channel.
      if (!engine || !engine->isLoggedIn() || engine->isAuthorizeExpired()) {
        performSelectorAfterDelay(
            selector(weakSelf<varimostaViewController>(), &varimostaViewController::logIn, "logIn"),
            {}, kLoginDelay);
        return;
      }
      openChannelViewControllerWithItem(channel);
      return;
    }
    case ListKind::SubscriptionEditor:
      openScreen(selfPtr(), OpenChannelEditor{});
      return;
    default:
      openChannelViewControllerWithItem(channel);
  }
}

void varimostaViewController::launcherViewDidBeginEditing(ULLauncherView&) {
  isEditing_ = true;
}

void varimostaViewController::launcherViewDidAddItem(ULLauncherView&, const ULLauncherItemPtr&) {
  needToSave_ = true;
}

void varimostaViewController::launcherViewDidMoveItem(ULLauncherView&, const ULLauncherItemPtr&) {
  needToSave_ = true;
}

void varimostaViewController::launcherViewDidRemoveItem(ULLauncherView&, const ULLauncherItemPtr&) {
  needToSave_ = true;
}

void varimostaViewController::launcherViewDidEndEditing(ULLauncherView& launcher) {
  isEditing_ = false;
  if (needToSave_) {
    // One list is kept per launcher page, even an empty one, and tiles that are not
    // CustomerLauncherItem objects are left out.
    std::vector<std::vector<ChannelItemCarrierPtr>> pages;
    for (const auto& page : launcher.pages()) {
      pages.emplace_back();
      for (const auto& tile : page)
        if (auto carrier = std::dynamic_pointer_cast<CustomerLauncherItem>(tile))
          pages.back().push_back(carrier);
    }
    ChannelItem::saveChannelItems(pages);
    needToSave_ = false;
    // The flat list is re-read from the store after saving; the update is posted only when it is
    // non-empty.
    auto flat = ChannelItem::userChannelItemArray();
    if (flat && !flat->empty()) {
      channelItemsArray_ = *flat;
      postNotification(kChannelsUpdate);
    }
  }
  auto pager = launcher.pager();
  // When the pager's current page equals the page count, one past the last, it steps back; for
  // example, 3 pages with current 3 becomes 2.
  if (pager && pager->currentPage() == pager->numberOfPages())
    pager->setCurrentPage(pager->currentPage() - 1);
}

void varimostaViewController::launcherViewUpdatePage(ULLauncherView&, long page) {
  // Launcher pages count from 0 and the menu bar's from 1.
  if (menuBar_) menuBar_->changePage(page + 1);
}

// These names are what performSelectorAfterDelay and other by-name calls resolve to.
NS_CLASS_IMPLEMENTATION(varimostaViewController) {
  c.method("refresh", &varimostaViewController::refresh);
  c.method("enableScroll", &varimostaViewController::enableScroll);
  c.method("changeOk", &varimostaViewController::changeOk);
  c.method("loadGuideView", &varimostaViewController::loadGuideView);
  c.method("logIn", &varimostaViewController::logIn);
  c.method("overAnimating", &varimostaViewController::overAnimating);
}
