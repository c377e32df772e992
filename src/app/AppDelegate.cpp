/*
 * Runs the application's launch and life cycle: the constructor installs the hooks the lower
 * layers call back through, and the launch creates the services, builds the window, shows the
 * splash and then logs in, registers, finishes offline or closes. The outcomes come back as
 * notifications: loginCallBack and openCallBack post kRegisterClientCallBack, and gadiaViewAnimala
 * answers it by removing the splash and replaying a launch push. Pushes and server messages both
 * leave their target in channelData_ or messageURL_, which openChannel and openChannelDelay use
 * and then clear. launchOptionsCache_, isInSendOpenClient_ and isAddGuideView_ carry state between
 * these steps and the timers and delayed calls.
 */
#include "app/AppDelegate.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "Common/Additions/UIImage+Additions.h"
#include "CoreGraphics/CGAffineTransform.h"
#include "Foundation/Clock.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSFileManager+Temporaries.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSString.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSTimer.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "app/StoredDataUpgrade.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NSSectionItem.h"
#include "core/NotificationNames.h"
#include "core/PendingWrites.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "core/UncaughtExceptionHandler.h"
#include "core/UsageLogFile.h"
#include "model/Channel.h"
#include "model/ChannelItem.h"
#include "model/NSLoginData.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/WBEngine.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/HXImageDownload.h"
#include "net/http/HXWebPageLoader.h"
#include "net/http/Reachability.h"
#include "screens/account/AccountScreenOpeners.h"
#include "screens/account/ModalWebViewController.h"
#include "screens/home/varimostaViewController.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/ReadingScreenOpeners.h"
#include "screens/seminar/SeminarScreenOpeners.h"
#include "screens/social/SocialScreenOpeners.h"
#include "ui/framework/FeedbackViews.h"
#include "ui/framework/MyNavigationBar.h"
#include "ui/framework/MyViewController.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/UINaviCtrl.h"
#include "ui/framework/UIViewController+Custom.h"
#include "ui/framework/UIZMButton.h"
#include "ui/framework/WebViewCtrl.h"
#include "uilib/search/ULSearchDisplayController.h"
#include "uilib/views/ULButton.h"

namespace {

// Twelve digits, two each for year, month, day, hour, minute and second. The background write and
// the foreground read both parse with this one pattern, so changing it also makes stamps already
// stored unreadable.
constexpr std::string_view kEnterBackgroundTimeFormat = "yyMMddHHmmss";
// The name given to beginAnimations for the splash slide.
constexpr std::string_view kSplashAnimationID = "rawReadAnimation";

// All delays below are in seconds.
constexpr double kObserveNetworkDelay = 0.5;
constexpr double kCloseDelay = 1.0;
constexpr double kCloseAnimationSeconds = 1.0;
constexpr double kLaunchPushDelay = 1.0;
constexpr double kOpenChannelDelay = 0.5;
// initEngine subtracts this from the start time to get the cut-off for left-over files; a file
// stamped up to two seconds before the start still counts as this run's.
constexpr double kLeftOverMargin = 2.0;

// The configuration engine's login record; it can be null, so every caller tests it.
std::shared_ptr<NSLoginData> loginData() {
  return NSConfig::engine()->config();
}

std::shared_ptr<NSUserDefaults> defaults() {
  return NSUserDefaults::standardUserDefaults();
}

// A missing key and a non-string value both give the empty string, so an empty result cannot tell
// them apart from a stored empty string.
std::string storedString(std::string_view key) {
  Value v = defaults()->objectForKey(key);
  return v.isString() ? std::string(v.string()) : std::string();
}

CGRect screenBounds() {
  return UIScreen::mainScreen()->bounds();
}

// An exact compare with 568 points; any other height takes the short splash image and frame.
bool isTallScreen() {
  return screenBounds().size.height == 568;
}

// The payload's channel id: a number or numeric text; 0 when absent.
int channelIdOfPayload(const Value& userInfo) {
  // applicationShowMsg drops ids of zero or below, so a payload without "t" opens nothing.
  Value t = userInfo["t"];
  if (t.isNumber() || t.isString()) return t.intValue();
  return 0;
}

}  // namespace

