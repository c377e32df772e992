// A link over content: a tap opens its URL through the navigator, a press shows the highlight,
// and a link without an action or a release outside opens nothing.
#include <gtest/gtest.h>

#include "Foundation/NSURL.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "support/MainLoop.h"
#include "support/ui/ScreenDriver.h"
#include "uilib/navigator/ULLink.h"
#include "uilib/views/ULView.h"

namespace {

// Records the URLs the navigator is asked to open and lets none open.
struct AskedURLs : ULNavigatorDelegate {
  // The absolute string of each URL the navigator asks about is appended in order, and returning
  // false means the request is only recorded. The tests can then compare the list without any
  // screen being built.
  bool navigatorShouldOpenURL(ULBaseNavigator&, const NSURL& url) override {
    asked.push_back(url.absoluteString());
    return false;
  }
  std::vector<std::string> asked;
};

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    // The delegate goes on the shared navigator before the link exists, so the navigator asks it
    // about the URL of every tap in these tests.
    ULNavigator::navigator()->setDelegate(delegate);
    // The link covers x 20 to 220 and y 100 to 140 in window coordinates. The drag in the
    // highlight test starts at (120, 120), which is inside this frame.
    link = std::make_shared<ULLink>(CGRectMake(20, 100, 200, 40));
    window->addSubview(link);
  }

  std::shared_ptr<AskedURLs> delegate = std::make_shared<AskedURLs>();
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<ULLink> link;
};

TEST_F(LinkTest, ATapOpensTheLinksURLThroughTheNavigator) {
  link->setURL("zept-demo://item/7");
  EXPECT_EQ(link->URL(), "zept-demo://item/7");
  // Setting a URL alone gives the link an animated action and turns user interaction on.
  EXPECT_TRUE(link->URLAction()->animated());
  EXPECT_TRUE(link->isUserInteractionEnabled());
  ScreenDriver::tap(link);
  EXPECT_EQ(delegate->asked, std::vector<std::string>{"zept-demo://item/7"});
}

TEST_F(LinkTest, ALinkWithoutAnActionIgnoresTouches) {
  // A new link has no URL, so interaction starts off, and the tap that follows must reach no
  // delegate.
  EXPECT_FALSE(link->isUserInteractionEnabled());
  ScreenDriver::tap(link);
  link->setURL("zept-demo://item/7");
  // Clearing the action after setting a URL turns interaction off again, so a URL without an
  // action can't be tapped.
  link->setURLAction(nullptr);
  EXPECT_FALSE(link->isUserInteractionEnabled());
  ScreenDriver::tap(link);
  EXPECT_TRUE(delegate->asked.empty());
}

TEST_F(LinkTest, APressShowsTheHighlightOverTheLinkAndReleasingOutsideOpensNothing) {
  link->setURL("zept-demo://item/7");
  link->setHighlighted(true);
  ASSERT_NE(link->screenView(), nullptr);
  EXPECT_FALSE(link->screenView()->isHidden());
  // The highlight view spans the link's whole bounds, 200 by 40 from the link's own origin, and
  // not its frame in the window.
  EXPECT_TRUE(CGRectEqualToRect(link->screenView()->frame(), CGRectMake(0, 0, 200, 40)));
  link->setHighlighted(false);
  EXPECT_TRUE(link->screenView()->isHidden());

  // The drag starts inside the link and ends at y 300, below its bottom edge at 140. Releasing
  // there clears the highlight and asks the navigator for no URL.
  ScreenDriver::drag(CGPointMake(120, 120), CGPointMake(120, 300));
  EXPECT_FALSE(link->isHighlighted());
  EXPECT_TRUE(delegate->asked.empty());
}

}  // namespace
