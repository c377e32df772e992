// Writes sent to a content server that has stopped: each ends its "正在发送…" in the status bar at
// once, with what its kind says of a failure (a comment "评论失败!", a repost "发送失败", both for
// a comment reposted too), which stays long enough to be read; a failure shows without the
// spinner, as nothing runs any more.  A like says its failure as it said "赞 +1".
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UINavigationController.h"
#include "model/Comment.h"
#include "screens/social/UIMsgViewCtrl.h"
#include "ui/framework/CHStatusBar.h"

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

  // The status-bar message window shown now; null when none shows.
  static std::shared_ptr<CHStatusBar> shownBar() {
    for (const auto& window : UIApplication::sharedApplication()->windows())
      if (auto bar = std::dynamic_pointer_cast<CHStatusBar>(window); bar && !bar->isHidden())
        return bar;
    return nullptr;
  }

  // How many pixels of the spinner's place differ from the bar's own background beside the
  // text's end (the stretched picture is alike along each row).
  int spinnerPixels() {
    auto bar = shownBar();
    auto frame = app->window()->compositeFrame();
    const double scale = double(frame->width()) / app->window()->bounds().size.width;
    cairo_surface_t* pixels = frame->surface();
    cairo_surface_flush(pixels);
    const unsigned char* data = cairo_image_surface_get_data(pixels);
    const int stride = cairo_image_surface_get_stride(pixels);
    auto at = [&](int x, int y) {
      return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    };
    const CGRect spinner = bar->indicator()->frame();
    const int plain = int(310 * scale);
    int differing = 0;
    for (int y = int(spinner.origin.y * scale); y < int(CGRectGetMaxY(spinner) * scale); ++y) {
      const uint32_t background = at(plain, y);
      for (int x = int(spinner.origin.x * scale); x < int(CGRectGetMaxX(spinner) * scale); ++x) {
        const uint32_t p = at(x, y);
        int d = 0;
        for (int shift : {0, 8, 16})
          d += std::abs(int((p >> shift) & 255) - int((background >> shift) & 255));
        if (d > 24) ++differing;
      }
    }
    return differing;
  }
};

TEST_F(StoppedServerTest, EveryKindOfWriteEndsItsSendingAtOnceAndSaysItFailed) {
  struct Write {
    const char* name;
    int type;
    int64_t item;       // one each: the drafts of one item would carry the switch over
    bool alsoTheOther;  // 同时评论 / 同时转发
    const char* words;
    // What the status bar may say after "正在发送…": each of the write's failures, the one
    // that ends last staying.
    std::set<std::string> bars;
  };
  const Write writes[] = {
      {"a repost", OpenMessageComposer::kRepost, 10081, false, "", {"message:发送失败"}},
      {"a repost with a comment",
       OpenMessageComposer::kRepost,
       10082,
       true,
       "转发并评论",
       {"message:发送失败"}},
      {"a seminar repost",
       OpenMessageComposer::kSeminarRepost,
       10083,
       false,
       "",
       {"message:发送失败"}},
      {"a comment", OpenMessageComposer::kComment, 10084, false, "评论一句", {"message:评论失败!"}},
      {"a comment reposted too",
       OpenMessageComposer::kComment,
       10086,
       true,
       "评论也转发",
       {"message:评论失败!", "message:发送失败"}},
      {"a reply reposted too",
       OpenMessageComposer::kReply,
       10087,
       true,
       "回复也转发",
       {"message:评论失败!", "message:发送失败"}},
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
    auto replied = std::make_shared<Comment>();
    replied->commentId = 20087;
    replied->text = "好消息";
    openScreen(home,
               OpenMessageComposer{
                   .type = write.type,
                   .weiboId = write.item,
                   .sourceComment = write.type == OpenMessageComposer::kReply ? replied : nullptr,
                   .eventId = "42"});
    auto composer = frontWhenStill<UIMsgViewCtrl>();
    ASSERT_TRUE(composer);
    advance(1);
    if (write.alsoTheOther) ASSERT_TRUE(ScreenDriver::tap(composer->sametimeButton()));
    ASSERT_TRUE(ScreenDriver::tap(composer->textV()));
    ASSERT_TRUE(ScreenDriver::typeText(write.words));
    ASSERT_TRUE(ScreenDriver::tapText("发送"));
    composer.reset();
    EXPECT_EQ(ShownFeedback::shownStatusBars(), std::vector<std::string>{"message:正在发送…"});

    // The bar as it shows between tenths of a second, for as long as it shows (at most 4 s): the
    // refused connection ends the send before the first look, or soon after.  What it says last
    // stays long enough to be read.
    std::vector<std::string> bars;
    int lastFor = 0;
    std::vector<std::string> shown;
    bool ended = advanceUntil(
        [&] {
          shown = ShownFeedback::shownStatusBars();
          for (const auto& bar : shown) {
            if (bar == "message:正在发送…") continue;
            if (bars.empty() || bars.back() != bar) {
              bars.push_back(bar);
              lastFor = 0;
            }
            ++lastFor;
          }
          return shown.empty();
        },
        0.1, 40);
    EXPECT_TRUE(ended) << "still shown: " << (shown.empty() ? "" : shown.back());
    ASSERT_FALSE(bars.empty()) << "the failure is not told";
    for (const auto& bar : bars) EXPECT_TRUE(write.bars.count(bar)) << bar;
    EXPECT_GE(lastFor, 15) << bars.back();
    EXPECT_TRUE(advanceUntil(atHome));
    // (the prompt of the draft's composer, if any, gone before the next one opens)
    advance(3);
  }
}

