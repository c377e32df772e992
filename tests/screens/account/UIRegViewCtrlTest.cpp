// The registration questionnaire as the home menu bar pushes it, against the local content
// server: the industry step, its save with the channel list, the job step and its close; a
// failed save on either step; and replies that change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIKit/UITableViewCell.h"
#include "core/NSConfig.h"
#include "core/StoredKeys.h"
#include "screens/account/AccountScreenOpeners.h"
#include "screens/account/ProfileTestSupport.h"
#include "screens/account/UIRegViewCtrl.h"
#include "screens/home/varimostaViewController.h"
#include "support/ui/GoldenImage.h"

namespace {

using zept::server::EndpointScript;

// A job step with no step after it and two job titles; served as the first reply it makes the
// screen open on the job step, and fed to setupCallBack directly it gives a shown step.
constexpr const char* kJobStep =
    R"({"type":"job","hasnext":false,"nexttype":"none","jobtitlelist":[)"
    R"({"id":11,"title":"企业管理者"},{"id":13,"title":"采购"}]})";

class UIRegViewCtrlTest : public profiletest::ProfileScreenTest {
 protected:
  std::shared_ptr<UIViewController> makeRoot() override {
    home = varimostaViewController::initWithNibName("varimostaViewController");
    return home;
  }
  // Records kNewChannelsAdded, which only an industry save whose reply carries channels should
  // post.
  void SetUp() override {
    ProfileScreenTest::SetUp();
    registerAccountScreenOpeners();
    bus = BusRecorder::observing({kNewChannelsAdded});
  }

  // The reader's road: the menu bar's button; then the first step's reply (none without it).
  std::shared_ptr<UIRegViewCtrl> open() {
    // Null when the menu button is missing, no UIRegViewCtrl is on top after half a second, or no
    // first step arrives.
    if (!ScreenDriver::tapIdentifier("addChannel")) return nullptr;
    MainLoop::advance(0.5);
    auto screen = std::dynamic_pointer_cast<UIRegViewCtrl>(top());
    return screen && waitForStep(screen, "") ? screen : nullptr;
  }
  // Until a step of the type shows (any step for ""); false when none came.
  [[nodiscard]] bool waitForStep(const std::shared_ptr<UIRegViewCtrl>& screen,
                                 const std::string& type) {
    // Polls the screen's userProfile until a step is present and, when a type is asked for, its
    // stringType matches; the extra 0.1 s and layout let the table show the step before the caller
    // reads it.
    bool shown = MainLoop::runUntil([&] {
      auto step = screen->userProfile();
      return step && (type.empty() || step->stringType == type);
    });
    MainLoop::advance(0.1);
    window->layoutIfNeeded();
    return shown;
  }
  // Titles of the selected items in the step's own list order, not in tap order.
  static std::vector<std::string> ticked(const std::shared_ptr<UIRegViewCtrl>& screen) {
    std::vector<std::string> out;
    for (const auto& item : screen->userProfile()->profilelist)
      if (item->isSelect) out.push_back(item->title);
    return out;
  }
  static std::vector<std::string> texts(const Value& data) { return BusRecorder::texts(data); }
  // The ids of the chosen industries as the screen keeps them in the cache.
  static Value stored() { return NSConfig::readCacheArrarWithKey(kUserProfileKey); }

