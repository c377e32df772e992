// The microblog platform beside the local content server, as scripts/run serves it: https for
// the platform's API host with a certificate of a local authority made in the test's home, its
// mobile site by http, the authority trusted by the app, the two servers one demo world (the
// statuses posted through the content server published on the platform, which answers comments,
// likes and favourites from the content server's record); and the reader's part in the
// platform's sign-in dialog.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CFNetwork/CFNetworkConfiguration.h"
#include "Foundation/NSPathUtilities.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIWindow.h"
#include "core/NSConfig.h"
#include "net/api/WBAuthorizeWebView.h"
#include "server/ContentServer.h"
#include "server/LocalAuthority.h"
#include "server/PlatformServer.h"
#include "support/MainLoop.h"
#include "support/ui/ScreenDriver.h"

namespace apptest {

class PlatformBeside {
 public:
  explicit PlatformBeside(zept::server::ContentServer& content) : content_(content) {
    auto folder = std::filesystem::path(NSHomeDirectory()) / "server-platform";
    std::vector<std::string> hosts = {NSConfig::platformApiHost(), NSConfig::platformMobileHost()};
    auto authority = zept::server::LocalAuthority::open(folder, hosts);
    authority.issueServerCertificate(hosts);
    options_.certificateFile = authority.serverCertificateFile();
    options_.keyFile = authority.serverKeyFile();
    // It keeps its tokens and follows there, as the run's server does.
    options_.homeDir = folder;
    authorityFile_ = authority.certificateFile();
    start();
    tellTheApp();
  }
  // The platform's hosts mapped to the server and its authority trusted, as the run tells the
  // app at each start (again after a restart of the process's state: the app's next launch).
  void tellTheApp() {
    CFNetworkMapHost(NSConfig::platformApiHost(), 443, "127.0.0.1", server->port());
    CFNetworkMapHost(NSConfig::platformMobileHost(), 80, "127.0.0.1", server->sitePort());
    trusted = CFNetworkAddTrustedCertificatesFromFile(authorityFile_.string());
  }
  // Stops the server and starts a new one on the same folder, as a second run does.
  void restart() {
    content_.checkBindingsWith(nullptr);
    server->stop();
    server.reset();
    start();
  }
  ~PlatformBeside() {
    content_.checkBindingsWith(nullptr);
    server->stop();
    CFNetworkRemoveTrustedCertificates();
  }
  PlatformBeside(const PlatformBeside&) = delete;
  PlatformBeside& operator=(const PlatformBeside&) = delete;

  // The sign-in dialog over the app, when it shows.
  static std::shared_ptr<WBAuthorizeWebView> dialog() {
    for (const auto& window : UIApplication::sharedApplication()->windows())
      for (const auto& v : window->subviews())
        if (auto d = std::dynamic_pointer_cast<WBAuthorizeWebView>(v)) return d;
    return nullptr;
  }

  // Waits for the dialog's page to show its form; false when it does not.
  static bool pageShown(const std::function<void(double)>& settle) {
    bool ready = MainLoop::runUntil([&] {
      settle(0.1);
      auto shown = dialog();
      return shown && !shown->webView()->isLoading() && shown->webView()->controlView("passwd");
    });
    settle(1);  // the dialog's opening animation
    return ready;
  }

  // The reader types into the page's form (the account only when given) and sends it.
  static void signIn(const std::string& login, const std::string& password) {
    auto shown = dialog();
    ASSERT_TRUE(shown);
    auto web = shown->webView();
    auto user = std::dynamic_pointer_cast<UITextField>(web->controlView("userId"));
    auto secret = std::dynamic_pointer_cast<UITextField>(web->controlView("passwd"));
    ASSERT_TRUE(user && secret);
    // The password first: the keyboard it brings up leaves the account field above it.
    ASSERT_TRUE(ScreenDriver::tap(secret));
    ASSERT_TRUE(ScreenDriver::typeText(password));
    if (!login.empty()) {
      ASSERT_TRUE(ScreenDriver::tap(user));
      ASSERT_TRUE(ScreenDriver::typeText(login));
    }
    ASSERT_TRUE(ScreenDriver::pressReturn());
  }

  std::unique_ptr<zept::server::PlatformServer> server;
  bool trusted = false;

 private:
  void start() {
    server = std::make_unique<zept::server::PlatformServer>(options_);
    server->shareWorldWith(content_);
    auto& content = content_;
    content.checkBindingsWith([p = server.get()](int64_t user, const std::string& token) {
      return p->tokenBelongsTo(user, token);
    });
    CFNetworkMapHost(NSConfig::platformApiHost(), 443, "127.0.0.1", server->start());
    CFNetworkMapHost(NSConfig::platformMobileHost(), 80, "127.0.0.1", server->startSite());
  }

  zept::server::ContentServer& content_;
  zept::server::PlatformServer::Options options_;
  std::filesystem::path authorityFile_;
};

}  // namespace apptest
