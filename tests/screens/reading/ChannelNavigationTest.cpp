// The channel screen's movement and tabs: a pan to the left slides the whole navigation view
// aside with a touch catcher over it, a tap on the catcher brings it back; the list slides out and
// in again; a sub-type tab loads its list and the shown one does nothing; the timeline's and the
// favourites' tabs switch their lists.
#include <gtest/gtest.h>

#include <string>

#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIWindow.h"
#include "core/NSGlobe.h"
#include "core/NotificationNames.h"
#include "core/StoredKeys.h"
#include "model/NSAdInfo.h"
#include "net/api/ApiTestSupport.h"
#include "screens/reading/ChannelViewController.h"
#include "support/BusRecorder.h"
#include "support/ui/ScreenDriver.h"

namespace {

// Fixture that shows a channel screen pushed, without animation, onto a navigation controller
// whose bar is hidden, in a key window. It also records every kGlobeRequest post on the bus, so a
// test can count requests by type.
class ChannelNavigationTest : public apitest::ServerClientTest {
 protected:
  void SetUp() override {
    ServerClientTest::SetUp();
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(key), "registerClientKey");
    // The list help overlay is marked as seen, so it never lies over the list and catches the
    // drags and taps.
    defaults->setBool(true, kShowListHelpKey);
    NSGlobe::getEngine()->setThemeNum(1);
    NSWeiBoNet::getNetEngine();
    // The recorder starts before any screen opens, so posts made while opening are counted too.
    // Tests clear bus->posts before the step they check.
    bus = BusRecorder::observing({kGlobeRequest});
  }
  std::shared_ptr<ChannelViewController> open(int channelType, ListKind kind) {
    screen = ChannelViewController::initWithChannelType(channelType, kind);
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    navigation = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    navigation->pushViewController(screen, false);
    // A tenth of a second passes and then layout runs, so frames are settled before the first drag
    // or tap.
    advance(0.1);
    window->layoutIfNeeded();
    return screen;
  }
  // The navigation view's x origin, as the assertions use it: 0 in place, -225 when slid aside,
  // and -320 or 320 while the list is out.
  CGFloat homeX() { return navigation->view()->frame().origin.x; }
  std::shared_ptr<UIView> catcher() {
    // Looked up across the whole window; null while no catcher is shown.
    return window->viewWithTag(ChannelViewController::kTouchCatcherTag);
  }
  // Counts only the posts since bus->posts was last cleared.
  int requestsOf(RequestType type) { return bus->count(kGlobeRequest, type); }

  std::shared_ptr<BusRecorder> bus;
  std::shared_ptr<ChannelViewController> screen;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UINavigationController> navigation;
};

TEST_F(ChannelNavigationTest, APanPast150SlidesTheViewAsideAndATapOnItBringsItBack) {
  open(101, ListKind::EditorSuggestion);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The drag runs from x 280 to x 80, 200 points to the left, which is past the 150 the test
    // name gives.
    ASSERT_TRUE(ScreenDriver::drag(CGPointMake(280, 300), CGPointMake(80, 300), 0.3));
    advance(0.1);
    // At 0.1 s the slide is still running, and the catcher is added only once it ends (by 0.25 s).
    EXPECT_FALSE(catcher());
    advance(0.15);
    EXPECT_EQ(homeX(), -225);
    EXPECT_TRUE(screen->homeViewIsOutOfStage());
    ASSERT_TRUE(catcher());
    EXPECT_EQ(catcher()->frame(), navigation->view()->frame());

    // A tap anywhere on the slid view.
    ASSERT_TRUE(ScreenDriver::tap(CGPointMake(40, 200)));
    // The out-of-stage flag clears at the tap itself. The catcher stays until the slide back ends:
    // it is still there at 0.2 s and gone by 0.35 s.
    EXPECT_FALSE(screen->homeViewIsOutOfStage());
    advance(0.2);
    EXPECT_TRUE(catcher());
    advance(0.15);
    EXPECT_EQ(homeX(), 0);
    EXPECT_FALSE(catcher());
  }
}