AppDelegate::AppDelegate() {
  // Each hook below is installed before any service exists, so the services created at launch find
  // them in place.
  FeedbackViews::install();
  installCustomTitles();
  // The platform's web view fetches its pages through the HTTP engine.
  HXWebPageLoader::install();
  // Navigation bars draw through drawThemedNavigationBar.
  UINavigationBar::setDrawHook(&drawThemedNavigationBar);
  // Theme 3 draws its bar buttons with the UI library's styles.
  UIZMButton::setLibraryButtonMaker([](std::string_view style, std::string_view title) {
    return std::static_pointer_cast<UIControl>(
        ULButton::buttonWithStyle(style, std::string(title)));
  });
  // The library's base controllers search through the library's search display controller.
  ULSearchDisplayController::install();
  // The retina test asks the globe engine's isIphone4 each time it runs.
  setRetinaDeviceTest([] { return NSGlobe::getEngine()->isIphone4(); });
  // Downloaded pictures are kept in the size the screens show them at.
  HXImageDownload::setRecompressor([](const std::string& path) {
    auto bytes = dataWithContentsOfFile(path);
    // When the file cannot be read or decoded, it is left as it is.
    if (auto image = bytes ? UIImage::imageWithData(*bytes) : nullptr) pressTextImage(image, path);
  });
  NSConfig::setLoginRecordReader(&NSLoginData::readFromDB);
  UsageLogFile::setCurrent(ZizaJsonStatusParser::usageLogFile());
  // Without a current platform account the reader returns the empty string.
  NSSectionItem::setPlatformUserIdReader([] {
    auto account = ClientPlatformAccount::current();
    return account ? account->userID() : std::string();
  });
  NSConfig::setChannelConfigUpdater(&ChannelItem::updataNewChannelConfig);
  // The cast drops any screen that is not a ChannelViewController, and no screen is recorded when
  // the application's delegate is not an AppDelegate.
  varimostaViewController::setChannelScreenRecorder([](std::shared_ptr<UIViewController> screen) {
    auto channel = std::dynamic_pointer_cast<ChannelViewController>(std::move(screen));
    if (auto app = sharedDelegate(); app && channel) app->setChannelViewController(channel);
  });
}

// The timer is invalidated so it cannot fire into this delegate after it is gone.
AppDelegate::~AppDelegate() {
  removeObserver(weak_from_this());
  if (updateTimer_) updateTimer_->invalidate();
}

// Null when the application has no delegate or its delegate is of another class.
std::shared_ptr<AppDelegate> AppDelegate::sharedDelegate() {
  return std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication()->delegate());
}

// ---- launch ------------------------------------------------------------------------------------

bool AppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication&,
                                                           const Value& launchOptions) {
  // The launch is one step for the preferences: what it changed (the seeded settings, the
  // device identifier's record) is written once, when it ends, unless a part of it wrote
  // already.  A first start leaves it to the registration's reply, which writes the key it
  // brings with them; until then nothing in it is lost with the process (the settings are
  // seeded again, the identifier is in its pasteboard slot).
  struct WriteAtEnd {
    // Only the online registration branch sets this, so every other return, the early offline
    // close included, writes the preferences in the destructor.
    bool leftToRegistration = false;
    ~WriteAtEnd() {
      if (!leftToRegistration) defaults()->synchronize();
    }
  } writeAtEnd;
  registerToken();
  initEngine();

  // Every screen library's openers, before the first screen shows.
  registerReadingScreenOpeners();
  registerAccountScreenOpeners();
  registerSocialScreenOpeners();
  registerSeminarScreenOpeners();

  // The window covers the whole screen.
  window_ = std::make_shared<UIWindow>(screenBounds());

  auto home = varimostaViewController::initWithNibName("varimostaViewController");
  navigationController_ = std::make_shared<UINaviCtrl>(home);
  window_->setRootViewController(navigationController_);
  window_->makeKeyAndVisible();

  // The right-hand panel sits flush with the screen's right edge, 20 points down. For example, a
  // 320-wide screen and a 260-wide panel give x = 60. It is sent behind the navigation root and
  // stays hidden until makeRightViewVisible.
  myViewController_ = std::make_shared<MyViewController>();
  auto panel = myViewController_->view();
  CGRect frame = panel->frame();
  frame.origin.x = screenBounds().size.width - frame.size.width;
  frame.origin.y = 20;
  panel->setFrame(frame);
  window_->addSubview(panel);
  window_->sendSubviewToBack(panel);
  myViewController_->setVisible(false);

  // The observers are in place before the client call below, so its replies find them.
  gudiaView();

  // Kept before the first call is decided: an offline start with a key ends its start-up at
  // once, and the push that launched the application must still be there for it.
  launchOptionsCache_ = launchOptions;

  // Four outcomes. With a key and network, the client logs in. With a key and no network,
  // kRegisterClientCallBack is posted at once. Without a key but with network, the client
  // registers and the platform account is forgotten. Without a key and with net status 0, the app
  // prompts and closes. Anything else finishes the start offline.
  auto client = ClientRequest::engine();
  if (!client->isNullRegisterClientKey() && !client->needRegister()) {
    if (Reachability::isConnectedToNetwork()) {
      client->loginClient();
    } else {
      // This is posted as a notification, so gadiaViewAnimala receives a non-nil value and drops
      // its observer.
      postNotification(kRegisterClientCallBack);
    }
  } else if (Reachability::isConnectedToNetwork()) {
    client->registerClient();
    writeAtEnd.leftToRegistration = true;
    forgetPlatformAccount();
  } else if (NSGlobe::getEngine()->curNetStatus() == 0) {
    // The first start must reach the content server to register: say why the app closes.
    PHProgressHUD::showPrompt(NSBundle::mainBundle()->localizedStringForKey("NetworkError"));
    std::fprintf(stderr,
                 "zept: no network, and this installation has not registered with the content "
                 "server yet (its first start needs the network): closing\n");
    // The delay leaves the prompt on screen for a second before the exit animation starts.
    performSelectorAfterDelay(selector(weakThis(), &AppDelegate::startClose, "startClose"), {},
                              kCloseDelay);
    return true;
  } else {
    // A nil value, so gadiaViewAnimala keeps its kRegisterClientCallBack observer for a later
    // post.
    gadiaViewAnimala(Value());
    forgetPlatformAccount();
  }
  return true;
}

