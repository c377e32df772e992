// The profile screen against the in-process platform server with the reader bound: the record
// shown at once, the profile reply filling it, following and unfollowing, one's own profile, and
// replies that do not fit.
#include "Foundation/NSBundle.h"
#include "SocialScreenTest.h"
#include "UIKit/UIButton.h"
#include "UIKit/UITextView.h"
#include "core/RequestType.h"
#include "model/User.h"
#include "screens/social/SocialScreenOpeners.h"
#include "screens/social/UIInfoViewCtrl.h"
#include "support/ui/GoldenImage.h"
#include "ui/framework/ScreenOpeners.h"

namespace {

using socialtest::SocialScreenTest;
using Strings = std::vector<std::string>;
using zept::server::EndpointScript;

constexpr int64_t kInfoAuthor = 2010000003;  // "贝乐宝官方", a demo author of the content server

class UIInfoViewCtrlTest : public SocialScreenTest {
 protected:
  void SetUp() override {
    SocialScreenTest::SetUp();
    registerSocialScreenOpeners();
    // As the list screens that open it leave the navigation controller: its bar hidden.
    nav->setNavigationBarHidden(true);
    logs = BusRecorder::observing({kLogAction});
  }

  std::shared_ptr<UIInfoViewCtrl> open(std::shared_ptr<User> user) {
    auto screen = std::dynamic_pointer_cast<UIInfoViewCtrl>(
        openScreen(composer, OpenUserProfile{.user = user}));
    MainLoop::advance(1);
    return screen;
  }
  // As a status carries its author.
  static std::shared_ptr<User> author() {
    auto user = std::make_shared<User>();
    user->userId = kInfoAuthor;
    user->screenName = "贝乐宝官方";
    user->description = "旧的简介";
    user->followersCount = 7;
    return user;
  }
  static std::string title(const std::shared_ptr<UIInfoViewCtrl>& s) {
    return s->attendBtn()->titleForState(UIControlStateNormal).value_or("");
  }
  // Waits for the reply of the request now running.
  static bool settled(const std::shared_ptr<UIInfoViewCtrl>& s) {
    return waitFor([&] { return !s->isInRequest(); });
  }

  // The profile's usage events (the page view of the screen aside).
  std::vector<Strings> usage() const {
    std::vector<Strings> out;
    for (const auto& p : logs->posts)
      if (p.type == UIInfoViewCtrl::kUsageEvent) out.push_back(BusRecorder::texts(p.data));
    return out;
  }

  std::shared_ptr<BusRecorder> logs;
};

TEST_F(UIInfoViewCtrlTest, TheRecordShowsAtOnceThenThePlatformsProfileFillsItAndFollowingToggles) {
  bindReader(platformData());
  auto screen = std::dynamic_pointer_cast<UIInfoViewCtrl>(
      openScreen(composer, OpenUserProfile{.user = author()}));
  ASSERT_TRUE(screen);
  // At once, before the main loop has run and so before any reply can have been taken: what the
  // opener handed over.
  window->layoutIfNeeded();
  EXPECT_EQ(screen->name()->text(), "贝乐宝官方");
  EXPECT_EQ(screen->info()->text(), "旧的简介");
  EXPECT_EQ(screen->fans()->text(), "7");
  MainLoop::advance(1);
  auto asked = requests(toInt(RequestType::PlatformUserById));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(asked[0].data), Strings{"2010000003"});
  ASSERT_EQ(usage().size(), 1u);
  EXPECT_EQ(usage()[0], (Strings{"10", "2010000003"}));

  ASSERT_TRUE(settled(screen));
  EXPECT_EQ(screen->sex()->text(), "保密");
  EXPECT_EQ(screen->address()->text(), "广东 广州");
  EXPECT_EQ(screen->fans()->text(), "125033");
  EXPECT_EQ(screen->info()->text(), "贝乐宝纸尿裤官方微博。专注宝宝的每一片干爽。");
  EXPECT_FALSE(screen->varify()->isHidden());
  EXPECT_EQ(title(screen), "添加关注");
  EXPECT_TRUE(screen->attendBtn()->isEnabled());
  window->layoutIfNeeded();
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "profile")) << screen->view()->dump();

  ASSERT_TRUE(ScreenDriver::tap(screen->attendBtn()));
  // A second tap while the follow runs (at once, before its reply can have been taken) sends
  // nothing.
  CGPoint button;
  ASSERT_TRUE(ScreenDriver::visiblePoint(screen->attendBtn(), button));
  ASSERT_TRUE(ScreenDriver::touchDown(button) && ScreenDriver::touchUp(button));
  auto follows = requests(toInt(RequestType::PlatformFollowById));
  ASSERT_EQ(follows.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(follows[0].data), (Strings{"2010000003", "1"}));  // YES: follow
  ASSERT_TRUE(settled(screen));
  EXPECT_EQ(title(screen), "取消关注");
  EXPECT_EQ(screen->attendBtn()->tag(), 1);
  EXPECT_EQ(feedback->shownPrompt(), "添加关注成功");
  EXPECT_TRUE(platform->follows(kReader, kInfoAuthor));
  EXPECT_EQ(screen->fans()->text(), "125034") << "the reader is one follower more";

  MainLoop::advance(3);
  ASSERT_TRUE(ScreenDriver::tap(screen->attendBtn()));
  follows = requests(toInt(RequestType::PlatformFollowById));
  ASSERT_EQ(follows.size(), 2u);
  EXPECT_EQ(BusRecorder::texts(follows[1].data)[1], "0");  // NO: unfollow
  ASSERT_TRUE(settled(screen));
  EXPECT_EQ(title(screen), "添加关注");
  EXPECT_EQ(screen->attendBtn()->tag(), 0);
  EXPECT_EQ(feedback->shownPrompt(), "取消关注成功");
  EXPECT_FALSE(platform->follows(kReader, kInfoAuthor));
  EXPECT_EQ(screen->fans()->text(), "125033");
  EXPECT_EQ(requests(toInt(RequestType::PlatformUserById)).size(), 1u) << "no profile asked anew";
}

