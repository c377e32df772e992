// A picture post from the composer while the app's home takes no more writes: a home that
// cannot be written, and a full one (a small disk the whole home lies on, filled; the local
// server's files are elsewhere).  The post goes within the usual time, picture whole, as the
// server's records show, and the status bar says 发布成功: the body it is sent in needs no file
// of the home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ArticleReaderSteps.h"
#include "Foundation/NSPathUtilities.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UISavedPhotosAlbum.h"
#include "screens/social/UITabWriteViewCtrl.h"
#include "support/ContentServerBinding.h"
#include "support/RefusingStorage.h"
#include "support/SmallDisk.h"

using namespace apptest;

namespace {

enum class Refusal { ReadOnlyHome, FullHome };

class PicturePostStorageTest : public AppTest, public ::testing::WithParamInterface<Refusal> {
 protected:
  // The status bar's texts other than "正在发送…" from now until it is empty again after showing
  // one, or the virtual seconds are over.  "正在发送…" shows while the post is on its way, which
  // may be over before the first look (the clock is held while the request is in flight).
  std::vector<std::string> barsUntilTold(double seconds) {
    std::vector<std::string> bars;
    advanceUntil(
        [&] {
          for (const auto& bar : ShownFeedback::shownStatusBars())
            if (bar != "message:正在发送…" && (bars.empty() || bars.back() != bar))
              bars.push_back(bar);
          return !bars.empty() && ShownFeedback::shownStatusBars().empty();
        },
        0.1, int(seconds * 10));
    return bars;
  }
  // The bound reader's ✎ with the words typed and a photo of the album attached, the home then
  // made to refuse writes (on a disk of its own for the full home); null when this machine
  // cannot make the refusal (the test is then skipped).
  std::shared_ptr<UITabWriteViewCtrl> composeOnARefusingHome(const std::string& words) {
    if (GetParam() == Refusal::FullHome) {
      disk.emplace(64 * 1024 * 1024);
      if (disk->ranElsewhere()) return nullptr;
      if (!disk->isTmpfs()) {
        skipWhy = "this machine gives the test no disk of its own";
        return nullptr;
      }
      setenv("ZEPT_HOME", (disk->folder() / "home").c_str(), 1);
      NSUserDefaults::resetStandardUserDefaults();
    }
    // A photo the reader took, in the album: stripes of many colours, a picture of some size.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(640, 480), true, 1);
    for (int x = 0; x < 640; x += 4) {
      UIColor::colorWithRed(x / 640.0, (x * 7 % 640) / 640.0, 0.5, 1)->setFill();
      UIRectFill(CGRectMake(x, 0, 4, 480));
    }
    EXPECT_TRUE(UIImageWriteToSavedPhotosAlbum(UIGraphicsGetImageFromCurrentImageContext()));
    UIGraphicsEndImageContext();
    bindAtContentServer(server, storeClientKey(), "3100000001");
    launch();
    if (!waitFor([&] { return startedUp(); })) return nullptr;
    advance(3);
    auto writer = openWriter();
    if (!writer) return nullptr;
    if (!writer->bodyTextView()->isFirstResponder()) ScreenDriver::tap(writer->bodyTextView());
    ScreenDriver::typeText(words);
    // The picture button opens the album; the photo tapped comes back to the composer.
    ScreenDriver::tap(buttonShowing(writer->view(), "piclib"));
    std::shared_ptr<UIImagePickerController> picker;
    advanceUntil([&] {
      picker = std::dynamic_pointer_cast<UIImagePickerController>(writer->modalViewController());
      return picker != nullptr;
    });
    if (!picker || picker->files().empty()) return nullptr;
    ScreenDriver::tapLabel(lastPathComponent(picker->files()[0]));
    advanceUntil([&] { return !writer->modalViewController(); });
    if (!writer->postImage()) return nullptr;

    if (disk) {
      disk->leaveFree(0);
    } else {
      refusal = testsupport::readOnlyHome();
      if (!refusal) {
        skipWhy = "this machine cannot make a read-only home";
        return nullptr;
      }
    }
    return writer;
  }
  std::shared_ptr<UITabWriteViewCtrl> openWriter() {
    openScreen(app->navigationController()->topViewController(), OpenStatusComposer{.type = 0});
    return frontWhenStill<UITabWriteViewCtrl>();
  }
  void TearDown() override {
    refusal.reset();
    if (disk) disk->freeAll();
    AppTest::TearDown();
  }

  std::optional<testsupport::SmallDisk> disk;
  std::shared_ptr<void> refusal;
  std::string skipWhy;
};

TEST_P(PicturePostStorageTest, APicturePostGoesWholeAndSaysSo) {
  const std::string words = "展会现场随手拍";
  auto writer = composeOnARefusingHome(words);
  if (disk && disk->ranElsewhere()) return;
  if (!skipWhy.empty()) GTEST_SKIP() << skipWhy;
  ASSERT_TRUE(writer);
  ASSERT_TRUE(ScreenDriver::tap(writer->rightBtn()));
  // Within the post's own time (it waits 60 seconds for the server at most).
  EXPECT_EQ(barsUntilTold(90), std::vector<std::string>{"ok:发布成功"});
  auto posted = server.postedStatuses();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].content, words);
  // The picture came whole: a JPEG from its first byte to its last, which reads.
  const std::string picture = posted[0].pictureBytes();
  ASSERT_GT(picture.size(), 4u);
  EXPECT_EQ(picture.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(picture.substr(picture.size() - 2), "\xFF\xD9");
  EXPECT_TRUE(UIImage::imageWithData(picture));
  auto uploads = server.requests("/Operates/StatusesUpload.aspx");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].status, 200);
  EXPECT_EQ(uploads[0].paramOr("content"), words);
}

TEST_P(PicturePostStorageTest, APicturePostThatCannotGoSaysSoAndKeepsItsTextAndPicture) {
  const std::string words = "展会现场随手拍";
  auto writer = composeOnARefusingHome(words);
  if (disk && disk->ranElsewhere()) return;
  if (!skipWhy.empty()) GTEST_SKIP() << skipWhy;
  ASSERT_TRUE(writer);
  server.stop();
  ASSERT_TRUE(ScreenDriver::tap(writer->rightBtn()));
  EXPECT_EQ(barsUntilTold(90), std::vector<std::string>{"message:发送失败"});
  writer.reset();
  // ✎ again: the words and the picture are there to send again.
  ASSERT_TRUE(advanceUntil([&] { return !app->navigationController()->isMovingScreens(); }));
  writer = openWriter();
  ASSERT_TRUE(writer);
  EXPECT_EQ(writer->bodyTextView()->text(), words);
  EXPECT_TRUE(writer->postImage());
}

INSTANTIATE_TEST_SUITE_P(Storage, PicturePostStorageTest,
                         ::testing::Values(Refusal::ReadOnlyHome, Refusal::FullHome),
                         [](const auto& info) {
                           return std::string(info.param == Refusal::ReadOnlyHome ? "ReadOnlyHome"
                                                                                  : "FullHome");
                         });

}  // namespace
