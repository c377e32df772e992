// A draft on disk, sent while the home refused writes: the post went out, the draft's forgetting
// waited in memory, and the app ended before the storage came back.  The next start asks the
// platform for the reader's latest posts, finds the post of that draft made since it was
// written, and the draft goes: no composer offers it again.  The post composer, a host's
// 向TA提问 and the live seminar's 我要发言 alike; and a draft the reader typed after posting the
// same words earlier is no sent draft, and stays.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

#include "ComposerOpeners.h"
#include "Foundation/NSPropertyList.h"
#include "Foundation/NSUserDefaults.h"
#include "core/DraftNotice.h"
#include "core/NSConfig.h"
#include "core/SeminarDrafts.h"
#include "core/StoredKeys.h"
#include "screens/seminar/UIWriteView.h"
#include "support/RefusingStorage.h"
#include "ui/widgets/UIZMTextView.h"

using namespace apptest;

namespace {

class SentDraftAfterRefusal;

struct SentComposer {
  const char* name;
  std::shared_ptr<UIViewController> (ComposerOpeners::*open)();
  std::shared_ptr<UITextView> (*text)(const std::shared_ptr<UIViewController>&);
  // The path of the content server's request that sends it.
  const char* sentTo;
};

// Whether the stored files hold the words as a draft, where its composer finds it.
bool storedAsADraft(const std::string& words) {
  Value defaults = propertyListWithContentsOfFile(NSUserDefaults::standardUserDefaults()->path());
  if (defaults[std::string(kWriteTextKey)] == Value(words)) return true;
  bool found = false;
  if (auto entries =
          propertyListWithContentsOfFile(NSConfig::getCacheConfigPath(kCacheConfigStoreName))
              .dictionary())
    entries->enumerate([&](const std::string& key, const Value& kept) {
      found |= key.starts_with(kSeminarDraftKeyPrefix) && kept.isString() &&
               !kept.string().empty() && kept.string().find(words) != std::string::npos;
    });
  return found;
}

const SentComposer kSentComposers[] = {
    {"Post", &ComposerOpeners::post,
     [](const std::shared_ptr<UIViewController>& c) -> std::shared_ptr<UITextView> {
       return std::static_pointer_cast<UITabWriteViewCtrl>(c)->bodyTextView();
     },
     "/Operates/StatusesUpdate.aspx"},
    {"QuestionToAHost", &ComposerOpeners::questionToAHost,
     [](const std::shared_ptr<UIViewController>& c) -> std::shared_ptr<UITextView> {
       return std::static_pointer_cast<UISeminiarWriteViewCtrl>(c)->bodyTextView();
     },
     "/Dialog/DialogPost.aspx"},
    {"Speak", &ComposerOpeners::speak,
     [](const std::shared_ptr<UIViewController>& c) -> std::shared_ptr<UITextView> {
       return std::static_pointer_cast<UISeminiarAskViewCtrl>(c)->writeView()->bodyTextView();
     },
     "/Dialog/DialogPost.aspx"},
};

class SentDraftAfterRefusal : public ComposerOpeners,
                              public ::testing::WithParamInterface<SentComposer> {
 protected:
  // The next start, the refusal given back before it; until the start's question to the platform
  // was answered and taken.
  void relaunchAsked(std::shared_ptr<void>& refusal) {
    const size_t asked = platform->server->requests("/2/statuses/user_timeline.json").size();
    ASSERT_NO_FATAL_FAILURE(relaunch([&] { refusal.reset(); }));
    ASSERT_TRUE(settleUntil([&] {
      return platform->server->requests("/2/statuses/user_timeline.json").size() > asked;
    }));
    settle(2);
  }
  std::shared_ptr<UIViewController> open() { return (this->*GetParam().open)(); }
  void leave(const std::shared_ptr<UIViewController>& composer) {
    ASSERT_TRUE(ScreenDriver::tapText("返回")) << shown();
    ASSERT_TRUE(settleUntil([&] { return front() != composer; })) << shown();
    goHome();
  }
};

TEST_P(SentDraftAfterRefusal, ADraftSentWhileTheHomeRefusedWritesIsNoDraftAtTheNextStart) {
  const SentComposer& kind = GetParam();
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  auto composer = open();
  ASSERT_TRUE(composer) << shown();
  auto text = kind.text(composer);
  ASSERT_TRUE(ScreenDriver::tap(text));
  ASSERT_TRUE(ScreenDriver::typeText("会后有回放吗"));
  // The reader stops typing: the draft is on disk.
  settle(DraftNotice::kTypingPause + 0.5);
  ASSERT_TRUE(storedAsADraft("会后有回放吗"));

  auto refusal = testsupport::readOnlyHome();
  if (!refusal) GTEST_SKIP() << "this machine cannot make a read-only home";
  const size_t sent = server.requests(kind.sentTo).size();
  ASSERT_TRUE(ScreenDriver::tapText("发送")) << shown();
  ASSERT_TRUE(settleUntil([&] {
    auto asked = server.requests(kind.sentTo);
    return asked.size() == sent + 1 && asked.back().status == 200 && front() != composer;
  })) << shown();
  settle(2);
  text.reset();
  composer.reset();

  // The app ends with the home still read-only; it is given back before the next start.
  ASSERT_TRUE(storedAsADraft("会后有回放吗"));
  ASSERT_NO_FATAL_FAILURE(relaunchAsked(refusal));
  EXPECT_FALSE(storedAsADraft("会后有回放吗"));
  goHome();
  composer = open();
  ASSERT_TRUE(composer) << shown();
  EXPECT_EQ(kind.text(composer)->text().find("会后有回放吗"), std::string::npos)
      << kind.text(composer)->text();

  // The same words typed again, since: never sent, they are there after the next start.  (The
  // app's clock is the servers' from now on, a minute ahead: the post was made before the typing.)
  composer.reset();
  clockStart = double(std::time(nullptr)) + 60;
  ASSERT_NO_FATAL_FAILURE(relaunch());
  goHome();
  composer = open();
  ASSERT_TRUE(composer) << shown();
  ASSERT_TRUE(ScreenDriver::tap(kind.text(composer)));
  ASSERT_TRUE(ScreenDriver::typeText("会后有回放吗"));
  settle(DraftNotice::kTypingPause + 0.5);
  ASSERT_NO_FATAL_FAILURE(leave(composer));
  composer.reset();
  std::shared_ptr<void> none;
  ASSERT_NO_FATAL_FAILURE(relaunchAsked(none));
  EXPECT_TRUE(storedAsADraft("会后有回放吗"));
  goHome();
  composer = open();
  ASSERT_TRUE(composer) << shown();
  EXPECT_NE(kind.text(composer)->text().find("会后有回放吗"), std::string::npos);
}

class SeminarDraftBesideAPost : public ComposerOpeners {};

// Another seminar's question tab holds a draft, written an hour ago; the reader asks the same
// words on the live seminar, and they go out.  The next start's check finds the reader's post of
// those words, made since the other seminar's draft was written, but it is the live seminar's:
// the other seminar's draft stays, as it was never sent.
TEST_F(SeminarDraftBesideAPost, TheSameWordsAskedOnAnotherSeminarLeaveThisSeminarsDraft) {
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  const std::string other = std::string(kSeminarDraftKeyPrefix) + "2";
  auto otherDraft = [&] {
    return propertyListWithContentsOfFile(
        NSConfig::getCacheConfigPath(kCacheConfigStoreName))[other];
  };
  ASSERT_NO_FATAL_FAILURE(relaunch([&] {
    ASSERT_TRUE(SeminarDrafts::keep(other, "会后有回放吗"));
    ASSERT_TRUE(NSConfig::setCacheValue(Value(double(std::time(nullptr)) - 3600), other,
                                        kSeminarDraftTimesStoreName));
  }));
  goHome();
  auto composer = std::dynamic_pointer_cast<UISeminiarAskViewCtrl>(speak());
  ASSERT_TRUE(composer) << shown();
  ASSERT_TRUE(ScreenDriver::tap(composer->writeView()->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("会后有回放吗"));
  const size_t sent = server.requests("/Dialog/DialogPost.aspx").size();
  ASSERT_TRUE(ScreenDriver::tapText("发送")) << shown();
  ASSERT_TRUE(settleUntil([&] {
    auto asked = server.requests("/Dialog/DialogPost.aspx");
    return asked.size() == sent + 1 && asked.back().status == 200 && front() != composer;
  })) << shown();
  settle(2);
  composer.reset();
  ASSERT_EQ(otherDraft(), Value("会后有回放吗"));

  const size_t asked = platform->server->requests("/2/statuses/user_timeline.json").size();
  ASSERT_NO_FATAL_FAILURE(relaunch());
  ASSERT_TRUE(settleUntil(
      [&] { return platform->server->requests("/2/statuses/user_timeline.json").size() > asked; }));
  settle(3);
  EXPECT_EQ(otherDraft(), Value("会后有回放吗"));
}

INSTANTIATE_TEST_SUITE_P(Composers, SentDraftAfterRefusal, ::testing::ValuesIn(kSentComposers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
