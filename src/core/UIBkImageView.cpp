/*
 * Reads and writes the reader's preferences in the standard user defaults, and turns the stored
 * theme and picture numbers into colours and image names. The seeding helpers change values in
 * memory only. The public set* seeders then call synchronize(), while other writes go through
 * store(), which hands the write to PendingWrites. Several setters also tell the NSGlobe engine to
 * refresh its picture, font or theme state once the value is stored. The last pair of methods adds
 * a tagged cover view to the application window and later finds it by that tag to take it away.
 */
#include "core/UIBkImageView.h"

#include <cstdio>

#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIWindow.h"
#include "core/ApplicationWindow.h"
#include "core/NSGlobe.h"
#include "core/PendingWrites.h"
#include "core/UIFilePath.h"

namespace {

auto defaults() {
  return NSUserDefaults::standardUserDefaults();
}

long storedInt(std::string_view key) {
  return defaults()->integerForKey(key);
}

bool isMissing(std::string_view key) {
  return defaults()->objectForKey(key).isNil();
}

// A refused write keeps the value pending, and the retries start.
bool store(std::string_view key, long value, NSErrorPtr* error = nullptr) {
  // The value is set in memory before the write is attempted, so later reads already see it even
  // when synchronizeDefaults reports a failure.
  defaults()->setInteger(value, key);
  return PendingWrites::synchronizeDefaults(error);
}

// The seeding rules, changing the defaults in memory only.
void seedKey(std::string_view key) {
  // Zero and negative values count as unset here: a stored 2 (off) is kept, while a stored 0 or -1
  // becomes 1.
  if (isMissing(key) || storedInt(key) <= 0) defaults()->setInteger(1, key);
}
void seedIntKey(std::string_view key) {
  if (isMissing(key)) defaults()->setInteger(1, key);
}
void seedFlag(std::string_view key) {
  if (isMissing(key)) defaults()->setBool(true, key);
}
void seedCheckFrequency() {
  // Only a missing key is seeded, so a stored 0 stays 0.
  if (isMissing(kMessageFrequencyKey)) defaults()->setInteger(300, kMessageFrequencyKey);
}

// The on/off setting of a type.
std::string_view onOffKey(int type) {
  // Type 4 has a key here so it can be written, but getCurSelect answers false for it before
  // looking it up; types 5 to 7 have no on/off key.
  switch (type) {
    case 1:
      return kSendWeiboKey;
    case 2:
      return kResendWeiboKey;
    case 3:
      return kReadHeadShowKey;
    case 4:
      return kReadPicShowKey;
    case 8:
      return kShakeKey;
    case 9:
      return kVoiceKey;
    case 10:
      return kWifiKey;
    default:
      // An empty key makes changeCurSelect answer true without writing anything, and makes
      // getCurSelect answer false.
      return {};
  }
}

std::string_view multiValueKey(int type) {
  switch (type) {
    case 4:
      return kReadPicShowKey;
    case 5:
      return kUploadImageKey;
    case 6:
      return kReadFontSizeKey;
    case 7:
      return kNaviToolBarThemeKey;
    default:
      return {};
  }
}

std::string formatNumber(const char* fmt, int value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, value);
  return buf;
}

// The bundle image as the image loader finds it: "@2x.png" on a retina screen when present,
// else ".png"; empty when neither exists.
std::string bundleImage(std::string_view name) {
  auto bundle = NSBundle::mainBundle();
  // Looks for the "@2x" file only when the engine reports a retina device, and falls back to the
  // plain ".png" when that file is absent.
  if (NSGlobe::getEngine()->isIphone4()) {
    std::string retina = bundle->pathForResource(std::string(name) + "@2x", "png");
    if (!retina.empty()) return retina;
  }
  return bundle->pathForResource(name, "png");
}

constexpr long kBlackBKViewTag = 75;

}  // namespace

