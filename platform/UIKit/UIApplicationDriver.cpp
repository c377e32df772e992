/*
 * Drives the shared application through the system's events for tests and the runner. Each public
 * call checks that the application is running and in a fitting state, then uses
 * UIApplicationDriverSteps for the state changes, delegate calls and notifications, which must
 * come in a fixed order. Every call looks up the application afresh through app(), so the driver
 * never holds onto it. Push registration, installed schemes, the opened-URL watcher and background
 * tasks are kept as private fields of UIApplication, which the driver reads and changes directly.
 */
#include "UIKit/UIApplicationDriver.h"

#include <malloc.h>

#include <algorithm>
#include <cctype>

#include "CoreText/TextMeasurer.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIActionSheet.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UIKeyboard.h"

namespace {

// Asked for each time: using the application is what makes a restart put it back.
UIApplication& app() {
  return *UIApplication::sharedApplication();
}

}  // namespace

// The driver reaches into the application's private state; these helpers keep the order of
// calls in one place.
struct UIApplicationDriverSteps {
  // True only between a successful launch and terminate. Every state event below returns false
  // outside that window.
  static bool running() { return app().launched_ && !app().terminated_; }
  static std::shared_ptr<UIApplicationDelegate> delegate() { return app().delegate_; }

  // The delegate and observers run while the state is still Active; the state becomes Inactive
  // only after both have run.
  static void resign() {
    if (auto d = delegate()) d->applicationWillResignActive(app());
    app().post(UIApplicationWillResignActiveNotification);
    app().state_ = UIApplicationState::Inactive;
  }
  static void activate() {
    // The state is set before the delegate call, so didBecomeActive and its observers already see
    // Active.
    app().state_ = UIApplicationState::Active;
    if (auto d = delegate()) d->applicationDidBecomeActive(app());
    app().post(UIApplicationDidBecomeActiveNotification);
  }
  static void toForeground() {
    // willEnterForeground and its notification still see Background; the state becomes Inactive
    // only after them.
    if (auto d = delegate()) d->applicationWillEnterForeground(app());
    app().post(UIApplicationWillEnterForegroundNotification);
    app().state_ = UIApplicationState::Inactive;
  }
  // Brings the application to the inactive state on its way to the front.
  static void toInactive() {
    // From Background, this gives willEnterForeground; from Active, willResignActive; an
    // application that is already Inactive goes through no step.
    if (app().state_ == UIApplicationState::Background) {
      toForeground();
    } else if (app().state_ == UIApplicationState::Active) {
      resign();
    }
  }
};

using Steps = UIApplicationDriverSteps;

void UIApplicationDriver::reset() {
  UIEventDriver::reset();
  // The first responder is made to resign before the keyboard, sheets and the application's own
  // state are reset.
  if (auto first = UIResponder::firstResponder()) first->forceResignFirstResponder();
  UIKeyboard::reset();
  UIActionSheet::removeAllVisibleActionSheets();
  app().reset();
  UIAlertView::removeAllVisibleAlerts();
}

bool UIApplicationDriver::launch(std::shared_ptr<UIApplicationDelegate> delegate,
                                 Value launchOptions) {
  // A second launch returns false and leaves the delegate unchanged.
  if (app().launched_) return false;
  // A launched app lasts until the process's state restarts (UIApplication::sharedApplication):
  // then its windows, prompts and delegate go, and it may be launched again.
  app().setDelegate(std::move(delegate));
  return app().launch(launchOptions);
}

bool UIApplicationDriver::isLaunched() {
  return app().launched_;
}

bool UIApplicationDriver::isTerminated() {
  return app().terminated_;
}

bool UIApplicationDriver::resignActive() {
  // Only an Active application can resign; from Inactive or Background this returns false.
  if (!Steps::running() || app().state_ != UIApplicationState::Active) return false;
  Steps::resign();
  return true;
}

