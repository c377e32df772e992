/*
 * Holds the single application: its status bar, windows, URL schemes and handlers, notification
 * registration and background tasks. launch calls the delegate and posts notifications as the
 * state goes from inactive to active. UIApplicationMain sets the delegate, queues the launch on
 * the main run loop and runs that loop until stopMainLoop raises a flag, then returns the result
 * given there. openURL accepts only installed schemes and hands the URL to a registered handler
 * later, on the main run loop. reset puts every field back for a fresh life of the app.
 */
#include "UIKit/UIApplication.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "Foundation/NSClass.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace {

// The applications every device has, by URL scheme.
const std::set<std::string>& systemSchemes() {
  // These are the installed schemes at first and again after reset.
  static const std::set<std::string> schemes = {"http", "https", "mailto", "tel", "sms"};
  return schemes;
}

std::string lowerScheme(const std::shared_ptr<NSURL>& url) {
  // A null URL, or one without a scheme, gives an empty string, which canOpenURL refuses.
  return lowercaseASCIIString(url ? url->scheme().value_or("") : "");
}

std::atomic<bool> gStopRequested{false};
std::atomic<int> gMainResult{0};

UIApplication::TerminateHook& terminateHook() {
  static ProcessState::Slot<UIApplication::TerminateHook> hook;
  return *hook;
}

}  // namespace

std::shared_ptr<UIApplication> UIApplication::sharedApplication() {
  static auto app = [] {
    auto a = std::make_shared<UIApplication>();
    a->installedSchemes_ = systemSchemes();
    return a;
  }();
  // The one object lives as long as the process; what a life of the app did to it (a launch,
  // apps installed beside it, a badge, windows) goes when the process's state restarts.
  static ProcessState::Forgetter putBack([] { UIApplicationDriver::reset(); });
  putBack.arm();
  return app;
}

std::function<void(const std::string&)>& UIApplication::openedURLWatcher() {
  static ProcessState::Slot<std::function<void(const std::string&)>> watcher;
  return *watcher;
}

void UIApplication::setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) {
  delegate_ = std::move(delegate);
}

void UIApplication::setStatusBarHidden(bool hidden, bool) {
  statusBarHidden_ = hidden;
}

CGRect UIApplication::statusBarFrame() const {
  // A hidden bar reports a zero rectangle, while statusBarArea still gives where it would be.
  if (statusBarHidden_) return CGRectZero;
  return statusBarArea();
}

CGRect UIApplication::statusBarArea() const {
  // In the screen's own (portrait) coordinates: along the edge that is on top for the user.
  CGSize screen = UIScreen::mainScreen()->bounds().size;
  switch (statusBarOrientation_) {
    case UIInterfaceOrientation::PortraitUpsideDown:
      // Example on a 320 by 480 screen: the bar is at (0, 460), 320 wide and 20 high.
      return CGRectMake(0, screen.height - 20, screen.width, 20);
    case UIInterfaceOrientation::LandscapeLeft:
      return CGRectMake(0, 0, 20, screen.height);
    case UIInterfaceOrientation::LandscapeRight:
      return CGRectMake(screen.width - 20, 0, 20, screen.height);
    default:
      return CGRectMake(0, 0, screen.width, 20);
  }
}

std::shared_ptr<UIResponder> UIApplication::nextResponder() const {
  // The delegate is the next responder only when it is a UIResponder; otherwise the chain ends
  // with null.
  return std::dynamic_pointer_cast<UIResponder>(delegate_);
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const {
  std::vector<std::shared_ptr<UIWindow>> out;
  // Windows already gone are skipped; the stable sort puts the lowest level first and keeps the
  // order of registration among equal levels.
  for (const auto& w : windows_)
    if (auto window = w.lock()) out.push_back(std::move(window));
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return a->windowLevel() < b->windowLevel();
  });
  return out;
}

void UIApplication::registerForRemoteNotificationTypes(UIRemoteNotificationType types) {
  requestedTypes_ = types;
  registrationPending_ = true;
}

bool UIApplication::canOpenURL(const std::shared_ptr<NSURL>& url) const {
  std::string scheme = lowerScheme(url);
  // The scheme is compared in lower case, so "HTTPS" matches "https".
  return !scheme.empty() && installedSchemes_.count(scheme);
}

bool UIApplication::openURL(const std::shared_ptr<NSURL>& url) {
  if (!url) return false;
  // The watcher sees every non-null URL, even one that cannot be opened.
  if (auto watcher = openedURLWatcher()) watcher(url->absoluteString());
  if (!canOpenURL(url)) return false;
  auto it = urlHandlers_.find(lowerScheme(url));
  if (it != urlHandlers_.end() && it->second) {
    // The handler runs later on the main run loop, not inside openURL; true is returned even when
    // no handler is registered.
    NSRunLoop::mainRunLoop()->performBlock([handler = it->second, url] { handler(url); });
  }
  return true;
}

UIBackgroundTaskIdentifier UIApplication::beginBackgroundTaskWithExpirationHandler(
    std::function<void()> handler) {
  // Identifiers start at 1, since reset sets nextTaskId_ to 1, and rise by one for each task.
  UIBackgroundTaskIdentifier id = nextTaskId_++;
  backgroundTasks_[id] = BackgroundTask{std::move(handler), false};
  return id;
}

