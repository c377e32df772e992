// The registration guide in the app: the third start ("RegModeFirst" 2) of an installation
// without a bound platform account lays it over the window once start-up is over, and each of
// its buttons does what it says there, on the app's own navigation controller.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppTestSupport.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIWebView.h"
#include "core/RequestType.h"
#include "core/StoredKeys.h"
#include "screens/account/UIRegGuideView.h"
#include "support/ui/GoldenImage.h"
#include "ui/framework/WebViewCtrl.h"

using namespace apptest;

namespace {

class RegGuideEndToEndTest : public AppTest {
 protected:
  // Stores the client key, copies the bundled config.plist to the config path after creating its
  // folder, writes the bundle's CFBundleVersion under kVersionKey, and sets the start counter to 2
  // so that the next launch is the third.
  void SetUp() override {
    AppTest::SetUp();
    storeClientKey();
    // The configuration as two starts of this version left it.
    std::filesystem::path config = NSConfig::getConfigPath();
    std::filesystem::create_directories(config.parent_path());
    // copy_file with default options fails if the destination already exists, so each test needs a
    // fresh config path here.
    std::filesystem::copy_file(NSBundle::mainBundle()->pathForResource("config", "plist"), config);
    NSConfig::setValue(
        Value(NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion").description()),
        kVersionKey);
    NSConfig::setValue(Value("2"), kRegModeFirstKey);
  }

  // The third start, until the splash is gone.
  void startThirdTime() {
    launch();
    // waitFor polls until start-up is over, then advance(1) moves on one more second so the splash
    // has left before the checks.
    ASSERT_TRUE(waitFor([&] { return startUpOver(); }));
    advance(1);
    ASSERT_EQ(splash(), nullptr);
    // On failure the window's dump shows what is on screen instead of the guide.
    ASSERT_TRUE(guide()) << app->window()->dump();
    // The recorder starts only once the guide is up, so its counts cover only what the taps post
    // on kGlobeRequest and kLogAction.
    bus = BusRecorder::observing({kGlobeRequest, kLogAction});
  }
  // Looks only at the window's direct subviews and returns the first UIRegGuideView, or null if
  // there is none.
  std::shared_ptr<UIRegGuideView> guide() const {
    for (const auto& view : app->window()->subviews())
      if (auto guide = std::dynamic_pointer_cast<UIRegGuideView>(view)) return guide;
    return nullptr;
  }

  std::shared_ptr<BusRecorder> bus;
};

TEST_F(RegGuideEndToEndTest, TheThirdStartShowsTheGuideWithItsThreeButtons) {
  ASSERT_NO_FATAL_FAILURE(startThirdTime());
  auto shown = guide();
  // Showing the guide moved the counter from 2 to 3.
  EXPECT_EQ(NSConfig::readValueWithKey(kRegModeFirstKey), Value("3"));
  EXPECT_EQ(shown->frame(), CGRectMake(0, 10, 320, 460));
  // The last subview is the topmost, so the guide lies over everything else in the window.
  EXPECT_EQ(app->window()->subviews().back(), shown);
  EXPECT_NE(shown->dump().find("image=\"regBk.jpg\""), std::string::npos) << shown->dump();
  struct Expected {
    const char* title;
    long tag;
    CGRect frame;
  };
  // Tags 1, 2 and 3 belong to bind, register and later. The first two share a row at y 330. The
  // third sits below at y 380, and x 122 plus half of its width 75 puts its middle at 159.5,
  // beside the window's middle at 160.
  for (const Expected& e : {Expected{"绑定紫扎微博", 1, CGRectMake(35, 330, 115, 28)},
                            Expected{"注册紫扎微博", 2, CGRectMake(168, 330, 115, 28)},
                            Expected{"以后再说", 3, CGRectMake(122, 380, 75, 28)}}) {
    auto button = ScreenDriver::findText(e.title);
    ASSERT_TRUE(button) << e.title;
    EXPECT_EQ(button->tag(), e.tag) << e.title;
    EXPECT_EQ(button->frame(), e.frame) << e.title;
  }
  // Compares the whole composited window with the stored golden image.
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "registration_guide"));
}

TEST_F(RegGuideEndToEndTest, LaterShrinksTheGuideAwayIn065Seconds) {
  ASSERT_NO_FATAL_FAILURE(startThirdTime());
  ASSERT_TRUE(ScreenDriver::tapText("以后再说"));
  // At 0.6 s the shrink is still running and the guide is still present. By 0.7 s it has been
  // removed, which brackets the 0.65 s duration.
  advance(0.6);
  EXPECT_TRUE(guide());
  advance(0.1);
  EXPECT_FALSE(guide());
  // Tapping later posts neither a platform login nor the register-page log action.
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::PlatformLogin), 0);
  EXPECT_EQ(bus->count(kLogAction, UIGuideView::kRegisterPageEvent), 0);
}

TEST_F(RegGuideEndToEndTest, RegisterOpensTheRegistrationPageAndTheGuideGoesAtOnce) {
  ASSERT_NO_FATAL_FAILURE(startThirdTime());
  ASSERT_TRUE(ScreenDriver::tapText("注册紫扎微博"));
  // The guide is removed on the tap itself, before any time is advanced.
  EXPECT_FALSE(guide());
  EXPECT_EQ(bus->count(kLogAction, UIGuideView::kRegisterPageEvent), 1);
  // Half a second lets the web view controller's push finish before the top controller is read.
  advance(0.5);
  auto browser =
      std::dynamic_pointer_cast<WebViewCtrl>(app->navigationController()->topViewController());
  ASSERT_TRUE(browser);
  auto title = std::dynamic_pointer_cast<UILabel>(browser->navigationItem()->titleView());
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "紫扎注册");
  // A missing web view yields null, so the assert below fails instead of dereferencing it.
  auto request = browser->myWebView() ? browser->myWebView()->request() : nullptr;
  ASSERT_TRUE(request && request->URL());
  EXPECT_NE(request->URL()->absoluteString().find("/prog/wapsite/sso/register.php?backURL="),
            std::string::npos);
}

TEST_F(RegGuideEndToEndTest, BindStartsThePlatformLoginWaitingWithEvent129AndTheGuideGoesAtOnce) {
  ASSERT_NO_FATAL_FAILURE(startThirdTime());
  ASSERT_TRUE(ScreenDriver::tapText("绑定紫扎微博"));
  EXPECT_FALSE(guide());
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::PlatformLogin), 1);
  // After the tap, the request engine holds kBindEvent as its event type.
  EXPECT_EQ(ClientRequest::engine()->eventType(), UIGuideView::kBindEvent);
}

TEST_F(RegGuideEndToEndTest, OfflineBindAndRegisterOnlySayTheNetworkIsOut) {
  ASSERT_NO_FATAL_FAILURE(startThirdTime());
  // While offline, each tap only shows the NetworkError prompt. The prompt is dismissed before the
  // next tap so that the second check sees its own prompt.
  forceOffline();
  for (const char* title : {"绑定紫扎微博", "注册紫扎微博"}) {
    ASSERT_TRUE(ScreenDriver::tapText(title));
    EXPECT_EQ(ShownFeedback::shownPrompt(), NSLocalizedString("NetworkError")) << title;
    EXPECT_TRUE(guide()) << title;
    ShownFeedback::dismissPrompt();
  }
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::PlatformLogin), 0);
  EXPECT_EQ(bus->count(kLogAction, UIGuideView::kRegisterPageEvent), 0);
  // Only the root controller remains, so no registration page was pushed.
  EXPECT_EQ(app->navigationController()->viewControllers().size(), 1u);
}

}  // namespace
