// The background picker as the settings row opens it, over the home screen: the grid of the
// bundle's pictures, a thumbnail chosen, an own photo picked from the album (scaled, stored,
// shown) and what goes wrong with a photo: no library, no picture, no room to write it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Foundation/NSBundle.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UISavedPhotosAlbum.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "screens/account/AccountScreenOpeners.h"
#include "screens/account/UIBackGrounViewController.h"
#include "screens/home/varimostaViewController.h"
#include "support/ShownFeedback.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenTest.h"

namespace {

namespace fs = std::filesystem;

// A photo of the size in the album, as the camera would have left it.
std::string albumPhoto(const std::string& name, CGFloat width, CGFloat height) {
  // Draws an opaque single-colour picture at scale 1, so its pixel size equals the points asked
  // for: 1280 by 960 gives a 1280 by 960 JPEG at quality 0.8.
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), true, 1);
  UIColor::colorWithRed(0.2, 0.5, 0.8, 1)->setFill();
  UIRectFill(CGRectMake(0, 0, width, height));
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  // The album folder is made first because the stream below does not create folders; the picker
  // lists what is in this folder.
  std::string folder = UISavedPhotosAlbum::path();
  fs::create_directories(folder);
  std::string path = folder + "/" + name;
  // An encoding that yields nothing leaves an empty file under the name rather than no file.
  std::ofstream(path, std::ios::binary) << UIImageJPEGRepresentation(image, 0.8).value_or("");
  return path;
}

// The home screen is the root here, so a chosen picture can be read off its background view and
// the return home seen through top().
class UIBackGrounViewControllerTest : public ScreenTest {
 protected:
  // The home controller is kept in a field as well as returned, for homeBackground() and the
  // checks on top().
  std::shared_ptr<UIViewController> makeRoot() override {
    home = varimostaViewController::initWithNibName("varimostaViewController");
    return home;
  }
  void SetUp() override {
    ScreenTest::SetUp();
    registerAccountScreenOpeners();
    // Tests clear the recorded feedback after open(), so the prompt and sounds they check come
    // from the choice alone.
    feedback = ShownFeedback::install();
  }

  // Settings, then its "更换背景图片" row.
  std::shared_ptr<UIBackGrounViewController> open() {
    // The picker is reached through settings and the row's text, as the reader reaches it; null
    // comes back when the row cannot be tapped, so the callers' ASSERT_TRUE stops the test.
    openScreen(root, OpenSettings{});
    MainLoop::advance(0.5);
    window->layoutIfNeeded();
    if (!ScreenDriver::tapText("更换背景图片")) return nullptr;
    MainLoop::advance(0.5);
    window->layoutIfNeeded();
    // The cast gives null when something other than the picker is on top.
    return std::dynamic_pointer_cast<UIBackGrounViewController>(top());
  }
  std::shared_ptr<UIImagePickerController> picker() const {
    // The album picker is shown modally; null when nothing is presented.
    return std::dynamic_pointer_cast<UIImagePickerController>(navigation->modalViewController());
  }
  std::string homeBackground() const {
    auto image = home->bgImageView()->image();
    // An empty name when home has no picture, so comparisons fail without touching a null image.
    return image ? image->name() : "";
  }
  static long defaultInt(std::string_view key) {
    return NSUserDefaults::standardUserDefaults()->integerForKey(key);
  }
  // The own photo's file is the one numbered 10, the number main_background_image takes when an
  // own photo is chosen.
  static std::string ownFile() { return UIFilePath::getMainBackGroundImagePath(10); }

  std::shared_ptr<varimostaViewController> home;
  std::shared_ptr<ShownFeedback> feedback;
};

TEST_F(UIBackGrounViewControllerTest, NineThumbnailsThreeALineScrollTo396) {
  auto screen = open();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(ScreenDriver::findText("选择背景图片"));
  EXPECT_TRUE(ScreenDriver::findText("本地图片"));
  auto grid = screen->scrollView();
  EXPECT_EQ(grid->frame(), CGRectMake(0, 44, 320, 416));
  for (int n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    auto thumbnail = std::dynamic_pointer_cast<UIButton>(grid->viewWithTag(n));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->frame(),
              CGRectMake(15 + 100 * ((n - 1) % 3), 15 + 127 * ((n - 1) / 3), 90, 117));
    EXPECT_EQ(thumbnail->backgroundImageForState(UIControlStateNormal)->name(),
              "mainBackground" + std::to_string(n) + ".jpg");
  }
  // The height is the 15-point margin plus three lines of 127: 15 + 381 = 396.
  EXPECT_EQ(grid->contentSize(), CGSizeMake(320, 396));
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "background_picker")) << window->dump();
}

