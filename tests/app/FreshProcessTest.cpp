// Tests in one process, as a whole test program runs: each leaves every kind of state the
// platform and the app keep for the life of a process behind it, and each after it, after the
// restart the test entry point makes between tests (support/TestMain.cpp), finds none of it.  A
// program of its own, so that CTest runs them in one process too, in any order.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AVFoundation/AVAudioMixer.h"
#include "AVFoundation/AVAudioSession.h"
#include "CFNetwork/CFNetworkConfiguration.h"
#include "CFNetwork/CFNetworkTrust.h"
#include "CFNetwork/NSHTTPCookie.h"
#include "CFNetwork/NSURLCredentialStorage.h"
#include "Common/sqdb/SQDatabasePool.h"
#include "Common/sqdb/SQDatabaseQueue.h"
#include "Common/sqdb/SqdbTestSupport.h"
#include "CoreGraphics/CGContext.h"
#include "Foundation/Clock.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "MessageUI/MFMailComposeViewController.h"
#include "MessageUI/MFMessageComposeViewController.h"
#include "OpenGLES/EAGL.h"
#include "QuartzCore/CALayer.h"
#include "QuartzCore/CATransaction.h"
#include "SystemConfiguration/SCNetworkReachability.h"
#include "UIKit/UIActionSheet.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplication+IdleTimer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIWindow.h"
#include "core/FeedbackPresenter.h"
#include "core/UncaughtExceptionHandler.h"
#include "net/api/ApplicationHelper.h"
#include "net/http/HXAuthenticationDialog.h"
#include "net/http/HXHTTPRequest.h"
#include "peers/LumiPeer.h"
#include "screens/social/lumi/LMApi.h"
#include "screens/social/lumi/LumiApiUtil.h"
#include "support/DeviceNetwork.h"
#include "support/MainLoop.h"
#include "support/TestHTTPServer.h"
#include "ui/feed/UIHomeViewCellShared.h"
#include "ui/framework/NSObject+UIViewBusy.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/widgets/AccelerometerHelper.h"
#include "uilib/extensions/ULExtensionLoader.h"
#include "uilib/navigator/UIViewController+ULNavigator.h"
#include "uilib/navigator/ULURLMap.h"
#include "uilib/network/ULURLCache.h"
#include "uilib/network/ULURLRequestQueue.h"
#include "uilib/style/ULStyleSheet.h"

namespace {

// One kind of state: `leave` makes or sets it as a life of the app would, `found` says whether
// it is there.
struct Kind {
  const char* name;
  std::function<void()> leave;
  std::function<bool()> found;
};

// A presenter of the app's own, not the silent one a process starts with.
class LeftPresenter : public FeedbackPresenter {
 public:
  void showPrompt(std::string_view) override {}
  void createBusyViews() override {}
  void startBusyAnimation(std::string_view) override {}
  void stopActivityIndicatorViewAnimation() override {}
  std::shared_ptr<StatusBarMessageWindow> createStatusBar() override { return nullptr; }
  void playAudio(bool) override {}
  void pindaoSound() override {}
};

// What the first suite made and holds, as a screen still shown would hold it, to be recognised
// by the second: a fresh process has none of it.
struct Left {
  std::weak_ptr<ULStyleSheet> sheet;
  std::weak_ptr<FeedbackPresenter> presenter;
  std::weak_ptr<AccelerometerHelper> accelerometer;
  std::shared_ptr<UIImage> picture;
  std::shared_ptr<UITextField> field;
  std::shared_ptr<LMApiDelegate> receiver;
  int opened = 0;  // URLs the watcher saw
  std::weak_ptr<int> heldByTheHook;
  std::weak_ptr<UIViewController> linked;  // let go by the test, held by the registers
  int profiles = 0;                        // profile screens the recorder was asked for
  std::weak_ptr<int> heldByTheObserver;
  std::weak_ptr<AVAudioMixer> mixer;
  std::weak_ptr<EAGLContext> glContext;
  std::shared_ptr<UIImage> bubble;
  ULURLMap map;
  std::weak_ptr<HXHTTPRequest> request;  // held by the engine while it runs
  int lives = 0;                         // tests that left every kind, in this process
};

Left& left() {
  static Left l;
  return l;
}

std::shared_ptr<NSURL> url(const char* text) {
  return NSURL::URLWithString(text);
}

constexpr double kLeftClockStart = 1000;

// The number n of the savepoint "savePoint<n>" a new queue's or pool's next savepoint opens.
template <class Store>
long nextSavePoint(const std::shared_ptr<Store>& store) {
  long number = -2;
  store->inSavePoint(
      [&](const std::shared_ptr<SQDatabase>& db, bool*) { number = openSavePointNumber(*db); });
  return number;
}

long nextQueueSavePoint() {
  return nextSavePoint(SQDatabaseQueue::databaseQueueWithPath(sqdbTestPath("queue.db")));
}

long nextPoolSavePoint() {
  return nextSavePoint(SQDatabasePool::databasePoolWithPath(sqdbTestPath("pool.db")));
}

// The same for a connection's own savepoints, "dbSavePoint<n>".
long nextConnectionSavePoint() {
  auto db = SQDatabase::databaseWithPath(sqdbTestPath("connection.db"));
  long number = -2;
  if (db->open()) db->inSavePoint([&](bool*) { number = openSavePointNumber(*db, "dbSavePoint"); });
  return number;
}

// A loopback port that takes connections and never answers: a request to it runs until its
// timeout.  Made once for the program, as the system's own queue holds what connects.
int silentPort() {
  static const int port = [] {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(fd, 16) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length))
      return 0;
    return int(ntohs(address.sin_port));
  }();
  return port;
}

