// The application under test: the app delegate launched through the platform driver on a
// virtual clock, the service's hosts mapped to the local content server on a free port, the
// network forced on or off, the exit hook caught, the end of start-up (and whether the home
// screen's tiles showed then), the bus traffic recorded and the feedback views read.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CFNetwork/CFNetworkConfiguration.h"
#include "Foundation/NSObject.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/ProcessState.h"
#include "Foundation/Value.h"
#include "SystemConfiguration/SCNetworkReachability.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIWindow.h"
#include "app/AppDelegate.h"
#include "app/ServiceHosts.h"
#include "app/StartUpWatch.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIFilePath.h"
#include "model/ChannelItem.h"
#include "model/Status.h"
#include "net/api/ClientRequest.h"
#include "screens/home/varimostaViewController.h"
#include "screens/reading/ChannelViewController.h"
#include "server/ContentServer.h"
#include "support/BusRecorder.h"
#include "support/DeviceNetwork.h"
#include "support/MainLoop.h"
#include "support/ShownFeedback.h"
#include "support/ui/ScreenDriver.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/UIButtonView.h"
#include "ui/framework/UINaviCtrl.h"
#include "uilib/views/CustomerLauncherItem.h"
#include "uilib/views/ULLauncherView.h"

namespace apptest {

// The feed item a table row shows, if any.
inline std::shared_ptr<UIHomeViewCell> itemViewOf(const std::shared_ptr<UITableViewCell>& cell) {
  if (!cell) return nullptr;
  for (const auto& sub : cell->contentView()->subviews())
    if (auto item = std::dynamic_pointer_cast<UIHomeViewCell>(sub)) return item;
  return nullptr;
}

inline void mapServiceHostsTo(int port) {
  // As start-up maps them.
  for (const auto& host : serviceHosts()) CFNetworkMapHost(host, 0, "127.0.0.1", port);
}

using testsupport::forceOffline;
using testsupport::forceOnline;

class AppTest : public ::testing::Test {
 protected:
  AppTest() = default;
  // The content server made with the options (one keeping what readers write, say).
  explicit AppTest(zept::server::ContentServer::Options options) : server(std::move(options)) {}

  void SetUp() override {
    port = server.start();
    // Crash reports are tested in children of their own: the test process keeps its handlers.
    server.setLoginSwitch("ErrorLogEnable", false);
    readyToLaunch();
  }
  // What a launch needs of the process: the clock, the recorders, the hosts, the network.
  void readyToLaunch() {
    MainLoop::install(clockStart);
    feedback = ShownFeedback::install();
    UIApplication::setTerminateHook([this](int status) { exits.push_back(status); });
    tilesShown.reset();
    startUp = StartUpWatch::start([this](bool shown) { tilesShown = shown; });
    mapServiceHostsTo(port);
    forceOnline();
  }
  // The app quits as a reader's does, its home kept; launch() then starts it again.
  void quit() {
    NSUserDefaults::standardUserDefaults()->synchronize();
    app.reset();
    ProcessState::restart();
    readyToLaunch();
  }
  void TearDown() override {
    server.releaseSilent();
    // The app the test let go of goes with the restart that ends it, as a quit app would:
    // nothing it made (an observer, a block, a queued perform) keeps it for the process's life.
    // The restart also takes the test's recorders and forced network away.
    std::weak_ptr<AppDelegate> launched = app;
    app.reset();
    ProcessState::restart();
    EXPECT_TRUE(launched.expired())
        << "the app delegate outlived its test, held " << launched.use_count() << " times";
  }

  // A client key the server knows, stored as a registered app stores it.
  std::string storeClientKey() {
    std::string key = server.addClient();
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(key), "registerClientKey");
    defaults->setObject(Value(NSGlobe::getMacAddressOrIdentifier()), "register_key");
    defaults->synchronize();
    return key;
  }

  // The app launched as a registered one, its start-up over and its tiles shown.
  void launchRegistered() {
    storeClientKey();
    launch();
    ASSERT_TRUE(waitFor([&] { return startedUp(); }));
    advance(3);
  }

  std::shared_ptr<AppDelegate> launch(Value options = {}) {
    return launchDelegate(std::make_shared<AppDelegate>(), std::move(options));
  }
  // Launches the given delegate (a test's subclass).
  std::shared_ptr<AppDelegate> launchDelegate(std::shared_ptr<AppDelegate> delegate,
                                              Value options = {}) {
    app = std::move(delegate);
    UIApplicationDriver::launch(app, std::move(options));
    // The home screen's first layout (its tiles) happens now, not while the test lets the
    // first virtual half second pass: the network status is read then, before the replies.
    if (app->window()) app->window()->layoutIfNeeded();
    return app;
  }

  static bool waitFor(const std::function<bool()>& done, double seconds = 30) {
    return MainLoop::runUntil(done, seconds);
  }
  static void advance(double seconds) { MainLoop::advance(seconds); }
  // Lets virtual time pass in steps until the predicate holds (for app delays that start when a
  // reply has been read).  Each step waits for the replies on their way before the clock moves
  // (MainLoop.h), with a little real time in between for the app's other threads (pictures
  // decoded, lists staged).
  static bool advanceUntil(const std::function<bool()>& done, double step = 0.5, int steps = 400) {
    for (int i = 0; i < steps; ++i) {
      if (MainLoop::runUntil(done, 0.02)) return true;
      MainLoop::advance(step);
    }
    return done();
  }