// A like the server never heard of: "赞 +1" was said at once, so the failure is said too, long
// enough to be read, and the count goes back.
TEST_F(StoppedServerTest, ALikeThatNeverReachedTheServerSaysSo) {
  auto news = pushNewsChannel();
  ASSERT_TRUE(news);
  if (auto help = ScreenDriver::findIdentifier("listHelp")) {
    ASSERT_TRUE(ScreenDriver::tap(help));
    advance(0.5);
  }
  std::function<std::shared_ptr<UIView>(const std::shared_ptr<UIView>&)> likeArea =
      [&](const std::shared_ptr<UIView>& view) -> std::shared_ptr<UIView> {
    if (!view) return nullptr;
    if (view->accessibilityIdentifier() == "likeArea") return view;
    for (const auto& sub : view->subviews())
      if (auto found = likeArea(sub)) return found;
    return nullptr;
  };
  auto row = news->dataTableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
  auto liked = std::dynamic_pointer_cast<Status>(news->getCurSelectItem(NSIndexPath{0, 0}));
  ASSERT_TRUE(liked);
  const int before = liked->likeCount;
  server.stop();
  ASSERT_TRUE(ScreenDriver::tap(likeArea(row)));
  std::vector<std::string> prompts;
  int failureFor = 0;
  for (int i = 0; i < 50; ++i) {
    std::string now = ShownFeedback::readablePrompt();
    if (!now.empty() && (prompts.empty() || prompts.back() != now)) prompts.push_back(now);
    if (now == "点赞失败") ++failureFor;
    MainLoop::runUntil([] { return false; }, 0.02);
    advance(0.1);
  }
  ASSERT_GE(prompts.size(), 2u);
  EXPECT_EQ(prompts[0], "赞 +1");
  EXPECT_EQ(prompts[1], "点赞失败");
  EXPECT_GE(failureFor, 15);
  EXPECT_EQ(liked->likeCount, before);
}

TEST_F(StoppedServerTest, ACommentThatNeverReachedTheServerShowsItsFailureWithoutTheSpinner) {
  auto home = app->navigationController()->topViewController();
  server.stop();
  openScreen(home, OpenMessageComposer{.type = OpenMessageComposer::kComment, .weiboId = 10084});
  auto composer = frontWhenStill<UIMsgViewCtrl>();
  ASSERT_TRUE(composer);
  advance(1);
  ASSERT_TRUE(ScreenDriver::tap(composer->textV()));
  ASSERT_TRUE(ScreenDriver::typeText("评论一句"));
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  composer.reset();

  // While it is sent, the spinner runs beside "正在发送…": the pixels tell it from the bar.
  auto sending = shownBar();
  ASSERT_TRUE(sending);
  ASSERT_EQ(sending->text(), "正在发送…");
  EXPECT_GT(spinnerPixels(), 10) << "no spinner is seen while sending";

  ASSERT_TRUE(advanceUntil(
      [&] {
        auto bar = shownBar();
        return bar && bar->text() == "评论失败!";
      },
      0.1, 30));
  auto bar = shownBar();
  const std::string dump = bar->dump();
  EXPECT_NE(dump.find("\"评论失败!\""), std::string::npos) << dump;
  // The spinner's line of the dump: stopped and hidden; the ok mark hidden too.
  const size_t at = dump.find("UIActivityIndicatorView");
  ASSERT_NE(at, std::string::npos) << dump;
  const std::string spinner = dump.substr(at, dump.find('\n', at) - at);
  EXPECT_NE(spinner.find(" hidden"), std::string::npos) << dump;
  EXPECT_EQ(spinner.find("animating"), std::string::npos) << dump;
  EXPECT_TRUE(bar->loadOk()->isHidden()) << dump;
  EXPECT_EQ(spinnerPixels(), 0);
  // Shown for its second, then gone.
  EXPECT_TRUE(advanceUntil([&] { return !shownBar(); }, 0.1, 30));
}

}  // namespace
