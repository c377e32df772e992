// A reader who binds with 同时关注官方微博 on, from a host's 向TA提问 on a seminar's page, follows
// the official account through the content server as the binding ends; the 向TA提问 the binding
// then opens waits for that follow rather than asking the platform first: once it lands, the box
// goes (and the platform's answer would have been "not yet" a moment earlier).  Nothing is
// followed with the question, and the next 向TA提问 offers nothing.  A follow the server refuses
// leaves the box offered, as the platform then says.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "BoundReaderFixture.h"
#include "core/StoredKeys.h"
#include "net/api/ClientRequest.h"
#include "screens/seminar/UISeminarToolViewCtrl.h"
#include "screens/seminar/UISeminiarWriteViewCtrl.h"

using namespace apptest;
using zept::server::EndpointScript;

namespace {

constexpr int64_t kReader = 3100000001;
constexpr int64_t kOfficialAccount = 3100000004;

class FollowAtBindingTest : public BoundReaderTest {
 protected:
  // The live seminar's page, from the home screen's tile and the list's row.
  bool openSeminarPage() {
    if (!tapTile("在线研讨会")) return false;
    return settleUntil([&] {
      if (std::dynamic_pointer_cast<UISeminarToolViewCtrl>(front())) return true;
      if (!app->navigationController()->isMovingScreens())
        ScreenDriver::tapText("母婴门店会员运营实战");
      return false;
    });
  }
  // A host's 向TA提问, unbound: the reader binds through the platform's page with
  // 同时关注官方微博 left on, and the binding opens the question.
  std::shared_ptr<UISeminiarWriteViewCtrl> askBindingFirst() {
    settle(1);
    EXPECT_TRUE(ScreenDriver::tapText("向TA提问")) << shown();
    // (同时关注官方微博 is on, as the page comes)
    bindFromPrompt();
    auto write = frontAs<UISeminiarWriteViewCtrl>();
    EXPECT_TRUE(write) << shown();
    return write;
  }
  bool offersTheFollow() const { return shows("关注Zept资讯"); }
  static std::string attended() {
    return NSUserDefaults::standardUserDefaults()->stringForKey(kAttendUserIdKey).value_or("");
  }
  // The binding's follow answered.
  bool followAnswered() const {
    auto asked = server.requests("/Accounts/AttentionI.aspx");
    return asked.size() == 1 && asked[0].status != 0;
  }
};

TEST_F(FollowAtBindingTest, TheQuestionTheBindingOpensCountsTheBindingsFollow) {
  // The follow reaches the server a moment after the question opened (the platform answers at
  // once meanwhile).
  server.script("/Accounts/AttentionI.aspx",
                zept::server::EndpointScript::delayed(std::chrono::milliseconds(1500)));
  ASSERT_TRUE(openSeminarPage()) << shown();
  auto write = askBindingFirst();
  ASSERT_TRUE(write);
  EXPECT_TRUE(shows("向TA提问"));
  ASSERT_TRUE(settleUntil([&] { return followAnswered(); }, 200));
  settle(2);
  EXPECT_TRUE(platform->server->follows(kReader, kOfficialAccount));
  EXPECT_FALSE(offersTheFollow()) << shown();
  EXPECT_FALSE(write->bAttendtion());
  EXPECT_EQ(attended(), std::to_string(kReader));

  // The question goes without a follow of its own.
  const size_t follows = platform->server->requests("/2/friendships/create.json").size();
  ASSERT_TRUE(ScreenDriver::tap(write->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("请问"));
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  write.reset();
  ASSERT_TRUE(settleUntil([&] { return !server.requests("/Dialog/DialogPost.aspx").empty(); }));
  settle(2);
  EXPECT_EQ(platform->server->requests("/2/friendships/create.json").size(), follows);
  EXPECT_FALSE(shows("添加关注失败"));

  // The next 向TA提问 offers nothing either.
  ASSERT_TRUE(ScreenDriver::tapText("向TA提问")) << shown();
  ASSERT_TRUE(settleUntil(
      [&] { return std::dynamic_pointer_cast<UISeminiarWriteViewCtrl>(front()) != nullptr; }));
  settle(1);
  EXPECT_FALSE(offersTheFollow()) << shown();
}

TEST_F(FollowAtBindingTest, AFollowTheServerRefusedLeavesTheBoxOffered) {
  server.script("/Accounts/AttentionI.aspx",
                zept::server::EndpointScript::replyWith(
                    R"({"ResultBoolean":false,"ResultCode":1,"ResultMsg":"关注失败"})"));
  ASSERT_TRUE(openSeminarPage()) << shown();
  auto write = askBindingFirst();
  ASSERT_TRUE(write);
  ASSERT_TRUE(settleUntil([&] { return followAnswered(); }, 200));
  // The platform is asked once the follow has ended, and says the reader does not follow.
  ASSERT_TRUE(settleUntil([&] {
    return !platform->server->requests("/2/friendships/show.json").empty();
  })) << shown();
  settle(2);
  EXPECT_FALSE(platform->server->follows(kReader, kOfficialAccount));
  EXPECT_TRUE(offersTheFollow()) << shown();
  EXPECT_TRUE(write->bAttendtion());
  EXPECT_EQ(attended(), "");
}

struct FollowEnd {
  const char* name;
  EndpointScript (*script)();
  // The follow, on its way as the question opened, is cancelled then.
  bool cancelled = false;
};

class FollowEndTest : public FollowAtBindingTest,
                      public ::testing::WithParamInterface<FollowEnd> {};

// The binding's follow ends without an answer that says whether it went: refused as not
// authorised, failed on the server, or cancelled on its way.  The question the binding opened
// does not wait for it for ever: it asks the platform once the follow has ended and offers the
// box.
TEST_P(FollowEndTest, AFollowThatEndsWithoutAnAnswerStillEndsForTheQuestion) {
  server.script("/Accounts/AttentionI.aspx", GetParam().script());
  ASSERT_TRUE(openSeminarPage()) << shown();
  // (the reader's time runs on while the follow to be cancelled is on its way)
  std::optional<MainLoop::ClockRunsOn> onItsWay;
  if (GetParam().cancelled) onItsWay.emplace();
  auto write = askBindingFirst();
  ASSERT_TRUE(write);
  if (onItsWay) {
    ASSERT_TRUE(server.waitForRequests("/Accounts/AttentionI.aspx", 1));
    ASSERT_TRUE(ClientRequest::engine()->isFollowingServiceAccount());
    ClientRequest::engine()->removeQueueActionByTag(0);
    onItsWay.reset();
  }
  ASSERT_TRUE(settleUntil([&] {
    return !platform->server->requests("/2/friendships/show.json").empty();
  })) << shown();
  settle(2);
  EXPECT_FALSE(ClientRequest::engine()->isFollowingServiceAccount());
  EXPECT_TRUE(offersTheFollow()) << shown();
  EXPECT_TRUE(write->bAttendtion());
  EXPECT_EQ(attended(), "");
}

const FollowEnd kFollowEnds[] = {
    {"NotAuthorised", [] { return EndpointScript::failWith(401); }},
    {"ServerError", [] { return EndpointScript::failWith(500); }},
    {"Cancelled", [] { return EndpointScript::delayed(std::chrono::milliseconds(3000)); }, true},
};

INSTANTIATE_TEST_SUITE_P(Ends, FollowEndTest, ::testing::ValuesIn(kFollowEnds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
