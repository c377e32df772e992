// The registration guide laid over a shown window under a navigation controller, as start-up
// lays it: its page and buttons where the reader sees them on both screen heights, its hold on
// every touch while it shows, and what each button does, online and offline.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Foundation/NSBundle.h"
#include "Foundation/NSURL.h"
#include "SystemConfiguration/SCNetworkReachability.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWebView.h"
#include "UIKit/UIWindow.h"
#include "core/ApplicationWindow.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "net/api/ClientRequest.h"
#include "screens/account/UIRegGuideView.h"
#include "support/BusRecorder.h"
#include "support/MainLoop.h"
#include "support/ui/ScreenDriver.h"
#include "ui/framework/FeedbackViews.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/WebViewCtrl.h"

namespace {

// Builds its own window and navigation stack rather than using a screen fixture, so the guide can
// sit directly on the window.
class RegGuideTest : public ::testing::Test {
 protected:
  // Each test starts with the main loop and feedback views installed and the network reported as
  // reachable.
  void SetUp() override {
    MainLoop::install();
    FeedbackViews::install();
    online(true);
  }

  // A window with a navigation controller, the guide over it as start-up adds it.
  void show(CGFloat screenHeight = 480) {
    // The screen height is set before the window is made, so the window takes the screen bounds
    // for that height.
    UIDeviceProfile profile;
    profile.screenHeight = screenHeight;
    UIDevice::setProfile(profile);
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    root = std::make_shared<UIViewController>();
    navigation = std::make_shared<UINavigationController>(root);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // The guide is 10 points down and 20 shorter than the screen, e.g. (0, 10, 320, 460) on 480;
    // no autoresizing keeps that frame through layout.
    guide = UIRegGuideView::initWithFrame(CGRectMake(0, 10, 320, screenHeight - 20));
    guide->setAutoresizingMask(UIViewAutoresizingNone);
    // Added on the window above the navigation controller's view, so it is the first view hit at
    // any point it covers.
    window->addSubview(guide);
    window->layoutIfNeeded();
  }
  static void online(bool on) {
    // Online is reachable and direct; offline is no flags at all.
    SCNetworkReachabilitySetTestFlags(
        on ? SCNetworkReachabilityFlags(kSCNetworkReachabilityFlagsReachable |
                                        kSCNetworkReachabilityFlagsIsDirect)
           : SCNetworkReachabilityFlags(0));
  }
  // The prompt box is looked up by its tag on the application window; an empty string means no
  // prompt shows.
  static std::string shownPrompt() {
    auto window = applicationWindow();
    auto box = window ? std::dynamic_pointer_cast<PHProgressHUD>(
                            window->viewWithTag(PHProgressHUD::kPromptTag))
                      : nullptr;
    return box ? box->labelText() : std::string();
  }
  bool guideShows() const { return guide->superview() == window; }

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIViewController> root;
  std::shared_ptr<UINavigationController> navigation;
  std::shared_ptr<UIRegGuideView> guide;
};

// Checks the background page in the window dump at the guide's height, then each button by title,
// tag, frame and background; d shifts the buttons down, e.g. 50 on a 568 screen puts bind and
// register at y 380 and later at 430.
void expectPageAndButtons(const std::shared_ptr<UIWindow>& window, CGFloat height, CGFloat d) {
  std::string dump = window->dump();
  EXPECT_NE(dump.find("UIImageView frame=(0 0; 320 " + std::to_string(int(height) - 20) +
                      ") image=\"regBk.jpg\""),
            std::string::npos)
      << dump;
  struct Expected {
    const char* title;
    long tag;
    CGRect frame;
  };
  for (const Expected& e : {Expected{"绑定紫扎微博", 1, CGRectMake(35, 330 + d, 115, 28)},
                            Expected{"注册紫扎微博", 2, CGRectMake(168, 330 + d, 115, 28)},
                            Expected{"以后再说", 3, CGRectMake(122, 380 + d, 75, 28)}}) {
    auto button = std::dynamic_pointer_cast<UIButton>(ScreenDriver::findText(e.title));
    ASSERT_TRUE(button) << e.title << "\n" << dump;
    EXPECT_EQ(button->tag(), e.tag) << e.title;
    EXPECT_TRUE(CGRectEqualToRect(button->frame(), e.frame)) << e.title;
    EXPECT_TRUE(button->backgroundImageForState(UIControlStateNormal)) << e.title;
  }
}

TEST_F(RegGuideTest, OnA480PointScreenThePageCoversItAndTheButtonsSitAt330And380) {
  show(480);
  expectPageAndButtons(window, 480, 0);
  // The first subview of the guide is taken as its background page.
  auto page = std::dynamic_pointer_cast<UIImageView>(guide->subviews().front());
  ASSERT_TRUE(page && page->image());
  // While it shows, a tap anywhere on the screen below it reaches the guide, not the screen.
  auto hit = window->hitTest(CGPointMake(160, 200), nullptr);
  ASSERT_TRUE(hit);
  EXPECT_TRUE(hit == guide || hit->isDescendantOfView(guide)) << hit->className();
}

TEST_F(RegGuideTest, OnA568PointScreenTheButtonsSit50PointsLower) {
  show(568);
  expectPageAndButtons(window, 568, 50);
}

TEST_F(RegGuideTest, LaterShrinksTheGuideAwayInAboutTwoThirdsOfASecond) {
  show();
  ASSERT_TRUE(ScreenDriver::tapText("以后再说"));
  // Still on the window at 0.6 s and gone by 0.7 s, bounding the shrink animation's length.
  ScreenDriver::wait(0.6);
  EXPECT_TRUE(guideShows());
  ScreenDriver::wait(0.1);
  EXPECT_FALSE(guideShows());
  // What was under it takes touches again.
  auto hit = window->hitTest(CGPointMake(160, 200), nullptr);
  // Once the guide is gone the same point hits the root controller's view.
  EXPECT_TRUE(hit && hit->isDescendantOfView(root->view()));
}

TEST_F(RegGuideTest, BindLeavesAtOnceAndStartsThePlatformLoginWaitingWithItsEvent) {
  show();
  auto bus = BusRecorder::observing({kGlobeRequest});
  ASSERT_TRUE(ScreenDriver::tapText("绑定紫扎微博"));
  // Bind removes the guide at once, unlike later, which animates.
  EXPECT_FALSE(guideShows());
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::PlatformLogin), 1);
  // Besides the one platform login request, the client engine is left waiting with the bind event,
  // so the login's result can be tied to this guide.
  EXPECT_EQ(ClientRequest::engine()->eventType(), UIGuideView::kBindEvent);
}