bool UIApplicationDriver::becomeActive() {
  // Only from Inactive; a background application must come back through enterForeground.
  if (!Steps::running() || app().state_ != UIApplicationState::Inactive) return false;
  Steps::activate();
  return true;
}

bool UIApplicationDriver::enterBackground() {
  if (!Steps::running() || app().state_ == UIApplicationState::Background) return false;
  // An Active application first gets willResignActive; an Inactive one goes straight to
  // Background.
  if (app().state_ == UIApplicationState::Active) Steps::resign();
  app().state_ = UIApplicationState::Background;
  if (auto d = Steps::delegate()) d->applicationDidEnterBackground(app());
  app().post(UIApplicationDidEnterBackgroundNotification);
  // The system writes the app's changed defaults as it leaves the screen, so that a setting
  // made without a synchronize of its own outlives the process.
  NSUserDefaults::standardUserDefaults()->synchronize();
  return true;
}

bool UIApplicationDriver::enterForeground() {
  if (!Steps::running() || app().state_ != UIApplicationState::Background) return false;
  // After toForeground the state is Inactive, so activate then makes it Active. The delegate sees
  // willEnterForeground and then didBecomeActive.
  Steps::toForeground();
  Steps::activate();
  return true;
}

bool UIApplicationDriver::terminate() {
  if (!Steps::running()) return false;
  // Only an Active application resigns first; a Background or Inactive one goes straight to
  // willTerminate.
  if (app().state_ == UIApplicationState::Active) Steps::resign();
  if (auto d = Steps::delegate()) d->applicationWillTerminate(app());
  app().post(UIApplicationWillTerminateNotification);
  NSUserDefaults::standardUserDefaults()->synchronize();  // as when entering the background
  // Set last, so the delegate and observers of willTerminate still see a running application;
  // after this, every event returns false.
  app().terminated_ = true;
  return true;
}

bool UIApplicationDriver::receiveMemoryWarning() {
  // The state is not checked, so a background application also gets the warning.
  if (!Steps::running()) return false;
  if (auto d = Steps::delegate()) d->applicationDidReceiveMemoryWarning(app());
  app().post(UIApplicationDidReceiveMemoryWarningNotification);
  // What the system itself lets go of under memory pressure: its text layouts, and the pages
  // the application freed, which the allocator would otherwise keep for later.
  TextMeasurer::current()->clearCache();
  // A pad of 0 keeps no extra free space at the top of the heap.
  malloc_trim(0);
  return true;
}

bool UIApplicationDriver::receiveRemoteNotification(const Value& payload) {
  // Delivered as is, in the Active or Inactive state, without changing the state.
  if (!Steps::running() || app().state_ == UIApplicationState::Background) return false;
  if (auto d = Steps::delegate()) d->applicationDidReceiveRemoteNotification(app(), payload);
  return true;
}

bool UIApplicationDriver::openRemoteNotification(const Value& payload) {
  if (!Steps::running()) return false;
  // From Active, the delegate sees willResignActive, then the push, then didBecomeActive. From
  // Background, it sees willEnterForeground first instead.
  Steps::toInactive();
  if (auto d = Steps::delegate()) d->applicationDidReceiveRemoteNotification(app(), payload);
  Steps::activate();
  return true;
}

bool UIApplicationDriver::openURL(const std::shared_ptr<NSURL>& url,
                                  std::string_view sourceApplication, const Value& annotation) {
  // A null URL returns false before any state change or delegate call.
  if (!Steps::running() || !url) return false;
  Steps::toInactive();
  bool taken = false;
  if (auto d = Steps::delegate())
    taken = d->applicationOpenURLSourceApplicationAnnotation(
        app(), url, std::string(sourceApplication), annotation);
  // The application becomes active even when there is no delegate or the delegate declines the
  // URL.
  Steps::activate();
  return taken;
}