  std::shared_ptr<varimostaViewController> home;
  std::shared_ptr<BusRecorder> bus;
};

TEST_F(UIRegViewCtrlTest, TheMenuBarOpensTheIndustryStepThenTheJobStepAndSavingCloses) {
  auto before = catalogue();
  auto screen = open();
  ASSERT_TRUE(screen);
  // Opening asks for the first step with an empty string and names setupCallBack: for the reply.
  auto asked = requests->of(RequestType::QuestionnaireStep);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].data.isString());
  EXPECT_EQ(asked[0].data.string(), "");
  EXPECT_EQ(asked[0].action, "setupCallBack:");

  // Five rows of 40 under the bar, "下一步" on the right.
  std::string dump = screen->view()->dump();
  EXPECT_NE(dump.find("text=\"订阅兴趣领域\""), std::string::npos) << dump;
  EXPECT_EQ(screen->rightBtn()->frame(), CGRectMake(262, 6, 56, 32));
  EXPECT_FALSE(screen->rightBtn()->isHidden());
  EXPECT_EQ(screen->rightBtn()->currentTitle(), "下一步");
  EXPECT_EQ(screen->regTableView()->frame(), CGRectMake(0, 44, 320, 416));
  const char* titles[] = {"母婴零售", "乳制品", "婴童用品", "早教服务", "婴童服饰"};
  // Each of the five rows is 40 points high, 200 of the 416 the table has.
  ASSERT_EQ(screen->tableViewNumberOfRowsInSection(screen->regTableView(), 0), 5);
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(screen->regTableView(), {0, row}), 40);
    EXPECT_NE(dump.find(std::string("text=\"") + titles[row] + "\""), std::string::npos);
  }

  // Several ticks; the second tap on one clears it.
  for (const char* title : {"母婴零售", "婴童用品", "乳制品", "婴童用品"}) {
    ASSERT_TRUE(ScreenDriver::tapText(title));
    ScreenDriver::wait(0.5);
  }
  // The twice tapped row is cleared, and the rest come back in list order.
  EXPECT_EQ(ticked(screen), (std::vector<std::string>{"母婴零售", "乳制品"}));
  window->layoutIfNeeded();
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "questionnaire-industry")) << dump;

  // The save: the titles after commas, the step's type; its reply carries the channel list.
  ASSERT_TRUE(ScreenDriver::tapText("下一步"));
  auto saved = requests->of(RequestType::SaveQuestionnaireStep);
  ASSERT_EQ(saved.size(), 1u);
  // The chosen titles are sent each after a comma, with the step's type beside them.
  EXPECT_EQ(texts(saved[0].data), (std::vector<std::string>{",母婴零售,乳制品", "industry"}));
  EXPECT_EQ(saved[0].action, "saveProfileCallBack:");
  ASSERT_TRUE(waitForStep(screen, "job"));
  // The industry save's reply carries the channel list, which posts one new-channels notice and
  // rewrites the catalogue.
  EXPECT_EQ(bus->count(kNewChannelsAdded, 125), 1);
  // The server's shown channels in its order, the editor's tile it cannot list, then the hidden
  // channels the editor offers.
  auto expected = serverChannels();
  expected.insert(expected.end(), {16, 24, 25});
  EXPECT_EQ(catalogue(), expected);
  EXPECT_NE(catalogue(), before);
  // The save also stores the setup flag "1" and the ids of the two chosen industries.
  EXPECT_EQ(NSConfig::readCacheValueWithKey(kUserSetupInfoKey).description(), "1");
  EXPECT_EQ(stored(), Value::arrayOf({Value("1"), Value("2")}));
  asked = requests->of(RequestType::QuestionnaireStep);
  ASSERT_EQ(asked.size(), 2u);
  // The second step is asked for by the type that followed the industry step.
  EXPECT_EQ(asked[1].data.string(), "job");

  // The job step: one tick at most, "确定".
  EXPECT_EQ(screen->titleLabel()->text(), "工作岗位");
  EXPECT_EQ(screen->rightBtn()->currentTitle(), "确定");
  ASSERT_EQ(screen->tableViewNumberOfRowsInSection(screen->regTableView(), 0), 5);
  ASSERT_TRUE(ScreenDriver::tapText("采购"));
  ScreenDriver::wait(0.5);
  ASSERT_TRUE(ScreenDriver::tapText("市场营销"));
  ScreenDriver::wait(0.5);
  // Ticking a second job replaces the first rather than adding to it.
  EXPECT_EQ(ticked(screen), (std::vector<std::string>{"市场营销"}));
  ASSERT_TRUE(ScreenDriver::tapText("市场营销"));
  ScreenDriver::wait(0.5);
  // Tapping the ticked job clears it, leaving none ticked.
  EXPECT_TRUE(ticked(screen).empty());
  ASSERT_TRUE(ScreenDriver::tapText("采购"));
  ScreenDriver::wait(0.5);
  auto cell = screen->regTableView()->cellForRowAtIndexPath({0, 2});
  ASSERT_TRUE(cell);
  // The tick shows as the checkmark on the row of the chosen job.
  EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryType::Checkmark);

  ASSERT_TRUE(ScreenDriver::tapText("确定"));
  saved = requests->of(RequestType::SaveQuestionnaireStep);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(texts(saved[1].data), (std::vector<std::string>{",采购", "job"}));
  // The job save names its own callback, apart from the industry save's.
  EXPECT_EQ(saved[1].action, "saveOtherProfileCallBack:");
  // Advances the clock 0.1 s per poll until the screen has popped back to home.
  ASSERT_TRUE(MainLoop::runUntil([&] {
    MainLoop::advance(0.1);
    return top() == home;
  }));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "");
  // The job save keeps the industry ids.
  EXPECT_EQ(stored(), Value::arrayOf({Value("1"), Value("2")}));
}

