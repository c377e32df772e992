// The third launch of a newcomer who follows the README: the program run twice to its tiles
// (--exit-after-first-page) on one home, then the app a third time on that home, driven by
// the test.  Without a bound platform account the third start lays the registration guide over
// the screen: it shows what it offers, holds the touches while it shows, and once postponed
// ("以后再说") the home screen's tiles open their channels again.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>

#include "AppTestSupport.h"
#include "ProgramRunner.h"
#include "UIKit/UINavigationController.h"
#include "core/StoredKeys.h"
#include "screens/account/UIRegGuideView.h"
#include "screens/reading/ChannelViewController.h"

using namespace apptest;

namespace {

class ThirdLaunchTest : public AppTest {
 protected:
  void SetUp() override {
    // Before anything of this process reads the home: the two runs leave it as they end.
    launchTheProgramTwice();
    AppTest::SetUp();
  }

  static void launchTheProgramTwice() {
    std::string home = std::getenv("ZEPT_HOME");
    int serverOut = -1;
    pid_t server = spawn({serverProgram(), "--port", "0", "--clients", home + "/clients.json"}, {},
                         &serverOut);
    ASSERT_GT(server, 0);
    std::string banner;
    readUntil(serverOut, banner, steadySeconds() + 30,
              [&] { return banner.find('\n') != std::string::npos; });
    ASSERT_EQ(banner.rfind("port ", 0), 0u) << banner;
    std::string port = banner.substr(5, banner.find('\n') - 5);
    for (int run = 1; run <= 2; ++run) {
      ProgramResult app =
          runProgram({appProgram(), "--server-port", port, "--network", "wifi",
                      "--exit-after-first-page", "--headless", "--screens", home + "/screens"},
                     {"ZEPT_HOME=" + home, "ZEPT_RESOURCES=" + resourcesDir()}, 90);
      EXPECT_TRUE(app.ended) << "run " << run << "\n" << app.output;
      EXPECT_EQ(app.exitCode, 0) << "run " << run << "\n" << app.output;
    }
    kill(server, SIGTERM);
    int status = 0;
    reap(server, steadySeconds() + 30, &status);
    close(serverOut);
  }

  std::shared_ptr<UIView> guide() const {
    for (const auto& view : app->window()->subviews())
      if (std::dynamic_pointer_cast<UIRegGuideView>(view)) return view;
    return nullptr;
  }
  std::shared_ptr<ChannelViewController> channelScreen() const {
    return std::dynamic_pointer_cast<ChannelViewController>(
        app->navigationController()->topViewController());
  }
};

TEST_F(ThirdLaunchTest, TheGuideShowsOnceAndOncePostponedATileOpensItsChannel) {
  EXPECT_EQ(NSConfig::readValueWithKey(kRegModeFirstKey), Value("2"));
  launch();
  ASSERT_TRUE(waitFor([&] { return startUpOver(); }));
  advance(3.5);  // the splash is gone
  auto shown = guide();
  ASSERT_TRUE(shown) << app->window()->dump();
  EXPECT_EQ(NSConfig::readValueWithKey(kRegModeFirstKey), Value("3"));
  // It shows what it offers, in front of everything.
  EXPECT_EQ(app->window()->subviews().back(), shown);
  for (const char* title : {"绑定紫扎微博", "注册紫扎微博", "以后再说"})
    EXPECT_TRUE(ScreenDriver::findText(title)) << title << "\n" << shown->dump();

  // While it shows, a tile under it is not reached.
  tapTile("要闻");
  advance(0.5);
  EXPECT_FALSE(channelScreen());

  ASSERT_TRUE(ScreenDriver::tapText("以后再说"));
  advance(1);
  EXPECT_FALSE(guide());
  ASSERT_TRUE(tapTile("要闻"));
  advance(0.5);
  auto screen = channelScreen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->channelItem()->name, "要闻");
}

}  // namespace
