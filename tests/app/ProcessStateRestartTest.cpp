// Every kind of state the platform and the app keep for a start of the process is let go when
// that state restarts, and is made and let go again in the next start: each keeper records how
// to let go once per start, not only in the first.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AVFoundation/AVAudioPlayer.h"
#include "CoreText/PangoTextMeasurer.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSTimer.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIDimmingView.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UIPasteboard.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITouchDelivery.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWebView.h"
#include "UIKit/UIWindow.h"
#include "core/SharedUDID.h"
#include "core/UsageLogFile.h"
#include "model/OriginalArticle.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "net/http/HXDownloadCache.h"
#include "support/MainLoop.h"
#include "ui/framework/NSStatusShow.h"
#include "uilib/core/NSDate+ULCategory.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/network/ULURLCache.h"

namespace {

// One keeper: `make` makes or installs its state in this start and returns a check, run after
// the restart, that the state was let go.
struct Keeper {
  // Shown in the scoped trace, so a failed check names the keeper and the start it failed in.
  const char* name;
  // Called once per start, before ProcessState::restart(); the check it returns is called right
  // after that restart.
  std::function<std::function<bool()>()> make;
};

// The check holds the state only weakly, so it keeps nothing alive itself: it passes once every
// other owner, the keeper included, has dropped it.
template <class T>
std::function<bool()> expires(const std::shared_ptr<T>& made) {
  return [watch = std::weak_ptr<T>(made)] { return watch.expired(); };
}

// Passes when the instance seen in this start is gone, or when the accessor, called after the
// restart, hands back another instance; it fails only while the accessor still returns the very
// same object.
template <class T>
std::function<bool()> notTheSame(const std::shared_ptr<T>& made, std::shared_ptr<T> (*now)()) {
  return [watch = std::weak_ptr<T>(made), now] { return watch.expired() || now() != watch.lock(); };
}

// Installed as the current log file, it reads nothing, records nothing and reports every update as
// failed.
class NoLogFile : public UsageLogFile {
 public:
  std::optional<std::vector<std::shared_ptr<NSSectionItem>>> parseSectionArray(
      const std::string&) override {
    return std::nullopt;
  }
  void addLogInfo(const std::string&, const NSSectionItem&) override {}
  void modifyLogInfo(const std::string&, const NSSectionItem&, const std::string&) override {}
  bool updataSectionArray(const std::string&, std::string_view, const Value&) override {
    return false;
  }
};

// Reports signed out and never expired, and its logIn does nothing.
class NoAccount : public ClientPlatformAccount {
 public:
  bool isLoggedIn() override { return false; }
  bool isAuthorizeExpired() override { return false; }
  bool isAccountTimeOut() override { return false; }
  void logIn() override {}
};

class QuietDelegate : public UIApplicationDelegate {};

// A 320 by 480 window made key and visible, returned so that a keeper can keep it past the
// restart.
std::shared_ptr<UIWindow> shownWindow() {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->makeKeyAndVisible();
  return window;
}

std::vector<Keeper> keepers() {
  return {
      {"view animations",
       [] {
         // The view is owned by the animation block alone once this lambda returns.
         auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
         auto completed = std::make_shared<bool>(false);
         UIView::animateWithDuration(
             1, [view] { view->setAlpha(0); }, [completed](bool) { *completed = true; });
         // Runs the loop 2 seconds, past the 1-second duration: a completion that has not run by
         // then shows the restart dropped the animation.
         return std::function<bool()>([completed] {
           MainLoop::advance(2);
           return !*completed;  // ended without its completion
         });
       }},
      {"prompt windows",
       [] {
         auto window = UIDimmingView::showWindowWith(std::make_shared<UIView>(CGRectZero));
         // Capturing the window keeps it alive, so its hidden flag can still be read after the
         // restart.
         return std::function<bool()>([window] { return window->isHidden(); });
       }},
      {"a set device profile",
       [] {
         UIDeviceProfile profile;
         profile.name = "Restarted";
         UIDevice::setProfile(profile);
         return std::function<bool()>([] { return UIDevice::profile().name != "Restarted"; });
       }},
      {"a title hook",
       [] {
         // The hook does nothing; the check passes when a title set after the restart reads back
         // as "Mine".
         UIViewController::setTitleHook([](UIViewController&, const std::string&) {});
         return std::function<bool()>([] {
           UIViewController controller;
           controller.setTitle("Mine");
           return controller.title() == "Mine";
         });
       }},
      {"pasteboards in memory",
       [] {
         return notTheSame<UIPasteboard>(UIPasteboard::generalPasteboard(),
                                         &UIPasteboard::generalPasteboard);
       }},
      {"the keyboard",
       [] {
         // The window is not captured by the check, which only asks whether the keyboard still
         // shows.
         auto window = shownWindow();
         auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 100, 30));
         window->addSubview(field);
         field->becomeFirstResponder();
         // One second of the loop lets the keyboard come up before it is checked.
         MainLoop::advance(1);
         EXPECT_TRUE(UIKeyboard::isVisible());
         return std::function<bool()>([] { return !UIKeyboard::isVisible(); });
       }},
      {"fingers down",
       [] {
         auto window = shownWindow();
         // Touch 1 begins and never ends, so only the restart can bring the count back to zero.
         UITouchDelivery::deliver({{1, UITouchPhase::Began, CGPointMake(10, 10)}});
         EXPECT_EQ(UITouchDelivery::activeTouchCount(), 1u);
         // The window is captured so it outlives the restart, and its release cannot be what ends
         // the touch.
         return std::function<bool()>(
             [window] { return UITouchDelivery::activeTouchCount() == 0; });
       }},
      {"a scheduled repeating timer and what it keeps",
       [] {
         // The repeating timer's block holds the only other reference to `kept`, so `kept` expires
         // only once the timer and its block are let go.
         auto kept = std::make_shared<int>(0);
         NSTimer::scheduledTimerWithTimeInterval(
             60, true, [kept](const std::shared_ptr<NSTimer>&) { ++*kept; });
         return expires(kept);
       }},
      {"the launched app",
       [] {
         EXPECT_TRUE(UIApplicationDriver::launch(std::make_shared<QuietDelegate>()));
         return std::function<bool()>([] { return !UIApplicationDriver::isLaunched(); });
       }},
      {"an installed text measurer",
       [] {
         auto measurer = std::make_shared<PangoTextMeasurer>();
         TextMeasurer::setCurrent(measurer);
         return std::function<bool()>([measurer] { return TextMeasurer::current() != measurer; });
       }},
      {"recorded sounds",
       [] {
         // Recording begins in this start, so the one play below leaves exactly one playback.
         AVAudioSink::record();
         auto tink = NSBundle::mainBundle()->pathForResource("Tink", "caf");
         auto player = AVAudioPlayer::playerWithContentsOfFile(tink);
         EXPECT_TRUE(player && player->play());
         EXPECT_EQ(AVAudioSink::playbacks().size(), 1u);
         // A second play after the restart leaves the list empty only if the restart stopped the
         // recording; a null player leaves the check resting on that list alone.
         return std::function<bool()>([tink] {
           auto again = AVAudioPlayer::playerWithContentsOfFile(tink);
           if (again) again->play();
           return AVAudioSink::playbacks().empty();  // no longer recording
         });
       }},
      {"the web view's script hook",
       [] {
         UIWebView::setScriptHook(
             [](UIWebView&, std::string_view, std::string) { return std::string("hooked"); });
         EXPECT_EQ(std::make_shared<UIWebView>()->stringByEvaluatingJavaScriptFromString("1"),
                   "hooked");
         return std::function<bool()>([] {
           return std::make_shared<UIWebView>()->stringByEvaluatingJavaScriptFromString("1") !=
                  "hooked";
         });
       }},
      {"articles kept for later",
       [] {
         // The article is read back once, so the store now holds it in memory as well as in its
         // file.
         OriginalArticle article;
         article.originalURL = "http://127.0.0.1/kept";
         EXPECT_TRUE(OriginalArticle::addArticle(article));
         EXPECT_TRUE(OriginalArticle::articleWithURL("http://127.0.0.1/kept"));  // read in
         // Gone from the file behind the store's back: only its memory still has it.
         NSFileManager::defaultManager().removeItemAtPath(OriginalArticle::filePath());
         EXPECT_TRUE(OriginalArticle::articleWithURL("http://127.0.0.1/kept"));
         return std::function<bool()>(
             [] { return !OriginalArticle::articleWithURL("http://127.0.0.1/kept"); });
       }},
      {"the download cache",
       [] {
         return notTheSame<HXDownloadCache>(HXDownloadCache::sharedCache(),
                                            &HXDownloadCache::sharedCache);
       }},
      {"the client's engine",
       [] { return notTheSame<ClientRequest>(ClientRequest::engine(), &ClientRequest::engine); }},
      {"the platform account",
       [] {
         ClientPlatformAccount::setCurrent(std::make_shared<NoAccount>());
         // Passes when the restart cleared the installed account and reading it does not make
         // another.
         return std::function<bool()>([] { return !ClientPlatformAccount::current(); });
       }},
      {"the usage log file",
       [] {
         UsageLogFile::setCurrent(std::make_shared<NoLogFile>());
         return std::function<bool()>([] { return !UsageLogFile::current(); });
       }},
      {"the dispatcher",
       [] {
         return notTheSame<NSWeiBoNet>(NSWeiBoNet::getNetEngine(), &NSWeiBoNet::getNetEngine);
       }},
      {"the status bar",
       [] { return notTheSame<NSStatusShow>(NSStatusShow::engine(), &NSStatusShow::engine); }},
      {"picture caches",
       [] {
         auto shared = ULURLCache::sharedCache();
         // Held weakly, so the check does not keep the named cache alive.
         std::weak_ptr<ULURLCache> named = ULURLCache::cacheWithName("Restarted");
         return std::function<bool()>([watch = std::weak_ptr<ULURLCache>(shared), named] {
           // Both caches must change: a restart that lets go of only the shared one, or only the
           // named one, fails.
           return ULURLCache::sharedCache() != watch.lock() &&
                  ULURLCache::cacheWithName("Restarted") != named.lock();
         });
       }},
      {"the global navigator",
       [] {
         ULBaseNavigator::setGlobalNavigator(std::make_shared<ULBaseNavigator>());
         return std::function<bool()>([] { return !ULBaseNavigator::globalNavigator(); });
       }},
      {"date formatters",
       [] {
         // Formatting once makes the formatters in this start; the check needs them made again
         // after the restart.
         EXPECT_FALSE(formatDate(NSDateValue()).empty());
         return std::function<bool()>([] { return !formatDate(NSDateValue()).empty(); });
       }},
      {"the shared device identifier",
       [] {
         auto made = SharedUDID::value();
         EXPECT_FALSE(made.empty());
         // Passes only when the value after the restart equals the one read before it, so the
         // identifier must survive the restart unchanged.
         return std::function<bool()>([made] { return SharedUDID::value() == made; });
       }},
  };
}

TEST(ProcessStateRestartTest, EveryKeepersStateIsLetGoAtEachRestartAndMadeAgainAfterIt) {
  // Installed once for the whole test; the keepers that run the loop and the restarts all work on
  // this loop.
  MainLoop::install();
  for (const Keeper& keeper : keepers()) {
    // Three starts per keeper: a keeper that records how to let go only in its first start passes
    // the first round and fails the second or third.
    for (int life = 1; life <= 3; ++life) {
      SCOPED_TRACE(std::string(keeper.name) + ", start " + std::to_string(life));
      auto letGo = keeper.make();
      // The check runs only after this call; calling it before would test the state while it is
      // still held.
      ProcessState::restart();
      EXPECT_TRUE(letGo());
    }
  }
}

}  // namespace
