// The comment, repost and reply composer opened through the screen openers as the item detail
// and the feeds open it, with the local content server, the dispatcher and the platform server
// behind it: what each kind sends, the same-time repost, the count and the draft of a post.
#include "SocialScreenTest.h"
#include "core/NSConfig.h"
#include "core/RequestType.h"
#include "core/StoredKeys.h"
#include "model/Comment.h"
#include "model/Status.h"
#include "model/User.h"
#include "screens/social/SocialScreenOpeners.h"
#include "screens/social/UIMsgViewCtrl.h"
#include "ui/framework/ScreenOpeners.h"

namespace {

using socialtest::SocialScreenTest;
using Strings = std::vector<std::string>;

// A status of "要闻" with 25 comments.
constexpr int64_t kCommented = 10087;

std::shared_ptr<User> userNamed(std::string name) {
  auto u = std::make_shared<User>();
  u->screenName = std::move(name);
  return u;
}

std::shared_ptr<Comment> commentOn(std::shared_ptr<Status> status, std::string author,
                                   std::string text) {
  auto c = std::make_shared<Comment>();
  c->commentId = 77;
  c->user = userNamed(std::move(author));
  c->text = std::move(text);
  c->status = std::move(status);
  return c;
}

std::shared_ptr<Status> statusBy(int64_t id, std::string author, std::string text) {
  auto s = std::make_shared<Status>();
  s->statusId = id;
  s->user = userNamed(std::move(author));
  s->text = std::move(text);
  return s;
}

class UIMsgViewCtrlTest : public SocialScreenTest {
 protected:
  void SetUp() override {
    SocialScreenTest::SetUp();
    registerSocialScreenOpeners();
    nav->setNavigationBarHidden(true);
    NSConfig::cleanLocalData();
    bus = BusRecorder::observing({kGlobeRequest, kCommentCallback, kCommentResult});
  }

