// Writes sent to a content server that has stopped: each ends its "正在发送…" in the status bar at
// once, with what its kind says of a failure (a comment "评论失败!", a repost with a comment
// "发送失败") or, for a repost alone, with nothing more; a failure shows without the spinner, as
// nothing runs any more.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UINavigationController.h"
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