void AppDelegate::registerToken() {
  // Asks for badge, sound and alert pushes; the token arrives in
  // applicationDidRegisterForRemoteNotificationsWithDeviceToken.
  UIApplication::sharedApplication()->registerForRemoteNotificationTypes(
      UIRemoteNotificationTypeBadge | UIRemoteNotificationTypeSound |
      UIRemoteNotificationTypeAlert);
}

void AppDelegate::initEngine() {
  // Downloads and atomic writes an earlier run left half-written (killed, or ended
  // mid-transfer) are removed away from the main thread.  Files of this run stay: the system
  // stamps files from a coarser clock, so one written just after the start (the configuration
  // a first start makes) can read as a little older than it; only files older by a margin are
  // an earlier run's.
  std::thread([home = NSHomeDirectory(), before = realClock()->now() - kLeftOverMargin] {
    HXHTTPRequest::removeStaleTemporaryFiles(home, before);
    removeStaleAtomicWriteFiles(home, before);
  }).detach();
  NSConfig::engine();
  // The server clients reach the bound platform account through the dispatcher's client.
  ClientPlatformAccount::setCurrent(NSWeiBoNet::getNetEngine()->weiboEngine());
  StoredDataUpgrade::run();
  UIBkImageView::defaultSet();
  // Friend groups parsed together are cached where each group's own request caches it.
  ZizaJsonStatusParser::setRequestLocalPath([](RequestType type, const Value& param) {
    return ClientRequest::engine()->getRequestLocalPath(type, param);
  });
  // For the first half second hostReach_ stays null, and readNetStatusIfUnwatched covers that gap.
  performSelectorAfterDelay(selector(weakThis(), &AppDelegate::observeNetWork, "observeNetWork"),
                            {}, kObserveNetworkDelay);
  // The catalogue fetches its channel images through the content-server client.
  ChannelItem::setImageDownloader(ClientRequest::engine());
  ChannelItem::channelIsRefresh();
  LMEngine::registerEngine();
}

// Logs out first and deletes the keychain items last, both only when an account exists; the
// network engine's account data is forgotten either way.
void AppDelegate::forgetPlatformAccount() {
  auto account = ClientPlatformAccount::current();
  if (account) account->logOut();
  UIFilePath::removeFileType(1);
  NSWeiBoNet::getNetEngine()->forgetAccountData();
  if (account) account->deleteAccountDataInKeychain();
}

