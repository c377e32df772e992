// Opening a screen of another library through the screen openers: an installed opener gets the
// typed request; a kind nobody installed opens its least screen, titled, with a back button that
// leads back, pushed or presented as the kind is shown.
#include <gtest/gtest.h>

#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NotificationNames.h"
#include "core/UIBkImageView.h"
#include "model/NSLoginData.h"
#include "support/BusRecorder.h"
#include "support/MainLoop.h"
#include "support/ui/ScreenDriver.h"
#include "ui/framework/FeedbackViews.h"
#include "ui/framework/ScreenOpenerTestSupport.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/UILeastScreen.h"
#include "ui/framework/UINaviCtrl.h"
#include "ui/framework/UIViewController+Custom.h"

namespace {

// Gives the fixture's default `Root`, a plain UIViewController, a name that TEST_F can derive
// from, so every test here opens screens from an ordinary root.
class ScreenOpenersTest : public ScreenOpenerTest<> {};

// The opener installed for one kind gets both the `from` controller and the request, and
// openScreen returns whatever that opener returns.
TEST_F(ScreenOpenersTest, AnInstalledOpenerGetsTheTypedRequestAndWhatItOpensIsReturned) {
  std::vector<OpenMessageComposer> seen;
  auto opened = std::make_shared<UIViewController>();
  setScreenOpener<OpenMessageComposer>(
      [&](const std::shared_ptr<UIViewController>& from, const OpenMessageComposer& request) {
        EXPECT_EQ(from, root);
        seen.push_back(request);
        return opened;
      });

  // All four fields are set and each is checked below, so a field that is dropped or changed on
  // its way to the opener fails the test.
  auto result = openScreen(root, OpenMessageComposer{.type = OpenMessageComposer::kReply,
                                                     .title = "回复评论",
                                                     .weiboId = 42,
                                                     .text = "回复@某人:"});

  EXPECT_EQ(result, opened);
  // An ASSERT here keeps seen[0] from being read when the opener was never called.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, OpenMessageComposer::kReply);
  EXPECT_EQ(seen[0].title, "回复评论");
  EXPECT_EQ(seen[0].weiboId, 42);
  EXPECT_EQ(seen[0].text, "回复@某人:");
  // The other kinds are untouched: the profile still opens its least screen.
  EXPECT_NE(openScreen(root, OpenUserProfile{}), nullptr);
}

TEST_F(ScreenOpenersTest, AKindNobodyInstalledPushesItsTitledLeastScreenWhoseBackButtonLeadsBack) {
  // The cast gives null both when nothing opens and when something other than a UILeastScreen
  // opens, so the ASSERT below catches either case.
  auto screen = std::dynamic_pointer_cast<UILeastScreen>(openScreen(root, OpenSettings{}));
  ASSERT_NE(screen, nullptr);
  MainLoop::advance(1);
  EXPECT_EQ(nav->topViewController(), screen);
  // The nib name is that of the screen the least screen stands in for.
  EXPECT_EQ(screen->nibName(), "UISetupViewController");
  EXPECT_NE(screen->view()->dump().find("text=\"设置\""), std::string::npos)
      << screen->view()->dump();

  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  MainLoop::advance(1);
  EXPECT_EQ(nav->topViewController(), root);
}

// This kind is shown modally, so its least screen becomes the navigation controller's modal
// controller and not its top one.
TEST_F(ScreenOpenersTest, AModalKindsLeastScreenIsPresentedAndItsBackButtonClosesIt) {
  auto screen = openScreen(root, OpenStatusSearch{});
  ASSERT_NE(screen, nullptr);
  MainLoop::advance(1);
  EXPECT_EQ(nav->modalViewController(), screen);

  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  MainLoop::advance(1);
  EXPECT_EQ(nav->modalViewController(), nullptr);
  EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(ScreenOpenersTest, AnEmptyOpenerBringsBackTheLeastScreenAndNoScreenOpensFromNothing) {
  int calls = 0;
  setScreenOpener<OpenHelp>([&](const auto&, const OpenHelp&) {
    ++calls;
    return std::shared_ptr<UIViewController>();
  });
  // An installed opener that returns null is passed through as null, with no fall back to the
  // least screen.
  EXPECT_EQ(openScreen(root, OpenHelp{}), nullptr);
  // With a null `from` nothing opens, and the opener is not even called, as `calls` staying at 1
  // shows.
  EXPECT_EQ(openScreen(nullptr, OpenHelp{}), nullptr);
  EXPECT_EQ(calls, 1);

  // Installing nullptr removes the opener, so the kind falls back to its least screen while the
  // old opener goes uncalled.
  setScreenOpener<OpenHelp>(nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<UILeastScreen>(openScreen(root, OpenHelp{})), nullptr);
  EXPECT_EQ(calls, 1);
}

TEST_F(ScreenOpenersTest, TheLeastScreenKeepsItsTitleWhereTheAppShowsTitlesItsOwnWay) {
  // The app's titles live in the navigation item's label only: the controller keeps none.
  installCustomTitles();
  auto screen = std::dynamic_pointer_cast<UILeastScreen>(openScreen(root, OpenHelp{}));
  // The title hook is cleared right after the open, so only the opening runs under the app's own
  // titles.
  UIViewController::setTitleHook({});
  ASSERT_NE(screen, nullptr);
  MainLoop::advance(1);
  EXPECT_NE(screen->view()->dump().find("text=\"帮助\""), std::string::npos)
      << screen->view()->dump();
  // Retitled once shown, the bar follows.
  screen->setTitle("使用帮助");
  EXPECT_NE(screen->view()->dump().find("text=\"使用帮助\""), std::string::npos)
      << screen->view()->dump();
}

TEST_F(ScreenOpenersTest, ALeastScreenRecordsThePageViewOfTheScreenItStandsFor) {
  auto login = std::make_shared<NSLoginData>();
  login->useBehaviorEnable = true;
  // The old config is kept so that it can be put back once the screen has opened.
  auto before = NSConfig::engine()->config();
  NSConfig::engine()->setConfig(login);
  auto bus = BusRecorder::observing({kLogAction});

  openScreen(root, OpenSettings{});
  MainLoop::advance(1);
  // It is put back before any ASSERT, so a failing check cannot leave the behavior-enabled login
  // installed.
  NSConfig::engine()->setConfig(before);

  ASSERT_EQ(bus->count(kLogAction, 37), 1);
  EXPECT_EQ(BusRecorder::texts(bus->posts[0].data),
            (std::vector<std::string>{"37", "UISetupView"}));
}

}  // namespace
