/*
 * Tests the application object: its life-cycle order and states, when user defaults are written,
 * push and registration handling, opening URLs both ways, background tasks, the exit hook, window
 * and status bar layout, and UIApplicationMain. RecordingDelegate logs every callback together
 * with the application state at that moment, so each test checks both the order of calls and the
 * state each call saw. The fixture's take() drains the log between steps, so each expectation
 * covers only the calls since the previous take. UIApplicationDriver stands in for system events,
 * and its calls return false when an event does not apply in the current state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSPropertyList.h"
#include "Foundation/NSTimer.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "UIKitTestSupport.h"
#include "support/HeapInUse.h"
#include "support/OpenedURLs.h"

namespace {

// Covers all three states; "?" appears only for a value outside the enum.
const char* stateName(UIApplicationState s) {
  switch (s) {
    case UIApplicationState::Active:
      return "active";
    case UIApplicationState::Inactive:
      return "inactive";
    case UIApplicationState::Background:
      return "background";
  }
  return "?";
}

// Logs each call as "<call>@<state at the time>".
class RecordingDelegate : public UIApplicationDelegate {
 public:
  bool applicationDidFinishLaunchingWithOptions(UIApplication& app, const Value& options) override {
    add("didFinishLaunching", app);
    launchOptions = options;
    // Returning launchAnswer lets a test make the launch decline;
    // ALaunchToOpenAURLHandsItOverAfterLaunching does this.
    return launchAnswer;
  }
  void applicationWillResignActive(UIApplication& app) override { add("willResignActive", app); }
  void applicationDidBecomeActive(UIApplication& app) override { add("didBecomeActive", app); }
  void applicationDidEnterBackground(UIApplication& app) override {
    add("didEnterBackground", app);
  }
  void applicationWillEnterForeground(UIApplication& app) override {
    add("willEnterForeground", app);
  }
  void applicationWillTerminate(UIApplication& app) override { add("willTerminate", app); }
  void applicationDidReceiveMemoryWarning(UIApplication& app) override {
    add("memoryWarning", app);
  }
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication& app,
                                                                   const Value& token) override {
    add("token " + token.description(), app);
  }
  void applicationDidFailToRegisterForRemoteNotificationsWithError(
      UIApplication& app, const NSErrorPtr& error) override {
    add("registrationError " + std::to_string(error->code()), app);
  }
  void applicationDidReceiveRemoteNotification(UIApplication& app, const Value& userInfo) override {
    // A push whose "t" is "12" logs as "push t=12@active".
    add("push t=" + userInfo["t"].description(), app);
  }
  bool applicationHandleOpenURL(UIApplication& app, const std::shared_ptr<NSURL>& url) override {
    add("handleOpenURL " + url->absoluteString(), app);
    // Only the "zept" scheme is accepted, and the driver's openURL passes this answer back (true
    // at 599, false at 602).
    return url->scheme() == "zept";
  }

  Log log;
  Value launchOptions;
  bool launchAnswer = true;

 private:
  void add(const std::string& what, UIApplication& app) {
    log.push_back(what + "@" + stateName(app.applicationState()));
  }
};

// Also implements the newer open-URL entry point.
class NewerURLDelegate : public RecordingDelegate {
 public:
  bool applicationOpenURLSourceApplicationAnnotation(UIApplication& app,
                                                     const std::shared_ptr<NSURL>& url,
                                                     const std::string& source,
                                                     const Value& annotation) override {
    log.push_back("openURL " + url->absoluteString() + " from " + source + " " +
                  annotation.description() + "@" + stateName(app.applicationState()));
    return true;
  }
};

class UIApplicationTest : public UIKitTest {
 protected:
  // Calls the base SetUp first, then gives each test a new, empty delegate.
  void SetUp() override {
    UIKitTest::SetUp();
    app = UIApplication::sharedApplication();
    delegate = std::make_shared<RecordingDelegate>();
  }
  // Returns the log and clears it, so the next take sees only later calls.
  Log take() {
    Log out = delegate->log;
    delegate->log.clear();
    return out;
  }
  std::shared_ptr<UIApplication> app;
  std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(UIApplicationTest, LifeCycleCallsComeInThePlatformOrderWithItsStates) {
  Log notes;
  // An empty name with a nil object receives every notification. rfind(..., 0) == 0 keeps only
  // names with the "UIApplication" prefix.
  auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
      "", Value(), [&](const NSNotificationPtr& n) {
        if (n->name().rfind("UIApplication", 0) == 0) notes.push_back(n->name());
      });

  // The driver refuses life-cycle events before launch.
  EXPECT_FALSE(UIApplicationDriver::enterBackground());  // not launched yet
  EXPECT_TRUE(UIApplicationDriver::launch(delegate));
  // A second launch is refused and makes no delegate calls.
  EXPECT_FALSE(UIApplicationDriver::launch(delegate));  // once
  // didFinishLaunching runs while inactive, and the application becomes active only after it.
  EXPECT_EQ(take(), (Log{"didFinishLaunching@inactive", "didBecomeActive@active"}));
  EXPECT_EQ(app->delegate(), delegate);
  EXPECT_TRUE(delegate->launchOptions.isNil());

  EXPECT_TRUE(UIApplicationDriver::enterBackground());
  EXPECT_EQ(take(), (Log{"willResignActive@active", "didEnterBackground@background"}));
  // Already in the background, the application refuses both backgrounding again and becoming
  // active; it must come through the foreground first.
  EXPECT_FALSE(UIApplicationDriver::enterBackground());
  EXPECT_FALSE(UIApplicationDriver::becomeActive());

  EXPECT_TRUE(UIApplicationDriver::enterForeground());
  EXPECT_EQ(take(), (Log{"willEnterForeground@background", "didBecomeActive@active"}));
  EXPECT_FALSE(UIApplicationDriver::enterForeground());

  EXPECT_TRUE(UIApplicationDriver::resignActive());
  EXPECT_EQ(app->applicationState(), UIApplicationState::Inactive);
  EXPECT_TRUE(UIApplicationDriver::becomeActive());
  EXPECT_TRUE(UIApplicationDriver::receiveMemoryWarning());
  EXPECT_EQ(take(),
            (Log{"willResignActive@active", "didBecomeActive@active", "memoryWarning@active"}));

  EXPECT_TRUE(UIApplicationDriver::terminate());
  // Terminating while active first resigns, so willTerminate sees the inactive state.
  EXPECT_EQ(take(), (Log{"willResignActive@active", "willTerminate@inactive"}));
  EXPECT_TRUE(UIApplicationDriver::isTerminated());
  // After termination, every event is refused.
  EXPECT_FALSE(UIApplicationDriver::enterBackground());
  EXPECT_FALSE(UIApplicationDriver::terminate());

  // One notification for each of the eleven delegate calls above, in the same order.
  EXPECT_EQ(
      notes,
      (Log{"UIApplicationDidFinishLaunchingNotification",
           "UIApplicationDidBecomeActiveNotification", "UIApplicationWillResignActiveNotification",
           "UIApplicationDidEnterBackgroundNotification",
           "UIApplicationWillEnterForegroundNotification",
           "UIApplicationDidBecomeActiveNotification", "UIApplicationWillResignActiveNotification",
           "UIApplicationDidBecomeActiveNotification",
           "UIApplicationDidReceiveMemoryWarningNotification",
           "UIApplicationWillResignActiveNotification", "UIApplicationWillTerminateNotification"}));
  // Removed before the test returns, since the block captures the local vector.
  NSNotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(UIApplicationTest, TerminatingInTheBackgroundOnlyTerminates) {
  UIApplicationDriver::launch(delegate);
  UIApplicationDriver::enterBackground();
  take();
  UIApplicationDriver::terminate();
  // From the background there is nothing to resign, so only willTerminate comes.
  EXPECT_EQ(take(), Log{"willTerminate@background"});
}

TEST_F(UIApplicationTest, LeavingTheScreenAndTerminatingWriteTheDefaultsChanges) {
  UIApplicationDriver::launch(delegate);
  auto defaults = NSUserDefaults::standardUserDefaults();
  const std::string file = defaults->path();
  // Set without a synchronize of the app's own: the system writes it as the app leaves.
  defaults->setBool(true, "org.test.seenHelp");
  UIApplicationDriver::enterBackground();
  // Reads the file directly, which shows the value reached disk on entering the background.
  EXPECT_EQ(propertyListWithContentsOfFile(file)["org.test.seenHelp"], Value(true));
  UIApplicationDriver::enterForeground();
  defaults->setObject(Value("late"), "org.test.last");
  UIApplicationDriver::terminate();
  // Termination writes changes made after returning to the foreground.
  EXPECT_EQ(propertyListWithContentsOfFile(file)["org.test.last"], Value("late"));
}

TEST_F(UIApplicationTest, PushesReachTheDelegateOnlyWhileRunningInTheForeground) {
  UIApplicationDriver::launch(delegate);
  take();
  Value push = Value::dictionaryOf({{"aps", Value::dictionaryOf({{"badge", 1}})}, {"t", "12"}});

  EXPECT_TRUE(UIApplicationDriver::receiveRemoteNotification(push));
  UIApplicationDriver::resignActive();
  // While inactive the push still arrives, with the inactive state in the log.
  EXPECT_TRUE(UIApplicationDriver::receiveRemoteNotification(push));
  UIApplicationDriver::becomeActive();
  EXPECT_EQ(take(), (Log{"push t=12@active", "willResignActive@active", "push t=12@inactive",
                         "didBecomeActive@active"}));

  UIApplicationDriver::enterBackground();
  take();
  // In the background the push is refused and logs nothing.
  EXPECT_FALSE(UIApplicationDriver::receiveRemoteNotification(push));  // suspended
  EXPECT_TRUE(take().empty());

  // The user opens it: the application comes forward and gets it on the way.
  EXPECT_TRUE(UIApplicationDriver::openRemoteNotification(push));
  // The push is delivered while inactive, between leaving the background and becoming active.
  EXPECT_EQ(take(), (Log{"willEnterForeground@background", "push t=12@inactive",
                         "didBecomeActive@active"}));
}

TEST_F(UIApplicationTest, ALaunchByAPushCarriesItInTheOptionsOnly) {
  Value push = Value::dictionaryOf({{"t", 7}});
  UIApplicationDriver::launch(delegate,
                              UIApplicationDriver::launchOptionsForRemoteNotification(push));
  // No push callback is made; the push appears only in the launch options.
  EXPECT_EQ(take(), (Log{"didFinishLaunching@inactive", "didBecomeActive@active"}));
  EXPECT_EQ(
      delegate->launchOptions[UIApplicationLaunchOptionsRemoteNotificationKey]["t"].intValue(), 7);
}

TEST_F(UIApplicationTest, RemoteNotificationRegistrationIsAnsweredByTheDriver) {
  UIApplicationDriver::launch(delegate);
  take();
  // With no registration pending, the answer is refused.
  EXPECT_FALSE(UIApplicationDriver::answerRemoteNotificationRegistration("x"));  // none asked
  app->registerForRemoteNotificationTypes(UIRemoteNotificationTypeBadge |
                                          UIRemoteNotificationTypeSound |
                                          UIRemoteNotificationTypeAlert);
  EXPECT_TRUE(UIApplicationDriver::hasPendingRemoteNotificationRegistration());
  // The three types together read as 7.
  EXPECT_EQ(UIApplicationDriver::requestedRemoteNotificationTypes(), 7u);
  // Nothing is enabled until the registration is answered.
  EXPECT_EQ(app->enabledRemoteNotificationTypes(), 0u);
  EXPECT_TRUE(take().empty());  // nothing until the answer

  EXPECT_TRUE(UIApplicationDriver::answerRemoteNotificationRegistration(
      std::string("\x0a\x1b\x2c\x3d\x4e\x5f\x60\x71\x82", 9)));
  // The delegate receives the token as its description.
  EXPECT_EQ(take(), Log{"token <0a1b2c3d 4e5f6071 82>@active"});
  // The enabled types now equal the requested ones.
  EXPECT_EQ(app->enabledRemoteNotificationTypes(), 7u);
  EXPECT_FALSE(UIApplicationDriver::hasPendingRemoteNotificationRegistration());

  app->registerForRemoteNotificationTypes(7);
  EXPECT_TRUE(UIApplicationDriver::failRemoteNotificationRegistration(
      NSError::errorWithDomain("NSCocoaErrorDomain", 3010)));
  EXPECT_EQ(take(), Log{"registrationError 3010@active"});
  // The failure already ended the pending registration, so a second failure is refused.
  EXPECT_FALSE(UIApplicationDriver::failRemoteNotificationRegistration(
      NSError::errorWithDomain("NSCocoaErrorDomain", 3010)));
}

TEST_F(UIApplicationTest, OpeningURLsGoesToTheInstalledApplications) {
  auto url = [](const char* text) { return NSURL::URLWithString(text); };
  // The shared vector records each URL that openURL is given.
  auto opened = testsupport::watchOpenedURLs();
  // Web and mail URLs open without any application being installed.
  EXPECT_TRUE(app->openURL(url("http://example.com/a")));
  EXPECT_TRUE(app->openURL(url("mailto:a@example.com?subject=x")));
  // An unknown scheme is refused but still recorded by the watcher.
  EXPECT_FALSE(app->openURL(url("lumiapp://app/123/")));
  EXPECT_FALSE(app->canOpenURL(url("lumi://")));
  // A null URL is refused and never recorded.
  EXPECT_FALSE(app->openURL(nullptr));

  std::vector<std::string> received;
  UIApplicationDriver::installApplication(
      "Lumi", [&](const std::shared_ptr<NSURL>& u) { received.push_back(u->absoluteString()); });
  UIApplicationDriver::installApplication("lumiapp");
  EXPECT_TRUE(app->canOpenURL(url("lumi://")));
  EXPECT_TRUE(app->canOpenURL(url("LUMIAPP://app/123/")));
  EXPECT_TRUE(app->openURL(url("lumi://send?x=1")));
  // Delivery is deferred to the main loop and arrives on the pump.
  EXPECT_TRUE(received.empty());  // the other app gets it later
  MainLoop::pump();
  EXPECT_EQ(received, std::vector<std::string>{"lumi://send?x=1"});

  // Uninstalling by the lowercase name removes the application installed as "Lumi".
  UIApplicationDriver::uninstallApplication("lumi");
  EXPECT_FALSE(app->openURL(url("lumi://again")));
  MainLoop::pump();
  EXPECT_EQ(received.size(), 1u);

  // canOpenURL asks without opening; the driver's watcher sees every openURL, taken or not,
  // until another takes its place.
  EXPECT_EQ(*opened,
            (std::vector<std::string>{"http://example.com/a", "mailto:a@example.com?subject=x",
                                      "lumiapp://app/123/", "lumi://send?x=1", "lumi://again"}));
  // Replacing the watcher with an empty one stops recording into the old vector, which keeps its 5
  // entries.
  UIApplicationDriver::watchOpenedURLs({});
  EXPECT_TRUE(app->openURL(url("http://example.com/b")));
  EXPECT_EQ(opened->size(), 5u);
}

// The application keeps nothing of the URLs it hands on: an app that opens links for months
// stays its size.
TEST_F(UIApplicationTest, OpeningURLsKeepsNothingOfThem) {
  auto link = NSURL::URLWithString("http://127.0.0.1/" + std::string(200, 'a'));
  // The first open happens before the baseline is taken, so one-time allocations do not count.
  EXPECT_TRUE(app->openURL(link));
  size_t before = heapInUse();
  for (int i = 0; i < 20000; ++i) app->openURL(link);
  // 256 KiB over 20000 opens allows about 13 bytes per call.
  EXPECT_LT(heapInUse(), before + 256 * 1024);
}

TEST_F(UIApplicationTest, URLsFromOtherAppsReachTheOpenURLEntryPoints) {
  UIApplicationDriver::launch(delegate);
  UIApplicationDriver::enterBackground();
  take();
  // A delegate with only the older entry gets the URL through it.
  EXPECT_TRUE(UIApplicationDriver::openURL(NSURL::URLWithString("zept://sso?code=1"), "com.x"));
  EXPECT_EQ(take(), (Log{"willEnterForeground@background",
                         "handleOpenURL zept://sso?code=1@inactive", "didBecomeActive@active"}));
  // From the active state it resigns first. The result is false because the delegate declines the
  // "other" scheme.
  EXPECT_FALSE(UIApplicationDriver::openURL(NSURL::URLWithString("other://x")));
  EXPECT_EQ(take(), (Log{"willResignActive@active", "handleOpenURL other://x@inactive",
                         "didBecomeActive@active"}));
}

TEST_F(UIApplicationTest, ALaunchToOpenAURLHandsItOverAfterLaunching) {
  auto newer = std::make_shared<NewerURLDelegate>();
  auto url = NSURL::URLWithString("zept://open?id=5");
  EXPECT_TRUE(UIApplicationDriver::launch(
      newer, UIApplicationDriver::launchOptionsForURL(url, "com.lumi", Value("note"))));
  // The URL is handed over after launching finishes but before the application becomes active.
  EXPECT_EQ(newer->log, (Log{"didFinishLaunching@inactive",
                             "openURL zept://open?id=5 from com.lumi note@inactive",
                             "didBecomeActive@active"}));
  EXPECT_EQ(newer->launchOptions[UIApplicationLaunchOptionsSourceApplicationKey].string(),
            "com.lumi");

  // A delegate declining the launch is not asked to open it.
  UIApplicationDriver::reset();
  delegate->launchAnswer = false;
  EXPECT_FALSE(
      UIApplicationDriver::launch(delegate, UIApplicationDriver::launchOptionsForURL(url)));
  // A declined launch receives no URL, but the application still becomes active.
  EXPECT_EQ(take(), (Log{"didFinishLaunching@inactive", "didBecomeActive@active"}));
}

TEST_F(UIApplicationTest, BackgroundTasksExpireOnceAndEnd) {
  std::vector<UIBackgroundTaskIdentifier> expired;
  // Set before begin because the handlers capture by reference and read these variables when they
  // run.
  UIBackgroundTaskIdentifier first = UIBackgroundTaskInvalid, second = UIBackgroundTaskInvalid;
  // The first task's handler ends its own task.
  first = app->beginBackgroundTaskWithExpirationHandler([&] {
    expired.push_back(first);
    app->endBackgroundTask(first);
  });
  second = app->beginBackgroundTaskWithExpirationHandler([&] { expired.push_back(second); });
  EXPECT_NE(first, UIBackgroundTaskInvalid);
  EXPECT_NE(first, second);
  EXPECT_EQ(UIApplicationDriver::backgroundTaskCount(), 2u);

  UIApplicationDriver::expireBackgroundTasks();
  // The second call does nothing, since each handler fires only once, as the two entries in
  // expired show.
  UIApplicationDriver::expireBackgroundTasks();
  EXPECT_EQ(expired, (std::vector<UIBackgroundTaskIdentifier>{first, second}));
  EXPECT_EQ(UIApplicationDriver::backgroundTaskCount(), 1u);  // the second never ended
  app->endBackgroundTask(second);
  // Ending a task that has already ended, and ending the invalid identifier, both change nothing.
  app->endBackgroundTask(second);
  app->endBackgroundTask(UIBackgroundTaskInvalid);
  EXPECT_EQ(UIApplicationDriver::backgroundTaskCount(), 0u);
}

TEST_F(UIApplicationTest, TheApplicationEndsThroughTheExitHook) {
  std::vector<int> exits;
  // With the hook in place, exitProcess reports the status to it instead of ending the test
  // process.
  UIApplication::setTerminateHook([&](int status) { exits.push_back(status); });
  UIApplication::exitProcess(0);
  UIApplication::exitProcess(3);
  EXPECT_EQ(exits, (std::vector<int>{0, 3}));
  // Clears the hook, which restores the default behaviour that the next test checks.
  UIApplication::setTerminateHook({});
}

TEST_F(UIApplicationTest, TheHookReallyEndsTheProcessByDefault) {
  // EXPECT_EXIT runs the call in a child process, which must exit with status 4.
  EXPECT_EXIT(UIApplication::exitProcess(4), ::testing::ExitedWithCode(4), "");
}

TEST_F(UIApplicationTest, WindowsAreListedByLevelAndTheLastMadeKeyIsKey) {
  auto mainWindow = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  auto statusBar = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 20));
  // Raised above the status bar level, so it is listed after the main window.
  statusBar->setWindowLevel(UIWindowLevelStatusBar + 1);
  // Never shown, so it never appears in the windows list.
  auto never = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  statusBar->setHidden(false);
  mainWindow->makeKeyAndVisible();
  EXPECT_EQ(app->windows(), (std::vector<std::shared_ptr<UIWindow>>{mainWindow, statusBar}));
  EXPECT_EQ(app->keyWindow(), mainWindow);
  EXPECT_FALSE(statusBar->isKeyWindow());

  // The list does not own its windows: dropping the last strong reference removes this one.
  statusBar.reset();
  EXPECT_EQ(app->windows().size(), 1u);

  EXPECT_EQ(app->statusBarFrame(), CGRectMake(0, 0, 320, 20));
  app->setStatusBarHidden(true);
  // With the status bar hidden, the content takes the full 320 by 480.
  EXPECT_EQ(mainWindow->contentFrame(), CGRectMake(0, 0, 320, 480));
  EXPECT_EQ(app->statusBarOrientation(), UIInterfaceOrientation::Portrait);
  app->setStatusBarHidden(false);

  // Turned, the status bar stands along the edge that is on top for the user.
  const std::tuple<UIInterfaceOrientation, CGRect, CGRect> turns[] = {
      {UIInterfaceOrientation::Portrait, CGRectMake(0, 0, 320, 20), CGRectMake(0, 20, 320, 460)},
      {UIInterfaceOrientation::PortraitUpsideDown, CGRectMake(0, 460, 320, 20),
       CGRectMake(0, 0, 320, 460)},
      {UIInterfaceOrientation::LandscapeLeft, CGRectMake(0, 0, 20, 480),
       CGRectMake(20, 0, 300, 480)},
      {UIInterfaceOrientation::LandscapeRight, CGRectMake(300, 0, 20, 480),
       CGRectMake(0, 0, 300, 480)},
  };
  for (auto& [orientation, bar, application] : turns) {
    app->setStatusBarOrientation(orientation);
    EXPECT_EQ(app->statusBarFrame(), bar);
    EXPECT_EQ(UIScreen::mainScreen()->applicationFrame(), application);
  }
  UIApplicationDriver::reset();
  // The reset restores portrait orientation.
  EXPECT_EQ(app->statusBarOrientation(), UIInterfaceOrientation::Portrait);
}

TEST_F(UIApplicationTest, BadgeAndActivityIndicatorAreKept) {
  app->setApplicationIconBadgeNumber(3);
  app->setNetworkActivityIndicatorVisible(true);
  EXPECT_EQ(app->applicationIconBadgeNumber(), 3);
  EXPECT_TRUE(app->isNetworkActivityIndicatorVisible());
  UIApplicationDriver::reset();
  // The reset clears both the badge number and the activity indicator.
  EXPECT_EQ(app->applicationIconBadgeNumber(), 0);
  EXPECT_FALSE(app->isNetworkActivityIndicatorVisible());
}

// The entry point the runner uses: launch on the first pass, then the main loop until stopped.
class MainDelegate : public UIApplicationDelegate {
 public:
  bool applicationDidFinishLaunchingWithOptions(UIApplication& app, const Value&) override {
    stateAtLaunch = app.applicationState();
    loopModeAtLaunch = NSRunLoop::mainRunLoop()->currentMode();
    window_ = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window_->makeKeyAndVisible();
    // Fires once after 2 seconds of virtual time and stops the loop with 5, which
    // UIApplicationMain then returns.
    NSTimer::scheduledTimerWithTimeInterval(2.0, false, [this](const std::shared_ptr<NSTimer>&) {
      timerFired = true;
      UIApplication::stopMainLoop(5);
    });
    return true;
  }
  std::shared_ptr<UIWindow> window() const override { return window_; }
  UIApplicationState stateAtLaunch = UIApplicationState::Background;
  std::string loopModeAtLaunch;
  // Atomic because the ticker thread reads it while the main loop runs.
  std::atomic<bool> timerFired{false};
  // Keeps the window alive after launch, and window() returns it.
  std::shared_ptr<UIWindow> window_;
};

TEST_F(UIApplicationTest, UIApplicationMainLaunchesAndRunsTheMainLoop) {
  auto appDelegate = std::make_shared<MainDelegate>();
  // The virtual clock stands still while the loop waits: move it from another thread.
  auto clock = MainLoop::clock();
  // Advances the clock by 0.5 every millisecond, so four ticks reach the timer's 2 seconds. The
  // 20000 limit ends the thread if the timer never fires, and the shared pointers are captured by
  // value so they outlive the test's locals.
  std::thread ticker([clock, appDelegate] {
    for (int i = 0; i < 20000 && !appDelegate->timerFired; ++i) {
      clock->advance(0.5);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // Blocks until the timer stops the main loop.
  int result = UIApplicationMain(0, nullptr, appDelegate);
  // Joins the thread first, so no tick can run during the checks.
  ticker.join();
  EXPECT_EQ(result, 5);
  EXPECT_TRUE(appDelegate->timerFired);
  EXPECT_EQ(appDelegate->stateAtLaunch, UIApplicationState::Inactive);
  EXPECT_EQ(appDelegate->loopModeAtLaunch, NSDefaultRunLoopMode);
  EXPECT_EQ(app->applicationState(), UIApplicationState::Active);
  EXPECT_EQ(app->keyWindow(), appDelegate->window());
}

}  // namespace