TEST_F(UIRegViewCtrlTest, SavedIdsAreTickedAgainAndUnknownOnesIgnored) {
  // Ids 2 and 5 match rows of the industry step; 99 matches none and is skipped.
  NSConfig::setCacheArray(Value::arrayOf({Value("2"), Value("99"), Value("5")}), kUserProfileKey);
  auto screen = open();
  ASSERT_TRUE(screen);
  EXPECT_EQ(ticked(screen), (std::vector<std::string>{"乳制品", "婴童服饰"}));
  // Nothing ticked is sent as the empty text, and stored as no ids.
  for (const char* title : {"乳制品", "婴童服饰"}) {
    ASSERT_TRUE(ScreenDriver::tapText(title));
    ScreenDriver::wait(0.5);
  }
  ASSERT_TRUE(ScreenDriver::tapText("下一步"));
  ASSERT_TRUE(waitForStep(screen, "job"));
  EXPECT_EQ(texts(requests->of(RequestType::SaveQuestionnaireStep)[0].data),
            (std::vector<std::string>{"", "industry"}));
  // An empty choice stores an empty id array rather than keeping the old ids.
  EXPECT_EQ(stored(), Value::arrayOf({}));
}

TEST_F(UIRegViewCtrlTest, AFailedIndustrySaveStaysOnItsStep) {
  // The cached id 3 starts one row ticked, so the tap makes two ticks that must survive both
  // failed saves.
  NSConfig::setCacheArray(Value::arrayOf({Value("3")}), kUserProfileKey);
  auto screen = open();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(ScreenDriver::tapText("乳制品"));
  // A refusal, then a success without channels: neither is a save.
  content.script("/Profile/UserGuideSave.aspx",
                 EndpointScript::replyWith(
                     R"({"ResultBoolean":false,"ResultCode":1,"ResultMsg":"请选择您的行业"})")
                     .forRequests(1));
  content.script(
      "/Profile/UserGuideSave.aspx",
      EndpointScript::replyWith(R"({"ResultBoolean":true,"ResultCode":0,"ResultMsg":"保存成功"})")
          .forRequests(1));
  // Each attempt taps the button again, waits for its own request, then lets the reply land before
  // checking that nothing moved on.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    ScreenDriver::wait(1.5);
    ASSERT_TRUE(ScreenDriver::tapText("下一步"));
    ASSERT_TRUE(content.waitForRequests("/Profile/UserGuideSave.aspx", size_t(attempt)));
    MainLoop::runUntil([] { return false; }, 0.5);
    MainLoop::advance(0.1);
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(screen->userProfile()->stringType, "industry");
    EXPECT_EQ(ticked(screen), (std::vector<std::string>{"乳制品", "婴童用品"}));
    // The busy box is gone after each failed save, so the screen does not stay blocked.
    EXPECT_TRUE(feedback->shownBusyBox().empty());
  }
  // A failed save asks for no next step, keeps the stored ids and posts no notice.
  EXPECT_EQ(requests->of(RequestType::QuestionnaireStep).size(), 1u);
  EXPECT_EQ(stored(), Value::arrayOf({Value("3")}));
  EXPECT_EQ(bus->count(kNewChannelsAdded), 0);
}

TEST_F(UIRegViewCtrlTest, ARefusedJobSaveSaysSoAndStaysUntilTheServerTakesIt) {
  struct Case {
    const char* reply;
    std::string prompt;
  } refusals[] = {
      {R"({"ResultBoolean":false,"ResultCode":1,"ResultMsg":"岗位已停用"})", "岗位已停用"},
      // No code: the flag alone says no.
      {R"({"ResultBoolean":"NO","ResultMsg":"保存出错"})", "保存出错"},
      {R"({"ResultBoolean":false,"ResultCode":2})", "保存失败，请稍后重试！"},
      {"<html>busy</html>", "保存失败，请稍后重试！"},
  };
  // Every first-step request is answered with the job step, so the screen opens on a last step
  // with "确定".
  content.script("/Profile/UserGuide.aspx", EndpointScript::replyWith(kJobStep));
  auto screen = open();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->rightBtn()->currentTitle(), "确定");
  ASSERT_TRUE(ScreenDriver::tapText("采购"));
  // Counts the save requests so each wait is for the newest one.
  size_t sent = 0;
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.reply);
    content.script("/Profile/UserGuideSave.aspx",
                   EndpointScript::replyWith(c.reply).forRequests(1));
    ASSERT_TRUE(ScreenDriver::tapText("确定"));
    ASSERT_TRUE(content.waitForRequests("/Profile/UserGuideSave.aspx", ++sent));
    // Steps the clock by 0.05 s until a prompt shows.
    ASSERT_TRUE(MainLoop::runUntil([&] {
      MainLoop::advance(0.05);
      return !ShownFeedback::shownPrompt().empty();
    }));
    EXPECT_EQ(ShownFeedback::shownPrompt(), c.prompt);
    // The prompt is dismissed and 1.5 s pass so the next tap finds the button free.
    ShownFeedback::dismissPrompt();
    ScreenDriver::wait(1.5);
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(ticked(screen), (std::vector<std::string>{"采购"}));
    EXPECT_TRUE(feedback->shownBusyBox().empty());
  }
  // Taken: the screen closes without a word.
  ASSERT_TRUE(ScreenDriver::tapText("确定"));
  ASSERT_TRUE(MainLoop::runUntil([&] {
    MainLoop::advance(0.05);
    return top() == home;
  }));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "");
  // The taken save sent the same choice, a comma then the job title.
  auto saved = content.requests("/Profile/UserGuideSave.aspx");
  ASSERT_EQ(saved.size(), sent + 1);
  EXPECT_EQ(saved.back().param("profile"), ",采购");
}

