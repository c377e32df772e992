// A user's timeline against the in-process platform server with the reader bound: the header,
// the relationship and the first page, following by name, recommending the user, the end of
// the list, the delete reply, an author's profile opened from the detail and a pan to the left
// that opens the article an open post links.
#include "Foundation/NSUserDefaults.h"
#include "SocialScreenTest.h"
#include "UIKit/UIButton.h"
#include "core/RequestType.h"
#include "model/OriginalArticle.h"
#include "model/Status.h"
#include "model/User.h"
#include "screens/reading/UIContentView.h"
#include "screens/social/SocialScreenOpeners.h"
#include "screens/social/SuggestionUserStatusesController.h"
#include "screens/social/UIInfoViewCtrl.h"
#include "support/ui/GoldenImage.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/ScreenOpeners.h"

namespace {

using socialtest::SocialScreenTest;
using Strings = std::vector<std::string>;
using zept::server::EndpointScript;

constexpr int64_t kAuthor = 2010000003;  // "贝乐宝官方", a demo author with two statuses

// Each test registers the social openers itself, then opens the timeline from the fixture's
// composer screen.
class SuggestionUserStatusesControllerTest : public SocialScreenTest {
 protected:
  void SetUp() override {
    SocialScreenTest::SetUp();
    registerSocialScreenOpeners();
    // As the list screens that open it leave the navigation controller: its bar hidden.
    nav->setNavigationBarHidden(true);
  }

  // As the friend picker opens it from a recommended account's row, letting `seconds` pass for
  // the push.
  std::shared_ptr<SuggestionUserStatusesController> open(int64_t id = kAuthor,
                                                         std::string name = "贝乐宝官方",
                                                         double seconds = 1) {
    // The header's counts and verified mark come from these fields; following adds the reader, so
    // the count then reads 125034.
    auto user = std::make_shared<User>();
    user->userId = id;
    user->screenName = std::move(name);
    user->followersCount = 125033;
    user->statusesCount = 2318;
    user->verified = true;
    auto screen = std::dynamic_pointer_cast<SuggestionUserStatusesController>(
        openScreen(composer, OpenUserTimeline{.user = user}));
    // With seconds 0 the loop does not run, so the caller sees the screen before any reply can
    // have been handled.
    MainLoop::advance(seconds);
    return screen;
  }
  static std::string title(const std::shared_ptr<UIButton>& b) {
    // A button with no title for the normal state reads as "", as the follow button does before
    // the relationship arrives.
    return b->titleForState(UIControlStateNormal).value_or("");
  }
  static long rows(const std::shared_ptr<SuggestionUserStatusesController>& s) {
    // Counts only section 0, the single section this list uses.
    return s->tableViewNumberOfRowsInSection(s->dataTableView(), 0);
  }
  // The page was asked for and its reply has made the list what `shows` looks for.
  bool pageCame(size_t pages, const std::function<bool()>& shows) {
    // Waits until exactly `pages` page requests have been posted and `shows` holds; one request
    // too many or too few keeps it waiting.
    return waitFor([&] {
      return requests(toInt(RequestType::PlatformUserStatusesById)).size() == pages && shows();
    });
  }
  bool pageCame(const std::shared_ptr<SuggestionUserStatusesController>& s, size_t pages = 1) {
    // By default a page counts as come once the list holds at least one record.
    return pageCame(pages, [&] { return !s->lastdataArray().empty(); });
  }
};

TEST_F(SuggestionUserStatusesControllerTest, TheHeaderShowsThenTheRelationshipAndThePostsCome) {
  bindReader(platformData());
  // At once, before the main loop has run and so before any reply can have been taken: the
  // relationship asked for, the follow button waiting for it.
  auto screen = open(kAuthor, "贝乐宝官方", 0);
  ASSERT_TRUE(screen);
  auto follow = screen->attendButton();
  ASSERT_TRUE(follow);
  EXPECT_FALSE(follow->isEnabled());
  EXPECT_EQ(title(follow), "");
  auto asked = requests(toInt(RequestType::PlatformRelationshipById));
  ASSERT_EQ(asked.size(), 1u);
  // The relationship is asked by the author's id, passed as text.
  EXPECT_EQ(BusRecorder::texts(asked[0].data), Strings{"2010000003"});

  MainLoop::advance(1);
  auto header = ScreenDriver::findIdentifier("userHeader");
  ASSERT_TRUE(header);
  // The header spans the full 320-point width and is 100 points tall, at the very top.
  EXPECT_EQ(header->frame(), CGRectMake(0, 0, 320, 100));
  auto name = ScreenDriver::findText("贝乐宝官方");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->frame(), CGRectMake(95, 6, 200, 25));
  EXPECT_TRUE(ScreenDriver::findText("125033"));
  EXPECT_TRUE(ScreenDriver::findText("2318"));
  EXPECT_TRUE(ScreenDriver::findIdentifier("verified"));
  auto suggest = ScreenDriver::findText("推荐给好友");
  ASSERT_TRUE(suggest);
  EXPECT_EQ(suggest->frame(), CGRectMake(180, 70, 68, 28));
  EXPECT_EQ(follow->frame(), CGRectMake(250, 70, 54, 28));

