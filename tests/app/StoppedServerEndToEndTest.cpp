// Writes sent to a content server that has stopped: each ends its "正在发送…" in the status bar at
// once, with what its kind says of a failure (a comment "评论失败!", a repost with a comment
// "发送失败") or, for a repost alone, with nothing more.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "UIKit/UINavigationController.h"
#include "screens/social/UIMsgViewCtrl.h"

using namespace apptest;

namespace {

class StoppedServerTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    storeClientKey();
    launch();
    ASSERT_TRUE(waitFor([&] { return startedUp(); }));
    advance(3);
  }
};

TEST_F(StoppedServerTest, EveryKindOfWriteEndsItsSendingAtOnce) {
  struct Write {
    const char* name;
    int type;
    int64_t item;       // one each: the drafts of one item would carry the switch over
    bool alsoTheOther;  // 同时评论 / 同时转发
    const char* words;
    std::vector<std::string> bars;  // what the status bar showed after "正在发送…"
  };
  const Write writes[] = {
      {"a repost", OpenMessageComposer::kRepost, 10081, false, "", {}},
      {"a repost with a comment",
       OpenMessageComposer::kRepost,
       10082,
       true,
       "转发并评论",
       {"message:发送失败"}},
      {"a seminar repost", OpenMessageComposer::kSeminarRepost, 10083, false, "", {}},
      {"a comment", OpenMessageComposer::kComment, 10084, false, "评论一句", {"message:评论失败!"}},
      {"a seminar comment",
       OpenMessageComposer::kSeminarComment,
       10085,
       false,
       "研讨会上的评论",
       {"message:发送失败"}},
  };
  auto home = app->navigationController()->topViewController();
  auto atHome = [&] {
    return app->navigationController()->topViewController() == home &&
           !app->navigationController()->isMovingScreens();
  };
  server.stop();
  for (const Write& write : writes) {
    SCOPED_TRACE(write.name);
    openScreen(home,
               OpenMessageComposer{.type = write.type, .weiboId = write.item, .eventId = "42"});
    auto composer = frontWhenStill<UIMsgViewCtrl>();
    ASSERT_TRUE(composer);
    advance(1);
    if (write.alsoTheOther) ASSERT_TRUE(ScreenDriver::tap(composer->sametimeButton()));
    ASSERT_TRUE(ScreenDriver::tap(composer->textV()));
    ASSERT_TRUE(ScreenDriver::typeText(write.words));
    ASSERT_TRUE(ScreenDriver::tapText("发送"));
    composer.reset();
    EXPECT_EQ(ShownFeedback::shownStatusBars(), std::vector<std::string>{"message:正在发送…"});

    // The bar as it shows between tenths of a second, for as long as it shows (at most 3 s): the
    // refused connection ends the send before the first look, or soon after.
    std::vector<std::string> bars;
    std::vector<std::string> shown;
    bool ended = advanceUntil(
        [&] {
          shown = ShownFeedback::shownStatusBars();
          for (const auto& bar : shown)
            if (bar != "message:正在发送…" && (bars.empty() || bars.back() != bar))
              bars.push_back(bar);
          return shown.empty();
        },
        0.1, 30);
    EXPECT_TRUE(ended) << "still shown: " << (shown.empty() ? "" : shown.back());
    EXPECT_EQ(bars, write.bars);
    EXPECT_TRUE(advanceUntil(atHome));
    // (the prompt of the draft's composer, if any, gone before the next one opens)
    advance(3);
  }
}

}  // namespace