void UIApplication::endBackgroundTask(UIBackgroundTaskIdentifier identifier) {
  backgroundTasks_.erase(identifier);
}

void UIApplication::setTerminateHook(TerminateHook hook) {
  terminateHook() = std::move(hook);
}

void UIApplication::exitProcess(int status) {
  // With a hook installed the process does not exit; the hook only receives the status.
  if (auto hook = terminateHook()) {
    hook(status);
  } else {
    std::exit(status);
  }
}

void UIApplication::post(std::string_view name) {
  NSNotificationCenter::defaultCenter()->postNotificationName(name, Value(sharedApplication()));
}

bool UIApplication::launch(const Value& launchOptions) {
  // A second launch returns false without calling the delegate.
  if (launched_) return false;
  launched_ = true;
  auto keep = sharedApplication();
  // Inactive during finish-launching and the URL hand-over, active before did become active.
  state_ = UIApplicationState::Inactive;
  bool ok = true;
  if (auto d = delegate_) ok = d->applicationDidFinishLaunchingWithOptions(*this, launchOptions);
  post(UIApplicationDidFinishLaunchingNotification);
  // A launch to open a URL hands it over once the delegate has agreed to launch.
  auto url = launchOptions[UIApplicationLaunchOptionsURLKey].object<NSURL>();
  // The URL is handed over only when finishing returned true and a delegate exists; the delegate's
  // answer becomes launch's result.
  if (ok && url && delegate_) {
    ok = delegate_->applicationOpenURLSourceApplicationAnnotation(
        *this, url,
        std::string(launchOptions[UIApplicationLaunchOptionsSourceApplicationKey].string()),
        launchOptions[UIApplicationLaunchOptionsAnnotationKey]);
  }
  state_ = UIApplicationState::Active;
  if (auto d = delegate_) d->applicationDidBecomeActive(*this);
  post(UIApplicationDidBecomeActiveNotification);
  return ok;
}

void UIApplication::reset() {
  delegate_.reset();
  state_ = UIApplicationState::Inactive;
  launched_ = false;
  terminated_ = false;
  badgeNumber_ = 0;
  networkActivityIndicatorVisible_ = false;
  statusBarHidden_ = false;
  statusBarStyle_ = 0;
  statusBarOrientation_ = UIInterfaceOrientation::Portrait;
  keyWindow_.reset();
  windows_.clear();
  registrationPending_ = false;
  requestedTypes_ = enabledTypes_ = UIRemoteNotificationTypeNone;
  installedSchemes_ = systemSchemes();
  urlHandlers_.clear();
  nextTaskId_ = 1;
  backgroundTasks_.clear();
}

void UIApplication::deviceOrientationDidChange(UIDeviceOrientation orientation) {
  UIInterfaceOrientation turned;
  // The device's landscape left maps to the interface's landscape right and the other way round;
  // any other device orientation changes nothing.
  switch (orientation) {
    case UIDeviceOrientation::Portrait:
      turned = UIInterfaceOrientation::Portrait;
      break;
    case UIDeviceOrientation::PortraitUpsideDown:
      turned = UIInterfaceOrientation::PortraitUpsideDown;
      break;
    case UIDeviceOrientation::LandscapeLeft:
      turned = UIInterfaceOrientation::LandscapeRight;
      break;
    case UIDeviceOrientation::LandscapeRight:
      turned = UIInterfaceOrientation::LandscapeLeft;
      break;
    default:
      return;
  }
  auto window = keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  // The turn needs a key window whose root controller autorotates and supports the turned
  // orientation.
  if (!root || !root->shouldAutorotate() ||
      !(root->supportedInterfaceOrientations() & maskOf(turned)))
    return;
  statusBarOrientation_ = turned;
}

void UIApplication::stopMainLoop(int result) {
  // A stop that no main loop took goes with the life that asked for it.
  static ProcessState::Forgetter unasked([] {
    gStopRequested = false;
    gMainResult = 0;
  });
  unasked.arm();
  // The result is stored before the flag is raised, so a loop that sees the flag reads this
  // result.
  gMainResult = result;
  gStopRequested = true;
  // Handling this block ends the loop's current wait.
  NSRunLoop::mainRunLoop()->performBlock([] {});
}

int UIApplicationMain(int, char**, std::shared_ptr<UIApplicationDelegate> delegate) {
  auto app = UIApplication::sharedApplication();
  app->setDelegate(std::move(delegate));
  auto loop = NSRunLoop::mainRunLoop();
  auto keepAlive = loop->addKeepAliveSource(NSDefaultRunLoopMode);
  // The launch is queued, so it runs inside the first runMode call.
  loop->performBlock([app] { app->launch(Value()); }, {std::string(NSDefaultRunLoopMode)});
  while (!gStopRequested) loop->runMode(NSDefaultRunLoopMode, NSRunLoop::kDistantFuture);
  keepAlive->invalidate();
  // Lowering the flag lets a later UIApplicationMain run its loop again.
  gStopRequested = false;
  return gMainResult;
}

NS_CLASS_IMPLEMENTATION(UIApplication) {}
