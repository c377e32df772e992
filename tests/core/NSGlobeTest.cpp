/*
 * Checks NSGlobe, the shared object that answers device facts, fonts, theme colours, phone and
 * email checks and the weighted text length, along with the pinyin initial and the TTimer search
 * helpers. The static getters read whatever profile UIDevice::setProfile last set, which is why
 * the tests re-ask after each profile change. Font sizes follow read_font_size_key once
 * changeFontSize runs, and the theme colour follows UIBkImageView's selection. The delayed cache
 * removal is stepped with MainLoop.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "Foundation/NSTimer.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIDevice.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/PinyinInitialOfChar.h"
#include "core/SharedUDID.h"
#include "core/UIBkImageView.h"
#include "support/MainLoop.h"
#include "support/ShownFeedback.h"

namespace {

TEST(NSGlobe, OneInstanceWithTheDefaultDevice) {
  auto g = NSGlobe::getEngine();
  EXPECT_EQ(NSGlobe::getEngine(), g);
  EXPECT_EQ(NSGlobe::allocWithZone(), nullptr);
  // The default profile is machine iPhone3,1, which is reported as iPhone4, with carrier code "0".
  EXPECT_TRUE(g->isIphone4());
  EXPECT_FALSE(g->isIphone5());
  EXPECT_EQ(g->curNetStatus(), 0);
  EXPECT_EQ(NSGlobe::getDeviceVersion(), "iPhone3,1");
  EXPECT_EQ(NSGlobe::getDeviceName(), "iPhone4");
  EXPECT_EQ(NSGlobe::getTelCompany(), "0");
  EXPECT_EQ(NSGlobe::getMacAddress(), "025A45505401");
  // Before system 7 the device id is the shared identifier.
  EXPECT_EQ(NSGlobe::getIdentifierForVendor(), SharedUDID::value());
}

TEST(NSGlobe, FontsFollowTheSetting) {
  struct Case {
    int setting, text, name, from, time;
  } cases[] = {{0, 18, 17, 15, 14}, {1, 15, 15, 13, 12}, {2, 14, 13, 11, 10}, {7, 15, 15, 13, 12}};
  auto g = NSGlobe::getEngine();
  for (const auto& c : cases) {
    NSUserDefaults::standardUserDefaults()->setInteger(c.setting, "read_font_size_key");
    // changeFontSize re-reads the setting just stored, and the fonts below come from it.
    g->changeFontSize();
    EXPECT_EQ(g->textFont()->pointSize(), c.text) << c.setting;
    EXPECT_EQ(g->nameFont()->pointSize(), c.name) << c.setting;
    EXPECT_TRUE(g->nameFont()->isBold());
    EXPECT_EQ(g->fromFont()->pointSize(), c.from) << c.setting;
    EXPECT_EQ(g->timeFont()->pointSize(), c.time) << c.setting;
    // The line height always follows the current text font.
    EXPECT_EQ(g->getLineHeight(), g->textFont()->lineHeight());
  }
}

TEST(NSGlobe, ThemeColours) {
  auto g = NSGlobe::getEngine();
  UIBkImageView::setThemeBarImage(1);
  EXPECT_EQ(g->getCurThemeSelect(), 1);
  EXPECT_DOUBLE_EQ(g->getThemeColor()->green(), 0.53333);
  UIBkImageView::setThemeBarImage(4);
  EXPECT_DOUBLE_EQ(g->getThemeColor()->blue(), 0.58039);
  UIBkImageView::setThemeBarImage(9);  // no colour of its own: the last one stays
  // themeNum still records 9 even though the colour stays as it was.
  EXPECT_EQ(g->themeNum(), 9);
  EXPECT_DOUBLE_EQ(g->getThemeColor()->blue(), 0.58039);
}

TEST(NSGlobe, DeviceProfiles) {
  UIDeviceProfile p;
  p.machine = "iPad2,3";
  p.screenScale = 1;
  p.screenHeight = 568;
  p.interfaceName = "wlan0";
  // A Chinese carrier with country code cn yields the code "2"; with hk, the carrier's own name is
  // returned.
  p.carrier = UICarrierProfile{"China Unicom", "460", "01", "cn"};
  UIDevice::setProfile(p);
  EXPECT_EQ(NSGlobe::getDeviceName(), "iPad2");
  EXPECT_FALSE(NSGlobe::checkIphone4());
  // When the address lookup fails for the interface, the failure text is returned in place of an
  // address.
  EXPECT_EQ(NSGlobe::getMacAddress(), "if_nametoindex failure");
  EXPECT_EQ(NSGlobe::getTelCompany(), "2");
  p.carrier->isoCountryCode = "hk";
  UIDevice::setProfile(p);
  EXPECT_EQ(NSGlobe::getTelCompany(), "China Unicom");
  p.carrier->carrierName = std::string(45, 'n');
  UIDevice::setProfile(p);
  // A long carrier name is cut to 39 characters: 45 n's come back as 39.
  EXPECT_EQ(NSGlobe::getTelCompany(), std::string(39, 'n'));
  p.machine = "";
  p.screenScale = 2;
  p.systemVersion = "7.0";
  UIDevice::setProfile(p);
  EXPECT_EQ(NSGlobe::getDeviceName(), "unKnownDevice");
  EXPECT_TRUE(NSGlobe::checkIphone4());  // 320 x 2 > 320
  // From system 7.0 the device id is identifierForVendor, and getMacAddressOrIdentifier returns
  // the same value.
  EXPECT_EQ(NSGlobe::getIdentifierForVendor(), p.identifierForVendor);
  EXPECT_EQ(NSGlobe::getMacAddressOrIdentifier(), p.identifierForVendor);
  p.machine = "x86_64";
  UIDevice::setProfile(p);
  // x86_64 is named Simulator, while an unknown machine string is returned unchanged.
  EXPECT_EQ(NSGlobe::getDeviceName(), "Simulator");
  p.machine = "iPhone9,9";
  UIDevice::setProfile(p);
  EXPECT_EQ(NSGlobe::getDeviceName(), "iPhone9,9");
}

TEST(NSGlobe, Validation) {
  // Accepted numbers have 11 digits starting with 13, 15 or 18; a 12 prefix, 10 or 12 digits, or a
  // letter is rejected.
  for (const char* ok : {"13812345678", "15000000000", "18999999999"})
    EXPECT_TRUE(NSGlobe::isMobilePhone(ok)) << ok;
  for (const char* bad :
       {"12812345678", "1381234567", "1381234567a", "138123456789", "23812345678"})
    EXPECT_FALSE(NSGlobe::isMobilePhone(bad)) << bad;
  EXPECT_FALSE(NSGlobe::isMobilePhone(std::nullopt));

  for (const char* ok : {"a@b.cn", "first.last+tag@mail.example.com", "X_Y%z-1@A-B.ORG"})
    EXPECT_TRUE(NSGlobe::isEmailAddress(ok)) << ok;
  for (const char* bad : {"", "no-at-sign", "a@b", "a@b.c", "a@b.abcde", "a b@c.cn", "@b.cn",
                          "a@b.c1", "a@@b.cn", "a@.cn"})
    EXPECT_FALSE(NSGlobe::isEmailAddress(bad)) << bad;
  EXPECT_FALSE(NSGlobe::isEmailAddress(std::nullopt));
}

// Every composer counts with this one function, so its table holds the limit's edges too.
TEST(NSGlobe, TheWeightedLengthIsAThirdOfWideBytesAndHalfOfPrintableASCIIRoundedUp) {
  auto repeat = [](std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  struct Case {
    std::string text;
    int units;
  } cases[] = {
      {"", 0},
      {"a", 1},
      {"ab", 1},
      {"abc", 2},
      {"中", 1},
      {"中文", 2},
      {"中a", 2},
      {"中文ab\n", 3},
      // Wide bytes are summed over the whole text before the division.
      {"é", 0},
      {"éé", 1},
      {"😀", 1},
      {"😀😀😀", 4},
      {"中😀a", 3},
      // Control bytes, DEL and NUL count nothing; blanks count inside a text.
      {"a\tb\r\n", 1},
      {"a\x7f\x01\x1f", 1},
      {std::string("a\0b", 3), 1},
      {"  a  ", 3},
      // A text that is blank after trimming counts nothing at all.
      {"   ", 0},
      {" \n\t", 0},
      {std::string(300, ' '), 0},
      // The 140 limit's edges.
      {std::string(280, 'a'), 140},
      {std::string(281, 'a'), 141},
      {repeat("中", 140), 140},
      {repeat("中", 141), 141},
      {repeat("中", 139) + "ab", 140},
      {repeat("中", 139) + "abc", 141},
      {repeat("😀", 105), 140},
  };
  // Each case is checked against convertToInt, with the text in the failure message.
  for (const auto& c : cases) EXPECT_EQ(NSGlobe::convertToInt(c.text), c.units) << c.text;
  // An absent text counts as zero.
  EXPECT_EQ(NSGlobe::convertToInt(std::nullopt), 0);
}

TEST(NSGlobe, PinyinAndSearch) {
  EXPECT_EQ(PinyinInitialOfChar(0x4E00), 'y');
  EXPECT_EQ(PinyinInitialOfChar(0x4E01), 'd');
  EXPECT_EQ(PinyinInitialOfChar(0x4E02), 'k');
  EXPECT_EQ(PinyinInitialOfChar(0x4E03), 'q');
  // Outside the CJK range the low byte of the code unit comes back, for example 0x3042 gives 0x42.
  EXPECT_EQ(PinyinInitialOfChar(u'中'), 'z');
  EXPECT_EQ(PinyinInitialOfChar(u'王'), 'w');
  EXPECT_EQ(PinyinInitialOfChar(0x9FA5), 'y');
  EXPECT_EQ(PinyinInitialOfChar('A'), 'A');
  EXPECT_EQ(PinyinInitialOfChar(0x3042), char(0x42));

  EXPECT_TRUE(TTimer::searchContain("新闻频道", "频道"));
  EXPECT_FALSE(TTimer::searchContain("新闻", "频道"));
  // An absent text counts as containing any query.
  EXPECT_TRUE(TTimer::searchContain(std::nullopt, "x"));
  // In these cases searchResult acts as a prefix test that ignores case: a query longer than the
  // text, or found only in the middle, fails.
  EXPECT_TRUE(TTimer::searchResult("Zhang San", "zhang"));
  EXPECT_FALSE(TTimer::searchResult("San", "Sanzhang"));
  EXPECT_FALSE(TTimer::searchResult("Zhang", "an"));
}

TEST(NSGlobe, DelayedCacheRemovalThenRefresh) {
  MainLoop::install();
  auto feedback = ShownFeedback::install();
  std::vector<int32_t> types;
  auto observer = std::make_shared<NSObject>();
  addObserverWithSelector(observer,
                          freeSelector("refresh:",
                                       [&](const Value& n) {
                                         if (auto m = NSMsgSend::fromNotification(n))
                                           types.push_back(m->type);
                                       }),
                          kBindAccountOk);
  // The list carries a type and a token into the delayed removal.
  NSGlobe::startDelAnimation(Value::arrayOf({Value(2), Value("token")}));
  // The refresh is posted after 0.05 seconds but by 0.15 seconds, and the completion prompt is
  // shown with it.
  MainLoop::advance(0.05);
  EXPECT_TRUE(types.empty());
  MainLoop::advance(0.1);
  EXPECT_EQ(types, std::vector<int32_t>{toInt(RequestType::CachesDeleted)});
  EXPECT_EQ(ShownFeedback::shownPrompt(), "删除完成！");
  removeObserver(observer);
}

}  // namespace
