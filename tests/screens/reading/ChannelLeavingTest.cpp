// Leaving the channel screen, its pages from the local content server: the search that led the
// reader to an item is named in the item's requests while the search is shown, and in none once
// the search is left; and the favourites and read-later tabs keep what each list is as the reader
// goes from one to the other and back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImage.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIWindow.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/StoredKeys.h"
#include "model/Channel.h"
#include "model/NSAdInfo.h"
#include "model/NSLoginData.h"
#include "net/api/ApiTestSupport.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/NSWeiBoNet.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/UIContentView.h"
#include "support/ContentServerBinding.h"
#include "support/DeviceNetwork.h"
#include "support/MainLoop.h"
#include "support/ui/ScreenDriver.h"
#include "support/ui/ScreenTest.h"

namespace {

using zept::server::RecordedRequest;

class ChannelLeavingTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    NSGlobe::getEngine()->setThemeNum(1);
    testsupport::forceOnline();
    NSGlobe::getEngine()->setCurNetStatus(1);
    auto defaults = NSUserDefaults::standardUserDefaults();
    key = content.addClient();
    defaults->setObject(Value(key), "registerClientKey");
    NSWeiBoNet::getNetEngine();
    defaults->setBool(true, kShowListHelpKey);
    defaults->setBool(true, "showDetailsHelp");
    // Adverts on, as a login's reply turns them on.
    auto login = std::make_shared<NSLoginData>();
    login->isShowAd = login->isShowListAd = true;
    NSConfig::engine()->setConfig(login);
  }

  // Opens the screen's first item in place (below the list's advert, when one heads it) and
  // waits for the request of the open item.  The tap waits for the list as the server gives it:
  // a channel's list the app kept shows at once and its first page is asked again (isRefreshBar
  // until the reply is in), and that reply rebuilds every row, taking a tap it comes under, a
  // reader's too.  A search's list shows only with its reply.
  void openFirstItem(const std::shared_ptr<ChannelViewController>& screen) {
    ASSERT_TRUE(MainLoop::runUntil([&] {
      return screen->statusCount() > 0 &&
             (screen->currentChannel()->actionType() == ListKind::SearchResults ||
              !screen->isRefreshBar());
    }));
    MainLoop::advance(1);
    auto table = screen->dataTableView();
    table->layoutIfNeeded();
    const long row = screen->adInfo() && screen->adInfo()->isImgExit ? 1 : 0;
    auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
    ASSERT_TRUE(cell);
    const size_t before = content.requests().size();
    ASSERT_TRUE(ScreenDriver::tap(cell));
    MainLoop::advance(1);
    ASSERT_TRUE(screen->isInDetail());
    // The item's page with its advert is asked for as it opens.
    ASSERT_TRUE(MainLoop::runUntil([&] {
      MainLoop::advance(0.05);
      auto all = content.requests();
      for (size_t i = before; i < all.size(); ++i)
        if (all[i].path == "/Channels/Show_Content.aspx") return true;
      return false;
    }));
  }
  // The shown button showing the picture, front first.
  static std::shared_ptr<UIButton> buttonShowingPicture(const std::shared_ptr<UIView>& view,
                                                        const std::string& picture) {
    if (!view || view->isHidden() || view->alpha() < 0.01) return nullptr;
    auto button = std::dynamic_pointer_cast<UIButton>(view);
    auto image = button ? button->imageForState(UIControlStateNormal) : nullptr;
    if (image && image->name() == picture) return button;
    const auto& subviews = view->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
      if (auto found = buttonShowingPicture(*it, picture)) return found;
    return nullptr;
  }
  // The requests of the log that name a source page, of those made for the channel when one is
  // given (an impression record made before may still come in later).
  std::vector<RecordedRequest> namingASource(const std::string& channel = {}) {
    std::vector<RecordedRequest> out;
    for (const auto& r : content.requests()) {
      if (!channel.empty() && r.paramOr("channelid") != channel &&
          r.paramOr("channelID") != channel)
        continue;
      if (r.param("source") || r.param("ref_id")) out.push_back(r);
    }
    return out;
  }

  std::string key;
};

