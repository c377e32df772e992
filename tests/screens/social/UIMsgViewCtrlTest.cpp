// The comment, repost and reply composer opened through the screen openers as the item detail
// and the feeds open it, with the local content server, the dispatcher and the platform server
// behind it: what each kind sends, the same-time repost, the count and the draft of a post.
#include "Foundation/NSPropertyList.h"
#include "SocialScreenTest.h"
#include "core/AccountDrafts.h"
#include "core/CommentDrafts.h"
#include "core/NSConfig.h"
#include "core/PendingWrites.h"
#include "core/RequestType.h"
#include "core/StoredKeys.h"
#include "model/Comment.h"
#include "model/Status.h"
#include "model/User.h"
#include "screens/social/SocialScreenOpeners.h"
#include "screens/social/UIMsgViewCtrl.h"
#include "support/FileSizeLimit.h"
#include "support/ShownFeedback.h"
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
  MainLoop::ClockRunsOn silent;
  auto first = open({.type = OpenMessageComposer::kComment, .weiboId = 42, .text = ""});
  first->sametimeChange();
  first->textV()->setText("没发出去");
  first->send({});
  MainLoop::advance(1);
  ASSERT_TRUE(CommentDrafts::of(42));
  EXPECT_EQ(CommentDrafts::of(42)->text, "没发出去");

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

// 返回 as the reader taps it: the composer's own bar button.
class UIMsgViewCtrlBackTest : public UIMsgViewCtrlTest {
 protected:
  void back() {
    ShownFeedback::dismissPrompt();
    EXPECT_TRUE(ScreenDriver::tapText("返回"));
    MainLoop::advance(1);
  }
  // The comment and the repost composers of a post as the feeds open them (a repost of a repost
  // starts with the chain, the insertion point in front of it).
  std::shared_ptr<UIMsgViewCtrl> openComment(int64_t post) {
    return open({.type = OpenMessageComposer::kComment, .weiboId = post});
  }
  std::shared_ptr<UIMsgViewCtrl> openRepost(int64_t post) {
    return open({.type = OpenMessageComposer::kRepost,
                 .weiboId = post,
                 .text = "//@原作者:原帖",
                 .cursorAtStart = true});
  }
  // Whether the screen on top shows the words.
  bool shows(const std::string& words) const {
    return window->dump().find(words) != std::string::npos;
  }
  // The prompts shown over two seconds, in order.
  static std::vector<std::string> promptsShown() {
    std::vector<std::string> seen;
    for (int i = 0; i < 20; ++i) {
      std::string now = ShownFeedback::shownPrompt();
      if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
      MainLoop::runUntil([] { return false; }, 0.02);
      MainLoop::advance(0.1);
    }
    return seen;
  }
  // The post's draft as the comment drafts' file holds it.
  static Value draftOnDisk(int64_t post = kCommented) {
    return propertyListWithContentsOfFile(NSConfig::getCacheConfigPath(
        kCommentDraftsStoreName))[std::to_string(post)][std::string(kMsgTextKey)];
  }
};

TEST_F(UIMsgViewCtrlBackTest, BackKeepsWhatWasTypedForThePostUntilASendSucceeds) {
  bindReader(platformData());
  auto comment = openComment(kCommented);
  ASSERT_TRUE(comment);
  type(comment, "展会见闻");
  back();
  EXPECT_EQ(nav->topViewController(), composer);
  EXPECT_TRUE(requests(toInt(RequestType::CommentStatus)).empty());

  comment = openComment(kCommented);
  EXPECT_EQ(comment->textV()->text(), "展会见闻");
  EXPECT_TRUE(shows("展会见闻")) << window->dump();
  // Left untouched, and a composer of another post left untouched: the draft stays.
  back();
  comment = openComment(kCommented + 1);
  EXPECT_EQ(comment->textV()->text(), "");
  back();
  comment = openComment(kCommented);
  EXPECT_EQ(comment->textV()->text(), "展会见闻");

  // Typed on, and sent: the server takes it, and the draft goes.
  type(comment, "很多");
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  ASSERT_TRUE(
      waitFor([&] { return bus->count(kCommentResult, RequestType::CommentResultComment) == 1; }));
  auto asked = server.requests("/Operates/StatusesComment.aspx");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].paramOr("content"), "展会见闻很多");
  comment = openComment(kCommented);
  EXPECT_EQ(comment->textV()->text(), "");
  EXPECT_FALSE(shows("展会见闻")) << window->dump();
  back();

  // The repost's words in front of the chain, with the switch on, come back the same.
  auto repost = openRepost(kCommented);
  type(repost, "值得一看");
  repost->sametimeChange();
  back();
  repost = openRepost(kCommented);
  EXPECT_EQ(repost->textV()->text(), "值得一看//@原作者:原帖");
  EXPECT_TRUE(repost->bCommentAndRepost());
  // All of it deleted: the opener's text is back next time, and the switch, still on, with it
  // (a repost may go without a word of its own).
  repost->textV()->setSelectedRange(NSMakeRange(repost->textV()->textLength(), 0));
  ASSERT_TRUE(ScreenDriver::deleteBackward(utf16Length("值得一看//@原作者:原帖")));
  back();
  EXPECT_EQ(draftOnDisk(kCommented), Value(""));
  repost = openRepost(kCommented);
  EXPECT_EQ(repost->textV()->text(), "//@原作者:原帖");
  EXPECT_TRUE(repost->bCommentAndRepost());
  // The switch turned off as well: nothing is left to keep.
  repost->textV()->setText("");
  repost->sametimeChange();
  back();
  EXPECT_TRUE(draftOnDisk(kCommented).isNil());
  repost = openRepost(kCommented);
  EXPECT_EQ(repost->textV()->text(), "//@原作者:原帖");
  EXPECT_FALSE(repost->bCommentAndRepost());
}