// Called at launch and again by appOpen on every re-open. The three login observers are added only
// while the login record is not a session. Entering the background sets isSession, so a re-open
// listens only for kRegisterClientCallBack.
void AppDelegate::gudiaView() {
  auto weak = weakThis();
  // Registering again replaces an earlier registration, so a second run delivers once.
  auto observe = [&weak](std::string_view name, Selector action) {
    removeObserverWithName(weak, name);
    addObserverWithSelector(weak, std::move(action), name);
  };
  if (auto data = loginData(); data && !data->isSession) {
    observe(kApplicationDelegate,
            selector(weak, &AppDelegate::applicationDelegate, "applicationDelegate:"));
    observe(kLoginClientCallBack, selector(weak, &AppDelegate::loginCallBack, "loginCallBack:"));
    observe(kOpenClientCallBack, selector(weak, &AppDelegate::openCallBack, "openCallBack:"));
  }
  observe(kRegisterClientCallBack,
          selector(weak, &AppDelegate::gadiaViewAnimala, "gadiaViewAnimala:"));

  // A splash is added only when none with its tag is present, so a re-open while one is still up
  // does not stack a second.
  if (window_ && !window_->viewWithTag(kSplashViewTag)) {
    CGRect screen = screenBounds();
    auto splash = std::make_shared<UIImageView>();
    if (isTallScreen()) {
      splash->setImage(UIImage::imageNamed("Default-568h"));
      // The tall image covers 320 by the full height from the top. The short one starts below the
      // 20-point status bar, so a 480-point screen gets a height of 460.
      splash->setFrame(CGRectMake(0, 0, 320, screen.size.height));
    } else {
      splash->setImage(UIImage::imageNamed("Default"));
      splash->setFrame(CGRectMake(0, 20, 320, screen.size.height - 20));
    }
    splash->setTag(kSplashViewTag);
    splash->setAutoresizingMask(UIViewAutoresizingNone);
    window_->addSubview(splash);
  }

  // The flag records that a splash is up. When nothing has removed it by the time the one-shot
  // timer fires, checkGuidViewRemote slides it out.
  isAddGuideView_ = true;
  NSTimer::scheduledTimerWithTimeInterval(
      kSplashFailSafeSeconds,
      selector(weak, &AppDelegate::checkGuidViewRemote, "checkGuidViewRemote:"), Value(), false);
}

void AppDelegate::checkGuidViewRemote(const Value&) {
  // removeGuideViewAnimation clears the flag, so a splash already removed by the normal path makes
  // the timer do nothing.
  if (isAddGuideView_) removeGuideViewAnimation();
}

void AppDelegate::observeNetWork() {
  auto weak = weakThis();
  // The observer is added before startNotifer, so the first change is delivered. The current
  // status is also stored at once rather than waiting for a change.
  addObserverWithSelector(weak,
                          selector(weak, &AppDelegate::reachabilityChanged, "reachabilityChanged:"),
                          kReachabilityChangedNotification);
  hostReach_ = Reachability::reachabilityWithHostName(NSConfig::getCurDomain());
  if (hostReach_) {
    auto globe = NSGlobe::getEngine();
    globe->setCurNetStatus(hostReach_->currentReachabilityStatus());
    globe->changePictureShow();
    hostReach_->startNotifer();
  }
}

void AppDelegate::readNetStatusIfUnwatched() {
  // Only observeNetWork sets hostReach_, and once it exists the watch keeps the status current.
  if (hostReach_) return;
  if (auto reach = Reachability::reachabilityWithHostName(NSConfig::getCurDomain()))
    NSGlobe::getEngine()->setCurNetStatus(reach->currentReachabilityStatus());
}

void AppDelegate::reachabilityChanged(const Value& notification) {
  auto note = notification.object<NSNotification>();
  auto reach = note ? note->object().object<Reachability>() : nullptr;
  // A notification whose object is not a Reachability is ignored.
  if (!reach) return;
  int status = reach->currentReachabilityStatus();
  auto globe = NSGlobe::getEngine();
  globe->setCurNetStatus(status);
  if (status == NotReachable)
    PHProgressHUD::showPrompt(NSBundle::mainBundle()->localizedStringForKey("NetworkError"));
  ClientRequest::engine()->changeNetWork();
  globe->changePictureShow();
  // Only a recorded channel screen is refreshed.
  if (auto screen = channelViewController_) {
    screen->refreshTableView();
    auto channel = screen->currentChannel();
    bool empty =
        !channel || !channel->channelStatuses() || channel->channelStatuses()->count() == 0;
    // The help picture shows when the current channel has no statuses and the screen is in
    // favourites or read-later. It is placed at 21,50 with size 278 by 358 on the list.
    if (empty && (screen->isInFavorite() || screen->isInReadLater())) {
      // One guide at a time: the list may show its own already.
      if (auto old = screen->dataTableView()->viewWithTag(kChannelHelpViewTag))
        old->removeFromSuperview();
      auto help = std::make_shared<UIImageView>(CGRectMake(21, 50, 278, 358));
      help->setImage(
          UIImage::imageNamed(screen->isInFavorite() ? "favoriteHelp.png" : "readLaterHelp.png"));
      help->setTag(kChannelHelpViewTag);
      screen->dataTableView()->addSubview(help);
    }
  }
}