  // The news channel ("要闻") pushed as its tile pushes it, once its first page of 20 items is
  // listed; null, with the failure recorded, when the channel list has no such channel.
  std::shared_ptr<ChannelViewController> pushNewsChannel() {
    auto channels = ChannelItem::getChannelList();
    auto news = std::find_if(channels.begin(), channels.end(),
                             [](const ChannelItemPtr& c) { return c->name == "要闻"; });
    EXPECT_NE(news, channels.end());
    if (news == channels.end()) return nullptr;
    auto screen = ChannelViewController::initWithChannelItem(*news);
    app->navigationController()->pushViewController(screen, true);
    app->setChannelViewController(screen);
    EXPECT_TRUE(advanceUntil([&] { return screen->statusCount() == 20; }, 0.2));
    advance(1);
    return screen;
  }
  // The app started as a registered one, the news channel open and the list's help tapped away.
  std::shared_ptr<ChannelViewController> openNewsChannel() {
    storeClientKey();
    launch();
    EXPECT_TRUE(waitFor([&] { return startedUp(); }));
    advance(3);
    auto screen = pushNewsChannel();
    if (!screen) return nullptr;
    if (auto help = ScreenDriver::findIdentifier("listHelp")) {
      EXPECT_TRUE(ScreenDriver::tap(help));
      advance(0.5);
    }
    return screen;
  }

  // The screen in front once no push or pop moves the screens (a tap would be lost meanwhile);
  // null when it is no Screen.
  template <class Screen>
  std::shared_ptr<Screen> frontWhenStill() {
    std::shared_ptr<Screen> screen;
    advanceUntil([&] {
      screen = std::dynamic_pointer_cast<Screen>(app->navigationController()->topViewController());
      return screen && !app->navigationController()->isMovingScreens();
    });
    return screen;
  }

  std::shared_ptr<UIView> splash() const {
    return app && app->window() ? app->window()->viewWithTag(kSplashViewTag) : nullptr;
  }
  // Taps the home screen's tile of the channel named so, as a person would: its page shown
  // first.
  bool tapTile(const std::string& name) {
    auto home = app ? app->homeScreen() : nullptr;
    if (!home || !home->launcherView()) return false;
    for (const auto& page : home->launcherView()->pages()) {
      for (const auto& item : page) {
        auto tile = std::dynamic_pointer_cast<CustomerLauncherItem>(item);
        if (!tile || tile->channelItem()->name != name) continue;
        home->launcherView()->scrollToItem(item, false);
        app->window()->layoutIfNeeded();
        auto button = home->launcherView()->buttonForItem(*item);
        return button && ScreenDriver::tap(button);
      }
    }
    return false;
  }
  // Start-up is over: the login or re-open reply was handled (or an offline start went on).
  bool startUpOver() const { return tilesShown.has_value(); }
  // Over, with the server's login granted.
  bool loggedIn() const { return startUpOver() && ClientRequest::engine()->loginGranted(); }
  // Logged in, and the home screen shows its tiles.
  bool startedUp() const { return loggedIn() && tilesShown == true; }

  zept::server::ContentServer server;
  int port = 0;
  std::shared_ptr<AppDelegate> app;
  // Where the virtual clock of the next launch starts (the servers keep this machine's time).
  double clockStart = VirtualClock::kDefaultStart;
  std::vector<int> exits;
  std::shared_ptr<StartUpWatch> startUp;
  // Whether the home screen showed tiles when start-up was over; nothing before.
  std::optional<bool> tilesShown;
  // What the feedback views show.
  std::shared_ptr<ShownFeedback> feedback;
};

// The visible rows of a feed list whose item has a picture of its own: the item's thumbnail
// address and the row's picture button.
inline std::vector<std::pair<std::string, std::shared_ptr<UIButtonView>>> visiblePictures(
    const std::shared_ptr<UITableView>& table) {
  std::vector<std::pair<std::string, std::shared_ptr<UIButtonView>>> out;
  table->layoutIfNeeded();
  for (const auto& cell : table->visibleCells()) {
    for (const auto& sub : cell->contentView()->subviews()) {
      auto item = std::dynamic_pointer_cast<UIHomeViewCell>(sub);
      auto status = item ? std::dynamic_pointer_cast<Status>(item->weiboitem()) : nullptr;
      if (!status || status->thumbnailPic.empty()) continue;
      out.emplace_back(status->thumbnailPic.str(),
                       std::dynamic_pointer_cast<UIButtonView>(item->viewWithTag(45)));
    }
  }
  return out;
}

// Every visible row's picture is in the picture cache.  A download's file is put in place on the
// network thread a moment before its row hears that it finished, on the main thread: a test
// that looks at the rows waits for thumbnailsShown, not for this.
inline bool thumbnailsOnDisk(const std::shared_ptr<UITableView>& table) {
  for (const auto& [address, button] : visiblePictures(table)) {
    auto path = UIFilePath::getImageWithPath(address);
    if (!path || !std::filesystem::exists(*path)) return false;
  }
  return true;
}

// Every visible row with a picture shows it, no row is waiting for one: the list will not be
// rebuilt under a finger by a picture arriving.
inline bool thumbnailsShown(const std::shared_ptr<UITableView>& table) {
  for (const auto& [address, button] : visiblePictures(table))
    if (!button || !button->image() || button->image()->name() == "loadImg.png") return false;
  return true;
}

}  // namespace apptest