void UIBkImageView::defaultSet() {
  // kMainBackgroundImageKey sits in this group, so a stored 0 becomes 1, even though
  // mainBackgroundImage reads 0 as its own case.
  for (auto key : {kBkViewKey, kShakeKey, kVoiceKey, kWifiKey, kSendWeiboKey, kReadHeadShowKey,
                   kMainBackgroundImageKey})
    seedKey(key);
  // In this group a stored 0 survives, because only missing keys are filled.
  for (auto key : {kUploadImageKey, kReadFontSizeKey, kNaviToolBarThemeKey, kReadPicShowKey})
    seedIntKey(key);
  seedFlag(kNeedSaveAccountKey);
  seedCheckFrequency();
}

void UIBkImageView::setDefaultKey(std::string_view key) {
  seedKey(key);
  defaults()->synchronize();
}

void UIBkImageView::setDefaultIntKey(std::string_view key) {
  seedIntKey(key);
  defaults()->synchronize();
}

void UIBkImageView::setUserAccountDefaultWithKey(std::string_view key) {
  seedFlag(key);
  defaults()->synchronize();
}

void UIBkImageView::setWeiboCheckFrequency() {
  seedCheckFrequency();
  defaults()->synchronize();
}

void UIBkImageView::setDefaultKey(std::string_view key, long value) {
  // A missing key reads as 0, so storing 0 under a missing key writes nothing and leaves the key
  // missing.
  if (storedInt(key) != value) store(key, value);
}

bool UIBkImageView::changeCurSelect(bool on, int type, NSErrorPtr* error) {
  std::string_view key = onOffKey(type);
  // On is written as 1 and off as 2, which keeps both apart from the 0 that a missing key reads
  // as.
  return key.empty() || store(key, on ? 1 : 2, error);
}

bool UIBkImageView::getCurSelect(int type) {
  // Picture mode is written here but read as a multi-value setting.
  if (type == 4) return false;
  std::string_view key = onOffKey(type);
  // Only an exact 1 reads as on; a stored 2, 0 or any other value reads as off.
  return !key.empty() && storedInt(key) == 1;
}

bool UIBkImageView::changeCurIntSelect(int value, int type, NSErrorPtr* error) {
  bool written = true;
  // The engine is notified even when the write fails, because the new value is already in force in
  // memory. Type 7 and unknown types write nothing and answer true.
  switch (type) {
    case 4:
      written = store(kReadPicShowKey, value, error);
      NSGlobe::getEngine()->changePictureShow();
      break;
    case 6:
      written = store(kReadFontSizeKey, value, error);
      NSGlobe::getEngine()->changeFontSize();
      break;
    case 5:
      written = store(kUploadImageKey, value, error);
      break;
    default:
      break;
  }
  return written;
}

int UIBkImageView::getIntCurSelect(int type) {
  std::string_view key = multiValueKey(type);
  return key.empty() ? 0 : int(storedInt(key));
}

int UIBkImageView::getCurThemeSelect() {
  return getIntCurSelect(7);
}

float UIBkImageView::getPressImageIndex() {
  // The stored choice picks the quality: 0 gives 0.9, 1 gives 0.6, 2 gives 0.3, and 3 or any
  // negative value gives 0.1.
  switch (storedInt(kUploadImageKey)) {
    case 0:
      return 0.9f;
    case 1:
      return 0.6f;
    case 2:
      return 0.3f;
    default:
      return 0.1f;
  }
}

bool UIBkImageView::isShowPicture() {
  // With data saving off (type 10 not equal to 1), pictures always show; with it on, they show
  // only when the engine's net status is 1.
  if (!getCurSelect(10)) return true;
  return NSGlobe::getEngine()->curNetStatus() == 1;
}

bool UIBkImageView::setThemeBarImage(int theme, NSErrorPtr* error) {
  bool written = store(kNaviToolBarThemeKey, theme, error);
  // changeTheme runs after the attempted write whether or not it succeeded, since the value
  // already holds in memory.
  NSGlobe::getEngine()->changeTheme();
  return written;
}

std::string UIBkImageView::mainBackgroundImage() {
  long n = storedInt(kMainBackgroundImageKey);
  // For example, 0 and 1 both give "mainBackground1.jpg", 3 gives "mainBackground3.jpg", and 10
  // gives a file path instead of a bundle name.
  if (n == 0) return "mainBackground1.jpg";
  if (n == 10) return UIFilePath::getMainBackGroundImagePath(10);
  return formatNumber("mainBackground%d.jpg", int(n));
}