TEST_F(UIBackGrounViewControllerTest, AThumbnailBecomesBothPicturesAndLeadsBackHome) {
  auto screen = open();
  ASSERT_TRUE(screen);
  feedback->clear();
  // Tag 4 is the fourth thumbnail, named mainBackground4.jpg.
  ASSERT_TRUE(ScreenDriver::tap(screen->scrollView()->viewWithTag(4)));
  EXPECT_EQ(defaultInt("main_background_image"), 4);
  // A thumbnail sets the navigation picture's number too; an own photo leaves it alone.
  EXPECT_EQ(defaultInt("main_navigation_image"), 4);
  EXPECT_EQ(homeBackground(), "mainBackground4.jpg");
  EXPECT_EQ(ShownFeedback::shownPrompt(), "背景更换完成");
  // The sound comes only with a thumbnail; the own-photo test expects none.
  EXPECT_EQ(ShownFeedback::sounds(), std::vector<std::string>{"SIMToolkitPositiveACK.caf"});
  // The half second lets the pop back home finish before top() is read.
  MainLoop::advance(0.5);
  EXPECT_EQ(top(), home);
}

TEST_F(UIBackGrounViewControllerTest, AnOwnPhotoIsStoredAt640WideAndBecomesTheBackgroundOnly) {
  std::string photo = albumPhoto("IMG_0001.JPG", 1280, 960);
  // Read before the pick, so the test can show that the own photo leaves the navigation picture as
  // it was.
  long navigationBefore = defaultInt("main_navigation_image");
  auto screen = open();
  ASSERT_TRUE(screen);
  feedback->clear();
  ASSERT_TRUE(ScreenDriver::tapText("本地图片"));
  MainLoop::advance(0.5);
  auto library = picker();
  ASSERT_TRUE(library);
  // The picker lists the album's photos by file name.
  ASSERT_TRUE(ScreenDriver::tapLabel("IMG_0001.JPG"));
  MainLoop::advance(0.5);
  EXPECT_FALSE(navigation->modalViewController());
  auto stored = UIImage::imageWithContentsOfFile(ownFile());
  ASSERT_TRUE(stored);
  // A 1280-wide photo is scaled to 640 wide, keeping its shape: 960 times 640/1280 = 480.
  EXPECT_EQ(stored->size(), CGSizeMake(640, 480));
  EXPECT_EQ(defaultInt("main_background_image"), 10);
  EXPECT_EQ(defaultInt("main_navigation_image"), navigationBefore);
  EXPECT_TRUE(ShownFeedback::sounds().empty());
  EXPECT_EQ(ShownFeedback::shownPrompt(), "背景更换完成");
  EXPECT_EQ(top(), home);
  ASSERT_TRUE(home->bgImageView()->image());
  EXPECT_EQ(home->bgImageView()->image()->size(), CGSizeMake(640, 480));

  // One no wider than 640 is stored as it is.
  ASSERT_TRUE(UIBackGrounViewController::saveOwnBackground(
      UIImage::imageWithContentsOfFile(albumPhoto("IMG_0002.JPG", 600, 800))));
  // Called directly, without the picker: 600 is no wider than 640, so the file is overwritten at
  // 600 by 800 unchanged.
  EXPECT_EQ(UIImage::imageWithContentsOfFile(ownFile())->size(), CGSizeMake(600, 800));
}

TEST_F(UIBackGrounViewControllerTest, APhotoThatCannotBeWrittenKeepsTheOldBackground) {
  albumPhoto("IMG_0001.JPG", 1280, 960);
  // Something that is no file stands where the picture goes.
  fs::create_directories(ownFile());
  auto screen = open();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(ScreenDriver::tapText("本地图片"));
  MainLoop::advance(0.5);
  ASSERT_TRUE(ScreenDriver::tapLabel("IMG_0001.JPG"));
  MainLoop::advance(0.5);
  // The picker still closes on a failed write.
  EXPECT_FALSE(navigation->modalViewController());
  EXPECT_EQ(ShownFeedback::shownPrompt(), "更换失败！");
  // The number stays at 1, the value it has when nothing has been chosen, and home keeps its first
  // picture.
  EXPECT_EQ(defaultInt("main_background_image"), 1);
  EXPECT_EQ(homeBackground(), "mainBackground1.jpg");
  // On failure the picker screen stays on top, where success leads home.
  EXPECT_EQ(top(), screen);
}