TEST_F(RegGuideTest, RegisterOpensThePlatformsRegistrationPageInTheBrowser) {
  show();
  auto log = BusRecorder::observing({kLogAction});
  ASSERT_TRUE(ScreenDriver::tapText("注册紫扎微博"));
  ScreenDriver::wait(0.5);
  EXPECT_FALSE(guideShows());
  // After half a second the browser is pushed on the navigation controller, not the guide's own
  // view.
  auto browser = std::dynamic_pointer_cast<WebViewCtrl>(navigation->topViewController());
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->title(), "紫扎注册");
  auto request = browser->myWebView() ? browser->myWebView()->request() : nullptr;
  ASSERT_TRUE(request && request->URL());
  // The whole address is compared as one string, its encoded parameters included.
  EXPECT_EQ(request->URL()->absoluteString(),
            "http://m.ziza.example/prog/wapsite/sso/register.php?backURL=http%3A%2F%2Fm.ziza."
            "example%2F&backTitle=%D0%C2%C0%CB%CE%A2%B2%A9&vt=4&revalid=2&ns=1&type=m");
  // Opening the page logs the register-page event once.
  EXPECT_EQ(log->count(kLogAction, UIGuideView::kRegisterPageEvent), 1);
}

TEST_F(RegGuideTest, OfflineBindAndRegisterOnlySayTheNetworkIsOutAndTheGuideStays) {
  show();
  online(false);
  auto bus = BusRecorder::observing({kGlobeRequest, kLogAction});
  // Each tap must show the network prompt and leave the guide in place; three seconds pass after
  // each tap before the next.
  for (const char* title : {"绑定紫扎微博", "注册紫扎微博"}) {
    ASSERT_TRUE(ScreenDriver::tapText(title));
    EXPECT_EQ(shownPrompt(), NSLocalizedString("NetworkError")) << title;
    EXPECT_TRUE(guideShows()) << title;
    ScreenDriver::wait(3);
  }
  // Offline, neither button posted a request or a log action, and nothing was pushed.
  EXPECT_TRUE(bus->posts.empty());
  EXPECT_EQ(navigation->topViewController(), root);
  // Postponing still works offline.
  ASSERT_TRUE(ScreenDriver::tapText("以后再说"));
  ScreenDriver::wait(1);
  EXPECT_FALSE(guideShows());
}

}  // namespace