// Whether the request is still unfinished half a second on: a cancelled one finishes on the
// network thread soon after the cancel.
bool stillRunning(const std::weak_ptr<HXHTTPRequest>& weak) {
  auto request = weak.lock();
  for (int i = 0; request && i < 50; ++i) {
    if (request->isFinished()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return request && !request->isFinished();
}

NSURLProtectionSpace leftSpace() {
  return NSURLProtectionSpace::forServer("left.example", 80, "http", "Left",
                                         "NSURLAuthenticationMethodDefault");
}

std::vector<Kind> kinds() {
  return {
      // First, while the network and the clock are still the process's own.
      {"the engine's kept connections",
       [] {
         testsupport::TestHTTPServer server;
         server.on("/kept", testsupport::TestHTTPReply::text("kept"));
         HXHTTPRequest::requestWithURL(url(server.url("/kept").c_str()))->startSynchronous();
       },
       [] { return !HXHTTPRequest::persistentConnectionsPool().empty(); }},
      {"a request still running",
       [] {
         auto request = HXHTTPRequest::requestWithURL(
             url(("http://127.0.0.1:" + std::to_string(silentPort()) + "/silent").c_str()));
         request->setTimeOutSeconds(60);
         left().request = request;
         request->startAsynchronous();
       },
       [] { return stillRunning(left().request); }},
      {"the virtual process clock", [] { MainLoop::install(kLeftClockStart); },
       [] { return processClock()->isVirtual(); }},
      {"a forced network", [] { testsupport::forceOffline(); },
       [] {
         // The entry point forces every test onto Wi-Fi: the offline flags would be left.
         auto flags = SCNetworkReachabilityTestFlags();
         return flags && !(*flags & kSCNetworkReachabilityFlagsReachable);
       }},
      {"mapped hosts", [] { CFNetworkMapHost("left.example", 0, "127.0.0.1", 1); },
       [] { return CFNetworkStaysOnThisMachine("http://left.example/"); }},
      {"lookups set to fail", [] { CFNetworkFailHostLookups("left.example", 5); },
       [] { return CFNetworkTakeFailedHostLookup("http://left.example/"); }},
      {"trusted authorities",
       [] {
         CFNetworkAddTrustedCertificatesFromFile(
             testsupport::TestCertificateAuthority::shared().caCertificatePath);
       },
       [] { return CFNetworkHasTrustedCertificates(); }},
      {"cookies",
       [] {
         NSHTTPCookieStorage::sharedHTTPCookieStorage().setCookie(std::make_shared<NSHTTPCookie>(
             NSHTTPCookie::Properties{.name = "left", .value = "1", .domain = "left.example"}));
       },
       [] { return !NSHTTPCookieStorage::sharedHTTPCookieStorage().cookies().empty(); }},
      {"stored credentials",
       [] {
         NSURLCredentialStorage::sharedCredentialStorage().setDefaultCredential(
             NSURLCredential::credentialWithUser("left", "secret",
                                                 NSURLCredentialPersistence::ForSession),
             leftSpace());
       },
       [] {
         return NSURLCredentialStorage::sharedCredentialStorage()
                    .defaultCredentialForProtectionSpace(leftSpace()) != nullptr;
       }},
      {"the engine's session cookies",
       [] {
         HXHTTPRequest::addSessionCookie(std::make_shared<NSHTTPCookie>(
             NSHTTPCookie::Properties{.name = "session", .value = "1", .domain = "left.example"}));
       },
       [] { return !HXHTTPRequest::sessionCookies().empty(); }},
      {"the engine's proxy credentials",
       [] {
         HXHTTPRequest::storeProxyAuthenticationCredentialsInSessionStore(
             makeDictionary({{"Host", Value("left.example")}}));
       },
       [] { return HXHTTPRequest::sessionProxyCredentialsStore()->count() != 0; }},
      {"the engine's activity indicator", [] { HXHTTPRequest::showNetworkActivityIndicator(); },
       [] { return HXHTTPRequest::networkActivityIndicatorVisible(); }},
      {"the engine's settings",
       [] {
         HXHTTPRequest::setDefaultTimeOutSeconds(3);
         HXHTTPRequest::setMaxBandwidthPerSecond(1000);
         HXHTTPRequest::setDefaultUserAgentString("Left/1");
       },
       [] {
         return HXHTTPRequest::defaultTimeOutSeconds() == 3 ||
                HXHTTPRequest::maxBandwidthPerSecond() == 1000 ||
                HXHTTPRequest::defaultUserAgentString() == "Left/1";
       }},
      {"installed platform apps", [] { UIApplicationDriver::installApplication("leftapp"); },
       [] { return UIApplication::sharedApplication()->canOpenURL(url("leftapp://x")); }},
      {"the application's badge",
       [] { UIApplication::sharedApplication()->setApplicationIconBadgeNumber(5); },
       [] { return UIApplication::sharedApplication()->applicationIconBadgeNumber() != 0; }},
      {"a watcher of opened URLs",
       [] { UIApplicationDriver::watchOpenedURLs([](const std::string&) { ++left().opened; }); },
       [] {
         int before = left().opened;
         UIApplication::sharedApplication()->openURL(url("http://127.0.0.1/"));
         return left().opened != before;
       }},
      {"the terminate hook",
       [] {
         // What the hook holds lives as long as the hook is kept.
         auto held = std::make_shared<int>(0);
         left().heldByTheHook = held;
         UIApplication::setTerminateHook([held](int) { ++*held; });
       },
       [] { return !left().heldByTheHook.expired(); }},
      {"visible action sheets",
       [] {
         auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
         window->makeKeyAndVisible();
         auto sheet =
             std::make_shared<UIActionSheet>("留下", std::weak_ptr<UIActionSheetDelegate>(), "取消",
                                             "", std::vector<std::string>{"一"});
         sheet->showInView(window);
       },
       [] { return !UIActionSheet::visibleActionSheets().empty(); }},
      {"the credentials dialog and its queue",
       [] {
         for (const char* page : {"http://127.0.0.1:9/a", "http://127.0.0.1:9/b"})
           HXAuthenticationDialog::presentAuthenticationDialogForRequest(
               HXHTTPRequest::requestWithURL(url(page)));
       },
       [] { return HXAuthenticationDialog::currentDialog() != nullptr; }},
      {"the busy overlay's views", [] { UIViewBusy::createViews(); },
       [] { return UIViewBusy::views().box != nullptr; }},
      {"controllers the navigator's registers hold",
       [] {
         auto linked = std::make_shared<UIViewController>();
         ULSetSuperController(linked, std::make_shared<UIViewController>());
         left().linked = linked;
       },
       [] { return !left().linked.expired(); }},
      {"the global style sheet",
       [] {
         auto sheet = std::make_shared<ULStyleSheet>();
         left().sheet = sheet;
         ULStyleSheet::setGlobalStyleSheet(sheet);
       },
       [] { return ULStyleSheet::globalStyleSheet() == left().sheet.lock(); }},
      {"the screen openers",
       [] {
         setScreenOpener<OpenUserProfile>(
             [](const std::shared_ptr<UIViewController>&, const OpenUserProfile&) {
               ++left().profiles;
               return std::shared_ptr<UIViewController>();
             });
       },
       [] {
         int before = left().profiles;
         openScreen(std::make_shared<UIViewController>(), OpenUserProfile{});
         return left().profiles != before;
       }},
      {"the feedback presenter",
       [] {
         auto presenter = std::make_shared<LeftPresenter>();
         left().presenter = presenter;
         setFeedbackPresenter(presenter);
       },
       [] { return feedbackPresenter() == left().presenter.lock(); }},
      // Chosen at the first registration of the process, on a device of one pixel a point; the
      // next test's device has two.
      {"the icon scale of an earlier registration",
       [] {
         UIDeviceProfile once;
         once.screenScale = 1;
         UIDevice::setProfile(once);
         LMApi::registerApp("wxleft");
       },
       [] { return !LumiApiUtil::is2xScreen(); }},
      {"Lumi's registered id", [] { LMApi::registerApp("wxleft"); },
       [] { return !LMApi::registeredAppId().empty(); }},
      {"Lumi's conversation account",
       [] {
         // Lumi's answer, as the app's delegate hands it over (the app is not launched here:
         // a launched one goes with the restart by itself).
         LMApi::registerApp("wxleft");
         LumiPeer::install()->sendResponse("wxleft", 0, "left-account");
         left().receiver = std::make_shared<LMApiDelegate>();
         LMApi::handleOpenURL(url("wxleft://"), left().receiver);
       },
       [] { return !LMApi::conversationAccount().empty(); }},
      {"the add-on registry's lists",
       [] {
         auto addOn = std::make_shared<ULExtensionInfo>();
         addOn->setIdentifier("Left");
         std::make_shared<ULExtensionLoader>()->loadExtension(addOn);
       },
       [] { return ULExtensionLoader::failedExtensions().count("Left") > 0; }},
      {"the named picture cache", [] { left().picture = UIImage::imageNamed("Icon.png"); },
       [] { return left().picture && UIImage::imageNamed("Icon.png") == left().picture; }},
      {"the first responder",
       [] {
         auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
         window->makeKeyAndVisible();
         left().field = std::make_shared<UITextField>(CGRectMake(0, 0, 100, 30));
         window->addSubview(left().field);
         left().field->becomeFirstResponder();
       },
       [] { return left().field && left().field->isFirstResponder(); }},
      {"the device's orientation",
       [] { UIDevice::setOrientation(UIDeviceOrientation::LandscapeLeft); },
       [] { return UIDevice::currentDevice()->orientation() != UIDeviceOrientation::Portrait; }},
      {"a device without a photo library",
       [] { UIImagePickerController::setPhotoLibraryAvailable(false); },
       [] {
         return !UIImagePickerController::isSourceTypeAvailable(
             UIImagePickerControllerSourceType::PhotoLibrary);
       }},
      {"a device without mail", [] { MFMailComposeViewController::setCanSendMail(false); },
       [] { return !MFMailComposeViewController::canSendMail(); }},
      {"a device without texts", [] { MFMessageComposeViewController::setCanSendText(false); },
       [] { return !MFMessageComposeViewController::canSendText(); }},
      {"a device refusing GL contexts", [] { EAGLContext::setRefusesContexts(true); },
       [] { return EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1) == nullptr; }},
      {"the idle timer switched off",
       [] { setIdleTimerDisabled(*UIApplication::sharedApplication(), true); },
       [] { return isIdleTimerDisabled(*UIApplication::sharedApplication()); }},
      {"the tab bars' appearance",
       [] { UITabBar::appearance()->setSelectionIndicatorImage(UIImage::imageNamed("Icon.png")); },
       [] { return UITabBar::appearance()->selectionIndicatorImage() != nullptr; }},
      {"the audio session's category",
       [] { AVAudioSession::sharedInstance()->setCategory(AVAudioSessionCategoryPlayback); },
       [] {
         return AVAudioSession::sharedInstance()->category() == AVAudioSessionCategoryPlayback;
       }},
      {"an open animation transaction",
       [] {
         CATransaction::begin();
         CATransaction::setAnimationDuration(7);
       },
       [] { return CATransaction::animationDuration() == 7; }},
      {"the accelerometer's helper",
       [] { left().accelerometer = AccelerometerHelper::sharedInstance(); },
       [] { return AccelerometerHelper::sharedInstance() == left().accelerometer.lock(); }},
      {"the activity count", [] { ApplicationHelper::increaseNetworkActivityIndicator(); },
       [] { return ApplicationHelper::networkActivityCount() != 0; }},
      {"the running number of temporary URLs",
       [] { ULURLCache::sharedCache()->createTemporaryURL(); },
       [] { return ULURLCache::sharedCache()->createTemporaryURL() != "temp:0"; }},
      {"the main request queue", [] { ULURLRequestQueue::mainQueue()->setSuspended(true); },
       [] { return ULURLRequestQueue::mainQueue()->suspended(); }},
      {"the layers' change observer",
       [] {
         auto held = std::make_shared<int>(0);
         left().heldByTheObserver = held;
         CALayer::setChangeObserver([held] { ++*held; });
       },
       [] { return !left().heldByTheObserver.expired(); }},
      {"an installed audio mixer",
       [] {
         auto mixer = std::make_shared<AVAudioMixer>(44100, 2);
         left().mixer = mixer;
         AVAudioMixer::install(mixer);
       },
       [] { return AVAudioMixer::installed() != nullptr || !left().mixer.expired(); }},
      {"the current GL context",
       [] {
         auto context = std::make_shared<EAGLContext>(kEAGLRenderingAPIOpenGLES1);
         left().glContext = context;
         EAGLContext::setCurrentContext(context);
       },
       [] { return EAGLContext::currentContext() != nullptr || !left().glContext.expired(); }},
      {"a pushed drawing context",
       [] { UIGraphicsPushContext(CGContext::createRecording(CGSizeMake(10, 10))); },
       [] { return UIGraphicsGetCurrentContext() != nullptr; }},
      {"the repost bubble's picture", [] { left().bubble = home_cell::repostBubble(true); },
       [] { return left().bubble && home_cell::repostBubble(true) == left().bubble; }},
      {"the queues' savepoint counter", [] { nextQueueSavePoint(); },
       [] { return nextQueueSavePoint() != 0; }},
      {"the pools' savepoint counter", [] { nextPoolSavePoint(); },
       [] { return nextPoolSavePoint() != 0; }},
      {"a connection's savepoint counter", [] { nextConnectionSavePoint(); },
       [] { return nextConnectionSavePoint() != 0; }},
      {"the global URL map", [] { ULControllerRegisters::globalURLMap() = &left().map; },
       [] { return ULControllerRegisters::globalURLMap() != nullptr; }},
      {"the crash catcher",
       [] {
         UncaughtExceptionHandler::setReportWaitLimit(1);
         UncaughtExceptionHandler::InstallUncaughtExceptionHandler();
       },
       [] {
         struct sigaction current {};
         sigaction(SIGTRAP, nullptr, &current);
         return current.sa_handler != SIG_DFL;
       }},
      {"the standard user defaults",
       [] { NSUserDefaults::standardUserDefaults()->setObject(Value("left"), "LeftBehind"); },
       [] { return !NSUserDefaults::standardUserDefaults()->objectForKey("LeftBehind").isNil(); }},
  };
}

// Each test first finds none of what the tests before it in this process left (the first to run
// finds nothing to look for), then leaves every kind itself: whatever order the tests run in,
// all but the first look, and the third looks after two restarts.
void findNoneThenLeaveEveryKind() {
  if (left().lives > 0)
    for (const Kind& kind : kinds()) EXPECT_FALSE(kind.found()) << kind.name << " was left behind";
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    kind.leave();
  }
  MainLoop::pump();
  for (const Kind& kind : kinds()) EXPECT_TRUE(kind.found()) << kind.name << " was not left";
  ++left().lives;
}

TEST(LeavingStateBehind, TheNextTestFindsTheProcessAsANewOneWouldBe) {
  findNoneThenLeaveEveryKind();
}

TEST(LeavingStateBehindAgain, TheNextTestFindsTheProcessAsANewOneWouldBe) {
  findNoneThenLeaveEveryKind();
}

// Each kind is let go at every restart, not only at the first.
TEST(LeavingStateBehindAThirdTime, TheNextTestFindsTheProcessAsANewOneWouldBe) {
  findNoneThenLeaveEveryKind();
}

}  // namespace