Value UIApplicationDriver::launchOptionsForURL(const std::shared_ptr<NSURL>& url,
                                               std::string_view sourceApplication,
                                               const Value& annotation) {
  // A dictionary is always returned; with no URL, source or annotation it is empty.
  Value options = Value::dictionaryOf();
  if (url) options.dictionary()->setObject(Value(url), UIApplicationLaunchOptionsURLKey);
  if (!sourceApplication.empty())
    options.dictionary()->setObject(Value(sourceApplication),
                                    UIApplicationLaunchOptionsSourceApplicationKey);
  if (!annotation.isNil())
    options.dictionary()->setObject(annotation, UIApplicationLaunchOptionsAnnotationKey);
  return options;
}

Value UIApplicationDriver::launchOptionsForRemoteNotification(const Value& payload) {
  return Value::dictionaryOf(
      {{std::string(UIApplicationLaunchOptionsRemoteNotificationKey), payload}});
}

bool UIApplicationDriver::hasPendingRemoteNotificationRegistration() {
  return app().registrationPending_;
}

UIRemoteNotificationType UIApplicationDriver::requestedRemoteNotificationTypes() {
  return app().requestedTypes_;
}

bool UIApplicationDriver::answerRemoteNotificationRegistration(std::string deviceToken) {
  if (!app().registrationPending_) return false;
  // Pending is cleared before the delegate runs, so the delegate sees no pending registration
  // while it handles the answer.
  app().registrationPending_ = false;
  // Enabled types change only on success; a failure keeps the types of the last registration that
  // succeeded.
  app().enabledTypes_ = app().requestedTypes_;
  if (auto d = Steps::delegate())
    d->applicationDidRegisterForRemoteNotificationsWithDeviceToken(
        app(), Value::data(std::move(deviceToken)));
  return true;
}

bool UIApplicationDriver::failRemoteNotificationRegistration(NSErrorPtr error) {
  if (!app().registrationPending_) return false;
  app().registrationPending_ = false;
  if (auto d = Steps::delegate())
    d->applicationDidFailToRegisterForRemoteNotificationsWithError(app(), error);
  return true;
}

void UIApplicationDriver::installApplication(
    std::string_view scheme, std::function<void(const std::shared_ptr<NSURL>&)> handler) {
  // Lower-casing makes "HTTP" and "http" one scheme. An empty scheme installs nothing.
  std::string key = lowercaseASCIIString(scheme);
  if (key.empty()) return;
  app().installedSchemes_.insert(key);
  if (handler) {
    // Installing again replaces the handler. An empty handler removes the old one but keeps the
    // scheme installed, so openURL still takes it.
    app().urlHandlers_[key] = std::move(handler);
  } else {
    app().urlHandlers_.erase(key);
  }
}

void UIApplicationDriver::uninstallApplication(std::string_view scheme) {
  // An unknown scheme is erased without effect.
  std::string key = lowercaseASCIIString(scheme);
  app().installedSchemes_.erase(key);
  app().urlHandlers_.erase(key);
}

void UIApplicationDriver::watchOpenedURLs(OpenedURLWatcher watcher) {
  UIApplication::openedURLWatcher() = std::move(watcher);
}

size_t UIApplicationDriver::backgroundTaskCount() {
  return app().backgroundTasks_.size();
}

void UIApplicationDriver::expireBackgroundTasks() {
  std::vector<std::function<void()>> handlers;
  // Tasks stay in the map until ended, so the count does not drop here. The expired flag makes a
  // second call skip tasks that were already expired.
  for (auto& [id, task] : app().backgroundTasks_) {
    if (task.expired) continue;
    task.expired = true;
    if (task.expirationHandler) handlers.push_back(task.expirationHandler);
  }
  // A handler usually ends its task, which changes the map.
  for (auto& h : handlers) h();
}

std::vector<std::shared_ptr<UIAlertView>> UIApplicationDriver::visibleAlerts() {
  return UIAlertView::visibleAlerts();
}

bool UIApplicationDriver::tapAlertButton(const std::shared_ptr<UIAlertView>& alert,
                                         long buttonIndex) {
  // A null alert returns false.
  return alert && alert->tapButtonAtIndex(buttonIndex);
}