  ASSERT_TRUE(pageCame(screen));
  EXPECT_EQ(title(follow), "添加关注");
  EXPECT_EQ(follow->tag(), SuggestionUserStatusesController::kFollowOffered);
  EXPECT_TRUE(follow->isEnabled());
  auto page = requests(toInt(RequestType::PlatformUserStatusesById));
  // The first page request carries the user id, a page size of 20 and page number 1.
  EXPECT_EQ(BusRecorder::texts(page[0].data), (Strings{"2010000003", "20", "1"}));
  ASSERT_EQ(screen->lastdataArray().size(), 2u);
  auto first = std::dynamic_pointer_cast<Status>(screen->lastdataArray()[0]);
  ASSERT_TRUE(first && first->user);
  EXPECT_EQ(first->user->userId, kAuthor);
  EXPECT_EQ(rows(screen), 2);
  // The table starts at y 107, just under the header, and is 480 − 127 = 353 points tall.
  EXPECT_EQ(screen->dataTableView()->frame(), CGRectMake(0, 107, 320, 480 - 127));
  window->layoutIfNeeded();
  // The laid-out window's composite frame is compared with the stored "timeline" image.
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "timeline")) << screen->view()->dump();
}

TEST_F(SuggestionUserStatusesControllerTest, FollowingGoesByNameAndTheButtonOffersTheOtherWay) {
  bindReader(platformData());
  auto screen = open();
  ASSERT_TRUE(pageCame(screen));
  auto follow = screen->attendButton();
  ASSERT_TRUE(ScreenDriver::tap(follow));
  // The button stays disabled from the tap until the reply is handled.
  EXPECT_FALSE(follow->isEnabled());
  auto asked = requests(toInt(RequestType::PlatformFollowByNameQueued));
  ASSERT_EQ(asked.size(), 1u);
  // The follow request names the user by screen name, not by id, followed by "1".
  EXPECT_EQ(BusRecorder::texts(asked[0].data), (Strings{"贝乐宝官方", "1"}));
  ASSERT_TRUE(waitFor([&] { return follow->isEnabled(); }));
  EXPECT_TRUE(platform->follows(kReader, kAuthor));
  EXPECT_EQ(title(follow), "取消关注");
  // Tag 0 marks a button that offers to unfollow; kFollowOffered marks one that offers to follow.
  EXPECT_EQ(follow->tag(), 0);
  EXPECT_EQ(feedback->shownPrompt(), "添加关注成功");
  EXPECT_EQ(screen->followers()->text(), "125034") << "the reader is one follower more";

  MainLoop::advance(3);
  ASSERT_TRUE(ScreenDriver::tap(follow));
  ASSERT_TRUE(waitFor([&] { return follow->isEnabled(); }));
  EXPECT_FALSE(platform->follows(kReader, kAuthor));
  EXPECT_EQ(title(follow), "添加关注");
  EXPECT_EQ(feedback->shownPrompt(), "取消关注成功");
  EXPECT_EQ(screen->followers()->text(), "125033");

  // A reply naming someone else fails and the button stays as it was.
  MainLoop::advance(3);
  // The scripted create reply names user 2010000004 instead of the author, so the follow is
  // treated as failed.
  platform->script("/2/friendships/create.json",
                   EndpointScript::replyWith(R"({"id":2010000004,"screen_name":"禾苗乳业"})"));
  ASSERT_TRUE(ScreenDriver::tap(follow));
  ASSERT_TRUE(waitFor([&] { return follow->isEnabled(); }));
  EXPECT_EQ(feedback->shownPrompt(), "添加关注失败");
  EXPECT_EQ(title(follow), "添加关注");
  EXPECT_EQ(follow->tag(), SuggestionUserStatusesController::kFollowOffered);
  EXPECT_EQ(screen->followers()->text(), "125033") << "another user's count is not this one's";
}

