// The fixture of the trade fair's screens: the local content server with a registered client
// and the dispatcher on the virtual clock, a shown window whose navigation controller's root is
// a plain screen, the bus recorded, the seminar library's openers installed, and the platform
// server with the reader bound on request.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CFNetwork/CFNetworkConfiguration.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIWindow.h"
#include "core/NSGlobe.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIBkImageView.h"
#include "net/api/ApiTestSupport.h"
#include "net/api/KeychainUtils.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/PlatformOnLoopback.h"
#include "net/api/WBEngine.h"
#include "screens/seminar/SeminarScreenOpeners.h"
#include "server/DemoData.h"
#include "server/PlatformServer.h"
#include "support/BusRecorder.h"
#include "support/MainLoop.h"
#include "support/TestHTTPServer.h"
#include "support/ui/ScreenDriver.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/UINaviCtrl.h"

namespace tradefairtest {

using Strings = std::vector<std::string>;

class TradeFairTest : public apitest::ServerClientTest {
 protected:
  static constexpr int64_t kReader = 3100000001;

  void SetUp() override {
    ServerClientTest::SetUp();
    NSUserDefaults::standardUserDefaults()->setObject(Value(key), "registerClientKey");
    UIBkImageView::defaultSet();
    NSGlobe::getEngine()->setThemeNum(1);
    NSWeiBoNet::getNetEngine();
    registerSeminarScreenOpeners();
    root = std::make_shared<UIViewController>();
    nav = std::make_shared<UINaviCtrl>(root);
    nav->setNavigationBarHidden(true);
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    MainLoop::advance(1);
    bus = BusRecorder::observing({kGlobeRequest});
  }
  void TearDown() override {
    ServerClientTest::TearDown();
    platform.stop();
  }

  // Starts the platform server on the demo data and binds the reader as a login leaves it.
  void bindReader() {
    platform.start(platformtest::PlatformOnLoopback::demoData(), "tradefair");
    platform.bind(kReader);
  }

  // Pushes the screen and lets it settle.
  template <class Screen>
  std::shared_ptr<Screen> show(std::shared_ptr<Screen> screen, double settle = 0.5) {
    nav->pushViewController(screen, false);
    MainLoop::advance(settle);
    window->layoutIfNeeded();
    return screen;
  }
  std::shared_ptr<UIViewController> top() const { return nav->viewControllers().back(); }

  // The data of the requests of that type posted so far, as texts.
  std::vector<Strings> requests(RequestType type) const {
    std::vector<Strings> out;
    for (const auto& p : bus->posts)
      if (p.name == kGlobeRequest && p.type == toInt(type))
        out.push_back(BusRecorder::texts(p.data));
    return out;
  }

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

  std::shared_ptr<UIViewController> root;
  std::shared_ptr<UINaviCtrl> nav;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<BusRecorder> bus;
  platformtest::PlatformOnLoopback platform;

 private:
  std::vector<std::shared_ptr<void>> recorders_;
};

// The label of the view tree showing exactly the text.
inline std::shared_ptr<UILabel> labelWithText(const std::shared_ptr<UIView>& root,
                                              std::string_view text) {
  if (!root) return nullptr;
  for (const auto& v : root->subviews()) {
    if (auto l = std::dynamic_pointer_cast<UILabel>(v); l && l->text() == text && !l->isHidden())
      return l;
    if (auto found = labelWithText(v, text)) return found;
  }
  return nullptr;
}

}  // namespace tradefairtest