TEST_F(UIInfoViewCtrlTest, AnAtNameIsLookedUpByNameAndAnEmptyDescriptionSaysNoneInGrey) {
  auto data = platformData();
  data["users"].push_back(
      {{"id", 3200000001}, {"screen_name", "无话可说"}, {"name", "wu"}, {"description", ""}});
  bindReader(data);
  auto named = std::make_shared<User>();
  named->username = "无话可说";
  auto screen = std::dynamic_pointer_cast<UIInfoViewCtrl>(
      openScreen(composer, OpenUserProfile{.user = named}));
  ASSERT_TRUE(screen);
  // At once, before any reply can have been taken, the name-only record: empty name and place,
  // sex undisclosed.
  window->layoutIfNeeded();
  EXPECT_EQ(screen->name()->text(), "");
  EXPECT_EQ(screen->address()->text(), "");
  EXPECT_EQ(screen->sex()->text(), "保密");
  MainLoop::advance(1);
  auto asked = requests(toInt(RequestType::PlatformUserByName));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].data.string(), "无话可说");
  ASSERT_EQ(usage().size(), 1u);
  EXPECT_EQ(usage()[0], (Strings{"10", "无话可说"}));
  ASSERT_TRUE(settled(screen));
  EXPECT_EQ(screen->item()->userId, 3200000001);
  EXPECT_EQ(screen->name()->text(), "无话可说");
  EXPECT_EQ(screen->info()->text(), "无");
  EXPECT_TRUE(screen->info()->textColor()->isEqual(*UIColor::grayColor()));
}

TEST_F(UIInfoViewCtrlTest, OnesOwnProfileCannotBeFollowed) {
  bindReader(platformData());
  auto me = std::make_shared<User>();
  me->userId = kReader;
  me->screenName = "阅读者小周";
  auto screen = open(me);
  ASSERT_TRUE(screen);
  ASSERT_TRUE(settled(screen));
  EXPECT_FALSE(screen->attendBtn()->isEnabled());
  EXPECT_EQ(screen->sex()->text(), "男");
}

TEST_F(UIInfoViewCtrlTest, RepliesThatDoNotFitChangeNothingAndAFollowOfAnotherUserFails) {
  bindReader(platformData());
  for (const char* reply : {"not json", R"({"id":0,"screen_name":"无名"})", "[]"}) {
    SCOPED_TRACE(reply);
    platform->script("/2/users/show.json", EndpointScript::replyWith(reply));
    auto screen = open(author());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(screen->name()->text(), "贝乐宝官方");
    EXPECT_EQ(screen->info()->text(), "旧的简介");
    EXPECT_EQ(screen->fans()->text(), "7");
    EXPECT_EQ(screen->item()->userId, kInfoAuthor);
    nav->popToRootViewControllerAnimated(false);
  }
  platform->clearScripts();
  auto screen = open(author());
  ASSERT_TRUE(settled(screen));
  platform->script("/2/friendships/create.json",
                   EndpointScript::replyWith(R"({"id":2010000004,"screen_name":"禾苗乳业"})"));
  ASSERT_TRUE(ScreenDriver::tap(screen->attendBtn()));
  ASSERT_TRUE(settled(screen));
  EXPECT_EQ(feedback->shownPrompt(), "添加关注失败");
  EXPECT_EQ(title(screen), "添加关注");
  EXPECT_EQ(screen->attendBtn()->tag(), 0);
  EXPECT_EQ(screen->fans()->text(), "125033") << "another user's count is not this one's";
}

// A follow that never reached the platform (it has stopped) is told, long enough to be read,
// and the button offers it again.
TEST_F(UIInfoViewCtrlTest, AFollowThatNeverReachedThePlatformIsToldLongEnough) {
  bindReader(platformData());
  auto screen = open(author());
  ASSERT_TRUE(settled(screen));
  MainLoop::advance(3);
  platform.stop();
  ASSERT_TRUE(ScreenDriver::tap(screen->attendBtn()));
  int readable = 0;
  for (int i = 0; i < 40; ++i) {
    if (ShownFeedback::readablePrompt() == "添加关注失败") ++readable;
    MainLoop::runUntil([] { return false; }, 0.02);
    MainLoop::advance(0.1);
  }
  EXPECT_GE(readable, 15);
  EXPECT_EQ(title(screen), "添加关注");
}

TEST_F(UIInfoViewCtrlTest, OfflineAFollowTapOnlySaysTheNetworkIsOut) {
  bindReader(platformData());
  auto screen = open(author());
  ASSERT_TRUE(settled(screen));
  apitest::forceOffline();
  ASSERT_TRUE(ScreenDriver::tap(screen->attendBtn()));
  EXPECT_EQ(feedback->shownPrompt(), NSLocalizedString("NetworkError"));
  EXPECT_TRUE(requests(toInt(RequestType::PlatformFollowById)).empty());
}

TEST_F(UIInfoViewCtrlTest, TheReturnButtonCancelsThePendingRequestsAndPops) {
  bindReader(platformData());
  auto screen = open(author());
  ASSERT_TRUE(ScreenDriver::tapLabel("返回"));
  MainLoop::advance(1);
  EXPECT_EQ(nav->topViewController(), composer);
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::Cancel), 1);
}

}  // namespace