// A follow that never reached the platform (it has stopped) is told, long enough to be read,
// and the button offers it again.
TEST_F(SuggestionUserStatusesControllerTest, AFollowThatNeverReachedThePlatformIsToldLongEnough) {
  bindReader(platformData());
  auto screen = open();
  ASSERT_TRUE(pageCame(screen));
  MainLoop::advance(3);
  // The platform is stopped only after the first page came, so it is the follow request that gets
  // no reply.
  platform.stop();
  auto follow = screen->attendButton();
  ASSERT_TRUE(ScreenDriver::tap(follow));
  int readable = 0;
  // Forty samples, each a real pause of up to 0.02 s and then 0.1 virtual seconds, cover four
  // virtual seconds; the failure prompt must be readable in at least 15 of them, about 1.5 s.
  for (int i = 0; i < 40; ++i) {
    if (ShownFeedback::readablePrompt() == "添加关注失败") ++readable;
    MainLoop::runUntil([] { return false; }, 0.02);
    MainLoop::advance(0.1);
  }
  EXPECT_GE(readable, 15);
  EXPECT_TRUE(follow->isEnabled());
  EXPECT_EQ(title(follow), "添加关注");
}

TEST_F(SuggestionUserStatusesControllerTest, RecommendingOpensTheComposerWithTheUsersName) {
  bindReader(platformData());
  std::vector<OpenStatusComposer> composers;
  // The status composer opener is replaced by one that records each request and returns null, so
  // nothing is pushed.
  setScreenOpener<OpenStatusComposer>([&](const auto&, const OpenStatusComposer& r) {
    composers.push_back(r);
    return std::shared_ptr<UIViewController>();
  });
  open();
  ASSERT_TRUE(ScreenDriver::tapText("推荐给好友"));
  ASSERT_EQ(composers.size(), 1u);
  EXPECT_EQ(composers[0].type, 10);
  // The text names the user after "@" and ends with a space.
  EXPECT_EQ(composers[0].text, "快来看看@贝乐宝官方 的微博吧！ ");
}

TEST_F(SuggestionUserStatusesControllerTest, AnEmptyPageEndsTheListWithARowThatDoesNotOpen) {
  bindReader(platformData());
  auto screen = open();
  ASSERT_TRUE(pageCame(screen));
  // Asks for the next page directly, standing in for a pull-up.
  screen->loadMoreData();
  ASSERT_TRUE(pageCame(2, [&] { return screen->isEnd(); }));
  EXPECT_EQ(BusRecorder::texts(requests(toInt(RequestType::PlatformUserStatusesById))[1].data),
            (Strings{"2010000003", "20", "2"}));
  EXPECT_TRUE(screen->isEnd());
  // The empty second page leaves the page number at 1.
  EXPECT_EQ(screen->pageNo(), 1);
  // Two posts plus the end-of-list row make three rows.
  ASSERT_EQ(rows(screen), 3);
  auto table = screen->dataTableView();
  EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, NSIndexPath{0, 2}), 30);
  auto end = screen->tableViewCellForRowAtIndexPath(table, NSIndexPath{0, 2});
  EXPECT_EQ(end->textLabel()->text(), "已经是最后一页");
  EXPECT_EQ(end->selectionStyle(), UITableViewCellSelectionStyle::None);
  // Selecting the end row does not open a detail.
  screen->tableViewDidSelectRowAtIndexPath(table, NSIndexPath{0, 2});
  EXPECT_FALSE(screen->isInDetail());

  // The next pull-up only says so.
  MainLoop::advance(3);
  // Once the end is reached, a pull-up only shows the prompt; the request count stays at two.
  screen->loadMoreData();
  EXPECT_EQ(feedback->shownPrompt(), "已经是最后一页了");
  EXPECT_EQ(requests(toInt(RequestType::PlatformUserStatusesById)).size(), 2u);
  // A pull-down asks page 1 again and, with posts, the list goes on.
  screen->refresh(Value());
  ASSERT_TRUE(pageCame(3, [&] { return !screen->isEnd(); }));
  EXPECT_FALSE(screen->isEnd());
  EXPECT_EQ(rows(screen), 2);
}