// Each post keeps its own draft: a comment on one post whose send failed is not replaced by what
// is typed on another and left with 返回, nor taken by the other's send that went out; the
// draft an earlier version kept for the whole app still opens in its post's composer.
TEST_F(UIMsgViewCtrlBackTest, ADraftKeptForOnePostIsNeverReplacedByAnothers) {
  bindReader(platformData());
  constexpr int64_t kOther = 10088, kEarlier = 10089;
  server.script("/Operates/StatusesComment.aspx",
                zept::server::EndpointScript::replyWith(
                    R"({"error":"系统繁忙","error_code":10001,"request":"comments/create"})"));
  auto comment = openComment(kCommented);
  type(comment, "第一条的评论");
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  ASSERT_TRUE(
      waitFor([&] { return server.requests("/Operates/StatusesComment.aspx").size() == 1; }));
  MainLoop::advance(3);
  server.clearScripts();

  // Typed on the other post and left with 返回; then the repost composer of the other post.
  comment = openComment(kOther);
  EXPECT_EQ(comment->textV()->text(), "");
  type(comment, "第二条的评论");
  back();
  comment = openComment(kCommented);
  EXPECT_EQ(comment->textV()->text(), "第一条的评论");
  EXPECT_TRUE(shows("第一条的评论")) << window->dump();
  back();
  auto repost = openRepost(kOther);
  EXPECT_EQ(repost->textV()->text(), "第二条的评论");
  back();
  EXPECT_EQ(draftOnDisk(kCommented), Value("第一条的评论"));
  EXPECT_EQ(draftOnDisk(kOther), Value("第二条的评论"));

  // The other post's comment goes out: its draft goes, the first post's stays.
  comment = openComment(kOther);
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  ASSERT_TRUE(
      waitFor([&] { return bus->count(kCommentResult, RequestType::CommentResultComment) == 1; }));
  MainLoop::advance(1);
  EXPECT_TRUE(draftOnDisk(kOther).isNil());
  EXPECT_EQ(draftOnDisk(kCommented), Value("第一条的评论"));
  comment = openComment(kOther);
  EXPECT_EQ(comment->textV()->text(), "");
  back();

  // An earlier version's one draft, of a third post with the switch on: it opens there, and
  // only there, and is kept under that post from then on.
  NSConfig::setValue(Value("旧版本留下的"), kMsgTextKey);
  NSConfig::setValue(Value(std::to_string(kEarlier)), kMsgWeiboIdKey);
  NSConfig::setValue(Value("1"), kMsgSelectAllKey);
  // (as the app's start brings what an earlier version kept up to date)
  CommentDrafts::bringUp();
  comment = openComment(kCommented);
  EXPECT_EQ(comment->textV()->text(), "第一条的评论");
  back();
  comment = openComment(kEarlier);
  EXPECT_EQ(comment->textV()->text(), "旧版本留下的");
  EXPECT_TRUE(comment->bCommentAndRepost());
  back();
  EXPECT_EQ(draftOnDisk(kEarlier), Value("旧版本留下的"));
  EXPECT_EQ(NSConfig::readValueWithKey(kMsgTextKey), Value(""));
  EXPECT_EQ(draftOnDisk(kCommented), Value("第一条的评论"));
}

