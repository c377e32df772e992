// A post on its way, its reply slow to come: the reader opens ✎ again meanwhile and writes
// another text.  When the post's success comes, it takes the draft it was sent from and nothing
// else: the new text stays on disk and comes back in the composer.  A post whose draft is left
// as it was sent still takes it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "ComposerOpeners.h"
#include "Foundation/NSPropertyList.h"
#include "Foundation/NSUserDefaults.h"
#include "core/DraftNotice.h"
#include "core/StoredKeys.h"

using namespace apptest;
using zept::server::EndpointScript;

namespace {

constexpr const char* kPostPath = "/Operates/StatusesUpdate.aspx";

class DraftWrittenWhileSending : public ComposerOpeners {
 protected:
  // The post draft as the stored file holds it ("" for none).
  static std::string storedDraft() {
    Value kept = propertyListWithContentsOfFile(NSUserDefaults::standardUserDefaults()->path());
    Value text = kept[std::string(kWriteTextKey)];
    return text.isString() ? std::string(text.string()) : std::string();
  }
  std::shared_ptr<UITabWriteViewCtrl> openPost() {
    return std::dynamic_pointer_cast<UITabWriteViewCtrl>(post());
  }
  // Types into a fresh ✎ and sends; the server has the post and holds the rest of its reply,
  // and the clock runs on over it until release().
  void sendHeld(const std::string& words) {
    auto composer = openPost();
    ASSERT_TRUE(composer) << shown();
    ASSERT_TRUE(ScreenDriver::tap(composer->bodyTextView()));
    ASSERT_TRUE(ScreenDriver::typeText(words));
    server.script(kPostPath, EndpointScript::paced(2).forRequests(1));
    const size_t before = server.requests(kPostPath).size();
    held_.emplace();
    ASSERT_TRUE(ScreenDriver::tap(composer->rightBtn()));
    ASSERT_TRUE(advanceUntil([&] { return front() != composer; })) << shown();
    ASSERT_TRUE(server.waitForRequests(kPostPath, before + 1));
    settle(1);
  }
  // Lets the held reply go, and waits for its success to be told.
  void release() {
    server.releaseSilent();
    held_.reset();
    ASSERT_TRUE(settleUntil([&] {
      for (const auto& bar : ShownFeedback::shownStatusBars())
        if (bar == "ok:发布成功") return true;
      return false;
    }));
    settle(2);
  }
  void TearDown() override {
    held_.reset();
    ComposerOpeners::TearDown();
  }

 private:
  std::optional<MainLoop::ClockRunsOn> held_;
};

TEST_F(DraftWrittenWhileSending, ANewTextWrittenWhileThePostWentStaysAfterItsSuccess) {
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  ASSERT_NO_FATAL_FAILURE(sendHeld("第一条"));
  ASSERT_EQ(storedDraft(), "第一条");

  {
    // ✎ again, while the first post is on its way: its text comes back, the reader writes on.
    auto composer = openPost();
    ASSERT_TRUE(composer) << shown();
    ASSERT_TRUE(ScreenDriver::tap(composer->bodyTextView()));
    ASSERT_TRUE(ScreenDriver::typeText("，再补一句"));
    advance(DraftNotice::kTypingPause + 0.5);
  }
  const std::string written = storedDraft();
  ASSERT_NE(written.find("再补一句"), std::string::npos) << written;

  ASSERT_NO_FATAL_FAILURE(release());
  EXPECT_EQ(server.postedStatuses().back().content, "第一条");
  EXPECT_EQ(storedDraft(), written);
  ASSERT_NO_FATAL_FAILURE(relaunch());
  goHome();
  auto composer = openPost();
  ASSERT_TRUE(composer) << shown();
  EXPECT_EQ(composer->bodyTextView()->text(), written);
}

TEST_F(DraftWrittenWhileSending, ADraftLeftAsItWasSentGoesWithItsPost) {
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  ASSERT_NO_FATAL_FAILURE(sendHeld("只发这一条"));
  ASSERT_EQ(storedDraft(), "只发这一条");
  ASSERT_NO_FATAL_FAILURE(release());
  EXPECT_EQ(storedDraft(), "");
  auto composer = openPost();
  ASSERT_TRUE(composer) << shown();
  EXPECT_EQ(composer->bodyTextView()->text(), "");
}

}  // namespace