void AppDelegate::gadiaViewAnimala(const Value& notification) {
  // A nil value means the direct offline-start call; a posted one unsubscribes, so each
  // registration made by gudiaView delivers once.
  if (!notification.isNil()) removeObserverWithName(weakThis(), kRegisterClientCallBack);
  auto data = loginData();
  auto config = NSConfig::engine();
  // The guide and the launch push replay happen only on a fresh, non-session start that is not an
  // update. The options are copied now because the replay clears the cache.
  if (data && !data->isSession && !config->isAppUpdata()) {
    addGuideView();
    Value options = launchOptionsCache_;
    auto weak = weakThis();
    // The replay waits one second, and it is skipped when the delegate is gone by then.
    performAfterDelay(
        [weak, options] {
          if (auto self = weak.lock()) self->applicationLaunchOptionsRemoteNotification(options);
        },
        kLaunchPushDelay);
  }
  // The splash is removed on every path through here.
  removeGuideViewAnimation();
  // When the configuration reports an account error and the platform account is logged in, the
  // account is bound to the server again with its id and token.
  if (config->isAppAcountError() && NSWeiBoNet::isLogined(0)) {
    auto account = ClientPlatformAccount::current();
    ClientRequest::engine()->bindAccountWithUId(account->userID(), account->accessToken());
  }
}

void AppDelegate::removeGuideViewAnimation() {
  // The flag is cleared before the early returns, so the fail-safe timer stays inert even when no
  // splash was found.
  isAddGuideView_ = false;
  if (!window_) return;
  auto splash = window_->viewWithTag(kSplashViewTag);
  if (!splash) return;
  // The splash is brought to the front so it slides over the panel and the navigation root.
  window_->bringSubviewToFront(splash);
  UIView::beginAnimations(kSplashAnimationID);
  UIView::setAnimationDuration(kSplashSlideSeconds);
  UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
  UIView::setAnimationDelegate(weakThis());
  UIView::setAnimationDidStopSelector(
      selector(weakThis(), &AppDelegate::removeGaidaView, "removeGaidaView"));
  CGRect frame = splash->frame();
  // Moves the splash 320 points left, off a 320-wide screen, over kSplashSlideSeconds.
  // removeGaidaView then removes it.
  frame.origin.x = -320;
  splash->setFrame(frame);
  UIView::commitAnimations();
}

void AppDelegate::removeGaidaView() {
  if (window_) {
    if (auto splash = window_->viewWithTag(kSplashViewTag)) splash->removeFromSuperview();
  }
  // The home launcher's scrolling is switched on only once the splash is gone.
  if (auto home = homeScreen(); home && home->launcherView())
    home->launcherView()->scrollEnabled(true);
}

void AppDelegate::loginCallBack(const Value&) {
  // The channel refresh carries the after-login request type.
  postNotification(kChannelRefresh, Value(), RequestType::ChannelRefreshAfterLogin);
  removeObserverWithName(weakThis(), kLoginClientCallBack);
  auto data = loginData();
  // The exception handler is installed only when the login record enables error logs.
  if (data && data->errorLogEnable) InstallUncaughtExceptionHandler();
  // The guide shows only online.
  readNetStatusIfUnwatched();
  if (auto home = homeScreen()) home->loadGuideView();
  NSWeiBoNet::getNetEngine()->forgetPublishedDraft();
  // When an advert is due on a fresh, non-update start, the advert is shown and nothing is posted.
  // gadiaViewAnimala then does not run from this reply, and the splash waits for another post or
  // the fail-safe timer.
  if (!isShowServerAdOk() && !NSConfig::engine()->isAppUpdata() && data && data->isAdInfoExit()) {
    showLoginAdView();
    return;
  }
  postNotification(kRegisterClientCallBack);
}

// The re-open reply. Unlike loginCallBack it does not check for an update. After posting, it calls
// showMessage with nil so a stored message that is due can show.
void AppDelegate::openCallBack(const Value&) {
  NSWeiBoNet::getNetEngine()->forgetPublishedDraft();
  auto data = loginData();
  if (!isShowServerAdOk() && data && data->isAdInfoExit()) {
    showLoginAdView();
    return;
  }
  postNotification(kRegisterClientCallBack);
  showMessage(Value());
}