TEST_F(SuggestionUserStatusesControllerTest, OwnTimelineAsksNoRelationshipAndCannotBeFollowed) {
  bindReader(platformData());
  // The reader's own id, the one the fixture binds as the login.
  auto screen = open(kReader, "阅读者小周");
  // Only waits for the single page request; no list contents are needed.
  ASSERT_TRUE(pageCame(1, [] { return true; }));
  EXPECT_TRUE(requests(toInt(RequestType::PlatformRelationshipById)).empty());
  EXPECT_FALSE(screen->attendButton()->isEnabled());
}

TEST_F(SuggestionUserStatusesControllerTest, AUserWithoutAnIdIsLookedUpByName) {
  bindReader(platformData());
  // An id of 0 makes the screen ask the relationship by screen name instead.
  open(0, "贝乐宝官方");
  auto asked = requests(toInt(RequestType::PlatformRelationshipByName));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(asked[0].data), Strings{"贝乐宝官方"});
}

TEST_F(SuggestionUserStatusesControllerTest, ARelationshipReplyThatIsNoObjectStillLoadsTheList) {
  bindReader(platformData());
  // The relationship reply is a JSON array, not an object; the follow button still ends up
  // offering to follow.
  platform->script("/2/friendships/show.json", EndpointScript::replyWith("[1]"));
  auto screen = open();
  ASSERT_TRUE(pageCame(screen));
  EXPECT_TRUE(screen->attendButton()->isEnabled());
  EXPECT_EQ(title(screen->attendButton()), "添加关注");
  EXPECT_EQ(screen->lastdataArray().size(), 2u);
}

TEST_F(SuggestionUserStatusesControllerTest, ADeletedPostLeavesTheList) {
  bindReader(platformData());
  auto screen = open();
  ASSERT_TRUE(pageCame(screen));
  auto first = std::dynamic_pointer_cast<Status>(screen->lastdataArray()[0]);
  ASSERT_TRUE(first);
  // A successful delete reply removes the post with that status id from the list.
  screen->deleteCallBack(first->statusId, Value(R"({"ResultBoolean":true,"ResultCode":0})"));
  EXPECT_EQ(feedback->shownPrompt(), "删除成功！");
  ASSERT_EQ(screen->lastdataArray().size(), 1u);
  EXPECT_NE(std::dynamic_pointer_cast<Status>(screen->lastdataArray()[0])->statusId,
            first->statusId);
  MainLoop::advance(3);
  // A failed reply for id 1 only shows the failure prompt and leaves the list as it was.
  screen->deleteCallBack(1, Value(R"({"ResultBoolean":false,"ResultCode":20101})"));
  EXPECT_EQ(feedback->shownPrompt(), "删除失败！");
  EXPECT_EQ(screen->lastdataArray().size(), 1u);
}

TEST_F(SuggestionUserStatusesControllerTest, TheAuthorsNameInAnOpenDetailOpensTheirProfile) {
  bindReader(platformData());
  NSUserDefaults::standardUserDefaults()->setBool(true, "showDetailsHelp");  // seen before
  auto screen = open();
  ASSERT_TRUE(pageCame(screen));
  // Selecting row 0 opens that post's detail in the screen's content view.
  screen->tableViewDidSelectRowAtIndexPath(screen->dataTableView(), NSIndexPath{0, 0});
  MainLoop::advance(1);
  ASSERT_TRUE(screen->isInDetail());
  // The author's name in the detail is found by UIHomeViewCell's name tag.
  auto name = screen->contentView()->viewWithTag(UIHomeViewCell::kNameTag);
  ASSERT_TRUE(name) << screen->contentView()->dump();
  ASSERT_TRUE(ScreenDriver::tap(name));
  MainLoop::advance(1);
  // The profile is pushed onto the navigation stack, and its item is the post's author.
  auto profile = std::dynamic_pointer_cast<UIInfoViewCtrl>(nav->topViewController());
  ASSERT_TRUE(profile) << nav->topViewController()->className();
  ASSERT_TRUE(profile->item());
  EXPECT_EQ(profile->item()->userId, kAuthor);
}

