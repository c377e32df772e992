// A comment or a repost that went out, whose draft's forgetting never reached the disk: sent
// while the home refused writes and the app closed before the storage came back, or the app
// killed while the server's reply was held (the server has it, the app never heard so).  The
// next start asks for the post's newest comments and the reader's latest posts, finds the
// reader's comment or repost of that text made since the draft was written, and the draft goes:
// the composer reopened for the post offers nothing to send twice.  A draft whose words the reader had sent on that post
// before writing them again stays.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "ComposerOpeners.h"
#include "Foundation/NSPropertyList.h"
#include "core/DraftNotice.h"
#include "core/NSConfig.h"
#include "core/StoredKeys.h"
#include "support/RefusingStorage.h"

using namespace apptest;
using zept::server::EndpointScript;

namespace {

// A news post, by the id the lists give it (the platform's).
constexpr int64_t kPost = 3589120000010087;

struct CommentKind {
  const char* name;
  int type;            // OpenMessageComposer's
  const char* sentTo;  // the content server's path that takes it
};

struct SendEnd {
  const char* name;
  bool killed;  // killed with the reply held; else sent on a read-only home, then closed
};

const CommentKind kCommentKinds[] = {
    {"Comment", OpenMessageComposer::kComment, "/Operates/StatusesComment.aspx"},
    {"Repost", OpenMessageComposer::kRepost, "/Operates/StatusesRepost.aspx"},
};

const SendEnd kSendEnds[] = {{"RefusedStorage", false}, {"KilledWithTheReplyHeld", true}};

class CommentComposerOfAPost : public ComposerOpeners {
 protected:
  explicit CommentComposerOfAPost(const CommentKind& kind) : kind_(kind) {}
  std::shared_ptr<UIMsgViewCtrl> open() {
    openScreen(app->navigationController()->topViewController(),
               OpenMessageComposer{.type = kind_.type, .weiboId = kPost});
    auto composer = frontWhenStill<UIMsgViewCtrl>();
    advance(1);  // (the post's draft comes back half a second after it opened)
    return composer;
  }
  // The post's draft text as the stored file holds it ("" for none).
  static std::string storedDraft() {
    Value kept = propertyListWithContentsOfFile(
        NSConfig::getCacheConfigPath(kCommentDraftsStoreName))[std::to_string(kPost)];
    Value text = kept[std::string(kMsgTextKey)];
    return text.isString() ? std::string(text.string()) : std::string();
  }
  // The next start, `between` run once the app is gone; until the start's questions (the
  // reader's posts, of the platform; the post's comments, of the content server) were answered
  // and taken.
  void relaunchAsked(const std::function<void()>& between) {
    const size_t posts = platform->server->requests("/2/statuses/user_timeline.json").size();
    const size_t comments = server.requests("/Channels/Comments.aspx").size();
    ASSERT_NO_FATAL_FAILURE(relaunch(between));
    ASSERT_TRUE(settleUntil([&] {
      return platform->server->requests("/2/statuses/user_timeline.json").size() > posts &&
             server.requests("/Channels/Comments.aspx").size() > comments;
    }));
    settle(2);
  }
  void typeAndSend(const std::string& words, const std::function<void()>& beforeSending) {
    const CommentKind& kind = kind_;
    auto composer = open();
    ASSERT_TRUE(composer) << shown();
    ASSERT_TRUE(ScreenDriver::tap(composer->textV()));
    ASSERT_TRUE(ScreenDriver::typeText(words));
    settle(DraftNotice::kTypingPause + 0.5);
    ASSERT_EQ(storedDraft().find(words) != std::string::npos, true) << storedDraft();
    beforeSending();
    const size_t sent = server.requests(kind.sentTo).size();
    ASSERT_TRUE(ScreenDriver::tapText("发送")) << shown();
    ASSERT_TRUE(settleUntil([&] {
      auto asked = server.requests(kind.sentTo);
      return asked.size() == sent + 1 && asked.back().status == 200 && front() != composer;
    })) << shown();
    settle(1);
  }
  void TearDown() override {
    held_.reset();
    ComposerOpeners::TearDown();
  }
  std::optional<MainLoop::ClockRunsOn> held_;
  const CommentKind kind_;
};

class SentCommentDraft : public CommentComposerOfAPost,
                         public ::testing::WithParamInterface<std::tuple<CommentKind, SendEnd>> {
 protected:
  SentCommentDraft() : CommentComposerOfAPost(std::get<0>(GetParam())) {}
};

class CommentDraftWrittenAgain : public CommentComposerOfAPost,
                                 public ::testing::WithParamInterface<CommentKind> {
 protected:
  CommentDraftWrittenAgain() : CommentComposerOfAPost(GetParam()) {}
};

TEST_P(SentCommentDraft, ASendThatWentOutIsNoDraftAtTheNextStart) {
  const CommentKind& kind = std::get<0>(GetParam());
  const SendEnd& end = std::get<1>(GetParam());
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  std::shared_ptr<void> refusal;
  ASSERT_NO_FATAL_FAILURE(typeAndSend("散会后能看回放吗", [&] {
    if (end.killed) {
      server.script(kind.sentTo, EndpointScript::paced(2).forRequests(1));
      held_.emplace();
    } else {
      refusal = testsupport::readOnlyHome();
    }
  }));
  if (!end.killed && !refusal) GTEST_SKIP() << "this machine cannot make a read-only home";
  // What a crash, or a close on the refusing home, leaves on the disk: the draft.
  const std::string left = storedDraft();
  ASSERT_NE(left.find("散会后能看回放吗"), std::string::npos) << left;

  ASSERT_NO_FATAL_FAILURE(relaunchAsked([&] {
    refusal.reset();
    held_.reset();
    server.releaseSilent();
  }));
  EXPECT_EQ(storedDraft(), "");
  goHome();
  auto composer = open();
  ASSERT_TRUE(composer) << shown();
  EXPECT_EQ(composer->textV()->text().find("散会后能看回放吗"), std::string::npos)
      << composer->textV()->text();
}

// The same words written again after they went out are a draft never sent: they stay.  (The
// app's clock is the servers' from now on, a minute ahead: the send was before the typing.)
TEST_P(CommentDraftWrittenAgain, TheSameWordsWrittenAgainAfterTheySentStay) {
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  ASSERT_NO_FATAL_FAILURE(typeAndSend("再问一次", [] {}));
  ASSERT_TRUE(settleUntil([&] { return storedDraft().empty(); }));

  clockStart = double(std::time(nullptr)) + 60;
  ASSERT_NO_FATAL_FAILURE(relaunch());
  goHome();
  {
    auto composer = open();
    ASSERT_TRUE(composer) << shown();
    ASSERT_TRUE(ScreenDriver::tap(composer->textV()));
    ASSERT_TRUE(ScreenDriver::typeText("再问一次"));
    settle(DraftNotice::kTypingPause + 0.5);
  }
  const std::string written = storedDraft();
  ASSERT_NE(written.find("再问一次"), std::string::npos) << written;
  ASSERT_NO_FATAL_FAILURE(relaunchAsked({}));
  EXPECT_EQ(storedDraft(), written);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CommentDraftWrittenAgain, ::testing::ValuesIn(kCommentKinds),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Kinds, SentCommentDraft,
                         ::testing::Combine(::testing::ValuesIn(kCommentKinds),
                                            ::testing::ValuesIn(kSendEnds)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