void AppDelegate::applicationDelegate(const Value&) {
  // This reply only unsubscribes.
  removeObserverWithName(weakThis(), kApplicationDelegate);
}

// ---- what other parts call ----------------------------------------------------------------------

void AppDelegate::setChannelViewController(std::shared_ptr<ChannelViewController> controller) {
  channelViewController_ = std::move(controller);
}

void AppDelegate::setCurTextView(std::shared_ptr<UIView> view) {
  curTextView_ = std::move(view);
}

void AppDelegate::makeRightViewVisible() {
  if (myViewController_) myViewController_->setVisible(true);
}

// The first home-screen controller in the navigation stack, or null when there is no stack or none
// matches.
std::shared_ptr<varimostaViewController> AppDelegate::homeScreen() const {
  if (!navigationController_) return nullptr;
  for (const auto& child : navigationController_->viewControllers()) {
    if (auto home = std::dynamic_pointer_cast<varimostaViewController>(child)) return home;
  }
  return nullptr;
}

void AppDelegate::startClose() {
  // Falls back to the delegate's own window when there is no key window.
  auto window = UIApplication::sharedApplication()->keyWindow();
  if (!window) window = window_;
  UIView::beginAnimations();
  UIView::setAnimationDuration(kCloseAnimationSeconds);
  UIView::setAnimationDelegate(weakThis());
  UIView::setAnimationDidStopSelector(
      selector(weakThis(), &AppDelegate::windowStop, "windowStop:"));
  if (window) {
    // Scales the window down to 0.01 of its size; windowStop ends the process with status 0 when
    // the animation stops.
    window->setTransform(CGAffineTransformScale(CGAffineTransformIdentity, 0.01, 0.01));
  }
  UIView::commitAnimations();
}

void AppDelegate::windowStop(const Value&) {
  UIApplication::exitProcess(0);
}

// ---- active, background, foreground, end --------------------------------------------------------

void AppDelegate::applicationWillResignActive(UIApplication&) {}

void AppDelegate::applicationDidBecomeActive(UIApplication&) {
  if (auto account = ClientPlatformAccount::current()) account->applicationDidBecomeActive();
}

void AppDelegate::applicationWillTerminate(UIApplication&) {
  // Logs the close before the pending writes are flushed.
  appClose();
  // What the storage would not take yet gets a last chance.
  PendingWrites::writeNow();
}

void AppDelegate::appStart() {
  // Clears the icon badge and logs the start code.
  UIApplication::sharedApplication()->setApplicationIconBadgeNumber(0);
  postNotification(kLogAction, Value(), NSSectionItem::kStartCode);
}

void AppDelegate::appClose() {
  postNotification(kLogAction, Value(), NSSectionItem::kCloseCode);
}

void AppDelegate::applicationDidEnterBackground(UIApplication&) {
  appClose();
  // What the defaults and the configuration's stores hold and could not write yet (a draft on a
  // full disk) gets another chance as the reader leaves.
  PendingWrites::writeNow();
  UIFilePath::removeLocalCommentFile();
  UIFilePath::removeLocalRetweetFile();
  // Marking the record as a session makes later gudiaView and gadiaViewAnimala calls skip the
  // login observers and the guide. isShowAdOk is reset so the advert can be decided again.
  if (auto data = loginData()) {
    data->isSession = true;
    data->isShowAdOk = false;
  }
  removeLoginAdView();
  NSDateFormatter formatter;
  formatter.setDateFormat(kEnterBackgroundTimeFormat);
  // Stores the time the app left as a stamp in kEnterBackgroundTimeFormat, read back on the
  // return.
  NSConfig::setCacheValue(Value(formatter.stringFromDate(NSDate::date())), kEnterBackgroundTimeKey);
  closeKeyBoard();
}

void AppDelegate::applicationWillEnterForeground(UIApplication&) {
  appStart();
  ChannelItem::channelIsRefresh();
  needShowMessage_ = true;
  // Re-opens only when online, with a parsable stamp, after at least 60 s away, and with no
  // re-open in flight. For example, 90 s away re-opens and 30 s does not.
  if (Reachability::isConnectedToNetwork()) {
    Value stored = NSConfig::readCacheValueWithKey(kEnterBackgroundTimeKey);
    if (stored.isString()) {
      NSDateFormatter formatter;
      formatter.setDateFormat(kEnterBackgroundTimeFormat);
      if (auto since = formatter.dateFromString(stored.string())) {
        double away = -NSDate::timeIntervalSinceNow(*since);
        if (away >= kReopenAfterSeconds && !isInSendOpenClient_) appOpen();
      }
    }
  }
  initUpdateTime();
  NSConfig::engine()->startResetIpAddress();
}

