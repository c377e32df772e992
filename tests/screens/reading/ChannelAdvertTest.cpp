// The channel screen's list advert and unread badges: with list adverts switched on, the first
// reply starts the picture's download, the next refresh shows the advert row and reports it
// shown, and a close reports it and ends adverts for the run; the badges' pictures and texts by
// count.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIWindow.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NotificationNames.h"
#include "core/StoredKeys.h"
#include "core/UIFilePath.h"
#include "model/NSLoginData.h"
#include "net/api/ApiTestSupport.h"
#include "screens/reading/ChannelViewController.h"
#include "support/BusRecorder.h"

namespace {

constexpr const char* kChannel = "101";
constexpr const char* kPicturePath = "/img/banner/ad_channel_news.jpg";

class ChannelAdvertTest : public apitest::ServerClientTest {
 protected:
  void SetUp() override {
    ServerClientTest::SetUp();
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(key), "registerClientKey");
    defaults->setBool(true, kShowListHelpKey);
    NSGlobe::getEngine()->setThemeNum(1);
    server.setLoginSwitch("isShowChannelListAd", true);
    auto config = NSConfig::engine()->config();
    if (!config) {
      config = std::make_shared<NSLoginData>();
      NSConfig::engine()->setConfig(config);
    }
    config->isShowListAd = true;
    NSWeiBoNet::getNetEngine();
    bus = BusRecorder::observing({kGlobeRequest, kMainTimerAnimal});
  }
  void open() {
    auto channel = Channel::init();
    channel->setChannelId(kChannel);
    channel->setActionType(ListKind::EditorSuggestion);
    screen = std::make_shared<ChannelViewController>();
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    navigation = std::make_shared<UINavigationController>(screen);
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    screen->setCurrentChannel(channel);
    window->layoutIfNeeded();
  }
  std::vector<std::vector<std::string>> sent(RequestType type) {
    std::vector<std::vector<std::string>> out;
    for (const auto& p : bus->posts)
      if (p.type == toInt(type)) out.push_back(BusRecorder::texts(p.data));
    return out;
  }
  bool pictureOnDisk() {
    auto file = UIFilePath::getImageWithPath(server.baseURL() + kPicturePath, 0);
    return file && UIImage::imageWithContentsOfFile(*file);
  }
  CGFloat firstRowHeight() {
    auto table = screen->dataTableView();
    return screen->tableViewHeightForRowAtIndexPath(table, NSIndexPath{0, 0});
  }
  // Refreshes from the bar and waits for the list's reply (which stops the bar's spinner).
  void refreshAndWait() {
    int stops = bus->count(kMainTimerAnimal);
    screen->refresh(Value());
    ASSERT_TRUE(waitFor([&] { return bus->count(kMainTimerAnimal) > stops; }));
  }

  std::shared_ptr<BusRecorder> bus;
  std::shared_ptr<ChannelViewController> screen;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UINavigationController> navigation;
};

TEST_F(ChannelAdvertTest, TheAdvertShowsOnceItsPictureIsThereAndAClosedOneNeverComesBack) {
  open();
  ASSERT_TRUE(waitFor([&] { return screen->adInfo() != nullptr; }));
  EXPECT_EQ(screen->adInfo()->adId, 701);
  // The first reply starts the download; the row waits for the picture.
  EXPECT_FALSE(screen->advertRowShown());
  ASSERT_TRUE(server.waitForRequests(kPicturePath, 1));
  ASSERT_TRUE(NSGlobe::getEngine()->isIphone4());  // the default device draws at scale 2
  EXPECT_EQ(server.requests(kPicturePath)[0].path, kPicturePath);
  ASSERT_TRUE(waitFor([&] { return pictureOnDisk(); }));
  EXPECT_TRUE(sent(RequestType::AdvertShown).empty());

  refreshAndWait();
  ASSERT_TRUE(screen->advertRowShown());
  EXPECT_EQ(firstRowHeight(), 84);
  EXPECT_EQ(sent(RequestType::AdvertShown), (std::vector<std::vector<std::string>>{{"701"}}));

  screen->adCloseAction(Value());
  EXPECT_EQ(sent(RequestType::CloseAdvert), (std::vector<std::vector<std::string>>{{"701"}}));
  EXPECT_FALSE(screen->adInfo());
  EXPECT_TRUE(NSGlobe::getEngine()->isAdClose());
  ASSERT_TRUE(server.waitForRequests("/AD/AD_Hide.aspx", 1));

  // No list shows or asks for an advert again: neither a reply's advert nor the request.
  NSGlobe::getEngine()->setIsAdClose(true);
  server.clearRequests();
  refreshAndWait();
  EXPECT_FALSE(screen->adInfo());
  EXPECT_FALSE(screen->advertRowShown());
  bus->posts.clear();
  screen->refreshBarner();
  EXPECT_TRUE(sent(RequestType::ChannelAdverts).empty());
}

TEST_F(ChannelAdvertTest, TheAdvertRequestCarriesTheChannelsFirstOpenAdvert) {
  open();
  ASSERT_TRUE(waitFor([&] { return screen->statusCount() > 0; }));
  screen->setAdInfo(nullptr);
  bus->posts.clear();
  screen->refreshBarner();
  EXPECT_EQ(sent(RequestType::ChannelAdverts), (std::vector<std::vector<std::string>>{{kChannel}}));
  EXPECT_TRUE(screen->isRefreshBar());
  ASSERT_TRUE(waitFor([&] { return !screen->isRefreshBar(); }));
  ASSERT_TRUE(screen->adInfo());
  EXPECT_EQ(screen->adInfo()->adId, 701);
}

TEST_F(ChannelAdvertTest, TheBadgesShowTheirCountsUpToNinetyNineThenN) {
  auto screen = ChannelViewController::initWithChannelType(5, ListKind::RoDuda);
  screen->view();
  auto button = screen->atMeButton();
  ASSERT_TRUE(button);
  struct Case {
    std::string count;
    const char* image;  // nullptr: no badge
    CGFloat x;
    const char* text;
  } cases[] = {
      {"9", "redCircle", 55, "9"},   {"10", "redCircle2", 52, "10"}, {"99", "redCircle2", 52, "99"},
      {"100", "redCircle", 55, "N"}, {"0", nullptr, 0, ""},          {"", nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // Each starts over an existing badge, which goes first.
    screen->updateButton(button, "3");
    screen->updateButton(button, c.count);
    int badges = 0;
    for (const auto& sub : button->subviews())
      if (sub->tag() == ChannelViewController::kAtMeBadgeTag) ++badges;
    auto badge = std::dynamic_pointer_cast<UIImageView>(
        button->viewWithTag(ChannelViewController::kAtMeBadgeTag));
    if (!c.image) {
      EXPECT_EQ(badges, 0);
      continue;
    }
    EXPECT_EQ(badges, 1);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->image()->name(), c.image);
    EXPECT_EQ(badge->frame(), CGRectMake(c.x, 5, 30, 21));
    auto label = std::dynamic_pointer_cast<UILabel>(badge->subviews().at(0));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), c.text);
  }
  // Only the two tab buttons take badges.
  auto other = UIButton::buttonWithType(UIButtonType::Custom);
  screen->updateButton(other, "5");
  EXPECT_TRUE(other->subviews().empty() ||
              !other->viewWithTag(ChannelViewController::kAtMeBadgeTag));
}

}  // namespace
