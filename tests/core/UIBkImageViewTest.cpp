/*
 * Checks UIBkImageView's static settings helpers against the process-wide standard defaults and
 * the NSGlobe engine: what defaultSet seeds and repairs, how on/off and multi-value settings are
 * stored as integers under keys, which image names and colours each theme and setting selects, and
 * the black cover view put on the app's window. The tests share the defaults and the engine with
 * the code under test, so each expectation follows from what the same test stored before it. The
 * fork test shows the seeded values reach storage through one synchronize, and the window test
 * drives a launched application through UIApplicationDriver.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIApplicationDelegate.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIWindow.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"

namespace {

// Fetched on each call rather than kept, so after resetStandardUserDefaults in the kill test the
// reloaded object is the one read.
auto defaults() {
  return NSUserDefaults::standardUserDefaults();
}

TEST(UIBkImageView, FreshInstallDefaults) {
  UIBkImageView::defaultSet();
  EXPECT_TRUE(UIBkImageView::getCurSelect(9));   // sounds
  EXPECT_TRUE(UIBkImageView::getCurSelect(8));   // shake
  EXPECT_TRUE(UIBkImageView::getCurSelect(10));  // data saving
  EXPECT_TRUE(UIBkImageView::getCurSelect(1));
  EXPECT_TRUE(UIBkImageView::getCurSelect(3));
  // Index 2 is left out of the seeding, so reading it yields false where 1, 3, 8, 9 and 10 yield
  // true.
  EXPECT_FALSE(UIBkImageView::getCurSelect(2));  // never seeded
  EXPECT_EQ(UIBkImageView::getCurThemeSelect(), 1);
  EXPECT_EQ(UIBkImageView::getIntCurSelect(4), 1);
  EXPECT_EQ(UIBkImageView::getIntCurSelect(5), 1);
  // The press index follows setting 5: its seeded value 1 gives 0.6 here, 0 gives 0.9 in the
  // repair test, and 3 gives 0.1 in the multi-value test.
  EXPECT_FLOAT_EQ(UIBkImageView::getPressImageIndex(), 0.6f);
  EXPECT_EQ(UIBkImageView::getIntCurSelect(6), 1);
  EXPECT_EQ(defaults()->integerForKey("MessageFrequency"), 300);
  EXPECT_TRUE(defaults()->boolForKey("needSaveAccount"));
  EXPECT_EQ(UIBkImageView::getCurSelect(), 1);
  EXPECT_EQ(UIBkImageView::mainBackgroundImage(), "mainBackground1.jpg");
  EXPECT_EQ(UIBkImageView::mainNavigationImage(), "themeNavigation0");
}

// The seeded settings are written with the launch's one write: a process killed right after it
// has them all.
TEST(UIBkImageView, SeededSettingsSurviveAKillAfterTheLaunchWrite) {
  // The child seeds and synchronizes, then dies by SIGKILL so no exit-time work can write anything
  // more; whatever the parent reads afterwards was stored by that one synchronize.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    UIBkImageView::defaultSet();
    defaults()->synchronize();
    raise(SIGKILL);
    // Reached only if raise returns; the WIFSIGNALED check below then fails the test.
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  // The parent never ran defaultSet, so reloading the standard defaults makes it read what the
  // child left on disk.
  NSUserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(defaults()->integerForKey("MessageFrequency"), 300);
  EXPECT_TRUE(defaults()->boolForKey("needSaveAccount"));
  EXPECT_TRUE(UIBkImageView::getCurSelect(9));
  EXPECT_EQ(UIBkImageView::getIntCurSelect(6), 1);
  EXPECT_EQ(UIBkImageView::getCurThemeSelect(), 1);
}

// Two keys read as on/off, stored as 0 and -3, come back as 1, while upload_image_key 0 (hence
// press index 0.9), MessageFrequency 600 and needSaveAccount false are all kept.
TEST(UIBkImageView, NextLaunchRepairsOnlyTheOnOffGroup) {
  defaults()->setInteger(0, "main_background_image");
  defaults()->setInteger(0, "upload_image_key");
  defaults()->setInteger(-3, "voice_key");
  defaults()->setInteger(600, "MessageFrequency");
  defaults()->setBool(false, "needSaveAccount");
  UIBkImageView::defaultSet();
  EXPECT_EQ(defaults()->integerForKey("main_background_image"), 1);
  EXPECT_EQ(defaults()->integerForKey("voice_key"), 1);
  EXPECT_EQ(defaults()->integerForKey("upload_image_key"), 0);
  EXPECT_FLOAT_EQ(UIBkImageView::getPressImageIndex(), 0.9f);
  EXPECT_EQ(defaults()->integerForKey("MessageFrequency"), 600);
  EXPECT_FALSE(defaults()->boolForKey("needSaveAccount"));
}

TEST(UIBkImageView, OnOffValues) {
  UIBkImageView::changeCurSelect(false, 9);
  // Off is stored as 2, yet a stored 0 also reads as off.
  EXPECT_EQ(defaults()->integerForKey("voice_key"), 2);
  EXPECT_FALSE(UIBkImageView::getCurSelect(9));
  defaults()->setInteger(0, "voice_key");
  EXPECT_FALSE(UIBkImageView::getCurSelect(9));
  UIBkImageView::changeCurSelect(true, 9);
  EXPECT_TRUE(UIBkImageView::getCurSelect(9));
  // Picture mode is written by the on/off form but only read as a number.
  UIBkImageView::changeCurSelect(true, 4);
  EXPECT_EQ(defaults()->integerForKey("read_pic_show_key"), 1);
  EXPECT_FALSE(UIBkImageView::getCurSelect(4));
  // Type 5 takes no on/off value, so changeCurSelect stores nothing under its key.
  UIBkImageView::changeCurSelect(true, 5);  // not an on/off type
  EXPECT_TRUE(defaults()->objectForKey("upload_image_key").isNil());
  // Storing 0 under a missing key writes nothing.
  UIBkImageView::setDefaultKey("bkVIEW_key", 0);
  EXPECT_TRUE(defaults()->objectForKey("bkVIEW_key").isNil());
}

TEST(UIBkImageView, MultiValueSettingsReachTheAppState) {
  auto globe = NSGlobe::getEngine();
  UIBkImageView::changeCurIntSelect(0, 6);
  // Setting 6 sets the engine's text font: value 0 gives 18 points, value 2 gives 14.
  EXPECT_EQ(globe->textFont()->pointSize(), 18);
  UIBkImageView::changeCurIntSelect(2, 6);
  EXPECT_EQ(globe->textFont()->pointSize(), 14);
  UIBkImageView::changeCurIntSelect(3, 5);
  EXPECT_FLOAT_EQ(UIBkImageView::getPressImageIndex(), 0.1f);
  // changeCurIntSelect ignores type 7, which stays 0; setThemeBarImage is what changes the theme.
  UIBkImageView::changeCurIntSelect(9, 7);  // the theme is set elsewhere
  EXPECT_EQ(UIBkImageView::getIntCurSelect(7), 0);
  UIBkImageView::setThemeBarImage(2);
  // Theme 2 reaches the engine, picks the "_theme1" tab bar and the "bkcolor2" background.
  EXPECT_EQ(globe->themeNum(), 2);
  EXPECT_EQ(UIBkImageView::tabBarThemeImage(), "topBar_theme1");
  // The system bar keeps the day bar at night.
  EXPECT_EQ(UIBkImageView::navigationThemeImage(), "topBar");
  EXPECT_EQ(UIBkImageView::backgroundThemeImage(), "bkcolor2");
  UIBkImageView::setThemeBarImage(5);
  EXPECT_EQ(UIBkImageView::navigationThemeImage(), "mainNavigation4");
}

TEST(UIBkImageView, DataSavingHidesPicturesOffWifi) {
  UIBkImageView::changeCurSelect(true, 10);
  auto globe = NSGlobe::getEngine();
  // With data saving on, net status 2 hides pictures, and changePictureShow on the engine does not
  // bring them back; status 1 shows them.
  globe->setCurNetStatus(2);
  EXPECT_FALSE(UIBkImageView::isShowPicture());
  globe->changePictureShow();
  EXPECT_FALSE(globe->showStatusPicture());
  globe->setCurNetStatus(1);
  EXPECT_TRUE(UIBkImageView::isShowPicture());
  UIBkImageView::changeCurSelect(false, 10);
  globe->setCurNetStatus(0);
  EXPECT_TRUE(UIBkImageView::isShowPicture());
}

TEST(UIBkImageView, ImagesAndColours) {
  UIBkImageView::setMainBackgroundImage(10);
  // Background 10 resolves to a path in the NewChannelImages folder, while background 4 stays a
  // bare file name.
  EXPECT_NE(UIBkImageView::mainBackgroundImage().find("/NewChannelImages/mainBackGround/"
                                                      "mainBackground10.jpg"),
            std::string::npos);
  UIBkImageView::setMainBackgroundImage(4);
  EXPECT_EQ(UIBkImageView::mainBackgroundImage(), "mainBackground4.jpg");
  for (auto [n, name] : {std::pair{1, "themeNavigation0"},
                         {10, "themeNavigation2"},
                         {11, "themeNavigation3"},
                         {6, "mainNavigation6"}}) {
    UIBkImageView::setMainNavigationImage(n);
    EXPECT_EQ(UIBkImageView::mainNavigationImage(), name);
  }
  UIBkImageView::setThemeBarImage(1);
  auto tint = UIBkImageView::getTintColor();
  // Theme 1 gives a tint with red 239/255, a font colour with red 0 and a pattern background;
  // theme 2 gives tint blue 82/255 and font green 220/255.
  EXPECT_DOUBLE_EQ(tint->red(), 239 / 255.0);
  EXPECT_DOUBLE_EQ(UIBkImageView::getFontColor()->red(), 0);
  EXPECT_TRUE(UIBkImageView::getBkColor()->isPattern());
  UIBkImageView::setThemeBarImage(2);
  EXPECT_DOUBLE_EQ(UIBkImageView::getTintColor()->blue(), 82 / 255.0);
  EXPECT_DOUBLE_EQ(UIBkImageView::getFontColor()->green(), 220 / 255.0);
  EXPECT_EQ(UIBkImageView::tabBarThemeImage(), "topBar_theme1");
}

// An application whose delegate holds the window, as the app's does.
class WindowedApp : public UIApplicationDelegate {
 public:
  std::shared_ptr<UIWindow> window() const override { return window_; }
  // The window is made with the delegate, so window() keeps returning the same 320 by 480 window
  // the test inspects.
  std::shared_ptr<UIWindow> window_ = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
};

TEST(UIBkImageView, TheBlackBackgroundCoversTheWindowAndTakesTouchesUntilRemoved) {
  UIApplicationDriver::reset();
  auto app = std::make_shared<WindowedApp>();
  UIApplicationDriver::launch(app);
  auto window = app->window();
  window->makeKeyAndVisible();
  auto below = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
  window->addSubview(below);

  UIBkImageView::addBlackBKView();
  ASSERT_FALSE(window->subviews().empty());
  // The cover is expected as the window's last subview, which places it above the view added
  // before it.
  auto cover = std::dynamic_pointer_cast<UIImageView>(window->subviews().back());
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->tag(), 75);
  EXPECT_TRUE(CGRectEqualToRect(cover->frame(), CGRectMake(0, 0, 320, 480)));
  ASSERT_TRUE(cover->image());
  // Interaction must be on, or hitTest would pass over the cover and reach the view below.
  EXPECT_TRUE(cover->isUserInteractionEnabled());
  // On top: a touch anywhere on the screen reaches it, not the view below.
  EXPECT_EQ(window->hitTest(CGPointMake(300, 460), nullptr), cover);

  UIBkImageView::removeBlackBKView();
  EXPECT_FALSE(window->viewWithTag(75));
  EXPECT_EQ(window->hitTest(CGPointMake(300, 460), nullptr), below);
  // Nothing left to remove: the window's other views stay.
  UIBkImageView::removeBlackBKView();
  // Only the view the test added remains, so the second removal touched nothing else.
  EXPECT_EQ(window->subviews().size(), 1u);
  // Resetting the driver leaves no launched application behind for later tests.
  UIApplicationDriver::reset();
}

}  // namespace