TEST_F(UIRegViewCtrlTest, RepliesWithoutAListChangeNothing) {
  // Only the first request gets the unreadable reply.
  content.script("/Profile/UserGuide.aspx", EndpointScript::replyWith("not json").forRequests(1));
  ASSERT_TRUE(ScreenDriver::tapIdentifier("addChannel"));
  MainLoop::advance(0.5);
  auto screen = std::dynamic_pointer_cast<UIRegViewCtrl>(top());
  ASSERT_TRUE(screen);
  ASSERT_TRUE(content.waitForRequests("/Profile/UserGuide.aspx", 1));
  // Half a second of real time lets the reply arrive; with no step the button stays hidden and the
  // table has no rows.
  MainLoop::runUntil([] { return false; }, 0.5);
  EXPECT_FALSE(screen->userProfile());
  EXPECT_TRUE(screen->rightBtn()->isHidden());
  EXPECT_EQ(screen->tableViewNumberOfRowsInSection(screen->regTableView(), 0), 0);

  // A shown step stays through replies that carry no list: another kind of step, a step
  // without its list, an empty list, an array, the request layer's failure.
  screen->setupCallBack(Value(std::string(kJobStep)));
  auto shown = screen->userProfile();
  // Each reply leaves the very same step object, its title and its two rows.
  for (const char* reply :
       {R"({"type":"other","hasnext":true,"industrysectorlist":[{"id":1,"title":"X"}]})",
        R"({"type":"industry","jobtitlelist":[{"id":1,"title":"X"}]})",
        R"({"type":"job","jobtitlelist":[]})", "[1,2]",
        R"({"ResultCode":"1","ResultBoolean":"NO","ResultMsg":"网络连接失败"})", ""}) {
    SCOPED_TRACE(reply);
    screen->setupCallBack(Value(std::string(reply)));
    EXPECT_EQ(screen->userProfile(), shown);
    EXPECT_EQ(screen->titleLabel()->text(), "工作岗位");
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(screen->regTableView(), 0), 2);
  }
  // A call with no value keeps the step as well.
  screen->setupCallBack(Value());
  EXPECT_EQ(screen->userProfile(), shown);
}

TEST_F(UIRegViewCtrlTest, TheButtonSaysWhetherAStepFollowsAndBackCancels) {
  auto screen = open();
  ASSERT_TRUE(screen);
  struct Case {
    const char* more;
    std::string title;
  } cases[] = {{R"("hasnext":true,"nexttype":"job")", "下一步"},
               {R"("hasnext":true,"nexttype":"industry")", "下一步"},
               {R"("hasnext":true,"nexttype":"none")", "确定"},
               {R"("hasnext":true,"nexttype":"other")", "下一步"},
               {R"("hasnext":true)", "下一步"},
               {R"("hasnext":false,"nexttype":"job")", "确定"},
               {R"("nexttype":"job")", "确定"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.more);
    screen->setupCallBack(Value(std::string(R"({"type":"industry",)") + c.more +
                                R"(,"industrysectorlist":[{"id":1,"title":"母婴零售"}]})"));
    EXPECT_EQ(screen->rightBtn()->currentTitle(), c.title);
  }
  // Back: the client's pending requests go, the screen closes.
  content.script("/Profile/UserGuide.aspx", EndpointScript::goSilent());
  MainLoop::ClockRunsOn silent;
  screen->refresh();
  // The refresh sends a second request for the first step, the one back has to drop.
  ASSERT_TRUE(content.waitForRequests("/Profile/UserGuide.aspx", 2));
  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  MainLoop::advance(0.5);
  EXPECT_EQ(top(), home);
  // The held reply is released only after the screen has gone.
  content.releaseSilent();
}

}  // namespace