// The drafts are their owner's, each post's: put away as the owner changes, back when it is the
// owner again.  A binding after the reader with no account takes the reader's draft of a post
// where it has none of its own; where it has one, the reader's waits for the reader.
TEST_F(UIMsgViewCtrlBackTest, WhatWasTypedWaitsForTheOwnerThatTypedIt) {
  constexpr int64_t kOther = 10088;
  const std::string reader = std::to_string(kReader), editor = "3100000002";
  auto shownFor = [&](int64_t post) {
    auto comment = openComment(post);
    std::string text = comment ? comment->textV()->text() : "(none)";
    back();
    return text;
  };
  auto typeOn = [&](int64_t post, const std::string& words) {
    auto comment = openComment(post);
    ASSERT_TRUE(comment);
    type(comment, words);
    back();
  };
  AccountDrafts::switchTo(reader);
  typeOn(kCommented, "等我回来");
  typeOn(kOther, "第二条也等");
  AccountDrafts::switchTo("");
  EXPECT_EQ(shownFor(kCommented), "");
  EXPECT_EQ(shownFor(kOther), "");
  EXPECT_TRUE(draftOnDisk(kCommented).isNil());

  AccountDrafts::switchTo(editor);
  typeOn(kOther, "编辑部的话");
  AccountDrafts::switchTo("");
  EXPECT_EQ(shownFor(kOther), "");
  AccountDrafts::switchTo(reader);
  EXPECT_EQ(shownFor(kCommented), "等我回来");
  EXPECT_EQ(shownFor(kOther), "第二条也等");
  AccountDrafts::switchTo(editor);
  EXPECT_EQ(shownFor(kCommented), "");
  EXPECT_EQ(shownFor(kOther), "编辑部的话");

  // With no account: a draft on each post.  The reader binds: its own of one post comes back,
  // the one it has none of is taken; the other waits for the reader with no account.
  AccountDrafts::switchTo("");
  typeOn(kOther, "无帐号时写的");
  typeOn(10089, "无帐号的另一条");
  AccountDrafts::switchTo(reader);
  EXPECT_EQ(shownFor(kCommented), "等我回来");
  EXPECT_EQ(shownFor(kOther), "第二条也等");
  EXPECT_EQ(shownFor(10089), "无帐号的另一条");
  AccountDrafts::switchTo("");
  EXPECT_EQ(shownFor(kOther), "无帐号时写的");
  EXPECT_EQ(shownFor(10089), "");
}

// The reader's account ends while the comment composer is open with words typed less than a
// second before: the composer shows none of them from then on, and they wait under the account;
// the same account bound again finds them in the composer still open.
TEST_F(UIMsgViewCtrlBackTest, AnOpenComposerShowsOnlyTheDraftOfTheOwnerNow) {
  const std::string reader = std::to_string(kReader);
  AccountDrafts::switchTo(reader);
  auto comment = openComment(kCommented);
  ASSERT_TRUE(comment);
  type(comment, "写到一半");
  AccountDrafts::switchTo("");
  EXPECT_EQ(comment->textV()->text(), "");
  EXPECT_FALSE(shows("写到一半"));
  EXPECT_TRUE(draftOnDisk().isNil());
  AccountDrafts::switchTo(reader);
  EXPECT_EQ(comment->textV()->text(), "写到一半");
  back();
  EXPECT_EQ(draftOnDisk(), Value("写到一半"));
}

// On a full disk the first 返回 stays, saying why, with the words; the second leaves, and the
// composer reopened still shows them; they reach the disk once it takes them.
TEST_F(UIMsgViewCtrlBackTest, BackOnAFullDiskSaysTheDraftWasNotSavedAndKeepsIt) {
  auto comment = openComment(kCommented);
  type(comment, "磁盘满了");
  {
    testsupport::FileSizeLimit full(0);
    if (!full.applied()) GTEST_SKIP() << "this machine cannot make a full disk";
    ASSERT_TRUE(ScreenDriver::tapText("返回"));
    EXPECT_EQ(promptsShown(), std::vector<std::string>{"存储空间不足，草稿未能保存"});
    EXPECT_EQ(nav->topViewController(), comment);
    EXPECT_TRUE(shows("磁盘满了")) << window->dump();
    back();
    EXPECT_EQ(nav->topViewController(), composer);
    comment = openComment(kCommented);
    EXPECT_EQ(comment->textV()->text(), "磁盘满了");
    EXPECT_NE(draftOnDisk(), Value("磁盘满了"));
    back();
  }
  MainLoop::advance(PendingWrites::kRetryInterval + 0.5);
  EXPECT_EQ(draftOnDisk(), Value("磁盘满了"));
}

}  // namespace
