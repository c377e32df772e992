// The topic picker against the local content server: when it asks for the topics and when it
// reads the copy it has, what it shows, what it hands back, and replies it cannot use.
#include <filesystem>

#include "Foundation/NSUserDefaults.h"
#include "SocialScreenTest.h"
#include "core/RequestType.h"
#include "core/UIFilePath.h"
#include "screens/social/UIInsertTopicViewCtrl.h"

namespace {

using socialtest::SocialScreenTest;

const std::vector<std::string> kDemoTopics{"#奶粉新政#", "#渠道变革#", "#安全育儿#",
                                           "#智能育儿#", "#会员运营#", "#辅食#"};

class UIInsertTopicViewCtrlTest : public SocialScreenTest {
 protected:
  // The update check's file with the topics' stamp.
  static void writeTopicsStamp(const std::string& stamp) {
    UIFilePath::writeFile(UIFilePath::updateDatePath(),
                          R"({"channels":[],"otherchannels":[{"cids":"others","updt":"1"},)"
                          R"({"cids":"topics","updt":")" +
                              stamp + R"("}]})");
  }

  // Opens the picker as a composer does and waits for its list (or for nothing to come).
  std::shared_ptr<UIInsertTopicViewCtrl> open() {
    auto picker = UIInsertTopicViewCtrl::initWithNibName("UIInsertTopicViewCtrl");
    picker->setSelDelegate(composer);
    nav->pushViewController(picker, true);
    MainLoop::advance(1);
    return picker;
  }
  bool waitForRows(const std::shared_ptr<UIInsertTopicViewCtrl>& picker) {
    return waitFor([&] { return !picker->topicArray().empty(); });
  }
};

TEST_F(UIInsertTopicViewCtrlTest, AChangedStampAsksOnceAndTheSameStampReadsTheCopy) {
  writeTopicsStamp("201306040900");
  auto picker = open();
  ASSERT_EQ(requests(toInt(RequestType::DailyTrends)).size(), 1u);
  ASSERT_TRUE(waitForRows(picker));
  EXPECT_EQ(server.requests("/Trend/Trends.aspx").size(), 1u);
  EXPECT_EQ(rowTexts(picker->DataTable()), kDemoTopics);
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("TopicUpdateData"),
            "201306040900");
  EXPECT_NE(picker->view()->dump().find("text=\"话题\""), std::string::npos);
  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  MainLoop::advance(1);

  // The same stamp again: the copy, nothing asked.
  bus->posts.clear();
  auto again = open();
  EXPECT_TRUE(requests(toInt(RequestType::DailyTrends)).empty());
  EXPECT_EQ(rowTexts(again->DataTable()), kDemoTopics);
  nav->popViewControllerAnimated(false);

  // A new stamp asks again.
  writeTopicsStamp("201306050900");
  bus->posts.clear();
  auto third = open();
  EXPECT_EQ(requests(toInt(RequestType::DailyTrends)).size(), 1u);
  EXPECT_TRUE(waitFor([&] { return server.requests("/Trend/Trends.aspx").size() == 2; }));
}

TEST_F(UIInsertTopicViewCtrlTest, WithoutAStampTheCopyServesAndOnlyNoCopyAsks) {
  // No update-time file and no copy: asks.
  auto picker = open();
  EXPECT_EQ(requests(toInt(RequestType::DailyTrends)).size(), 1u);
  ASSERT_TRUE(waitForRows(picker));
  nav->popViewControllerAnimated(false);
  // The copy is there now: shown at once.
  bus->posts.clear();
  auto again = open();
  EXPECT_TRUE(requests(toInt(RequestType::DailyTrends)).empty());
  EXPECT_EQ(rowTexts(again->DataTable()), kDemoTopics);
  nav->popViewControllerAnimated(false);
  // A copy that holds no topic is no copy.
  UIFilePath::writeFile(UIInsertTopicViewCtrl::topicCachePath(), "[]");
  bus->posts.clear();
  open();
  EXPECT_EQ(requests(toInt(RequestType::DailyTrends)).size(), 1u);
}

TEST_F(UIInsertTopicViewCtrlTest, ChoosingATopicHandsItBackBetweenMarksAndPops) {
  auto picker = open();
  ASSERT_TRUE(waitForRows(picker));
  ASSERT_TRUE(ScreenDriver::tapText("#辅食#"));
  MainLoop::advance(1);
  EXPECT_EQ(composer->handed, std::vector<std::string>{"#辅食# "});
  EXPECT_EQ(nav->topViewController(), composer);
  EXPECT_TRUE(nav->isNavigationBarHidden());
}

TEST_F(UIInsertTopicViewCtrlTest, AReplyThatIsNoListShowsNothingAndSaysSoOnline) {
  auto picker = open();
  ASSERT_TRUE(waitForRows(picker));
  for (const char* reply : {R"({"trends":["a"]})", "not json", "", "[]"}) {
    SCOPED_TRACE(reply);
    ShownFeedback::dismissPrompt();
    picker->requestHotTopicOk(Value(reply));
    EXPECT_TRUE(rowTexts(picker->DataTable()).empty());
    EXPECT_EQ(ShownFeedback::shownPrompt(), "暂无数据");
  }
  // Offline the dispatcher speaks; the picker stays quiet.
  apitest::forceOffline();
  ShownFeedback::dismissPrompt();
  picker->requestHotTopicOk(Value("{}"));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "");
}

}  // namespace
