// The image picker over the album folder: which sources exist, the album's files as tiles of
// their pictures (and an empty album's hint), and what a tap on a picture, on a file that is no
// picture, and on "取消" hand the delegate.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UISavedPhotosAlbum.h"
#include "UIKitTestSupport.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"

namespace {

class PickerDelegate : public UIImagePickerControllerDelegate {
 public:
  std::vector<Value> picked;
  int cancelled = 0;
  void imagePickerControllerDidFinishPickingMediaWithInfo(
      const std::shared_ptr<UIImagePickerController>&, const Value& info) override {
    picked.push_back(info);
  }
  void imagePickerControllerDidCancel(const std::shared_ptr<UIImagePickerController>&) override {
    ++cancelled;
  }
};

class UIImagePickerControllerTest : public UIKitTest {
 protected:
  void SetUp() override {
    UIKitTest::SetUp();
    std::filesystem::remove_all(UISavedPhotosAlbum::path());
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(40, 20), true, 1);
    UIColor::redColor()->setFill();
    UIRectFill(CGRectMake(0, 0, 40, 20));
    ASSERT_TRUE(UIImageWriteToSavedPhotosAlbum(UIGraphicsGetImageFromCurrentImageContext()));
    UIGraphicsEndImageContext();
    std::ofstream(UISavedPhotosAlbum::path() + "/notes.txt") << "no picture";
  }
  void TearDown() override {
    std::filesystem::remove_all(UISavedPhotosAlbum::path());
    UIKitTest::TearDown();
  }
};

TEST_F(UIImagePickerControllerTest, TheLibraryIsTheAlbumAndTheCameraIsMissing) {
  using S = UIImagePickerControllerSourceType;
  EXPECT_TRUE(UIImagePickerController::isSourceTypeAvailable(S::PhotoLibrary));
  EXPECT_TRUE(UIImagePickerController::isSourceTypeAvailable(S::SavedPhotosAlbum));
  EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(S::Camera));
  auto picker = std::make_shared<UIImagePickerController>();
  EXPECT_EQ(picker->files().size(), 2u);
  picker->setSourceType(S::Camera);
  EXPECT_TRUE(picker->files().empty());

  // A device without a photo library has neither source.
  UIImagePickerController::setPhotoLibraryAvailable(false);
  EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(S::PhotoLibrary));
  EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(S::SavedPhotosAlbum));
  picker->setSourceType(S::PhotoLibrary);
  EXPECT_TRUE(picker->files().empty());
  UIImagePickerController::setPhotoLibraryAvailable(true);
  EXPECT_EQ(picker->files().size(), 2u);
}

TEST_F(UIImagePickerControllerTest, ATapHandsThePictureAndCancelSaysSo) {
  auto root = std::make_shared<UIViewController>();
  auto window = showWindow(root);
  auto delegate = std::make_shared<PickerDelegate>();
  auto picker = std::make_shared<UIImagePickerController>();
  picker->setPickerDelegate(delegate);
  root->presentModalViewController(picker, false);
  MainLoop::advance(1);

  ASSERT_TRUE(ScreenDriver::tapLabel("IMG_0001.PNG"));
  ASSERT_EQ(delegate->picked.size(), 1u);
  auto image = std::dynamic_pointer_cast<UIImage>(
      delegate->picked[0][std::string(UIImagePickerControllerOriginalImage)].object());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size().width, 40);
  EXPECT_EQ(delegate->picked[0][std::string(UIImagePickerControllerMediaType)].description(),
            "public.image");

  // A file that is no picture comes without one.
  ASSERT_TRUE(ScreenDriver::tapLabel("notes.txt"));
  ASSERT_EQ(delegate->picked.size(), 2u);
  EXPECT_TRUE(delegate->picked[1][std::string(UIImagePickerControllerOriginalImage)].isNil());

  ASSERT_TRUE(ScreenDriver::tapText("取消"));
  EXPECT_EQ(delegate->cancelled, 1);
  // The delegate dismisses it, not the picker.
  EXPECT_EQ(root->modalViewController(), picker);
}

// What a reader sees: the album's pictures as tiles, four a row, and an empty album's hint.
TEST_F(UIImagePickerControllerTest, Golden_TheAlbumShowsItsPicturesAsTilesAndAnEmptyOneSaysSo) {
  auto paint = [](CGSize size, std::shared_ptr<UIColor> colour) {
    UIGraphicsBeginImageContextWithOptions(size, true, 1);
    colour->setFill();
    UIRectFill(CGRectMake(0, 0, size.width, size.height));
    UIColor::whiteColor()->setFill();
    UIRectFill(CGRectMake(size.width / 4, size.height / 4, size.width / 2, size.height / 2));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
  };
  for (auto [size, colour] : std::vector<std::pair<CGSize, std::shared_ptr<UIColor>>>{
           {CGSizeMake(300, 100), UIColor::blueColor()},
           {CGSizeMake(60, 200), UIColor::greenColor()},
           {CGSizeMake(640, 480), UIColor::orangeColor()},
           {CGSizeMake(50, 50), UIColor::purpleColor()}})
    ASSERT_TRUE(UIImageWriteToSavedPhotosAlbum(paint(size, colour)));

  auto root = std::make_shared<UIViewController>();
  auto window = showWindow(root);
  auto picker = std::make_shared<UIImagePickerController>();
  root->presentModalViewController(picker, false);
  MainLoop::advance(1);
  // Six files on two rows: the red picture, four more and the text file (grey).
  for (const char* name : {"IMG_0001.PNG", "notes.txt", "IMG_0005.PNG"}) {
    auto tile = ScreenDriver::findLabel(name);
    ASSERT_TRUE(tile) << name << "\n" << window->dump();
    EXPECT_EQ(tile->frame().size, CGSizeMake(75, 75));
  }
  EXPECT_FALSE(ScreenDriver::findText("IMG_0001.PNG"));
  EXPECT_FALSE(ScreenDriver::findText("没有照片"));
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "image_picker_album"));

  // A fresh home: nothing in the album, and the picker says so.
  root->dismissModalViewControllerAnimated(false);
  std::filesystem::remove_all(UISavedPhotosAlbum::path());
  auto empty = std::make_shared<UIImagePickerController>();
  root->presentModalViewController(empty, false);
  MainLoop::advance(1);
  EXPECT_TRUE(ScreenDriver::findText("没有照片"));
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "image_picker_empty"));
}

}  // namespace
