// The one fixture of screen tests: a shown window of a chosen device profile with a navigation
// controller (its bar hidden, as the app's screens draw their own) over a plain root screen, the
// local content server on a free loopback port with the configuration pointed at it, the local
// platform server on request, the virtual clock, the app's feedback views, the screen driver,
// and recorders of the screen openers.
//
//   class ChannelScreenTest : public ScreenTest {};
//   TEST_F(ChannelScreenTest, ...) {
//     auto screen = show(ChannelViewController::initWithChannelType(1, ListKind::Channel));
//     ASSERT_TRUE(ScreenDriver::tapLabel("刷新"));
//     auto& profiles = record<OpenUserProfile>();
//     ...
//   }
//
// Views a reader sees are found by accessibility label or identifier (ScreenDriver::findLabel,
// findIdentifier), never by tag number.  What callers rely on:
// - SetUp resets nothing by hand: every test starts as a process of its own would (user
//   defaults, device profile, drivers, caches, the HTTP session, screen openers, the bound
//   account, the text measurer, hooks and the virtual clock alike), because CTest runs every
//   test in a process of its own, and because a whole program run in one process restarts the
//   process's state before each test (ProcessState, tests/support/TestMain.cpp).  It installs
//   the test's device, clock and the hooks start-up installs.  TearDown stops the servers.
// - A subclass picks another device (say the 568-point-high one) by overriding profile(),
//   another first screen by overriding makeRoot(), and no content server by overriding
//   servesContent().  The virtual clock stands at its start when
//   the test begins.
// Main thread only; only for test programs that link the screen framework and the local
// servers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AVFoundation/AVAudioPlayer.h"
#include "CFNetwork/CFNetworkConfiguration.h"
#include "CoreText/TextMeasurer.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITouchDelivery.h"
#include "UIKit/UIWebView.h"
#include "UIKit/UIWindow.h"
#include "core/NSConfig.h"
#include "core/UIBkImageView.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/HXWebPageLoader.h"
#include "server/ContentServer.h"
#include "server/PlatformServer.h"
#include "support/MainLoop.h"
#include "support/TestHTTPServer.h"
#include "support/ui/ScreenDriver.h"
#include "ui/framework/FeedbackViews.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/UINaviCtrl.h"

class ScreenTest : public ::testing::Test {
 protected:
  // The device the window is shown on; the default is the 320 x 480 point one.
  virtual UIDeviceProfile profile() const { return UIDeviceProfile{}; }
  // The navigation controller's first screen, made after the reset (a plain one by default).
  virtual std::shared_ptr<UIViewController> makeRoot() {
    return std::make_shared<UIViewController>();
  }
  // Whether the content server runs and the configuration points at it.  A test that fills its
  // screens itself says no: with the app's own configuration its screens' requests fail as they
  // do offline, and no server's page lands over what the test put there.
  virtual bool servesContent() const { return true; }

  void SetUp() override {
    UIDevice::setProfile(profile());
    AVAudioSink::record();
    clock = MainLoop::install();
    // The hooks start-up installs.
    FeedbackViews::install();
    UIBkImageView::defaultSet();
    HXWebPageLoader::install();
    if (servesContent()) {
      content.start();
      pointConfigurationAt(content.baseURL());
    }
    root = makeRoot();
    navigation = std::make_shared<UINaviCtrl>(root);
    navigation->setNavigationBarHidden(true);
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // The clock has not moved: a screen's timers count from here.
    MainLoop::pump();
    window->layoutIfNeeded();
  }
  void TearDown() override {
    if (platform_) platform_->stop();
    if (servesContent()) content.stop();
  }

  // Pushes the screen on the navigation controller and lets it settle.
  template <class Screen>
  std::shared_ptr<Screen> show(std::shared_ptr<Screen> screen, double settle = 0.5) {
    navigation->pushViewController(screen, false);
    MainLoop::advance(settle);
    window->layoutIfNeeded();
    return screen;
  }
  std::shared_ptr<UIViewController> top() const { return navigation->viewControllers().back(); }

  // From here on, requests of the kind are recorded instead of opening a screen.
  template <class Request>
  std::vector<Request>& record() {
    auto recorded = std::make_shared<std::vector<Request>>();
    setScreenOpener<Request>(
        [recorded](const std::shared_ptr<UIViewController>&, const Request& request) {
          recorded->push_back(request);
          return std::shared_ptr<UIViewController>();
        });
    recorders_.push_back(recorded);
    return *recorded;
  }

  // The microblog platform server, started on first use over https for the platform's API host
  // (mapped to loopback, its certificate trusted).
  zept::server::PlatformServer& platform() {
    if (!platform_) {
      auto files = testsupport::TestCertificateAuthority::issueServerCertificate(
          {NSConfig::platformApiHost()});
      zept::server::PlatformServer::Options options;
      options.certificateFile = files.certificatePath;
      options.keyFile = files.keyPath;
      platform_ = std::make_unique<zept::server::PlatformServer>(options);
      int port = platform_->start();
      CFNetworkMapHost(NSConfig::platformApiHost(), 443, "127.0.0.1", port);
      CFNetworkAddTrustedCertificatesFromFile(
          testsupport::TestCertificateAuthority::shared().caCertificatePath);
    }
    return *platform_;
  }

  static void pointConfigurationAt(const std::string& base) {
    auto config = NSConfig::engine();
    config->setServerURL(base);
    config->setPostServerURL(base);
    config->setAccountServerURL(base);
    config->setLogServerURL(base);
  }

  std::shared_ptr<VirtualClock> clock;
  zept::server::ContentServer content;
  std::shared_ptr<UIViewController> root;
  std::shared_ptr<UINaviCtrl> navigation;
  std::shared_ptr<UIWindow> window;

 private:
  std::unique_ptr<zept::server::PlatformServer> platform_;
  std::vector<std::shared_ptr<void>> recorders_;
};