TEST_F(ChannelNavigationTest, TheListSlidesOutToTheSideItLeansToAndBackIn) {
  open(101, ListKind::EditorSuggestion);
  struct Case {
    bool aside;
    CGFloat out;
  } cases[] = {{true, -320}, {false, 320}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    if (c.aside) {
      screen->moveToLeftSide();
      advance(0.3);
      ASSERT_EQ(homeX(), -225);
    }
    screen->reloadChannelView();
    advance(0.25);
    EXPECT_EQ(homeX(), c.out);
    EXPECT_FALSE(catcher());
    // After 0.75 s in all, the list is back at x 0 from either side.
    advance(0.5);
    EXPECT_EQ(homeX(), 0);
    EXPECT_FALSE(screen->homeViewIsOutOfStage());
  }
}

TEST_F(ChannelNavigationTest, ASubTypeTabLoadsItsListAndTheShownTabDoesNothing) {
  struct Case {
    ListKind kind;
    int type;
    long tab;
    int subType;
  } cases[] = {
      {ListKind::LocalSubscription, 102, 2, 3},
      {ListKind::BusinessManagement, 103, 2, 2},
      {ListKind::BusinessManagement, 103, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " tab " + std::to_string(c.tab));
    open(c.type, c.kind);
    // An ad info is set so that its clearing by the tab switch can be seen.
    screen->setAdInfo(std::make_shared<NSAdInfo>());
    bus->posts.clear();
    screen->naviTabSelect(c.tab);
    EXPECT_EQ(screen->currentChannel()->subType(), c.subType);
    EXPECT_EQ(requestsOf(RequestType::ChannelStatuses), 1);
    EXPECT_FALSE(screen->adInfo());
    bus->posts.clear();
    // The tab already shown is selected again: no request and no other post.
    screen->naviTabSelect(c.tab);
    EXPECT_TRUE(bus->posts.empty());
  }
}

TEST_F(ChannelNavigationTest, TheFavouritesAndReadLaterTabsSwitchTheirListsOnce) {
  open(4, ListKind::MyFavAndReadLater);
  // The favourites tab is shown first, so the read-later button makes a real switch.
  screen->setCurrentSelectType(ChannelViewController::kTabFavorites);
  auto later = std::dynamic_pointer_cast<UIButton>(
      screen->navigationView()->viewWithTag(ChannelViewController::kTabReadLater));
  auto favourites = std::dynamic_pointer_cast<UIButton>(
      screen->navigationView()->viewWithTag(ChannelViewController::kTabFavorites));
  ASSERT_TRUE(later && favourites);
  screen->setAdInfo(std::make_shared<NSAdInfo>());
  // Both ad infos are set so that the switch is seen to drop each of them.
  screen->setLastAdInfo(std::make_shared<NSAdInfo>());
  screen->favReadAction(Value(std::static_pointer_cast<NSObject>(later)));
  EXPECT_EQ(screen->currentSelectType(), ChannelViewController::kTabReadLater);
  EXPECT_TRUE(screen->isInReadLater());
  // The selected tab's button takes its "Sel" picture and the other button its "Usel" one.
  EXPECT_EQ(later->imageForState(UIControlStateNormal)->name(), "myReadSel");
  EXPECT_EQ(favourites->imageForState(UIControlStateNormal)->name(), "myFavUsel");
  EXPECT_FALSE(screen->adInfo());
  EXPECT_FALSE(screen->lastAdInfo());
  // The shown tab: nothing changes.
  screen->favReadAction(Value(std::static_pointer_cast<NSObject>(later)));
  EXPECT_EQ(screen->currentSelectType(), ChannelViewController::kTabReadLater);
  screen->favReadAction(Value(std::static_pointer_cast<NSObject>(favourites)));
  EXPECT_TRUE(screen->isInFavorite());
  EXPECT_EQ(favourites->imageForState(UIControlStateNormal)->name(), "myFavSel");
  EXPECT_EQ(later->imageForState(UIControlStateNormal)->name(), "myReadUsel");
}

}  // namespace