void AppDelegate::appOpen() {
  // isInSendOpenClient_ stays true for kReopenAfterSeconds until appOpenOver clears it, so a
  // second return inside that window does not send again.
  if (isInSendOpenClient_) return;
  gudiaView();
  UIApplication::sharedApplication()->setApplicationIconBadgeNumber(0);
  isInSendOpenClient_ = true;
  postNotification(kGlobeRequest, Value(), RequestType::ReopenSession);
  performSelectorAfterDelay(selector(weakThis(), &AppDelegate::appOpenOver, "appOpenOver"), {},
                            kReopenAfterSeconds);
}

void AppDelegate::appOpenOver() {
  isInSendOpenClient_ = false;
}

void AppDelegate::closeKeyBoard() {
  if (auto key = UIApplication::sharedApplication()->keyWindow()) key->endEditing(true);
}

// ---- push notifications -------------------------------------------------------------------------

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(
    UIApplication&, const Value& deviceToken) {
  std::string text = deviceToken.description();
  // Drops the first and last characters of the description and then every space, so "<ab12 cd34>"
  // becomes "ab12cd34". Text shorter than two characters gives an empty token.
  std::string token = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
  std::erase(token, ' ');
  auto d = defaults();
  // The new token is always kept under the temporary key. The accepted token is cleared only when
  // it was set and differs from it.
  d->setObject(Value(token), kTokenKeyTemp);
  d->synchronize();
  std::string accepted = storedString(kTokenKey);
  if (!accepted.empty() && accepted != token) {
    // The server client sends the new token at its next login.
    d->setObject(Value(std::string()), kTokenKey);
    d->synchronize();
  }
}

void AppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication&,
                                                                              const NSErrorPtr&) {}

void AppDelegate::applicationDidReceiveRemoteNotification(UIApplication& application,
                                                          const Value& userInfo) {
  // Only a push the user opened: in the foreground nothing moves under the reader.
  if (application.applicationState() == UIApplicationState::Active) return;
  applicationShowMsg(userInfo);
}

void AppDelegate::applicationLaunchOptionsRemoteNotification(const Value& launchOptions) {
  // The cache is cleared even when there is no payload, so a launch push is replayed at most once.
  Value payload = launchOptions[UIApplicationLaunchOptionsRemoteNotificationKey];
  if (payload.isDictionary()) applicationShowMsg(payload);
  launchOptionsCache_ = Value();
}

void AppDelegate::applicationShowMsg(const Value& userInfo) {
  int channelId = channelIdOfPayload(userInfo);
  if (channelId <= 0) return;
  // Both targets are cleared first so openChannelDelay takes the channel path. An unknown id
  // leaves both cleared and opens nothing.
  messageURL_.clear();
  channelData_.reset();
  if (auto item = ChannelItem::getChannelItemByChannelId(channelId)) {
    channelData_ = item;
    openChannel();
  }
}

// ---- URLs opened by other apps ------------------------------------------------------------------

bool AppDelegate::handleURL(const std::shared_ptr<NSURL>& url) {
  if (!url) return false;
  auto account = ClientPlatformAccount::current();
  // The platform account gets the URL first; LMEngine sees it only when the account does not take
  // it.
  if (account && account->handleOpenURL(url->absoluteString())) return true;
  // Passes this delegate to LMEngine as a weak LMApiDelegate.
  std::weak_ptr<LMApiDelegate> lumi = std::dynamic_pointer_cast<LMApiDelegate>(shared_from_this());
  return LMEngine::handleOpenURL(url, lumi);
}

bool AppDelegate::applicationHandleOpenURL(UIApplication&, const std::shared_ptr<NSURL>& url) {
  return handleURL(url);
}

bool AppDelegate::applicationOpenURLSourceApplicationAnnotation(UIApplication&,
                                                                const std::shared_ptr<NSURL>& url,
                                                                const std::string&, const Value&) {
  return handleURL(url);
}

void AppDelegate::onReq(const std::shared_ptr<BaseReq>& request) {
  LMEngine::onReq(request);
}

void AppDelegate::onResp(const std::shared_ptr<BaseResp>& response) {
  LMEngine::onResp(response);
}

// ---- opening channels and links -----------------------------------------------------------------