TEST_F(UIBackGrounViewControllerTest, APickThatIsNoPictureOnlyClosesThePicker) {
  std::string folder = UISavedPhotosAlbum::path();
  fs::create_directories(folder);
  // A JPG name over text, which does not decode as a picture.
  std::ofstream(folder + "/NOTE.JPG") << "not a picture";
  auto screen = open();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(ScreenDriver::tapText("本地图片"));
  MainLoop::advance(0.5);
  ASSERT_TRUE(ScreenDriver::tapLabel("NOTE.JPG"));
  MainLoop::advance(0.5);
  EXPECT_FALSE(navigation->modalViewController());
  // Nothing is written, no number changes and no prompt appears; only the picker closes.
  EXPECT_FALSE(fs::exists(ownFile()));
  EXPECT_EQ(defaultInt("main_background_image"), 1);
  EXPECT_EQ(ShownFeedback::shownPrompt(), "");
  EXPECT_EQ(top(), screen);
}

TEST_F(UIBackGrounViewControllerTest, WithoutAPhotoLibraryLocalPicturesDoNothing) {
  // With the library off, the tap presents nothing and the screen stays.
  UIImagePickerController::setPhotoLibraryAvailable(false);
  auto screen = open();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(ScreenDriver::tapText("本地图片"));
  MainLoop::advance(0.5);
  EXPECT_FALSE(navigation->modalViewController());
  EXPECT_EQ(top(), screen);
  // Switched back on before the rest, so the step back runs with the library available.
  UIImagePickerController::setPhotoLibraryAvailable(true);

  // "返回" leads back to the settings without a change.
  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  MainLoop::advance(0.5);
  // The settings screen is matched by class name, since its header is not included here.
  EXPECT_EQ(top()->className(), "UISetupViewController");
  EXPECT_EQ(defaultInt("main_background_image"), 1);
}

// A bundle without "mainBackground5.jpg": the grid ends after four.
class UIBackGrounViewControllerMissingPictureTest : public UIBackGrounViewControllerTest {
 protected:
  // A folder of links to every resource except mainBackground5.jpg is built, and ZEPT_RESOURCES is
  // pointed at it before the base SetUp, so the bundle the screens use is the copy (checked at the
  // start of the test).
  void SetUp() override {
    // The process id keeps runs in parallel apart; a folder left by an earlier run with the same
    // id is removed first.
    bundle = fs::temp_directory_path() / ("zept-bundle-" + std::to_string(::getpid()));
    fs::remove_all(bundle);
    fs::create_directories(bundle);
    // The bundle the test runner names; this test names its copy instead.
    const char* named = std::getenv("ZEPT_RESOURCES");
    // The test runner must name the resources; without them the copy cannot be built and the base
    // SetUp does not run.
    ASSERT_TRUE(named && *named);
    fs::path resources = named;
    for (const auto& entry : fs::directory_iterator(resources))
      if (entry.path().filename() != "mainBackground5.jpg")
        fs::create_symlink(entry.path(), bundle / entry.path().filename());
    setenv("ZEPT_RESOURCES", bundle.c_str(), 1);
    UIBackGrounViewControllerTest::SetUp();
  }
  void TearDown() override {
    // The base class tears the screens down before the copy they read from is deleted.
    UIBackGrounViewControllerTest::TearDown();
    fs::remove_all(bundle);
  }
  fs::path bundle;
};

TEST_F(UIBackGrounViewControllerMissingPictureTest, TheGridEndsAtTheFirstMissingPicture) {
  ASSERT_EQ(NSBundle::mainBundle()->resourcePath(), bundle.string());
  auto screen = open();
  ASSERT_TRUE(screen);
  auto grid = screen->scrollView();
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(grid->viewWithTag(n)) << n;
  for (int n = 5; n <= 9; ++n) EXPECT_FALSE(grid->viewWithTag(n)) << n;
  // Two lines: the second began with the fourth.
  EXPECT_EQ(grid->viewWithTag(4)->frame(), CGRectMake(15, 142, 90, 117));
  // Two lines: 15 + 2 × 127 = 269.
  EXPECT_EQ(grid->contentSize().height, 269);
}

}  // namespace
