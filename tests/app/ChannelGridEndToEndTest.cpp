// The home grid stays whole when the server's channel list replaces the catalogue: a reader adds
// a hidden channel with 定制频道, answers the questionnaire (the menu bar's +), and finds the
// fixed tiles (频道管理, which still opens 定制频道), the channel they added and the server's
// list-advert channels on the grid, also when the app starts again on the same home.
#include <gtest/gtest.h>

#include <string>

#include "AppTestSupport.h"
#include "ProgramRunner.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "screens/account/UIModifyViewCtrl.h"
#include "screens/account/UIRegViewCtrl.h"
#include "ui/framework/UIYBButton.h"

using namespace apptest;

namespace {

class ChannelGridEndToEndTest : public AppTest {
 protected:
  // The tile of the channel named so is on the grid.
  bool gridShows(const std::string& name) const {
    auto home = app->homeScreen();
    if (!home || !home->launcherView()) return false;
    for (const auto& page : home->launcherView()->pages())
      for (const auto& item : page)
        if (auto tile = std::dynamic_pointer_cast<CustomerLauncherItem>(item);
            tile && tile->channelItem()->name == name)
          return true;
    return false;
  }
  // 定制频道, presented by the 频道管理 tile once no screen is moving (a tap while the
  // questionnaire is taken off is lost, as a reader's is); null when it does not come.
  std::shared_ptr<UIModifyViewCtrl> openChannelEditor() {
    if (!advanceUntil([&] { return !app->navigationController()->isMovingScreens(); }, 0.1))
      return nullptr;
    if (!tapTile("频道管理")) return nullptr;
    advance(1);
    app->window()->layoutIfNeeded();
    return std::dynamic_pointer_cast<UIModifyViewCtrl>(
        app->navigationController()->modalViewController());
  }
  static std::shared_ptr<UIYBButton> editorTile(const std::shared_ptr<UIModifyViewCtrl>& editor,
                                                const std::string& name) {
    for (const auto& sub : editor->scrollView()->subviews())
      if (auto tile = std::dynamic_pointer_cast<UIYBButton>(sub);
          tile && tile->titleForState(UIControlStateNormal) == name)
        return tile;
    return nullptr;
  }
  std::shared_ptr<UIRegViewCtrl> questionnaire() const {
    return std::dynamic_pointer_cast<UIRegViewCtrl>(
        app->navigationController()->topViewController());
  }
  // The questionnaire's step of the type, once the server's reply shows it.
  bool stepShows(const std::string& type) {
    return advanceUntil([&] {
      auto screen = questionnaire();
      auto step = screen ? screen->userProfile() : nullptr;
      return step && step->stringType == type;
    });
  }
};

TEST_F(ChannelGridEndToEndTest, TheQuestionnairesAnswerKeepsTheFixedTilesAndTheReadersChannels) {
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3);
  ASSERT_TRUE(gridShows("频道管理"));
  ASSERT_FALSE(gridShows("人物访谈"));

  // The reader adds a channel the grid did not show.
  auto editor = openChannelEditor();
  ASSERT_TRUE(editor) << app->window()->dump();
  ASSERT_TRUE(ScreenDriver::tap(editorTile(editor, "人物访谈")));
  ASSERT_TRUE(ScreenDriver::tapText("保存"));
  advance(1);
  ASSERT_TRUE(gridShows("人物访谈"));

  // The questionnaire: an industry, then a job title; the industry's answer is the server's
  // channel list.
  ASSERT_TRUE(ScreenDriver::tapIdentifier("addChannel"));
  ASSERT_TRUE(stepShows("industry")) << app->window()->dump();
  ASSERT_TRUE(ScreenDriver::tapText("母婴零售"));
  advance(0.5);
  ASSERT_TRUE(ScreenDriver::tapText("下一步"));
  ASSERT_TRUE(stepShows("job")) << app->window()->dump();
  ASSERT_TRUE(ScreenDriver::tapText("采购"));
  advance(0.5);
  ASSERT_TRUE(ScreenDriver::tapText("确定"));
  ASSERT_TRUE(advanceUntil([&] { return !questionnaire(); })) << app->window()->dump();
  ASSERT_EQ(server.requests("/Profile/UserGuideSave.aspx").size(), 2u);

  // The grid: the fixed tiles, the reader's channel, and the list-advert channels once their
  // pictures have come.
  EXPECT_TRUE(advanceUntil([&] { return gridShows("行业要闻") && gridShows("渠道零售"); }))
      << app->window()->dump();
  for (const char* name : {"要闻", "稍后阅读", "我的收藏", "频道管理", "人物访谈"})
    EXPECT_TRUE(gridShows(name)) << name;
  EXPECT_FALSE(gridShows("政策法规"));
  // 频道管理 still opens 定制频道, which still offers the hidden channels.
  editor = openChannelEditor();
  ASSERT_TRUE(editor) << app->window()->dump();
  EXPECT_NE(editor->view()->dump().find("text=\"定制频道\""), std::string::npos);
  EXPECT_TRUE(editorTile(editor, "政策法规"));
  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  advance(1);
  NSUserDefaults::standardUserDefaults()->synchronize();

  // The app again, on the same home: the same grid.
  const std::string screens = std::string(std::getenv("ZEPT_HOME")) + "/second-start";
  ProgramResult second = startAgain(port, screens);
  ASSERT_TRUE(second.ended) << second.output;
  ASSERT_EQ(second.exitCode, 0) << second.output;
  const std::string shown = shownScreens(screens);
  for (const char* name : {"要闻", "频道管理", "人物访谈", "行业要闻", "渠道零售"})
    EXPECT_NE(shown.find(std::string("text=\"") + name + "\""), std::string::npos) << name << "\n"
                                                                                   << shown;
}

}  // namespace