void AppDelegate::openChannel(const Value&) {
  removeMessageView();
  auto home = homeScreen();
  // With the home screen on screen, the channel is pushed at once.
  if (home && home->isViewLoaded() && home->view()->window()) {
    openChannelDelay();
    return;
  }
  if (navigationController_) {
    auto screen = channelViewController_;
    // A channel screen whose x origin is not 0 is slid aside by the side panel: the mask is
    // removed, the screen slides back, and then it is popped. Otherwise the stack returns to its
    // root.
    if (screen && screen->isViewLoaded() && screen->view()->frame().origin.x != 0) {
      if (auto key = UIApplication::sharedApplication()->keyWindow()) {
        if (auto mask = key->viewWithTag(kSidePanelMaskViewTag)) mask->removeFromSuperview();
      }
      UIView::beginAnimations();
      CGRect frame = screen->view()->frame();
      frame.origin.x = 0;
      screen->view()->setFrame(frame);
      UIView::commitAnimations();
      navigationController_->popViewControllerAnimated(true);
    } else {
      navigationController_->popToRootViewControllerAnimated(true);
    }
  }
  // The old screen is forgotten, pending requests are cancelled and the client's string action is
  // cleared. The new screen is pushed half a second later, after the pop has run.
  channelViewController_.reset();
  stopActivityIndicatorViewAnimation();
  postNotification(kGlobeRequest, Value(), RequestType::Cancel);
  ClientRequest::engine()->setStringAction(Selector(), std::weak_ptr<NSObject>());
  performSelectorAfterDelay(
      selector(weakThis(), &AppDelegate::openChannelDelay, "openChannelDelay"), {},
      kOpenChannelDelay);
}

void AppDelegate::openChannelDelay() {
  std::shared_ptr<ChannelViewController> screen;
  // channelData_ wins over messageURL_. The link is read as "type,action": "5,2" gives
  // getChannelType("5") with listKindFromNumber(2), and a link without a comma uses action 0.
  if (channelData_) {
    screen = ChannelViewController::initWithChannelItem(channelData_);
  } else if (!messageURL_.empty()) {
    auto parts = componentsSeparatedByString(messageURL_, ",");
    int channelType = Channel::getChannelType(parts.empty() ? std::string() : parts[0]);
    ListKind actionType = listKindFromNumber(parts.size() > 1 ? Value(parts[1]).intValue() : 0);
    if (channelViewController_) channelViewController_->cancelButtonPushed();
    screen = ChannelViewController::initWithChannelType(channelType, actionType);
  }
  if (screen && navigationController_) {
    navigationController_->pushViewController(screen, true);
    channelViewController_ = screen;
  }
  // Both targets are cleared whatever was opened, so one request opens at most one screen.
  messageURL_.clear();
  channelData_.reset();
}

void AppDelegate::openURL(const Value&) {
  removeMessageView();
  // The sender is the message's button; the link it stands for was kept as the pop-up was built.
  const std::string url = messageURL_;
  if (!url.starts_with("http://") || !navigationController_) return;
  auto page = std::make_shared<ModalWebViewController>();
  navigationController_->presentModalViewController(page, true);
  // When the presented page has no web view, nothing is loaded.
  if (auto web = page->myWebView())
    web->loadRequest(std::make_shared<NSURLRequest>(NSURL::URLWithString(url)));
}

void AppDelegate::openURLDelay() {
  // Takes the same check as openURL but pushes the in-app browser onto the stack instead of
  // presenting it; messageURL_ is left as it is.
  if (!messageURL_.starts_with("http://") || !navigationController_) return;
  auto browser = std::make_shared<WebViewCtrl>();
  navigationController_->pushViewController(browser, true);
  browser->displayWithURL(messageURL_);
}

// The screens below the app reach these by name through the application's delegate.
NS_CLASS_IMPLEMENTATION(AppDelegate) {
  c.method("makeRightViewVisible", &AppDelegate::makeRightViewVisible);
  c.property("channelViewController", &AppDelegate::channelViewController);
  c.property("myViewController", &AppDelegate::myViewController);
  // The text views of the widget kit let go of it by this key when the keyboard comes and as
  // they go.
  c.property("curTextView", &AppDelegate::curTextView, &AppDelegate::setCurTextView);
  // The trailing colon marks this as the one-argument form of the setter's name.
  c.method("setChannelViewController:", &AppDelegate::setChannelViewController);
  c.method("openAdInfo:", &AppDelegate::openAdInfo);
}