// A pan to the left over an open post opens the article the post links full screen, as on the
// channel screen; a post that links none opens nothing.
TEST_F(SuggestionUserStatusesControllerTest, APanToTheLeftOverAPostWithAnArticleOpensTheArticle) {
  bindReader(platformData());
  NSUserDefaults::standardUserDefaults()->setBool(true, "showDetailsHelp");  // seen before
  NSGlobe::getEngine()->setCurNetStatus(1);  // on Wi-Fi, as start-up finds the device
  std::vector<OpenArticleReader> readers;
  setScreenOpener<OpenArticleReader>([&](const auto&, const OpenArticleReader& r) {
    readers.push_back(r);
    return std::shared_ptr<UIViewController>();
  });
  // "母婴行业观察", whose posts include one that links the article "Lq5vZ1".
  auto screen = open(2010000001, "母婴行业观察");
  ASSERT_TRUE(pageCame(screen));
  // Returns the index of the first record that is a Status and matches, or -1 if none does.
  auto rowOf = [&](const std::function<bool(const Status&)>& wanted) {
    const auto& records = screen->lastdataArray();
    for (size_t i = 0; i < records.size(); ++i)
      if (auto s = std::dynamic_pointer_cast<Status>(records[i]); s && wanted(*s)) return long(i);
    return -1L;
  };
  // Opens the detail of the given row; the assertion inside the lambda ends only the lambda, not
  // the test.
  auto panOver = [&](long row) {
    screen->tableViewDidSelectRowAtIndexPath(screen->dataTableView(), NSIndexPath{0, row});
    MainLoop::advance(1);
    ASSERT_TRUE(screen->isInDetail());
  };
  auto panLeft = [] {
    // Drags 180 points to the left, from x 270 to x 90, over 0.4 seconds.
    ASSERT_TRUE(ScreenDriver::drag(CGPointMake(270, 300), CGPointMake(90, 305), 0.4));
    MainLoop::advance(1);
  };

  // A post with no "http" in its text links no article.
  long plain =
      rowOf([](const Status& s) { return s.text.str().find("http") == std::string::npos; });
  ASSERT_GE(plain, 0);
  panOver(plain);
  panLeft();
  MainLoop::advance(2);
  EXPECT_TRUE(readers.empty());
  // After the pan, no reader was opened and the detail is still shown.
  EXPECT_TRUE(screen->isInDetail()) << "the pan went nowhere else";
  // Leaves the detail before the linking post is opened.
  screen->returnAction(Value());
  MainLoop::advance(1);

  long linking = rowOf([](const Status& s) {
    return s.text.str().find("http://t.ziza.example/Lq5vZ1") != std::string::npos;
  });
  ASSERT_GE(linking, 0);
  panOver(linking);
  // The detail asks the content server for the article its text links.
  ASSERT_TRUE(waitFor([&] { return screen->contentView() && screen->contentView()->article(); }));
  panLeft();
  // Each poll moves the virtual clock on by 0.05 seconds so the opening can proceed.
  ASSERT_TRUE(waitFor([&] {
    MainLoop::advance(0.05);
    return !readers.empty();
  }));
  ASSERT_EQ(readers.size(), 1u);
  ASSERT_TRUE(readers[0].article);
  EXPECT_EQ(readers[0].article->originalURL, "http://t.ziza.example/Lq5vZ1");
  EXPECT_FALSE(readers[0].readFromChannel) << "the page cache's copy, not the read-later one";
  EXPECT_EQ(nav->topViewController(), screen);
  // The navigation controller's view stays at x 0 while the reader opens.
  EXPECT_EQ(nav->view()->frame().origin.x, 0) << "the screen itself stays put";
}

TEST_F(SuggestionUserStatusesControllerTest, TheReturnButtonCancelsAndPops) {
  bindReader(platformData());
  open();
  // Tapping the back label posts at least one cancel request on the bus and pops back to the
  // composer.
  ASSERT_TRUE(ScreenDriver::tapLabel("返回"));
  MainLoop::advance(1);
  EXPECT_EQ(nav->topViewController(), composer);
  EXPECT_GE(bus->count(kGlobeRequest, RequestType::Cancel), 1);
}

}  // namespace
