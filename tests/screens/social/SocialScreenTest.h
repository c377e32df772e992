// The fixture of the social screens' tests: the local content server and the dispatcher on the
// virtual clock, a shown window whose navigation controller's root is a composer stand-in that
// records what the pickers hand back, and the bus recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "CFNetwork/CFNetworkConfiguration.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIWindow.h"
#include "core/NSGlobe.h"
#include "core/NotificationNames.h"
#include "core/UIBkImageView.h"
#include "net/api/ApiTestSupport.h"
#include "net/api/KeychainUtils.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/PlatformOnLoopback.h"
#include "net/api/WBEngine.h"
#include "screens/social/SelectDelegate.h"
#include "server/DemoData.h"
#include "server/PlatformServer.h"
#include "support/BusRecorder.h"
#include "support/ContentServerBinding.h"
#include "support/MainLoop.h"
#include "support/TestHTTPServer.h"
#include "support/ui/ScreenDriver.h"
#include "ui/framework/UINaviCtrl.h"

namespace socialtest {

// The screen that opened a picker: what it was handed, in order.
class Composer : public UIViewController, public SelectDelegate, public SelectFriendDelegate {
 public:
  std::vector<std::string> handed;
  void selectTopic(const std::string& text) override { handed.push_back(text); }
};

class SocialScreenTest : public apitest::ServerClientTest {
 protected:
  static constexpr int64_t kReader = 3100000001;

  void SetUp() override {
    ServerClientTest::SetUp();
    NSUserDefaults::standardUserDefaults()->setObject(Value(key), "registerClientKey");
    UIBkImageView::defaultSet();
    NSGlobe::getEngine()->setThemeNum(1);
    NSWeiBoNet::getNetEngine();
    composer = std::make_shared<Composer>();
    nav = std::make_shared<UINaviCtrl>(composer);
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

  // The demo platform data, which a test may add to.
  static nlohmann::json platformData() { return platformtest::PlatformOnLoopback::demoData(); }

  // Starts the platform server on the data and binds the reader ("阅读者小周") as a login
  // and the app's binding at the content server leave it.
  void bindReader(const nlohmann::json& data) {
    platform.start(data, "social");
    bindAtContentServer(server, key, std::to_string(kReader), platform.bind(kReader));
  }

  std::vector<BusRecorder::Post> requests(int type) const {
    std::vector<BusRecorder::Post> out;
    for (const auto& p : bus->posts)
      if (p.name == kGlobeRequest && p.type == type) out.push_back(p);
    return out;
  }

  // The texts the rows of a table show, section by section, as "<section>:<text>".
  static std::vector<std::string> rowTexts(const std::shared_ptr<UITableView>& table) {
    std::vector<std::string> out;
    auto source = table->dataSource().lock();
    long sections = source->numberOfSectionsInTableView(table);
    for (long s = 0; s < sections; ++s) {
      for (long r = 0; r < source->tableViewNumberOfRowsInSection(table, s); ++r) {
        auto cell = source->tableViewCellForRowAtIndexPath(table, NSIndexPath{s, r});
        std::string text = cell->textLabel()->text();
        for (const auto& sub : cell->contentView()->subviews())
          if (auto label = std::dynamic_pointer_cast<UILabel>(sub);
              label && label != cell->textLabel() && text.empty())
            text = label->text();
        out.push_back((sections > 1 ? std::to_string(s) + ":" : std::string()) + text);
      }
    }
    return out;
  }

  std::shared_ptr<Composer> composer;
  std::shared_ptr<UINaviCtrl> nav;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<BusRecorder> bus;
  platformtest::PlatformOnLoopback platform;
};

}  // namespace socialtest