  // Opens the composer as the detail's comment rows do for a reply.
  std::shared_ptr<UIMsgViewCtrl> openReply(const std::shared_ptr<Comment>& c) {
    return open(OpenMessageComposer{.type = OpenMessageComposer::kComment,
                                    .title = "回复评论",
                                    .weiboId = c->status->statusId,
                                    .sourceComment = c,
                                    .text = "回复@" + c->user->screenName + ":"});
  }
  std::shared_ptr<UIMsgViewCtrl> open(OpenMessageComposer request) {
    auto c = std::dynamic_pointer_cast<UIMsgViewCtrl>(openScreen(composer, request));
    MainLoop::advance(1);
    return c;
  }
  static void type(const std::shared_ptr<UIMsgViewCtrl>& c, const std::string& text) {
    if (!c->textV()->isFirstResponder()) {
      ASSERT_TRUE(ScreenDriver::tap(c->textV()));
    }
    ASSERT_TRUE(ScreenDriver::typeText(text));
  }
  std::vector<Strings> sent() const {
    std::vector<Strings> out;
    for (const auto& p : bus->posts) {
      if (p.name != kGlobeRequest) continue;
      Strings line{std::to_string(p.type)};
      for (const auto& t : BusRecorder::texts(p.data)) line.push_back(t);
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(UIMsgViewCtrlTest, AReplyFromTheDetailGoesOutAsACommentAndAskedAlsoReposts) {
  bindReader(platformData());
  auto c = commentOn(statusBy(kCommented, "孕婴童观察", "原文"), "行业编辑部", "说得好");
  auto reply = openReply(c);
  ASSERT_TRUE(reply);
  EXPECT_NE(reply->view()->dump().find("text=\"回复评论\""), std::string::npos);
  EXPECT_EQ(reply->textV()->text(), "回复@行业编辑部:");
  type(reply, "好");
  bus->posts.clear();
  ASSERT_TRUE(ScreenDriver::tap(reply->sendButton()));
  MainLoop::advance(1);
  const std::string id = std::to_string(kCommented);
  EXPECT_EQ(sent(), (std::vector<Strings>{{"15", id, "回复@行业编辑部:好"}}));
  EXPECT_EQ(bus->count(kCommentCallback), 1);
  EXPECT_EQ(nav->topViewController(), composer);
  // The content server takes the comment, and the answer tells the detail.
  ASSERT_TRUE(
      waitFor([&] { return bus->count(kCommentResult, RequestType::CommentResultComment) == 1; }));
  auto asked = server.requests("/Operates/StatusesComment.aspx");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].paramOr("content"), "回复@行业编辑部:好");

  // With the same-time switch on, a repost follows, and the screen still closes once.
  auto again = openReply(c);
  again->sametimeChange();
  EXPECT_TRUE(again->bCommentAndRepost());
  type(again, "好");
  bus->posts.clear();
  ASSERT_TRUE(ScreenDriver::tap(again->sendButton()));
  MainLoop::advance(1);
  EXPECT_EQ(sent(),
            (std::vector<Strings>{{"15", id, "回复@行业编辑部:好"},
                                  {"11", id, "回复@行业编辑部:好//@行业编辑部:说得好", "0"}}));
  EXPECT_EQ(bus->count(kCommentCallback), 1);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(UIMsgViewCtrlTest, EachKindSendsItsMessageAndOnlyARepostMayBeEmpty) {
  auto repostOfRepost = statusBy(5, "原作者", "原帖");
  repostOfRepost->retweetedStatus = statusBy(4, "更早", "更早的帖");
  struct Case {
    int type;
    std::string text;
    std::vector<Strings> expected;
  };
  const std::vector<Case> cases{
      {OpenMessageComposer::kComment, "  ", {}},
      {OpenMessageComposer::kRepost, "", {{"11", "5", "", "0"}}},
      {OpenMessageComposer::kReply, "\n", {}},
      {OpenMessageComposer::kReply, "谢谢", {{"17", "77", "5", "谢谢"}}},
      {OpenMessageComposer::kSeminarComment, "评", {{"49", "5", "评", "3", "9"}}},
      {OpenMessageComposer::kSeminarRepost, "", {{"50", "5", "", "3", "9", "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " \"" + c.text + "\"");
    ShownFeedback::dismissPrompt();
    auto m = open({.type = c.type,
                   .weiboId = 5,
                   .sourceComment = commentOn(repostOfRepost, "甲", "评论"),
                   .eventId = "9"});
    ASSERT_TRUE(m);
    m->textV()->setText(c.text);
    m->checkText();
    bus->posts.clear();
    m->send({});
    EXPECT_EQ(sent(), c.expected);
    if (c.expected.empty()) {
      EXPECT_EQ(ShownFeedback::shownPrompt(), "请输入内容！");
      EXPECT_FALSE(m->sendButton()->isEnabled());
      m->cancel({});
    }
    MainLoop::advance(1);
    EXPECT_EQ(nav->topViewController(), composer);
  }

  // A reply on a repost, with the switch on: the comment's link, then the post's.
  auto reply = open({.type = OpenMessageComposer::kReply,
                     .weiboId = 5,
                     .sourceComment = commentOn(repostOfRepost, "甲", "评论")});
  reply->sametimeChange();
  reply->textV()->setText("同意");
  bus->posts.clear();
  reply->send({});
  EXPECT_EQ(sent(), (std::vector<Strings>{{"17", "77", "5", "同意"},
                                          {"11", "5", "同意//@甲:评论//@原作者:原帖", "0"}}));
}

TEST_F(UIMsgViewCtrlTest, AReplyStartsDisabledAndTooLongATextStaysOnScreen) {
  auto reply = open({.type = OpenMessageComposer::kReply, .weiboId = 5});
  EXPECT_FALSE(reply->sendButton()->isEnabled());
  EXPECT_EQ(reply->lable()->text(), "140");
  type(reply, "好");
  EXPECT_TRUE(reply->sendButton()->isEnabled());
  EXPECT_EQ(reply->lable()->text(), "139");
  reply->textV()->setText(std::string(281, 'a'));
  reply->checkText();
  EXPECT_EQ(reply->lable()->text(), "-1");
  bus->posts.clear();
  reply->send({});
  EXPECT_EQ(ShownFeedback::shownPrompt(), "内容超过字数限制");
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(nav->topViewController(), reply);
}

TEST_F(UIMsgViewCtrlTest, TheDraftOfAPostComesBackHalfASecondAfterOpening) {
  // A send whose reply never clears the draft (no server answers in time): the draft stays.
  server.script("/Operates/StatusesComment.aspx", zept::server::EndpointScript::goSilent());
  auto first = open({.type = OpenMessageComposer::kComment, .weiboId = 42, .text = ""});
  first->sametimeChange();
  first->textV()->setText("没发出去");
  first->send({});
  MainLoop::advance(1);
  EXPECT_EQ(NSConfig::readValueWithKey(kMsgTextKey).description(), "没发出去");

  auto same = open({.type = OpenMessageComposer::kComment, .weiboId = 42, .text = "预填"});
  // open() let a second pass: the draft is in.
  EXPECT_EQ(same->textV()->text(), "没发出去");
  EXPECT_TRUE(same->bCommentAndRepost());
  same->cancel({});
  MainLoop::advance(1);

  auto other = open({.type = OpenMessageComposer::kComment, .weiboId = 43, .text = "预填"});
  EXPECT_EQ(other->textV()->text(), "预填");
  EXPECT_FALSE(other->bCommentAndRepost());
}

}  // namespace
