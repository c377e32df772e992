// A post on its way, its reply slow to come: the reader opens ✎ again meanwhile and writes
// another text.  When the post's success comes, it takes the draft it was sent from and nothing
// else: the new text, or a new picture (alone, or on the text as it was sent), stays on disk and
// comes back in the composer.  A post whose draft is left as it was sent still takes it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "ComposerOpeners.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSPropertyList.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UISavedPhotosAlbum.h"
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
  // Puts a photo in the album (stripes of the colour given) and attaches it in the composer.
  static bool attachPhoto(const std::shared_ptr<UITabWriteViewCtrl>& composer, double red) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(64, 48), true, 1);
    for (int x = 0; x < 64; x += 4) {
      UIColor::colorWithRed(red, x / 64.0, 0.5, 1)->setFill();
      UIRectFill(CGRectMake(x, 0, 4, 48));
    }
    const bool saved = UIImageWriteToSavedPhotosAlbum(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext();
    if (!saved || !ScreenDriver::tap(buttonShowing(composer->view(), "piclib"))) return false;
    std::shared_ptr<UIImagePickerController> picker;
    advanceUntil([&] {
      picker = std::dynamic_pointer_cast<UIImagePickerController>(composer->modalViewController());
      return picker != nullptr;
    });
    if (!picker || picker->files().empty()) return false;
    ScreenDriver::tapLabel(lastPathComponent(picker->files().back()));
    advanceUntil([&] { return !composer->modalViewController(); });
    return composer->postImage() != nullptr;
  }
  // The post draft's picture as the stored file holds it ("" for none).
  static std::string storedPicture() {
    Value kept = propertyListWithContentsOfFile(NSUserDefaults::standardUserDefaults()->path());
    Value picture = kept[std::string(kWriteImageKey)];
    return picture.isData() ? std::string(picture.bytes()) : std::string();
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

// While the post goes, the reader opens ✎ again and changes its picture only: a picture alone
// (the text cleared), or a new picture on the text as it was sent.  The post's success leaves
// that draft, picture and all, for the composer.
class PictureWrittenWhileSending : public DraftWrittenWhileSending,
                                   public ::testing::WithParamInterface<bool> {};

TEST_P(PictureWrittenWhileSending, APictureWrittenWhileThePostWentStaysAfterItsSuccess) {
  const bool clearText = GetParam();
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  ASSERT_NO_FATAL_FAILURE(sendHeld("配图稍后补"));
  std::string picture;
  {
    auto composer = openPost();
    ASSERT_TRUE(composer) << shown();
    ASSERT_EQ(composer->bodyTextView()->text(), "配图稍后补");
    if (clearText) {
      ASSERT_TRUE(ScreenDriver::tap(composer->bodyTextView()));
      ASSERT_TRUE(ScreenDriver::deleteBackward(8));
    }
    ASSERT_TRUE(attachPhoto(composer, 0.8));
    advance(DraftNotice::kTypingPause + 0.5);
    picture = storedPicture();
    ASSERT_FALSE(picture.empty());
  }
  const std::string written = storedDraft();
  ASSERT_EQ(written, clearText ? "" : "配图稍后补");

  ASSERT_NO_FATAL_FAILURE(release());
  EXPECT_EQ(storedDraft(), written);
  EXPECT_EQ(storedPicture(), picture);
  auto composer = openPost();
  ASSERT_TRUE(composer) << shown();
  EXPECT_EQ(composer->bodyTextView()->text(), written);
  EXPECT_TRUE(composer->postImage());
}

INSTANTIATE_TEST_SUITE_P(Changes, PictureWrittenWhileSending, ::testing::Bool(),
                         [](const auto& info) {
                           return std::string(info.param ? "PictureAlone" : "NewPictureSameText");
                         });

}  // namespace