TEST_F(ChannelLeavingTest, ASearchLeftIsNamedInNoLaterItemOrAdvertRequest) {
  struct Case {
    const char* name;
    std::function<void(const std::shared_ptr<ChannelViewController>&)> leave;
  };
  const Case cases[] = {
      {"the return button",
       [](const auto&) {
         ASSERT_TRUE(ScreenDriver::tapText("返回"));
         MainLoop::advance(1);
       }},
      {"the requests cancelled", [](const auto& search) { search->cancelRequest(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    content.clearRequests();
    auto search = show(ChannelViewController::initWithKeyWord("母婴", ListKind::SearchResults));
    openFirstItem(search);
    // While the search is shown, its item and the item's advert name it by its query id.
    auto named = namingASource();
    ASSERT_FALSE(named.empty());
    for (const auto& r : named) {
      SCOPED_TRACE(r.path);
      EXPECT_EQ(r.paramOr("source"), "search");
      EXPECT_FALSE(r.paramOr("ref_id").empty());
    }
    search->returnAction(Value());
    MainLoop::advance(1);

    c.leave(search);
    auto news = show(ChannelViewController::initWithChannelType(101, ListKind::EditorSuggestion));
    openFirstItem(news);
    for (const auto& r : namingASource("101"))
      ADD_FAILURE() << r.path << "?" << r.query << " names the search left";
    navigation->popToRootViewControllerAnimated(false);
    MainLoop::advance(1);
  }
}

// The favourites tab is the favourites list whichever way the reader came to it: after a visit
// to the read-later tab and back, a favourite taken away in its detail closes the detail and
// leaves the list, as on the tab's first showing.  (Read to the letter, the switch back would
// give the favourites tab the read-later list's kind, and the detail would stay open on an
// item no longer in the list.)
TEST_F(ChannelLeavingTest, AFavouriteTakenAwayLeavesTheFavouritesTabAfterAVisitToReadLater) {
  ClientPlatformAccount::setCurrent(std::make_shared<apitest::BoundAccount>());
  bindAtContentServer(content, key, "2010000004");
  // The reader's favourite, kept at the server and known to the app.
  auto net = NSWeiBoNet::getNetEngine();
  postNotification(kGlobeRequest, Value(makeArray({Value("3589120000010080")})),
                   RequestType::AddFavorite);
  ASSERT_TRUE(content.waitForRequests("/Operates/FavoritesCreate.aspx", 1));
  ASSERT_TRUE(MainLoop::runUntil([&] { return !net->favoriteList().empty(); }));

  // The two tabs over the demo world's favourites channel.
  auto channel = Channel::init();
  channel->setChannelId("5");
  channel->setActionType(ListKind::MyFavAndReadLater);
  auto screen = ChannelViewController::initWithChannelItem(nullptr);
  screen->setCurrentChannel(channel);
  show(screen);
  ASSERT_TRUE(MainLoop::runUntil([&] { return screen->statusCount() == 1; })) << window->dump();
  auto tab = [&](long tag) {
    auto button = screen->navigationView()->viewWithTag(tag);
    ASSERT_TRUE(button);
    ASSERT_TRUE(ScreenDriver::tap(button));
    MainLoop::advance(1);
  };
  tab(ChannelViewController::kTabReadLater);
  EXPECT_TRUE(screen->isInReadLater());
  tab(ChannelViewController::kTabFavorites);
  ASSERT_TRUE(screen->isInFavorite());
  ASSERT_TRUE(MainLoop::runUntil([&] { return screen->statusCount() == 1; })) << window->dump();

  openFirstItem(screen);
  auto detail = screen->contentView();
  ASSERT_TRUE(detail);
  auto favourite = buttonShowingPicture(detail->contentCell(), "conFavS");
  ASSERT_TRUE(favourite) << detail->dump();
  ASSERT_TRUE(ScreenDriver::tap(favourite));
  ASSERT_TRUE(content.waitForRequests("/Operates/FavoritesDestroy.aspx", 1));
  ASSERT_TRUE(MainLoop::runUntil([&] {
    MainLoop::advance(0.1);
    return !screen->isInDetail() && screen->statusCount() == 0;
  })) << window->dump();
  EXPECT_TRUE(screen->dataTableView()->viewWithTag(ChannelViewController::kGuideTag));
}

}  // namespace
