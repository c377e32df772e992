// The channel screen left by a pan to the right, in the running app: the finger that made it
// leave goes on over the screen's view, back to the left, slowly or in a quick swipe, and does
// nothing more there (the screen it went back to stays as it is, the settings panel stays
// hidden); a channel opened again still takes the pan.
#include <gtest/gtest.h>

#include <memory>

#include "AppTestSupport.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UINavigationController.h"
#include "screens/reading/ChannelViewController.h"
#include "support/ui/ScreenDriver.h"
#include "ui/framework/MyViewController.h"

using namespace apptest;

namespace {

class ChannelLeftPanTest : public AppTest {
 protected:
  // One finger from `from`, moved by `step` a frame for `frames` frames, then by `back` a frame
  // for `backFrames` frames, and lifted.
  static void panThereAndBack(CGPoint from, CGFloat step, int frames, CGFloat back,
                              int backFrames) {
    CGPoint at = from;
    ASSERT_TRUE(UIEventDriver::touchDown(at));
    for (int i = 0; i < frames + backFrames; ++i) {
      at.x += i < frames ? step : back;
      ASSERT_TRUE(UIEventDriver::touchMove(at));
      advance(ScreenDriver::kFrame);
    }
    ASSERT_TRUE(UIEventDriver::touchUp(at));
  }
};

TEST_F(ChannelLeftPanTest, TheFingerThatLeftTheScreenDoesNothingMoreOverItsView) {
  struct Case {
    const char* name;
    CGFloat step;
    int frames;
    CGFloat back;
    int backFrames;
  } cases[] = {
      {"a pan", 10, 8, -20, 12},
      {"a swipe", 30, 3, -80, 4},
  };
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3);
  auto nav = app->navigationController();
  auto home = nav->topViewController();
  auto panel = app->myViewController();
  ASSERT_TRUE(panel);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(pushNewsChannel());
    if (auto help = ScreenDriver::findIdentifier("listHelp")) {
      ASSERT_TRUE(ScreenDriver::tap(help));
      advance(0.5);
    }
    ASSERT_NO_FATAL_FAILURE(
        panThereAndBack(CGPointMake(100, 300), c.step, c.frames, c.back, c.backFrames));
    advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->topViewController(), home);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(nav->view()->frame().origin.x, 0);
    EXPECT_FALSE(app->window()->viewWithTag(ChannelViewController::kTouchCatcherTag));
    panel->setVisible(false);
  }

  // The screen opened again takes the pan to the left, which uncovers the panel.
  auto screen = pushNewsChannel();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(290, 300), CGPointMake(110, 302), 0.4));
  advance(1);
  EXPECT_EQ(nav->topViewController(), screen);
  EXPECT_TRUE(panel->isVisible());
}

}  // namespace