void UIBkImageView::setMainBackgroundImage(int index) {
  store(kMainBackgroundImageKey, index);
}

std::string UIBkImageView::mainNavigationImage() {
  // A missing key is treated as 1 ("themeNavigation0"), but a stored 0 falls through to
  // "mainNavigation0".
  long n = isMissing(kMainNavigationImageKey) ? 1 : storedInt(kMainNavigationImageKey);
  if (n == 1) return "themeNavigation0";
  if (n == 10) return "themeNavigation2";
  if (n == 11) return "themeNavigation3";
  return formatNumber("mainNavigation%d", int(n));
}

void UIBkImageView::setMainNavigationImage(int index) {
  store(kMainNavigationImageKey, index);
}

int UIBkImageView::getCurSelect() {
  return int(storedInt(kBkViewKey));
}

void UIBkImageView::changeCurSelect(int value) {
  setDefaultKey(kBkViewKey, value);
}

std::shared_ptr<UIColor> UIBkImageView::getTintColor() {
  // Themes below 2, including a missing key read as 0, get the light grey (239); any other theme
  // gets the dark slate colour.
  if (storedInt(kNaviToolBarThemeKey) < 2)
    return UIColor::colorWithRed(239 / 255.0, 239 / 255.0, 239 / 255.0, 1);
  return UIColor::colorWithRed(66 / 255.0, 74 / 255.0, 82 / 255.0, 1);
}

std::shared_ptr<UIColor> UIBkImageView::getFontColor() {
  // Reads the theme from the engine, not from kNaviToolBarThemeKey, so these colours follow the
  // engine's theme number.
  if (NSGlobe::getEngine()->themeNum() == 1) return UIColor::blackColor();
  return UIColor::colorWithRed(192 / 255.0, 220 / 255.0, 222 / 255.0, 1);
}

std::shared_ptr<UIColor> UIBkImageView::getBkColor() {
  bool day = NSGlobe::getEngine()->themeNum() == 1;
  return UIColor::colorWithPatternImage(
      UIImage::imageWithContentsOfFile(bundleImage(day ? "bkcolor1" : "bkcolor2")));
}

std::string UIBkImageView::backgroundThemeImage() {
  return NSGlobe::getEngine()->getCurThemeSelect() == 1 ? "bkcolor1" : "bkcolor2";
}

std::string UIBkImageView::navigationThemeImage() {
  long theme = storedInt(kNaviToolBarThemeKey);
  // The system bar is the day bar in both themes: its titles and back button are drawn for it.
  if (theme == 1 || theme == 2) return "topBar";
  // For example, theme 3 gives "mainNavigation2", and a stored 0 gives "mainNavigation-1".
  return formatNumber("mainNavigation%d", int(theme - 1));
}

std::string UIBkImageView::tabBarThemeImage() {
  // Only theme 2 gets "topBar_theme1"; every other value, missing included, gets "aboutBar".
  return storedInt(kNaviToolBarThemeKey) == 2 ? "topBar_theme1" : "aboutBar";
}

void UIBkImageView::addBlackBKView() {
  auto window = applicationWindow();
  if (!window) return;
  auto view = std::make_shared<UIImageView>(imageFileNamed("readBKdraw"));
  view->setFrame(CGRectMake(0, 0, 320, 480));
  // The tag is how removeBlackBKView finds this view again; with user interaction enabled, the
  // cover takes touches instead of letting them reach the views beneath it.
  view->setTag(kBlackBKViewTag);
  view->setUserInteractionEnabled(true);
  window->addSubview(view);
}

void UIBkImageView::removeBlackBKView() {
  auto window = applicationWindow();
  if (!window) return;
  // viewWithTag also matches the receiver itself, so the check keeps the window from being removed
  // when the window's own tag is 75.
  if (auto view = window->viewWithTag(kBlackBKViewTag); view && view != window)
    view->removeFromSuperview();
}
